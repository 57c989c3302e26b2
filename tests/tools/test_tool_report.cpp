/*
 * Checks the tool's report command in its text and CSV forms against a small database of students
 * and test logs. The fixture saves the data, and Report puts the folder in front of the options
 * before running the tool. One test spells out the text report in full; another compares the tool
 * with BuildReportText, converted from Windows-1251 to UTF-8, for several ranges. The CSV test
 * first adds a further log and a name that needs quoting.
 */
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "testing/uReport.h"
#include "tests/tools/toolTestSupport.h"

namespace nerrik {
namespace {

// Whole days form the integer part and the time of day the fraction, so adding 0.5 gives noon.
constexpr TDateTime kMarch5 = 45356; // 05.03.2024

// Two faculties; the first has two groups, of which the second is empty.
class ToolReport : public ToolTest {
protected:
    ToolReport() : ToolTest("report") {}

    void SetUp() override
    {
        ToolTest::SetUp();
        TDataBase db(dir.string());
        const TUID test = db.AddTest("Алгоритмы"_cp);
        const TUID math = db.AddFaculty("Математический"_cp);
        const TUID m11 = db.AddItem("М-11"_cp, math);
        const TUID ivanov = db.AddItem("Иванов Иван"_cp, m11);
        db.AddItem("Петров Петр"_cp, m11);
        db.AddItem("М-12"_cp, math);
        // Each inner call returns the id that the outer one takes as its parent: faculty, then
        // group, then student.
        const TUID sidorov = db.AddItem("Сидоров Сидор"_cp, db.AddItem("Ф-21"_cp, db.AddFaculty("Физический"_cp)));
        // Variant 0 is shown as a combination, and each unsolved entry is a variant and task pair,
        // printed here as 2.5. The 3725 seconds appear as 62:05 in the text report, since 62 * 60
        // + 5 = 3725.
        db.AddTestLog(0, 3725, {{2, 5}}, 4.25, kMarch5 + (9 * 3600 + 7 * 60 + 5) / 86400.0, test, ivanov);
        // A mark of 0 stands for an interrupted attempt: the text report says so in words, and the
        // CSV leaves the field empty.
        db.AddTestLog(1, 59, {}, 0, kMarch5 + 0.5, test, sidorov);
        db.Save(SaveSettings | SaveStudents | SaveTests);
    }

    ToolResult Report(std::vector<std::string> options) const
    {
        // The vector is taken by value, so the caller's options stay unchanged.
        options.insert(options.begin(), dir.string());
        return Run(options);
    }
};

TEST_F(ToolReport, OneGroup)
{
    const std::string dashes(65, '-');
    const ToolResult result = Report({"--faculty", "Математический", "--group", "М-11"});
    EXPECT_EQ(result.code, 0) << result.err;
    // The text form has a comma in the mark and pads a one-digit hour with a blank. A student
    // without logs still gets a heading, followed by a line saying there is no data.
    EXPECT_EQ(result.out,
              dashes + "\r\nФакультет: Математический\r\nГруппа   : М-11\r\nФ.И.О.   : Иванов Иван\r\n" + dashes +
                  "\r\n"
                  "Выбрано тестов:    1\r\n"
                  "Завершено попыток: 1\r\n"
                  "Прервано попыток:  0\r\n"
                  "Средний балл:      4,25\r\n"
                  "\r\n"
                  "Дата и время:      05.03.2024  9:07:05\r\n"
                  "Название теста:    Алгоритмы\r\n"
                  "Вариант теста:     Комбинация\r\n"
                  "Затраченное время: 62:05\r\n"
                  "Не решены задания: 2.5\r\n"
                  "Полученная оценка: 4 (+,25)\r\n"
                  "\r\n\r\n" +
                  dashes + "\r\nФакультет: Математический\r\nГруппа   : М-11\r\nФ.И.О.   : Петров Петр\r\n" + dashes +
                  "\r\nНет данных\r\n");
}

TEST_F(ToolReport, RangesMatchTheReportWindow)
{
    TDataBase db(dir.string());
    db.Load();
    const TReportFormats formats = RussianReportFormats();
    // The indexes are positions in the loaded database, and -1 means no restriction at that level.
    const struct {
        std::vector<std::string> options;
        std::int32_t faculty;
        std::int32_t group;
    } cases[] = {
        {{}, -1, -1},
        {{"--faculty", "Математический"}, 0, -1},
        {{"--faculty", "Физический"}, 1, -1},
        {{"--faculty", "Физический", "--group", "Ф-21"}, 1, 0},
    };
    for (const auto& c : cases) {
        const ToolResult result = Report(c.options);
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.out, Cp1251ToUtf8(BuildReportText(db, c.faculty, c.group, formats)));
    }
    EXPECT_NE(Report({}).out.find("Полученная оценка: тестирование прервано\r\n"), std::string::npos);

    const ToolResult empty = Report({"--faculty", "Математический", "--group", "М-12"});
    EXPECT_EQ(empty.code, 0);
    // A range with no students prints this single line, dots included, which differs from the line
    // for a student without logs.
    EXPECT_EQ(empty.out, "Нет данных...\r\n");
}

TEST_F(ToolReport, CsvOfTheRangeInUtf8)
{
    {
        TDataBase db(dir.string());
        db.Load();
        // Taken by position after loading: the second student of the first group.
        const TUID petrov = db.Faculties()[0].Groups[0].Students[1].UID;
        // The comma and the quote marks force CSV quoting: the field is enclosed in quotes and
        // each inner one is doubled.
        db.RenameItem("Петров, \"Пётр\""_cp, petrov);
        db.AddTestLog(3, 600, {{3, 2}, {3, 7}}, 2.5, kMarch5 + 0.25, db.Tests()[0].UID, petrov);
        // Saving the students part is enough, because the new log is stored with them and the
        // tests have not changed.
        db.Save(SaveStudents);
    }
    // The output starts with the UTF-8 byte order mark. The duration heading is quoted because it
    // contains a comma.
    const std::string head = "\xEF\xBB\xBF"
                             "Факультет,Группа,Студент,Тест,Вариант,Начало,\"Длительность, с\",Оценка,"
                             "Нерешенные задания\r\n";
    const std::string ivanov =
        "Математический,М-11,Иванов Иван,Алгоритмы,Комбинация,2024-03-05T09:07:05,3725,4.25,2.5\r\n";
    // The log belongs to variant 3, so its unsolved tasks appear as bare numbers, 2 7, without the
    // variant that a combination needs. A quarter of a day gives 06:00:00.
    const std::string petrov =
        "Математический,М-11,\"Петров, \"\"Пётр\"\"\",Алгоритмы,3,2024-03-05T06:00:00,600,2.50,2 7\r\n";
    const std::string sidorov = "Физический,Ф-21,Сидоров Сидор,Алгоритмы,1,2024-03-05T12:00:00,59,,\r\n";
    const struct {
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {{"--csv"}, head + ivanov + petrov + sidorov},
        {{"--faculty", "Математический", "--csv", "--group", "М-11"}, head + ivanov + petrov},
        {{"--csv", "--faculty", "Физический"}, head + sidorov},
        {{"--csv", "--faculty", "Математический", "--group", "М-12"}, head},
    };
    for (const auto& c : cases) {
        const ToolResult result = Report(c.options);
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
}

TEST_F(ToolReport, Errors)
{
    const struct {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"--group", "М-11"}, "usage"},
        {{"--faculty"}, "usage"},
        {{"--faculty", "Физический", "--faculty", "Физический"}, "usage"},
        {{"--student", "Иванов Иван"}, "usage"},
        {{"--csv", "--csv"}, "usage"},
        {{"--faculty", "--csv"}, "no faculty named --csv"},
        {{"--faculty", "Химический"}, "no faculty named Химический"},
        {{"--faculty", "Физический", "--group", "М-11"}, "has no group named М-11"},
    };
    for (const auto& c : cases) {
        const ToolResult result = Report(c.options);
        EXPECT_EQ(result.code, 2) << c.message;
        EXPECT_EQ(result.out, "") << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }

    const ToolResult missing = Run({(dir / "none").string()});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("Settings.dat"), std::string::npos) << missing.err;
}

} // namespace
} // namespace nerrik

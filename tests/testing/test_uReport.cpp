/*
 * Tests what is built from the attempts in the database: the text report on one student or a
 * range, the CSV table, the walk from student to student, the search in a report and the writing
 * of a report file. The Report fixture fills a database in memory, and its tests compare whole
 * texts, so a changed space or line end fails them. Stored text and reports are in CP1251:
 * literals with _cp go in that way, and Utf8 turns results back for comparison with the source's
 * own strings. Faculties and groups are addressed by index, in the order SetUp adds them.
 */
#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "testing/uReport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include <string>

using namespace nerrik;

namespace {

constexpr TDateTime kMarch5 = 45356; // 05.03.2024
constexpr TDateTime kDec31 = 45291;  // 31.12.2023

// Lets expected texts stand as plain literals and keeps failure messages readable.
std::string Utf8(const std::string& cp1251)
{
    return Cp1251ToUtf8(cp1251);
}

// Two faculties with students, a faculty with a group and no student, and a
// faculty without groups; Ivanov has a finished attempt, an interrupted one, a
// combined one and one at a test deleted since.
class Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        const TUID math = db.AddFaculty("Математический"_cp);
        const TUID m11 = db.AddItem("М-11"_cp, math);
        ivanov = db.AddItem("Иванов Иван"_cp, m11);
        petrov = db.AddItem("Петров Петр"_cp, m11);
        // This group stays empty on purpose: it affects the separators between blocks and has to
        // be skipped by the walk.
        db.AddItem("М-12"_cp, math);
        const TUID physics = db.AddFaculty("Физический"_cp);
        sidorov = db.AddItem("Сидоров Сидор"_cp, db.AddItem("Ф-21"_cp, physics));
        db.AddFaculty("Химический"_cp);

        const TUID algorithms = db.AddTest("Алгоритмы"_cp);
        const TUID machines = db.AddTest("Машины"_cp);
        // Deleted again below, after an attempt at it is logged, so that the entry keeps a UID no
        // test answers to.
        const TUID old = db.AddTest("Старый"_cp);
        // Arguments are variant, seconds, unsolved exercises as pairs of variant and number,
        // grade, start, test and student. 3725 seconds are 62 * 60 + 5, shown as 62:05.
        db.AddTestLog(2, 3725, {{2, 3}, {2, 5}}, 4.25, kDec31 + 0.5, algorithms, ivanov);
        // A grade of 0 marks an interrupted attempt. The fraction is 9:07:05 in seconds over the
        // seconds of a day.
        db.AddTestLog(1, 65, {}, 0, kMarch5 + (9 * 3600 + 7 * 60 + 5) / 86400.0, algorithms, ivanov);
        // Variant 0 stands for a combined test, whose exercises come from several variants. That
        // is why each exercise carries its own variant.
        db.AddTestLog(0, 754, {{2, 5}, {1, 7}}, 3.7, kMarch5 + 0.5, machines, ivanov);
        db.AddTestLog(1, 0, {}, 5.0, kMarch5 + 0.75, old, ivanov);
        db.DeleteItem(old);
        db.AddTestLog(1, 1, {}, 5.0, kMarch5, algorithms, sidorov);
    }

    std::string Student(TUID uid, bool withSummary, bool showVariant) const
    {
        return Utf8(BuildStudentReport(db, withSummary, showVariant, uid, formats));
    }

    // Takes indices, not UIDs; -1 stands for all faculties or all groups.
    std::string Range(std::int32_t faculty, std::int32_t group) const
    {
        return Utf8(BuildReportText(db, faculty, group, formats));
    }

    // A student's heading and results as the report lays them out.
    std::string Block(const std::string& faculty, const std::string& group, const std::string& name, TUID uid) const
    {
        // The student's part comes from the report builder itself, so tests using Block check the
        // headings, order and separators, while the wording of the results is checked in
        // StudentWithSummaryAndVariants.
        const std::string dashes(65, '-');
        return dashes + "\r\nФакультет: " + faculty + "\r\nГруппа   : " + group + "\r\nФ.И.О.   : " + name + "\r\n" +
               dashes + "\r\n" + Student(uid, true, true);
    }

    // The path names no real folder: the tests work on the database in memory and neither load nor
    // save it.
    TDataBase db{"/nonexistent/"};
    TReportFormats formats = RussianReportFormats();
    TUID ivanov = 0;
    TUID petrov = 0;
    TUID sidorov = 0;
};

} // namespace

TEST_F(Report, StudentWithSummaryAndVariants)
{
    // Attempts run from newest to oldest. The average leaves out the interrupted one: (4.25 + 3.7
    // + 5.0) / 3 = 4.3167, shown as 4,32. A grade is rounded and followed by its distance from the
    // rounded value, so 4.25 gives 4 (+,25) and 3.7 gives 4 (-,30). The deleted test still counts
    // among the three chosen, but its name and unsolved exercises are unknown.
    EXPECT_EQ(Student(ivanov, true, true), "Выбрано тестов:    3\r\n"
                                           "Завершено попыток: 3\r\n"
                                           "Прервано попыток:  1\r\n"
                                           "Средний балл:      4,32\r\n"
                                           "\r\n"
                                           "Дата и время:      05.03.2024  18:00:00\r\n"
                                           "Название теста:    неизвестно\r\n"
                                           "Вариант теста:     1\r\n"
                                           "Затраченное время: 00:00\r\n"
                                           "Не решены задания: неизвестно\r\n"
                                           "Полученная оценка: 5 (+,00)\r\n"
                                           "\r\n"
                                           "Дата и время:      05.03.2024  12:00:00\r\n"
                                           "Название теста:    Машины\r\n"
                                           "Вариант теста:     Комбинация\r\n"
                                           "Затраченное время: 12:34\r\n"
                                           "Не решены задания: 2.5 1.7\r\n"
                                           "Полученная оценка: 4 (-,30)\r\n"
                                           "\r\n"
                                           "Дата и время:      05.03.2024  9:07:05\r\n"
                                           "Название теста:    Алгоритмы\r\n"
                                           "Вариант теста:     1\r\n"
                                           "Затраченное время: 01:05\r\n"
                                           "Не решены задания: неизвестно\r\n"
                                           "Полученная оценка: тестирование прервано\r\n"
                                           "\r\n"
                                           "Дата и время:      31.12.2023  12:00:00\r\n"
                                           "Название теста:    Алгоритмы\r\n"
                                           "Вариант теста:     2\r\n"
                                           "Затраченное время: 62:05\r\n"
                                           "Не решены задания: 3 5\r\n"
                                           "Полученная оценка: 4 (+,25)\r\n");
}

TEST_F(Report, StudentWithoutSummaryHidesVariants)
{
    const std::string text = Student(ivanov, false, false);
    // A blank line divides the attempts, so this cuts out the newest one. Without a summary it
    // comes first in the text.
    EXPECT_EQ(text.substr(0, text.find("\r\n\r\n")), "Дата и время:      05.03.2024  18:00:00\r\n"
                                                     "Название теста:    неизвестно\r\n"
                                                     "Затраченное время: 00:00\r\n"
                                                     "Не решены задания: неизвестно\r\n"
                                                     "Полученная оценка: 5 (+,00)");
    // With variants hidden, the exercises of the combined attempt lose their prefix too: 2.5 1.7
    // becomes 5 7.
    EXPECT_NE(text.find("Затраченное время: 12:34\r\nНе решены задания: 5 7\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Вариант"), std::string::npos) << text;

    // An empty list on a finished attempt means that all was solved, unlike the unknown result
    // shown for an interrupted attempt or a deleted test.
    EXPECT_EQ(Student(sidorov, false, true), "Дата и время:      05.03.2024  0:00:00\r\n"
                                             "Название теста:    Алгоритмы\r\n"
                                             "Вариант теста:     1\r\n"
                                             "Затраченное время: 00:01\r\n"
                                             "Не решены задания: нет нерешенных заданий\r\n"
                                             "Полученная оценка: 5 (+,00)\r\n");
}

TEST_F(Report, StudentMissingOrWithoutAttempts)
{
    EXPECT_EQ(Student(petrov, true, true), "Нет данных\r\n");
    EXPECT_EQ(Student(12345, true, true), "Студент не найден\r\n");
    // A faculty's UID exists in the database but isn't a student's, so it gets the same answer as
    // an unknown one.
    EXPECT_EQ(Student(db.Faculties()[0].UID, true, true), "Студент не найден\r\n");

    // A log cleared after attempts leaves no data either.
    db.ClearTestLog(ivanov);
    EXPECT_EQ(Student(ivanov, true, false), "Нет данных\r\n");
}

TEST_F(Report, Ranges)
{
    // A block already ends its last line, so this adds two blank lines.
    const std::string sep = "\r\n\r\n";
    const std::string ivanovBlock = Block("Математический", "М-11", "Иванов Иван", ivanov);
    const std::string petrovBlock = Block("Математический", "М-11", "Петров Петр", petrov);
    const std::string sidorovBlock = Block("Физический", "Ф-21", "Сидоров Сидор", sidorov);

    // Separators follow a group with students that is not the last of its
    // faculty, and a faculty whose last group had students that is not the last.
    EXPECT_EQ(Range(-1, -1), ivanovBlock + sep + petrovBlock + sep + sidorovBlock + sep);
    // The group index has no effect when all faculties are asked for.
    EXPECT_EQ(Range(-1, 0), Range(-1, -1));
    EXPECT_EQ(Range(0, -1), ivanovBlock + sep + petrovBlock + sep);
    // A single group gets no separator after its last student, in contrast to the whole faculty
    // above.
    EXPECT_EQ(Range(0, 0), ivanovBlock + sep + petrovBlock);
    EXPECT_EQ(Range(0, 1), "");
    EXPECT_EQ(Range(1, -1), sidorovBlock);
    EXPECT_EQ(Range(2, -1), "");
    EXPECT_EQ(Utf8(BuildReportText(TDataBase("/nonexistent/"), -1, -1, formats)), "");
}

TEST_F(Report, SeparatorsBetweenFacultiesWithoutEmptyGroups)
{
    // Without М-12 and Химический, both remaining faculties end in a group with students. The
    // separator after Petrov now comes from the faculty rule, and Sidorov, last of all, has none.
    // Removing a group first leaves the faculty indices as they were.
    db.DeleteItem(db.Faculties()[0].Groups[1].UID);
    db.DeleteItem(db.Faculties()[2].UID);
    const std::string sep = "\r\n\r\n";
    EXPECT_EQ(Range(-1, -1), Block("Математический", "М-11", "Иванов Иван", ivanov) + sep +
                                 Block("Математический", "М-11", "Петров Петр", petrov) + sep +
                                 Block("Физический", "Ф-21", "Сидоров Сидор", sidorov));
}

TEST(ReportFormats, Russian)
{
    const TReportFormats formats = RussianReportFormats();
    // Day 0 is 30.12.1899. Days 60 and 61 are neighbours across the end of February, as 1900 had
    // no 29th. In a negative value the fraction still counts forward from midnight: -1.25 is day
    // -1, 29.12.1899, at 6:00 and not 18:00 of the day before.
    const struct {
        TDateTime value;
        const char* date;
        const char* time;
    } cases[] = {
        {0, "30.12.1899", "0:00:00"},
        {kMarch5 + (23 * 3600 + 59 * 60 + 59) / 86400.0, "05.03.2024", "23:59:59"},
        {60, "28.02.1900", "0:00:00"},
        {61, "01.03.1900", "0:00:00"},
        {29221 + 13 / 86400.0, "01.01.1980", "0:00:13"},
        // Within half a millisecond of midnight is the next day.
        {kDec31 + 0.999999999999, "01.01.2024", "0:00:00"},
        {-1.25, "29.12.1899", "6:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formats.Date(c.value), c.date) << c.value;
        EXPECT_EQ(formats.Time(c.value), c.time) << c.value;
    }
    EXPECT_EQ(formats.DecimalSeparator, ',');
}

TEST_F(Report, CsvRowsOfTheRange)
{
    // The heading's "Длительность, с" holds a comma, so it is quoted.
    const std::string head = "Факультет,Группа,Студент,Тест,Вариант,Начало,\"Длительность, с\",Оценка,"
                             "Нерешенные задания\r\n";
    // Here the rows keep the order of the log, oldest first, unlike the text report. Grades have a
    // point and two decimals whatever the formats say. What is unknown is left empty: the grade of
    // an interrupted attempt and the name of a deleted test.
    EXPECT_EQ(Utf8(BuildReportCsv(db, -1, -1)),
              head + "Математический,М-11,Иванов Иван,Алгоритмы,2,2023-12-31T12:00:00,3725,4.25,3 5\r\n"
                     "Математический,М-11,Иванов Иван,Алгоритмы,1,2024-03-05T09:07:05,65,,\r\n"
                     "Математический,М-11,Иванов Иван,Машины,Комбинация,2024-03-05T12:00:00,754,3.70,2.5 1.7\r\n"
                     "Математический,М-11,Иванов Иван,,1,2024-03-05T18:00:00,0,5.00,\r\n"
                     "Физический,Ф-21,Сидоров Сидор,Алгоритмы,1,2024-03-05T00:00:00,1,5.00,\r\n");
    EXPECT_EQ(Utf8(BuildReportCsv(db, 1, 0)),
              head + "Физический,Ф-21,Сидоров Сидор,Алгоритмы,1,2024-03-05T00:00:00,1,5.00,\r\n");
    // A range without attempts still gives the heading row, where the text report would be empty.
    EXPECT_EQ(Utf8(BuildReportCsv(db, 0, 1)), head);
}

TEST_F(Report, CsvQuotesNamesWithCommasQuotesAndLineBreaks)
{
    // A comma or a quote puts the field in quotes, with inner quotes doubled. A semicolon or an
    // outer space doesn't, and the spaces are kept.
    const struct {
        const char* name;
        const char* field;
    } cases[] = {
        {"Иванов, Иван", "\"Иванов, Иван\""},
        {"Иван \"Грозный\"", "\"Иван \"\"Грозный\"\"\""},
        {"\"", "\"\"\"\""},
        // A name is stored without line breaks, so its row stays one line.
        {"Иванов\r\nИван", "Иванов Иван"},
        {"Иванов;Иван", "Иванов;Иван"},
        {" Иванов ", " Иванов "},
    };
    for (const auto& c : cases) {
        db.RenameItem(*Utf8ToCp1251(c.name), petrov);
        db.AddTestLog(3, 30, {}, 3.0, kMarch5, db.Tests()[0].UID, petrov);
        const std::string csv = Utf8(BuildReportCsv(db, 0, 0));
        // The line ends on both sides make the match cover a whole row, so a name that broke its
        // row in two would not be found.
        EXPECT_NE(csv.find("\r\nМатематический,М-11," + std::string(c.field) +
                           ",Алгоритмы,3,2024-03-05T00:00:00,30,3.00,\r\n"),
                  std::string::npos)
            << csv;
        // The same student is renamed in each round; without clearing, the earlier rounds' entries
        // would show up again under the new name.
        db.ClearTestLog(petrov);
    }
}

TEST_F(Report, WalkOverEveryStudentWrapsAround)
{
    // Ivanov and Petrov in М-11, М-12 empty, Sidorov in Ф-21, Химический without groups.
    const TStudentPosition ivanovAt{0, 0, 0}, petrovAt{0, 0, 1}, sidorovAt{1, 0, 0};
    std::vector<TStudentPosition> forward, backward;
    TStudentPosition at = ivanovAt;
    for (int i = 0; i < 4; ++i)
        forward.push_back(at = *NextStudent(db, at));
    // Starts where the forward walk ended, at Petrov, since at is carried over.
    for (int i = 0; i < 4; ++i)
        backward.push_back(at = *PreviousStudent(db, at));
    EXPECT_EQ(forward, (std::vector{petrovAt, sidorovAt, ivanovAt, petrovAt}));
    EXPECT_EQ(backward, (std::vector{ivanovAt, sidorovAt, petrovAt, ivanovAt}));

    // A position that holds no student moves on to the next one that does. {0, 0, 2} is past the
    // end of М-11 and skips empty М-12 to reach Sidorov; {2, 0, 0} finds nobody to the end and
    // wraps to Ivanov. In {0, -1, 5} the group lies before the first one, so the student index 5
    // has no effect.
    const struct {
        TStudentPosition from;
        TStudentPosition shown;
    } cases[] = {
        {petrovAt, petrovAt},  {{0, 0, 2}, sidorovAt},   {{0, 1, 0}, sidorovAt}, {{2, 0, 0}, ivanovAt},
        {{9, 9, 9}, ivanovAt}, {{-1, -1, -1}, ivanovAt}, {{0, -1, 5}, ivanovAt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StudentAtOrAfter(db, c.from), c.shown) << c.from.Faculty << c.from.Group << c.from.Student;
    // Going back from a place without students gives the last student before it.
    EXPECT_EQ(PreviousStudent(db, {0, 1, 0}), petrovAt);
    EXPECT_EQ(PreviousStudent(db, {2, 0, 0}), sidorovAt);

    // One student is their own neighbour; without any there is no walk.
    db.DeleteItem(ivanov);
    // Only students are deleted, so the faculties and groups keep their indices and sidorovAt
    // still points at him.
    db.DeleteItem(petrov);
    EXPECT_EQ(NextStudent(db, sidorovAt), sidorovAt);
    EXPECT_EQ(PreviousStudent(db, sidorovAt), sidorovAt);
    db.DeleteItem(sidorov);
    EXPECT_EQ(NextStudent(db, sidorovAt), std::nullopt);
    EXPECT_EQ(PreviousStudent(db, sidorovAt), std::nullopt);
    EXPECT_EQ(StudentAtOrAfter(db, {}), std::nullopt);
}

TEST(ReportFile, WrittenByteForByteOrRefused)
{
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("report." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "Отчет.txt").string();
    // The zero byte is added as a string of length 1, because a C string would end at it. Together
    // with the line ends and \xFF it shows whether the bytes go out untouched.
    const std::string text = "Ф.И.О.   : Иванов\r\n\r\n"_cp + std::string(1, '\0') + "\xFF";
    SaveReportFile(path, "an older, longer report");
    SaveReportFile(path, text);
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), text);
    std::filesystem::remove_all(dir);

    // Returns the error's text, or an empty string when nothing was thrown, which then fails the
    // comparison.
    const auto message = [](const std::string& at) {
        try {
            SaveReportFile(at, "text");
        } catch (const ENerrikError& e) {
            return Utf8(e.what());
        }
        return std::string();
    };
    // The folder was removed above, so the file can't be created.
    EXPECT_EQ(message((dir / "Отчет.txt").string()), "Не удалось создать файл отчета");
    // This device can be opened but refuses writes as if the disk were full, which leads to the
    // second message.
    EXPECT_EQ(message("/dev/full"), "При записи файла отчета возникла ошибка");
}

TEST(ReportCsv, FieldsQuotedByRfc4180)
{
    // Either half of a line break is enough for quotes, as is a comma or a quote. Empty fields and
    // those with a semicolon or an apostrophe stay as they are.
    const struct {
        const char* field;
        const char* written;
    } cases[] = {
        {"", ""},
        {"4.25", "4.25"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"lf\nonly", "\"lf\nonly\""},
        {"cr\ronly", "\"cr\ronly\""},
        {"semi;colon 'apostrophe'", "semi;colon 'apostrophe'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.field), c.written) << c.field;
}

TEST(ReportSearch, FindsTheFirstPlaceLetterCaseAside)
{
    // CP1251 has one byte per letter, so the places below can be counted in letters: the first
    // line takes 11 + 2, so the second starts at 13, and that takes 13 + 2, so the third starts at
    // 28.
    const std::string report = "Иванов Иван\r\nиВАНОВА Ирина\r\nПетров Пётр ivanov\r\n"_cp;
    // The order matters, as one search object gets all the texts in turn. They grow letter by
    // letter, shrink and change: иванова is at 13, but the shorter иван has to go back to 0, and
    // ирина must be found again after two longer texts that weren't. Е and Ё count as different
    // letters, so пЕТР is at 28 and ПЁТР at 35.
    const struct {
        const char* text;
        std::optional<std::size_t> at;
    } typing[] = {
        {"и", 0},        {"ив", 0},      {"ива", 0},      {"иванова", 13}, {"иванова и", 13}, {"иванова ю", {}},
        {"иванова", 13}, {"иван", 0},    {"пЕТР", 28},    {"ПЁТР", 35},    {"IVANOV", 40},    {"\r\nи", 11},
        {"ирина", 21},   {"ирина!", {}}, {"ирина!!", {}}, {"ирина", 21},   {"x", {}},
    };
    TReportSearch search(report);
    for (const auto& c : typing) {
        const std::string text = *Utf8ToCp1251(c.text);
        EXPECT_EQ(search.Find(text), c.at) << c.text;
        // Each answer is the plain search's, whatever was typed before.
        EXPECT_EQ(TReportSearch(report).Find(text), c.at) << c.text;
    }
}

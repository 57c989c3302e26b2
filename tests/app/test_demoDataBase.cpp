// The demo database a first start opens: the texts in resources/demo packed
// by the build's own step, loaded as the program loads them.

#include "base/uText.h"
#include "storage/uDataBase.h"
#include "tasks/choice/uEx01Data.h"
#include "tasks/common/uTaskData.h"
#include "tasks/common/uTaskPictures.h"
#include "tests/tools/toolTestSupport.h"
#include "turing/uEx03Data.h"
#include "urm/uEx02Data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

using namespace nerrik;

namespace {

const fs::path kDemo = fs::path(NERRIK_SOURCE_DIR) / "resources" / "demo";

// A program that solves each URM task of the demo, by test name, variant by variant.
const std::map<std::string, std::vector<std::vector<std::string>>> kUrmAnswers = {
    {"3. Программы для машины с неограниченными регистрами",
     {{"01: S(1)\r\n02: S(1)", "01: J(2,3,5)\r\n02: S(1)\r\n03: S(3)\r\n04: J(1,1,1)",
       "01: J(1,2,8)\r\n02: S(3)\r\n03: J(1,3,7)\r\n04: S(2)\r\n05: S(3)\r\n06: J(1,1,3)\r\n07: T(2,1)"},
      {"01: Z(1)\r\n02: S(1)\r\n03: S(1)\r\n04: S(1)",
       "01: J(2,4,5)\r\n02: S(1)\r\n03: S(4)\r\n04: J(1,1,1)\r\n05: Z(4)\r\n06: J(3,4,10)\r\n07: S(1)\r\n"
       "08: S(4)\r\n09: J(1,1,6)",
       "01: T(2,4)\r\n02: J(4,1,7)\r\n03: J(3,1,9)\r\n04: S(3)\r\n05: S(4)\r\n06: J(1,1,2)\r\n07: T(3,1)\r\n"
       "08: J(1,1,10)\r\n09: Z(1)"}}},
    // The mixed test's URM task is the second of each variant.
    {"5. Смешанный тест: вопрос, программа МНР и программа МТ",
     {{"", "01: S(1)\r\n02: S(1)", ""}, {"", "01: Z(1)\r\n02: S(1)\r\n03: S(1)\r\n04: S(1)", ""}}}};

// A URM task of the demo: whole as the task type writes it, solved by its
// reference answer within every set's cycle limit, and not by a program that does nothing.
void CheckUrmTask(const TDBExercise& task, const std::string& answer, int& pictures)
{
    // Called once for each URM task. A failed ASSERT in here leaves only this function, so the
    // caller goes on with the next task.
    const TEx02Data data = ReadEx02Data(task.Data);
    EXPECT_FALSE(data.Text.empty());
    ASSERT_FALSE(data.Sets.empty());
    EXPECT_EQ(WriteEx02Data(data).Data, task.Data.Data);
    // The full verdict is taken here and not just yes or no, so that a failure tells how many of
    // the sets were run before the check stopped.
    const TCheckVerdict verdict = CheckEx02(task.Data, ProgramAnswer(answer));
    EXPECT_TRUE(verdict.Solved) << "sets run: " << verdict.Sets.size() << " of " << verdict.SetCount;
    // Two wrong answers, one with a command and one with no commands at all, show that the task is
    // not already solved by its starting registers.
    EXPECT_FALSE(Ex02Check(task.Data, ProgramAnswer("01: Z(0)")));
    EXPECT_FALSE(Ex02Check(task.Data, ProgramAnswer({})));
    // A picture is optional in a single task. The caller adds them up and wants at least one in
    // the whole demo.
    if (!ReadSinglePicture(data.PictureBlock).empty())
        ++pictures;
}

// Each test packs the demo for itself and then looks only at the result, so the tests depend
// neither on each other nor on a database that was built earlier.
class DemoDataBase : public ToolTest {
protected:
    DemoDataBase() : ToolTest("demo") {}

    // The build's step that packs the demo beside the executable.
    int PackBeside(const fs::path& folder) const
    {
        // The -D definitions stand before -P because CMake hands a script only the variables
        // defined ahead of it. Every path is quoted for the shell, so a folder with spaces in its
        // name works.
        const std::string line = ShellQuote(NERRIK_CMAKE) + " -DTOOL=" + ShellQuote(NERRIK_TOOL) +
                                 " -DDIR=" + ShellQuote(folder.string()) + " -DDEMO=" + ShellQuote(kDemo.string()) +
                                 " -P " + ShellQuote((kDemo / "PackDemo.cmake").string()) + " >/dev/null";
        // Zero means that the script succeeded. Its normal output is discarded, while its error
        // output still reaches the test log.
        return std::system(line.c_str());
    }
};

} // namespace

// Goes through each task of each test: choice tasks are checked here, URM tasks are handed to
// CheckUrmTask, and Turing tasks are left to the other test.
TEST_F(DemoDataBase, HoldsAFacultyAndCompleteTestsThatCheckRight)
{
    ASSERT_EQ(PackBeside(dir), 0);
    TDataBase db(dir.string());
    db.Load();

    ASSERT_EQ(db.Faculties().size(), 1u);
    EXPECT_EQ(Cp1251ToUtf8(db.Faculties()[0].Name), "Физико-математический");
    EXPECT_EQ(db.Faculties()[0].Groups.size(), 2u);
    EXPECT_GE(db.StudentCount(), 10);
    EXPECT_FALSE(db.Settings.Compression);
    EXPECT_EQ(db.Settings.PasswordHash, TDataBase::HashPassword({})); // a newcomer is asked no password

    ASSERT_GE(db.Tests().size(), 2u);
    // Filled while the tests are walked and used at the end, where each logged attempt must name
    // one of these UIDs.
    std::set<TUID> tests;
    int pictures = 0;
    int urmTests = 0;
    int urmPictures = 0;
    // The index is needed besides the test itself, because ParseEGFormat is told by number which
    // test the format belongs to.
    for (std::int32_t t = 0; t < db.TestCount(); ++t) {
        const TDBTest& test = db.Tests()[std::size_t(t)];
        SCOPED_TRACE(Cp1251ToUtf8(test.Name));
        tests.insert(test.UID);
        EXPECT_TRUE(test.Complete);
        EXPECT_GE(test.Variants.size(), 2u);
        EXPECT_GT(test.Time, 0);
        EXPECT_FALSE(test.Description.empty());
        TDBEGroups groups;
        EXPECT_FALSE(test.EGFormat.empty());
        EXPECT_TRUE(db.ParseEGFormat(t, test.EGFormat, groups));
        // Prices may be left out altogether; if they are given, there is one for each task of the
        // first variant.
        EXPECT_TRUE(test.EPrices.empty() || test.EPrices.size() == test.Variants[0].size());
        // Names are stored in code page 1251 while the keys of the map are UTF-8, so the name is
        // converted before the search.
        const auto urm = kUrmAnswers.find(Cp1251ToUtf8(test.Name));
        // The comparison adds 1 for a test that has reference answers and 0 for another.
        urmTests += urm != kUrmAnswers.end();
        for (std::size_t v = 0; v < test.Variants.size(); ++v)
            for (std::size_t k = 0; k < test.Variants[v].size(); ++k) {
                SCOPED_TRACE("variant " + std::to_string(v + 1) + ", task " + std::to_string(k + 1));
                const TDBExercise& task = test.Variants[v][k];
                ASSERT_TRUE(task.TypeId >= 1 && task.TypeId <= 3);
                if (task.TypeId == 2) {
                    // Must stop here if nothing was found, since the next line dereferences the
                    // iterator.
                    ASSERT_NE(urm, kUrmAnswers.end()) << "a URM task without a reference answer";
                    // at() throws when the table is shorter than the demo, so a new variant or
                    // task in these tests needs its own entry. Tasks of other types keep an empty
                    // string to hold the place: variant 1, task 2 of the mixed test reads
                    // at(0).at(1), the program of two S(1) commands.
                    CheckUrmTask(task, urm->second.at(v).at(k), urmPictures);
                    continue;
                }
                if (task.TypeId == 3)
                    continue; // proven by its reference answer below
                const TEx01Data data = ReadEx01Data(task.Data);
                EXPECT_FALSE(data.Text.empty());
                ASSERT_GE(data.Options.size(), 2u);
                ASSERT_LE(data.Options.size(), 10u);
                EXPECT_EQ(WriteEx01Data(data).Data, task.Data.Data); // nothing beyond what the task type reads
                // Each option is tried as the answer, and just the one at RightOption may pass.
                // With three options and RightOption 1 the check has to give false, true, false.
                for (std::size_t option = 0; option < data.Options.size(); ++option)
                    EXPECT_EQ(Ex01Check(task.Data, Ex01Answer(std::int32_t(option))), option == data.RightOption)
                        << "option " << option + 1;
                // -1 is the index of no option and must not count as solved.
                EXPECT_FALSE(Ex01Check(task.Data, Ex01Answer(-1)));
                for (const TTaskPicture& picture : ReadIndexedPictures(data.PictureBlock)) {
                    ++pictures;
                    EXPECT_EQ(picture.Index, 0);
                    // Makes the four index accesses below valid, the one at size() - 2 included.
                    ASSERT_GT(picture.Jpeg.size(), 4u);
                    // A JPEG file begins with the bytes FF D8 and ends with FF D9, so a picture
                    // that was cut short or packed as something else is noticed.
                    EXPECT_EQ(picture.Jpeg[0], 0xFF);
                    EXPECT_EQ(picture.Jpeg[1], 0xD8);
                    EXPECT_EQ(picture.Jpeg[picture.Jpeg.size() - 2], 0xFF);
                    EXPECT_EQ(picture.Jpeg.back(), 0xD9);
                }
            }
    }
    // The three totals keep the test from passing on a demo without such content, where the checks
    // inside the loops would simply not be reached.
    EXPECT_GE(pictures, 1);
    EXPECT_GE(urmTests, 1);
    EXPECT_GE(urmPictures, 1);

    // The attempts in the log are at the demo's own tests.
    for (const TDBGroup& group : db.Faculties()[0].Groups)
        for (const TDBStudent& student : group.Students)
            for (const TDBTestLog& entry : student.TestLog)
                EXPECT_TRUE(tests.count(entry.TestUID)) << Cp1251ToUtf8(student.Name);
}

// A program that solves it for each Turing-machine task of the demo, by the task's text.
const std::map<std::string, std::string_view> kTuringAnswers = {
    {"На ленте записано унарное число: несколько единиц подряд (число 0 - пустая лента). Головка стоит на первой "
     "единице. Напишите программу, которая допишет к числу справа ещё одну единицу и остановится."_cp,
     "1Q1->1R1\r\naQ1->1E0\r\n"},
    {"На ленте записано слово из символов 0 и 1, головка стоит на его первом символе. Замените каждый 0 на 1, а каждую "
     "1 на 0."_cp,
     "0Q1->1R1\r\n1Q1->0R1\r\naQ1->aE0\r\n"},
    {"На ленте записаны два унарных числа, разделённые знаком +, головка стоит на самом левом символе записи (см. "
     "рисунок). Оставьте на ленте их сумму - одно унарное число."_cp,
     "1Q1->1R1\r\n+Q1->1R2\r\n1Q2->1R2\r\naQ2->aL3\r\n1Q3->aE0\r\n"},
    {"На ленте записано двоичное число без ведущих нулей, головка стоит на его старшей (первой) цифре. Увеличьте число "
     "на единицу."_cp,
     "0Q1->0R1\r\n1Q1->1R1\r\naQ1->aL2\r\n1Q2->0L2\r\n0Q2->1E0\r\naQ2->1E0\r\n"},
    {"На ленте записано унарное число, головка стоит на первой единице (на пустой клетке, если число равно 0). Сотрите "
     "число: лента должна остаться пустой."_cp,
     "1Q1->aR1\r\naQ1->aE0\r\n"},
    {"На ленте записано унарное число, головка стоит на первой единице. Сотрите число и оставьте на ленте 0, если оно "
     "чётное, или 1, если нечётное."_cp,
     "1Q1->aR2\r\naQ1->0E0\r\n1Q2->aR1\r\naQ2->1E0\r\n"},
    // Each 1 is marked X and copied as a Y at the right end; then both become 1s again.
    {"На ленте записано унарное число, головка стоит на первой единице. Удвойте его: на ленте должно остаться вдвое "
     "больше единиц, записанных подряд."_cp,
     "1Q1->XR2\r\nYQ1->YL3\r\naQ1->aE0\r\n1Q2->1R2\r\nYQ2->YR2\r\naQ2->YL4\r\nXQ3->1L3\r\naQ3->aR5\r\n"
     "1Q4->1L4\r\nYQ4->YL4\r\nXQ4->XR1\r\n1Q5->1R5\r\nYQ5->1R5\r\naQ5->aE0\r\n"},
    {"На ленте записано слово из символов 1 и 2, головка стоит на его последнем символе. Замените каждую 1 на 2, а "
     "каждую 2 на 1."_cp,
     "1Q1->2L1\r\n2Q1->1L1\r\naQ1->aE0\r\n"},
};

// Looks up each Turing task's program by the task's full text and runs it through the real check.
// Changing a single character of a text in the demo therefore means changing its key in the table
// as well.
TEST_F(DemoDataBase, EveryTuringTaskIsSolvedByItsReferenceAnswer)
{
    ASSERT_EQ(PackBeside(dir), 0);
    TDataBase db(dir.string());
    db.Load();

    // Holds distinct texts, as the same task may occur in more than one variant; `tasks` counts
    // every occurrence.
    std::set<std::string> answered;
    int tasks = 0;
    int pictures = 0;
    for (const TDBTest& test : db.Tests()) {
        SCOPED_TRACE(Cp1251ToUtf8(test.Name));
        for (std::size_t v = 0; v < test.Variants.size(); ++v)
            for (std::size_t k = 0; k < test.Variants[v].size(); ++k) {
                const TDBExercise& task = test.Variants[v][k];
                if (task.TypeId != 3)
                    continue;
                SCOPED_TRACE("variant " + std::to_string(v + 1) + ", task " + std::to_string(k + 1));
                ++tasks;
                const TEx03Data data = ReadEx03Data(task.Data);
                EXPECT_EQ(WriteEx03Data(data).Data, task.Data.Data); // nothing beyond what the task type reads
                ASSERT_GE(data.Sets.size(), 2u);
                for (const TEx03Data::TSet& set : data.Sets) {
                    EXPECT_GT(set.CycleLimit, 0);
                    // Position 0 is allowed even on an empty tape. Any other must point at a
                    // symbol of the input: with three symbols, 1 and 2 are good and 3 is not. The
                    // sign is tested before the cast, which would turn a negative number into a
                    // huge one.
                    EXPECT_TRUE(set.HeadPosition == 0 ||
                                (set.HeadPosition > 0 && std::size_t(set.HeadPosition) < set.Input.size()));
                }
                if (!ReadSinglePicture(data.PictureBlock).empty()) {
                    ++pictures;
                    EXPECT_FALSE(LoadSinglePictureSlot(data.PictureBlock).Empty());
                }
                // The keys were converted to code page 1251 when the table was built, so the
                // stored text is compared as it is.
                const auto reference = kTuringAnswers.find(data.Text);
                ASSERT_NE(reference, kTuringAnswers.end()) << Cp1251ToUtf8(data.Text);
                answered.insert(data.Text);
                // A command such as 1Q2->0L2 reads 1 in state 2, writes 0, moves left and stays in
                // state 2; E keeps the head in place, state 0 stops and a is the empty cell. The
                // increment program on 11 runs right to the empty cell, turns both digits to 0 on
                // its way back and writes 1 in front, which gives 100.
                const TCheckVerdict verdict = CheckEx03(task.Data, ProgramAnswer(reference->second));
                EXPECT_TRUE(verdict.Solved);
                // Every set is run, each within its limit.
                EXPECT_EQ(verdict.Sets.size(), data.Sets.size());
                // An empty program must fail, or the task would be solved by its input alone.
                EXPECT_FALSE(Ex03Check(task.Data, ProgramAnswer("")));
            }
    }
    EXPECT_GE(tasks, 8);
    EXPECT_GE(pictures, 1);
    // Each text in `answered` was found in the table, so equal sizes mean that every reference has
    // been used.
    EXPECT_EQ(answered.size(), kTuringAnswers.size()); // no reference without its task
}

// For each of the three database files, a folder holding just that one must come through the
// packing step unchanged. One surviving file is enough to keep the whole demo out.
TEST_F(DemoDataBase, NeverReplacesADatabaseThere)
{
    // A teacher's database, of which only one file may be left.
    for (const char* name : {kSettingsFile, kStudentsFile, kTestsFile}) {
        // Each case gets a folder of its own, named after the file in it, so that the cases do not
        // see each other's files.
        const fs::path folder = dir / name;
        fs::create_directories(folder);
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the packing step looks at the folder.
        std::ofstream(folder / name, std::ios::binary) << "teacher's";
        // Leaving the folder alone counts as success: the step still has to return zero.
        ASSERT_EQ(PackBeside(folder), 0);
        EXPECT_EQ(ReadAll(folder / name), "teacher's");
        // A single entry means that no demo file was put beside the existing one, which would have
        // mixed two databases.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << name;
    }
}

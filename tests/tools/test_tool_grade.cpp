/*
 * Checks the mark and grade that the tool computes from a list of solved task numbers. The fixture
 * saves tests with differing prices and groups, and Grade passes the folder, the test name and the
 * list to the tool. The answers themselves play no part, so the stored tasks are mere
 * placeholders. Bad lists and failed lookups give code 2 and leave standard output empty.
 */
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "tests/tools/toolTestSupport.h"

namespace nerrik {
namespace {

// Three tests of five tasks in two variants: "Оценка" with prices of 1 and the
// group "two of tasks 1 and 5", a second "Оценка" with other prices, and
// "По умолчанию" without its own prices.
class ToolGrade : public ToolTest {
protected:
    ToolGrade() : ToolTest("grade") {}

    void SetUp() override
    {
        ToolTest::SetUp();
        TDataBase db(dir.string());
        std::vector<TUID> tests;
        for (const auto& name : {"Оценка"_cp, "Оценка"_cp, "По умолчанию"_cp}) {
            tests.push_back(db.AddTest(name));
            for (int variant = 0; variant < 2; ++variant)
                for (int task = 0; task < 5; ++task)
                    db.SetExercise(variant, task, {1, {{0, 1, 2}}}, tests.back());
        }
        // The group text holds the number of tasks required, then the one-based task numbers.
        db.SetGrading("2,1,5", {1, 1, 1, 1, 1}, tests[0]);
        // Here tasks 1 and 5 would carry 2.5 of 4 instead of 2 of 5, so the expected marks hold
        // only if the first test of that name is used.
        db.SetGrading("", {2, 0.5, 0.5, 0.5, 0.5}, tests[1]);
        db.Save(SaveSettings | SaveStudents | SaveTests);
    }

    ToolResult Grade(const std::string& test, const std::string& solved) const
    {
        return Run({dir.string(), test, solved});
    }
};

TEST_F(ToolGrade, MarksAsTheTestingWindowGivesThem)
{
    // The marks above 2 fit 0.2 + 4.8 * share of the total price: 2 of 5 gives 2.12, 4 of 5 gives
    // 4.04, 2.3 of 5 gives 2.408. An empty list still gets 2. The list 5,1,1 equals 1,5, so order
    // and repeats do not count. The grade line shows the remainder rounded to two digits.
    const struct {
        const char* test;
        const char* solved;
        const char* out;
    } cases[] = {
        {"Оценка", "", "mark: 2.0000\ngrade: 2 (+,00)\n"},
        {"Оценка", "1,2,3,4,5", "mark: 5.0000\ngrade: 5 (+,00)\n"},
        {"Оценка", "1,5", "mark: 2.1200\ngrade: 2 (+,12)\n"},
        {"Оценка", "5,1,1", "mark: 2.1200\ngrade: 2 (+,12)\n"},
        // The group of tasks 1 and 5 needs both.
        {"Оценка", "1,2,3,4", "mark: 2.0000\ngrade: 2 (+,00)\n"},
        {"Оценка", "1,2,3,5", "mark: 4.0400\ngrade: 4 (+,04)\n"},
        // 1.1 + 1.2 of 5.0 by the default prices.
        {"По умолчанию", "4,5", "mark: 2.4080\ngrade: 2 (+,41)\n"},
        {"По умолчанию", "2,3,4,5", "mark: 4.2320\ngrade: 4 (+,23)\n"},
    };
    for (const auto& c : cases) {
        const ToolResult result = Grade(c.test, c.solved);
        EXPECT_EQ(result.code, 0) << c.test << ' ' << c.solved << result.err;
        EXPECT_EQ(result.out, c.out) << c.test << ' ' << c.solved;
    }
}

TEST_F(ToolGrade, Errors)
{
    // A zero is a well-formed number that names no task, while an empty item or a trailing comma
    // breaks the list itself. A wholly empty list is valid, as the cases above show.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"Оценка", "6"}, "no task 6"},
        {{"Оценка", "0"}, "no task 0"},
        {{"Оценка", "1,,2"}, "comma-separated"},
        {{"Оценка", "1,"}, "comma-separated"},
        {{"Оценка", "один"}, "comma-separated"},
        {{"Экзамен", "1"}, "no test named Экзамен"},
        {{"Оценка"}, "usage"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {dir.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolResult result = Run(arguments);
        EXPECT_EQ(result.code, 2) << c.message;
        EXPECT_EQ(result.out, "") << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }

    const ToolResult missing = Run({(dir / "none").string(), "Оценка", ""});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("Settings.dat"), std::string::npos) << missing.err;
}

} // namespace
} // namespace nerrik

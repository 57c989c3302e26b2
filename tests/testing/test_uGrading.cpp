/*
 * Checks how a test's grading scheme turns solved tasks into a mark. A format text is parsed into
 * groups, each a 64-bit set of task numbers with the count that must be solved; prices are taken
 * from the test or from defaults; ComputeMark combines both with the solved list, and GradeText
 * writes the result. Small helpers build the sets and lists from task numbers counted from 1, so
 * the tables read like the formats they test. The last test goes through TDataBase, which supplies
 * the task count itself.
 */
#include "testing/uGrading.h"

#include "base/uText.h"
#include "storage/uDataBase.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

using namespace nerrik;

namespace {

// Bit k stands for task k, so bit 0 is unused and 63 is the highest task a set can hold.
std::uint64_t Tasks(std::initializer_list<int> numbers)
{
    std::uint64_t tasks = 0;
    for (const int k : numbers)
        tasks |= std::uint64_t(1) << k;
    return tasks;
}

// Both ends are included; last must stay below 64, since a wider shift of a 64-bit value is
// undefined.
std::uint64_t TaskRange(int first, int last)
{
    std::uint64_t tasks = 0;
    for (int k = first; k <= last; ++k)
        tasks |= std::uint64_t(1) << k;
    return tasks;
}

// Writes groups as text such as "R2{1 2 3 4 } ", so one string comparison covers count, order and
// contents and a failure shows both sides readably.
std::string Describe(const TDBEGroups& groups)
{
    std::string text;
    for (const auto& group : groups) {
        text += "R" + std::to_string(group.Required) + "{";
        for (int k = 0; k < 64; ++k)
            if (group.Tasks >> k & 1)
                text += std::to_string(k) + " ";
        text += "} ";
    }
    return text;
}

// Takes task numbers from 1 and sets the flags at one less, the way ComputeMark expects them.
std::vector<bool> SolvedOf(int n, std::initializer_list<int> numbers)
{
    std::vector<bool> solved(std::size_t(n), false);
    for (const int k : numbers)
        solved[std::size_t(k - 1)] = true;
    return solved;
}

// A test of `variants` variants of n tasks each.
TDBTest MakeTest(int n, int variants = 1)
{
    TDBTest test;
    test.Variants.assign(std::size_t(variants), TDBVariant(std::size_t(n), TDBExercise{1, {{0}}}));
    return test;
}

// One format text with the verdict and the complete group list expected from it, the remainder
// group included.
struct FormatCase {
    const char* text;
    int taskCount;
    bool valid;
    TDBEGroups groups;
};

} // namespace

TEST(Grading, ParseEGFormat)
{
    const auto all10 = TaskRange(1, 10);
    // Groups are separated by ";". In each, the first number is how many tasks must be solved and
    // the rest are tasks or ranges. With 10 tasks, "2,1..4;1,5,6" asks for two of 1-4 and one of
    // 5-6, and tasks 7-10 fall into a last group that requires 0. Rejected texts include a count
    // above the group's size ("3,1,2"), a task named twice, even across groups ("1,1..3;1,3"), and
    // numbers above 60.
    const std::vector<FormatCase> cases = {
        {"2,1..4;1,5,6", 10, true, {{Tasks({1, 2, 3, 4}), 2}, {Tasks({5, 6}), 1}, {TaskRange(7, 10), 0}}},
        {"", 10, true, {{all10, 0}}},
        // A group of a count alone is dropped.
        {"3;1,2", 10, true, {{Tasks({2}), 1}, {all10 & ~Tasks({2}), 0}}},
        {"1;", 10, true, {{all10, 0}}},
        // One trailing separator is accepted, two are an empty item.
        {"1,2,", 10, true, {{Tasks({2}), 1}, {all10 & ~Tasks({2}), 0}}},
        {"1,2;", 10, true, {{Tasks({2}), 1}, {all10 & ~Tasks({2}), 0}}},
        {"1,2;;", 10, false, {{all10, 0}}},
        // Tasks above n are accepted.
        {"1,12", 10, true, {{Tasks({12}), 1}, {all10, 0}}},
        {"0,1..60", 60, true, {{TaskRange(1, 60), 0}}},
        {"60,1..60", 60, true, {{TaskRange(1, 60), 60}}},
        {"1,1..1,3", 3, true, {{Tasks({1, 3}), 1}, {Tasks({2}), 0}}},
        {"1,1;1,2", 3, true, {{Tasks({1}), 1}, {Tasks({2}), 1}, {Tasks({3}), 0}}},
        // Invalid texts leave the remainder group only.
        {"1..2,3", 10, false, {{all10, 0}}},
        {"2,0", 10, false, {{all10, 0}}},
        {"1,0..3", 10, false, {{all10, 0}}},
        {"2,5..3", 10, false, {{all10, 0}}},
        {"3,1,2", 10, false, {{all10, 0}}},
        {"2,1,1", 10, false, {{all10, 0}}},
        {"1,1..3;1,3", 10, false, {{all10, 0}}},
        {"1,2,,3", 10, false, {{all10, 0}}},
        {",", 10, false, {{all10, 0}}},
        {"61,1", 10, false, {{all10, 0}}},
        {"1,61", 10, false, {{all10, 0}}},
        {"1,1..61", 10, false, {{all10, 0}}},
        {"1,1..2..3", 10, false, {{all10, 0}}},
        {"1,a", 10, false, {{all10, 0}}},
        {"1, 2", 10, false, {{all10, 0}}},
        {"1,+2", 10, false, {{all10, 0}}},
        {"1,-2", 10, false, {{all10, 0}}},
        {"1,..2", 10, false, {{all10, 0}}},
        {"99999999999999999999,1", 10, false, {{all10, 0}}},
        // A test without variants gets no remainder group.
        {"", 0, true, {}},
        {"1,1", 0, true, {{Tasks({1}), 1}}},
        {"2,1", 0, false, {}},
    };
    for (const auto& c : cases) {
        // Starts with a leftover group, so the comparison fails if the parser appends to old
        // contents or keeps them after an invalid text.
        TDBEGroups groups{{1, 7}};
        EXPECT_EQ(ParseEGFormat(c.text, c.taskCount, groups), c.valid) << c.text;
        EXPECT_EQ(Describe(groups), Describe(c.groups)) << c.text;
    }
}

TEST(Grading, RemainderStopsAtTheLastTaskASetHolds)
{
    TDBEGroups groups;
    EXPECT_TRUE(ParseEGFormat("1,1", 100, groups));
    ASSERT_EQ(groups.size(), 2u);
    // The test has 100 tasks, but the remainder ends at 63, the last bit of the set.
    EXPECT_EQ(groups[1].Tasks, TaskRange(2, 63));
}

TEST(Grading, Prices)
{
    EXPECT_EQ(DefaultPrices(0), std::vector<double>{});
    EXPECT_EQ(DefaultPrices(1), std::vector<double>{0.8});
    const auto five = DefaultPrices(5);
    ASSERT_EQ(five.size(), 5u);
    // Default prices climb evenly from 0.8 to 1.2, so five tasks are 0.1 apart; a single task gets
    // 0.8.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(five[i], 0.8 + 0.1 * double(i), 1e-12);

    TDBTest test = MakeTest(3);
    test.EPrices = {0.5, 1.0, 1.5};
    EXPECT_EQ(TestPrices(test), test.EPrices);
    // Two prices for three tasks don't match, so the whole list is replaced by the defaults
    // instead of being filled up.
    test.EPrices = {0.5, 1.0};
    EXPECT_EQ(TestPrices(test), DefaultPrices(3));

    // The editor rounds stored prices to hundredths and keeps them in [0.01, 2].
    test.EPrices = {0.806, -3, 2.5};
    const auto editor = EditorPrices(test);
    ASSERT_EQ(editor.size(), 3u);
    EXPECT_NEAR(editor[0], 0.81, 1e-12);
    EXPECT_NEAR(editor[1], 0.01, 1e-12);
    EXPECT_NEAR(editor[2], 2.0, 1e-12);
    const auto defaults = EditorPrices(MakeTest(4));
    // The second of four default prices is 0.8 + 0.4 / 3 = 0.9333, which the editor rounds to
    // 0.93.
    EXPECT_NEAR(defaults[1], 0.93, 1e-12);

    EXPECT_EQ(LimitPrice(0), 0.01);
    EXPECT_EQ(LimitPrice(2.01), 2.0);
    EXPECT_EQ(LimitPrice(1.5), 1.5);
}

TEST(Grading, PriceFieldsReadEitherDecimalSeparator)
{
    // Blanks around the number are ignored and a sign is accepted. Reading applies no price
    // limits, so -1 comes back as it is; LimitPrice does the limiting.
    const std::vector<std::pair<const char*, double>> read = {
        {"1,25", 1.25}, {"1.25", 1.25}, {" 0,8 ", 0.8}, {"2", 2.0}, {",5", 0.5}, {"-1", -1.0}, {"+1.5", 1.5}};
    for (auto [text, price] : read) {
        double value = 0;
        EXPECT_TRUE(ReadPrice(text, value)) << text;
        EXPECT_DOUBLE_EQ(value, price) << text;
    }
    for (const char* text : {"", " ", "x", "1,2,3", "1.2.3", "1e2", "inf", "nan", "1 5", "--1"}) {
        // The 7 shows that a failed read leaves the caller's value untouched.
        double value = 7;
        EXPECT_FALSE(ReadPrice(text, value)) << text;
        EXPECT_EQ(value, 7) << text;
    }
}

TEST(Grading, GradeText)
{
    // The grade is the nearest whole number and the brackets hold the distance to it in
    // hundredths: 3.7 is 4 less 0.30. A half goes up, so 4.5 becomes 5 less 0.50. Half hundredths
    // round to even: 4.125 gives 12 and 4.375 gives 38.
    const struct {
        double mark;
        const char* text;
    } cases[] = {
        {4.25, "4 (+,25)"}, {3.7, "4 (-,30)"},  {4.5, "5 (-,50)"},   {2.0, "2 (+,00)"},   {5.0, "5 (+,00)"},
        {2.6, "3 (-,40)"},  {3.49, "3 (+,49)"}, {4.125, "4 (+,12)"}, {3.875, "4 (-,12)"}, {4.375, "4 (+,38)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GradeText(SplitMark(c.mark)), c.text) << c.mark;
    EXPECT_EQ(GradeText(2, 0), "2 (+,00)");
}

TEST(Grading, MarkOfTheTestingWindowAndOfThePreview)
{
    // The mark is score * 4.8 / sum + 0.2, and never below 2. For the tiny prices, testing divides
    // by 0.1 instead of 0.05: 0.05 * 4.8 / 0.1 + 0.2 = 2.6. With prices 2 and -1 the sum is 1, so
    // task 1 alone gives 9.8, which testing cuts to 5 and the preview shows. Tasks beyond the end
    // of the solved list count as unsolved.
    const struct {
        const char* name;
        std::vector<double> prices;
        const char* format;
        std::vector<bool> solved;
        TMarkRule rule;
        double mark;
        const char* text;
    } cases[] = {
        // The sum 0.05 is raised to 0.1 while testing, not in the preview.
        {"tiny prices",
         {0.01, 0.01, 0.01, 0.01, 0.01},
         "",
         SolvedOf(5, {1, 2, 3, 4, 5}),
         TMarkRule::Testing,
         2.6,
         "3 (-,40)"},
        {"tiny prices preview",
         {0.01, 0.01, 0.01, 0.01, 0.01},
         "",
         SolvedOf(5, {1, 2, 3, 4, 5}),
         TMarkRule::Preview,
         5.0,
         "5 (+,00)"},
        {"nothing solved", DefaultPrices(5), "", SolvedOf(5, {}), TMarkRule::Testing, 2.0, "2 (+,00)"},
        {"everything solved", DefaultPrices(5), "2,1,2", SolvedOf(5, {1, 2, 3, 4, 5}), TMarkRule::Testing, 5.0,
         "5 (+,00)"},
        // 2.8 of 5.0 gives 2.8 * 4.8 / 5 + 0.2.
        {"part solved", {1, 1, 1, 1, 1}, "", SolvedOf(5, {1, 2, 3}), TMarkRule::Testing, 3.08, "3 (+,08)"},
        {"default prices", DefaultPrices(5), "", SolvedOf(5, {4, 5}), TMarkRule::Testing, 2.3 * 4.8 / 5 + 0.2,
         "2 (+,41)"},
        // A group of R = 2 with one task solved forces 2.0 however high the score.
        {"group not met", {1, 1, 1, 1, 1}, "2,1,5", SolvedOf(5, {1, 2, 3, 4}), TMarkRule::Testing, 2.0, "2 (+,00)"},
        {"group not met preview",
         {1, 1, 1, 1, 1},
         "2,1,5",
         SolvedOf(5, {1, 2, 3, 4}),
         TMarkRule::Preview,
         2.0,
         "2 (+,00)"},
        {"group met", {1, 1, 1, 1, 1}, "2,1,5", SolvedOf(5, {1, 5}), TMarkRule::Testing, 2.12, "2 (+,12)"},
        // Stored prices are taken as they are; the testing window still caps the mark at 5.
        {"negative price", {2, -1}, "", SolvedOf(2, {1}), TMarkRule::Testing, 5.0, "5 (+,00)"},
        {"negative price preview", {2, -1}, "", SolvedOf(2, {1}), TMarkRule::Preview, 9.8, "10 (-,20)"},
        {"solved list shorter than the prices",
         {1, 1, 1, 1, 1},
         "",
         SolvedOf(1, {1}),
         TMarkRule::Testing,
         2.0,
         "2 (+,00)"},
    };
    for (const auto& c : cases) {
        TDBEGroups groups;
        // The price list also supplies the task count for the remainder group.
        ParseEGFormat(c.format, std::int32_t(c.prices.size()), groups);
        const TMark mark = ComputeMark(c.prices, c.solved, groups, c.rule);
        EXPECT_NEAR(mark.Mark, c.mark, 1e-9) << c.name;
        EXPECT_EQ(GradeText(mark), c.text) << c.name;
    }
}

TEST(Grading, TestMarkUsesTheStoredScheme)
{
    TDBTest test = MakeTest(4, 2);
    test.EPrices = {2, 1, 1, 1};
    // Task 1 is worth 2 of 5, so Mark is 2.12, while Score holds the plain sum of 2.
    EXPECT_NEAR(TestMark(test, SolvedOf(4, {1})).Mark, 2 * 4.8 / 5 + 0.2, 1e-12);
    EXPECT_NEAR(TestMark(test, SolvedOf(4, {1})).Score, 2.0, 1e-12);

    // Prices that do not match the task count fall back to the defaults.
    test.EPrices = {2, 1};
    // The four defaults add up to 4; tasks 3 and 4 bring about 1.067 + 1.2, for a mark of 2.92.
    EXPECT_NEAR(TestMark(test, SolvedOf(4, {3, 4})).Mark, (0.8 + 0.4 * 2 / 3 + 1.2) * 4.8 / 4 + 0.2, 1e-12);

    // Requires task 2, the one left unsolved below, so the mark drops to 2 despite three solved
    // tasks.
    test.EGFormat = "1,2";
    EXPECT_EQ(GradeText(TestMark(test, SolvedOf(4, {1, 3, 4}))), "2 (+,00)");
    // A stored format that does not parse imposes nothing.
    test.EGFormat = "3,2";
    EXPECT_EQ(GradeText(TestMark(test, SolvedOf(4, {1, 2, 3, 4}))), "5 (+,00)");

    // A test without tasks still gives the lowest mark.
    EXPECT_EQ(GradeText(TestMark(TDBTest{}, {})), "2 (+,00)");
}

TEST(Grading, MarksOutOfRangeKeepAnIntegerGrade)
{
    // Converting a double outside the range of the integer type is undefined in C++, so the grade
    // has to be held at the type's limits.
    EXPECT_EQ(SplitMark(1e300).Grade, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(SplitMark(-1e300).Grade, std::numeric_limits<std::int32_t>::min());
}

TEST(Grading, DataBaseReadsTheFormatAgainstItsTest)
{
    TDataBase db(::testing::TempDir());
    const TUID uid = db.AddTest("Тест"_cp);
    TDBExercise task;
    task.TypeId = 1;
    task.Data.Data = {1, 2, 3};
    // Storing exercises 0 to 3 gives the test four tasks, which is why the remainder after
    // "1,1..2" is tasks 3 and 4.
    for (int k = 0; k < 4; ++k)
        db.SetExercise(0, k, task, uid);
    TDBEGroups groups;
    EXPECT_TRUE(db.ParseEGFormat(db.FindTest(uid), "1,1..2", groups));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].Tasks, TaskRange(3, 4));
    // Three solved tasks cannot be required of a group of two.
    EXPECT_FALSE(db.ParseEGFormat(db.FindTest(uid), "3,1..2", groups));
}

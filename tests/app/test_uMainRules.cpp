/*
 * Checks the rules that decide which variants a student may take, which one a random draw gives,
 * whether another attempt is allowed today and which faculty is selected at first. Small builders
 * make tests, restrictions and logs in memory, so no window or database file is involved. The
 * current time and the source of random numbers are passed in as arguments, which makes each
 * result exact.
 */
#include "app/uMainRules.h"
#include "base/uText.h"
#include "storage/uDataBase.h"

#include <gtest/gtest.h>

#include <map>

using namespace nerrik;

namespace {

const TUID kTest = 0x1111;
const TUID kOther = 0x2222;
const double kToday = 45700;

TDBTest TestOf(int variants)
{
    TDBTest test;
    test.UID = kTest;
    test.Variants.resize(std::size_t(variants), TDBVariant(1));
    return test;
}

// Bit 0 of the set forbids the whole test and bit n forbids variant n. A restriction for another
// test, with all its bits set, is put first, so a rule that took the first entry without comparing
// the UID would fail.
TDBStudent Forbidding(std::initializer_list<int> numbers)
{
    TDBStudent student;
    TDBRestriction restriction{kTest, {}};
    for (const int number : numbers)
        restriction.Forbidden[std::size_t(number)] = true;
    student.Restricted = {TDBRestriction{kOther, TDBForbidden().set()}, restriction};
    return student;
}

TDBStudent Attempts(std::initializer_list<std::pair<TUID, double>> entries)
{
    TDBStudent student;
    for (const auto& [test, time] : entries) {
        TDBTestLog entry;
        entry.TestUID = test;
        entry.StartTime = time;
        student.TestLog.push_back(entry);
    }
    return student;
}

} // namespace

TEST(MainRules, VariantItemsForbidden)
{
    struct TCase {
        std::initializer_list<int> forbidden;
        int variants;
        std::vector<bool> items; // "Случайно", then variant 1, 2, ...
    };
    // Item 0 is forbidden when bit 0 is set or when no existing variant is left. In the case {1,
    // 2, 5} with three variants, variant 3 is still free and bit 5 refers to nothing, so the
    // random choice stays open.
    const TCase cases[] = {
        {{}, 3, {false, false, false, false}},
        {{2}, 3, {false, false, true, false}},
        {{0}, 3, {true, true, true, true}},
        {{1, 2}, 2, {true, true, true}}, // every variant left, without the whole test
        {{1, 2, 5}, 3, {false, true, true, false}},
        {{}, 0, {false}},
    };
    for (const TCase& c : cases) {
        const TDBStudent student = Forbidding(c.forbidden);
        for (std::size_t item = 0; item < c.items.size(); ++item)
            EXPECT_EQ(VariantItemForbidden(student, TestOf(c.variants), std::int32_t(item)), c.items[item])
                << "variants " << c.variants << ", item " << item;
    }
    // A student without a single restriction may take everything.
    EXPECT_FALSE(VariantItemForbidden(TDBStudent(), TestOf(3), 2));
}

TEST(MainRules, DrawsOnlyAllowedVariantsAndStopsWhenNoneIs)
{
    // With 2 and 4 of five variants forbidden, 1, 3 and 5 remain, so the draw is asked for a
    // number below 3. The answers 0, 1 and 2 give the indexes 0, 2 and 4: the result counts from
    // 0, the restriction bits from 1.
    const TDBStudent student = Forbidding({2, 4});
    std::map<int, int> drawn;
    for (int n = 0; n < 3; ++n)
        ++drawn[DrawVariant(student, TestOf(5), [n](std::int32_t count) {
            EXPECT_EQ(count, 3);
            return n;
        })];
    EXPECT_EQ(drawn, (std::map<int, int>{{0, 1}, {2, 1}, {4, 1}}));
    // With nothing left to draw the result is -1.
    EXPECT_EQ(DrawVariant(Forbidding({1, 2}), TestOf(2), [](std::int32_t) { return 0; }), -1);
    EXPECT_EQ(DrawVariant(Forbidding({}), TestOf(1), [](std::int32_t) { return 0; }), 0);
}

TEST(MainRules, AttemptsToday)
{
    struct TCase {
        const char* what;
        std::initializer_list<std::pair<TUID, double>> log;
        TAttemptsToday expected;
    };
    // Only entries of the same test and the same whole day count, and the third one uses up the
    // day. The time is noon, yet an entry at 0.9 still belongs to today; one at kToday - 0.001,
    // about a minute and a half before midnight, does not. An entry dated tomorrow means that the
    // clock was moved back.
    const TCase cases[] = {
        {"none", {}, TAttemptsToday::Allowed},
        {"two today", {{kTest, kToday + 0.1}, {kTest, kToday + 0.9}}, TAttemptsToday::Allowed},
        {"three today", {{kTest, kToday}, {kTest, kToday + 0.1}, {kTest, kToday + 0.99}}, TAttemptsToday::Exhausted},
        {"three yesterday and at another test",
         {{kTest, kToday - 0.001},
          {kTest, kToday - 0.5},
          {kTest, kToday - 1},
          {kOther, kToday + 0.1},
          {kOther, kToday + 0.2},
          {kOther, kToday + 0.3}},
         TAttemptsToday::Allowed},
        {"one tomorrow", {{kTest, kToday + 1.0}}, TAttemptsToday::ClockSetBack},
        {"tomorrow at another test", {{kOther, kToday + 2}}, TAttemptsToday::Allowed},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CheckAttemptsToday(Attempts(c.log), kTest, kToday + 0.5), c.expected) << c.what;
}

TEST(MainRules, DefaultFacultyInAnyLetterCase)
{
    // The first faculty whose whole name matches wins, whatever its letter case. Once the second
    // name has an extra word it no longer matches, and the third is taken.
    TDBFaculties faculties(3);
    faculties[0].Name = "Исторический"_cp;
    faculties[1].Name = "фИЗИКО-математический"_cp;
    faculties[2].Name = "Физико-математический"_cp;
    EXPECT_EQ(DefaultFaculty(faculties), 1);
    faculties[1].Name = "Физико-математический факультет"_cp;
    EXPECT_EQ(DefaultFaculty(faculties), 2);
    EXPECT_EQ(DefaultFaculty({}), -1);
}

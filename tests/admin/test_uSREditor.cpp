/*
 * Checks the rules for forbidding tests and variants to a student, and the walk from one student
 * to the next. The sets are small values built by a helper. The other two tests build a database
 * in memory, call the function under test on it and read the result or the student's entries back.
 * In a set, number 0 stands for the whole test and higher numbers for single variants.
 */
#include "admin/uSREditor.h"
#include "base/uText.h"
#include "storage/uDataBase.h"

#include <gtest/gtest.h>

using namespace nerrik;

namespace {

TDBForbidden Set(std::initializer_list<int> numbers)
{
    TDBForbidden set;
    for (int n : numbers)
        set.set(std::size_t(n));
    return set;
}

TDBExercise Task()
{
    TDBExercise e;
    e.TypeId = 1;
    e.Data.Data = {7};
    return e;
}

} // namespace

TEST(ForbiddenTests, CheckListClicks)
{
    struct Case {
        TDBForbidden old, checked, stored;
    };
    // Each row gives the stored set, the marks after a click and the set to store. Old {1,3} with
    // 0 newly ticked gives {0}, while old {0} with 2 newly ticked gives {2}: the newer mark wins.
    const Case cases[] = {
        {Set({0}), Set({0, 2}), Set({2})},          // a variant while the whole test was forbidden
        {Set({1, 3}), Set({0, 1, 3}), Set({0})},    // the whole test clears the variants
        {Set({0}), {}, {}},                         // the last mark taken off: empty for the moment
        {Set({1}), Set({1, 2, 3}), Set({1, 2, 3})}, // every variant stays as it is
        {Set({0, 2}), Set({0}), Set({0})},
        {Set({2}), Set({2}), Set({2})},
        {{}, Set({3}), Set({3})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckedSet(c.old, c.checked), c.stored) << c.old << " -> " << c.checked;
}

TEST(ForbiddenTests, ListsAndEmptyEntries)
{
    TDataBase db("/nonexistent/");
    const TUID student = db.AddItem("С"_cp, db.AddItem("Г"_cp, db.AddFaculty("Ф"_cp)));
    const TUID a = db.AddTest("А"_cp);
    const TUID b = db.AddTest("Б"_cp);
    const TUID c = db.AddTest("В"_cp);
    const TUID gone = db.AddTest("Удаленный"_cp);
    // Only the second test gets a task, so the expected indexes 1 and 3 below include tests
    // without any.
    db.SetExercise(0, 0, Task(), b);
    // The id 12345 belongs to no test and must yield no index in either list.
    EXPECT_EQ(ListedTests(db, {c, a, 12345}, true), (std::vector<std::int32_t>{0, 2})) << "in the order of the tests";
    EXPECT_EQ(ListedTests(db, {c, a, 12345}, false), (std::vector<std::int32_t>{1, 3}));

    // An empty set still makes an entry here, which is what the drop below has to find.
    db.StoreRestriction({}, a, student);
    db.StoreRestriction(Set({1}), b, student);
    db.StoreRestriction({}, gone, student);
    db.DeleteItem(gone);
    EXPECT_EQ(DropEmptyRestrictions(db, student), std::vector<TUID>{a});
    const auto& restricted = db.Faculties()[0].Groups[0].Students[0].Restricted;
    ASSERT_EQ(restricted.size(), 2u) << "an entry of a deleted test is not this editor's to change";
    EXPECT_EQ(restricted[0].TestUID, b);
    EXPECT_EQ(restricted[1].TestUID, gone);
}

TEST(ForbiddenTests, StepsThroughEveryStudentAndRoundTheEnds)
{
    TDataBase db("/nonexistent/");
    db.AddFaculty("Без групп"_cp);
    const TUID f1 = db.AddFaculty("Ф1"_cp);
    db.AddItem("Пустая"_cp, f1);
    const TUID g = db.AddItem("Г"_cp, f1);
    db.AddItem("С1"_cp, g);
    db.AddItem("С2"_cp, g);
    const TUID f2 = db.AddFaculty("Ф2"_cp);
    db.AddItem("С3"_cp, db.AddItem("Г2"_cp, f2));

    // A place is faculty, group and student index, so the faculty without groups and the empty
    // group are skipped yet still counted.
    const TStudentPlace first{1, 1, 0}, second{1, 1, 1}, third{2, 0, 0};
    EXPECT_EQ(StepStudent(db, first, 1), second);
    EXPECT_EQ(StepStudent(db, second, 1), third);
    EXPECT_EQ(StepStudent(db, third, 1), first);
    EXPECT_EQ(StepStudent(db, first, -1), third);
    EXPECT_EQ(StepStudent(db, third, -1), second);

    TDataBase one("/nonexistent/");
    one.AddItem("Один"_cp, one.AddItem("Г"_cp, one.AddFaculty("Ф"_cp)));
    // With a single student, a step either way wraps round to the same place.
    for (const int step : {1, -1})
        EXPECT_EQ(StepStudent(one, {0, 0, 0}, step), (TStudentPlace{0, 0, 0}));
}

/*
 * Runs the student-move helpers against a real TDataBase: listing target groups, spotting name
 * clashes, moving a student and clearing logs. The fixture builds the same small tree before each
 * test. Tests pass UIDs to the calls that change data, then read the result back by faculty and
 * group index, so the order in which the fixture adds items matters.
 */
#include "admin/uSEditor.h"
#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/uDataBase.h"

#include <gtest/gtest.h>

using namespace nerrik;

namespace {

TDBExercise Task()
{
    TDBExercise e;
    e.TypeId = 1;
    e.Data.Data = {1, 2, 3};
    return e;
}

// Numbers are zero-based positions: Set({2}) marks position 2 and leaves the rest as default
// construction left them.
TDBForbidden Set(std::initializer_list<int> numbers)
{
    TDBForbidden set;
    for (int n : numbers)
        set.set(std::size_t(n));
    return set;
}

// Two faculties; the first has groups А-1 (two students) and А-2 (one), the second Б-1 (none).
class StudentMoves : public ::testing::Test {
protected:
    void SetUp() override
    {
        const TUID a = db.AddFaculty("А"_cp);
        a1 = db.AddItem("А-1"_cp, a);
        a2 = db.AddItem("А-2"_cp, a);
        b1 = db.AddItem("Б-1"_cp, db.AddFaculty("Б"_cp));
        ivanov = db.AddItem("Иванов Иван"_cp, a1);
        petrov = db.AddItem("Петров Петр"_cp, a1);
        // Same name as ivanov apart from letter case, but in the other group; the clash test
        // depends on this pair.
        sidorov = db.AddItem("ИВАНОВ иван"_cp, a2);
        three = db.AddTest("Три"_cp);
        for (int v = 0; v < 3; ++v)
            db.SetExercise(v, 0, Task(), three);
    }

    // Returns a reference into the database, so fetch it again after a change instead of keeping
    // it.
    const TDBGroup& Group(int f, int g) const { return db.Faculties()[std::size_t(f)].Groups[std::size_t(g)]; }

    TDataBase db{"/nonexistent/"};
    TUID a1 = 0, a2 = 0, b1 = 0, ivanov = 0, petrov = 0, sidorov = 0, three = 0;
};

} // namespace

TEST_F(StudentMoves, TargetsLeaveOutOnlyTheOwnGroup)
{
    // The first number picks the faculty to list, the other two name the student's present faculty
    // and group. Here group 0 of faculty 0 is left out, which leaves index 1.
    EXPECT_EQ(MoveTargets(db, 0, 0, 0), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(MoveTargets(db, 0, 0, 1), (std::vector<std::int32_t>{0}));
    // The own group lies in faculty 0, so group 0 of faculty 1 stays in the list despite the equal
    // index.
    EXPECT_EQ(MoveTargets(db, 1, 0, 0), (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(MoveTargets(db, -1, 0, 0).empty());
    EXPECT_TRUE(MoveTargets(db, 2, 0, 0).empty());
}

TEST_F(StudentMoves, ClashIgnoresLetterCaseButAddingDoesNot)
{
    // The result is the index of the clashing student within the group, or -1 if there is none.
    EXPECT_EQ(NameClash(db, a2, "иванов ИВАН"_cp), 0);
    EXPECT_EQ(NameClash(db, a2, "Петров Петр"_cp), -1);
    EXPECT_EQ(NameClash(db, b1, "Иванов Иван"_cp), -1);
    EXPECT_EQ(NameClash(db, ivanov, "Иванов Иван"_cp), -1) << "a student is no group";
    EXPECT_EQ(FindName(Group(0, 1).Students, "Иванов Иван"_cp), -1);
    EXPECT_EQ(FindName(Group(0, 0).Students, "Петров Петр"_cp), 1);
}

TEST_F(StudentMoves, MovedStudentTakesItsLogAndRestrictions)
{
    // The two entries differ in every value but the test and student, so a field lost or swapped
    // in the move shows up below.
    db.AddTestLog(2, 600, {{1, 3}, {2, 5}}, 4.25, 45000.5, three, petrov);
    db.AddTestLog(1, 90, {}, 0, 45001.25, three, petrov);
    db.SetRestriction(Set({2}), three, petrov);
    const TUID gone = db.AddTest("Удаленный"_cp);
    db.SetRestriction(Set({0}), gone, petrov);
    db.DeleteItem(gone);
    // This must be a copy, because the move takes the student out of this list.
    const TDBStudent before = Group(0, 0).Students[1];

    // The student gets a new UID, so callers must go on with the returned one.
    const TUID moved = MoveStudent(db, petrov, b1);
    EXPECT_NE(moved, petrov);
    ASSERT_EQ(Group(0, 0).Students.size(), 1u);
    EXPECT_EQ(Group(0, 0).Students[0].UID, ivanov);
    ASSERT_EQ(Group(1, 0).Students.size(), 1u);
    const TDBStudent& after = Group(1, 0).Students[0];
    EXPECT_EQ(after.UID, moved);
    EXPECT_EQ(after.Name, before.Name);
    ASSERT_EQ(after.TestLog.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(after.TestLog[i].TestUID, before.TestLog[i].TestUID);
        EXPECT_EQ(after.TestLog[i].Variant, before.TestLog[i].Variant);
        EXPECT_EQ(after.TestLog[i].StartTime, before.TestLog[i].StartTime);
        EXPECT_EQ(after.TestLog[i].Duration, before.TestLog[i].Duration);
        EXPECT_EQ(after.TestLog[i].Grade, before.TestLog[i].Grade);
        const auto& unsolved = after.TestLog[i].UsExercises;
        const auto& was = before.TestLog[i].UsExercises;
        ASSERT_EQ(unsolved.size(), was.size());
        for (std::size_t k = 0; k < was.size(); ++k) {
            EXPECT_EQ(unsolved[k].VariantNo, was[k].VariantNo);
            EXPECT_EQ(unsolved[k].TaskNo, was[k].TaskNo);
        }
    }
    EXPECT_EQ(after.Attempts, 2);
    EXPECT_EQ(after.UnfinishedAttempts, 1);
    // The restriction of the deleted test stays behind instead of stopping the move.
    ASSERT_EQ(after.Restricted.size(), 1u);
    EXPECT_EQ(after.Restricted[0].TestUID, three);
    EXPECT_EQ(after.Restricted[0].Forbidden, Set({2}));
    std::int32_t f, g, s;
    EXPECT_FALSE(db.FindMember(petrov, f, g, s));
}

TEST_F(StudentMoves, RefusedMoveChangesNothing)
{
    // A student added before the refusal would show in this count or in the group sizes.
    const std::int32_t ids = db.UIDCount();
    EXPECT_THROW(MoveStudent(db, petrov, db.Faculties()[1].UID), EDBException) << "a faculty is no group";
    EXPECT_THROW(MoveStudent(db, petrov, ivanov), EDBException);
    EXPECT_THROW(MoveStudent(db, a1, a2), EDBException) << "a group is no student";
    EXPECT_EQ(db.UIDCount(), ids);
    EXPECT_EQ(Group(0, 0).Students.size(), 2u);
    EXPECT_TRUE(db.Faculties()[1].Groups[0].Students.empty());
}

TEST_F(StudentMoves, ClearingEveryLog)
{
    // Logs in two groups prove that clearing goes beyond one group; petrov covers a log that is
    // already empty.
    db.AddTestLog(1, 60, {}, 5, 45000, three, ivanov);
    db.AddTestLog(1, 60, {}, 3, 45000, three, sidorov);
    ClearAllTestLogs(db);
    for (const auto& faculty : db.Faculties())
        for (const auto& group : faculty.Groups)
            for (const auto& student : group.Students) {
                EXPECT_TRUE(student.TestLog.empty());
                EXPECT_EQ(student.Attempts, 0);
                EXPECT_EQ(student.AverageGrade, 0);
            }
}

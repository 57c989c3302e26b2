/*
 * Checks the in-memory database through its public operations: text and time conversions, the
 * faculty, group and student tree, the tests with their task slots, logs, restrictions, password
 * and options. Model tests build a small tree with AddFaculty, AddItem and AddTest, change it,
 * then look at the const arrays or at FindMember and FindTest. Several keep a reference into those
 * arrays across later calls, so no neighbour may be added to or deleted from the same array
 * meanwhile. Load and Save are not called here; stored forms are checked by passing text from
 * StudentsText and TestsText to the Parse methods.
 */
#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/uDataBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>

using namespace nerrik;

namespace {

// Passes when the call throws E, or a class derived from it, with exactly this message. Both texts
// go from code page 1251 to UTF-8 so that a failure prints readably. An exception of another type
// is not caught here and ends the test as failed.
template <class E> void ExpectRaises(const std::function<void()>& call, const std::string& message)
{
    try {
        call();
        // Reached only when the call returned normally. ADD_FAILURE records the failure without
        // leaving the caller, so later checks still run.
        ADD_FAILURE() << "no exception, expected " << Cp1251ToUtf8(message);
    } catch (const E& e) {
        EXPECT_EQ(Cp1251ToUtf8(e.what()), Cp1251ToUtf8(message));
    }
}

// Turns a list of positions into a set: Set({1, 2}) has positions 1 and 2 on. The cast needs
// non-negative numbers, since -1 would become a huge position.
TDBForbidden Set(std::initializer_list<int> numbers)
{
    TDBForbidden set;
    for (int n : numbers)
        set.set(std::size_t(n));
    return set;
}

// Builds a filled task slot from a type number and its raw data bytes.
TDBExercise Task(std::int32_t type, std::initializer_list<std::uint8_t> bytes)
{
    TDBExercise e;
    e.TypeId = type;
    e.Data.Data = bytes;
    return e;
}

// GoogleTest makes a new fixture object for each test, so every TEST_F starts with an empty
// database and no identifiers from another test.
class DataBaseModel : public ::testing::Test {
protected:
    TDataBase db{"/nonexistent/"};
};

} // namespace

TEST(DataBaseText, Identifiers)
{
    // The text lists the bytes from the lowest to the highest, two digits each: the low byte EF
    // comes first and the high byte 01 last.
    EXPECT_EQ(UIDToStr(0x0123456789ABCDEF), "EFCDAB8967452301");
    EXPECT_EQ(StrToUID("EFCDAB8967452301"), 0x0123456789ABCDEF);
    EXPECT_EQ(UIDToStr(-1), "FFFFFFFFFFFFFFFF");
    // The last pair is the highest byte, so 80 there sets the sign bit alone, which is INT64_MIN.
    EXPECT_EQ(StrToUID("0000000000000080"), INT64_MIN);
    // In turn: no text, 15 digits, 17 digits, lower-case digits, and a G outside the hexadecimal
    // range. An identifier must be exactly 16 upper-case digits.
    for (const char* bad : {"", "EFCDAB896745230", "EFCDAB89674523011", "efcdab8967452301", "EFCDAB896745230G"})
        ExpectRaises<ENerrikError>([&] { StrToUID(bad); }, "Ошибка в одном из файлов базы данных"_cp);
}

TEST(DataBaseText, BytesListsAndReals)
{
    const std::uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    EXPECT_EQ(BytesToHex(bytes, 4), "000FA5FF");
    std::vector<std::uint8_t> back;
    EXPECT_TRUE(HexToBytes("000FA5FF", back));
    EXPECT_EQ(back, std::vector<std::uint8_t>(bytes, bytes + 4));
    // A refused text is reported by the return value, not by an exception as in StrToUID. What is
    // left in the output vector then is not checked.
    EXPECT_FALSE(HexToBytes("0g", back));
    EXPECT_FALSE(HexToBytes("0a", back)) << "only upper-case digits";
    EXPECT_FALSE(HexToBytes("00Z", back));

    EXPECT_EQ(FloatToText(4.37), "4.3700");
    EXPECT_EQ(FloatToText(0), "0.0000");
    EXPECT_EQ(FloatToText(-2.5), "-2.5000");
    // Four decimals are kept and the rest is rounded: 1.23456 becomes 1.2346, not 1.2345.
    EXPECT_EQ(FloatToText(1.23456), "1.2346");

    // Commas and semicolons both separate items and count alike, with positions from 0: in "a,b;c"
    // item 2 is "c".
    EXPECT_EQ(ListItem("a,b;c", 0), "a");
    EXPECT_EQ(ListItem("a,b;c", 2), "c");
    EXPECT_EQ(ListItem("a,b;c", 3), "");
    // An empty item and a position past the end both give "", so a caller cannot tell them apart
    // from the result.
    EXPECT_EQ(ListItem("a,,c", 1), "");
    EXPECT_EQ(ListItem("", 0), "");
    EXPECT_EQ(ItemToInt("42"), 42);
    EXPECT_DOUBLE_EQ(ItemToFloat("4.3700"), 4.37);
    ExpectRaises<ENerrikError>([] { ItemToInt(""); }, "Ошибка в одном из файлов базы данных"_cp);
    // The decimal sign is a point; a comma would be a list separator in the stored lines.
    ExpectRaises<ENerrikError>([] { ItemToFloat("4,5"); }, "Ошибка в одном из файлов базы данных"_cp);
}

TEST(DataBaseText, Times)
{
    // Day 29221 is where the count of seconds starts, and one day adds 86400 seconds.
    EXPECT_EQ(DateTimeToSeconds(29221.0), 0);
    EXPECT_DOUBLE_EQ(SecondsToDateTime(86400), 29222.0);
    EXPECT_EQ(DateTimeToSeconds(SecondsToDateTime(800000000)), 800000000);
    // Seconds are rounded to the nearest, not cut: 1.4 gives 1, 1.6 gives 2, and 1.6 before the
    // start gives -2.
    EXPECT_EQ(DateTimeToSeconds(29221.0 + 1.4 / 86400), 1);
    EXPECT_EQ(DateTimeToSeconds(29221.0 + 1.6 / 86400), 2);
    EXPECT_EQ(DateTimeToSeconds(29221.0 - 1.6 / 86400), -2);
    // The zero date-time lies before 1901: only the low 32 bits of -2524694400 are written.
    EXPECT_EQ(DateTimeToSeconds(0), 1770272896);
}

TEST(DataBaseText, StoredTextHasNoLineBreaks)
{
    // A CR LF pair counts as one break and becomes one space, as does a lone LF or a lone CR.
    EXPECT_EQ(StoredText("a\r\nb\nc\rd"), "a b c d");
    // Breaks are replaced one by one and not merged, so two pairs give two spaces.
    EXPECT_EQ(StoredText("\r\n\r\n"), "  ");
    EXPECT_EQ(StoredText("plain"), "plain");
}

TEST_F(DataBaseModel, TreeOperations)
{
    const TUID faculty = db.AddFaculty("Физмат"_cp);
    const TUID group = db.AddItem("101"_cp, faculty);
    const TUID student = db.AddItem("Иванов"_cp, group);
    std::int32_t f, g, s;
    // FindMember fills the faculty, group and student positions. Levels below the found item get
    // -1, so a group reads (0, 0, -1) and a faculty (0, -1, -1).
    ASSERT_TRUE(db.FindMember(student, f, g, s));
    EXPECT_EQ((std::array{f, g, s}), (std::array{0, 0, 0}));
    ASSERT_TRUE(db.FindMember(group, f, g, s));
    EXPECT_EQ((std::array{f, g, s}), (std::array{0, 0, -1}));
    ASSERT_TRUE(db.FindMember(faculty, f, g, s));
    EXPECT_EQ((std::array{f, g, s}), (std::array{0, -1, -1}));
    // On a miss all three positions are set to -1; values from the previous call do not linger.
    EXPECT_FALSE(db.FindMember(12345, f, g, s));
    EXPECT_EQ((std::array{f, g, s}), (std::array{-1, -1, -1}));
    EXPECT_EQ(db.StudentCount(), 1);
    const auto& fresh = db.Faculties()[0].Groups[0].Students[0];
    EXPECT_TRUE(fresh.TestLog.empty() && fresh.Restricted.empty());
    EXPECT_EQ(fresh.Attempts, 0);

    // A student cannot be a parent, and an unknown identifier is refused with the same message.
    // The text is compared whole, so it must change together with the code that raises it.
    ExpectRaises<EDBException>([&] { db.AddItem("x", student); },
                               "Родительский элемент не найден или имеетнеподходящий тип"_cp);
    ExpectRaises<EDBException>([&] { db.AddItem("x", 777); },
                               "Родительский элемент не найден или имеетнеподходящий тип"_cp);

    // RenameItem cleans the name like StoredText: the CR LF pair becomes one space. It takes
    // identifiers of tree items and of tests alike.
    db.RenameItem("Петров\r\nП."_cp, student);
    EXPECT_EQ(db.Faculties()[0].Groups[0].Students[0].Name, "Петров П."_cp);
    const TUID test = db.AddTest("Тест"_cp);
    db.RenameItem("Тест 2"_cp, test);
    EXPECT_EQ(db.Tests()[0].Name, "Тест 2"_cp);
    ExpectRaises<EDBException>([&] { db.RenameItem("x", 777); },
                               "Переименование несуществуюшего элемента (не найдено соответствие указанному UID)"_cp);

    // The second faculty stands at position 1 until the first is deleted, then at 0. Its group
    // must be found under the new position, which shows that the index was updated for the items
    // below it too.
    const TUID second = db.AddFaculty("Второй"_cp);
    const TUID secondGroup = db.AddItem("201", second);
    db.DeleteItem(faculty);
    EXPECT_EQ(db.Faculties().size(), 1u);
    ASSERT_TRUE(db.FindMember(secondGroup, f, g, s));
    EXPECT_EQ((std::array{f, g, s}), (std::array{0, 0, -1})) << "later items move down";
    EXPECT_FALSE(db.FindMember(student, f, g, s));
    // The student went with its faculty, yet its identifier cannot be registered again, so an old
    // log or restriction cannot end up pointing at a new item.
    ExpectRaises<EDBException>([&] { db.RegisterUID(student); }, "Совпадение уникальных идентификаторов"_cp);
    ExpectRaises<EDBException>([&] { db.DeleteItem(group); },
                               "Удаление несуществуюшего элемента (не найдено соответствие указанному UID)"_cp);
    db.DeleteItem(test);
    EXPECT_EQ(db.TestCount(), 0);
    // Six come from two faculties, two groups, one student and one test. The two refused AddItem
    // calls added none.
    EXPECT_EQ(db.UIDCount(), 6) << "deleted identifiers stay registered";
}

namespace {

// The arrays are read through const access only: every change goes through
// an operation, which keeps the index in step.
template <class DB>
concept FacultiesChangeable = requires(DB& db)
{
    // A requires expression is compiled but not run. The concept is true when this change would
    // compile, so no database is needed to check it.
    db.Faculties().push_back(TDBFaculty{});
};
template <class DB>
concept NamesChangeable = requires(DB& db)
{
    db.Faculties()[0].Groups[0].Name = "";
};
template <class DB>
concept TestsChangeable = requires(DB& db)
{
    db.Tests()[0].Variants.clear();
};
template <class DB>
concept UIDsChangeable = requires(DB& db)
{
    db.UIDs().push_back(TUID{});
};
// A stand-alone counterpart with non-const accessors. The methods need no bodies because they
// appear only inside the unevaluated concepts.
struct TOpenArrays {
    TDBFaculties& Faculties();
    TDBTests& Tests();
    std::vector<TUID>& UIDs();
};
// Proves that each concept can be true. Without this, a mistyped expression would make a concept
// false for every class, and the next assertion would hold for the wrong reason.
static_assert(FacultiesChangeable<TOpenArrays> && NamesChangeable<TOpenArrays> && TestsChangeable<TOpenArrays> &&
              UIDsChangeable<TOpenArrays>);
// A non-const accessor added to TDataBase stops the build here, before the arrays could be changed
// without the index following.
static_assert(!FacultiesChangeable<TDataBase> && !NamesChangeable<TDataBase> && !TestsChangeable<TDataBase> &&
              !UIDsChangeable<TDataBase>);

// Every item of the arrays is found at its position, and the gone ones nowhere.
void ExpectLookupsMatchArrays(const TDataBase& db, const std::vector<TUID>& gone)
{
    std::int32_t f, g, s;
    // Checks one tree item. The ASSERT leaves just this lambda, so the walk goes on to the other
    // items after a failure. The item must also be unknown to FindTest, since tree and test
    // identifiers are kept apart.
    const auto expectMember = [&](TUID uid, std::array<std::int32_t, 3> at) {
        ASSERT_TRUE(db.FindMember(uid, f, g, s)) << UIDToStr(uid);
        EXPECT_EQ((std::array{f, g, s}), at) << UIDToStr(uid);
        EXPECT_EQ(db.FindTest(uid), -1);
    };
    const auto& faculties = db.Faculties();
    for (std::size_t fi = 0; fi < faculties.size(); ++fi) {
        expectMember(faculties[fi].UID, {std::int32_t(fi), -1, -1});
        const auto& groups = faculties[fi].Groups;
        for (std::size_t gi = 0; gi < groups.size(); ++gi) {
            expectMember(groups[gi].UID, {std::int32_t(fi), std::int32_t(gi), -1});
            for (std::size_t si = 0; si < groups[gi].Students.size(); ++si)
                expectMember(groups[gi].Students[si].UID, {std::int32_t(fi), std::int32_t(gi), std::int32_t(si)});
        }
    }
    // The reverse check: a test is found at its own position and is not taken for a member of the
    // tree.
    for (std::size_t t = 0; t < db.Tests().size(); ++t) {
        EXPECT_EQ(db.FindTest(db.Tests()[t].UID), std::int32_t(t));
        EXPECT_FALSE(db.FindMember(db.Tests()[t].UID, f, g, s));
    }
    for (const TUID uid : gone) {
        EXPECT_FALSE(db.FindMember(uid, f, g, s)) << UIDToStr(uid);
        EXPECT_EQ(db.FindTest(uid), -1) << UIDToStr(uid);
    }
}

} // namespace

TEST_F(DataBaseModel, LookupsFollowEveryOperation)
{
    // The vectors keep identifiers in the order of creation: three groups for each faculty and
    // three students for each group. So groups[4] is the second group of B, and students[13] is
    // the second student in it.
    std::vector<TUID> faculties, groups, students, tests, gone;
    for (const char* name : {"A", "B", "C"}) {
        faculties.push_back(db.AddFaculty(name));
        for (int g = 0; g < 3; ++g) {
            groups.push_back(db.AddItem("G", faculties.back()));
            for (int s = 0; s < 3; ++s)
                students.push_back(db.AddItem("S", groups.back()));
        }
        tests.push_back(db.AddTest(name));
    }
    // Deletes an item and notes it as gone. The caller lists what goes with it, because the check
    // must not depend on the database to say what it removed.
    const auto remove = [&](TUID uid, std::initializer_list<TUID> with) {
        db.DeleteItem(uid);
        gone.push_back(uid);
        gone.insert(gone.end(), with);
    };
    // The steps run in this order on one database, and each relies on the positions the earlier
    // ones left. Inserting or moving a step shifts the positions used further down.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"built", [] {}},
        {"added", [&] { students.push_back(db.AddItem("S", db.AddItem("G", db.AddFaculty("D")))); }},
        {"renamed",
         [&] {
             for (const TUID uid : {faculties[1], groups[4], students[13], tests[2]})
                 db.RenameItem("R", uid);
         }},
        {"first student of a group deleted", [&] { remove(students[9], {}); }},
        {"middle group deleted",
         [&] {
             // Students 12 to 14 belong to groups[4], since 4 * 3 = 12, and go with it.
             remove(groups[4], {students[12], students[13], students[14]});
         }},
        {"first faculty deleted",
         [&] {
             // The first faculty takes three groups and students 0 to 8. What remains moves down
             // one faculty position.
             remove(faculties[0], {groups[0], groups[1], groups[2]});
             gone.insert(gone.end(), students.begin(), students.begin() + 9);
         }},
        {"middle test deleted", [&] { remove(tests[1], {}); }},
        {"student moved to another faculty's group as the student editor does",
         [&] {
             // Gives the student one log entry and one restriction, so that both copy loops below
             // have something to carry over.
             db.AddTestLog(1, 60, {{1, 1}}, 4.5, 45000, tests[0], students[16]);
             db.SetRestriction(TDBForbidden().set(0), tests[2], students[16]);
             const TUID moved = db.AddItem("S", groups[8]);
             // Student 16 is second in groups[5]. With the first faculty and groups[4] gone, that
             // group is now faculty 0, group 1; the ASSERT confirms it before anything is copied.
             const auto& from = db.Faculties()[0].Groups[1].Students[1];
             ASSERT_EQ(from.UID, students[16]);
             for (const auto& entry : from.TestLog)
                 db.AddTestLog(entry.Variant, entry.Duration, entry.UsExercises, entry.Grade, entry.StartTime,
                               entry.TestUID, moved);
             for (const auto& restriction : from.Restricted)
                 db.SetRestriction(restriction.Forbidden, restriction.TestUID, moved);
             // Deleting comes after both loops because from refers to this student's place in the
             // array.
             remove(students[16], {});
             students.push_back(moved);
         }},
        {"log, restrictions, slots and grading changed",
         [&] {
             db.ClearTestLog(students[17]);
             // Fills slot (2, 1) alone. Deleting variant 0 moves the task to (1, 1), where the
             // next call removes it, so the test is left without tasks.
             db.SetExercise(2, 1, TDBExercise{1, {{1}}}, tests[2]);
             db.DeleteVariant(0, tests[2]);
             db.DeleteExercise(1, 1, tests[2]);
             db.SetTestInfo("D", 60, tests[0]);
             db.SetGrading("1,1", {1.0}, tests[0]);
             db.PurgeRestrictions();
         }},
    };
    // The whole of the arrays is compared after every step, so a stale index entry is reported
    // under the name of the step that caused it.
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        ExpectLookupsMatchArrays(db, gone);
    }

    // Read back as Save writes the texts (one pass), through the general
    // reader, and through the general reader once the one-pass reader has
    // given up at the very end.
    const std::string studentsText = db.StudentsText();
    const std::string testsText = db.TestsText();
    // A line starting with a semicolon is a comment to the reader, so the content is the same in
    // all three readings.
    const std::pair<const char*, const char*> edits[] = {{"", ""}, {";\r\n", ""}, {"", ";\r\n"}};
    for (const auto& [head, tail] : edits) {
        SCOPED_TRACE(std::string("read back with ") + head + "|" + tail);
        TDataBase back("/nonexistent/");
        back.ParseStudentsText(head + studentsText + tail);
        back.ParseTestsText(head + testsText + tail);
        EXPECT_EQ(back.StudentCount(), db.StudentCount());
        EXPECT_EQ(back.TestCount(), db.TestCount());
        // Identifiers of deleted items must not return through the stored text.
        ExpectLookupsMatchArrays(back, gone);
    }
}

TEST_F(DataBaseModel, TestLogAndStatistics)
{
    const TUID student = db.AddItem("S", db.AddItem("G", db.AddFaculty("F")));
    // Log entries may name a test the database does not hold: 11 and 22 are registered nowhere.
    db.AddTestLog(1, 100, {}, 4.5, 40000, 11, student);
    db.AddTestLog(2, 100, {{1, 3}}, 0, 40000, 22, student);
    db.AddTestLog(1, 100, {{1, 1}, {2, 5}}, 3.5, 40000, 11, student);
    const auto& s = db.Faculties()[0].Groups[0].Students[0];
    EXPECT_EQ(s.TestsChosen, 2);
    EXPECT_EQ(s.Attempts, 3);
    // The zero grade marks an attempt as unfinished, not an empty task list: the first entry has
    // no tasks and still counts as finished.
    EXPECT_EQ(s.UnfinishedAttempts, 1);
    // (4.5 + 3.5) / 2 = 4.0; the unfinished attempt is left out of the average.
    EXPECT_DOUBLE_EQ(s.AverageGrade, 4.0);
    EXPECT_EQ(s.TestLog[2].UsExercises.size(), 2u);
    ExpectRaises<EDBException>([&] { db.AddTestLog(1, 1, {}, 5, 0, 11, db.Faculties()[0].UID); },
                               "Элемент не найден или имеет неподходящий тип"_cp);
    db.ClearTestLog(student);
    EXPECT_EQ(s.Attempts, 0);
    // With no attempts left the average is 0, not the result of a division by zero.
    EXPECT_EQ(s.AverageGrade, 0);
    ExpectRaises<EDBException>([&] { db.ClearTestLog(999); }, "Элемент не найден или имеет неподходящий тип"_cp);
}

TEST_F(DataBaseModel, Restrictions)
{
    const TUID student = db.AddItem("S", db.AddItem("G", db.AddFaculty("F")));
    const TUID none = db.AddTest("none");
    const TUID two = db.AddTest("two");
    const TUID three = db.AddTest("three");
    for (int v = 0; v < 2; ++v)
        db.SetExercise(v, 0, Task(1, {1}), two);
    for (int v = 0; v < 3; ++v)
        db.SetExercise(v, 0, Task(1, {1}), three);
    const auto& restricted = db.Faculties()[0].Groups[0].Students[0].Restricted;

    // One call of SetRestriction. When stored is false, no entry for the test may remain and
    // expected is not read.
    struct Case {
        TUID test;
        TDBForbidden given;
        bool stored;
        TDBForbidden expected;
    };
    // Position 0 forbids the whole test. Naming both variants of a two-variant test gives {0}, and
    // a 0 beside other numbers leaves {0}. Numbers above the variant count are dropped: {3, 103}
    // becomes {3} and {5} becomes nothing. For a test without variants, {7} gives {0}.
    const Case cases[] = {
        {two, Set({1, 2}), true, Set({0})},     {three, Set({2}), true, Set({2})},
        {three, Set({2, 0}), true, Set({0})},   {three, Set({5}), false, {}},
        {three, Set({3, 103}), true, Set({3})}, {three, {}, false, {}},
        {none, Set({7}), true, Set({0})},       {none, {}, false, {}},
    };
    // The cases share one student, so a later one replaces the entry of an earlier one. The {5}
    // case thus also removes the {0} stored for the same test just before.
    for (const auto& c : cases) {
        db.SetRestriction(c.given, c.test, student);
        const auto it =
            std::find_if(restricted.begin(), restricted.end(), [&](const auto& r) { return r.TestUID == c.test; });
        ASSERT_EQ(it != restricted.end(), c.stored) << c.given;
        if (c.stored) {
            EXPECT_EQ(it->Forbidden, c.expected) << c.given;
        }
    }
    db.SetRestriction(Set({1}), two, student);
    db.SetRestriction(Set({1}), three, student);
    db.SetRestriction({}, two, student);
    ASSERT_EQ(restricted.size(), 1u) << "an emptied entry is removed";
    EXPECT_EQ(restricted[0].TestUID, three);

    // An unknown test and an owner that is not a student are refused with different messages.
    ExpectRaises<EDBException>([&] { db.SetRestriction(Set({1}), 999, student); },
                               "Элемент не найден (не найдено соответствие указанному UID)"_cp);
    ExpectRaises<EDBException>([&] { db.SetRestriction(Set({1}), two, db.Faculties()[0].UID); },
                               "Элемент не найден или имеет неподходящий тип"_cp);

    // Deleting a test leaves the restrictions that name it; PurgeRestrictions is what takes them
    // out.
    db.DeleteItem(three);
    db.PurgeRestrictions();
    EXPECT_TRUE(restricted.empty());
}

TEST_F(DataBaseModel, StoredRestrictionsKeepTheirSets)
{
    const TUID group = db.AddItem("G", db.AddFaculty("F"));
    const TUID student = db.AddItem("S", group);
    const TUID other = db.AddItem("T", group);
    const TUID three = db.AddTest("three");
    const TUID gone = db.AddTest("gone");
    for (int v = 0; v < 3; ++v)
        db.SetExercise(v, 0, Task(1, {1}), three);
    const auto& restricted = db.Faculties()[0].Groups[0].Students[0].Restricted;

    // What SetRestriction would turn into {0}, cut or remove is stored as given.
    for (const TDBForbidden& set : {Set({1, 2, 3}), Set({0, 2}), Set({5}), TDBForbidden()}) {
        // Each round replaces the entry of the round before, so there is one entry throughout,
        // even for the empty set.
        db.StoreRestriction(set, three, student);
        ASSERT_EQ(restricted.size(), 1u) << set;
        EXPECT_EQ(restricted[0].TestUID, three);
        EXPECT_EQ(restricted[0].Forbidden, set);
    }
    ExpectRaises<EDBException>([&] { db.StoreRestriction(Set({1}), 999, student); },
                               "Элемент не найден (не найдено соответствие указанному UID)"_cp);
    ExpectRaises<EDBException>([&] { db.StoreRestriction(Set({1}), three, group); },
                               "Элемент не найден или имеет неподходящий тип"_cp);
    EXPECT_EQ(restricted.size(), 1u) << "a refused call changes nothing";

    // Clearing takes every entry, one of a deleted test too, and only the student's.
    db.SetRestriction(Set({0}), gone, student);
    // The other student's entry is there to show that ClearRestrictions leaves it alone.
    db.SetRestriction(Set({1}), three, other);
    db.DeleteItem(gone);
    ASSERT_EQ(restricted.size(), 2u);
    db.ClearRestrictions(student);
    EXPECT_TRUE(restricted.empty());
    EXPECT_EQ(db.Faculties()[0].Groups[0].Students[1].Restricted.size(), 1u);
    ExpectRaises<EDBException>([&] { db.ClearRestrictions(three); }, "Элемент не найден или имеет неподходящий тип"_cp);
}

TEST_F(DataBaseModel, TaskSlotsAndNormalizing)
{
    const TUID test = db.AddTest("T");
    const auto& t = db.Tests()[0];
    EXPECT_TRUE(t.Description.empty() && t.Time == 0 && t.Variants.empty() && !t.Complete);
    db.SetExercise(0, 0, Task(1, {1, 2}), test);
    EXPECT_TRUE(t.Complete);
    // Setting variant 3 creates variants 1 and 2 with empty slots. Those gaps make the test
    // incomplete until they are filled or trimmed.
    db.SetExercise(3, 0, Task(2, {3}), test);
    ASSERT_EQ(t.Variants.size(), 4u);
    for (const auto& v : t.Variants)
        EXPECT_EQ(v.size(), 1u);
    EXPECT_TRUE(t.Variants[1][0].Empty() && t.Variants[2][0].Empty());
    EXPECT_FALSE(t.Complete);

    db.SetExercise(0, 5, Task(3, {4}), test);
    EXPECT_EQ(t.Variants[3].size(), 6u) << "every variant gets the same slot count";
    // Removing the only task in column 5 lets the empty columns 1 to 5 go from every variant, back
    // to one slot each.
    db.DeleteExercise(0, 5, test);
    EXPECT_EQ(t.Variants[0].size(), 1u);
    // With variant 3 emptied, variants 3, 2 and 1 are all empty at the end and go together. What
    // stays is filled, so the test is complete again.
    db.DeleteExercise(3, 0, test);
    EXPECT_EQ(t.Variants.size(), 1u) << "trailing empty variants go";
    EXPECT_TRUE(t.Complete);

    const TDBExercise copy = db.GetExercise(0, 0, test);
    EXPECT_EQ(copy.TypeId, 1);
    EXPECT_EQ(copy.Data.Data, (std::vector<std::uint8_t>{1, 2}));
    // A place that holds nothing gives an empty task, not an error. Variant 10 is still accepted
    // here although SetExercise refuses it; 11 and negative numbers raise.
    EXPECT_TRUE(db.GetExercise(10, 0, test).Empty());
    EXPECT_TRUE(db.GetExercise(0, 7, test).Empty());
    const std::string copyFailure =
        "Копирование несуществующего задания теста (неверный номер варианта или задания)"_cp;
    ExpectRaises<EDBException>([&] { db.GetExercise(11, 0, test); }, copyFailure);
    ExpectRaises<EDBException>([&] { db.GetExercise(-1, 0, test); }, copyFailure);
    ExpectRaises<EDBException>([&] { db.GetExercise(0, -1, test); }, copyFailure);
    const std::string setFailure = "Неверный номер варианта или задания"_cp;
    ExpectRaises<EDBException>([&] { db.SetExercise(10, 0, Task(1, {1}), test); }, setFailure);
    ExpectRaises<EDBException>([&] { db.SetExercise(0, 100, Task(1, {1}), test); }, setFailure);
    ExpectRaises<EDBException>([&] { db.DeleteExercise(0, 1, test); },
                               "Удаление несуществующего задания теста (неверный номер варианта или задания)"_cp);
    ExpectRaises<EDBException>([&] { db.DeleteVariant(1, test); }, "Удаление несуществующего варианта теста"_cp);
    ExpectRaises<EDBException>([&] { db.SetExercise(0, 0, Task(1, {1}), 999); },
                               "Элемент не найден (не найдено соответствие указанному UID)"_cp);

    // Deleting variant 0 moves the next one down: the task with byte 9 goes from variant 1 to
    // variant 0.
    db.SetExercise(1, 0, Task(1, {9}), test);
    db.DeleteVariant(0, test);
    ASSERT_EQ(t.Variants.size(), 1u);
    EXPECT_EQ(t.Variants[0][0].Data.Data, std::vector<std::uint8_t>{9});
    db.DeleteExercise(0, 0, test);
    EXPECT_TRUE(t.Variants.empty()) << "deleting the only task leaves no variant";
    EXPECT_FALSE(t.Complete);

    db.SetTestInfo("Описание\r\nв две строки"_cp, 0, test);
    EXPECT_EQ(t.Description, "Описание в две строки"_cp);
    EXPECT_EQ(t.Time, 0) << "time only when positive";
    db.SetTestInfo("", 600, test);
    EXPECT_EQ(t.Time, 600);

    db.SetGrading("1,1..2\r\n", {1.5, 0.5}, test);
    EXPECT_EQ(t.EGFormat, "1,1..2 ");
    EXPECT_EQ(t.EPrices, (std::vector<double>{1.5, 0.5}));
    ExpectRaises<EDBException>([&] { db.SetGrading("", {}, 999); },
                               "Элемент не найден (не найдено соответствие указанному UID)"_cp);
}

TEST_F(DataBaseModel, Password)
{
    // A new database has the hash of the empty password, so the first ChangePassword takes "" as
    // the old one.
    EXPECT_EQ(db.Settings.PasswordHash, TDataBase::HashPassword(""));
    EXPECT_NE(TDataBase::HashPassword("a"), TDataBase::HashPassword("b"));
    EXPECT_NE(TDataBase::HashPassword("ab"), TDataBase::HashPassword("ba"));
    EXPECT_NE(TDataBase::HashPassword("Пароль"_cp), TDataBase::HashPassword("пароль"_cp));
    EXPECT_TRUE(db.ChangePassword("", "secret"));
    const auto hash = db.Settings.PasswordHash;
    // A wrong old password is answered with false and leaves the stored hash as it was.
    EXPECT_FALSE(db.ChangePassword("wrong", "other"));
    EXPECT_EQ(db.Settings.PasswordHash, hash);
    EXPECT_TRUE(db.ChangePassword("secret", ""));
    EXPECT_EQ(db.Settings.PasswordHash, TDataBase::HashPassword(""));
}

TEST_F(DataBaseModel, OptionsAndSizes)
{
    // The flags are passed by position. Their values alternate, so two neighbours exchanged would
    // show up below.
    db.SetOptions(true, false, true, false, true, false, true);
    EXPECT_TRUE(db.Settings.Compression && db.Settings.CombineTasks && db.Settings.AutoSelectVariant &&
                db.Settings.ViewWithoutPassword);
    EXPECT_FALSE(db.Settings.CheckSum || db.Settings.ExcludeVariants || db.Settings.HideVariant);
    db.StudentsFileSize = 100;
    db.TestsFileSize = 50;
    // 100 + 50 + 43, where 43 bytes is the fixed size of the settings file.
    EXPECT_EQ(db.DataSize(), 193);
}

TEST_F(DataBaseModel, NewIdentifiersAreSixteenRandomDigits)
{
    // A set drops duplicates, so 200 entries mean that no identifier came twice.
    std::set<TUID> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(db.AddFaculty("F"));
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_NE(TDataBase::NewUID(), TDataBase::NewUID());
}

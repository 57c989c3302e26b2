/*
 * Checks the test editor's geometry, its small rules and the edits of a variant's strip of tasks.
 * Tasks carry their number in their data, so a whole test can be read back as lists of numbers and
 * compared with the expected lists. The fixture fills a test from such lists and gives a strip on
 * one variant, and the strip's edits are seen by reading the database again. The last test runs
 * random edits on the strip and on a plain list model side by side, comparing the results and the
 * contents after every step.
 */
#include "admin/uTEditor.h"

#include "base/uText.h"
#include "storage/uDataBase.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace nerrik;

namespace {

// A task that says which one it is: its data is its number.
TDBExercise Task(int id)
{
    TDBExercise task;
    task.TypeId = 1 + id % 3;
    // The number is split into a high and a low byte: 300 becomes 1 and 44, which IdOf joins again
    // as 1 * 256 + 44. Numbers above 65535 would not survive the trip.
    task.Data.Data = {std::uint8_t(id >> 8), std::uint8_t(id & 0xFF), 0x5A};
    return task;
}

// An empty slot reads as 0, so 0 must not be used as the number of a real task.
int IdOf(const TDBExercise& task)
{
    return task.Empty() ? 0 : task.Data.Data[0] << 8 | task.Data.Data[1];
}

using TIds = std::vector<std::vector<int>>;

// The test is looked up by its id on each call, so the result is the state after the latest edit.
// The outer list is the variants and the inner one their slots.
TIds Ids(const TDataBase& db, TUID test)
{
    TIds ids;
    for (const TDBVariant& variant : db.Tests()[std::size_t(db.FindTest(test))].Variants) {
        ids.emplace_back();
        for (const TDBExercise& slot : variant)
            ids.back().push_back(IdOf(slot));
    }
    return ids;
}

// A test whose variants hold the given task numbers (0 for an empty slot).
class Strip : public ::testing::Test {
protected:
    // Slots given as 0 are skipped, not written, so they exist only where a later slot or a longer
    // variant makes room for them. Each call adds a new test and points the fixture at it.
    void Fill(const TIds& variants)
    {
        test = db.AddTest("Тест"_cp);
        for (std::size_t v = 0; v < variants.size(); ++v)
            for (std::size_t k = 0; k < variants[v].size(); ++k)
                if (variants[v][k])
                    db.SetExercise(std::int32_t(v), std::int32_t(k), Task(variants[v][k]), test);
    }
    TTaskStrip Variant(std::int32_t v) { return TTaskStrip(db, test, v); }
    TIds Now() const { return Ids(db, test); }

    TDataBase db{"/nonexistent/"};
    TUID test = 0;
};

// Both ends are included, so Range(1, 60) gives exactly sixty tasks.
std::vector<int> Range(int first, int last)
{
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

} // namespace

TEST(StripGeometry, CellsRowsCellsAndGapsUnderThePointer)
{
    // The strip grows by whole rows of ten, and before the last row is quite full: 14 slots still
    // get 20 cells, 15 get 30. The count stops at 60, even for 100 slots.
    for (auto [slots, cells] :
         {std::pair{0, 10}, {4, 10}, {5, 20}, {14, 20}, {15, 30}, {44, 50}, {45, 60}, {60, 60}, {100, 60}})
        EXPECT_EQ(TStripGeometry::CellCount(slots), cells) << slots;
    EXPECT_EQ(TStripGeometry::Rows(0), 1);
    EXPECT_EQ(TStripGeometry::Rows(60), 6);
    EXPECT_EQ(TStripGeometry::Height(2), 110);

    const std::int32_t height = TStripGeometry::Height(2);
    // Cells are 40 wide and start every 50, after a margin of 10. The first covers 10 to 49 and
    // the second starts at 60; (499, 60) is the last column of the second row, so cell 19. Points
    // between cells, or past the last column, give -1.
    for (auto [x, y, cell] : {std::tuple{10, 10, 0},
                              {49, 49, 0},
                              {50, 10, -1},
                              {9, 10, -1},
                              {60, 10, 1},
                              {499, 60, 19},
                              {500, 60, -1},
                              {460, 99, 19},
                              {460, 100, -1},
                              {20, 5, -1}})
        EXPECT_EQ(TStripGeometry::CellAt(x, y, height), cell) << x << "," << y;
    // A gap changes in the middle of a cell: the first cell covers 10 to 49, so x = 29 is gap 0
    // and x = 30 is gap 1. Gap 10 is reached both at the end of the first row and at the start of
    // the second.
    for (auto [x, y, gap] :
         {std::tuple{0, 20, 0}, {29, 20, 0}, {30, 20, 1}, {505, 20, 10}, {5, 60, 10}, {505, 60, 20}, {3, 2, 0}})
        EXPECT_EQ(TStripGeometry::GapAt(x, y), gap) << x << "," << y;
    // Below the last row of a two-row strip the drop aims at that row.
    EXPECT_EQ(TStripGeometry::DropGapAt(505, 108, 20), 20);
    // x = 100 lies past the middle of the second cell, which gives gap 2 within the row; the ten
    // cells of the row above make it 12.
    EXPECT_EQ(TStripGeometry::DropGapAt(100, 108, 20), 12);
}

TEST(TestEditorRules, DurationTextVariantStatesAndStalePrices)
{
    EXPECT_EQ(DurationText(600), "10:00");
    EXPECT_EQ(DurationText(661), "11:01");
    EXPECT_EQ(DurationText(4500), "75:00");
    EXPECT_EQ(DurationSeconds(DurationText(7425)), 7425); // a long test chosen again keeps its time
    // A part that is not a number counts as zero while the other part is kept: "0x:30" is 30
    // seconds and "12:?5" is 720. Text without a colon gives 0, so "9" is not read as nine
    // minutes.
    for (auto [text, seconds] :
         {std::pair{"10:00", 600}, {"11:01", 661}, {"0x:30", 30}, {"12:?5", 720}, {"9", 0}, {"", 0},
          {"100:00", 6000}, {"123:45", 7425}, {"1x0:30", 30}})
        EXPECT_EQ(DurationSeconds(text), seconds) << text;
    EXPECT_EQ(StandardDurations().size(), 21u);

    TDataBase db("/nonexistent/");
    const TUID test = db.AddTest("Т"_cp);
    const TDBTest* stored = &db.Tests()[0];
    EXPECT_EQ(VariantState(*stored, 0), TVariantState::Missing);
    db.SetExercise(0, 0, Task(1), test);
    db.SetExercise(1, 1, Task(2), test);
    // The pointer is taken again after the edits, so the checks do not depend on the test keeping
    // its address.
    stored = &db.Tests()[0];
    // The second variant's task in slot 1 makes both variants two slots long. The first is then
    // {1, empty} and the second {empty, 2}, so each has a hole until slot 1 of the first is
    // filled.
    EXPECT_EQ(VariantState(*stored, 0), TVariantState::Incomplete);
    EXPECT_EQ(VariantState(*stored, 1), TVariantState::Incomplete);
    db.SetExercise(0, 1, Task(3), test);
    EXPECT_EQ(VariantState(db.Tests()[0], 0), TVariantState::Complete);
    EXPECT_EQ(VariantState(db.Tests()[0], 2), TVariantState::Missing);

    // Two tasks: two prices stay, three are dropped with the format kept.
    const TUID other = db.AddTest("У"_cp);
    db.SetExercise(0, 0, Task(4), other);
    db.SetGrading("1,1", {1, 1}, test);
    // This test has one task against three prices, so its list is stale; the first test has two of
    // each and must come through untouched.
    db.SetGrading("1,1", {1, 1, 1}, other);
    DropStalePrices(db);
    EXPECT_EQ(db.Tests()[0].EPrices.size(), 2u);
    EXPECT_TRUE(db.Tests()[1].EPrices.empty());
    EXPECT_EQ(db.Tests()[1].EGFormat, "1,1");
}

// A gap is counted before the task is taken out. Moving source 0 to gap 3 leaves {2,3,4} and puts
// the task back at index 2, giving {2,3,1,4}. A gap past the end, such as 7, first pads the
// variant with empty slots.
TEST_F(Strip, DragsAsTheEditorShowsThem)
{
    struct Case {
        const char* what;
        bool copy;
        int source, gap;
        std::vector<int> after;
    };
    // A, B, C, D are 1, 2, 3, 4.
    const std::vector<Case> cases = {
        {"task 1 moved between C and D", false, 0, 3, {2, 3, 1, 4}},
        {"task 1 copied between C and D", true, 0, 3, {1, 2, 1, 3, 4}},
        {"task C copied before A", true, 2, 0, {3, 1, 2, 3, 4}},
        {"task D moved to the front", false, 3, 0, {4, 1, 2, 3}},
        {"task B dropped next to itself", false, 1, 2, {1, 2, 3, 4}},
        {"task A moved past the end", false, 0, 7, {2, 3, 4, 0, 0, 0, 1}},
        {"task B copied far after the end", true, 1, 9, {1, 2, 3, 4, 0, 0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        Fill({{1, 2, 3, 4}});
        TTaskStrip strip = Variant(0);
        const TSlotResult result = c.copy ? strip.Copy(c.source, c.gap) : strip.Move(c.source, c.gap);
        EXPECT_EQ(Now(), TIds{c.after}) << c.what;
        // Only a drop that leaves the order as it was may report Unchanged, so the expected result
        // is worked out from the expected list instead of being written in each row.
        const bool same = c.after == std::vector<int>{1, 2, 3, 4};
        EXPECT_EQ(result, same ? TSlotResult::Unchanged : TSlotResult::Changed) << c.what;
        // The test is removed so that the next case starts from a database holding only its own.
        db.DeleteItem(test);
    }
}

TEST_F(Strip, PopupOperationsKeepEveryTask)
{
    Fill({{1, 2, 3}, {4}});
    TTaskStrip strip = Variant(0);
    EXPECT_EQ(strip.OpenGap(2), TSlotResult::Changed);
    // All variants of a test have the same length, so opening a gap in the first also lengthens
    // the second with empty slots.
    EXPECT_EQ(Now(), (TIds{{1, 2, 0, 3}, {4, 0, 0, 0}}));
    EXPECT_EQ(VariantState(db.Tests()[0], 0), TVariantState::Incomplete);
    // The variant has four slots now, so index 4 lies past the end, where there is nothing to push
    // on.
    EXPECT_EQ(strip.OpenGap(4), TSlotResult::Unchanged);

    EXPECT_EQ(strip.Paste(2, Task(9)), TSlotResult::Changed); // fills the hole
    EXPECT_EQ(strip.Paste(0, Task(8)), TSlotResult::Changed); // pushes the tasks on
    EXPECT_EQ(Now(), (TIds{{8, 1, 2, 9, 3}, {4, 0, 0, 0, 0}}));
    EXPECT_EQ(strip.Delete(1), TSlotResult::Changed);
    // The first deletion closed the row to {8,2,9,3}, so index 3 is now the task numbered 3. Once
    // it is gone the second variant shrinks to three slots as well.
    EXPECT_EQ(strip.Delete(3), TSlotResult::Changed);
    EXPECT_EQ(Now(), (TIds{{8, 2, 9}, {4, 0, 0}}));
    EXPECT_EQ(strip.Delete(3), TSlotResult::Unchanged);

    // Tasks into a variant not made yet make it and the ones before it.
    TTaskStrip fourth = Variant(3);
    EXPECT_EQ(fourth.Paste(1, Task(7)), TSlotResult::Changed);
    EXPECT_EQ(Now(), (TIds{{8, 2, 9}, {4, 0, 0}, {0, 0, 0}, {0, 7, 0}}));
    // The variant's last task deleted: the empty variants at the end go.
    EXPECT_EQ(fourth.Delete(1), TSlotResult::Changed);
    EXPECT_EQ(Now(), (TIds{{8, 2, 9}, {4, 0, 0}}));
}

TEST_F(Strip, AFullVariantRefusesWhatWouldPushItsLastTaskOut)
{
    Fill({Range(1, 60)});
    TTaskStrip strip = Variant(0);
    const TIds full = Now();
    // Every cell is taken, so each of these would push task 60 off the strip. A paste at 60 is a
    // different answer, Full, because that cell does not exist. None of the four may change the
    // variant.
    EXPECT_EQ(strip.OpenGap(0), TSlotResult::Refused);
    EXPECT_EQ(strip.Paste(10, Task(99)), TSlotResult::Refused);
    EXPECT_EQ(strip.Copy(5, 20), TSlotResult::Refused);
    EXPECT_EQ(strip.Paste(60, Task(99)), TSlotResult::Full);
    EXPECT_EQ(Now(), full);

    // With the last cell empty, a copy dropped after it lands in it, and a paste there is refused.
    strip.Delete(59);
    EXPECT_EQ(strip.Copy(0, 60), TSlotResult::Changed);
    EXPECT_EQ(Now()[0][59], 1);
    EXPECT_EQ(Now()[0][58], 59);
    strip.Delete(59);
    // Tasks 1 to 59 move on by one and just fit: the gap takes cell 0 and task 59 ends in cell 59,
    // the last.
    EXPECT_EQ(strip.OpenGap(0), TSlotResult::Changed);
    EXPECT_EQ(Now()[0][0], 0);
    EXPECT_EQ(Now()[0][59], 59);
}

TEST_F(Strip, TasksBeyondTheStripOfALongerVariantStay)
{
    // A variant read from a file can hold up to 100 slots; the strip shows sixty.
    std::vector<int> slots = Range(1, 58);
    slots.resize(70);
    slots[65] = 66;
    Fill({slots});
    TTaskStrip strip = Variant(0);
    // Cell 59 itself is empty, but the task in slot 65 would be pushed on by an insertion, so the
    // strip refuses. A move takes out and puts back inside the strip, so slot 65 stays where it
    // is; from 0 to gap 40 the task lands at 39.
    EXPECT_EQ(strip.OpenGap(0), TSlotResult::Refused);
    EXPECT_EQ(strip.Paste(3, Task(99)), TSlotResult::Refused);
    EXPECT_EQ(strip.Move(0, 40), TSlotResult::Changed);
    EXPECT_EQ(Now()[0][65], 66);
    EXPECT_EQ(Now()[0][39], 1);
}

namespace {

// The same operations written plainly as list edits, for the property test.
struct TModel {
    // Variants are lists of task numbers with 0 for an empty slot, the same form that Ids() reads
    // from the database, so the two compare directly.
    TIds variants;
    int clipboard = 0;

    // Asking for a variant creates it and those before it, even when the edit then changes
    // nothing. Square() has to run afterwards to drop the empty ones again.
    std::vector<int>& At(int v)
    {
        if (variants.size() <= std::size_t(v))
            variants.resize(std::size_t(v) + 1);
        return variants[std::size_t(v)];
    }
    static bool Task(const std::vector<int>& slots, int k) { return k >= 0 && k < int(slots.size()) && slots[k]; }
    // Cell 59 is the last of the strip. A task there or further on would be displaced by an
    // insertion, so it blocks one.
    static bool Blocked(const std::vector<int>& slots)
    {
        for (std::size_t k = 59; k < slots.size(); ++k)
            if (slots[k])
                return true;
        return false;
    }
    static void Insert(std::vector<int>& slots, int k, int id)
    {
        if (int(slots.size()) < k)
            slots.resize(std::size_t(k));
        slots.insert(slots.begin() + k, id);
        // Insertion moves the empty cell 59 to index 60. Removing it there brings slots beyond the
        // strip back to their old places, and keeps a variant of sixty at sixty.
        if (slots.size() > 60 && !slots[60])
            slots.erase(slots.begin() + 60);
    }
    TSlotResult Move(int v, int s, int g)
    {
        auto& slots = At(v);
        // The gaps on either side of a task, s and s + 1, are where it already is, so dropping
        // there changes nothing.
        if (!Task(slots, s) || g < 0 || g > 60 || g == s || g == s + 1)
            return TSlotResult::Unchanged;
        if (int(slots.size()) < g)
            slots.resize(std::size_t(g));
        const int id = slots[std::size_t(s)];
        slots.erase(slots.begin() + s);
        // Taking the task out shifts everything after it back by one, so a gap to its right is one
        // lower by now: source 0 to gap 3 inserts at 2.
        slots.insert(slots.begin() + (s < g ? g - 1 : g), id);
        return TSlotResult::Changed;
    }
    TSlotResult Paste(int v, int p, int id)
    {
        auto& slots = At(v);
        // An empty clipboard is tested before the range, so pasting nothing at cell 60 is
        // Unchanged and not Full.
        if (!id || p < 0)
            return TSlotResult::Unchanged;
        if (p >= 60)
            return TSlotResult::Full;
        // Only an occupied cell needs room made for it. An empty one is filled in place, which
        // works even when the strip is otherwise full.
        if (Task(slots, p)) {
            if (Blocked(slots))
                return TSlotResult::Refused;
            Insert(slots, p, id);
        } else {
            if (int(slots.size()) <= p)
                slots.resize(std::size_t(p) + 1);
            slots[std::size_t(p)] = id;
        }
        return TSlotResult::Changed;
    }
    TSlotResult Copy(int v, int s, int g)
    {
        if (!Task(At(v), s) || g < 0 || g > 60)
            return TSlotResult::Unchanged;
        // The original stays, yet a gap to its right still counts one lower, as for a move; this
        // also lets gap 60 reach the last cell, 59. The number is passed by value, so Paste may
        // resize the list it came from.
        return Paste(v, s < g ? g - 1 : g, At(v)[std::size_t(s)]);
    }
    TSlotResult OpenGap(int v, int p)
    {
        auto& slots = At(v);
        if (p < 0 || p >= int(slots.size()))
            return TSlotResult::Unchanged;
        if (Blocked(slots))
            return TSlotResult::Refused;
        Insert(slots, p, 0);
        return TSlotResult::Changed;
    }
    // An empty slot inside the variant can be deleted too, and the tasks after it move back; only
    // an index outside the list is Unchanged.
    TSlotResult Delete(int v, int p)
    {
        auto& slots = At(v);
        if (p < 0 || p >= int(slots.size()))
            return TSlotResult::Unchanged;
        slots.erase(slots.begin() + p);
        return TSlotResult::Changed;
    }
    // The database's squaring: equally long variants, no empty one at the end.
    void Square()
    {
        std::size_t length = 0;
        for (const auto& slots : variants)
            for (std::size_t k = slots.size(); k-- > 0;)
                if (slots[k]) {
                    length = std::max(length, k + 1);
                    break;
                }
        for (auto& slots : variants)
            slots.resize(length);
        while (!variants.empty() &&
               std::all_of(variants.back().begin(), variants.back().end(), [](int id) { return id == 0; }))
            variants.pop_back();
    }
};

} // namespace

TEST_F(Strip, RandomEditsMatchThePlainModelAfterEveryStep)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        // Fixed seeds make a failing step repeatable; the message names the seed, the step and the
        // operation.
        std::mt19937 random(seed);
        const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        test = db.AddTest("Случайный"_cp);
        TModel model;
        TDBExercise clipboard;
        int next = 1;
        for (int step = 0; step < 1500; ++step) {
            const int v = pick(0, 3);
            // Mostly where the tasks are, sometimes across the whole strip.
            const int reach = pick(0, 4) ? 12 : 61;
            // The range runs from -1 to past the strip, so positions outside it are tried as well.
            const int a = pick(-1, reach);
            const int b = pick(-1, reach);
            TTaskStrip strip = Variant(v);
            TSlotResult got;
            TSlotResult want;
            const int op = pick(0, 7);
            switch (op) {
            case 0:
            case 1:
                // The strip must get its task before the model's line increments the number, or
                // the two would hold different ones.
                got = strip.Paste(a, Task(next));
                want = model.Paste(v, a, next++);
                break;
            case 2:
                got = strip.Move(a, b);
                want = model.Move(v, a, b);
                break;
            case 3:
                got = strip.Copy(a, b);
                want = model.Copy(v, a, b);
                break;
            case 4:
                got = strip.OpenGap(a);
                want = model.OpenGap(v, a);
                break;
            case 5:
                got = strip.Delete(a);
                want = model.Delete(v, a);
                break;
            case 6: // cut, or copy to the clipboard
                if (strip.HasTask(a)) {
                    // The task is copied out before a possible deletion, which would take away
                    // what the pointer refers to. Indexing the model is valid because the previous
                    // step proved both sides equal.
                    clipboard = *strip.Exercise(a);
                    model.clipboard = model.At(v)[std::size_t(a)];
                    if (pick(0, 1)) {
                        got = strip.Delete(a);
                        want = model.Delete(v, a);
                        break;
                    }
                }
                got = want = TSlotResult::Unchanged;
                break;
            default:
                // Until something has been copied, the clipboard is an empty task on one side and
                // 0 on the other, so this also covers pasting nothing.
                got = strip.Paste(a, clipboard);
                want = model.Paste(v, a, model.clipboard);
                break;
            }
            // The model is squared after each edit, because the database is always read back with
            // equally long variants.
            model.Square();
            ASSERT_EQ(got, want) << "seed " << seed << " step " << step << " op " << op << " at " << a << "," << b;
            ASSERT_EQ(Now(), model.variants)
                << "seed " << seed << " step " << step << " op " << op << " at " << a << "," << b;
            for (const auto& slots : model.variants)
                ASSERT_LE(slots.size(), 60u);
        }
        db.DeleteItem(test);
    }
}

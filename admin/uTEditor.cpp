/*
 * Turns points on the task strip into cells and gaps, converts durations to and from text, and
 * edits the slots of one variant. A TTaskStrip operation checks its arguments, rearranges a copy
 * of the variant and hands it to Store, which writes back just the differences. The database
 * therefore stays untouched when an operation returns Unchanged, Refused or Full. TTaskStrip keeps
 * a reference to the database, which must outlive it.
 */
#include "admin/uTEditor.h"

#include "storage/uEGFormat.h"

#include <algorithm>
#include <cstdio>

namespace nerrik {

// ---- Strip geometry ----

std::int32_t TStripGeometry::CellCount(std::int32_t SlotCount)
{
    // Adding 5 before rounding down starts a new row once the last one is half full: 4 slots give
    // 9 / 10 * 10 + 10 = 10 cells, 5 slots give 20, and 45 or more give 60.
    return std::min(kStripMaxCells, (std::max(SlotCount, 0) + 5) / 10 * 10 + 10);
}

std::int32_t TStripGeometry::Rows(std::int32_t CellCount)
{
    return std::max(1, CellCount / kStripColumns);
}

std::int32_t TStripGeometry::CellAt(std::int32_t X, std::int32_t Y, std::int32_t StripHeight)
{
    const std::int32_t x = X - 10;
    const std::int32_t y = Y - 10;
    // Cells measure 40 pixels with 10 between them: X = 49 is still cell 0, X = 50 is none and X =
    // 60 starts cell 1. The signs are tested because -1 / 50 would round to 0.
    if (x < 0 || y < 0 || X >= 500 || y >= StripHeight - 20 || x % 50 >= 40 || y % 50 >= 40)
        return -1;
    return x / 50 + kStripColumns * (y / 50);
}

std::int32_t TStripGeometry::GapAt(std::int32_t X, std::int32_t Y)
{
    // The column changes at the middle of a cell: in the first row X = 29 gives gap 0 and X = 30
    // gives gap 1.
    return kStripColumns * ((Y - 5) / 50) + (X + 20) / 50;
}

std::int32_t TStripGeometry::DropGapAt(std::int32_t X, std::int32_t Y, std::int32_t CellCount)
{
    const std::int32_t gap = GapAt(X, Y);
    // With 10 cells, a point at X = 30, Y = 60 falls in row 1 and gives gap 11, which comes back
    // as 1; gap 10, the end of the strip, is kept.
    return gap > CellCount ? gap - kStripColumns : gap;
}

// ---- Variant buttons and duration ----

TVariantState VariantState(const TDBTest& Test, std::int32_t Variant)
{
    if (Variant < 0 || std::size_t(Variant) >= Test.Variants.size())
        return TVariantState::Missing;
    const TDBVariant& slots = Test.Variants[std::size_t(Variant)];
    const bool full =
        !slots.empty() && std::none_of(slots.begin(), slots.end(), [](const auto& slot) { return slot.Empty(); });
    return full ? TVariantState::Complete : TVariantState::Incomplete;
}

std::string DurationText(std::int32_t Seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2d:%.2d", Seconds / 60, Seconds % 60);
    return text;
}

std::int32_t DurationSeconds(std::string_view Text)
{
    // A test of 100 minutes or more shows its minutes in more than two
    // characters; read up to the colon, so that choosing it again keeps it.
    const std::size_t colon = Text.find(':');
    // "100:00" has its colon at 3, so three digits are read and the seconds start at 4. "9:00"
    // still has two characters read, and its minutes count 0 because the colon is no digit.
    const std::size_t digits = colon != std::string_view::npos && colon > 2 && colon <= 8 ? colon : 2;
    const auto number = [&](std::size_t from, std::size_t count) {
        if (Text.size() < from + count)
            return 0;
        std::int32_t value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (Text[i] < '0' || Text[i] > '9')
                return 0;
            value = value * 10 + (Text[i] - '0');
        }
        return value;
    };
    return number(0, digits) * 60 + number(digits + 1, 2);
}

const std::vector<std::string>& StandardDurations()
{
    static const std::vector<std::string> durations = {"05:00", "06:00", "07:00", "08:00", "09:00", "10:00", "12:00",
                                                       "14:00", "15:00", "16:00", "18:00", "20:00", "25:00", "30:00",
                                                       "45:00", "50:00", "55:00", "60:00", "65:00", "70:00", "75:00"};
    return durations;
}

void DropStalePrices(TDataBase& DataBase)
{
    for (const TDBTest& test : DataBase.Tests())
        if (!test.EPrices.empty() && test.EPrices.size() != std::size_t(TestTaskCount(test)))
            DataBase.SetGrading(test.EGFormat, {}, test.UID);
}

// ---- Slot operations ----

TTaskStrip::TTaskStrip(TDataBase& DataBase, TUID TestUID, std::int32_t Variant)
    : FDataBase(DataBase), FTestUID(TestUID), FVariant(Variant)
{
}

// Gives a copy, so that an operation can rearrange it before Store compares it with the database.
// The test must exist: the position from FindTest is used as an index without a check.
TTaskStrip::TSlots TTaskStrip::Slots() const
{
    const TDBTest& test = FDataBase.Tests()[std::size_t(FDataBase.FindTest(FTestUID))];
    if (FVariant < 0 || std::size_t(FVariant) >= test.Variants.size())
        return {};
    return test.Variants[std::size_t(FVariant)];
}

std::int32_t TTaskStrip::SlotCount() const
{
    const TDBTest& test = FDataBase.Tests()[std::size_t(FDataBase.FindTest(FTestUID))];
    if (FVariant < 0 || std::size_t(FVariant) >= test.Variants.size())
        return 0;
    return std::int32_t(test.Variants[std::size_t(FVariant)].size());
}

const TDBExercise* TTaskStrip::Exercise(std::int32_t Slot) const
{
    if (!HasSlot(Slot))
        return nullptr;
    const TDBTest& test = FDataBase.Tests()[std::size_t(FDataBase.FindTest(FTestUID))];
    return &test.Variants[std::size_t(FVariant)][std::size_t(Slot)];
}

bool TTaskStrip::HasTask(std::int32_t Slot) const
{
    const TDBExercise* slot = Exercise(Slot);
    return slot && !slot->Empty();
}

TDBExercise TTaskStrip::At(const TSlots& Slots, std::int32_t Slot)
{
    return Slot >= 0 && std::size_t(Slot) < Slots.size() ? Slots[std::size_t(Slot)] : TDBExercise{};
}

bool TTaskStrip::LastTaskBlocks(const TSlots& Slots)
{
    // A variant read from a file may be longer than the strip; a push never
    // moves a task past the strip's last cell, so any task there blocks it.
    for (std::size_t k = kStripMaxCells - 1; k < Slots.size(); ++k)
        if (!Slots[k].Empty())
            return true;
    return false;
}

void TTaskStrip::PushOn(TSlots& Slots, std::int32_t From)
{
    // The last slot that may move is 58, because it lands on 59 and overwrites what is there;
    // callers ask LastTaskBlocks first. For 3 slots and From = 1, top is 2, the list grows to 4,
    // and slots 2 and 1 go to 3 and 2.
    const std::int32_t top = std::min(kStripMaxCells - 2, std::int32_t(Slots.size()) - 1);
    if (top < From)
        return;
    if (Slots.size() < std::size_t(top) + 2)
        Slots.resize(std::size_t(top) + 2);
    for (std::int32_t k = top; k >= From; --k)
        Slots[std::size_t(k) + 1] = Slots[std::size_t(k)];
}

TSlotResult TTaskStrip::Move(std::int32_t Source, std::int32_t Gap)
{
    if (!HasTask(Source) || Gap < 0 || Gap > kStripMaxCells || Gap == Source || Gap == Source + 1)
        return TSlotResult::Unchanged;
    TSlots slots = Slots();
    const TDBExercise task = slots[std::size_t(Source)];
    const auto need = std::size_t(std::max(Gap, Source + 1));
    if (slots.size() < need)
        slots.resize(need);
    // Taking the task out shifts the slots in between by one, so its place is Gap - 1 when it
    // moves toward the end: in A B C D, moving 0 to gap 3 gives B C A D, and moving 3 to gap 1
    // gives A D B C.
    if (Source < Gap) {
        for (std::int32_t k = Source + 1; k < Gap; ++k)
            slots[std::size_t(k) - 1] = slots[std::size_t(k)];
        slots[std::size_t(Gap) - 1] = task;
    } else {
        for (std::int32_t k = Source - 1; k >= Gap; --k)
            slots[std::size_t(k) + 1] = slots[std::size_t(k)];
        slots[std::size_t(Gap)] = task;
    }
    Store(slots);
    return TSlotResult::Changed;
}

TSlotResult TTaskStrip::Copy(std::int32_t Source, std::int32_t Gap)
{
    if (!HasTask(Source) || Gap < 0 || Gap > kStripMaxCells)
        return TSlotResult::Unchanged;
    const std::int32_t target = Source < Gap ? Gap - 1 : Gap;
    // Taken by value, so that Paste does not work from a reference into slots that Store is
    // rewriting.
    const TDBExercise copy = *Exercise(Source);
    return Paste(target, copy);
}

TSlotResult TTaskStrip::OpenGap(std::int32_t Slot)
{
    if (!HasSlot(Slot))
        return TSlotResult::Unchanged;
    TSlots slots = Slots();
    if (LastTaskBlocks(slots))
        return TSlotResult::Refused;
    PushOn(slots, Slot);
    slots[std::size_t(Slot)] = TDBExercise{};
    Store(slots);
    return TSlotResult::Changed;
}

TSlotResult TTaskStrip::Delete(std::int32_t Slot)
{
    if (!HasSlot(Slot))
        return TSlotResult::Unchanged;
    TSlots slots = Slots();
    // The list is now one shorter than the stored variant; Store reads the missing last position
    // as empty and deletes a task still stored there.
    slots.erase(slots.begin() + Slot);
    Store(slots);
    return TSlotResult::Changed;
}

TSlotResult TTaskStrip::Paste(std::int32_t Slot, const TDBExercise& Task)
{
    if (Task.Empty() || Slot < 0)
        return TSlotResult::Unchanged;
    if (Slot >= kStripMaxCells)
        return TSlotResult::Full;
    TSlots slots = Slots();
    if (HasTask(Slot)) {
        if (LastTaskBlocks(slots))
            return TSlotResult::Refused;
        PushOn(slots, Slot);
    }
    if (slots.size() <= std::size_t(Slot))
        slots.resize(std::size_t(Slot) + 1);
    slots[std::size_t(Slot)] = Task;
    Store(slots);
    return TSlotResult::Changed;
}

void TTaskStrip::Store(const TSlots& Slots)
{
    const auto same = [](const TDBExercise& a, const TDBExercise& b) {
        return a.TypeId == b.TypeId && a.Data.Data == b.Data.Data;
    };
    // Tasks first: an emptied slot may end the variant, and the squaring that
    // follows would cut the slots after it before their tasks arrived.
    for (std::size_t k = 0; k < Slots.size(); ++k) {
        if (Slots[k].Empty())
            continue;
        const TDBExercise* now = Exercise(std::int32_t(k));
        if (!now || !same(Slots[k], *now))
            FDataBase.SetExercise(FVariant, std::int32_t(k), Slots[k], FTestUID);
    }
    // Backwards, and with HasTask asked anew for each slot, because a deletion may shorten the
    // variant and take slots with it.
    for (std::int32_t k = SlotCount(); k-- > 0;)
        if (HasTask(k) && At(Slots, k).Empty())
            FDataBase.DeleteExercise(FVariant, k, FTestUID);
}

} // namespace nerrik

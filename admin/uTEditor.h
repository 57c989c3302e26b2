#pragma once

// The test editor's rules without a window: the geometry of the task strip
// (cells, gaps, rows), the states of the variant buttons, the duration's text,
// and the slot operations of one variant (move, copy, open a gap, delete,
// paste), which never lose a task.

#include "storage/uDataBase.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nerrik {

/// The most tasks the editor lets a variant hold, and the strip's cells.
inline constexpr std::int32_t kStripMaxCells = 60;
inline constexpr std::int32_t kStripColumns = 10;
/// The editor's variant buttons.
inline constexpr std::int32_t kEditorVariants = 10;

/// Where the strip's cells and gaps lie, in the strip's own pixels.
struct TStripGeometry {
    /// Cells shown for a variant of SlotCount slots: at least five free cells
    /// after the last slot, in whole rows of ten, at most sixty.
    static std::int32_t CellCount(std::int32_t SlotCount);
    /// Rows of the strip for that many cells; one at least.
    static std::int32_t Rows(std::int32_t CellCount);
    /// Height of a strip of that many rows.
    static std::int32_t Height(std::int32_t Rows) { return 50 * Rows + 10; }
    /// The cell under a point, or -1 between cells and outside.
    static std::int32_t CellAt(std::int32_t X, std::int32_t Y, std::int32_t StripHeight);
    /// The gap under a point: gap k lies before cell k, and the gap at a row's
    /// right end is the gap before the next row's first cell.
    static std::int32_t GapAt(std::int32_t X, std::int32_t Y);
    /// The gap a drop at a point aims at: one row lower than the strip counts as its last row.
    static std::int32_t DropGapAt(std::int32_t X, std::int32_t Y, std::int32_t CellCount);
    static std::int32_t CellLeft(std::int32_t Cell) { return 10 + 50 * (Cell % kStripColumns); }
    static std::int32_t CellTop(std::int32_t Cell) { return 10 + 50 * (Cell / kStripColumns); }
};

/// How a variant button shows its variant.
enum class TVariantState {
    Missing = 0,    ///< the test has no such variant: no caption
    Incomplete = 1, ///< no slots or an empty slot (also the selected variant not yet made)
    Complete = 2    ///< every slot holds a task
};
TVariantState VariantState(const TDBTest& Test, std::int32_t Variant);

/// "10:00" for 600 seconds.
std::string DurationText(std::int32_t Seconds);
/// The seconds of a duration's text: minutes from its first two characters
/// (or all before the colon, for 100 minutes or more), seconds from the two
/// after the colon; a part that is not a number counts 0.
std::int32_t DurationSeconds(std::string_view Text);
/// The standard durations of the list, in order.
const std::vector<std::string>& StandardDurations();

/// Empties the prices of every test whose price count no longer equals its task count.
void DropStalePrices(TDataBase& DataBase);

/// What a slot operation did.
enum class TSlotResult {
    Unchanged, ///< nothing to do there
    Changed,
    Refused, ///< opening the room would push the variant's last task out
    Full     ///< no slot at that position
};

/// The slot operations on one variant of one test. Every slot change goes
/// through the database's own operations, which square the test's variants
/// again; a variant that does not exist yet is made by the first task put in.
class TTaskStrip {
public:
    TTaskStrip(TDataBase& DataBase, TUID TestUID, std::int32_t Variant);

    /// Slots of the variant; 0 when it does not exist.
    std::int32_t SlotCount() const;
    bool HasSlot(std::int32_t Slot) const { return Slot >= 0 && Slot < SlotCount(); }
    bool HasTask(std::int32_t Slot) const;
    /// The slot's task; null for no slot.
    const TDBExercise* Exercise(std::int32_t Slot) const;

    /// Drags task Source to Gap: it leaves its place and goes in at the gap.
    TSlotResult Move(std::int32_t Source, std::int32_t Gap);
    /// Drags a copy of task Source with Ctrl: a gap after the task puts the
    /// copy into the slot on the bar's left, pushing that slot's task on.
    TSlotResult Copy(std::int32_t Source, std::int32_t Gap);
    /// Moves the slots from Slot on one place toward the end and empties Slot.
    TSlotResult OpenGap(std::int32_t Slot);
    /// Removes the slot: the later ones move one place toward the start.
    TSlotResult Delete(std::int32_t Slot);
    /// Puts Task into Slot, first pushing on a task there.
    TSlotResult Paste(std::int32_t Slot, const TDBExercise& Task);

private:
    using TSlots = std::vector<TDBExercise>;
    TSlots Slots() const;
    /// True when a task sits where the room of a push would have to come from.
    static bool LastTaskBlocks(const TSlots& Slots);
    /// Moves slots From.. one place toward the end; the slot From is left as it was.
    static void PushOn(TSlots& Slots, std::int32_t From);
    static TDBExercise At(const TSlots& Slots, std::int32_t Slot);
    /// Writes the changed slots back: tasks first, then the emptied slots.
    void Store(const TSlots& Slots);

    TDataBase& FDataBase;
    TUID FTestUID;
    std::int32_t FVariant;
};

} // namespace nerrik

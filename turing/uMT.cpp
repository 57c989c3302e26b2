#include "turing/uMT.h"

#include "base/uErrors.h"
#include "base/uText.h"

#include <algorithm>
#include <limits>
#include <new>

namespace nerrik {

namespace {

constexpr std::int64_t kNewTapeSize = 1024;
constexpr std::int64_t kGrowthStep = 1024;
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// Outcomes of the processor's table entries.
constexpr std::uint8_t kOutcomeExecute = 0;
constexpr std::uint8_t kOutcomeHalt = 1;
constexpr std::uint8_t kOutcomeUndefinedState = 2;
constexpr std::uint8_t kOutcomeNoCommand = 3;

// Above this a row per state no longer holds a column for every symbol code.
constexpr std::size_t kDirectTableBytes = std::size_t(8) << 20;

std::int64_t RoundUpToStep(std::int64_t d)
{
    return kGrowthStep * ((d + kGrowthStep - 1) / kGrowthStep);
}

std::int8_t MoveDelta(std::int32_t move)
{
    return move == mtMoveLeft ? -1 : move == mtMoveRight ? 1 : 0;
}

} // namespace

std::string MTErrorText(std::int32_t Code)
{
    switch (Code) {
    case mtSuccess:
        return "Операция выполнена успешно"_cp;
    case mtNoCommands:
        return "В программе нет ни одной команды"_cp;
    case mtNoStartState:
        return "Отсутствует состояние Q1"_cp;
    case mtUndefinedState:
        return "Переход в недопустимое состояние"_cp;
    case mtUndefinedConfiguration:
        return "Переход в недопустимую конфигурацию"_cp;
    case mtCycleLimitExceeded:
        return "Нерациональное решение или зацикливание"_cp;
    default:
        return "Неизвестная ошибка"_cp;
    }
}

std::string MTTapeErrorText()
{
    return "Обращение к несуществующей позиции ленты"_cp;
}

// ---------------------------------------------------------------- TMTTape

TMTTape::TMTTape()
    : Head(kNewTapeSize / 2), Origin(-kNewTapeSize / 2), Left(Head), Right(Head), Size(kNewTapeSize),
      Buffer(kNewTapeSize, kMTBlank)
{
}

std::int32_t TMTTape::HeadPosition() const
{
    return static_cast<std::int32_t>(Head + Origin);
}

std::int32_t TMTTape::LeftBound() const
{
    return static_cast<std::int32_t>(Left + Origin);
}

std::int32_t TMTTape::RightBound() const
{
    return static_cast<std::int32_t>(Right + Origin);
}

// Stored cells outside the bounds are always blank, so the storage alone
// decides what a position reads.
char TMTTape::Cell(std::int64_t Index) const
{
    return Index >= 0 && Index < Size ? Buffer[static_cast<std::size_t>(Front + Index)] : kMTBlank;
}

char TMTTape::Read(std::int32_t Position) const
{
    return Cell(Position - Origin);
}

char TMTTape::ReadAtHead() const
{
    return Cell(Head);
}

void TMTTape::Write(std::int32_t Position, char Symbol)
{
    WriteIndex(Position - Origin, Symbol);
}

void TMTTape::WriteAtHead(char Symbol)
{
    WriteIndex(Head, Symbol);
}

void TMTTape::MoveLeft()
{
    --Head;
}

void TMTTape::MoveRight()
{
    ++Head;
}

std::int64_t TMTTape::ScanUp(std::int64_t From, std::int64_t To) const
{
    if (From >= To)
        return From;
    // Cells before and after the storage are blank: skip them at once.
    if (From < 0)
        From = std::min<std::int64_t>(0, To);
    for (; From < To && From < Size; ++From)
        if (Buffer[static_cast<std::size_t>(Front + From)] != kMTBlank)
            return From;
    return To;
}

std::int64_t TMTTape::ScanDown(std::int64_t From, std::int64_t To) const
{
    if (From <= To)
        return From;
    if (From >= Size)
        From = std::max(Size - 1, To);
    for (; From > To && From >= 0; --From)
        if (Buffer[static_cast<std::size_t>(Front + From)] != kMTBlank)
            return From;
    return To;
}

void TMTTape::SetHeadPosition(std::int32_t Position)
{
    Head = Position - Origin;
    Left = ScanUp(Left, Head);
    if (Head < Left)
        Left = Head;
    Right = ScanDown(Right, Head);
    if (Right < Head)
        Right = Head;
}

void TMTTape::GrowFront(std::int64_t Count)
{
    if (Front < Count) {
        // Double at the front: the old cells move once for many growths.
        const std::int64_t extra = std::max<std::int64_t>(Count, static_cast<std::int64_t>(Buffer.size()));
        Buffer.insert(Buffer.begin(), static_cast<std::size_t>(extra), kMTBlank);
        Front += extra;
    }
    Front -= Count;
    Size += Count;
    Head += Count;
    Left += Count;
    Right += Count;
    Origin -= Count;
}

void TMTTape::GrowBack(std::int64_t Count)
{
    const std::int64_t needed = Front + Size + Count;
    if (needed > static_cast<std::int64_t>(Buffer.size())) {
        const std::int64_t extra = std::max<std::int64_t>(needed - static_cast<std::int64_t>(Buffer.size()),
                                                          static_cast<std::int64_t>(Buffer.size()));
        Buffer.resize(Buffer.size() + static_cast<std::size_t>(extra), kMTBlank);
    }
    Size += Count;
}

void TMTTape::WriteIndex(std::int64_t Index, char Symbol)
{
    if (Symbol != kMTBlank) {
        if (Index < 0) {
            const std::int64_t d = -Index;
            if (d > kMTTapeReach)
                throw EMTException(MTTapeErrorText());
            const std::int64_t grow = 2 * RoundUpToStep(d);
            GrowFront(grow);
            Index += grow;
        } else if (Index > Size - 1) {
            const std::int64_t d = Index - (Size - 1);
            if (d > kMTTapeReach)
                throw EMTException(MTTapeErrorText());
            GrowBack(RoundUpToStep(d));
        }
    }
    if (Index >= 0 && Index < Size)
        Buffer[static_cast<std::size_t>(Front + Index)] = Symbol;

    if (Symbol != kMTBlank) {
        if (Index < Left)
            Left = Index;
        else if (Index > Right)
            Right = Index;
        return;
    }
    const std::int64_t oldRight = Right;
    if (Index == Left)
        Left = ScanUp(Left, Head);
    if (Index == oldRight)
        Right = ScanDown(Right, Head);
    // Blanking the only non-blank cell while the head stands beyond it would
    // push the bounds past each other; the smallest section holding the
    // non-blank cells (none) and the head is the head's cell.
    if (Left > Right)
        Left = Right = Head;
}

void TMTTape::Clear()
{
    std::fill_n(Buffer.begin() + static_cast<std::ptrdiff_t>(Front), static_cast<std::size_t>(Size), kMTBlank);
    Head = Size / 2;
    Origin = -(Size / 2);
    Left = Right = Head;
}

// ---------------------------------------------------------------- TMTProcessor

TMTProcessor::TMTProcessor()
{
    BuildTable();
}

bool TMTProcessor::LoadProgram(TMTProgram Commands)
{
    IsRunning = false;
    Code = mtSuccess;
    Cycles = 0;
    Program = std::move(Commands);
    if (Program.empty())
        Code = mtNoCommands;
    BuildTable();
    return Code == mtSuccess;
}

// Rows of Table, each Stride entries wide: row 0 is Q0 (every entry halts),
// row 1 a state the program does not know, then one row per state that has
// commands, then one per state that commands lead to but that has none.
void TMTProcessor::BuildTable()
{
    std::vector<std::int32_t> withCommands;
    std::vector<std::int32_t> without;
    for (const auto& command : Program)
        if (command.State != 0)
            withCommands.push_back(command.State);
    std::sort(withCommands.begin(), withCommands.end());
    withCommands.erase(std::unique(withCommands.begin(), withCommands.end()), withCommands.end());
    for (const auto& command : Program)
        if (command.NextState != 0 && !std::binary_search(withCommands.begin(), withCommands.end(), command.NextState))
            without.push_back(command.NextState);
    std::sort(without.begin(), without.end());
    without.erase(std::unique(without.begin(), without.end()), without.end());

    const std::size_t rows = 2 + withCommands.size() + without.size();
    SymbolColumn.assign(256, 0);
    DirectColumns = rows * 256 * sizeof(TEntry) <= kDirectTableBytes;
    if (DirectColumns) {
        Stride = 256;
        for (std::size_t c = 0; c < 256; ++c)
            SymbolColumn[c] = static_cast<std::uint16_t>(c);
    } else {
        // Column 0 stands for every symbol no command reads.
        Stride = 1;
        for (const auto& command : Program) {
            auto& column = SymbolColumn[static_cast<unsigned char>(command.ReadSymbol)];
            if (command.State != 0 && column == 0)
                column = static_cast<std::uint16_t>(Stride++);
        }
    }
    if (rows * static_cast<std::size_t>(Stride) > std::numeric_limits<std::int32_t>::max())
        throw std::bad_alloc();

    RowState.assign(rows, 0);
    StateRows.clear();
    std::size_t row = 2;
    for (const auto* states : {&withCommands, &without})
        for (const auto state : *states) {
            RowState[row] = state;
            StateRows.emplace_back(state, static_cast<std::int32_t>(row * static_cast<std::size_t>(Stride)));
            ++row;
        }
    std::sort(StateRows.begin(), StateRows.end());

    Table.assign(rows * static_cast<std::size_t>(Stride), TEntry{0, kMTBlank, 0, kOutcomeNoCommand});
    std::fill_n(Table.begin(), Stride, TEntry{0, kMTBlank, 0, kOutcomeHalt});
    std::fill_n(Table.begin() + Stride, Stride, TEntry{0, kMTBlank, 0, kOutcomeUndefinedState});
    for (std::size_t r = 2 + withCommands.size(); r < rows; ++r)
        std::fill_n(Table.begin() + static_cast<std::ptrdiff_t>(r * static_cast<std::size_t>(Stride)), Stride,
                    TEntry{0, kMTBlank, 0, kOutcomeUndefinedState});

    HasStartState = std::binary_search(withCommands.begin(), withCommands.end(), 1);
    for (const auto& command : Program) {
        if (command.State == 0)
            continue;
        auto& entry = Table[static_cast<std::size_t>(RowOf(command.State)) +
                            SymbolColumn[static_cast<unsigned char>(command.ReadSymbol)]];
        if (entry.Outcome != kOutcomeNoCommand)
            continue; // the first matching command wins
        entry = {RowOf(command.NextState), command.WriteSymbol, MoveDelta(command.Move), kOutcomeExecute};
    }
}

std::int32_t TMTProcessor::RowOf(std::int32_t State) const
{
    if (State == 0)
        return 0;
    const auto it = std::lower_bound(StateRows.begin(), StateRows.end(), std::make_pair(State, 0),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return it != StateRows.end() && it->first == State ? it->second : Stride;
}

std::int32_t TMTProcessor::StateOf(std::int32_t Row, std::int32_t Current) const
{
    return Row == Stride ? Current : RowState[static_cast<std::size_t>(Row / Stride)];
}

bool TMTProcessor::Start()
{
    if (IsRunning)
        return true;
    if (!HasStartState) {
        Code = mtNoStartState;
        return false;
    }
    CurrentState = 1;
    Cycles = 0;
    IsRunning = true;
    return true;
}

bool TMTProcessor::Run(std::int64_t CycleLimit, std::int64_t MaxSteps)
{
    Code = mtSuccess;
    if (Program.empty()) {
        Code = mtNoCommands;
        return false;
    }
    if (!Start())
        return false;
    const std::int64_t limit = CycleLimit == 0 ? kNoLimit : CycleLimit;
    const std::int64_t budget = MaxSteps == 0 ? kNoLimit : MaxSteps;
    // A budget without bound must not wrap past the end of the count.
    const std::int64_t end = budget > kNoLimit - Cycles ? kNoLimit : Cycles + budget;
    // The loop stops at the end of the budget or at the command that exceeds
    // the limit, whichever comes first; at least one command runs when the
    // count is already beyond the limit.
    const std::int64_t overLimit = limit == kNoLimit ? kNoLimit : std::max(limit + 1, Cycles + 1);
    const std::int64_t stop = std::min(end, overLimit);
    if (DirectColumns)
        RunLoop<true>(stop);
    else
        RunLoop<false>(stop);
    if (IsRunning && Cycles > limit) {
        IsRunning = false;
        Code = mtCycleLimitExceeded;
    }
    return Code == mtSuccess;
}

// The loop works on copies of the hot fields and puts them back on every way
// out; a write beyond the stored cells goes through the tape itself.
template <bool Direct> void TMTProcessor::RunLoop(std::int64_t Stop)
{
    const TEntry* table = Table.data();
    const std::uint16_t* column = SymbolColumn.data();
    TMTTape& tape = MachineTape;
    char* cells = tape.Buffer.data() + tape.Front;
    std::int64_t size = tape.Size;
    std::int64_t head = tape.Head;
    std::int64_t left = tape.Left;
    std::int64_t right = tape.Right;
    std::int64_t cycles = Cycles;
    std::int32_t row = RowOf(CurrentState);

    auto commit = [&] {
        tape.Head = head;
        tape.Left = left;
        tape.Right = right;
        Cycles = cycles;
    };

    while (cycles < Stop) {
        const bool stored = static_cast<std::uint64_t>(head) < static_cast<std::uint64_t>(size);
        const unsigned char symbol = stored ? static_cast<unsigned char>(cells[head]) : 0;
        const TEntry entry = table[row + (Direct ? symbol : column[symbol])];
        if (entry.Outcome != kOutcomeExecute) {
            IsRunning = false;
            if (entry.Outcome == kOutcomeUndefinedState)
                Code = mtUndefinedState;
            else if (entry.Outcome == kOutcomeNoCommand)
                Code = mtUndefinedConfiguration;
            break;
        }
        if (stored) {
            // A blank written under the head never moves a bound.
            cells[head] = entry.WriteSymbol;
            if (entry.WriteSymbol != kMTBlank) {
                if (head < left)
                    left = head;
                else if (head > right)
                    right = head;
            }
        } else if (entry.WriteSymbol != kMTBlank) {
            commit();
            CurrentState = StateOf(entry.NextRow, CurrentState);
            tape.WriteAtHead(entry.WriteSymbol);
            cells = tape.Buffer.data() + tape.Front;
            size = tape.Size;
            head = tape.Head;
            left = tape.Left;
            right = tape.Right;
        }
        head += entry.Delta;
        row = entry.NextRow;
        ++cycles;
    }
    commit();
    CurrentState = StateOf(row, CurrentState);
}

bool TMTProcessor::Step()
{
    Code = mtSuccess;
    if (Program.empty()) {
        Code = mtNoCommands;
        return false;
    }
    if (!IsRunning)
        return Start();
    if (CurrentState != 0) {
        const TEntry& entry = Table[static_cast<std::size_t>(RowOf(CurrentState)) +
                                    SymbolColumn[static_cast<unsigned char>(MachineTape.ReadAtHead())]];
        if (entry.Outcome == kOutcomeExecute) {
            CurrentState = StateOf(entry.NextRow, CurrentState);
            MachineTape.WriteAtHead(entry.WriteSymbol);
            MachineTape.Head += entry.Delta;
            ++Cycles;
        } else {
            Code = entry.Outcome == kOutcomeUndefinedState ? mtUndefinedState : mtUndefinedConfiguration;
            IsRunning = false;
        }
    }
    if (CurrentState == 0)
        IsRunning = false;
    return Code == mtSuccess;
}

} // namespace nerrik

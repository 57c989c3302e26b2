#include "turing/uMT.h"

#include "base/uErrors.h"
#include "base/uText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>

namespace nerrik {

namespace {

constexpr std::int64_t kNewTapeSize = 1024;
constexpr std::int64_t kGrowthStep = 1024;
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// Outcomes of the processor's table entries. The two that execute come
// first, so that one comparison tells them from the rest.
constexpr std::uint8_t kOutcomeExecute = 0;
// Executes like kOutcomeExecute; the command keeps its state and moves, so an
// accelerated run crosses a whole run of the symbol it reads at once.
constexpr std::uint8_t kOutcomeChain = 1;
constexpr std::uint8_t kOutcomeHalt = 2;
constexpr std::uint8_t kOutcomeUndefinedState = 3;
constexpr std::uint8_t kOutcomeNoCommand = 4;

bool Executes(std::uint8_t Outcome)
{
    return Outcome <= kOutcomeChain;
}

// A chain command costs about as much as this many plain steps more than
// one; when the runs crossed fall short of paying for it by the allowance,
// the accelerated loop steps plainly until the next watch.
constexpr std::int64_t kChainCost = 4;
constexpr std::int64_t kShortRunAllowance = 512;

// Watching for repetitions: how many steps one watch lasts, and how many
// plain steps pass between watches (doubling while nothing repeats).
constexpr std::int32_t kProbeSteps = 192;
constexpr std::int64_t kFirstProbeGap = 512;
constexpr std::int64_t kGapAfterRepeat = 16;
constexpr std::int64_t kMaxProbeGap = std::int64_t(1) << 15;
// A shortcut leaves the head within this distance of storage index 0, so
// that no index can overflow.
constexpr std::int64_t kHeadReach = std::int64_t(1) << 62;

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

std::uint64_t Word(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// How many of the N cells from P on (forward) or back from P equal S.
std::int64_t CountEqual(const char* p, std::int64_t n, char s, bool forward)
{
    const std::uint64_t all = 0x0101010101010101ULL * static_cast<unsigned char>(s);
    std::int64_t i = 0;
    if (forward) {
        while (i + 32 <= n && ((Word(p + i) ^ all) | (Word(p + i + 8) ^ all) | (Word(p + i + 16) ^ all) |
                               (Word(p + i + 24) ^ all)) == 0)
            i += 32;
        while (i + 8 <= n && Word(p + i) == all)
            i += 8;
        while (i < n && p[i] == s)
            ++i;
    } else {
        while (i + 32 <= n && ((Word(p - i - 7) ^ all) | (Word(p - i - 15) ^ all) | (Word(p - i - 23) ^ all) |
                               (Word(p - i - 31) ^ all)) == 0)
            i += 32;
        while (i + 8 <= n && Word(p - i - 7) == all)
            i += 8;
        while (i < n && p[-i] == s)
            ++i;
    }
    return i;
}

// How many of the N cells from A and B on (or back) agree pairwise.
std::int64_t CountAgreeing(const char* a, const char* b, std::int64_t n, bool forward)
{
    std::int64_t i = 0;
    if (forward) {
        while (i + 32 <= n && ((Word(a + i) ^ Word(b + i)) | (Word(a + i + 8) ^ Word(b + i + 8)) |
                               (Word(a + i + 16) ^ Word(b + i + 16)) | (Word(a + i + 24) ^ Word(b + i + 24))) == 0)
            i += 32;
        while (i + 8 <= n && Word(a + i) == Word(b + i))
            i += 8;
        while (i < n && a[i] == b[i])
            ++i;
    } else {
        while (i + 32 <= n && ((Word(a - i - 7) ^ Word(b - i - 7)) | (Word(a - i - 15) ^ Word(b - i - 15)) |
                               (Word(a - i - 23) ^ Word(b - i - 23)) | (Word(a - i - 31) ^ Word(b - i - 31))) == 0)
            i += 32;
        while (i + 8 <= n && Word(a - i - 7) == Word(b - i - 7))
            i += 8;
        while (i < n && a[-i] == b[-i])
            ++i;
    }
    return i;
}

/// The stored cells as the accelerated run sees them: blank outside.
struct TCells {
    char* Data;
    std::int64_t Size;

    bool Stored(std::int64_t i) const { return static_cast<std::uint64_t>(i) < static_cast<std::uint64_t>(Size); }
    char At(std::int64_t i) const { return Stored(i) ? Data[i] : kMTBlank; }

    // How many cells from Index on in direction Delta hold S, at most Limit;
    // with Inside only stored cells count.
    std::int64_t RunLength(std::int64_t Index, std::int32_t Delta, char S, bool Inside, std::int64_t Limit) const
    {
        std::int64_t k = 0;
        if (!Stored(Index)) {
            if (Inside || S != kMTBlank)
                return 0;
            if ((Delta > 0) == (Index >= Size))
                return Limit; // blank on and on
            // Blanks up to the storage, then into it.
            k = std::min(Delta > 0 ? -Index : Index - Size + 1, Limit);
            Index += k * Delta;
            if (k == Limit)
                return k;
        }
        const std::int64_t room = std::min(Delta > 0 ? Size - Index : Index + 1, Limit - k);
        const std::int64_t same = CountEqual(Data + Index, room, S, Delta > 0);
        k += same;
        if (same < room || k == Limit || Inside || S != kMTBlank)
            return k;
        return Limit; // the run goes on over the blank beyond the storage
    }

    // How many of the cells from X on in the direction of Shift agree with
    // the cell Shift further, at most Limit.
    std::int64_t SelfAgreeing(std::int64_t X, std::int64_t Shift, std::int64_t Limit) const
    {
        const std::int64_t dir = Shift > 0 ? 1 : -1;
        std::int64_t i = 0;
        while (i < Limit) {
            const std::int64_t a = X + i * dir;
            const std::int64_t b = a + Shift;
            if (dir > 0 ? a >= Size : a < 0)
                return Limit; // both beyond the storage from here on: blank
            if (dir > 0 ? b < 0 : b >= Size) {
                // Both still before the storage: blank up to it.
                i += std::min(dir > 0 ? -b : b - Size + 1, Limit - i);
                continue;
            }
            if (Stored(a) && Stored(b)) {
                const std::int64_t room = std::min(dir > 0 ? Size - b : b + 1, Limit - i);
                const std::int64_t same = CountAgreeing(Data + a, Data + b, room, dir > 0);
                i += same;
                if (same < room)
                    return i;
                continue;
            }
            if (At(a) != At(b))
                return i;
            ++i;
        }
        return Limit;
    }

    // Whether every cell from Index on, up or down, is blank; Bound is the
    // last cell that way that may hold a symbol.
    bool BlankFrom(std::int64_t Index, bool Up, std::int64_t Bound) const
    {
        if (Up) {
            const std::int64_t from = std::max<std::int64_t>(Index, 0);
            const std::int64_t n = std::min(Size, Bound + 1) - from;
            return n <= 0 || CountEqual(Data + from, n, kMTBlank, true) == n;
        }
        const std::int64_t from = std::min(Index, Size - 1);
        const std::int64_t n = from - std::max<std::int64_t>(Bound, 0) + 1;
        return n <= 0 || CountEqual(Data + from, n, kMTBlank, false) == n;
    }

    // Fills Periods repetitions of the D cells of Pattern from Start on, as far as stored.
    void FillRepeated(std::int64_t Start, std::int64_t Periods, const char* Pattern, std::int64_t D)
    {
        const std::int64_t from = std::max<std::int64_t>(Start, 0);
        const std::int64_t to = std::min(Start + Periods * D, Size);
        if (from >= to)
            return;
        char* out = Data + from;
        const std::int64_t length = to - from;
        const std::int64_t phase = (from - Start) % D;
        for (std::int64_t j = 0; j < std::min(length, D); ++j)
            out[j] = Pattern[(phase + j) % D];
        for (std::int64_t done = D; done < length; done *= 2)
            std::memcpy(out + done, out, static_cast<std::size_t>(std::min(done, length - done)));
    }

    void Copy(std::int64_t Start, const char* From, std::int64_t Length)
    {
        const std::int64_t from = std::max<std::int64_t>(Start, 0);
        const std::int64_t to = std::min(Start + Length, Size);
        if (from < to)
            std::memcpy(Data + from, From + (from - Start), static_cast<std::size_t>(to - from));
    }
};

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
    IsEndless = false;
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
    MarkChains();
}

void TMTProcessor::MarkChains()
{
    for (std::size_t r = 2; r < RowState.size(); ++r) {
        const auto offset = static_cast<std::int32_t>(r * static_cast<std::size_t>(Stride));
        for (std::int32_t c = 0; c < Stride; ++c) {
            TEntry& entry = Table[static_cast<std::size_t>(offset + c)];
            if (Executes(entry.Outcome))
                entry.Outcome =
                    IsAccelerated && entry.NextRow == offset && entry.Delta != 0 ? kOutcomeChain : kOutcomeExecute;
        }
    }
}

void TMTProcessor::SetAccelerated(bool On)
{
    IsAccelerated = On;
    MarkChains();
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
    IsEndless = false;
    ProbeGap = kFirstProbeGap;
    NextProbe = kFirstProbeGap;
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
    if (IsEndless) {
        RunEndless(stop);
    } else if (IsAccelerated) {
        if (DirectColumns)
            RunAccelerated<true>(stop);
        else
            RunAccelerated<false>(stop);
    } else if (DirectColumns) {
        RunLoop<true>(stop);
    } else {
        RunLoop<false>(stop);
    }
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
        if (!Executes(entry.Outcome)) {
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

// The next watch is due at a count, not after a number of steps of this
// call, so that runs in short chunks are watched as well.
template <bool Direct> void TMTProcessor::RunAccelerated(std::int64_t Stop)
{
    while (IsRunning && Cycles < Stop) {
        ChainLoop<Direct>(Stop, NextProbe);
        if (!IsRunning || Cycles < NextProbe)
            break;
        const bool repeated = Probe<Direct>(Stop);
        if (IsEndless) {
            RunEndless(Stop);
            return;
        }
        ProbeGap = repeated ? kGapAfterRepeat : std::min(2 * ProbeGap + kGapAfterRepeat, kMaxProbeGap);
        NextProbe = kNoLimit - Cycles < ProbeGap ? kNoLimit : Cycles + ProbeGap;
    }
}

// The plain loop of RunLoop, but a command that keeps its state and moves
// crosses the whole run of its symbol in one go: it writes the same symbol
// into every cell of the run, as its steps would. A run that would write a
// non-blank symbol beyond the storage ends at the storage's end, so that the
// plain step grows it (or raises) as always.
template <bool Direct> void TMTProcessor::ChainLoop(std::int64_t Stop, std::int64_t& Pause)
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
    std::int64_t balance = 0; ///< steps saved by crossing runs, less their cost

    auto commit = [&] {
        tape.Head = head;
        tape.Left = left;
        tape.Right = right;
        Cycles = cycles;
    };

    std::int64_t end = std::min(Stop, Pause);
    while (cycles < end) {
        const bool stored = static_cast<std::uint64_t>(head) < static_cast<std::uint64_t>(size);
        const unsigned char symbol = stored ? static_cast<unsigned char>(cells[head]) : 0;
        const TEntry entry = table[row + (Direct ? symbol : column[symbol])];
        if (entry.Outcome != kOutcomeExecute) {
            if (entry.Outcome != kOutcomeChain) {
                IsRunning = false;
                if (entry.Outcome == kOutcomeUndefinedState)
                    Code = mtUndefinedState;
                else if (entry.Outcome == kOutcomeNoCommand)
                    Code = mtUndefinedConfiguration;
                break;
            }
            const TCells view{cells, size};
            // One look ahead keeps runs of one cell as cheap as a plain step.
            if (static_cast<unsigned char>(view.At(head + entry.Delta)) == symbol) {
                const bool blankWrite = entry.WriteSymbol == kMTBlank;
                const std::int64_t reach = entry.Delta > 0 ? kHeadReach - head : head + kHeadReach;
                const std::int64_t count = view.RunLength(head, entry.Delta, static_cast<char>(symbol), !blankWrite,
                                                          std::max<std::int64_t>(0, std::min(Stop - cycles, reach)));
                if (count > 1) {
                    const std::int64_t first = entry.Delta > 0 ? head : head - count + 1;
                    const std::int64_t last = first + count - 1;
                    const std::int64_t from = std::max<std::int64_t>(first, 0);
                    const std::int64_t to = std::min(last + 1, size);
                    if (from < to)
                        std::memset(cells + from, entry.WriteSymbol, static_cast<std::size_t>(to - from));
                    if (!blankWrite) {
                        left = std::min(left, first);
                        right = std::max(right, last);
                    }
                    head += count * entry.Delta;
                    cycles += count;
                    // A run crossed counts as one step towards the next watch.
                    Pause = kNoLimit - Pause < count - 1 ? kNoLimit : Pause + count - 1;
                    end = std::min(Stop, Pause);
                    balance += count - kChainCost;
                    continue;
                }
            }
            // Mostly short runs (a binary counter's bits): looking ahead costs
            // more than it saves, so step plainly for the rest of the stretch.
            balance += 1 - kChainCost;
            if (balance < -kShortRunAllowance) {
                commit();
                CurrentState = StateOf(row, CurrentState);
                RunLoop<Direct>(end);
                return;
            }
        }
        if (stored) {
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
            // An unobserved tape that grows is watched at once for a stretch
            // that grows it for ever.
            if (IsTapeUnobserved) {
                Pause = std::min(Pause, cycles + 1);
                end = std::min(Stop, Pause);
            }
        }
        head += entry.Delta;
        row = entry.NextRow;
        ++cycles;
    }
    commit();
    CurrentState = StateOf(row, CurrentState);
}

// Steps on plainly from the current configuration, noting the cells read
// (as they were at the start) and the cells given a non-blank symbol. Each
// time the machine is back in the state it started in, with the head moved
// by Shift after Period steps, the stretch repeats exactly if the cells now
// lying where the read ones lay, shifted, hold what those held: the machine
// then does the same again, shifted. It keeps doing so as long as the cells
// ahead repeat with the period of the shift; each repetition leaves the
// first Shift cells of the stretch's result behind it and the last
// repetition the whole result. A stretch that stays put repeats forever.
// With the tape unobserved, the watch grows the storage as a plain step
// would, and a moving stretch that writes non-blank symbols and has only
// blank tape ahead repeats for ever: each repetition finds the cells it reads
// as the one before did, and writes no further beyond the storage than the
// stretch reaches, so it never halts and never raises.
template <bool Direct> bool TMTProcessor::Probe(std::int64_t Stop)
{
    const TEntry* table = Table.data();
    const std::uint16_t* column = SymbolColumn.data();
    TMTTape& tape = MachineTape;
    TCells view{tape.Buffer.data() + tape.Front, tape.Size};
    std::int64_t h0 = tape.Head;
    const std::int64_t t0 = Cycles;
    const std::int32_t row0 = RowOf(CurrentState);
    std::int64_t head = h0;
    std::int64_t left = tape.Left;
    std::int64_t right = tape.Right;
    std::int64_t cycles = Cycles;
    std::int32_t row = row0;

    // Offsets from h0: the cells read, lo..hi, as they were before the watch
    // (index offset + kProbeSteps), and the cells written non-blank, wLo..wHi.
    std::array<char, 2 * kProbeSteps + 1> seen;
    std::array<char, 2 * kProbeSteps + 1> result;
    std::array<std::int32_t, kProbeSteps> rows; ///< the row at each step of the watch
    std::int64_t lo = 0;
    std::int64_t hi = -1;
    std::int64_t wLo = std::numeric_limits<std::int64_t>::max();
    std::int64_t wHi = std::numeric_limits<std::int64_t>::min();
    bool found = false;

    // Shortly after a repetition another one is likely and short: watch briefly.
    const std::int64_t steps = std::min<std::int64_t>(kProbeSteps, 32 + ProbeGap / 4);
    for (std::int64_t i = 0; i < steps && cycles < Stop; ++i) {
        const std::int64_t offset = head - h0;
        bool stored = view.Stored(head);
        const char symbol = stored ? view.Data[head] : kMTBlank;
        const unsigned char code = static_cast<unsigned char>(symbol);
        const TEntry entry = table[row + (Direct ? code : column[code])];
        // Ends of the run are the plain loop's, and so is growth of the
        // storage, but for an unobserved tape, which grows here as a plain
        // step grows it, so that the watch goes on into fresh tape.
        if (!Executes(entry.Outcome))
            break;
        if (!stored && entry.WriteSymbol != kMTBlank) {
            if (!IsTapeUnobserved)
                break;
            tape.Head = head;
            tape.Left = left;
            tape.Right = right;
            Cycles = cycles;
            CurrentState = StateOf(entry.NextRow, CurrentState);
            const std::int64_t origin = tape.Origin;
            tape.WriteAtHead(entry.WriteSymbol);
            h0 += origin - tape.Origin;
            head = tape.Head;
            left = tape.Left;
            right = tape.Right;
            view = TCells{tape.Buffer.data() + tape.Front, tape.Size};
            stored = true;
        }
        rows[static_cast<std::size_t>(i)] = row;
        // A cell read for the first time still holds what it held.
        const bool first = hi < lo || offset < lo || offset > hi;
        if (first) {
            if (hi < lo)
                lo = hi = offset;
            else if (offset < lo)
                lo = offset;
            else
                hi = offset;
            seen[static_cast<std::size_t>(offset + kProbeSteps)] = symbol;
        }
        if (stored) {
            view.Data[head] = entry.WriteSymbol;
            if (entry.WriteSymbol != kMTBlank) {
                left = std::min(left, head);
                right = std::max(right, head);
                wLo = std::min(wLo, offset);
                wHi = std::max(wHi, offset);
            }
        }
        head += entry.Delta;
        row = entry.NextRow;
        ++cycles;
        if (row != row0)
            continue;

        const std::int64_t shift = head - h0;
        bool same = true;
        for (std::int64_t o = lo; o <= hi && same; ++o)
            same = view.At(h0 + shift + o) == seen[static_cast<std::size_t>(o + kProbeSteps)];
        if (!same)
            continue;
        if (IsTapeUnobserved && shift != 0 && wLo <= wHi &&
            (shift > 0 ? view.BlankFrom(h0 + hi + 1, true, right) : view.BlankFrom(h0 + lo - 1, false, left))) {
            IsEndless = true;
            EndlessBase = t0;
            EndlessRows.assign(rows.begin(), rows.begin() + (cycles - t0));
            found = true;
            break;
        }
        const std::int64_t before = cycles;
        const std::int64_t period = cycles - t0;
        std::int64_t n = (Stop - cycles) / period;
        if (shift != 0 && n > 0) {
            const std::int64_t d = shift > 0 ? shift : -shift;
            // Non-blank writes stay in the storage; the head stays in reach.
            if (wLo <= wHi)
                n = std::min(n, shift > 0 ? (view.Size - 1 - (h0 + wHi)) / d : (h0 + wLo) / d);
            n = std::max<std::int64_t>(0, std::min(n, shift > 0 ? (kHeadReach - head) / d : (head + kHeadReach) / d));
            // The first repetition reads cells that were checked just now;
            // each further one needs the next d cells ahead to repeat the last d.
            if (n > 1) {
                const std::int64_t ahead = shift > 0 ? h0 + hi + 1 : h0 + lo - 1;
                n = std::min(n, 1 + view.SelfAgreeing(ahead, shift, (n - 1) * d) / d);
            }
            if (n > 0) {
                const std::int64_t length = hi - lo + 1;
                for (std::int64_t o = 0; o < length; ++o)
                    result[static_cast<std::size_t>(o)] = view.At(h0 + lo + o);
                if (shift > 0) {
                    view.FillRepeated(h0 + lo + d, n - 1, result.data(), d);
                    view.Copy(h0 + lo + n * d, result.data(), length);
                    if (wLo <= wHi)
                        right = std::max(right, h0 + wHi + n * d);
                } else {
                    view.FillRepeated(h0 + hi - n * d + 1, n - 1, result.data() + length - d, d);
                    view.Copy(h0 + lo - n * d, result.data(), length);
                    if (wLo <= wHi)
                        left = std::min(left, h0 + wLo - n * d);
                }
                head += n * shift;
            }
        }
        cycles += n * period;
        // Repeating a few times is not worth watching again soon for.
        found = cycles - before >= kProbeSteps;
        break;
    }
    tape.Head = head;
    tape.Left = left;
    tape.Right = right;
    Cycles = cycles;
    CurrentState = StateOf(row, CurrentState);
    return found;
}

void TMTProcessor::RunEndless(std::int64_t Stop)
{
    Cycles = std::max(Cycles, Stop);
    const auto period = static_cast<std::int64_t>(EndlessRows.size());
    CurrentState = StateOf(EndlessRows[static_cast<std::size_t>((Cycles - EndlessBase) % period)], CurrentState);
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
    if (IsEndless) {
        RunEndless(Cycles + 1);
        return true;
    }
    if (CurrentState != 0) {
        const TEntry& entry = Table[static_cast<std::size_t>(RowOf(CurrentState)) +
                                    SymbolColumn[static_cast<unsigned char>(MachineTape.ReadAtHead())]];
        if (Executes(entry.Outcome)) {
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

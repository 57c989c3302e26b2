#pragma once

// The Turing machine: a tape of one-byte symbols unbounded both ways and a
// processor that runs a program of (state, symbol) -> (symbol, move, state)
// commands. Code 0 is the blank symbol; state 1 starts a program and state 0
// halts it. All texts are Windows-1251.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nerrik {

/// The blank symbol as the machine stores it; texts and views show it as "a".
inline constexpr char kMTBlank = '\0';

/// Moves of a command; any value other than left and right stays.
enum : std::int32_t { mtMoveLeft = 0, mtMoveRight = 1, mtMoveStay = 2 };

/// One command: in `State`, reading `ReadSymbol`, write `WriteSymbol`, move, go to `NextState`.
struct TMTCommand {
    std::int32_t State = 0;
    std::int32_t NextState = 0; ///< 0 halts
    char ReadSymbol = kMTBlank;
    char WriteSymbol = kMTBlank;
    std::int32_t Move = mtMoveStay;
};

using TMTProgram = std::vector<TMTCommand>;
using TMTSymbols = std::vector<char>;
using TMTStates = std::vector<std::int32_t>;
/// One entry per symbol, each with one cell text per state.
using TMTOperators = std::vector<std::vector<std::string>>;

/// Result codes of `TMTProcessor::ErrorCode`; no other code is ever set.
enum : std::int32_t {
    mtSuccess = 0,
    mtNoCommands = 1,
    mtNoStartState = 11,
    mtUndefinedState = 12,
    mtUndefinedConfiguration = 13,
    mtCycleLimitExceeded = 14,
};

/// The text of a result code ("Неизвестная ошибка" for any other code).
std::string MTErrorText(std::int32_t Code);

/// The message of the tape's one exception.
std::string MTTapeErrorText();

/// Non-blank writes may reach at most this many cells beyond either end of the storage.
inline constexpr std::int64_t kMTTapeReach = 16384;

/// The tape. Positions are signed 32-bit; position 0 is where a new or
/// cleared tape puts its head. The stored cells form a run of N cells that
/// only grows (1024 at a time on the right, twice that on the left), kept in
/// a buffer that grows by doubling so a long run does not copy it repeatedly.
/// The bounds enclose every non-blank cell and are always ordered.
class TMTTape {
public:
    TMTTape();

    std::int32_t HeadPosition() const;
    /// Places the head and fits the bounds to the non-blank cells and the head.
    void SetHeadPosition(std::int32_t Position);
    std::int32_t LeftBound() const;
    std::int32_t RightBound() const;

    /// The symbol at a position; blank outside the stored cells.
    char Read(std::int32_t Position) const;
    /// Stores a symbol, growing the storage for a non-blank one beyond it.
    /// Throws EMTException, changing nothing, when that lies more than
    /// kMTTapeReach cells beyond the storage.
    void Write(std::int32_t Position, char Symbol);
    char ReadAtHead() const;
    void WriteAtHead(char Symbol);
    void MoveLeft();
    void MoveRight();

    /// Blanks every stored cell and puts the head and both bounds at 0; the storage keeps its size.
    void Clear();

    /// N, the number of stored cells.
    std::int64_t StorageSize() const { return Size; }
    /// The position of the first stored cell.
    std::int64_t StorageOrigin() const { return Origin; }
    /// The stored cells, the first at `StorageOrigin()`.
    std::string_view StoredCells() const { return {Buffer.data() + Front, static_cast<std::size_t>(Size)}; }

private:
    friend class TMTProcessor;

    char Cell(std::int64_t Index) const;
    void WriteIndex(std::int64_t Index, char Symbol);
    void GrowFront(std::int64_t Count);
    void GrowBack(std::int64_t Count);
    /// First index in [From, To) holding a non-blank cell, else To.
    std::int64_t ScanUp(std::int64_t From, std::int64_t To) const;
    /// Last index in (To, From] holding a non-blank cell, else To.
    std::int64_t ScanDown(std::int64_t From, std::int64_t To) const;

    // Storage indexes (0 = first stored cell) are 64-bit so that a head that
    // wandered the whole 32-bit range cannot overflow them.
    std::int64_t Head = 0;
    std::int64_t Origin = 0; ///< position of storage index 0
    std::int64_t Left = 0;
    std::int64_t Right = 0;
    std::int64_t Size = 0;  ///< N
    std::int64_t Front = 0; ///< Buffer index of storage index 0; the rest of Buffer is blank
    std::vector<char> Buffer;
};

/// The machine. A program is resolved at load into a (state, symbol) table
/// of the first matching command, so a step costs one table read whatever
/// the program's length. Results are codes; only the tape throws.
///
/// Accelerated (the default), `Run` skips repetitive work in closed form: a
/// command that keeps its state and moves crosses a whole run of the symbol it
/// reads at once, and a stretch of steps that leaves the machine in the same
/// state with the tape around the head repeating, shifted or not, is repeated
/// as often as the tape ahead, the storage and the budget allow. Everything
/// observable after a call (cells, storage, bounds, head, state, count, code)
/// is what the plain step-by-step machine gives; whatever a shortcut cannot
/// vouch for (growth of the storage, the tape's exception, the end of the
/// budget) is left to plain steps.
///
/// With the tape unobserved (`SetTapeUnobserved`, for checks that read only
/// the count and the code of a run that fails), a stretch that repeats into
/// blank tape for ever while writing non-blank symbols is taken as what it
/// is: a machine that never halts and never raises, since each repetition
/// writes within the stretch's reach of the storage's end. Such a run goes
/// straight to the end of every budget from then on, with the count, state,
/// code and running flag of the plain machine; the tape is left as it was
/// then and is not exact until the next run starts.
class TMTProcessor {
public:
    TMTProcessor();

    /// Ends any run and takes the program; false (code 1) when it is empty.
    /// The tape and the state are left alone.
    bool LoadProgram(TMTProgram Commands);

    /// Runs from the current configuration (starting in Q1 when idle).
    /// CycleLimit 0: no limit; MaxSteps 0: no bound for this call. Returns
    /// with `Running()` still true when the step budget ran out. True when
    /// `ErrorCode()` is 0.
    bool Run(std::int64_t CycleLimit, std::int64_t MaxSteps);

    /// One tracing step. From idle it only enters Q1 and executes nothing;
    /// it ends the run in the call that enters Q0. True when `ErrorCode()` is 0.
    bool Step();

    /// Ends the run; state, cycle count and tape keep their values.
    void Stop() { IsRunning = false; }

    /// Switches the shortcuts of `Run` on (the default) or off, for comparison.
    void SetAccelerated(bool On);
    bool Accelerated() const { return IsAccelerated; }

    /// Lets accelerated runs leave the tape inexact behind a stretch that
    /// provably repeats for ever (see above); off by default.
    void SetTapeUnobserved(bool On) { IsTapeUnobserved = On; }

    std::string ErrorText() const { return MTErrorText(Code); }

    std::int32_t State() const { return CurrentState; }
    std::int64_t CycleCount() const { return Cycles; }
    std::int32_t ErrorCode() const { return Code; }
    bool Running() const { return IsRunning; }
    TMTTape& Tape() { return MachineTape; }
    const TMTTape& Tape() const { return MachineTape; }
    const TMTProgram& Commands() const { return Program; }
    std::int32_t CommandCount() const { return static_cast<std::int32_t>(Program.size()); }

private:
    /// What a state does on a symbol: the command's effect folded in, or an outcome.
    struct TEntry {
        std::int32_t NextRow; ///< offset in Table of the next state's row
        char WriteSymbol;
        std::int8_t Delta; ///< head movement
        std::uint8_t Outcome;
    };

    /// Enters Q1 when idle; false (code 11) when the program has no Q1.
    bool Start();
    /// Offset in Table of the row of a state.
    std::int32_t RowOf(std::int32_t State) const;
    /// The state of the row at an offset; `Current` for the row of states unknown to the program.
    std::int32_t StateOf(std::int32_t Row, std::int32_t Current) const;
    void BuildTable();
    /// Marks the commands that cross runs of their symbol when accelerated.
    void MarkChains();
    template <bool Direct> void RunLoop(std::int64_t Stop);
    template <bool Direct> void RunAccelerated(std::int64_t Stop);
    /// Plain steps and runs crossed at once, up to `Stop`, `Pause` or the end
    /// of the run; a run crossed moves `Pause` on as if it were one step.
    template <bool Direct> void ChainLoop(std::int64_t Stop, std::int64_t& Pause);
    /// Steps on for a while watching for a repeating stretch, and repeats it
    /// when found; true when one was found.
    template <bool Direct> bool Probe(std::int64_t Stop);
    /// Takes a run known to repeat for ever to `Stop`: the count, and the
    /// state the repeating stretch is in there.
    void RunEndless(std::int64_t Stop);

    TMTTape MachineTape;
    TMTProgram Program;
    std::int32_t CurrentState = 0;
    std::int64_t Cycles = 0;
    std::int32_t Code = mtSuccess;
    bool IsRunning = false;
    bool IsAccelerated = true;
    std::int64_t ProbeGap = 0;  ///< plain steps from one watch for a repetition to the next
    std::int64_t NextProbe = 0; ///< the count at which the next watch is due
    bool IsTapeUnobserved = false;
    // A run that repeats for ever: the rows of its stretch, the first at count EndlessBase.
    bool IsEndless = false;
    std::int64_t EndlessBase = 0;
    std::vector<std::int32_t> EndlessRows;

    // Resolved program: Table[row + column of the symbol] for each state's
    // row. A column per symbol code, or, for programs so large that such rows
    // would take too much memory, a column per symbol the program reads.
    bool HasStartState = false;
    bool DirectColumns = true;
    std::int32_t Stride = 256;
    std::vector<std::uint16_t> SymbolColumn;
    std::vector<TEntry> Table;
    std::vector<std::int32_t> RowState;                           ///< by row index
    std::vector<std::pair<std::int32_t, std::int32_t>> StateRows; ///< (state, offset), sorted
};

} // namespace nerrik

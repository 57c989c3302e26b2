#pragma once

// Runs one random Turing machine on a random tape through the plain and the
// accelerated processor side by side, call by call (runs under random cycle
// limits and step budgets, traced steps, restarts), and compares everything
// a caller can observe after each call. The bytes of Input decide it all;
// past their end they read as 0. Shared by the differential test and its
// fuzz target.

#include "base/uErrors.h"
#include "turing/uMT.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace nerrik::mtdiff {

class TBytes {
public:
    explicit TBytes(std::string_view Input) : Input(Input) {}

    std::uint32_t Byte() { return Next < Input.size() ? static_cast<unsigned char>(Input[Next++]) : 0; }
    /// A number below Bound (at least 1).
    std::uint32_t Below(std::uint32_t Bound)
    {
        std::uint32_t value = Byte();
        if (Bound > 256)
            value = value << 8 | Byte();
        if (Bound > 65536)
            value = value << 8 | Byte();
        return value % Bound;
    }

private:
    std::string_view Input;
    std::size_t Next = 0;
};

/// What a caller that does not look at the tape can observe of a processor after a call.
inline std::string ObserveRun(const TMTProcessor& P, bool Returned, bool Raised)
{
    std::ostringstream out;
    out << "returned " << Returned << " raised " << Raised << " code " << P.ErrorCode() << " state " << P.State()
        << " cycles " << P.CycleCount() << " running " << P.Running();
    return out.str();
}

/// What a caller can observe of a processor after a call.
inline std::string Observe(const TMTProcessor& P, bool Returned, bool Raised)
{
    const TMTTape& tape = P.Tape();
    std::ostringstream out;
    out << ObserveRun(P, Returned, Raised) << " head " << tape.HeadPosition() << " bounds "
        << tape.LeftBound() << ".." << tape.RightBound() << " storage " << tape.StorageOrigin() << "+"
        << tape.StorageSize() << " cells " << std::hash<std::string_view>{}(tape.StoredCells());
    return out.str();
}

/// The program: up to 6 states over up to 3 symbols; some configurations
/// undefined, some commands halting or leading to a state without commands.
inline TMTProgram RandomProgram(TBytes& In)
{
    static constexpr char kSymbols[] = {kMTBlank, '1', 'X'};
    const std::uint32_t states = 1 + In.Below(6);
    const std::uint32_t symbols = 1 + In.Below(3);
    // How often a configuration is undefined or halts: from never to often.
    const std::uint32_t holes = In.Below(4);
    TMTProgram program;
    for (std::uint32_t q = 1; q <= states; ++q)
        for (std::uint32_t s = 0; s < symbols; ++s) {
            if (holes != 0 && In.Below(16) < holes)
                continue;
            TMTCommand c;
            c.State = static_cast<std::int32_t>(q);
            c.ReadSymbol = kSymbols[s];
            c.WriteSymbol = kSymbols[In.Below(symbols)];
            const std::uint32_t move = In.Below(16);
            c.Move = move < 7 ? mtMoveLeft : move < 14 ? mtMoveRight : mtMoveStay;
            const std::uint32_t next = In.Below(64);
            c.NextState = next == 0 && holes != 0 ? 0 : next == 1 ? 7 : static_cast<std::int32_t>(1 + next % states);
            program.push_back(c);
        }
    // Now and then so many states that the table keeps a column per symbol read.
    if (In.Below(16) == 0)
        for (std::int32_t q = 0; q < 4500; ++q)
            program.push_back({1000 + q, 1000 + q, '1', 'X', mtMoveRight});
    return program;
}

/// Prepares both tapes alike: blank, a random stretch, or a long run of a
/// short repeating pattern, with the head somewhere on it or far beyond.
inline void PrepareTapes(TBytes& In, TMTTape& A, TMTTape& B)
{
    static constexpr char kSymbols[] = {kMTBlank, '1', 'X'};
    const std::uint32_t shape = In.Below(4);
    std::int32_t from = static_cast<std::int32_t>(In.Below(4096)) - 2048;
    std::string cells;
    if (shape == 1) {
        cells.resize(In.Below(64));
        for (char& c : cells)
            c = kSymbols[In.Below(3)];
    } else if (shape >= 2) {
        std::string pattern(1 + In.Below(4), kMTBlank);
        for (char& c : pattern)
            c = kSymbols[In.Below(3)];
        const std::uint32_t length = In.Below(6000);
        for (std::uint32_t i = 0; i < length; ++i)
            cells.push_back(pattern[i % pattern.size()]);
        // A few odd cells inside the pattern.
        for (std::uint32_t k = In.Below(4); k > 0 && !cells.empty(); --k)
            cells[In.Below(static_cast<std::uint32_t>(cells.size()))] = kSymbols[In.Below(3)];
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        A.Write(from + static_cast<std::int32_t>(i), cells[i]);
        B.Write(from + static_cast<std::int32_t>(i), cells[i]);
    }
    const std::uint32_t where = In.Below(8);
    // Now and then far beyond the storage, where writing raises.
    const std::int32_t head = where == 0 ? static_cast<std::int32_t>(In.Below(40000)) - 20000
                              : where == 1
                                  ? from + static_cast<std::int32_t>(cells.size())
                                  : from + static_cast<std::int32_t>(In.Below(1 + std::uint32_t(cells.size())));
    A.SetHeadPosition(head);
    B.SetHeadPosition(head);
}

/// Runs one case; gives the first difference, or nothing when there is none.
/// Every call is bounded, so the case stays short. A third processor runs
/// with its tape unobserved and is compared on all but the tape; whenever it
/// is idle it takes the plain machine's tape, which a new run starts on.
inline std::string RunCase(std::string_view Input)
{
    TBytes in(Input);
    TMTProcessor plain;
    TMTProcessor fast;
    TMTProcessor unobserved;
    plain.SetAccelerated(false);
    unobserved.SetTapeUnobserved(true);
    const TMTProgram program = RandomProgram(in);
    plain.LoadProgram(program);
    fast.LoadProgram(program);
    unobserved.LoadProgram(program);
    PrepareTapes(in, plain.Tape(), fast.Tape());
    static constexpr std::int64_t kLimits[] = {1, 2, 7, 100, 1000, 5000, 20000, 150000};
    const std::uint32_t calls = 1 + in.Below(8);
    for (std::uint32_t call = 0; call < calls; ++call) {
        const std::uint32_t kind = in.Below(8);
        std::int64_t limit = kLimits[in.Below(8)] + in.Below(3) - 1;
        std::int64_t budget = in.Below(4) == 0 ? 0 : 1 + in.Below(in.Below(2) == 0 ? 10 : 20000);
        if (limit == 0 && budget == 0)
            budget = 1000;
        for (TMTProcessor* p : {&plain, &fast, &unobserved})
            if (kind == 7)
                p->Stop();
        if (!unobserved.Running())
            unobserved.Tape() = plain.Tape();
        bool plainRaised = false;
        bool fastRaised = false;
        bool unobservedRaised = false;
        bool plainReturned = false;
        bool fastReturned = false;
        bool unobservedReturned = false;
        try {
            plainReturned = kind == 6 ? plain.Step() : plain.Run(limit, budget);
        } catch (const EMTException&) {
            plainRaised = true;
        }
        try {
            fastReturned = kind == 6 ? fast.Step() : fast.Run(limit, budget);
        } catch (const EMTException&) {
            fastRaised = true;
        }
        try {
            unobservedReturned = kind == 6 ? unobserved.Step() : unobserved.Run(limit, budget);
        } catch (const EMTException&) {
            unobservedRaised = true;
        }
        const std::string a = Observe(plain, plainReturned, plainRaised);
        const std::string b = Observe(fast, fastReturned, fastRaised);
        const std::string c = ObserveRun(unobserved, unobservedReturned, unobservedRaised);
        if (a != b || plain.Tape().StoredCells() != fast.Tape().StoredCells() ||
            ObserveRun(plain, plainReturned, plainRaised) != c) {
            std::ostringstream out;
            out << "call " << call << (kind == 6 ? " Step()" : " Run(") << limit << ", " << budget << ")\n plain: " << a
                << "\n fast:  " << b << "\n unobserved: " << c;
            return out.str();
        }
    }
    return {};
}

} // namespace nerrik::mtdiff

#pragma once

// Loop summaries of the register machine. At the head of a loop the run asks
// how many whole rounds the loop is sure to make the same way from the state
// it holds, and their effect, and skips them at once; everything after is left
// to the command-by-command run, so every observable effect stays exact.
//
// A round is followed symbolically: each register is an affine function of the
// round's number, and a loop met inside it is closed the same way one level
// down. A round counts as sure when it comes back to the head with every
// register moved by a constant, no comparison on its way changes its outcome,
// and no increment meets the largest value. Only whole rounds inside the
// budget are skipped, so a run still stops exactly at its budget, its cycle
// limit or the overflowing command.

#include <array>
#include <cstdint>
#include <vector>

namespace nerrik::mnr {

/// Operations of the run loop. A register absent from the table reads as 0, so
/// reads of absent registers are folded into the operation; a write to one
/// leaves the loop to append it (opWrite).
enum TOp : std::uint8_t {
    opZ,    // v[A] := 0
    opS,    // v[A] := v[A] + 1
    opT,    // v[B] := v[A]
    opJ,    // v[A] = v[B]: jump
    opJZ,   // v[A] = 0: jump
    opGoto, // jump
    opWrite,
    opExit, // IP := Target, the run ends
    opLoop, // an armed loop head: try a summary, then Base
};

/// A command as the run loop executes it. A and B are table slots; Target is
/// an index into the code, or for an exit entry the IP it leaves.
struct TCode {
    std::uint8_t Op;   // as dispatched
    std::uint8_t Base; // the command's own operation, never opLoop
    std::int32_t A;
    std::int32_t B;
    std::int32_t Target;
};

/// The summariser, with its working memory kept between calls.
class TLoopSummary {
public:
    TLoopSummary();

    /// Rounds of the loop whose head is the code entry Head, from the values
    /// in Values (the register table). Budget is the number of commands the run
    /// may still execute. Applies the effect of the rounds to Values and gives
    /// the number of commands they take, at most Budget; 0 when no whole round
    /// is sure. IsHead marks the code entries that loops come back to.
    /// TryLonger: where the rounds end at the loop's exit, also try longer
    /// rounds made of those and the way back to the same head.
    std::int64_t Skip(const TCode* Code, const std::uint8_t* IsHead, std::int32_t Head, std::int64_t* Values,
                      std::int32_t ValueCount, std::int64_t Budget, bool TryLonger);

    /// The steps the last Skip spent on its analysis.
    std::int32_t Steps() const { return FSteps; }
    /// Whether the last Skip tried longer rounds, and whether they skipped more.
    bool LongerTried() const { return FLongerTried; }
    bool LongerHelped() const { return FLongerHelped; }

private:
    static constexpr int kDepth = 4;        // loops nested in one summary, the summarised one included
    static constexpr int kLocals = 32;      // registers one summary may touch
    static constexpr int kHeads = 8;        // loop heads met in one round
    static constexpr int kConstraints = 32; // increments bounded in one round
    static constexpr int kPending = 16;     // comparisons on two parameters in one round
    static constexpr int kSteps = 4096;     // the analysis' own budget

    // C + K[0]*i0 + ... + K[kDepth-1]*i(kDepth-1); C and K within 0..2^63-1.
    struct TAffine {
        std::int64_t C;
        std::array<std::int64_t, kDepth> K;
    };
    // An increment's operand, which must stay below the largest value over the
    // ranges of the parameters; Pos is its place in the round.
    struct TConstraint {
        TAffine V;
        std::int32_t Pos;
    };
    // A comparison C + Km*im + Kj*j = 0 of this level's parameter j and an
    // outer one im, at place Pos: it holds on a line of pairs, so it rules out
    // the values of im whose j on that line falls within this loop's rounds.
    struct TPending {
        std::int64_t C;
        std::int64_t Km;
        std::int64_t Kj;
        int M;
        std::int32_t Pos;
    };
    // One round being followed, at one level of nesting.
    struct TLevel {
        TAffine* State;
        TAffine* ExitState;
        TAffine* Snaps;
        std::array<std::int32_t, kHeads> SnapHead;
        std::array<std::int8_t, kHeads> SnapUnrolls;
        std::array<bool, kHeads> SnapClosed;
        std::int32_t SnapCount;
        std::int64_t Cycles;
        std::int32_t Pos;
        // The first comparison that leaves the round's way: in which round
        // (of this level's parameter), where, and the state there.
        bool HasExit;
        std::int64_t ExitT;
        std::int32_t ExitPos;
        std::int32_t ExitTarget;
        std::int64_t ExitCycles;
        // Per outer parameter: the first value at which something inside
        // behaves otherwise.
        std::array<std::int64_t, kDepth> Differs;
        std::array<TConstraint, kConstraints> Cons;
        std::int32_t ConsCount;
        std::array<TPending, kPending> Pending;
        std::int32_t PendingCount;
    };

    int Local(std::int32_t Slot);
    // Rounds planned: the registers' values after them, the commands they take
    // (0 for none), and whether the loop's exit bounds them.
    struct TPlan {
        std::int32_t Count;
        std::array<std::int32_t, kLocals> Slot;
        std::array<std::int64_t, kLocals> Value;
        std::int64_t Commands;
        bool ExitBound;
    };

    // Plans the rounds from the head (Laps 2: rounds through the head as an
    // inner loop of a longer round).
    void Plan(std::int32_t Head, int Laps, std::int64_t Budget, TPlan& Out);
    void ClearLocals();
    bool Walk(int Level, std::int32_t Head, int Params, int Laps);
    // -1: failed; 0: the inner loop is not steady yet, go on through it; 1:
    // closed, Target is where the round goes on.
    int Close(int Level, int Snap, int Params, std::int32_t& Target);
    bool Increment(TLevel& L, TAffine& V);
    bool AddConstraint(TLevel& L, const TAffine& V);
    void RecordExit(TLevel& L, std::int64_t T, std::int32_t Target);
    void Reset(TLevel& L);

    const TCode* FCode = nullptr;
    const std::uint8_t* FIsHead = nullptr;
    const std::int64_t* FValues = nullptr;
    std::int32_t FSteps = 0;

    std::vector<TAffine> FArena;
    std::array<TLevel, kDepth + 1> FLevels;
    std::vector<std::int32_t> FLocalOf; // table slot -> local index, -1
    std::array<std::int32_t, kLocals> FSlot;
    std::array<TAffine, kLocals> FInit; // each local's value before the round
    std::array<std::int64_t, kLocals> FDelta;
    std::int32_t FLocalCount = 0;
    std::array<TPlan, 2> FPlans;
    bool FLongerTried = false;
    bool FLongerHelped = false;
};

} // namespace nerrik::mnr

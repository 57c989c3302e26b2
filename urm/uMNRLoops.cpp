#include "urm/uMNRLoops.h"

#include <algorithm>
#include <limits>

namespace nerrik::mnr {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kNever = kMax;

} // namespace

TLoopSummary::TLoopSummary() : FArena(size_t(kDepth + 1) * (kHeads + 2) * kLocals)
{
    for (int level = 0; level <= kDepth; ++level) {
        TAffine* rows = FArena.data() + size_t(level) * (kHeads + 2) * kLocals;
        FLevels[size_t(level)].State = rows;
        FLevels[size_t(level)].ExitState = rows + kLocals;
        FLevels[size_t(level)].Snaps = rows + 2 * kLocals;
    }
}

int TLoopSummary::Local(std::int32_t Slot)
{
    std::int32_t& local = FLocalOf[size_t(Slot)];
    if (local >= 0)
        return local;
    if (FLocalCount == kLocals)
        return -1;
    local = FLocalCount++;
    // Untouched so far, so every state held anywhere has the value it starts with.
    const TAffine start{FValues[Slot], {}};
    FSlot[size_t(local)] = Slot;
    FInit[size_t(local)] = start;
    FDelta[size_t(local)] = 0;
    for (size_t row = 0; row < FArena.size(); row += kLocals)
        FArena[row + size_t(local)] = start;
    return local;
}

void TLoopSummary::Reset(TLevel& L)
{
    L.SnapCount = 0;
    L.Cycles = 0;
    L.Pos = 0;
    L.HasExit = false;
    L.Differs.fill(kNever);
    L.ConsCount = 0;
    L.PendingCount = 0;
}

bool TLoopSummary::AddConstraint(TLevel& L, const TAffine& V)
{
    // One bound per shape: the largest operand with the earliest place.
    for (std::int32_t q = 0; q < L.ConsCount; ++q) {
        TConstraint& c = L.Cons[size_t(q)];
        if (c.V.K == V.K) {
            c.V.C = std::max(c.V.C, V.C);
            return true;
        }
    }
    if (L.ConsCount == kConstraints)
        return false;
    L.Cons[size_t(L.ConsCount++)] = TConstraint{V, L.Pos};
    return true;
}

bool TLoopSummary::Increment(TLevel& L, TAffine& V)
{
    if (V.C == kMax)
        return false;
    const bool constant = std::all_of(V.K.begin(), V.K.end(), [](std::int64_t k) { return k == 0; });
    if (!constant && !AddConstraint(L, V))
        return false;
    ++V.C;
    return true;
}

void TLoopSummary::RecordExit(TLevel& L, std::int64_t T, std::int32_t Target)
{
    // Places only grow along a round, so the first exit of a round stays.
    if (L.HasExit && L.ExitT <= T)
        return;
    L.HasExit = true;
    L.ExitT = T;
    L.ExitPos = L.Pos;
    L.ExitTarget = Target;
    L.ExitCycles = L.Cycles + 1;
    std::copy_n(L.State, FLocalCount, L.ExitState);
}

bool TLoopSummary::Walk(int Level, std::int32_t Head, int Params, int Laps)
{
    TLevel& L = FLevels[size_t(Level)];
    Reset(L);
    if (Laps > 1) {
        // The rounds through the head are an inner loop of a longer round:
        // the first return closes them.
        L.SnapHead[0] = Head;
        L.SnapUnrolls[0] = 0;
        L.SnapClosed[0] = false;
        L.SnapCount = 1;
        std::copy_n(L.State, FLocalCount, L.Snaps);
    }
    std::int32_t pc = Head;
    for (;;) {
        if (++FSteps > kSteps)
            return false;
        if (L.Pos > 0 && FIsHead[pc]) {
            if (pc == Head && (Laps == 1 || L.SnapClosed[0]))
                return true;
            int snap = -1;
            for (int s = 0; s < L.SnapCount; ++s)
                if (L.SnapHead[size_t(s)] == pc)
                    snap = s;
            if (snap < 0) {
                if (L.SnapCount == kHeads)
                    return false;
                snap = L.SnapCount++;
                L.SnapHead[size_t(snap)] = pc;
                L.SnapUnrolls[size_t(snap)] = 0;
                L.SnapClosed[size_t(snap)] = false;
                std::copy_n(L.State, FLocalCount, L.Snaps + size_t(snap) * kLocals);
            } else {
                // Back at an inner head: the loop there is closed in one step.
                if (L.SnapClosed[size_t(snap)])
                    return false;
                std::int32_t target = 0;
                const int closed = Close(Level, snap, Params, target);
                if (closed < 0)
                    return false;
                if (closed > 0) {
                    pc = target;
                    ++L.Pos;
                    continue;
                }
            }
        }
        const TCode& c = FCode[pc];
        switch (c.Base) {
        case opZ: {
            const int a = Local(c.A);
            if (a < 0)
                return false;
            L.State[a] = TAffine{};
            ++pc;
            break;
        }
        case opS: {
            const int a = Local(c.A);
            if (a < 0 || !Increment(L, L.State[a]))
                return false;
            ++pc;
            break;
        }
        case opT: {
            const int a = Local(c.A);
            const int b = Local(c.B);
            if (a < 0 || b < 0)
                return false;
            L.State[b] = L.State[a];
            ++pc;
            break;
        }
        case opJ:
        case opJZ: {
            if (c.Target == pc + 1) {
                ++pc;
                break;
            }
            const int a = Local(c.A);
            const int b = c.Base == opJ ? Local(c.B) : 0;
            if (a < 0 || b < 0)
                return false;
            TAffine diff = L.State[a];
            if (c.Base == opJ) {
                diff.C -= L.State[b].C;
                for (int m = 0; m < kDepth; ++m)
                    diff.K[size_t(m)] -= L.State[b].K[size_t(m)];
            }
            int param = -1;
            int other = -1;
            for (int m = 0; m < kDepth; ++m) {
                if (diff.K[size_t(m)] == 0)
                    continue;
                if (other >= 0)
                    return false;
                (param < 0 ? param : other) = m;
            }
            if (param < 0) {
                pc = diff.C == 0 ? c.Target : pc + 1;
                break;
            }
            if (other >= 0) {
                // On this level's parameter and one outer one: settled when
                // this level closes and its rounds are known.
                if (other != Params - 1 || L.PendingCount == kPending)
                    return false;
                L.Pending[size_t(L.PendingCount++)] =
                    TPending{diff.C, diff.K[size_t(param)], diff.K[size_t(other)], param, L.Pos};
                ++pc;
                break;
            }
            // The two sides meet for one value of the parameter at most; every
            // other round goes on as unequal.
            const std::int64_t k = diff.K[size_t(param)];
            if (diff.C % k == 0 && -(diff.C / k) >= 0) {
                const std::int64_t t = -(diff.C / k);
                if (param == Params - 1)
                    RecordExit(L, t, c.Target);
                else
                    L.Differs[size_t(param)] = std::min(L.Differs[size_t(param)], t);
            }
            ++pc;
            break;
        }
        case opGoto:
            pc = c.Target;
            break;
        default:
            return false; // leaves the program or writes a register not in the table
        }
        ++L.Cycles;
        ++L.Pos;
    }
}

int TLoopSummary::Close(int Level, int Snap, int Params, std::int32_t& Target)
{
    TLevel& L = FLevels[size_t(Level)];
    if (Params >= kDepth)
        return -1;
    TAffine* before = L.Snaps + size_t(Snap) * kLocals;
    const auto unroll = [&] {
        // Not steady yet (a copy chain still filling, say): one more round by
        // hand, then try again from there.
        if (++L.SnapUnrolls[size_t(Snap)] > 2)
            return -1;
        std::copy_n(L.State, FLocalCount, before);
        return 0;
    };

    const std::int32_t count = FLocalCount;
    std::array<std::int64_t, kLocals> delta{};
    for (std::int32_t l = 0; l < count; ++l) {
        delta[size_t(l)] = L.State[l].C - before[l].C;
        if (delta[size_t(l)] < 0 || L.State[l].K != before[l].K)
            return unroll();
    }

    // Every round of the inner loop, by its number j.
    TLevel& I = FLevels[size_t(Level) + 1];
    for (std::int32_t l = 0; l < count; ++l) {
        I.State[l] = L.State[l];
        I.State[l].K[size_t(Params)] = delta[size_t(l)];
    }
    if (!Walk(Level + 1, L.SnapHead[size_t(Snap)], Params + 1, 1))
        return -1;
    for (std::int32_t l = 0; l < FLocalCount; ++l) {
        TAffine want = L.State[l];
        if (__builtin_add_overflow(want.C, delta[size_t(l)], &want.C))
            return unroll();
        want.K[size_t(Params)] = delta[size_t(l)];
        if (I.State[l].C != want.C || I.State[l].K != want.K)
            return unroll();
    }

    // It leaves in round t at its first exit; nothing inside may behave
    // otherwise up to there.
    if (!I.HasExit)
        return -1;
    const std::int64_t t = I.ExitT;
    if (I.Differs[size_t(Params)] <= t)
        return -1;
    for (std::int32_t q = 0; q < I.PendingCount; ++q) {
        // The values of im for which the line meets a j of the rounds run:
        // between its points at j = 0 and j = last, rounded outwards.
        const TPending& e = I.Pending[size_t(q)];
        const std::int64_t last = e.Pos < I.ExitPos ? t : t - 1;
        if (last < 0)
            continue;
        __int128 first = -__int128(e.C);
        __int128 final = -(__int128(e.C) + __int128(e.Kj) * last);
        __int128 den = e.Km;
        if (den < 0) {
            first = -first;
            final = -final;
            den = -den;
        }
        const __int128 low = std::min(first, final);
        if (std::max(first, final) < 0)
            continue;
        const __int128 from = low <= 0 ? 0 : (low + den - 1) / den;
        if (from < kNever)
            I.Differs[size_t(e.M)] = std::min(I.Differs[size_t(e.M)], std::int64_t(from));
    }
    // Room is left for the commands the walk may still count after it.
    const __int128 cycles = __int128(t) * I.Cycles + I.ExitCycles + L.Cycles;
    if (cycles > kMax - kSteps)
        return -1;
    for (std::int32_t q = 0; q < I.ConsCount; ++q) {
        const TConstraint& c = I.Cons[size_t(q)];
        const std::int64_t last = c.Pos < I.ExitPos ? t : t - 1;
        if (last < 0)
            continue;
        const __int128 top = __int128(c.V.C) + __int128(c.V.K[size_t(Params)]) * last;
        if (top > kMax - 1)
            return -1;
        TAffine v = c.V;
        v.C = std::int64_t(top);
        v.K[size_t(Params)] = 0;
        if (std::any_of(v.K.begin(), v.K.end(), [](std::int64_t k) { return k != 0; }) && !AddConstraint(L, v))
            return -1;
    }
    for (int m = 0; m < Params; ++m)
        L.Differs[size_t(m)] = std::min(L.Differs[size_t(m)], I.Differs[size_t(m)]);
    for (std::int32_t l = 0; l < FLocalCount; ++l) {
        const TAffine& e = I.ExitState[l];
        const __int128 value = __int128(e.C) + __int128(e.K[size_t(Params)]) * t;
        if (value > kMax)
            return -1;
        L.State[l] = e;
        L.State[l].C = std::int64_t(value);
        L.State[l].K[size_t(Params)] = 0;
    }
    L.Cycles = std::int64_t(cycles);
    L.SnapClosed[size_t(Snap)] = true;
    Target = I.ExitTarget;
    return 1;
}

std::int64_t TLoopSummary::Skip(const TCode* Code, const std::uint8_t* IsHead, std::int32_t Head, std::int64_t* Values,
                                std::int32_t ValueCount, std::int64_t Budget, bool TryLonger)
{
    FSteps = 0;
    if (Budget < 2)
        return 0;
    FCode = Code;
    FIsHead = IsHead;
    FValues = Values;
    if (FLocalOf.size() < size_t(ValueCount))
        FLocalOf.resize(size_t(ValueCount), -1);

    // Rounds that come back to the head; where they end soon, rounds made of
    // a run of those and the way back to the head (a shared head).
    Plan(Head, 1, Budget, FPlans[0]);
    const TPlan* best = &FPlans[0];
    FLongerTried = false;
    FLongerHelped = false;
    if (TryLonger && (FPlans[0].Commands == 0 || FPlans[0].ExitBound)) {
        FLongerTried = true;
        Plan(Head, 2, Budget, FPlans[1]);
        if (FPlans[1].Commands > FPlans[0].Commands) {
            best = &FPlans[1];
            FLongerHelped = true;
        }
    }
    ClearLocals();
    for (std::int32_t l = 0; l < best->Count; ++l)
        Values[best->Slot[size_t(l)]] = best->Value[size_t(l)];
    return best->Commands;
}

void TLoopSummary::ClearLocals()
{
    for (std::int32_t l = 0; l < FLocalCount; ++l)
        FLocalOf[size_t(FSlot[size_t(l)])] = -1;
    FLocalCount = 0;
}

void TLoopSummary::Plan(std::int32_t Head, int Laps, std::int64_t Budget, TPlan& Out)
{
    ClearLocals();
    Out.Count = 0;
    Out.Commands = 0;
    Out.ExitBound = false;
    // One round from the values as they are gives each register's step.
    TLevel& L = FLevels[0];
    if (!Walk(0, Head, 0, Laps))
        return;
    for (std::int32_t l = 0; l < FLocalCount; ++l) {
        FDelta[size_t(l)] = L.State[l].C - FInit[size_t(l)].C;
        if (FDelta[size_t(l)] < 0)
            return;
    }
    // Round i for any i: it must come back one step further on.
    for (std::int32_t l = 0; l < FLocalCount; ++l) {
        FInit[size_t(l)].K[0] = FDelta[size_t(l)];
        L.State[l] = FInit[size_t(l)];
    }
    if (!Walk(0, Head, 1, Laps))
        return;
    for (std::int32_t l = 0; l < FLocalCount; ++l) {
        const TAffine& end = L.State[l];
        std::int64_t want = 0;
        if (__builtin_add_overflow(FInit[size_t(l)].C, FDelta[size_t(l)], &want) || end.C != want ||
            end.K[0] != FDelta[size_t(l)])
            return;
    }

    const std::int64_t round = L.Cycles;
    std::int64_t rounds = Budget / round;
    bool exitBound = false;
    if (L.HasExit && L.ExitT < rounds) {
        rounds = L.ExitT;
        exitBound = true;
    }
    rounds = std::min(rounds, L.Differs[0]);
    for (std::int32_t q = 0; q < L.ConsCount; ++q) {
        const TAffine& v = L.Cons[size_t(q)].V;
        if (v.C > kMax - 1)
            return;
        if (v.K[0] > 0)
            rounds = std::min(rounds, (kMax - 1 - v.C) / v.K[0] + 1);
    }
    if (rounds <= 0)
        return;
    for (std::int32_t l = 0; l < FLocalCount; ++l) {
        const __int128 value = __int128(FInit[size_t(l)].C) + __int128(FDelta[size_t(l)]) * rounds;
        if (value > kMax)
            return;
        Out.Slot[size_t(l)] = FSlot[size_t(l)];
        Out.Value[size_t(l)] = std::int64_t(value);
    }
    Out.Count = FLocalCount;
    Out.Commands = rounds * round;
    Out.ExitBound = exitBound;
}

} // namespace nerrik::mnr

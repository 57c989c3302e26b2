/*
 * Fixes the behaviour of a Turing machine's tape and of the processor that runs programs on it.
 * The tape tests cover how storage grows, which writes raise and how the bounds follow writes and
 * the head. The processor tests cover error codes, limits, budgets and tracing, with a simple
 * scanning machine as a second opinion on command lookup. The remaining groups hold accelerated
 * runs against the plain machine or against counted results, with the tape kept exactly or left
 * unobserved. Loading a program leaves the tape alone, so the tape can be prepared before or after
 * it.
 */
#include "turing/uMT.h"

#include "base/uErrors.h"
#include "base/uText.h"
#include "fuzz/mtDifferential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>

namespace nerrik {
namespace {

// Takes the parts in the order a command is read, while the struct has the next state second. A
// read or write of 0 is the blank; move 0 goes left, 1 goes right, and other values stay.
TMTCommand Cmd(std::int32_t state, char read, char write, std::int32_t move, std::int32_t next)
{
    return {state, next, read, write, move};
}

// Shows the cells between the bounds, with the blank as a. The bounds can reach out to the head,
// so a blank tape gives a single a and not an empty string.
std::string TapeText(const TMTTape& tape)
{
    std::string text;
    for (std::int32_t p = tape.LeftBound(); p <= tape.RightBound(); ++p)
        text += tape.Read(p) == kMTBlank ? 'a' : tape.Read(p);
    return text;
}

// ---------------------------------------------------------------- tape

TEST(MTTape, NewTapeIsBlankWithHeadAndBoundsAtZero)
{
    TMTTape tape;
    EXPECT_EQ(tape.HeadPosition(), 0);
    EXPECT_EQ(tape.LeftBound(), 0);
    EXPECT_EQ(tape.RightBound(), 0);
    EXPECT_EQ(tape.StorageSize(), 1024);
    // Storage covers -512 to 511. Reading outside it gives the blank and does not grow it, so any
    // position can be read.
    for (const std::int32_t p : {INT32_MIN, -513, -512, 0, 511, 512, INT32_MAX})
        EXPECT_EQ(tape.Read(p), kMTBlank) << p;
}

// Position 511 + 1025 is in the second started 1024, so the right end grows by 2048 to 3072. On
// the left, -513 already adds 2048, and -512 - 1025 adds 4096 to reach 5120.
TEST(MTTape, GrowthSteps)
{
    struct Case {
        std::int32_t position;
        std::int64_t size;
    };
    // Right: 1024 per started 1024 beyond the end; left: twice that.
    for (const Case c : {Case{511, 1024}, Case{-512, 1024}, Case{512, 2048}, Case{511 + 1024, 2048},
                         Case{511 + 1025, 3072}, Case{-513, 3072}, Case{-512 - 1024, 3072}, Case{-512 - 1025, 5120},
                         Case{511 + 16384, 17408}, Case{-512 - 16384, 33792}}) {
        TMTTape tape;
        tape.Write(c.position, 'X');
        EXPECT_EQ(tape.StorageSize(), c.size) << c.position;
        EXPECT_EQ(tape.Read(c.position), 'X') << c.position;
    }
}

TEST(MTTape, GrowingInFrontKeepsEveryPosition)
{
    TMTTape tape;
    tape.Write(511, 'R');
    tape.Write(-512, 'L');
    tape.Write(5, 'M');
    // This is the first write in front of the storage. The cells already stored move inside it, so
    // an offset left unadjusted would show up in the reads below.
    tape.Write(-513, 'F');
    EXPECT_EQ(tape.StorageSize(), 3072);
    EXPECT_EQ(tape.Read(511), 'R');
    EXPECT_EQ(tape.Read(-512), 'L');
    EXPECT_EQ(tape.Read(5), 'M');
    EXPECT_EQ(tape.Read(-513), 'F');
    EXPECT_EQ(tape.HeadPosition(), 0);
    EXPECT_EQ(tape.LeftBound(), -513);
    EXPECT_EQ(tape.RightBound(), 511);
    // Many growths at both ends in turn keep the cells too.
    for (std::int32_t k = 1; k <= 40; ++k) {
        tape.Write(511 + 1500 * k, char('0' + k % 10));
        tape.Write(-513 - 1500 * k, char('0' + k % 10));
    }
    for (std::int32_t k = 1; k <= 40; ++k) {
        EXPECT_EQ(tape.Read(511 + 1500 * k), char('0' + k % 10));
        EXPECT_EQ(tape.Read(-513 - 1500 * k), char('0' + k % 10));
    }
    EXPECT_EQ(tape.Read(511), 'R');
    EXPECT_EQ(tape.Read(-513), 'F');
    EXPECT_EQ(tape.LeftBound(), -513 - 1500 * 40);
    EXPECT_EQ(tape.RightBound(), 511 + 1500 * 40);
}

TEST(MTTape, WritesTooFarBeyondTheStorageRaiseAndChangeNothing)
{
    // The first two positions are one cell beyond the reach of 16384; the extreme ones would also
    // overflow a distance worked out in 32 bits.
    for (const std::int32_t position : {511 + 16385, -512 - 16385, INT32_MAX, INT32_MIN}) {
        TMTTape tape;
        tape.Write(3, 'X');
        try {
            tape.Write(position, 'Y');
            ADD_FAILURE() << position;
        } catch (const EMTException& e) {
            EXPECT_EQ(e.what(), "Обращение к несуществующей позиции ленты"_cp);
        }
        // The check for reach has to come before any change: after the exception the size and
        // bounds are those from before the write.
        EXPECT_EQ(tape.StorageSize(), 1024);
        EXPECT_EQ(tape.LeftBound(), 0);
        EXPECT_EQ(tape.RightBound(), 3);
        EXPECT_EQ(tape.Read(position), kMTBlank);
        // A blank there never raises and stores nothing.
        tape.Write(position, kMTBlank);
        EXPECT_EQ(tape.StorageSize(), 1024);
    }
}

TEST(MTTape, LimitIsMeasuredFromTheStorageEnd)
{
    TMTTape tape;
    tape.Write(511 + 16384, '1'); // the storage now ends there
    // The write above added exactly 16 times 1024 cells, so the end is at 511 + 16384 and another
    // 16384 can be reached from there. A distant cell can thus be written in several steps, but
    // not in one.
    tape.Write(511 + 2 * 16384, '2');
    EXPECT_EQ(tape.Read(511 + 2 * 16384), '2');
    // This is 16385 cells past the present end, one too many, and as the failed write changes
    // nothing, the write after it still fits exactly.
    EXPECT_THROW(tape.Write(511 + 3 * 16384 + 1, '3'), EMTException);
    tape.Write(511 + 3 * 16384, '3');
}

TEST(MTTape, BoundsFollowWritesAndHead)
{
    TMTTape tape;
    tape.Write(3, 'X');
    // The head at 0 counts as part of the used range, so the left bound stays there although the
    // only symbol is at 3.
    EXPECT_EQ(tape.LeftBound(), 0);
    EXPECT_EQ(tape.RightBound(), 3);
    tape.Write(3, kMTBlank);
    EXPECT_EQ(tape.LeftBound(), 0);
    EXPECT_EQ(tape.RightBound(), 0);

    tape.Write(3, 'X');
    // Setting the head fits both bounds again to the symbols and the new head: 3 to 10 here, then
    // -2 to 3.
    tape.SetHeadPosition(10);
    EXPECT_EQ(tape.LeftBound(), 3);
    EXPECT_EQ(tape.RightBound(), 10);
    tape.SetHeadPosition(-2);
    EXPECT_EQ(tape.LeftBound(), -2);
    EXPECT_EQ(tape.RightBound(), 3);

    // Moving the head touches neither bounds nor storage.
    for (int i = 0; i < 5000; ++i)
        tape.MoveRight();
    // From -2, 5000 moves lead to 4998. The bounds still show the last fit, so they need not
    // contain the head during a run.
    EXPECT_EQ(tape.HeadPosition(), 4998);
    EXPECT_EQ(tape.LeftBound(), -2);
    EXPECT_EQ(tape.RightBound(), 3);
    EXPECT_EQ(tape.StorageSize(), 1024);
    tape.MoveLeft();
    EXPECT_EQ(tape.HeadPosition(), 4997);
}

TEST(MTTape, HeadFarAwayFitsTheBoundsAtOnce)
{
    TMTTape tape;
    tape.Write(2, 'X');
    // A fit that walked cell by cell from the head to the symbol would need two billion steps
    // here.
    tape.SetHeadPosition(2000000000);
    EXPECT_EQ(tape.LeftBound(), 2);
    EXPECT_EQ(tape.RightBound(), 2000000000);
    tape.SetHeadPosition(-2000000000);
    EXPECT_EQ(tape.LeftBound(), -2000000000);
    EXPECT_EQ(tape.RightBound(), 2);
    // With the last symbol gone, both bounds fall back to the head, however far away it is.
    tape.Write(2, kMTBlank);
    EXPECT_EQ(tape.LeftBound(), -2000000000);
    EXPECT_EQ(tape.RightBound(), -2000000000);
}

// Shrinking each bound by itself towards the head could leave the left one to the right of the
// other, since the head has moved out of the bounds. Both have to end on the head.
TEST(MTTape, BlankingTheLastSymbolWithTheHeadBeyondKeepsBoundsOrdered)
{
    struct Case {
        std::int32_t head;
    };
    for (const Case c : {Case{10}, Case{-5}}) {
        TMTTape tape;
        tape.Write(3, 'X');
        tape.SetHeadPosition(3);
        ASSERT_EQ(tape.LeftBound(), 3);
        ASSERT_EQ(tape.RightBound(), 3);
        // The head is moved step by step because SetHeadPosition would fit the bounds again and
        // remove the situation under test.
        while (tape.HeadPosition() < c.head)
            tape.MoveRight();
        while (tape.HeadPosition() > c.head)
            tape.MoveLeft();
        tape.Write(3, kMTBlank);
        EXPECT_EQ(tape.LeftBound(), c.head);
        EXPECT_EQ(tape.RightBound(), c.head);
        EXPECT_EQ(tape.Read(3), kMTBlank);
    }
}

TEST(MTTape, BlankAtABoundShrinksOverBlanksToTheNextSymbol)
{
    TMTTape tape;
    for (const std::int32_t p : {-4, -2, 2, 4})
        tape.Write(p, 'X');
    // The bound passes over the blank at -3 as well and stops at the X at -2.
    tape.Write(-4, kMTBlank);
    EXPECT_EQ(tape.LeftBound(), -2);
    tape.Write(4, kMTBlank);
    EXPECT_EQ(tape.RightBound(), 2);
    tape.Write(0, kMTBlank); // inside: no change
    EXPECT_EQ(TapeText(tape), "XaaaX");
}

TEST(MTTape, ClearKeepsTheGrownStorage)
{
    TMTTape tape;
    tape.Write(1500, 'X');
    tape.Write(-700, 'Y');
    tape.SetHeadPosition(42);
    const std::int64_t size = tape.StorageSize();
    // X at 1500 adds 1024 cells on the right, and Y at -700 adds 2048 on the left, twice the step.
    ASSERT_EQ(size, 1024 + 2048 + 1024);
    tape.Clear();
    EXPECT_EQ(tape.StorageSize(), size);
    EXPECT_EQ(tape.HeadPosition(), 0);
    EXPECT_EQ(tape.LeftBound(), 0);
    EXPECT_EQ(tape.RightBound(), 0);
    EXPECT_EQ(tape.Read(1500), kMTBlank);
    EXPECT_EQ(tape.Read(-700), kMTBlank);
    // Stored positions are now -size/2 .. size/2 - 1, and the limit counts from there.
    tape.Write(std::int32_t(size / 2 - 1 + 16384), 'Z');
    EXPECT_EQ(tape.StorageSize(), size + 16384);
    tape.Clear();
    // The 20480 cells now start at -10240, and the write is 16385 in front of them, one too far.
    EXPECT_THROW(tape.Write(std::int32_t(-(size + 16384) / 2 - 16385), 'Z'), EMTException);
}

// ---------------------------------------------------------------- processor

TEST(MTProcessor, ErrorTexts)
{
    const std::pair<std::int32_t, std::string> cases[] = {
        {0, "Операция выполнена успешно"_cp},
        {1, "В программе нет ни одной команды"_cp},
        {11, "Отсутствует состояние Q1"_cp},
        {12, "Переход в недопустимое состояние"_cp},
        {13, "Переход в недопустимую конфигурацию"_cp},
        {14, "Нерациональное решение или зацикливание"_cp},
        {2, "Неизвестная ошибка"_cp},
        {-1, "Неизвестная ошибка"_cp},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(MTErrorText(code), text) << code;
}

TEST(MTProcessor, NewProcessor)
{
    TMTProcessor p;
    EXPECT_EQ(p.State(), 0);
    EXPECT_EQ(p.CycleCount(), 0);
    EXPECT_EQ(p.ErrorCode(), 0);
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.CommandCount(), 0);
    EXPECT_EQ(p.ErrorText(), "Операция выполнена успешно"_cp);
}

// Run and Step report the missing commands themselves, so a caller that ignores the result of
// LoadProgram still gets the error.
TEST(MTProcessor, EmptyProgram)
{
    TMTProcessor p;
    EXPECT_FALSE(p.LoadProgram({}));
    EXPECT_EQ(p.ErrorCode(), mtNoCommands);
    EXPECT_FALSE(p.Run(0, 0));
    EXPECT_EQ(p.ErrorCode(), mtNoCommands);
    EXPECT_FALSE(p.Step());
    EXPECT_EQ(p.ErrorCode(), mtNoCommands);
    EXPECT_EQ(p.ErrorText(), "В программе нет ни одной команды"_cp);
}

TEST(MTProcessor, RunResults)
{
    struct Case {
        const char* name;
        TMTProgram program;
        std::int64_t limit;
        bool ok;
        std::int32_t code;
        std::int64_t cycles;
        std::int32_t state;
        std::string tape;
    };
    // A limit of 0 means none. The count is compared with the limit after every command and before
    // Q0 is noticed, so a machine that halts with command 2 under a limit of 1 has still failed. A
    // missing state or configuration is found when the next command is looked up, so the command
    // leading there is counted and its write stays on the tape.
    const Case cases[] = {
        {"never halts", {Cmd(1, 0, '1', 1, 1)}, 5000, false, 14, 5001, 1, std::string(5001, '1')},
        {"no Q1", {Cmd(2, 0, '1', 1, 0), Cmd(2, '1', '1', 1, 0)}, 0, false, 11, 0, 0, "a"},
        {"state without commands", {Cmd(1, 0, 'X', 1, 2)}, 0, false, 12, 1, 2, "X"},
        {"configuration without command", {Cmd(1, 0, 'X', 1, 2), Cmd(2, '1', '1', 1, 0)}, 0, false, 13, 1, 2, "X"},
        {"first matching command wins",
         {Cmd(1, 0, 'A', 1, 0), Cmd(1, 0, 'B', 1, 0), Cmd(1, 0, 'C', 0, 0)},
         0,
         true,
         0,
         1,
         0,
         "A"},
        {"stay keeps the head", {Cmd(1, 0, 'S', 2, 2), Cmd(2, 'S', 'T', 7, 0)}, 0, true, 0, 2, 0, "T"},
        {"left", {Cmd(1, 0, 'X', 0, 2), Cmd(2, 0, 'Y', 0, 0)}, 0, true, 0, 2, 0, "YX"},
        {"limit reached exactly", {Cmd(1, 0, '1', 1, 2), Cmd(2, 0, '2', 1, 0)}, 2, true, 0, 2, 0, "12"},
        {"one over the limit, entering Q0", {Cmd(1, 0, '1', 1, 2), Cmd(2, 0, '2', 1, 0)}, 1, false, 14, 2, 0, "12"},
        {"commands of Q0 never run", {Cmd(0, 0, 'Z', 1, 1), Cmd(1, 0, '1', 1, 0)}, 0, true, 0, 1, 0, "1"},
    };
    for (const auto& c : cases) {
        TMTProcessor p;
        ASSERT_TRUE(p.LoadProgram(c.program)) << c.name;
        EXPECT_EQ(p.Run(c.limit, 0), c.ok) << c.name;
        EXPECT_EQ(p.ErrorCode(), c.code) << c.name;
        EXPECT_EQ(p.CycleCount(), c.cycles) << c.name;
        EXPECT_EQ(p.State(), c.state) << c.name;
        EXPECT_FALSE(p.Running()) << c.name;
        EXPECT_EQ(TapeText(p.Tape()), c.tape) << c.name;
    }
}

TEST(MTProcessor, NeverHaltingMachineLeavesItsOnes)
{
    TMTProcessor p;
    p.LoadProgram({Cmd(1, 0, '1', 1, 1)});
    EXPECT_FALSE(p.Run(5000, 0));
    EXPECT_EQ(p.ErrorCode(), mtCycleLimitExceeded);
    EXPECT_EQ(p.ErrorText(), "Нерациональное решение или зацикливание"_cp);
    EXPECT_EQ(p.Tape().LeftBound(), 0);
    // The 5001 commands wrote positions 0 to 5000. The move after the last write leaves the right
    // bound one short of the head.
    EXPECT_EQ(p.Tape().RightBound(), 5000);
    EXPECT_EQ(p.Tape().HeadPosition(), 5001);
    EXPECT_EQ(p.Tape().Read(5000), '1');
    EXPECT_EQ(p.Tape().Read(5001), kMTBlank);
}

TEST(MTProcessor, RunsOnTheTapeAsPrepared)
{
    // Unary increment: skip the ones, append one more.
    TMTProcessor p;
    p.LoadProgram({Cmd(1, '1', '1', 1, 1), Cmd(1, 0, '1', 2, 0)});
    for (std::int32_t i = 0; i < 3; ++i)
        p.Tape().Write(10 + i, '1');
    p.Tape().SetHeadPosition(10);
    EXPECT_TRUE(p.Run(0, 0));
    EXPECT_EQ(p.CycleCount(), 4);
    EXPECT_EQ(TapeText(p.Tape()), "1111");
    // SetHeadPosition(10) drew the left bound up to the first 1, so the blanks from 0 to 9 are
    // outside.
    EXPECT_EQ(p.Tape().LeftBound(), 10);
    EXPECT_EQ(p.Tape().HeadPosition(), 13);
    // A second run starts afresh in Q1 on the tape as it is.
    EXPECT_TRUE(p.Run(0, 0));
    // The head was left on the 1 just added, so this run passes that one and writes the next.
    EXPECT_EQ(p.CycleCount(), 2);
    EXPECT_EQ(TapeText(p.Tape()), "11111");
}

TEST(MTProcessor, RunInChunksAndMixWithSteps)
{
    TMTProcessor p;
    p.LoadProgram({Cmd(1, 0, '1', 1, 1)});
    // The second argument is a budget for this call. When it runs out, Run returns true and the
    // processor keeps running, so the next Run or Step goes on from there with the same count.
    EXPECT_TRUE(p.Run(0, 1000));
    EXPECT_TRUE(p.Running());
    EXPECT_EQ(p.CycleCount(), 1000);
    EXPECT_TRUE(p.Run(0, 1000));
    EXPECT_EQ(p.CycleCount(), 2000);
    EXPECT_TRUE(p.Step());
    EXPECT_EQ(p.CycleCount(), 2001);
    EXPECT_TRUE(p.Running());
    // A limit below the count so far stops after one more command.
    EXPECT_FALSE(p.Run(5, 0));
    EXPECT_EQ(p.CycleCount(), 2002);
    EXPECT_EQ(p.ErrorCode(), mtCycleLimitExceeded);
    EXPECT_EQ(p.Tape().RightBound(), 2001);
}

// The limit and the count belong to the run, not to the call: 10 commands and then the other 91
// add up to 101.
TEST(MTProcessor, UnboundedCallContinuesAPausedRun)
{
    TMTProcessor p;
    p.LoadProgram({Cmd(1, '1', '1', 1, 1), Cmd(1, 0, '1', 2, 0)});
    for (std::int32_t i = 0; i < 100; ++i)
        p.Tape().Write(i, '1');
    EXPECT_TRUE(p.Run(0, 10));
    EXPECT_TRUE(p.Running());
    EXPECT_TRUE(p.Run(0, 0));
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.CycleCount(), 101);
}

// A budget that ends with the command entering Q0 leaves the run open. The next call stops it
// without executing or counting anything, so callers have to loop on Running and not on the state.
TEST(MTProcessor, BudgetEndingInQ0IsNoticedByTheNextCall)
{
    TMTProcessor p;
    p.LoadProgram({Cmd(1, 0, '1', 1, 2), Cmd(2, 0, '2', 1, 0)});
    EXPECT_TRUE(p.Run(0, 2));
    EXPECT_TRUE(p.Running());
    EXPECT_EQ(p.State(), 0);
    EXPECT_TRUE(p.Run(0, 2));
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.CycleCount(), 2);
}

TEST(MTProcessor, Tracing)
{
    TMTProcessor p;
    p.LoadProgram({Cmd(1, 0, '1', 1, 0)});
    // The first Step of a run just enters Q1; no command is executed and nothing is counted until
    // the second.
    EXPECT_TRUE(p.Step());
    EXPECT_EQ(p.State(), 1);
    EXPECT_EQ(p.CycleCount(), 0);
    EXPECT_TRUE(p.Running());
    EXPECT_EQ(p.Tape().Read(0), kMTBlank);
    EXPECT_TRUE(p.Step());
    // Unlike a used-up budget, a Step that enters Q0 ends the run in the same call.
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.State(), 0);
    EXPECT_EQ(p.CycleCount(), 1);
    EXPECT_EQ(p.Tape().Read(0), '1');
    EXPECT_EQ(p.Tape().HeadPosition(), 1);

    // Errors while tracing.
    p.LoadProgram({Cmd(2, 0, '1', 1, 0)});
    EXPECT_FALSE(p.Step());
    EXPECT_EQ(p.ErrorCode(), mtNoStartState);
    EXPECT_FALSE(p.Running());
    p.Tape().SetHeadPosition(0);
    p.LoadProgram({Cmd(1, '1', 'X', 1, 3), Cmd(3, '2', '2', 1, 0)});
    EXPECT_TRUE(p.Step());
    EXPECT_TRUE(p.Step()); // reads the "1" left at position 0
    EXPECT_EQ(p.State(), 3);
    // Q3 has a command, but for 2 and not for the blank under the head, so this is a configuration
    // error and not a state error.
    EXPECT_FALSE(p.Step());
    EXPECT_EQ(p.ErrorCode(), mtUndefinedConfiguration);
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.CycleCount(), 1);
}

TEST(MTProcessor, StopAndReloadEndTheRun)
{
    TMTProcessor p;
    p.LoadProgram({Cmd(1, 0, '1', 1, 2), Cmd(2, 0, '1', 1, 1)});
    p.Run(0, 3);
    p.Stop();
    EXPECT_FALSE(p.Running());
    // Stopping keeps state and count for inspection; the next Run does not resume but begins again
    // in Q1.
    EXPECT_EQ(p.State(), 2);
    EXPECT_EQ(p.CycleCount(), 3);
    p.Run(0, 3);
    EXPECT_TRUE(p.Running());
    EXPECT_EQ(p.CycleCount(), 3); // a new run started in Q1
    EXPECT_TRUE(p.LoadProgram({Cmd(1, 0, '1', 1, 0)}));
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.CycleCount(), 0);
    // Loading resets the count but not the state, which is still the Q2 in which the second run
    // paused. The tape stays too: two runs of three ones fill 0 to 5.
    EXPECT_EQ(p.State(), 2);
    EXPECT_EQ(p.Tape().RightBound(), 5);
}

TEST(MTProcessor, TapeExceptionLeavesTheRunMidCommand)
{
    for (const bool tracing : {false, true}) {
        TMTProcessor p;
        p.LoadProgram({Cmd(1, 0, 'X', 1, 0)});
        // The head is 20000 cells past the storage, more than the 16384 one write can add, so the
        // first write raises.
        p.Tape().SetHeadPosition(511 + 20000);
        if (tracing)
            p.Step();
        EXPECT_THROW(tracing ? p.Step() : p.Run(0, 0), EMTException);
        // The state is already the next one, while move and count are not done: a command sets the
        // state, writes, moves and then counts. Since the run is not ended either, the processor
        // still reports that it is running.
        EXPECT_EQ(p.State(), 0);
        EXPECT_EQ(p.CycleCount(), 0);
        EXPECT_TRUE(p.Running());
        EXPECT_EQ(p.Tape().HeadPosition(), 511 + 20000);
    }
}

TEST(MTProcessor, ProgramsWithThousandsOfStates)
{
    // Past some thousand states the table keeps a column per symbol read
    // instead of per symbol code; the results stay the same.
    struct Case {
        std::int32_t states;
        std::int32_t last; // what the last state does on a blank
        std::int32_t code;
        std::int64_t cycles;
    };
    // Each state writes a letter and passes on, so n states take n commands. With 9999 the last
    // one still runs and leads to a missing state; with -1 it has no command for the blank, so the
    // run ends one command earlier, at 5999.
    for (const Case c :
         {Case{100, 0, 0, 100}, Case{6000, 0, 0, 6000}, Case{6000, 9999, 12, 6000}, Case{6000, -1, 13, 5999}}) {
        TMTProgram program;
        for (std::int32_t q = 1; q < c.states; ++q) {
            // No # is on the tape, so these commands do not run; they give every state a second
            // symbol to look up.
            program.push_back(Cmd(q, '#', '#', 2, q));
            program.push_back(Cmd(q, 0, char('A' + q % 26), 1, q + 1));
        }
        program.push_back(c.last < 0 ? Cmd(c.states, '#', '#', 1, 0) : Cmd(c.states, 0, '!', 1, c.last));
        TMTProcessor p;
        p.LoadProgram(program);
        EXPECT_EQ(p.Run(0, 0), c.code == 0) << c.states;
        EXPECT_EQ(p.ErrorCode(), c.code) << c.states;
        EXPECT_EQ(p.CycleCount(), c.cycles) << c.states;
        EXPECT_EQ(p.State(), c.code == 0 ? 0 : c.code == 12 ? 9999 : c.states) << c.states;
        EXPECT_EQ(p.Tape().Read(0), 'B');
        // Q1 writes B at 0, so the state before the last writes its letter at the number of states
        // minus 2.
        EXPECT_EQ(p.Tape().Read(c.states - 2), char('A' + (c.states - 1) % 26));
    }
}

// The command lookup as a plain scan of the list, to compare the resolved
// table against.
struct ScanMachine {
    TMTProgram program;
    TMTTape tape;
    std::int32_t state = 1;
    std::int64_t cycles = 0;
    std::int32_t code = 0;

    // Needs a program that has commands for Q1, as it does not test for that itself. It runs until
    // it halts or fails, and the outcome is left in the fields.
    void Run(std::int64_t limit)
    {
        for (;;) {
            if (state == 0)
                return;
            const char s = tape.ReadAtHead();
            const TMTCommand* found = nullptr;
            // Tells the two lookup errors apart: 13 if the state has some command but none for
            // this symbol, 12 if it has none at all.
            bool stateKnown = false;
            for (const auto& c : program) {
                if (c.State != state)
                    continue;
                stateKnown = true;
                if (c.ReadSymbol == s) {
                    found = &c;
                    break;
                }
            }
            if (!found) {
                code = stateKnown ? 13 : 12;
                return;
            }
            // State, write, move, count: the same order as in the processor, so that a run cut by
            // the limit leaves equal state, tape and count.
            state = found->NextState;
            tape.WriteAtHead(found->WriteSymbol);
            if (found->Move == 0)
                tape.MoveLeft();
            else if (found->Move == 1)
                tape.MoveRight();
            if (++cycles > limit) {
                code = 14;
                return;
            }
        }
    }
};

TEST(MTProcessor, ResolvedTableMatchesTheScanOnRandomPrograms)
{
    // The seed is fixed, so a round number in a failure message leads back to the same program and
    // tape.
    std::mt19937 random(12345);
    // The last symbol is above 127 and negative where char is signed, so a table index taken from
    // it without a cast would be out of range.
    const char symbols[] = {kMTBlank, '1', 'X', '\xC0'};
    for (int round = 0; round < 400; ++round) {
        TMTProgram program;
        // Commands exist for Q1 to Q4, but the next state goes from 0 to 5. That gives halts
        // through Q0 and missing states through Q5, and repeated pairs test that the first command
        // wins.
        const int count = 1 + int(random() % 14);
        for (int i = 0; i < count; ++i)
            program.push_back(Cmd(1 + std::int32_t(random() % 4), symbols[random() % 4], symbols[random() % 4],
                                  std::int32_t(random() % 4), std::int32_t(random() % 6)));
        // The last rounds make the table large enough to drop its per-code columns.
        if (round >= 370)
            for (std::int32_t q = 0; q < 4500; ++q)
                program.push_back(Cmd(1000 + q, '1', '1', 1, 1));
        ScanMachine scan;
        scan.program = program;
        TMTProcessor p;
        p.LoadProgram(program);
        for (std::int32_t i = 0; i < 6; ++i) {
            const char s = symbols[random() % 4];
            scan.tape.Write(i, s);
            p.Tape().Write(i, s);
        }
        // Without Q1 the processor does not start, so the scan is skipped and its expected code
        // set by hand.
        const bool hasQ1 = std::any_of(program.begin(), program.end(), [](const auto& c) { return c.State == 1; });
        const std::int64_t limit = 1 + std::int64_t(random() % 300);
        if (hasQ1)
            scan.Run(limit);
        else
            scan.code = 11;
        // Run in small chunks, as the interpreter window does.
        while (p.Run(limit, 7) && p.Running()) {
        }
        ASSERT_EQ(p.ErrorCode(), scan.code) << round;
        ASSERT_EQ(p.CycleCount(), scan.cycles) << round;
        // When nothing was started, the scan still has its initial state 1 and the processor 0, so
        // the states are not compared.
        if (hasQ1) {
            ASSERT_EQ(p.State(), scan.state) << round;
        }
        ASSERT_EQ(p.Tape().HeadPosition(), scan.tape.HeadPosition()) << round;
        ASSERT_EQ(p.Tape().LeftBound(), scan.tape.LeftBound()) << round;
        ASSERT_EQ(p.Tape().RightBound(), scan.tape.RightBound()) << round;
        ASSERT_EQ(TapeText(p.Tape()), TapeText(scan.tape)) << round;
    }
}

// ---------------------------------------------------------------- acceleration

TEST(MTAccelerated, MatchesThePlainMachineCallByCall)
{
    std::mt19937 random(2026);
    for (int round = 0; round < 3000; ++round) {
        // The bytes are the whole description of a case, handed to the same function as in the
        // fuzz code. An empty result means that no difference was found.
        std::string input(256, '\0');
        for (char& c : input)
            c = static_cast<char>(random());
        const std::string difference = mtdiff::RunCase(input);
        ASSERT_TRUE(difference.empty()) << "round " << round << ": " << difference;
    }
}

/// Runs a program on a tape through the plain and the accelerated machine
/// and expects the same of both; gives the accelerated one.
std::unique_ptr<TMTProcessor> RunBoth(const TMTProgram& program, const std::string& cells, std::int32_t head,
                                      std::int64_t limit)
{
    // Both processors get the program, the cells with a for the blank, and the head in the same
    // way; acceleration is switched off in one of them.
    auto fast = std::make_unique<TMTProcessor>();
    TMTProcessor plain;
    plain.SetAccelerated(false);
    for (TMTProcessor* p : {fast.get(), &plain}) {
        p->LoadProgram(program);
        for (std::size_t i = 0; i < cells.size(); ++i)
            p->Tape().Write(std::int32_t(i), cells[i] == 'a' ? kMTBlank : cells[i]);
        p->Tape().SetHeadPosition(head);
        p->Run(limit, 0);
    }
    EXPECT_EQ(mtdiff::Observe(*fast, true, false), mtdiff::Observe(plain, true, false));
    // Comparing the stored cells as well makes the storage grow alike in both, not just hold the
    // same symbols.
    EXPECT_EQ(fast->Tape().StoredCells(), plain.Tape().StoredCells());
    return fast;
}

TEST(MTAccelerated, ProgramsStudentsWrite)
{
    const TMTProgram addition = {Cmd(1, '1', '1', 1, 1), Cmd(1, 0, '1', 1, 2), Cmd(2, '1', '1', 1, 2),
                                 Cmd(2, 0, 0, 0, 3), Cmd(3, '1', 0, 2, 0)};
    // Marks a one, walks to the end of the copy and adds a one there, walks
    // back to the mark and restores it; halts at the gap.
    const TMTProgram copy = {Cmd(1, '1', 'X', 1, 2), Cmd(1, 0, 0, 2, 0),    Cmd(2, '1', '1', 1, 2), Cmd(2, 0, 0, 1, 3),
                             Cmd(3, '1', '1', 1, 3), Cmd(3, 0, '1', 0, 4),  Cmd(4, '1', '1', 0, 4), Cmd(4, 0, 0, 0, 5),
                             Cmd(5, '1', '1', 0, 5), Cmd(5, 'X', '1', 1, 1)};
    struct Case {
        const char* name;
        const TMTProgram* program;
        std::string cells;
        std::int64_t cycles;
        std::string written;
    };
    // Addition passes 3000 ones, fills the gap, passes 2000 ones, turns back and wipes one: 5003
    // commands. Copying n ones takes 2n + 3 commands for each of them and one more to halt, so 300
    // * 603 + 1 = 180901.
    const Case cases[] = {
        {"addition", &addition, std::string(3000, '1') + "a" + std::string(2000, '1'), 5003, std::string(5000, '1')},
        {"copy", &copy, std::string(300, '1'), 180901, std::string(300, '1') + "a" + std::string(300, '1')},
    };
    for (const Case& c : cases) {
        const auto p = RunBoth(*c.program, c.cells, 0, 0);
        EXPECT_EQ(p->ErrorCode(), mtSuccess) << c.name;
        EXPECT_EQ(p->CycleCount(), c.cycles) << c.name;
        std::string written(p->Tape().StoredCells());
        // The stored cells include the unused storage at both ends, so the text is cut down to the
        // first and last symbol before the blanks inside are made visible.
        written = written.substr(written.find_first_not_of('\0'));
        written.erase(written.find_last_not_of('\0') + 1);
        std::replace(written.begin(), written.end(), '\0', 'a');
        EXPECT_EQ(written, c.written) << c.name;
    }
}

TEST(MTAccelerated, CounterHaltsAtTheMarkAfterEveryNumber)
{
    // Q1 walks to the right end. Q2 turns ones into zeros on its way left until it finds a 0 to
    // make 1, which adds one to the number. When all twelve bits are ones, it gets through to the
    // mark.
    const TMTProgram counter = {Cmd(1, '0', '0', 1, 1), Cmd(1, '1', '1', 1, 1), Cmd(1, 0, 0, 0, 2),
                                Cmd(2, '1', '0', 0, 2), Cmd(2, '0', '1', 1, 1), Cmd(2, 0, '1', 1, 1),
                                Cmd(2, '#', '#', 2, 0)};
    // Twelve bits of room: the number runs through 0..4095 and the carry out
    // of 4095 stops at the mark.
    const auto p = RunBoth(counter, "#" + std::string(12, '0'), 1, 0);
    EXPECT_EQ(p->ErrorCode(), mtSuccess);
    EXPECT_EQ(p->State(), 0);
    EXPECT_EQ(p->Tape().HeadPosition(), 0);
    EXPECT_EQ(p->Tape().Read(1), '0');
    EXPECT_EQ(p->Tape().Read(12), '0');
}

TEST(MTAccelerated, MachinesThatNeverHalt)
{
    struct Case {
        const char* name;
        TMTProgram program;
        std::int32_t head; // after limit + 1 commands
        std::int32_t right;
        std::int64_t storage;
    };
    // Each run ends after 1000001 commands. Stepping back now and then, the head crosses four ones
    // and then gains two cells in four commands: 4 + 2 * 249999 + 1 = 500003. Moves over blanks
    // change neither bound nor storage, while the ones for ever need 977 steps of 1024 on top of
    // the first 1024.
    const Case cases[] = {
        {"between two cells",
         {Cmd(1, 0, '1', 1, 2), Cmd(1, '1', '1', 1, 2), Cmd(2, 0, 0, 0, 1), Cmd(2, '1', '1', 0, 1)},
         1,
         3,
         1024},
        {"off over the blank", {Cmd(1, '1', '1', 1, 1), Cmd(1, 0, 0, 1, 1)}, 1000001, 3, 1024},
        {"two forward, one back",
         {Cmd(1, '1', '1', 1, 1), Cmd(1, 0, 0, 1, 2), Cmd(2, 0, 0, 0, 3), Cmd(2, '1', '1', 0, 3), Cmd(3, 0, 0, 1, 4),
          Cmd(3, '1', '1', 1, 4), Cmd(4, 0, 0, 1, 1)},
         500003,
         3,
         1024},
        {"ones for ever", {Cmd(1, '1', '1', 1, 1), Cmd(1, 0, '1', 1, 1)}, 1000001, 1000000, 1001472},
    };
    for (const Case& c : cases) {
        const auto p = RunBoth(c.program, "1111", 0, 1000000);
        EXPECT_EQ(p->ErrorCode(), mtCycleLimitExceeded) << c.name;
        EXPECT_EQ(p->CycleCount(), 1000001) << c.name;
        EXPECT_EQ(p->Tape().HeadPosition(), c.head) << c.name;
        EXPECT_EQ(p->Tape().RightBound(), c.right) << c.name;
        EXPECT_EQ(p->Tape().StorageSize(), c.storage) << c.name;
    }
}

TEST(MTAccelerated, RunningOffIntoTheBlankIsDecidedAtOnce)
{
    // A billion commands the plain machine would step through one by one.
    TMTProcessor p;
    p.LoadProgram({Cmd(1, 0, 0, 1, 2), Cmd(2, 0, 0, 1, 3), Cmd(3, 0, 0, 0, 1)});
    p.Tape().Write(-5, 'X');
    EXPECT_FALSE(p.Run(1000000000, 0));
    EXPECT_EQ(p.ErrorCode(), mtCycleLimitExceeded);
    EXPECT_EQ(p.CycleCount(), 1000000001);
    // Three commands take the head one cell to the right.
    EXPECT_EQ(p.State(), 3);
    // The 1000000001 commands are 333333333 rounds of three, one cell each, and two more commands
    // that each move right, which leaves the machine in Q3.
    EXPECT_EQ(p.Tape().HeadPosition(), 333333335);
    EXPECT_EQ(p.Tape().LeftBound(), -5);
    EXPECT_EQ(p.Tape().RightBound(), 0);
    EXPECT_EQ(p.Tape().StorageSize(), 1024);
}

TEST(MTAccelerated, CountStopsAtItsLargestValue)
{
    // Without limit or budget a machine that never halts runs to the end of
    // the count and stops there, still running.
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    TMTProcessor p;
    p.LoadProgram({Cmd(1, 0, '1', 1, 2), Cmd(1, '1', '1', 1, 2), Cmd(2, 0, 0, 0, 1), Cmd(2, '1', '1', 0, 1)});
    // A count about to overflow ends the call like a used-up budget: the result is true and the
    // run stays open.
    EXPECT_TRUE(p.Run(0, 0));
    EXPECT_TRUE(p.Running());
    EXPECT_EQ(p.CycleCount(), max);
    // The largest value is odd and the machine swaps between two cells, so it is in Q2 at position
    // 1.
    EXPECT_EQ(p.State(), 2);
    EXPECT_EQ(p.Tape().HeadPosition(), 1);
    EXPECT_TRUE(p.Run(0, 0));
    EXPECT_EQ(p.CycleCount(), max);
    // A limit just below the end is exceeded by the last command.
    p.LoadProgram(p.Commands());
    EXPECT_FALSE(p.Run(max - 1, 0));
    EXPECT_EQ(p.ErrorCode(), mtCycleLimitExceeded);
    EXPECT_EQ(p.CycleCount(), max);
}

// What a check reads of a run: everything but the tape.
std::string Outcome(const TMTProcessor& p, bool returned, bool raised)
{
    // Puts everything into one text, so that a failed comparison shows both runs in full.
    return "returned " + std::to_string(returned) + " raised " + std::to_string(raised) + " code " +
           std::to_string(p.ErrorCode()) + " state " + std::to_string(p.State()) + " cycles " +
           std::to_string(p.CycleCount()) + " running " + std::to_string(p.Running());
}

// A program with its starting tape and head; the tape is written the same way as for RunBoth.
struct TGrowingCase {
    const char* name;
    TMTProgram program;
    std::string cells; // from position 0, 'a' the blank
    std::int32_t head;
};

// Machines that write into fresh tape for ever, and some that look alike but halt or raise.
const std::vector<TGrowingCase>& GrowingCases()
{
    // The order matters: a test below takes the case at index 2, and the same test finds two
    // others by name.
    static const std::vector<TGrowingCase> cases = {
        {"ones to the right", {Cmd(1, '1', '1', 1, 1), Cmd(1, 0, '1', 1, 1)}, "111", 0},
        {"ones to the left", {Cmd(1, '1', '1', 0, 1), Cmd(1, 0, '1', 0, 1)}, "111", 2},
        {"1X to the right, one step back in four",
         {Cmd(1, '1', '1', 1, 1), Cmd(1, 0, '1', 1, 2), Cmd(2, 0, 'X', 0, 3), Cmd(3, '1', '1', 1, 4),
          Cmd(4, 'X', 'X', 1, 1)},
         "11",
         0},
        {"every other cell to the left", {Cmd(1, '1', '1', 0, 1), Cmd(1, 0, '1', 0, 2), Cmd(2, 0, 0, 0, 1)}, "1", 0},
        {"write, stay, overwrite, move",
         {Cmd(1, '1', '1', 1, 1), Cmd(1, 0, '1', 2, 2), Cmd(2, '1', 'X', 1, 1)},
         "1",
         0},
        {"on from far out in the blank", {Cmd(1, 0, 0, 1, 2), Cmd(2, 0, 'Y', 1, 1)}, "", 3000},
        // Two states take turns, so that the run is not crossed in one go.
        {"towards a mark it halts at",
         {Cmd(1, 0, '1', 1, 2), Cmd(2, 0, 'X', 1, 1), Cmd(1, 'Z', 'Z', 2, 0), Cmd(2, 'Z', 'Z', 2, 0)},
         std::string(3000, 'a') + "Z",
         0},
        {"towards a mark to the left it halts at",
         {Cmd(1, 0, '1', 0, 2), Cmd(2, 0, 'X', 0, 1), Cmd(1, 'Z', 'Z', 2, 0), Cmd(2, 'Z', 'Z', 2, 0)},
         "Z" + std::string(3000, 'a'),
         3000},
        {"over a pattern up to a mark, then on for ever",
         {Cmd(1, 0, '1', 1, 2), Cmd(1, '1', '1', 1, 2), Cmd(2, 0, 'X', 1, 1), Cmd(2, '1', 'X', 1, 1),
          Cmd(1, 'Z', 'Z', 1, 1)},
         [] {
             // Gives 1a 1500 times with Z at 3000. The machine reads the ones in Q1 and the blanks
             // in Q2, so it meets Z in Q1, the one state with a command for it.
             std::string cells;
             for (int i = 0; i < 1500; ++i)
                 cells += "1a";
             return cells + "Z";
         }(),
         0},
        {"beyond the reach of the storage", {Cmd(1, 0, '1', 1, 1)}, "", 20000},
    };
    return cases;
}

TEST(MTUnobserved, GrowingForEverMatchesThePlainCountAndStateCallByCall)
{
    // Whole runs under limits around the growth steps, then runs in chunks
    // mixed with traced steps: every call ends where the plain one does.
    for (const TGrowingCase& c : GrowingCases()) {
        // The limit 20000 marks the chunked run; the others are one call each.
        for (const std::int64_t limit : {1, 2, 3, 4, 5, 1021, 1024, 1025, 2049, 3003, 6007, 20000}) {
            TMTProcessor plain;
            TMTProcessor unobserved;
            plain.SetAccelerated(false);
            unobserved.SetTapeUnobserved(true);
            for (TMTProcessor* p : {&plain, &unobserved}) {
                p->LoadProgram(c.program);
                for (std::size_t i = 0; i < c.cells.size(); ++i)
                    p->Tape().Write(std::int32_t(i), c.cells[i] == 'a' ? kMTBlank : c.cells[i]);
                p->Tape().SetHeadPosition(c.head);
            }
            // In the chunked run a 0 stands for a traced Step. A round of eight calls adds 5343
            // commands by budget and up to three by steps, so a run that does not halt passes
            // 20000 in the fourth of the five rounds.
            static constexpr std::int64_t kBudgets[] = {0, 1, 7, 0, 333, 2, 5000, 0};
            const bool chunked = limit == 20000;
            for (std::size_t call = 0; call < (chunked ? 40 : 1); ++call) {
                const std::int64_t budget = chunked ? kBudgets[call % 8] : 0;
                std::string results[2];
                for (int k = 0; k < 2; ++k) {
                    TMTProcessor& p = k == 0 ? plain : unobserved;
                    bool returned = false;
                    bool raised = false;
                    // A raise is recorded like any other result. The run stays open after it, so
                    // the following calls are compared as well.
                    try {
                        returned = budget == 0 && chunked ? p.Step() : p.Run(limit, budget);
                    } catch (const EMTException&) {
                        raised = true;
                    }
                    results[k] = Outcome(p, returned, raised);
                }
                ASSERT_EQ(results[1], results[0]) << c.name << ", limit " << limit << ", call " << call;
                // A new run would start on the tape, which the unobserved one has not kept.
                if (!plain.Running())
                    break;
            }
        }
    }
}

TEST(MTUnobserved, HaltingRunsKeepTheExactTape)
{
    for (const TGrowingCase& c : GrowingCases()) {
        TMTProcessor plain;
        TMTProcessor unobserved;
        plain.SetAccelerated(false);
        unobserved.SetTapeUnobserved(true);
        for (TMTProcessor* p : {&plain, &unobserved}) {
            p->LoadProgram(c.program);
            for (std::size_t i = 0; i < c.cells.size(); ++i)
                p->Tape().Write(std::int32_t(i), c.cells[i] == 'a' ? kMTBlank : c.cells[i]);
            p->Tape().SetHeadPosition(c.head);
            try {
                p->Run(100000, 0);
            } catch (const EMTException&) {
            }
        }
        // After a run cut by its limit the unobserved tape may differ, so tapes are compared just
        // where the plain machine ended without an error code.
        if (plain.ErrorCode() != mtSuccess)
            continue;
        EXPECT_EQ(mtdiff::Observe(unobserved, true, false), mtdiff::Observe(plain, true, false)) << c.name;
        EXPECT_TRUE(unobserved.Tape().StoredCells() == plain.Tape().StoredCells()) << c.name;
    }
}

TEST(MTUnobserved, GrowingForEverIsDecidedAtOnceWithoutGrowingTheTape)
{
    // The plain machine would store more than two billion cells first.
    for (const TGrowingCase& c : GrowingCases()) {
        // One side is a string_view so that the texts are compared; two char pointers would be
        // compared as addresses.
        if (c.name == std::string_view("ones to the right") || c.name == std::string_view("ones to the left")) {
            TMTProcessor p;
            p.SetTapeUnobserved(true);
            p.LoadProgram(c.program);
            p.Tape().Write(0, '1');
            EXPECT_FALSE(p.Run(2147483647, 0)) << c.name;
            EXPECT_EQ(p.ErrorCode(), mtCycleLimitExceeded) << c.name;
            EXPECT_EQ(p.CycleCount(), 2147483648) << c.name;
            EXPECT_EQ(p.State(), 1) << c.name;
            // The storage stays below 1048576 cells, although the count stands for more than two
            // billion written ones.
            EXPECT_LT(p.Tape().StorageSize(), 1 << 20) << c.name;
        }
    }
    // Mid-stretch at the end of the budget: the state the stretch is in there.
    TMTProcessor p;
    p.SetTapeUnobserved(true);
    p.LoadProgram(GrowingCases()[2].program);
    // That machine repeats after four commands, and 4000000001 leaves 1 when divided by 4, so it
    // stops in Q2 and one more command takes it to Q3.
    EXPECT_TRUE(p.Run(0, 4000000001));
    EXPECT_TRUE(p.Running());
    EXPECT_EQ(p.State(), 2);
    EXPECT_TRUE(p.Run(0, 1));
    EXPECT_EQ(p.State(), 3);
}

} // namespace
} // namespace nerrik

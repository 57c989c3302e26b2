/*
 * Tests how a Turing machine exercise is stored as bytes and how an answer program is judged
 * against it. The storage tests write a task to a blob, sometimes damage it, and read it back,
 * which fixes the byte layout and what the reader keeps. The check tests build tasks with Task and
 * Set, send them as bytes through Check, and read the verdict: first whether the program loaded,
 * then an entry for each set that was run. A failed run or a wrong output ends the check, so the
 * number of entries is itself a result.
 */
#include "turing/uEx03Data.h"
#include "turing/uMTTable.h"

#include "base/uErrors.h"
#include "base/uText.h"

#include <gtest/gtest.h>

namespace nerrik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using TSet = TEx03Data::TSet;

// The blank is the char 0, so a plain string literal would end at it. Tapes with blanks are
// therefore written as character lists such as {B, B, '1'}.
constexpr char B = kMTBlank;

// The given sets replace the single default set that new data holds; picture and text stay empty.
TEx03Data Task(std::vector<TSet> sets)
{
    TEx03Data data;
    data.Sets = std::move(sets);
    return data;
}

// The head counts from the first cell of the input, so 2 in {B, B, '1'} stands on the 1. It may
// also lie outside the input.
TSet Set(std::int32_t limit, std::string input, std::string output, std::int32_t head = 0)
{
    return TSet{limit, std::move(input), std::move(output), head};
}

// CheckEx03 takes the task as bytes, so every check made through here also depends on the writer
// and the reader agreeing.
TCheckVerdict Check(const TEx03Data& data, std::string_view program)
{
    return CheckEx03(WriteEx03Data(data), ProgramAnswer(program));
}

// Appends a 1 to a unary number under the head: one command per 1, then one more.
constexpr std::string_view kAppend = "1Q1->1R1\r\naQ1->1E0\r\n";
// Halts at once, leaving the tape as it is.
constexpr std::string_view kHalt = "aQ1->aE0\r\n1Q1->1E0\r\n";

// The size is 8 bytes of picture block, 1 for the end of the text, 4 for NumSets and 4 numbers of
// 4 bytes for the one set. 5000 is 0x1388, stored low byte first.
TEST(Ex03Data, NewTaskIs29Bytes)
{
    // Block (8, 0), empty text, NumSets 1, CycleLimit 5000, HeadPosition 0, InputLength 0, OutputLength 0.
    Bytes expected = {8, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x88, 0x13, 0, 0};
    // The 17 bytes listed end with CycleLimit; the 12 zeros added here are HeadPosition and the
    // two lengths.
    expected.resize(29, 0);
    EXPECT_EQ(WriteEx03Data(TEx03Data{}).Data, expected);
}

TEST(Ex03Data, RoundTrip)
{
    // The sets cover blanks in front and inside, empty strings, a head off the first cell, and
    // limits of 0 and below, which must come back as stored and not be replaced on reading.
    TEx03Data data = Task({Set(100, {B, B, '1', '1', '1'}, "1111"), Set(0, "", ""), Set(-3, "ab", {'1', B, '1'}, 1)});
    data.PictureBlock = WriteSinglePicture(Bytes{0xFF, 0xD8, 0xFF, 0xD9});
    data.Text = "Допишите единицу.\r\nГоловка на первой клетке."_cp;
    const TBlob blob = WriteEx03Data(data);
    // The 5 is the text's end byte plus NumSets. Each set costs 16 bytes for its four numbers plus
    // its cells: 5 + 4, none, and 2 + 3.
    EXPECT_EQ(std::size_t(blob.Size()), data.PictureBlock.size() + data.Text.size() + 5 + (16 + 5 + 4) + 16 + (16 + 5));

    const TEx03Data read = ReadEx03Data(blob);
    EXPECT_EQ(read.PictureBlock, data.PictureBlock);
    EXPECT_EQ(read.Text, data.Text);
    ASSERT_EQ(read.Sets.size(), 3u);
    for (std::size_t s = 0; s < 3; ++s) {
        EXPECT_EQ(read.Sets[s].CycleLimit, data.Sets[s].CycleLimit);
        EXPECT_EQ(read.Sets[s].HeadPosition, data.Sets[s].HeadPosition);
        EXPECT_EQ(read.Sets[s].Input, data.Sets[s].Input);
        EXPECT_EQ(read.Sets[s].Output, data.Sets[s].Output);
    }
}

// The data holds 12 sets, more than the reader accepts, so the result depends on the stored count
// alone: it is brought into 1 to 10.
TEST(Ex03Data, NumSetsIsClamped)
{
    for (const auto& [stored, wanted] : {std::pair{0, 1}, std::pair{-4, 1}, std::pair{12, 10}, std::pair{3, 3}}) {
        TEx03Data data = Task(std::vector<TSet>(12, Set(7, "1", "11")));
        TBlob blob = WriteEx03Data(data);
        blob.Data[8 + 1] = std::uint8_t(stored); // NumSets follows the block and the empty text
        // NumSets takes bytes 9 to 12, low byte first. Setting the top byte to 0xFF makes the
        // number negative; the two bytes between are 0, so the value is not exactly -4, but it is
        // below 1, which is what counts.
        blob.Data[8 + 4] = stored < 0 ? 0xFF : 0;
        EXPECT_EQ(ReadEx03Data(blob).Sets.size(), std::size_t(wanted)) << stored;
    }
}

TEST(Ex03Data, TruncatedOrHostileLengthsKeepOnlyWholeSets)
{
    const TBlob full = WriteEx03Data(Task({Set(1, "11", "1"), Set(2, "111", "11")}));
    // The second set ends with a 4-byte output length and 2 cells. Cutting 1 or 2 bytes damages
    // the cells, 3 to 6 the length; either way the whole set is dropped and the first one stays.
    for (std::size_t cut = 1; cut <= 6; ++cut) {
        TBlob shorter = full;
        shorter.Data.resize(full.Data.size() - cut);
        const auto sets = ReadEx03Data(shorter).Sets;
        ASSERT_EQ(sets.size(), 1u) << cut;
        EXPECT_EQ(sets[0].Input, "11");
    }
    // Only 7 bytes follow the length, so 1000 runs past the end. INT32_MAX would overflow a 32-bit
    // sum of position and length, and the other two are negative.
    for (const std::int32_t length : {-1, 1000, INT32_MAX, INT32_MIN}) {
        TBlobWriter writer;
        writer.Bytes(EmptyPictureBlock());
        writer.String("");
        writer.Int32(2);
        writer.Int32(10);
        writer.Int32(0);
        writer.Int32(length);
        writer.Bytes("111");
        writer.Int32(0);
        EXPECT_TRUE(ReadEx03Data(TBlob{writer.Data}).Sets.empty()) << length;
    }
    // The lower bound of 1 on the count does not invent a set when there are no bytes to read one
    // from.
    EXPECT_TRUE(ReadEx03Data(TBlob{}).Sets.empty());
}

// Growing keeps the sets already there and fills up with default ones; shrinking stops at one set.
TEST(Ex03Data, Resize)
{
    TEx03Data data = Task({Set(77, "1", "11", 0)});
    ResizeEx03Data(data, 3);
    ASSERT_EQ(data.Sets.size(), 3u);
    EXPECT_EQ(data.Sets[0].CycleLimit, 77);
    EXPECT_EQ(data.Sets[2].CycleLimit, kEx03DefaultCycleLimit);
    EXPECT_TRUE(data.Sets[2].Input.empty());
    ResizeEx03Data(data, 0);
    EXPECT_EQ(data.Sets.size(), 1u);
}

TEST(Ex03Data, TapesAsSetsStoreThem)
{
    // "111" with the head two cells left of the first 1.
    TMTTape tape;
    for (std::int32_t p = 0; p < 3; ++p)
        tape.Write(p, '1');
    // The stored tape starts at the head or at the first symbol, whichever is further left, so the
    // head becomes index 0 with two blanks before the ones.
    tape.SetHeadPosition(-2);
    TSet set;
    StoreInputTape(tape, set);
    EXPECT_EQ(set.Input, std::string({B, B, '1', '1', '1'}));
    EXPECT_EQ(set.HeadPosition, 0);
    EXPECT_EQ(WrittenCells(tape), "111");

    // With the head to the right of the symbols, the stored tape is filled with blanks up to and
    // including the head's cell.
    tape.SetHeadPosition(5);
    StoreInputTape(tape, set);
    EXPECT_EQ(set.Input, std::string({'1', '1', '1', B, B, B}));
    EXPECT_EQ(set.HeadPosition, 5);

    // The set still holds the tape and head 5 from above, so storing a blank tape has to reset
    // both; the head at 7 is not kept.
    TMTTape blank;
    blank.SetHeadPosition(7);
    StoreInputTape(blank, set);
    EXPECT_TRUE(set.Input.empty());
    EXPECT_EQ(set.HeadPosition, 0);
    EXPECT_EQ(WrittenCells(blank), "");

    TMTTape gaps;
    gaps.Write(-3, 'X');
    gaps.Write(2, 'Y');
    // The head plays no part in the written cells: they run from X at -3 to Y at 2, with the four
    // blanks between them kept.
    gaps.SetHeadPosition(100);
    EXPECT_EQ(WrittenCells(gaps), std::string({'X', B, B, B, B, 'Y'}));
}

TEST(Ex03Check, SolvingEverySet)
{
    // The cycles are one per 1 from the head onwards plus the command that writes the new 1: 3 +
    // 1, 0 + 1 and 1 + 1.
    const TCheckVerdict verdict =
        Check(Task({Set(100, "111", "1111"), Set(100, "", "1"), Set(100, {B, B, '1'}, "11", 2)}), kAppend);
    EXPECT_TRUE(verdict.ProgramLoaded);
    ASSERT_EQ(verdict.Sets.size(), 3u);
    EXPECT_EQ(verdict.Sets[0].Cycles, 4);
    EXPECT_EQ(verdict.Sets[1].Cycles, 1);
    EXPECT_EQ(verdict.Sets[2].Cycles, 2);
    EXPECT_TRUE(verdict.Solved);
}

TEST(Ex03Check, OutputIsTheWrittenPartAnywhereOnTheTape)
{
    const std::string oneBlankOne = {'1', B, '1'};
    struct Case {
        const char* name;
        TSet set;
        bool solved;
    };
    // The program changes nothing, so only the comparison is tested. With the head far away it
    // writes a blank on a blank, which stores nothing and does not raise, even at INT32_MAX.
    const Case cases[] = {
        {"as stored", Set(10, oneBlankOne, oneBlankOne), true},
        {"blanks around it", Set(10, {B, B, '1', B, '1', B, B}, oneBlankOne, 6), true},
        {"head far away", Set(10, oneBlankOne, oneBlankOne, 5000), true},
        {"head at the far end of the positions", Set(10, oneBlankOne, oneBlankOne, INT32_MAX), true},
        {"two blanks inside", Set(10, {'1', B, B, '1'}, oneBlankOne), false},
        {"empty output, blank tape", Set(10, {B, B}, ""), true},
        {"empty output, written tape", Set(10, "1", ""), false},
        {"output longer than the tape", Set(10, "1", "11"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check(Task({c.set}), kHalt).Solved, c.solved) << c.name;
    const TCheckVerdict wrong = Check(Task({Set(10, "1", "")}), kHalt);
    EXPECT_EQ(wrong.Sets[0].Outcome, TSetVerdict::WrongOutput);
}

TEST(Ex03Check, CycleLimitIsExact)
{
    // 4999 ones take 5000 commands.
    const std::string ones(4999, '1');
    EXPECT_TRUE(Check(Task({Set(5000, ones, ones + "1")}), kAppend).Solved);
    // One more 1 in the input needs 5001 commands, one over the limit, although the tape would
    // have come out right.
    const TCheckVerdict over = Check(Task({Set(5000, ones + "1", ones + "11")}), kAppend);
    ASSERT_EQ(over.Sets.size(), 1u);
    EXPECT_EQ(over.Sets[0].Outcome, TSetVerdict::RunFailed);
    EXPECT_EQ(over.Sets[0].ResultCode, mtCycleLimitExceeded);
    EXPECT_EQ(over.Sets[0].ResultText, MTErrorText(mtCycleLimitExceeded));
    EXPECT_FALSE(over.Solved);
    // 0 or less stands for the largest limit.
    EXPECT_TRUE(Check(Task({Set(0, ones, ones + "1"), Set(-5, ones, ones + "1")}), kAppend).Solved);
}

TEST(Ex03Check, LoopingAnswerStopsAtTheCycleLimit)
{
    // Standing still and running off to the right forever: both are cut at the set's limit.
    for (const std::string_view program : {"aQ1->aE1\r\n1Q1->1E1\r\n", "aQ1->aR1\r\n1Q1->1R1\r\n"}) {
        const TCheckVerdict verdict = Check(Task({Set(100, "", "1"), Set(100, "", "1")}), program);
        // Two sets are given, but a failed run ends the check, so the second leaves no verdict.
        ASSERT_EQ(verdict.Sets.size(), 1u) << program;
        EXPECT_EQ(verdict.Sets[0].Outcome, TSetVerdict::RunFailed);
        EXPECT_EQ(verdict.Sets[0].ResultCode, mtCycleLimitExceeded);
        // The command that breaks the limit is still counted, hence 101 for a limit of 100.
        EXPECT_LE(verdict.Sets[0].Cycles, 101);
        EXPECT_FALSE(verdict.Solved);
        EXPECT_FALSE(Ex03Check(WriteEx03Data(Task({Set(5000, "1", "1")})), ProgramAnswer(program)));
    }
}

TEST(Ex03Check, LoopingAnswersFailAtTheExactCountOfTheLargestLimit)
{
    // The machine's shortcuts reach the count the plain machine would reach
    // after 2147483648 commands.
    const TEx03Data data = Task({Set(0, "111", "1111"), Set(0, "1", "11")});
    for (const std::string_view program : {
             "aQ1->1R2\r\n1Q1->1R2\r\naQ2->aL1\r\n1Q2->1L1\r\n",             // back and forth
             "1Q1->1R1\r\naQ1->aR1\r\n",                                     // off over the blank
             "1Q1->1R1\r\naQ1->aR2\r\naQ2->aR3\r\naQ3->aL4\r\naQ4->aR1\r\n", // the same, stepping back now and then
             "1Q1->1R1\r\naQ1->1R1\r\n",                                     // ones into fresh tape for ever
             "1Q1->1L1\r\naQ1->1L1\r\n",                                     // the same to the left
             "1Q1->1R1\r\naQ1->1R2\r\naQ2->XR1\r\n",                        // 1X for ever, two states
         }) {
        const TCheckVerdict verdict = Check(data, program);
        ASSERT_EQ(verdict.Sets.size(), 1u) << program;
        EXPECT_EQ(verdict.Sets[0].ResultCode, mtCycleLimitExceeded) << program;
        EXPECT_EQ(verdict.Sets[0].Cycles, 2147483648) << program;
        EXPECT_FALSE(verdict.Solved) << program;
    }
}

TEST(Ex03Check, AnswersWritingIntoFreshTapeGetThePlainMachinesVerdict)
{
    // The check does not keep the tape of a run that never halts; what it
    // reports is what the plain machine reports, at every limit, and answers
    // that only look alike still halt with their exact tape.
    struct Case {
        std::string_view program;
        std::string input;
        std::int32_t head;
    };
    // The limits used below sit around the 1024 cells the storage grows by and around the marks. Z
    // at 3000 is reached after 3000 commands and the halt is number 3001; the last case halts with
    // command 3000.
    const Case cases[] = {
        {"1Q1->1R1\r\naQ1->1R1\r\n", "111", 0},
        {"1Q1->1L1\r\naQ1->1L1\r\n", "111", 2},
        {"1Q1->1R1\r\naQ1->1R2\r\naQ2->XR1\r\n", "1", 0},
        {"aQ1->1R2\r\naQ2->XR1\r\nZQ1->ZE0\r\nZQ2->ZE0\r\n", std::string(3000, B) + "Z", 0},
        {"aQ1->1L2\r\naQ2->XL1\r\nZQ1->ZE0\r\nZQ2->ZE0\r\n", "Z" + std::string(2999, B), 2999},
    };
    for (const Case& c : cases)
        for (const std::int32_t limit : {1, 2, 1023, 1024, 1025, 2999, 3000, 3001, 5000}) {
            const std::int32_t head = c.head;
            TMTProcessor plain;
            plain.SetAccelerated(false);
            TMTProgram commands;
            ASSERT_TRUE(ParseAnswerProgram(c.program, commands));
            plain.LoadProgram(commands);
            for (std::size_t i = 0; i < c.input.size(); ++i)
                plain.Tape().Write(std::int32_t(i), c.input[i]);
            plain.Tape().SetHeadPosition(head);
            const bool halted = plain.Run(limit, 0);
            const std::string written = WrittenCells(plain.Tape());

            // The wanted output is the plain machine's own tape, so a pass shows that the check's
            // tape is the same. The empty second set gets a verdict only if the first one let the
            // check go on.
            const TCheckVerdict verdict = Check(Task({Set(limit, c.input, written, head), Set(limit, "", "")}), c.program);
            ASSERT_EQ(verdict.Sets.size(), halted ? 2u : 1u) << c.program << " " << limit;
            EXPECT_EQ(verdict.Sets[0].Outcome, halted ? TSetVerdict::Passed : TSetVerdict::RunFailed)
                << c.program << " " << limit;
            EXPECT_EQ(verdict.Sets[0].ResultCode, plain.ErrorCode()) << c.program << " " << limit;
            EXPECT_EQ(verdict.Sets[0].Cycles, plain.CycleCount()) << c.program << " " << limit;
        }
}

TEST(Ex03Check, RunFailuresStopTheCheck)
{
    const TEx03Data data = Task({Set(100, "1", "11"), Set(100, "", "1"), Set(100, "1", "11")});
    struct Case {
        const char* name;
        std::string_view program;
        std::size_t sets;
        std::int32_t code;
    };
    // The last program turns 1 into 11 but halts at once on a blank tape, so the second set has a
    // wrong output with code 0, and the third is not run.
    for (const Case c : {Case{"no Q1", "1Q2->1R2\r\naQ2->1E0\r\n", 1, mtNoStartState},
                         Case{"undefined state", "1Q1->1R3\r\naQ1->1E0\r\n", 1, mtUndefinedState},
                         Case{"undefined configuration", "1Q1->1R1\r\n", 1, mtUndefinedConfiguration},
                         Case{"wrong on the second set", "1Q1->1R2\r\naQ1->aE0\r\n1Q2->1R2\r\naQ2->1E0\r\n", 2, 0}}) {
        const TCheckVerdict verdict = Check(data, c.program);
        EXPECT_TRUE(verdict.ProgramLoaded) << c.name;
        ASSERT_EQ(verdict.Sets.size(), c.sets) << c.name;
        EXPECT_EQ(verdict.Sets.back().ResultCode, c.code) << c.name;
        EXPECT_FALSE(verdict.Solved) << c.name;
    }
}

TEST(Ex03Check, EverySetStartsOnACleanTape)
{
    // A tape kept from the first set would leave 1s for the second.
    EXPECT_TRUE(Check(Task({Set(100, "111", "1111"), Set(100, "", "1")}), kAppend).Solved);
}

TEST(Ex03Check, ProgramThatDoesNotParse)
{
    const TEx03Data data = Task({Set(100, "", "1")});
    for (const TBlob& answer : {TBlob{}, ProgramAnswer(""), ProgramAnswer("\r\n\r\n")}) {
        const TCheckVerdict verdict = CheckEx03(WriteEx03Data(data), answer);
        EXPECT_FALSE(verdict.ProgramLoaded);
        EXPECT_EQ(verdict.ProgramError, mtNoCommands);
        EXPECT_EQ(verdict.ProgramErrorText, MTErrorText(mtNoCommands));
    }
    const TCheckVerdict bad = Check(data, "aQ1->1E0\r\n\r\nxyz\r\n");
    EXPECT_FALSE(bad.ProgramLoaded);
    EXPECT_EQ(bad.ErrorLine, 3);
    EXPECT_TRUE(bad.Sets.empty());
    EXPECT_FALSE(bad.Solved);
}

TEST(Ex03Check, TaskWithoutSets)
{
    TBlobWriter noSets;
    noSets.Bytes(EmptyPictureBlock());
    noSets.String("Текст"_cp);
    // The bytes end before the picture block, after it, or after the text. With no set to fail,
    // the task must still not count as solved.
    for (const TBlob& data : {TBlob{}, TBlob{EmptyPictureBlock()}, TBlob{noSets.Data}}) {
        const TCheckVerdict verdict = CheckEx03(data, ProgramAnswer(kAppend));
        EXPECT_TRUE(verdict.ProgramLoaded);
        EXPECT_EQ(verdict.SetCount, 0);
        EXPECT_FALSE(verdict.Solved);
    }
}

TEST(Ex03Check, TapeErrorLeavesTheBooleanCheck)
{
    // On the second set the head starts far beyond the stored cells, where nothing may be written.
    const TBlob data = WriteEx03Data(Task({Set(100, "1", ""), Set(100, "", "1", -100000)}));
    const TBlob answer = ProgramAnswer("aQ1->1E0\r\n1Q1->aE0\r\n");
    const TCheckVerdict verdict = CheckEx03(data, answer);
    ASSERT_EQ(verdict.Sets.size(), 2u);
    EXPECT_EQ(verdict.Sets[0].Outcome, TSetVerdict::Passed);
    EXPECT_EQ(verdict.Sets[1].Outcome, TSetVerdict::Raised);
    EXPECT_EQ(verdict.Sets[1].ResultText, MTTapeErrorText());
    EXPECT_FALSE(verdict.Solved);
    // CheckEx03 turns the exception into a verdict, while Ex03Check lets it through to the caller.
    EXPECT_THROW(Ex03Check(data, answer), EMTException);
}

} // namespace
} // namespace nerrik

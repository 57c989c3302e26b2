/*
 * Tests the stored form of a register-machine task and the checking of answer programs against it.
 * The first half writes tasks to blobs, reads back whole, clamped and truncated ones, and covers
 * resizing, editing and typed input. The second half runs short programs through Check, which
 * serialises the task and wraps the program as an answer, so the reader and the checker are
 * exercised together. Verdicts are compared down to the exact command count, which is why the
 * programs have known cost formulas.
 */
#include "urm/uEx02Data.h"

#include "base/uErrors.h"
#include "base/uText.h"
#include "urm/uMNR.h"

#include <gtest/gtest.h>

#include <tuple>

namespace nerrik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using TSet = TEx02Data::TSet;

// Picture and text keep their defaults. The counts are not derived from the sets, so a caller must
// pass rows whose lengths match them: inputs values in the first list of each set, outputs values
// in the second.
TEx02Data Task(std::int32_t inputs, std::int32_t outputs, std::vector<TSet> sets)
{
    TEx02Data data;
    data.NumInputs = inputs;
    data.NumOutputs = outputs;
    data.Sets = std::move(sets);
    return data;
}

// Goes through the stored blob instead of handing over the struct, so a writing or reading error
// would also show up as a wrong verdict.
TCheckVerdict Check(const TEx02Data& data, std::string_view program)
{
    return CheckEx02(WriteEx02Data(data), ProgramAnswer(program));
}

// R1 := R1 + R2, in 4 * R2 + 1 commands.
constexpr std::string_view kAdd = "J(2,3,5)\r\nS(1)\r\nS(3)\r\nJ(1,1,1)";
// Leaves R1 alone after 3 * R1 + 2 commands.
constexpr std::string_view kCount = "Z(0)\r\nJ(1,2,5)\r\nS(2)\r\nJ(1,1,2)";

TEST(Ex02Data, NewTaskIs49Bytes)
{
    const TBlob blob = WriteEx02Data(TEx02Data{});
    // Block (8, 0), empty text, NumSets 1, NumInputs 2, NumOutputs 1, CycleLimit 5000, three zero values.
    Bytes expected = {8, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0x88, 0x13, 0, 0};
    // 25 bytes are listed: 8 of block, 1 ending the text, 12 of counts and 4 of limit. The other
    // 24 are the two inputs and one output of the set, 8 bytes each.
    expected.resize(49, 0);
    EXPECT_EQ(blob.Data, expected);
}

TEST(Ex02Data, RoundTrip)
{
    // The limits 0 and -5 must come back as they are: their special meaning belongs to the check,
    // not to storage. The large values show that all 64 bits survive.
    TEx02Data data = Task(
        3, 2, {{100, {1, 2, 3}, {6, 0}}, {0, {INT64_MAX, 0, 7}, {1, 2}}, {-5, {4, 5, 6}, {15, 9223372036854775806}}});
    data.PictureBlock = WriteSinglePicture(Bytes{0xFF, 0xD8, 0xFF, 0xD9});
    data.Text = "Сложите три числа.\r\nРезультат в R1."_cp;
    const TBlob blob = WriteEx02Data(data);
    // 13 is the 0 byte after the text plus three 4-byte counts. Each set takes a 4-byte limit and
    // 3 + 2 values of 8 bytes, 44 in all.
    EXPECT_EQ(std::size_t(blob.Size()), data.PictureBlock.size() + data.Text.size() + 13 + 3 * (4 + 8 * 5));

    const TEx02Data read = ReadEx02Data(blob);
    EXPECT_EQ(read.PictureBlock, data.PictureBlock);
    EXPECT_EQ(read.Text, data.Text);
    EXPECT_EQ(read.NumInputs, 3);
    EXPECT_EQ(read.NumOutputs, 2);
    ASSERT_EQ(read.Sets.size(), 3u);
    for (std::size_t s = 0; s < 3; ++s) {
        EXPECT_EQ(read.Sets[s].CycleLimit, data.Sets[s].CycleLimit);
        EXPECT_EQ(read.Sets[s].Inputs, data.Sets[s].Inputs);
        EXPECT_EQ(read.Sets[s].Outputs, data.Sets[s].Outputs);
    }
}

// Counts as stored, with room for as many sets as the clamped counts need.
TBlob RawTask(std::int32_t sets, std::int32_t inputs, std::int32_t outputs, std::size_t setsPresent,
              std::size_t setSize)
{
    TBlobWriter writer;
    writer.Bytes(EmptyPictureBlock());
    writer.String("T");
    writer.Int32(sets);
    writer.Int32(inputs);
    writer.Int32(outputs);
    // Sets a 1 in the lowest byte of every 4, so each limit reads as 1 and the values are nonzero.
    // This relies on setSize being a multiple of 4.
    for (std::size_t i = 0; i < setsPresent * setSize; ++i)
        writer.Byte(std::uint8_t(i % 4 == 0 ? 1 : 0));
    return TBlob{writer.Data};
}

TEST(Ex02Data, CountsAreClamped)
{
    struct Case {
        std::int32_t sets, inputs, outputs;
        std::size_t wantSets;
        std::int32_t wantInputs, wantOutputs;
    };
    // The cases pin the ranges: 1 to 10 sets, 1 to 10 inputs, 1 to 5 outputs. Twelve sets are
    // always present, so a result of 10 comes from the clamp and not from running out of data.
    for (const Case c :
         {Case{0, 2, 9, 1, 2, 5}, Case{12, 11, 0, 10, 10, 1}, Case{-7, -1, -1, 1, 1, 1}, Case{10, 10, 5, 10, 10, 5}}) {
        // Uses the clamped counts because the reader has to step by them. With 2 inputs and 9
        // outputs clamped to 5, a set is 4 + 8 * 7 = 60 bytes.
        const std::size_t setSize = 4 + 8 * std::size_t(c.wantInputs + c.wantOutputs);
        const TEx02Data read = ReadEx02Data(RawTask(c.sets, c.inputs, c.outputs, 12, setSize));
        EXPECT_EQ(read.Sets.size(), c.wantSets) << c.sets;
        EXPECT_EQ(read.NumInputs, c.wantInputs) << c.inputs;
        EXPECT_EQ(read.NumOutputs, c.wantOutputs) << c.outputs;
        for (const auto& set : read.Sets) {
            EXPECT_EQ(set.Inputs.size(), std::size_t(c.wantInputs));
            EXPECT_EQ(set.Outputs.size(), std::size_t(c.wantOutputs));
        }
    }
}

TEST(Ex02Data, TruncatedDataKeepsOnlyWholeSets)
{
    const TBlob full = WriteEx02Data(Task(1, 1, {{10, {1}, {2}}, {20, {3}, {4}}, {30, {5}, {6}}}));
    TBlob cut = full;
    // Each set is 20 bytes. Losing one byte makes the third incomplete, and it is dropped whole
    // instead of being filled with zeros.
    cut.Data.resize(cut.Data.size() - 1);
    const TEx02Data read = ReadEx02Data(cut);
    ASSERT_EQ(read.Sets.size(), 2u);
    EXPECT_EQ(read.Sets[1].CycleLimit, 20);
    EXPECT_EQ(read.Sets[1].Outputs[0], 4);

    // Ending inside the counts or the text: no sets.
    for (const std::size_t size : {std::size_t(8 + 2 + 4), std::size_t(8 + 2 + 12), std::size_t(9), std::size_t(0)}) {
        // The text is empty here, so the counts start at byte 9 and the first set at byte 21. Size
        // 14 ends inside the second count, 22 one byte into the first set, and 9 just before the
        // counts.
        TBlob shorter = full;
        shorter.Data.resize(size);
        EXPECT_TRUE(ReadEx02Data(shorter).Sets.empty()) << size;
    }
    // A text without its 0 byte is bounded by the blob.
    TBlob text = WriteEx02Data(TEx02Data{});
    // Keeps just the 8-byte picture block, so the two letters appended next are the whole text and
    // the blob ends without a terminator.
    text.Data.resize(8);
    text.Data.insert(text.Data.end(), {'a', 'b'});
    EXPECT_EQ(ReadEx02Data(text).Text, "ab");
}

TEST(Ex02Data, Resize)
{
    TEx02Data data = Task(2, 1, {{77, {1, 2}, {3}}});
    // The 0 asked for outputs is raised to 1, so the output 3 survives. Existing values stay in
    // place, added inputs are 0 and added sets get the default limit.
    ResizeEx02Data(data, 3, 3, 0);
    ASSERT_EQ(data.Sets.size(), 3u);
    EXPECT_EQ(data.Sets[0].CycleLimit, 77);
    EXPECT_EQ(data.Sets[0].Inputs, (std::vector<std::int64_t>{1, 2, 0}));
    EXPECT_EQ(data.Sets[0].Outputs, (std::vector<std::int64_t>{3}));
    EXPECT_EQ(data.Sets[2].CycleLimit, kEx02DefaultCycleLimit);
    EXPECT_EQ(data.Sets[2].Inputs, (std::vector<std::int64_t>{0, 0, 0}));
    ResizeEx02Data(data, 1, 1, 1);
    EXPECT_EQ(data.Sets.size(), 1u);
    EXPECT_EQ(data.Sets[0].Inputs, (std::vector<std::int64_t>{1}));
}

TEST(Ex02Data, EditorStartsWithOneSetAtLeast)
{
    // New, and damaged so that no whole set is there: one new set of the counts read.
    TBlob damaged = WriteEx02Data(Task(3, 2, {{7, {1, 2, 3}, {4, 5}}}));
    // The cut falls in the last output, so the counts are still readable. That is why the
    // replacement set has 3 inputs and 2 outputs, not the 2 and 1 of a new task.
    damaged.Data.resize(damaged.Data.size() - 1);
    for (const TBlob& blob : {TBlob{}, damaged}) {
        const TEx02Data data = EditableEx02Data(blob);
        ASSERT_EQ(data.Sets.size(), 1u);
        EXPECT_EQ(data.Sets[0].CycleLimit, kEx02DefaultCycleLimit);
        EXPECT_EQ(data.Sets[0].Inputs.size(), std::size_t(data.NumInputs));
        EXPECT_EQ(data.Sets[0].Outputs.size(), std::size_t(data.NumOutputs));
    }
    EXPECT_EQ(WriteEx02Data(EditableEx02Data({})).Size(), 49);
    EXPECT_EQ(EditableEx02Data(damaged).NumInputs, 3);
}

TEST(Ex02Data, TypedCycleLimitsAndValues)
{
    const std::tuple<const char*, bool, std::int32_t> limits[] = {
        {"1", true, 1},    {"5000", true, 5000}, {" 2147483647", true, INT32_MAX},
        {"0", false, 0},   {"-5", false, 0},     {"2147483648", false, 0},
        {"12a", false, 0}, {"", false, 0}};
    for (const auto& [text, ok, want] : limits) {
        // The -1 is a marker: rejected text must leave the caller's variable untouched, so the
        // want column is ignored where ok is false.
        std::int32_t value = -1;
        EXPECT_EQ(ReadEx02CycleLimit(text, value), ok) << text;
        EXPECT_EQ(value, ok ? want : -1) << text;
    }
    // Unlike a cycle limit, a register value may be 0. Negative numbers are refused, and so is one
    // more than INT64_MAX, which must not wrap.
    const std::tuple<const char*, bool, std::int64_t> values[] = {
        {"0", true, 0},   {"9223372036854775807", true, INT64_MAX}, {"12a", false, 0},
        {"-1", false, 0}, {"9223372036854775808", false, 0},        {"", false, 0}};
    for (const auto& [text, ok, want] : values) {
        std::int64_t value = -1;
        EXPECT_EQ(ReadEx02RegisterValue(text, value), ok) << text;
        EXPECT_EQ(value, ok ? want : -1) << text;
    }
}

TEST(Ex02Check, SolvingEverySet)
{
    // The sets cost 4 * 3 + 1 = 13, 1 and 5 commands. With R2 at 0 the first jump already leaves
    // the program, hence the single command of the second set.
    const TCheckVerdict verdict =
        Check(Task(2, 1, {{5000, {2, 3}, {5}}, {5000, {0, 0}, {0}}, {5000, {10, 1}, {11}}}), kAdd);
    EXPECT_TRUE(verdict.ProgramLoaded);
    EXPECT_EQ(verdict.SetCount, 3);
    ASSERT_EQ(verdict.Sets.size(), 3u);
    EXPECT_EQ(verdict.Sets[0].Outcome, TSetVerdict::Passed);
    EXPECT_EQ(verdict.Sets[0].Cycles, 4 * 3 + 1);
    EXPECT_EQ(verdict.Sets[1].Cycles, 1);
    EXPECT_TRUE(verdict.Solved);
}

TEST(Ex02Check, StopsAtTheFirstWrongSet)
{
    // The second set expects 3 where the program gives 1 + 1 = 2. The third would pass, so finding
    // two verdicts shows that it was not run.
    const TEx02Data data = Task(2, 1, {{5000, {2, 3}, {5}}, {5000, {1, 1}, {3}}, {5000, {1, 1}, {2}}});
    const TCheckVerdict verdict = Check(data, kAdd);
    ASSERT_EQ(verdict.Sets.size(), 2u);
    EXPECT_EQ(verdict.Sets[1].Outcome, TSetVerdict::WrongOutput);
    EXPECT_FALSE(verdict.Solved);
    EXPECT_FALSE(Ex02Check(WriteEx02Data(data), ProgramAnswer(kAdd)));
}

TEST(Ex02Check, CycleLimitIsExact)
{
    // 1666 in R1 takes 3 * 1666 + 2 = 5000 commands.
    EXPECT_TRUE(Check(Task(1, 1, {{5000, {1666}, {1666}}}), kCount).Solved);
    // 1667 would need 5003 commands. The run stops on the first one over the limit, so the count
    // reported is the limit plus one.
    const TCheckVerdict over = Check(Task(1, 1, {{5000, {1667}, {1667}}}), kCount);
    EXPECT_FALSE(over.Solved);
    ASSERT_EQ(over.Sets.size(), 1u);
    EXPECT_EQ(over.Sets[0].Outcome, TSetVerdict::RunFailed);
    EXPECT_EQ(over.Sets[0].ResultCode, mnrCycleLimit);
    EXPECT_EQ(over.Sets[0].ResultText, MNRResultText(mnrCycleLimit));
    EXPECT_EQ(over.Sets[0].Cycles, 5001);
}

TEST(Ex02Check, CycleLimitOfZeroOrLessMeansTheLargest)
{
    // 4000 takes 3 * 4000 + 2 = 12002 commands, more than the default limit of 5000, so falling
    // back to that default would fail here.
    EXPECT_TRUE(Check(Task(1, 1, {{0, {4000}, {4000}}, {-5, {4000}, {4000}}}), kCount).Solved);
    const TCheckVerdict loop = Check(Task(1, 1, {{1000, {1}, {1}}}), "J(1,1,1)");
    EXPECT_EQ(loop.Sets[0].ResultCode, mnrCycleLimit);
    EXPECT_EQ(loop.Sets[0].Cycles, 1001);
}

// Loops are skipped, exact to the command: the textbook multiplication of
// 20000 by 20000 takes 20000 * (4 * 20000 + 5) + 2 commands under the largest
// limit, a counter that misses its bound is stopped by it, and one counted
// from near the largest value raises at its command.
TEST(Ex02Check, LongLoopsAreCheckedAtTheirExactCounts)
{
    // R4 counts the outer rounds up to R2, R5 the inner ones up to R1, and R3 collects the
    // product. An inner round is 4 commands, an outer one adds 5, and the last jump and the copy
    // to R1 add 2.
    const std::string_view multiply = "1: J(2,4,9)\r\n2: Z(5)\r\n3: J(1,5,7)\r\n4: S(3)\r\n5: S(5)\r\n"
                                      "6: J(0,0,3)\r\n7: S(4)\r\n8: J(0,0,1)\r\n9: T(3,1)";
    const TCheckVerdict product = Check(Task(2, 1, {{0, {20000, 20000}, {400'000'000}}}), multiply);
    EXPECT_TRUE(product.Solved);
    ASSERT_EQ(product.Sets.size(), 1u);
    EXPECT_EQ(product.Sets[0].Cycles, 1'600'100'002);

    const std::string_view missing = "1: J(1,2,4)\r\n2: S(1)\r\n3: J(0,0,1)";
    const TCheckVerdict loop = Check(Task(2, 1, {{0, {5, 3}, {5}}}), missing);
    ASSERT_EQ(loop.Sets.size(), 1u);
    EXPECT_EQ(loop.Sets[0].Outcome, TSetVerdict::RunFailed);
    EXPECT_EQ(loop.Sets[0].ResultCode, mnrCycleLimit);
    // One more than INT32_MAX, the limit that 0 stands for, so the count must not be held in a
    // signed 32-bit integer.
    EXPECT_EQ(loop.Sets[0].Cycles, 2147483648);

    const TCheckVerdict raised = Check(Task(2, 1, {{0, {9223372036854775807 - 1000, 3}, {5}}}), missing);
    ASSERT_EQ(raised.Sets.size(), 1u);
    EXPECT_EQ(raised.Sets[0].Outcome, TSetVerdict::Raised);
    EXPECT_EQ(raised.Sets[0].ResultText, "Переполнение регистра МНР"_cp);
    // After 1000 rounds of 3 commands R1 holds the largest value. The next jump is counted, but
    // the S that raises is not, unlike the command that breaks a cycle limit.
    EXPECT_EQ(raised.Sets[0].Cycles, 3 * 1000 + 1);
}

TEST(Ex02Check, RegistersOfTheTaskAndOfThePreviousSet)
{
    // Inputs arrive in R1, R2, R3 and the result is read from R1.
    EXPECT_TRUE(Check(Task(3, 1, {{100, {5, 6, 7}, {7}}}), "T(3,1)").Solved);
    // An output the program never writes reads 0.
    EXPECT_TRUE(Check(Task(1, 2, {{100, {4}, {5, 0}}}), "S(1)").Solved);
    EXPECT_FALSE(Check(Task(1, 2, {{100, {4}, {5, 1}}}), "S(1)").Solved);
    // Every set starts with cleared registers, working ones included.
    EXPECT_TRUE(Check(Task(1, 1, {{100, {0}, {1}}, {100, {0}, {1}}, {100, {9}, {1}}}), "S(2)\r\nT(2,1)").Solved);
}

TEST(Ex02Check, ProgramThatDoesNotLoad)
{
    const TEx02Data data = Task(1, 1, {{100, {1}, {1}}});
    const TCheckVerdict empty = CheckEx02(WriteEx02Data(data), TBlob{});
    EXPECT_FALSE(empty.ProgramLoaded);
    EXPECT_EQ(empty.ProgramError, mnrNoCommands);
    EXPECT_FALSE(empty.Solved);
    EXPECT_FALSE(Check(data, "").ProgramLoaded);

    const TCheckVerdict bad = Check(data, "S(1)\r\n\r\nS(1");
    EXPECT_EQ(bad.ProgramError, mnrCloseMissing);
    EXPECT_EQ(bad.ProgramErrorText, MNRResultText(mnrCloseMissing));
    EXPECT_EQ(bad.ErrorLine, 3);
    EXPECT_EQ(bad.ErrorColumn, 4);
    EXPECT_TRUE(bad.Sets.empty());

    // Bytes after the answer's 0 are not part of the program.
    TBlob answer = ProgramAnswer("Z(5)");
    answer.Data.insert(answer.Data.end(), {'?', '?'});
    // Z(5) leaves R1 at 1, which is the expected output, so the set passes once the program loads.
    EXPECT_TRUE(CheckEx02(WriteEx02Data(data), answer).Solved);
}

TEST(Ex02Check, TaskWithoutSets)
{
    TBlobWriter noSets;
    noSets.Bytes(EmptyPictureBlock());
    noSets.String("Текст"_cp);
    // The blobs end before the picture, after it and after the text. With no sets nothing can
    // fail, yet the task must not count as solved.
    for (const TBlob& data : {TBlob{}, TBlob{EmptyPictureBlock()}, TBlob{noSets.Data}}) {
        const TCheckVerdict verdict = CheckEx02(data, ProgramAnswer("Z(1)"));
        EXPECT_TRUE(verdict.ProgramLoaded);
        EXPECT_EQ(verdict.SetCount, 0);
        EXPECT_FALSE(verdict.Solved);
    }
}

TEST(Ex02Check, RegisterErrorsLeaveTheBooleanCheck)
{
    // The first set passes, so the error comes from loading -1 into a register in the second.
    // CheckEx02 records it as a verdict, while Ex02Check lets the exception out to its caller.
    const TBlob negative = WriteEx02Data(Task(1, 1, {{100, {1}, {1}}, {100, {-1}, {0}}}));
    const TCheckVerdict verdict = CheckEx02(negative, ProgramAnswer("Z(2)"));
    ASSERT_EQ(verdict.Sets.size(), 2u);
    EXPECT_EQ(verdict.Sets[1].Outcome, TSetVerdict::Raised);
    EXPECT_EQ(verdict.Sets[1].ResultText, std::string(kMNRBadValue));
    EXPECT_FALSE(verdict.Solved);
    try {
        Ex02Check(negative, ProgramAnswer("Z(2)"));
        // Without this, a call that returned normally would let the test pass.
        FAIL() << "no exception";
    } catch (const EMNRException& e) {
        EXPECT_EQ(std::string(e.what()), std::string(kMNRBadValue));
    }

    const TBlob overflow = WriteEx02Data(Task(1, 1, {{100, {INT64_MAX}, {0}}}));
    EXPECT_THROW(Ex02Check(overflow, ProgramAnswer("S(1)")), EMNRException);
}

} // namespace
} // namespace nerrik

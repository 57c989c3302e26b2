// Loops skipped at once: the machine against the plain one on random programs
// and on the loop shapes students write, and those shapes at sizes only a
// closed form reaches, against their known counts.

#include "fuzz/mnrDifferential.h"
#include "urm/uMNR.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace nerrik;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The shapes, inputs in R1 and R2.
// R2 := R1 by counting: 3 * R1 + 2 commands.
const std::string kCopy = "1: Z(2)\r\n2: J(1,2,5)\r\n3: S(2)\r\n4: J(0,0,2)";
// R1 := R1 + R2: 4 * R2 + 2 commands.
const std::string kAdd = "1: Z(3)\r\n2: J(2,3,6)\r\n3: S(1)\r\n4: S(3)\r\n5: J(0,0,2)";
// R1 := 1 when R1 <= R2, else 0; one counter, two exits.
const std::string kCompare =
    "1: Z(3)\r\n2: J(1,3,6)\r\n3: J(2,3,9)\r\n4: S(3)\r\n5: J(0,0,2)\r\n6: Z(1)\r\n7: S(1)\r\n8: J(0,0,10)\r\n9: Z(1)";
// R1 := R1 - R2 for R1 >= R2, R2 counting up to R1.
const std::string kSubtract = "1: Z(3)\r\n2: J(1,2,6)\r\n3: S(2)\r\n4: S(3)\r\n5: J(0,0,2)\r\n6: T(3,1)";
// R1 := R1 * R2 by the textbook's nested loops: R2 * (4 * R1 + 5) + 2 commands.
const std::string kMultiply = "1: J(2,4,9)\r\n2: Z(5)\r\n3: J(1,5,7)\r\n4: S(3)\r\n5: S(5)\r\n6: J(0,0,3)\r\n"
                              "7: S(4)\r\n8: J(0,0,1)\r\n9: T(3,1)";
// R1 := R1 div R2, R5 the remainder: an inner loop counts R2, an outer one
// the quotient, the total tested inside.
const std::string kDivide = "1: Z(3)\r\n2: Z(4)\r\n3: Z(5)\r\n4: J(5,2,9)\r\n5: J(4,1,11)\r\n6: S(4)\r\n7: S(5)\r\n"
                            "8: J(0,0,4)\r\n9: S(3)\r\n10: J(0,0,3)\r\n11: T(3,1)";
// The same with one head for both loops.
const std::string kDivideShared = "1: Z(3)\r\n2: Z(4)\r\n3: Z(5)\r\n4: J(4,1,12)\r\n5: S(4)\r\n6: S(5)\r\n"
                                  "7: J(5,2,9)\r\n8: J(0,0,4)\r\n9: S(3)\r\n10: Z(5)\r\n11: J(0,0,4)\r\n12: T(3,1)";
// R1 := R1 ^ R2: a multiplication by R1 repeated R2 times, three loops deep.
const std::string kPower = "1: Z(3)\r\n2: S(3)\r\n3: J(2,4,17)\r\n4: Z(5)\r\n5: Z(6)\r\n6: J(3,6,14)\r\n"
                           "7: Z(7)\r\n8: J(1,7,12)\r\n9: S(5)\r\n10: S(7)\r\n11: J(0,0,8)\r\n12: S(6)\r\n"
                           "13: J(0,0,6)\r\n14: T(5,3)\r\n15: S(4)\r\n16: J(0,0,3)\r\n17: T(3,1)";

using TTable = std::vector<std::pair<int32_t, int64_t>>;

// A run to the end in the given chunks, the state compared after every call.
void ExpectSameRun(const std::string& text, const std::vector<int64_t>& inputs, int64_t limit, int64_t chunk)
{
    TMNRProcessor fast;
    TMNRProcessor plain;
    plain.SetPlain(true);
    ASSERT_TRUE(fast.LoadProgram(text));
    ASSERT_TRUE(plain.LoadProgram(text));
    for (size_t k = 0; k < inputs.size(); ++k) {
        fast.SetRegister(int32_t(k + 1), inputs[k]);
        plain.SetRegister(int32_t(k + 1), inputs[k]);
    }
    const auto where = testing::Message() << text << " limit " << limit << " chunk " << chunk;
    for (int calls = 0; calls < 100000; ++calls) {
        const int64_t steps = chunk == 0 ? 0 : chunk - fast.CycleCount() % chunk;
        EXPECT_EQ(fast.Run(limit, steps), plain.Run(limit, steps)) << where;
        ASSERT_EQ(fast.CycleCount(), plain.CycleCount()) << where;
        ASSERT_EQ(fast.IP(), plain.IP()) << where;
        ASSERT_EQ(fast.ErrorCode(), plain.ErrorCode()) << where;
        ASSERT_EQ(fast.Running(), plain.Running()) << where;
        ASSERT_EQ(mnrdiff::Table(fast), mnrdiff::Table(plain)) << where;
        if (!fast.Running())
            return;
    }
    FAIL() << where << ": does not end";
}

TEST(MNRLoops, ShapesAgreeWithThePlainMachineInEveryChunking)
{
    const std::vector<std::pair<std::string, std::vector<int64_t>>> cases = {
        {kCopy, {37}},           {kAdd, {5, 40}},        {kCompare, {12, 30}},
        {kCompare, {30, 12}},    {kCompare, {12, 12}},   {kSubtract, {50, 8}},
        {kMultiply, {13, 21}},   {kMultiply, {0, 9}},    {kMultiply, {9, 0}},
        {kDivide, {1000, 7}},    {kDivide, {999, 1000}}, {kDivideShared, {1000, 7}},
        {kPower, {3, 5}},        {kPower, {2, 0}},       {kPower, {0, 3}},
        {kAdd, {kMax - 90, 60}}, // a counter near the largest value
    };
    for (const auto& [text, inputs] : cases)
        for (const int64_t limit : {int64_t(0), int64_t(500)})
            for (const int64_t chunk : {0, 1, 2, 3, 7, 64, 1000})
                ExpectSameRun(text, inputs, limit, chunk);
}

TEST(MNRLoops, AgreesWithThePlainMachineOnRandomPrograms)
{
    std::mt19937 rng(18);
    std::vector<uint8_t> bytes;
    for (int round = 0; round < 10000; ++round) {
        bytes.resize(std::uniform_int_distribution<size_t>(8, 160)(rng));
        for (auto& b : bytes)
            b = uint8_t(rng());
        ASSERT_EQ(mnrdiff::Differential(bytes.data(), bytes.size()), "") << "round " << round;
    }
}

struct TAtScale {
    std::string Text;
    std::vector<int64_t> Inputs;
    int64_t Cycles;
    TTable Registers;
};

// Sizes the plain machine would need hours or years for, against the counts
// the shapes are known to take.
TEST(MNRLoops, ShapesAtScaleTakeTheirExactCounts)
{
    const int64_t e12 = 1'000'000'000'000;
    const std::vector<TAtScale> cases = {
        {kCopy, {e12}, 3 * e12 + 2, {{0, 0}, {1, e12}, {2, e12}}},
        {kAdd, {7, e12}, 4 * e12 + 2, {{0, 0}, {1, e12 + 7}, {2, e12}, {3, e12}}},
        {kCompare, {e12, e12 + 1}, 4 * e12 + 5, {{0, 0}, {1, 1}, {2, e12 + 1}, {3, e12}}},
        {kCompare, {e12 + 1, e12}, 4 * e12 + 4, {{0, 0}, {1, 0}, {2, e12}, {3, e12}}},
        {kSubtract, {3 * e12, e12}, 4 * 2 * e12 + 3, {{0, 0}, {1, 2 * e12}, {2, 3 * e12}, {3, 2 * e12}}},
        {kMultiply,
         {30000, 30000},
         3'600'150'002,
         {{0, 0}, {1, 900'000'000}, {2, 30000}, {3, 900'000'000}, {4, 30000}, {5, 30000}}},
        {kMultiply,
         {1'000'000, 3'000'000},
         int64_t(3'000'000) * (4 * 1'000'000 + 5) + 2,
         {{0, 0}, {1, 3 * e12}, {2, 3'000'000}, {3, 3 * e12}, {4, 3'000'000}, {5, 1'000'000}}},
        // 10^12 + 7 = 10^6 * 10^6 + 7: after the two Z, 10^6 outer rounds of
        // 5 * 10^6 + 4 commands, then Z, 7 inner rounds and the way out.
        {kDivide,
         {e12 + 7, 1'000'000},
         int64_t(1'000'000) * (5 * 1'000'000 + 4) + 2 + 1 + 5 * 7 + 3,
         {{0, 0}, {1, 1'000'000}, {2, 1'000'000}, {3, 1'000'000}, {4, e12 + 7}, {5, 7}}},
        {kDivideShared,
         {e12 + 7, 1'000'000},
         5'000'002'000'040,
         {{0, 0}, {1, 1'000'000}, {2, 1'000'000}, {3, 1'000'000}, {4, e12 + 7}, {5, 7}}},
    };
    for (const auto& c : cases) {
        TMNRProcessor p;
        ASSERT_TRUE(p.LoadProgram(c.Text));
        for (size_t k = 0; k < c.Inputs.size(); ++k)
            p.SetRegister(int32_t(k + 1), c.Inputs[k]);
        EXPECT_TRUE(p.Run(0, 0)) << c.Text;
        EXPECT_FALSE(p.Running()) << c.Text;
        EXPECT_EQ(p.CycleCount(), c.Cycles) << c.Text;
        EXPECT_EQ(p.IP(), p.CommandCount() + 1) << c.Text;
        EXPECT_EQ(mnrdiff::Table(p), c.Registers) << c.Text;
    }
}

// The interpreter window's chunks, each up to the next million: every chunk
// ends exactly there, and the run ends as in one go.
TEST(MNRLoops, ChunksEndAtTheirMillionsInsideSkippedLoops)
{
    TMNRProcessor p;
    ASSERT_TRUE(p.LoadProgram(kMultiply));
    p.SetRegister(1, 30000);
    p.SetRegister(2, 30000);
    int64_t chunks = 0;
    while (p.Running() || chunks == 0) {
        ASSERT_TRUE(p.Run(0, 1'000'000 - p.CycleCount() % 1'000'000));
        ++chunks;
        if (p.Running()) {
            ASSERT_EQ(p.CycleCount(), chunks * 1'000'000);
        }
    }
    EXPECT_EQ(chunks, 3601);
    EXPECT_EQ(p.CycleCount(), 3'600'150'002);
    EXPECT_EQ(p.GetRegister(1), 900'000'000);
}

TEST(MNRLoops, MachinesThatNeverHaltStopAtTheLimit)
{
    struct TCase {
        std::string Text;
        int64_t R1;
        int32_t IP;
        int64_t R1After;
    };
    // 2147483648 commands: the jump to itself, a cycle of two jumps, a
    // counter past its bound (J, S, J a round: the S of the last round ran),
    // two counters that never meet.
    const std::vector<TCase> cases = {
        {"J(1,1,1)", 0, 1, 0},
        {"J(1,1,2)\r\nJ(1,1,1)", 0, 1, 0},
        {"1: J(1,2,4)\r\n2: S(1)\r\n3: J(0,0,1)", 5, 3, 5 + 715'827'883},
        {"1: S(2)\r\n2: J(1,2,5)\r\n3: S(2)\r\n4: J(0,0,2)", 0, 3, 0},
    };
    for (const auto& c : cases) {
        TMNRProcessor p;
        ASSERT_TRUE(p.LoadProgram(c.Text));
        p.SetRegister(1, c.R1);
        EXPECT_FALSE(p.Run(2147483647, 0)) << c.Text;
        EXPECT_EQ(p.ErrorCode(), mnrCycleLimit) << c.Text;
        EXPECT_EQ(p.CycleCount(), 2147483648) << c.Text;
        EXPECT_EQ(p.IP(), c.IP) << c.Text;
        EXPECT_EQ(p.GetRegister(1), c.R1After) << c.Text;
    }

    // Without a limit the count stops at the largest value it holds, and the
    // run ends there with the limit's code.
    TMNRProcessor p;
    ASSERT_TRUE(p.LoadProgram("J(1,1,1)"));
    EXPECT_FALSE(p.Run(0, 0));
    EXPECT_EQ(p.ErrorCode(), mnrCycleLimit);
    EXPECT_EQ(p.CycleCount(), kMax);
    EXPECT_FALSE(p.Running());
    ASSERT_TRUE(p.LoadProgram("1: J(1,2,4)\r\n2: S(1)\r\n3: J(0,0,1)"));
    p.SetRegister(1, 1);
    EXPECT_FALSE(p.Run(0, 0));
    EXPECT_EQ(p.CycleCount(), kMax);
    EXPECT_EQ(p.GetRegister(1), 1 + kMax / 3);
}

// Overflow inside a skipped loop raises at the plain machine's command: the
// machine stays at the S, the register at the largest value.
TEST(MNRLoops, OverflowInsideSkippedLoopsRaisesAtItsCommand)
{
    const int64_t e12 = 1'000'000'000'000;
    const auto overflow = [](TMNRProcessor& p, int64_t chunk) {
        try {
            while (true)
                if (!p.Run(0, chunk) || !p.Running())
                    return false;
        } catch (const EMNRException& e) {
            return std::string(e.what()) == std::string(kMNROverflow);
        }
    };
    for (const int64_t chunk : {int64_t(0), 7 * e12 + 3}) {
        // A counter from 10^12 below the largest value: 3 commands a round.
        TMNRProcessor p;
        ASSERT_TRUE(p.LoadProgram("1: J(1,2,4)\r\n2: S(1)\r\n3: J(0,0,1)"));
        p.SetRegister(1, kMax - e12);
        EXPECT_TRUE(overflow(p, chunk));
        EXPECT_EQ(p.CycleCount(), 3 * e12 + 1);
        EXPECT_EQ(p.IP(), 2);
        EXPECT_TRUE(p.Running());
        EXPECT_EQ(p.GetRegister(1), kMax);

        // The product's register starts 10^14 + 7 below the largest value:
        // 10^11 outer rounds of 4 * 1000 + 5 commands, then 7 inner rounds.
        TMNRProcessor m;
        ASSERT_TRUE(m.LoadProgram(kMultiply));
        m.SetRegister(1, 1000);
        m.SetRegister(2, e12);
        m.SetRegister(3, kMax - 100 * e12 - 7);
        EXPECT_TRUE(overflow(m, chunk));
        EXPECT_EQ(m.CycleCount(), 100'000'000'000 * 4005 + 2 + 4 * 7 + 1);
        EXPECT_EQ(m.IP(), 4);
        EXPECT_EQ(m.GetRegister(3), kMax);
        EXPECT_EQ(m.GetRegister(4), 100'000'000'000);
        EXPECT_EQ(m.GetRegister(5), 7);
    }
}

} // namespace

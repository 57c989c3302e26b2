// The register table and the machine: runs, chunks, tracing and misuse.

#include "urm/uMNR.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <vector>

using namespace nerrik;

namespace {

// The largest value a register can hold. Tests start registers at or just below it to reach the
// overflow error in a few increments, and the reference machine uses it as "no limit".
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Copies the table out in index order, so a comparison checks the order of entries as well as
// their values. It also tells a register stored as 0 from one that has no entry, which GetRegister
// alone cannot.
std::vector<std::pair<int32_t, int64_t>> Table(const TMNRProcessor& p)
{
    std::vector<std::pair<int32_t, int64_t>> table;
    for (int32_t i = 0; i < p.RegisterCount(); ++i)
        table.emplace_back(p.RegisterNumber(i), p.GetRegister(p.RegisterNumber(i)));
    return table;
}

// Turns an expected EMNRException into its text. If nothing is thrown, the fixed reply differs
// from the expected message and shows up in the failure output; exceptions of other types pass
// through to the test framework.
std::string Message(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EMNRException& e) {
        return e.what();
    }
    return "no exception";
}

TEST(MNRRegs, SparseTableInInsertionOrder)
{
    TMNRRegs regs;
    EXPECT_EQ(regs.GetValue(3), 0);
    EXPECT_EQ(regs.Count(), 0);
    regs.SetValue(9, 4);
    regs.Increment(2);
    // Writing 0 to an absent register still creates an entry, unlike reading it.
    regs.SetValue(0, 0);
    for (int32_t n = 100; n < 140; ++n) // past several growth steps
        regs.SetValue(n, n);
    regs.SetValue(9, 5);
    regs.Increment(2);
    // Registers 9, 2 and 0 plus the forty from 100 to 139 make 43. The second writes to 9 and 2
    // update their entries in place, so neither the count nor the order changes.
    ASSERT_EQ(regs.Count(), 43);
    EXPECT_EQ(regs.Numbers()[0], 9);
    EXPECT_EQ(regs.Numbers()[1], 2);
    EXPECT_EQ(regs.Numbers()[2], 0);
    EXPECT_EQ(regs.Values()[0], 5);
    EXPECT_EQ(regs.Values()[1], 2);
    EXPECT_EQ(regs.GetValue(139), 139);

    // Sorting has to move each value along with its number. The order becomes 0, 2, 9, 100 to 139,
    // which puts 139 at index 3 + 39 = 42.
    regs.SortByNumber();
    EXPECT_EQ(regs.Numbers()[0], 0);
    EXPECT_EQ(regs.Numbers()[1], 2);
    EXPECT_EQ(regs.Values()[1], 2);
    EXPECT_EQ(regs.Numbers()[2], 9);
    EXPECT_EQ(regs.Values()[2], 5);
    EXPECT_EQ(regs.Numbers()[42], 139);

    regs.Clear();
    EXPECT_EQ(regs.Count(), 0);
    EXPECT_EQ(regs.GetValue(9), 0);
}

TEST(MNRRegs, OverflowKeepsLargestValue)
{
    TMNRRegs regs;
    regs.SetValue(4, kMax);
    // The check comes before the addition: the increment raises and the stored value stays as it
    // was instead of wrapping to a negative number.
    EXPECT_EQ(Message([&] { regs.Increment(4); }), "Переполнение регистра МНР"_cp);
    EXPECT_EQ(regs.GetValue(4), kMax);
}

TEST(MNRProcessor, NewMachineIsEmpty)
{
    TMNRProcessor p;
    EXPECT_EQ(p.IP(), 0);
    EXPECT_EQ(p.CycleCount(), 0);
    EXPECT_EQ(p.ErrorCode(), 0);
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.CommandCount(), 0);
    EXPECT_EQ(p.RegisterCount(), 0);
}

TEST(MNRProcessor, MisuseRaises)
{
    TMNRProcessor p;
    // S(1) gives the table one entry, so index 0 is valid and index 1 is the first one out of
    // range. The machine is idle here, which shows that SetIP checks its range even when a valid
    // call would have no effect. With both arguments wrong, SetRegister reports the register
    // number, not the value.
    ASSERT_TRUE(p.LoadProgram("S(1)"));
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { p.SetIP(0); }, "Неверный номер оператора МНР"_cp},
        {[&] { p.SetIP(-3); }, "Неверный номер оператора МНР"_cp},
        {[&] { p.RegisterNumber(1); }, "Неверный индекс регистра МНР"_cp},
        {[&] { p.RegisterNumber(-1); }, "Неверный индекс регистра МНР"_cp},
        {[&] { p.GetRegister(-1); }, "Неверный номер регистра МНР"_cp},
        {[&] { p.SetRegister(-1, 5); }, "Неверный номер регистра МНР"_cp},
        {[&] { p.SetRegister(-1, -5); }, "Неверный номер регистра МНР"_cp},
        {[&] { p.SetRegister(1, -5); }, "Неверное значение регистра МНР"_cp},
    };
    for (const auto& [action, text] : cases)
        EXPECT_EQ(Message(action), text) << text;
    // The refused calls left nothing behind: no entry for -1, and register 1 still holds 0.
    EXPECT_EQ(p.RegisterCount(), 1);
    EXPECT_EQ(p.GetRegister(1), 0);
}

TEST(MNRProcessor, NoCommands)
{
    TMNRProcessor p;
    // A lone line end holds no command, so loading fails. Run and Step must then both refuse with
    // the same error code and column, and neither may leave the machine running.
    EXPECT_FALSE(p.LoadProgram("\r\n"));
    const std::vector<std::function<bool()>> actions = {[&] { return p.Run(0, 0); }, [&] { return p.Step(); }};
    for (const auto& action : actions) {
        EXPECT_FALSE(action());
        EXPECT_EQ(p.ErrorCode(), 1);
        EXPECT_EQ(p.ErrorColumn(), 1);
        EXPECT_FALSE(p.Running());
    }
}

TEST(MNRProcessor, AddsTwoNumbers)
{
    TMNRProcessor p;
    // Adds R2 to R1 by counting R3 up from 0 until it equals R2. The exit jump goes to 6, one past
    // the last command, which is a normal end.
    ASSERT_TRUE(p.LoadProgram("1: Z(3)\r\n2: J(2,3,6)\r\n3: S(1)\r\n4: S(3)\r\n5: J(0,0,2)"));
    p.SetRegister(1, 40);
    p.SetRegister(2, 2);
    EXPECT_TRUE(p.Run(0, 0));
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.GetRegister(1), 42);
    EXPECT_EQ(p.IP(), 6);
    // One Z, then two passes of four commands (J, S, S, J) for R2 = 2, then the J that leaves the
    // loop: 10 cycles.
    EXPECT_EQ(p.CycleCount(), 1 + 2 * 4 + 1);
    // R0 is in the table although it is only compared, because loading enters the registers the
    // program names, sorted by number.
    EXPECT_EQ(Table(p), (std::vector<std::pair<int32_t, int64_t>>{{0, 0}, {1, 42}, {2, 2}, {3, 2}}));
}

TEST(MNRProcessor, CycleLimit)
{
    TMNRProcessor p;
    ASSERT_TRUE(p.LoadProgram("J(1,1,1)"));
    EXPECT_FALSE(p.Run(5000, 0));
    EXPECT_EQ(p.ErrorCode(), 100);
    EXPECT_EQ(p.ErrorText(), "Очень нерациональное решение или произошло зацикливание"_cp);
    // The limit is tested after a command has run, so the command that exceeds it is executed and
    // counted: 5000 + 1.
    EXPECT_EQ(p.CycleCount(), 5001);
    EXPECT_FALSE(p.Running());

    // Exactly the limit is fine; one command more is not, even the last one.
    ASSERT_TRUE(p.LoadProgram("S(1)\r\nS(1)\r\nS(1)"));
    EXPECT_TRUE(p.Run(3, 0));
    EXPECT_EQ(p.CycleCount(), 3);
    // The third command runs, brings the count to 3 > 2 and fails the run, although IP is already
    // past the end. Registers carry over between the two runs, hence 3 + 3 = 6 in R1.
    EXPECT_FALSE(p.Run(2, 0));
    EXPECT_EQ(p.CycleCount(), 3);
    EXPECT_EQ(p.IP(), 4);
    EXPECT_EQ(p.GetRegister(1), 6);

    // A negative limit lets exactly one command run.
    EXPECT_FALSE(p.Run(-7, 0));
    EXPECT_EQ(p.CycleCount(), 1);
}

TEST(MNRProcessor, JumpPastTheEndEndsNormally)
{
    TMNRProcessor p;
    // R1 climbs to 3: two full passes of three commands, then S and the jump that leaves, 2 * 3 +
    // 2 = 8 cycles. The last command is never reached; it puts the largest target into a program
    // that also loops.
    ASSERT_TRUE(p.LoadProgram("S(1)\r\nJ(1,2,1000)\r\nJ(0,0,1)\r\nJ(1,1,2147483647)"));
    p.SetRegister(2, 3);
    EXPECT_TRUE(p.Run(0, 0));
    EXPECT_EQ(p.IP(), 1000);
    EXPECT_EQ(p.CycleCount(), 8);
    EXPECT_FALSE(p.Running());

    ASSERT_TRUE(p.LoadProgram("J(1,1,2147483647)"));
    EXPECT_TRUE(p.Run(0, 0));
    // IP keeps the jump target itself rather than being pulled back to the end of the program,
    // even at the largest int32_t.
    EXPECT_EQ(p.IP(), 2147483647);
    EXPECT_EQ(p.CycleCount(), 1);
}

TEST(MNRProcessor, TracingSteps)
{
    TMNRProcessor p;
    ASSERT_TRUE(p.LoadProgram("S(4)"));
    // The first step from idle only places the machine on command 1, so a tracer can show it
    // before it runs. The second step executes S(4) and, since IP is now past the end, also stops
    // the machine.
    EXPECT_TRUE(p.Step());
    EXPECT_EQ(p.IP(), 1);
    EXPECT_EQ(p.CycleCount(), 0);
    EXPECT_TRUE(p.Running());
    EXPECT_EQ(p.GetRegister(4), 0);
    EXPECT_TRUE(p.Step());
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.IP(), 2);
    EXPECT_EQ(p.CycleCount(), 1);
    EXPECT_EQ(p.GetRegister(4), 1);
    // A step from idle starts again without executing.
    EXPECT_TRUE(p.Step());
    EXPECT_EQ(p.CycleCount(), 0);
    EXPECT_EQ(p.GetRegister(4), 1);
}

TEST(MNRProcessor, TracingIgnoresLimitAndRunContinues)
{
    TMNRProcessor p;
    ASSERT_TRUE(p.LoadProgram("S(1)\r\nJ(0,0,1)"));
    p.Step();
    // After the starting step these ten steps execute ten commands, alternating S(1) and J(0,0,1),
    // so R1 reaches 5 and IP is back at 1.
    for (int i = 0; i < 10; ++i)
        p.Step();
    EXPECT_EQ(p.CycleCount(), 10);
    EXPECT_EQ(p.GetRegister(1), 5);
    // Already past the limit: one more command, then the limit error.
    EXPECT_FALSE(p.Run(4, 0));
    EXPECT_EQ(p.CycleCount(), 11);
    EXPECT_EQ(p.GetRegister(1), 6);
}

// Starting from idle resets IP and the cycle count but not the registers: two increments per run
// give 4 while the count shows just the second run.
TEST(MNRProcessor, RunAgainStartsOverOnTheRegistersLeft)
{
    TMNRProcessor p;
    ASSERT_TRUE(p.LoadProgram("S(1)\r\nS(1)"));
    EXPECT_TRUE(p.Run(0, 0));
    EXPECT_TRUE(p.Run(0, 0));
    EXPECT_EQ(p.CycleCount(), 2);
    EXPECT_EQ(p.GetRegister(1), 4);
}

TEST(MNRProcessor, ChunkedRun)
{
    TMNRProcessor p;
    ASSERT_TRUE(p.LoadProgram("1: S(1)\r\n2: J(1,2,4)\r\n3: J(0,0,1)"));
    p.SetRegister(2, 1000);
    int calls = 0;
    do {
        // The budget reaches up to the next multiple of 1000. The expression lies between 1 and
        // 1000 and so is never 0, which would mean no budget at all.
        ASSERT_TRUE(p.Run(0, 1000 - p.CycleCount() % 1000));
        EXPECT_LE(p.CycleCount(), 1000 * ++calls);
    } while (p.Running());
    // R1 needs 1000 passes; 999 of them take three commands and the last takes two, as its jump
    // leaves the loop: 999 * 3 + 2 = 2999.
    EXPECT_EQ(p.CycleCount(), 2999);
    EXPECT_EQ(p.GetRegister(1), 1000);
    EXPECT_EQ(calls, 3);

    // A budget used up exactly at the end leaves the machine running; the
    // next call ends it without counting a cycle.
    ASSERT_TRUE(p.LoadProgram("S(1)\r\nS(1)"));
    EXPECT_TRUE(p.Run(0, 2));
    EXPECT_TRUE(p.Running());
    EXPECT_EQ(p.IP(), 3);
    EXPECT_TRUE(p.Run(0, 5));
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.CycleCount(), 2);

    // A negative budget executes nothing.
    ASSERT_TRUE(p.LoadProgram("S(1)"));
    EXPECT_TRUE(p.Run(0, -1));
    EXPECT_TRUE(p.Running());
    EXPECT_EQ(p.CycleCount(), 0);
}

// The budget counts from the start of each call, the limit over the whole run. The counts go 1000,
// 2000, and then the third call fails after 501 more commands, with part of its budget unused.
TEST(MNRProcessor, LimitHitInsideAChunk)
{
    TMNRProcessor p;
    ASSERT_TRUE(p.LoadProgram("J(1,1,1)"));
    EXPECT_TRUE(p.Run(2500, 1000));
    EXPECT_TRUE(p.Run(2500, 1000));
    EXPECT_FALSE(p.Run(2500, 1000));
    EXPECT_EQ(p.CycleCount(), 2501);
    EXPECT_FALSE(p.Running());
}

TEST(MNRProcessor, SetIPAndStop)
{
    TMNRProcessor p;
    ASSERT_TRUE(p.LoadProgram("S(1)\r\nS(2)\r\nS(3)"));
    p.SetIP(3); // idle: no effect
    EXPECT_EQ(p.IP(), 1);
    p.Step();
    // The machine is running now, so the move takes effect. S(1) and S(2) are skipped, and the
    // step executes S(3) and ends.
    p.SetIP(3);
    p.Step();
    EXPECT_EQ(Table(p), (std::vector<std::pair<int32_t, int64_t>>{{1, 0}, {2, 0}, {3, 1}}));
    EXPECT_FALSE(p.Running());

    p.Step();
    p.Step();
    // A position past the end is accepted while running. The next Run finds nothing to execute and
    // ends normally, so the count stays at the one command already stepped.
    p.SetIP(50);
    EXPECT_TRUE(p.Run(0, 0));
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.IP(), 50);
    EXPECT_EQ(p.CycleCount(), 1);

    p.Step();
    p.Step();
    // Stop clears the running state but leaves IP and the cycle count readable where they were.
    p.Stop();
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.IP(), 2);
    EXPECT_EQ(p.CycleCount(), 1);
}

TEST(MNRProcessor, OverflowLeavesStateAtTheCommand)
{
    TMNRProcessor p;
    // Z(2) is one cycle, three passes of three commands lift R1 from kMax - 3 to kMax, and S(2) of
    // the fourth pass is one more. The S(1) that overflows is not counted, so the total is 11 and
    // IP still points at it.
    ASSERT_TRUE(p.LoadProgram("Z(2)\r\nS(2)\r\nS(1)\r\nJ(0,0,2)"));
    p.SetRegister(1, kMax - 3);
    EXPECT_EQ(Message([&] { p.Run(0, 0); }), "Переполнение регистра МНР"_cp);
    EXPECT_EQ(p.GetRegister(1), kMax);
    EXPECT_EQ(p.IP(), 3);
    EXPECT_EQ(p.CycleCount(), 1 + 3 * 3 + 1);
    EXPECT_TRUE(p.Running());

    // By step too; the register keeps its value and the machine its place.
    p.SetIP(3);
    EXPECT_EQ(Message([&] { p.Step(); }), "Переполнение регистра МНР"_cp);
    EXPECT_EQ(p.GetRegister(1), kMax);
    EXPECT_EQ(p.IP(), 3);
    EXPECT_EQ(p.CycleCount(), 11);
}

TEST(MNRProcessor, SetRegisterAppendsAfterSortedEntries)
{
    TMNRProcessor p;
    // Loading leaves the table sorted as 1, 9. A register set later goes to the end, so 5 follows
    // 9 instead of being sorted in.
    ASSERT_TRUE(p.LoadProgram("S(9)\r\nT(9,1)"));
    p.SetRegister(5, 7);
    EXPECT_EQ(p.RegisterNumber(p.RegisterCount() - 1), 5);
    EXPECT_EQ(Table(p), (std::vector<std::pair<int32_t, int64_t>>{{1, 0}, {9, 0}, {5, 7}}));
    // Reading an absent register gives 0 and must not create an entry.
    EXPECT_EQ(p.GetRegister(77), 0);
    EXPECT_EQ(p.RegisterCount(), 3);
}

TEST(MNRProcessor, ClearedRegistersReturnInOrderOfFirstWrite)
{
    TMNRProcessor p;
    // R4 and R6 are only read, so they never enter the table.
    ASSERT_TRUE(p.LoadProgram("J(4,6,3)\r\nZ(8)\r\nT(4,7)\r\nS(2)\r\nT(2,3)\r\nT(3,3)\r\nT(5,5)"));
    // Loading had entered the registers named in the program; clearing removes those entries, so
    // the order below comes from the run alone.
    p.ClearRegisters();
    EXPECT_EQ(p.RegisterCount(), 0);
    EXPECT_TRUE(p.Run(0, 0));
    // R4 and R6 are both 0, so the first jump skips Z(8). T(4,7) then stores 0 in R7, and T(5,5)
    // adds R5 by copying it to itself. T(3,3) changes nothing, as R3 is already present.
    EXPECT_EQ(Table(p), (std::vector<std::pair<int32_t, int64_t>>{{7, 0}, {2, 1}, {3, 1}, {5, 0}}));
    EXPECT_EQ(p.CycleCount(), 6);

    // The same after inputs are set between runs, as a check does.
    p.ClearRegisters();
    p.SetRegister(6, 1);
    EXPECT_TRUE(p.Run(0, 0));
    // R6 = 1 now differs from R4 = 0, so the jump is not taken and Z(8) runs, placing R8 right
    // after the input.
    EXPECT_EQ(Table(p), (std::vector<std::pair<int32_t, int64_t>>{{6, 1}, {8, 0}, {7, 0}, {2, 1}, {3, 1}, {5, 0}}));
}

// The machine the way the text describes it: a linear search of the table at
// every access, one loop iteration per command.
class Reference {
public:
    // Takes copies of the commands and of the table as loaded, so both machines start with the
    // same entries in the same order. Members are public because the test also changes and
    // compares them directly.
    explicit Reference(std::vector<TMNRCommand> commands, std::vector<std::pair<int32_t, int64_t>> table)
        : FCommands(std::move(commands)), FTable(std::move(table))
    {
    }

    int64_t Get(int32_t n) const
    {
        for (const auto& e : FTable)
            if (e.first == n)
                return e.second;
        return 0;
    }
    void Set(int32_t n, int64_t v)
    {
        for (auto& e : FTable)
            if (e.first == n) {
                e.second = v;
                return;
            }
        FTable.emplace_back(n, v);
    }
    // An absent register goes straight to 1. At kMax the throw comes before the addition, which
    // would be undefined for a signed number.
    void Increment(int32_t n)
    {
        for (auto& e : FTable)
            if (e.first == n) {
                if (e.second == kMax)
                    throw EMNRException("overflow");
                ++e.second;
                return;
            }
        FTable.emplace_back(n, 1);
    }
    void ExecuteOne()
    {
        // IP is one-based. Run and Step check the upper bound before calling this.
        const TMNRCommand& c = FCommands[size_t(IP - 1)];
        switch (c.Op) {
        case 'Z':
            Set(c.P1, 0);
            ++IP;
            break;
        case 'S':
            // If this throws, IP and Cycles are still untouched, which is the state the real
            // machine must show after an overflow.
            Increment(c.P1);
            ++IP;
            break;
        case 'T':
            Set(c.P2, Get(c.P1));
            ++IP;
            break;
        default:
            IP = Get(c.P1) == Get(c.P2) ? c.P3 : IP + 1;
            break;
        }
        ++Cycles;
    }
    bool Run(int64_t limit, int64_t maxSteps)
    {
        Code = 0;
        if (!Running) {
            IP = 1;
            Cycles = 0;
            Running = true;
        }
        // 0 stands for no limit; a negative value stays as it is, so the first command already
        // exceeds it.
        if (limit == 0)
            limit = kMax;
        const int64_t start = Cycles;
        // The budget is tested before the end of the program. With two commands and maxSteps 2,
        // the loop leaves with IP at 3 and Running still true; the next call ends the run without
        // a cycle.
        while (Running && (maxSteps == 0 || Cycles - start < maxSteps)) {
            if (IP > int32_t(FCommands.size())) {
                Running = false;
            } else {
                ExecuteOne();
                if (Cycles > limit) {
                    Running = false;
                    Code = 100;
                }
            }
        }
        return Code == 0;
    }
    bool Step()
    {
        Code = 0;
        if (!Running) {
            IP = 1;
            Cycles = 0;
            // Starting uses up the whole step. A machine already running with IP past the end,
            // after SetIP or a used-up budget, executes nothing and is stopped below.
            Running = true;
        } else if (IP <= int32_t(FCommands.size())) {
            ExecuteOne();
        }
        if (IP > int32_t(FCommands.size()))
            Running = false;
        return true;
    }

    std::vector<TMNRCommand> FCommands;
    std::vector<std::pair<int32_t, int64_t>> FTable;
    int32_t IP = 1;
    int64_t Cycles = 0;
    int32_t Code = 0;
    bool Running = false;
};

// Builds one to eight commands over registers 0 to 5, few enough that commands often share one. S
// and J are each twice as likely as Z or T.
std::string RandomProgram(std::mt19937& rng)
{
    const int count = std::uniform_int_distribution<int>(1, 8)(rng);
    const auto reg = [&] { return std::to_string(std::uniform_int_distribution<int>(0, 5)(rng)); };
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += "\r\n";
        switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0:
            text += "Z(" + reg() + ")";
            break;
        case 1:
        case 2:
            text += "S(" + reg() + ")";
            break;
        case 3:
            text += "T(" + reg() + "," + reg() + ")";
            break;
        default:
            text += "J(" + reg() + "," + reg() + "," +
                    std::to_string(std::uniform_int_distribution<int>(1, count + 3)(rng)) + ")";
            break;
        }
    }
    return text;
}

// Resolving registers to slots must not change any visible effect: random
// programs and random sequences of calls agree with the plain machine.
TEST(MNRProcessor, AgreesWithThePlainMachine)
{
    std::mt19937 rng(20240611);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RandomProgram(rng);
        TMNRProcessor p;
        ASSERT_TRUE(p.LoadProgram(text)) << text;
        Reference ref({p.Commands().begin(), p.Commands().end()}, Table(p));
        for (int call = 0; call < 12; ++call) {
            // These stay empty for calls without a result and after an exception, so comparing
            // them also checks that both machines returned or threw alike.
            std::optional<bool> got;
            std::optional<bool> want;
            std::string gotError;
            std::string wantError;
            const int what = pick(0, 9);
            const int64_t limit = pick(0, 3) == 0 ? 0 : pick(-1, 60);
            // Random programs may loop: some bound always applies.
            const int64_t steps = pick(0, 2) == 0 && limit != 0 ? 0 : pick(1, 25);
            // Programs name registers 0 to 5, so 6 and 7 test entries that no command refers to.
            const int32_t reg = pick(0, 7);
            // About a quarter of the values lie within 3 of kMax, so that increments run into the
            // overflow.
            const int64_t value = pick(0, 3) == 0 ? kMax - pick(0, 3) : pick(0, 4);
            const int32_t ip = pick(1, 12);
            try {
                switch (what) {
                case 0:
                    p.ClearRegisters();
                    break;
                case 1:
                case 2:
                    p.SetRegister(reg, value);
                    break;
                case 3:
                    got = p.Step();
                    break;
                case 4:
                    p.SetIP(ip);
                    break;
                case 5:
                    p.Stop();
                    break;
                default:
                    got = p.Run(limit, steps);
                    break;
                }
            } catch (const EMNRException&) {
                // The two machines throw different texts, so both are reduced to one word and only
                // the fact of the exception is compared.
                gotError = "overflow";
            }
            try {
                switch (what) {
                case 0:
                    ref.FTable.clear();
                    break;
                case 1:
                case 2:
                    ref.Set(reg, value);
                    break;
                case 3:
                    want = ref.Step();
                    break;
                case 4:
                    // SetIP on an idle machine has no effect, so the reference must ignore it too.
                    if (ref.Running)
                        ref.IP = ip;
                    break;
                case 5:
                    ref.Running = false;
                    break;
                default:
                    want = ref.Run(limit, steps);
                    break;
                }
            } catch (const EMNRException&) {
                wantError = "overflow";
            }
            const auto where = testing::Message() << text << " round " << round << " call " << call;
            // State is compared after each call, not just at the end, so a failure names the first
            // call where the machines part.
            ASSERT_EQ(got, want) << where;
            ASSERT_EQ(gotError, wantError) << where;
            ASSERT_EQ(p.IP(), ref.IP) << where;
            ASSERT_EQ(p.CycleCount(), ref.Cycles) << where;
            ASSERT_EQ(p.Running(), ref.Running) << where;
            ASSERT_EQ(p.ErrorCode(), ref.Code) << where;
            ASSERT_EQ(Table(p), ref.FTable) << where;
        }
    }
}

} // namespace

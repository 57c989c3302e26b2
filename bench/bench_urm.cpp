// Speed of the register machine: loops skipped at once against the plain
// machine (SetPlain) in the same run, exact to the command; programs with
// nothing to skip against the plain machine; and the plain machine's own speed
// in commands per second on a tight loop and on a program that names fifty
// registers, against the machine that searches the table at every access.

#include "urm/uEx02Data.h"
#include "urm/uMNR.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace nerrik;

namespace {

// The tight loop: R1 counts up to R2, R3 follows. Four commands a round.
const std::string kSmallLoop = "1: J(1,2,5)\r\n2: S(1)\r\n3: S(3)\r\n4: J(0,0,1)";
constexpr int64_t kSmallRounds = 250'000'000; // 10^9 commands

// Fifty registers: R0..R46 are zeroed first, so the loop's registers R47..R49
// stand last in the table.
std::string FiftyRegisterLoop()
{
    std::string text;
    for (int k = 0; k <= 46; ++k)
        text += "Z(" + std::to_string(k) + ")\r\n";
    text += "J(47,48,52)\r\nS(47)\r\nS(49)\r\nJ(0,0,48)";
    return text;
}
constexpr int64_t kFiftyRounds = 250'000'000;
// The machine of the text is many times slower: a tenth of the rounds keeps
// the figure just as steady.
constexpr int64_t kTextRounds = 25'000'000;

// The machine as the text describes it: a linear search of the table at every
// register access and one test of every condition per command.
class TTextMachine {
public:
    explicit TTextMachine(const TMNRProcessor& loaded) : FCommands(loaded.Commands().begin(), loaded.Commands().end())
    {
        for (int32_t i = 0; i < loaded.RegisterCount(); ++i) {
            FNumbers.push_back(loaded.RegisterNumber(i));
            FValues.push_back(0);
        }
    }

    void SetValue(int32_t number, int64_t value)
    {
        for (size_t i = 0; i < FNumbers.size(); ++i)
            if (FNumbers[i] == number) {
                FValues[i] = value;
                return;
            }
        FNumbers.push_back(number);
        FValues.push_back(value);
    }
    int64_t GetValue(int32_t number) const
    {
        for (size_t i = 0; i < FNumbers.size(); ++i)
            if (FNumbers[i] == number)
                return FValues[i];
        return 0;
    }
    void Increment(int32_t number)
    {
        for (size_t i = 0; i < FNumbers.size(); ++i)
            if (FNumbers[i] == number) {
                if (FValues[i] == std::numeric_limits<int64_t>::max())
                    throw EMNRException(std::string(kMNROverflow));
                ++FValues[i];
                return;
            }
        FNumbers.push_back(number);
        FValues.push_back(1);
    }

    int64_t Run()
    {
        int32_t ip = 1;
        int64_t cycles = 0;
        const int64_t limit = std::numeric_limits<int64_t>::max();
        const int32_t count = int32_t(FCommands.size());
        bool running = true;
        while (running) {
            if (ip > count) {
                running = false;
                continue;
            }
            const TMNRCommand& c = FCommands[size_t(ip - 1)];
            switch (c.Op) {
            case 'Z':
                SetValue(c.P1, 0);
                ++ip;
                break;
            case 'S':
                Increment(c.P1);
                ++ip;
                break;
            case 'T':
                SetValue(c.P2, GetValue(c.P1));
                ++ip;
                break;
            default:
                ip = GetValue(c.P1) == GetValue(c.P2) ? c.P3 : ip + 1;
                break;
            }
            ++cycles;
            if (cycles > limit)
                running = false;
        }
        return cycles;
    }

private:
    std::vector<TMNRCommand> FCommands;
    std::vector<int32_t> FNumbers;
    std::vector<int64_t> FValues;
};

void Report(benchmark::State& state, int64_t commands)
{
    state.counters["commands"] = double(commands);
    state.counters["commands/s"] = benchmark::Counter(double(commands), benchmark::Counter::kIsRate);
}

void Machine(benchmark::State& state, const std::string& text, int32_t bound, int64_t rounds)
{
    TMNRProcessor p;
    p.SetPlain(true);
    if (!p.LoadProgram(text))
        state.SkipWithError("program does not load");
    int64_t commands = 0;
    for (auto _ : state) {
        p.SetRegister(bound, rounds);
        p.Run(0, 0);
        commands += p.CycleCount();
    }
    Report(state, commands);
}

void Text(benchmark::State& state, const std::string& text, int32_t bound, int64_t rounds)
{
    TMNRProcessor p;
    if (!p.LoadProgram(text))
        state.SkipWithError("program does not load");
    int64_t commands = 0;
    for (auto _ : state) {
        TTextMachine machine(p);
        machine.SetValue(bound, rounds);
        commands += machine.Run();
    }
    Report(state, commands);
}

void BM_SmallLoop(benchmark::State& state)
{
    Machine(state, kSmallLoop, 2, kSmallRounds);
}
void BM_SmallLoopText(benchmark::State& state)
{
    Text(state, kSmallLoop, 2, kTextRounds);
}
void BM_FiftyRegisters(benchmark::State& state)
{
    Machine(state, FiftyRegisterLoop(), 48, kFiftyRounds);
}
void BM_FiftyRegistersText(benchmark::State& state)
{
    Text(state, FiftyRegisterLoop(), 48, kTextRounds);
}

// Chunks of a million, as the interpreter window runs.
void BM_SmallLoopChunked(benchmark::State& state)
{
    TMNRProcessor p;
    p.SetPlain(true);
    if (!p.LoadProgram(kSmallLoop))
        state.SkipWithError("program does not load");
    int64_t commands = 0;
    for (auto _ : state) {
        p.SetRegister(2, kSmallRounds);
        do
            p.Run(0, 1'000'000 - p.CycleCount() % 1'000'000);
        while (p.Running());
        commands += p.CycleCount();
    }
    Report(state, commands);
}

// ---- Loops skipped at once ----

// R3 := R1 * R2 by the textbook's nested loops, inputs in R1 and R2, R4 and
// R5 counters, the product copied to R1: 30000 x 30000 is 3,600,150,002
// commands.
const std::string kMultiplication = "1: J(2,4,9)\r\n2: Z(5)\r\n3: J(1,5,7)\r\n4: S(3)\r\n5: S(5)\r\n"
                                    "6: J(0,0,3)\r\n7: S(4)\r\n8: J(0,0,1)\r\n9: T(3,1)";
constexpr int64_t kMultiplicationCommands = 3'600'150'002;

void Multiplication(benchmark::State& state, bool plain)
{
    TMNRProcessor p;
    p.SetPlain(plain);
    if (!p.LoadProgram(kMultiplication))
        state.SkipWithError("program does not load");
    for (auto _ : state) {
        p.ClearRegisters();
        p.SetRegister(1, 30000);
        p.SetRegister(2, 30000);
        p.Run(0, 0);
        if (p.CycleCount() != kMultiplicationCommands || p.GetRegister(1) != 900'000'000)
            state.SkipWithError("wrong product or count");
    }
    Report(state, kMultiplicationCommands * int64_t(state.iterations()));
}

void BM_Multiplication(benchmark::State& state)
{
    Multiplication(state, false);
}
void BM_MultiplicationPlain(benchmark::State& state)
{
    Multiplication(state, true);
}

// Answers that never halt, each checked on one data set against the limit
// 2147483647: a jump to itself, a counter that passed its bound, a copy loop
// that waits for a register it never reaches, two counters compared for ever,
// a multiplication that forgets to step its outer counter.
const std::vector<std::string> kLoopingAnswers = {
    "J(1,1,1)",
    "1: J(1,2,4)\r\n2: S(1)\r\n3: J(0,0,1)",
    "1: Z(3)\r\n2: J(3,2,6)\r\n3: S(3)\r\n4: S(3)\r\n5: J(0,0,2)",
    "1: Z(3)\r\n2: S(3)\r\n3: Z(4)\r\n4: J(3,4,8)\r\n5: S(3)\r\n6: S(4)\r\n7: J(0,0,4)\r\n8: T(4,1)",
    "1: J(2,4,8)\r\n2: Z(5)\r\n3: J(1,5,7)\r\n4: S(3)\r\n5: S(5)\r\n6: J(0,0,3)\r\n7: J(0,0,1)\r\n8: T(3,1)",
};

void BM_LoopingAnswerChecked(benchmark::State& state)
{
    TEx02Data data;
    data.Sets = {TEx02Data::TSet{0, {5, 3}, {8}}};
    const TBlob task = WriteEx02Data(data);
    const TBlob answer = ProgramAnswer(kLoopingAnswers[size_t(state.range(0))]);
    for (auto _ : state) {
        const TCheckVerdict verdict = CheckEx02(task, answer);
        if (verdict.Solved || verdict.Sets.size() != 1 || verdict.Sets[0].Cycles != int64_t(kEx02NoCycleLimit) + 1)
            state.SkipWithError("not stopped by the limit");
    }
}

// The plain machine on the second of them, as the check used to run it.
void BM_LoopingAnswerPlain(benchmark::State& state)
{
    TMNRProcessor p;
    p.SetPlain(true);
    if (!p.LoadProgram(kLoopingAnswers[1]))
        state.SkipWithError("program does not load");
    for (auto _ : state) {
        p.SetRegister(1, 5);
        p.SetRegister(2, 3);
        if (p.Run(kEx02NoCycleLimit, 0) || p.CycleCount() != int64_t(kEx02NoCycleLimit) + 1)
            state.SkipWithError("not stopped by the limit");
    }
}

// A register counted up from below the largest value until S overflows: the
// loop J(1,2,4), S(1), J(0,0,1) with R2 behind R1 runs 3 commands a round and
// raises on the S of round `below`.
void Overflow(benchmark::State& state, bool plain, int64_t below)
{
    TMNRProcessor p;
    p.SetPlain(plain);
    if (!p.LoadProgram(kLoopingAnswers[1]))
        state.SkipWithError("program does not load");
    for (auto _ : state) {
        p.SetRegister(1, std::numeric_limits<int64_t>::max() - below);
        p.SetRegister(2, 0);
        bool raised = false;
        try {
            p.Run(0, 0);
        } catch (const EMNRException&) {
            raised = true;
        }
        p.Stop();
        if (!raised || p.CycleCount() != 3 * below + 1 || p.IP() != 2)
            state.SkipWithError("overflow not at its command");
    }
    Report(state, (3 * below + 1) * int64_t(state.iterations()));
}

void BM_OverflowFrom10To12Below(benchmark::State& state)
{
    Overflow(state, false, 1'000'000'000'000);
}
// The plain machine would take an hour for that; 10^9 below shows its pace.
void BM_OverflowFrom10To9BelowPlain(benchmark::State& state)
{
    Overflow(state, true, 1'000'000'000);
}

// Nothing to skip: a loop that flips R2 between 0 and 1 on every round never
// repeats with constant steps. 10^9 commands, 5 a round.
const std::string kParity = "1: Z(2)\r\n2: Z(3)\r\n3: J(1,3,10)\r\n4: S(3)\r\n5: J(2,4,8)\r\n6: Z(2)\r\n"
                            "7: J(0,0,3)\r\n8: S(2)\r\n9: J(0,0,3)";

void Parity(benchmark::State& state, bool plain)
{
    TMNRProcessor p;
    p.SetPlain(plain);
    if (!p.LoadProgram(kParity))
        state.SkipWithError("program does not load");
    int64_t commands = 0;
    for (auto _ : state) {
        p.SetRegister(1, 200'000'000);
        p.Run(0, 0);
        commands += p.CycleCount();
    }
    Report(state, commands);
}

void BM_NothingToSkip(benchmark::State& state)
{
    Parity(state, false);
}
void BM_NothingToSkipPlain(benchmark::State& state)
{
    Parity(state, true);
}

} // namespace

BENCHMARK(BM_Multiplication)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiplicationPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoopingAnswerChecked)->DenseRange(0, int(kLoopingAnswers.size()) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopingAnswerPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OverflowFrom10To12Below)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverflowFrom10To9BelowPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NothingToSkip)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NothingToSkipPlain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmallLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SmallLoopChunked)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FiftyRegisters)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SmallLoopText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FiftyRegistersText)->Unit(benchmark::kMillisecond)->Iterations(1);

// Speed of the register machine in commands per second: a tight loop on a
// few registers and one on a program that names fifty, each against the plain
// machine that searches the table at every access.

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
// The plain machine is many times slower: a tenth of the rounds keeps the
// figure just as steady.
constexpr int64_t kPlainRounds = 25'000'000;

// The machine as the text describes it: a linear search of the table at every
// register access and one test of every condition per command.
class TPlainMachine {
public:
    explicit TPlainMachine(const TMNRProcessor& loaded) : FCommands(loaded.Commands().begin(), loaded.Commands().end())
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

void Plain(benchmark::State& state, const std::string& text, int32_t bound, int64_t rounds)
{
    TMNRProcessor p;
    if (!p.LoadProgram(text))
        state.SkipWithError("program does not load");
    int64_t commands = 0;
    for (auto _ : state) {
        TPlainMachine machine(p);
        machine.SetValue(bound, rounds);
        commands += machine.Run();
    }
    Report(state, commands);
}

void BM_SmallLoop(benchmark::State& state)
{
    Machine(state, kSmallLoop, 2, kSmallRounds);
}
void BM_SmallLoopPlain(benchmark::State& state)
{
    Plain(state, kSmallLoop, 2, kPlainRounds);
}
void BM_FiftyRegisters(benchmark::State& state)
{
    Machine(state, FiftyRegisterLoop(), 48, kFiftyRounds);
}
void BM_FiftyRegistersPlain(benchmark::State& state)
{
    Plain(state, FiftyRegisterLoop(), 48, kPlainRounds);
}

// Chunks of a million, as the interpreter window runs.
void BM_SmallLoopChunked(benchmark::State& state)
{
    TMNRProcessor p;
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

} // namespace

BENCHMARK(BM_SmallLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SmallLoopChunked)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FiftyRegisters)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SmallLoopPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FiftyRegistersPlain)->Unit(benchmark::kMillisecond)->Iterations(1);

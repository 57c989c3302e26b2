// Turing-machine speed: the processor's resolved table against a plain loop
// that scans the command list for every step.

#include "turing/uMT.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace nerrik {
namespace {

TMTCommand Cmd(std::int32_t state, char read, char write, std::int32_t move, std::int32_t next)
{
    return {state, next, read, write, move};
}

/// A binary counter of `bits` bits between a "#" on the left and the blank
/// on the right: it walks to the right end, carries leftwards and walks
/// back, 2^bits times, and halts when the carry reaches the "#". The number
/// grows leftwards over blank cells. `padding` commands of unrelated states
/// come first, to show that the program's length costs nothing.
TMTProgram Counter(std::int32_t padding)
{
    TMTProgram program;
    for (std::int32_t i = 0; i < padding; ++i)
        program.push_back(Cmd(100 + i, '1', '0', mtMoveLeft, 100 + i));
    const TMTProgram counter = {
        Cmd(1, '0', '0', mtMoveRight, 1), Cmd(1, '1', '1', mtMoveRight, 1), Cmd(1, kMTBlank, kMTBlank, mtMoveLeft, 2),
        Cmd(2, '1', '0', mtMoveLeft, 2),  Cmd(2, '0', '1', mtMoveRight, 1), Cmd(2, kMTBlank, '1', mtMoveRight, 1),
        Cmd(2, '#', '#', mtMoveStay, 0),
    };
    program.insert(program.end(), counter.begin(), counter.end());
    return program;
}

void PrepareCounterTape(TMTTape& tape, std::int32_t bits)
{
    tape.Clear();
    tape.Write(-bits - 1, '#');
    tape.SetHeadPosition(0);
}

/// `states` states over `symbols` symbols, every configuration defined and
/// every write non-blank, so that it walks the tape until the cycle limit.
/// The commands come in shuffled order.
TMTProgram Wide(std::int32_t states, std::int32_t symbols)
{
    std::mt19937 random(2005);
    std::vector<char> alphabet{kMTBlank};
    for (unsigned code = 0xFF; code > 0x20 && std::int32_t(alphabet.size()) < symbols; --code)
        if (code != 'a' && (code < 0x80 || code >= 0xC0))
            alphabet.push_back(static_cast<char>(code));
    TMTProgram program;
    for (std::int32_t q = 1; q <= states; ++q)
        for (const char s : alphabet)
            program.push_back(Cmd(q, s, alphabet[1 + random() % (alphabet.size() - 1)],
                                  static_cast<std::int32_t>(random() % 3), 1 + std::int32_t(random() % states)));
    std::shuffle(program.begin(), program.end(), random);
    return program;
}

/// The machine as a plain loop: per step, scan the command list for the
/// first command of the state that reads the symbol under the head.
struct ScanMachine {
    explicit ScanMachine(TMTProgram commands) : program(std::move(commands)) {}

    /// Runs from Q1 until Q0, an undefined configuration or `limit` commands; gives the count.
    std::int64_t Run(std::int64_t limit)
    {
        std::int32_t state = 1;
        std::int64_t cycles = 0;
        while (state != 0 && cycles < limit) {
            const char symbol = tape.ReadAtHead();
            const TMTCommand* found = nullptr;
            for (const auto& command : program) {
                if (command.State == state && command.ReadSymbol == symbol) {
                    found = &command;
                    break;
                }
            }
            if (!found)
                break;
            state = found->NextState;
            tape.WriteAtHead(found->WriteSymbol);
            if (found->Move == mtMoveLeft)
                tape.MoveLeft();
            else if (found->Move == mtMoveRight)
                tape.MoveRight();
            ++cycles;
        }
        return cycles;
    }

    TMTProgram program;
    TMTTape tape;
};

constexpr std::int32_t kCounterBits = 22;

void BM_CounterTable(benchmark::State& state)
{
    TMTProcessor processor;
    processor.LoadProgram(Counter(static_cast<std::int32_t>(state.range(0))));
    std::int64_t steps = 0;
    for (auto _ : state) {
        PrepareCounterTape(processor.Tape(), kCounterBits);
        if (!processor.Run(0, 0))
            throw std::logic_error("the counter did not halt");
        steps += processor.CycleCount();
    }
    state.SetItemsProcessed(steps);
    state.counters["steps/run"] = static_cast<double>(processor.CycleCount());
}
BENCHMARK(BM_CounterTable)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_CounterScan(benchmark::State& state)
{
    ScanMachine machine(Counter(static_cast<std::int32_t>(state.range(0))));
    // With a long program the plain loop gets slow: run only the first steps.
    const std::int64_t limit = state.range(0) == 0 ? INT64_MAX : 2000000;
    std::int64_t steps = 0;
    for (auto _ : state) {
        PrepareCounterTape(machine.tape, kCounterBits);
        steps += machine.Run(limit);
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_CounterScan)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

constexpr std::int64_t kWideSteps = 20000000;

void BM_WideTable(benchmark::State& state)
{
    TMTProcessor processor;
    processor.LoadProgram(Wide(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1))));
    std::int64_t steps = 0;
    for (auto _ : state) {
        processor.Tape().Clear();
        processor.Run(kWideSteps, 0);
        steps += processor.CycleCount();
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_WideTable)->Args({200, 40})->Args({2000, 100})->Unit(benchmark::kMillisecond);

void BM_WideScan(benchmark::State& state)
{
    ScanMachine machine(Wide(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1))));
    std::int64_t steps = 0;
    for (auto _ : state) {
        machine.tape.Clear();
        steps += machine.Run(20000);
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_WideScan)->Args({200, 40})->Args({2000, 100})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace nerrik

// Turing-machine speed: the processor's resolved table against a plain loop
// that scans the command list for every step, and the accelerated processor
// against the plain one (the last argument: 1 accelerated, 0 plain) on busy
// beavers, looping answers and programs with nothing to summarise.

#include "turing/uEx03Data.h"
#include "turing/uMT.h"
#include "turing/uMTTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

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
constexpr std::int64_t kBeaver6Ones = 56863;

void BM_CounterTable(benchmark::State& state)
{
    TMTProcessor processor;
    processor.SetAccelerated(state.range(1) != 0);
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
BENCHMARK(BM_CounterTable)->Args({0, 1})->Args({0, 0})->Args({1000, 1})->Args({1000, 0})->Unit(benchmark::kMillisecond);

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
    processor.SetAccelerated(state.range(2) != 0);
    processor.LoadProgram(Wide(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1))));
    std::int64_t steps = 0;
    for (auto _ : state) {
        processor.Tape().Clear();
        processor.Run(kWideSteps, 0);
        steps += processor.CycleCount();
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_WideTable)
    ->Args({200, 40, 1})
    ->Args({200, 40, 0})
    ->Args({2000, 100, 1})
    ->Args({2000, 100, 0})
    ->Args({6, 2, 1})
    ->Args({6, 2, 0})
    ->Unit(benchmark::kMillisecond);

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

/// A machine in the usual text of busy beavers: per state, per symbol 0
/// (the blank) and 1, write, move and next state ("1RB"; "Z" halts).
TMTProgram Beaver(const std::string& text)
{
    TMTProgram program;
    std::int32_t state = 1;
    for (std::size_t i = 0; i + 3 <= text.size(); i += 3) {
        if (text[i] == '_')
            ++i;
        const bool one = (program.size() % 2) == 1;
        program.push_back(Cmd(state, one ? '1' : kMTBlank, text[i] == '1' ? '1' : kMTBlank,
                              text[i + 1] == 'L' ? mtMoveLeft : mtMoveRight,
                              text[i + 2] == 'Z' ? 0 : text[i + 2] - 'A' + 1));
        if (one)
            ++state;
    }
    return program;
}

void RunBeaver(benchmark::State& state, const std::string& text, std::int64_t limit, std::int64_t cycles,
               std::int32_t code, std::int64_t ones)
{
    const TMTProgram program = Beaver(text);
    std::int64_t storage = 0;
    for (auto _ : state) {
        // A new machine each time: a cleared tape would keep its grown storage.
        TMTProcessor processor;
        processor.SetAccelerated(state.range(0) != 0);
        processor.LoadProgram(program);
        processor.Run(limit, 0);
        const std::string_view cells = processor.Tape().StoredCells();
        if (processor.CycleCount() != cycles || processor.ErrorCode() != code ||
            std::count(cells.begin(), cells.end(), '1') != ones)
            throw std::logic_error("the machine did not end where it should");
        storage = processor.Tape().StorageSize();
    }
    state.counters["steps"] = static_cast<double>(cycles);
    state.counters["ones"] = static_cast<double>(ones);
    state.counters["storage"] = static_cast<double>(storage);
}

// The five-state champion: 47,176,870 steps, 4,098 ones.
void BM_BusyBeaver5(benchmark::State& state)
{
    RunBeaver(state, "1RB1LC_1RC1RB_1RD0LE_1LA1LD_1RZ0LA", 0, 47176870, mtSuccess, 4098);
}
BENCHMARK(BM_BusyBeaver5)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The six-state champion of 2022 under the limit of a check, 2147483647; the
// ones are what the plain machine leaves.
void BM_BusyBeaver6(benchmark::State& state)
{
    RunBeaver(state, "1RB1RA_1RC1RZ_1LD0RF_1RA0LE_0LD1RC_1RA0RE", 2147483647, 2147483648, mtCycleLimitExceeded,
              kBeaver6Ones);
}
BENCHMARK(BM_BusyBeaver6)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same in chunks up to the next multiple of 10000 commands, as the
// interpreter window runs it.
void BM_BusyBeaver6InChunks(benchmark::State& state)
{
    TMTProcessor processor;
    processor.SetAccelerated(state.range(0) != 0);
    processor.LoadProgram(Beaver("1RB1RA_1RC1RZ_1LD0RF_1RA0LE_0LD1RC_1RA0RE"));
    for (auto _ : state) {
        processor.Tape().Clear();
        processor.LoadProgram(processor.Commands());
        while (processor.Run(2147483647, 10000 - processor.CycleCount() % 10000) && processor.Running()) {
        }
        if (processor.CycleCount() != 2147483648 || processor.ErrorCode() != mtCycleLimitExceeded)
            throw std::logic_error("the machine did not end where it should");
    }
}
BENCHMARK(BM_BusyBeaver6InChunks)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// Looping answers as a check meets them under the limit 2147483647, on ten
// sets of which the first already fails: stepping back and forth between two
// cells; running off to the right over the blank; stepping on over the
// blank two cells forward and one back for ever; writing ones into fresh
// tape for ever, which the plain machine follows by storing more than two
// billion cells.
const char* const kLoopingAnswers[] = {
    "aQ1->1R2\r\n1Q1->1R2\r\naQ2->aL1\r\n1Q2->1L1\r\n",
    "1Q1->1R1\r\naQ1->aR1\r\n",
    "1Q1->1R1\r\naQ1->aR2\r\n1Q2->1R2\r\naQ2->aR3\r\naQ3->aL4\r\naQ4->aR5\r\naQ5->aR2\r\n",
    "1Q1->1R1\r\naQ1->1R1\r\n",
};

void BM_LoopingAnswerCheck(benchmark::State& state)
{
    TEx03Data data;
    data.Sets.assign(10, TEx03Data::TSet{0, std::string{'1', '1', '1', kMTBlank, '1', '1'}, "11111", 0});
    const TBlob task = WriteEx03Data(data);
    const std::string text = kLoopingAnswers[state.range(0)];
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    const TBlob answer{std::move(bytes)};
    if (state.range(1) != 0) {
        for (auto _ : state) {
            const TCheckVerdict verdict = CheckEx03(task, answer);
            if (verdict.Solved || verdict.Sets.size() != 1 || verdict.Sets[0].Cycles != 2147483648)
                throw std::logic_error("the check did not stop at the limit");
        }
        return;
    }
    // The plain machine on the same set, as the check prepares it.
    TMTProgram program;
    ParseAnswerProgram(text, program);
    TMTProcessor processor;
    processor.SetAccelerated(false);
    processor.LoadProgram(program);
    for (auto _ : state) {
        processor.Tape().Clear();
        for (std::int32_t i = 0; i < 6; ++i)
            processor.Tape().Write(i, data.Sets[0].Input[std::size_t(i)]);
        processor.Tape().SetHeadPosition(0);
        if (processor.Run(2147483647, 0) || processor.CycleCount() != 2147483648)
            throw std::logic_error("the run did not stop at the limit");
    }
}
BENCHMARK(BM_LoopingAnswerCheck)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1);

} // namespace
} // namespace nerrik

// Checks of program tasks of ten data sets, each with the stored cycle limit
// 0, that is 2147483647 commands. A looping answer is stopped by the limit on
// the first set and the check ends there; an answer that solves every set
// just under the limit makes the check run all ten. The figure to read is
// seconds_per_set: the time per data set actually run. Last, the check at the
// end of a test of ten tasks in which every answer loops.
#include "turing/uEx03Data.h"
#include "urm/uEx02Data.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace nerrik;

constexpr int kSets = 10;

void Measure(benchmark::State& state, const TBlob& task, const TBlob& answer, bool solved, std::size_t setsRun,
             TCheckVerdict (*check)(const TBlob&, const TBlob&))
{
    for (auto _ : state) {
        const TCheckVerdict verdict = check(task, answer);
        if (verdict.Solved != solved || verdict.Sets.size() != setsRun)
            std::abort();
        benchmark::DoNotOptimize(verdict.Sets.back().Cycles);
    }
    state.counters["sets_run"] = double(setsRun);
    state.counters["seconds_per_set"] = benchmark::Counter(
        double(setsRun), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UrmLoopingAnswer(benchmark::State& state)
{
    TEx02Data data;
    data.Sets.assign(kSets, TEx02Data::TSet{0, {3, 4}, {7}});
    // Adds R2 to R1, then jumps to itself for ever.
    const TBlob answer = ProgramAnswer("J(2,3,5)\r\nS(1)\r\nS(3)\r\nJ(1,1,1)\r\nJ(1,1,5)");
    Measure(state, WriteEx02Data(data), answer, false, 1, CheckEx02);
}

void BM_UrmAnswerJustUnderTheLimit(benchmark::State& state)
{
    // The counting loop takes 3 * R1 + 2 = 2147483645 commands for every set.
    TEx02Data data;
    data.NumInputs = 1;
    data.Sets.assign(kSets, TEx02Data::TSet{0, {715827881}, {715827881}});
    const TBlob answer = ProgramAnswer("Z(0)\r\nJ(1,2,5)\r\nS(2)\r\nJ(1,1,2)");
    Measure(state, WriteEx02Data(data), answer, true, kSets, CheckEx02);
}

void BM_TuringLoopingAnswer(benchmark::State& state)
{
    TEx03Data data;
    data.Sets.assign(kSets, TEx03Data::TSet{0, "111", "1111", 0});
    // Writes and steps back and forth between two cells for ever.
    const TBlob answer = ProgramAnswer("aQ1->1R2\r\n1Q1->1R2\r\naQ2->aL1\r\n1Q2->1L1\r\n");
    Measure(state, WriteEx03Data(data), answer, false, 1, CheckEx03);
}

// Ten tasks, five of each machine, every answer looping in a shape students
// write: a jump to itself, a counter that never meets its bound, a copy loop
// that never ends; a Turing machine bouncing, running off over the blank,
// stepping two forward and one back, standing still, writing ones for ever.
void BM_AnswerSheetOfLoopingPrograms(benchmark::State& state)
{
    TEx02Data urm;
    urm.Sets.assign(kSets, TEx02Data::TSet{0, {3, 4}, {7}});
    TEx03Data turing;
    turing.Sets.assign(kSets, TEx03Data::TSet{0, "111", "1111", 0});
    const TBlob urmTask = WriteEx02Data(urm);
    const TBlob turingTask = WriteEx03Data(turing);
    const char* urmAnswers[] = {
        "J(1,1,1)",
        "S(3)\r\nJ(3,1,4)\r\nJ(1,1,1)\r\nZ(3)\r\nJ(1,1,1)",
        "J(2,3,5)\r\nS(1)\r\nS(3)\r\nJ(1,1,1)\r\nJ(1,1,5)",
        "S(1)\r\nS(2)\r\nJ(1,1,1)",
        "Z(3)\r\nS(3)\r\nS(4)\r\nJ(3,5,1)\r\nJ(1,1,2)",
    };
    const char* turingAnswers[] = {
        "aQ1->1R2\r\n1Q1->1R2\r\naQ2->aL1\r\n1Q2->1L1\r\n",
        "1Q1->1R1\r\naQ1->aR1\r\n",
        "1Q1->1R1\r\naQ1->aR2\r\naQ2->aR3\r\naQ3->aL4\r\naQ4->aR1\r\n",
        "1Q1->1E1\r\naQ1->aE1\r\n",
        "1Q1->1R1\r\naQ1->1R1\r\n",
    };
    for (auto _ : state) {
        for (const char* answer : urmAnswers)
            if (CheckEx02(urmTask, ProgramAnswer(answer)).Solved)
                std::abort();
        for (const char* answer : turingAnswers)
            if (CheckEx03(turingTask, ProgramAnswer(answer)).Solved)
                std::abort();
    }
}

BENCHMARK(BM_UrmLoopingAnswer)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_UrmAnswerJustUnderTheLimit)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_TuringLoopingAnswer)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_AnswerSheetOfLoopingPrograms)->Unit(benchmark::kMillisecond);

} // namespace

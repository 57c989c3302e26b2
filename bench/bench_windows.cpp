// Long runs in the interpreter windows, offscreen, against the same program
// run by the machine alone in one call, as nerrik-tool runs it. The windows
// run their chunks back to back for a screen frame, then show the machine and
// handle their events; "vs_tool" is the window's speed as a share of the
// machine's alone, by the wall clock and by the processor time the program
// used ("vs_tool_cpu", steadier when other programs share the processor).

#include "base/fDialogs.h"
#include "turing/fMTGrid.h"
#include "turing/fMTSolver.h"
#include "turing/fMTTape.h"
#include "turing/uMT.h"
#include "urm/fMNREditor.h"
#include "urm/fMNRSolver.h"
#include "urm/uMNR.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

void NerrikInitResources();

using namespace nerrik;

namespace {

// Wall and processor seconds of one stretch of work.
struct TStopwatch {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();

    void AddTo(double& wallSeconds, double& cpuSeconds) const
    {
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        cpuSeconds += double(std::clock() - cpu) / CLOCKS_PER_SEC;
    }
};

// Both ratios of the window's speed to the machine's alone.
struct TComparison {
    double toolWall = 0;
    double toolCpu = 0;
    double windowWall = 0;
    double windowCpu = 0;

    void Report(benchmark::State& state) const
    {
        state.counters["vs_tool"] = toolWall / windowWall;
        state.counters["vs_tool_cpu"] = toolCpu / windowCpu;
    }
};

void ShowOffscreen(QWidget& window)
{
    window.show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// A binary counter of `bits` bits between a "#" on the left and the blank on
// the right: it counts to 2^bits, walking to the right end and carrying back
// each time, and halts when the carry reaches the "#".
TMTProgram Counter()
{
    const auto cmd = [](std::int32_t state, char read, char write, std::int32_t move, std::int32_t next) {
        return TMTCommand{state, next, read, write, move};
    };
    return {
        cmd(1, '0', '0', mtMoveRight, 1), cmd(1, '1', '1', mtMoveRight, 1), cmd(1, kMTBlank, kMTBlank, mtMoveLeft, 2),
        cmd(2, '1', '0', mtMoveLeft, 2),  cmd(2, '0', '1', mtMoveRight, 1), cmd(2, kMTBlank, '1', mtMoveRight, 1),
        cmd(2, '#', '#', mtMoveStay, 0),
    };
}

// 2^25 counts: about 1.3 * 10^8 commands.
constexpr std::int32_t kCounterBits = 25;

void PrepareCounterTape(TMTTape& tape)
{
    tape.Clear();
    tape.Write(-kCounterBits - 1, '#');
    tape.SetHeadPosition(0);
}

// The tight loop: R1 counts up to R2, R3 follows; four commands a round.
const std::string kLoop = "01: J(1,2,5)\r\n02: S(1)\r\n03: S(3)\r\n04: J(0,0,1)";
// 2.5 * 10^8 commands.
constexpr std::int64_t kLoopRounds = 62'500'000;

void BM_TuringWindowRun(benchmark::State& state)
{
    TMTSolverForm form;
    ShowOffscreen(form);
    form.MTOperatorsFrame->Reset();
    const TMTProgram program = Counter();
    form.MTOperatorsFrame->Table.FillTable({}, &program);
    TMTProcessor alone;
    alone.LoadProgram(program);

    TComparison comparison;
    std::int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareCounterTape(alone.Tape());
        const TStopwatch tool;
        alone.Run(0, 0);
        tool.AddTo(comparison.toolWall, comparison.toolCpu);
        PrepareCounterTape(*form.MTTapeFrame->Tape());
        form.MTTapeFrame->Refresh();
        state.ResumeTiming();

        const TStopwatch window;
        form.Button3Click();
        window.AddTo(comparison.windowWall, comparison.windowCpu);
        if (form.Processor().CycleCount() != alone.CycleCount() || form.Processor().ErrorCode() != mtSuccess)
            state.SkipWithError("the window's run differs from the machine's alone");
        steps += form.Processor().CycleCount();
    }
    state.SetItemsProcessed(steps);
    comparison.Report(state);
}
BENCHMARK(BM_TuringWindowRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_URMWindowRun(benchmark::State& state)
{
    TMNRSolverForm form;
    ShowOffscreen(form);
    form.MNREditorFrame->SetText(kLoop);
    TMNRProcessor alone;
    alone.LoadProgram(kLoop);

    TComparison comparison;
    std::int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        alone.LoadProgram(kLoop);
        alone.SetRegister(2, kLoopRounds);
        const TStopwatch tool;
        alone.Run(0, 0);
        tool.AddTo(comparison.toolWall, comparison.toolCpu);
        // "Проверить" clears the registers; R2 is then set as the user sets it, in the grid.
        form.Button1Click();
        {
            Dialogs::Script script;
            script.input(QString::number(kLoopRounds));
            int row = 0;
            while (form.Processor().RegisterNumber(row) != 2)
                ++row;
            form.RegsStringGrid->setCurrentCell(row + 1, 1);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(form.RegsStringGrid, &enter);
        }
        state.ResumeTiming();

        const TStopwatch window;
        form.Button4Click();
        window.AddTo(comparison.windowWall, comparison.windowCpu);
        if (form.Processor().CycleCount() != alone.CycleCount() || form.Processor().ErrorCode() != 0)
            state.SkipWithError("the window's run differs from the machine's alone");
        steps += form.Processor().CycleCount();
    }
    state.SetItemsProcessed(steps);
    comparison.Report(state);
}
BENCHMARK(BM_URMWindowRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    NerrikInitResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The test editor on a large database, offscreen: opening it with 100 tests
// of 10 variants of 60 tasks (the most the strip holds), drawing its whole
// strip of 60 cells, and the redraw under the pointer as it moves from cell
// to cell.

#include "admin/fTEditor.h"
#include "app/fModules.h"
#include "bench/benchDataBase.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

// Three benchmarks share one database, built when the first of them asks for it and kept until the
// program exits. The opening benchmark makes a new form in each iteration, while the strip
// benchmarks show one form before their loops and time only the drawing. The entry point sets up
// Qt, resources and modules before the first benchmark runs and releases the registries after the
// last.
void NerrikInitResources();

using namespace nerrik;

namespace {

constexpr int kStripTasks = 60;

TDataBase& LargeDataBase()
{
    // The static initializer runs on the first call, which each benchmark makes before its timing
    // loop, so filling the database is never measured.
    static const std::unique_ptr<TDataBase> db = [] {
        auto made = std::make_unique<TDataBase>("/nonexistent/");
        std::srand(1);
        for (int t = 0; t < bench::kTests; ++t) {
            const TUID test = made->AddTest("Тест "_cp + std::to_string(t));
            made->SetTestInfo("Описание теста номер "_cp + std::to_string(t), 1800, test);
            for (int v = 0; v < bench::kVariants; ++v)
                for (int k = 0; k < kStripTasks; ++k)
                    made->SetExercise(v, k, bench::RandomTask(k), test);
        }
        return made;
    }();
    return *db;
}

void BM_TestEditorOpen(benchmark::State& state)
{
    TDataBase& db = LargeDataBase();
    for (auto _ : state) {
        TTEditorForm form(nullptr, db);
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.CellCount());
        // Only hide() is left out of the time: the form is destroyed at the end of the loop body,
        // after timing resumes.
        state.PauseTiming();
        form.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TestEditorOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StripRedraw(benchmark::State& state)
{
    TTEditorForm form(nullptr, LargeDataBase());
    form.show();
    QApplication::processEvents();
    for (auto _ : state) {
        form.Renderer.DrawStrip(form.EImage->Bitmap, form.View());
        // repaint() paints before it returns, whereas update() would leave the painting to a later
        // event loop pass, outside the measurement.
        form.EImage->repaint();
    }
}
BENCHMARK(BM_StripRedraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StripHover(benchmark::State& state)
{
    TTEditorForm form(nullptr, LargeDataBase());
    form.show();
    QApplication::processEvents();
    int cell = 0;
    for (auto _ : state) {
        // 7 and 60 share no factor, so the pointer changes cell each time and visits all 60 before
        // repeating: 7, 14, ... 56, 3.
        cell = (cell + 7) % kStripTasks;
        const QPointF point(TStripGeometry::CellLeft(cell) + 20, TStripGeometry::CellTop(cell) + 20);
        QMouseEvent move(QEvent::MouseMove, point, form.EImage->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(form.EImage, &move);
        form.EImage->repaint();
    }
}
BENCHMARK(BM_StripHover)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // QApplication picks its platform plugin on construction, so the variable must be set first; a
    // non-empty value from the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    NerrikInitResources();
    RegisterModules();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseRegistries();
    return 0;
}

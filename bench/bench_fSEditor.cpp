// The student editor opened on 10,000 students, offscreen, from its creation
// to its first paint (the target 300 ms): the students of the benchmarks'
// database in ten faculties of twenty groups of fifty, and all in one group,
// whose list the editor fills at once.

#include "admin/fSEditor.h"
#include "base/uText.h"
#include "bench/benchDataBase.h"
#include "storage/uDataBase.h"

#include <QApplication>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace nerrik;
using TClock = std::chrono::steady_clock;

// The tests without their task data: the editor never reads it.
std::vector<TUID> FewTests(TDataBase& db)
{
    std::vector<TUID> tests;
    for (int t = 0; t < bench::kTests; ++t)
        tests.push_back(db.AddTest("Тест "_cp + std::to_string(t)));
    return tests;
}

std::unique_ptr<TDataBase> Spread()
{
    auto db = std::make_unique<TDataBase>("/nonexistent/");
    std::srand(1);
    bench::AddFaculties(*db, FewTests(*db));
    return db;
}

std::unique_ptr<TDataBase> OneGroup()
{
    auto db = std::make_unique<TDataBase>("/nonexistent/");
    std::srand(1);
    const std::vector<TUID> tests = FewTests(*db);
    bench::AddGroup(*db, db->AddFaculty("Физико-математический"_cp), 0, 10000, tests);
    return db;
}

void Open(benchmark::State& state, TDataBase& db, int students)
{
    for (auto _ : state) {
        const auto start = TClock::now();
        auto form = std::make_unique<TSEditorForm>(nullptr, db);
        form->show();
        QCoreApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
        if (form->ListBox3->count() != students)
            state.SkipWithError("the student list is not filled");
        form.reset();
        QCoreApplication::processEvents();
    }
}

void BM_OpenSpread(benchmark::State& state)
{
    static const auto db = Spread();
    Open(state, *db, 50);
}

void BM_OpenOneGroup(benchmark::State& state)
{
    static const auto db = OneGroup();
    Open(state, *db, 10000);
}

BENCHMARK(BM_OpenSpread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_OpenOneGroup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

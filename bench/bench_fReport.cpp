// The report of the benchmark database, 10,000 students with 50 log entries
// each, offscreen. Three figures:
//   - the report's text alone, as nerrik-tool builds it, the search's copy of
//     it and the memo's lines;
//   - the report window, from shown to the whole report in its memo with the
//     search ready (the target 1 s);
//   - the quick search, each keystroke of typing the last student's name, of
//     erasing it and of a text found nowhere (the target 30 ms for every one;
//     "worst ms" is the slowest keystroke).

#include "base/qtText.h"
#include "base/uText.h"
#include "bench/benchDataBase.h"
#include "storage/uDataBase.h"
#include "testing/fReport.h"
#include "testing/fReportMemo.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using namespace nerrik;
using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

const TDataBase& DataBase()
{
    static const std::unique_ptr<TDataBase> db = [] {
        auto made = std::make_unique<TDataBase>("/nonexistent/");
        bench::AddFaculties(*made, bench::AddTests(*made, [](int, int, int k) { return bench::RandomTask(k); }));
        return made;
    }();
    return *db;
}

bool Built(const TReportForm& form)
{
    return form.SaveButton->isEnabled();
}

void BM_ReportText(benchmark::State& state)
{
    const TDataBase& db = DataBase();
    const TReportFormats formats = SystemReportFormats();
    std::size_t size = 0;
    for (auto _ : state)
        size = BuildReportText(db, -1, -1, formats).size();
    state.counters["MB"] = double(size) / 1e6;
}

// The two other parts of the window's build: the search's copy and the memo's lines.
void BM_ReportSearchCopy(benchmark::State& state)
{
    const std::string report = BuildReportText(DataBase(), -1, -1, SystemReportFormats());
    for (auto _ : state)
        benchmark::DoNotOptimize(TReportSearch(report));
}

void BM_ReportMemoText(benchmark::State& state)
{
    const auto report = std::make_shared<const std::string>(BuildReportText(DataBase(), -1, -1, SystemReportFormats()));
    TReportMemo memo(nullptr);
    for (auto _ : state)
        memo.SetText(report);
    state.counters["lines"] = double(memo.LineCount());
}

void BM_ReportWindow(benchmark::State& state)
{
    const TDataBase& db = DataBase();
    for (auto _ : state) {
        TReportForm form(nullptr, db);
        const auto start = TClock::now();
        form.show();
        while (!Built(form))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(Seconds(TClock::now() - start));
    }
}

void BM_QuickSearchKeystroke(benchmark::State& state)
{
    const TDataBase& db = DataBase();
    TReportForm form(nullptr, db);
    form.show();
    while (!Built(form))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const TDBGroup& group = db.Faculties().back().Groups.back();
    const QString last = ToQString(group.Students.back().Name);
    // The last name typed, erased, and a text found nowhere typed.
    QStringList keystrokes;
    for (qsizetype n = 1; n <= last.size(); ++n)
        keystrokes << last.left(n).toUpper();
    for (qsizetype n = last.size() - 1; n >= 0; --n)
        keystrokes << last.left(n);
    for (const QString& nowhere : {QStringLiteral("Студент Ю"), QStringLiteral("Студент Юр")})
        keystrokes << nowhere;
    double worst = 0;
    std::size_t keystroke = 0;
    for (auto _ : state) {
        const QString& text = keystrokes[qsizetype(keystroke++ % std::size_t(keystrokes.size()))];
        const auto start = TClock::now();
        form.SearchEdit->setText(text);
        QCoreApplication::processEvents();
        const double once = Seconds(TClock::now() - start);
        worst = std::max(worst, once);
        state.SetIterationTime(once);
    }
    state.counters["worst ms"] = worst * 1000;
    if (form.ReportMemo->SelText().empty())
        state.SkipWithError("nothing was found");
}

BENCHMARK(BM_ReportText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportSearchCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportMemoText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_QuickSearchKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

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

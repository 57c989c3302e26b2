// The main window on a large database, offscreen: 10,000 students with 50 log
// entries each, in ten groups of 1,000 of the faculty chosen at a load, and
// 100 tests of 10 variants x 30 tasks. Three figures:
//   - the window is painted before the load starts ("painted first" is 1);
//   - the load, from its first status text to "Готово", against reading the
//     files' text as the database reads it ("load/text", the target 1.5 at most);
//   - choosing a group of 1,000 students fills the name list (the target 50 ms).

#include "app/fMain.h"
#include "base/qtText.h"
#include "base/uModules.h"
#include "base/uText.h"
#include "bench/benchDataBase.h"
#include "storage/uDataBase.h"
#include "storage/uDataFile.h"
#include "storage/uIniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace nerrik;
namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr int kGroups = 10;
constexpr int kStudents = 1000; // per group

double Ms(TClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void Fill(TDataBase& db)
{
    const std::vector<TUID> tests = bench::AddTests(db, [](int, int, int k) { return bench::RandomTask(k); });
    const TUID faculty = db.AddFaculty("Физико-математический"_cp);
    for (int g = 0; g < kGroups; ++g)
        bench::AddGroup(db, faculty, g, kStudents, tests);
}

// The database's files, written by a child process so that this one's heap
// is as a user's program finds it.
std::string Folder(bool compress)
{
    static std::string folders[2];
    std::string& folder = folders[compress];
    if (folder.empty()) {
        const fs::path path =
            fs::temp_directory_path() / ("nerrik_bench_main_" + std::to_string(::getpid()) + (compress ? "_z" : "_p"));
        fs::remove_all(path);
        fs::create_directories(path);
        folder = path.string() + "/";
        bench::WriteInChild(folder, compress, Fill, "bench_fMain");
    }
    return folder;
}

// The yardstick: reading the database's text, in milliseconds.
double ReadTextMs(const std::string& dir)
{
    const auto start = TClock::now();
    bench::ReadText(dir);
    return Ms(TClock::now() - start);
}

// Notes when the window's client and its status panel are painted.
class TPaintTimes final : public QObject {
public:
    TPaintTimes(QWidget* client, QLabel* status) : FClient(client), FStatus(status)
    {
        client->installEventFilter(this);
        status->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const auto now = TClock::now();
        if (watched == FClient && !ClientPainted)
            ClientPainted = now;
        if (watched == FStatus) {
            if (!LoadStarted && FStatus->text() == QStringLiteral(" Загрузка настроек..."))
                LoadStarted = now;
            if (!Ready && FStatus->text() == QStringLiteral(" Готово"))
                Ready = now;
        }
        return false;
    }
    std::optional<TClock::time_point> ClientPainted, LoadStarted, Ready;

private:
    QWidget* FClient;
    QLabel* FStatus;
};

void WindowLoad(benchmark::State& state, bool compress)
{
    ProgramDir = Folder(compress);
    double text = 0;
    double load = 0;
    int paintedFirst = 1;
    for (auto _ : state) {
        text += ReadTextMs(ProgramDir);
        TMainForm form;
        TPaintTimes times(form.centralWidget(), form.findChild<QLabel*>(QStringLiteral("StatusPanel1")));
        form.show();
        while (!times.Ready)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!times.ClientPainted || !times.LoadStarted || *times.ClientPainted >= *times.LoadStarted)
            paintedFirst = 0;
        const double once = Ms(*times.Ready - *times.LoadStarted);
        load += once;
        state.SetIterationTime(once / 1000);
    }
    state.counters["text ms"] = text / double(state.iterations());
    state.counters["load/text"] = load / text;
    state.counters["painted first"] = paintedFirst;
}

void BM_WindowLoadPlain(benchmark::State& state)
{
    WindowLoad(state, false);
}
void BM_WindowLoadCompressed(benchmark::State& state)
{
    WindowLoad(state, true);
}

// Choosing a group of 1,000 students, from the choice to the list filled and
// the window's events handled.
void BM_ChooseGroup(benchmark::State& state)
{
    ProgramDir = Folder(false);
    TMainForm form;
    form.ReloadDatabase();
    int group = 1;
    for (auto _ : state) {
        group = group % kGroups + 1;
        const auto start = TClock::now();
        form.GroupComboBox->setCurrentIndex(group);
        emit form.GroupComboBox->activated(group);
        QCoreApplication::processEvents();
        state.SetIterationTime(Ms(TClock::now() - start) / 1000);
        if (form.StudentComboBox->count() != kStudents + 1)
            state.SkipWithError("the name list is not filled");
    }
}

BENCHMARK(BM_WindowLoadPlain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_WindowLoadCompressed)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ChooseGroup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const bool compress : {false, true})
        fs::remove_all(Folder(compress));
    return 0;
}

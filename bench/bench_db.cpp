// Loading and saving a database of a large faculty: 10,000 students with 50
// log entries each and 100 tests of 10 variants x 30 tasks, plain and compressed.

#include "base/uText.h"
#include "bench/benchDataBase.h"
#include "storage/uDataBase.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace nerrik;
namespace fs = std::filesystem;

void Fill(TDataBase& db)
{
    bench::AddFaculties(db, bench::AddTests(db, [](int, int, int k) { return bench::RandomTask(k); }));
}

struct TFolder {
    explicit TFolder(const std::string& name = "save")
        : path(fs::temp_directory_path() / ("nerrik_bench_db_" + std::to_string(::getpid()) + "_" + name))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TFolder() { fs::remove_all(path); }
    std::string Dir() const { return path.string() + "/"; }
    fs::path path;
};

void Save(benchmark::State& state, bool compress)
{
    TFolder folder;
    TDataBase db(folder.Dir());
    Fill(db);
    db.Settings.Compression = compress;
    for (auto _ : state)
        db.Save(SaveSettings | SaveStudents | SaveTests);
    state.counters["Students.dat MB"] = db.StudentsFileSize / 1048576.0;
    state.counters["Tests.dat MB"] = db.TestsFileSize / 1048576.0;
    state.counters["text MB"] = (db.Settings.StudentsSize + db.Settings.TestsSize) / 1048576.0;
}

// The database's files, written once per process by a child process, so that
// a load is timed on a fresh heap as a user meets it, not on the heap that
// Fill left fragmented.
const TFolder& Files(bool compress)
{
    static TFolder plain("plain");
    static TFolder compressed("compressed");
    static bool written[2] = {false, false};
    TFolder& folder = compress ? compressed : plain;
    if (!written[compress]) {
        bench::WriteInChild(folder.Dir(), compress, Fill, "bench_db");
        written[compress] = true;
    }
    return folder;
}

// Runs db_job on the files and gives the time it took in seconds.
double TimeJob(const char* job, const TFolder& folder)
{
    return bench::RunJob("bench_db", job, folder.Dir()) / 1000.0;
}

// A load, timed against its yardstick: reading the text of both files as the
// database reads it (decompressed and checked when stored so) and parsing it
// as INI documents, without building the model. The two are taken in turn, so
// that the machine's drift falls on both alike; "load/text" is the ratio of
// their sums, the target being at most 1.
void Load(benchmark::State& state, bool compress)
{
    const TFolder& folder = Files(compress);
    double text = 0;
    double load = 0;
    for (auto _ : state) {
        text += TimeJob("text", folder);
        const double once = TimeJob("load", folder);
        load += once;
        state.SetIterationTime(once);
    }
    state.counters["text ms"] = text * 1000 / double(state.iterations());
    state.counters["load/text"] = load / text;
}

void BM_SavePlain(benchmark::State& state)
{
    Save(state, false);
}
void BM_LoadPlain(benchmark::State& state)
{
    Load(state, false);
}
void BM_SaveCompressed(benchmark::State& state)
{
    Save(state, true);
}
void BM_LoadCompressed(benchmark::State& state)
{
    Load(state, true);
}

// The loads first: the saves fill a database in this process.
BENCHMARK(BM_LoadPlain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);
BENCHMARK(BM_LoadCompressed)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);
BENCHMARK(BM_SavePlain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveCompressed)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// The compressed save of the students file, which the testing window makes
// after every attempt, on a course of 1,000 students with 30 log entries and a
// faculty of 10,000 with 50; beside it the plain save, the load of both forms,
// the tests file (compressed with the short chain) and the codec's memory.

#include "base/uText.h"
#include "bench/benchDataBase.h"
#include "storage/uDataBase.h"
#include "storage/uDataFile.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace nerrik;
namespace fs = std::filesystem;

struct TShape {
    int faculties;
    int logEntries;
};

// Argument 0: 1,000 students × 30 entries; 1: 10,000 × 50.
constexpr TShape kShapes[] = {{1, 30}, {10, 50}};

void Fill(TDataBase& db, const TShape& shape)
{
    const auto tests = bench::AddTests(db, [](int, int, int k) { return bench::RandomTask(k); });
    for (int f = 0; f < shape.faculties; ++f) {
        const TUID faculty = db.AddFaculty("Факультет "_cp + std::to_string(f));
        for (int g = 0; g < 20; ++g)
            bench::AddGroup(db, faculty, g, 50, tests, shape.logEntries);
    }
}

struct TFolder {
    explicit TFolder(const std::string& name = "db")
        : path(fs::temp_directory_path() / ("nerrik_bench_save_" + std::to_string(::getpid()) + "_" + name))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TFolder() { fs::remove_all(path); }
    std::string Dir() const { return path.string() + "/"; }
    fs::path path;
};

TDataBase& Database(int shape)
{
    static TFolder folder;
    static TDataBase* made[2] = {nullptr, nullptr};
    if (made[shape] == nullptr) {
        made[shape] = new TDataBase(folder.Dir());
        Fill(*made[shape], kShapes[shape]);
    }
    return *made[shape];
}

void StudentsSave(benchmark::State& state, bool compress)
{
    TDataBase& db = Database(int(state.range(0)));
    db.Settings.Compression = compress;
    for (auto _ : state)
        db.Save(SaveStudents);
    state.counters["text MB"] = db.Settings.StudentsSize / 1048576.0;
    state.counters["file MB"] = db.StudentsFileSize / 1048576.0;
}

void BM_StudentsSaveCompressed(benchmark::State& state)
{
    StudentsSave(state, true);
}
void BM_StudentsSavePlain(benchmark::State& state)
{
    StudentsSave(state, false);
}
BENCHMARK(BM_StudentsSaveCompressed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StudentsSavePlain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void Load(benchmark::State& state, bool compress)
{
    TDataBase& db = Database(int(state.range(0)));
    db.Settings.Compression = compress;
    db.Save(SaveSettings | SaveStudents | SaveTests);
    for (auto _ : state) {
        TDataBase loaded(db.Dir());
        loaded.Load();
        benchmark::DoNotOptimize(loaded.Faculties().size());
    }
}

void BM_LoadCompressed(benchmark::State& state)
{
    Load(state, true);
}
void BM_LoadPlain(benchmark::State& state)
{
    Load(state, false);
}
BENCHMARK(BM_LoadCompressed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadPlain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The database's files as saved in one form, copied to a folder of their own.
void SaveCopy(TDataBase& db, bool compress, const TFolder& to)
{
    db.Settings.Compression = compress;
    db.Save(SaveSettings | SaveStudents | SaveTests);
    for (const char* name : {kSettingsFile, kStudentsFile, kTestsFile})
        fs::copy_file(fs::path(db.Dir()) / name, to.path / name, fs::copy_options::overwrite_existing);
}

// The two loads again, each in a fresh process as a user meets it, taken in
// turn so that the machine's drift falls on both alike; "compressed/plain" is
// the ratio of their sums, the target being at most 1.5.
void BM_LoadCompressedAgainstPlain(benchmark::State& state)
{
    const TFolder plain("plain");
    const TFolder compressed("compressed");
    TDataBase& db = Database(int(state.range(0)));
    SaveCopy(db, false, plain);
    SaveCopy(db, true, compressed);
    double plainMs = 0;
    double compressedMs = 0;
    for (auto _ : state) {
        plainMs += bench::RunJob("bench_save", "load", plain.Dir());
        const double once = bench::RunJob("bench_save", "load", compressed.Dir());
        compressedMs += once;
        state.SetIterationTime(once / 1000);
    }
    state.counters["plain ms"] = plainMs / double(state.iterations());
    state.counters["compressed/plain"] = compressedMs / plainMs;
}
BENCHMARK(BM_LoadCompressedAgainstPlain)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(11);

void BM_TestsSaveCompressed(benchmark::State& state)
{
    TDataBase& db = Database(0);
    db.Settings.Compression = true;
    for (auto _ : state)
        db.Save(SaveTests);
    state.counters["text MB"] = db.Settings.TestsSize / 1048576.0;
}
BENCHMARK(BM_TestsSaveCompressed)->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak memory of one compression of the students text with the long chain,
// in a process of its own, beyond the text it reads.
void BM_CodecMemory(benchmark::State& state)
{
    const std::string text = Database(int(state.range(0))).StudentsText();
    const fs::path file = fs::temp_directory_path() / ("nerrik_bench_save_text_" + std::to_string(::getpid()));
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    double ratio = 0;
    for (auto _ : state)
        ratio = bench::RunJob("bench_save", "memory", file.string()) * 1024 / double(text.size());
    fs::remove(file);
    state.counters["peak / text"] = ratio;
}
BENCHMARK(BM_CodecMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// Finishing an attempt as the testing window does once its checks are done:
// checking the answers, appending the log entry and saving the students file,
// on the database of a large faculty (10,000 students with 50 log entries
// each, 100 tests of 10 variants x 30 multiple-choice tasks), stored plain.
// The target is under a second in all, the save being the largest part;
// check_ms, log_ms and save_ms give the parts.

#include "base/uClock.h"
#include "base/uText.h"
#include "bench/benchDataBase.h"
#include "storage/uDataBase.h"
#include "tasks/choice/uEx01Data.h"
#include "testing/uAttempt.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace nerrik;
namespace fs = std::filesystem;

constexpr int kOptions = 4;

// Task type 1 as the testing window checks it; the benchmark opens no dialog.
class TChoiceCheck final : public TExercise {
public:
    using TExercise::TExercise;
    bool Edit(std::int32_t, std::int32_t, const TBlob&, TBlob&) override { return false; }
    std::int32_t Solve(std::int32_t, const TBlob&, const TBlob&, TBlob&) override { return 0; }
    bool Check(const TBlob& TaskData, const TBlob& Answer) override { return Ex01Check(TaskData, Answer); }
};

TBlob ChoiceTask(int test, int variant, int task)
{
    TEx01Data data;
    data.RightOption = std::uint8_t((test + variant + task) % kOptions);
    data.Text = "Вопрос "_cp + std::to_string(task + 1) + " варианта "_cp + std::to_string(variant + 1) +
                ": какая из функций вычислима на машине Тьюринга?"_cp;
    for (int k = 0; k < kOptions; ++k)
        data.Options.push_back("Вариант ответа номер "_cp + std::to_string(k + 1));
    return WriteEx01Data(data);
}

void Fill(TDataBase& db)
{
    bench::AddFaculties(db, bench::AddTests(db, [](int t, int v, int k) {
                            return TDBExercise{1, ChoiceTask(t, v, k)};
                        }));
}

struct TFolder {
    TFolder() : path(fs::temp_directory_path() / ("nerrik_bench_finish_" + std::to_string(::getpid())))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TFolder() { fs::remove_all(path); }
    std::string Dir() const { return path.string() + "/"; }
    fs::path path;
};

double Ms(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_FinishAttempt(benchmark::State& state)
{
    ReleaseRegistries();
    RegisterExercise([](QWidget* owner) { return std::make_unique<TChoiceCheck>(owner); }, 1, "Ex01Icon",
                     "Задание множественного выбора"_cp);
    TFolder folder;
    {
        TDataBase written(folder.Dir());
        Fill(written);
        written.Save(SaveSettings | SaveStudents | SaveTests);
    }
    // The program finishes attempts in a database it loaded.
    TDataBase db(folder.Dir());
    db.Load();

    double check = 0;
    double log = 0;
    double save = 0;
    int round = 0;
    for (auto _ : state) {
        const std::int32_t faculty = round % 10;
        const std::int32_t group = (round * 7) % 20;
        const std::int32_t student = (round * 13) % 50;
        const std::int32_t test = (round * 31) % bench::kTests;
        TAttempt attempt(db, faculty, group, 1 + round % bench::kVariants, test, student);
        attempt.Start();
        for (std::int32_t k = 0; k < attempt.TaskCount(); ++k)
            attempt.Answers[std::size_t(k)] = Ex01Answer(k % 3 == 0 ? 0 : (k + round) % kOptions);
        ++round;

        const auto start = std::chrono::steady_clock::now();
        const TAttemptResult result = attempt.Check(
            nullptr, [](TExercise& e, const TBlob& d, const TBlob& a) { return e.Check(d, a); }, [] { std::abort(); },
            [](std::int32_t) {});
        const auto checked = std::chrono::steady_clock::now();
        attempt.LogFinished(result);
        const auto logged = std::chrono::steady_clock::now();
        attempt.Save();
        const auto saved = std::chrono::steady_clock::now();

        check += Ms(start, checked);
        log += Ms(checked, logged);
        save += Ms(logged, saved);
        state.SetIterationTime(Ms(start, saved) / 1000);
        benchmark::DoNotOptimize(result.Mark.Mark);
    }
    const double n = double(state.iterations());
    state.counters["check_ms"] = check / n;
    state.counters["log_ms"] = log / n;
    state.counters["save_ms"] = save / n;
    state.counters["Students.dat MB"] = db.StudentsFileSize / 1048576.0;
    ReleaseRegistries();
}

BENCHMARK(BM_FinishAttempt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

#pragma once

// The database the benchmarks measure against: 100 tests of 10 variants of 30
// tasks, and students with 50 log entries each, as a large faculty's
// database holds after some years. The same seed gives the same database.

#include "base/uText.h"
#include "storage/uDataBase.h"
#include "storage/uDataFile.h"
#include "storage/uIniFile.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nerrik::bench {

inline constexpr int kTests = 100;
inline constexpr int kVariants = 10;
inline constexpr int kTasks = 30;
inline constexpr int kLogEntries = 50;

/// 120 bytes of task data of types 1 to 3, from the seeded generator.
inline TDBExercise RandomTask(int task)
{
    TDBExercise exercise;
    exercise.TypeId = 1 + task % 3;
    for (int b = 0; b < 120; ++b)
        exercise.Data.Data.push_back(std::uint8_t(std::rand() % 7 == 0 ? std::rand() : b + task));
    return exercise;
}

/// Seeds the generator and adds the tests, each slot made by `task(test, variant, slot)`.
inline std::vector<TUID> AddTests(TDataBase& db, const std::function<TDBExercise(int, int, int)>& task)
{
    std::srand(1);
    std::vector<TUID> tests;
    for (int t = 0; t < kTests; ++t) {
        const TUID test = db.AddTest("Тест "_cp + std::to_string(t));
        tests.push_back(test);
        db.SetTestInfo("Описание теста номер "_cp + std::to_string(t), 1800, test);
        for (int v = 0; v < kVariants; ++v)
            for (int k = 0; k < kTasks; ++k)
                db.SetExercise(v, k, task(t, v, k), test);
    }
    return tests;
}

/// A group of `students` students with `logEntries` log entries each at the given tests.
inline void AddGroup(TDataBase& db, TUID faculty, int number, int students, const std::vector<TUID>& tests,
                     int logEntries = kLogEntries)
{
    const TUID group = db.AddItem("Группа "_cp + std::to_string(number), faculty);
    for (int s = 0; s < students; ++s) {
        const TUID student = db.AddItem("Студент Фамилия "_cp + std::to_string(std::rand() % 100000), group);
        for (int e = 0; e < logEntries; ++e) {
            TDBUsExercises unsolved;
            for (int k = 0; k < e % 5; ++k)
                unsolved.push_back({1 + k, 1 + (k * 7 + e) % kTasks});
            db.AddTestLog(1 + e % kVariants, 600 + std::rand() % 1200, unsolved,
                          e % 9 == 0 ? 0 : 2.0 + (std::rand() % 300) / 100.0, 44000 + e * 0.37,
                          tests[std::size_t(std::rand() % kTests)], student);
        }
    }
}

/// Ten faculties of twenty groups of fifty students: 10,000 students.
inline void AddFaculties(TDataBase& db, const std::vector<TUID>& tests)
{
    for (int f = 0; f < 10; ++f) {
        const TUID faculty = db.AddFaculty("Факультет "_cp + std::to_string(f));
        for (int g = 0; g < 20; ++g)
            AddGroup(db, faculty, g, 50, tests);
    }
}

/// Writes the three files of the database `fill` builds into Dir from a child
/// process, so that this one's heap stays as a user's program finds it; ends
/// the program, naming it, when that fails.
inline void WriteInChild(const std::string& Dir, bool Compress, void (*fill)(TDataBase&), const char* program)
{
    const pid_t child = ::fork();
    if (child == 0) {
        TDataBase db(Dir);
        fill(db);
        db.Settings.Compression = Compress;
        db.Save(SaveSettings | SaveStudents | SaveTests);
        std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: writing the database failed\n", program);
        std::exit(1);
    }
}

/// The yardstick of a load: the text of both data files in Dir as the database
/// reads it (decompressed and checked when stored so), parsed as INI
/// documents, without building the model.
inline void ReadText(const std::string& Dir)
{
    const TDBSettings settings = DecodeSettings(ReadDatabaseFile(Dir, kSettingsFile));
    const TDataFileInfo infos[] = {{settings.StudentsSize, settings.StudentsFileCrc, settings.StudentsDataCrc},
                                   {settings.TestsSize, settings.TestsFileCrc, settings.TestsDataCrc}};
    const char* names[] = {kStudentsFile, kTestsFile};
    for (int i = 0; i < 2; ++i) {
        TIniFile ini;
        if (!ini.LoadFromOwnedBuffer(
                DecodeDataFile(ReadDatabaseFile(Dir, names[i]), infos[i], settings.CheckSum, names[i])))
            throw std::runtime_error("empty text");
    }
}

/// Runs db_job, which sits beside the calling program, with the job and its
/// argument, and gives the number it prints; ends the program, naming it,
/// when the job fails.
inline double RunJob(const char* program, const char* job, const std::string& argument)
{
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "%s: cannot find itself\n", program);
        std::exit(1);
    }
    self[length] = '\0';
    const std::string path = std::filesystem::path(self).parent_path() / "db_job";
    int pipe[2];
    if (::pipe(pipe) != 0) {
        std::fprintf(stderr, "%s: no pipe\n", program);
        std::exit(1);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], 1);
        ::close(pipe[0]);
        ::close(pipe[1]);
        ::execl(path.c_str(), path.c_str(), job, argument.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(pipe[1]);
    char output[64] = {};
    const ssize_t got = child > 0 ? ::read(pipe[0], output, sizeof output - 1) : -1;
    ::close(pipe[0]);
    int status = 0;
    if (got <= 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: %s %s failed\n", program, path.c_str(), job);
        std::exit(1);
    }
    return std::strtod(output, nullptr);
}

} // namespace nerrik::bench

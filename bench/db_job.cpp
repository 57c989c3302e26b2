// One timed piece of work of bench_db, in a process of its own, as a user
// meets it: a database is loaded once, into a heap nothing has used before.
//   db_job load DIR    loads the database of DIR
//   db_job text DIR    reads the text of its two data files and parses it as INI
// Prints the milliseconds the work took; exits 1 when it fails.

#include "storage/uDataBase.h"
#include "storage/uDataFile.h"
#include "storage/uIniFile.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

using namespace nerrik;

namespace {

void Load(const std::string& dir)
{
    TDataBase db(dir);
    db.Load();
}

// The yardstick of a load: the text of both files as the database reads it
// (decompressed and checked when stored so), parsed as INI documents, without
// building the model.
void ReadText(const std::string& dir)
{
    const TDBSettings settings = DecodeSettings(ReadDatabaseFile(dir, kSettingsFile));
    const TDataFileInfo infos[] = {{settings.StudentsSize, settings.StudentsFileCrc, settings.StudentsDataCrc},
                                   {settings.TestsSize, settings.TestsFileCrc, settings.TestsDataCrc}};
    const char* names[] = {kStudentsFile, kTestsFile};
    for (int i = 0; i < 2; ++i) {
        TIniFile ini;
        if (!ini.LoadFromOwnedBuffer(
                DecodeDataFile(ReadDatabaseFile(dir, names[i]), infos[i], settings.CheckSum, names[i])))
            throw std::runtime_error("empty text");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string_view job = argv[1];
    try {
        const auto start = std::chrono::steady_clock::now();
        if (job == "load")
            Load(argv[2]);
        else if (job == "text")
            ReadText(argv[2]);
        else
            return 2;
        std::printf("%.3f\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "db_job: %s\n", e.what());
        return 1;
    }
    return 0;
}

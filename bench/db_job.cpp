// One timed piece of work of bench_db, in a process of its own, as a user
// meets it: a database is loaded once, into a heap nothing has used before.
//   db_job load DIR    loads the database of DIR
//   db_job text DIR    reads the text of its two data files and parses it as INI
// Prints the milliseconds the work took; exits 1 when it fails.
//   db_job memory FILE compresses the text of FILE as the students file is
//                      compressed, and prints the KB its peak memory grew by

#include "bench/benchDataBase.h"
#include "storage/uDataBase.h"
#include "storage/uDataFile.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

using namespace nerrik;

namespace {

void Load(const std::string& dir)
{
    TDataBase db(dir);
    db.Load();
}

// One figure of /proc/self/status, in KB.
long StatusKB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    throw std::runtime_error("no " + std::string(field));
}

long CompressionPeakKB(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in && !in.eof())
        throw std::runtime_error("cannot read " + file);
    const long before = StatusKB("VmRSS");
    TDataFileInfo info;
    EncodeDataFile(std::string_view(text), true, 65408, info, kStudentsFile);
    return StatusKB("VmHWM") - before;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string_view job = argv[1];
    try {
        if (job == "memory") {
            std::printf("%ld\n", CompressionPeakKB(argv[2]));
            return 0;
        }
        const auto start = std::chrono::steady_clock::now();
        if (job == "load")
            Load(argv[2]);
        else if (job == "text")
            bench::ReadText(argv[2]);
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

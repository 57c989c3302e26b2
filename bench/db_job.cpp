// One timed piece of work of bench_db, in a process of its own, as a user
// meets it: a database is loaded once, into a heap nothing has used before.
//   db_job load DIR    loads the database of DIR
//   db_job text DIR    reads the text of its two data files and parses it as INI
// Prints the milliseconds the work took; exits 1 when it fails.

#include "bench/benchDataBase.h"
#include "storage/uDataBase.h"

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

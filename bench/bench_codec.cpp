// Speed and ratio of the codec on a Students.dat text of about 10 MB, beside
// zlib at levels 6 and 9.
#include "base/uText.h"
#include "storage/cMain.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace nerrik::literals;

// Builds one synthetic database text and times two compressors on it, in both directions. The text
// is made on first use and shared by every benchmark, so the rates and sizes compare like with
// like. Each compression benchmark calls a helper that returns a finished stream; each
// decompression benchmark calls the same helper once before its loop and times only the unpacking.
// The benchmark argument travels through state.range(0) to the compressor's setting: the chain
// limit for one, the level for the other.
std::string Uid(std::mt19937_64& rng)
{
    const std::uint64_t v = rng();
    std::string s;
    char digits[3];
    // Lowest byte first, two digits each, so 0x0123456789ABCDEF gives "EFCDAB8967452301"; the zero
    // padding keeps the length at 16.
    for (int i = 0; i < 8; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", unsigned((v >> (8 * i)) & 0xFF));
        s += digits;
    }
    return s;
}

/// Faculties, groups and students with their test logs, in the section order
/// and text forms of the database's Students.dat.
const std::string& StudentsText()
{
    // The static runs the lambda once per process. Callers fetch the text before their timed loop,
    // so that building it is not measured.
    static const std::string text = [] {
        // The fixed seed repeats the draws from run to run. Adding, removing or moving a draw
        // changes everything generated after it, and with it the measured sizes.
        std::mt19937_64 rng(1980);
        const std::string surnames[] = {"Иванов"_cp,  "Петров"_cp,  "Сидоров"_cp, "Кузнецов"_cp,
                                        "Смирнов"_cp, "Попов"_cp,   "Соколов"_cp, "Лебедев"_cp,
                                        "Козлов"_cp,  "Новиков"_cp, "Морозов"_cp, "Волков"_cp};
        const std::string names[] = {"Иван"_cp,  "Пётр"_cp,  "Алексей"_cp, "Сергей"_cp, "Андрей"_cp,
                                     "Мария"_cp, "Ольга"_cp, "Анна"_cp,    "Елена"_cp,  "Дмитрий"_cp};
        const std::string patronymics[] = {"Иванович"_cp, "Петрович"_cp, "Сергеевич"_cp, "Андреевич"_cp,
                                           "Алексеевич"_cp};
        // Drawn before the students, because log entries and restrictions refer to tests from this
        // pool by uid.
        std::vector<std::string> tests;
        for (int t = 0; t < 12; ++t)
            tests.push_back(Uid(rng));

        // The tree is kept in memory because each uid is written twice: as a key in its parent's
        // section and as the name of its own.
        struct Student {
            std::string uid, name;
        };
        struct Group {
            std::string uid, name;
            std::vector<Student> students;
        };
        struct Faculty {
            std::string uid, name;
            std::vector<Group> groups;
        };
        std::vector<Faculty> faculties;
        const std::size_t target = 10 * 1024 * 1024;
        std::size_t estimate = 0;
        // The size is checked between groups, so the last group is still filled. At 25 * 740 =
        // 18500 bytes a group, the target of 10485760 is passed after 567 groups: 70 faculties of
        // eight and one of seven.
        for (int f = 0; estimate < target; ++f) {
            Faculty faculty{Uid(rng), "Факультет "_cp + std::to_string(f + 1), {}};
            for (int g = 0; g < 8 && estimate < target; ++g) {
                // Group numbers carry the faculty: the first faculty has 101 to 108, the second
                // 201 to 208.
                Group group{Uid(rng), "Группа "_cp + std::to_string(100 * (f + 1) + g + 1), {}};
                for (int s = 0; s < 25; ++s) {
                    // The moduli 12, 10 and 5 are the lengths of the three name arrays and must
                    // change with them.
                    group.students.push_back(
                        {Uid(rng), surnames[rng() % 12] + " " + names[rng() % 10] + " " + patronymics[rng() % 5]});
                    // An approximate share of the text for one student, sections and log included;
                    // the real length is not known until the logs are drawn below.
                    estimate += 740;
                }
                faculty.groups.push_back(std::move(group));
            }
            faculties.push_back(std::move(faculty));
        }

        std::string out = "[INFORMATION]\r\nCREATIONTIME=1136073600\r\nMODIFICATIONTIME=1262304000\r\nVERSION=130\r\n";
        out += "\r\n[FACULTIES]\r\n";
        for (const auto& f : faculties)
            out += f.uid + "=" + f.name + "\r\n";
        for (const auto& f : faculties) {
            out += "\r\n[" + f.uid + "]\r\n";
            for (const auto& g : f.groups)
                out += g.uid + "=" + g.name + "\r\n";
        }
        // A separate pass, so that all the group sections come before the first student section.
        for (const auto& f : faculties)
            for (const auto& g : f.groups) {
                out += "\r\n[" + g.uid + "]\r\n";
                for (const auto& s : g.students)
                    out += s.uid + "=" + s.name + "\r\n";
            }
        for (const auto& f : faculties)
            for (const auto& g : f.groups)
                for (const auto& s : g.students) {
                    // 0 to 23 entries and 0 to 2 restrictions, drawn ahead because the counts are
                    // written before the lines they count.
                    const int logs = int(rng() % 24);
                    const int restricted = int(rng() % 3);
                    out += "\r\n[" + s.uid + "]\r\nTESTLOG=" + std::to_string(logs) +
                           "\r\nRESTRICTED=" + std::to_string(restricted) + "\r\n";
                    // Start times never go backwards within a student: each entry adds 0 to 999999
                    // to the one before.
                    std::int64_t start = 800000000 + std::int64_t(rng() % 30000000);
                    for (int n = 0; n < logs; ++n) {
                        char line[160];
                        const double grade = 2.0 + double(rng() % 301) / 100.0;
                        std::snprintf(line, sizeof line, "TL%d=%s,%d,%lld,%d,%.4f", n, tests[rng() % 12].c_str(),
                                      int(rng() % 10) + 1, static_cast<long long>(start), int(300 + rng() % 3000),
                                      grade);
                        out += line;
                        // Up to three pairs of numbers follow the grade, the first after a
                        // semicolon and the rest after commas, as in ";3,7,10,2" for two pairs.
                        // With none, the semicolon is left out too.
                        const int unsolved = int(rng() % 4);
                        for (int u = 0; u < unsolved; ++u)
                            out += (u == 0 ? ";" : ",") + std::to_string(rng() % 10 + 1) + "," +
                                   std::to_string(rng() % 12 + 1);
                        out += "\r\n";
                        start += std::int64_t(rng() % 1000000);
                    }
                    for (int r = 0; r < restricted; ++r)
                        out += "R" + std::to_string(r) + "=" + tests[rng() % 12] + "," + std::to_string(rng() % 4) +
                               "\r\n";
                }
        return out;
    }();
    return text;
}

// A view without a copy, valid only while the string lives unchanged.
const std::uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Compresses the shared text with the given chain limit. CmlInit must succeed first, and the
// result is kept in ok so that CmlDone runs before a failure is thrown.
std::vector<std::uint8_t> CmlStream(std::uint32_t maxChain)
{
    nerrik::TCmlParams params;
    params.Flags = nerrik::CML_MAXCHAIN;
    params.MaxChain = maxChain;
    if (!nerrik::CmlInit(&params))
        throw std::runtime_error("CmlInit");
    std::unique_ptr<std::uint8_t[]> dst;
    std::int32_t size = 0;
    const std::string& text = StudentsText();
    const bool ok = nerrik::CmlCompress(Bytes(text), std::int32_t(text.size()), dst, size);
    nerrik::CmlDone();
    if (!ok)
        throw std::runtime_error("CmlCompress");
    return std::vector<std::uint8_t>(dst.get(), dst.get() + size);
}

// Each iteration covers the set-up, the compression, CmlDone and the copy into the returned
// vector.
void Cml_Compress(benchmark::State& state)
{
    const std::string& text = StudentsText();
    std::size_t size = 0;
    for (auto _ : state)
        size = CmlStream(std::uint32_t(state.range(0))).size();
    // Counts uncompressed bytes, as the other benchmarks do, so the rates compare directly.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["input"] = double(text.size());
    state.counters["compressed"] = double(size);
}
BENCHMARK(Cml_Compress)->Arg(65408)->Arg(128)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Cml_Decompress(benchmark::State& state)
{
    const std::string& text = StudentsText();
    const std::vector<std::uint8_t> stream = CmlStream(std::uint32_t(state.range(0)));
    std::vector<std::uint8_t> out(text.size());
    for (auto _ : state) {
        if (!nerrik::CmlDecompress(stream.data(), std::int32_t(stream.size()), out.data(), std::int32_t(out.size())))
            state.SkipWithError("CmlDecompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Compared after the loop, outside the timing; this checks the output of the last iteration.
    if (std::string(out.begin(), out.end()) != text)
        state.SkipWithError("round trip differs");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(Cml_Decompress)->Arg(65408)->Arg(128)->Unit(benchmark::kMillisecond);

std::vector<std::uint8_t> ZlibStream(int level)
{
    const std::string& text = StudentsText();
    // The worst-case output length, so the buffer cannot be too small. compress2 takes size as the
    // capacity and leaves the real length in it, to which the vector is then cut.
    uLongf size = compressBound(uLong(text.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, Bytes(text), uLong(text.size()), level) != Z_OK)
        throw std::runtime_error("compress2");
    out.resize(size);
    return out;
}

void Zlib_Compress(benchmark::State& state)
{
    const std::string& text = StudentsText();
    std::size_t size = 0;
    for (auto _ : state)
        size = ZlibStream(int(state.range(0))).size();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["compressed"] = double(size);
}
BENCHMARK(Zlib_Compress)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

void Zlib_Inflate(benchmark::State& state)
{
    const std::string& text = StudentsText();
    const std::vector<std::uint8_t> stream = ZlibStream(int(state.range(0)));
    std::vector<std::uint8_t> out(text.size());
    for (auto _ : state) {
        // Set anew for each iteration, because uncompress reads it as the room available and
        // overwrites it with the length produced.
        uLongf size = uLongf(out.size());
        if (uncompress(out.data(), &size, stream.data(), uLong(stream.size())) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(Zlib_Inflate)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

} // namespace

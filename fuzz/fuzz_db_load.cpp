// Arbitrary bytes as the two data files of a database. The first byte chooses
// the road: the texts parsed directly (Students.dat, then Tests.dat after the
// first NUL byte), a compressed Tests.dat taken through the envelope, or a
// whole Load from a folder whose Settings.dat describes the files.

#include "storage/uDataBase.h"
#include "storage/uDataFile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

using namespace nerrik;

// What a text gives, as one comparable text: the database saved again, or the failure.
std::string Outcome(bool students, std::string_view text)
{
    TDataBase db("/nonexistent/");
    try {
        if (students)
            db.ParseStudentsText(text);
        else
            db.ParseTestsText(text);
        return (students ? db.StudentsText() : db.TestsText()) + std::to_string(db.UIDCount());
    } catch (const std::exception& e) {
        return e.what();
    }
}

// A text as saved is read in one pass, any other by the general reader; a
// leading comment line, which only the general reader takes, must change
// nothing but an empty text.
void CompareReaders(bool students, std::string_view text)
{
    if (!text.empty() && Outcome(students, text) != Outcome(students, ";\r\n" + std::string(text)))
        std::abort();
}

void ParseBoth(std::string_view students, std::string_view tests)
{
    CompareReaders(true, students);
    CompareReaders(false, tests);
    TDataBase db("/nonexistent/");
    try {
        db.ParseStudentsText(students);
    } catch (const std::exception&) {
    }
    try {
        db.ParseTestsText(tests);
        db.TestsText();
        db.StudentsText();
    } catch (const std::exception&) {
    }
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// One scratch folder per process, removed at its end.
struct TScratch {
    TScratch() : path(std::filesystem::temp_directory_path() / ("nerrik_fuzz_db_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~TScratch()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::filesystem::path path;
};

const std::string& Folder()
{
    static const TScratch scratch;
    static const std::string folder = scratch.path.string() + "/";
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t nul = input.find('\0');
    const std::string_view students = input.substr(0, nul);
    const std::string_view tests = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    switch (data[0] % 3) {
    case 0:
        ParseBoth(students, tests);
        break;
    case 1: {
        // Stored bytes taken as a compressed file with a text length of at most 64 KiB.
        if (input.size() < 2)
            break;
        TDataFileInfo info;
        info.Size = std::uint32_t(std::uint8_t(input[0])) << 8 | std::uint8_t(input[1]);
        const std::string_view stored = input.substr(2);
        TDataFileInfo plain;
        EncodeDataFile(stored, false, 0, plain, kTestsFile);
        info.FileCrc = plain.FileCrc;
        info.DataCrc = ~plain.FileCrc;
        try {
            ParseBoth({}, DecodeDataFile(stored, info, false, kTestsFile));
        } catch (const std::exception&) {
        }
        break;
    }
    default: {
        TDBSettings settings;
        TDataFileInfo si, ti;
        WriteBytes(Folder() + kStudentsFile, EncodeDataFile(students, false, 0, si, kStudentsFile));
        WriteBytes(Folder() + kTestsFile, EncodeDataFile(tests, false, 0, ti, kTestsFile));
        settings.StudentsSize = si.Size;
        settings.StudentsFileCrc = si.FileCrc;
        settings.StudentsDataCrc = si.DataCrc;
        settings.TestsSize = ti.Size;
        settings.TestsFileCrc = ti.FileCrc;
        settings.TestsDataCrc = ti.DataCrc;
        settings.CheckSum = true;
        WriteBytes(Folder() + kSettingsFile, EncodeSettings(settings));
        TDataBase db(Folder());
        try {
            db.Load();
            db.StudentsText();
        } catch (const std::exception&) {
        }
        break;
    }
    }
    return 0;
}

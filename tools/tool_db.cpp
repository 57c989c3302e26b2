// nerrik-tool db: checks a database folder, and turns its data files into
// plain INI texts and back for a teacher who wants to read or edit them.

#include "base/uErrors.h"
#include "base/uText.h"
#include "base/uUtils.h"
#include "storage/uDataBase.h"
#include "storage/uDataFile.h"
#include "storage/uDataLock.h"
#include "tools/uToolCommands.h"

#include <filesystem>
#include <iostream>

namespace nerrik::tool {

namespace {

namespace fs = std::filesystem;

constexpr const char* kStudentsIni = "Students.ini";
constexpr const char* kTestsIni = "Tests.ini";

// For failures inside the database code: the message is converted to UTF-8, goes to standard
// output as the command's result, and the exit status is 1. FileError uses standard error and
// status 2 for paths that cannot be used.
int Failure(const std::exception& e)
{
    std::cout << "error: " << Cp1251ToUtf8(e.what()) << '\n';
    return 1;
}

int FileError(const std::string& text)
{
    std::cerr << "error: " << text << '\n';
    return 2;
}

bool IsDirectory(const std::string& path)
{
    // With an error code argument the call does not throw; a path that cannot be examined simply
    // counts as no folder.
    std::error_code error;
    return fs::is_directory(path, error);
}

// The check is the load itself: whatever it throws becomes the printed error. The totals appear
// only after a complete load.
int Verify(const std::string& dir)
{
    if (!IsDirectory(dir))
        return FileError("no such folder: " + dir);
    TDataBase db(dir);
    try {
        db.Load();
    } catch (const std::exception& e) {
        return Failure(e);
    }
    std::int64_t groups = 0;
    std::int64_t logs = 0;
    for (const auto& faculty : db.Faculties()) {
        groups += std::int64_t(faculty.Groups.size());
        for (const auto& group : faculty.Groups)
            for (const auto& student : group.Students)
                logs += std::int64_t(student.TestLog.size());
    }
    std::cout << "faculties: " << db.Faculties().size() << '\n'
              << "groups: " << groups << '\n'
              << "students: " << db.StudentCount() << '\n'
              << "tests: " << db.TestCount() << '\n'
              << "log entries: " << logs << '\n';
    return 0;
}

int Unpack(const std::string& dir, const std::string& out)
{
    if (!IsDirectory(dir))
        return FileError("no such folder: " + dir);
    TDataBase db(dir);
    try {
        db.Load();
    } catch (const std::exception& e) {
        return Failure(e);
    }
    std::error_code error;
    // The result is ignored because it is also false when the folder already exists. The test that
    // follows decides whether there is a folder to write to.
    fs::create_directories(out, error);
    if (!IsDirectory(out))
        return FileError("cannot create folder: " + out);
    // Both texts are built before the first file is written, so an exception while building one
    // leaves no half-finished pair.
    for (const auto& [name, text] : {std::pair{kStudentsIni, db.StudentsText()}, {kTestsIni, db.TestsText()}}) {
        const std::string path = (fs::path(out) / name).string();
        if (!WriteFile(path, text))
            return FileError("cannot write " + path);
    }
    return 0;
}

// Reads both texts before creating the folder, so a missing input changes nothing on disk. Both
// are also parsed before the lock is taken, so a text that throws in parsing never reaches the
// save.
int Pack(const std::string& dir, const std::string& in, bool compress)
{
    std::string students, tests;
    // The pairs hold pointers so that the loop fills the two local strings rather than copies.
    for (auto& [name, text] : {std::pair<const char*, std::string*>{kStudentsIni, &students}, {kTestsIni, &tests}}) {
        const std::string path = (fs::path(in) / name).string();
        if (!IsFile(path) || !ReadFile(path, *text))
            return FileError("cannot read " + path);
    }
    std::error_code error;
    fs::create_directories(dir, error);
    if (!IsDirectory(dir))
        return FileError("cannot create folder: " + dir);
    TDataBase db(dir);
    try {
        db.ParseStudentsText(students, kStudentsIni);
        db.ParseTestsText(tests, kTestsIni);
        // The folder's settings are kept: read and written under one lock.
        const TDataLock lock(db.Dir(), TLockMode::Exclusive, kTestsFile, {});
        // A new folder has no settings file yet; the settings db already holds are then written.
        if (db.ExistingFiles() & SaveSettings)
            db.Settings = DecodeSettings(ReadDatabaseFile(db.Dir(), kSettingsFile));
        // Set in both directions: packing without --compress turns compression off even if the
        // stored settings had it on.
        db.Settings.Compression = compress;
        // Still under the lock, which is released when the try block is left, by an exception too.
        db.Save(SaveSettings | SaveStudents | SaveTests);
    } catch (const std::exception& e) {
        return Failure(e);
    }
    return 0;
}

int Run(const Arguments& arguments)
{
    if (arguments.size() == 2 && arguments[0] == "verify")
        return Verify(arguments[1]);
    if (arguments.size() == 3 && arguments[0] == "unpack")
        return Unpack(arguments[1], arguments[2]);
    // A fourth argument is accepted only if it is --compress, so the count alone can tell Pack
    // whether to compress.
    if ((arguments.size() == 3 || (arguments.size() == 4 && arguments[3] == "--compress")) && arguments[0] == "pack")
        return Pack(arguments[1], arguments[2], arguments.size() == 4);
    return UsageError("db");
}

const ToolRegistrar registrar("db",
                              "nerrik-tool db verify DIR\n"
                              "nerrik-tool db unpack DIR OUT\n"
                              "nerrik-tool db pack DIR IN [--compress]",
                              Run);

} // namespace

} // namespace nerrik::tool

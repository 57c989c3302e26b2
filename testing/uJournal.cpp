#include "testing/uJournal.h"

#include "base/uClock.h"
#include "testing/uAttempt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <string_view>

namespace nerrik {

namespace {

constexpr const char* kNewSuffix = ".new";
// A journal is a few lines; anything longer is not one.
constexpr off_t kMaxJournalSize = 4096;

std::string PathOf(const std::string& Dir)
{
    return Dir + kJournalFile;
}

bool WriteAll(int Fd, std::string_view Bytes)
{
    while (!Bytes.empty()) {
        const ssize_t n = ::write(Fd, Bytes.data(), Bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        Bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

void SyncDir(const std::string& Dir)
{
    const int fd = ::open(Dir.empty() ? "." : Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string Text(const TJournalRecord& Record)
{
    return "Student=" + UIDToStr(Record.StudentUID) + "\r\nTest=" + UIDToStr(Record.TestUID) +
           "\r\nVariant=" + std::to_string(Record.Variant) +
           "\r\nStartTime=" + std::to_string(DateTimeToSeconds(Record.StartTime)) + "\r\n";
}

// The value of "Key=" on a line of its own; raises ENerrikError through the
// readers when it is missing or not a number.
std::string_view Value(std::string_view Text, std::string_view Key)
{
    std::size_t pos = 0;
    while (pos < Text.size()) {
        std::size_t end = Text.find('\n', pos);
        if (end == std::string_view::npos)
            end = Text.size();
        std::string_view line = Text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > Key.size() && line.substr(0, Key.size()) == Key && line[Key.size()] == '=')
            return line.substr(Key.size() + 1);
        pos = end + 1;
    }
    return {};
}

std::optional<TJournalRecord> Parse(std::string_view Text)
{
    try {
        TJournalRecord record;
        record.StudentUID = StrToUID(Value(Text, "Student"));
        record.TestUID = StrToUID(Value(Text, "Test"));
        record.Variant = ItemToInt(Value(Text, "Variant"));
        record.StartTime = SecondsToDateTime(ItemToInt(Value(Text, "StartTime")));
        return record;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

bool WriteJournal(const std::string& Dir, const TJournalRecord& Record)
{
    const std::string path = PathOf(Dir);
    const std::string fresh = path + kNewSuffix;
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, Text(Record)) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(fresh.c_str(), path.c_str()) != 0) {
        ::unlink(fresh.c_str());
        return false;
    }
    SyncDir(Dir);
    return true;
}

std::optional<TJournalRecord> ReadJournal(const std::string& Dir)
{
    const int fd = ::open(PathOf(Dir).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxJournalSize) {
        bytes.resize(std::size_t(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return Parse(bytes);
}

bool JournalExists(const std::string& Dir)
{
    struct stat info {};
    return ::lstat(PathOf(Dir).c_str(), &info) == 0;
}

void RemoveJournal(const std::string& Dir)
{
    if (::unlink(PathOf(Dir).c_str()) == 0)
        SyncDir(Dir);
}

bool RecoverJournal(TDataBase& DataBase)
{
    const std::string& dir = DataBase.Dir();
    if (!JournalExists(dir))
        return false;
    const std::optional<TJournalRecord> record = ReadJournal(dir);
    std::int32_t f = -1;
    std::int32_t g = -1;
    std::int32_t s = -1;
    if (!record || !DataBase.FindMember(record->StudentUID, f, g, s) || s < 0) {
        RemoveJournal(dir);
        return false;
    }
    // A save that wrote the log but was cut before the journal went leaves
    // an attempt already logged.
    const std::int32_t started = DateTimeToSeconds(record->StartTime);
    const TDBStudent& student = DataBase.Faculties()[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(s)];
    for (const TDBTestLog& entry : student.TestLog)
        if (entry.TestUID == record->TestUID && DateTimeToSeconds(entry.StartTime) == started) {
            RemoveJournal(dir);
            return false;
        }
    // The attempt ended somewhere between its start and now; the test's time
    // bounds what it can have used.
    const std::int32_t test = DataBase.FindTest(record->TestUID);
    const double elapsed = (Clock::Now() - record->StartTime) * 86400.0;
    const double allowed = test >= 0 ? std::max(DataBase.Tests()[std::size_t(test)].Time, 0) : 0.0;
    const auto duration = std::int32_t(std::clamp(elapsed, 0.0, allowed));
    LogAttempt(DataBase, record->StudentUID, record->TestUID, record->Variant, record->StartTime, duration, 0, {});
    SaveAttempt(DataBase, record->StudentUID,
                TDBTestLog{record->TestUID, record->StartTime, 0, record->Variant, duration, {}});
    RemoveJournal(dir);
    return true;
}

} // namespace nerrik

/*
 * Keeps a small text record of a running attempt on disk so that a later run can put it into the
 * student's log. Writing goes through a fresh locked file that is renamed into place, and its
 * descriptor stays in one per-process record so that the lock lasts as long as the journal.
 * Recovery walks the folder's journals in name order, leaves alone those locked by another
 * program, parses the others, logs and saves their attempts, and only then deletes them. Because
 * of that order a cut leaves the journal, the saved entry or both, and an entry already logged is
 * not added twice.
 */
#include "testing/uJournal.h"

#include "base/uClock.h"
#include "testing/uAttempt.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <random>
#include <string_view>
#include <vector>

namespace nerrik {

namespace {

constexpr const char* kNewSuffix = ".new";
// A journal is a few lines; anything longer is not one.
constexpr off_t kMaxJournalSize = 4096;

bool WriteAll(int Fd, std::string_view Bytes)
{
    // write may take only part of the bytes, so the loop goes on with the rest; a result of 0
    // counts as failure, which keeps it from spinning.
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

// Makes a rename or an unlink in the folder durable, which syncing the file alone does not do.
// Failure is ignored, as the change itself has already been made.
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
    std::string text = "Student=" + UIDToStr(Record.StudentUID) + "\r\nTest=" + UIDToStr(Record.TestUID) +
                       "\r\nVariant=" + std::to_string(Record.Variant) +
                       "\r\nStartTime=" + std::to_string(DateTimeToSeconds(Record.StartTime)) + "\r\n";
    // Written only for an ended attempt; Parse takes a nonempty Grade as the sign of one. Task 3
    // of variant 1 and task 5 of variant 2 become Unsolved=1,3,2,5, with the closing comma.
    if (Record.Ended) {
        text +=
            "Duration=" + std::to_string(Record.Duration) + "\r\nGrade=" + FloatToText(Record.Grade) + "\r\nUnsolved=";
        for (const TDBUsExercise& task : Record.UsExercises)
            text += std::to_string(task.VariantNo) + "," + std::to_string(task.TaskNo) + ",";
        text += "\r\n";
    }
    return text;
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
        // The = must follow Key directly, so a longer key with the same beginning does not match.
        // The view returned points into Text and must not outlive it.
        if (line.size() > Key.size() && line.substr(0, Key.size()) == Key && line[Key.size()] == '=')
            return line.substr(Key.size() + 1);
        pos = end + 1;
    }
    return {};
}

std::optional<TJournalRecord> Parse(std::string_view Text)
{
    // A missing or damaged field makes one of the readers throw, so a record is given whole or not
    // at all.
    try {
        TJournalRecord record;
        record.StudentUID = StrToUID(Value(Text, "Student"));
        record.TestUID = StrToUID(Value(Text, "Test"));
        record.Variant = ItemToInt(Value(Text, "Variant"));
        record.StartTime = SecondsToDateTime(ItemToInt(Value(Text, "StartTime")));
        if (const std::string_view grade = Value(Text, "Grade"); !grade.empty()) {
            record.Ended = true;
            record.Grade = ItemToFloat(grade);
            record.Duration = ItemToInt(Value(Text, "Duration"));
            const std::string_view unsolved = Value(Text, "Unsolved");
            // Takes the flat list two items at a time, so 1,3,2,5, gives the pairs 1,3 and 2,5,
            // and stops at the first pair with an empty half.
            for (std::int32_t k = 0;; k += 2) {
                const std::string_view variant = ListItem(unsolved, k);
                const std::string_view task = ListItem(unsolved, k + 1);
                if (variant.empty() || task.empty())
                    break;
                record.UsExercises.push_back({ItemToInt(variant), ItemToInt(task)});
            }
        }
        return record;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

namespace {

// A program's journal is "Attempt." + 16 hexadecimal digits + ".jnl", held
// open with a lock while its attempt runs, so that another program on the
// folder leaves it alone until its program has ended; "Attempt.jnl" is the
// name earlier versions used.
constexpr std::string_view kJournalStem = "Attempt";
constexpr std::string_view kJournalSuffix = ".jnl";
constexpr std::size_t kTagDigits = 16;

struct TOwnJournal {
    pid_t Pid = 0;
    std::string Name;
    std::string Path; ///< of the journal written last; empty when none is held
    int Fd = -1;
};

// This process's journal; a child of a fork starts without one.
TOwnJournal& Own()
{
    static TOwnJournal own;
    // Also true on the first call, when Pid is 0. A forked child closes the inherited descriptor
    // and draws a new name, so that it does not write to its parent's file; the parent's lock
    // stands, since it belongs to the open description both share.
    if (own.Pid != ::getpid()) {
        if (own.Fd >= 0)
            ::close(own.Fd);
        std::random_device random;
        // Two 32-bit draws fill the 64 bits that the 16 hexadecimal digits print.
        const std::uint64_t tag = (std::uint64_t(random()) << 32) ^ random();
        char name[64];
        std::snprintf(name, sizeof name, "%s.%016llX%s", std::string(kJournalStem).c_str(),
                      static_cast<unsigned long long>(tag), std::string(kJournalSuffix).c_str());
        own = {::getpid(), name, {}, -1};
    }
    return own;
}

// Closing the descriptor gives up the lock, so this comes after the file has been deleted or
// replaced; earlier, another program could take the journal for an abandoned one.
void Forget(TOwnJournal& Journal)
{
    if (Journal.Fd >= 0)
        ::close(Journal.Fd);
    Journal.Fd = -1;
    Journal.Path.clear();
}

bool IsJournalName(std::string_view Name)
{
    if (Name == kJournalFile)
        return true;
    // The length test comes first and makes the indexing and substr after it valid. A name has 7 +
    // 1 + 16 + 4 = 28 characters, so a leftover ending in .new is passed over.
    if (Name.size() != kJournalStem.size() + 1 + kTagDigits + kJournalSuffix.size() ||
        !Name.starts_with(kJournalStem) || Name[kJournalStem.size()] != '.' || !Name.ends_with(kJournalSuffix))
        return false;
    for (const char c : Name.substr(kJournalStem.size() + 1, kTagDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

std::vector<std::string> JournalNames(const std::string& Dir)
{
    std::vector<std::string> names;
    if (DIR* folder = ::opendir(Dir.empty() ? "." : Dir.c_str())) {
        while (const dirent* entry = ::readdir(folder))
            if (IsJournalName(entry->d_name))
                names.emplace_back(entry->d_name);
        ::closedir(folder);
    }
    // readdir promises no order; sorting makes recovery take the journals in the same order each
    // time.
    std::sort(names.begin(), names.end());
    return names;
}

// False when another open description holds a lock on the file.
bool LockJournal(int Fd)
{
    struct flock range {};
    // A zero start and length cover the whole file however it grows. The lock belongs to the open
    // description, so closing another descriptor of the same file, as ReadJournalFile does, does
    // not drop it.
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    int result;
    do
        result = ::fcntl(Fd, F_OFD_SETLK, &range);
    while (result != 0 && errno == EINTR);
    // Only a conflict counts as held. Another error, such as a file system without locks, is let
    // through so that journals still work there.
    return result == 0 || (errno != EAGAIN && errno != EACCES);
}

std::optional<TJournalRecord> ReadJournalFile(const std::string& Path)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO that bears a journal's name.
    const int fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    struct stat info {};
    // Anything but a small regular file leaves bytes empty, which Parse turns down.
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

void RemoveJournalFile(const std::string& Dir, const std::string& Path)
{
    TOwnJournal& own = Own();
    // The file is unlinked while this program still holds its lock, so no other program can pick
    // it up in between.
    if (::unlink(Path.c_str()) == 0)
        SyncDir(Dir);
    if (own.Path == Path)
        Forget(own);
}

} // namespace

bool WriteJournal(const std::string& Dir, const TJournalRecord& Record)
{
    TOwnJournal& own = Own();
    // The names are simply joined, so Dir must be empty or end with a slash.
    const std::string path = Dir + own.Name;
    const std::string fresh = path + kNewSuffix;
    const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Locked before it is in place, so that no other program ever finds it unheld.
    const bool written = LockJournal(fd) && WriteAll(fd, Text(Record)) && ::fsync(fd) == 0;
    // On failure the journal written before stays in place with its lock, since own changes only
    // after the rename. The data is synced first, so that after a power cut the final name does
    // not lead to a half-written file.
    if (!written || ::rename(fresh.c_str(), path.c_str()) != 0) {
        ::close(fd);
        ::unlink(fresh.c_str());
        return false;
    }
    SyncDir(Dir);
    // Closes the descriptor of the replaced file. The new file keeps its lock through the rename,
    // because the lock follows the file and not its name.
    Forget(own);
    own.Path = path;
    own.Fd = fd;
    return true;
}

std::optional<TJournalRecord> ReadJournal(const std::string& Dir)
{
    return ReadJournalFile(Dir + Own().Name);
}

bool JournalExists(const std::string& Dir)
{
    return !JournalNames(Dir).empty();
}

void RemoveJournal(const std::string& Dir)
{
    RemoveJournalFile(Dir, Dir + Own().Name);
}

// One journal of the folder, this program's or one whose program has ended.
bool RecoverJournalFile(TDataBase& DataBase, const std::string& Path)
{
    const std::string& dir = DataBase.Dir();
    const std::optional<TJournalRecord> record = ReadJournalFile(Path);
    std::int32_t f = -1;
    std::int32_t g = -1;
    std::int32_t s = -1;
    if (!record || !DataBase.FindMember(record->StudentUID, f, g, s) || s < 0) {
        RemoveJournalFile(dir, Path);
        return false;
    }
    // A save that wrote the log but was cut before the journal went leaves
    // an attempt already logged.
    const std::int32_t started = DateTimeToSeconds(record->StartTime);
    const TDBStudent& student = DataBase.Faculties()[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(s)];
    for (const TDBTestLog& entry : student.TestLog)
        if (entry.TestUID == record->TestUID && DateTimeToSeconds(entry.StartTime) == started) {
            RemoveJournalFile(dir, Path);
            return false;
        }
    // The attempt ended somewhere between its start and now; the test's time
    // bounds what it can have used.
    const std::int32_t test = DataBase.FindTest(record->TestUID);
    // Dates count days, hence the factor 86400. For a test of 600 seconds, recovery 45 seconds
    // after the start gives 45 and recovery the next day gives 600; a clock set back gives 0, as
    // does a test that is gone.
    const double elapsed = (Clock::Now() - record->StartTime) * 86400.0;
    const double allowed = test >= 0 ? std::max(DataBase.Tests()[std::size_t(test)].Time, 0) : 0.0;
    TDBTestLog entry{
        record->TestUID, record->StartTime, 0, record->Variant, std::int32_t(std::clamp(elapsed, 0.0, allowed)), {}};
    if (record->Ended) {
        entry.Grade = record->Grade;
        entry.Duration = record->Duration;
        entry.UsExercises = record->UsExercises;
    }
    LogAttempt(DataBase, record->StudentUID, entry.TestUID, entry.Variant, entry.StartTime, entry.Duration, entry.Grade,
               entry.UsExercises);
    // Has to come before the removal: if it throws, the journal is still there for the next
    // recovery.
    SaveAttempt(DataBase, record->StudentUID, entry);
    RemoveJournalFile(dir, Path);
    return true;
}

bool RecoverJournal(TDataBase& DataBase)
{
    const std::string& dir = DataBase.Dir();
    bool logged = false;
    for (const std::string& name : JournalNames(dir)) {
        const std::string path = dir + name;
        // This program's own journal skips the lock test: a second open description conflicts even
        // within one process, so the file would look held by another program.
        if (path == Own().Path) {
            logged = RecoverJournalFile(DataBase, path) || logged;
            continue;
        }
        // Held by the lock of a program still at its attempt: left to it.
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 && !LockJournal(fd)) {
            ::close(fd);
            continue;
        }
        // Keeps the lock until this file's recovery is over, also when saving throws, so that two
        // programs do not log the same attempt.
        struct TClose {
            int Fd;
            ~TClose()
            {
                if (Fd >= 0)
                    ::close(Fd);
            }
        } close{fd};
        // The call stands before logged, so that || cannot skip it once an earlier journal has
        // been logged.
        logged = RecoverJournalFile(DataBase, path) || logged;
    }
    return logged;
}

} // namespace nerrik

#include "storage/uDataLock.h"

#include "base/uClock.h"
#include "base/uErrors.h"
#include "base/uText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace nerrik {

namespace {

constexpr std::int32_t kPollMs = 20;

using TKey = std::pair<dev_t, ino_t>;

enum class TTry { Taken, Busy, Refused, Unsupported };

TTry TryLock(int Fd, bool Exclusive)
{
    struct flock range {};
    range.l_type = Exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(Fd, F_OFD_SETLK, &range) == 0)
            return TTry::Taken;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return TTry::Busy;
        // A lock file opened only for reading cannot be locked for writing.
        if (errno == EBADF)
            return TTry::Refused;
        // A file system that keeps no locks at all (ENOLCK, EOPNOTSUPP, ...):
        // the files are used as they were before locks existed.
        return TTry::Unsupported;
    }
}

// Tries until the wait is over, by the clock and by the time slept, so that a
// frozen clock cannot make it wait for ever.
bool WaitLock(int Fd, bool Exclusive, const TLockWait& Wait)
{
    TTry result = TryLock(Fd, Exclusive);
    if (result != TTry::Busy)
        return result != TTry::Refused;
    if (Wait.Waiting)
        Wait.Waiting();
    const std::int64_t deadline = Clock::Ticks() + Wait.WaitMs;
    for (std::int64_t slept = 0; slept < Wait.WaitMs && Clock::Ticks() < deadline; slept += kPollMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        result = TryLock(Fd, Exclusive);
        if (result != TTry::Busy)
            return result != TTry::Refused;
    }
    return false;
}

[[noreturn]] void FailAccess(std::string_view FileName)
{
    throw ENerrikError("Ошибка доступа к файлу "_cp + std::string(FileName));
}

// The lock file, created when missing; -1 when a shared lock may go without
// one, since the folder cannot be written.
int OpenLockFile(const std::string& Path, TLockMode Mode, std::string_view FileName)
{
    // Every user who may write the folder must be able to lock it, whatever
    // the creator's umask; the file's content is never used.
    int fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0)
        ::fchmod(fd, 0666);
    else if (errno == EEXIST)
        fd = ::open(Path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && Mode == TLockMode::Shared &&
        (errno == EACCES || errno == EROFS || errno == EPERM || errno == ENOENT || errno == ENOTDIR)) {
        fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        // No folder at all reads as no files, as it did without a lock.
        if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
            return -1;
    }
    if (fd < 0)
        FailAccess(FileName);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        FailAccess(FileName);
    }
    return fd;
}

} // namespace

struct TDataLock::THold {
    TKey Key;
    int Fd = -1;
    int Users = 0;
    bool Exclusive = false;
};

namespace {

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The folders this process holds, by the lock file's identity, so that two
// spellings of one folder share a hold.
std::map<TKey, std::unique_ptr<TDataLock::THold>>& Registry()
{
    static std::map<TKey, std::unique_ptr<TDataLock::THold>> holds;
    return holds;
}

} // namespace

TDataLock::TDataLock(const std::string& Dir, TLockMode Mode, std::string_view FileName, const TLockWait& Wait)
{
    const bool exclusive = Mode == TLockMode::Exclusive;
    const int fd = OpenLockFile(Dir + kLockFile, Mode, FileName);
    if (fd < 0)
        return;
    struct stat info {};
    ::fstat(fd, &info);
    const TKey key{info.st_dev, info.st_ino};
    const std::lock_guard<std::mutex> guard(RegistryMutex());
    auto& holds = Registry();
    const auto found = holds.find(key);
    if (found != holds.end()) {
        ::close(fd);
        THold& hold = *found->second;
        if (exclusive && !hold.Exclusive) {
            if (!WaitLock(hold.Fd, true, Wait))
                FailAccess(FileName);
            hold.Exclusive = true;
            Raised = true;
        }
        ++hold.Users;
        Hold = &hold;
        return;
    }
    if (!WaitLock(fd, exclusive, Wait)) {
        ::close(fd);
        FailAccess(FileName);
    }
    auto hold = std::make_unique<THold>();
    hold->Key = key;
    hold->Fd = fd;
    hold->Users = 1;
    hold->Exclusive = exclusive;
    Hold = hold.get();
    holds.emplace(key, std::move(hold));
}

TDataLock::~TDataLock()
{
    if (!Hold)
        return;
    const std::lock_guard<std::mutex> guard(RegistryMutex());
    if (--Hold->Users == 0) {
        // Closing the only descriptor of the description releases its lock.
        ::close(Hold->Fd);
        Registry().erase(Hold->Key);
        return;
    }
    if (Raised) {
        // Back to the shared hold it was; a change of kind is one step, so no
        // writer comes in between.
        TryLock(Hold->Fd, false);
        Hold->Exclusive = false;
    }
}

} // namespace nerrik

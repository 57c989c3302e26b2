#pragma once

// The lock that lets several programs share one database folder: a record
// lock on the file Database.lock beside the data files, held shared while the
// files are read and exclusive while they are written or a cut save is put
// right. The locks belong to an open file description, so they are released
// when the process ends, however it ends, and no other file of the process
// closing can drop them. Inside one process a lock nests: a second lock on a
// folder the process holds shares its hold (a shared one inside an exclusive
// one, or an exclusive one turning a shared hold exclusive until it ends).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nerrik {

inline constexpr const char* kLockFile = "Database.lock";
/// How long a program waits for a folder another program holds.
inline constexpr std::int32_t kLockWaitMs = 10000;

enum class TLockMode { Shared, Exclusive };

/// How a lock waits: WaitMs at most; Waiting is called once, when the folder
/// is found held, before the wait begins.
struct TLockWait {
    std::int32_t WaitMs = kLockWaitMs;
    std::function<void()> Waiting;
};

class TDataLock {
public:
    /// Takes Dir's lock. When it cannot be had within the wait, or the lock
    /// file cannot be opened, raises ENerrikError with the access message of
    /// FileName, the file the caller was about to open. A folder where the
    /// lock file can neither be found nor created (a read-only medium, a
    /// folder that is not there) is read without a lock: no program can
    /// write there either.
    TDataLock(const std::string& Dir, TLockMode Mode, std::string_view FileName, const TLockWait& Wait);
    ~TDataLock();
    TDataLock(const TDataLock&) = delete;
    TDataLock& operator=(const TDataLock&) = delete;

    /// A folder the process holds; kept inside the unit.
    struct THold;

private:
    THold* Hold = nullptr; ///< nothing for a folder read without a lock
    bool Raised = false;   ///< this lock turned a shared hold exclusive
};

} // namespace nerrik

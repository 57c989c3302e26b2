/*
 * Finds the removable medium and copies the database's three files to and from it. Every copy
 * reads a whole file into memory and writes it through WriteDurable, which exposes a name only
 * once its bytes are on the device. Import goes through stages: read everything, write a trial
 * copy beside the database, load that copy, and only then replace the real files under an
 * exclusive lock. Ordinary file errors are reported as false or an empty optional; a failed backup
 * throws.
 */
#include "app/uTransfer.h"

#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "storage/uDataFile.h"
#include "storage/uDataLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace nerrik {

namespace {

// The staged copy of an import, beside the database.
constexpr const char* kStagingFolder = "Import.tmp/";
constexpr const char* kTemporarySuffix = ".tmp";

// Owns a file descriptor and closes it at the end of the scope; -1 means there is none. Copying is
// deleted, since two owners would close the same number twice.
class TFd {
public:
    explicit TFd(int Fd) : Fd(Fd) {}
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return Fd; }
    // Reports whether closing succeeded, which the destructor can't do. Setting Fd to -1 keeps the
    // destructor from closing a number that may have been given out again. Call it only while a
    // descriptor is held.
    bool Close()
    {
        const int result = ::close(Fd);
        Fd = -1;
        return result == 0;
    }

private:
    int Fd;
};

// Gives an empty optional on failure and an empty string for an empty file. It reads until the end
// rather than trusting the size from fstat, because files under /proc, such as the mount table
// read below, report a size of 0.
std::optional<std::string> ReadWhole(const std::string& Path)
{
    TFd fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, std::size_t(n));
    }
}

// Flushes the folder's entries, without which a finished rename could be lost in a power failure.
// This is a best effort: the result is ignored. An empty name stands for the current folder.
void SyncFolder(const std::string& Dir)
{
    TFd fd(::open(Dir.empty() ? "." : Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}

// Writes the bytes under a temporary name, flushes them to the device and only
// then gives them the file's name, so that a medium pulled out on the way
// never holds half a file under that name.
bool WriteDurable(const std::string& Dir, const std::string& Name, std::string_view Bytes)
{
    const std::string path = Dir + Name;
    const std::string temporary = path + kTemporarySuffix;
    bool written = false;
    {
        TFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.Get() < 0)
            return false;
        std::size_t done = 0;
        while (done < Bytes.size()) {
            // A write may take fewer bytes than asked, so each round continues after those already
            // done.
            const ssize_t n = ::write(fd.Get(), Bytes.data() + done, Bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        // The operands run in order: all bytes written, flushed, closed without error. If one
        // fails, the destructor closes whatever is still open, and the temporary file is removed
        // below.
        written = done == Bytes.size() && ::fsync(fd.Get()) == 0 && fd.Close();
    }
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(Dir);
    return true;
}

bool CopyDurable(const std::string& FromDir, const std::string& FromName, const std::string& ToDir,
                 const std::string& ToName)
{
    const std::optional<std::string> bytes = ReadWhole(FromDir + FromName);
    return bytes && WriteDurable(ToDir, ToName, *bytes);
}

// Replaces everything from the last dot: x.dat becomes x.bak. A name without a dot keeps its full
// length, because substr accepts npos as a count.
std::string BackupName(std::string_view FileName)
{
    return std::string(FileName.substr(0, FileName.rfind('.'))) + ".bak";
}

// A mount table's path, its blanks and other bytes written as \ooo.
std::string Unescape(std::string_view Field)
{
    std::string text;
    for (std::size_t i = 0; i < Field.size(); ++i) {
        // Needs three more characters after the backslash; a shorter or non-octal sequence is
        // copied as it stands.
        if (Field[i] == '\\' && i + 3 < Field.size()) {
            const auto digit = [&](std::size_t k) { return Field[i + k] >= '0' && Field[i + k] <= '7'; };
            if (digit(1) && digit(2) && digit(3)) {
                // For \040 this gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
                text += char((Field[i + 1] - '0') * 64 + (Field[i + 2] - '0') * 8 + (Field[i + 3] - '0'));
                i += 3;
                continue;
            }
        }
        text += Field[i];
    }
    return text;
}

} // namespace

// Takes the second blank-separated field of each line as a mount point and returns the first
// fitting one with a slash added. Lines without a blank are skipped.
std::optional<std::string> MediumFromMounts(std::string_view Mounts, std::string_view User)
{
    std::vector<std::string> points;
    while (!Mounts.empty()) {
        const std::size_t end = Mounts.find('\n');
        std::string_view line = Mounts.substr(0, end);
        Mounts = end == std::string_view::npos ? std::string_view() : Mounts.substr(end + 1);
        const std::size_t from = line.find(' ');
        if (from == std::string_view::npos)
            continue;
        line.remove_prefix(from + 1);
        points.push_back(Unescape(line.substr(0, line.find(' '))));
    }
    std::vector<std::string> roots;
    // An empty user would produce a root with a double slash, so the personal folders are left
    // out.
    if (!User.empty()) {
        roots.push_back("/media/" + std::string(User) + "/");
        roots.push_back("/run/media/" + std::string(User) + "/");
    }
    roots.emplace_back("/media/");
    roots.emplace_back("/mnt/");
    // The root is the outer loop, so a volume in the user's own folder wins over one in /mnt/ even
    // if it stands later in the table. For the root /mnt/, the point /mnt/disk gives /mnt/disk/,
    // while /mnt/disk/sub is passed over.
    for (const std::string& root : roots)
        for (const std::string& point : points)
            // A volume mounted right in the folder, as the desktop mounts a
            // stick or a disk; mounts deeper down belong to something else.
            if (point.size() > root.size() && point.compare(0, root.size(), root) == 0 &&
                point.find('/', root.size()) == std::string::npos)
                return point + '/';
    return std::nullopt;
}

std::optional<std::string> FindMedium()
{
    std::optional<std::string> medium;
    // A non-empty variable decides alone: if its folder turns out unusable, the mount table isn't
    // tried instead.
    if (const char* named = std::getenv(kMediaVariable); named && *named) {
        medium = named;
        if (medium->back() != '/')
            *medium += '/';
    } else {
        const char* user = std::getenv("USER");
        const std::optional<std::string> mounts = ReadWhole("/proc/self/mounts");
        medium = MediumFromMounts(mounts.value_or(std::string()), user ? user : "");
    }
    struct stat info {};
    if (!medium || ::stat(medium->c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        ::access(medium->c_str(), R_OK | X_OK) != 0)
        return std::nullopt;
    return medium;
}

// Results are ignored, so a file that isn't there is no error.
void RemoveDatabaseFiles(const std::string& Dir)
{
    for (const char* name : {kSettingsFile, kStudentsFile, kTestsFile})
        ::unlink((Dir + name).c_str());
}

// Stops at the first file that fails; those already copied stay on the medium.
bool ExportDatabaseFiles(const std::string& From, const std::string& To)
{
    // Another program's save must not change the set while it is copied.
    const TDataLock lock(From, TLockMode::Shared, kTestsFile, {});
    for (const char* name : {kTestsFile, kStudentsFile, kSettingsFile})
        if (!CopyDurable(From, name, To, name))
            return false;
    return true;
}

void BackupDatabaseFiles(const std::string& Dir)
{
    const TDataLock lock(Dir, TLockMode::Shared, kSettingsFile, {});
    for (const char* name : {kSettingsFile, kStudentsFile, kTestsFile})
        if (!CopyDurable(Dir, name, Dir, BackupName(name)))
            throw ENerrikError("Ошибка при создании резервной копии файлов базы данных"_cp);
}

bool ImportDatabaseFiles(const std::string& Medium, const std::string& Dir, const std::function<void(int)>& Hook)
{
    const char* const names[] = {kSettingsFile, kStudentsFile, kTestsFile};
    std::string bytes[3];
    // All three files are read before anything is written, so an incomplete medium ends the import
    // early and the medium isn't needed afterwards.
    for (int i = 0; i < 3; ++i) {
        std::optional<std::string> read = ReadWhole(Medium + names[i]);
        if (!read)
            return false;
        bytes[i] = std::move(*read);
    }

    // The set must load as a database before it may take the place of one.
    const std::string staging = Dir + kStagingFolder;
    std::error_code ignored;
    // Clears what an interrupted import may have left, since mkdir fails if the folder exists.
    std::filesystem::remove_all(staging, ignored);
    // Removes the staging folder on every return below. It refers to the string staging, which is
    // declared earlier and therefore outlives it.
    struct TRemove {
        const std::string& Folder;
        ~TRemove()
        {
            std::error_code error;
            std::filesystem::remove_all(Folder, error);
        }
    } remove{staging};
    if (::mkdir(staging.c_str(), 0755) != 0)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!WriteDurable(staging, names[i], bytes[i]))
            return false;
    // The trial database is gone at the end of this block, before its folder is removed. Any
    // standard exception while loading counts as an unusable set.
    try {
        TDataBase staged(staging);
        staged.Load();
    } catch (const std::exception&) {
        return false;
    }

    try {
        const TDataLock lock(Dir, TLockMode::Exclusive, kSettingsFile, {});
        // Done under the exclusive lock and before the writer is created, so that a replacement
        // left unfinished earlier is dealt with first.
        RecoverDatabaseFiles(Dir);
        TFileSetWriter writer(Dir, Hook);
        for (int i = 0; i < 3; ++i)
            writer.Add(names[i], bytes[i]);
        writer.Commit();
        // From here on the new set is the database: a replacement cut short
        // is completed by the next load.
        try {
            // An error here is swallowed and the import still counts as successful, because Commit
            // has already returned. An ENerrikError from an earlier step reaches the outer catch
            // and gives false.
            writer.Replace();
        } catch (const ENerrikError&) {
        }
    } catch (const ENerrikError&) {
        return false;
    }
    return true;
}

} // namespace nerrik

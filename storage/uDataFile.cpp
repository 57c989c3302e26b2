/*
 * Turns settings and data texts into the bytes of the database's three files and back, and
 * replaces those files as one set. Encoding fills the sizes and CRCs that decoding later checks,
 * and a text whose two CRCs are equal is taken as stored plain. TDecodingText decompresses on a
 * thread and publishes its progress, which TTextLines can follow to hand out lines before the
 * whole text is ready. TFileSetWriter expects Add for each file, then Commit, then Replace. The
 * marker written by Commit decides whether RecoverDatabaseFiles finishes an interrupted save or
 * drops it.
 */
#include "storage/uDataFile.h"

#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/cMain.h"
#include "storage/uCRC32.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <system_error>

namespace nerrik {

namespace {

// The scrambling constants of Settings.dat.
constexpr std::uint8_t kScrambleK = 0xA7;
constexpr std::uint8_t kScrambleM = 0x3D;

// A writer's files are Name + Tag + ".new", committed by "Database" + Tag +
// ".commit"; its Tag is "." and 16 hexadecimal digits of its own. The empty
// Tag is the form of earlier versions, which one writer at a time used.
constexpr std::string_view kNewSuffix = ".new";
constexpr std::string_view kMarkerStem = "Database";
constexpr std::string_view kMarkerSuffix = ".commit";
// The order matters: a file's index here is its bit in the result of ExistingDatabaseFiles.
constexpr const char* kDatabaseFiles[] = {kSettingsFile, kStudentsFile, kTestsFile};
constexpr std::size_t kTagDigits = 16;

[[noreturn]] void Fail(std::string_view prefix, std::string_view fileName)
{
    throw ENerrikError(std::string(prefix) + std::string(fileName));
}

[[noreturn]] void FailAccess(std::string_view fileName)
{
    Fail("Ошибка доступа к файлу "_cpv, fileName);
}

[[noreturn]] void FailRead(std::string_view fileName)
{
    Fail("Ошибка чтения файла "_cpv, fileName);
}

[[noreturn]] void FailWrite(std::string_view fileName)
{
    Fail("Ошибка записи файла "_cpv, fileName);
}

[[noreturn]] void FailChecksum(std::string_view fileName)
{
    Fail("Ошибка контрольной суммы файла "_cpv, fileName);
}

[[noreturn]] void FailData(std::string_view fileName)
{
    Fail("Ошибка данных в файле "_cpv, fileName);
}

// Unlike the other helpers this throws EDBException, so code that falls back on a failed read has
// to catch both types.
[[noreturn]] void FailCodec()
{
    throw EDBException("Ошибка при вызове метода библиотеки сжатия (код ошибки "_cp + std::to_string(CmlLastError()) +
                       ")");
}

// The lowest byte goes first whatever the machine's own order: 0x01020304 is stored as 04 03 02
// 01.
void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The length is narrowed to 32 bits, so the encoders refuse a text above INT32_MAX before they
// call this.
std::uint32_t Crc(std::string_view bytes)
{
    return Crc32Update(0, bytes.data(), std::uint32_t(bytes.size()));
}

// No separator is added: dir must end with its own slash, or be empty for the current folder.
std::string PathOf(const std::string& dir, std::string_view name)
{
    return dir + std::string(name);
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Owns one descriptor and closes it on every way out, exceptions included. A negative one, from a
// failed open, is held without harm so that the caller can test get() first.
class TFd {
public:
    explicit TFd(int fd) : fd(fd) {}
    ~TFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd; }
    bool close()
    {
        const int result = ::close(fd);
        // Forgotten even when closing failed, so the destructor cannot close a number that may
        // meanwhile belong to another file.
        fd = -1;
        return result == 0;
    }

private:
    int fd;
};

// Makes renames and creations inside the folder survive a power cut.
void SyncDir(const std::string& dir)
{
    TFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

// Writes a new file of this writer's own name; one found there is never written into.
void WriteDurable(const std::string& path, std::string_view bytes, std::string_view fileName)
{
    TFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        FailAccess(fileName);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One write may take only part of the bytes, so the loop goes on from done; an interrupted
        // call is simply repeated.
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            FailWrite(fileName);
        done += std::size_t(n);
    }
    // The bytes must be on the disk before Commit writes its marker, and an error may surface only
    // at fsync or close, so both results count.
    if (::fsync(fd.get()) != 0 || !fd.close())
        FailWrite(fileName);
}

// Opened without waiting, so that a pipe or a device in a file's place is
// refused at once instead of blocking the open.
int OpenToRead(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// A negative expectedSize accepts any length up to INT32_MAX, the most the codec's 32-bit sizes
// can express.
std::string ReadWhole(const std::string& dir, std::string_view fileName, long expectedSize)
{
    TFd fd(OpenToRead(PathOf(dir, fileName)));
    if (fd.get() < 0)
        FailAccess(fileName);
    struct stat info {};
    // The open descriptor is examined, not the path, so the checks apply to the very file that is
    // read.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        FailAccess(fileName);
    if (expectedSize >= 0 && info.st_size != expectedSize)
        FailData(fileName);
    if (info.st_size > INT32_MAX)
        FailRead(fileName);
    std::string bytes(std::size_t(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero here means the file became shorter after its size was taken; a partial text is
        // never returned.
        if (n <= 0)
            FailRead(fileName);
        done += std::size_t(n);
    }
    return bytes;
}

} // namespace

// Nine 32-bit words fill offsets 0 to 35, the password hash taking the last two with its low half
// first, and seven one-byte flags follow at 36 to 42. SettingsFromBytes must use the same offsets.
TSettingsBytes SettingsToBytes(const TDBSettings& Settings)
{
    TSettingsBytes b{};
    PutU32(&b[0], Settings.SettingsCrc);
    PutU32(&b[4], Settings.StudentsSize);
    PutU32(&b[8], Settings.StudentsFileCrc);
    PutU32(&b[12], Settings.StudentsDataCrc);
    PutU32(&b[16], Settings.TestsSize);
    PutU32(&b[20], Settings.TestsFileCrc);
    PutU32(&b[24], Settings.TestsDataCrc);
    PutU32(&b[28], std::uint32_t(Settings.PasswordHash));
    PutU32(&b[32], std::uint32_t(Settings.PasswordHash >> 32));
    b[36] = Settings.Compression;
    b[37] = Settings.CheckSum;
    b[38] = Settings.ViewWithoutPassword;
    b[39] = Settings.HideVariant;
    b[40] = Settings.AutoSelectVariant;
    b[41] = Settings.ExcludeVariants;
    b[42] = Settings.CombineTasks;
    return b;
}

// Checks nothing itself; DecodeSettings compares the CRC first. Any flag byte other than zero
// reads as true.
TDBSettings SettingsFromBytes(const TSettingsBytes& b)
{
    TDBSettings s;
    s.SettingsCrc = GetU32(&b[0]);
    s.StudentsSize = GetU32(&b[4]);
    s.StudentsFileCrc = GetU32(&b[8]);
    s.StudentsDataCrc = GetU32(&b[12]);
    s.TestsSize = GetU32(&b[16]);
    s.TestsFileCrc = GetU32(&b[20]);
    s.TestsDataCrc = GetU32(&b[24]);
    s.PasswordHash = std::uint64_t(GetU32(&b[28])) | std::uint64_t(GetU32(&b[32])) << 32;
    s.Compression = b[36] != 0;
    s.CheckSum = b[37] != 0;
    s.ViewWithoutPassword = b[38] != 0;
    s.HideVariant = b[39] != 0;
    s.AutoSelectVariant = b[40] != 0;
    s.ExcludeVariants = b[41] != 0;
    s.CombineTasks = b[42] != 0;
    return s;
}

// Each byte is mixed with its index and the already scrambled byte before it, modulo 256; byte 0
// stays as it is. With byte 0 = 0x10 and byte 1 = 0x00, the key for i = 1 is 0xA7 - 0x3D = 0x6A,
// 0x6A + (0xFF ^ 1) gives 0x68, and 0x68 ^ 0x10 stores 0x78.
void ScrambleSettings(TSettingsBytes& Bytes)
{
    for (std::size_t i = 1; i < kSettingsSize; ++i) {
        const auto n = std::uint8_t(i);
        const std::uint8_t key = std::uint8_t(kScrambleK - kScrambleM * n);
        Bytes[i] = std::uint8_t((key + (std::uint8_t(~Bytes[i]) ^ n)) ^ Bytes[i - 1]);
    }
}

void UnscrambleSettings(TSettingsBytes& Bytes)
{
    // Runs from the end because byte i needs its neighbour i - 1 still scrambled. Undoing the
    // example above: 0x78 ^ 0x10 = 0x68, minus 0x6A is 0xFE, ^ 1 is 0xFF, inverted 0x00.
    for (std::size_t i = kSettingsSize - 1; i >= 1; --i) {
        const auto n = std::uint8_t(i);
        const std::uint8_t key = std::uint8_t(kScrambleK - kScrambleM * n);
        Bytes[i] = std::uint8_t(~(std::uint8_t((Bytes[i] ^ Bytes[i - 1]) - key) ^ n));
    }
}

std::string EncodeSettings(TDBSettings& Settings)
{
    TSettingsBytes bytes = SettingsToBytes(Settings);
    // The CRC covers the unscrambled bytes after its own four-byte field, so it has to be computed
    // first, put into place and only then scrambled along with the rest. The caller's Settings
    // receives it too.
    Settings.SettingsCrc = Crc32Update(0, &bytes[4], kSettingsSize - 4);
    PutU32(&bytes[0], Settings.SettingsCrc);
    ScrambleSettings(bytes);
    return std::string(bytes.begin(), bytes.end());
}

TDBSettings DecodeSettings(std::string_view Bytes)
{
    if (Bytes.size() != kSettingsSize)
        FailData(kSettingsFile);
    TSettingsBytes bytes{};
    for (std::size_t i = 0; i < kSettingsSize; ++i)
        bytes[i] = std::uint8_t(Bytes[i]);
    UnscrambleSettings(bytes);
    // Compared after unscrambling, since EncodeSettings took the CRC of the plain bytes.
    if (Crc32Update(0, &bytes[4], kSettingsSize - 4) != GetU32(&bytes[0]))
        FailChecksum(kSettingsFile);
    return SettingsFromBytes(bytes);
}

// The two overloads pass work to each other without looping: this one compresses and sends a plain
// text on as a copy, the other stores plain and sends a compressed one here.
std::string EncodeDataFile(std::string_view Text, bool Compress, std::uint32_t MaxChain, TDataFileInfo& Info,
                           std::string_view FileName)
{
    if (Text.size() > std::size_t(INT32_MAX))
        FailWrite(FileName);
    if (!Compress)
        return EncodeDataFile(std::string(Text), false, MaxChain, Info, FileName);
    Info.Size = std::uint32_t(Text.size());
    Info.DataCrc = Crc(Text);
    std::string stored;
    {
        // Closes the codec on every exit from the block, a failed CmlInit included. FailCodec has
        // read the error code by then, because the destructor runs only as the exception unwinds.
        struct TCodecSession {
            ~TCodecSession() { CmlDone(); }
        } session;
        TCmlParams params;
        params.Flags = CML_MAXCHAIN;
        params.MaxChain = MaxChain;
        std::unique_ptr<std::uint8_t[]> packed;
        std::int32_t packedSize = 0;
        if (!CmlInit(&params) ||
            !CmlCompress(reinterpret_cast<const std::uint8_t*>(Text.data()), std::int32_t(Text.size()), packed,
                         packedSize) ||
            !packed)
            FailCodec();
        stored.assign(reinterpret_cast<const char*>(packed.get()), std::size_t(packedSize));
    }
    // Size and DataCrc describe the text, FileCrc the packed bytes. TDataText compares the two
    // CRCs to learn which form a file has.
    Info.FileCrc = Crc(stored);
    return stored;
}

std::string EncodeDataFile(std::string&& Text, bool Compress, std::uint32_t MaxChain, TDataFileInfo& Info,
                           std::string_view FileName)
{
    if (Compress)
        return EncodeDataFile(std::string_view(Text), true, MaxChain, Info, FileName);
    if (Text.size() > std::size_t(INT32_MAX))
        FailWrite(FileName);
    // Stored plain, the file's bytes are the text and share its CRC.
    Info.Size = std::uint32_t(Text.size());
    Info.DataCrc = Crc(Text);
    Info.FileCrc = Info.DataCrc;
    return std::move(Text);
}

std::string DecodeDataFile(std::string_view Bytes, const TDataFileInfo& Info, bool CheckSum, std::string_view FileName)
{
    return DecodeDataFile(std::string(Bytes), Info, CheckSum, FileName);
}

namespace {

// A compressed file's bytes checked and decoded into a buffer of its own.
void DecodeStored(std::string_view bytes, const TDataFileInfo& info, std::string_view fileName,
                  std::unique_ptr<char[]>& decoded, const TCmlWritten& written)
{
    // Checked before decoding, so bytes that do not match their CRC never reach the codec.
    if (Crc(bytes) != info.FileCrc)
        FailChecksum(fileName);
    // The margin of 1024 keeps the buffer's length below within a signed 32-bit number.
    if (info.Size > std::uint32_t(INT32_MAX) - 1024 || bytes.size() > std::size_t(INT32_MAX))
        FailData(fileName);
    // Left uninitialised: the codec writes what it produces, and a damaged
    // size must not cost touching memory that is never used.
    decoded.reset(new char[info.Size + 1024]);
    if (!CmlDecompress(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::int32_t(bytes.size()),
                       reinterpret_cast<std::uint8_t*>(decoded.get()), std::int32_t(info.Size), written))
        FailCodec();
}

// Progress packs everything a waiter needs into one atomic value: the low 32 bits count the
// decoded bytes, bit 32 says that decoding ended and bit 33 that it ended well. After a good end
// with 5000 bytes it holds 5000 + 2^32 + 2^33; after a failure at 5000, 5000 + 2^32.
constexpr std::uint64_t kDecodedBytes = (std::uint64_t(1) << 32) - 1;
constexpr std::uint64_t kDecodingEnded = std::uint64_t(1) << 32;
constexpr std::uint64_t kDecodedWhole = std::uint64_t(1) << 33;

} // namespace

// A plain text takes over the string without copying; a compressed one is decoded into Decoded,
// and Bytes is no longer needed.
TDataText::TDataText(std::string&& Bytes, const TDataFileInfo& Info, bool CheckSum, std::string_view FileName)
{
    if (Info.FileCrc == Info.DataCrc) {
        Plain = std::move(Bytes);
    } else {
        DecodeStored(Bytes, Info, FileName, Decoded, {});
        Size = Info.Size;
    }
    if (CheckSum && !Sound(Info.DataCrc))
        FailChecksum(FileName);
}

bool TDataText::Sound(std::uint32_t DataCrc) const
{
    return Crc(View()) == DataCrc;
}

void TDataText::FailChecksum(std::string_view FileName)
{
    // The qualified name reaches the helper at the top; unqualified, the member would call itself.
    nerrik::FailChecksum(FileName);
}

// Decoded text sits in a plain array and must be copied into a string, while a stored plain text
// is moved out. The object is used up either way.
std::string TDataText::Take() &&
{
    if (Decoded)
        return std::string(View());
    return std::move(Plain);
}

std::string DecodeDataFile(std::string&& Bytes, const TDataFileInfo& Info, bool CheckSum, std::string_view FileName)
{
    return TDataText(std::move(Bytes), Info, CheckSum, FileName).Take();
}

std::string ReadDatabaseFile(const std::string& Dir, std::string_view FileName)
{
    return ReadWhole(Dir, FileName, FileName == kSettingsFile ? long(kSettingsSize) : -1);
}

// Info must describe a compressed file, as Run passes the bytes straight to the codec. The thread
// starts in the body, when every member is already built, because Run uses them at once.
TDecodingText::TDecodingText(std::string Dir, const TDataFileInfo& Info, std::string_view FileName,
                             std::function<void(std::int32_t)> Piece)
    : Dir(std::move(Dir)), Info(Info), FileName(FileName), Piece(std::move(Piece))
{
    try {
        Worker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread could be started, so the first WaitBeyond does the whole decoding on its
        // caller's thread.
        Deferred = true;
    }
}

TDecodingText::~TDecodingText()
{
    // Waits for decoding to finish even if nobody wants the text: the thread uses this object's
    // members, and destroying a joinable std::thread would end the program.
    if (Worker.joinable())
        Worker.join();
}

// No exception may leave a thread, so a failure is kept in Error for Text to rethrow.
void TDecodingText::Run() noexcept
{
    try {
        const std::string bytes = ReadDatabaseFile(Dir, FileName);
        Stored = std::int32_t(bytes.size());
        DecodeStored(bytes, Info, FileName, Buffer, [this](std::int32_t written) {
            // Piece sees the new bytes before any waiter does, as the count is published only
            // afterwards.
            if (Piece)
                Piece(written);
            // The release store pairs with the acquire loads in WaitBeyond: a reader that sees the
            // count also sees Buffer and the bytes it covers.
            Progress.store(std::uint64_t(written), std::memory_order_release);
            Progress.notify_all();
        });
        End(kDecodedWhole);
    } catch (...) {
        // Set before End publishes the flag, so whoever sees the end can read Error.
        Error = std::current_exception();
        End(0);
    }
}

void TDecodingText::End(std::uint64_t Flags) noexcept
{
    // The count is kept, so a reader may still take what was decoded before a failure. Relaxed is
    // enough, since the same thread stored it.
    const std::uint64_t decoded = Progress.load(std::memory_order_relaxed) & kDecodedBytes;
    Progress.store(decoded | kDecodingEnded | Flags, std::memory_order_release);
    Progress.notify_all();
}

// Gives the number of bytes ready, which is more than Have unless decoding has ended. With Have =
// 4096 and 4096 ready it sleeps; once 8192 are ready it returns 8192.
std::size_t TDecodingText::WaitBeyond(std::size_t Have)
{
    if (Deferred) {
        Deferred = false;
        Run();
    }
    std::uint64_t progress = Progress.load(std::memory_order_acquire);
    while ((progress & kDecodedBytes) <= Have && !(progress & kDecodingEnded)) {
        // Returns at once if Progress no longer equals the value just examined, so a change
        // between the load and the wait is not missed.
        Progress.wait(progress, std::memory_order_acquire);
        progress = Progress.load(std::memory_order_acquire);
    }
    return std::size_t(progress & kDecodedBytes);
}

bool TDecodingText::Whole()
{
    // A count equal to Info.Size is not beyond it, so the wait lasts until the end flag, not
    // merely until the last piece.
    WaitBeyond(Info.Size);
    return (Progress.load(std::memory_order_acquire) & kDecodedWhole) != 0;
}

// The view points into Buffer and lasts only as long as this object.
std::string_view TDecodingText::Text()
{
    if (!Whole())
        std::rethrow_exception(Error);
    return {Buffer.get(), Info.Size};
}

// Nothing is copied: the lines are views into the caller's text, which must outlive them.
TTextLines::TTextLines(std::string_view Text) : Pos(Text.data()), End(Text.data() + Text.size()) {}

TTextLines::TTextLines(const std::string& Dir, std::string_view FileName, std::size_t Piece)
{
    Fd = OpenToRead(PathOf(Dir, FileName));
    struct stat info {};
    if (Fd < 0 || ::fstat(Fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > INT32_MAX) {
        // The constructor does not throw; the failure stays in Sound and Refill then gives no
        // text.
        Sound = false;
        return;
    }
    Size = std::uint64_t(info.st_size);
    // Lines are short: a small piece at a time, grown only for a longer line.
    Buffer.resize(std::size_t(std::min<std::uint64_t>(Size, std::max<std::size_t>(Piece, 1))) + 1);
    // Nothing is read yet: with Pos at End the first Next goes straight to Refill.
    Pos = End = Buffer.data();
}

// Text must outlive this reader, whose lines point into its decoding buffer.
TTextLines::TTextLines(TDecodingText& Text) : Feed(&Text), Size(Text.Size()) {}

TTextLines::~TTextLines()
{
    if (Fd >= 0)
        ::close(Fd);
}

// Keeps the unfinished line and reads the next piece behind it; false at the
// end of the file or on a failure.
bool TTextLines::Refill()
{
    if (Feed) {
        const std::size_t ready = Feed->WaitBeyond(std::size_t(Taken));
        if (ready == Taken) {
            // No more bytes came, so decoding has ended; only now is it known whether the text is
            // complete.
            Sound = Feed->Whole();
            return false;
        }
        // The decoded text stays in one buffer: the unfinished line needs no move.
        const char* const text = Feed->Data();
        // The unfinished line is the tail of what was already taken: with Taken = 4096 and 100
        // bytes left over, Pos becomes text + 3996.
        Pos = text + (Taken - std::size_t(End - Pos));
        End = text + ready;
        // Only the new bytes are added, so once all is taken TakenCrc is the CRC of the whole text
        // without a second pass.
        TakenCrc = Crc32Update(TakenCrc, text + Taken, std::uint32_t(ready - Taken));
        Taken = ready;
        return true;
    }
    if (!Sound || Taken == Size)
        return false;
    const std::size_t kept = std::size_t(End - Pos);
    // Kept as an offset because the resize below may move the buffer and leave Pos pointing into
    // freed memory.
    const std::size_t from = std::size_t(Pos - Buffer.data());
    // One unfinished line fills the whole buffer; without growing, wanted would be 0 and the line
    // could never end.
    if (kept == Buffer.size())
        Buffer.resize(Buffer.size() * 2);
    std::memmove(Buffer.data(), Buffer.data() + from, kept);
    char* const free = Buffer.data() + kept;
    const auto wanted = std::size_t(std::min<std::uint64_t>(Buffer.size() - kept, Size - Taken));
    ssize_t n;
    do
        n = ::read(Fd, free, wanted);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        Sound = false;
        return false;
    }
    TakenCrc = Crc32Update(TakenCrc, free, std::uint32_t(n));
    Taken += std::uint64_t(n);
    Pos = Buffer.data();
    End = free + n;
    return true;
}

// Lines end with CR LF and empty ones are skipped, so true always comes with a line that has a
// first character. A line is a view, not a copy: when reading from a file, Refill shifts the
// buffer, so it holds only until the next call.
bool TTextLines::Next(std::string_view& Line)
{
    for (;;) {
        for (const char* from = Pos; from < End;) {
            const auto* cr = static_cast<const char*>(std::memchr(from, '\r', std::size_t(End - from)));
            // A CR as the last byte at hand may have its LF in the next piece, so "AB\r" waits for
            // Refill instead of being judged now.
            if (!cr || cr + 1 == End)
                break;
            // A CR without LF belongs to the line: "A\rB\r\n" gives the single line "A\rB".
            if (cr[1] != '\n') {
                from = cr + 1;
                continue;
            }
            Line = std::string_view(Pos, std::size_t(cr - Pos));
            Pos = cr + 2;
            from = Pos;
            if (!Line.empty())
                return true;
        }
        if (!Refill()) {
            // The last line has no CR LF; a final lone CR is none of it.
            Line = std::string_view(Pos, std::size_t(End - Pos));
            Pos = End;
            if (!Line.empty() && Line.back() == '\r')
                Line.remove_suffix(1);
            return !Line.empty();
        }
    }
}

int ExistingDatabaseFiles(const std::string& Dir)
{
    // Bit 0 stands for the settings, bit 1 for the students and bit 2 for the tests; with only the
    // students missing the result is 1 + 4 = 5.
    int parts = 0;
    for (int i = 0; i < 3; ++i)
        if (Exists(PathOf(Dir, kDatabaseFiles[i])))
            parts |= 1 << i;
    return parts;
}

namespace {

// Accepts exactly what NewTag makes, plus the empty tag. Files with similar names but another
// middle part are thus neither renamed nor deleted.
bool IsTag(std::string_view tag)
{
    if (tag.empty())
        return true;
    if (tag.size() != kTagDigits + 1 || tag[0] != '.')
        return false;
    for (char c : tag.substr(1))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

std::string MarkerName(std::string_view tag)
{
    return std::string(kMarkerStem) + std::string(tag) + std::string(kMarkerSuffix);
}

std::string NewName(std::string_view name, std::string_view tag)
{
    return std::string(name) + std::string(tag) + std::string(kNewSuffix);
}

// What saves left in a folder: the tags of commit markers and the new files
// with their tags, each under the name it replaces.
struct TLeftovers {
    std::set<std::string> Committed;
    std::vector<std::pair<std::string, std::string>> Fresh; ///< name, tag
    bool Empty() const { return Committed.empty() && Fresh.empty(); }
};

TLeftovers FindLeftovers(const std::string& dir)
{
    TLeftovers found;
    DIR* folder = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!folder)
        return found;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        // The length test keeps stem and suffix from overlapping, so the subtraction below cannot
        // wrap. "Database.0123456789ABCDEF.commit" yields the tag ".0123456789ABCDEF",
        // "Database.commit" the empty one.
        if (name.size() >= kMarkerStem.size() + kMarkerSuffix.size() && name.starts_with(kMarkerStem) &&
            name.ends_with(kMarkerSuffix)) {
            const auto tag = name.substr(kMarkerStem.size(), name.size() - kMarkerStem.size() - kMarkerSuffix.size());
            if (IsTag(tag))
                found.Committed.emplace(tag);
            continue;
        }
        if (!name.ends_with(kNewSuffix))
            continue;
        for (const char* file : kDatabaseFiles) {
            const std::string_view stem = file;
            if (!name.starts_with(stem))
                continue;
            const auto tag = name.substr(stem.size(), name.size() - stem.size() - kNewSuffix.size());
            if (IsTag(tag))
                found.Fresh.emplace_back(file, tag);
        }
    }
    ::closedir(folder);
    // Sets in the order of their tags, a file's place in a set as it was written.
    std::sort(found.Fresh.begin(), found.Fresh.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return found;
}

} // namespace

// Goes by names alone, so the new files of a save still running count as well.
bool RecoveryPending(const std::string& Dir)
{
    return !FindLeftovers(Dir).Empty();
}

// New files whose tag has a marker are moved into place, the others deleted, even those of a save
// that has not reached Commit; callers must keep the two apart. It can be interrupted and run
// again: files already renamed are no longer found, and the markers stay until all renames are
// done.
void RecoverDatabaseFiles(const std::string& Dir, const std::function<void(int)>& Hook)
{
    int steps = 0;
    const auto step = [&] {
        if (Hook)
            Hook(steps);
        ++steps;
    };
    const TLeftovers found = FindLeftovers(Dir);
    for (const auto& [name, tag] : found.Fresh) {
        step();
        const std::string fresh = PathOf(Dir, NewName(name, tag));
        // A committed file that cannot be renamed is an error, while one to be deleted may already
        // be gone.
        if (found.Committed.count(tag) ? ::rename(fresh.c_str(), PathOf(Dir, name).c_str()) != 0
                                       : ::unlink(fresh.c_str()) != 0 && errno != ENOENT)
            FailAccess(name);
    }
    // Only deletions were made, and one lost in a power cut is just repeated next time, so no sync
    // is needed.
    if (found.Committed.empty())
        return;
    // The renames must be on the disk before a marker goes; otherwise a power cut could bring back
    // a new file without its marker, and the next recovery would delete it.
    SyncDir(Dir);
    for (const auto& tag : found.Committed) {
        step();
        if (::unlink(PathOf(Dir, MarkerName(tag)).c_str()) != 0 && errno != ENOENT)
            FailAccess(kSettingsFile);
    }
    SyncDir(Dir);
}

namespace {

std::string NewTag()
{
    std::random_device random;
    const std::uint64_t value = (std::uint64_t(random()) << 32) ^ random();
    // Room for the dot, 16 digits and the closing zero.
    char text[kTagDigits + 2];
    std::snprintf(text, sizeof text, ".%016llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

TFileSetWriter::TFileSetWriter(std::string Dir, std::function<void(int)> Hook)
    : Dir(std::move(Dir)), Hook(std::move(Hook)), Tag(NewTag())
{
}

TFileSetWriter::~TFileSetWriter()
{
    // After the commit the new files are the valid data, and whatever Replace did not move is left
    // for RecoverDatabaseFiles.
    if (Committed)
        return;
    for (const auto& name : Names)
        ::unlink(PathOf(Dir, NewName(name, Tag)).c_str());
}

// Hook gets the step's number before the step is done, so one that throws stops the save exactly
// there. For three files the Adds are 0 to 2, Commit is 3, the renames 4 to 6 and the marker's
// removal 7.
void TFileSetWriter::Step()
{
    if (Hook)
        Hook(Steps);
    ++Steps;
}

void TFileSetWriter::Add(std::string_view FileName, std::string_view Bytes)
{
    Step();
    // Noted before writing, so the destructor also removes a file that was only partly written.
    Names.emplace_back(FileName);
    WriteDurable(PathOf(Dir, NewName(FileName, Tag)), Bytes, FileName);
}

void TFileSetWriter::Commit()
{
    Step();
    // The new files' names must be on the disk before the marker that vouches for them.
    SyncDir(Dir);
    // The marker is empty, as its existence says everything; the last argument only names a file
    // for the error message.
    WriteDurable(PathOf(Dir, MarkerName(Tag)), {}, Names.empty() ? kSettingsFile : Names.back());
    SyncDir(Dir);
    Committed = true;
}

// Call only after Commit. If a rename fails, the marker and the remaining new files stay, and
// recovery can finish the set.
void TFileSetWriter::Replace()
{
    for (const auto& name : Names) {
        Step();
        if (::rename(PathOf(Dir, NewName(name, Tag)).c_str(), PathOf(Dir, name).c_str()) != 0)
            FailWrite(name);
    }
    // As in recovery, the renames are made durable before the marker is removed. A marker left
    // over afterwards does no damage: with no new files of its tag, recovery just deletes it.
    SyncDir(Dir);
    Step();
    ::unlink(PathOf(Dir, MarkerName(Tag)).c_str());
    SyncDir(Dir);
}

} // namespace nerrik

#pragma once

// The files of the database on disk: the 43-byte settings record with its
// scrambling and checksum, the envelope of Students.dat and Tests.dat (plain or
// compressed, checked by CRC-32), and replacing a set of files as one step.
// Failures raise ENerrikError (files, checksums) or EDBException (codec).

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace nerrik {

inline constexpr const char* kSettingsFile = "Settings.dat";
inline constexpr const char* kStudentsFile = "Students.dat";
inline constexpr const char* kTestsFile = "Tests.dat";

/// The settings record as stored in Settings.dat (little-endian, packed).
struct TDBSettings {
    std::uint32_t SettingsCrc = 0; ///< CRC-32 of bytes 4..42 of the stored record
    std::uint32_t StudentsSize = 0;
    std::uint32_t StudentsFileCrc = 0;
    std::uint32_t StudentsDataCrc = 0;
    std::uint32_t TestsSize = 0;
    std::uint32_t TestsFileCrc = 0;
    std::uint32_t TestsDataCrc = 0;
    std::uint64_t PasswordHash = 0;
    bool Compression = false;
    bool CheckSum = false;
    bool ViewWithoutPassword = false;
    bool HideVariant = false;
    bool AutoSelectVariant = false;
    bool ExcludeVariants = false;
    bool CombineTasks = false;
};

inline constexpr std::size_t kSettingsSize = 43;
using TSettingsBytes = std::array<std::uint8_t, kSettingsSize>;

TSettingsBytes SettingsToBytes(const TDBSettings& Settings);
TDBSettings SettingsFromBytes(const TSettingsBytes& Bytes);
void ScrambleSettings(TSettingsBytes& Bytes);
void UnscrambleSettings(TSettingsBytes& Bytes);

/// Sets SettingsCrc and gives the scrambled 43 bytes of Settings.dat.
std::string EncodeSettings(TDBSettings& Settings);
/// The record of a Settings.dat's bytes; raises the data or checksum message.
TDBSettings DecodeSettings(std::string_view Bytes);

/// What Settings.dat keeps of one data file: text length, CRC of the stored
/// bytes and CRC of the text. Equal CRCs mean the file is stored plain.
struct TDataFileInfo {
    std::uint32_t Size = 0;
    std::uint32_t FileCrc = 0;
    std::uint32_t DataCrc = 0;
};

/// The bytes to store for an INI text; fills Info. Compression uses MaxChain.
std::string EncodeDataFile(std::string_view Text, bool Compress, std::uint32_t MaxChain, TDataFileInfo& Info,
                           std::string_view FileName);
/// The same, a text to be stored plain becoming the bytes without a copy.
std::string EncodeDataFile(std::string&& Text, bool Compress, std::uint32_t MaxChain, TDataFileInfo& Info,
                           std::string_view FileName);
/// The INI text of a data file's bytes, kept where it was decoded: in the
/// bytes themselves for a plain file, in the codec's buffer for a compressed
/// one. CheckSum also verifies the text's CRC.
class TDataText {
public:
    TDataText(std::string&& Bytes, const TDataFileInfo& Info, bool CheckSum, std::string_view FileName);
    std::string_view View() const { return Decoded ? std::string_view(Decoded.get(), Size) : std::string_view(Plain); }
    /// The text as a string of its own: the bytes of a plain file, a copy of a decoded one.
    std::string Take() &&;
    /// Whether the text's CRC-32 is DataCrc; a text decoded unchecked raises,
    /// when it is not, FailChecksum of its file.
    bool Sound(std::uint32_t DataCrc) const;
    [[noreturn]] static void FailChecksum(std::string_view FileName);

private:
    std::string Plain;
    std::unique_ptr<char[]> Decoded;
    std::size_t Size = 0;
};

/// A compressed data file read and decoded on a thread of its own from the
/// moment it is made, its text readable in pieces while the rest is decoded
/// (TTextLines takes it). A failure of the reading, of the file's CRC or of the
/// codec is raised by Text(), on the caller's thread.
class TDecodingText {
public:
    /// Piece, when given, is called on the decoding thread with each piece's
    /// end before the reader may take it (a test seam).
    TDecodingText(std::string Dir, const TDataFileInfo& Info, std::string_view FileName,
                  std::function<void(std::int32_t)> Piece = {});
    ~TDecodingText();
    TDecodingText(const TDecodingText&) = delete;
    TDecodingText& operator=(const TDecodingText&) = delete;

    /// Waits until more than Have bytes are decoded or the decoding has ended;
    /// the bytes decoded by then.
    std::size_t WaitBeyond(std::size_t Have);
    /// The text's start, once WaitBeyond has given any bytes.
    const char* Data() const { return Buffer.get(); }
    /// The text's size as Settings.dat records it.
    std::size_t Size() const { return Info.Size; }
    /// Waits for the end; whether the whole text was decoded.
    bool Whole();
    /// Waits for the end; the whole text, or the failure raised.
    std::string_view Text();
    /// The file's size, once Whole() is true.
    std::int32_t FileSize() const { return Stored; }

private:
    void Run() noexcept;
    void End(std::uint64_t Flags) noexcept;

    std::string Dir;
    TDataFileInfo Info;
    std::string FileName;
    std::function<void(std::int32_t)> Piece;
    std::unique_ptr<char[]> Buffer;
    std::int32_t Stored = 0;
    std::exception_ptr Error;
    /// Bytes decoded, with the flags of the end.
    std::atomic<std::uint64_t> Progress{0};
    bool Deferred = false; ///< no thread could be had: the first wait decodes
    std::thread Worker;
};

/// The INI text of a data file's bytes; CheckSum also verifies the text's CRC.
std::string DecodeDataFile(std::string_view Bytes, const TDataFileInfo& Info, bool CheckSum, std::string_view FileName);
/// The same, taking over the bytes of a plain file as the text instead of copying them.
std::string DecodeDataFile(std::string&& Bytes, const TDataFileInfo& Info, bool CheckSum, std::string_view FileName);

/// Reads a whole file of the database folder; raises the access or read message.
std::string ReadDatabaseFile(const std::string& Dir, std::string_view FileName);

/// The lines of a data file's INI text as TIniFile splits them: at CR LF only,
/// a final lone CR dropped, empty lines skipped. A line holds until the next
/// call of Next.
class TTextLines {
public:
    /// The lines of a text the caller keeps.
    explicit TTextLines(std::string_view Text);
    /// The lines of a plain data file of the folder, read Piece bytes at a time,
    /// so that its text is never held whole; an unreadable file ends the lines
    /// and Good() says so.
    TTextLines(const std::string& Dir, std::string_view FileName, std::size_t Piece = 1 << 20);
    /// The lines of a text as it is decoded; a failed decoding ends them and
    /// Good() says so.
    explicit TTextLines(TDecodingText& Text);
    TTextLines(const TTextLines&) = delete;
    TTextLines& operator=(const TTextLines&) = delete;
    ~TTextLines();

    bool Next(std::string_view& Line);
    /// Bytes not yet taken: what the rest of the text can hold at most.
    std::size_t Left() const { return std::size_t(End - Pos) + std::size_t(Size - Taken); }
    /// False once the file could not be opened or read whole.
    bool Good() const { return Sound; }
    /// The file's size; the CRC-32 of the bytes read from it (or decoded) so far.
    std::uint64_t FileSize() const { return Size; }
    std::uint32_t Crc() const { return TakenCrc; }

private:
    bool Refill();

    int Fd = -1;
    TDecodingText* Feed = nullptr;
    bool Sound = true;
    std::uint64_t Size = 0;  ///< bytes of the file, or of the text decoded
    std::uint64_t Taken = 0; ///< of them read into Buffer
    std::uint32_t TakenCrc = 0;
    std::vector<char> Buffer;
    const char* Pos = nullptr;
    const char* End = nullptr;
};

/// Which of the three files exist in Dir, as SaveSettings (1), SaveStudents (2), SaveTests (4) bits.
int ExistingDatabaseFiles(const std::string& Dir);

/// Whether a save left new files or a commit marker in Dir.
bool RecoveryPending(const std::string& Dir);

/// Finishes or undoes the replacements of database files that saves left half
/// done: committed sets are completed, the others removed. Run only under the
/// folder's exclusive lock, when no writer is at work. Hook is called before
/// every file operation with its number, from 0 (a test seam).
void RecoverDatabaseFiles(const std::string& Dir, const std::function<void(int)>& Hook = {});

/// Replaces several files of a folder as one step: every file is first written
/// complete beside the old one under a name of this writer's own, a marker
/// then commits the set, and only then are the old files replaced.
/// RecoverDatabaseFiles completes a committed set and removes an uncommitted
/// one, so a cut at any moment leaves either all old files or all new ones.
class TFileSetWriter {
public:
    /// Hook is called before every file operation with its number, from 0 (a test seam).
    TFileSetWriter(std::string Dir, std::function<void(int)> Hook);
    ~TFileSetWriter();
    TFileSetWriter(const TFileSetWriter&) = delete;
    TFileSetWriter& operator=(const TFileSetWriter&) = delete;

    /// Writes FileName's new content beside it; raises the access or write message.
    void Add(std::string_view FileName, std::string_view Bytes);
    /// Commits the set: from here on the new files are the database.
    void Commit();
    /// Replaces the old files by the committed new ones.
    void Replace();

private:
    void Step();

    std::string Dir;
    std::function<void(int)> Hook;
    std::string Tag;
    int Steps = 0;
    bool Committed = false;
    std::vector<std::string> Names;
};

} // namespace nerrik

// Load and Save: the three files of the folder read into the model and
// written from it, a data file's text going to the one-pass reader when it is
// laid out as Save writes it and to the general reader otherwise.

#include "base/uClock.h"
#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/uCRC32.h"
#include "storage/uDataBase.h"

#include <future>
#include <memory>
#include <optional>
#include <system_error>

namespace nerrik {

namespace {

constexpr std::uint32_t kTestsMaxChain = 128;
constexpr std::uint32_t kStudentsMaxChain = 65408;

// INI failures leave the database as its own exception.
template <class Call> void WrapIniErrors(Call&& call)
{
    try {
        call();
    } catch (const EIniFileException& e) {
        throw EDBException("Исключительная ситуация при вызове метода класса TIniFile ("_cp + e.what() + ")");
    }
}

// Work for the other processor; when no thread can be had, the caller does it
// when it asks for the result.
template <class Work> auto Aside(const Work& work) -> std::future<decltype(work())>
{
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work);
    }
}

} // namespace

void TDataBase::ParseStudentsText(std::string_view Text, std::string_view FileName)
{
    TTextLines lines(Text);
    if (!ReadSaved(lines, nullptr, true))
        WrapIniErrors([&] { ParseStudents(std::string(Text), FileName); });
}

void TDataBase::ParseTestsText(std::string_view Text, std::string_view FileName)
{
    TTextLines lines(Text);
    if (!ReadSaved(lines, nullptr, false))
        WrapIniErrors([&] { ParseTests(std::string(Text), FileName); });
}

// A plain data file is read from the disk line by line, its text never held
// whole; false leaves it to the general way.
bool TDataBase::ReadSavedFile(std::string_view FileName, const TDataFileInfo& Info, std::int32_t& FileSize)
{
    if (Info.FileCrc != Info.DataCrc)
        return false;
    TTextLines lines(Folder, FileName);
    const auto sound = [&] { return !Settings.CheckSum || lines.Crc() == Info.DataCrc; };
    if (!ReadSaved(lines, sound, FileName == kStudentsFile))
        return false;
    FileSize = std::int32_t(lines.FileSize());
    return true;
}

int TDataBase::ExistingFiles() const
{
    return ExistingDatabaseFiles(Folder);
}

void TDataBase::ReadSettingsFile()
{
    // Once any file of the database exists, a failed load must not let an
    // empty database be saved over it.
    if (ExistingFiles() != 0)
        Loaded = false;
    Settings = DecodeSettings(ReadDatabaseFile(Folder, kSettingsFile));
}

// A plain data file read whole: a text as saved goes the one-pass way, any
// other the general one. The text's own CRC, when asked for, is taken on the
// other processor beside the one-pass read, and a failure still comes before
// anything the text says.
void TDataBase::ReadDataFile(std::string_view FileName, const TDataFileInfo& Info, std::int32_t& FileSize)
{
    TDataText text(ReadDatabaseFile(Folder, FileName), Info, false, FileName);
    FileSize = std::int32_t(text.View().size());
    std::future<bool> checked;
    if (Settings.CheckSum)
        checked = Aside([&text, crc = Info.DataCrc] { return text.Sound(crc); });
    std::optional<bool> sound;
    const auto soundText = [&] {
        if (!sound)
            sound = !checked.valid() || checked.get();
        return *sound;
    };
    TTextLines lines(text.View());
    if (ReadSaved(lines, soundText, FileName == kStudentsFile))
        return;
    if (!soundText())
        TDataText::FailChecksum(FileName);
    ParseText(FileName, std::move(text).Take());
}

// A compressed data file taken in as it is decoded: the one-pass way while
// the text is as saved, the general one, on the whole text, otherwise. What
// failed in the decoding comes before anything the text says.
void TDataBase::ReadDecodedFile(std::string_view FileName, const TDataFileInfo& Info, TDecodingText& Text,
                                std::int32_t& FileSize)
{
    {
        TTextLines lines(Text);
        const auto sound = [&] { return Text.Whole() && (!Settings.CheckSum || lines.Crc() == Info.DataCrc); };
        if (ReadSaved(lines, sound, FileName == kStudentsFile)) {
            FileSize = Text.FileSize();
            return;
        }
    }
    const std::string_view text = Text.Text();
    FileSize = Text.FileSize();
    if (Settings.CheckSum && Crc32Update(0, text.data(), std::uint32_t(text.size())) != Info.DataCrc)
        TDataText::FailChecksum(FileName);
    ParseText(FileName, std::string(text));
}

void TDataBase::ParseText(std::string_view FileName, std::string Text)
{
    if (FileName == kStudentsFile)
        ParseStudents(std::move(Text), FileName);
    else
        ParseTests(std::move(Text), FileName);
}

TLockWait TDataBase::LockWait()
{
    return {LockWaitMs, [this] { Status("Ожидание доступа к базе данных, занятой другой программой..."_cpv); }};
}

// The files are read under the shared lock; what a cut save left is first put
// right under the exclusive one. A folder held too long by another program, or
// a recovery that fails, ends the load before anything is read, and nothing
// may then be saved over the folder.
void TDataBase::LoadFiles()
{
    for (;;) {
        std::unique_ptr<TDataLock> lock;
        try {
            lock = std::make_unique<TDataLock>(Folder, TLockMode::Shared, kSettingsFile, LockWait());
            if (RecoveryPending(Folder)) {
                // The shared lock goes first: two readers raising theirs would
                // each wait for the other.
                lock.reset();
                const TDataLock exclusive(Folder, TLockMode::Exclusive, kSettingsFile, LockWait());
                RecoverDatabaseFiles(Folder);
                continue;
            }
        } catch (const ENerrikError&) {
            Loaded = false;
            throw;
        }
        ReadFiles();
        return;
    }
}

void TDataBase::ReadFiles()
{
    Status("Загрузка настроек..."_cpv);
    ReadSettingsFile();
    StudentsHeld = {Settings.StudentsSize, Settings.StudentsFileCrc, Settings.StudentsDataCrc};

    Status("Загрузка данных файла Students.dat..."_cpv);
    const TDataFileInfo students{Settings.StudentsSize, Settings.StudentsFileCrc, Settings.StudentsDataCrc};
    const TDataFileInfo tests{Settings.TestsSize, Settings.TestsFileCrc, Settings.TestsDataCrc};
    // Compressed files are read and decoded each on a thread of its own from
    // the start and taken in as their text comes; the failures of Tests.dat
    // still come after those of Students.dat.
    std::optional<TDecodingText> decoding[2];
    if (students.FileCrc != students.DataCrc)
        decoding[0].emplace(Folder, students, kStudentsFile);
    if (tests.FileCrc != tests.DataCrc)
        decoding[1].emplace(Folder, tests, kTestsFile);
    ReadFile(kStudentsFile, students, decoding[0], StudentsFileSize);
    Status("Загрузка данных файла Tests.dat..."_cpv);
    ReadFile(kTestsFile, tests, decoding[1], TestsFileSize);
}

void TDataBase::ReadFile(std::string_view FileName, const TDataFileInfo& Info, std::optional<TDecodingText>& Decoding,
                         std::int32_t& FileSize)
{
    if (Decoding)
        ReadDecodedFile(FileName, Info, *Decoding, FileSize);
    else if (!ReadSavedFile(FileName, Info, FileSize))
        ReadDataFile(FileName, Info, FileSize);
}

void TDataBase::Load()
{
    ResetModel();
    Loaded = true;
    StudentsFileSize = 0;
    TestsFileSize = 0;
    Settings = TDBSettings{};
    Settings.PasswordHash = HashPassword({});
    WrapIniErrors([this] { LoadFiles(); });
    Loaded = true;
    Status("База данных успешно загружена"_cpv);
}

namespace {

// The first file a save writes, named when the folder cannot be had.
const char* FirstFile(int Parts)
{
    return Parts & SaveTests ? kTestsFile : Parts & SaveStudents ? kStudentsFile : kSettingsFile;
}

bool SameFile(const TDataFileInfo& A, const TDataFileInfo& B)
{
    return A.Size == B.Size && A.FileCrc == B.FileCrc && A.DataCrc == B.DataCrc;
}

} // namespace

std::optional<TDBSettings> TDataBase::StoredSettings() const
{
    try {
        return DecodeSettings(ReadDatabaseFile(Folder, kSettingsFile));
    } catch (const ENerrikError&) {
        return std::nullopt;
    }
}

void TDataBase::SaveFiles(int Parts)
{
    const TDataLock lock(Folder, TLockMode::Exclusive, FirstFile(Parts), LockWait());
    RecoverDatabaseFiles(Folder);
    WriteFiles(Parts, false);
}

void TDataBase::WriteFiles(int Parts, bool StoredOptions)
{
    PurgeRestrictions();
    if (Parts & (SaveStudents | SaveTests))
        Parts |= SaveSettings;
    TDBSettings settings = Settings;
    // Another program may have saved since this one loaded: Settings.dat goes
    // on describing the data files this save leaves as they are, and with
    // StoredOptions keeps the options and password it holds.
    if (const std::optional<TDBSettings> stored = StoredSettings()) {
        if (!(Parts & SaveTests)) {
            settings.TestsSize = stored->TestsSize;
            settings.TestsFileCrc = stored->TestsFileCrc;
            settings.TestsDataCrc = stored->TestsDataCrc;
        }
        if (!(Parts & SaveStudents)) {
            settings.StudentsSize = stored->StudentsSize;
            settings.StudentsFileCrc = stored->StudentsFileCrc;
            settings.StudentsDataCrc = stored->StudentsDataCrc;
        }
        if (StoredOptions) {
            const TDBSettings files = settings;
            settings = *stored;
            settings.StudentsSize = files.StudentsSize;
            settings.StudentsFileCrc = files.StudentsFileCrc;
            settings.StudentsDataCrc = files.StudentsDataCrc;
            settings.TestsSize = files.TestsSize;
            settings.TestsFileCrc = files.TestsFileCrc;
            settings.TestsDataCrc = files.TestsDataCrc;
        }
    }
    std::int32_t studentsSize = StudentsFileSize;
    std::int32_t testsSize = TestsFileSize;
    TFileSetWriter writer(Folder, SaveStepHook);
    if (Parts & SaveTests) {
        TestsModified = Clock::Now();
        if (TestsCreated == 0)
            TestsCreated = TestsModified;
        Status("Сохранение данных файла Tests.dat..."_cpv);
        TDataFileInfo info;
        const std::string bytes = EncodeDataFile(TestsText(), settings.Compression, kTestsMaxChain, info, kTestsFile);
        settings.TestsSize = info.Size;
        settings.TestsFileCrc = info.FileCrc;
        settings.TestsDataCrc = info.DataCrc;
        testsSize = std::int32_t(bytes.size());
        writer.Add(kTestsFile, bytes);
    }
    if (Parts & SaveStudents) {
        StudentsModified = Clock::Now();
        if (StudentsCreated == 0)
            StudentsCreated = StudentsModified;
        Status("Сохранение данных файла Students.dat..."_cpv);
        TDataFileInfo info;
        const std::string bytes =
            EncodeDataFile(StudentsText(), settings.Compression, kStudentsMaxChain, info, kStudentsFile);
        settings.StudentsSize = info.Size;
        settings.StudentsFileCrc = info.FileCrc;
        settings.StudentsDataCrc = info.DataCrc;
        studentsSize = std::int32_t(bytes.size());
        writer.Add(kStudentsFile, bytes);
    }
    if (Parts & SaveSettings) {
        Status("Сохранение данных файла Settings.dat..."_cpv);
        writer.Add(kSettingsFile, EncodeSettings(settings));
    }
    writer.Commit();
    Settings = settings;
    if (Parts & SaveStudents)
        StudentsHeld = {settings.StudentsSize, settings.StudentsFileCrc, settings.StudentsDataCrc};
    StudentsFileSize = studentsSize;
    TestsFileSize = testsSize;
    writer.Replace();
    Status("База данных успешно сохранена"_cpv);
}

void TDataBase::Save(int Parts)
{
    if (!Loaded)
        throw ENerrikError("База данных не может быть сохранена, так как ее загрузка была выполнена с ошибками"_cp);
    WrapIniErrors([this, Parts] { SaveFiles(Parts); });
}

void TDataBase::SaveReapplied(const std::function<void(TDataBase& Stored)>& Reapply)
{
    if (!Loaded)
        throw ENerrikError("База данных не может быть сохранена, так как ее загрузка была выполнена с ошибками"_cp);
    WrapIniErrors([&] {
        const TDataLock lock(Folder, TLockMode::Exclusive, kStudentsFile, LockWait());
        RecoverDatabaseFiles(Folder);
        const std::optional<TDBSettings> stored = StoredSettings();
        if (stored &&
            !SameFile({stored->StudentsSize, stored->StudentsFileCrc, stored->StudentsDataCrc}, StudentsHeld)) {
            TDataBase current(Folder);
            bool read = true;
            try {
                current.Load();
            } catch (const std::exception&) {
                // What is there cannot be read: this object's save replaces it, as any save would.
                read = false;
            }
            if (read) {
                Reapply(current);
                current.ShowStatus = ShowStatus;
                current.WriteFiles(SaveStudents, true);
                Settings = current.Settings;
                return;
            }
        }
        WriteFiles(SaveStudents, true);
    });
}

} // namespace nerrik

#pragma once

// The whole database in memory: faculties, groups and students with their test
// logs and forbidden tests, the tests with their variants and task data, the
// settings record and the registry of identifiers; and moving it to and from
// its three files (Settings.dat, Students.dat, Tests.dat) in one folder.
// Operations address items by TUID; a failed check raises EDBException before
// anything changes. Positions in the arrays hold only within one call. The
// arrays are changed only by the operations, which keep the index of
// identifiers to positions in step with them.

#include "base/uModules.h"
#include "storage/uDataBaseUsExercises.h"
#include "storage/uDataFile.h"
#include "storage/uDataLock.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nerrik {

class TIniFile;

using TUID = std::int64_t;
/// Days since 1899-12-30, the fraction being the time of day, local time.
using TDateTime = double;

// The 32-bit fields side by side: half a million entries of a large faculty
// then take 64 bytes each instead of 72.
struct TDBTestLog {
    TUID TestUID = 0;
    TDateTime StartTime = 0;
    double Grade = 0;          ///< 2.0..5.0; 0 for an interrupted attempt
    std::int32_t Variant = 0;  ///< 1-based; 0 when the tasks came from random variants
    std::int32_t Duration = 0; ///< seconds
    TDBUsExercises UsExercises;
};

/// Forbidden numbers: 0 forbids the whole test, k in 1..103 forbids variant k.
using TDBForbidden = std::bitset<104>;

struct TDBRestriction {
    TUID TestUID = 0;
    TDBForbidden Forbidden;
};

struct TDBStudent {
    TUID UID = 0;
    std::string Name;
    std::vector<TDBTestLog> TestLog; ///< oldest first
    std::vector<TDBRestriction> Restricted;
    // Derived from the log by UpdateStatistics, never stored.
    std::int32_t TestsChosen = 0;
    std::int32_t UnfinishedAttempts = 0;
    std::int32_t Attempts = 0;
    double AverageGrade = 0;
};

struct TDBGroup {
    TUID UID = 0;
    std::string Name;
    std::vector<TDBStudent> Students;
};

struct TDBFaculty {
    TUID UID = 0;
    std::string Name;
    std::vector<TDBGroup> Groups;
};
using TDBFaculties = std::vector<TDBFaculty>;

/// A task slot; empty when Data is empty.
struct TDBExercise {
    std::int32_t TypeId = 0;
    TBlob Data;

    std::int32_t Size() const { return Data.Size(); }
    bool Empty() const { return Data.Empty(); }
};
using TDBVariant = std::vector<TDBExercise>;

struct TDBEGroup {
    std::uint64_t Tasks = 0; ///< set of task positions 0..63
    std::int32_t Required = 0;
};
using TDBEGroups = std::vector<TDBEGroup>;

struct TDBTest {
    TUID UID = 0;
    std::string Name;
    std::string Description;
    std::int32_t Time = 0; ///< seconds allowed
    bool Complete = false; ///< derived by NormalizeTest, never stored
    std::vector<TDBVariant> Variants;
    std::string EGFormat;
    std::vector<double> EPrices;
};
using TDBTests = std::vector<TDBTest>;

/// The parts of Save.
enum TDBSavePart : int { SaveSettings = 1, SaveStudents = 2, SaveTests = 4 };

class TDataBase {
public:
    /// A database kept in Dir (ProgramDir unless told otherwise).
    explicit TDataBase(std::string Dir = ProgramDir);

    // Identifiers and look-up
    static TUID NewUID();
    void RegisterUID(TUID UID);
    bool FindMember(TUID UID, std::int32_t& FacultyIndex, std::int32_t& GroupIndex, std::int32_t& StudentIndex) const;
    std::int32_t FindTest(TUID UID) const;
    std::int32_t StudentCount() const;
    std::int32_t TestCount() const;
    std::int32_t DataSize() const;
    std::int32_t UIDCount() const { return std::int32_t(RegisteredOrder.size()); }

    // Student tree
    TUID AddFaculty(std::string_view Name);
    TUID AddItem(std::string_view Name, TUID ParentUID);
    void RenameItem(std::string_view Name, TUID UID);
    void DeleteItem(TUID UID);

    // Test log and restrictions
    void AddTestLog(std::int32_t Variant, std::int32_t Duration, const TDBUsExercises& UsExercises, double Grade,
                    TDateTime StartTime, TUID TestUID, TUID StudentUID);
    void ClearTestLog(TUID StudentUID);
    void UpdateStatistics(std::int32_t FacultyIndex, std::int32_t GroupIndex, std::int32_t StudentIndex);
    void SetRestriction(TDBForbidden Forbidden, TUID TestUID, TUID StudentUID);
    /// Stores the set in the student's entry for the test as it is given, without
    /// SetRestriction's adjustments, creating the entry when there is none; an
    /// empty set is kept (an editor holds it so while its student is shown).
    void StoreRestriction(TDBForbidden Forbidden, TUID TestUID, TUID StudentUID);
    /// Removes every restriction entry of the student, those naming deleted tests too.
    void ClearRestrictions(TUID StudentUID);
    void PurgeRestrictions();

    // Tests
    TUID AddTest(std::string_view Name);
    void SetTestInfo(std::string_view Description, std::int32_t Time, TUID TestUID);
    void DeleteVariant(std::int32_t Index, TUID TestUID);
    TDBExercise GetExercise(std::int32_t Variant, std::int32_t Task, TUID TestUID);
    void SetExercise(std::int32_t Variant, std::int32_t Task, TDBExercise Exercise, TUID TestUID);
    void DeleteExercise(std::int32_t Variant, std::int32_t Task, TUID TestUID);
    void NormalizeTest(std::int32_t TestIndex);
    /// Sets a test's grading data: the grouping format and the prices (empty, or one per task).
    void SetGrading(std::string_view EGFormat, std::vector<double> EPrices, TUID TestUID);
    /// Reads a grading format against the task count of test TestIndex; false when it is not valid.
    bool ParseEGFormat(std::int32_t TestIndex, std::string_view Text, TDBEGroups& Groups) const;

    // Settings and password
    static std::uint64_t HashPassword(std::string_view Text);
    bool ChangePassword(std::string_view Old, std::string_view New);
    void SetOptions(bool Compression, bool CheckSum, bool CombineTasks, bool ExcludeVariants, bool AutoSelectVariant,
                    bool HideVariant, bool ViewWithoutPassword);

    // Files
    /// Reads the three files; raises on the first failure, keeping what was read.
    void Load();
    /// Writes the chosen parts (a set of TDBSavePart); a data file brings Settings.dat along.
    /// The files are replaced together, so a cut save leaves the old or the new database.
    void Save(int Parts);
    /// Which of the three files exist in the folder (TDBSavePart bits). A new,
    /// empty database may be saved over the folder only when none does.
    int ExistingFiles() const;
    /// Saves Students.dat after changes the caller can make again: when the
    /// file changed on disk since this object read or wrote it, it is read
    /// again under the same lock, Reapply makes the changes on what is there,
    /// and that is written instead. This object keeps its own model, and goes
    /// on counting the file as changed. The options and password stay as
    /// Settings.dat holds them.
    void SaveReapplied(const std::function<void(TDataBase& Stored)>& Reapply);

    /// The texts of the two data files as Save writes them.
    std::string StudentsText() const;
    std::string TestsText() const;
    /// Takes faculties or tests from a data file's text as Load does; FileName names it in messages.
    void ParseStudentsText(std::string_view Text, std::string_view FileName = kStudentsFile);
    void ParseTestsText(std::string_view Text, std::string_view FileName = kTestsFile);

    const std::string& Dir() const { return Folder; }

    const TDBFaculties& Faculties() const { return FacultyList; }
    const TDBTests& Tests() const { return TestList; }
    /// Registered identifiers in order of registration; deleted items stay registered.
    const std::vector<TUID>& UIDs() const { return RegisteredOrder; }

    bool Loaded = true;
    TDBSettings Settings;
    std::int32_t StudentsFileSize = 0;
    std::int32_t TestsFileSize = 0;
    TDateTime StudentsCreated = 0;
    TDateTime StudentsModified = 0;
    TDateTime TestsCreated = 0;
    TDateTime TestsModified = 0;

    /// Progress texts of Load and Save (Windows-1251).
    std::function<void(const std::string&)> ShowStatus;
    /// Called before every file operation of Save with its number (a test seam).
    std::function<void(int)> SaveStepHook;
    /// How long Load and Save wait for a folder another program holds.
    std::int32_t LockWaitMs = kLockWaitMs;

private:
    struct TLocation {
        std::int32_t Faculty = -1;
        std::int32_t Group = -1;
        std::int32_t Student = -1;
        std::int32_t Test = -1;
    };

    void Status(std::string_view Text);
    void ResetModel();
    void RebuildIndex();
    const TLocation* Locate(TUID UID) const;
    TUID CreateUID();
    TDBStudent& StudentOf(TUID StudentUID);
    std::int32_t TestIndexOf(TUID TestUID) const;
    void ReadSettingsFile();
    void ReadFile(std::string_view FileName, const TDataFileInfo& Info, std::optional<TDecodingText>& Decoding,
                  std::int32_t& FileSize);
    void ReadDataFile(std::string_view FileName, const TDataFileInfo& Info, std::int32_t& FileSize);
    void ReadDecodedFile(std::string_view FileName, const TDataFileInfo& Info, TDecodingText& Text,
                         std::int32_t& FileSize);
    void ParseText(std::string_view FileName, std::string Text);
    bool ReadSaved(TTextLines& Lines, const std::function<bool()>& Sound, bool Students);
    bool ReadSavedFile(std::string_view FileName, const TDataFileInfo& Info, std::int32_t& FileSize);
    bool ReadSavedStudents(TTextLines& Lines);
    bool ReadSavedTests(TTextLines& Lines);
    void ParseStudents(std::string Text, std::string_view FileName);
    void ParseTests(std::string Text, std::string_view FileName);
    void LoadFiles();
    void ReadFiles();
    void SaveFiles(int Parts);
    void WriteFiles(int Parts, bool StoredOptions);
    TLockWait LockWait();
    /// The record in Settings.dat as it is on disk; nothing when it cannot be read.
    std::optional<TDBSettings> StoredSettings() const;

    std::string Folder;
    /// The Students.dat this object's model holds: the one it read or wrote last.
    TDataFileInfo StudentsHeld;
    TDBFaculties FacultyList;
    TDBTests TestList;
    std::vector<TUID> RegisteredOrder;
    std::unordered_set<TUID> Registered;
    std::unordered_map<TUID, TLocation> Index;
};

// Text forms of the data files.

/// 16 upper-case hex digits, lowest byte first: 0x0123456789ABCDEF -> "EFCDAB8967452301".
std::string UIDToStr(TUID UID);
/// The reverse; raises ENerrikError "Ошибка в одном из файлов базы данных" on anything else.
TUID StrToUID(std::string_view Text);
std::string BytesToHex(const std::uint8_t* Data, std::size_t Size);
/// Two digits 0-9, A-F per byte; false on any other character (a trailing odd digit is ignored).
bool HexToBytes(std::string_view Text, std::vector<std::uint8_t>& Bytes);
/// "%.4f" with a decimal point.
std::string FloatToText(double Value);
/// Item Index of a list separated by ',' or ';'; empty when missing.
std::string_view ListItem(std::string_view List, std::int32_t Index);
/// Whole seconds since 1980-01-01 00:00:00, rounded; the low 32 bits when out of range.
std::int32_t DateTimeToSeconds(TDateTime Value);
TDateTime SecondsToDateTime(std::int32_t Seconds);
/// Number readers of list items; raise ENerrikError "Ошибка в одном из файлов базы данных".
std::int32_t ItemToInt(std::string_view Item);
double ItemToFloat(std::string_view Item);
/// A text as it may be stored in a data file: every line break becomes a space.
std::string StoredText(std::string_view Text);

} // namespace nerrik

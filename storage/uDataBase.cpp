/*
 * Edits the in-memory model of faculties, groups, students and tests, and keeps up the values
 * derived from it. Operations on an item turn its TUID into positions through Index, raise when it
 * is absent or of the wrong kind, and only then change the vectors. Additions go to the end and
 * need one new index record, while a deletion shifts what follows, so the index is rebuilt whole.
 * Changes to a test log end in UpdateStatistics and changes to task slots in NormalizeTest; a new
 * operation of either sort has to do the same.
 */
#include "storage/uDataBase.h"

#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/uDataBaseText.h"
#include "storage/uEGFormat.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace nerrik {

using namespace DBText;

namespace {

[[noreturn]] void RaiseDB(std::string_view message)
{
    throw EDBException(std::string(message));
}

const std::string_view kNotFoundOrKind = "Элемент не найден или имеет неподходящий тип"_cpv;
const std::string_view kTestNotFound = "Элемент не найден (не найдено соответствие указанному UID)"_cpv;

// The hash's fixed parts: any fixed choice works, as only hashes of this
// function are ever compared.
constexpr std::uint64_t kHashSeed = 0x6A09E667F3BCC908ull;
constexpr std::uint64_t kHashShifted = 0x9E3779B97F4A7C15ull;
constexpr std::uint32_t kHashShiftModulo = 61;
constexpr std::uint8_t kHashShiftTable[16] = {7, 3, 12, 1, 9, 14, 5, 11, 2, 15, 8, 4, 13, 6, 10, 0};
constexpr std::uint32_t kHashFactorTable[16] = {
    0x01000193u, 0x6C8E9CF5u, 0x2545F491u, 0x9E3779B1u, 0x85EBCA77u, 0xC2B2AE3Du, 0x27D4EB2Fu, 0x165667B1u,
    0xD3A2646Cu, 0xFD7046C5u, 0xB55A4F09u, 0x7FEB352Du, 0x846CA68Bu, 0x5BD1E995u, 0xCC9E2D51u, 0x1B873593u};

} // namespace

// ---- Identifiers and look-up ----

TDataBase::TDataBase(std::string Dir) : Folder(std::move(Dir))
{
    // An empty Dir stays empty, since a slash added to it would name the root folder. "data" and
    // "data/" both end up as "data/".
    if (!Folder.empty() && Folder.back() != '/')
        Folder.push_back('/');
    Settings.PasswordHash = HashPassword({});
}

void TDataBase::Status(std::string_view Text)
{
    // Calling an empty std::function throws std::bad_function_call, so without a listener the text
    // is dropped.
    if (ShowStatus)
        ShowStatus(std::string(Text));
}

// Each of the 16 bytes sums twelve rand() values modulo 256, and its low four bits become one hex
// digit of the result: byte 0 fills bits 0 to 3, byte 15 bits 60 to 63. Repeats are not looked for
// here; CreateUID does that.
TUID TDataBase::NewUID()
{
    std::uint8_t bytes[16] = {};
    for (int round = 0; round < 12; ++round)
        for (auto& b : bytes)
            b = std::uint8_t(b + std::rand() % 256);
    std::uint64_t value = 0;
    for (int n = 0; n < 16; ++n)
        value |= std::uint64_t(bytes[n] & 15) << (4 * n);
    return static_cast<TUID>(value);
}

// The set finds repeats and the list keeps the order. The insertion comes first, so a repeat
// raises with both unchanged.
void TDataBase::RegisterUID(TUID UID)
{
    if (!Registered.insert(UID).second)
        RaiseDB("Совпадение уникальных идентификаторов"_cpv);
    RegisteredOrder.push_back(UID);
}

TUID TDataBase::CreateUID()
{
    TUID uid = NewUID();
    while (Registered.count(uid))
        uid = NewUID();
    RegisterUID(uid);
    return uid;
}

void TDataBase::ResetModel()
{
    FacultyList.clear();
    TestList.clear();
    RegisteredOrder.clear();
    Registered.clear();
    Index.clear();
}

// Gives each item its positions, with -1 for the levels that do not apply: student 4 of group 2 in
// faculty 0 gets {0, 2, 4, -1}, that group {0, 2, -1, -1}, and test 3 {-1, -1, -1, 3}. The
// look-ups tell the kind of an item by these marks.
void TDataBase::RebuildIndex()
{
    Index.clear();
    for (std::size_t f = 0; f < FacultyList.size(); ++f) {
        Index[FacultyList[f].UID] = {std::int32_t(f), -1, -1, -1};
        const auto& groups = FacultyList[f].Groups;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            Index[groups[g].UID] = {std::int32_t(f), std::int32_t(g), -1, -1};
            for (std::size_t s = 0; s < groups[g].Students.size(); ++s)
                Index[groups[g].Students[s].UID] = {std::int32_t(f), std::int32_t(g), std::int32_t(s), -1};
        }
    }
    for (std::size_t t = 0; t < TestList.size(); ++t)
        Index[TestList[t].UID] = {-1, -1, -1, std::int32_t(t)};
}

// The pointer leads into Index, so it must not be used after the index is rebuilt.
const TDataBase::TLocation* TDataBase::Locate(TUID UID) const
{
    const auto it = Index.find(UID);
    return it == Index.end() ? nullptr : &it->second;
}

// Succeeds for a faculty, a group or a student, and the caller tells them apart: GroupIndex below
// 0 means a faculty, otherwise StudentIndex below 0 means a group. For a test or an unknown TUID
// all three are -1.
bool TDataBase::FindMember(TUID UID, std::int32_t& FacultyIndex, std::int32_t& GroupIndex,
                           std::int32_t& StudentIndex) const
{
    FacultyIndex = GroupIndex = StudentIndex = -1;
    const TLocation* at = Locate(UID);
    if (!at || at->Test >= 0)
        return false;
    FacultyIndex = at->Faculty;
    GroupIndex = at->Group;
    StudentIndex = at->Student;
    return true;
}

std::int32_t TDataBase::FindTest(TUID UID) const
{
    const TLocation* at = Locate(UID);
    // Members of the student tree hold -1 in Test, so they give the same answer as an unknown
    // TUID.
    return at ? at->Test : -1;
}

std::int32_t TDataBase::StudentCount() const
{
    std::int32_t count = 0;
    for (const auto& faculty : FacultyList)
        for (const auto& group : faculty.Groups)
            count += std::int32_t(group.Students.size());
    return count;
}

std::int32_t TDataBase::TestCount() const
{
    return std::int32_t(TestList.size());
}

std::int32_t TDataBase::DataSize() const
{
    return StudentsFileSize + TestsFileSize + std::int32_t(kSettingsSize);
}

// The reference points into nested vectors, so use it before anything is added to or removed from
// them.
TDBStudent& TDataBase::StudentOf(TUID StudentUID)
{
    std::int32_t f, g, s;
    if (!FindMember(StudentUID, f, g, s) || s < 0)
        RaiseDB(kNotFoundOrKind);
    return FacultyList[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(s)];
}

std::int32_t TDataBase::TestIndexOf(TUID TestUID) const
{
    const std::int32_t t = FindTest(TestUID);
    if (t < 0)
        RaiseDB(kTestNotFound);
    return t;
}

// ---- Student tree ----

TUID TDataBase::AddFaculty(std::string_view Name)
{
    const TUID uid = CreateUID();
    FacultyList.push_back(TDBFaculty{uid, StoredText(Name), {}});
    Index[uid] = {std::int32_t(FacultyList.size() - 1), -1, -1, -1};
    return uid;
}

// The kind of the parent decides what is made: under a faculty a group, under a group a student. A
// student as parent is refused, as is a test, for which FindMember fails.
TUID TDataBase::AddItem(std::string_view Name, TUID ParentUID)
{
    std::int32_t f, g, s;
    if (!FindMember(ParentUID, f, g, s) || s >= 0)
        RaiseDB("Родительский элемент не найден или имеетнеподходящий тип"_cpv);
    // Taken after the parent check, so a refused call leaves no identifier registered.
    const TUID uid = CreateUID();
    auto& faculty = FacultyList[std::size_t(f)];
    if (g < 0) {
        faculty.Groups.push_back(TDBGroup{uid, StoredText(Name), {}});
        Index[uid] = {f, std::int32_t(faculty.Groups.size() - 1), -1, -1};
    } else {
        auto& students = faculty.Groups[std::size_t(g)].Students;
        TDBStudent student;
        student.UID = uid;
        student.Name = StoredText(Name);
        students.push_back(std::move(student));
        Index[uid] = {f, g, std::int32_t(students.size() - 1), -1};
    }
    return uid;
}

void TDataBase::RenameItem(std::string_view Name, TUID UID)
{
    const TLocation* at = Locate(UID);
    if (!at)
        RaiseDB("Переименование несуществуюшего элемента (не найдено соответствие указанному UID)"_cpv);
    std::string name = StoredText(Name);
    if (at->Test >= 0) {
        TestList[std::size_t(at->Test)].Name = std::move(name);
        return;
    }
    auto& faculty = FacultyList[std::size_t(at->Faculty)];
    if (at->Group < 0)
        faculty.Name = std::move(name);
    else if (at->Student < 0)
        faculty.Groups[std::size_t(at->Group)].Name = std::move(name);
    else
        faculty.Groups[std::size_t(at->Group)].Students[std::size_t(at->Student)].Name = std::move(name);
}

// A faculty or group takes everything below it along. Later neighbours move down one place: with
// faculty 1 gone, faculty 2 becomes 1, and the records of all its groups and students change too,
// hence the full rebuild. The TUIDs stay in Registered, so CreateUID does not hand them out again.
void TDataBase::DeleteItem(TUID UID)
{
    const TLocation* at = Locate(UID);
    if (!at)
        RaiseDB("Удаление несуществуюшего элемента (не найдено соответствие указанному UID)"_cpv);
    const TLocation where = *at;
    if (where.Test >= 0) {
        TestList.erase(TestList.begin() + where.Test);
    } else if (where.Group < 0) {
        FacultyList.erase(FacultyList.begin() + where.Faculty);
    } else {
        auto& groups = FacultyList[std::size_t(where.Faculty)].Groups;
        if (where.Student < 0) {
            groups.erase(groups.begin() + where.Group);
        } else {
            auto& students = groups[std::size_t(where.Group)].Students;
            students.erase(students.begin() + where.Student);
        }
    }
    RebuildIndex();
}

// ---- Test log and restrictions ----

void TDataBase::AddTestLog(std::int32_t Variant, std::int32_t Duration, const TDBUsExercises& UsExercises, double Grade,
                           TDateTime StartTime, TUID TestUID, TUID StudentUID)
{
    std::int32_t f, g, s;
    if (!FindMember(StudentUID, f, g, s) || s < 0)
        RaiseDB(kNotFoundOrKind);
    // Appending keeps the log oldest first only when callers hand in attempts in order of time.
    FacultyList[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(s)].TestLog.push_back(
        TDBTestLog{TestUID, StartTime, Grade, Variant, Duration, UsExercises});
    UpdateStatistics(f, g, s);
}

void TDataBase::ClearTestLog(TUID StudentUID)
{
    std::int32_t f, g, s;
    if (!FindMember(StudentUID, f, g, s) || s < 0)
        RaiseDB(kNotFoundOrKind);
    FacultyList[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(s)].TestLog.clear();
    UpdateStatistics(f, g, s);
}

// Counts everything afresh from the log, so it can be called at any time. A grade of 0 marks an
// unfinished attempt and stays out of the average: grades 4, 0 and 5 on one test give 1 test
// chosen, 3 attempts, 1 unfinished and an average of 4.5. Positions out of range raise
// std::out_of_range through at().
void TDataBase::UpdateStatistics(std::int32_t FacultyIndex, std::int32_t GroupIndex, std::int32_t StudentIndex)
{
    auto& student = FacultyList.at(std::size_t(FacultyIndex))
                        .Groups.at(std::size_t(GroupIndex))
                        .Students.at(std::size_t(StudentIndex));
    // A log of usual length is counted without an allocation.
    std::array<TUID, 64> local;
    std::vector<TUID> large;
    // Up to 64 entries fit in local; from 65 on, the vector holds them. local starts
    // uninitialised, so only its first count elements may be read.
    if (student.TestLog.size() > local.size())
        large.resize(student.TestLog.size());
    TUID* const tests = large.empty() ? local.data() : large.data();
    std::int32_t unfinished = 0;
    std::int32_t finished = 0;
    double sum = 0;
    std::size_t count = 0;
    for (const auto& entry : student.TestLog) {
        tests[count++] = entry.TestUID;
        if (entry.Grade == 0) {
            ++unfinished;
        } else {
            ++finished;
            sum += entry.Grade;
        }
    }
    // std::unique drops only neighbouring repeats, so equal TUIDs must be brought together first.
    std::sort(tests, tests + count);
    student.TestsChosen = std::int32_t(std::unique(tests, tests + count) - tests);
    student.Attempts = std::int32_t(student.TestLog.size());
    student.UnfinishedAttempts = unfinished;
    student.AverageGrade = finished > 0 ? sum / finished : 0;
}

// Brings the set to one standard form before storing it. With three variants, {1, 2, 3} becomes
// {0}, the whole test; {2, 5} becomes {2}, as there is no variant 5; and {5} alone becomes empty.
// An empty set means no restriction, so it removes the student's entry or creates none. For a test
// without variants any non-empty set becomes {0}.
void TDataBase::SetRestriction(TDBForbidden Forbidden, TUID TestUID, TUID StudentUID)
{
    const std::int32_t t = TestIndexOf(TestUID);
    auto& student = StudentOf(StudentUID);
    const std::size_t n = TestList[std::size_t(t)].Variants.size();
    if (Forbidden.any()) {
        bool all = true;
        for (std::size_t k = 1; k <= n && k < kForbiddenCount; ++k)
            all = all && Forbidden.test(k);
        if (Forbidden.test(0) || all) {
            Forbidden.reset();
            Forbidden.set(0);
        } else {
            for (std::size_t k = n + 1; k < kForbiddenCount; ++k)
                Forbidden.reset(k);
        }
    }
    auto& entries = student.Restricted;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& r) { return r.TestUID == TestUID; });
    if (it == entries.end()) {
        if (Forbidden.none())
            return;
        entries.push_back(TDBRestriction{TestUID, Forbidden});
        return;
    }
    if (Forbidden.none())
        entries.erase(it);
    else
        it->Forbidden = Forbidden;
}

void TDataBase::StoreRestriction(TDBForbidden Forbidden, TUID TestUID, TUID StudentUID)
{
    // Called only for its check: an unknown test raises before an entry is made.
    TestIndexOf(TestUID);
    auto& entries = StudentOf(StudentUID).Restricted;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& r) { return r.TestUID == TestUID; });
    if (it == entries.end())
        entries.push_back(TDBRestriction{TestUID, Forbidden});
    else
        it->Forbidden = Forbidden;
}

void TDataBase::ClearRestrictions(TUID StudentUID)
{
    StudentOf(StudentUID).Restricted.clear();
}

// Deleting a test leaves the students' entries for it in place; this drops them. The TUIDs are
// gathered in a set first, so that an entry costs one look-up instead of a search through the
// tests.
void TDataBase::PurgeRestrictions()
{
    std::unordered_set<TUID> tests;
    for (const auto& test : TestList)
        tests.insert(test.UID);
    for (auto& faculty : FacultyList)
        for (auto& group : faculty.Groups)
            for (auto& student : group.Students)
                std::erase_if(student.Restricted, [&](const auto& r) { return !tests.count(r.TestUID); });
}

// ---- Tests ----

TUID TDataBase::AddTest(std::string_view Name)
{
    const TUID uid = CreateUID();
    TDBTest test;
    test.UID = uid;
    test.Name = StoredText(Name);
    TestList.push_back(std::move(test));
    Index[uid] = {-1, -1, -1, std::int32_t(TestList.size() - 1)};
    return uid;
}

void TDataBase::SetTestInfo(std::string_view Description, std::int32_t Time, TUID TestUID)
{
    auto& test = TestList[std::size_t(TestIndexOf(TestUID))];
    test.Description = StoredText(Description);
    // A time of zero or less keeps the stored one, so the description can be changed alone.
    if (Time > 0)
        test.Time = Time;
}

void TDataBase::DeleteVariant(std::int32_t Index, TUID TestUID)
{
    // The parameter Index hides the member map of that name throughout this method.
    const std::int32_t t = TestIndexOf(TestUID);
    auto& variants = TestList[std::size_t(t)].Variants;
    if (Index < 0 || std::size_t(Index) >= variants.size())
        RaiseDB("Удаление несуществующего варианта теста"_cpv);
    // Later variants move down, so variant 3 becomes 2 when variant 2 goes.
    variants.erase(variants.begin() + Index);
    NormalizeTest(t);
}

TDBExercise TDataBase::GetExercise(std::int32_t Variant, std::int32_t Task, TUID TestUID)
{
    if (Variant < 0 || Variant > kMaxVariants || Task < 0)
        RaiseDB("Копирование несуществующего задания теста (неверный номер варианта или задания)"_cpv);
    const auto& variants = TestList[std::size_t(TestIndexOf(TestUID))].Variants;
    // A slot beyond what the test holds reads as an empty exercise and not as an error, so callers
    // can ask for places not filled yet.
    if (std::size_t(Variant) >= variants.size() || std::size_t(Task) >= variants[std::size_t(Variant)].size())
        return {};
    return variants[std::size_t(Variant)][std::size_t(Task)];
}

// Grows the test to reach the slot, leaving the gaps empty. Task 4 of variant 2 in a test without
// variants makes three variants, which NormalizeTest then widens to five slots each; the test
// stays incomplete until the other 14 are filled.
void TDataBase::SetExercise(std::int32_t Variant, std::int32_t Task, TDBExercise Exercise, TUID TestUID)
{
    if (Variant < 0 || Variant >= kMaxVariants || Task < 0 || Task >= kMaxTasks)
        RaiseDB("Неверный номер варианта или задания"_cpv);
    const std::int32_t t = TestIndexOf(TestUID);
    auto& variants = TestList[std::size_t(t)].Variants;
    if (variants.size() <= std::size_t(Variant))
        variants.resize(std::size_t(Variant) + 1);
    auto& slots = variants[std::size_t(Variant)];
    if (slots.size() <= std::size_t(Task))
        slots.resize(std::size_t(Task) + 1);
    slots[std::size_t(Task)] = std::move(Exercise);
    NormalizeTest(t);
}

void TDataBase::DeleteExercise(std::int32_t Variant, std::int32_t Task, TUID TestUID)
{
    const std::int32_t t = TestIndexOf(TestUID);
    auto& variants = TestList[std::size_t(t)].Variants;
    if (Variant < 0 || std::size_t(Variant) >= variants.size() || Task < 0 ||
        std::size_t(Task) >= variants[std::size_t(Variant)].size())
        RaiseDB("Удаление несуществующего задания теста (неверный номер варианта или задания)"_cpv);
    // The slot is emptied, not erased, so later tasks keep their numbers; NormalizeTest trims it
    // if nothing follows in any variant.
    variants[std::size_t(Variant)][std::size_t(Task)] = TDBExercise{};
    NormalizeTest(t);
}

// Makes all variants equally long, up to the highest task filled in any of them. With tasks 0 and
// 2 in one variant and only 0 in another, both get three slots and the test is incomplete. No
// exercise is lost, since only empty slots lie past that length.
void TDataBase::NormalizeTest(std::int32_t TestIndex)
{
    auto& test = TestList.at(std::size_t(TestIndex));
    std::int64_t highest = -1;
    for (const auto& variant : test.Variants)
        for (std::size_t t = variant.size(); t-- > 0;)
            if (!variant[t].Empty()) {
                highest = std::max<std::int64_t>(highest, std::int64_t(t));
                break;
            }
    for (auto& variant : test.Variants)
        variant.resize(std::size_t(highest + 1));
    // Only variants at the end are dropped; an empty one in the middle stays, so that those after
    // it keep their numbers. With no task at all every variant has length 0, and all of them go.
    while (!test.Variants.empty() && std::all_of(test.Variants.back().begin(), test.Variants.back().end(),
                                                 [](const auto& slot) { return slot.Empty(); }))
        test.Variants.pop_back();
    // all_of is true for an empty list, so without the test on highest a test with no tasks would
    // count as complete.
    test.Complete = highest >= 0 && std::all_of(test.Variants.begin(), test.Variants.end(), [](const auto& v) {
                        return std::none_of(v.begin(), v.end(), [](const auto& slot) { return slot.Empty(); });
                    });
}

void TDataBase::SetGrading(std::string_view EGFormat, std::vector<double> EPrices, TUID TestUID)
{
    // Stores the format and prices without checking them against the tasks; ParseEGFormat can
    // check a format beforehand.
    auto& test = TestList[std::size_t(TestIndexOf(TestUID))];
    test.EGFormat = StoredText(EGFormat);
    test.EPrices = std::move(EPrices);
}

// ---- Settings and password ----

std::uint64_t TDataBase::HashPassword(std::string_view Text)
{
    std::uint64_t hash = kHashSeed;
    for (std::size_t n = 0; n < Text.size(); ++n) {
        const std::uint32_t b = static_cast<unsigned char>(Text[n]);
        const std::uint32_t i = std::uint32_t(n + 1);
        // The remainder keeps the shift within 0 to 60, as shifting a 64-bit value by 64 or more
        // is undefined. For 'a' (97) in first place the low four bits are 1, the table gives 3,
        // and adding i = 1 makes 4.
        const std::uint32_t shift = (kHashShiftTable[b & 15] + i) % kHashShiftModulo;
        // The product wraps modulo 2^32 and is then widened with its sign, so a set top bit fills
        // the upper half with ones. Changing either step changes the hashes, and those already
        // kept would no longer match.
        const auto product = static_cast<std::int32_t>(kHashFactorTable[i & 15] * (b + i));
        hash += (kHashShifted >> shift) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(product));
    }
    return hash;
}

// A wrong old password leaves the stored hash as it was.
bool TDataBase::ChangePassword(std::string_view Old, std::string_view New)
{
    if (HashPassword(Old) != Settings.PasswordHash)
        return false;
    Settings.PasswordHash = HashPassword(New);
    return true;
}

// Replaces all seven options at once, so a caller changing one passes the current values of the
// others. The password hash is not touched.
void TDataBase::SetOptions(bool Compression, bool CheckSum, bool CombineTasks, bool ExcludeVariants,
                           bool AutoSelectVariant, bool HideVariant, bool ViewWithoutPassword)
{
    Settings.Compression = Compression;
    Settings.CheckSum = CheckSum;
    Settings.CombineTasks = CombineTasks;
    Settings.ExcludeVariants = ExcludeVariants;
    Settings.AutoSelectVariant = AutoSelectVariant;
    Settings.HideVariant = HideVariant;
    Settings.ViewWithoutPassword = ViewWithoutPassword;
}

bool TDataBase::ParseEGFormat(std::int32_t TestIndex, std::string_view Text, TDBEGroups& Groups) const
{
    // The nerrik:: prefix is needed: the member of the same name hides the free function that does
    // the parsing. A TestIndex out of range raises std::out_of_range instead of returning false.
    return nerrik::ParseEGFormat(Text, TestTaskCount(TestList.at(std::size_t(TestIndex))), Groups);
}

} // namespace nerrik

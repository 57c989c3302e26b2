#include "storage/uDataBase.h"

#include "base/uClock.h"
#include "base/uErrors.h"
#include "base/uText.h"
#include "base/uUtils.h"
#include "storage/uEGFormat.h"
#include "storage/uIniFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <numeric>
#include <optional>
#include <system_error>

namespace nerrik {

namespace {

constexpr std::int32_t kVersion = 130;
constexpr std::uint32_t kTestsMaxChain = 128;
constexpr std::uint32_t kStudentsMaxChain = 65408;
constexpr std::int32_t kMaxVariants = 10;
constexpr std::int32_t kMaxTasks = 100;
constexpr std::size_t kForbiddenCount = 104;
constexpr TDateTime kDate1980 = 29221.0; // 1980-01-01 as days since 1899-12-30
constexpr double kSecondsPerDay = 86400.0;

[[noreturn]] void RaiseDB(std::string_view message)
{
    throw EDBException(std::string(message));
}

[[noreturn]] void RaiseFileItem()
{
    throw ENerrikError("Ошибка в одном из файлов базы данных"_cp);
}

// INI failures leave the database as its own exception.
template <class Call> void WrapIniErrors(Call&& call)
{
    try {
        call();
    } catch (const EIniFileException& e) {
        throw EDBException("Исключительная ситуация при вызове метода класса TIniFile ("_cp + e.what() + ")");
    }
}

[[noreturn]] void RaiseFileData(std::string_view fileName)
{
    throw ENerrikError("Ошибка данных в файле "_cp + std::string(fileName));
}

const std::string_view kNotFoundOrKind = "Элемент не найден или имеет неподходящий тип"_cpv;
const std::string_view kTestNotFound = "Элемент не найден (не найдено соответствие указанному UID)"_cpv;

constexpr std::array<std::int8_t, 256> MakeHexDigits()
{
    std::array<std::int8_t, 256> digits{};
    for (auto& d : digits)
        d = -1;
    for (int c = '0'; c <= '9'; ++c)
        digits[std::size_t(c)] = std::int8_t(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        digits[std::size_t(c)] = std::int8_t(c - 'A' + 10);
    return digits;
}

constexpr std::array<std::int8_t, 256> kHexDigits = MakeHexDigits();

int HexDigit(char c)
{
    return kHexDigits[static_cast<unsigned char>(c)];
}

// The items of a list into Items, which the caller keeps to spare allocations.
// Gives the position in Items of the first item after the first ';' (the
// items of the list after it), or Items' size when there is no ';'.
std::size_t SplitList(std::string_view list, std::vector<std::string_view>& items)
{
    items.clear();
    std::size_t afterSemicolon = std::string_view::npos;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || list[i] == ',' || list[i] == ';') {
            items.push_back(list.substr(start, i - start));
            if (i < list.size() && list[i] == ';' && afterSemicolon == std::string_view::npos)
                afterSemicolon = items.size();
            start = i + 1;
        }
    }
    return std::min(afterSemicolon, items.size());
}

// A number of plain digits within range, as the program writes its numbers.
[[gnu::always_inline]] inline bool ScanDigits(const char*& p, const char* end, std::int32_t& value)
{
    const char* const start = p;
    const char* const last = end - start > 10 ? start + 10 : end;
    std::uint64_t number = 0;
    for (unsigned digit; p < last && (digit = unsigned(*p) - '0') <= 9; ++p)
        number = number * 10 + digit;
    value = std::int32_t(number);
    return p != start && number <= INT32_MAX && (p == end || unsigned(*p) - '0' > 9);
}

[[gnu::always_inline]] inline bool ScanChar(const char*& p, const char* end, char c)
{
    if (p == end || *p != c)
        return false;
    ++p;
    return true;
}

// A log entry in the form the program writes it: identifier, variant, start,
// duration, a grade with four decimals and the unsolved pairs after ';'. It
// reads the same as the general list reader; false on any other form, which
// the general reader then takes.
bool ScanLogEntry(std::string_view value, TDBTestLog& entry)
{
    if (value.size() < 17 || value[16] != ',')
        return false;
    // The identifier as StrToUID reads it, lowest byte first.
    std::uint64_t uid = 0;
    for (std::size_t i = 8; i-- > 0;) {
        const int high = HexDigit(value[2 * i]);
        const int low = HexDigit(value[2 * i + 1]);
        if ((high | low) < 0)
            return false;
        uid = (uid << 8) | std::uint64_t(high << 4 | low);
    }
    const char* p = value.data() + 17;
    const char* const end = value.data() + value.size();
    std::int32_t seconds = 0;
    std::int32_t whole = 0;
    std::int32_t fraction = 0;
    if (!ScanDigits(p, end, entry.Variant) || !ScanChar(p, end, ',') || !ScanDigits(p, end, seconds) ||
        !ScanChar(p, end, ',') || !ScanDigits(p, end, entry.Duration) || !ScanChar(p, end, ',') ||
        !ScanDigits(p, end, whole) || !ScanChar(p, end, '.'))
        return false;
    const char* const decimals = p;
    if (!ScanDigits(p, end, fraction) || p - decimals != 4)
        return false;
    if (p != end) {
        if (!ScanChar(p, end, ';') || p == end)
            return false;
        for (;;) {
            TDBUsExercise task;
            if (!ScanDigits(p, end, task.VariantNo) || !ScanChar(p, end, ',') || !ScanDigits(p, end, task.TaskNo))
                return false;
            entry.UsExercises.push_back(task);
            if (p == end)
                break;
            if (!ScanChar(p, end, ','))
                return false;
        }
    }
    entry.TestUID = static_cast<TUID>(uid);
    entry.StartTime = SecondsToDateTime(seconds);
    // Both are exact integers, so the quotient rounds as the decimal text does.
    entry.Grade = (double(whole) * 10000 + fraction) / 10000.0;
    return true;
}

using TKeyBuffer = char[24];

// std::to_string and FloatToText appended to a text, sparing the temporaries.
void AppendInt(std::string& out, std::int64_t n)
{
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr);
}

void AppendFloat(std::string& out, double value)
{
    char buffer[400];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4).ptr);
}

// UIDToStr into a buffer of the caller.
std::string_view UIDText(TUID UID, TKeyBuffer& out)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto value = static_cast<std::uint64_t>(UID);
    for (int i = 0; i < 8; ++i) {
        const auto b = std::uint8_t(value >> (8 * i));
        out[2 * i] = kDigits[b >> 4];
        out[2 * i + 1] = kDigits[b & 15];
    }
    return {out, 16};
}

// Prefix followed by N in decimal ("TL" + n, "R" + n), into a buffer of the caller.
std::string_view NumberedKey(std::string_view prefix, std::int32_t n, TKeyBuffer& out)
{
    std::memcpy(out, prefix.data(), prefix.size());
    const char* end = std::to_chars(out + prefix.size(), out + sizeof out, n).ptr;
    return {out, std::size_t(end - out)};
}

// "E" + variant + task padded with zeros to two digits.
std::string_view TaskKey(std::int32_t variant, std::int32_t task, TKeyBuffer& out)
{
    out[0] = 'E';
    char* end = std::to_chars(out + 1, out + sizeof out, variant).ptr;
    if (task >= 0 && task < 10 && end < out + sizeof out)
        *end++ = '0';
    end = std::to_chars(end, out + sizeof out, task).ptr;
    return {out, std::size_t(end - out)};
}

std::string_view ItemAt(const std::vector<std::string_view>& items, std::size_t index)
{
    return index < items.size() ? items[index] : std::string_view();
}

// A TL value of a student's section; items is scratch space.
TDBTestLog ReadLogEntry(std::string_view value, std::vector<std::string_view>& items)
{
    TDBTestLog entry;
    if (ScanLogEntry(value, entry))
        return entry;
    entry = TDBTestLog{};
    // The pairs after the first ';' come first, as their failures do.
    const std::size_t tail = SplitList(value, items);
    if (tail < items.size())
        entry.UsExercises.reserve((items.size() - tail) / 2);
    for (std::size_t i = tail; i + 1 < items.size() && !items[i].empty() && !items[i + 1].empty(); i += 2)
        entry.UsExercises.push_back({ItemToInt(items[i]), ItemToInt(items[i + 1])});
    entry.TestUID = StrToUID(ItemAt(items, 0));
    entry.Variant = ItemToInt(ItemAt(items, 1));
    entry.StartTime = SecondsToDateTime(ItemToInt(ItemAt(items, 2)));
    entry.Duration = ItemToInt(ItemAt(items, 3));
    entry.Grade = ItemToFloat(ItemAt(items, 4));
    return entry;
}

// An R value of a student's section: the test, then the forbidden numbers.
TDBRestriction ReadRestriction(std::string_view value, std::vector<std::string_view>& items)
{
    SplitList(value, items);
    TDBRestriction entry;
    entry.TestUID = StrToUID(ItemAt(items, 0));
    for (std::size_t i = 1; i < items.size() && !items[i].empty(); ++i) {
        const std::int32_t number = ItemToInt(items[i]);
        if (number >= 0 && std::size_t(number) < kForbiddenCount)
            entry.Forbidden.set(std::size_t(number));
    }
    return entry;
}

// An identifier as the program writes it: 16 digits 0-9, A-F.
bool IsSavedUID(std::string_view text)
{
    return text.size() == 16 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// "[" + an identifier + "]", the header of an item's section as saved.
bool ReadSectionUID(std::string_view line, TUID& uid)
{
    if (line.size() != 18 || line.front() != '[' || line.back() != ']' || !IsSavedUID(line.substr(1, 16)))
        return false;
    uid = StrToUID(line.substr(1, 16));
    return true;
}

// Key + "=" + value; the value when the line has exactly that key.
bool ReadKeyed(std::string_view line, std::string_view key, std::string_view& value)
{
    if (line.size() <= key.size() || line[key.size()] != '=' || line.substr(0, key.size()) != key)
        return false;
    value = line.substr(key.size() + 1);
    return true;
}

bool ReadKeyedInt(std::string_view line, std::string_view key, std::int32_t& value)
{
    std::string_view text;
    return ReadKeyed(line, key, text) && TryTextToInt(text, value);
}

// The locale's case-sensitive order of names; equal names keep their order.
template <class Item> std::vector<const Item*> SortedByName(const std::vector<Item>& items)
{
    std::vector<const Item*> sorted;
    sorted.reserve(items.size());
    for (const auto& item : items)
        sorted.push_back(&item);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Item* a, const Item* b) { return AnsiCompareStr(a->Name, b->Name) < 0; });
    return sorted;
}

// A task slot's value: the type's low byte and the data in hex, "00" when empty.
void SlotText(const TDBExercise& slot, std::string& out)
{
    if (slot.Empty()) {
        out.assign("00");
        return;
    }
    const auto type = std::uint8_t(slot.TypeId & 0xFF);
    out.assign(BytesToHex(&type, 1));
    out.append(BytesToHex(slot.Data.Data.data(), slot.Data.Data.size()));
}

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

// ---- Text forms ----

std::string UIDToStr(TUID UID)
{
    TKeyBuffer text;
    return std::string(UIDText(UID, text));
}

TUID StrToUID(std::string_view Text)
{
    if (Text.size() != 16)
        RaiseFileItem();
    std::uint64_t value = 0;
    for (std::size_t i = 8; i-- > 0;) {
        const int high = HexDigit(Text[2 * i]);
        const int low = HexDigit(Text[2 * i + 1]);
        if (high < 0 || low < 0)
            RaiseFileItem();
        value = (value << 8) | std::uint64_t(high << 4 | low);
    }
    return static_cast<TUID>(value);
}

std::string BytesToHex(const std::uint8_t* Data, std::size_t Size)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(Size * 2, '0');
    for (std::size_t i = 0; i < Size; ++i) {
        out[2 * i] = kDigits[Data[i] >> 4];
        out[2 * i + 1] = kDigits[Data[i] & 15];
    }
    return out;
}

bool HexToBytes(std::string_view Text, std::vector<std::uint8_t>& Bytes)
{
    Bytes.resize(Text.size() / 2);
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
        const int high = HexDigit(Text[2 * i]);
        const int low = HexDigit(Text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        Bytes[i] = std::uint8_t(high << 4 | low);
    }
    return Text.size() % 2 == 0 || HexDigit(Text.back()) >= 0;
}

std::string FloatToText(double Value)
{
    std::string text;
    AppendFloat(text, Value);
    return text;
}

std::string_view ListItem(std::string_view List, std::int32_t Index)
{
    if (Index < 0)
        return {};
    std::size_t start = 0;
    for (std::int32_t k = 0; k < Index; ++k) {
        const std::size_t separator = List.find_first_of(",;", start);
        if (separator == std::string_view::npos)
            return {};
        start = separator + 1;
    }
    const std::size_t end = List.find_first_of(",;", start);
    return List.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::int32_t DateTimeToSeconds(TDateTime Value)
{
    double seconds = std::round((Value - kDate1980) * kSecondsPerDay);
    if (!(seconds > -9.2e18 && seconds < 9.2e18))
        seconds = 0;
    // Out of range, only the low 32 bits are kept.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(seconds)));
}

TDateTime SecondsToDateTime(std::int32_t Seconds)
{
    return Seconds / kSecondsPerDay + kDate1980;
}

std::int32_t ItemToInt(std::string_view Item)
{
    // Plain digits, as the program writes its numbers, need no general conversion.
    if (!Item.empty() && Item.size() <= 10 &&
        std::all_of(Item.begin(), Item.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t value = 0;
        for (const char c : Item)
            value = value * 10 + (c - '0');
        if (value <= INT32_MAX)
            return std::int32_t(value);
    }
    std::int32_t value = 0;
    if (!TryTextToInt(Item, value))
        RaiseFileItem();
    return value;
}

double ItemToFloat(std::string_view Item)
{
    double value = 0;
    if (!TryTextToFloat(Item, value))
        RaiseFileItem();
    return value;
}

std::string StoredText(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            ++i;
        out.push_back(Text[i] == '\r' || Text[i] == '\n' ? ' ' : Text[i]);
    }
    return out;
}

// ---- Identifiers and look-up ----

TDataBase::TDataBase(std::string Dir) : Folder(std::move(Dir))
{
    if (!Folder.empty() && Folder.back() != '/')
        Folder.push_back('/');
    Settings.PasswordHash = HashPassword({});
}

void TDataBase::Status(std::string_view Text)
{
    if (ShowStatus)
        ShowStatus(std::string(Text));
}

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

void TDataBase::RegisterUID(TUID UID)
{
    if (!Registered.insert(UID).second)
        RaiseDB("Совпадение уникальных идентификаторов"_cpv);
    UIDs.push_back(UID);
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
    Faculties.clear();
    Tests.clear();
    UIDs.clear();
    Registered.clear();
    Index.clear();
}

void TDataBase::RebuildIndex()
{
    Index.clear();
    for (std::size_t f = 0; f < Faculties.size(); ++f) {
        Index[Faculties[f].UID] = {std::int32_t(f), -1, -1, -1};
        const auto& groups = Faculties[f].Groups;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            Index[groups[g].UID] = {std::int32_t(f), std::int32_t(g), -1, -1};
            for (std::size_t s = 0; s < groups[g].Students.size(); ++s)
                Index[groups[g].Students[s].UID] = {std::int32_t(f), std::int32_t(g), std::int32_t(s), -1};
        }
    }
    for (std::size_t t = 0; t < Tests.size(); ++t)
        Index[Tests[t].UID] = {-1, -1, -1, std::int32_t(t)};
}

const TDataBase::TLocation* TDataBase::Locate(TUID UID)
{
    // A position that no longer names the item (the arrays were changed
    // directly) makes the index rebuild itself once.
    const auto holds = [this, UID](const TLocation& at) {
        if (at.Test >= 0)
            return std::size_t(at.Test) < Tests.size() && Tests[std::size_t(at.Test)].UID == UID;
        if (at.Faculty < 0 || std::size_t(at.Faculty) >= Faculties.size())
            return false;
        const auto& faculty = Faculties[std::size_t(at.Faculty)];
        if (at.Group < 0)
            return faculty.UID == UID;
        if (std::size_t(at.Group) >= faculty.Groups.size())
            return false;
        const auto& group = faculty.Groups[std::size_t(at.Group)];
        if (at.Student < 0)
            return group.UID == UID;
        return std::size_t(at.Student) < group.Students.size() && group.Students[std::size_t(at.Student)].UID == UID;
    };
    auto it = Index.find(UID);
    if (it == Index.end())
        return nullptr;
    if (holds(it->second))
        return &it->second;
    RebuildIndex();
    it = Index.find(UID);
    return it == Index.end() ? nullptr : &it->second;
}

bool TDataBase::FindMember(TUID UID, std::int32_t& FacultyIndex, std::int32_t& GroupIndex, std::int32_t& StudentIndex)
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

std::int32_t TDataBase::FindTest(TUID UID)
{
    const TLocation* at = Locate(UID);
    return at ? at->Test : -1;
}

std::int32_t TDataBase::StudentCount() const
{
    std::int32_t count = 0;
    for (const auto& faculty : Faculties)
        for (const auto& group : faculty.Groups)
            count += std::int32_t(group.Students.size());
    return count;
}

std::int32_t TDataBase::TestCount() const
{
    return std::int32_t(Tests.size());
}

std::int32_t TDataBase::DataSize() const
{
    return StudentsFileSize + TestsFileSize + std::int32_t(kSettingsSize);
}

TDBStudent& TDataBase::StudentOf(TUID StudentUID)
{
    std::int32_t f, g, s;
    if (!FindMember(StudentUID, f, g, s) || s < 0)
        RaiseDB(kNotFoundOrKind);
    return Faculties[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(s)];
}

std::int32_t TDataBase::TestIndexOf(TUID TestUID)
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
    Faculties.push_back(TDBFaculty{uid, StoredText(Name), {}});
    Index[uid] = {std::int32_t(Faculties.size() - 1), -1, -1, -1};
    return uid;
}

TUID TDataBase::AddItem(std::string_view Name, TUID ParentUID)
{
    std::int32_t f, g, s;
    if (!FindMember(ParentUID, f, g, s) || s >= 0)
        RaiseDB("Родительский элемент не найден или имеетнеподходящий тип"_cpv);
    const TUID uid = CreateUID();
    auto& faculty = Faculties[std::size_t(f)];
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
        Tests[std::size_t(at->Test)].Name = std::move(name);
        return;
    }
    auto& faculty = Faculties[std::size_t(at->Faculty)];
    if (at->Group < 0)
        faculty.Name = std::move(name);
    else if (at->Student < 0)
        faculty.Groups[std::size_t(at->Group)].Name = std::move(name);
    else
        faculty.Groups[std::size_t(at->Group)].Students[std::size_t(at->Student)].Name = std::move(name);
}

void TDataBase::DeleteItem(TUID UID)
{
    const TLocation* at = Locate(UID);
    if (!at)
        RaiseDB("Удаление несуществуюшего элемента (не найдено соответствие указанному UID)"_cpv);
    const TLocation where = *at;
    if (where.Test >= 0) {
        Tests.erase(Tests.begin() + where.Test);
    } else if (where.Group < 0) {
        Faculties.erase(Faculties.begin() + where.Faculty);
    } else {
        auto& groups = Faculties[std::size_t(where.Faculty)].Groups;
        if (where.Student < 0) {
            groups.erase(groups.begin() + where.Group);
        } else {
            auto& students = groups[std::size_t(where.Group)].Students;
            students.erase(students.begin() + where.Student);
        }
    }
    RebuildIndex();
}

// ---- Unsolved tasks ----

TDBUsExercises::TDBUsExercises(std::initializer_list<TDBUsExercise> Items)
{
    reserve(Items.size());
    std::copy(Items.begin(), Items.end(), data());
    Count = std::uint32_t(Items.size());
}

TDBUsExercises::TDBUsExercises(const TDBUsExercises& Other)
{
    reserve(Other.Count);
    std::copy(Other.begin(), Other.end(), data());
    Count = Other.Count;
}

TDBUsExercises::TDBUsExercises(TDBUsExercises&& Other) noexcept
{
    Adopt(Other);
}

TDBUsExercises& TDBUsExercises::operator=(const TDBUsExercises& Other)
{
    if (this != &Other) {
        Count = 0;
        reserve(Other.Count);
        std::copy(Other.begin(), Other.end(), data());
        Count = Other.Count;
    }
    return *this;
}

TDBUsExercises& TDBUsExercises::operator=(TDBUsExercises&& Other) noexcept
{
    if (this != &Other) {
        Release();
        Adopt(Other);
    }
    return *this;
}

// Takes over Other's items, leaving it empty; this holds nothing on entry.
void TDBUsExercises::Adopt(TDBUsExercises& Other) noexcept
{
    Count = Other.Count;
    Capacity = Other.Capacity;
    if (Other.Capacity > kInPlace)
        Heap = Other.Heap;
    else
        std::copy(Other.InPlace, Other.InPlace + Other.Count, InPlace);
    Other.Count = 0;
    Other.Capacity = kInPlace;
}

void TDBUsExercises::Release()
{
    if (Capacity > kInPlace)
        delete[] Heap;
    Capacity = kInPlace;
}

void TDBUsExercises::reserve(std::size_t NewCapacity)
{
    if (NewCapacity <= Capacity)
        return;
    auto* items = new TDBUsExercise[NewCapacity];
    std::copy(begin(), end(), items);
    const std::uint32_t count = Count;
    Release();
    Heap = items;
    Count = count;
    Capacity = std::uint32_t(NewCapacity);
}

// ---- Test log and restrictions ----

void TDataBase::AddTestLog(std::int32_t Variant, std::int32_t Duration, const TDBUsExercises& UsExercises, double Grade,
                           TDateTime StartTime, TUID TestUID, TUID StudentUID)
{
    std::int32_t f, g, s;
    if (!FindMember(StudentUID, f, g, s) || s < 0)
        RaiseDB(kNotFoundOrKind);
    Faculties[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(s)].TestLog.push_back(
        TDBTestLog{TestUID, StartTime, Grade, Variant, Duration, UsExercises});
    UpdateStatistics(f, g, s);
}

void TDataBase::ClearTestLog(TUID StudentUID)
{
    std::int32_t f, g, s;
    if (!FindMember(StudentUID, f, g, s) || s < 0)
        RaiseDB(kNotFoundOrKind);
    Faculties[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(s)].TestLog.clear();
    UpdateStatistics(f, g, s);
}

void TDataBase::UpdateStatistics(std::int32_t FacultyIndex, std::int32_t GroupIndex, std::int32_t StudentIndex)
{
    auto& student = Faculties.at(std::size_t(FacultyIndex))
                        .Groups.at(std::size_t(GroupIndex))
                        .Students.at(std::size_t(StudentIndex));
    // A log of usual length is counted without an allocation.
    std::array<TUID, 64> local;
    std::vector<TUID> large;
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
    std::sort(tests, tests + count);
    student.TestsChosen = std::int32_t(std::unique(tests, tests + count) - tests);
    student.Attempts = std::int32_t(student.TestLog.size());
    student.UnfinishedAttempts = unfinished;
    student.AverageGrade = finished > 0 ? sum / finished : 0;
}

void TDataBase::SetRestriction(TDBForbidden Forbidden, TUID TestUID, TUID StudentUID)
{
    const std::int32_t t = TestIndexOf(TestUID);
    auto& student = StudentOf(StudentUID);
    const std::size_t n = Tests[std::size_t(t)].Variants.size();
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

void TDataBase::PurgeRestrictions()
{
    std::unordered_set<TUID> tests;
    for (const auto& test : Tests)
        tests.insert(test.UID);
    for (auto& faculty : Faculties)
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
    Tests.push_back(std::move(test));
    Index[uid] = {-1, -1, -1, std::int32_t(Tests.size() - 1)};
    return uid;
}

void TDataBase::SetTestInfo(std::string_view Description, std::int32_t Time, TUID TestUID)
{
    auto& test = Tests[std::size_t(TestIndexOf(TestUID))];
    test.Description = StoredText(Description);
    if (Time > 0)
        test.Time = Time;
}

void TDataBase::DeleteVariant(std::int32_t Index, TUID TestUID)
{
    const std::int32_t t = TestIndexOf(TestUID);
    auto& variants = Tests[std::size_t(t)].Variants;
    if (Index < 0 || std::size_t(Index) >= variants.size())
        RaiseDB("Удаление несуществующего варианта теста"_cpv);
    variants.erase(variants.begin() + Index);
    NormalizeTest(t);
}

TDBExercise TDataBase::GetExercise(std::int32_t Variant, std::int32_t Task, TUID TestUID)
{
    if (Variant < 0 || Variant > kMaxVariants || Task < 0)
        RaiseDB("Копирование несуществующего задания теста (неверный номер варианта или задания)"_cpv);
    const auto& variants = Tests[std::size_t(TestIndexOf(TestUID))].Variants;
    if (std::size_t(Variant) >= variants.size() || std::size_t(Task) >= variants[std::size_t(Variant)].size())
        return {};
    return variants[std::size_t(Variant)][std::size_t(Task)];
}

void TDataBase::SetExercise(std::int32_t Variant, std::int32_t Task, TDBExercise Exercise, TUID TestUID)
{
    if (Variant < 0 || Variant >= kMaxVariants || Task < 0 || Task >= kMaxTasks)
        RaiseDB("Неверный номер варианта или задания"_cpv);
    const std::int32_t t = TestIndexOf(TestUID);
    auto& variants = Tests[std::size_t(t)].Variants;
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
    auto& variants = Tests[std::size_t(t)].Variants;
    if (Variant < 0 || std::size_t(Variant) >= variants.size() || Task < 0 ||
        std::size_t(Task) >= variants[std::size_t(Variant)].size())
        RaiseDB("Удаление несуществующего задания теста (неверный номер варианта или задания)"_cpv);
    variants[std::size_t(Variant)][std::size_t(Task)] = TDBExercise{};
    NormalizeTest(t);
}

void TDataBase::NormalizeTest(std::int32_t TestIndex)
{
    auto& test = Tests.at(std::size_t(TestIndex));
    std::int64_t highest = -1;
    for (const auto& variant : test.Variants)
        for (std::size_t t = variant.size(); t-- > 0;)
            if (!variant[t].Empty()) {
                highest = std::max<std::int64_t>(highest, std::int64_t(t));
                break;
            }
    for (auto& variant : test.Variants)
        variant.resize(std::size_t(highest + 1));
    while (!test.Variants.empty() && std::all_of(test.Variants.back().begin(), test.Variants.back().end(),
                                                 [](const auto& slot) { return slot.Empty(); }))
        test.Variants.pop_back();
    test.Complete = highest >= 0 && std::all_of(test.Variants.begin(), test.Variants.end(), [](const auto& v) {
                        return std::none_of(v.begin(), v.end(), [](const auto& slot) { return slot.Empty(); });
                    });
}

// ---- Settings and password ----

std::uint64_t TDataBase::HashPassword(std::string_view Text)
{
    std::uint64_t hash = kHashSeed;
    for (std::size_t n = 0; n < Text.size(); ++n) {
        const std::uint32_t b = static_cast<unsigned char>(Text[n]);
        const std::uint32_t i = std::uint32_t(n + 1);
        const std::uint32_t shift = (kHashShiftTable[b & 15] + i) % kHashShiftModulo;
        const auto product = static_cast<std::int32_t>(kHashFactorTable[i & 15] * (b + i));
        hash += (kHashShifted >> shift) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(product));
    }
    return hash;
}

bool TDataBase::ChangePassword(std::string_view Old, std::string_view New)
{
    if (HashPassword(Old) != Settings.PasswordHash)
        return false;
    Settings.PasswordHash = HashPassword(New);
    return true;
}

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

// ---- Texts of the data files ----

namespace {

// The header section both data files begin with.
void WriteInformation(TIniFile& ini, TDateTime created, TDateTime modified)
{
    ini.WriteInteger("Information", "CreationTime", DateTimeToSeconds(created));
    ini.WriteInteger("Information", "ModificationTime", DateTimeToSeconds(modified));
    ini.WriteInteger("Information", "Version", kVersion);
}

} // namespace

std::string TDataBase::StudentsText() const
{
    TIniFile ini;
    WriteInformation(ini, StudentsCreated, StudentsModified);
    ini.AddSection("Faculties");
    for (const auto* faculty : SortedByName(Faculties))
        ini.WriteString("Faculties", UIDToStr(faculty->UID), StoredText(faculty->Name));
    for (const auto& faculty : Faculties) {
        const std::string section = UIDToStr(faculty.UID);
        ini.AddSection(section);
        for (const auto* group : SortedByName(faculty.Groups))
            ini.WriteString(section, UIDToStr(group->UID), StoredText(group->Name));
    }
    for (const auto& faculty : Faculties)
        for (const auto& group : faculty.Groups) {
            const std::string section = UIDToStr(group.UID);
            ini.AddSection(section);
            for (const auto* student : SortedByName(group.Students))
                ini.WriteString(section, UIDToStr(student->UID), StoredText(student->Name));
        }
    TKeyBuffer sectionName;
    TKeyBuffer uid;
    TKeyBuffer key;
    std::string value;
    for (const auto& faculty : Faculties)
        for (const auto& group : faculty.Groups)
            for (const auto& student : group.Students) {
                const std::string_view section = UIDText(student.UID, sectionName);
                ini.WriteInteger(section, "TestLog", std::int32_t(student.TestLog.size()));
                ini.WriteInteger(section, "Restricted", std::int32_t(student.Restricted.size()));
                for (std::size_t k = 0; k < student.TestLog.size(); ++k) {
                    const auto& entry = student.TestLog[k];
                    value.assign(UIDText(entry.TestUID, uid));
                    value += ',';
                    AppendInt(value, entry.Variant);
                    value += ',';
                    AppendInt(value, DateTimeToSeconds(entry.StartTime));
                    value += ',';
                    AppendInt(value, entry.Duration);
                    value += ',';
                    AppendFloat(value, entry.Grade);
                    char separator = ';';
                    for (const auto& task : entry.UsExercises) {
                        value += separator;
                        AppendInt(value, task.VariantNo);
                        value += ',';
                        AppendInt(value, task.TaskNo);
                        separator = ',';
                    }
                    ini.WriteString(section, NumberedKey("TL", std::int32_t(k), key), value);
                }
                for (std::size_t k = 0; k < student.Restricted.size(); ++k) {
                    const auto& entry = student.Restricted[k];
                    value.assign(UIDText(entry.TestUID, uid));
                    for (std::size_t n = 0; n < kForbiddenCount; ++n)
                        if (entry.Forbidden.test(n)) {
                            value += ',';
                            AppendInt(value, std::int64_t(n));
                        }
                    ini.WriteString(section, NumberedKey("R", std::int32_t(k), key), value);
                }
            }
    std::string text;
    ini.SaveToBuffer(text);
    return text;
}

std::string TDataBase::TestsText() const
{
    TIniFile ini;
    WriteInformation(ini, TestsCreated, TestsModified);
    ini.AddSection("Tests");
    for (const auto* test : SortedByName(Tests))
        ini.WriteString("Tests", UIDToStr(test->UID), StoredText(test->Name));
    TKeyBuffer sectionName;
    TKeyBuffer key;
    std::string value;
    for (const auto& test : Tests) {
        const std::string_view section = UIDText(test.UID, sectionName);
        ini.WriteString(section, "Description", StoredText(test.Description));
        ini.WriteInteger(section, "Time", test.Time);
        ini.WriteInteger(section, "Variants", std::int32_t(test.Variants.size()));
        ini.WriteInteger(section, "Exercises", test.Variants.empty() ? 0 : std::int32_t(test.Variants[0].size()));
        ini.WriteString(section, "EGFormat", StoredText(test.EGFormat));
        if (!test.EPrices.empty()) {
            value.clear();
            for (std::size_t m = 0; m < test.EPrices.size(); ++m) {
                if (m > 0)
                    value += ',';
                AppendFloat(value, test.EPrices[m]);
            }
            ini.WriteString(section, "EPrices", value);
        }
        for (std::size_t v = 0; v < test.Variants.size(); ++v)
            for (std::size_t t = 0; t < test.Variants[v].size(); ++t) {
                SlotText(test.Variants[v][t], value);
                ini.WriteString(section, TaskKey(std::int32_t(v), std::int32_t(t), key), value);
            }
    }
    std::string text;
    ini.SaveToBuffer(text);
    return text;
}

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

namespace {

// A data file's text walked as Save writes it; every step says false on
// anything else.
struct TSavedText {
    explicit TSavedText(TTextLines& lines) : Lines(lines) {}

    TTextLines& Lines;
    std::string_view Line;
    bool More = false; ///< Line holds the header of a section still to read
    std::int32_t Created = 0;
    std::int32_t Modified = 0;

    // [INFORMATION] with its three keys, then the header of the list section.
    bool Start(std::string_view list)
    {
        std::string_view version;
        More = Lines.Next(Line) && Line == "[INFORMATION]" && Lines.Next(Line) &&
               ReadKeyedInt(Line, "CREATIONTIME", Created) && Lines.Next(Line) &&
               ReadKeyedInt(Line, "MODIFICATIONTIME", Modified) && Lines.Next(Line) &&
               ReadKeyed(Line, "VERSION", version) && Lines.Next(Line) && Line == list;
        return More;
    }

    // Identifier keys with name values up to the next header; item(uid, name) may refuse.
    template <class Item> bool Items(Item&& item)
    {
        while ((More = Lines.Next(Line)) && Line.front() != '[')
            if (Line.size() < 17 || Line[16] != '=' || !IsSavedUID(Line.substr(0, 16)) ||
                !item(StrToUID(Line.substr(0, 16)), Line.substr(17)))
                return false;
        return true;
    }

    // The next line, which must be Key=value.
    bool Keyed(std::string_view key, std::string_view& value)
    {
        return Lines.Next(Line) && ReadKeyed(Line, key, value);
    }
    bool KeyedInt(std::string_view key, std::int32_t& value)
    {
        return Lines.Next(Line) && ReadKeyedInt(Line, key, value);
    }

    // After a section's last key: the next header or the end.
    bool EndSection()
    {
        More = Lines.Next(Line);
        return !More || Line.front() == '[';
    }
};

} // namespace

namespace {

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

// A data file as Save writes it is read in one pass straight into the model
// instead of through an INI document: a large faculty then loads in about the
// time its text takes to read. Any other text (edited by hand, sections moved
// or repeated, damaged) is left with the model as it was, for the general
// reader to take with its own answers and messages; so is a file that Sound,
// when given, finds damaged.
bool TDataBase::ReadSaved(TTextLines& Lines, const std::function<bool()>& Sound, bool Students)
{
    if (Students ? !Faculties.empty() : !Tests.empty())
        return false;
    const std::size_t firstUID = UIDs.size();
    TDateTime& created = Students ? StudentsCreated : TestsCreated;
    TDateTime& modified = Students ? StudentsModified : TestsModified;
    const TDateTime oldCreated = created;
    const TDateTime oldModified = modified;
    try {
        if ((Students ? ReadSavedStudents(Lines) : ReadSavedTests(Lines)) && Lines.Good() && (!Sound || Sound()))
            return true;
    } catch (const ENerrikError&) {
    } catch (const EDBException&) {
    }
    for (std::size_t i = firstUID; i < UIDs.size(); ++i) {
        Registered.erase(UIDs[i]);
        Index.erase(UIDs[i]);
    }
    UIDs.resize(firstUID);
    created = oldCreated;
    modified = oldModified;
    if (Students)
        Faculties.clear();
    else
        Tests.clear();
    return false;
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

bool TDataBase::ReadSavedStudents(TTextLines& Lines)
{
    TSavedText text(Lines);
    if (!text.Start("[FACULTIES]"))
        return false;
    std::size_t listed = 0;
    const auto listing = [&](TUID uid) {
        if (!Registered.insert(uid).second)
            return false;
        UIDs.push_back(uid);
        ++listed;
        return true;
    };
    if (!text.Items([&](TUID uid, std::string_view name) {
            if (!listing(uid))
                return false;
            Faculties.push_back(TDBFaculty{uid, std::string(name), {}});
            Index[uid] = {std::int32_t(Faculties.size() - 1), -1, -1, -1};
            return true;
        }))
        return false;

    // Each item's section once, in any order after its own listing.
    std::unordered_set<TUID> seen;
    seen.reserve(listed * 2);
    std::vector<std::string_view> items;
    TKeyBuffer key;
    std::string_view value;
    while (text.More) {
        TUID uid = 0;
        if (!ReadSectionUID(text.Line, uid) || !seen.insert(uid).second)
            return false;
        const auto at = Index.find(uid);
        if (at == Index.end() || at->second.Test >= 0)
            return false;
        const TLocation where = at->second;
        auto& faculty = Faculties[std::size_t(where.Faculty)];
        if (where.Group < 0) {
            if (!text.Items([&](TUID item, std::string_view name) {
                    if (!listing(item))
                        return false;
                    faculty.Groups.push_back(TDBGroup{item, std::string(name), {}});
                    Index[item] = {where.Faculty, std::int32_t(faculty.Groups.size() - 1), -1, -1};
                    return true;
                }))
                return false;
            continue;
        }
        auto& group = faculty.Groups[std::size_t(where.Group)];
        if (where.Student < 0) {
            if (!text.Items([&](TUID item, std::string_view name) {
                    if (!listing(item))
                        return false;
                    TDBStudent student;
                    student.UID = item;
                    student.Name = name;
                    group.Students.push_back(std::move(student));
                    Index[item] = {where.Faculty, where.Group, std::int32_t(group.Students.size() - 1), -1};
                    return true;
                }))
                return false;
            continue;
        }
        auto& student = group.Students[std::size_t(where.Student)];
        std::int32_t logs = 0;
        std::int32_t restrictions = 0;
        if (!text.KeyedInt("TESTLOG", logs) || !text.KeyedInt("RESTRICTED", restrictions))
            return false;
        // A count the text cannot hold reserves no more than the text could.
        if (logs > 0)
            student.TestLog.reserve(std::min(std::size_t(logs), Lines.Left() / 6));
        for (std::int32_t k = 0; k < logs; ++k) {
            if (!text.Keyed(NumberedKey("TL", k, key), value))
                return false;
            student.TestLog.push_back(ReadLogEntry(value, items));
        }
        for (std::int32_t k = 0; k < restrictions; ++k) {
            if (!text.Keyed(NumberedKey("R", k, key), value))
                return false;
            student.Restricted.push_back(ReadRestriction(value, items));
        }
        UpdateStatistics(where.Faculty, where.Group, where.Student);
        if (!text.EndSection())
            return false;
    }
    // Every item listed had its section.
    if (seen.size() != listed)
        return false;
    // Registered in the general reader's order: faculties, groups, students.
    UIDs.resize(UIDs.size() - listed);
    for (const auto& faculty : Faculties)
        UIDs.push_back(faculty.UID);
    for (const auto& faculty : Faculties)
        for (const auto& group : faculty.Groups)
            UIDs.push_back(group.UID);
    for (const auto& faculty : Faculties)
        for (const auto& group : faculty.Groups)
            for (const auto& student : group.Students)
                UIDs.push_back(student.UID);
    StudentsCreated = SecondsToDateTime(text.Created);
    StudentsModified = SecondsToDateTime(text.Modified);
    return true;
}

bool TDataBase::ReadSavedTests(TTextLines& Lines)
{
    TSavedText text(Lines);
    if (!text.Start("[TESTS]"))
        return false;
    if (!text.Items([&](TUID uid, std::string_view name) {
            if (!Registered.insert(uid).second)
                return false;
            UIDs.push_back(uid);
            TDBTest test;
            test.UID = uid;
            test.Name = name;
            Tests.push_back(std::move(test));
            Index[uid] = {-1, -1, -1, std::int32_t(Tests.size() - 1)};
            return true;
        }))
        return false;

    std::vector<bool> seen(Tests.size());
    std::size_t read = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string_view> prices;
    TKeyBuffer key;
    std::string_view value;
    while (text.More) {
        TUID uid = 0;
        if (!ReadSectionUID(text.Line, uid))
            return false;
        const auto at = Index.find(uid);
        if (at == Index.end() || at->second.Test < 0 || seen[std::size_t(at->second.Test)])
            return false;
        const std::int32_t position = at->second.Test;
        seen[std::size_t(position)] = true;
        ++read;
        auto& test = Tests[std::size_t(position)];
        std::string_view description;
        std::string_view format;
        std::int32_t variants = 0;
        std::int32_t tasks = 0;
        if (!text.Keyed("DESCRIPTION", description) || !text.KeyedInt("TIME", test.Time) ||
            !text.KeyedInt("VARIANTS", variants) || !text.KeyedInt("EXERCISES", tasks) ||
            !text.Keyed("EGFORMAT", format) || variants < 0 || variants > kMaxVariants || tasks < 0 ||
            tasks > kMaxTasks)
            return false;
        test.Description = description;
        test.EGFormat = format;
        bool have = Lines.Next(text.Line);
        if (have && ReadKeyed(text.Line, "EPRICES", value)) {
            if (!value.empty()) {
                SplitList(value, prices);
                for (std::int32_t m = 0; m < tasks; ++m)
                    test.EPrices.push_back(ItemToFloat(ItemAt(prices, std::size_t(m))));
            }
            have = Lines.Next(text.Line);
        }
        test.Variants.reserve(std::size_t(variants));
        for (std::int32_t v = 0; v < variants; ++v) {
            TDBVariant variant;
            variant.reserve(std::size_t(tasks));
            for (std::int32_t t = 0; t < tasks; ++t) {
                if (!have || !ReadKeyed(text.Line, TaskKey(v, t, key), value) || value.size() < 2 ||
                    !HexToBytes(value, bytes))
                    return false;
                TDBExercise slot;
                slot.TypeId = bytes[0];
                slot.Data.Data.assign(bytes.begin() + 1, bytes.end());
                variant.push_back(std::move(slot));
                have = Lines.Next(text.Line);
            }
            test.Variants.push_back(std::move(variant));
        }
        text.More = have;
        if (have && text.Line.front() != '[')
            return false;
        NormalizeTest(position);
    }
    // Every test listed had its section.
    if (read != Tests.size())
        return false;
    TestsCreated = SecondsToDateTime(text.Created);
    TestsModified = SecondsToDateTime(text.Modified);
    return true;
}

void TDataBase::ParseStudents(std::string Text, std::string_view FileName)
{
    TIniFile ini;
    if (!ini.LoadFromOwnedBuffer(std::move(Text)))
        RaiseFileData(FileName);
    StudentsCreated = SecondsToDateTime(ini.ReadInteger("Information", "CreationTime"));
    StudentsModified = SecondsToDateTime(ini.ReadInteger("Information", "ModificationTime"));
    // Nearly every item has a section of its own.
    const std::size_t expected = Registered.size() + std::size_t(ini.SectionCount());
    Registered.reserve(expected);
    Index.reserve(expected);
    UIDs.reserve(expected);

    // Reads the items named in one section: identifier keys, name values.
    const auto readItems = [&](std::string_view section, auto&& append) {
        const std::int32_t s = ini.SectionIndex(section);
        if (s < 0)
            RaiseFileData(FileName);
        const std::int32_t count = ini.KeysIn(s);
        for (std::int32_t k = 0; k < count; ++k) {
            const TUID uid = StrToUID(ini.KeyNameIn(s, k));
            RegisterUID(uid);
            append(uid, ini.ValueIn(s, k), count);
        }
    };
    readItems("FACULTIES", [&](TUID uid, std::string_view name, std::int32_t count) {
        Faculties.reserve(std::size_t(count));
        Faculties.push_back(TDBFaculty{uid, std::string(name), {}});
        Index[uid] = {std::int32_t(Faculties.size() - 1), -1, -1, -1};
    });
    TKeyBuffer sectionName;
    for (std::size_t f = 0; f < Faculties.size(); ++f)
        readItems(UIDText(Faculties[f].UID, sectionName), [&](TUID uid, std::string_view name, std::int32_t count) {
            auto& groups = Faculties[f].Groups;
            groups.reserve(std::size_t(count));
            groups.push_back(TDBGroup{uid, std::string(name), {}});
            Index[uid] = {std::int32_t(f), std::int32_t(groups.size() - 1), -1, -1};
        });
    for (std::size_t f = 0; f < Faculties.size(); ++f)
        for (std::size_t g = 0; g < Faculties[f].Groups.size(); ++g)
            readItems(UIDText(Faculties[f].Groups[g].UID, sectionName),
                      [&](TUID uid, std::string_view name, std::int32_t count) {
                          auto& students = Faculties[f].Groups[g].Students;
                          students.reserve(std::size_t(count));
                          TDBStudent student;
                          student.UID = uid;
                          student.Name = name;
                          students.push_back(std::move(student));
                          Index[uid] = {std::int32_t(f), std::int32_t(g), std::int32_t(students.size() - 1), -1};
                      });

    // A student's section as saved: TESTLOG, RESTRICTED, the TL keys, the R
    // keys; the positions are tried first and any other order still reads.
    std::vector<std::string_view> items;
    TKeyBuffer key;
    for (std::size_t f = 0; f < Faculties.size(); ++f)
        for (std::size_t g = 0; g < Faculties[f].Groups.size(); ++g)
            for (std::size_t s = 0; s < Faculties[f].Groups[g].Students.size(); ++s) {
                auto& student = Faculties[f].Groups[g].Students[s];
                const std::int32_t section = ini.SectionIndex(UIDText(student.UID, sectionName));
                const std::int32_t logs = ini.ReadIntegerIn(section, "TESTLOG", 0);
                if (logs > 0)
                    student.TestLog.reserve(std::size_t(std::min(logs, ini.KeysIn(section))));
                for (std::int32_t k = 0; k < logs; ++k)
                    student.TestLog.push_back(
                        ReadLogEntry(ini.ReadStringIn(section, NumberedKey("TL", k, key), 2 + k), items));
                const std::int32_t restrictions = ini.ReadIntegerIn(section, "RESTRICTED", 1);
                const std::int32_t first = 2 + std::max(logs, 0);
                for (std::int32_t k = 0; k < restrictions; ++k)
                    student.Restricted.push_back(
                        ReadRestriction(ini.ReadStringIn(section, NumberedKey("R", k, key), first + k), items));
                // Once per student gives the same figures as after every entry.
                UpdateStatistics(std::int32_t(f), std::int32_t(g), std::int32_t(s));
            }
}

void TDataBase::ParseTests(std::string Text, std::string_view FileName)
{
    TIniFile ini;
    if (!ini.LoadFromOwnedBuffer(std::move(Text)))
        RaiseFileData(FileName);
    TestsCreated = SecondsToDateTime(ini.ReadInteger("Information", "CreationTime"));
    TestsModified = SecondsToDateTime(ini.ReadInteger("Information", "ModificationTime"));
    const std::int32_t list = ini.SectionIndex("TESTS");
    if (list < 0)
        RaiseFileData(FileName);
    const std::int32_t count = ini.KeysIn(list);
    const std::size_t first = Tests.size();
    Tests.reserve(first + std::size_t(count));
    for (std::int32_t k = 0; k < count; ++k) {
        const TUID uid = StrToUID(ini.KeyNameIn(list, k));
        RegisterUID(uid);
        TDBTest test;
        test.UID = uid;
        test.Name = ini.ValueIn(list, k);
        Tests.push_back(std::move(test));
        Index[uid] = {-1, -1, -1, std::int32_t(Tests.size() - 1)};
    }
    // A test's section as saved: DESCRIPTION, TIME, VARIANTS, EXERCISES,
    // EGFORMAT, EPRICES when there are prices, then the task keys; the
    // positions are tried first and any other order still reads.
    std::vector<std::uint8_t> bytes;
    std::vector<std::string_view> prices;
    TKeyBuffer sectionName;
    TKeyBuffer key;
    for (std::size_t i = first; i < Tests.size(); ++i) {
        auto& test = Tests[i];
        const std::int32_t section = ini.SectionIndex(UIDText(test.UID, sectionName));
        const std::int32_t description = section < 0 ? -1 : ini.FindKeyIn(section, "DESCRIPTION", 0);
        if (description >= 0)
            test.Description = ini.ValueIn(section, description);
        test.Time = ini.ReadIntegerIn(section, "TIME", 1);
        const std::int32_t variants = ini.ReadIntegerIn(section, "VARIANTS", 2);
        const std::int32_t tasks = ini.ReadIntegerIn(section, "EXERCISES", 3);
        // Beyond these the task keys would no longer be unique (E1100).
        if (variants > kMaxVariants || tasks > kMaxTasks)
            RaiseFileData(FileName);
        const std::int32_t format = ini.FindKeyIn(section, "EGFORMAT", 4);
        if (format >= 0)
            test.EGFormat = ini.ValueIn(section, format);
        const std::int32_t priceKey = ini.FindKeyIn(section, "EPRICES", 5);
        if (priceKey >= 0 && !ini.ValueIn(section, priceKey).empty()) {
            SplitList(ini.ValueIn(section, priceKey), prices);
            for (std::int32_t m = 0; m < tasks; ++m)
                test.EPrices.push_back(ItemToFloat(ItemAt(prices, std::size_t(m))));
        }
        const std::int32_t firstTask = priceKey >= 0 ? 6 : 5;
        if (variants > 0)
            test.Variants.reserve(std::size_t(variants));
        for (std::int32_t v = 0; v < variants; ++v) {
            TDBVariant variant;
            if (tasks > 0)
                variant.reserve(std::size_t(tasks));
            for (std::int32_t t = 0; t < tasks; ++t) {
                const std::string_view value = ini.ReadStringIn(section, TaskKey(v, t, key), firstTask + v * tasks + t);
                if (value.size() < 2 || !HexToBytes(value, bytes))
                    RaiseFileItem();
                TDBExercise slot;
                slot.TypeId = bytes[0];
                slot.Data.Data.assign(bytes.begin() + 1, bytes.end());
                variant.push_back(std::move(slot));
            }
            test.Variants.push_back(std::move(variant));
        }
        NormalizeTest(std::int32_t(i));
    }
}

// ---- Files ----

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

// A data file read whole: a text as saved goes the one-pass way, any other
// the general one.
void TDataBase::ReadDataFile(std::string_view FileName, const TDataFileInfo& Info, std::int32_t& FileSize,
                             const std::function<void()>& Decoded)
{
    std::string bytes = ReadDatabaseFile(Folder, FileName);
    FileSize = std::int32_t(bytes.size());
    TDataText text(std::move(bytes), Info, false, FileName);
    if (Decoded)
        Decoded();
    ReadDataText(FileName, Info, std::move(text));
}

// A data file's text decoded unchecked: the text's own CRC, when asked for,
// is taken on the other processor beside the one-pass read, and a failure
// still comes before anything the text says.
void TDataBase::ReadDataText(std::string_view FileName, const TDataFileInfo& Info, TDataText Text)
{
    std::future<bool> checked;
    if (Settings.CheckSum)
        checked = Aside([&Text, crc = Info.DataCrc] { return Text.Sound(crc); });
    std::optional<bool> sound;
    const auto soundText = [&] {
        if (!sound)
            sound = !checked.valid() || checked.get();
        return *sound;
    };
    const bool students = FileName == kStudentsFile;
    TTextLines lines(Text.View());
    if (ReadSaved(lines, soundText, students))
        return;
    if (!soundText())
        TDataText::FailChecksum(FileName);
    if (students)
        ParseStudents(std::move(Text).Take(), FileName);
    else
        ParseTests(std::move(Text).Take(), FileName);
}

void TDataBase::LoadFiles()
{
    try {
        RecoverDatabaseFiles(Folder);
    } catch (const ENerrikError&) {
        Loaded = false;
        throw;
    }
    Status("Загрузка настроек..."_cpv);
    ReadSettingsFile();

    Status("Загрузка данных файла Students.dat..."_cpv);
    const TDataFileInfo students{Settings.StudentsSize, Settings.StudentsFileCrc, Settings.StudentsDataCrc};
    const TDataFileInfo tests{Settings.TestsSize, Settings.TestsFileCrc, Settings.TestsDataCrc};
    // A compressed Tests.dat is read and decoded on the other processor while
    // Students.dat is taken in, once the codec, which serves one thread at a
    // time, is done with Students.dat; its failures still come after those of
    // Students.dat.
    struct TRead {
        std::int32_t Size;
        TDataText Text;
    };
    std::future<TRead> testsRead;
    const auto readTestsAside = [&] {
        if (tests.FileCrc != tests.DataCrc && !testsRead.valid())
            testsRead = Aside([folder = Folder, tests] {
                std::string bytes = ReadDatabaseFile(folder, kTestsFile);
                const auto size = std::int32_t(bytes.size());
                return TRead{size, TDataText(std::move(bytes), tests, false, kTestsFile)};
            });
    };
    // A plain Students.dat does not need the codec at all.
    if (students.FileCrc == students.DataCrc)
        readTestsAside();
    if (!ReadSavedFile(kStudentsFile, students, StudentsFileSize))
        ReadDataFile(kStudentsFile, students, StudentsFileSize, readTestsAside);

    Status("Загрузка данных файла Tests.dat..."_cpv);
    if (testsRead.valid()) {
        TRead read = testsRead.get();
        TestsFileSize = read.Size;
        ReadDataText(kTestsFile, tests, std::move(read.Text));
    } else if (!ReadSavedFile(kTestsFile, tests, TestsFileSize)) {
        ReadDataFile(kTestsFile, tests, TestsFileSize);
    }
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

void TDataBase::SaveFiles(int Parts)
{
    RecoverDatabaseFiles(Folder);
    PurgeRestrictions();
    if (Parts & (SaveStudents | SaveTests))
        Parts |= SaveSettings;
    TDBSettings settings = Settings;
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

bool TDataBase::ParseEGFormat(std::int32_t TestIndex, std::string_view Text, TDBEGroups& Groups) const
{
    return nerrik::ParseEGFormat(Text, TestTaskCount(Tests.at(std::size_t(TestIndex))), Groups);
}

} // namespace nerrik

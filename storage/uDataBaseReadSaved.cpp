// The one-pass reader of the data files as Save writes them.

#include "base/uErrors.h"
#include "base/uUtils.h"
#include "storage/uDataBase.h"
#include "storage/uDataBaseText.h"

#include <algorithm>
#include <unordered_set>

namespace nerrik {

using namespace DBText;

namespace {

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

// A data file as Save writes it is read in one pass straight into the model
// instead of through an INI document: a large faculty then loads in about the
// time its text takes to read. Any other text (edited by hand, sections moved
// or repeated, damaged) is left with the model as it was, for the general
// reader to take with its own answers and messages; so is a file that Sound,
// when given, finds damaged.
bool TDataBase::ReadSaved(TTextLines& Lines, const std::function<bool()>& Sound, bool Students)
{
    if (Students ? !FacultyList.empty() : !TestList.empty())
        return false;
    const std::size_t firstUID = RegisteredOrder.size();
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
    for (std::size_t i = firstUID; i < RegisteredOrder.size(); ++i) {
        Registered.erase(RegisteredOrder[i]);
        Index.erase(RegisteredOrder[i]);
    }
    RegisteredOrder.resize(firstUID);
    created = oldCreated;
    modified = oldModified;
    if (Students)
        FacultyList.clear();
    else
        TestList.clear();
    return false;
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
        RegisteredOrder.push_back(uid);
        ++listed;
        return true;
    };
    if (!text.Items([&](TUID uid, std::string_view name) {
            if (!listing(uid))
                return false;
            FacultyList.push_back(TDBFaculty{uid, std::string(name), {}});
            Index[uid] = {std::int32_t(FacultyList.size() - 1), -1, -1, -1};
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
        auto& faculty = FacultyList[std::size_t(where.Faculty)];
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
    RegisteredOrder.resize(RegisteredOrder.size() - listed);
    for (const auto& faculty : FacultyList)
        RegisteredOrder.push_back(faculty.UID);
    for (const auto& faculty : FacultyList)
        for (const auto& group : faculty.Groups)
            RegisteredOrder.push_back(group.UID);
    for (const auto& faculty : FacultyList)
        for (const auto& group : faculty.Groups)
            for (const auto& student : group.Students)
                RegisteredOrder.push_back(student.UID);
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
            RegisteredOrder.push_back(uid);
            TDBTest test;
            test.UID = uid;
            test.Name = name;
            TestList.push_back(std::move(test));
            Index[uid] = {-1, -1, -1, std::int32_t(TestList.size() - 1)};
            return true;
        }))
        return false;

    std::vector<bool> seen(TestList.size());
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
        auto& test = TestList[std::size_t(position)];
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
    if (read != TestList.size())
        return false;
    TestsCreated = SecondsToDateTime(text.Created);
    TestsModified = SecondsToDateTime(text.Modified);
    return true;
}

} // namespace nerrik

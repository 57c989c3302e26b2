// The texts of the two data files as Save writes them.

#include "base/uText.h"
#include "storage/uDataBase.h"
#include "storage/uDataBaseText.h"
#include "storage/uIniFile.h"

#include <algorithm>

namespace nerrik {

using namespace DBText;

namespace {

constexpr std::int32_t kVersion = 130;

// The locale's case-sensitive order of names; equal names keep their order.
template <class Item> std::vector<const Item*> SortedByName(const std::vector<Item>& items)
{
    // The pointers refer into items, so the list must not change or go away while the result is in
    // use.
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
    // Only the low eight bits of the type are stored. Type 5 with the data bytes 0A and FF becomes
    // "050AFF".
    const auto type = std::uint8_t(slot.TypeId & 0xFF);
    out.assign(BytesToHex(&type, 1));
    out.append(BytesToHex(slot.Data.Data.data(), slot.Data.Data.size()));
}

// The header section both data files begin with.
void WriteInformation(TIniFile& ini, TDateTime created, TDateTime modified)
{
    ini.WriteInteger("Information", "CreationTime", DateTimeToSeconds(created));
    ini.WriteInteger("Information", "ModificationTime", DateTimeToSeconds(modified));
    ini.WriteInteger("Information", "Version", kVersion);
}

} // namespace

// Collects the sections in a local TIniFile and turns them into text at the end. Faculties, groups
// and students are named in sections headed by their parent's list or identifier, and each student
// then gets a section for log and restrictions. Names are sorted within a section, while the
// sections themselves follow the order in memory.
std::string TDataBase::StudentsText() const
{
    TIniFile ini;
    WriteInformation(ini, StudentsCreated, StudentsModified);
    // Asked for before the loop, so the section is requested even when there are no faculties. The
    // group and student lists do the same.
    ini.AddSection("Faculties");
    for (const auto* faculty : SortedByName(FacultyList))
        ini.WriteString("Faculties", UIDToStr(faculty->UID), StoredText(faculty->Name));
    for (const auto& faculty : FacultyList) {
        const std::string section = UIDToStr(faculty.UID);
        ini.AddSection(section);
        for (const auto* group : SortedByName(faculty.Groups))
            ini.WriteString(section, UIDToStr(group->UID), StoredText(group->Name));
    }
    // A second pass, so the sections listing students come after those of all the faculties.
    for (const auto& faculty : FacultyList)
        for (const auto& group : faculty.Groups) {
            const std::string section = UIDToStr(group.UID);
            ini.AddSection(section);
            for (const auto* student : SortedByName(group.Students))
                ini.WriteString(section, UIDToStr(student->UID), StoredText(student->Name));
        }
    // Three buffers are needed because their views are in use together: section must survive a
    // student's whole log while uid and key are rewritten for each entry.
    TKeyBuffer sectionName;
    TKeyBuffer uid;
    TKeyBuffer key;
    std::string value;
    for (const auto& faculty : FacultyList)
        for (const auto& group : faculty.Groups)
            for (const auto& student : group.Students) {
                const std::string_view section = UIDText(student.UID, sectionName);
                // The counts go before the entries, whose keys are numbered from 0: two attempts
                // give TestLog 2 with TL0 and TL1.
                ini.WriteInteger(section, "TestLog", std::int32_t(student.TestLog.size()));
                ini.WriteInteger(section, "Restricted", std::int32_t(student.Restricted.size()));
                for (std::size_t k = 0; k < student.TestLog.size(); ++k) {
                    const auto& entry = student.TestLog[k];
                    // The order of fields here must match ReadLogEntry, which takes them by
                    // position. If the form changes, ScanLogEntry stops matching and entries take
                    // the slower general path.
                    value.assign(UIDText(entry.TestUID, uid));
                    value += ',';
                    AppendInt(value, entry.Variant);
                    value += ',';
                    AppendInt(value, DateTimeToSeconds(entry.StartTime));
                    value += ',';
                    AppendInt(value, entry.Duration);
                    value += ',';
                    AppendFloat(value, entry.Grade);
                    // Only the first pair is preceded by ';'. The pairs 1,3 and 2,5 are written as
                    // ";1,3,2,5", and an attempt without unsolved tasks ends after the grade,
                    // since ScanLogEntry refuses a bare ';'.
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
                    // Numbers come out in ascending order: a set holding 0 and 3 adds ",0,3" after
                    // the identifier. An empty set leaves the identifier alone.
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

// Lists the tests sorted by name, then writes one section per test in memory order, with its
// settings before its task slots.
std::string TDataBase::TestsText() const
{
    TIniFile ini;
    WriteInformation(ini, TestsCreated, TestsModified);
    ini.AddSection("Tests");
    for (const auto* test : SortedByName(TestList))
        ini.WriteString("Tests", UIDToStr(test->UID), StoredText(test->Name));
    TKeyBuffer sectionName;
    TKeyBuffer key;
    std::string value;
    for (const auto& test : TestList) {
        const std::string_view section = UIDText(test.UID, sectionName);
        ini.WriteString(section, "Description", StoredText(test.Description));
        ini.WriteInteger(section, "Time", test.Time);
        ini.WriteInteger(section, "Variants", std::int32_t(test.Variants.size()));
        // The task count is taken from the first variant alone; the empty check keeps Variants[0]
        // from being read when there is none.
        ini.WriteInteger(section, "Exercises", test.Variants.empty() ? 0 : std::int32_t(test.Variants[0].size()));
        ini.WriteString(section, "EGFormat", StoredText(test.EGFormat));
        // Without prices the key is left out rather than written empty. Prices of 1 and 2.5 are
        // stored as "1.0000,2.5000".
        if (!test.EPrices.empty()) {
            value.clear();
            for (std::size_t m = 0; m < test.EPrices.size(); ++m) {
                if (m > 0)
                    value += ',';
                AppendFloat(value, test.EPrices[m]);
            }
            ini.WriteString(section, "EPrices", value);
        }
        // Keys use positions from 0: variant 2, task 5 is "E205" and variant 0, task 12 is "E012".
        // Empty slots are written too, as "00".
        for (std::size_t v = 0; v < test.Variants.size(); ++v)
            for (std::size_t t = 0; t < test.Variants[v].size(); ++t) {
                // SlotText replaces the whole of value, so nothing from the prices or the previous
                // slot remains.
                SlotText(test.Variants[v][t], value);
                ini.WriteString(section, TaskKey(std::int32_t(v), std::int32_t(t), key), value);
            }
    }
    std::string text;
    ini.SaveToBuffer(text);
    return text;
}

} // namespace nerrik

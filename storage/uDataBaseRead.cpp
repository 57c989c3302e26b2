// The general reader of the data files: the text parsed as an INI document,
// whatever its layout, with the messages of every failure.

#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "storage/uDataBaseText.h"
#include "storage/uIniFile.h"

#include <algorithm>

namespace nerrik {

using namespace DBText;

namespace {

// Shared by both parsers for a text the INI reader refuses, a listing section that is missing and
// test counts beyond the limits. The message names the file but not the spot.
[[noreturn]] void RaiseFileData(std::string_view fileName)
{
    throw ENerrikError("Ошибка данных в файле "_cp + std::string(fileName));
}

} // namespace

// Works level by level, since each level's section names are the identifiers listed one level up:
// FACULTIES gives faculties, a faculty's section its groups, a group's section its students.
// Student sections come last, once every student has a place in the model. Nothing is rolled back
// here on a throw; Load sets Loaded again after both data files have been read, so a half-filled
// model stays unsaved.
void TDataBase::ParseStudents(std::string Text, std::string_view FileName)
{
    TIniFile ini;
    if (!ini.LoadFromOwnedBuffer(std::move(Text)))
        RaiseFileData(FileName);
    StudentsCreated = SecondsToDateTime(ini.ReadInteger("Information", "CreationTime"));
    StudentsModified = SecondsToDateTime(ini.ReadInteger("Information", "ModificationTime"));
    // Nearly every item has a section of its own.
    const std::size_t expected = Registered.size() + std::size_t(ini.SectionCount());
    // An estimate that may run a little high: 1 faculty, 2 groups and 30 students make 33 items
    // but 35 sections, as Information and FACULTIES count too.
    Registered.reserve(expected);
    Index.reserve(expected);
    RegisteredOrder.reserve(expected);

    // Reads the items named in one section: identifier keys, name values.
    const auto readItems = [&](std::string_view section, auto&& append) {
        const std::int32_t s = ini.SectionIndex(section);
        // A missing section is an error, while one with no keys passes and lists nothing. A
        // faculty without groups therefore still needs its own header.
        if (s < 0)
            RaiseFileData(FileName);
        const std::int32_t count = ini.KeysIn(s);
        for (std::int32_t k = 0; k < count; ++k) {
            const TUID uid = StrToUID(ini.KeyNameIn(s, k));
            // Registering while walking the levels gives the order faculties, groups, students,
            // which the one-pass reader rebuilds at its end to match.
            RegisterUID(uid);
            append(uid, ini.ValueIn(s, k), count);
        }
    };
    readItems("FACULTIES", [&](TUID uid, std::string_view name, std::int32_t count) {
        // Called for each item with the same count; after the first call the capacity is there and
        // the rest do nothing.
        FacultyList.reserve(std::size_t(count));
        FacultyList.push_back(TDBFaculty{uid, std::string(name), {}});
        // The four positions are faculty, group, student and test, with -1 where a level does not
        // apply. The third student in the second group of the first faculty gets {0, 1, 2, -1}.
        Index[uid] = {std::int32_t(FacultyList.size() - 1), -1, -1, -1};
    });
    TKeyBuffer sectionName;
    for (std::size_t f = 0; f < FacultyList.size(); ++f)
        readItems(UIDText(FacultyList[f].UID, sectionName), [&](TUID uid, std::string_view name, std::int32_t count) {
            auto& groups = FacultyList[f].Groups;
            groups.reserve(std::size_t(count));
            groups.push_back(TDBGroup{uid, std::string(name), {}});
            Index[uid] = {std::int32_t(f), std::int32_t(groups.size() - 1), -1, -1};
        });
    for (std::size_t f = 0; f < FacultyList.size(); ++f)
        for (std::size_t g = 0; g < FacultyList[f].Groups.size(); ++g)
            readItems(UIDText(FacultyList[f].Groups[g].UID, sectionName),
                      [&](TUID uid, std::string_view name, std::int32_t count) {
                          auto& students = FacultyList[f].Groups[g].Students;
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
    for (std::size_t f = 0; f < FacultyList.size(); ++f)
        for (std::size_t g = 0; g < FacultyList[f].Groups.size(); ++g)
            for (std::size_t s = 0; s < FacultyList[f].Groups[g].Students.size(); ++s) {
                auto& student = FacultyList[f].Groups[g].Students[s];
                const std::int32_t section = ini.SectionIndex(UIDText(student.UID, sectionName));
                // The last argument is the position tried first, 0 for TESTLOG and 1 for
                // RESTRICTED, so the log entries start at 2.
                const std::int32_t logs = ini.ReadIntegerIn(section, "TESTLOG", 0);
                // The count comes from the text, so the section's real number of keys caps the
                // reservation: a claimed 1000000 in a section of 10 keys reserves 10.
                if (logs > 0)
                    student.TestLog.reserve(std::size_t(std::min(logs, ini.KeysIn(section))));
                for (std::int32_t k = 0; k < logs; ++k)
                    student.TestLog.push_back(
                        ReadLogEntry(ini.ReadStringIn(section, NumberedKey("TL", k, key), 2 + k), items));
                const std::int32_t restrictions = ini.ReadIntegerIn(section, "RESTRICTED", 1);
                // With 3 log entries at positions 2 to 4, the restrictions start at 5. A negative
                // count reads no entries and must not pull this position below 2.
                const std::int32_t first = 2 + std::max(logs, 0);
                for (std::int32_t k = 0; k < restrictions; ++k)
                    student.Restricted.push_back(
                        ReadRestriction(ini.ReadStringIn(section, NumberedKey("R", k, key), first + k), items));
                // Once per student gives the same figures as after every entry.
                UpdateStatistics(std::int32_t(f), std::int32_t(g), std::int32_t(s));
            }
}

// Takes the whole TESTS list first, then each test's own section, so a test's index is settled
// before its contents are read.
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
    // Tests already in the list stay untouched: with 2 present and 5 listed, the second loop runs
    // over indexes 2 to 6.
    const std::size_t first = TestList.size();
    TestList.reserve(first + std::size_t(count));
    for (std::int32_t k = 0; k < count; ++k) {
        const TUID uid = StrToUID(ini.KeyNameIn(list, k));
        RegisterUID(uid);
        TDBTest test;
        test.UID = uid;
        test.Name = ini.ValueIn(list, k);
        TestList.push_back(std::move(test));
        Index[uid] = {-1, -1, -1, std::int32_t(TestList.size() - 1)};
    }
    // A test's section as saved: DESCRIPTION, TIME, VARIANTS, EXERCISES,
    // EGFORMAT, EPRICES when there are prices, then the task keys; the
    // positions are tried first and any other order still reads.
    std::vector<std::uint8_t> bytes;
    std::vector<std::string_view> prices;
    TKeyBuffer sectionName;
    TKeyBuffer key;
    for (std::size_t i = first; i < TestList.size(); ++i) {
        auto& test = TestList[i];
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
        // An empty EPRICES adds no prices. Otherwise the loop adds one price per task, however
        // many the list holds.
        if (priceKey >= 0 && !ini.ValueIn(section, priceKey).empty()) {
            SplitList(ini.ValueIn(section, priceKey), prices);
            for (std::int32_t m = 0; m < tasks; ++m)
                test.EPrices.push_back(ItemToFloat(ItemAt(prices, std::size_t(m))));
        }
        // Depends on the key being present, not on its value, because an empty EPRICES still takes
        // position 5.
        const std::int32_t firstTask = priceKey >= 0 ? 6 : 5;
        // A negative count cast to size_t would be a huge reservation and throw; skipped here, it
        // simply yields a test without variants.
        if (variants > 0)
            test.Variants.reserve(std::size_t(variants));
        for (std::int32_t v = 0; v < variants; ++v) {
            TDBVariant variant;
            if (tasks > 0)
                variant.reserve(std::size_t(tasks));
            for (std::int32_t t = 0; t < tasks; ++t) {
                // Tasks lie variant after variant. With prices, 4 tasks per variant, v = 1 and t =
                // 2, the position is 6 + 1 * 4 + 2 = 12.
                const std::string_view value = ini.ReadStringIn(section, TaskKey(v, t, key), firstTask + v * tasks + t);
                // At least one byte is needed, since bytes[0] is read below.
                if (value.size() < 2 || !HexToBytes(value, bytes))
                    RaiseFileItem();
                TDBExercise slot;
                // The first byte is the type and the rest the data: "0A1B2C" gives type 10 with
                // bytes 1B 2C, and "05" gives type 5 with no data.
                slot.TypeId = bytes[0];
                slot.Data.Data.assign(bytes.begin() + 1, bytes.end());
                variant.push_back(std::move(slot));
            }
            test.Variants.push_back(std::move(variant));
        }
        // Runs once the test has all its variants and prices, at the same point as in the one-pass
        // reader.
        NormalizeTest(std::int32_t(i));
    }
}

} // namespace nerrik

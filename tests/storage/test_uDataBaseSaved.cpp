// Data files as Save writes them are read in one pass; every other text goes
// to the general INI reader. Both ways must give the same database, or the
// same failure.

#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/uCRC32.h"
#include "storage/uDataBase.h"
#include "storage/uDataFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

using namespace nerrik;
namespace fs = std::filesystem;

namespace {

// TIniFile's rules, written plainly: a final lone CR dropped, lines split at
// CR LF, empty lines skipped.
std::vector<std::string> ReferenceLines(std::string text)
{
    // One CR goes, not a run of them: "a\r\r" becomes the single line "a\r". A text ending in CR
    // LF ends in LF, so it is untouched here.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The bound includes the size itself, so an empty text, or one ending in CR LF, takes a last
    // round that finds nothing and adds nothing.
    while (start <= text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        // After the last line end is the text's size, so start lands two past it and the loop
        // stops.
        start = end + 2;
    }
    return lines;
}

// Copies every view into a string of its own before asking for the next line, so the result does
// not depend on how long a view stays valid.
std::vector<std::string> Collect(TTextLines& lines)
{
    std::vector<std::string> out;
    std::string_view line;
    while (lines.Next(line))
        out.emplace_back(line);
    return out;
}

TEST(TextLines, AFileReadInPiecesGivesTheLinesOfItsText)
{
    const fs::path dir = fs::temp_directory_path() / ("nerrik_lines_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A CR or LF alone does not end a line: "a\rb\r\nc\nd\r\n" gives "a\rb" and "c\nd", and
    // "\r\r\n\n" gives "\r" and "\n". The last text has a line of 5000 bytes, longer than the
    // largest piece used below, so it has to be put together from several reads.
    const std::string texts[] = {"",
                                 "a",
                                 "a\r\n",
                                 "ab\r\ncd",
                                 "\r\n\r\na\r\n\r\n",
                                 "a\rb\r\nc\nd\r\n",
                                 "a\r",
                                 "a\r\r",
                                 "a\r\n\r",
                                 "\r",
                                 "\r\r\n\n",
                                 std::string(5000, 'x') + "\r\nshort\r\n" + std::string(3000, 'y')};
    for (const auto& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text.substr(0, 20)));
        const auto expected = ReferenceLines(text);
        TTextLines whole(text);
        EXPECT_EQ(Collect(whole), expected);
        // The unnamed stream is destroyed at the end of the statement, so the file is complete and
        // closed before it is read.
        std::ofstream(dir / "Text.dat", std::ios::binary | std::ios::trunc) << text;
        // With pieces of one byte every CR LF is split between two reads; 4096 takes the short
        // texts whole.
        for (const std::size_t piece : {1, 2, 3, 7, 4096}) {
            SCOPED_TRACE(piece);
            TTextLines file(dir.string() + "/", "Text.dat", piece);
            EXPECT_EQ(Collect(file), expected);
            EXPECT_TRUE(file.Good());
            EXPECT_EQ(file.Left(), 0u);
            EXPECT_EQ(file.FileSize(), text.size());
            // The CRC covers the bytes of the file as they are, including the line breaks, empty
            // lines and final CR that never show up in the lines.
            EXPECT_EQ(file.Crc(), Crc32Update(0, text.data(), std::uint32_t(text.size())));
        }
    }
    // A file that cannot be opened does not raise here: it gives no line, and Good() is what tells
    // it from an empty file.
    TTextLines missing(dir.string() + "/", "Missing.dat");
    std::string_view line;
    EXPECT_FALSE(missing.Next(line));
    EXPECT_FALSE(missing.Good());
    fs::remove_all(dir);
}

// What a call raises, or "" when it returns.
std::string Raised(const std::function<void()>& call)
{
    // The two exception types are caught separately; one of another type passes through to the
    // test instead of becoming a message.
    try {
        call();
    } catch (const ENerrikError& e) {
        return e.what();
    } catch (const EDBException& e) {
        return e.what();
    }
    return {};
}

// A compressed file is taken in while it is decoded, in pieces whose ends fall
// inside lines; the lines are those of the whole text, and a decoding that
// fails ends them unsound, its failure kept for Text().
TEST(TextLines, ADecodingTextGivesTheLinesOfItsTextAsTheyCome)
{
    const fs::path dir = fs::temp_directory_path() / ("nerrik_decoding_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string folder = dir.string() + "/";
    std::mt19937 random(7);
    std::string large;
    // The text ends up between 700000 and 700300 bytes, which is more than five pieces of 131072
    // bytes, so piece ends fall at many places within lines.
    while (large.size() < 700000) {
        large += std::string(random() % 300, char('a' + random() % 26));
        // About one run in eight is followed by a lone CR, which joins it to the next run in one
        // line.
        large += random() % 8 == 0 ? "\r" : "\r\n";
    }
    // Writes the text compressed and returns the sizes and checksums recorded for it, which the
    // decoding is then given; the cases further down falsify this record rather than the file's
    // bytes.
    const auto store = [&](const std::string& text) {
        TDataFileInfo info;
        std::ofstream(dir / "Text.dat", std::ios::binary | std::ios::trunc)
            << EncodeDataFile(std::string_view(text), true, 128, info, "Text.dat");
        return info;
    };
    // The decoding waits before each piece, so that the reader, far faster,
    // takes every piece apart.
    std::vector<std::int32_t> pieces;
    const auto slowly = [&](std::int32_t end) {
        pieces.push_back(end);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    };
    for (const std::string& text : {std::string("a\r\n\r\nb\r"), large}) {
        const TDataFileInfo info = store(text);
        // The hook adds to the same list for both texts, so the count must start again.
        pieces.clear();
        TDecodingText decoding(folder, info, "Text.dat", slowly);
        TTextLines lines(decoding);
        EXPECT_EQ(Collect(lines), ReferenceLines(text));
        EXPECT_TRUE(lines.Good());
        EXPECT_EQ(lines.Left(), 0u);
        EXPECT_EQ(lines.Crc(), info.DataCrc);
        EXPECT_EQ(decoding.Text(), text);
        // This is the size of the compressed file on disk, not that of the decoded text.
        EXPECT_EQ(std::uintmax_t(decoding.FileSize()), fs::file_size(dir / "Text.dat"));
        // The hook runs once for each piece begun: 7 bytes give 0 + 1 = 1 call, the large text 5 +
        // 1 = 6.
        EXPECT_EQ(pieces.size(), text.size() / (1 << 17) + 1);
    }

    struct Case {
        const char* what;
        std::function<void(TDataFileInfo&)> damage;
        std::string message;
        bool linesGiven; // the text's lines come before the failure
    };
    // A wrong recorded length shows only at the end of the decoding, when the lines have been
    // given out. A wrong file checksum or an absent file is noticed before the first line.
    const Case cases[] = {
        {"one byte more recorded", [](TDataFileInfo& info) { ++info.Size; },
         "Ошибка при вызове метода библиотеки сжатия (код ошибки 10)"_cp, true},
        {"file CRC wrong", [](TDataFileInfo& info) { info.FileCrc ^= 1; }, "Ошибка контрольной суммы файла Text.dat"_cp,
         false},
        {"no file", [&](TDataFileInfo&) { fs::remove(dir / "Text.dat"); }, "Ошибка доступа к файлу Text.dat"_cp, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored anew for each case, so that no case depends on what an earlier one did to the
        // file or its record.
        TDataFileInfo info = store(large);
        c.damage(info);
        TDecodingText decoding(folder, info, "Text.dat");
        TTextLines lines(decoding);
        // The lines must be drained first: Good() is asked about a finished reading, and Text()
        // then raises the kept failure.
        const auto given = Collect(lines);
        EXPECT_FALSE(lines.Good());
        EXPECT_EQ(given.size(), c.linesGiven ? ReferenceLines(large).size() : 0u);
        EXPECT_EQ(Raised([&] { decoding.Text(); }), c.message);
    }
    fs::remove_all(dir);
}

// A database with every kind of record, and items added after others so that
// the sections of the files follow another order than their listings.
TDataBase Filled()
{
    TDataBase db("");
    // Added first though its name sorts last, so creation order and alphabetical order differ; the
    // groups and students below do the same.
    const TUID late = db.AddFaculty("Я"_cp);
    const TUID early = db.AddFaculty("А"_cp);
    const TUID g1 = db.AddItem("группа 2"_cp, late);
    const TUID g2 = db.AddItem("Группа 1"_cp, late);
    // A group without students, as the test without variants below, covers a record that has
    // nothing under it.
    db.AddItem("пусто"_cp, early);
    const TUID t1 = db.AddTest("Машины Тьюринга"_cp);
    const TUID t2 = db.AddTest("Алгоритмы"_cp);
    db.AddTest("Без вариантов"_cp);
    db.SetTestInfo("Описание"_cp, 1200, t1);
    // The bytes name their variant and task, so two exercises exchanged by a reader would change
    // the saved text.
    for (int v = 0; v < 2; ++v)
        for (int t = 0; t < 3; ++t) {
            TDBExercise task;
            task.TypeId = t + 1;
            task.Data.Data = {std::uint8_t(v), std::uint8_t(t), 0xFF};
            db.SetExercise(v, t, task, t1);
        }
    TDBExercise one;
    one.TypeId = 2;
    one.Data.Data = {0x10};
    // Set at 1, 1 alone, so this test has places before it that were never filled.
    db.SetExercise(1, 1, one, t2);
    db.SetGrading("1-3:2", {1.0, 0.5, 1.25}, t1);
    const TUID students[] = {db.AddItem("Яковлев"_cp, g1), db.AddItem("Абрамов"_cp, g1), db.AddItem("Борисов"_cp, g2)};
    // Entries differ in every field that can vary. For e = 3 the unsolved list is {1,1}, {2,2},
    // {1,3}, the duration 180, the grade 3.25, and it goes to t1 and the second student. The third
    // student keeps an empty log.
    for (int e = 0; e < 6; ++e) {
        TDBUsExercises unsolved;
        for (int k = 0; k < e; ++k)
            unsolved.push_back({1 + k % 2, 1 + k});
        db.AddTestLog(e % 3, 60 * e, unsolved, e == 2 ? 0 : 2.5 + e * 0.25, SecondsToDateTime(800000000 + e),
                      e % 2 ? t1 : t2, students[e % 2]);
    }
    TDBForbidden some;
    some.set(0);
    some.set(3);
    db.SetRestriction(some, t2, students[1]);
    return db;
}

// What a text gives: the database as saved again with its derived figures
// and identifiers, or the failure.
std::string Outcome(bool students, const std::string& text)
{
    TDataBase db("");
    try {
        if (students)
            db.ParseStudentsText(text);
        else
            db.ParseTestsText(text);
    } catch (const std::exception& e) {
        // The message becomes the outcome, so two readers agree on a bad text only when they fail
        // with the same words.
        return std::string("error: ") + e.what();
    }
    std::string out = students ? db.StudentsText() : db.TestsText();
    for (const TUID uid : db.UIDs())
        out += UIDToStr(uid) + " ";
    // The separators keep neighbouring figures apart, so 1 and 12 cannot pass for 11 and 2.
    for (const auto& faculty : db.Faculties())
        for (const auto& group : faculty.Groups)
            for (const auto& student : group.Students)
                out += std::to_string(student.TestsChosen) + "/" + std::to_string(student.Attempts) + "/" +
                       std::to_string(student.UnfinishedAttempts) + "/" + FloatToText(student.AverageGrade) + " ";
    for (const auto& test : db.Tests())
        out += test.Complete ? "complete " : "incomplete ";
    return out;
}

// The general reader's answer to the same text: a leading comment line, which
// only that reader takes, changes nothing else.
std::string GeneralOutcome(bool students, const std::string& text)
{
    return Outcome(students, ";\r\n" + text);
}

// Unlike ReferenceLines this keeps empty lines, so that they can be edited too, and leaves out a
// rest without CR LF. Join undoes it exactly for a text that ends in CR LF.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

TEST(SavedDataFiles, ReadAsTheGeneralReaderReadsThem)
{
    TDataBase db = Filled();
    // Fixed times keep the saved text independent of the moment of the run.
    db.StudentsCreated = db.StudentsModified = db.TestsCreated = db.TestsModified = 45000.5;
    for (const bool students : {true, false}) {
        SCOPED_TRACE(students ? "Students.dat" : "Tests.dat");
        const std::string saved = students ? db.StudentsText() : db.TestsText();
        const std::string outcome = Outcome(students, saved);
        // Searching backwards from position 0 tests the beginning alone. Without this check two
        // equal failures would pass the comparison below.
        ASSERT_EQ(outcome.rfind("error", 0), std::string::npos) << outcome;
        EXPECT_EQ(outcome, GeneralOutcome(students, saved));

        // Every line left out, repeated, moved down or altered.
        const auto lines = Lines(saved);
        std::vector<std::string> variants;
        // Each line yields up to eleven variants, each edited from a fresh copy so that changes do
        // not add up.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto edited = lines;
            edited.erase(edited.begin() + std::ptrdiff_t(i));
            variants.push_back(Join(edited));
            edited = lines;
            edited.insert(edited.begin() + std::ptrdiff_t(i), lines[i]);
            variants.push_back(Join(edited));
            if (i + 1 < lines.size()) {
                edited = lines;
                std::swap(edited[i], edited[i + 1]);
                variants.push_back(Join(edited));
            }
            // An added "0" turns a number such as 12 into 120, ",1" lengthens a list, and the
            // added CR stands before the line's own CR LF and so belongs to the line.
            for (const std::string& changed : {" " + lines[i], lines[i] + " ", lines[i] + "0", lines[i] + ",1",
                                               lines[i] + ";", lines[i] + "\r", std::string("x")}) {
                edited = lines;
                edited[i] = changed;
                variants.push_back(Join(edited));
            }
            if (!lines[i].empty()) {
                edited = lines;
                // The cast is needed because Cyrillic letters in this code page are negative where
                // char is signed, which tolower does not accept.
                edited[i][0] = char(std::tolower(static_cast<unsigned char>(edited[i][0])));
                variants.push_back(Join(edited));
            }
        }
        variants.push_back(saved.substr(0, saved.size() - 2));
        variants.push_back(saved + "\r");
        // Every section and key comes a second time.
        variants.push_back(saved + saved);
        std::mt19937 random(7);
        // The seed is fixed, so the damage repeats from run to run. Up to three bytes change in
        // each text, drawn from 17 characters that matter to the format, line break halves
        // included.
        for (int n = 0; n < 400; ++n) {
            std::string damaged = saved;
            for (int k = 0; k < 3; ++k)
                damaged[random() % damaged.size()] = "0159AF,;.=[]\r\n-x "[random() % 17];
            variants.push_back(damaged);
        }
        for (const auto& text : variants) {
            SCOPED_TRACE(Cp1251ToUtf8(text));
            // Many variants fail to parse; that counts as agreement when both outcomes are equal.
            // The first difference ends the test, with the offending text shown in UTF-8.
            ASSERT_EQ(Outcome(students, text), GeneralOutcome(students, text));
        }
    }
}

} // namespace

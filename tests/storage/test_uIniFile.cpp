/*
 * Pins down how the INI document parses, looks up, writes and renders. Each test builds its own
 * TIniFile objects, so no state is shared between tests, and most finish by comparing the rendered
 * text, which exposes unwanted side effects as well. Section and key names are trimmed and
 * compared in upper case, while values keep their blanks. Loads and saves return success, but a
 * write returns true only when it replaced a value already there.
 */
#include "base/uErrors.h"
#include "storage/uIniFile.h"

#include <gtest/gtest.h>

#include <string>

using namespace nerrik;

namespace {

// Saving fails on a document without sections, so calling this on an empty document fails the
// test.
std::string Render(const TIniFile& ini)
{
    std::string text;
    EXPECT_TRUE(ini.SaveToBuffer(text));
    return text;
}

void ExpectRaises(const std::function<void()>& call, const char* message)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const EIniFileException& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

} // namespace

TEST(IniFile, KeyLineBeforeAnySectionGoesToDefault)
{
    TIniFile ini;
    const std::string text = "key = value";
    ASSERT_TRUE(ini.LoadFromBuffer(text));
    EXPECT_EQ(ini.SectionIndex("default"), 0);
    EXPECT_EQ(ini.KeyName("DEFAULT", 0), "KEY");
    // The blank before the equals sign goes with the name; the one after it belongs to the value
    // and stays.
    EXPECT_EQ(ini.ReadString("Default", "Key"), " value");
}

TEST(IniFile, SingleByteAndEmptyBuffers)
{
    TIniFile ini;
    ASSERT_TRUE(ini.LoadFromBuffer("x"));
    EXPECT_EQ(ini.KeyCount("DEFAULT"), 1);
    EXPECT_EQ(ini.KeyName("DEFAULT", 0), "X");
    EXPECT_EQ(ini.ValueAt("DEFAULT", 0), "");

    // A refused load still discards the previous document, so the key X parsed above is gone.
    EXPECT_FALSE(ini.LoadFromBuffer(nullptr, 5));
    EXPECT_EQ(ini.SectionCount(), 0) << "a failed load leaves the document empty";
    EXPECT_FALSE(ini.LoadFromBuffer("abc", 0));
    EXPECT_FALSE(ini.LoadFromBuffer("abc", -1));
    std::string buffer = "untouched";
    EXPECT_FALSE(ini.SaveToBuffer(buffer));
    EXPECT_EQ(buffer, "untouched");
}

TEST(IniFile, SectionsMergeAndNamesIgnoreCaseAndBlanks)
{
    TIniFile ini;
    ASSERT_TRUE(
        ini.LoadFromBuffer("[ tests ]\r\nTime=1\r\n[]\r\nA=2\r\n[Other]\r\nB=3\r\n[TESTS]\r\ntime=4\r\n; note\r\n"
                           "   ;indented comment\r\n\r\n"));
    EXPECT_EQ(ini.SectionCount(), 2);
    EXPECT_EQ(ini.SectionName(0), "TESTS");
    EXPECT_EQ(ini.KeyCount("tests"), 2) << "[] changes nothing, so A stays in TESTS";
    EXPECT_EQ(ini.ReadString("Tests", "TIME"), "4") << "the last occurrence wins";
    EXPECT_EQ(ini.ReadInteger("tests", " a "), 2);
    // The index packs two positions as section * 65536 + key. Other is section 1 and B its key 0,
    // hence 65536; a missing key and a missing section both give -1.
    EXPECT_EQ(ini.KeyIndex("Other", "b"), 65536);
    EXPECT_EQ(ini.KeyIndex("Other", "c"), -1);
    EXPECT_EQ(ini.KeyIndex("None", "b"), -1);
}

TEST(IniFile, LineEndsOnlyAtCrLf)
{
    TIniFile ini;
    const std::string text = "[S]\r\nA=1\nB=2\rC\r\nD=x\r";
    ASSERT_TRUE(ini.LoadFromBuffer(text));
    EXPECT_EQ(ini.ReadString("S", "A"), "1\nB=2\rC") << "lone CR and LF are bytes of the line";
    EXPECT_EQ(ini.ReadString("S", "D"), "x") << "a final lone CR is dropped";
}

TEST(IniFile, HeaderNeedsClosingBracket)
{
    TIniFile ini;
    ASSERT_TRUE(ini.LoadFromBuffer("[S]\r\n[half=1\r\n  [T]  \r\nnoequals  \r\n"));
    EXPECT_EQ(ini.ReadString("S", "[HALF"), "1");
    EXPECT_EQ(ini.ReadString("T", "NOEQUALS"), "");
    ASSERT_TRUE(ini.LoadFromBuffer("=v\r\n"));
    EXPECT_EQ(ini.KeyName("DEFAULT", 0), "") << "only parsing can make an empty key";
}

TEST(IniFile, RendersExactly)
{
    TIniFile ini;
    // False means newly created, not failed: the rendering below contains CREATIONTIME=0.
    // AddSection answers the same way, except that a blank name gives true and adds nothing.
    EXPECT_FALSE(ini.WriteInteger("Information", "CreationTime", 0));
    EXPECT_FALSE(ini.AddSection("Tests"));
    EXPECT_TRUE(ini.AddSection("tests"));
    EXPECT_TRUE(ini.AddSection("  "));
    EXPECT_EQ(Render(ini), "[INFORMATION]\r\nCREATIONTIME=0\r\n\r\n[TESTS]\r\n");

    EXPECT_TRUE(ini.WriteString("information", "creationtime", " a=b "));
    EXPECT_FALSE(ini.WriteString("New", "K", "v")) << "a new section is appended first";
    // Blank names are refused with the same false that a new key gives; only the rendering shows
    // that nothing was added.
    EXPECT_FALSE(ini.WriteString("New", "  ", "v"));
    EXPECT_FALSE(ini.WriteString(" ", "K", "v"));
    EXPECT_EQ(Render(ini), "[INFORMATION]\r\nCREATIONTIME= a=b \r\n\r\n[TESTS]\r\n\r\n[NEW]\r\nK=v\r\n");
}

TEST(IniFile, RoundTripKeepsOrderAndValues)
{
    TIniFile ini;
    // Keys go in descending order, K99 first, so sorting them would break the comparison. Values
    // contain characters that have a meaning elsewhere in a line, such as ; [ ] and =.
    for (int s = 0; s < 5; ++s)
        for (int k = 0; k < 100; ++k) // past the size where a section indexes its keys
            ini.WriteString(std::string("S").append(std::to_string(s)), std::string("K").append(std::to_string(99 - k)),
                            std::string(std::size_t(k % 7), '\xE0') + " \t;[=]" + std::to_string(k));
    const std::string text = Render(ini);
    TIniFile back;
    ASSERT_TRUE(back.LoadFromBuffer(text));
    EXPECT_EQ(Render(back), text);
    EXPECT_EQ(back.KeyName("S3", 0), "K99");
    // K0 was written last, at k = 99, and 99 % 7 = 1 gives one leading byte. Likewise K50 was
    // written at k = 49, its position below.
    EXPECT_EQ(back.ReadString("s4", "k0"), std::string(99 % 7, '\xE0') + " \t;[=]99");
    EXPECT_TRUE(back.WriteString("S4", "K50", "changed"));
    EXPECT_EQ(back.ValueAt("S4", 49), "changed");
}

TEST(IniFile, ReadingFailures)
{
    TIniFile ini;
    // Four keys take positions 0 to 3, so 4 is the first invalid one. Big is one above the largest
    // signed 32-bit integer. A leading $ marks hexadecimal: $7F is 7 * 16 + 15 = 127.
    ini.WriteString("S", "Num", "12a");
    ini.WriteString("S", "Empty", "");
    ini.WriteString("S", "Big", "2147483648");
    ini.WriteString("S", "Hex", "$7F");
    EXPECT_EQ(ini.ReadInteger("S", "Hex"), 127);
    ExpectRaises([&] { ini.KeyName("S", ini.KeyCount("S")); }, "Parameter does not exist");
    ExpectRaises([&] { ini.KeyName("S", -1); }, "Parameter does not exist");
    ExpectRaises([&] { ini.KeyName("X", 0); }, "Parameter does not exist");
    ExpectRaises([&] { ini.ValueAt("S", 4); }, "Value does not exist");
    ExpectRaises([&] { ini.ReadString("S", "Missing"); }, "Value does not exist");
    ExpectRaises([&] { ini.ReadString("X", "Num"); }, "Value does not exist");
    ExpectRaises([&] { ini.ReadInteger("S", "Num"); }, "Value is not an integer");
    ExpectRaises([&] { ini.ReadInteger("S", "Empty"); }, "Value is not an integer");
    ExpectRaises([&] { ini.ReadInteger("S", "Big"); }, "Value is not an integer");
    EXPECT_EQ(ini.KeyCount("X"), -1);
    EXPECT_FALSE(ini.ValueExists("S", "Missing"));
    EXPECT_TRUE(ini.ValueExists(" s ", "num"));
}

TEST(IniFile, OverwrittenValuesKeepTheirNeighbours)
{
    TIniFile ini;
    ini.WriteString("S", "A", "long first value");
    ini.WriteString("S", "B", "b");
    EXPECT_TRUE(ini.WriteString("S", "A", "short"));
    EXPECT_TRUE(ini.WriteString("S", "A", std::string(ini.ReadString("S", "A")).substr(1)));
    // Unlike the line before, no std::string copy is made first, so the write must cope with an
    // argument that may refer to the very value it replaces.
    EXPECT_TRUE(ini.WriteString("S", "A", ini.ReadString("S", "A").substr(1))) << "a value taken from the document";
    EXPECT_EQ(ini.ReadString("S", "A"), "ort");
    EXPECT_TRUE(ini.WriteString("S", "A", "now longer than it ever was"));
    EXPECT_TRUE(ini.WriteString("S", "B", ""));
    EXPECT_EQ(Render(ini), "[S]\r\nA=now longer than it ever was\r\nB=\r\n");

    ASSERT_TRUE(ini.LoadFromBuffer("[S]\r\nA=parsed\r\n"));
    // First shorter than the parsed value, then longer after another section was added: neither
    // write may disturb the neighbouring text.
    EXPECT_TRUE(ini.WriteString("S", "A", "x"));
    EXPECT_FALSE(ini.WriteString("T", "A", "other section"));
    EXPECT_TRUE(ini.WriteString("s", "a", "back to the first"));
    EXPECT_EQ(Render(ini), "[S]\r\nA=back to the first\r\n\r\n[T]\r\nA=other section\r\n");
}

TEST(IniFile, OwnedBufferParsesAsACopy)
{
    const std::string text = "x=1\r\n[ s ]\r\nKey=v\r\nkey=w\r";
    TIniFile copy;
    ASSERT_TRUE(copy.LoadFromBuffer(text));
    TIniFile owned;
    ASSERT_TRUE(owned.LoadFromOwnedBuffer(std::string(text)));
    EXPECT_EQ(Render(owned), Render(copy));
    EXPECT_EQ(Render(owned), "[DEFAULT]\r\nX=1\r\n\r\n[S]\r\nKEY=w\r\n");
    EXPECT_FALSE(owned.LoadFromOwnedBuffer(std::string()));
    EXPECT_EQ(owned.SectionCount(), 0);

    std::string large = "[S]\r\n=v\r\nempty\r\n";
    for (int k = 0; k < 30; ++k)
        large.append("K").append(std::to_string(k)).append("=").append(std::to_string(k)).append("\r\n");
    // S now holds the empty key at 0, EMPTY at 1 and K0 to K29 from 2 on, so K3 is at 2 + 3 = 5
    // and the count is 32. The lines added here repeat existing keys and must not raise it.
    large += " k3 =again\r\n[s]\r\nk29=last\r\n";
    ASSERT_TRUE(owned.LoadFromOwnedBuffer(std::move(large)));
    EXPECT_EQ(owned.KeyCount("S"), 32);
    EXPECT_EQ(owned.KeyIndex("S", "K3"), 5) << "a repeated key keeps its place";
    EXPECT_EQ(owned.ReadString("S", "K3"), "again");
    EXPECT_EQ(owned.ReadString("S", "K29"), "last");
    EXPECT_TRUE(Render(owned).starts_with("[S]\r\n=v\r\nEMPTY=\r\nK0=0\r\nK1=1\r\n")) << Render(owned);
}

TEST(IniFile, PositionsAndHints)
{
    TIniFile ini;
    for (int k = 0; k < 40; ++k)
        ini.WriteString("S", "TL" + std::to_string(k), std::to_string(k));
    const std::int32_t s = ini.SectionIndex(" s ");
    ASSERT_EQ(s, 0);
    EXPECT_EQ(ini.KeysIn(s), 40);
    EXPECT_EQ(ini.KeyNameIn(s, 7), "TL7");
    EXPECT_EQ(ini.ValueIn(s, 7), "7");
    // A hint never changes the answer, even when it is negative or past the last key.
    for (std::int32_t hint : {-1, 0, 12, 39, 40, 1000})
        EXPECT_EQ(ini.FindKeyIn(s, "tl12", hint), 12) << "hint " << hint;
    EXPECT_EQ(ini.FindKeyIn(s, "TL40", 39), -1);
    EXPECT_EQ(ini.ReadIntegerIn(s, "TL39", 39), 39);
    EXPECT_EQ(ini.ReadStringIn(s, " tl3 ", 0), "3");
    ExpectRaises([&] { ini.ReadStringIn(-1, "TL0"); }, "Value does not exist");
    ExpectRaises([&] { ini.ReadStringIn(s, "TL40", 40); }, "Value does not exist");
    // N lands at position 40, after TL0 to TL39, so the hint 40 is now exact.
    ini.WriteString("S", "N", "x");
    ExpectRaises([&] { ini.ReadIntegerIn(s, "N", 40); }, "Value is not an integer");
}

/*
 * Tests the text side of an MNR program editor, from single lines up to the whole list and the
 * clipboard. Free functions normalise, check, mark and renumber one line, and TMNREditorLines
 * applies them to a program. Its Lines hold the program text, while Items hold the rows shown: the
 * same lines, with an error word added where a check failed, and one empty slot at the end for
 * typing. Inserting, deleting and moving the selection keep line numbers and jump targets in step.
 * The clipboard functions put a header before the text and look for it on the way back.
 */
#include "urm/uMNR.h"
#include "urm/uMNREditor.h"

#include "base/uText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nerrik;
using namespace nerrik::literals;

namespace {

// Loads the lines through SetText, which does not normalise them, so each test sees the text
// exactly as written. The line end after the last line adds no extra line.
TMNREditorLines Program(const std::vector<std::string>& lines)
{
    TMNREditorLines editor;
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    editor.SetText(text);
    return editor;
}

} // namespace

// Normalising changes layout and case without judging the line: "S(3" stays incomplete. Only the
// first colon gets a space after it, and upper-casing covers Cyrillic letters as well.
TEST(NormalizeLine, TrimsUpperCasesAndSpacesTheColon)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1:z( 1 )", "1: Z(1)"},
        {" \t s(3\t", "S(3"},
        {"01 : j(1, 2, 3) ", "01: J(1,2,3)"},
        {"1:2:t(1,2)", "1: 2:T(1,2)"},
        {"", ""},
        {"   ", ""},
        {"03:", "03: "},
        {"ж:я(1)"_cp, "Ж: Я(1)"_cp},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(NormalizeLine(input), expected) << input;
}

// The index is zero-based, so index 2 expects number 3, with or without a leading zero; an empty
// word means the line passed. The order of tests matters where a line has several faults: "S(3"
// lacks both its number and its bracket, and the number is reported. Register numbers stop at
// 2147483647, while a jump target may be larger.
TEST(CheckLine, GivesTheWordOfTheFirstFailingTest)
{
    struct Case {
        std::string line;
        int index;
        std::string word;
    };
    const std::vector<Case> cases = {
        {"01: Z(1)", 0, ""},
        {"1: Z(1)", 0, ""},
        {"03: J(1,2,3)", 2, ""},
        {"02: T(10,0)", 1, ""},
        {"01: J(1,2,99999999999)", 0, ""},
        {"01: S(2147483647)", 0, ""},
        {"S(3", 0, "номер"_cp},
        {"02: Z(1)", 0, "номер"_cp},
        {"ab: Z(1)", 0, "номер"_cp},
        {"-1: Z(1)", 0, "номер"_cp},
        {"01: Q(1)", 0, "символ"_cp},
        {"01: z(1)", 0, "символ"_cp},
        {"01: Z(1)Ж"_cp, 0, "символ"_cp},
        {"01:Z(1)", 0, "команда"_cp},
        {"01: ", 0, "команда"_cp},
        {"01: (1)", 0, "команда"_cp},
        {"01: Z1)", 0, "скобка"_cp},
        {"01: Z(1", 0, "скобка"_cp},
        {"01: Z(", 0, "скобка"_cp},
        {"01: Z(1,2)", 0, "параметр"_cp},
        {"01: Z()", 0, "параметр"_cp},
        {"01: Z( 1)", 0, "параметр"_cp},
        {"01: Z(J)", 0, "параметр"_cp},
        {"01: T(1)", 0, "параметр"_cp},
        {"01: T(,1)", 0, "параметр"_cp},
        {"01: J(1,2,0)", 0, "параметр"_cp},
        {"01: J(1,2,00)", 0, "параметр"_cp},
        {"01: J(1,2,)", 0, "параметр"_cp},
        {"01: J(1,,3)", 0, "параметр"_cp},
        {"01: J(1,2,3,4)", 0, "параметр"_cp},
        {"01: S(2147483648)", 0, "параметр"_cp},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckLine(c.line, c.index), c.word) << c.line;
}

TEST(MarkedLine, PadsOrCutsToThirtyFourColumns)
{
    // The line has 8 characters, so 26 spaces bring it to column 34, where the mark starts.
    EXPECT_EQ(MarkedLine("01: Z(X)", "символ"_cp), "01: Z(X)" + std::string(26, ' ') + "(!): символ"_cp);
    // This line has 39 characters; the last five are cut so that the mark stays in the same
    // column.
    const std::string longLine = "01: J(1111111111,2222222222,3333333333)";
    EXPECT_EQ(MarkedLine(longLine, "номер"_cp), longLine.substr(0, 34) + "(!): номер"_cp);
}

// The line's own number and its jump target are shifted separately, each by adding delta to the
// number in the text. On insertion at index 2, target 3 moves to 4, as the old third line moved
// down. On deletion at index 1, target 3 becomes 2, but target 2 stays and now means the line that
// took the deleted one's place.
TEST(RenumberLine, FollowsMovedCommands)
{
    struct Case {
        std::string line;
        int lineIndex, index, delta;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // Insertion before the third line.
        {"05: J(1,2,4)", 4, 2, +1, "06: J(1,2,5)"},
        {"01: J(1,2,3)", 0, 2, +1, "01: J(1,2,4)"},
        {"01: J(1,2,2)", 0, 2, +1, "01: J(1,2,2)"},
        {"09: Z(1)", 9, 2, +1, "10: Z(1)"},
        // Deletion of the second line.
        {"01: J(1,2,3)", 0, 1, -1, "01: J(1,2,2)"},
        {"02: J(1,1,2)", 1, 1, -1, "01: J(1,1,2)"},
        {"02: J(1,1,1)", 0, 0, -1, "01: J(1,1,1)"},
        // Texts that do not read as numbers stay as they are.
        {"J(1,2,3)", 0, 0, +1, "J(1,2,4)"},
        {"01: J(1,2)", 0, 0, +1, "02: J(1,2)"},
        {"01: J(1,2,)", 0, 0, +1, "02: J(1,2,)"},
        {"1x: S(1)", 0, 0, +1, "1x: S(1)"},
        {"01: J(1,2,2147483647)", 0, 0, +1, "02: J(1,2,2147483648)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenumberLine(c.line, c.lineIndex, c.index, c.delta), c.expected) << c.line;
}

TEST(TMNREditorLines, InsertingBeforeLineThreeRenumbersLinesAndJumps)
{
    auto editor = Program({"01: J(1,2,4)", "02: J(1,2,2)", "03: S(1)", "04: S(2)", "05: Z(3)"});
    editor.InsertLine(2, NumberedLine(3, "J(,,)"));
    EXPECT_EQ(editor.Lines, (std::vector<std::string>{"01: J(1,2,5)", "02: J(1,2,2)", "03: J(,,)", "04: S(1)",
                                                      "05: S(2)", "06: Z(3)"}));
    EXPECT_EQ(editor.CurrentLine, 2);
    EXPECT_TRUE(editor.HasErrors);
    EXPECT_EQ(editor.Items[2], MarkedLine("03: J(,,)", "параметр"_cp));
    EXPECT_EQ(editor.Items.size(), 7u);
    EXPECT_EQ(editor.Items.back(), "");
}

// A jump to a line behind the deleted one follows it. In the second program the target itself is
// deleted, so the jump keeps number 1 and now points at its own line.
TEST(TMNREditorLines, DeletingLinesRedirectsJumps)
{
    auto editor = Program({"01: J(1,2,3)", "02: S(1)", "03: Z(1)"});
    editor.CurrentLine = 1;
    EXPECT_EQ(editor.DeleteLine(1), 1);
    EXPECT_EQ(editor.Lines, (std::vector<std::string>{"01: J(1,2,2)", "02: Z(1)"}));

    auto second = Program({"01: Z(1)", "02: J(1,1,1)"});
    EXPECT_EQ(second.DeleteLine(0), 0);
    EXPECT_EQ(second.Lines, (std::vector<std::string>{"01: J(1,1,1)"}));
    EXPECT_EQ(second.Items, (std::vector<std::string>{"01: J(1,1,1)", ""}));
}

// The return value is the row to select next. It has to allow for the rows that shift up, and for
// the empty slot, where there is no line to remove.
TEST(TMNREditorLines, DeleteChoosesTheNextSelection)
{
    auto editor = Program({"01: Z(1)", "02: Z(2)", "03: Z(3)"});
    editor.CurrentLine = 2;
    EXPECT_EQ(editor.DeleteLine(2), 1) << "the last line: the one above it";
    editor.CurrentLine = 1;
    EXPECT_EQ(editor.DeleteLine(0), 0) << "a line above the current one";
    editor.CurrentLine = 1;
    EXPECT_EQ(editor.DeleteLine(1), 0) << "the empty slot: nothing removed, the line above";
    EXPECT_EQ(editor.Lines, (std::vector<std::string>{"01: Z(2)"}));
}

TEST(TMNREditorLines, TypingIntoTheEmptySlotAndMovingOnMarksTheLine)
{
    TMNREditorLines editor;
    editor.SelectLine(0);
    // Writing to the empty slot adds a normalised line and a fresh slot below it. No mark appears
    // until CheckLines runs.
    editor.SetLine(0, "s(3");
    EXPECT_EQ(editor.Lines, std::vector<std::string>{"S(3"});
    EXPECT_EQ(editor.Items, (std::vector<std::string>{"S(3", ""}));
    EXPECT_EQ(editor.SelectLine(1), 1);
    editor.CheckLines();
    EXPECT_EQ(editor.Items[0], MarkedLine("S(3", "номер"_cp));
    EXPECT_TRUE(editor.HasErrors);
}

TEST(TMNREditorLines, SelectingElsewhereDropsEmptyLinesAndRenumbers)
{
    auto editor = Program({"01: Z(1)", "02: S(1)", "03: J(1,1,4)", "04: Z(2)"});
    editor.SetLine(1, "");
    EXPECT_EQ(editor.SelectLine(1), 1) << "the empty line stays while it is selected";
    EXPECT_EQ(editor.LineCount(), 4);
    // Leaving row 1 removes its empty line, so the row asked for as 3 is now 2. The numbers and
    // the jump to 4 shift down with it.
    EXPECT_EQ(editor.SelectLine(3), 2);
    EXPECT_EQ(editor.Lines, (std::vector<std::string>{"01: Z(1)", "02: J(1,1,3)", "03: Z(2)"}));
    EXPECT_EQ(editor.Items, (std::vector<std::string>{"01: Z(1)", "02: J(1,1,3)", "03: Z(2)", ""}));
    EXPECT_EQ(editor.SelectLine(99), 3) << "clamped to the empty slot";
    EXPECT_EQ(editor.SelectLine(-5), 0);
}

TEST(TMNREditorLines, InsertingDropsTrailingEmptyLines)
{
    auto editor = Program({"01: Z(1)"});
    // The space is normalised away and leaves an empty second line. It must be gone before the
    // insertion, or the new line would not end up as number 2 directly after the first.
    editor.SetLine(1, " ");
    EXPECT_EQ(editor.LineCount(), 2);
    editor.InsertLine(1, NumberedLine(2, "S()"));
    EXPECT_EQ(editor.Lines, (std::vector<std::string>{"01: Z(1)", "02: S()"}));
    EXPECT_EQ(editor.CurrentLine, 1);
}

TEST(TMNREditorLines, TextRoundTripAndProgramPresence)
{
    TMNREditorLines editor;
    // Empty lines are dropped on loading, so the text read back has no blank line and no final
    // line end.
    editor.SetText("01: Z(1)\r\n\r\n  z(2)\r\n\r\n");
    EXPECT_EQ(editor.Lines, (std::vector<std::string>{"01: Z(1)", "  z(2)"})) << "kept unnormalised";
    EXPECT_EQ(editor.GetText(), "01: Z(1)\r\n  z(2)");
    editor.CheckLines();
    EXPECT_TRUE(editor.HasErrors);
    EXPECT_EQ(editor.Items[1], MarkedLine("  z(2)", "номер"_cp));

    editor.SetText("a\nb");
    EXPECT_EQ(editor.Lines, std::vector<std::string>{"a\nb"}) << "a lone LF is part of the line";

    editor.SetText("");
    EXPECT_FALSE(editor.HasProgram());
    editor.SetLine(0, "");
    EXPECT_FALSE(editor.HasProgram()) << "one empty line is no program";
    // A second line is enough to count as a program, even though both are empty.
    editor.SetLine(1, "");
    EXPECT_TRUE(editor.HasProgram());
}

TEST(Clipboard, HeaderRules)
{
    // 23 characters of text plus the CR and LF, which belong to the header.
    EXPECT_EQ(kMNRClipboardHeader.size(), 25u);
    EXPECT_EQ(MNRClipboardText(""), "");
    const std::string copied = MNRClipboardText("01: Z(1)");
    EXPECT_EQ(copied, "Nerrik MNR program text\r\n01: Z(1)");
    EXPECT_TRUE(MNRClipboardOffersProgram(copied));
    EXPECT_EQ(MNRClipboardProgram(copied), "01: Z(1)");

    const std::string blankFirst = " " + copied;
    // The offer test trims the text first, but extraction needs the header at the very start, so
    // the same text can be offered and still give no program.
    EXPECT_TRUE(MNRClipboardOffersProgram(blankFirst));
    EXPECT_FALSE(MNRClipboardProgram(blankFirst).has_value());

    EXPECT_FALSE(MNRClipboardOffersProgram("Nerrik MNR program text\r\n")) << "trimming takes the line end";
    // With the header alone the result is an empty program, which is distinct from no value at
    // all.
    EXPECT_EQ(MNRClipboardProgram("Nerrik MNR program text\r\n"), "");
    EXPECT_FALSE(MNRClipboardOffersProgram("Nerrik MNR program text\n01: Z(1)"));
    EXPECT_FALSE(MNRClipboardOffersProgram("01: Z(1)"));
}

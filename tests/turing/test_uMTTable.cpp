/*
 * Checks the Turing machine program table through its public calls: parsing and printing program
 * text, loading it, and editing symbols, states and cells. Most table tests build a Table fixture,
 * which prepares a TMTTable and empties the FakeView's record, so that only the calls made by the
 * test body are seen. An edit is then judged from two sides: the Symbols, States and Operators it
 * leaves behind, and the order of refreshes, confirmations and change events that reached the
 * view. Operators is indexed by symbol row first and state column second, and both axes stay
 * sorted, so an index is only good until the next insertion, renaming or deletion.
 */
#include "turing/uMTTable.h"

#include "base/uErrors.h"
#include "base/uText.h"

#include <gtest/gtest.h>

#include <deque>

namespace nerrik {
namespace {

/// The frame as the table sees it: records what it was told and answers confirmations from a queue.
class FakeView final : public IMTTableView {
public:
    void Refresh(bool ResetSelection) override { calls.push_back(ResetSelection ? "refresh+reset" : "refresh"); }
    // Each confirmation uses up one queued answer, so a test must queue at least as many answers
    // as the deletions it triggers will ask for.
    bool Confirm(const std::string& Caption, const std::string& Text) override
    {
        calls.push_back("confirm");
        asked.push_back({Caption, Text});
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void AlphabetChanged() override { calls.push_back("alphabet"); }
    void ProgramChanged() override { calls.push_back("program"); }

    /// The calls other than refreshes.
    std::vector<std::string> Events() const
    {
        // A prefix test drops both "refresh" and "refresh+reset", which leaves the confirmations
        // and change events in their original order.
        std::vector<std::string> events;
        for (const auto& call : calls)
            if (call.rfind("refresh", 0) != 0)
                events.push_back(call);
        return events;
    }

    // Kept in order of arrival, because several tests check that the refresh comes before the
    // change events.
    std::vector<std::string> calls;
    // Caption and text of each confirmation; clearing calls does not clear this record, so index 0
    // stays the first question of the test.
    std::vector<std::pair<std::string, std::string>> asked;
    // Taken from the front: {false, true} refuses the first deletion and allows the second.
    std::deque<bool> answers;
};

using Events = std::vector<std::string>;

/// A table filled from a program text, with the view's record emptied.
struct Table {
    explicit Table(std::string_view text = {})
    {
        table.Init();
        // A fill replaces the states, so skipping it for an empty text keeps the Q1 column that
        // Init created.
        if (!text.empty()) {
            // GoogleTest's fatal assertions cannot be used in a constructor, so a failed fill is
            // reported here and the test body still runs.
            EXPECT_TRUE(table.FillTableFromText(text));
        }
        view.calls.clear();
    }

    /// The cell as the grid shows it; "a" names the blank's row.
    std::string Cell(char symbol, std::int32_t state) const
    {
        // Only the small "a" stands for the blank; a capital "A" is an ordinary symbol with a row
        // of its own.
        const char row = symbol == 'a' ? kMTBlank : symbol;
        return TMTTable::ShownText(table.CellText(table.SymbolIndex(row), table.StateIndex(state)));
    }

    // Declared before the table, so it is constructed first and destroyed last; the table is given
    // its address and calls back through it.
    FakeView view;
    TMTTable table{&view};
};

// ---------------------------------------------------------------- text form

TEST(MTText, StrToInt)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    // Leading spaces, one sign and a "$" or "0x" prefix are accepted, while a leading tab,
    // trailing characters and a prefix without digits are refused. Values wrap to 32 bits instead
    // of failing: 4294967297 is 2^32 + 1 and gives 1, and $FFFFFFFF gives -1.
    const Case cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"  7", true, 7},
        {"+5", true, 5},
        {"-5", true, -5},
        {"$1F", true, 31},
        {"0x1f", true, 31},
        {"0X10", true, 16},
        {"-$10", true, -16},
        {"4294967297", true, 1},
        {"2147483648", true, INT32_MIN},
        {"$FFFFFFFF", true, -1},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"7 ", false, 0},
        {"1a", false, 0},
        {"\t7", false, 0},
        {"++1", false, 0},
        {"$G", false, 0},
        {"1.0", false, 0},
    };
    for (const auto& c : cases) {
        // Starts from a value that no case expects, so a successful parse that forgot to write its
        // result would be noticed. After a failure the value is deliberately not checked.
        std::int32_t value = 12345;
        EXPECT_EQ(MTStrToInt(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(MTText, ParsersOnSingleLines)
{
    struct Case {
        std::string text;
        bool ok;
        TMTCommand command; // when ok
    };
    // The expected command lists state, next state, read symbol, write symbol and move, so
    // "aQ1->1R2" becomes 1, 2, blank, '1', 1; the moves L, R and E are 0, 1 and 2. The start state
    // must be at least 1 after wrapping, while the next state may be 0. The second character is
    // not compared with "Q", as "1X1->aR2" shows. One trailing "\r" or one trailing NUL is
    // tolerated, but not the two together, and a lone "\r" or "\n" does not separate lines.
    const Case cases[] = {
        {"aQ1->1R2", true, {1, 2, kMTBlank, '1', 1}},
        {"1X1->aR2", true, {1, 2, '1', kMTBlank, 1}},
        {"AQ1->aE0", true, {1, 0, 'A', kMTBlank, 2}},
        {"bQ12->cL0", true, {12, 0, 'B', 'C', 0}},
        {"1Q 3->1R+4", true, {3, 4, '1', '1', 1}},
        {"1Q$A->1R0x1F", true, {10, 31, '1', '1', 1}},
        {"1Q4294967297->1R0", true, {1, 0, '1', '1', 1}},
        {"яQ1->ёR0"_cp, false, {}}, // "ё" upper-cases to "Ё", outside the symbol codes
        {"яQ1->жR0"_cp, true, {1, 0, "Я"_cp[0], "Ж"_cp[0], 1}},
        {"~Q1->!L1", true, {1, 1, '~', '!', 0}},
        {"1Q1->aR2 ", false, {}},
        {"1Q1->ar2", false, {}},
        {"1Q1->aR", false, {}},
        {"aQ->1R0", false, {}},
        {"a->1R0", false, {}},
        {"aQ1-1R0", false, {}},
        {"aQ0->1R0", false, {}},
        {"aQ-1->1R0", false, {}},
        {"aQ1->1R-1", false, {}},
        {"aQx->1R0", false, {}},
        {" Q1->1R0", false, {}},
        {"aQ1-> R0", false, {}},
        {"\x85Q1->1R0", false, {}},
        {std::string("\x01Q1->1R0"), false, {}},
        {"aQ1->1R0\nbQ1->1R0", false, {}},
        {"aQ1->1R0\rbQ1->1R0", false, {}},
        {"aQ1->1R2->", false, {}},
        {"aQ1->1R2\r", true, {1, 2, kMTBlank, '1', 1}},
        {std::string("aQ1->1R2\0", 9), true, {1, 2, kMTBlank, '1', 1}},
        {std::string("aQ1->1R2\r\0", 10), false, {}},
    };
    for (const auto& c : cases) {
        // Filled with a junk command beforehand, so the later size check of 1 also proves that the
        // parser replaces old contents rather than appending to them.
        TMTProgram lenient{{9, 9, 'Z', 'Z', 9}};
        TMTProgram strict;
        EXPECT_EQ(TMTTable::ParseProgramText(c.text, lenient), c.ok) << c.text;
        // On a single line both parsers must agree; they differ only on texts without commands,
        // which the next test covers.
        EXPECT_EQ(ParseAnswerProgram(c.text, strict), c.ok) << c.text;
        if (!c.ok)
            continue;
        ASSERT_EQ(lenient.size(), 1u) << c.text;
        const auto& got = lenient[0];
        EXPECT_EQ(got.State, c.command.State) << c.text;
        EXPECT_EQ(got.NextState, c.command.NextState) << c.text;
        EXPECT_EQ(got.ReadSymbol, c.command.ReadSymbol) << c.text;
        EXPECT_EQ(got.WriteSymbol, c.command.WriteSymbol) << c.text;
        EXPECT_EQ(got.Move, c.command.Move) << c.text;
    }
}

TEST(MTText, LinesAndEmptyTexts)
{
    struct Case {
        std::string text;
        bool lenient;
        bool strict;
        std::size_t commands;
    };
    // The strict parser refuses a text that holds no command, where the lenient one succeeds with
    // an empty program. Empty lines between commands are skipped by both, but a line holding just
    // a space is an error. One bad line spoils the whole text: in the "1l0" case the valid first
    // line is not handed back either, so the count is 0.
    const Case cases[] = {
        {"", true, false, 0},
        {"\r\n\r\n\r\n", true, false, 0},
        {"\r", true, false, 0},
        {"aQ1->1R2\r\n1Q2->1L0\r\n", true, true, 2},
        {"aQ1->1R2\r\n\r\n\r\n1Q2->1L0", true, true, 2},
        {"aQ1->1R2\r\n1Q2->1l0\r\n", false, false, 0},
        {"aQ1->1R2\r\n \r\n", false, false, 0},
        {"\n", false, false, 0},
    };
    for (const auto& c : cases) {
        TMTProgram lenient;
        TMTProgram strict;
        EXPECT_EQ(TMTTable::ParseProgramText(c.text, lenient), c.lenient) << c.text;
        EXPECT_EQ(ParseAnswerProgram(c.text, strict), c.strict) << c.text;
        EXPECT_EQ(lenient.size(), c.commands) << c.text;
    }
}

TEST(MTText, ProgramTextAndRoundTrip)
{
    Table t;
    t.table.SetCommand(0, 0, kMTBlank, mtMoveRight, 2); // adds Q2
    t.table.SetSymbol(1, '1');
    // Row 1 is '1' and column 1 is Q2, which exists only because the first command named it as its
    // next state.
    t.table.SetCommand(1, 1, '1', mtMoveLeft, 0);
    const std::string text = t.table.ProgramText();
    EXPECT_EQ(text, "aQ1->aR2\r\n1Q2->1L0\r\n");

    t.table.SetCommand(0, 0, '1', mtMoveRight, 2);
    EXPECT_EQ(t.table.ProgramText(), "aQ1->1R2\r\n1Q2->1L0\r\n");

    Table copy;
    copy.table.Reset();
    ASSERT_TRUE(copy.table.FillTableFromText(t.table.ProgramText()));
    // Full equality holds because each state here starts a command and '1' is read by one. A fill
    // creates rows and columns only for those, so an unused row or column would be lost on the way
    // through text.
    EXPECT_EQ(copy.table.Symbols, t.table.Symbols);
    EXPECT_EQ(copy.table.States, t.table.States);
    EXPECT_EQ(copy.table.Operators, t.table.Operators);
    EXPECT_EQ(copy.table.ProgramText(), t.table.ProgramText());

    const TMTProgram program = copy.table.BuildProgram();
    ASSERT_EQ(program.size(), 2u);
    EXPECT_EQ(program[0].State, 1);
    EXPECT_EQ(program[0].ReadSymbol, kMTBlank);
    EXPECT_EQ(program[0].WriteSymbol, '1');
    EXPECT_EQ(program[0].Move, mtMoveRight);
    EXPECT_EQ(program[0].NextState, 2);
    EXPECT_EQ(program[1].State, 2);
    EXPECT_EQ(program[1].ReadSymbol, '1');
    EXPECT_EQ(program[1].Move, mtMoveLeft);
    EXPECT_EQ(program[1].NextState, 0);
}

TEST(MTText, ProgramsInTableOrder)
{
    // Lines in any order come back by symbol code, then state.
    Table t("\xC0Q1->aE0\r\n1Q7->1R1\r\n1Q1->1R7\r\naQ7->aL0\r\n");
    // Symbols are ordered by unsigned code: the blank is 0, '1' is 0x31 and 0xC0 comes last.
    // Compared as signed chars, 0xC0 would be negative and sort before the blank.
    EXPECT_EQ(t.table.ProgramText(), "aQ7->aL0\r\n1Q1->1R7\r\n1Q7->1R1\r\n\xC0Q1->aE0\r\n");
    EXPECT_EQ(t.table.BuildProgram().size(), 4u);
}

TEST(MTText, EmptyTableHasNoText)
{
    Table t;
    EXPECT_EQ(t.table.ProgramText(), "");
    EXPECT_TRUE(t.table.BuildProgram().empty());
    // Without commands not even the header is produced, so the result is empty rather than a
    // header with nothing after it.
    EXPECT_EQ(t.table.ClipboardText(), "");
    EXPECT_FALSE(t.table.HasProgram());
}

TEST(MTText, Clipboard)
{
    Table t("aQ1->1R0\r\n");
    // 22 visible characters plus "\r\n": the line end belongs to the header, which decides the
    // outcome of several cases below.
    EXPECT_EQ(MTClipboardHeader.size(), 24u);
    const std::string clip = t.table.ClipboardText();
    EXPECT_EQ(clip, "Nerrik MT program text\r\naQ1->1R0\r\n");

    struct Case {
        std::string text;
        bool ok;
    };
    // Surrounding white space is trimmed before the header is compared. The comparison is exact,
    // so a small "n" or a bare "\n" after the header is refused, and so is a bad command line
    // after a good header.
    const Case cases[] = {
        {clip, true},
        {"  \r\n\t" + clip + "\r\n\r\n  ", true},
        {"Nerrik MT program text\r\n", false}, // the header's own line end is trimmed away
        {"Nerrik MT program text\r\n\r\n1Q1->1R0", true},
        {"Nerrik MT program text\r\naQ1->1R0\r\nbad", false},
        {"Nerrik MT program text\naQ1->1R0", false},
        {"nerrik MT program text\r\naQ1->1R0", false},
        {"aQ1->1R0", false},
        {"", false},
    };
    for (const auto& c : cases) {
        TMTProgram commands;
        EXPECT_EQ(TMTTable::ParseClipboardText(c.text, commands), c.ok) << c.text;
    }
}

// ---------------------------------------------------------------- filling

TEST(MTTable, InitAndReset)
{
    FakeView view;
    TMTTable table(&view);
    // Both are given values that Init could change, to show the difference: Init puts LastMove
    // back to mtMoveStay but leaves LastNextState at 3.
    table.LastMove = mtMoveLeft;
    table.LastNextState = 3;
    table.Init();
    EXPECT_EQ(table.Symbols, TMTSymbols{kMTBlank});
    EXPECT_EQ(table.States, TMTStates{1});
    // An empty cell is stored as a single space, not as an empty string.
    EXPECT_EQ(table.Operators, TMTOperators{{" "}});
    EXPECT_EQ(table.LastMove, mtMoveStay);
    EXPECT_EQ(table.LastNextState, 3);
    EXPECT_EQ(view.calls, Events{"refresh+reset"});

    table.SetCommand(0, 0, '1', mtMoveRight, 2);
    // Unlike Init, Reset keeps the move of the last command, so all three Last… values still
    // describe "1R2" afterwards.
    table.Reset();
    EXPECT_EQ(table.Symbols, TMTSymbols{kMTBlank});
    EXPECT_EQ(table.States, TMTStates{1});
    EXPECT_FALSE(table.HasProgram());
    EXPECT_EQ(table.LastWriteSymbol, '1');
    EXPECT_EQ(table.LastMove, mtMoveRight);
    EXPECT_EQ(table.LastNextState, 2);
    EXPECT_EQ(view.calls.back(), "refresh+reset");
}

TEST(MTTable, FillKeepsReadSymbolsAndStartStatesOnly)
{
    Table t("1Q1->XR2");
    // Reading '1' in Q1 creates that row and column, but the written X and the next state Q2
    // create nothing. The cell therefore loads as "XR2" and stays invalid until both X and Q2 have
    // been added below.
    EXPECT_EQ(t.table.Symbols, (TMTSymbols{kMTBlank, '1'}));
    EXPECT_EQ(t.table.States, TMTStates{1});
    EXPECT_EQ(t.Cell('1', 1), "XR2");
    EXPECT_FALSE(t.table.IsCellValid("XR2"));
    t.table.SetSymbol(2, 'x');
    EXPECT_FALSE(t.table.IsCellValid("XR2"));
    t.table.SetState(1, 2);
    EXPECT_TRUE(t.table.IsCellValid("XR2"));
}

TEST(MTTable, FillAddsToTheAlphabetAndReplacesTheStates)
{
    Table t;
    t.table.SetSymbol(1, 'Z');
    t.table.SetState(1, 5);
    t.view.calls.clear();
    ASSERT_TRUE(t.table.FillTableFromText("1Q3->1R0\r\nBQ2->aE3\r\n1Q2->1L2\r\n"));
    // The alphabet is merged, so Z survives with empty cells, while the states are rebuilt from
    // the start states 3, 2 and 2. Q1 and Q5 start no loaded command and disappear.
    EXPECT_EQ(t.table.Symbols, (TMTSymbols{kMTBlank, '1', 'B', 'Z'}));
    EXPECT_EQ(t.table.States, (TMTStates{2, 3}));
    EXPECT_EQ(t.Cell('1', 3), "1R0");
    EXPECT_EQ(t.Cell('B', 2), "aE3");
    EXPECT_EQ(t.Cell('1', 2), "1L2");
    EXPECT_EQ(t.Cell('Z', 2), " ");
    EXPECT_EQ(t.view.Events(), Events{}); // loading fires no event
    EXPECT_EQ(t.view.calls.back(), "refresh+reset");
}

TEST(MTTable, FillFromTextWithoutCommands)
{
    Table t;
    // A text of empty lines parses, so the fill succeeds and, with no start states to rebuild
    // from, removes even Q1.
    ASSERT_TRUE(t.table.FillTableFromText("\r\n\r\n"));
    EXPECT_EQ(t.table.Symbols, TMTSymbols{kMTBlank});
    EXPECT_TRUE(t.table.States.empty());
    EXPECT_FALSE(t.table.HasProgram());
    EXPECT_EQ(t.table.ProgramText(), "");
}

TEST(MTTable, LaterLineForTheSameCellWins)
{
    // Both lines address row '1', column Q1. The second overwrites the first, so the program has
    // one command, not two.
    Table t("1Q1->AR1\r\n1Q1->BL0\r\n");
    EXPECT_EQ(t.Cell('1', 1), "BL0");
    const TMTProgram program = t.table.BuildProgram();
    ASSERT_EQ(program.size(), 1u);
    EXPECT_EQ(program[0].WriteSymbol, 'B');
}

TEST(MTTable, TextThatDoesNotParseLeavesTheTable)
{
    Table t("1Q1->1R0");
    const auto before = t.table.Operators;
    // The first line is valid and the second lacks its next state. Nothing of the first may be
    // applied: no row for '2' appears and the view is not called.
    EXPECT_FALSE(t.table.FillTableFromText("2Q1->1R0\r\n2Q1->1R"));
    EXPECT_EQ(t.table.Operators, before);
    EXPECT_EQ(t.table.Symbols, (TMTSymbols{kMTBlank, '1'}));
    EXPECT_TRUE(t.view.calls.empty());
}

TEST(MTTable, FillFromGivenCommands)
{
    Table t;
    const TMTProgram commands{{4, 0, 'K', kMTBlank, mtMoveLeft}, {1, 4, kMTBlank, 'K', mtMoveRight}};
    // When commands are passed, the text is not used, so even one that cannot be parsed does not
    // make the fill fail. The commands may come in any order; here Q4 is given before Q1.
    EXPECT_TRUE(t.table.FillTable("not a program", &commands));
    EXPECT_EQ(t.table.States, (TMTStates{1, 4}));
    EXPECT_EQ(t.table.ProgramText(), "aQ1->KR4\r\nKQ4->aL0\r\n");
}

// ---------------------------------------------------------------- symbols

TEST(MTTable, AddingAndRenamingSymbols)
{
    Table t;
    t.table.SetSymbol(1, 'x');
    EXPECT_EQ(t.table.Symbols, (TMTSymbols{kMTBlank, 'X'}));
    EXPECT_EQ(t.view.Events(), Events{"alphabet"});
    EXPECT_EQ(t.view.calls.front(), "refresh");

    // A new row is meant by any index beyond the last; it sorts into its place.
    t.view.calls.clear();
    // '1' has a smaller code than 'X', so the new row lands at index 1 and pushes X to index 2,
    // the row used for the command below.
    t.table.SetSymbol(40, '1');
    EXPECT_EQ(t.table.Symbols, (TMTSymbols{kMTBlank, '1', 'X'}));
    EXPECT_EQ(t.table.Operators.size(), 3u);
    EXPECT_EQ(t.view.Events(), Events{"alphabet"});

    // Renaming moves the row with its cells and also changes the program.
    t.table.SetCommand(2, 0, 'X', mtMoveRight, 0);
    t.view.calls.clear();
    t.table.SetSymbol(2, '0');
    EXPECT_EQ(t.table.Symbols, (TMTSymbols{kMTBlank, '0', '1'}));
    EXPECT_EQ(t.Cell('0', 1), "XR0");
    // Adding a row raised only "alphabet"; renaming one also raises "program", because the
    // commands of that row now read a different symbol.
    EXPECT_EQ(t.view.Events(), (Events{"alphabet", "program"}));
    EXPECT_FALSE(t.table.IsCellValid("XR0")); // the cell still names the old symbol

    // Cyrillic small letters are upper-cased.
    t.table.SetSymbol(3, "ж"_cp[0]);
    EXPECT_EQ(t.table.Symbols.back(), "Ж"_cp[0]);
}

TEST(MTTable, SymbolChangesThatDoNothing)
{
    Table t("1Q1->1R0");
    const auto symbols = t.table.Symbols;
    t.table.SetSymbol(1, '1'); // the same symbol
    t.table.SetSymbol(2, ' '); // the blank on the empty row
    t.table.SetSymbol(2, 'a'); // "a" is the blank too
    t.table.SetSymbol(0, 'Q'); // the blank's row never changes
    t.table.SetSymbol(-3, 'Q');
    EXPECT_EQ(t.table.Symbols, symbols);
    EXPECT_TRUE(t.view.calls.empty());
}

TEST(MTTable, SymbolErrors)
{
    Table t;
    t.table.SetSymbol(1, 'B');
    t.view.calls.clear();
    struct Case {
        std::int32_t index;
        char symbol;
        std::string message;
    };
    // The symbol is upper-cased before the duplicate check, so 'b' collides with B and the message
    // names B. Validity is checked before the row is looked at: '\x85' throws even for row 0,
    // where a valid symbol such as 'Q' is silently ignored.
    const Case cases[] = {
        {2, 'b', "Символ B уже существует в алфавите"_cp},
        {2, 'B', "Символ B уже существует в алфавите"_cp},
        {2, '\x01', "Недопустимое значение символа алфавита"_cp},
        {2, '\x85', "Недопустимое значение символа алфавита"_cp},
        {2, "ё"_cp[0], "Недопустимое значение символа алфавита"_cp},
        {0, '\x85', "Недопустимое значение символа алфавита"_cp},
    };
    for (const auto& c : cases) {
        try {
            t.table.SetSymbol(c.index, c.symbol);
            // Reached only if SetSymbol did not throw.
            ADD_FAILURE() << int(c.symbol);
        } catch (const ENerrikError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // An error must leave both the table and the view untouched.
    EXPECT_EQ(t.table.Symbols, (TMTSymbols{kMTBlank, 'B'}));
    EXPECT_TRUE(t.view.calls.empty());
}

TEST(MTTable, DeletingASymbolAsksFirst)
{
    Table t("1Q1->1R0\r\n2Q1->2R0\r\n");
    t.view.answers = {false, true};
    // Giving the blank to an existing row means deleting that row. The first answer is a refusal,
    // so the confirmation is the only call and nothing changes.
    t.table.SetSymbol(1, ' ');
    EXPECT_EQ(t.table.Symbols, (TMTSymbols{kMTBlank, '1', '2'}));
    EXPECT_EQ(t.view.calls, Events{"confirm"});
    EXPECT_EQ(t.view.asked[0].first, "Удаление символа алфавита"_cp);
    EXPECT_EQ(t.view.asked[0].second,
              "При удалении символа алфавита будут также удалены\r\nвсе соответствующие команды программы"_cp);

    t.view.calls.clear();
    t.table.SetSymbol(1, ' ');
    EXPECT_EQ(t.table.Symbols, (TMTSymbols{kMTBlank, '2'}));
    EXPECT_EQ(t.table.Operators.size(), 2u);
    EXPECT_EQ(t.table.ProgramText(), "2Q1->2R0\r\n");
    // The refresh comes before the events, and both events are raised because the row's command
    // goes together with its symbol.
    EXPECT_EQ(t.view.calls, (Events{"confirm", "refresh", "alphabet", "program"}));
}

TEST(MTTable, AddSymbols)
{
    Table t;
    t.table.SetSymbol(1, 'B');
    t.table.SetState(1, 2);
    t.view.calls.clear();
    TMTSymbolSet set;
    // Bits are symbol codes. 0x00, 0x20 and 0x61 add no row because the blank exists, 0x62 adds
    // none because B does, and 0x85 is skipped rather than reported as an error. That leaves '!',
    // 'C', 0x7F and 0xFF to join the blank and B, six rows in all.
    for (const unsigned c : {0u, 0x20u, 0x61u /* a */, 0x62u /* b, as B exists */, 0x85u, 0x43u, 0x21u, 0xFFu, 0x7Fu})
        set.set(c);
    t.table.AddSymbols(set);
    EXPECT_EQ(t.table.Symbols, (TMTSymbols{kMTBlank, '!', 'B', 'C', '\x7F', '\xFF'}));
    ASSERT_EQ(t.table.Operators.size(), 6u);
    // New rows must be as wide as States, here Q1 and Q2; a shorter row would break indexing by
    // column.
    for (const auto& row : t.table.Operators)
        EXPECT_EQ(row.size(), 2u);
    // Unlike SetSymbol, AddSymbols raises no "alphabet" event, so a caller that needs one cannot
    // rely on it here.
    EXPECT_EQ(t.view.calls, Events{"refresh"});

    t.view.calls.clear();
    // A set that adds nothing causes not even a refresh.
    t.table.AddSymbols(t.table.AlphabetSet());
    EXPECT_TRUE(t.view.calls.empty());
    EXPECT_EQ(t.table.AlphabetSet().count(), 6u);
    EXPECT_TRUE(t.table.AlphabetSet().test(0));
}

// ---------------------------------------------------------------- states

TEST(MTTable, AddingAndRenumberingStates)
{
    Table t("1Q1->1R2\r\n1Q2->1L0\r\naQ2->1E2");
    EXPECT_EQ(t.table.States, (TMTStates{1, 2}));
    t.table.SetState(7, 4); // beyond the last column: a new one
    EXPECT_EQ(t.table.States, (TMTStates{1, 2, 4}));
    // A new empty column changes neither the alphabet nor any command, so it raises no event.
    EXPECT_EQ(t.view.Events(), Events{});

    t.view.calls.clear();
    t.table.SetState(1, 5); // Q2 -> Q5 moves behind Q4
    // Renumbering carries the column's cells along but does not rewrite next states inside cells:
    // '1' in Q1 still says "1R2", and the blank's cell in the moved column still says "1E2".
    EXPECT_EQ(t.table.States, (TMTStates{1, 4, 5}));
    EXPECT_EQ(t.Cell('1', 5), "1L0");
    EXPECT_EQ(t.Cell('a', 5), "1E2");
    EXPECT_EQ(t.view.Events(), Events{"program"});
    EXPECT_FALSE(t.table.IsCellValid(t.Cell('1', 1))); // next state 2 has no column now
    EXPECT_FALSE(t.table.IsCellValid(t.Cell('a', 5)));
    EXPECT_TRUE(t.table.IsCellValid(t.Cell('1', 5)));
}

TEST(MTTable, StateChangesThatDoNothingAndErrors)
{
    Table t("1Q1->1R2\r\n1Q2->1L0");
    t.table.SetState(1, 2);  // the same number
    t.table.SetState(2, 0);  // 0 on the empty column
    t.table.SetState(-1, 3); // no such column
    EXPECT_EQ(t.table.States, (TMTStates{1, 2}));
    EXPECT_TRUE(t.view.calls.empty());

    struct Case {
        std::int32_t index;
        std::int32_t number;
        std::string message;
    };
    // With the columns Q1 and Q2, index 2 is the empty column after the last. Duplicates are
    // refused both when renumbering and when adding, and negative numbers are refused down to
    // INT32_MIN.
    const Case cases[] = {
        {0, 2, "Состояние Q2 уже существует"_cp},
        {2, 1, "Состояние Q1 уже существует"_cp},
        {0, -1, "Недопустимое значение номера состояния"_cp},
        {2, INT32_MIN, "Недопустимое значение номера состояния"_cp},
    };
    for (const auto& c : cases) {
        try {
            t.table.SetState(c.index, c.number);
            ADD_FAILURE() << c.number;
        } catch (const ENerrikError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(t.table.States, (TMTStates{1, 2}));
    EXPECT_TRUE(t.view.calls.empty());
}

TEST(MTTable, DeletingStatesAsksFirst)
{
    Table t("1Q1->1R2\r\n1Q2->1L1");
    t.view.answers = {false, true, true};
    // Number 0 on an existing column means deletion, just as the blank does for a symbol row; on
    // the empty column it does nothing.
    t.table.SetState(0, 0);
    EXPECT_EQ(t.table.States, (TMTStates{1, 2}));
    EXPECT_EQ(t.view.calls, Events{"confirm"});
    EXPECT_EQ(t.view.asked[0].first, "Удаление состояния машины"_cp);
    EXPECT_EQ(t.view.asked[0].second,
              "При удалении состояния машины будут также удалены\r\nвсе соответствующие команды программы"_cp);

    t.view.calls.clear();
    t.table.SetState(0, 0);
    EXPECT_EQ(t.table.States, TMTStates{2});
    EXPECT_EQ(t.table.ProgramText(), "1Q2->1L1\r\n");
    // The remaining command still leads to the deleted Q1. It stays in the table and in the
    // program text, but its cell no longer counts as valid.
    EXPECT_FALSE(t.table.IsCellValid("1L1"));
    EXPECT_EQ(t.view.calls, (Events{"confirm", "refresh", "program"}));

    // The last state may go too; cells need a column then to be valid.
    t.table.SetState(0, 0);
    EXPECT_TRUE(t.table.States.empty());
    // The symbol rows outlive the last column as empty rows, so Operators keeps one row per
    // symbol.
    EXPECT_EQ(t.table.Operators, (TMTOperators{{}, {}}));
    // Symbol '1' exists and next state 0 needs no column of its own, so the lack of any column is
    // what makes this invalid.
    EXPECT_FALSE(t.table.IsCellValid("1L0"));
    EXPECT_TRUE(t.table.IsCellValid(""));
    EXPECT_FALSE(t.table.HasProgram());
}

// ---------------------------------------------------------------- cells

TEST(MTTable, SetCommandAddsWhatItNames)
{
    Table t;
    t.table.SetCommand(0, 0, 'Z', mtMoveLeft, 7);
    EXPECT_EQ(t.table.Symbols, (TMTSymbols{kMTBlank, 'Z'}));
    EXPECT_EQ(t.table.States, (TMTStates{1, 7}));
    EXPECT_EQ(t.Cell('a', 1), "ZL7");
    EXPECT_TRUE(t.table.IsCellValid("ZL7"));
    // Z and Q7 were both missing, so one call adds a row and a column. The events are raised once
    // each, alphabet first.
    EXPECT_EQ(t.view.Events(), (Events{"alphabet", "program"}));
    EXPECT_EQ(t.table.LastWriteSymbol, 'Z');
    EXPECT_EQ(t.table.LastMove, mtMoveLeft);
    EXPECT_EQ(t.table.LastNextState, 7);

    // The same command again changes nothing but the Last… values.
    t.view.calls.clear();
    t.table.SetCommand(0, 0, 'Z', mtMoveLeft, 7);
    EXPECT_TRUE(t.view.calls.empty());

    // The blank is stored as code 0 and shown as "a"; Q0 adds no column.
    t.table.SetCommand(1, 1, ' ', mtMoveStay, 0);
    // The length is given explicitly because the text begins with a NUL, which would otherwise end
    // the literal at once.
    EXPECT_EQ(t.table.CellText(1, 1), std::string("\0E0", 3));
    EXPECT_EQ(t.Cell('Z', 7), "aE0");
    EXPECT_EQ(t.table.States, (TMTStates{1, 7}));
    EXPECT_EQ(t.table.LastWriteSymbol, kMTBlank);
    EXPECT_EQ(t.view.Events(), Events{"program"});
    EXPECT_EQ(t.table.ProgramText(), "aQ1->ZL7\r\nZQ7->aE0\r\n");
}

TEST(MTTable, ClearCell)
{
    Table t("1Q1->1R0");
    t.table.ClearCell(0, 0); // already empty
    EXPECT_TRUE(t.view.calls.empty());
    t.table.ClearCell(1, 0);
    EXPECT_FALSE(t.table.HasProgram());
    EXPECT_EQ(t.view.calls, (Events{"refresh", "program"}));
    t.view.calls.clear();
    // Indexes outside the table are ignored without an error or a refresh.
    t.table.ClearCell(5, 5); // outside the table
    EXPECT_TRUE(t.view.calls.empty());
}

TEST(MTTable, CellValidity)
{
    Table t("1Q1->1R0\r\n1Q3->1R0");
    struct Case {
        const char* text;
        bool valid;
    };
    // The table has the blank and '1' as rows and Q1 and Q3 as columns. "XR0" and "AR0" write
    // symbols without a row, and "1R2" leads to a missing column. Next state 0 is valid without a
    // column, surrounding white space is ignored, and "1R$3" passes because the number may be
    // hexadecimal.
    const Case cases[] = {
        {"", true},     {"   ", true},  {"1R0", true},  {"aL3", true}, {" aL3\r\n", true}, {"1E1", true},
        {"XR0", false}, {"1R2", false}, {"AR0", false}, {"1R", false}, {"1R-1", false},    {"1R$3", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.table.IsCellValid(c.text), c.valid) << c.text;
}

TEST(MTTable, CellCoding)
{
    EXPECT_EQ(TMTTable::EncodeCell('1', mtMoveLeft, 12), "1L12");
    EXPECT_EQ(TMTTable::EncodeCell(kMTBlank, mtMoveStay, 0), std::string("\0E0", 3));
    // A move outside the known values is written as "E", the stay move.
    EXPECT_EQ(TMTTable::EncodeCell('1', 9, 1), "1E1");
    struct Case {
        const char* text;
        char write;
        std::int32_t move;
        std::int32_t next;
    };
    // Decoding never refuses these texts: an unknown move letter becomes stay, and a missing or
    // unreadable next state becomes 0. IsCellValid is the stricter check, which rejects "1R" for
    // its missing number.
    const Case cases[] = {
        {"1L12", '1', mtMoveLeft, 12}, {"aR3", kMTBlank, mtMoveRight, 3}, {"XE0", 'X', mtMoveStay, 0},
        {"Xx5", 'X', mtMoveStay, 5},   {"X", 'X', mtMoveStay, 0},         {"XRz", 'X', mtMoveRight, 0},
    };
    for (const auto& c : cases) {
        const TMTCellCommand got = TMTTable::DecodeCell(c.text);
        EXPECT_EQ(got.WriteSymbol, c.write) << c.text;
        EXPECT_EQ(got.Move, c.move) << c.text;
        EXPECT_EQ(got.NextState, c.next) << c.text;
    }
}

TEST(MTTable, SelectionHelpers)
{
    Table t("1Q2->1R0\r\nCQ5->1R0");
    EXPECT_EQ(t.table.SymbolIndex('C'), 2);
    EXPECT_EQ(t.table.SymbolIndex('B'), -1);
    EXPECT_EQ(t.table.StateIndex(5), 1);
    EXPECT_EQ(t.table.StateIndex(3), -1);
    EXPECT_EQ(t.table.FirstSymbolNotLess('B'), 2);
    // The rows are the blank, '1' and 'C', so 3 is one past the last row. This is the answer when
    // nothing is large enough, and callers must not use it as an existing row. States behave
    // alike: 6 lies beyond Q5 and gives 2.
    EXPECT_EQ(t.table.FirstSymbolNotLess('\xC0'), 3);
    EXPECT_EQ(t.table.FirstStateNotLess(3), 1);
    EXPECT_EQ(t.table.FirstStateNotLess(6), 2);
    // Reading outside the table gives an empty string, unlike an empty cell inside it, which holds
    // a space.
    EXPECT_EQ(t.table.CellText(9, 0), "");
}

TEST(MTTable, MessageTexts)
{
    EXPECT_EQ(MTInvalidSymbolText(), "Недопустимое значение символа алфавита"_cp);
    EXPECT_EQ(MTSymbolExistsText("Я"_cp[0]), "Символ Я уже существует в алфавите"_cp);
    EXPECT_EQ(MTInvalidStateText(), "Недопустимое значение номера состояния"_cp);
    EXPECT_EQ(MTStateExistsText(12), "Состояние Q12 уже существует"_cp);
}

TEST(MTTable, WithoutAViewDeletionsProceed)
{
    // With no view there is nobody to ask, so deletions go ahead as if confirmed, and the
    // refreshes and events have to be skipped rather than called on a null view.
    TMTTable table;
    table.SetSymbol(1, '1');
    table.SetSymbol(1, ' ');
    table.SetState(0, 0);
    EXPECT_EQ(table.Symbols, TMTSymbols{kMTBlank});
    EXPECT_TRUE(table.States.empty());
}

} // namespace
} // namespace nerrik

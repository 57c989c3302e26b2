#pragma once

// The Turing-machine program table: one row per alphabet symbol, one column
// per state, a command text in each cell; its conversion into a machine
// program, and the text form of programs (.mt files, clipboard, answers).
// The table frame embeds a TMTTable and implements IMTTableView, through
// which the table refreshes the grid, asks for confirmations and reports
// changes. All texts are Windows-1251.

#include "turing/uMT.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace nerrik {

/// The line that precedes a program on the clipboard (24 characters).
inline constexpr std::string_view MTClipboardHeader = "Nerrik MT program text\r\n";

/// Move letters by move code: "L", "R", "E".
inline constexpr std::string_view kMTMoveLetters = "LRE";

/// Errors of the table operations (raised as ENerrikError before anything changes).
std::string MTInvalidSymbolText(); // "Недопустимое значение символа алфавита"
std::string MTSymbolExistsText(char Symbol); // "Символ X уже существует в алфавите"
std::string MTInvalidStateText(); // "Недопустимое значение номера состояния"
std::string MTStateExistsText(std::int32_t State); // "Состояние Q5 уже существует"

/// Confirmations asked before a deletion (warning icon, OK and Cancel).
std::string MTDeleteSymbolCaption();
std::string MTDeleteSymbolText();
std::string MTDeleteStateCaption();
std::string MTDeleteStateText();

/// The set of symbols, indexed by unsigned code; code 0 is the blank.
using TMTSymbolSet = std::bitset<256>;

/// A cell's command as the command dialog edits it.
struct TMTCellCommand {
    char WriteSymbol = kMTBlank;
    std::int32_t Move = mtMoveStay;
    std::int32_t NextState = 0;
};

/// What the table needs from the frame that shows it.
class IMTTableView {
public:
    virtual ~IMTTableView() = default;
    /// Rewrite the grid from the table; ResetSelection puts the selection on the first cell.
    virtual void Refresh(bool ResetSelection) = 0;
    /// Ask in a warning box with OK and Cancel; true on OK.
    virtual bool Confirm(const std::string& Caption, const std::string& Text) = 0;
    /// The frame's OnAlphabetChange event.
    virtual void AlphabetChanged() = 0;
    /// The frame's OnProgramChange event.
    virtual void ProgramChanged() = 0;
};

/// The program table. Without a view nothing is refreshed or reported and
/// deletions proceed unasked.
class TMTTable {
public:
    /// The state after Init, without refreshing anything.
    explicit TMTTable(IMTTableView* View = nullptr);

    void SetView(IMTTableView* NewView) { View = NewView; }

    /// Alphabet [blank], states [1], one empty cell, LastMove "E"; refreshes with the selection reset.
    void Init();
    /// As Init, but keeps the Last… values (a new program).
    void Reset();

    /// Every symbol of the alphabet, the blank included.
    TMTSymbolSet AlphabetSet() const;
    /// Adds the valid symbols of Set not yet present (nor present in upper case). Fires no event.
    void AddSymbols(TMTSymbolSet Set);
    /// Replaces the states (sorted) and leaves no rows of cells. Fires no event.
    void SetStates(TMTStates NewStates);
    /// Replaces all cells. Fires no event.
    void SetOperators(TMTOperators NewOperators);
    /// Some cell is not empty.
    bool HasProgram() const;
    /// The stored text of a cell (code 0 for a blank write symbol); empty outside the table.
    std::string_view CellText(std::int32_t SymbolIndex, std::int32_t StateIndex) const;

    /// Adds (Index beyond the last row), renames or, with the blank, deletes
    /// (after confirmation) the symbol of row Index. Ch is upper-cased; the
    /// space and "a" mean the blank. Throws ENerrikError for an invalid or an
    /// existing symbol. Row 0, the blank, never changes.
    void SetSymbol(std::int32_t Index, char Ch);
    /// Adds (Index beyond the last column), renumbers or, with 0, deletes
    /// (after confirmation) the state of column Index. Throws ENerrikError
    /// for a negative or an existing number.
    void SetState(std::int32_t Index, std::int32_t Number);
    /// Stores a command into a cell, adding its write symbol and next state
    /// when missing, and remembers it as the Last… values.
    void SetCommand(std::int32_t SymbolIndex, std::int32_t StateIndex, char WriteSymbol, std::int32_t Move,
                    std::int32_t NextState);
    /// Empties a cell; reports a program change when it held a command.
    void ClearCell(std::int32_t SymbolIndex, std::int32_t StateIndex);

    /// Validity of a cell text as the grid shows it ("a" for the blank): empty,
    /// or a known write symbol and a next state that is 0 or has a column.
    bool IsCellValid(std::string_view Text) const;

    /// One line "<symbol>Q<state>-><cell>" CR LF per command, "a" for the blank.
    std::string ProgramText() const;
    /// The machine program: one command per non-empty cell, by rows then columns.
    TMTProgram BuildProgram() const;
    /// The clipboard text: MTClipboardHeader and ProgramText(), or empty without a program.
    std::string ClipboardText() const;

    /// The lenient parser: true when every line parses, also for a text without lines.
    static bool ParseProgramText(std::string_view Text, TMTProgram& Commands);
    /// The program behind a clipboard text: trimmed of blanks and control
    /// characters, it must begin with MTClipboardHeader and the rest parse.
    static bool ParseClipboardText(std::string_view Text, TMTProgram& Commands);

    /// Loads a program: from Commands when given (true), else from Text
    /// (false, table unchanged, when it does not parse). Read symbols join the
    /// alphabet; the states become exactly those the commands start from.
    bool FillTable(std::string_view Text, const TMTProgram* Commands);
    bool FillTableFromText(std::string_view Text) { return FillTable(Text, nullptr); }

    /// Row of a symbol, or -1.
    std::int32_t SymbolIndex(char Symbol) const;
    /// Column of a state, or -1.
    std::int32_t StateIndex(std::int32_t State) const;
    /// Row of the first symbol whose unsigned code is not less than Symbol's (Symbols.size() when none).
    std::int32_t FirstSymbolNotLess(char Symbol) const;
    /// Column of the first state not less than State (States.size() when none).
    std::int32_t FirstStateNotLess(std::int32_t State) const;

    /// A cell's text as the grid shows it: code 0 shown as "a".
    static std::string ShownText(std::string_view CellText);
    /// A symbol as texts show it: "a" for the blank.
    static char ShownSymbol(char Symbol) { return Symbol == kMTBlank ? 'a' : Symbol; }
    /// Empty or blanks only.
    static bool IsCellEmpty(std::string_view CellText);
    /// The command a non-empty cell holds: first character the write symbol
    /// (the space and "a" mean the blank), second the move ("L", "R", else
    /// stay), from the third on the next state (0 when it is no number).
    static TMTCellCommand DecodeCell(std::string_view CellText);
    /// The cell text of a command: write symbol, move letter, next state in decimal.
    static std::string EncodeCell(char WriteSymbol, std::int32_t Move, std::int32_t NextState);

    // The table data; change it only through the operations above.
    TMTSymbols Symbols;
    TMTStates States;
    TMTOperators Operators;
    std::int32_t LastNextState = 0;
    std::int32_t LastMove = mtMoveStay;
    char LastWriteSymbol = kMTBlank;

private:
    void RefreshView(bool ResetSelection);
    bool Confirm(const std::string& Caption, const std::string& Text);
    void AlphabetChanged();
    void ProgramChanged();
    void SortSymbols();
    void SortStates();
    void Clear();

    IMTTableView* View;
};

/// The strict parser of answers: as ParseProgramText, but a text without any
/// command is refused too.
bool ParseAnswerProgram(std::string_view Text, TMTProgram& Commands);

/// The standard integer conversion of program texts: optional leading
/// spaces and sign, decimal or "$"/"0x" hexadecimal, nothing after; the low
/// 32 bits of the value taken as signed.
bool MTStrToInt(std::string_view Text, std::int32_t& Value);

} // namespace nerrik

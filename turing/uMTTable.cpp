/*
 * Keeps a Turing-machine program as an editable grid and converts it to and from program text,
 * clipboard text and machine commands. Text flows through the line parser into a command list,
 * which FillTable spreads over a freshly built grid; ProgramText and BuildProgram walk the grid
 * back out. Symbols, States and Operators are parallel data: row r of Operators belongs to
 * Symbols[r] and column c to States[c], so the editing methods change and sort them together.
 * SetStates breaks this link by dropping the rows, and SetOperators must follow it with new ones.
 * Methods that edit the grid report to the optional view after storing the change.
 */
#include "turing/uMTTable.h"

#include "base/uErrors.h"
#include "base/uText.h"

#include <algorithm>
#include <numeric>

namespace nerrik {

namespace {

// An empty cell is one space, not code 0: code 0 is the blank as a write symbol, so a cell that
// writes the blank still counts as filled.
constexpr std::string_view kEmptyCell = " ";

// Accepts codes 0x21 to 0x7F and 0xC0 upwards, the latter being the Russian letters А to я in
// Windows-1251. The space, control codes and 0x80 to 0xBF are refused, and so is code 0, which is
// why callers handle the blank separately.
bool IsSymbolCode(unsigned char c)
{
    return (c >= 0x21 && c <= 0x7F) || c >= 0xC0;
}

/// A symbol of the text form: "a" is the blank, anything else upper-cased and checked.
bool ParseSymbol(char c, char& symbol)
{
    // This test must come before the upper-casing: "a" is the blank, while "A" is an ordinary
    // symbol.
    if (c == 'a') {
        symbol = kMTBlank;
        return true;
    }
    symbol = AnsiUpperChar(c);
    return IsSymbolCode(static_cast<unsigned char>(symbol));
}

// The position of the letter in kMTMoveLetters is the move code, so "R" gives 1. Lower-case
// letters are refused, and move is then left as it was.
bool ParseMove(char c, std::int32_t& move)
{
    const auto found = kMTMoveLetters.find(c);
    if (found == std::string_view::npos)
        return false;
    move = static_cast<std::int32_t>(found);
    return true;
}

// Strips every code up to the space from both ends. That includes code 0, so a stored cell text
// that begins with the blank would lose its write symbol here; pass the shown form with "a"
// instead.
std::string_view TrimControls(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// Splits a line by offsets from the arrow. In "1Q2->aR3" the arrow is at 4, so the state is the 2
// characters from offset 2 minus the arrow's own start, here "2", the write symbol is at 6, the
// move at 7 and the next state runs from 8 to the end. The shortest accepted length is arrow + 5,
// here 9. On failure command may be partly filled, so the caller must discard it.
bool ParseLine(std::string_view line, TMTCommand& command)
{
    const auto arrow = line.find("->");
    // The state needs at least one character between the symbol's "Q" and the arrow.
    if (arrow == std::string_view::npos || arrow < 3 || line.size() < arrow + 5)
        return false;
    return ParseSymbol(line[0], command.ReadSymbol) && MTStrToInt(line.substr(2, arrow - 2), command.State) &&
           command.State >= 1 && ParseSymbol(line[arrow + 2], command.WriteSymbol) &&
           ParseMove(line[arrow + 3], command.Move) && MTStrToInt(line.substr(arrow + 4), command.NextState) &&
           command.NextState >= 0;
}

/// Both parsers; `lines` counts the non-empty lines.
bool ParseLines(std::string_view text, TMTProgram& commands, std::size_t& lines)
{
    commands.clear();
    lines = 0;
    // Drops a single trailing CR or terminating zero, which would otherwise become part of the
    // last line's next state and make that number fail to parse.
    if (!text.empty() && (text.back() == '\r' || text.back() == '\0'))
        text.remove_suffix(1);
    while (!text.empty()) {
        const auto end = text.find("\r\n");
        const auto line = text.substr(0, end);
        // The last line may lack its CR LF; the rest is then set to empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
        if (line.empty())
            continue;
        ++lines;
        TMTCommand command;
        if (!ParseLine(line, command)) {
            // One bad line rejects the whole text, and the commands gathered so far are dropped so
            // that no partial program gets out.
            commands.clear();
            return false;
        }
        commands.push_back(command);
    }
    return true;
}

std::string Concat(std::string_view a, std::string_view b, std::string_view c)
{
    std::string text(a);
    text += b;
    text += c;
    return text;
}

} // namespace

// Reads spaces, one sign, a base prefix and then digits up to the end of the text; a single
// foreign character fails the call. value is written only on success. Too large a number wraps
// instead of failing: "4294967297" gives 1 and "$FFFFFFFF" gives -1.
bool MTStrToInt(std::string_view text, std::int32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches an empty text as well as a sign or prefix with no digits after it, such as "-", "$"
    // or "0x".
    if (i >= text.size())
        return false;
    // Unsigned arithmetic wraps modulo 2^32, which keeps exactly the low 32 bits.
    std::uint32_t result = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = std::uint32_t(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = std::uint32_t(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = std::uint32_t(c - 'A' + 10);
        else
            return false;
        result = result * base + digit;
    }
    if (negative)
        result = 0u - result;
    value = static_cast<std::int32_t>(result);
    return true;
}

bool ParseAnswerProgram(std::string_view Text, TMTProgram& Commands)
{
    std::size_t lines = 0;
    return ParseLines(Text, Commands, lines) && lines > 0;
}

std::string MTInvalidSymbolText()
{
    return "Недопустимое значение символа алфавита"_cp;
}

std::string MTSymbolExistsText(char Symbol)
{
    // The view covers the single byte of the parameter itself, which stays alive until Concat has
    // copied it.
    return Concat("Символ "_cpv, std::string_view(&Symbol, 1), " уже существует в алфавите"_cpv);
}

std::string MTInvalidStateText()
{
    return "Недопустимое значение номера состояния"_cp;
}

std::string MTStateExistsText(std::int32_t State)
{
    return Concat("Состояние Q"_cpv, std::to_string(State), " уже существует"_cpv);
}

std::string MTDeleteSymbolCaption()
{
    return "Удаление символа алфавита"_cp;
}

std::string MTDeleteSymbolText()
{
    return "При удалении символа алфавита будут также удалены\r\nвсе соответствующие команды программы"_cp;
}

std::string MTDeleteStateCaption()
{
    return "Удаление состояния машины"_cp;
}

std::string MTDeleteStateText()
{
    return "При удалении состояния машины будут также удалены\r\nвсе соответствующие команды программы"_cp;
}

// ---------------------------------------------------------------- TMTTable

TMTTable::TMTTable(IMTTableView* View) : View(View)
{
    Clear();
}

// Sets the smallest table: the blank in row 0, state 1 and one empty cell. The three assignments
// belong together, as they make the row and column counts agree. The view is not told, so callers
// refresh it themselves.
void TMTTable::Clear()
{
    Symbols = {kMTBlank};
    States = {1};
    Operators = {{std::string(kEmptyCell)}};
}

void TMTTable::RefreshView(bool ResetSelection)
{
    if (View)
        View->Refresh(ResetSelection);
}

// Without a view the answer is yes, so the deletions in SetSymbol and SetState go ahead.
bool TMTTable::Confirm(const std::string& Caption, const std::string& Text)
{
    return !View || View->Confirm(Caption, Text);
}

void TMTTable::AlphabetChanged()
{
    if (View)
        View->AlphabetChanged();
}

void TMTTable::ProgramChanged()
{
    if (View)
        View->ProgramChanged();
}

void TMTTable::Init()
{
    Clear();
    // Of the remembered values only the move is reset; LastNextState and LastWriteSymbol keep what
    // SetCommand last stored.
    LastMove = mtMoveStay;
    RefreshView(true);
}

void TMTTable::Reset()
{
    Clear();
    RefreshView(true);
}

TMTSymbolSet TMTTable::AlphabetSet() const
{
    TMTSymbolSet set;
    for (const char symbol : Symbols)
        set.set(static_cast<unsigned char>(symbol));
    return set;
}

// Sorts an index list first and then applies it to both symbols and rows, so each row follows its
// symbol. For the symbols blank, "2", "1" the order becomes 0, 2, 1. The blank has code 0 and
// therefore stays in row 0, which SetSymbol relies on.
void TMTTable::SortSymbols()
{
    std::vector<std::size_t> order(Symbols.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        // Compared as unsigned, since with a signed char the codes from 0xC0 up would be negative
        // and sort before the blank.
        return static_cast<unsigned char>(Symbols[a]) < static_cast<unsigned char>(Symbols[b]);
    });
    TMTSymbols symbols;
    TMTOperators rows;
    // The row count differs after SetStates has dropped the rows; only the symbols are sorted
    // then, because there is nothing to index.
    const bool withRows = Operators.size() == Symbols.size();
    for (const auto i : order) {
        symbols.push_back(Symbols[i]);
        if (withRows)
            rows.push_back(std::move(Operators[i]));
    }
    Symbols = std::move(symbols);
    if (withRows)
        Operators = std::move(rows);
}

// Applies one column order to the state list and to each row. A row whose width differs from the
// number of states is left alone, so a new column must be added to the rows before this is called.
void TMTTable::SortStates()
{
    std::vector<std::size_t> order(States.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return States[a] < States[b]; });
    TMTStates states;
    for (const auto i : order)
        states.push_back(States[i]);
    States = std::move(states);
    for (auto& row : Operators) {
        if (row.size() != order.size())
            continue;
        std::vector<std::string> cells;
        for (const auto i : order)
            cells.push_back(std::move(row[i]));
        row = std::move(cells);
    }
}

void TMTTable::AddSymbols(TMTSymbolSet Set)
{
    // Removes the blank, its "a" form and the codes that cannot be symbols, so the loop below can
    // add whatever remains.
    for (unsigned c = 0; c < 256; ++c)
        if (c == 'a' || !IsSymbolCode(static_cast<unsigned char>(c)))
            Set.reset(c);
    // Starts after the blank's row. A lower-case letter is dropped too when its upper case is
    // present: with "B" in the alphabet neither "B" nor "b" is added.
    for (std::size_t i = 1; i < Symbols.size(); ++i) {
        Set.reset(static_cast<unsigned char>(Symbols[i]));
        Set.reset(static_cast<unsigned char>(AnsiLowerChar(Symbols[i])));
    }
    bool added = false;
    for (unsigned c = 33; c < 256; ++c) {
        if (!Set.test(c))
            continue;
        // Must run before the push below, while the counts can still be compared. Rows are added
        // only when the table has a full set; after SetStates it has none, and a lone new row
        // would stand for the wrong symbol.
        if (Operators.size() == Symbols.size())
            Operators.emplace_back(States.size(), std::string(kEmptyCell));
        Symbols.push_back(static_cast<char>(c));
        added = true;
    }
    if (added) {
        SortSymbols();
        RefreshView(false);
    }
}

// Sorting first puts duplicates side by side, which std::unique needs. The old cells are dropped
// because their columns no longer match the states. The refresh therefore sees a table without
// rows, and CellText answers with empty text until SetOperators brings new cells.
void TMTTable::SetStates(TMTStates NewStates)
{
    std::sort(NewStates.begin(), NewStates.end());
    NewStates.erase(std::unique(NewStates.begin(), NewStates.end()), NewStates.end());
    States = std::move(NewStates);
    Operators.clear();
    RefreshView(true);
}

void TMTTable::SetOperators(TMTOperators NewOperators)
{
    Operators = std::move(NewOperators);
    RefreshView(true);
}

bool TMTTable::HasProgram() const
{
    for (const auto& row : Operators)
        for (const auto& cell : row)
            if (!IsCellEmpty(cell))
                return true;
    return false;
}

// The result points into the stored cell, so it must not be kept across a change to the table.
std::string_view TMTTable::CellText(std::int32_t SymbolIndex, std::int32_t StateIndex) const
{
    if (SymbolIndex < 0 || StateIndex < 0 || std::size_t(SymbolIndex) >= Operators.size() ||
        std::size_t(StateIndex) >= Operators[std::size_t(SymbolIndex)].size())
        return {};
    return Operators[std::size_t(SymbolIndex)][std::size_t(StateIndex)];
}

// The character is checked before the row, so an invalid one throws even for row 0. A rename moves
// the row along with its symbol but does not rewrite cells that write the old symbol; IsCellValid
// then rejects those. The same holds after a deletion.
void TMTTable::SetSymbol(std::int32_t Index, char Ch)
{
    Ch = Ch == ' ' || Ch == 'a' ? kMTBlank : AnsiUpperChar(Ch);
    if (Ch != kMTBlank && !IsSymbolCode(static_cast<unsigned char>(Ch)))
        throw ENerrikError(MTInvalidSymbolText());
    if (Index < 1)
        return; // the blank's row never changes
    const auto count = static_cast<std::int32_t>(Symbols.size());
    // An index past the end is pulled back to the row count, which marks the symbol as new.
    if (Index > count)
        Index = count;
    const bool isNew = Index == count;
    if (!isNew && Symbols[std::size_t(Index)] == Ch)
        return;
    if (Ch != kMTBlank && SymbolIndex(Ch) > 0)
        throw ENerrikError(MTSymbolExistsText(Ch));

    if (Ch != kMTBlank) {
        if (isNew) {
            if (Operators.size() == Symbols.size())
                Operators.emplace_back(States.size(), std::string(kEmptyCell));
            // The blank serves as a placeholder, so old below tells an added symbol from a renamed
            // one. An added row is empty and leaves the program as it was, hence no ProgramChanged
            // for it.
            Symbols.push_back(kMTBlank);
        }
        const char old = Symbols[std::size_t(Index)];
        Symbols[std::size_t(Index)] = Ch;
        // The row may move here, so Index must not be used after this call.
        SortSymbols();
        RefreshView(false);
        AlphabetChanged();
        if (old != kMTBlank)
            ProgramChanged();
        return;
    }
    // The blank given for a row past the end has nothing to delete, and the user is not asked.
    if (isNew || !Confirm(MTDeleteSymbolCaption(), MTDeleteSymbolText()))
        return;
    Symbols.erase(Symbols.begin() + Index);
    if (std::size_t(Index) < Operators.size())
        Operators.erase(Operators.begin() + Index);
    RefreshView(false);
    AlphabetChanged();
    ProgramChanged();
}

// Works on columns as SetSymbol does on rows, with 0 in the part of the blank. Unlike row 0,
// column 0 can be changed or deleted, so the list of states may become empty. Next states inside
// the cells are not renumbered.
void TMTTable::SetState(std::int32_t Index, std::int32_t Number)
{
    if (Number < 0)
        throw ENerrikError(MTInvalidStateText());
    if (Index < 0)
        return;
    const auto count = static_cast<std::int32_t>(States.size());
    if (Index > count)
        Index = count;
    const bool isNew = Index == count;
    if (!isNew && States[std::size_t(Index)] == Number)
        return;
    if (Number != 0 && StateIndex(Number) >= 0)
        throw ENerrikError(MTStateExistsText(Number));

    if (Number != 0) {
        if (isNew) {
            // The 0 marks the column as new for the renumbered test below. Every row gets its cell
            // at once, because SortStates skips rows whose width does not match.
            States.push_back(0);
            for (auto& row : Operators)
                row.emplace_back(kEmptyCell);
        }
        const bool renumbered = States[std::size_t(Index)] != 0;
        States[std::size_t(Index)] = Number;
        SortStates();
        RefreshView(false);
        if (renumbered)
            ProgramChanged();
        return;
    }
    if (isNew || !Confirm(MTDeleteStateCaption(), MTDeleteStateText()))
        return;
    States.erase(States.begin() + Index);
    for (auto& row : Operators)
        if (std::size_t(Index) < row.size())
            row.erase(row.begin() + Index);
    RefreshView(false);
    ProgramChanged();
}

// Stores the cell first and then completes the alphabet and the states through SetSymbol and
// SetState, which report their own changes. Storing an identical command still updates the
// remembered values and adds a symbol or state that has since been deleted, but it triggers no
// ProgramChanged of its own.
void TMTTable::SetCommand(std::int32_t SymbolIndex, std::int32_t StateIndex, char WriteSymbol, std::int32_t Move,
                          std::int32_t NextState)
{
    if (SymbolIndex < 0 || StateIndex < 0 || std::size_t(SymbolIndex) >= Operators.size() ||
        std::size_t(StateIndex) >= Operators[std::size_t(SymbolIndex)].size())
        return;
    // The space and "a" are the blank everywhere else; storing them as
    // written would make a cell whose text no longer parses.
    if (WriteSymbol == ' ' || WriteSymbol == 'a')
        WriteSymbol = kMTBlank;
    LastNextState = NextState;
    LastWriteSymbol = WriteSymbol;
    LastMove = Move;

    std::string text = EncodeCell(WriteSymbol, Move, NextState);
    auto& cell = Operators[std::size_t(SymbolIndex)][std::size_t(StateIndex)];
    // Compared before the move below, which gives up the contents of text.
    const bool changed = text != cell;
    cell = std::move(text);
    if (changed)
        RefreshView(false);
    // Passing the size as index asks SetSymbol for a new row. Adding it can reallocate and reorder
    // the rows, so neither cell nor the SymbolIndex argument may be used from here on; this-> is
    // needed because that argument hides the method of the same name.
    if (this->SymbolIndex(WriteSymbol) < 0)
        SetSymbol(static_cast<std::int32_t>(Symbols.size()), WriteSymbol);
    // State 0 gets no column; IsCellValid accepts it as a next state without one.
    if (NextState > 0 && this->StateIndex(NextState) < 0)
        SetState(static_cast<std::int32_t>(States.size()), NextState);
    if (changed)
        ProgramChanged();
}

void TMTTable::ClearCell(std::int32_t SymbolIndex, std::int32_t StateIndex)
{
    if (SymbolIndex < 0 || StateIndex < 0 || std::size_t(SymbolIndex) >= Operators.size() ||
        std::size_t(StateIndex) >= Operators[std::size_t(SymbolIndex)].size())
        return;
    auto& cell = Operators[std::size_t(SymbolIndex)][std::size_t(StateIndex)];
    const bool wasEmpty = IsCellEmpty(cell);
    // Also brings a cell of no or several spaces to the single-space form, and that alone is not
    // reported as a change.
    cell.assign(1, ' ');
    if (wasEmpty)
        return;
    RefreshView(false);
    ProgramChanged();
}

// For "aR3" the blank must be in the alphabet and state 3 must have a column. A text of one or two
// characters has no number and is invalid. A table without states makes any filled cell invalid,
// even with next state 0.
bool TMTTable::IsCellValid(std::string_view Text) const
{
    Text = TrimControls(Text);
    if (Text.empty())
        return true;
    const char write = Text[0] == 'a' ? kMTBlank : Text[0];
    std::int32_t next = 0;
    if (!MTStrToInt(Text.size() > 2 ? Text.substr(2) : std::string_view(), next))
        return false;
    return SymbolIndex(write) >= 0 && !States.empty() && (next == 0 || StateIndex(next) >= 0);
}

std::string TMTTable::ProgramText() const
{
    std::string text;
    // Both limits are checked because Operators may hold fewer rows than there are symbols, or
    // none after SetStates.
    for (std::size_t r = 0; r < Symbols.size() && r < Operators.size(); ++r) {
        for (std::size_t c = 0; c < States.size() && c < Operators[r].size(); ++c) {
            const auto& cell = Operators[r][c];
            if (IsCellEmpty(cell))
                continue;
            std::string line(1, Symbols[r]);
            line += 'Q';
            line += std::to_string(States[c]);
            line += "->";
            line += cell;
            // Replaces code 0 in one pass for both the read and the write symbol: the blank's row,
            // state 1 and a cell of code 0 followed by "R2" give "aQ1->aR2".
            std::replace(line.begin(), line.end(), kMTBlank, 'a');
            text += line;
            text += "\r\n";
        }
    }
    return text;
}

TMTProgram TMTTable::BuildProgram() const
{
    TMTProgram program;
    for (std::size_t r = 0; r < Symbols.size() && r < Operators.size(); ++r) {
        for (std::size_t c = 0; c < States.size() && c < Operators[r].size(); ++c) {
            const auto& cell = Operators[r][c];
            if (IsCellEmpty(cell))
                continue;
            const TMTCellCommand decoded = DecodeCell(cell);
            // The values are matched by position, so their order must follow the fields of
            // TMTCommand.
            program.push_back({States[c], decoded.NextState, Symbols[r], decoded.WriteSymbol, decoded.Move});
        }
    }
    return program;
}

std::string TMTTable::ClipboardText() const
{
    const std::string program = ProgramText();
    return program.empty() ? std::string() : std::string(MTClipboardHeader) + program;
}

bool TMTTable::ParseProgramText(std::string_view Text, TMTProgram& Commands)
{
    std::size_t lines = 0;
    return ParseLines(Text, Commands, lines);
}

// Trimming also takes the final CR LF, which the line parser can do without. A header with nothing
// after it loses its own CR LF, no longer matches and is refused. Commands is left untouched when
// the header is missing, but cleared when a line fails.
bool TMTTable::ParseClipboardText(std::string_view Text, TMTProgram& Commands)
{
    Text = TrimControls(Text);
    if (Text.substr(0, MTClipboardHeader.size()) != MTClipboardHeader)
        return false;
    return ParseProgramText(Text.substr(MTClipboardHeader.size()), Commands);
}

// Parses before touching the table, so a bad text changes nothing. Symbols already in the alphabet
// stay. Unlike SetCommand, it does not add write symbols or next states that are missing. The view
// is refreshed along the way but gets neither AlphabetChanged nor ProgramChanged, so a caller that
// needs them must report the change itself.
bool TMTTable::FillTable(std::string_view Text, const TMTProgram* Commands)
{
    TMTProgram parsed;
    if (!Commands) {
        if (!ParseProgramText(Text, parsed))
            return false;
        Commands = &parsed;
    }
    TMTSymbolSet symbols;
    TMTStates states;
    for (const auto& command : *Commands) {
        symbols.set(static_cast<unsigned char>(command.ReadSymbol));
        if (std::find(states.begin(), states.end(), command.State) == states.end())
            states.push_back(command.State);
    }
    AddSymbols(symbols);
    SetStates(states);

    // Sized only after AddSymbols and SetStates have run, since both counts and the sorted
    // positions are final from here.
    TMTOperators cells(Symbols.size(), std::vector<std::string>(States.size(), std::string(kEmptyCell)));
    for (const auto& command : *Commands) {
        const auto r = SymbolIndex(command.ReadSymbol);
        const auto c = StateIndex(command.State);
        // Commands passed in by the caller may have a read symbol that AddSymbols did not take;
        // those are skipped. Of two commands for the same symbol and state, the later one wins.
        if (r >= 0 && c >= 0)
            cells[std::size_t(r)][std::size_t(c)] = EncodeCell(command.WriteSymbol, command.Move, command.NextState);
    }
    SetOperators(std::move(cells));
    return true;
}

std::int32_t TMTTable::SymbolIndex(char Symbol) const
{
    const auto it = std::find(Symbols.begin(), Symbols.end(), Symbol);
    return it == Symbols.end() ? -1 : static_cast<std::int32_t>(it - Symbols.begin());
}

std::int32_t TMTTable::StateIndex(std::int32_t State) const
{
    const auto it = std::find(States.begin(), States.end(), State);
    return it == States.end() ? -1 : static_cast<std::int32_t>(it - States.begin());
}

// Finds the place by a scan from the front, which is the sorted insertion point as long as Symbols
// is in unsigned order, as SortSymbols leaves it.
std::int32_t TMTTable::FirstSymbolNotLess(char Symbol) const
{
    const auto it = std::find_if(Symbols.begin(), Symbols.end(), [Symbol](char s) {
        return static_cast<unsigned char>(s) >= static_cast<unsigned char>(Symbol);
    });
    return static_cast<std::int32_t>(it - Symbols.begin());
}

std::int32_t TMTTable::FirstStateNotLess(std::int32_t State) const
{
    const auto it = std::find_if(States.begin(), States.end(), [State](std::int32_t s) { return s >= State; });
    return static_cast<std::int32_t>(it - States.begin());
}

std::string TMTTable::ShownText(std::string_view CellText)
{
    std::string text(CellText);
    std::replace(text.begin(), text.end(), kMTBlank, 'a');
    return text;
}

// A text of no characters counts as empty too. Code 0 is not a space, so a command that writes the
// blank is not taken for an empty cell.
bool TMTTable::IsCellEmpty(std::string_view CellText)
{
    return std::all_of(CellText.begin(), CellText.end(), [](char c) { return c == ' '; });
}

// Accepts incomplete texts: "1" gives symbol "1", stay and next state 0, while "1R12" gives symbol
// "1", right and 12.
TMTCellCommand TMTTable::DecodeCell(std::string_view CellText)
{
    TMTCellCommand command;
    if (CellText.empty())
        return command;
    command.WriteSymbol = CellText[0] == ' ' || CellText[0] == 'a' ? kMTBlank : CellText[0];
    command.Move = CellText.size() < 2  ? mtMoveStay
                   : CellText[1] == 'L' ? mtMoveLeft
                   : CellText[1] == 'R' ? mtMoveRight
                                        : mtMoveStay;
    if (CellText.size() <= 2 || !MTStrToInt(CellText.substr(2), command.NextState))
        command.NextState = 0;
    return command;
}

std::string TMTTable::EncodeCell(char WriteSymbol, std::int32_t Move, std::int32_t NextState)
{
    std::string text(1, WriteSymbol);
    // Move codes index the letters, so symbol "1", move 1 and state 5 give "1R5". A code outside 0
    // to 2 is written as "E" instead of reading past the letters.
    text += Move >= 0 && Move < 3 ? kMTMoveLetters[std::size_t(Move)] : 'E';
    text += std::to_string(NextState);
    return text;
}

} // namespace nerrik

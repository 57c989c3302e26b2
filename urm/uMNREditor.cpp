/*
 * Keeps the text of a register machine program consistent while it is edited line by line. Entered
 * text passes through NormalizeLine, and CheckLine reads the command at the fixed positions that
 * layout gives. Lines holds the bare program and Items what is shown, possibly with an error mark;
 * the methods change both at the same index, so Items stays one entry longer. Insertions renumber
 * before the new lines go in, removals after the line is gone, because RenumberLine compares
 * positions in the list as it stands then. Marks come from CheckLines alone; SetLine, SelectLine
 * and DeleteLine leave that call to their caller.
 */
#include "urm/uMNREditor.h"

#include "base/uText.h"
#include "urm/uMNR.h"

#include <algorithm>
#include <cstdio>

namespace nerrik {

namespace {

constexpr std::size_t kMarkWidth = 34;
constexpr std::int64_t kMaxNumber = 2147483647;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsCommandLetter(char c)
{
    return c == 'J' || c == 'S' || c == 'T' || c == 'Z';
}

std::string_view Trim(std::string_view text)
{
    // The cast matters where char is signed: Cyrillic letters of Windows-1251 lie above 127, would
    // compare as negative and be trimmed away.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    return text;
}

// A plain decimal number of at most 32 bits: digits only, at least one.
std::optional<std::int64_t> ReadNumber(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Testing after each digit keeps the value small enough that the next multiplication by 10
        // cannot overflow 64 bits. Leading zeros are accepted, so "007" gives 7.
        if (value > kMaxNumber)
            return std::nullopt;
    }
    return value;
}

bool AllZeros(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; });
}

std::string TwoDigits(std::int64_t value)
{
    // The precision is a minimum number of digits: 7 gives "07", 123 stays "123".
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%.2lld", static_cast<long long>(value));
    return buffer;
}

} // namespace

std::string MNRClipboardText(std::string_view ProgramText)
{
    if (ProgramText.empty())
        return {};
    std::string text(kMNRClipboardHeader);
    text += ProgramText;
    return text;
}

bool MNRClipboardOffersProgram(std::string_view ClipboardText)
{
    // The header ends in CR LF, which Trim removes when nothing follows it, so a header without a
    // program is not offered.
    return Trim(ClipboardText).substr(0, kMNRClipboardHeader.size()) == kMNRClipboardHeader;
}

std::optional<std::string> MNRClipboardProgram(std::string_view ClipboardText)
{
    if (ClipboardText.substr(0, kMNRClipboardHeader.size()) != kMNRClipboardHeader)
        return std::nullopt;
    return std::string(ClipboardText.substr(kMNRClipboardHeader.size()));
}

std::string NormalizeLine(std::string_view Text)
{
    const std::string upper = AnsiUpperCase(Trim(Text));
    std::string line;
    line.reserve(upper.size() + 1);
    bool colonSeen = false;
    for (const char c : upper) {
        // Only the space character is dropped here; a tab inside the line survives and then fails
        // CheckLine.
        if (c == ' ')
            continue;
        line += c;
        if (c == ':' && !colonSeen) {
            colonSeen = true;
            line += ' ';
        }
    }
    return line;
}

std::string NumberedLine(std::int32_t Number, std::string_view Tail)
{
    std::string line = TwoDigits(Number);
    line += ": ";
    line += Tail;
    return line;
}

// The tests run from left to right and the first failure decides the word; later tests index into
// the text relying on the earlier ones.
std::string CheckLine(std::string_view Line, std::int32_t Index)
{
    const std::size_t colon = Line.find(':');
    if (colon == std::string_view::npos)
        return "номер"_cp;
    const auto number = ReadNumber(Line.substr(0, colon));
    if (!number || *number != std::int64_t(Index) + 1)
        return "номер"_cp;

    const std::string_view rest = Line.substr(colon + 1);
    for (const char c : rest)
        if (!(c == ' ' || c == '(' || c == ')' || c == ',' || IsDigit(c) || IsCommandLetter(c)))
            return "символ"_cp;
    if (rest.size() < 2 || !IsCommandLetter(rest[1]))
        return "команда"_cp;
    const char op = rest[1];
    if (rest.size() < 3 || rest[2] != '(' || rest.back() != ')')
        return "скобка"_cp;

    // Position 2 is '(' and the last character is ')', so there are at least 4 characters and the
    // subtraction cannot wrap below zero.
    const std::string_view inner = rest.substr(3, rest.size() - 4);
    if (!std::all_of(inner.begin(), inner.end(), [](char c) { return IsDigit(c) || c == ','; }))
        return "параметр"_cp;
    std::vector<std::string_view> params;
    std::size_t start = 0;
    // Splitting keeps empty pieces: "1," gives "1" and an empty one, and "()" gives a single empty
    // piece, both refused below.
    for (;;) {
        const std::size_t comma = inner.find(',', start);
        params.push_back(inner.substr(start, comma == std::string_view::npos ? inner.npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (params.size() > 3 || params.back().empty())
        return "параметр"_cp;

    const std::size_t wanted = op == 'J' ? 3 : op == 'T' ? 2 : 1;
    if (params.size() != wanted || !ReadNumber(params[0]))
        return "параметр"_cp;
    if (wanted >= 2 && !ReadNumber(params[1]))
        return "параметр"_cp;
    // A jump target too large for the machine passes here; the parser reports it.
    if (wanted == 3 && AllZeros(params[2]))
        return "параметр"_cp;
    return {};
}

std::string MarkedLine(std::string_view Line, std::string_view Word)
{
    std::string item(Line.substr(0, kMarkWidth));
    item.resize(kMarkWidth, ' ');
    item += "(!): ";
    item += Word;
    return item;
}

std::string RenumberLine(std::string_view Line, std::int32_t LineIndex, std::int32_t Index, std::int32_t Delta)
{
    std::string text(Line);

    const std::size_t jump = text.find("J(");
    if (jump != std::string::npos) {
        const std::size_t first = text.find(',', jump + 2);
        // Each search runs only if the one before succeeded; adding 1 to npos would wrap to 0 and
        // search from the start of the line again.
        const std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
        const std::size_t close = second == std::string::npos ? second : text.find(')', second + 1);
        if (close != std::string::npos) {
            const auto target = ReadNumber(std::string_view(text).substr(second + 1, close - second - 1));
            if (target && (*target - 1 > Index || (Delta > 0 && *target > Index)))
                text.replace(second + 1, close - second - 1, std::to_string(*target + Delta));
        }
    }

    if (LineIndex >= Index) {
        const std::size_t colon = text.find(':');
        if (colon != std::string::npos) {
            // The shift applies to the number written in the line, not to its position, so a line
            // that was misnumbered stays off by the same amount. With Delta 1, "3: Z(1)" becomes
            // "04: Z(1)".
            if (const auto number = ReadNumber(std::string_view(text).substr(0, colon)))
                text.replace(0, colon + 1, TwoDigits(*number + Delta) + ':');
        }
    }
    return text;
}

// Starts with the empty slot in place, which SetLine relies on when it inserts before the last
// item.
TMNREditorLines::TMNREditorLines() : Items(1) {}

void TMNREditorLines::SetText(std::string_view Text)
{
    Lines.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = Text.find("\r\n", start);
        const std::string_view piece = Text.substr(start, end == std::string_view::npos ? Text.npos : end - start);
        if (!piece.empty())
            Lines.emplace_back(piece);
        if (end == std::string_view::npos)
            break;
        start = end + 2;
    }
    Items = Lines;
    Items.emplace_back();
    CurrentLine = 0;
    HasErrors = false;
}

std::string TMNREditorLines::GetText() const
{
    std::string text;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += Lines[i];
    }
    return text;
}

bool TMNREditorLines::HasProgram() const
{
    return Lines.size() > 1 || (Lines.size() == 1 && !Lines.front().empty());
}

std::int32_t TMNREditorLines::SelectLine(std::int32_t Index)
{
    Index = std::clamp(Index, 0, LineCount());
    for (std::int32_t i = LineCount() - 1; i >= 0; --i) {
        if (!Lines[std::size_t(i)].empty() || i == Index)
            continue;
        RemoveLine(i);
        if (i < Index)
            --Index;
        Renumber(i, -1);
    }
    CurrentLine = Index;
    return Index;
}

void TMNREditorLines::SetLine(std::int32_t Index, std::string_view Text)
{
    if (Index < 0 || Index > LineCount())
        return;
    if (Index == LineCount()) {
        Lines.emplace_back();
        // The new item goes before the last one, so the empty slot stays at the end.
        Items.insert(Items.end() - 1, std::string());
    }
    Lines[std::size_t(Index)] = NormalizeLine(Text);
    ShowLine(Index, Lines[std::size_t(Index)]);
}

void TMNREditorLines::InsertLine(std::int32_t Index, std::string_view Text)
{
    Index = std::clamp(Index, 0, LineCount());
    // Empty lines at the end can go without renumbering, as no line follows them.
    while (LineCount() > Index && Lines.back().empty())
        RemoveLine(LineCount() - 1);
    // Must precede the insertion, otherwise the new line would have its own number and jump
    // shifted too.
    if (Index < LineCount())
        Renumber(Index, +1);
    const std::string line = NormalizeLine(Text);
    Lines.insert(Lines.begin() + Index, line);
    Items.insert(Items.begin() + Index, line);
    CurrentLine = Index;
    CheckLines();
}

std::int32_t TMNREditorLines::EnterLines(std::int32_t Index, std::string_view Text)
{
    if (Index < 0 || Index > LineCount())
        return Index;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= Text.size()) {
        const std::size_t end = std::min(Text.find_first_of("\r\n", start), Text.size());
        std::string line = NormalizeLine(Text.substr(start, end - start));
        if (!line.empty())
            pieces.push_back(std::move(line));
        // CR LF counts as one break. At the end of the text this moves start past the size, which
        // ends the loop.
        start = end + (Text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    if (pieces.empty()) {
        // An existing line is emptied; in the empty slot nothing is appended.
        if (Index < LineCount())
            SetLine(Index, {});
        return Index;
    }
    SetLine(Index, pieces.front());
    // The other pieces go in behind it at once, as InsertLine would put them one by one;
    // their own jumps stay as they came.
    const std::int32_t behind = Index + 1;
    const auto count = std::int32_t(pieces.size()) - 1;
    if (count > 0) {
        while (LineCount() > behind && Lines.back().empty())
            RemoveLine(LineCount() - 1);
        // One pass shifts by the whole count: with Index 1 and three pieces, a jump to 3 becomes a
        // jump to 5.
        if (behind < LineCount())
            Renumber(behind, count);
        Lines.insert(Lines.begin() + behind, pieces.begin() + 1, pieces.end());
        Items.insert(Items.begin() + behind, pieces.begin() + 1, pieces.end());
    }
    CurrentLine = Index + count;
    CheckLines();
    return CurrentLine;
}

std::int32_t TMNREditorLines::DeleteLine(std::int32_t Index)
{
    if (Index >= 0 && Index < LineCount()) {
        RemoveLine(Index);
        Renumber(Index, -1);
    }
    // LineCount() is already the reduced count, so removing the last line selects the one before
    // it. CurrentLine itself is not changed; removing the only line while it is current gives -1,
    // which SelectLine clamps to 0.
    return (Index < CurrentLine || Index >= LineCount()) ? CurrentLine - 1 : CurrentLine;
}

void TMNREditorLines::Renumber(std::int32_t Index, std::int32_t Delta)
{
    // Lines before Index are visited too, because their jumps may lead behind it.
    for (std::int32_t i = 0; i < LineCount(); ++i) {
        std::string text = RenumberLine(Lines[std::size_t(i)], i, Index, Delta);
        if (text != Lines[std::size_t(i)]) {
            Lines[std::size_t(i)] = text;
            // Shows the line without its mark until CheckLines runs again; unchanged lines keep
            // theirs.
            ShowLine(i, text);
        }
    }
}

void TMNREditorLines::CheckLines()
{
    HasErrors = false;
    for (std::int32_t i = 0; i < LineCount(); ++i) {
        const std::string& line = Lines[std::size_t(i)];
        if (line.empty())
            continue;
        const std::string word = CheckLine(line, i);
        if (word.empty()) {
            // Writing the bare line also clears a mark left by an earlier check.
            ShowLine(i, line);
        } else {
            ShowLine(i, MarkedLine(line, word));
            HasErrors = true;
        }
    }
}

void TMNREditorLines::RemoveLine(std::int32_t Index)
{
    // Index must name an existing line; it is not tested here.
    Lines.erase(Lines.begin() + Index);
    Items.erase(Items.begin() + Index);
}

void TMNREditorLines::ShowLine(std::int32_t Index, const std::string& Text)
{
    Items[std::size_t(Index)] = Text;
}

} // namespace nerrik

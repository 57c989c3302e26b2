#pragma once

// The line rules of the URM program editor: normalising what the user types,
// renumbering lines and jump targets when lines come and go, the live check
// of single lines and the clipboard header. The editor frame only mirrors
// `Items` into its list box; everything here is Windows-1251 text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerrik {

/// What the copy command puts on the clipboard: kMNRClipboardHeader and the program,
/// or an empty text when there is no program to copy.
std::string MNRClipboardText(std::string_view ProgramText);

/// True when pasting is to be offered: the clipboard text, trimmed of blanks at
/// both ends, starts with the whole header.
bool MNRClipboardOffersProgram(std::string_view ClipboardText);

/// The program held by a clipboard text that starts with the header exactly
/// (untrimmed), or nothing.
std::optional<std::string> MNRClipboardProgram(std::string_view ClipboardText);

/// Trims blanks and control characters, upper-cases (Cyrillic too), deletes
/// every space and writes the first colon as ": ".  '1:z( 1 )' -> '1: Z(1)'.
std::string NormalizeLine(std::string_view Text);

/// A command line the editor writes itself: '%.2d: ' followed by `Tail`.
std::string NumberedLine(std::int32_t Number, std::string_view Tail);

/// The live check of one line at 0-based position `Index`: empty when it
/// passes, else the word shown beside it ("номер", "символ", "команда",
/// "скобка", "параметр").
std::string CheckLine(std::string_view Line, std::int32_t Index);

/// The list item of a marked line: the line padded or cut to 34 characters,
/// "(!): " and the word.
std::string MarkedLine(std::string_view Line, std::string_view Word);

/// One line after `Renumber(Index, Delta)`: its jump target and, for lines at
/// or after Index, its number follow the moved commands.
std::string RenumberLine(std::string_view Line, std::int32_t LineIndex, std::int32_t Index, std::int32_t Delta);

/// The program being edited as a list of lines, with the list box's items
/// beside it: one item per line and one more, the empty slot after the last
/// line. `CurrentLine` may be `Lines.size()`, the empty slot.
class TMNREditorLines {
public:
    TMNREditorLines();

    std::vector<std::string> Lines;
    std::vector<std::string> Items;
    std::int32_t CurrentLine = 0;
    bool HasErrors = false;

    std::int32_t LineCount() const { return static_cast<std::int32_t>(Lines.size()); }

    /// Replaces the program: the text split at CR LF, empty pieces dropped,
    /// the rest taken over unchanged. Nothing is selected; the caller selects.
    void SetText(std::string_view Text);
    /// The lines joined with CR LF, no line end after the last one.
    std::string GetText() const;
    bool HasProgram() const;

    /// Drops every empty line but the one at Index (renumbering behind each)
    /// and makes the result the current line. Returns the new current line.
    std::int32_t SelectLine(std::int32_t Index);
    /// Stores the normalised text at Index; Index = LineCount() appends a line.
    void SetLine(std::int32_t Index, std::string_view Text);
    /// Inserts the normalised text before line Index and makes it current.
    void InsertLine(std::int32_t Index, std::string_view Text);
    /// Line Index as the edit field left it when its text holds line breaks
    /// (a paste): split at CR LF, CR and LF, each piece a line of its own.
    /// The first piece becomes line Index, the others are inserted behind it,
    /// the lines after them renumbered as by InsertLine; pieces that normalise
    /// to nothing are dropped. The last line written becomes current and is
    /// returned (Index when none was).
    std::int32_t EnterLines(std::int32_t Index, std::string_view Text);
    /// Removes line Index (if it exists) and selects the line that follows
    /// the rules of the editor. Returns the line to be selected next.
    std::int32_t DeleteLine(std::int32_t Index);
    /// Delta +n before n lines are inserted at Index, -1 after the line at Index was removed.
    void Renumber(std::int32_t Index, std::int32_t Delta);
    /// Marks every non-empty line that fails the live check; sets HasErrors.
    void CheckLines();

private:
    void RemoveLine(std::int32_t Index);
    void ShowLine(std::int32_t Index, const std::string& Text);
};

} // namespace nerrik

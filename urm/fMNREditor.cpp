/*
 * Edits a machine program line by line. FLines holds the program and the current line, the list
 * shows all its items, and CommandEdit edits the current one. Typing flows from the field into
 * FLines and on to the list; moving, inserting and deleting change FLines first and then refresh
 * the list through SyncItems and the field through ShowEditText, both with signals blocked so that
 * a refresh is not taken for an edit. User edits end in Changed, which tells the owner through
 * OnChange.
 */
#include "urm/fMNREditor.h"

#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/qtText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <limits>

namespace nerrik {

namespace {

// Also sizes the list itself: twelve items and 4 pixels more make it 184 pixels high.
constexpr int kItemHeight = 15;
// One less than the twelve lines the list has room for.
constexpr int kPageLines = 11;
// How the list shows a line break inside a line.
constexpr QChar kShownBreak(0x21B5);

// Every list item is 15 pixels high, as the program's lines are drawn.
class LineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the height is fixed; the width still comes from the item's text.
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
    }
};

QFont ProgramFont()
{
    QFont font(QStringLiteral("Courier New"));
    // Asks for another fixed-width font where Courier New is not installed.
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    return font;
}

// A red cross: the picture of the delete button.
QIcon DeleteIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(192, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    return QIcon(pixmap);
}

QToolButton* SpeedButton(QWidget* parent, const QString& name, const QString& hint, const QRect& geometry)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setGeometry(geometry);
    // A click leaves the focus where it was, so the command line keeps its caret while buttons are
    // used.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

std::string ToCp(const QString& text)
{
    // The edit field refuses what the code page lacks, so nothing is lost here.
    return FromQString(text).value_or(std::string());
}

} // namespace

TMNREditorFrame::TMNREditorFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MNREditorFrame"));
    setFixedSize(424, 242);

    GroupBox = new QGroupBox(QStringLiteral(" Текст программы "), this);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    GroupBox->setGeometry(0, 0, 424, 242);

    // Each entry names the member that receives the button and the letter it inserts, so the four
    // buttons are built alike, 28 pixels apart.
    const struct {
        QToolButton** button;
        const char* name;
        char letter;
    } commands[] = {{&CZButton, "CZButton", 'Z'},
                    {&CSButton, "CSButton", 'S'},
                    {&CTButton, "CTButton", 'T'},
                    {&CJButton, "CJButton", 'J'}};
    QFont bold = font();
    bold.setBold(true);
    int y = 22;
    for (const auto& command : commands) {
        const QString letter(QLatin1Char(command.letter));
        auto* button = SpeedButton(GroupBox, QString::fromLatin1(command.name),
                                   QStringLiteral("Вставка в программу команды ") + letter, QRect(8, y, 26, 26));
        button->setText(letter);
        button->setFont(bold);
        // The letter is copied into the handler, because the table ends with the constructor.
        Connect(button, &QToolButton::clicked, this, [this, op = command.letter] { InsertCommand(op); });
        *command.button = button;
        y += 28;
    }
    CDButton = SpeedButton(GroupBox, QStringLiteral("CDButton"), QStringLiteral("Удаление выделенной команды"),
                           QRect(8, y + 8, 26, 26));
    CDButton->setIcon(DeleteIcon());
    Connect(CDButton, &QToolButton::clicked, this, [this] {
        DeleteLine(FLines.CurrentLine);
        FocusEdit();
    });

    ProgramListBox = new QListWidget(GroupBox);
    ProgramListBox->setObjectName(QStringLiteral("ProgramListBox"));
    ProgramListBox->setFont(ProgramFont());
    ProgramListBox->setItemDelegate(new LineDelegate(ProgramListBox));
    // Holds because LineDelegate gives every item the same height; the view can then skip
    // measuring each row.
    ProgramListBox->setUniformItemSizes(true);
    ProgramListBox->setFocusPolicy(Qt::ClickFocus);
    ProgramListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ProgramListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ProgramListBox->setGeometry(42, 22, 374, 12 * kItemHeight + 4);
    ProgramListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    ProgramListBox->installEventFilter(this);
    // Queued: the handler may remove rows, which the view must not see while it selects.
    Connect(ProgramListBox, &QListWidget::currentRowChanged, this, &TMNREditorFrame::ListRowChanged,
            Qt::QueuedConnection);
    Connect(ProgramListBox, &QListWidget::clicked, this, &TMNREditorFrame::FocusEdit);
    Connect(ProgramListBox, &QListWidget::doubleClicked, this, &TMNREditorFrame::FocusEdit);

    CommandEdit = new QLineEdit(GroupBox);
    CommandEdit->setObjectName(QStringLiteral("CommandEdit"));
    CommandEdit->setFont(ProgramFont());
    CommandEdit->setValidator(new Cp1251Validator(CommandEdit));
    // A loaded line may be of any length; the toolkit's default limit would cut it.
    CommandEdit->setMaxLength(std::numeric_limits<int>::max());
    // Starts at 22 + 184 + 6 = 212 and ends at 234, inside the group's 242 pixels.
    CommandEdit->setGeometry(42, 22 + 12 * kItemHeight + 4 + 6, 374, 22);
    CommandEdit->installEventFilter(this);
    Connect(CommandEdit, &QLineEdit::textChanged, this, &TMNREditorFrame::CommandEditChange);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    N1 = PopupMenu->addAction(QStringLiteral("&Копировать программу"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu->addAction(QStringLiteral("&Вставить программу"));
    N2->setObjectName(QStringLiteral("N2"));
    Connect(N1, &QAction::triggered, this, &TMNREditorFrame::N1Click);
    Connect(N2, &QAction::triggered, this, &TMNREditorFrame::N2Click);
    Connect(ProgramListBox, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Refreshes the enabled states first, since the clipboard may have changed since the last
        // popup. The position of the request is relative to the viewport, not to the list's frame.
        PopupMenuPopup();
        PopupMenu->popup(ProgramListBox->viewport()->mapToGlobal(pos));
    });

    SetText({});
}

// Selects the first line and reports nothing to the owner. A caller acting for the user, such as
// N2Click, calls Changed itself.
void TMNREditorFrame::SetText(std::string_view Text)
{
    FLines.SetText(Text);
    SyncItems();
    SelectLine(0);
}

std::string TMNREditorFrame::GetText() const
{
    return FLines.GetText();
}

bool TMNREditorFrame::HasProgram() const
{
    return FLines.HasProgram();
}

void TMNREditorFrame::SetReadOnly(bool Value)
{
    if (Value == FReadOnly)
        return;
    // Set before SelectLine is called below, because that method treats the field differently in
    // read-only mode.
    FReadOnly = Value;
    for (QWidget* widget :
         std::initializer_list<QWidget*>{CZButton, CSButton, CTButton, CJButton, CDButton, ProgramListBox, CommandEdit})
        widget->setEnabled(!Value);
    if (Value) {
        // Read-only mode shows the program from its first line with an empty edit field; leaving
        // it fills the field from the current line again.
        SelectLine(0);
        ShowEditText({}, 0);
    } else {
        SelectLine(FLines.CurrentLine);
        CommandEdit->setFocus();
    }
}

// Line and column count from 0. SelectLine leaves the caret at the end of the line.
void TMNREditorFrame::SelectPosition(std::int32_t Line, std::int32_t Column)
{
    SelectLine(Line);
    // FLines may settle on another line than the one asked for, and the column would mean nothing
    // there.
    if (FLines.CurrentLine == Line)
        CommandEdit->setCursorPosition(Column);
    if (!FReadOnly)
        CommandEdit->setFocus();
}

void TMNREditorFrame::PopupMenuPopup()
{
    N1->setEnabled(HasProgram());
    // Clipboard text that FromQString cannot convert offers nothing to paste, and the menu entry
    // is disabled.
    const auto text = FromQString(QApplication::clipboard()->text());
    N2->setEnabled(text && MNRClipboardOffersProgram(*text));
}

bool TMNREditorFrame::eventFilter(QObject* watched, QEvent* event)
{
    return Guard(this, true, [&] {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The handler's true consumes the key; false lets the field treat it as ordinary
            // input.
            if (watched == CommandEdit && !FReadOnly)
                return CommandEditKeyDown(key->key(), key->text());
            // A key pressed in the list only moves the focus to the field. That key itself is
            // consumed, so typing takes effect from the next one.
            if (watched == ProgramListBox && !FReadOnly) {
                FocusEdit();
                return true;
            }
        }
        if (watched == CommandEdit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            // The toolkit selects the whole text on entry and drops the selection on leaving;
            // the field does neither: its caret and selection stay as they were.
            const int caret = CommandEdit->cursorPosition();
            const int start = CommandEdit->selectionStart();
            const int length = CommandEdit->selectionLength();
            // Delivers the event right now, past this filter, so that caret and selection can be
            // put back afterwards. Returning true then keeps it from being handled twice.
            static_cast<QObject*>(CommandEdit)->event(event);
            // setSelection puts the caret where the selection ends, so one made backwards needs a
            // negative length. With start 2, length 3 and the caret at 2, setSelection(5, -3)
            // selects the same three characters and leaves the caret at 2.
            if (length == 0)
                CommandEdit->setCursorPosition(caret);
            else if (caret == start)
                CommandEdit->setSelection(start + length, -length);
            else
                CommandEdit->setSelection(start, length);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    });
}

// Returns true when the key was used up here. The movement keys may ask for a line before the
// first or after the last; SelectLine shows whichever line FLines settles on.
bool TMNREditorFrame::CommandEditKeyDown(int Key, const QString& Text)
{
    const std::int32_t current = FLines.CurrentLine;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        SelectLine(current + 1);
        return true;
    case Qt::Key_Up:
        SelectLine(current - 1);
        return true;
    case Qt::Key_PageUp:
        SelectLine(current - kPageLines);
        return true;
    case Qt::Key_PageDown:
        SelectLine(current + kPageLines);
        return true;
    case Qt::Key_Delete:
        // In a filled field Delete works on characters; only in an empty one does it remove the
        // whole line.
        if (!CommandEdit->text().isEmpty())
            return false;
        DeleteLine(current);
        return true;
    case Qt::Key_Insert: {
        // Opens a new line at the current index, holding just its number, with the caret behind
        // it. In an empty field the key is left to the toolkit.
        if (CommandEdit->text().isEmpty())
            return false;
        const std::string line = NumberedLine(current + 1, {});
        InsertLine(current, line, int(line.size()));
        return true;
    }
    default:
        break;
    }
    // In an empty field a typed j, s, t or z, in either case, inserts the whole command as the
    // button does. In a filled one it is plain text, so parameters and hand-written commands can
    // be typed freely.
    if (Text.size() == 1 && CommandEdit->text().isEmpty()) {
        const char letter = char(Text.at(0).toUpper().unicode());
        if (letter == 'J' || letter == 'S' || letter == 'T' || letter == 'Z') {
            InsertCommand(letter);
            return true;
        }
    }
    return false;
}

void TMNREditorFrame::SelectLine(std::int32_t Index)
{
    // The line returned is used from here on, as it may differ from the index asked for.
    const std::int32_t line = FLines.SelectLine(Index);
    if (!FReadOnly) {
        // Comes before SyncItems, so that the list shows the items as they are after the check.
        FLines.CheckLines();
        SyncItems();
        // The line may equal LineCount, the free place behind the program; it has no text yet and
        // the field is shown empty.
        const QString text = line < FLines.LineCount() ? ToQString(FLines.Lines[std::size_t(line)]) : QString();
        ShowEditText(text, int(text.size()));
    } else {
        SyncItems();
        CommandEdit->end(false);
    }
}

void TMNREditorFrame::InsertCommand(char Op)
{
    // T(,) puts the caret 2 characters before the end and J(,,) puts it 3 before, both right after
    // the opening bracket; Z() and S() need 1.
    const char* tail = Op == 'Z' ? "Z()" : Op == 'S' ? "S()" : Op == 'T' ? "T(,)" : "J(,,)";
    // The caret waits where the first parameter goes.
    const int back = Op == 'T' ? 2 : Op == 'J' ? 3 : 1;
    // Lines are indexed from 0 but numbered from 1, so the command inserted at index 4 carries the
    // number 5.
    const std::string line = NumberedLine(FLines.CurrentLine + 1, tail);
    InsertLine(FLines.CurrentLine, line, int(line.size()) - back);
    FocusEdit();
}

void TMNREditorFrame::InsertLine(std::int32_t Index, const std::string& Text, int Caret)
{
    FLines.InsertLine(Index, Text);
    SyncItems();
    // The text is read back from FLines, so the field shows exactly what is stored and
    // CommandEditChange finds no difference later.
    ShowEditText(ToQString(FLines.Lines[std::size_t(FLines.CurrentLine)]), Caret);
    Changed();
}

void TMNREditorFrame::DeleteLine(std::int32_t Index)
{
    // FLines names the line to go to after the removal, and SelectLine refreshes list and field
    // before the owner is told.
    SelectLine(FLines.DeleteLine(Index));
    Changed();
}

// Runs when the user changes the field; ShowEditText blocks the signal for changes made by code.
// The field is not written back for ordinary typing, so the caret stays where it is.
void TMNREditorFrame::CommandEditChange(const QString& Text)
{
    if (FReadOnly)
        return;
    const std::int32_t current = FLines.CurrentLine;
    const std::string text = ToCp(Text);
    if (Text.contains(QLatin1Char('\r')) || Text.contains(QLatin1Char('\n'))) {
        // Pasted lines: each one a line of its own, and a final break moves on as Enter does.
        const std::int32_t last = FLines.EnterLines(current, text);
        const bool moveOn = Text.endsWith(QLatin1Char('\r')) || Text.endsWith(QLatin1Char('\n'));
        SelectLine(moveOn ? last + 1 : last);
        Changed();
        return;
    }
    // Equal text is no edit, so the owner is not told of a change.
    if (current < FLines.LineCount() && text == FLines.Lines[std::size_t(current)])
        return;
    // An empty field behind the last line must not add an empty line to the program.
    if (current == FLines.LineCount() && text.empty())
        return;
    // The index may be one past the last line here: the first character typed there starts a new
    // line.
    FLines.SetLine(current, text);
    SyncItems();
    Changed();
}

void TMNREditorFrame::ShowEditText(const QString& Text, int Caret)
{
    // Showing a line is no edit: only what the user does to the field changes the line.
    const QSignalBlocker blocker(CommandEdit);
    CommandEdit->setText(Text);
    CommandEdit->setCursorPosition(Caret);
}

// A row that is already current is skipped as well, since selecting it again would refill the
// field and throw the caret to its end.
void TMNREditorFrame::ListRowChanged(int Row)
{
    // A stale notification (the rows changed since) is dropped.
    if (Row < 0 || Row != ProgramListBox->currentRow() || Row == FLines.CurrentLine)
        return;
    SelectLine(Row);
}

void TMNREditorFrame::FocusEdit()
{
    if (!FReadOnly)
        CommandEdit->setFocus();
}

void TMNREditorFrame::N1Click()
{
    const std::string text = MNRClipboardText(GetText());
    // With nothing to copy the clipboard keeps its earlier content.
    if (!text.empty())
        QApplication::clipboard()->setText(ToQString(text));
}

void TMNREditorFrame::N2Click()
{
    if (FReadOnly)
        return;
    const auto clipboard = FromQString(QApplication::clipboard()->text());
    if (!clipboard)
        return;
    const auto program = MNRClipboardProgram(*clipboard);
    if (!program)
        return;
    // Asked only once the clipboard is known to hold a program, and only if there is one to lose.
    if (HasProgram() &&
        Dialogs::Message(this, QStringLiteral("Вставка программы"), QStringLiteral("Заменить текущую программу?"),
                         Dialogs::Icon::Question, Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    SetText(*program);
    Changed();
}

void TMNREditorFrame::SyncItems()
{
    // Adding, removing and selecting rows would otherwise emit currentRowChanged and lead back
    // into SelectLine.
    const QSignalBlocker blocker(ProgramListBox);
    const int count = int(FLines.Items.size());
    // Rows are reused: only the difference in count is added or removed at the end, and only texts
    // that differ are set.
    while (ProgramListBox->count() > count)
        delete ProgramListBox->takeItem(ProgramListBox->count() - 1);
    while (ProgramListBox->count() < count)
        ProgramListBox->addItem(QString());
    for (int i = 0; i < count; ++i) {
        QString text = ToQString(FLines.Items[std::size_t(i)]);
        // A loaded line may hold line breaks; shown as such, they would hide the rest of the item and its mark.
        text.replace(QLatin1Char('\r'), kShownBreak).replace(QLatin1Char('\n'), kShownBreak);
        QListWidgetItem* item = ProgramListBox->item(i);
        if (item->text() != text)
            item->setText(text);
    }
    // Done last, when the list has all its rows; selecting earlier could name a row that does not
    // exist yet.
    ProgramListBox->setCurrentRow(FLines.CurrentLine);
    ProgramListBox->scrollToItem(ProgramListBox->currentItem());
}

// Called after FLines is up to date, because the owner may query the frame from the callback, as
// the student's dialog does with HasProgram.
void TMNREditorFrame::Changed()
{
    if (OnChange)
        OnChange(this);
}

} // namespace nerrik

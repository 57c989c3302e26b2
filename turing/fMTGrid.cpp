/*
 * Shows a Turing machine's program as a grid and lets the user edit it. Table holds the program,
 * while the grid is a picture of it: row 0 carries the states, column 0 the symbols, and grid cell
 * (column, row) stands for table indexes one lower. Keys and right clicks arrive through
 * eventFilter, double clicks and menu items through signals; they lead to the edit methods, which
 * work on the current cell and pass the change to Table. Refresh then copies Table into the grid
 * and restores the selection, and the delegate paints with the colours and fonts the frame
 * chooses. Commands are entered in a dialog of their own, which checks its fields before it
 * closes.
 */
#include "turing/fMTGrid.h"

#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/qtText.h"
#include "base/uText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace nerrik {

namespace {

const QColor kSymbolHeader(204, 255, 204);
const QColor kStateHeader(200, 224, 255);
const QColor kValidCell(255, 248, 244);
const QColor kInvalidCell(255, 200, 255);
const QColor kGrayText(128, 128, 128);

// The grid keeps at least this size, so a small program is surrounded by empty cells; Refresh
// enlarges it when the program needs more.
constexpr int kMinRows = 15;
constexpr int kMinColumns = 12;
// Cell sizes without the grid line, which the toolkit counts in a section.
constexpr int kColumnWidth = 40;
constexpr int kFirstColumnWidth = 41;
constexpr int kRowHeight = 17;
constexpr int kGridLine = 1;
// Room on either side of a text that a column widens to.
constexpr int kTextPadding = 3;

QString SymbolText(char symbol)
{
    const char shown = TMTTable::ShownSymbol(symbol);
    return ToQString(std::string_view(&shown, 1));
}

// The one Windows-1251 character of a typed text, or nothing.
std::optional<char> TypedCharacter(const QString& text)
{
    // The size counts UTF-16 units, so a character that takes two of them is refused here along
    // with longer texts.
    if (text.size() != 1)
        return std::nullopt;
    const auto encoded = FromQString(text);
    if (!encoded || encoded->size() != 1)
        return std::nullopt;
    return (*encoded)[0];
}

QLabel* BigLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(QFont(QStringLiteral("Arial"), 22));
    label->adjustSize();
    return label;
}

} // namespace

// ---------------------------------------------------------------------------
// TMTCommandForm

TMTCommandForm::TMTCommandForm(QWidget* owner, char symbol, std::int32_t state, const TMTCellCommand& command)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("MTCommandForm"));
    setWindowTitle(QStringLiteral("Редактирование команды МТ"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    auto* stateQ = BigLabel(QStringLiteral("Q"), this);
    stateQ->move(20, 12);
    auto* stateNumber = new QLabel(QString::number(state), this);
    stateNumber->setObjectName(QStringLiteral("StateLabel"));
    stateNumber->adjustSize();
    // The widgets are placed from left to right, each starting from the right edge of the one
    // before. QRect::right() is the last column inside the rectangle, hence the + 1. The labels
    // must have their final size before they are used this way.
    stateNumber->move(stateQ->geometry().right() + 1 + 2, 29);
    auto* readSymbol = BigLabel(SymbolText(symbol), this);
    readSymbol->setObjectName(QStringLiteral("SymbolLabel"));
    readSymbol->move(stateNumber->geometry().right() + 1 + 2, 12);
    auto* arrow = new QLabel(this);
    arrow->setPixmap(QPixmap(QStringLiteral(":/turing/Ex03RightArrow.png")));
    arrow->setGeometry(readSymbol->geometry().right() + 1 + 10, 24, 27, 9);
    auto* nextQ = BigLabel(QStringLiteral("Q"), this);
    nextQ->move(arrow->geometry().right() + 1 + 22, 12);

    Edit1 = new QLineEdit(QString::number(command.NextState), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFrame(false);
    Edit1->setMaxLength(5);
    Edit1->setGeometry(nextQ->geometry().right() + 1 + 2, 29, 36, Edit1->sizeHint().height());

    Edit2 = new QLineEdit(SymbolText(command.WriteSymbol), this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setFrame(false);
    Edit2->setFont(QFont(QStringLiteral("Arial"), 22));
    // One character fills the field, so a further key would be refused unless the present
    // character is selected; the textChanged handler below keeps it selected, and typing replaces
    // it.
    Edit2->setMaxLength(1);
    Edit2->setValidator(new Cp1251Validator(Edit2));
    Edit2->setGeometry(Edit1->geometry().right() + 1 + 2, 8, 32, 36);
    // The filter sees a key before the line edit does, which lets it turn a space into the shown
    // blank and a letter into its capital.
    Edit2->installEventFilter(this);
    Connect(Edit2, &QLineEdit::textChanged, Edit2, [this] { Edit2->selectAll(); });

    // The edit lines take the dialog's colour.
    for (QLineEdit* edit : {Edit1, Edit2}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        edit->setPalette(palette);
    }

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("L"), QStringLiteral("R"), QStringLiteral("E")});
    // The position in the list doubles as the move code: Command() returns currentIndex() as the
    // move. The items must therefore stay in the order of the mtMove constants. An unknown move is
    // shown as mtMoveStay.
    ComboBox1->setCurrentIndex(command.Move == mtMoveLeft || command.Move == mtMoveRight ? command.Move : mtMoveStay);
    ComboBox1->setGeometry(Edit2->geometry().right() + 1 + 2, 18, std::max(34, ComboBox1->sizeHint().width()),
                           ComboBox1->sizeHint().height());

    auto* hint = new QLabel(QStringLiteral("[Для ввода пустого символа нажимайте пробел]\n"
                                           "[Переключение между полями ввода - клавиша Tab]"),
                            this);
    // Where the fonts are wider than the dialog was drawn for, it grows to show its texts whole.
    const int width = std::max({280, ComboBox1->geometry().right() + 1 + 12, hint->sizeHint().width() + 16});
    hint->setObjectName(QStringLiteral("HintLabel"));
    hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, kGrayText);
    hint->setPalette(hintPalette);
    hint->setGeometry(0, 53, width, 30);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // The buttons are laid out for a width of 280 and shifted as a pair when the dialog is wider:
    // at 300 the shift is 10, and they stand at 67 and 157.
    const int buttonsLeft = (width - 280) / 2;
    Button1->setGeometry(buttonsLeft + 57, 90, 75, 25);
    Button2->setGeometry(buttonsLeft + 147, 90, 75, 25);
    Connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    Connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(width, 126);
    Edit1->setFocus();
    Edit1->selectAll();
}

// Replaces the character in Edit2 by the typed one, ready for the symbol field. A space becomes
// 'a', which Command() reads back as the blank; a typed letter a becomes a capital, so the two
// cannot be confused. Control characters below 0x20 pass on to the line edit.
bool TMTCommandForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit2 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto typed = TypedCharacter(key->text());
        // The cast matters where char is signed: Cyrillic letters have codes from 0x80 up and
        // would otherwise compare as negative.
        if (typed && static_cast<unsigned char>(*typed) >= 0x20) {
            const char shown = *typed == ' ' ? 'a' : AnsiUpperChar(*typed);
            Edit2->setText(ToQString(std::string_view(&shown, 1)));
            Edit2->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Keeps the dialog open while an accepted entry is invalid, by returning without calling the base
// class. Both fields are checked before that, so two wrong entries give two messages. Cancelling
// skips the checks.
void TMTCommandForm::done(int result)
{
    if (result == QDialog::Accepted) {
        bool valid = true;
        std::int32_t next = 0;
        const auto stateText = FromQString(Edit1->text());
        // Zero is accepted as the next state of a command, although EditState refuses it as the
        // number of a column.
        if (Edit1->text().isEmpty() || !stateText || !MTStrToInt(*stateText, next) || next < 0) {
            Dialogs::Message(this, QStringLiteral("Ошибка ввода"),
                             QStringLiteral("Номер состояния должен быть целым неотрицательным числом"),
                             Dialogs::Icon::Error);
            valid = false;
        }
        const auto symbol = TypedCharacter(Edit2->text());
        const auto code = symbol ? static_cast<unsigned char>(*symbol) : 0;
        // What remains is 0x20 to 0x7F and 0xC0 to 0xFF, the same ranges TypeCharacter takes. The
        // letter Ё, 0xA8 in Windows-1251, falls in the refused part.
        if (!symbol || code < 0x20 || (code >= 0x80 && code <= 0xBF)) {
            Dialogs::Message(this, QStringLiteral("Ошибка ввода"), QStringLiteral("Недопустимый символ алфавита"),
                             Dialogs::Icon::Error);
            valid = false;
        }
        if (!valid)
            return;
    }
    QDialog::done(result);
}

// Reads the fields without reporting errors, so it is meant for a dialog that done() has let close
// as accepted. A missing symbol, a space and the shown 'a' give kMTBlank.
TMTCellCommand TMTCommandForm::Command() const
{
    TMTCellCommand command;
    if (const auto stateText = FromQString(Edit1->text()))
        MTStrToInt(*stateText, command.NextState);
    const char symbol = TypedCharacter(Edit2->text()).value_or(' ');
    command.WriteSymbol = symbol == ' ' || symbol == 'a' ? kMTBlank : AnsiUpperChar(symbol);
    command.Move = ComboBox1->currentIndex();
    return command;
}

// ---------------------------------------------------------------------------
// TMTGridDelegate

TMTGridDelegate::TMTGridDelegate(TMTOperatorsFrame* frame) : QStyledItemDelegate(frame), m_frame(frame) {}

// Paints the cell completely by itself. The selected cell is found from the grid's current cell,
// not from the style option, and colours come from the palette's Active group, so the table looks
// the same when it is disabled or its window is inactive.
void TMTGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int column = index.column();
    const int row = index.row();
    const QTableWidget* grid = m_frame->StringGrid;
    const bool selected = grid->currentRow() == row && grid->currentColumn() == column;
    const QPalette& palette = grid->palette();

    QColor background = m_frame->CellColor(column, row);
    QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    QFont font = grid->font();
    font.setBold(m_frame->CellBold(column, row));
    if (selected) {
        background = palette.color(QPalette::Active, QPalette::Highlight);
        text = palette.color(QPalette::Active, QPalette::HighlightedText);
        font.setBold(false);
    }

    // The painter is shared with the other cells, so the font, pen and brush set here must not
    // outlast this call.
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setFont(font);
    painter->setPen(text);
    painter->drawText(option.rect.adjusted(0, 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                      index.data(Qt::DisplayRole).toString());
    if (selected && grid->hasFocus()) {
        painter->setPen(QPen(text, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // With a one-pixel pen, drawRect reaches one pixel past the rectangle's width and height;
        // the reduction keeps the dotted frame inside the cell.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

// ---------------------------------------------------------------------------
// TMTOperatorsFrame

TMTOperatorsFrame::TMTOperatorsFrame(QWidget* parent) : QWidget(parent), Table(this)
{
    // A widget not yet visible gets its resize event before it is first shown, so resizeEvent
    // finds the group box and the grid already built. Dialogs that place controls under the frame
    // can use this height at once.
    resize(514, 299);

    GroupBox = new QGroupBox(QStringLiteral(" Алфавит, состояния и программа МТ "), this);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));

    StringGrid = new QTableWidget(kMinRows, kMinColumns, this);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    StringGrid->horizontalHeader()->hide();
    StringGrid->verticalHeader()->hide();
    // The style's own minimum section size may exceed the 18 pixels of a row and would then
    // override it.
    StringGrid->horizontalHeader()->setMinimumSectionSize(1);
    StringGrid->verticalHeader()->setMinimumSectionSize(1);
    StringGrid->horizontalHeader()->setDefaultSectionSize(kColumnWidth + kGridLine);
    StringGrid->verticalHeader()->setDefaultSectionSize(kRowHeight + kGridLine);
    StringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid->setShowGrid(true);
    // Cells are changed through the dialogs and the table, never by typing into the grid item, so
    // the text shown cannot drift from Table.
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab moves on to the next control instead of the next cell.
    StringGrid->setTabKeyNavigation(false);
    StringGrid->setWordWrap(false);
    // The grid does not take ownership of a delegate; this one is a child of the frame and is
    // destroyed with it.
    StringGrid->setItemDelegate(new TMTGridDelegate(this));
    // Two filters are needed: key presses are sent to the grid itself, mouse presses to its
    // viewport.
    StringGrid->installEventFilter(this);
    StringGrid->viewport()->installEventFilter(this);
    // The current cell is drawn as selected; repaint when it moves.
    Connect(StringGrid, &QTableWidget::currentCellChanged, StringGrid->viewport(),
            [this](int row, int column, int previousRow, int previousColumn) {
                UpdateCell(column, row);
                UpdateCell(previousColumn, previousRow);
            });
    Connect(StringGrid, &QTableWidget::cellDoubleClicked, this, [this] { EditCell(); });

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    N1 = PopupMenu->addAction(QStringLiteral("&Редактировать..."));
    N2 = PopupMenu->addAction(QStringLiteral("&Очистить ячейку"));
    N3 = PopupMenu->addSeparator();
    N4 = PopupMenu->addAction(QStringLiteral("&Копировать программу"));
    N5 = PopupMenu->addAction(QStringLiteral("&Вставить программу"));
    N1->setObjectName(QStringLiteral("N1"));
    N2->setObjectName(QStringLiteral("N2"));
    N3->setObjectName(QStringLiteral("N3"));
    N4->setObjectName(QStringLiteral("N4"));
    N5->setObjectName(QStringLiteral("N5"));
    // The items are enabled or disabled just before the menu appears, when the current cell and
    // the clipboard are known.
    Connect(PopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(); });
    Connect(N1, &QAction::triggered, this, [this] { EditCell(); });
    Connect(N2, &QAction::triggered, this, [this] { ClearSelectedCell(); });
    Connect(N4, &QAction::triggered, this, [this] { CopyProgram(); });
    Connect(N5, &QAction::triggered, this, [this] { PasteProgram(); });

    for (int row = 0; row < kMinRows; ++row)
        for (int column = 0; column < kMinColumns; ++column)
            StringGrid->setItem(row, column, new QTableWidgetItem());
}

// At the initial 514 by 299 the grid gets 496 by 273, which leaves 9 at the sides, 16 above for
// the caption and 10 below.
void TMTOperatorsFrame::resizeEvent(QResizeEvent*)
{
    GroupBox->setGeometry(0, 0, width(), height());
    StringGrid->setGeometry(9, 16, width() - 18, height() - 26);
}

void TMTOperatorsFrame::Init()
{
    StringGrid->setColumnWidth(0, kFirstColumnWidth + kGridLine);
    Table.Init();
}

void TMTOperatorsFrame::Reset()
{
    Table.Reset();
}

void TMTOperatorsFrame::SetCaption(const QString& text)
{
    GroupBox->setTitle(QLatin1Char(' ') + text + QLatin1Char(' '));
}

// Disabling the grid stops input by the user; the editing methods test m_readOnly as well, since
// they can also be reached from the menu. Setting the same value again does nothing, so a
// selection made in the meantime is kept.
void TMTOperatorsFrame::SetReadOnly(bool value)
{
    if (value == m_readOnly)
        return;
    m_readOnly = value;
    StringGrid->setEnabled(!value);
    if (value)
        SelectCell(kMTBlank, 1);
}

// Table indexes count from 0 and the grid has a header before them, so index 2 is selected as row
// or column 3. A symbol or state that is not found gives a negative index and falls back to 1,
// independently of the other.
void TMTOperatorsFrame::SelectCell(char symbol, std::int32_t state)
{
    const std::int32_t row = Table.SymbolIndex(symbol);
    const std::int32_t column = Table.StateIndex(state);
    Select(column < 0 ? 1 : column + 1, row < 0 ? 1 : row + 1);
}

// Takes the column first, while the Qt calls take the row first. The two cells are repainted here
// because Refresh calls this with the grid's signals blocked, when the currentCellChanged handler
// does not run.
void TMTOperatorsFrame::Select(int column, int row)
{
    const int oldColumn = StringGrid->currentColumn();
    const int oldRow = StringGrid->currentRow();
    StringGrid->setCurrentCell(row, column);
    UpdateCell(oldColumn, oldRow);
    UpdateCell(column, row);
}

void TMTOperatorsFrame::UpdateCell(int column, int row)
{
    // Only the cells whose look changed are painted again: a run moves the selection many times a second.
    if (column >= 0 && row >= 0)
        StringGrid->update(StringGrid->model()->index(row, column));
}

// True for command cells that Table has, not for headers or the empty cells around the program.
// With 3 symbols and 2 states, column 2 of row 3 is inside and column 3 is not. The tests against
// 1 come first, so a negative number is never cast to an unsigned one.
bool TMTOperatorsFrame::InTable(int column, int row) const
{
    return column >= 1 && row >= 1 && std::size_t(row) <= Table.Symbols.size() &&
           std::size_t(column) <= Table.States.size();
}

void TMTOperatorsFrame::SetGridText(int column, int row, const QString& text)
{
    QTableWidgetItem* item = StringGrid->item(row, column);
    if (!item) {
        StringGrid->setItem(row, column, new QTableWidgetItem(text));
        return;
    }
    // Refresh passes through here for each cell; an unchanged text is left alone to spare the grid
    // a change notice and a repaint.
    if (item->text() != text)
        item->setText(text);
}

void TMTOperatorsFrame::Refresh(bool ResetSelection)
{
    // The grid still shows the table as it was before the change: the selection's
    // symbol and state are read from its headers.
    const int oldColumn = StringGrid->currentColumn();
    const int oldRow = StringGrid->currentRow();
    char oldSymbol = kMTBlank;
    std::int32_t oldState = 0;
    bool remembered = false;
    if (oldRow >= 1 && oldColumn >= 1) {
        const auto symbolText = FromQString(CellText(0, oldRow));
        // The header reads "Q12" and mid(1) leaves "12". A cell beyond the program has empty
        // headers, so nothing is remembered for it.
        const auto stateText = FromQString(CellText(oldColumn, 0).mid(1));
        remembered = symbolText && symbolText->size() == 1 && stateText && MTStrToInt(*stateText, oldState);
        // The header holds the blank in its shown form; in that case oldSymbol keeps the kMTBlank
        // it started with.
        if (remembered && (*symbolText)[0] != TMTTable::ShownSymbol(kMTBlank))
            oldSymbol = (*symbolText)[0];
    }

    const int symbols = int(Table.Symbols.size());
    const int states = int(Table.States.size());
    // One of the two extra rows is the header, the other an empty row where a new symbol can be
    // added: 13 symbols fit the minimum of 15, 14 symbols need 16. Columns work the same way for
    // states.
    const int rows = std::max(kMinRows, symbols + 2);
    const int columns = std::max(kMinColumns, states + 2);
    // Resizing would move the current cell; it is put back below.
    const QSignalBlocker blocker(StringGrid);
    // Cells gained by growing have no item yet; SetGridText creates it when it writes them.
    StringGrid->setRowCount(rows);
    StringGrid->setColumnCount(columns);

    SetGridText(0, 0, QStringLiteral("A\\Q"));
    for (int row = 1; row < rows; ++row)
        SetGridText(0, row, row <= symbols ? SymbolText(Table.Symbols[std::size_t(row - 1)]) : QString());
    for (int column = 1; column < columns; ++column)
        SetGridText(column, 0,
                    column <= states ? QStringLiteral("Q") + QString::number(Table.States[std::size_t(column - 1)])
                                     : QString());
    for (int row = 1; row < rows; ++row)
        for (int column = 1; column < columns; ++column)
            SetGridText(column, row,
                        row <= symbols && column <= states
                            ? ToQString(TMTTable::ShownText(Table.CellText(row - 1, column - 1)))
                            : QString());

    FitColumns();

    // A selection on a header keeps its position. One inside the program follows its symbol and
    // state, whose row and column may have moved with the change. Any other position is limited to
    // the new grid size, and no selection at all, -1, ends at cell 1, 1.
    if (ResetSelection) {
        Select(1, 1);
    } else if (oldRow == 0 || oldColumn == 0) {
        Select(std::max(oldColumn, 0), std::max(oldRow, 0));
    } else if (remembered) {
        Select(Table.FirstStateNotLess(oldState) + 1, Table.FirstSymbolNotLess(oldSymbol) + 1);
    } else {
        Select(std::min(std::max(oldColumn, 1), columns - 1), std::min(std::max(oldRow, 1), rows - 1));
    }
}

// Measures the texts now in the grid, so it has to run after they are written. A text 50 pixels
// wide gives 50 + 6 = 56, and 57 with the grid line; a column whose texts have become shorter
// narrows again, down to the default.
void TMTOperatorsFrame::FitColumns()
{
    // A column is as wide as the grid's default, or wider where a text needs it.
    QFont bold = StringGrid->font();
    bold.setBold(true);
    const QFontMetrics normalMetrics(StringGrid->font());
    const QFontMetrics boldMetrics(bold);
    for (int column = 0; column < StringGrid->columnCount(); ++column) {
        int width = column == 0 ? kFirstColumnWidth : kColumnWidth;
        for (int row = 0; row < StringGrid->rowCount(); ++row) {
            const QString text = CellText(column, row);
            if (text.isEmpty())
                continue;
            // Command cells are drawn bold and need more room than headers; measuring with the
            // normal font would cut them off.
            const QFontMetrics& metrics = CellBold(column, row) ? boldMetrics : normalMetrics;
            width = std::max(width, metrics.horizontalAdvance(text) + 2 * kTextPadding);
        }
        if (StringGrid->columnWidth(column) != width + kGridLine)
            StringGrid->setColumnWidth(column, width + kGridLine);
    }
}

bool TMTOperatorsFrame::Confirm(const std::string& Caption, const std::string& Text)
{
    return Dialogs::Message(this, ToQString(Caption), ToQString(Text), Dialogs::Icon::Warning,
                            Dialogs::Buttons::OkCancel) == Dialogs::Button::Ok;
}

void TMTOperatorsFrame::AlphabetChanged()
{
    // The callback may be left unset by an owner that has no interest in the change; calling an
    // empty std::function would throw.
    if (OnAlphabetChange)
        OnAlphabetChange(this);
}

void TMTOperatorsFrame::ProgramChanged()
{
    if (OnProgramChange)
        OnProgramChange(this);
}

// The order of the tests matters: the corner belongs to both headers, and Table.CellText may be
// asked only after InTable has confirmed the indexes. Validity is judged on the text as shown, not
// as stored.
QColor TMTOperatorsFrame::CellColor(int column, int row) const
{
    if (column == 0 && row == 0)
        return StringGrid->palette().color(QPalette::Active, QPalette::Button);
    if (column == 0)
        return kSymbolHeader;
    if (row == 0)
        return kStateHeader;
    if (!InTable(column, row))
        return StringGrid->palette().color(QPalette::Active, QPalette::Base);
    const std::string shown = TMTTable::ShownText(Table.CellText(row - 1, column - 1));
    return Table.IsCellValid(shown) ? kValidCell : kInvalidCell;
}

// Used both for painting and for measuring in FitColumns, so column widths agree with the font
// drawn.
bool TMTOperatorsFrame::CellBold(int column, int row) const
{
    return column >= 1 && row >= 1;
}

// Reads what the grid shows, unlike Table.CellText, which reads the program. Refresh depends on
// the difference: the old headers are still here after Table has changed.
QString TMTOperatorsFrame::CellText(int column, int row) const
{
    const QTableWidgetItem* item = StringGrid->item(row, column);
    return item ? item->text() : QString();
}

void TMTOperatorsFrame::EditCell()
{
    const int column = StringGrid->currentColumn();
    const int row = StringGrid->currentRow();
    // The corner and the first symbol, in row 1, cannot be edited; the same test guards clearing
    // and the menu items.
    if (m_readOnly || column < 0 || row < 0 || (column == 0 && row <= 1))
        return;
    if (column == 0)
        EditSymbol(row);
    else if (row == 0)
        EditState(column, QString());
    else if (InTable(column, row))
        EditCommand(column, row);
}

void TMTOperatorsFrame::EditSymbol(int row)
{
    QString text = CellText(0, row);
    const QString caption =
        text.isEmpty() ? QStringLiteral("Добавление символа в алфавит") : QStringLiteral("Изменение символа алфавита");
    if (!Dialogs::InputBox(this, caption, QStringLiteral("Введите новый символ алфавита"), 1, true, text))
        return;
    const auto entry = FromQString(text);
    // An emptied entry gives kMTBlank, the same value ClearSelectedCell passes, so deleting the
    // text in the box acts like clearing the header.
    const char symbol = !entry || entry->empty() ? kMTBlank : AnsiUpperChar((*entry)[0]);
    Table.SetSymbol(row - 1, symbol);
}

void TMTOperatorsFrame::EditState(int column, const QString& typed)
{
    const QString header = CellText(column, 0);
    const bool exists = !header.isEmpty();
    const QString caption = exists ? QStringLiteral("Изменение номера состояния машины")
                                   : QStringLiteral("Добавление нового состояния машины");
    const QString prompt = exists ? QStringLiteral("Введите новый номер состояния машины")
                                  : QStringLiteral("Введите номер нового состояния машины");
    // When the edit was started by typing a digit, that digit opens the entry in place of the old
    // number; otherwise the header's number is offered without its Q.
    QString text = typed.isEmpty() ? header.mid(1) : typed;
    if (!Dialogs::InputBox(this, caption, prompt, 0, typed.isEmpty(), text))
        return;
    std::int32_t number = 0;
    const auto entry = FromQString(text);
    // Zero must be refused, because passing 0 to SetState is how ClearSelectedCell clears a state.
    if (!entry || !MTStrToInt(*entry, number) || number <= 0) {
        Dialogs::Message(this, QStringLiteral("Ошибка ввода"),
                         QStringLiteral("Значение номера состояния должно быть целым положительным числом"),
                         Dialogs::Icon::Error);
        return;
    }
    Table.SetState(column - 1, number);
}

// Needs a cell for which InTable holds, as both indexes are used unchecked. An empty cell starts
// the dialog from the Last values of Table, a filled one from its own command. Cancelling changes
// nothing.
void TMTOperatorsFrame::EditCommand(int column, int row)
{
    const std::string_view cell = Table.CellText(row - 1, column - 1);
    TMTCellCommand start{Table.LastWriteSymbol, Table.LastMove, Table.LastNextState};
    if (!TMTTable::IsCellEmpty(cell))
        start = TMTTable::DecodeCell(cell);
    TMTCommandForm form(window(), Table.Symbols[std::size_t(row - 1)], Table.States[std::size_t(column - 1)], start);
    if (form.exec() != QDialog::Accepted)
        return;
    const TMTCellCommand command = form.Command();
    Table.SetCommand(row - 1, column - 1, command.WriteSymbol, command.Move, command.NextState);
    // The selection is kept, so the user stays on the cell just edited.
    Refresh(false);
}

// On a header the symbol or state itself is handed to Table for clearing; inside the program just
// the one command goes. Empty cells beyond the program are ignored.
void TMTOperatorsFrame::ClearSelectedCell()
{
    const int column = StringGrid->currentColumn();
    const int row = StringGrid->currentRow();
    if (m_readOnly || column < 0 || row < 0 || (column == 0 && row <= 1))
        return;
    if (column == 0) {
        Table.SetSymbol(row - 1, kMTBlank);
    } else if (row == 0) {
        Table.SetState(column - 1, 0);
    } else if (InTable(column, row)) {
        Table.ClearCell(row - 1, column - 1);
        // The program keeps its rows and columns here, so writing this one text replaces a full
        // Refresh. The column may have been as wide as the old command, so the widths are fitted
        // again.
        SetGridText(column, row, ToQString(TMTTable::ShownText(Table.CellText(row - 1, column - 1))));
        FitColumns();
        StringGrid->viewport()->update();
    }
}

// A character typed on a symbol header replaces the symbol at once, while a digit on a state
// header opens the number dialog, since a number can have several digits. On command cells typing
// has no effect. The caller has already excluded a read-only table.
void TMTOperatorsFrame::TypeCharacter(char ch)
{
    const int column = StringGrid->currentColumn();
    const int row = StringGrid->currentRow();
    const auto code = static_cast<unsigned char>(ch);
    if (column == 0 && row >= 2) {
        if ((code >= 0x20 && code <= 0x7F) || code >= 0xC0)
            Table.SetSymbol(row - 1, AnsiUpperChar(ch));
    } else if (row == 0 && column >= 1 && ch >= '0' && ch <= '9') {
        EditState(column, QString(QLatin1Char(ch)));
    }
}

void TMTOperatorsFrame::CopyProgram()
{
    const std::string text = Table.ClipboardText();
    // Without a program the clipboard keeps what it held.
    if (!text.empty())
        QApplication::clipboard()->setText(ToQString(text));
}

// Parses the whole text and discards the result, so the menu offers pasting exactly when
// PasteProgram's own parse of the same text would succeed.
bool TMTOperatorsFrame::CanPaste() const
{
    const auto text = FromQString(QApplication::clipboard()->text());
    TMTProgram commands;
    return text && TMTTable::ParseClipboardText(*text, commands);
}

void TMTOperatorsFrame::PasteProgram()
{
    if (m_readOnly)
        return;
    // A clipboard that does not hold a program is no error worth a message.
    try {
        // The clipboard is read again, as it may have changed since the menu was opened. Parsing
        // is finished before Table is touched, so an unsuitable text or a refused question leaves
        // the program as it was.
        const auto text = FromQString(QApplication::clipboard()->text());
        TMTProgram commands;
        if (!text || !TMTTable::ParseClipboardText(*text, commands))
            return;
        if (Table.HasProgram() &&
            Dialogs::Message(this, QStringLiteral("Вставка программы"), QStringLiteral("Заменить текущую программу?"),
                             Dialogs::Icon::Question, Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
            return;
        // The old symbols, states and commands must be gone before the fill, or the two programs
        // could mix.
        Table.Reset();
        Table.FillTable({}, &commands);
        ProgramChanged();
    } catch (const std::exception&) {
    }
}

void TMTOperatorsFrame::PopupMenuPopup()
{
    const int column = StringGrid->currentColumn();
    const int row = StringGrid->currentRow();
    // An empty header past the program can be edited, which adds a symbol or state, but has
    // nothing to clear.
    const bool editable = !(column == 0 && row <= 1);
    N1->setEnabled(editable);
    N2->setEnabled(editable && !CellText(column, row).trimmed().isEmpty());
    N4->setEnabled(Table.HasProgram());
    // An error while reading the clipboard counts as nothing to paste and must not keep the menu
    // from opening.
    bool canPaste = false;
    try {
        canPaste = CanPaste();
    } catch (const std::exception&) {
    }
    N5->setEnabled(canPaste);
}

bool TMTOperatorsFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The table's operations raise their errors for the application's handler; the grid goes on.
    return Guard(this, true, [&] {
        if (watched == StringGrid->viewport() && event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Other buttons go on to the grid, which selects the cell and detects the double click
            // that opens an edit.
            if (mouse->button() != Qt::RightButton)
                return QWidget::eventFilter(watched, event);
            if (m_readOnly)
                return true;
            // The event comes from the viewport, so its position is already in the coordinates
            // indexAt expects.
            const QModelIndex index = StringGrid->indexAt(mouse->position().toPoint());
            if (!index.isValid())
                return true;
            // The right click selects first, because the menu's state and its actions go by the
            // current cell.
            Select(index.column(), index.row());
            if (index.row() == 0 || index.column() == 0 || InTable(index.column(), index.row()))
                PopupMenu->popup(mouse->globalPosition().toPoint());
            return true;
        }
        if (watched == StringGrid && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (m_readOnly)
                return QWidget::eventFilter(watched, event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                EditCell();
                return true;
            }
            // Delete can carry the character 0x7F as its text, which would pass the test for typed
            // characters below, so it is handled before that.
            if (key->key() == Qt::Key_Delete) {
                ClearSelectedCell();
                return true;
            }
            // Shortcuts stay with the grid and the window instead of being taken for symbols.
            if (key->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier))
                return QWidget::eventFilter(watched, event);
            const auto typed = TypedCharacter(key->text());
            // Escape and Tab have codes below 0x20 and pass on, so they keep closing the dialog
            // and moving the focus. Printable characters stop here even when TypeCharacter ignores
            // them, which keeps the grid's own keyboard search from moving the selection.
            if (typed && static_cast<unsigned char>(*typed) >= 0x20) {
                TypeCharacter(*typed);
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    });
}

} // namespace nerrik

/*
 * Shows a Turing-machine tape as a strip of cells and lets the user edit it by mouse, keys and
 * popup menu. The frame borrows a tape, keeps a cursor apart from the machine's head, and uses the
 * scroll bar's value as the offset of the middle cell from the tape's left bound. A typical edit
 * writes to the tape, calls Draw to renew the image buffer, then TapeEdited, which updates the
 * scroll range and the alphabet and calls the owner back. The image widget merely copies the
 * buffer to the screen and passes mouse events on.
 */
#include "turing/fMTTape.h"

#include "base/fGuard.h"
#include "base/qtText.h"
#include "base/uText.h"
#include "turing/uMT.h"

#include <QAction>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace nerrik {

namespace {

// The screen's own pixel layout: the strip is drawn and copied without a
// conversion, which for three-byte pixels the toolkit hands to other threads.
constexpr QImage::Format kBufferFormat = QImage::Format_RGB32;

const QColor kBorder(127, 157, 185);
const QColor kLines(51, 64, 153);
const QColor kHeadCell(152, 255, 152);
const QColor kCursorCell(255, 224, 184);
const QColor kNumbers(153, 153, 153);

constexpr char kBlank = kMTBlank;

// A line of the strip: from `from` up to, but not including, `to`.
void HorizontalLine(QPainter& painter, int from, int to, int y)
{
    if (to > from)
        painter.drawLine(from, y, to - 1, y);
}

bool AcceptedTypedCode(unsigned char code)
{
    // The capital Cyrillic "Л" (0xCB) is not taken when typed; its small letter is.
    return (code >= 0x20 && code <= 0x7F) || (code >= 0xC0 && code <= 0xCA) || code >= 0xCC;
}

// Whether a symbol stands anywhere from `position` to the right bound.
bool AnySymbolFrom(const TMTTape& tape, std::int32_t position)
{
    for (std::int32_t p = position; p <= tape.RightBound(); ++p)
        if (tape.Read(p) != kBlank)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// TMTTapeRenderer

void TMTTapeRenderer::Draw(QPainter& painter, QSize size, const View& view, const QImage& headMarker)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(kBorder);
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);

    painter.setPen(kLines);
    for (const int y : {12, 28, 53}) {
        HorizontalLine(painter, 4, 6, y);
        HorizontalLine(painter, 8, 10, y);
        HorizontalLine(painter, 12, 486, y);
        HorizontalLine(painter, 488, 490, y);
        HorizontalLine(painter, 492, 494, y);
    }
    for (int k = 0; k <= CellCount; ++k)
        painter.drawLine(19 + CellWidth * k, 13, 19 + CellWidth * k, 52);

    if (!view.Tape) {
        painter.restore();
        return;
    }

    const TMTTape& tape = *view.Tape;
    const std::int32_t head = tape.HeadPosition();
    QFont numberFont(QStringLiteral("MS Sans Serif"), 9);
    QFont symbolFont(QStringLiteral("Arial"), 12, QFont::Bold);
    const QFontMetrics numberMetrics(numberFont, painter.device());

    for (int i = 0; i < CellCount; ++i) {
        const std::int32_t p = PositionOfCell(tape, view.ScrollPosition, i);
        const bool isHead = p == head && !view.HideHead;
        QColor background = Qt::white;
        if (isHead)
            background = kHeadCell;
        else if (p == view.Cursor)
            background = kCursorCell;

        // The fills lie between the lines: rows 13 to 27 and 29 to 52 leave the lines at 12, 28
        // and 53 standing, and the column starts one pixel right of the cell's own line.
        const int left = 20 + CellWidth * i;
        const QRect numberRow(left, 13, 26, 15);
        const QRect symbolRow(left, 29, 26, 24);
        painter.fillRect(numberRow, background);
        painter.fillRect(symbolRow, background);

        // Cells are numbered from the cursor, which reads 0: with the cursor at 5, position 3
        // shows -2. The subtraction is done in 64 bits because two 32-bit positions may lie
        // further apart than 32 bits can hold.
        const QString number = QString::number(std::int64_t(p) - std::int64_t(view.Cursor));
        const int width = numberMetrics.horizontalAdvance(number);
        painter.setFont(numberFont);
        painter.setPen(kNumbers);
        painter.save();
        painter.setClipRect(numberRow);
        // A number wider than 25 pixels is set flush right, so clipping cuts its leading digits. A
        // narrower one is centred: in the first cell a width of 7 starts at 32 - 3 = 29.
        if (width > 25)
            painter.drawText(QRect(left, 13, 25, 16), Qt::AlignRight | Qt::AlignVCenter, number);
        else
            painter.drawText(QRect(32 + CellWidth * i - width / 2, 13, width + 1, 16), Qt::AlignLeft | Qt::AlignVCenter,
                             number);
        painter.restore();

        const char symbol = tape.Read(p);
        if (symbol != kBlank) {
            painter.setFont(symbolFont);
            painter.setPen(Qt::black);
            painter.save();
            painter.setClipRect(symbolRow);
            painter.drawText(QRect(33 + CellWidth * i - 20, 29, 40, 25), Qt::AlignCenter,
                             ToQString(std::string_view(&symbol, 1)));
            painter.restore();
        }

        if (isHead)
            painter.drawImage(27 + CellWidth * i, 4, headMarker);
    }
    painter.restore();
}

// Returns -1 outside the cells. The test of x cannot be left to the division, which rounds towards
// zero: x = 15 would give -4 / CellWidth = 0, the first cell.
int TMTTapeRenderer::CellAt(QPoint point)
{
    if (point.y() < 13 || point.y() > 53 || point.x() < 20)
        return -1;
    const int cell = (point.x() - 19) / CellWidth;
    return cell < CellCount ? cell : -1;
}

// A scroll value of 0 puts the left bound in the cell numbered CellCount / 2. With a left bound of
// -3 and a scroll value of 5, that cell shows position 2.
std::int32_t TMTTapeRenderer::PositionOfCell(const TMTTape& tape, std::int32_t scrollPosition, int cell)
{
    return tape.LeftBound() + scrollPosition + cell - CellCount / 2;
}

// ---------------------------------------------------------------------------
// TMTTapeImage

TMTTapeImage::TMTTapeImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMTTapeImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Buffer);
}

void TMTTapeImage::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(event);
}

// Qt sends this event in place of the second press, so MouseDown is emitted as well and quick
// right clicks each count. The first press has already moved the cursor to the cell where
// DoubleClick puts the head.
void TMTTapeImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit DoubleClick(event);
    emit MouseDown(event);
}

// ---------------------------------------------------------------------------
// TMTTapeFrame

TMTTapeFrame::TMTTapeFrame(QWidget* parent) : QWidget(parent)
{
    resize(514, 106);

    GroupBox = new QGroupBox(QStringLiteral(" Лента машины Тьюринга "), this);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    GroupBox->setGeometry(0, 0, 514, 106);

    TapeImage = new TMTTapeImage(this);
    TapeImage->setObjectName(QStringLiteral("TapeImage"));
    TapeImage->setGeometry(8, 15, 498, 82);
    TapeImage->hide();

    ScrollBar = new QScrollBar(Qt::Horizontal, this);
    ScrollBar->setObjectName(QStringLiteral("ScrollBar"));
    ScrollBar->setGeometry(10, 78, 494, 17);
    ScrollBar->setPageStep(10);
    ScrollBar->setRange(0, 0);
    ScrollBar->setFocusPolicy(Qt::StrongFocus);
    ScrollBar->hide();
    // A click on the strip gives the focus to the scroll bar, so the keys are caught there.
    ScrollBar->installEventFilter(this);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    N1 = PopupMenu->addAction(QStringLiteral("У&становить каретку"));
    N2 = PopupMenu->addAction(QStringLiteral("&Изменить на след. из алф."));
    N3 = PopupMenu->addSeparator();
    N4 = PopupMenu->addAction(QStringLiteral("&Вставить пустой символ"));
    N5 = PopupMenu->addAction(QStringLiteral("&Удалить символ"));
    N6 = PopupMenu->addSeparator();
    N7 = PopupMenu->addAction(QStringLiteral("&Очистить ленту"));
    N1->setObjectName(QStringLiteral("N1"));
    N2->setObjectName(QStringLiteral("N2"));
    N3->setObjectName(QStringLiteral("N3"));
    N4->setObjectName(QStringLiteral("N4"));
    N5->setObjectName(QStringLiteral("N5"));
    N6->setObjectName(QStringLiteral("N6"));
    N7->setObjectName(QStringLiteral("N7"));

    Connect(N1, &QAction::triggered, this, [this] { SetHeadAtCursor(); });
    Connect(N2, &QAction::triggered, this, [this] { NextSymbolAtCursor(); });
    Connect(N4, &QAction::triggered, this, [this] { InsertBlank(); });
    Connect(N5, &QAction::triggered, this, [this] { DeleteSymbol(); });
    Connect(N7, &QAction::triggered, this, [this] { ClearTape(); });
    Connect(TapeImage, &TMTTapeImage::MouseDown, this, [this](QMouseEvent* e) { TapeImageMouseDown(e); });
    Connect(TapeImage, &TMTTapeImage::DoubleClick, this, [this](QMouseEvent* e) { TapeImageDblClick(e); });
    Connect(ScrollBar, &QScrollBar::valueChanged, this, [this] { ScrollBarChange(); });

    m_alphabet.set(0);
}

void TMTTapeFrame::resizeEvent(QResizeEvent*)
{
    // The picture and the scroll bar follow the frame's edges; the strip keeps its size.
    GroupBox->setGeometry(0, 0, width(), height());
    TapeImage->setGeometry(8, 15, width() - 16, height() - 24);
    ScrollBar->setGeometry(10, height() - 28, width() - 20, 17);
    if (m_tape)
        Draw();
}

void TMTTapeFrame::Init()
{
    m_headMarker = QImage(QStringLiteral(":/turing/Ex03DownArrow.png"));
    TapeImage->Buffer = QImage(TapeImage->size(), kBufferFormat);
    TapeImage->Buffer.fill(Qt::white);
}

// The tape is borrowed and must outlive its use here; null hides the strip and the scroll bar. The
// range is set before the value, since the scroll bar clamps a value to its range. The final Draw
// is needed because the cursor is set after the value.
void TMTTapeFrame::SetTape(TMTTape* tape)
{
    m_readOnly = false;
    m_tape = tape;
    TapeImage->setVisible(tape != nullptr);
    ScrollBar->setVisible(tape != nullptr);
    if (!tape)
        return;
    UpdateAlphabet();
    m_redrawPending = true;
    ScrollBar->setRange(0, tape->RightBound() - tape->LeftBound());
    ScrollBar->setValue(tape->HeadPosition() - tape->LeftBound());
    m_cursor = tape->HeadPosition();
    Draw();
}

// The cursor goes back to the head on both changes. When editing opens again the tape is
// rescanned, as a run may have written other symbols meanwhile.
void TMTTapeFrame::SetReadOnly(bool value)
{
    if (value == m_readOnly)
        return;
    m_readOnly = value;
    if (m_tape)
        m_cursor = m_tape->HeadPosition();
    Refresh();
    if (!value)
        UpdateAlphabet();
}

// The rebuild comes first so that symbols of an earlier set drop out: with 1 on the tape and A, B
// in the set, a leftover C goes.
void TMTTapeFrame::AddAlphabet(const TMTAlphabet& set)
{
    UpdateAlphabet();
    m_alphabet |= set;
}

// Replaces the set with code 0 and the tape's symbols, dropping those AddAlphabet brought in, and
// returns whether it changed. TapeEdited answers a change with OnAlphabetChange, where the owner
// can add them again.
bool TMTTapeFrame::UpdateAlphabet()
{
    TMTAlphabet symbols;
    symbols.set(0);
    if (m_tape) {
        const std::int32_t right = m_tape->RightBound();
        for (std::int32_t p = m_tape->LeftBound(); p <= right; ++p)
            symbols.set(static_cast<unsigned char>(m_tape->Read(p)));
    }
    if (symbols == m_alphabet)
        return false;
    m_alphabet = symbols;
    return true;
}

void TMTTapeFrame::Refresh()
{
    if (!m_tape)
        return;
    // A change of the scroll bar's value draws through ScrollBarChange, which clears this flag. If
    // neither the new maximum nor the new value causes that, the flag is still set and Draw is
    // called below. The cursor is set first so that those drawings show it.
    m_redrawPending = true;
    m_cursor = m_tape->HeadPosition();
    ScrollBar->setMaximum(m_tape->RightBound() - m_tape->LeftBound());
    ScrollBar->setValue(m_tape->HeadPosition() - m_tape->LeftBound());
    if (m_redrawPending)
        Draw();
}

// Calls no callback, unlike ClearTape; the caller must restore the other symbols of the alphabet
// itself.
void TMTTapeFrame::Clear()
{
    if (!m_tape)
        return;
    m_tape->Clear();
    m_alphabet.reset();
    m_alphabet.set(0);
    Refresh();
}

void TMTTapeFrame::SetCaption(const QString& text)
{
    GroupBox->setTitle(QLatin1Char(' ') + text + QLatin1Char(' '));
}

void TMTTapeFrame::SetHideHead(bool value)
{
    if (value == m_hideHead)
        return;
    m_hideHead = value;
    Draw();
}

void TMTTapeFrame::Draw()
{
    if (TapeImage->Buffer.size() != TapeImage->size())
        TapeImage->Buffer = QImage(TapeImage->size(), kBufferFormat);
    {
        QPainter painter(&TapeImage->Buffer);
        TMTTapeRenderer::Draw(painter, TapeImage->Buffer.size(), {m_tape, ScrollBar->value(), m_cursor, m_hideHead},
                              m_headMarker);
    }
    TapeImage->update();
}

void TMTTapeFrame::ScrollBarChange()
{
    Draw();
    m_redrawPending = false;
}

void TMTTapeFrame::UpdateScrollRange()
{
    ScrollBar->setMaximum(m_tape->RightBound() - m_tape->LeftBound());
}

// alphabetMayChange is false for edits that only move the head or shift symbols, which spares a
// scan of the whole tape.
void TMTTapeFrame::TapeEdited(bool alphabetMayChange)
{
    UpdateScrollRange();
    if (alphabetMayChange && UpdateAlphabet() && OnAlphabetChange)
        OnAlphabetChange(this);
    if (OnTapeChange)
        OnTapeChange(this);
}

void TMTTapeFrame::TapeImageMouseDown(QMouseEvent* event)
{
    ScrollBar->setFocus(Qt::MouseFocusReason);
    if (m_readOnly || !m_tape)
        return;
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    const int cell = TMTTapeRenderer::CellAt(event->position().toPoint());
    if (cell < 0)
        return;
    const std::int32_t p = TMTTapeRenderer::PositionOfCell(*m_tape, ScrollBar->value(), cell);
    // A right click on another cell moves the cursor there and opens the menu; on the cursor's own
    // cell it writes the next symbol instead.
    if (p != m_cursor) {
        m_cursor = p;
        Draw();
        if (button == Qt::RightButton)
            PopupMenu->popup(event->globalPosition().toPoint());
    } else if (button == Qt::RightButton) {
        NextSymbolAtCursor();
    }
}

void TMTTapeFrame::TapeImageDblClick(QMouseEvent*)
{
    SetHeadAtCursor();
}

void TMTTapeFrame::SetHeadAtCursor()
{
    if (m_readOnly || !m_tape || m_tape->HeadPosition() == m_cursor)
        return;
    m_tape->SetHeadPosition(m_cursor);
    Draw();
    TapeEdited(false);
}

void TMTTapeFrame::NextSymbolAtCursor()
{
    if (m_readOnly || !m_tape)
        return;
    const auto present = static_cast<unsigned char>(m_tape->Read(m_cursor));
    unsigned code = present;
    // Walks the codes upwards, wrapping from 0xFF to 0, to the next one in the alphabet. With
    // codes 0, 0x30 and 0x31 in the set, 0x30 becomes 0x31 and 0x31 becomes 0. Coming back to the
    // present code ends the loop and means there is no other symbol.
    do
        code = (code + 1) & 0xFF;
    while (!m_alphabet.test(code) && code != present);
    if (code == present)
        return;
    m_tape->Write(m_cursor, static_cast<char>(code));
    Draw();
    TapeEdited(true);
}

void TMTTapeFrame::InsertBlank()
{
    if (m_readOnly || !m_tape)
        return;
    if (!AnySymbolFrom(*m_tape, m_cursor))
        return;
    const std::int32_t right = m_tape->RightBound();
    // Goes from right to left so that each symbol is read before its cell is overwritten: A B C at
    // 1 to 3 with the cursor at 2 becomes A, blank, B, C. The bound is taken beforehand, because
    // the writes may extend the tape.
    for (std::int32_t p = right; p >= m_cursor; --p)
        m_tape->Write(p + 1, m_tape->Read(p));
    m_tape->Write(m_cursor, kBlank);
    // The head stays with its symbol: at or right of the cursor, it moves one on.
    if (m_tape->HeadPosition() >= m_cursor)
        m_tape->SetHeadPosition(m_tape->HeadPosition() + 1);
    Draw();
    TapeEdited(false);
}

void TMTTapeFrame::DeleteSymbol()
{
    if (m_readOnly || !m_tape)
        return;
    if (!AnySymbolFrom(*m_tape, m_cursor))
        return;
    // Copies from left to right, each cell taking its right neighbour: A B C with the cursor on B
    // becomes A C C, and blanking the last cell gives A C.
    const std::int32_t right = m_tape->RightBound();
    for (std::int32_t p = m_cursor; p < right; ++p)
        m_tape->Write(p, m_tape->Read(p + 1));
    m_tape->Write(m_tape->RightBound(), kBlank);
    // A head on the cursor itself stays, and now stands on the symbol that moved in.
    if (m_tape->HeadPosition() > m_cursor)
        m_tape->SetHeadPosition(m_tape->HeadPosition() - 1);
    Draw();
    TapeEdited(true);
}

// Clear has also removed the symbols the owner added, so OnAlphabetChange is called without
// comparing the sets.
void TMTTapeFrame::ClearTape()
{
    Clear();
    if (OnAlphabetChange)
        OnAlphabetChange(this);
    if (OnTapeChange)
        OnTapeChange(this);
}

void TMTTapeFrame::TypeBackspace()
{
    const std::int32_t b = m_cursor - 1;
    const char before = m_tape->Read(b);
    m_cursor = b;
    m_tape->Write(m_cursor, kBlank);
    const std::int32_t left = m_tape->LeftBound();
    // Keeps the cursor within 7 cells left of the middle. With left bound 0 and scroll value 10, a
    // cursor at 2 is 8 away, so the value becomes 2 + 7 = 9. More than 7 cells before the left
    // bound the cursor is held instead: -8 goes back to -7, which needs the value 0.
    if (std::int64_t(left) + ScrollBar->value() - m_cursor > 7) {
        if (std::int64_t(m_cursor) < std::int64_t(left) - 7)
            ++m_cursor;
        ScrollBar->setValue(m_cursor - left + 7);
    }
    Draw();
    if (m_tape->Read(b) != before)
        TapeEdited(true);
}

void TMTTapeFrame::TypeCharacter(char ch)
{
    const std::int32_t b = m_cursor;
    const char before = m_tape->Read(b);
    const char symbol = ch == ' ' ? kBlank : AnsiUpperChar(ch);
    m_tape->Write(m_cursor, symbol);
    ++m_cursor;
    // Mirrors TypeBackspace: with left bound 0 and scroll value 0, a cursor at 8 sets the value to
    // 8 - 7 = 1. A blank typed more than 7 cells past the right bound holds the cursor: with bound
    // 0 it goes from 8 back to 7, and the value stays 0.
    if (std::int64_t(m_cursor) - ScrollBar->value() - m_tape->LeftBound() > 7) {
        if (symbol == kBlank && std::int64_t(m_tape->RightBound()) < std::int64_t(m_cursor) - 7)
            --m_cursor;
        ScrollBar->setValue(m_cursor - m_tape->LeftBound() - 7);
    }
    Draw();
    if (m_tape->Read(b) != before)
        TapeEdited(true);
}

// Returning true keeps a key from the scroll bar. The edit keys and accepted characters are
// swallowed in read-only mode too, though nothing is written.
bool TMTTapeFrame::eventFilter(QObject* watched, QEvent* event)
{
    return Guard(this, true, [&] {
        if (watched != ScrollBar || event->type() != QEvent::KeyPress)
            return QWidget::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete) {
            if (key->key() == Qt::Key_Insert)
                InsertBlank();
            else
                DeleteSymbol();
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            if (!m_readOnly && m_tape)
                TypeBackspace();
            return true;
        }
        const QString text = key->text();
        // Arrow keys carry no text, so they go on and scroll the bar; Ctrl and Alt combinations
        // are not taken as typing.
        if (text.size() != 1 || key->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier))
            return QWidget::eventFilter(watched, event);
        const auto encoded = FromQString(text);
        if (!encoded || encoded->size() != 1 || !AcceptedTypedCode(static_cast<unsigned char>((*encoded)[0])))
            return QWidget::eventFilter(watched, event);
        if (!m_readOnly && m_tape)
            TypeCharacter((*encoded)[0]);
        return true;
    });
}

} // namespace nerrik

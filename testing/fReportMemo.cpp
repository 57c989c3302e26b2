/*
 * Shows a read-only Windows-1251 text in fixed-pitch type, with selection, copying and scrolling.
 * SetText records in FLines the byte offsets at which lines start, and painting, the mouse and
 * Select translate between offsets and the screen through that table. The selection runs between
 * FAnchor and FCaret, both byte offsets. The vertical bar counts lines and the horizontal one
 * pixels; UpdateScrollBars has to run after a change of text, font or viewport size, since the
 * ranges depend on them.
 */
#include "testing/fReportMemo.h"

#include "base/qtText.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace nerrik {

namespace {

// Pixels left of the text. PositionAt must subtract what paintEvent adds, or clicks land beside
// the glyphs.
constexpr int kMargin = 2;

} // namespace

TReportMemo::TReportMemo(QWidget* Parent) : QAbstractScrollArea(Parent), FText(std::make_shared<const std::string>())
{
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(12);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    // An empty text still has one line: LineOf and PositionAt subtract 1 and count on FLines not
    // being empty.
    FLines.push_back(0);
    UpdateScrollBars();
}

void TReportMemo::SetText(std::string Text)
{
    SetText(std::make_shared<const std::string>(std::move(Text)));
}

// The string is shared, not copied, and the pointer must not be null.
void TReportMemo::SetText(std::shared_ptr<const std::string> Text)
{
    FText = std::move(Text);
    FLines.clear();
    FLines.push_back(0);
    FLongest = 0;
    const char* data = FText->data();
    const std::size_t size = FText->size();
    for (std::size_t from = 0;;) {
        const auto* next = static_cast<const char*>(std::memchr(data + from, '\n', size - from));
        const std::size_t end = next ? std::size_t(next - data) : size;
        // Measured up to the LF, so a CR counts too: "ab\r\ncd" gives the starts 0 and 4 and
        // FLongest 3. A text ending in LF gets an empty last line.
        FLongest = std::max(FLongest, end - from);
        if (!next)
            break;
        from = end + 1;
        FLines.push_back(from);
    }
    FAnchor = FCaret = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

void TReportMemo::Select(std::size_t Start, std::size_t Length)
{
    Start = std::min(Start, FText->size());
    FAnchor = Start;
    FCaret = std::min(Start + Length, FText->size());
    // Scrolled as a memo scrolls when its caret comes from the end up to the
    // selection: the selection's line at the top.
    verticalScrollBar()->setValue(int(std::min<std::size_t>(LineOf(Start), std::size_t(INT32_MAX))));
    // The cap of 1048576 columns keeps the product within an int for very long lines.
    const int x = int(qreal(std::min<std::size_t>(Start - FLines[LineOf(Start)], 1u << 20)) * CharWidth());
    const int width = int(qreal(std::min<std::size_t>(Length, 1u << 20)) * CharWidth()) + 1;
    QScrollBar* across = horizontalScrollBar();
    // Moves sideways only when the selection is not wholly in view, and back to 0 if it fits
    // there. With 400 usable pixels and a width of 22, x 70 leads to 0 and x 700 to 700.
    if (x < across->value() || x + width > across->value() + viewport()->width() - 2 * kMargin)
        across->setValue(x + width <= viewport()->width() - 2 * kMargin ? 0 : x);
    viewport()->update();
}

void TReportMemo::ClearSelection()
{
    FAnchor = FCaret;
    viewport()->update();
}

std::size_t TReportMemo::TopLine() const
{
    return std::size_t(verticalScrollBar()->value());
}

std::size_t TReportMemo::VisibleLines() const
{
    return std::size_t(std::max(1, viewport()->height() / LineHeight()));
}

int TReportMemo::LineHeight() const
{
    // VisibleLines and PositionAt divide by this, hence at least 1.
    return std::max(1, fontMetrics().lineSpacing());
}

qreal TReportMemo::CharWidth() const
{
    // Fractional: a whole-pixel width would drift off the glyphs along a line.
    return std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')));
}

// Where a line's text ends, before its CR LF.
std::size_t TReportMemo::LineEnd(std::size_t Line) const
{
    std::size_t end = Line + 1 < FLines.size() ? FLines[Line + 1] - 1 : FText->size();
    // The first test keeps an empty line from looking at the character before it.
    if (end > FLines[Line] && (*FText)[end - 1] == '\r')
        --end;
    return end;
}

std::size_t TReportMemo::LineOf(std::size_t Position) const
{
    return std::size_t(std::upper_bound(FLines.begin(), FLines.end(), Position) - FLines.begin()) - 1;
}

std::size_t TReportMemo::PositionAt(const QPoint& Point) const
{
    const int row = std::max(0, Point.y()) / LineHeight();
    const std::size_t line = std::min(TopLine() + std::size_t(row), FLines.size() - 1);
    const int x = std::max(0, Point.x() - kMargin + horizontalScrollBar()->value());
    // Rounds to the nearest gap between characters: at width 7, x 10 gives column 1 and x 11
    // column 2.
    const auto column = std::size_t(std::lround(qreal(x) / CharWidth()));
    return std::min(FLines[line] + column, LineEnd(line));
}

void TReportMemo::UpdateScrollBars()
{
    const std::size_t visible = VisibleLines();
    // 100 lines with 30 visible scroll to 70, so the last page is full.
    const std::size_t last = FLines.size() > visible ? FLines.size() - visible : 0;
    verticalScrollBar()->setRange(0, int(std::min<std::size_t>(last, std::size_t(INT32_MAX))));
    verticalScrollBar()->setPageStep(int(visible));
    verticalScrollBar()->setSingleStep(1);
    const int textWidth = int(qreal(std::min<std::size_t>(FLongest, 1u << 20)) * CharWidth()) + 2 * kMargin + 1;
    horizontalScrollBar()->setRange(0, std::max(0, textWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(int(CharWidth()));
}

void TReportMemo::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.fillRect(viewport()->rect(), palette().brush(group, QPalette::Base));
    const int height = LineHeight();
    const QFontMetricsF metrics(font());
    const int ascent = fontMetrics().ascent();
    const int left = kMargin - horizontalScrollBar()->value();
    const std::size_t selStart = SelStart();
    const std::size_t selEnd = selStart + SelLength();
    const std::size_t first = TopLine();
    // One more than the whole lines, for the line cut off at the bottom edge.
    const std::size_t last = std::min(FLines.size(), first + VisibleLines() + 1);
    for (std::size_t line = first; line < last; ++line) {
        const int top = int(line - first) * height;
        const std::size_t begin = FLines[line];
        const std::size_t end = LineEnd(line);
        // One byte has to become one character, because the selection's byte offsets cut this
        // string below.
        const QString text = ToQString(std::string_view(*FText).substr(begin, end - begin));
        painter.setPen(palette().color(group, QPalette::Text));
        painter.drawText(left, top + ascent, text);
        // The selection stays in view while another control has the focus.
        if (selEnd > begin && selStart <= end && selEnd > selStart) {
            const std::size_t from = std::max(selStart, begin) - begin;
            const std::size_t to = std::min(selEnd, end) - begin;
            // Measured on the line itself, whatever widths its glyphs have.
            const qreal x0 = metrics.horizontalAdvance(text.left(qsizetype(from)));
            // A selection that runs past the line's end gets half a character more, so the line
            // break shows as selected, even on an empty line.
            const qreal x1 = metrics.horizontalAdvance(text.left(qsizetype(to))) + (selEnd > end ? CharWidth() / 2 : 0);
            const QRectF marked(left + x0, top, x1 - x0, height);
            painter.fillRect(marked, palette().brush(QPalette::Active, QPalette::Highlight));
            // The line is drawn again in the highlight colour, clipped to the marked part, so its
            // glyphs keep their places. restore() lifts the clip for the next line.
            painter.save();
            painter.setClipRect(marked);
            painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
            painter.drawText(left, top + ascent, text);
            painter.restore();
        }
    }
}

void TReportMemo::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollBars();
}

void TReportMemo::changeEvent(QEvent* Event)
{
    QAbstractScrollArea::changeEvent(Event);
    // setFont in the constructor can lead here before FLines has its first line; UpdateScrollBars
    // copes with the empty table.
    if (Event->type() == QEvent::FontChange)
        UpdateScrollBars();
}

void TReportMemo::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    FCaret = PositionAt(Event->position().toPoint());
    // With Shift the anchor stays and the click extends the selection.
    if (!(Event->modifiers() & Qt::ShiftModifier))
        FAnchor = FCaret;
    viewport()->update();
}

void TReportMemo::mouseMoveEvent(QMouseEvent* Event)
{
    if (!(Event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = Event->position().toPoint();
    // Scrolls before PositionAt, which reads TopLine, so that the caret reaches the line just
    // revealed.
    if (point.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    FCaret = PositionAt(point);
    viewport()->update();
}

void TReportMemo::keyPressEvent(QKeyEvent* Event)
{
    if (Event->matches(QKeySequence::Copy)) {
        CopySelection();
        return;
    }
    if (Event->matches(QKeySequence::SelectAll)) {
        FAnchor = 0;
        FCaret = FText->size();
        viewport()->update();
        return;
    }
    // The keys below only scroll; FCaret and the selection stay.
    QScrollBar* down = verticalScrollBar();
    QScrollBar* across = horizontalScrollBar();
    const bool control = Event->modifiers() & Qt::ControlModifier;
    switch (Event->key()) {
    case Qt::Key_Up:
        down->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        down->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        down->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        down->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Left:
        across->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        across->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Home:
        (control ? down : across)->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        (control ? down : across)->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(Event);
    }
}

void TReportMemo::CopySelection() const
{
    // An empty selection leaves the clipboard as it was.
    if (SelLength() != 0)
        QApplication::clipboard()->setText(ToQString(SelText()));
}

} // namespace nerrik

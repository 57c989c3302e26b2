#pragma once

// The read-only memo of the results and report windows. A report of a large
// database runs to a hundred megabytes, more than a text document can lay out
// in time, so the memo keeps the Windows-1251 text as it is with the start of
// every line and draws only the lines in view, in a monospaced font.

#include <QAbstractScrollArea>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace nerrik {

class TReportMemo final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TReportMemo(QWidget* Parent);

    /// Shows a text (Windows-1251, lines ended by CR LF), scrolled to its top, nothing selected.
    void SetText(std::shared_ptr<const std::string> Text);
    void SetText(std::string Text);
    const std::string& Text() const { return *FText; }

    /// Selects Length characters from Start and scrolls the selection into
    /// view, its line at the top where the text goes on far enough.
    void Select(std::size_t Start, std::size_t Length);
    void ClearSelection();
    std::size_t SelStart() const { return std::min(FAnchor, FCaret); }
    std::size_t SelLength() const { return FAnchor > FCaret ? FAnchor - FCaret : FCaret - FAnchor; }
    std::string SelText() const { return FText->substr(SelStart(), SelLength()); }

    std::size_t LineCount() const { return FLines.size(); }
    /// The first line in view.
    std::size_t TopLine() const;
    /// The lines the view holds whole.
    std::size_t VisibleLines() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    std::size_t LineEnd(std::size_t Line) const;
    std::size_t LineOf(std::size_t Position) const;
    std::size_t PositionAt(const QPoint& Point) const;
    int LineHeight() const;
    qreal CharWidth() const;
    void UpdateScrollBars();
    void CopySelection() const;

    std::shared_ptr<const std::string> FText;
    std::vector<std::size_t> FLines; ///< where each line begins
    std::size_t FLongest = 0;        ///< characters of the longest line
    std::size_t FAnchor = 0;
    std::size_t FCaret = 0;
};

} // namespace nerrik

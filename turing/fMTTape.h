#pragma once

// The tape view: a strip of 17 cells around a scroll position, with position
// numbers, a head marker and an editing cursor. The frame shows a tape that its
// owner keeps; it never owns it.

#include <QImage>
#include <QWidget>

#include <bitset>
#include <cstdint>
#include <functional>

class QAction;
class QGroupBox;
class QMenu;
class QPainter;
class QScrollBar;

namespace nerrik {

class TMTTape;

/// A set of tape symbols by code; code 0 is the blank.
using TMTAlphabet = std::bitset<256>;

/// The strip's drawing and hit test, without a widget: everything is painted
/// through the given painter, so it can be drawn into any picture.
class TMTTapeRenderer final {
public:
    static constexpr int CellCount = 17;
    static constexpr int CellWidth = 27;

    struct View {
        const TMTTape* Tape = nullptr;
        std::int32_t ScrollPosition = 0;
        std::int32_t Cursor = 0;
        bool HideHead = false;
    };

    /// Paints the whole picture of `size`; `headMarker` is drawn above the head's cell.
    static void Draw(QPainter& painter, QSize size, const View& view, const QImage& headMarker);

    /// The cell (0..16) under a point of the picture, or -1 outside the cells.
    static int CellAt(QPoint point);

    /// The tape position that cell `cell` shows at a scroll position.
    static std::int32_t PositionOfCell(const TMTTape& tape, std::int32_t scrollPosition, int cell);
};

/// The picture of the strip; passes its clicks on to the frame.
class TMTTapeImage final : public QWidget {
    Q_OBJECT
public:
    explicit TMTTapeImage(QWidget* parent);

    QImage Buffer; ///< the off-screen picture, drawn by the frame and copied here

signals:
    void MouseDown(QMouseEvent* event);
    void DoubleClick(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TMTTapeFrame final : public QWidget {
    Q_OBJECT
public:
    using TEvent = std::function<void(TMTTapeFrame*)>;

    explicit TMTTapeFrame(QWidget* parent = nullptr);

    void Init();
    void SetTape(TMTTape* tape);
    void SetReadOnly(bool value);
    void AddAlphabet(const TMTAlphabet& set);
    /// Makes the alphabet the blank plus the symbols between the tape's bounds; true when it changed.
    bool UpdateAlphabet();
    /// Follows the head after the machine moved: cursor on the head, strip centred on it.
    void Refresh();
    /// Blanks the tape; fires no event.
    void Clear();
    void SetCaption(const QString& text);
    void SetHideHead(bool value);
    void Draw();

    bool ReadOnly() const { return m_readOnly; }
    bool HideHead() const { return m_hideHead; }
    std::int32_t Cursor() const { return m_cursor; }
    const TMTAlphabet& Alphabet() const { return m_alphabet; }
    TMTTape* Tape() const { return m_tape; }

    // The popup menu's commands.
    void SetHeadAtCursor();
    void NextSymbolAtCursor();
    void InsertBlank();
    void DeleteSymbol();
    void ClearTape();

    TEvent OnAlphabetChange; ///< the symbols on the tape changed, or the tape was cleared
    TEvent OnTapeChange;     ///< the user changed the tape's cells or its head

    QGroupBox* GroupBox;
    TMTTapeImage* TapeImage;
    QScrollBar* ScrollBar;
    QMenu* PopupMenu;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N4;
    QAction* N5;
    QAction* N6;
    QAction* N7;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TapeImageMouseDown(QMouseEvent* event);
    void TapeImageDblClick(QMouseEvent* event);
    void ScrollBarChange();
    void TypeCharacter(char ch);
    void TypeBackspace();
    void UpdateScrollRange();
    void TapeEdited(bool alphabetMayChange);

    bool m_readOnly = false;
    QImage m_headMarker;
    TMTTape* m_tape = nullptr;
    std::int32_t m_cursor = 0;
    TMTAlphabet m_alphabet;
    bool m_redrawPending = false;
    bool m_hideHead = false;
};

} // namespace nerrik

#pragma once

// The teacher's editor of the tests: the test list (add, copy, rename,
// delete), a test's duration, description and grading scheme, its ten
// variant buttons, and the strip of task cells of the selected variant, in
// which tasks are created, opened in their type's editor, dragged (with Ctrl
// copied), cut, copied, pasted, deleted and gaps opened. It changes the
// database in memory; the main window saves or reloads after it. The slot
// rules live in uTEditor.

#include "admin/uTEditor.h"
#include "storage/uDataBase.h"

#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

#include <array>
#include <functional>
#include <map>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPainter;
class QPushButton;
class QRadioButton;
class QTimer;

namespace nerrik {

class TTaskMemo;

/// A variant button: grouped, 40 x 28, bold, standing for variant Number (1..10).
class TVButton final : public QToolButton {
    Q_OBJECT
public:
    TVButton(QWidget* parent, std::int32_t number);

    std::int32_t Number;
    /// The right mouse button went down on it.
    std::function<void()> OnRightDown;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

/// The seven cell pictures, in the order of their resources "EBtnIcon0".."EBtnIcon6".
enum TCellPicture {
    kCellTask,         ///< a sheet of paper
    kCellHighlighted,  ///< the sheet with a red frame
    kCellNoSlot,       ///< a grey sheet after the variant's last slot
    kCellEmpty,        ///< a sheet with a red exclamation mark
    kCellEmptyHighlit, ///< the same with a brighter frame
    kBarBefore,        ///< insertion bar, arrow right: at or before the dragged task
    kBarAfter          ///< insertion bar, arrow left: after the dragged task
};

/// What the strip shows.
struct TStripView {
    const TDBVariant* Slots = nullptr; ///< null when the variant does not exist
    std::int32_t CellCount = 0;
    std::int32_t HoverCell = -1;
    bool Dragging = false;
    std::int32_t DragCell = -1;
    std::int32_t DropGap = -1;
};

/// Draws the task strip onto its off-screen image.
class TTaskStripRenderer {
public:
    TTaskStripRenderer();

    /// Frame, background, every cell and, while dragging, the insertion bar.
    void DrawStrip(QImage& Image, const TStripView& View);
    /// One cell, plain or highlighted.
    void DrawCell(QImage& Image, const TStripView& View, std::int32_t Cell, bool Highlighted);

    std::array<QPixmap, 7> Pictures;

private:
    void DrawCell(QPainter& painter, const TStripView& View, std::int32_t Cell, bool Highlighted);
    const QPixmap& TypeIcon(std::int32_t TypeId);
    QFont FBold;
    QFontMetrics FBoldMetrics;
    std::map<std::int32_t, QPixmap> FIcons;
};

/// The strip's image on the window.
class TStripImage final : public QWidget {
    Q_OBJECT
public:
    explicit TStripImage(QWidget* parent);
    QImage Bitmap;

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The task-type chooser: one radio button per registered type.
class TTaskTypeForm final : public QDialog {
    Q_OBJECT
public:
    explicit TTaskTypeForm(QWidget* owner);
    /// The chosen type's number; call after the dialog closed with OK.
    std::int32_t TypeId() const;

    QGroupBox* RadioGroup;
    std::vector<QRadioButton*> TypeButtons;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};

class TTEditorForm final : public QDialog {
    Q_OBJECT
public:
    TTEditorForm(QWidget* owner, TDataBase& DataBase);

    // Handlers.
    void ListBox1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void Button1Click();
    void Button2Click();
    void ComboBox1Change();
    void Memo1Change();
    void VariantButtonClick(TVButton* Button);
    void VariantButtonRightDown(TVButton* Button);
    void Timer1Timer();
    /// Opens the cell's task in its type's editor, or creates one.
    void OpenTask(std::int32_t Cell);
    /// Opens the popup menu for a point of the strip.
    void StripPopup(const QPoint& Point);
    void MIGapClick();
    void MIDeleteClick();
    void MICutClick();
    void MICopyClick();
    void MIPasteClick();

    std::int32_t CurrentTest = -1;
    std::int32_t CurrentVariant = -1;
    bool Modified = false;
    std::array<TVButton*, kEditorVariants> VariantButtons{};
    std::int32_t HoverCell = -1;
    bool Dragging = false;
    QPoint PressPoint{-1, -1};
    std::int32_t DropGap = -1;
    TDBExercise TaskClipboard;

    QGroupBox* GroupBox1;
    QListWidget* ListBox1;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QPushButton* Button1;
    QGroupBox* GroupBox2;
    QComboBox* ComboBox1;
    TTaskMemo* Memo1;
    QPushButton* Button2;
    QGroupBox* GroupBox3;
    QGroupBox* GroupBox4;
    TStripImage* EImage;
    QPushButton* Button3;
    QPushButton* Button4;
    QMenu* EIPopupMenu;
    QAction* MIGap;
    QAction* MIDelete;
    QAction* MICut;
    QAction* MICopy;
    QAction* MIPaste;
    QTimer* Timer1;

    TTaskStripRenderer Renderer;

    /// Cells of the strip for the selected variant.
    std::int32_t CellCount() const;
    /// What the strip shows now.
    TStripView View() const;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TUID TestUID() const;
    const TDBTest* Test() const;
    TTaskStrip Strip() const;
    void FillList();
    void SelectTest(std::int32_t Index);
    void SetEnabledStates();
    void ShowParameters();
    void RefreshTest();
    void FillVariantButtons(std::int32_t Wanted);
    void SetVariantButtonState(TVButton* Button, TVariantState State);
    void SizeStrip();
    void DrawStrip();
    void SetHover(std::int32_t Cell);
    void AfterSlotChange();
    /// The name asked for a new or copied test; false when none is to be added.
    bool AskNewName(const QString& Caption, const QString& Prompt, QString& Name);
    std::int32_t AskTaskType();
    void StripMousePress(QMouseEvent* Event);
    void StripMouseMove(QMouseEvent* Event);
    void StripMouseRelease(QMouseEvent* Event);
    bool DragKey(QKeyEvent* Event);
    void UpdateDragCursor(Qt::KeyboardModifiers Modifiers, const QPoint& Point);
    void EndDrag();
    bool ListKey(QKeyEvent* Event);
    /// The menu's position: the cell under its point, else the gap there.
    std::int32_t PopupCell() const;
    std::int32_t PopupGap() const;

    TDataBase& FDataBase;
    bool FShowing = false;
    QPoint FPopupPoint;
    QCursor FMoveCursor;
    QCursor FCopyCursor;
};

} // namespace nerrik

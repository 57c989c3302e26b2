#pragma once

// The program table frame: the table of a Turing-machine program shown as a
// grid (alphabet down the first column, states across the first row, a command
// in each cell) with its editing dialogs, keys, popup menu and clipboard. The
// table itself is the embedded TMTTable; the frame is its view.

#include "turing/uMTTable.h"

#include <QDialog>
#include <QStyledItemDelegate>
#include <QWidget>

#include <cstdint>
#include <functional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace nerrik {

/// The command dialog "Редактирование команды МТ": one command in the notation
/// q s -> q' s' d. Built anew for each use.
class TMTCommandForm final : public QDialog {
    Q_OBJECT
public:
    /// `symbol` and `state` name the cell; `command` gives the starting values.
    TMTCommandForm(QWidget* owner, char symbol, std::int32_t state, const TMTCellCommand& command);

    /// The command as confirmed; valid after the dialog was accepted.
    TMTCellCommand Command() const;

    QLineEdit* Edit1;     ///< next state
    QLineEdit* Edit2;     ///< write symbol, "a" for the blank
    QComboBox* ComboBox1; ///< move: "L", "R", "E"
    QPushButton* Button1; ///< "OK"
    QPushButton* Button2; ///< "Отмена"

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TMTOperatorsFrame;

/// Paints the grid's cells as the frame decides.
class TMTGridDelegate final : public QStyledItemDelegate {
public:
    explicit TMTGridDelegate(TMTOperatorsFrame* frame);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TMTOperatorsFrame* m_frame;
};

class TMTOperatorsFrame final : public QWidget, public IMTTableView {
    Q_OBJECT
public:
    using TEvent = std::function<void(TMTOperatorsFrame*)>;

    explicit TMTOperatorsFrame(QWidget* parent = nullptr);

    /// A fresh table with the selection on its first cell; called once by the owner.
    void Init();
    /// A new program; the last confirmed command is kept.
    void Reset();
    void SetCaption(const QString& text);
    void SetReadOnly(bool value);
    bool ReadOnly() const { return m_readOnly; }
    /// Selects the cell of a symbol (row of the blank when unknown) and a state (first column when unknown).
    void SelectCell(char symbol, std::int32_t state);

    // IMTTableView
    void Refresh(bool ResetSelection) override;
    bool Confirm(const std::string& Caption, const std::string& Text) override;
    void AlphabetChanged() override;
    void ProgramChanged() override;

    /// What a grid cell looks like: its background, and whether its text is bold.
    QColor CellColor(int column, int row) const;
    bool CellBold(int column, int row) const;
    /// The text a grid cell shows.
    QString CellText(int column, int row) const;

    // The commands of the keys, the double click and the popup menu, on the selected cell.
    void EditCell();
    void ClearSelectedCell();
    void CopyProgram();
    void PasteProgram();
    /// The clipboard holds a program that can be pasted.
    bool CanPaste() const;

    TMTTable Table;
    TEvent OnAlphabetChange;
    TEvent OnProgramChange;

    QGroupBox* GroupBox;
    QTableWidget* StringGrid;
    QMenu* PopupMenu;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N4;
    QAction* N5;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool InTable(int column, int row) const;
    void Select(int column, int row);
    /// Paints one cell again; nothing for a negative index.
    void UpdateCell(int column, int row);
    void EditSymbol(int row);
    void EditState(int column, const QString& typed);
    void EditCommand(int column, int row);
    void TypeCharacter(char ch);
    void PopupMenuPopup();
    void SetGridText(int column, int row, const QString& text);
    /// Widens each column whose texts do not fit the default width, and narrows it back.
    void FitColumns();

    bool m_readOnly = false;
};

} // namespace nerrik

#pragma once

// The URM program editor panel, embedded in the interpreter window and in the
// student's dialog of the URM task. The line rules live in TMNREditorLines;
// this frame wires the list box, the edit field, the buttons and the
// clipboard to them.

#include "urm/uMNREditor.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolButton;

namespace nerrik {

class TMNREditorFrame final : public QWidget {
    Q_OBJECT
public:
    explicit TMNREditorFrame(QWidget* parent = nullptr);

    /// Replaces the program: CR LF separated, empty lines dropped, the rest
    /// kept unchanged. Selects line 0; OnChange is not fired.
    void SetText(std::string_view Text);
    std::string GetText() const;
    bool HasProgram() const;

    /// Locks editing while the host runs the program.
    void SetReadOnly(bool Value);
    bool ReadOnly() const { return FReadOnly; }

    /// Selects a line and puts the edit field's caret at a 0-based column.
    void SelectPosition(std::int32_t Line, std::int32_t Column);

    bool HasErrors() const { return FLines.HasErrors; }
    std::int32_t CurrentLine() const { return FLines.CurrentLine; }
    const std::vector<std::string>& Lines() const { return FLines.Lines; }

    /// Fired after every change the user makes to the program.
    std::function<void(TMNREditorFrame*)> OnChange;

    /// Brings the popup menu's items up to date, as when it opens.
    void PopupMenuPopup();

    QGroupBox* GroupBox;
    QToolButton* CZButton;
    QToolButton* CSButton;
    QToolButton* CTButton;
    QToolButton* CJButton;
    QToolButton* CDButton;
    QListWidget* ProgramListBox;
    QLineEdit* CommandEdit;
    QMenu* PopupMenu;
    QAction* N1;
    QAction* N2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectLine(std::int32_t Index);
    void InsertCommand(char Op);
    void InsertLine(std::int32_t Index, const std::string& Text, int Caret);
    void DeleteLine(std::int32_t Index);
    void CommandEditChange(const QString& Text);
    /// Puts a text into the edit field without it counting as an edit.
    void ShowEditText(const QString& Text, int Caret);
    void ListRowChanged(int Row);
    void FocusEdit();
    bool CommandEditKeyDown(int Key, const QString& Text);
    void N1Click();
    void N2Click();
    void SyncItems();
    void Changed();

    TMNREditorLines FLines;
    bool FReadOnly = false;
};

} // namespace nerrik

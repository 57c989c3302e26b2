#pragma once

// "Редактор студентов": the student tree of the database, faculties, their
// groups and the groups' students, added, renamed, deleted and moved, their
// logs cleared and their forbidden tests edited. Every change goes into the
// database at once; the window closes with OK ("Сохранить") when the caller
// is to save them.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QToolButton;

namespace nerrik {

class TDataBase;

class TSEditorForm final : public QDialog {
    Q_OBJECT
public:
    /// The three levels of the tree, each with its list and buttons.
    enum class TLevel { Faculty, Group, Student };

    TSEditorForm(QWidget* Owner, TDataBase& DataBase);

    void AddClick(TLevel Level);
    void RenameClick(TLevel Level);
    void DeleteClick(TLevel Level);
    void ListBox1Click();
    void ListBox2Click();
    void ListBox3Click();
    void ForbiddenButtonClick();
    void ClearLogButtonClick();
    void AllowAllButtonClick();
    void ClearAllLogsButtonClick();
    void ComboBox1Change();
    void ComboBox2Change();
    void MoveButtonClick();

    QGroupBox* FacultyGroupBox;
    QListWidget* ListBox1;
    QToolButton* FacultyDeleteButton;
    QToolButton* FacultyAddButton;
    QPushButton* FacultyRenameButton;
    QGroupBox* GroupGroupBox;
    QListWidget* ListBox2;
    QToolButton* GroupDeleteButton;
    QToolButton* GroupAddButton;
    QPushButton* GroupRenameButton;
    QGroupBox* StudentGroupBox;
    QListWidget* ListBox3;
    QToolButton* StudentDeleteButton;
    QToolButton* StudentAddButton;
    QPushButton* ForbiddenButton;     ///< "Запрещенные тесты"
    QPushButton* StudentRenameButton; ///< "Редактировать имя"
    QPushButton* ClearLogButton;      ///< "Очистить журнал"
    QPushButton* AllowAllButton;      ///< "Разрешить все тесты"
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QToolButton* MoveButton;
    QPushButton* ClearAllLogsButton; ///< "Очистить журнал тестирования"
    QPushButton* SaveButton;
    QPushButton* CancelButton;

    /// Some change was made since the window opened.
    bool Modified = false;
    std::int32_t FacultyIndex = -1;
    std::int32_t GroupIndex = -1;
    std::int32_t StudentIndex = -1;

    /// Closing in any way but "Сохранить": with changes made, asks whether to keep them.
    void reject() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QListWidget* List(TLevel Level) const;
    /// Fills a level's list selecting Row, kept within the list, and the levels below at their first items.
    void Fill(TLevel Level, std::int32_t Row);
    void FillMoveArea();
    void FillTargets();
    void Enable();
    /// The typed name as the database keeps it; nothing when it is empty or
    /// holds a character outside the code page.
    bool TakeName(TLevel Level, const QString& Text, std::string& Name);

    TDataBase& FDataBase;
    /// Positions in the faculty chosen in ComboBox1 of the groups behind ComboBox2's items.
    std::vector<std::int32_t> FTargets;
};

} // namespace nerrik

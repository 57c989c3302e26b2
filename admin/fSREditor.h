#pragma once

// "Редактирование списка запрещенных тестов": for one student at a time, the
// tests forbidden to them and, inside a forbidden test, the whole test or
// single variants; steps from student to student through the database. Every
// change goes into the database at once.

#include "storage/uDataBase.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

namespace nerrik {

class TSREditorForm final : public QDialog {
    Q_OBJECT
public:
    TSREditorForm(QWidget* Owner, TDataBase& DataBase);

    /// The student to edit, by positions in the database's arrays; fills the window.
    void SetStudent(std::int32_t FacultyIndex, std::int32_t GroupIndex, std::int32_t StudentIndex);
    /// Some restriction was changed while the window was open.
    bool Changed() const { return FChanged; }

    void PrevButtonClick();
    void NextButtonClick();
    void AddButtonClick();
    void RemoveButtonClick();
    void ListBox1Click();
    void ListBox2Click();
    void CheckListBox1Click();

    QGroupBox* StudentGroupBox;
    QLabel* FacultyLabel;
    QLabel* GroupLabel;
    QLabel* StudentLabel;
    QToolButton* PrevButton;
    QToolButton* NextButton;
    QGroupBox* ListGroupBox;
    QListWidget* ListBox1; ///< the forbidden tests
    QListWidget* ListBox2; ///< the available tests
    QToolButton* AddButton;
    QToolButton* RemoveButton;
    QListWidget* CheckListBox1;
    QPushButton* CloseButton;

    std::int32_t FacultyIndex = -1;
    std::int32_t GroupIndex = -1;
    std::int32_t StudentIndex = -1;
    /// The tests of the student's entries, in the order they were found or added.
    std::vector<TUID> ChosenTests;
    std::int32_t ChosenIndex = -1;
    std::int32_t AvailableIndex = -1;
    /// Position in Tests of the test selected in the forbidden list, or -1.
    std::int32_t TestIndex = -1;

    /// "Закрыть" is also the cancel button: every way out closes with OK.
    void reject() override;
    void done(int Result) override;

private:
    const TDBStudent& Student() const;
    const TDBRestriction* Entry() const;
    void Fill();
    /// Fills a list with the tests of Rows and selects Row, kept within the list.
    void FillTests(QListWidget* List, const std::vector<std::int32_t>& Rows, std::int32_t Row);
    void FillCheckList();
    void ShowMarks(const TDBForbidden& Set);
    void Enable();
    void LeaveStudent();

    TDataBase& FDataBase;
    bool FChanged = false;
    /// Positions in Tests behind the rows of the two lists: a test is known by
    /// its place, not its name, which two tests may share.
    std::vector<std::int32_t> FChosenRows;
    std::vector<std::int32_t> FAvailableRows;
};

} // namespace nerrik

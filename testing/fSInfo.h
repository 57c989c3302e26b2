#pragma once

// The results window: one student's statistics and test log at a time, with
// a walk over every student of the database, and the way to the report
// window behind the access password. It only reads the database.

#include "testing/uReport.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace nerrik {

class TReportMemo;

class TSInfoForm final : public QDialog {
    Q_OBJECT
public:
    /// CheckAccess asks for the access password before the report window opens.
    TSInfoForm(QWidget* Owner, const TDataBase& DataBase, std::function<bool()> CheckAccess);

    /// Shows the student at Position, or the next one when there is none there.
    void ShowStudent(TStudentPosition Position);
    TStudentPosition Position() const { return FPosition; }

    void PrevButtonClick();
    void NextButtonClick();
    void ReportButtonClick();

    QGroupBox* StudentGroupBox;
    QLabel* FacultyLabel;
    QLabel* GroupLabel;
    QLabel* NameLabel;
    QToolButton* PrevButton;
    QToolButton* NextButton;
    QGroupBox* SummaryGroupBox;
    QLabel* TestsChosenLabel;
    QLabel* AverageLabel;
    QLabel* FinishedLabel;
    QLabel* UnfinishedLabel;
    QGroupBox* DetailsGroupBox;
    TReportMemo* DetailsMemo;
    QPushButton* ReportButton;
    QPushButton* CloseButton;

private:
    const TDataBase& FDataBase;
    std::function<bool()> FCheckAccess;
    TReportFormats FFormats;
    TStudentPosition FPosition;
};

} // namespace nerrik

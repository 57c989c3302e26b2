#pragma once

// The report window: the results of every student of a faculty or a group in
// one text, with a quick search by the first letters of a name and saving to
// a text file. It only reads the database.

#include "testing/uReport.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace nerrik {

class TReportMemo;

/// Dates, times and reals in the system's formats, for the texts of both
/// results windows.
TReportFormats SystemReportFormats();

class TReportForm final : public QDialog {
    Q_OBJECT
public:
    TReportForm(QWidget* Owner, const TDataBase& DataBase);
    ~TReportForm() override;

    /// The name the save dialog proposes: "Отчет от " and today's date.
    QString ProposedFileName() const;
    /// The report as built, without the memo's "Нет данных..." (Windows-1251).
    const std::string& Report() const { return *FReport; }

    void FacultyComboBoxChange();
    void GroupComboBoxChange();
    void SearchEditChange();
    void SaveButtonClick();

    QGroupBox* ContentGroupBox;
    QComboBox* FacultyComboBox;
    QComboBox* GroupComboBox;
    QGroupBox* ViewGroupBox;
    QLineEdit* SearchEdit;
    TReportMemo* ReportMemo;
    QPushButton* SaveButton;
    QPushButton* CloseButton;

protected:
    bool event(QEvent* Event) override;

private:
    void BuildReport();

    const TDataBase& FDataBase;
    TReportFormats FFormats;
    std::int32_t FFaculty = -1;
    std::int32_t FGroup = -1;
    std::shared_ptr<const std::string> FReport;
    std::unique_ptr<TReportSearch> FSearch;
    QString FSearchText;
};

} // namespace nerrik

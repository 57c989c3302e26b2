#pragma once

// The main window of a normal start: it loads the database once it is on
// screen, lets a student find themself in the cascade faculty, group, name,
// shows their statistics, lets them choose a test and a variant, checks
// whether they may start and opens the testing window. Its menu leads the
// teacher to results and reports, the password and the settings, and offers
// reload, import and export, lectures, help, the about box and the
// interpreters.

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;

namespace nerrik {

class TDataBase;

/// One attempt as the start button hands it to the testing window (0-based
/// indexes; Variant 0 when tasks are combined, else the 1-based variant).
struct TAttemptStart {
    std::int32_t FacultyIndex = 0;
    std::int32_t GroupIndex = 0;
    std::int32_t Variant = 0;
    std::int32_t TestIndex = 0;
    std::int32_t StudentIndex = 0;
};

class TMainForm final : public QMainWindow {
    Q_OBJECT
public:
    TMainForm();
    ~TMainForm() override;

    /// Sets the status panel to the text after a blank and repaints it at once.
    void ShowStatus(const QString& Text);
    /// Empties the five lists down to their placeholders and disables them.
    void ClearSelection();
    /// Replaces the database by a newly loaded one; a load failure is shown as
    /// a status text and goes on as an exception.
    void ReloadDatabase();

    /// The database; null until the first load has begun.
    TDataBase* DataBase() const { return FDataBase.get(); }
    /// The text of a status panel (0 clock, 1 state).
    QString PanelText(int Index) const;

    /// Opens the interpreter whose caption, without its "&", is `Caption`, as a modal window.
    void ModuleClick(const QString& Caption);

    // Handlers of the lists, buttons and menu items.
    void FacultyComboBoxChange();
    void GroupComboBoxChange();
    void StudentComboBoxChange();
    void TestComboBoxChange();
    void VariantComboBoxChange();
    void StartButtonClick();
    void DetailsLabelClick();
    void MIResultsClick();
    void MIReportClick();
    void MIReloadClick();
    void MILecturesClick();
    void MIPasswordClick();
    void MISettingsClick();
    void MIStudentsEditorClick();
    void MITestsEditorClick();
    void RunEditor(const std::function<bool()>& Edit, int Part);
    void MIContentsClick();
    void MIAboutClick();
    void TimerTimer();

    /// Runs the testing window on an attempt, modally; tests put their own in its place.
    std::function<void(const TAttemptStart&)> RunAttempt;

    QGroupBox* StudentGroupBox;
    QComboBox* FacultyComboBox;
    QComboBox* GroupComboBox;
    QComboBox* StudentComboBox;
    QLabel* DetailsLabel;
    QLabel* TestsChosenLabel;
    QLabel* AttemptsLabel;
    QLabel* UnfinishedLabel;
    QLabel* AverageLabel;
    QGroupBox* TestGroupBox;
    QComboBox* TestComboBox;
    QComboBox* VariantComboBox;
    QLabel* DescriptionLabel;
    QPushButton* StartButton;
    QPushButton* ExitButton;
    QStatusBar* StatusBar;
    QTimer* Timer;

    QMenu* MMFile;
    QAction* MIReload;
    QAction* MIImport;
    QAction* MIExport;
    QAction* MILectures;
    QAction* MIExit;
    QMenu* MMService;
    QAction* MIResults;
    QAction* MIReport;
    QAction* MIStudentsEditor;
    QAction* MITestsEditor;
    QAction* MIPassword;
    QAction* MISettings;
    QMenu* MMModules; ///< null when no interpreter is registered
    QMenu* MMHelp;
    QAction* MIContents;
    QAction* MIAbout;

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildMenu();
    void BuildClient();
    void ResetStatistics();
    void ShowStatistics();
    void UpdateStartButton();
    void RunTestForm(const TAttemptStart& Attempt);
    void ShowResults(std::int32_t FacultyIndex, std::int32_t GroupIndex, std::int32_t StudentIndex);

    std::unique_ptr<TDataBase> FDataBase;
    QLabel* FPanels[2];
    bool FLoadPosted = false;
};

} // namespace nerrik

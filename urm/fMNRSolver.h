#pragma once

// The URM interpreter window: a program is written in the editor frame,
// loaded from and saved to .mnr files, printed, checked, traced or run, while
// the grid shows IP and every register. A continuous run is cut into chunks
// of at most 1,000,000 commands, run back to back for a screen frame; then
// the display is brought up to date and the window's events are handled, so
// pausing, interrupting and closing act through Executing and the machine's
// Running flag.

#include <QMainWindow>
#include <QString>

#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTimer;

namespace nerrik {

enum class DropReason;
class TMNREditorFrame;
class TMNRProcessor;

class TMNRSolverForm final : public QMainWindow {
    Q_OBJECT
public:
    explicit TMNRSolverForm(QWidget* parent = nullptr);
    ~TMNRSolverForm() override;

    /// The text of a status bar panel (0 clock, 1 mode, 2 state).
    QString PanelText(int Index) const;

    const QString& FileName() const { return FFileName; }
    bool Modified() const { return FModified; }
    bool Verified() const { return FVerified; }
    bool Executing() const { return FExecuting; }
    const TMNRProcessor& Processor() const { return *FProcessor; }

    // Handlers of the buttons and menu items. File and machine errors leave
    // them as exceptions for the application's handler.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void MINewClick();
    void MILoadClick();
    void MISaveClick();
    void MISaveAsClick();
    void MIPrintClick();

    TMNREditorFrame* MNREditorFrame;
    QGroupBox* GroupBox1;
    QTableWidget* RegsStringGrid;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QStatusBar* StatusBar;
    QTimer* Timer;

    QMenu* MMFile;
    QAction* MINew;
    QAction* MILoad;
    QAction* MISave;
    QAction* MISaveAs;
    QAction* MIPrint;
    QAction* MIExit;
    QMenu* MMInterpreter;
    QAction* MICheck;
    QAction* MIBreak;
    QAction* MITrace;
    QAction* MIRun;
    QAction* MIClearRegs;
    QMenu* MMHelp;
    QAction* MIContents;
    QAction* MIAbout;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void BuildWindow();
    void SetModeText(const QString& Text);
    void SetStateText(const QString& Text);
    void UpdateButtons();
    void UpdateFileMenu();
    void EditorChanged();
    void RefreshRegisters(bool Full);
    void SetFileName(const QString& Name);
    void SetCheckEnabled(bool Value);
    void SetRunCaption(const QString& Caption);
    void ShowRunState(const QString& EndedPrefix);
    /// The next command, the state and the registers as the machine has them.
    void ShowMachine(const QString& EndedPrefix);
    void FinishRun();
    void TimerTimer();
    void EditRegister(int Row, const QString& Typed);
    /// The questions before the program is dropped; false when the user backs out.
    bool ConfirmDrop(DropReason Reason);

    QLabel* FPanels[3];
    std::unique_ptr<TMNRProcessor> FProcessor;
    QString FFileName;
    bool FModified = false;
    bool FVerified = false;
    bool FExecuting = false;
    bool FCentred = false;
};

} // namespace nerrik

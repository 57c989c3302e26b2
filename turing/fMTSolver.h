#pragma once

// The Turing-machine interpreter window: a program is written in the table
// frame, loaded from and saved to .mt files, and traced or run on the tape the
// user prepares in the tape view. A continuous run is cut into chunks of at
// most 10,000 commands, run back to back for a screen frame; then the display
// is brought up to date and the window's events are handled, so pausing,
// interrupting and closing act through Executing and the machine's Running
// flag.

#include <QMainWindow>
#include <QString>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;

namespace nerrik {

enum class DropReason;
class TMTOperatorsFrame;
class TMTProcessor;
class TMTTapeFrame;

class TMTSolverForm final : public QMainWindow {
    Q_OBJECT
public:
    explicit TMTSolverForm(QWidget* parent = nullptr);
    ~TMTSolverForm() override;

    /// The text of a status bar panel (0 clock, 1 mode, 2 state).
    QString PanelText(int Index) const;

    const QString& FileName() const { return FFileName; }
    bool Modified() const { return FModified; }
    bool Executing() const { return FExecuting; }
    const TMTProcessor& Processor() const { return *FProcessor; }

    // Handlers of the buttons and menu items. File and machine errors leave
    // them as exceptions for the application's handler.
    void Button1Click(); ///< "Прервать"
    void Button2Click(); ///< "Трассировать"
    void Button3Click(); ///< "Выполнить" / "Остановить" / "Запустить"
    void Button4Click(); ///< "Очистить ленту"
    void MINewClick();
    void MILoadClick();
    void MISaveClick();
    void MISaveAsClick();

    TMTTapeFrame* MTTapeFrame;
    TMTOperatorsFrame* MTOperatorsFrame;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QStatusBar* StatusBar;
    QTimer* Timer;

    QMenu* MMFile;
    QAction* MINew;
    QAction* MILoad;
    QAction* MISave;
    QAction* MISaveAs;
    QAction* MIExit;
    QMenu* MMInterpreter;
    QAction* MIBreak;
    QAction* MITrace;
    QAction* MIRun;
    QAction* MIClearTape;
    QMenu* MMHelp;
    QAction* MIContents;
    QAction* MIAbout;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildMenu();
    void BuildWindow();
    void SetModeText(const QString& Text);
    void SetStateText(const QString& Text);
    void UpdateButtons();
    void UpdateFileMenu();
    void TableChanged();
    void MergeAlphabet();
    bool PrepareProgram();
    void SetFileName(const QString& Name);
    void SetRunCaption(const QString& Caption);
    void SetClearTapeEnabled(bool Value);
    /// The state panel after a step or a chunk: the cycles so far, or the end with its prefix.
    void ShowRunState(const QString& EndedPrefix);
    /// Shows the command that executes next and the tape around the head.
    void ShowMachine();
    void FinishRun();
    void TimerTimer();
    /// The questions before the program is dropped; false when the user backs out.
    bool ConfirmDrop(DropReason Reason);

    QLabel* FPanels[3];
    std::unique_ptr<TMTProcessor> FProcessor;
    QString FFileName;
    bool FModified = false;
    bool FExecuting = false;
    bool FCentred = false;
};

} // namespace nerrik

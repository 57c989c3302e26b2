#pragma once

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace nerrik {

/// The main window of a normal start. Until the database part arrives it
/// offers the interpreters, the lectures, help and the about box.
class TMainForm final : public QMainWindow {
    Q_OBJECT
public:
    TMainForm();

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
    QLabel* NoticeLabel;
    QPushButton* ExitButton;

    /// Opens the interpreter whose caption, without its "&", is `caption`, as a modal window.
    void ModuleClick(const QString& caption);

private:
    void MILecturesClick();
    void MIContentsClick();
    void MIAboutClick();
};

} // namespace nerrik

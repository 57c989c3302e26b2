#pragma once

// What the Turing-machine and URM interpreter windows share: the status bar
// with its clock, the cycle counter's texts, program files on disk and the
// questions asked before a program is dropped.

#include "base/fGuard.h"
#include "base/uClock.h"

#include <QAction>
#include <QByteArray>
#include <QKeySequence>
#include <QMenu>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QDateTime;
class QLabel;
class QStatusBar;
class QWidget;

namespace nerrik {

/// A menu item with its object name and shortcut, wired to a handler of the window.
template <class Form>
QAction* AddMenuItem(Form* form, QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys,
                     void (Form::*handler)())
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    Connect(action, &QAction::triggered, form, handler);
    return action;
}

/// "1'234 цикла": a cycle count with grouped digits and the Russian ending.
QString CycleText(std::int64_t N);

/// The state panel after a step or a chunk: "Выполнено 1'234 цикла" while the
/// machine runs, `EndedPrefix` and the count once it has stopped.
QString RunStateText(std::int64_t Cycles, bool Running, const QString& EndedPrefix);

/// The date in the system's short format, three spaces, the time in its long format.
QString ClockText(const QDateTime& Moment);

/// The clock seam's present moment as a date and time.
QDateTime ClockMoment();

/// Names the status bar and fills it with the clock, mode and state panels;
/// the mode panel is at least as wide as its longest text in the bar's font,
/// the state panel takes the rest of the bar's width.
void BuildStatusPanels(QStatusBar* StatusBar, QLabel* (&Panels)[3]);

/// Shows a text in a status panel. Where the panel cannot show it whole, the
/// panel ends it with an ellipsis and its hint holds the whole text.
void SetPanelText(QLabel* Panel, const QString& Text);

/// How long a continuous run computes before the display is brought up to
/// date and the window's events are handled: one screen frame.
inline constexpr std::int64_t kRunFrameMilliseconds = 16;

/// Runs chunks back to back until a screen frame has passed by the clock's
/// ticks (with the clock frozen, until the machine stops). `Chunk` runs one
/// chunk and says whether the machine still runs.
template <class Chunk> void RunForAFrame(Chunk&& chunk)
{
    const std::int64_t start = Clock::Ticks();
    while (chunk() && Clock::Ticks() - start < kRunFrameMilliseconds) {
    }
}

/// The window caption with the file's base name after a dash; no file, no dash.
QString CaptionWithFile(const QString& Caption, const QString& FileName);

/// The whole of a program file; a file that cannot be read is an ENerrikError.
QByteArray ReadProgramFile(const QString& Path);

/// Writes a program file, beside the old one and swapped in whole, so a failed
/// save leaves the old program; failure is an ENerrikError.
void WriteProgramFile(const QString& Path, const std::string& Text);

/// Why the program in a window is about to be dropped.
enum class DropReason { NewFile, LoadFile, CloseWindow };

/// The questions before the program is dropped: whether to stop a run, whether
/// to save changes. `Save` saves and says whether the program is saved now.
/// False when the user backs out.
bool ConfirmDrop(QWidget* Owner, DropReason Reason, bool Executing, bool Unsaved, const std::function<bool()>& Save);

/// Centres a window on its screen.
void CentreOnScreen(QWidget* Window);

} // namespace nerrik

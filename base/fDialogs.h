#pragma once

// Every message box, input box, file dialog and print dialog of the program
// goes through here. Under a test script no dialog appears: each call takes
// the next queued answer and is recorded; an unscripted call aborts the test.

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

class QWidget;
class QPrinter;

namespace nerrik::Dialogs {

enum class Icon { None, Information, Warning, Error, Question };

/// Button results, numbered as the system's message boxes number them.
enum class Button { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

/// A modal message box. `defaultIndex` picks the default button (0 = first).
/// Without an owner the box is centred on the screen.
Button Message(QWidget* owner, const QString& caption, const QString& text, Icon icon, Buttons buttons = Buttons::Ok,
               int defaultIndex = 0);

/// The one-line input dialog: true on "OK", with `text` trimmed of characters
/// up to code 32 at both ends; false on "Отмена" or closing, `text` unchanged.
/// `maxLength` 0 means no limit; only Windows-1251 characters can be typed.
bool InputBox(QWidget* owner, const QString& caption, const QString& prompt, int maxLength, bool selectAll,
              QString& text);

/// File choosers: the chosen path, or empty when cancelled. `filter` is in
/// Qt's form ("Программы МНР (*.mnr);;Все файлы (*)").
QString OpenFile(QWidget* owner, const QString& caption, const QString& directory, const QString& filter);
QString SaveFile(QWidget* owner, const QString& caption, const QString& directory, const QString& filter,
                 const QString& defaultSuffix, const QString& fileName = QString());

/// The print dialog: true when the user chose to print.
bool Print(QWidget* owner, QPrinter& printer);

enum class Kind { Message, Input, OpenFile, SaveFile, Print };

/// What a dialog was asked to show, as recorded under a script.
struct Asked {
    Kind kind;
    QString caption;
    QString text;  ///< message text, input prompt, or file filter
    QString value; ///< input box's starting text, or the folder a file dialog opened in
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

/// A queued answer. For Message: `button`. For Input: `accept` and `text`.
/// For files: `path` (empty = cancel). For Print: `accept` and `path`, a PDF
/// file the printer is pointed at.
struct Answer {
    Kind kind;
    Button button = Button::Ok;
    bool accept = true;
    QString text;
    QString path;
};

/// The test script. While active, dialogs answer from the queue.
class Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    Script& message(Button button);
    Script& input(const QString& text);
    Script& cancelInput();
    Script& openFile(const QString& path);
    Script& saveFile(const QString& path);
    Script& print(const QString& pdfPath);
    Script& cancelPrint();

    const std::vector<Asked>& asked() const { return FAsked; }
    /// Answers still queued.
    std::size_t pending() const { return FAnswers.size(); }
    /// The last recorded message box text, or empty.
    QString lastMessage() const;

private:
    friend struct ScriptAccess;
    std::deque<Answer> FAnswers;
    std::vector<Asked> FAsked;
};

} // namespace nerrik::Dialogs

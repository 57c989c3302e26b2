/*
 * Shows the program's modal dialogs, or answers them from a test script. Each dialog function
 * first asks Scripted(); with a script active it takes the next queued answer through
 * ScriptAccess, otherwise it builds the Qt dialog and waits for the user. The active script is one
 * shared pointer, set by Script's constructor and cleared by its destructor. Answers must
 * therefore be queued in the order in which the dialogs will appear, before the code under test
 * opens them.
 */
#include "base/fDialogs.h"

#include "base/fGuard.h"
#include "base/qtText.h"

#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QtGlobal>

#include <algorithm>

namespace nerrik::Dialogs {

// Script names this struct as its friend, which opens the queue and the record to the functions
// here. It must stay outside the unnamed namespace, or it would be a different type without that
// access.
struct ScriptAccess {
    // Returns a reference so that Script can set and clear the pointer through it; null means that
    // no script is active.
    static Script*& current()
    {
        static Script* script = nullptr;
        return script;
    }

    // The next answer of the active script, which must be of the asked kind.
    static Answer take(const Asked& asked)
    {
        // Callers check Scripted() first, so the pointer is not null here. qFatal ends the
        // process, so an empty queue never reaches front() below.
        Script* script = current();
        script->FAsked.push_back(asked);
        if (script->FAnswers.empty() || script->FAnswers.front().kind != asked.kind)
            qFatal("Unscripted dialog \"%s\": %s", qUtf8Printable(asked.caption), qUtf8Printable(asked.text));
        // Copied before pop_front, which destroys the queued element.
        Answer answer = script->FAnswers.front();
        script->FAnswers.pop_front();
        return answer;
    }
};

namespace {

bool Scripted()
{
    return ScriptAccess::current() != nullptr;
}

// Moves both ends inward past codes up to 32, so a tab, "a b" and a line feed give "a b". Text
// made only of such codes ends with begin equal to end and gives an empty string. Unlike
// QString::trimmed, this keeps a no-break space.
QString TrimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QMessageBox::Icon ToQt(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The order matters: Message applies defaultIndex to this list, so index 1 of YesNo is No.
std::vector<Button> ButtonList(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return {Button::Ok};
    case Buttons::OkCancel:
        return {Button::Ok, Button::Cancel};
    case Buttons::YesNo:
        return {Button::Yes, Button::No};
    case Buttons::YesNoCancel:
        return {Button::Yes, Button::No, Button::Cancel};
    case Buttons::RetryCancel:
        return {Button::Retry, Button::Cancel};
    case Buttons::AbortRetryIgnore:
        return {Button::Abort, Button::Retry, Button::Ignore};
    }
    return {Button::Ok};
}

QString ButtonText(Button button)
{
    switch (button) {
    case Button::Ok:
        return QStringLiteral("OK");
    case Button::Cancel:
        return QStringLiteral("Отмена");
    case Button::Abort:
        return QStringLiteral("Прервать");
    case Button::Retry:
        return QStringLiteral("Повтор");
    case Button::Ignore:
        return QStringLiteral("Пропустить");
    case Button::Yes:
        return QStringLiteral("Да");
    case Button::No:
        return QStringLiteral("Нет");
    }
    return {};
}

// Qt uses the roles to order the buttons for the platform and to find one for Escape. Several
// buttons may share a role, so Message tells them apart by pointer.
QMessageBox::ButtonRole Role(Button button)
{
    switch (button) {
    case Button::Ok:
    case Button::Yes:
    case Button::Retry:
        return QMessageBox::AcceptRole;
    case Button::No:
    case Button::Ignore:
        return QMessageBox::NoRole;
    case Button::Cancel:
    case Button::Abort:
        break;
    }
    return QMessageBox::RejectRole;
}

// The one-line input dialog: client 280 x 97, label, edit, "OK" and "Отмена";
// wider where the caption or the prompt would be cut, with the buttons kept
// in the middle.
class InputDialog final : public QDialog {
public:
    InputDialog(QWidget* owner, const QString& caption, const QString& prompt, int maxLength, bool selectAll,
                const QString& text)
        : QDialog(owner)
    {
        setWindowTitle(caption);
        // Must come before the label is made and measured, since the widths below depend on the
        // font.
        if (owner)
            setFont(owner->font());
        auto* label = new QLabel(prompt + QLatin1Char(':'), this);
        label->move(10, 12);
        // Gives the label its real width, which the dialog's width is computed from.
        label->adjustSize();
        // The title bar keeps room for the window's icon and its buttons.
        const int width = std::max({280, fontMetrics().horizontalAdvance(caption) + 120, label->width() + 20});
        setFixedSize(width, 97);
        FEdit = new QLineEdit(text, this);
        FEdit->setObjectName(QStringLiteral("InputEdit"));
        FEdit->setGeometry(10, 28, width - 20, 21);
        FEdit->setValidator(new Cp1251Validator(FEdit));
        // A starting text longer than the limit is cut here too.
        if (maxLength > 0)
            FEdit->setMaxLength(maxLength);
        if (selectAll)
            FEdit->selectAll();
        else
            FEdit->setCursorPosition(int(FEdit->text().size()));
        // With a prompt label 300 wide and a short caption, width is 320 and left is 20, so the
        // buttons start at 77 and 167.
        const int left = (width - 280) / 2;
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setGeometry(left + 57, 61, 75, 25);
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
        cancel->setGeometry(left + 147, 61, 75, 25);
        Connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        Connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    QString text() const { return FEdit->text(); }

private:
    QLineEdit* FEdit;
};

} // namespace

Button Message(QWidget* owner, const QString& caption, const QString& text, Icon icon, Buttons buttons,
               int defaultIndex)
{
    if (Scripted())
        return ScriptAccess::take({Kind::Message, caption, text, QString(), icon, buttons}).button;
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::NoButton, owner);
    // The texts break their own lines, and the box would break them again at
    // half the screen's width; a label as wide as its widest line (within
    // what the box allows, the icon aside) keeps them whole.
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // The label is found by the name Qt gives it inside the box. If there is none, or no screen,
    // the box keeps its own line breaks.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")); label && screen) {
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        const int screenWidth = screen->availableGeometry().width();
        // A screen 1920 wide gives min(1440, 1000) - 120 = 880, and one 1024 wide gives 904. The
        // limit below never falls under zero.
        const int room = (screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000)) - 120;
        label->setMinimumWidth(std::min(widest + 2, std::max(room, 0)));
    }
    const auto list = ButtonList(buttons);
    // Runs parallel to list: the same index gives the Qt button and the result it stands for.
    std::vector<QPushButton*> pushButtons;
    for (const Button button : list)
        pushButtons.push_back(box.addButton(ButtonText(button), Role(button)));
    // An index outside the list leaves the choice of default button to Qt.
    if (defaultIndex >= 0 && std::size_t(defaultIndex) < pushButtons.size())
        box.setDefaultButton(pushButtons[std::size_t(defaultIndex)]);
    box.exec();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (box.clickedButton() == pushButtons[i])
            return list[i];
    // Closed by the window's own button: the cancel-like answer the system gives.
    for (const Button button : list)
        if (button == Button::Cancel)
            return button;
    // A lone OK counts as pressed, and YesNo gives No.
    return list.size() == 1 ? list.front() : Button::No;
}

bool InputBox(QWidget* owner, const QString& caption, const QString& prompt, int maxLength, bool selectAll,
              QString& text)
{
    if (Scripted()) {
        const Answer answer = ScriptAccess::take({Kind::Input, caption, prompt, text, Icon::None, Buttons::Ok});
        if (!answer.accept)
            return false;
        // Cut before trimming, as the edit field limits what is typed: with a limit of 4, two
        // spaces and "abc" become "ab".
        text = TrimControls(maxLength > 0 ? answer.text.left(maxLength) : answer.text);
        return true;
    }
    InputDialog dialog(owner, caption, prompt, maxLength, selectAll, text);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = TrimControls(dialog.text());
    return true;
}

QString OpenFile(QWidget* owner, const QString& caption, const QString& directory, const QString& filter)
{
    // Only the path is read here, and an empty one means cancelled.
    if (Scripted())
        return ScriptAccess::take({Kind::OpenFile, caption, filter, directory, Icon::None, Buttons::Ok}).path;
    return QFileDialog::getOpenFileName(owner, caption, directory, filter);
}

QString SaveFile(QWidget* owner, const QString& caption, const QString& directory, const QString& filter,
                 const QString& defaultSuffix, const QString& fileName)
{
    if (Scripted())
        return ScriptAccess::take({Kind::SaveFile, caption, filter, directory, Icon::None, Buttons::Ok}).path;
    QFileDialog dialog(owner, caption, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added to a name typed without an extension: "prog" with the suffix "mnr" becomes "prog.mnr".
    // A scripted path is returned as it stands.
    dialog.setDefaultSuffix(defaultSuffix);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool Print(QWidget* owner, QPrinter& printer)
{
    if (Scripted()) {
        const Answer answer =
            ScriptAccess::take({Kind::Print, QStringLiteral("Печать"), QString(), QString(), Icon::None, Buttons::Ok});
        if (answer.accept) {
            // The caller then paints on the same printer as after a real dialog, but into the PDF
            // file. A cancelled answer leaves the printer untouched.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(answer.path);
        }
        return answer.accept;
    }
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

Script::Script()
{
    // Scripts cannot be nested: the inner one's destructor would clear the pointer while the outer
    // one is still alive.
    Q_ASSERT(!ScriptAccess::current());
    ScriptAccess::current() = this;
}

Script::~Script()
{
    ScriptAccess::current() = nullptr;
}

// Returns the script so that calls can be chained: message(Button::Yes).input("x") answers a
// message box, then an input box.
Script& Script::message(Button button)
{
    FAnswers.push_back({Kind::Message, button, true, QString(), QString()});
    return *this;
}

Script& Script::input(const QString& text)
{
    FAnswers.push_back({Kind::Input, Button::Ok, true, text, QString()});
    return *this;
}

Script& Script::cancelInput()
{
    // With accept false, InputBox returns before it touches the caller's text.
    FAnswers.push_back({Kind::Input, Button::Cancel, false, QString(), QString()});
    return *this;
}

Script& Script::openFile(const QString& path)
{
    FAnswers.push_back({Kind::OpenFile, Button::Ok, !path.isEmpty(), QString(), path});
    return *this;
}

Script& Script::saveFile(const QString& path)
{
    FAnswers.push_back({Kind::SaveFile, Button::Ok, !path.isEmpty(), QString(), path});
    return *this;
}

Script& Script::print(const QString& pdfPath)
{
    FAnswers.push_back({Kind::Print, Button::Ok, true, QString(), pdfPath});
    return *this;
}

Script& Script::cancelPrint()
{
    FAnswers.push_back({Kind::Print, Button::Cancel, false, QString(), QString()});
    return *this;
}

QString Script::lastMessage() const
{
    // Searches from the newest record back, so dialogs of other kinds shown after the message are
    // passed over.
    for (auto it = FAsked.rbegin(); it != FAsked.rend(); ++it)
        if (it->kind == Kind::Message)
            return it->text;
    return {};
}

} // namespace nerrik::Dialogs

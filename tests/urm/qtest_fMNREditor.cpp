/*
 * Exercises the program editor through its keys, buttons, list, clipboard and direct calls. Text
 * goes from the command field into the program's lines and from there into the list, where a
 * faulty line gets a mark with a word for the fault. The tests compare these three views after
 * each step and count the change reports, which come from the user's edits but not from loading or
 * selecting. A line being typed is marked only when it is left, so many checks first move to
 * another line. Numbers and jump targets are expected to follow insertions and deletions.
 */
#include "base/fDialogs.h"
#include "base/qtText.h"
#include "base/uText.h"
#include "urm/fMNREditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QtTest>

using namespace nerrik;

namespace {

// The texts as the list shows them, marks included. An editable frame has one item more than the
// program has lines: the empty slot for the next command, so even an empty program gives one empty
// string.
QStringList Items(const TMNREditorFrame& frame)
{
    QStringList items;
    for (int i = 0; i < frame.ProgramListBox->count(); ++i)
        items << frame.ProgramListBox->item(i)->text();
    return items;
}

// The list's form of a faulty line: exactly 34 characters, then the mark. "01: Z()" has 7 and gets
// 27 blanks, while a longer line is cut because of the last argument of leftJustified().
QString Marked(const QString& line, const QString& word)
{
    return line.leftJustified(34, QLatin1Char(' '), true) + QStringLiteral("(!): ") + word;
}

// Lines() holds code page bytes, not UTF-8, so expected Cyrillic text is converted first. Pass
// only characters the code page has, since the result is taken with value().
std::string Text(const char* utf8)
{
    return FromQString(QString::fromUtf8(utf8)).value();
}

} // namespace

// Every test starts from an empty, editable frame with the counter at zero.
class TestMNREditorFrame : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        frame = std::make_unique<TMNREditorFrame>();
        changes = 0;
        // Counts the reports of a change. The frame calls this handler itself, so the tests need
        // no event loop to see the count rise.
        frame->OnChange = [this](TMNREditorFrame*) { ++changes; };
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    }

    void cleanup() { frame.reset(); }

    void buttonsAndKeysWriteNumberedCommands()
    {
        QLineEdit* edit = frame->CommandEdit;
        QCOMPARE(Items(*frame), QStringList{QString()});

        frame->CZButton->click();
        QCOMPARE(edit->text(), QStringLiteral("01: Z()"));
        // "01: Z(" has six characters, so the caret stands between the brackets, ready for the
        // parameter.
        QCOMPARE(edit->cursorPosition(), 6);
        // A command written by a button is checked at once, without waiting for the line to be
        // left: its parameter is missing. The second item is the empty slot.
        QCOMPARE(Items(*frame), (QStringList{Marked(QStringLiteral("01: Z()"), QStringLiteral("параметр")), {}}));
        QTest::keyClicks(edit, QStringLiteral("1"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(frame->CurrentLine(), 1);
        QCOMPARE(edit->text(), QString());

        // Letters typed into the empty field act as the buttons, in either case.
        QTest::keyClick(edit, Qt::Key_S, Qt::NoModifier);
        QCOMPARE(edit->text(), QStringLiteral("02: S()"));
        QTest::keyClicks(edit, QStringLiteral("1"));
        // Down leaves the line just as Return does and reaches the empty slot, where the next
        // letter writes a command again.
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClicks(edit, QStringLiteral("j"));
        QCOMPARE(edit->text(), QStringLiteral("03: J(,,)"));
        QCOMPARE(edit->cursorPosition(), 6);
        QTest::keyClicks(edit, QStringLiteral("1,2,2"));
        // Typed commas are inserted and do not step over those of the template: "1,2,2" goes in
        // before ",,".
        QCOMPARE(edit->text(), QStringLiteral("03: J(1,2,2,,)"));
        // Replaces the surplus commas. The lower-case letter and the blanks are there on purpose:
        // leaving the line must turn it into "03: J(1,2,2)".
        edit->setText(QStringLiteral("03: j(1, 2, 2)"));
        QTest::keyClick(edit, Qt::Key_Enter);
        QCOMPARE(Items(*frame), (QStringList{QStringLiteral("01: Z(1)"), QStringLiteral("02: S(1)"),
                                             QStringLiteral("03: J(1,2,2)"), QString()}));
        QVERIFY(!frame->HasErrors());

        // Insert on line 2 opens a numbered line before it; jumps follow.
        QTest::keyClick(edit, Qt::Key_Up);
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(edit->text(), QStringLiteral("02: S(1)"));
        QTest::keyClick(edit, Qt::Key_Insert);
        QCOMPARE(edit->text(), QStringLiteral("02: "));
        QCOMPARE(frame->Lines(), (std::vector<std::string>{"01: Z(1)", "02: ", "03: S(1)", "04: J(1,2,3)"}));
        // Emptying it and pressing Delete removes it again.
        edit->clear();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Removing the line turns the target back from 3 to 2, so inserting and deleting cancel
        // out.
        QCOMPARE(frame->Lines(), (std::vector<std::string>{"01: Z(1)", "02: S(1)", "03: J(1,2,2)"}));
        QCOMPARE(frame->GetText(), std::string("01: Z(1)\r\n02: S(1)\r\n03: J(1,2,2)"));

        QTest::keyClick(edit, Qt::Key_PageUp);
        QCOMPARE(frame->CurrentLine(), 0);
        QTest::keyClick(edit, Qt::Key_PageDown);
        // The empty slot after a three-line program.
        QCOMPARE(frame->CurrentLine(), 3);
        QCOMPARE(frame->ProgramListBox->currentRow(), 3);

        frame->CDButton->click();
        // Deleting at the empty slot moves up.
        QCOMPARE(frame->CurrentLine(), 2);
        frame->CDButton->click();
        QCOMPARE(frame->Lines(), (std::vector<std::string>{"01: Z(1)", "02: S(1)"}));
        // Only a lower bound, so the number of reports a single step makes is left open.
        QVERIFY(changes > 10);
    }

    void typedLinesAreMarkedWhenLeft()
    {
        QLineEdit* edit = frame->CommandEdit;
        edit->insert(QStringLiteral("s(3"));
        // Upper-cased while typing, but not marked yet although it has neither a number nor a
        // closing bracket.
        QCOMPARE(Items(*frame), (QStringList{QStringLiteral("S(3"), QString()}));
        QCOMPARE(changes, 1);
        QTest::keyClick(edit, Qt::Key_Down);
        // Of the two faults the missing number is named, as it comes first in the line.
        QCOMPARE(Items(*frame), (QStringList{Marked(QStringLiteral("S(3"), QStringLiteral("номер")), QString()}));
        QVERIFY(frame->HasErrors());

        // An emptied line disappears once another line is selected.
        frame->SetText("01: Z(1)\r\n02: Z(2)\r\n03: J(1,1,3)");
        QCOMPARE(edit->text(), QStringLiteral("01: Z(1)"));
        QTest::keyClick(edit, Qt::Key_Down);
        edit->clear();
        // The emptied line still counts while it is the current one, so the user can type into it
        // again.
        QCOMPARE(frame->Lines().size(), 3u);
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(frame->Lines(), (std::vector<std::string>{"01: Z(1)", "02: J(1,1,2)"}));
        QCOMPARE(edit->text(), QStringLiteral("02: J(1,1,2)"));
    }

    void clickingTheListSelectsTheLine()
    {
        frame->SetText("01: Z(1)\r\n02: S(1)\r\n03: S(1)");
        const QRect rect = frame->ProgramListBox->visualItemRect(frame->ProgramListBox->item(1));
        QTest::mouseClick(frame->ProgramListBox->viewport(), Qt::LeftButton, {}, rect.center());
        // Polled with the event loop running, since the selection and the focus may settle only
        // after the click itself has been handled.
        QTRY_COMPARE(frame->CurrentLine(), 1);
        QCOMPARE(frame->CommandEdit->text(), QStringLiteral("02: S(1)"));
        QTRY_VERIFY(frame->CommandEdit->hasFocus());
    }

    void loadedTextIsKeptAndChecked()
    {
        // Seven pieces, of which the empty second one is dropped. The rest is kept as written,
        // wrong numbers included, and each faulty line shows another fault: no blank after the
        // colon, an unknown letter, 01 where 04 is due, no opening bracket, one parameter too few.
        frame->SetText("01: Z(1)\r\n\r\n02:Z(2)\r\n03: Q(1)\r\n01: Z(1)\r\n05: Z1)\r\n06: T(1)");
        QCOMPARE(changes, 0);
        QCOMPARE(frame->Lines().size(), 6u);
        QCOMPARE(Items(*frame),
                 (QStringList{QStringLiteral("01: Z(1)"), Marked(QStringLiteral("02:Z(2)"), QStringLiteral("команда")),
                              Marked(QStringLiteral("03: Q(1)"), QStringLiteral("символ")),
                              Marked(QStringLiteral("01: Z(1)"), QStringLiteral("номер")),
                              Marked(QStringLiteral("05: Z1)"), QStringLiteral("скобка")),
                              Marked(QStringLiteral("06: T(1)"), QStringLiteral("параметр")), QString()}));
        QCOMPARE(frame->CommandEdit->text(), QStringLiteral("01: Z(1)"));
        // Faults are known right after loading, before any line has been visited.
        QVERIFY(frame->HasErrors());
    }

    void readOnlyLocksAndShowsTheNextCommand()
    {
        frame->SetText("01: Z(1)\r\n02: S(1)\r\n03: S(1)");
        frame->SetReadOnly(true);
        for (QWidget* widget :
             std::initializer_list<QWidget*>{frame->CZButton, frame->CSButton, frame->CTButton, frame->CJButton,
                                             frame->CDButton, frame->ProgramListBox, frame->CommandEdit})
            QVERIFY(!widget->isEnabled());
        QCOMPARE(frame->CommandEdit->text(), QString());
        // Selecting still works while locked and moves the list's row, but the command field stays
        // empty.
        frame->SelectPosition(2, 0);
        QCOMPARE(frame->ProgramListBox->currentRow(), 2);
        QCOMPARE(frame->CommandEdit->text(), QString());
        frame->SetReadOnly(false);
        QVERIFY(frame->CommandEdit->isEnabled());
        // Unlocking shows the line selected meanwhile, index 2, and not the one that was current
        // before the lock.
        QCOMPARE(frame->CommandEdit->text(), QStringLiteral("03: S(1)"));

        frame->SelectPosition(1, 5);
        QCOMPARE(frame->CommandEdit->cursorPosition(), 5);
        QCOMPARE(changes, 0);
    }

    void copyAndPasteCarryTheHeader()
    {
        QClipboard* clipboard = QApplication::clipboard();
        clipboard->setText(QStringLiteral("something else"));
        // Called before the actions are looked at, so that their state reflects the clipboard and
        // the program of this moment.
        frame->PopupMenuPopup();
        // Nothing to copy.
        QVERIFY(!frame->N1->isEnabled());
        QVERIFY(!frame->N2->isEnabled());

        frame->SetText("01: Z(1)\r\n02: S(1)");
        frame->PopupMenuPopup();
        QVERIFY(frame->N1->isEnabled());
        frame->N1->trigger();
        QCOMPARE(clipboard->text(), QStringLiteral("Nerrik MNR program text\r\n01: Z(1)\r\n02: S(1)"));

        // A second frame takes the paste, which shows that the text travels through the clipboard
        // alone.
        TMNREditorFrame other;
        int otherChanges = 0;
        other.OnChange = [&](TMNREditorFrame*) { ++otherChanges; };
        other.PopupMenuPopup();
        QVERIFY(other.N2->isEnabled());
        other.N2->trigger(); // no program there yet: no question
        QCOMPARE(other.GetText(), std::string("01: Z(1)\r\n02: S(1)"));
        // A paste is reported as one change, however many lines it brings.
        QCOMPARE(otherChanges, 1);

        clipboard->setText(QStringLiteral("Nerrik MNR program text\r\n01: T(1,2)"));
        {
            Dialogs::Script script;
            // "No" must leave the program and the count alone, so after the "Yes" that follows the
            // count is 2 and not 3.
            script.message(Dialogs::Button::No);
            other.N2->trigger();
            QCOMPARE(script.lastMessage(), QStringLiteral("Заменить текущую программу?"));
            QCOMPARE(script.asked().front().caption, QStringLiteral("Вставка программы"));
            QCOMPARE(other.GetText(), std::string("01: Z(1)\r\n02: S(1)"));
            script.message(Dialogs::Button::Yes);
            other.N2->trigger();
            QCOMPARE(other.GetText(), std::string("01: T(1,2)"));
            QCOMPARE(otherChanges, 2);
        }

        // Offered after trimming, but the paste itself wants the header first.
        clipboard->setText(QStringLiteral(" Nerrik MNR program text\r\n01: S(5)"));
        other.PopupMenuPopup();
        QVERIFY(other.N2->isEnabled());
        other.N2->trigger();
        QCOMPARE(other.GetText(), std::string("01: T(1,2)"));

        other.SetReadOnly(true);
        clipboard->setText(QStringLiteral("Nerrik MNR program text\r\n01: S(5)"));
        other.N2->trigger();
        // The clipboard now holds a proper header and program, and still a locked frame does not
        // take it.
        QCOMPARE(other.GetText(), std::string("01: T(1,2)"));
    }

    void aLongLineIsShownWithoutBeingChanged()
    {
        // 4,000 commands with LF line ends: one line by the text rules, far beyond
        // the toolkit's usual limit of a line edit.
        std::string line;
        // Numbers have at least two digits, so the lines take 9, 10 or 11 characters with their
        // LF: 99 * 9 + 900 * 10 + 3001 * 11 = 42902.
        for (int i = 1; i <= 4000; ++i)
            line += QStringLiteral("%1: S(%2)\n").arg(i, 2, 10, QLatin1Char('0')).arg(i % 7).toStdString();
        QVERIFY(line.size() > 40000);
        const std::string text = line + "\r\n02: Z(1)";
        frame->SetText(text);
        QCOMPARE(frame->CommandEdit->text().size(), qsizetype(line.size()));
        // Leaving the line and coming back passes it through the command field. QLineEdit's
        // default limit of 32767 characters would cut it there.
        QTest::keyClick(frame->CommandEdit, Qt::Key_Down);
        QTest::keyClick(frame->CommandEdit, Qt::Key_Up);
        QCOMPARE(frame->CommandEdit->text().size(), qsizetype(line.size()));
        QCOMPARE(frame->GetText(), text);
        QCOMPARE(changes, 0);
        // The list shows the line's breaks as signs, so that the rest of it and its mark stay in view.
        QCOMPARE(Items(*frame).front(),
                 Marked(QStringLiteral("01: S(1)↵02: S(2)↵03: S(3)↵04: S(4)↵"), QStringLiteral("символ")));

        // Once the user edits it, no line break stays in a line: it becomes the lines it holds.
        frame->CommandEdit->end(false);
        // Deletes the last LF. The 4000 commands become lines of their own and the line after them
        // is renumbered from 02 to 4001.
        QTest::keyClick(frame->CommandEdit, Qt::Key_Backspace);
        QCOMPARE(frame->Lines().size(), std::size_t(4001));
        QCOMPARE(frame->Lines()[3999], std::string("4000: S(3)"));
        QCOMPARE(frame->Lines()[4000], std::string("4001: Z(1)"));
        // The caret was at the very end, so it stays with the last of the new lines. The whole
        // split is one change.
        QCOMPARE(frame->CurrentLine(), 3999);
        QCOMPARE(changes, 1);
    }

    void pastedLinesBecomeLinesOfTheirOwn()
    {
        QClipboard* clipboard = QApplication::clipboard();
        QLineEdit* edit = frame->CommandEdit;
        edit->setFocus();
        // Mixes CRLF, an empty line and a bare LF: both kinds of break separate lines, the empty
        // one is dropped and "s" is upper-cased.
        clipboard->setText(QStringLiteral("01: Z(1)\r\n\r\n02: s(2)\n03: J(1,1,1)"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(frame->Lines(), (std::vector<std::string>{"01: Z(1)", "02: S(2)", "03: J(1,1,1)"}));
        QCOMPARE(Items(*frame), (QStringList{QStringLiteral("01: Z(1)"), QStringLiteral("02: S(2)"),
                                             QStringLiteral("03: J(1,1,1)"), QString()}));
        QCOMPARE(frame->CurrentLine(), 2);
        QCOMPARE(edit->text(), QStringLiteral("03: J(1,1,1)"));
        QVERIFY(changes > 0);

        // Into a line: the text before the caret begins the first pasted line, the
        // rest are inserted behind it, and a final line break moves on as Enter does.
        frame->SetText("01: Z(1)\r\n02: J(1,1,1)");
        // Position 8 is the end of "01: Z(1)". The pasted text starts with a break, so nothing is
        // added to this line.
        frame->SelectPosition(0, 8);
        clipboard->setText(QStringLiteral("\r\n02: S(1)\r\n"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(frame->Lines(), (std::vector<std::string>{"01: Z(1)", "02: S(1)", "03: J(1,1,1)"}));
        QCOMPARE(frame->CurrentLine(), 2);
        QCOMPARE(edit->text(), QStringLiteral("03: J(1,1,1)"));
        QCOMPARE(frame->GetText(), std::string("01: Z(1)\r\n02: S(1)\r\n03: J(1,1,1)"));
    }

    void theSelectionOutlivesTheFocus()
    {
        auto* other = new QLineEdit(frame.get());
        other->show();
        frame->activateWindow();
        // A widget has the keyboard focus only in an active window, so hasFocus() below depends on
        // this.
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QLineEdit* edit = frame->CommandEdit;
        frame->SetText("01: J(1,2,3)");
        edit->setFocus();
        // Skips "01: " and takes the eight characters of the command.
        edit->setSelection(4, 8);
        other->setFocus();
        // A plain QLineEdit drops its selection when it loses the focus and selects everything
        // when Tab brings it back; the command field must do neither.
        QCOMPARE(edit->selectedText(), QStringLiteral("J(1,2,3)"));
        QVERIFY(other->hasFocus());
        // Coming back by Tab neither selects the whole text nor loses the selection.
        edit->setFocus(Qt::TabFocusReason);
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->selectedText(), QStringLiteral("J(1,2,3)"));
        edit->setCursorPosition(6);
        other->setFocus();
        edit->setFocus(Qt::TabFocusReason);
        QVERIFY(!edit->hasSelectedText());
        QCOMPARE(edit->cursorPosition(), 6);
    }

    void cyrillicIsUpperCasedByTheCodePage()
    {
        frame->CommandEdit->insert(QStringLiteral("1:ж(1)"));
        // Editing also puts the missing blank behind the colon, unlike loading, which keeps a line
        // as it was.
        QCOMPARE(frame->Lines(), std::vector<std::string>{Text("1: Ж(1)")});
    }

private:
    std::unique_ptr<TMNREditorFrame> frame;
    // Calls of OnChange since init().
    int changes = 0;
};

QTEST_MAIN(TestMNREditorFrame)
#include "qtest_fMNREditor.moc"

// The multiple-choice editor driven as a teacher does: options edited in
// place, added through the placeholder row, emptied away with their
// pictures; the refusals of saving; the close box; the picture dialog.
#include "base/fDialogs.h"
#include "base/qtText.h"
#include "base/uText.h"
#include "tasks/choice/fEx01A.h"
#include "tasks/choice/fEx01C.h"
#include "tasks/choice/uEx01Data.h"
#include "tasks/common/fTaskMemo.h"
#include "tests/support/qtKeys.h"
#include "tests/support/qtModal.h"
#include "tests/tasks/pictureFiles.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// Builds the stored form of a task with the same writer the program uses. The right option counts
// from 0, while picture indexes count from 0 for the text and from 1 for the options.
TBlob Task(std::vector<std::string> options, std::uint8_t right, std::vector<TTaskPicture> pictures = {})
{
    TEx01Data data;
    data.Text = "Первая строка\r\nвторая"_cp;
    data.Options = std::move(options);
    data.RightOption = right;
    data.PictureBlock = WriteIndexedPictures(std::move(pictures));
    return WriteEx01Data(data);
}

// Describes the rows as the user sees them, the placeholder row included. The row being edited has
// its label hidden behind the memo and comes out as "<memo>". isVisible() is also false while the
// window itself is hidden, so this is meaningful only for a shown form.
QStringList Rows(const TEx01CForm& form)
{
    QStringList rows;
    for (std::size_t i = 0; i < form.OptionLabels.size(); ++i)
        rows << (form.OptionLabels[i]->isVisible() ? form.OptionLabels[i]->text() : QStringLiteral("<memo>"));
    return rows;
}

// The pointer is tested first because the memo need not exist before an option has been edited.
bool Editing(const TEx01CForm& form)
{
    return form.OptionMemo && form.OptionMemo->isVisible();
}

// Replaces the memo's whole text and confirms it with Enter, so a memo must be open when this is
// called. An empty text needs the Delete key: typing nothing would leave the selected text in
// place. After Enter the memo may already be on another row, which lets calls follow one another.
void EnterText(TEx01CForm& form, const QString& text)
{
    QTest::keyClick(form.OptionMemo, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(form.OptionMemo, Qt::Key_Delete);
    else
        Type(form.OptionMemo, text);
    QTest::keyClick(form.OptionMemo, Qt::Key_Return);
}

} // namespace

// Each test loads a task, works the form with real mouse and key events, and then checks the
// visible rows or reads the saved task back with ReadEx01Data. Questions are answered by a
// Dialogs::Script that has to exist before the action that asks them.
class TestEx01CForm : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        form = std::make_unique<TEx01CForm>(nullptr);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    void showsTheLoadedTask()
    {
        // The second option is the picture marker in mixed case with spaces around it. It has to
        // be recognised for display and still be saved unchanged.
        form->LoadTask(Task({"a", "  PiCtUrE ", "c"}, 2));
        QCOMPARE(form->windowTitle(), QStringLiteral("Редактирование: задание множественного выбора"));
        QCOMPARE(form->GroupBox1->title(), QStringLiteral(" Текст задания "));
        QCOMPARE(form->GroupBox2->title(), QStringLiteral(" Варианты ответа "));
        QCOMPARE(form->TextMemo->toPlainText(), QStringLiteral("Первая строка\nвторая"));
        QCOMPARE(form->TextMemo->toolTip(), QStringLiteral("Введите в это поле текст задания"));
        QCOMPARE(Rows(*form), (QStringList{"a", "[только изображение...]", "c", "Новый вариант..."}));
        QVERIFY(form->OptionButtons[2]->isChecked());
        QVERIFY(!form->OptionButtons[0]->isChecked());
        // The last row is the placeholder, not an option, so it cannot be ticked as the right
        // answer.
        QVERIFY(!form->OptionButtons[3]->isEnabled());
        QCOMPARE(form->OptionLabels[0]->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(form->SaveButton->toolTip(), QStringLiteral("Сохранение изменений и выход из редактора задания"));
        QCOMPARE(form->CancelButton->toolTip(), QStringLiteral("Выход из редактора задания без сохранения изменений"));
        QVERIFY(form->PicturesButton->toolTip().startsWith(QStringLiteral("Нажмите эту кнопку")));

        // Rows from 16 down, each its label's height and 11; the window 148 below the last.
        QCOMPARE(form->OptionButtons[0]->pos(), QPoint(10, 16));
        // A label sits 18 to the right of its button and 2 below it. Starting at 28 and being 36
        // narrower than the group box, it leaves 8 free on the right.
        QCOMPARE(form->OptionLabels[0]->pos(), QPoint(28, 18));
        QCOMPARE(form->OptionLabels[0]->width(), form->GroupBox2->width() - 36);
        QCOMPARE(form->OptionButtons[1]->y(), 16 + form->OptionLabels[0]->height() + 11);
        // This is where a further row would start, one step below the placeholder; the window's
        // height is counted from there.
        const int y = form->OptionButtons[3]->y() + form->OptionLabels[3]->height() + 11;
        QCOMPARE(form->height(), y + 148);

        // The task text is saved as typed, lines ended by CR LF; Enter makes no new line.
        form->TextMemo->setFocus();
        QTest::keyClick(form->TextMemo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(form->TextMemo, Qt::Key_Return);
        Type(form->TextMemo, QStringLiteral("!€"));
        Type(form->TextMemo, QStringLiteral("ŝ")); // not in Windows-1251: refused
        // Saving takes two steps: the button checks the task and closes the form as accepted, and
        // SaveTask then writes it out.
        form->SaveButton->click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        TBlob saved;
        form->SaveTask(saved);
        const TEx01Data data = ReadEx01Data(saved);
        // The exclamation mark follows the last word directly, so Enter added no line break, and
        // the refused letter left no trace or substitute.
        QCOMPARE(ToQString(data.Text), QStringLiteral("Первая строка\r\nвторая!€"));
        // Options that were not opened keep their spaces and case; it is editing that trims them,
        // as the next test shows.
        QCOMPARE(data.Options, (std::vector<std::string>{"a", "  PiCtUrE ", "c"}));
        QCOMPARE(int(data.RightOption), 2);
    }

    void optionsEditedInPlace()
    {
        form->LoadTask(Task({"a", "b", "c"}, 0));
        // Despite its name this is the height of the whole window with no memo open, kept to show
        // that opening one changes the layout.
        const int rowHeight = form->height();
        QTest::mouseClick(form->OptionLabels[1], Qt::LeftButton);
        QVERIFY(Editing(*form));
        QCOMPARE(form->OptionMemo->geometry(),
                 QRect(28, form->OptionButtons[1]->y() + 2, form->GroupBox2->width() - 36, 32));
        QCOMPARE(form->OptionMemo->toPlainText(), QStringLiteral("b"));
        // The text is selected on opening, so typing replaces it. The steps below depend on this
        // when they type without clearing the memo first.
        QCOMPARE(form->OptionMemo->textCursor().selectedText(), QStringLiteral("b"));
        // The open memo makes its row 39 high: 32 for the memo and 7 below it, in place of the
        // label's height and 11.
        QCOMPARE(form->OptionButtons[2]->y(), form->OptionButtons[1]->y() + 39);
        QVERIFY(form->height() != rowHeight);

        // Enter stores the text and moves on to the next option.
        EnterText(*form, QStringLiteral("  бэ "));
        // The spaces around the new text are gone, and the memo has moved to the third row, whose
        // label is now hidden.
        QCOMPARE(Rows(*form), (QStringList{"a", "бэ", "<memo>", "Новый вариант..."}));
        QCOMPARE(form->OptionMemo->toPlainText(), QStringLiteral("c"));

        // Escape stops without storing.
        Type(form->OptionMemo, QStringLiteral("x"));
        // The typed "x" had replaced the selected "c" in the memo, so the option would read "x"
        // below if Escape stored it.
        QTest::keyClick(form->OptionMemo, Qt::Key_Escape);
        QVERIFY(!Editing(*form));
        QCOMPARE(Rows(*form), (QStringList{"a", "бэ", "c", "Новый вариант..."}));
        QVERIFY2(form->isVisible(), "Escape in the memo does not close the editor");

        // Leaving the memo stores it.
        QTest::mouseClick(form->OptionLabels[0], Qt::LeftButton);
        Type(form->OptionMemo, QStringLiteral("Picture"));
        // Mouse events of a text editor go to its viewport, so the click is sent there to move the
        // focus as a user's click would.
        QTest::mouseClick(form->TextMemo->viewport(), Qt::LeftButton);
        // QTRY_VERIFY keeps the event loop running until the memo has closed, so the check holds
        // whether that happens at once or a little later.
        QTRY_VERIFY(!Editing(*form));
        QCOMPARE(Rows(*form), (QStringList{"[только изображение...]", "бэ", "c", "Новый вариант..."}));
        QTest::mouseClick(form->OptionLabels[0], Qt::LeftButton);
        // The label shows the bracketed note, but the memo opens with the option's real text, so
        // the note can never be stored by mistake.
        QCOMPARE(form->OptionMemo->toPlainText(), QStringLiteral("Picture"));
    }

    void placeholderAddsUpToTenOptions()
    {
        // A new form needs no LoadTask: it starts with the placeholder alone.
        QCOMPARE(Rows(*form), QStringList{"Новый вариант..."});
        QTest::mouseClick(form->OptionLabels[0], Qt::LeftButton);
        QVERIFY(Editing(*form));
        QCOMPARE(form->OptionMemo->toPlainText(), QString());
        // Each Enter turns the placeholder into an option and opens the memo on the new
        // placeholder, so after i texts there are i + 1 rows. The loop stops at nine because the
        // tenth also brings up a message, which needs a script.
        for (int i = 1; i <= 9; ++i) {
            EnterText(*form, QStringLiteral("Вариант %1").arg(i));
            QVERIFY(Editing(*form));
            QCOMPARE(form->OptionLabels.size(), std::size_t(i + 1));
        }
        QVERIFY2(form->OptionButtons[0]->isChecked(), "a new task's first option starts as the right one");

        Dialogs::Script script;
        // Two answers are queued: one for the message after the tenth option is stored, one for
        // the later click on the placeholder.
        script.message(Dialogs::Button::Ok).message(Dialogs::Button::Ok);
        EnterText(*form, QStringLiteral("Вариант 10"));
        // The tenth option is kept, and the message is only about going further. The placeholder
        // stays visible as the eleventh row, but it no longer opens the memo.
        QCOMPARE(form->OptionLabels.size(), std::size_t(11));
        QVERIFY(!Editing(*form));
        QCOMPARE(script.asked().size(), std::size_t(1));
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Добавление варианта ответа"));
        QCOMPARE(script.asked()[0].text, QStringLiteral("Допустимое количество вариантов ответа ограничено десятью"));
        QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Information);

        QTest::mouseClick(form->OptionLabels[10], Qt::LeftButton);
        QCOMPARE(script.asked().size(), std::size_t(2));
        QVERIFY(!Editing(*form));
        QCOMPARE(Rows(*form).last(), QStringLiteral("Новый вариант..."));
    }

    void emptiedOptionGoesWithItsPicture()
    {
        const Bytes p1 = PlainJpeg(4, 4, 10), p3 = PlainJpeg(4, 4, 30);
        // Picture 1 belongs to "a" and picture 3 to "c", since option pictures count from 1. The
        // right option counts from 0, so 2 also means "c".
        form->LoadTask(Task({"a", "b", "c"}, 2, {{1, p1}, {3, p3}}));
        const int height = form->height();
        QTest::mouseClick(form->OptionLabels[1], Qt::LeftButton);
        EnterText(*form, QString());
        QCOMPARE(Rows(*form), (QStringList{"a", "<memo>", "Новый вариант..."}));
        QCOMPARE(form->OptionMemo->toPlainText(), QStringLiteral("c")); // the option taking its place is edited
        QTest::keyClick(form->OptionMemo, Qt::Key_Escape);
        QVERIFY(form->height() < height);
        // Option c moved from row 2 to row 1, and its tick moved with it.
        QVERIFY2(form->OptionButtons[1]->isChecked(), "the tick stayed with option c");

        TBlob saved;
        form->SaveButton->click();
        form->SaveTask(saved);
        const TEx01Data data = ReadEx01Data(saved);
        QCOMPARE(int(data.RightOption), 1);
        const auto pictures = ReadIndexedPictures(data.PictureBlock);
        QCOMPARE(pictures.size(), std::size_t(2));
        QCOMPARE(pictures[0].Index, 1);
        QVERIFY(pictures[0].Jpeg == p1);
        // The picture of "c" is renumbered from 3 to 2 to follow its option, while that of "a"
        // before the gap keeps index 1. Left at 3, it would point past the last option.
        QCOMPARE(pictures[1].Index, 2);
        QVERIFY(pictures[1].Jpeg == p3);
    }

    void saveRefusals_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("untick");
        QTest::addColumn<QString>("message");
        QTest::newRow("one option") << 1 << false
                                    << "Задание содержит менее 2 вариантов ответа и поэтому не может быть сохранено";
        QTest::newRow("no right option")
            << 2 << true << "Не выбран правильный вариант ответа, поэтому задание не может быть сохранено";
    }

    void saveRefusals()
    {
        QFETCH(int, options);
        QFETCH(bool, untick);
        QFETCH(QString, message);
        // Both cases start with option 0 ticked, so the single-option row is refused for its count
        // and not for a missing tick.
        form->LoadTask(Task(std::vector<std::string>(std::size_t(options), "x"), 0));
        if (untick) {
            // Emptying the ticked option takes its tick away.
            QTest::mouseClick(form->OptionLabels[0], Qt::LeftButton);
            EnterText(*form, QString());
            // After the ticked "x" is emptied, the memo stands on the remaining "x", which becomes
            // "y"; Enter then moves to the placeholder, where "z" is added. The options go from
            // {x, x} to {x}, {y} and {y, z}, so there are enough of them and only the missing tick
            // can stop the save.
            EnterText(*form, QStringLiteral("y"));
            EnterText(*form, QStringLiteral("z"));
            QTest::keyClick(form->OptionMemo, Qt::Key_Escape);
            QCOMPARE(Rows(*form), (QStringList{"y", "z", "Новый вариант..."}));
        }
        Dialogs::Script script;
        script.message(Dialogs::Button::Ok);
        form->SaveButton->click();
        QCOMPARE(script.asked().size(), std::size_t(1));
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Сохранение изменений"));
        QCOMPARE(script.asked()[0].text, message);
        QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Information);
        // A refused save leaves the editor open, so the work is not lost.
        QVERIFY(form->isVisible());
    }

    void closeBoxAsksAndEscapeSaves()
    {
        form->LoadTask(Task({"a", "b"}, 1));
        {
            // The braces end each script before the next one begins, so each starts with its own
            // answers and an empty list of questions.
            Dialogs::Script script;
            script.message(Dialogs::Button::No);
            // close() returns false when the form turns the request down, which is how the answer
            // "No" shows here.
            QVERIFY(!form->close());
            QVERIFY(form->isVisible());
            QCOMPARE(script.asked()[0].caption, QStringLiteral("Сохранение изменений"));
            QCOMPARE(script.asked()[0].text, QStringLiteral("Закрытие окна отменит изменения, внесенные в задание.\r\n"
                                                            "Вы действительно хотите закрыть окно?"));
            QCOMPARE(script.asked()[0].buttons, Dialogs::Buttons::YesNo);
            QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Question);
        }
        {
            Dialogs::Script script;
            script.message(Dialogs::Button::Yes);
            QVERIFY(form->close());
            QCOMPARE(form->result(), int(QDialog::Rejected));
        }
        // Escape outside the memo is "Сохранить".
        form->setResult(0);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The focus decides what Escape does: in the option memo it only ends the editing,
        // anywhere else it reaches the form.
        form->TextMemo->setFocus();
        QTest::keyClick(form->TextMemo, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        // The task has two options and a tick, so this save meets neither of the refusals tested
        // above.
        QCOMPARE(form->result(), int(QDialog::Accepted));

        // "Отмена" asks nothing.
        form->show();
        // No answer is queued; this script is there only to record questions, and its list must
        // stay empty.
        Dialogs::Script script;
        form->CancelButton->click();
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QVERIFY(script.asked().empty());
    }

    void picturesButtonOpensThePictureDialog()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("картинка.jpg"));
        const Bytes jpeg = PlainJpeg(30, 20);
        QVERIFY(WriteBytes(file, jpeg));
        form->LoadTask(Task({"a", "b", "c"}, 0));

        QStringList items;
        // The handler is set up before the click because the picture dialog is modal: click() does
        // not return until the handler has closed it. This is also why items can be filled by
        // reference and read straight afterwards.
        WhenModal([&](QWidget* modal) {
            auto* pictures = qobject_cast<TEx01AForm*>(modal);
            QVERIFY(pictures);
            for (int i = 0; i < pictures->PictureComboBox->count(); ++i)
                items << pictures->PictureComboBox->itemText(i);
            pictures->PictureComboBox->setCurrentIndex(2);
            // This script answers only the file dialog opened from inside the picture dialog, and
            // it ends with the handler.
            Dialogs::Script script;
            script.openFile(file);
            pictures->LoadButton->click();
            pictures->OKButton->click();
        });
        form->PicturesButton->click();
        QCOMPARE(items, (QStringList{"Текст задания", "Текст варианта ответа 1", "Текст варианта ответа 2",
                                     "Текст варианта ответа 3"}));
        // OK puts the pictures into the editor's own block at once, before the task itself is
        // saved.
        auto stored = ReadIndexedPictures(form->Editor.PictureBlock);
        QCOMPARE(stored.size(), std::size_t(1));
        // The position in the combo box is the stored index: entry 2 is the second option because
        // entry 0 is the task text.
        QCOMPARE(stored[0].Index, 2);
        QVERIFY(stored[0].Jpeg == jpeg);

        // Cancelled, the dialog changes nothing.
        WhenModal([&](QWidget* modal) {
            auto* pictures = qobject_cast<TEx01AForm*>(modal);
            pictures->PictureComboBox->setCurrentIndex(2);
            pictures->ClearButton->click();
            pictures->CancelButton->click();
        });
        form->PicturesButton->click();
        // The Clear button had emptied the slot in the dialog only; without OK the editor's block
        // still has its one picture.
        QCOMPARE(ReadIndexedPictures(form->Editor.PictureBlock).size(), std::size_t(1));
    }

private:
    std::unique_ptr<TEx01CForm> form;
};

QTEST_MAIN(TestEx01CForm)
#include "qtest_fEx01C.moc"

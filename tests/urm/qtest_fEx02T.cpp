// The student's dialog of a URM task: its layout growing with the text and
// the picture, "Принять решение" with a program the machine refuses, and
// damaged task data.
#include "base/fDialogs.h"
#include "base/uText.h"
#include "tests/support/qtKeys.h"
#include "tests/tasks/pictureFiles.h"
#include "urm/fEx02T.h"
#include "urm/fMNREditor.h"
#include "urm/uEx02Data.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// Builds the task data the dialog loads. Without a jpeg the picture block is written from no
// bytes, and the dialog is then expected to hide its picture.
TBlob Task(const std::string& text, const Bytes& jpeg = {})
{
    TEx02Data data;
    data.Text = text;
    data.PictureBlock = WriteSinglePicture(jpeg);
    return WriteEx02Data(data);
}

// Has to wrap to at least three lines in a dialog 440 pixels wide: the layout test compares the
// label's height with three times that of a one-line text.
const std::string kLong = "Напишите программу для машины с неограниченными регистрами, которая складывает числа из "
                          "регистров R1 и R2 и оставляет их сумму в регистре R1. Остальные регистры программа может "
                          "использовать как рабочие; их значения после остановки не проверяются."_cp;

} // namespace

// Each test function gets a dialog of its own from init(), so no text, program or size carries
// over from one to the next.
class TestEx02TForm : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        form = std::make_unique<TEx02TForm>(nullptr);
        form->show();
        // The tests read geometry and keyboard focus, so the window must be on the screen first.
        // If this fails, Qt Test skips the test function.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    void textAndPictureLaidOutAboveTheEditor()
    {
        form->LoadTask(Task("Сложите R1 и R2."_cp));
        QCOMPARE(form->GroupBox1->title(), QStringLiteral(" Текст задания "));
        QCOMPARE(form->TaskLabel->text(), QStringLiteral("Сложите R1 и R2."));
        QVERIFY(form->TaskLabel->font().bold());
        QVERIFY(form->TaskLabel->wordWrap());
        QCOMPARE(form->TaskLabel->x(), 11);
        QVERIFY(form->TaskLabel->y() >= 18);
        QVERIFY(form->TaskLabel->y() > form->GroupBox1->contentsMargins().top());
        // The label stands 11 pixels in from the left and as much from the right, hence 22.
        QCOMPARE(form->TaskLabel->width(), form->GroupBox1->width() - 22);
        QVERIFY(form->TaskImage->isHidden());
        QCOMPARE(form->width(), 440);
        // Measures of the dialog with one line and no picture, kept to work out what the second
        // task must add.
        const int shortHeight = form->height();
        const int oneLine = form->TaskLabel->height();
        const int editorToBottom = form->height() - form->MNREditorFrame->y();
        // Accepts 318 to 342 pixels, because the height of the text line depends on the font.
        QVERIFY(shortHeight >= 326 - 8 && shortHeight <= 326 + 16);
        QCOMPARE(form->MNREditorFrame->size(), QSize(424, 242));
        QVERIFY(form->MNREditorFrame->y() > form->GroupBox1->geometry().bottom());
        QCOMPARE(form->SkipButton->text(), QStringLiteral("Пропустить задание"));
        QCOMPARE(form->AcceptButton->text(), QStringLiteral("Принять решение"));
        QVERIFY(form->SkipButton->y() > form->MNREditorFrame->geometry().bottom());
        // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row below
        // the button. Six pixels remain under it.
        QCOMPARE(form->height(), form->SkipButton->geometry().bottom() + 1 + 6);

        // A long text wraps and a picture stands centred 21 pixels below it; the
        // dialog grows by both, the editor moving down with its bottom.
        const Bytes jpeg = PlainJpeg(120, 60);
        // A second load into the same dialog: it must replace the old text and bring back the
        // picture that was hidden.
        form->LoadTask(Task(kLong, jpeg));
        QVERIFY(form->TaskLabel->height() >= 3 * oneLine);
        QVERIFY(form->TaskImage->isVisibleTo(form.get()));
        const QRect picture = form->TaskImage->geometry();
        QCOMPARE(picture.size(), QSize(122, 62)); // the one-pixel frame
        QCOMPARE(picture.top(), form->TaskLabel->geometry().bottom() + 1 + 21);
        // Halving whole pixels can put the centre one off, so a difference of one is accepted.
        QVERIFY(std::abs(picture.center().x() - form->GroupBox1->width() / 2) <= 1);
        QVERIFY(form->GroupBox1->height() > picture.bottom());
        const QImage image = form->TaskImage->pixmap().toImage();
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(127, 157, 185));
        // Growth is the extra text lines, the gap of 21 and the framed picture's 62 rows. Nothing
        // else may stretch.
        QCOMPARE(form->height(), shortHeight + (form->TaskLabel->height() - oneLine) + 21 + 62);
        QCOMPARE(form->height() - form->MNREditorFrame->y(), editorToBottom);
    }

    void acceptOnlyWithAProgram()
    {
        form->LoadTask(Task("Обнулите R1."_cp));
        QVERIFY(!form->AcceptButton->isEnabled());
        QVERIFY(form->MNREditorFrame->CommandEdit->hasFocus());
        Type(form->MNREditorFrame->CommandEdit, QStringLiteral("z"));
        QCOMPARE(form->MNREditorFrame->CommandEdit->text(), QStringLiteral("01: Z()"));
        // A command still lacking its parameter is enough here: the button needs some program, not
        // a correct one. Errors are reported at the click.
        QVERIFY(form->AcceptButton->isEnabled());
        form->MNREditorFrame->CommandEdit->selectAll();
        QTest::keyClick(form->MNREditorFrame->CommandEdit, Qt::Key_Backspace);
        QVERIFY(!form->AcceptButton->isEnabled());

        form->RestoreAnswer(ProgramAnswer("01: Z(1)"));
        QVERIFY(form->AcceptButton->isEnabled());
        // What was restored must come back byte for byte, so that reopening a solved task does not
        // alter the answer.
        QVERIFY(form->Answer().Data == ProgramAnswer("01: Z(1)").Data);
        // Enter moves to the next line: it never accepts.
        QTest::keyClick(form->MNREditorFrame->CommandEdit, Qt::Key_Return);
        QVERIFY(form->isVisible());
    }

    void badProgramIsToldAndTheCaretGoesThere()
    {
        form->RestoreAnswer(ProgramAnswer("01: Z(1)\r\n02: S(1\r\n03: T(1,2)"));
        Dialogs::Script script;
        // The answer is queued before the click, because the message box is asked for inside
        // click().
        script.message(Dialogs::Button::Ok);
        form->AcceptButton->click();
        QVERIFY(form->isVisible());
        QCOMPARE(script.asked().size(), std::size_t(1));
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Принятие решения"));
        QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Error);
        QCOMPARE(script.asked()[0].text, QStringLiteral("В строке 2:8 программы найдена ошибка: \"Пропущена "
                                                        "закрывающая скобка\".\r\nИсправьте ее, пожалуйста, перед "
                                                        "принятием решения"));
        QCOMPARE(form->MNREditorFrame->CurrentLine(), 1);
        QCOMPARE(form->MNREditorFrame->CommandEdit->text(), QStringLiteral("02: S(1"));
        QCOMPARE(form->MNREditorFrame->CommandEdit->cursorPosition(), 7);
        QVERIFY(form->MNREditorFrame->CommandEdit->hasFocus());

        // Mended, it is accepted.
        Type(form->MNREditorFrame->CommandEdit, QStringLiteral(")"));
        form->AcceptButton->click();
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Accepted));
        // Still one box: the second click asked nothing.
        QCOMPARE(script.asked().size(), std::size_t(1));
    }

    void damagedDataShowsWhatCanBeRead_data()
    {
        // The first column picks the branch that damages the blob; the others tell what must still
        // be shown.
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("picture");
        QTest::newRow("text without its end") << QByteArray("text") << QStringLiteral("Сложите") << true;
        QTest::newRow("picture cut short") << QByteArray("jpeg") << QStringLiteral("Сложите R1 и R2.") << false;
        QTest::newRow("block beyond the blob") << QByteArray("block") << QString() << false;
        QTest::newRow("no blob") << QByteArray("empty") << QString() << false;
    }

    void damagedDataShowsWhatCanBeRead()
    {
        QFETCH(QByteArray, damage);
        QFETCH(QString, text);
        QFETCH(bool, picture);
        const Bytes jpeg = PlainJpeg(30, 20);
        TBlob blob = Task("Сложите R1 и R2."_cp, jpeg);
        // Where the text's bytes begin: behind 12 bytes and the picture.
        const std::size_t block = 12 + jpeg.size();
        if (damage == "text") {
            // Keeps seven bytes of the text. The code page has one byte per letter, so exactly
            // "Сложите" is left, and the picture before it is untouched.
            blob.Data.resize(block + 7);
        } else if (damage == "jpeg") {
            // The picture's bytes end halfway: it does not decode and is left out.
            blob = Task("Сложите R1 и R2."_cp, Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2)));
        } else if (damage == "block") {
            // With its first two bytes overwritten the blob yields neither text nor picture,
            // although the bytes behind them are intact.
            blob.Data[0] = 0xFF;
            blob.Data[1] = 0xFF;
        } else {
            blob = {};
        }
        form->LoadTask(blob);
        QCOMPARE(form->TaskLabel->text(), text);
        QCOMPARE(form->TaskImage->isVisibleTo(form.get()), picture);
        // Whatever was lost, the editor keeps its full size, so an answer can still be written.
        QCOMPARE(form->MNREditorFrame->size(), QSize(424, 242));
        QVERIFY(form->height() >= 320);
    }

private:
    std::unique_ptr<TEx02TForm> form;
};

// The class has Q_OBJECT and is declared in a .cpp file, so its moc output has to be included
// below it.
QTEST_MAIN(TestEx02TForm)
#include "qtest_fEx02T.moc"

// The URM task editor driven as a teacher does: counts, sets, cycle limits
// and register values typed in, every refusal of bad input, the close box,
// the picture dialog, and damaged task data.
#include "base/fDialogs.h"
#include "base/qtText.h"
#include "base/uText.h"
#include "tasks/common/fTaskMemo.h"
#include "tests/support/qtKeys.h"
#include "tests/support/qtModal.h"
#include "tests/tasks/pictureFiles.h"
#include "urm/fEx02A.h"
#include "urm/fEx02C.h"
#include "urm/uEx02Data.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

using TSet = TEx02Data::TSet;

// Builds task data for LoadTask. Each set must list exactly `inputs` and `outputs` values, as the
// callers do. The text holds a CR LF break on purpose, so that loading shows how line ends are
// treated, and without a jpeg the picture block is the empty 8 byte one.
TBlob Task(std::int32_t inputs, std::int32_t outputs, std::vector<TSet> sets, const Bytes& jpeg = {})
{
    TEx02Data data;
    data.Text = "Сложите R1 и R2.\r\nРезультат в R1."_cp;
    data.NumInputs = inputs;
    data.NumOutputs = outputs;
    data.Sets = std::move(sets);
    data.PictureBlock = WriteSinglePicture(jpeg);
    return WriteEx02Data(data);
}

// The captions of a list in order, so one comparison checks both their number and their wording.
QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// The grid as shown: "name = value" a row.
QStringList Grid(const TEx02CForm& form)
{
    QStringList rows;
    for (int row = 0; row < form.RegistersGrid->rowCount(); ++row)
        rows << form.RegistersGrid->item(row, 0)->text() + QStringLiteral(" = ") +
                    form.RegistersGrid->item(row, 1)->text();
    return rows;
}

// Goes through the blob instead of the form's fields, so a check on the result covers writing as
// well. It works whether the form is open or already closed.
TEx02Data Saved(TEx02CForm& form)
{
    TBlob blob;
    form.SaveTask(blob);
    return ReadEx02Data(blob);
}

// Selecting all first makes the typed text replace the old limit instead of joining it. Return is
// what hands the value over here; leaving the line by focus is tested apart.
void TypeLimit(TEx02CForm& form, const QString& text)
{
    form.CycleLimitEdit->setFocus();
    form.CycleLimitEdit->selectAll();
    Type(form.CycleLimitEdit, text);
    QTest::keyClick(form.CycleLimitEdit, Qt::Key_Return);
}

// Enter on a grid row with the input box answered by `text`.
void SetValue(TEx02CForm& form, int row, const QString& text, Dialogs::Script& script)
{
    // The answer must be queued before the key press, because the input box opens and is answered
    // while the key is being handled. Rows run through the inputs first and then the outputs: with
    // 1 input and 2 outputs, row 2 is output R02.
    script.input(text);
    form.RegistersGrid->setFocus();
    form.RegistersGrid->setCurrentCell(row, 1);
    QTest::keyClick(form.RegistersGrid, Qt::Key_Return);
}

} // namespace

// Qt Test runs init and cleanup around every test function and around every row of its data, so
// each case starts with a new, visible editor holding a new task. Message and input boxes are
// answered by a Dialogs::Script that must exist before the action that opens them, while the
// picture dialog is a real modal window driven through WhenModal.
class TestEx02CForm : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // No parent widget, so the unique_ptr is the sole owner.
        form = std::make_unique<TEx02CForm>(nullptr);
        form->show();
        // Waits until the window is really on screen, since the tests rely on focus changes and
        // key presses reaching it.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    void newTaskSavedAtOnce()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Редактирование: программа для МНР"));
        QCOMPARE(form->GroupBox1->title(), QStringLiteral(" Текст задания "));
        QCOMPARE(form->GroupBox2->title(), QStringLiteral(" Параметры контроля решения "));
        QCOMPARE(form->TextMemo->toPlainText(), QString());
        QCOMPARE(form->SetsComboBox->currentText(), QStringLiteral("1"));
        QCOMPARE(form->InputsComboBox->currentText(), QStringLiteral("2"));
        QCOMPARE(form->OutputsComboBox->currentText(), QStringLiteral("1"));
        QCOMPARE(form->SetsComboBox->count(), 10);
        QCOMPARE(form->InputsComboBox->count(), 10);
        // Outputs stop at 5 while inputs and sets go up to 10.
        QCOMPARE(Items(form->OutputsComboBox), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(Items(form->SetComboBox), QStringList{"Набор №1"});
        QCOMPARE(form->CycleLimitEdit->text(), QStringLiteral("5000"));
        // The prefix tells the two kinds of row apart: >> is a value put in before the run, << one
        // expected after it. Both number their registers from R01, so the same name can appear
        // twice.
        QCOMPARE(Grid(*form), (QStringList{">> R01 = 0", ">> R02 = 0", "<< R01 = 0"}));
        QCOMPARE(form->RegistersGrid->columnWidth(1), 127);
        QCOMPARE(form->PictureButton->text(), QStringLiteral("Изображение..."));
        QCOMPARE(form->SaveButton->toolTip(), QStringLiteral("Сохранение изменений и выход из редактора задания"));
        QCOMPARE(form->CancelButton->toolTip(), QStringLiteral("Выход из редактора задания без сохранения изменений"));
        QCOMPARE(form->RegistersGrid->toolTip(),
                 QStringLiteral("Выберите нужный регистр и задайте его значение двойным щелчком по его полю"));
        QVERIFY(form->width() >= 464);
        QVERIFY(form->height() >= 327);

        form->SaveButton->click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        TBlob blob;
        // Saving works after the dialog has closed, which is how a caller gets the data once the
        // result is Accepted.
        form->SaveTask(blob);
        QCOMPARE(blob.Size(), 49);
        // An untouched editor must write the same bytes as default task data, so the defaults of
        // the form and of TEx02Data have to change together.
        QVERIFY(blob.Data == WriteEx02Data(TEx02Data{}).Data);
    }

    void editedTaskIsSavedAndShownAgain()
    {
        form->TextMemo->setFocus();
        Type(form->TextMemo, QStringLiteral("Умножьте"));
        QTest::keyClick(form->TextMemo, Qt::Key_Return); // makes no line break
        Type(form->TextMemo, QStringLiteral(" R1 на 3"));

        // The count lists start at 1, so the index is the count less one: 2 here gives 3 sets,
        // then 0 gives 1 input and 1 gives 2 outputs.
        form->SetsComboBox->setCurrentIndex(2);
        form->InputsComboBox->setCurrentIndex(0);
        form->OutputsComboBox->setCurrentIndex(1);
        QCOMPARE(Items(form->SetComboBox), (QStringList{"Набор №1", "Набор №2", "Набор №3"}));
        QCOMPARE(Grid(*form), (QStringList{">> R01 = 0", "<< R01 = 0", "<< R02 = 0"}));

        Dialogs::Script script;
        SetValue(*form, 0, QStringLiteral("1234567"), script);
        script.input(QStringLiteral("3703701"));
        // The rectangle is in viewport coordinates, so the mouse events below go to the viewport
        // and not to the grid itself; otherwise the headers and frame would shift the point.
        const QPoint cell = form->RegistersGrid->visualItemRect(form->RegistersGrid->item(1, 1)).center();
        // A single click must open no input box. If it did, it would use up the queued answer and
        // the count of questions checked further down would no longer be 3.
        QTest::mouseClick(form->RegistersGrid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(form->RegistersGrid->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(Grid(*form), (QStringList{">> R01 = 1'234'567", "<< R01 = 3'703'701", "<< R02 = 0"}));
        TypeLimit(*form, QStringLiteral("12"));
        QCOMPARE(form->CycleLimitEdit->selectedText(), QStringLiteral("12")); // Enter selects the whole text

        // Moving to the third set shows its own new values; what was entered for the first set is
        // kept and is checked after saving.
        form->SetComboBox->setCurrentIndex(2);
        QCOMPARE(form->CycleLimitEdit->text(), QStringLiteral("5000"));
        QCOMPARE(Grid(*form), (QStringList{">> R01 = 0", "<< R01 = 0", "<< R02 = 0"}));
        // The largest signed 64-bit number, which must be accepted; one more is among the refused
        // values.
        SetValue(*form, 2, QStringLiteral("9223372036854775807"), script);
        // A limit typed and left by the focus is taken too.
        form->CycleLimitEdit->setFocus();
        form->CycleLimitEdit->selectAll();
        // The largest signed 32-bit number, the upper end for a limit; 2147483648 is refused.
        Type(form->CycleLimitEdit, QStringLiteral("2147483647"));
        form->TextMemo->setFocus();
        // One question for each of the three values entered, with no answer left over: limits are
        // typed straight into their line and ask nothing when they are good.
        QVERIFY(script.asked().size() == 3 && script.pending() == 0);
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Изменение значения регистра МНР"));
        QCOMPARE(script.asked()[0].text, QStringLiteral("Введите новое значение регистра R01"));
        QCOMPARE(script.asked()[0].value, QStringLiteral("0"));
        QCOMPARE(script.asked()[2].text, QStringLiteral("Введите новое значение регистра R02"));

        form->SaveButton->click();
        TBlob blob;
        form->SaveTask(blob);
        const TEx02Data saved = ReadEx02Data(blob);
        // The Return pressed in the middle of typing left no trace, neither a line break nor a
        // gap.
        QCOMPARE(ToQString(saved.Text), QStringLiteral("Умножьте R1 на 3"));
        QCOMPARE(saved.NumInputs, 1);
        QCOMPARE(saved.NumOutputs, 2);
        QCOMPARE(saved.Sets.size(), std::size_t(3));
        QCOMPARE(saved.Sets[0].CycleLimit, 12);
        QVERIFY(saved.Sets[0].Inputs == std::vector<std::int64_t>{1234567});
        QVERIFY((saved.Sets[0].Outputs == std::vector<std::int64_t>{3703701, 0}));
        // The second set was never opened, so it still has the limit of a new set.
        QCOMPARE(saved.Sets[1].CycleLimit, 5000);
        QCOMPARE(saved.Sets[2].CycleLimit, 2147483647);
        QVERIFY((saved.Sets[2].Outputs == std::vector<std::int64_t>{0, INT64_MAX}));
        // 8 bytes of empty picture block, 16 characters at one byte each, the 0 byte that ends the
        // text, three 4 byte counts, then 3 sets of a 4 byte limit and 3 registers of 8 bytes: 37
        // + 84 = 121.
        QCOMPARE(blob.Size(), 8 + 16 + 1 + 12 + 3 * (4 + 8 * 3));

        // Opened again, the editor shows the same.
        TEx02CForm again(nullptr);
        // Loaded into a form that is never shown, so filling the controls must not depend on the
        // window being visible.
        again.LoadTask(blob);
        QCOMPARE(again.TextMemo->toPlainText(), QStringLiteral("Умножьте R1 на 3"));
        QCOMPARE(again.SetsComboBox->currentText(), QStringLiteral("3"));
        QCOMPARE(again.InputsComboBox->currentText(), QStringLiteral("1"));
        QCOMPARE(again.OutputsComboBox->currentText(), QStringLiteral("2"));
        QCOMPARE(again.SetComboBox->currentIndex(), 0);
        QCOMPARE(again.CycleLimitEdit->text(), QStringLiteral("12"));
        QCOMPARE(Grid(again), (QStringList{">> R01 = 1'234'567", "<< R01 = 3'703'701", "<< R02 = 0"}));
        again.SetComboBox->setCurrentIndex(2);
        QCOMPARE(Grid(again), (QStringList{">> R01 = 0", "<< R01 = 0", "<< R02 = 9'223'372'036'854'775'807"}));
    }

    void countsKeepWhatRemains()
    {
        // Every value differs from the defaults, 5000 and 0, so a value that survived can be told
        // from one made anew.
        form->LoadTask(Task(2, 1, {{10, {1, 2}, {3}}, {20, {4, 5}, {9}}, {30, {6, 7}, {13}}}));
        form->SetComboBox->setCurrentIndex(2);
        // Down to 2 sets while the third is selected: the selection has no set to point at any
        // more and must move, with the limit and the grid following it.
        form->SetsComboBox->setCurrentIndex(1);
        QCOMPARE(Items(form->SetComboBox), (QStringList{"Набор №1", "Набор №2"}));
        QCOMPARE(form->SetComboBox->currentIndex(), 1); // the last set that remains
        QCOMPARE(form->CycleLimitEdit->text(), QStringLiteral("20"));
        // Up to 4 sets: growing the list leaves the selection where it was.
        form->SetsComboBox->setCurrentIndex(3);
        QCOMPARE(form->SetComboBox->currentIndex(), 1);
        form->InputsComboBox->setCurrentIndex(2);
        QCOMPARE(Grid(*form), (QStringList{">> R01 = 4", ">> R02 = 5", ">> R03 = 0", "<< R01 = 9"}));
        // Down to 1 input and back to 2. The 5 in R02 is dropped by the first step, so the second
        // brings back a 0 and not the old value.
        form->InputsComboBox->setCurrentIndex(0);
        form->InputsComboBox->setCurrentIndex(1);
        QCOMPARE(Grid(*form), (QStringList{">> R01 = 4", ">> R02 = 0", "<< R01 = 9"}));

        const TEx02Data saved = Saved(*form);
        QCOMPARE(saved.Sets.size(), std::size_t(4));
        QCOMPARE(saved.Sets[0].CycleLimit, 10);
        // The number of inputs belongs to the whole task: the first set lost its R02 too, though
        // the second was the one on show.
        QVERIFY((saved.Sets[0].Inputs == std::vector<std::int64_t>{1, 0}));
        QCOMPARE(saved.Sets[2].CycleLimit, 5000); // a set that came back is new
        QVERIFY((saved.Sets[3].Inputs == std::vector<std::int64_t>{0, 0}));
    }

    void refusedCycleLimits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        // Both ways of leaving the line are covered, Return and loss of focus. Zero is refused
        // here, whereas a register value may be 0.
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("negative") << "-5" << true;
        QTest::newRow("not a number") << "12a" << false;
        QTest::newRow("beyond 32 bits") << "2147483648" << false;
        QTest::newRow("empty") << "" << true;
    }

    void refusedCycleLimits()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        form->LoadTask(Task(1, 1, {{700, {1}, {2}}}));
        Dialogs::Script script;
        script.message(Dialogs::Button::Ok);
        form->CycleLimitEdit->setFocus();
        form->CycleLimitEdit->selectAll();
        // Needed for the empty row: typing nothing would leave the selected 700 in place, and a
        // valid limit would raise no message.
        QTest::keyClick(form->CycleLimitEdit, Qt::Key_Delete);
        Type(form->CycleLimitEdit, typed);
        if (byEnter)
            QTest::keyClick(form->CycleLimitEdit, Qt::Key_Return);
        else
            form->SetsComboBox->setFocus();
        // Exactly one message: putting the old limit back must not cause a second check and a
        // second box.
        QCOMPARE(script.asked().size(), std::size_t(1));
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Ошибка ввода"));
        QCOMPARE(script.asked()[0].text, QStringLiteral("Значение не является целым положительным числом"));
        QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Error);
        // A refused limit is replaced in the line by the last good one, and the task data never
        // takes the bad value.
        QCOMPARE(form->CycleLimitEdit->text(), QStringLiteral("700"));
        QCOMPARE(Saved(*form).Sets[0].CycleLimit, 700);
    }

    void limitLeftInTheEditIsTakenOnSaving()
    {
        // Set without Return, and click() does not move the focus, so saving itself has to check
        // and take what stands in the line.
        form->CycleLimitEdit->setText(QStringLiteral("-1"));
        Dialogs::Script script;
        script.message(Dialogs::Button::Ok);
        form->SaveButton->click();
        QCOMPARE(script.lastMessage(), QStringLiteral("Значение не является целым положительным числом"));
        QVERIFY2(form->isVisible(), "a refused limit keeps the editor open");
        form->CycleLimitEdit->setText(QStringLiteral("77"));
        form->SaveButton->click();
        QVERIFY(!form->isVisible());
        // The refusal left the editor usable: the corrected value is saved on the second try.
        QCOMPARE(Saved(*form).Sets[0].CycleLimit, 77);
    }

    void refusedRegisterValues_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << "12a";
        QTest::newRow("negative") << "-1";
        QTest::newRow("beyond 64 bits") << "9223372036854775808";
        QTest::newRow("empty") << "";
    }

    void refusedRegisterValues()
    {
        QFETCH(QString, typed);
        form->LoadTask(Task(2, 1, {{700, {1, 1234}, {2}}}));
        Dialogs::Script script;
        // The order of the queue matters: the input box comes first, then the error it leads to.
        script.input(typed).message(Dialogs::Button::Ok);
        form->RegistersGrid->setFocus();
        form->RegistersGrid->setCurrentCell(1, 1);
        QTest::keyClick(form->RegistersGrid, Qt::Key_Return);
        QCOMPARE(script.asked().size(), std::size_t(2));
        // The grid shows 1'234, but the box starts from the digits alone, so a value confirmed as
        // it stands can be read back as a number.
        QCOMPARE(script.asked()[0].value, QStringLiteral("1234")); // plain digits
        QCOMPARE(script.asked()[1].caption, QStringLiteral("Ошибка ввода"));
        QCOMPARE(script.asked()[1].text, QStringLiteral("Значение регистра должно быть целым неотрицательным числом"));
        QCOMPARE(script.asked()[1].icon, Dialogs::Icon::Error);
        QCOMPARE(Grid(*form), (QStringList{">> R01 = 1", ">> R02 = 1'234", "<< R01 = 2"}));

        // Cancelling the box leaves the value and asks nothing more.
        script.cancelInput();
        // Row 2 follows the two inputs, so it is output R01, and the box opens from the name
        // column as well as from the value column. Key_Enter is the keypad key, which must act
        // like Return.
        form->RegistersGrid->setCurrentCell(2, 0);
        QTest::keyClick(form->RegistersGrid, Qt::Key_Enter);
        // Three in all: the two from the refused value and this input box. A cancelled box must
        // not be mistaken for an empty answer, which would bring an error message.
        QCOMPARE(script.asked().size(), std::size_t(3));
        QCOMPARE(script.asked()[2].text, QStringLiteral("Введите новое значение регистра R01"));
        QVERIFY((Saved(*form).Sets[0].Inputs == std::vector<std::int64_t>{1, 1234}));
    }

    void closeBoxAsksAndCancelDoesNot()
    {
        {
            Dialogs::Script script;
            script.message(Dialogs::Button::No);
            // Answering No keeps the window: close() returns false when the close event is
            // refused.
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
            // Yes closes the form as a cancel, so the caller sees Rejected and has no reason to
            // save.
            QCOMPARE(form->result(), int(QDialog::Rejected));
        }
        // Escape is "Отмена", which asks nothing.
        for (const bool escape : {true, false}) {
            form->setResult(0);
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            Dialogs::Script script;
            // A limit left unfinished in its edit line is not judged on the way out.
            form->CycleLimitEdit->setFocus();
            // Not a valid limit, and the focus is in its line, so hiding the form also takes the
            // focus from it. Neither may bring up the error box; the empty script checked below
            // proves it.
            form->CycleLimitEdit->setText(QStringLiteral("12a"));
            if (escape) {
                QTest::keyClick(form->CycleLimitEdit, Qt::Key_Escape);
            } else {
                form->CancelButton->click();
            }
            QVERIFY(!form->isVisible());
            QCOMPARE(form->result(), int(QDialog::Rejected));
            QVERIFY(script.asked().empty());
        }
    }

    void pictureButtonOpensThePictureDialog()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("регистры.jpg"));
        const Bytes jpeg = PlainJpeg(40, 20);
        QVERIFY(WriteBytes(file, jpeg));
        form->LoadTask(Task(1, 1, {{5, {1}, {1}}}));

        // Set before the click, because click() does not return until the modal dialog has closed.
        WhenModal([&](QWidget* modal) {
            auto* pictures = qobject_cast<TEx02AForm*>(modal);
            QVERIFY(pictures);
            // The task was loaded without a picture, so there is nothing to clear yet.
            QVERIFY(!pictures->ClearButton->isEnabled());
            Dialogs::Script script;
            // The file box opened by the load button is answered with this path.
            script.openFile(file);
            pictures->LoadButton->click();
            pictures->OKButton->click();
        });
        form->PictureButton->click();
        // The picture must come back with the same bytes, so it is stored as loaded and not
        // encoded again.
        QVERIFY(ReadSinglePicture(Saved(*form).PictureBlock) == jpeg);

        // Cancelled, the dialog changes nothing; cleared and confirmed, the block is (8, 0).
        for (QPushButton* TEx02AForm::*button : {&TEx02AForm::CancelButton, &TEx02AForm::OKButton}) {
            WhenModal([button](QWidget* modal) {
                auto* pictures = qobject_cast<TEx02AForm*>(modal);
                // Checked on both passes, and the order of the buttons counts. On the second pass
                // it shows that clearing and then cancelling left the picture in the task; with OK
                // first, the picture would already be gone.
                QVERIFY(pictures->ClearButton->isEnabled());
                pictures->ClearButton->click();
                (pictures->*button)->click();
            });
            form->PictureButton->click();
        }
        // Only the second pass, ended with OK, reached the task.
        QVERIFY(Saved(*form).PictureBlock == EmptyPictureBlock());
    }

    void damagedDataOpensWithWhatCanBeRead()
    {
        const TBlob whole = Task(2, 1, {{10, {1, 2}, {3}}, {20, {4, 5}, {9}}, {30, {6, 7}, {13}}});
        // Counts promising a third set the blob does not hold.
        TBlob cut = whole;
        // Each set here is 4 + 3 * 8 = 28 bytes, so losing 5 leaves the third with 23. A set that
        // is not complete is dropped as a whole, and the set count follows what was read, not what
        // the data promised.
        cut.Data.resize(cut.Data.size() - 5);
        form->LoadTask(cut);
        QCOMPARE(Items(form->SetComboBox), (QStringList{"Набор №1", "Набор №2"}));
        QCOMPARE(form->SetsComboBox->currentText(), QStringLiteral("2"));
        QCOMPARE(form->TextMemo->toPlainText(), QStringLiteral("Сложите R1 и R2.\nРезультат в R1."));

        // A text without its end: the text up to the blob's end, one new set.
        TBlob text = whole;
        // The 8 byte picture block and 10 characters of text, with no 0 byte and no counts after
        // them. The missing parts take the values of a new task: 1 set, 2 inputs, 1 output.
        text.Data.resize(8 + 10);
        form->LoadTask(text);
        QCOMPARE(form->TextMemo->toPlainText(), QStringLiteral("Сложите R1"));
        QCOMPARE(Items(form->SetComboBox), QStringList{"Набор №1"});
        QCOMPARE(form->CycleLimitEdit->text(), QStringLiteral("5000"));
        QCOMPARE(Grid(*form), (QStringList{">> R01 = 0", ">> R02 = 0", "<< R01 = 0"}));

        // Counts out of range are clamped: 0 sets is 1, 9 outputs are 5.
        TBlobWriter raw;
        // Written field by field, so that it can hold counts out of range: picture block, text,
        // then the numbers of sets, inputs and outputs, then the limit and registers of one set.
        raw.Bytes(EmptyPictureBlock());
        raw.String("");
        raw.Int32(0);
        raw.Int32(1);
        raw.Int32(9);
        raw.Int32(42);
        // The six values fit the clamped counts, 1 input and 5 outputs: 0 goes to the input and 1
        // to 5 to the outputs, so output R05 shows 5. Reading by the raw count of 9 would run past
        // the end.
        for (int k = 0; k < 6; ++k)
            raw.Int64(k);
        form->LoadTask(TBlob{raw.Data});
        QCOMPARE(form->SetsComboBox->currentText(), QStringLiteral("1"));
        QCOMPARE(form->OutputsComboBox->currentText(), QStringLiteral("5"));
        QCOMPARE(form->CycleLimitEdit->text(), QStringLiteral("42"));
        QCOMPARE(Grid(*form).last(), QStringLiteral("<< R05 = 5"));
    }

private:
    // Made by init and destroyed by cleanup, so it is valid only inside a running test and no
    // state passes from one to the next.
    std::unique_ptr<TEx02CForm> form;
};

QTEST_MAIN(TestEx02CForm)
#include "qtest_fEx02C.moc"

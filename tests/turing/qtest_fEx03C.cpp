// The Turing-machine task editor driven as a teacher does: the text, the
// number of sets, the cycle limit and its refusals, both tapes edited on
// screen, the picture dialog; what it saves and what it shows again.
#include "base/fDialogs.h"
#include "base/qtText.h"
#include "base/uText.h"
#include "tasks/common/fTaskMemo.h"
#include "tasks/common/uTaskPictures.h"
#include "tests/support/qtKeys.h"
#include "tests/support/qtModal.h"
#include "tests/tasks/pictureFiles.h"
#include "turing/fEx03.h"
#include "turing/fEx03A.h"
#include "turing/fEx03C.h"
#include "turing/fMTTape.h"
#include "turing/uEx03Data.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// The tests change the editor through its widgets or LoadTask, then save it and parse the blob
// again, so a value is checked along its whole way from the screen to the stored bytes and back.
// The limit field and both tape frames show one set at a time, so a test selects a set in
// SetComboBox before editing it. Handlers for modal windows and scripted answers to messages have
// to be in place before the action that opens them, because that action does not return until the
// window is closed.
constexpr char B = kMTBlank;
using TSet = TEx03Data::TSet;

// The cells of a tape from its left to its right bound; "." for the blank.
QString Cells(const TMTTape& tape)
{
    // Both bounds are inclusive. A blank tape still has one cell and gives ".", not an empty text.
    QString text;
    for (std::int32_t p = tape.LeftBound(); p <= tape.RightBound(); ++p) {
        const char c = tape.Read(p);
        // The view needs its length of 1, since a lone char has no terminating zero.
        text += c == kMTBlank ? QStringLiteral(".") : ToQString(std::string_view(&c, 1));
    }
    return text;
}

// The point of the strip's cell that shows a tape position.
QPoint PositionPoint(const TMTTapeFrame& frame, std::int32_t position)
{
    // At scroll value 0 the left bound is drawn in cell 8. With the left bound at 0 as well,
    // position -2 falls in cell 6.
    const int cell = position - (frame.Tape()->LeftBound() + frame.ScrollBar->value() - 8);
    // Cells are 27 pixels wide and start at x 20; 13 more reaches the middle. Cell 6 gives 20 +
    // 162 + 13 = 195. Nothing checks that the cell is in view, so the position has to be near the
    // scrolled part.
    return {20 + 27 * cell + 13, 40};
}

void TypeOnTape(TMTTapeFrame* frame, const QString& text)
{
    // The keys are sent to the scroll bar, which is the widget that takes the frame's keyboard
    // input, so it gets the focus first.
    frame->ScrollBar->setFocus();
    Type(frame->ScrollBar, text);
}

// Builds a task without a picture. The text has to be in the stored code page already, hence the
// _cp literals.
TBlob Task(std::vector<TSet> sets, std::string text = "Допишите единицу"_cp)
{
    TEx03Data data;
    data.Text = std::move(text);
    data.Sets = std::move(sets);
    return WriteEx03Data(data);
}

// Reads the values back from the saved bytes instead of the widgets, so an edit that changed the
// screen but not the set is noticed.
TEx03Data Saved(const TEx03CForm& form)
{
    TBlob blob;
    form.SaveTask(blob);
    return ReadEx03Data(blob);
}

} // namespace

// QTest runs each private slot as a test, except init and cleanup, which surround every test, and
// the slots ending in _data, which supply rows to the test of the same name.
class TestEx03CForm : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so no row sees the edits of the one before. The
    // wait matters because focus and key events need a window that is really on screen.
    void init()
    {
        form = std::make_unique<TEx03CForm>(nullptr);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    void newTaskSavedAtOnceIs29Bytes()
    {
        QWidget owner;
        QStringList shown;
        // Edit blocks until the dialog closes, so the handler is registered first. It gathers the
        // texts and presses Save; they are compared after Edit has returned.
        WhenModal([&](QWidget* modal) {
            auto* editor = qobject_cast<TEx03CForm*>(modal);
            QVERIFY(editor);
            shown << editor->windowTitle() << editor->NumSetsComboBox->currentText()
                  << editor->SetComboBox->currentText() << QString::number(editor->SetComboBox->count())
                  << editor->CycleLimitEdit->text() << editor->TextMemo->toPlainText();
            editor->SaveButton->click();
        });
        TEx03 exercise(&owner);
        TBlob data;
        // The first two numbers appear in the caption as В2-5, and the empty blob stands for a new
        // task.
        QVERIFY(exercise.Edit(2, 5, {}, data));
        QCOMPARE(shown, (QStringList{"Редактирование: программа для машины Тьринга (В2-5)", "1", "Набор №1", "1",
                                     "5000", ""}));
        // 8 bytes of empty picture block, 1 for the end of the text, 4 for the number of sets and
        // 16 for the numbers of the one set make 29.
        QCOMPARE(data.Size(), 29);
        QVERIFY(data.Data == WriteEx03Data(TEx03Data{}).Data);

        // Cancelled, nothing is handed back and no question is asked.
        WhenModal([](QWidget* modal) { qobject_cast<TEx03CForm*>(modal)->CancelButton->click(); });
        // The script holds no answers; it is here to record whether a question was asked.
        Dialogs::Script script;
        TBlob none;
        QVERIFY(!exercise.Edit(1, 1, data, none));
        QVERIFY(none.Empty());
        QVERIFY(script.asked().empty());
    }

    void looksAsDrawn()
    {
        QCOMPARE(form->width(), 548);
        QCOMPARE(form->height(), 453);
        QCOMPARE(form->GroupBox1->title(), QStringLiteral(" Текст задания "));
        QCOMPARE(form->GroupBox2->title(), QStringLiteral(" Параметры контроля решения "));
        QCOMPARE(form->InputTapeFrame->GroupBox->title(), QStringLiteral(" Лента с входными данными "));
        QCOMPARE(form->OutputTapeFrame->GroupBox->title(), QStringLiteral(" Лента с выходными данными "));
        QCOMPARE(form->InputTapeFrame->size(), QSize(514, 106));
        QCOMPARE(form->OutputTapeFrame->size(), QSize(514, 106));
        QVERIFY(form->InputTapeFrame->geometry().bottom() < form->OutputTapeFrame->y());
        QVERIFY(!form->InputTapeFrame->HideHead());
        // A set stores one head position, and it belongs to the input, so the output tape shows no
        // head.
        QVERIFY(form->OutputTapeFrame->HideHead());
        QCOMPARE(form->NumSetsComboBox->count(), 10);
        QCOMPARE(form->NumSetsComboBox->itemText(9), QStringLiteral("10"));
        QCOMPARE(form->NumSetsLabel->text(), QStringLiteral("Наборов данных:"));
        QCOMPARE(form->SetLabel->text(), QStringLiteral("Набор данных:"));
        QCOMPARE(form->CycleLimitLabel->text(), QStringLiteral("Ограничение циклов:"));
        QVERIFY(form->TextMemo->toolTip().startsWith(QStringLiteral("Введите в это поле")));
        QVERIFY(form->CycleLimitEdit->toolTip().startsWith(QStringLiteral("В этом поле можно задать")));
        QCOMPARE(form->SaveButton->toolTip(), QStringLiteral("Сохранение изменений и выход из редактора задания"));
        QCOMPARE(form->CancelButton->toolTip(), QStringLiteral("Выход из редактора задания без сохранения изменений"));
        // Every control inside the window, none over another in the row of lists.
        for (QWidget* widget :
             std::initializer_list<QWidget*>{form->GroupBox1, form->GroupBox2, form->SaveButton, form->CancelButton})
            QVERIFY(form->rect().contains(widget->geometry()));
        // Each label above its field, the three side by side, all inside the box.
        const std::pair<QLabel*, QWidget*> columns[] = {{form->NumSetsLabel, form->NumSetsComboBox},
                                                        {form->SetLabel, form->SetComboBox},
                                                        {form->CycleLimitLabel, form->CycleLimitEdit}};
        // QRect's bottom and right are the last pixels inside the rectangle, so a strict "less
        // than" already means that two widgets do not overlap. The size hint check makes sure that
        // no label text is cut off.
        for (const auto& [label, field] : columns) {
            QCOMPARE(label->x(), field->x());
            QVERIFY(label->geometry().bottom() < field->y());
            QVERIFY(field->geometry().bottom() < form->InputTapeFrame->y());
            QVERIFY(form->GroupBox2->rect().contains(field->geometry()));
            QVERIFY(label->width() >= label->sizeHint().width());
        }
        // Either the label or its field may be the wider one, so the column ends at the larger of
        // the two right edges.
        QVERIFY(std::max(form->NumSetsLabel->geometry().right(), form->NumSetsComboBox->geometry().right()) <
                form->SetLabel->x());
        QVERIFY(std::max(form->SetLabel->geometry().right(), form->SetComboBox->geometry().right()) <
                form->CycleLimitLabel->x());
    }

    void editedTaskIsSavedAndShownAgain()
    {
        form->TextMemo->setFocus();
        Type(form->TextMemo, QStringLiteral("Допишите"));
        QTest::keyClick(form->TextMemo, Qt::Key_Return); // no line break
        Type(form->TextMemo, QStringLiteral(" единицу"));

        // Index 2 is the entry "3". Two new sets are added, and the selection stays on the first.
        form->NumSetsComboBox->setCurrentIndex(2);
        QCOMPARE(form->SetComboBox->count(), 3);
        QCOMPARE(form->SetComboBox->itemText(2), QStringLiteral("Набор №3"));
        QCOMPARE(form->SetComboBox->currentIndex(), 0);
        // From here on the edits go to the second set, so the first and third must still have
        // their defaults at the end.
        form->SetComboBox->setCurrentIndex(1);

        form->CycleLimitEdit->setFocus();
        form->CycleLimitEdit->selectAll();
        Type(form->CycleLimitEdit, QStringLiteral("700"));
        // Enter stores the number and selects it again, so the next typing replaces it.
        QTest::keyClick(form->CycleLimitEdit, Qt::Key_Return);
        QCOMPARE(form->CycleLimitEdit->selectedText(), QStringLiteral("700"));

        // "111" typed at the head, then the head put two cells left of the first 1.
        TypeOnTape(form->InputTapeFrame, QStringLiteral("111"));
        // The three 1s fill positions 0 to 2, so -2 lies outside the written cells.
        const QPoint left = PositionPoint(*form->InputTapeFrame, -2);
        QTest::mouseClick(form->InputTapeFrame->TapeImage, Qt::LeftButton, {}, left);
        QTest::mouseDClick(form->InputTapeFrame->TapeImage, Qt::LeftButton, {}, left);
        QCOMPARE(form->InputTapeFrame->Tape()->HeadPosition(), -2);
        // Expected "1", blank, "1", typed with a space.
        TypeOnTape(form->OutputTapeFrame, QStringLiteral("1 1"));

        TBlob blob;
        form->SaveTask(blob);
        TEx03Data data = ReadEx03Data(blob);
        QCOMPARE(ToQString(data.Text), QStringLiteral("Допишите единицу"));
        QCOMPARE(data.Sets.size(), std::size_t(3));
        QCOMPARE(data.Sets[1].CycleLimit, 700);
        // The stored input begins at the head when the head stands left of the first symbol, so
        // positions -2 to 2 become two blanks and three 1s. The stored head counts from the first
        // stored cell, which turns -2 into 0.
        QVERIFY(data.Sets[1].Input == std::string({B, B, '1', '1', '1'}));
        QCOMPARE(data.Sets[1].HeadPosition, 0);
        // The blank between two symbols is part of the answer and is kept, unlike blanks at the
        // ends.
        QVERIFY(data.Sets[1].Output == std::string({'1', B, '1'}));
        for (const std::size_t s : {0, 2}) {
            QCOMPARE(data.Sets[s].CycleLimit, kEx03DefaultCycleLimit);
            QVERIFY(data.Sets[s].Input.empty() && data.Sets[s].Output.empty());
        }
        // Picture block 8, text 16, its end and the number of sets 5, three sets of 16, then 5
        // input and 3 output cells: 85 bytes. The text counts one byte a letter, as in its code
        // page.
        QCOMPARE(std::size_t(blob.Size()), 8 + data.Text.size() + 5 + 3 * 16 + 5 + 3);

        // Opened again, the same values show.
        TEx03CForm again(nullptr);
        again.LoadTask(blob);
        again.show();
        QCOMPARE(again.TextMemo->toPlainText(), QStringLiteral("Допишите единицу"));
        QCOMPARE(again.NumSetsComboBox->currentText(), QStringLiteral("3"));
        // A loaded task opens on its first set, so 5000 shows here and 700 appears after the
        // switch.
        QCOMPARE(again.SetComboBox->currentIndex(), 0);
        QCOMPARE(again.CycleLimitEdit->text(), QStringLiteral("5000"));
        again.SetComboBox->setCurrentIndex(1);
        QCOMPARE(again.CycleLimitEdit->text(), QStringLiteral("700"));
        QCOMPARE(Cells(*again.InputTapeFrame->Tape()), QStringLiteral("..111"));
        QCOMPARE(again.InputTapeFrame->Tape()->HeadPosition(), 0);
        // The cursor is at the head after loading, so typing would begin there.
        QCOMPARE(again.InputTapeFrame->Cursor(), 0);
        QCOMPARE(Cells(*again.OutputTapeFrame->Tape()), QStringLiteral("1.1"));
        QCOMPARE(again.OutputTapeFrame->Tape()->HeadPosition(), 1); // the middle of the written cells
        // The next set shows its own tapes, blank.
        again.SetComboBox->setCurrentIndex(2);
        QCOMPARE(Cells(*again.InputTapeFrame->Tape()), QStringLiteral("."));
        QCOMPARE(Cells(*again.OutputTapeFrame->Tape()), QStringLiteral("."));
    }

    void numberOfSetsKeepsTheSetsThatRemain()
    {
        // The three limits differ, so the number in the field tells which set is shown.
        form->LoadTask(Task({TSet{10, "1", "11", 0}, TSet{20, "11", "111", 1}, TSet{30, "111", "1111", 2}}));
        form->SetComboBox->setCurrentIndex(2);
        // Index 1 means two sets: the third is dropped while it is selected, and the selection
        // moves to index 1.
        form->NumSetsComboBox->setCurrentIndex(1);
        QCOMPARE(form->SetComboBox->count(), 2);
        QCOMPARE(form->SetComboBox->currentIndex(), 1); // the selected set is gone: the last one
        QCOMPARE(form->CycleLimitEdit->text(), QStringLiteral("20"));
        // Growing to four sets adds two at the end and leaves the selection alone.
        form->NumSetsComboBox->setCurrentIndex(3);
        QCOMPARE(form->SetComboBox->currentIndex(), 1);
        const TEx03Data data = Saved(*form);
        QCOMPARE(data.Sets.size(), std::size_t(4));
        QCOMPARE(data.Sets[1].CycleLimit, 20);
        QVERIFY(data.Sets[1].Output == "111");
        QCOMPARE(data.Sets[2].CycleLimit, kEx03DefaultCycleLimit); // new, not the one dropped before
        QVERIFY(data.Sets[2].Input.empty());
    }

    void cycleLimitRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        // True ends the edit with Enter, false by moving the focus away; both ways must refuse
        // alike.
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("zero by Enter") << "0" << true;
        QTest::newRow("negative on leaving") << "-5" << false;
        QTest::newRow("letters") << "сто" << true;
        QTest::newRow("empty") << "" << false;
        // This is one more than the largest 32-bit number, which cycleLimitStoredOnLeaving expects
        // to be accepted.
        QTest::newRow("beyond 32 bits") << "2147483648" << true;
        QTest::newRow("fraction") << "1.5" << false;
    }

    void cycleLimitRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        form->LoadTask(Task({TSet{321, "1", "1", 0}}));
        form->CycleLimitEdit->setFocus();
        form->CycleLimitEdit->selectAll();
        // Typing would replace the selection, but the "empty" row types nothing, so the old number
        // is deleted explicitly.
        QTest::keyClick(form->CycleLimitEdit, Qt::Key_Delete);
        Type(form->CycleLimitEdit, typed);
        Dialogs::Script script;
        // The message comes up inside the key press or focus change below, so its answer is
        // prepared now.
        script.message(Dialogs::Button::Ok);
        if (byEnter)
            QTest::keyClick(form->CycleLimitEdit, Qt::Key_Return);
        else
            form->TextMemo->setFocus(Qt::TabFocusReason);
        // One refusal gives one message, even if showing it moves the focus.
        QCOMPARE(script.asked().size(), std::size_t(1));
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Ошибка ввода"));
        QCOMPARE(script.asked()[0].text, QStringLiteral("Значение не является целым положительным числом"));
        QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Error);
        // The field goes back to the number last stored, and the set was never changed.
        QCOMPARE(form->CycleLimitEdit->text(), QStringLiteral("321"));
        QCOMPARE(Saved(*form).Sets[0].CycleLimit, 321);
    }

    void cycleLimitStoredOnLeaving()
    {
        form->LoadTask(Task({TSet{321, "1", "1", 0}}));
        form->CycleLimitEdit->setFocus();
        form->CycleLimitEdit->selectAll();
        // The largest 32-bit number is still valid.
        Type(form->CycleLimitEdit, QStringLiteral("2147483647"));
        Dialogs::Script script; // nothing to say
        form->TextMemo->setFocus(Qt::TabFocusReason);
        QCOMPARE(Saved(*form).Sets[0].CycleLimit, 2147483647);
        // Another program taking the focus is not leaving the edit line.
        form->CycleLimitEdit->setFocus();
        // The field now differs from the stored number, so storing or refusing it on the next
        // event would be noticed.
        QTest::keyClick(form->CycleLimitEdit, Qt::Key_Backspace);
        // The event is sent by hand with the reason Qt gives when another window becomes active;
        // the real focus does not move.
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(form->CycleLimitEdit, &away);
        QVERIFY(script.asked().empty());
        QCOMPARE(Saved(*form).Sets[0].CycleLimit, 2147483647);
    }

    void tapeChangesReachTheSelectedSet()
    {
        form->LoadTask(Task({TSet{10, "11", "X", 0}, TSet{10, "", "", 0}}));
        // The output tape's symbols are offered on the input tape, and the other way round.
        form->InputTapeFrame->NextSymbolAtCursor();
        QCOMPARE(Cells(*form->InputTapeFrame->Tape()), QStringLiteral("X1"));
        form->OutputTapeFrame->NextSymbolAtCursor(); // the cursor on "X": the next is the blank
        // The 1 is still offered because the input has one left in its second cell.
        form->OutputTapeFrame->NextSymbolAtCursor(); // then "1"
        QCOMPARE(Cells(*form->OutputTapeFrame->Tape()), QStringLiteral("1"));
        TEx03Data data = Saved(*form);
        QVERIFY(data.Sets[0].Input == "X1");
        QVERIFY(data.Sets[0].Output == "1");

        // Cleared, the input tape leaves the set with no input; the other set is untouched.
        form->InputTapeFrame->N7->trigger();
        data = Saved(*form);
        QVERIFY(data.Sets[0].Input.empty());
        // With no input cells left, the head is stored as 0.
        QCOMPARE(data.Sets[0].HeadPosition, 0);
        QVERIFY(data.Sets[1].Input.empty() && data.Sets[1].Output.empty());

        // Blanks typed at the ends of the output are not stored.
        form->SetComboBox->setCurrentIndex(1);
        // The tape gets three cells, blank, 1 and blank, but just the middle one is saved.
        TypeOnTape(form->OutputTapeFrame, QStringLiteral(" 1 "));
        QVERIFY(Saved(*form).Sets[1].Output == "1");
    }

    void closeBoxAsks()
    {
        {
            // Each block has its own script, so asked()[0] is the question of that one attempt to
            // close.
            Dialogs::Script script;
            script.message(Dialogs::Button::No);
            // With the answer No, close returns false and the window stays open.
            QVERIFY(!form->close());
            QVERIFY(form->isVisible());
            QCOMPARE(script.asked()[0].caption, QStringLiteral("Сохранение изменений"));
            QCOMPARE(script.asked()[0].text, QStringLiteral("Закрытие окна отменит изменения, внесенные в задание.\r\n"
                                                            "Вы действительно хотите закрыть окно?"));
            QCOMPARE(script.asked()[0].buttons, Dialogs::Buttons::YesNo);
        }
        {
            Dialogs::Script script;
            script.message(Dialogs::Button::Yes);
            QVERIFY(form->close());
            QCOMPARE(form->result(), int(QDialog::Rejected));
        }
        // Escape is "Отмена", which asks nothing.
        form->setResult(0);
        // The accepted close hid the form without destroying it, so the same form can be shown
        // again.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        Dialogs::Script script;
        form->TextMemo->setFocus();
        // The key goes to the text field, which has to let it through to the dialog.
        QTest::keyClick(form->TextMemo, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QVERIFY(script.asked().empty());
    }

    void pictureButtonOpensThePictureDialog()
    {
        QTemporaryDir dir;
        // The Cyrillic file name checks that the path is not damaged on its way to the loader.
        const QString file = dir.filePath(QStringLiteral("лента.jpg"));
        const Bytes jpeg = PlainJpeg(40, 20);
        QVERIFY(WriteBytes(file, jpeg));
        QCOMPARE(form->PictureButton->text(), QStringLiteral("Изображение..."));
        QVERIFY(form->PictureButton->toolTip().startsWith(QStringLiteral("Нажмите эту кнопку")));

        // The click on PictureButton returns after the picture dialog has closed, so its handler
        // is set first.
        WhenModal([&](QWidget* modal) {
            auto* picture = qobject_cast<TEx03AForm*>(modal);
            QVERIFY(picture);
            QCOMPARE(picture->windowTitle(), QStringLiteral("Управление изображением"));
            // The script answers the file dialog that LoadButton opens, so it has to be alive
            // during that click.
            Dialogs::Script script;
            script.openFile(file);
            picture->LoadButton->click();
            picture->OKButton->click();
        });
        form->PictureButton->click();
        TBlob blob;
        form->SaveTask(blob);
        // The picture is stored as the file's own bytes, not encoded again.
        QVERIFY(ReadSinglePicture(ReadEx03Data(blob).PictureBlock) == jpeg);
        // A block with a picture has 12 bytes besides the JPEG data, against 8 for an empty one.
        // The 5 bytes are the end of the empty text and the number of sets, the 16 the one set.
        QCOMPARE(std::size_t(blob.Size()), 12 + jpeg.size() + 5 + 16);

        // Opened again, the dialog shows the picture; cancelled, it changes nothing.
        TEx03CForm again(nullptr);
        again.LoadTask(blob);
        bool clearable = false;
        WhenModal([&](QWidget* modal) {
            auto* picture = qobject_cast<TEx03AForm*>(modal);
            clearable = picture->ClearButton->isEnabled();
            // The clearing touches just the dialog's own state; after Cancel the form must save
            // the same bytes as before.
            picture->ClearButton->click();
            picture->CancelButton->click();
        });
        again.PictureButton->click();
        QVERIFY(clearable);
        TBlob kept;
        again.SaveTask(kept);
        QVERIFY(kept.Data == blob.Data);
    }

    void damagedDataShowsWhatCanBeRead()
    {
        // Three sets promised, the third cut off: two are shown.
        TBlob cut = Task({TSet{10, "1", "11", 0}, TSet{20, "11", "111", 1}, TSet{30, "111", "1111", 2}});
        // The missing bytes belong to the last set, so the two before it are still whole.
        cut.Data.resize(cut.Data.size() - 3);
        form->LoadTask(cut);
        QCOMPARE(form->NumSetsComboBox->currentText(), QStringLiteral("2"));
        QCOMPARE(form->SetComboBox->count(), 2);
        QCOMPARE(form->TextMemo->toPlainText(), QStringLiteral("Допишите единицу"));

        // An input length beyond the blob: no whole set, one new set instead.
        TBlob hostile = Task({TSet{10, "1", "11", 0}});
        // Block, text and its end, NumSets, CycleLimit, HeadPosition; then the high byte of InputLength.
        hostile.Data[8 + "Допишите единицу"_cp.size() + 1 + 4 + 4 + 4 + 3] = 0x7F;
        // The changed byte is at offset 8 + 16 + 1 + 4 + 4 + 4 + 3 = 44. It turns the input length
        // from 1 into 0x7F000001, a positive number, so a test for negative lengths alone would
        // let it through.
        form->LoadTask(hostile);
        QCOMPARE(form->NumSetsComboBox->currentText(), QStringLiteral("1"));
        // The damaged set had the limit 10; 5000 shows that it was replaced as a whole, not partly
        // read.
        QCOMPARE(form->CycleLimitEdit->text(), QStringLiteral("5000"));
        QCOMPARE(form->TextMemo->toPlainText(), QStringLiteral("Допишите единицу"));

        // A text without its end: the text up to the end of the blob.
        TBlobWriter writer;
        writer.Bytes(EmptyPictureBlock());
        writer.Bytes("Текст без конца"_cp);
        form->LoadTask(TBlob{writer.Data});
        QCOMPARE(form->TextMemo->toPlainText(), QStringLiteral("Текст без конца"));
        // The number of sets is missing too, and the editor still needs one set to show.
        QCOMPARE(form->SetComboBox->count(), 1);

        // A picture block larger than the blob: nothing can be read.
        form->LoadTask(TBlob{{0x40, 0, 0, 0, 1, 0, 0, 0, 0x30, 0, 0, 0}});
        // The text comes after the picture block, so without a believable block size its start is
        // unknown.
        QVERIFY(form->TextMemo->toPlainText().isEmpty());

        // A head stored beyond the input cells shows on the nearest one and is kept until the input is edited.
        form->LoadTask(Task({TSet{10, "111", "1", INT32_MIN}, TSet{10, "111", "1", INT32_MAX}, TSet{10, "", "", 7}}));
        // The nearest cell for a head far to the left is the first one.
        QCOMPARE(form->InputTapeFrame->Tape()->HeadPosition(), 0);
        form->SetComboBox->setCurrentIndex(1);
        // For a head far to the right it is the last of the three cells, position 2.
        QCOMPARE(form->InputTapeFrame->Tape()->HeadPosition(), 2);
        QCOMPARE(Cells(*form->InputTapeFrame->Tape()), QStringLiteral("111"));
        form->SetComboBox->setCurrentIndex(2);
        // An empty input has no cells to choose from, so the head shows at 0 although 7 is stored.
        QCOMPARE(form->InputTapeFrame->Tape()->HeadPosition(), 0);
        // Loading and switching sets are not edits, so the positions outside the tape come back
        // unchanged.
        TEx03Data data = Saved(*form);
        QCOMPARE(data.Sets[0].HeadPosition, INT32_MIN);
        QCOMPARE(data.Sets[1].HeadPosition, INT32_MAX);
        QCOMPARE(data.Sets[2].HeadPosition, 7);
        form->SetComboBox->setCurrentIndex(1);
        // The 0 replaces the symbol under the head at position 2. This is a real edit, so the
        // position shown takes the place of INT32_MAX in the set.
        TypeOnTape(form->InputTapeFrame, QStringLiteral("0"));
        data = Saved(*form);
        QVERIFY(data.Sets[1].Input == "110");
        QCOMPARE(data.Sets[1].HeadPosition, 2);
    }

private:
    // The form has no parent widget, so this pointer is its one owner; init fills it and cleanup
    // empties it around each test.
    std::unique_ptr<TEx03CForm> form;
};

// Supplies main with a QApplication. The moc file is included after it because a class with
// Q_OBJECT defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestEx03CForm)
#include "qtest_fEx03C.moc"

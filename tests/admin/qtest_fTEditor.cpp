// The test editor through its real widgets: the test list, the parameters,
// the variant buttons and the task strip with its drags and popup menu, the
// grading editor, and the main window's save and reload after it.

#include "admin/fTEditor.h"
#include "app/fMain.h"
#include "app/fModules.h"
#include "base/fDialogs.h"
#include "base/uClock.h"
#include "base/uErrors.h"
#include "base/uModules.h"
#include "tasks/choice/fEx01C.h"
#include "tasks/choice/fEx01T.h"
#include "tasks/common/fTaskMemo.h"
#include "testing/fTEEditor.h"
#include "testing/fTest.h"
#include "testing/uGrading.h"
#include "tests/app/appTestSupport.h"
#include "tests/support/qtKeys.h"
#include "tests/support/qtModal.h"
#include "turing/fEx03C.h"
#include "turing/uEx03Data.h"
#include "urm/fEx02C.h"
#include "urm/fEx02T.h"
#include "urm/fMNREditor.h"
#include "urm/uEx02Data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <functional>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

const double kToday = 45700; // 2025-02-12

// A multiple-choice task whose text tells it apart.
TDBExercise Named(const std::string& text)
{
    TEx01Data data;
    data.Text = text;
    data.Options = {"да", "нет"};
    return TDBExercise{1, WriteEx01Data(data)};
}

// The texts of a variant's tasks, "" for an empty slot.
QStringList Texts(const TDataBase& db, int test, int variant)
{
    QStringList texts;
    const auto& variants = db.Tests()[std::size_t(test)].Variants;
    if (std::size_t(variant) >= variants.size())
        return texts;
    for (const TDBExercise& slot : variants[std::size_t(variant)])
        texts << (slot.Empty() ? QString() : ToQString(ReadEx01Data(slot.Data).Text));
    return texts;
}

QPoint CellCentre(int cell)
{
    return QPoint(TStripGeometry::CellLeft(cell) + 20, TStripGeometry::CellTop(cell) + 20);
}

// The point of the gap before a cell of the first rows.
QPoint GapPoint(int gap)
{
    return QPoint(50 * (gap % 10) + 5, 50 * (gap / 10) + 30);
}

void Mouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// A drag on the strip from one point to another, with the state in between
// seen by `during` (the strip as drawn while the pointer is at `to`).
void Drag(TTEditorForm& form, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers,
          const std::function<void()>& during = {})
{
    Mouse(form.EImage, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(form.EImage, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, modifiers);
    Mouse(form.EImage, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
    if (during)
        during();
    Mouse(form.EImage, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

void ClickCell(TTEditorForm& form, int cell)
{
    Mouse(form.EImage, QEvent::MouseButtonPress, CellCentre(cell), Qt::LeftButton, Qt::LeftButton);
    Mouse(form.EImage, QEvent::MouseButtonRelease, CellCentre(cell), Qt::LeftButton, Qt::NoButton);
}

// Opens the strip's popup menu at a point and chooses an item of it.
void Popup(TTEditorForm& form, QPoint point, QAction* item)
{
    Mouse(form.EImage, QEvent::MouseButtonPress, point, Qt::RightButton, Qt::RightButton);
    QVERIFY(form.EIPopupMenu->isVisible());
    Mouse(form.EImage, QEvent::MouseButtonRelease, point, Qt::RightButton, Qt::NoButton);
    form.EIPopupMenu->hide();
    if (item)
        item->trigger();
}

// A number as the grading editor shows it, with the system's decimal separator.
QString Shown(double value)
{
    return QLocale().toString(value, 'f', 2);
}

// A task type for the strip alone: Edit gives a blob of EditSize bytes.
int gEdits = 0;
int gEditSize = 3;
class TProbeExercise final : public TExercise {
public:
    using TExercise::TExercise;
    bool Edit(std::int32_t, std::int32_t, const TBlob&, TBlob& NewData) override
    {
        ++gEdits;
        NewData.Data.assign(std::size_t(gEditSize), 7);
        return gEditSize > 0;
    }
    std::int32_t Solve(std::int32_t, const TBlob&, const TBlob&, TBlob&) override { return 0; }
    bool Check(const TBlob&, const TBlob&) override { return false; }
};

void RegisterProbe()
{
    RegisterExercise([](QWidget* owner) { return std::make_unique<TProbeExercise>(owner); }, 7, "Ex02Icon",
                     "Пробное задание"_cp);
}

// Opens task `number` in the testing window and answers it with `option`.
void AnswerTask(TTestForm* form, int number, int option)
{
    WhenModalOf<TEx01TForm>([option](TEx01TForm* task) {
        task->OptionButtons[std::size_t(option)]->click();
        task->AcceptButton->click();
    });
    QTest::mouseClick(form->TaskButtons[std::size_t(number - 1)], Qt::LeftButton);
}

// Opens task `number` and types `keys` into the URM task's editor, then accepts.
void AnswerUrmTask(TTestForm* form, int number, const QString& keys)
{
    WhenModalOf<TEx02TForm>([keys](TEx02TForm* task) {
        QTest::keyClicks(task->MNREditorFrame->CommandEdit, keys);
        task->AcceptButton->click();
        if (task->isVisible())
            task->SkipButton->click();
    });
    QTest::mouseClick(form->TaskButtons[std::size_t(number - 1)], Qt::LeftButton);
}

// One attempt at test 1, variant 1, answering the first tasks with the given
// options and, when `urmKeys` are given, the task after them by typing them.
QString TakeTest(TMainForm& form, const std::vector<int>& options, const QString& urmKeys = {})
{
    QString grade;
    WhenModalOf<TTestForm>([&](TTestForm* attempt) {
        for (std::size_t i = 0; i < options.size(); ++i)
            AnswerTask(attempt, int(i) + 1, options[i]);
        if (!urmKeys.isEmpty())
            AnswerUrmTask(attempt, int(options.size()) + 1, urmKeys);
        QTest::mouseClick(attempt->Button2, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return attempt->Button2->text() == QStringLiteral("Закрыть"); }, 10000));
        grade = attempt->GradeLabel ? attempt->GradeLabel->text() : QString();
        QTest::mouseClick(attempt->Button2, Qt::LeftButton);
    });
    QTest::mouseClick(form.StartButton, Qt::LeftButton);
    return grade;
}

} // namespace

class TestTEditor : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Clock::Freeze(kToday + 0.5, 1000);
        gEdits = 0;
        gEditSize = 3;
    }
    void cleanup()
    {
        Clock::Release();
        ReleaseRegistries();
    }
    void aTestBuiltFromNothingIsSavedAndGradedByItsFormat();
    void testListAddsRenamesCopiesAndDeletes();
    void parametersAndTheirTexts();
    void dragsMoveAndCopyWithTheirBars();
    void popupMenuAndVariantButtons();
    void cellsOfOtherTypesAndTheirHints();
    void gradingEditorReadsBothSeparators();
    void cancelAsksAndAFailedSaveKeepsTheOldFiles();
    void theEditorOpensOnlyBehindThePassword();
};

void TestTEditor::aTestBuiltFromNothingIsSavedAndGradedByItsFormat()
{
    TProgramFolder folder;
    folder.Write([&](TDataBase& db) {
        const TUID group = db.AddItem("ФМ-101"_cp, db.AddFaculty("Физико-математический"_cp));
        db.AddItem("Борисов Борис"_cp, group);
    });
    RegisterModules();
    TMainForm form;
    form.show();
    QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Готово"));
    QVERIFY(form.MITestsEditor->isEnabled());

    Dialogs::Script script;
    script.input(QStringLiteral("Итоговый тест"));
    bool closed = false;
    WhenModalOf<TTEditorForm>([&](TTEditorForm* editor) {
        QCOMPARE(editor->ListBox1->count(), 0);
        QVERIFY(!editor->Button2->isEnabled());
        QTest::mouseClick(editor->SpeedButton2, Qt::LeftButton);
        QCOMPARE(editor->ListBox1->count(), 1);
        QCOMPARE(editor->ComboBox1->currentText(), QStringLiteral("10:00"));
        QCOMPARE(editor->VariantButtons[0]->text(), QStringLiteral("1"));
        QCOMPARE(editor->VariantButtons[0]->palette().color(QPalette::ButtonText), QColor(255, 0, 255));
        QVERIFY(editor->VariantButtons[0]->isChecked());
        QCOMPARE(editor->VariantButtons[1]->text(), QString());
        QVERIFY(editor->Memo1->toPlainText().isEmpty());
        QCOMPARE(editor->CellCount(), 10);

        // A task of each type in each of two variants, through the types' own editors.
        const auto create = [&](int cell, std::size_t type, const std::string& text) {
            WhenModalOf<TTaskTypeForm>([type](TTaskTypeForm* ask) {
                QCOMPARE(ask->TypeButtons.size(), std::size_t(3));
                QVERIFY(ask->TypeButtons[0]->isChecked());
                ask->TypeButtons[type]->click();
                ask->OKButton->click();
            });
            if (type == 0)
                WhenModalOf<TEx01CForm>([text](TEx01CForm* task) {
                    task->LoadTask(Named(text).Data);
                    task->SaveButton->click();
                });
            else if (type == 1)
                WhenModalOf<TEx02CForm>([text](TEx02CForm* task) {
                    task->TextMemo->setPlainText(ToQString(text));
                    task->SaveButton->click();
                });
            else
                WhenModalOf<TEx03CForm>([text](TEx03CForm* task) {
                    task->TextMemo->setPlainText(ToQString(text));
                    task->SaveButton->click();
                });
            ClickCell(*editor, cell);
        };
        create(0, 0, "Первое"_cp);
        create(1, 1, "Обнулите R1."_cp);
        create(2, 2, "Остановитесь."_cp);
        QTest::mouseClick(editor->VariantButtons[1], Qt::LeftButton);
        QCOMPARE(editor->CurrentVariant, 1);
        create(0, 0, "Третье"_cp);
        create(1, 1, "Обнулите R1."_cp);
        create(2, 2, "Остановитесь."_cp);
        QCOMPARE(editor->VariantButtons[1]->palette().color(QPalette::ButtonText), QColor(0, 153, 0));

        WhenModalOf<TTEEditorForm>([](TTEEditorForm* grading) {
            grading->FormatEdit->setText(QStringLiteral("1,1"));
            grading->PriceEdits[0]->setText(QStringLiteral("1"));
            grading->PriceEdits[1]->setText(QStringLiteral("2,0"));
            grading->PriceEdits[2]->setText(QStringLiteral("1.00"));
            grading->SaveButton->click();
        });
        QTest::mouseClick(editor->Button2, Qt::LeftButton);
        QVERIFY(editor->Modified);
        QTest::mouseClick(editor->Button3, Qt::LeftButton);
        closed = true;
    });
    form.MITestsEditor->trigger();
    QVERIFY(closed);
    QVERIFY(script.asked().size() == 1);

    // What landed on disk, and the main window reloaded from it.
    const auto saved = folder.Read();
    QCOMPARE(saved->TestCount(), 1);
    const TDBTest& test = saved->Tests()[0];
    QCOMPARE(ToQString(test.Name), QStringLiteral("Итоговый тест"));
    QCOMPARE(test.Time, 600);
    for (std::size_t v = 0; v < 2; ++v) {
        const auto& tasks = test.Variants[v];
        QCOMPARE(tasks.size(), std::size_t(3));
        QCOMPARE(ToQString(ReadEx01Data(tasks[0].Data).Text), v == 0 ? QStringLiteral("Первое") : QStringLiteral("Третье"));
        QCOMPARE(tasks[1].TypeId, 2);
        QCOMPARE(ToQString(ReadEx02Data(tasks[1].Data).Text), QStringLiteral("Обнулите R1."));
        QCOMPARE(tasks[2].TypeId, 3);
        QCOMPARE(ToQString(ReadEx03Data(tasks[2].Data).Text), QStringLiteral("Остановитесь."));
    }
    QCOMPARE(test.EGFormat, std::string("1,1"));
    QCOMPARE(test.EPrices, (std::vector<double>{1, 2, 1}));
    QCOMPARE(form.TestComboBox->count(), 2);

    // The student road: prices and group decide the grade.
    QVERIFY(Choose(form.GroupComboBox, 1));
    QVERIFY(Choose(form.StudentComboBox, 1));
    QVERIFY(Choose(form.TestComboBox, 1));
    QVERIFY(Choose(form.VariantComboBox, 1));
    QVERIFY(form.StartButton->isEnabled());
    // The Turing task is left unopened, so finishing asks first.
    script.message(Dialogs::Button::Yes).message(Dialogs::Button::Yes);
    // Tasks 1 and 2 right: 3 of 4 gives 3.8 (the default prices would give 3.4).
    QCOMPARE(TakeTest(form, {0}, QStringLiteral("z1")), QStringLiteral("Ваша оценка:  4 (-,20)"));
    // Task 2 alone: 2 of 4 gives 2.6, but the group of task 1 is not satisfied.
    QVERIFY(Choose(form.VariantComboBox, 1));
    QCOMPARE(TakeTest(form, {1}, QStringLiteral("z1")), QStringLiteral("Ваша оценка:  2 (+,00)"));
    const auto logged = folder.Read();
    const auto& log = logged->Faculties()[0].Groups[0].Students[0].TestLog;
    QCOMPARE(log.size(), std::size_t(2));
    QCOMPARE(log[0].Grade, TestMark(logged->Tests()[0], {true, true, false}).Mark);
    QCOMPARE(log[1].Grade, 2.0);
    QCOMPARE(script.asked().size(), std::size_t(3));
    QCOMPARE(script.asked()[1].caption, QStringLiteral("Завершение тестирования..."));
}

void TestTEditor::testListAddsRenamesCopiesAndDeletes()
{
    RegisterModules();
    TDataBase db("/nonexistent/");
    const TUID first = AddTest(db, "Первый"_cp, 2, 3);
    db.SetGrading("1,1", {1, 1, 1}, first);
    AddTest(db, "Второй"_cp, 1, 1);
    AddTest(db, "Третий"_cp, 1, 1);
    TTEditorForm form(nullptr, db);
    form.show();
    QCOMPARE(form.ListBox1->currentRow(), 0);

    Dialogs::Script script;
    // A name already listed selects that test; an empty one or one the code page lacks is refused.
    script.input(QStringLiteral("Третий")).message(Dialogs::Button::Ok);
    script.input(QString()).message(Dialogs::Button::Ok);
    script.input(QStringLiteral("Тест ☺")).message(Dialogs::Button::Ok);
    QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
    QCOMPARE(form.ListBox1->currentRow(), 2);
    QCOMPARE(script.asked()[1].caption, QStringLiteral("Добавление нового теста"));
    QCOMPARE(script.asked()[1].text, QStringLiteral("Тест с таким названием уже существует"));
    QTest::keyClick(form.ListBox1, Qt::Key_Insert);
    QTest::keyClick(form.ListBox1, Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(script.asked()[3].text, QStringLiteral("Введено неправильное название для теста"));
    QCOMPARE(script.asked()[5].caption, QStringLiteral("Ошибка"));
    QCOMPARE(db.TestCount(), 3);
    QVERIFY(!form.Modified);
    QCOMPARE(script.pending(), std::size_t(0));

    // Copy: tasks, time and description, not the grading scheme.
    form.ListBox1->setCurrentRow(0);
    script.input(QStringLiteral("Первый (копия)"));
    QTest::mouseClick(form.SpeedButton3, Qt::LeftButton);
    QCOMPARE(script.asked().back().value, QStringLiteral("Первый (копия)"));
    QCOMPARE(form.ListBox1->count(), 4);
    QCOMPARE(form.ListBox1->currentRow(), 3);
    const TDBTest& copy = db.Tests()[3];
    QCOMPARE(copy.Variants.size(), std::size_t(2));
    QCOMPARE(copy.Variants[1].size(), std::size_t(3));
    QCOMPARE(copy.Description, db.Tests()[0].Description);
    QVERIFY(copy.EGFormat.empty() && copy.EPrices.empty());
    QVERIFY(form.Modified);

    // Rename with F2 to a listed name is accepted.
    script.input(QStringLiteral("Второй"));
    QTest::keyClick(form.ListBox1, Qt::Key_F2);
    QCOMPARE(form.ListBox1->item(3)->text(), QStringLiteral("Второй"));
    QCOMPARE(ToQString(db.Tests()[3].Name), QStringLiteral("Второй"));

    // Delete keeps the position, the last one selects the new last.
    form.ListBox1->setCurrentRow(1);
    script.message(Dialogs::Button::No).message(Dialogs::Button::Yes);
    QTest::keyClick(form.ListBox1, Qt::Key_Delete);
    QCOMPARE(db.TestCount(), 4);
    QTest::keyClick(form.ListBox1, Qt::Key_Minus, Qt::KeypadModifier);
    QCOMPARE(script.asked().back().text, QStringLiteral("Вы действительно хотите удалить тест \"Второй\"?"));
    QCOMPARE(script.asked().back().caption, QStringLiteral("Удаление теста"));
    QCOMPARE(db.TestCount(), 3);
    QCOMPARE(form.ListBox1->currentRow(), 1);
    QCOMPARE(form.ListBox1->currentItem()->text(), QStringLiteral("Третий"));
    form.ListBox1->setCurrentRow(2);
    script.message(Dialogs::Button::Yes).message(Dialogs::Button::Yes).message(Dialogs::Button::Yes);
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    QCOMPARE(form.ListBox1->currentRow(), 1);
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    QCOMPARE(db.TestCount(), 0);
    QVERIFY(!form.ListBox1->isEnabled() && !form.Button1->isEnabled() && !form.Memo1->isEnabled());
    QVERIFY(form.SpeedButton2->isEnabled());
    QVERIFY(!form.VariantButtons[0]->isVisible());
    QCOMPARE(form.CellCount(), 0);
    QCOMPARE(form.height(), 355);
}

void TestTEditor::parametersAndTheirTexts()
{
    TDataBase db("/nonexistent/");
    const TUID odd = AddTest(db, "Нестандартный"_cp, 1, 5);
    db.SetTestInfo("Старое описание"_cp, 660, odd);
    AddTest(db, "Обычный"_cp, 1, 4);
    TTEditorForm form(nullptr, db);
    form.show();

    // 11 minutes stand at the top of the list; a standard time removes them.
    QCOMPARE(form.ComboBox1->count(), 22);
    QCOMPARE(form.ComboBox1->itemText(0), QStringLiteral("11:00"));
    QCOMPARE(form.ComboBox1->currentIndex(), 0);
    QCOMPARE(form.CellCount(), 20);
    QCOMPARE(form.height(), 405);
    form.ListBox1->setCurrentRow(1);
    QCOMPARE(form.ComboBox1->count(), 21);
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("10:00"));
    QCOMPARE(form.CellCount(), 10);
    QCOMPARE(form.height(), 355);
    QVERIFY(!form.Modified);
    QVERIFY(Choose(form.ComboBox1, form.ComboBox1->findText(QStringLiteral("15:00"))));
    QCOMPARE(db.Tests()[1].Time, 900);
    QVERIFY(form.Modified);

    // The description: Enter makes no line break, a character the code page
    // lacks is refused, a pasted line break is stored as a space.
    form.ListBox1->setCurrentRow(0);
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Старое описание"));
    form.Memo1->setFocus();
    form.Memo1->moveCursor(QTextCursor::End);
    Type(form.Memo1, QStringLiteral("!☺"));
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    QCOMPARE(ToQString(db.Tests()[0].Description), QStringLiteral("Старое описание!"));
    form.Memo1->insertPlainText(QStringLiteral("\nвторая строка"));
    QCOMPARE(ToQString(db.Tests()[0].Description), QStringLiteral("Старое описание! вторая строка"));
    QCOMPARE(db.Tests()[0].Time, 660);

    // A test of 100 minutes or more, its own item chosen again, keeps its time.
    db.SetTestInfo("Долгий"_cp, 6000, odd);
    form.ListBox1->setCurrentRow(1);
    form.ListBox1->setCurrentRow(0);
    QCOMPARE(form.ComboBox1->itemText(0), QStringLiteral("100:00"));
    QVERIFY(Choose(form.ComboBox1, 1));
    QCOMPARE(db.Tests()[0].Time, 300);
    QVERIFY(Choose(form.ComboBox1, 0));
    QCOMPARE(db.Tests()[0].Time, 6000);
}

void TestTEditor::dragsMoveAndCopyWithTheirBars()
{
    RegisterModules();
    TDataBase db("/nonexistent/");
    const TUID test = db.AddTest("Т"_cp);
    for (int k = 0; k < 4; ++k)
        db.SetExercise(0, k, Named(std::string(1, char('A' + k))), test);
    TTEditorForm form(nullptr, db);
    form.show();
    const QColor bar = form.Renderer.Pictures[kBarAfter].toImage().pixelColor(4, 20);

    // Task 1 to the gap between C and D: the bar points left at that gap.
    QColor drawn;
    Drag(form, CellCentre(0), GapPoint(3), Qt::NoModifier, [&] {
        QVERIFY(form.Dragging);
        QCOMPARE(form.DropGap, 3);
        drawn = form.EImage->Bitmap.pixelColor(154, 30);
    });
    QCOMPARE(drawn, bar);
    QCOMPARE(Texts(db, 0, 0), (QStringList{"B", "C", "A", "D"}));
    QVERIFY(form.Modified);
    QVERIFY(!form.Dragging);

    // With Ctrl a copy of C goes before B; a gap left of the task draws the bar pointing right.
    Drag(form, CellCentre(1), GapPoint(0), Qt::ControlModifier, [&] {
        QCOMPARE(form.EImage->cursor().shape(), Qt::BitmapCursor);
        drawn = form.EImage->Bitmap.pixelColor(4, 30);
    });
    QCOMPARE(drawn, form.Renderer.Pictures[kBarBefore].toImage().pixelColor(0, 20));
    QCOMPARE(Texts(db, 0, 0), (QStringList{"C", "B", "C", "A", "D"}));
    QCOMPARE(form.CellCount(), 20);

    // Escape, a release outside the strip and a short move drop nothing.
    Mouse(form.EImage, QEvent::MouseButtonPress, CellCentre(0), Qt::LeftButton, Qt::LeftButton);
    Mouse(form.EImage, QEvent::MouseMove, GapPoint(4), Qt::NoButton, Qt::LeftButton);
    QVERIFY(form.Dragging);
    QTest::keyClick(form.EImage, Qt::Key_Escape);
    QVERIFY(!form.Dragging);
    QVERIFY(form.isVisible());
    Mouse(form.EImage, QEvent::MouseButtonRelease, GapPoint(4), Qt::LeftButton, Qt::NoButton);
    Drag(form, CellCentre(0), QPoint(-40, 30), Qt::NoModifier,
         [&] { QCOMPARE(form.EImage->cursor().shape(), Qt::ForbiddenCursor); });
    Drag(form, CellCentre(3), CellCentre(3) + QPoint(20, 20), Qt::NoModifier);
    QCOMPARE(Texts(db, 0, 0), (QStringList{"C", "B", "C", "A", "D"}));

    // An empty cell cannot be dragged; dropped below the last row, a task goes to its end.
    Drag(form, CellCentre(7), GapPoint(0), Qt::NoModifier);
    QCOMPARE(Texts(db, 0, 0), (QStringList{"C", "B", "C", "A", "D"}));
    Drag(form, CellCentre(0), QPoint(505, 105), Qt::NoModifier);
    QCOMPARE(form.CellCount(), 30);
    QCOMPARE(Texts(db, 0, 0).size(), 20);
    QCOMPARE(Texts(db, 0, 0).last(), QStringLiteral("C"));
}

void TestTEditor::popupMenuAndVariantButtons()
{
    RegisterModules();
    TDataBase db("/nonexistent/");
    const TUID test = db.AddTest("Т"_cp);
    for (int k = 0; k < 3; ++k) {
        db.SetExercise(0, k, Named(std::string(1, char('A' + k))), test);
        db.SetExercise(1, k, Named("2"), test);
        db.SetExercise(2, k, Named("3"), test);
    }
    TTEditorForm form(nullptr, db);
    form.show();
    Dialogs::Script script;

    // Open a gap at slot 2: the variant button turns red-violet.
    Popup(form, CellCentre(2), nullptr);
    QVERIFY(form.MIGap->isEnabled() && form.MIDelete->isEnabled() && form.MICut->isEnabled());
    QVERIFY(!form.MIPaste->isEnabled());
    QCOMPARE(form.HoverCell, 2);
    Popup(form, CellCentre(2), form.MIGap);
    QCOMPARE(Texts(db, 0, 0), (QStringList{"A", "B", "", "C"}));
    // The other variants grow a hole at the end with it.
    QCOMPARE(form.VariantButtons[0]->palette().color(QPalette::ButtonText), QColor(255, 0, 255));
    QCOMPARE(Texts(db, 0, 1), (QStringList{"2", "2", "2", ""}));
    QCOMPARE(form.VariantButtons[1]->palette().color(QPalette::ButtonText), QColor(255, 0, 255));

    // Cut A and paste it before B; paste it after the end; copy B and delete
    // the far A and the hole; paste B at the end.
    Popup(form, CellCentre(0), form.MICut);
    QCOMPARE(Texts(db, 0, 0), (QStringList{"B", "", "C"}));
    Popup(form, GapPoint(0), nullptr);
    QVERIFY(form.MIPaste->isEnabled() && form.MIGap->isEnabled() && !form.MIDelete->isEnabled());
    Popup(form, GapPoint(0), form.MIPaste);
    QCOMPARE(Texts(db, 0, 0), (QStringList{"A", "B", "", "C"}));
    Popup(form, CellCentre(7), form.MIPaste);
    QCOMPARE(Texts(db, 0, 0), (QStringList{"A", "B", "", "C", "", "", "", "A"}));
    Popup(form, CellCentre(1), form.MICopy);
    Popup(form, CellCentre(7), form.MIDelete);
    Popup(form, CellCentre(2), form.MIDelete);
    Popup(form, CellCentre(3), form.MIPaste);
    QCOMPARE(Texts(db, 0, 0), (QStringList{"A", "B", "C", "B"}));
    QCOMPARE(form.VariantButtons[0]->palette().color(QPalette::ButtonText), QColor(0, 153, 0));
    QVERIFY(script.asked().empty());

    // Variant 2 deleted: variant 3 moves to button 2.
    script.message(Dialogs::Button::Yes);
    Mouse(form.VariantButtons[1], QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
    QCOMPARE(script.asked().back().text,
             QStringLiteral("Вы действительно хотите удалить вариант 2 со всеми его заданиями?"));
    QCOMPARE(Texts(db, 0, 1), (QStringList{"3", "3", "3", ""}));
    QCOMPARE(form.VariantButtons[2]->text(), QString());

    // A full variant: every push is refused, a paste after the 60th cell too.
    for (int k = 0; k < 60; ++k)
        db.SetExercise(1, k, Named("П"_cp), test);
    QTest::mouseClick(form.VariantButtons[1], Qt::LeftButton);
    QCOMPARE(form.CellCount(), 60);
    QCOMPARE(form.height(), 605);
    script.message(Dialogs::Button::Ok).message(Dialogs::Button::Ok).message(Dialogs::Button::Ok);
    script.message(Dialogs::Button::Ok);
    Popup(form, CellCentre(0), form.MIGap);
    Popup(form, CellCentre(0), form.MIPaste);
    Popup(form, QPoint(505, 280), form.MIPaste);
    Drag(form, CellCentre(0), GapPoint(5), Qt::ControlModifier);
    const auto& asked = script.asked();
    QCOMPARE(asked[asked.size() - 4].caption, QStringLiteral("Раздвижение заданий"));
    QCOMPARE(asked[asked.size() - 3].text,
             QStringLiteral("Вставка невозможна, так как при раздвижении будет потеряно последнее задание"));
    QCOMPARE(asked[asked.size() - 2].text, QStringLiteral("Максимальное количество заданий в тесте равно 60.\r\n"
                                                          "Попробуйте вставить задание в другом месте"));
    QCOMPARE(asked.back().caption, QStringLiteral("Копирование задания"));
    QCOMPARE(Texts(db, 0, 1).count(QStringLiteral("П")), 60);
}

void TestTEditor::cellsOfOtherTypesAndTheirHints()
{
    RegisterModules();
    RegisterProbe();
    TDataBase db("/nonexistent/");
    const TUID test = db.AddTest("Т"_cp);
    db.SetExercise(0, 0, Named("A"), test);
    db.SetExercise(0, 2, TDBExercise{9, TBlob{{1, 2}}}, test); // a type nobody registered
    TTEditorForm form(nullptr, db);
    form.show();

    // A new task of the second type, chosen in the type dialog.
    WhenModalOf<TTaskTypeForm>([](TTaskTypeForm* ask) {
        QCOMPARE(ask->TypeButtons.size(), std::size_t(4));
        QCOMPARE(ask->TypeButtons[3]->text(), QStringLiteral("Пробное задание"));
        ask->TypeButtons[3]->click();
        ask->OKButton->click();
    });
    ClickCell(form, 1);
    QCOMPARE(gEdits, 1);
    QCOMPARE(db.Tests()[0].Variants[0][1].TypeId, 7);
    QVERIFY(db.Tests()[0].Complete);
    // Opened again it goes to its own type without asking; a cancelled edit changes nothing.
    gEditSize = 0;
    form.Modified = false;
    ClickCell(form, 1);
    QCOMPARE(gEdits, 2);
    QVERIFY(!form.Modified);

    // The hint names the type and the size while a slot is under the pointer.
    Mouse(form.EImage, QEvent::MouseMove, CellCentre(1), Qt::NoButton, Qt::NoButton);
    QCOMPARE(form.EImage->toolTip(), QStringLiteral("Тип задания: Пробное задание\r\nРазмер данных: 3 байта"));
    Mouse(form.EImage, QEvent::MouseMove, CellCentre(2), Qt::NoButton, Qt::NoButton);
    QCOMPARE(form.EImage->toolTip(), QStringLiteral("Размер данных: 2 байта"));
    Mouse(form.EImage, QEvent::MouseMove, CellCentre(5), Qt::NoButton, Qt::NoButton);
    QCOMPARE(form.EImage->toolTip(), QString());
    QCOMPARE(form.HoverCell, 5);
    QTRY_COMPARE(form.HoverCell, -1); // the pointer is not over the strip: the timer ends the highlight

    // The unregistered type is reported and nothing changes.
    Dialogs::Script script;
    script.message(Dialogs::Button::Ok);
    ClickCell(form, 2);
    QCOMPARE(script.asked().back().text,
             QStringLiteral("Ошибка базы данных или модуля тестового задания: тип задания не соответствует ни "
                            "одному из зарегистрированных классов заданий"));
    QCOMPARE(db.Tests()[0].Variants[0][2].TypeId, 9);
}

void TestTEditor::gradingEditorReadsBothSeparators()
{
    TDataBase db("/nonexistent/");
    const TUID test = AddTest(db, "Т"_cp, 1, 10);
    TTEEditorForm form(nullptr, db, 0);
    form.show();
    QCOMPARE(form.GroupCountLabel->text(), QStringLiteral("1"));
    QCOMPARE(form.RequiredLabel->text(), QStringLiteral("0"));
    QCOMPARE(form.TaskCountLabel->text(), QStringLiteral("10"));
    QCOMPARE(form.PriceEdits[0]->text(), Shown(0.80));
    QCOMPARE(form.PriceEdits[9]->text(), Shown(1.20));
    QCOMPARE(form.PriceEdits[7]->Label->text(), QStringLiteral("08:"));
    QCOMPARE(form.PriceSumLabel->text(), Shown(10.00));
    QCOMPARE(form.GradeLabel->text(), QStringLiteral("2 (+,00)"));
    QVERIFY(!form.SaveButton->isEnabled());

    form.FormatEdit->setText(QStringLiteral(" 2, 1..4 ; 1,5,6"));
    QCOMPARE(form.GroupCountLabel->text(), QStringLiteral("3"));
    QCOMPARE(form.RequiredLabel->text(), QStringLiteral("3"));
    QVERIFY(form.SaveButton->isEnabled());
    form.FormatEdit->setText(QStringLiteral("3,1,2"));
    QCOMPARE(form.GroupCountLabel->text(), QStringLiteral("Ошибка формата"));
    QCOMPARE(form.RequiredLabel->text(), QStringLiteral("-"));
    QCOMPARE(form.GradeLabel->text(), QStringLiteral("-"));

    Dialogs::Script script;
    script.message(Dialogs::Button::Ok).message(Dialogs::Button::Ok);
    form.SaveButton->click();
    QCOMPARE(script.asked().back().caption, QStringLiteral("Сохранение изменений"));
    form.FormatEdit->setText(QStringLiteral("2,1..4;1,5,6"));

    // Both separators; a field that is no number blocks saving; out of range is limited.
    form.PriceEdits[0]->setText(QStringLiteral("1,25"));
    form.PriceEdits[1]->setText(QStringLiteral("1.75"));
    form.PriceEdits[2]->setText(QStringLiteral("x"));
    QCOMPARE(form.PriceSumLabel->text(), QStringLiteral("Ошибка в одном из полей"));
    QCOMPARE(form.TickedSumLabel->text(), QStringLiteral("-"));
    form.SaveButton->click();
    QVERIFY(form.isVisible());
    form.PriceEdits[2]->setText(QStringLiteral("9"));
    emit form.PriceEdits[2]->editingFinished();
    QCOMPARE(form.PriceEdits[2]->text(), Shown(2.00));
    emit form.PriceEdits[0]->editingFinished();
    QCOMPARE(form.PriceEdits[0]->text(), Shown(1.25));

    // The preview: all ticked, then a failed group.
    form.AllButton->click();
    QCOMPARE(form.GradeLabel->text(), QStringLiteral("5 (+,00)"));
    form.TaskBoxes[0]->click();
    form.TaskBoxes[1]->click();
    form.TaskBoxes[2]->click();
    QCOMPARE(form.GradeLabel->text(), QStringLiteral("2 (+,00)"));
    form.ResetButton->click();
    QCOMPARE(form.TickedSumLabel->text(), Shown(0.00));

    form.SaveButton->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(form.Modified);
    const TDBTest& stored = db.Tests()[0];
    QCOMPARE(stored.EGFormat, std::string("2,1..4;1,5,6"));
    QCOMPARE(stored.EPrices.size(), std::size_t(10));
    QCOMPARE(stored.EPrices[0], RoundPrice(1.25));
    QCOMPARE(stored.EPrices[1], RoundPrice(1.75));
    QCOMPARE(stored.EPrices[2], 2.0);

    // Discarded changes leave the test alone and clear the flag.
    TTEEditorForm again(nullptr, db, 0);
    again.show();
    again.DefaultButton->click();
    script.message(Dialogs::Button::Cancel).message(Dialogs::Button::No);
    again.CancelButton->click();
    QVERIFY(again.isVisible());
    again.CancelButton->click();
    QVERIFY(!again.isVisible());
    QVERIFY(!again.Modified);
    QCOMPARE(db.Tests()[0].EPrices[2], 2.0);
    QCOMPARE(db.FindTest(test), 0);
}

void TestTEditor::cancelAsksAndAFailedSaveKeepsTheOldFiles()
{
    TProgramFolder folder;
    folder.Write([&](TDataBase& db) {
        const TUID test = AddTest(db, "Старый"_cp, 1, 5);
        db.SetGrading("", {1, 1, 1, 1, 1}, test);
    });
    RegisterModules();
    TMainForm form;
    form.show();
    QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Готово"));
    const QByteArray before = folder.Bytes(QStringLiteral("Tests.dat"));

    // "Отмена" after a change, "No": nothing is written and the change is gone.
    Dialogs::Script script;
    script.input(QStringLiteral("Новый")).message(Dialogs::Button::No);
    WhenModalOf<TTEditorForm>([](TTEditorForm* editor) {
        QTest::mouseClick(editor->SpeedButton2, Qt::LeftButton);
        QTest::mouseClick(editor->Button4, Qt::LeftButton);
    });
    form.MITestsEditor->trigger();
    QCOMPARE(script.asked().back().caption, QStringLiteral("Выход из редактора"));
    QCOMPARE(folder.Bytes(QStringLiteral("Tests.dat")), before);
    QCOMPARE(form.DataBase()->TestCount(), 1);

    // "Yes" saves as "Сохранить" would, and a sixth task empties the five prices.
    script.message(Dialogs::Button::Yes);
    WhenModalOf<TTEditorForm>([](TTEditorForm* editor) {
        Popup(*editor, CellCentre(0), editor->MICopy);
        Popup(*editor, GapPoint(5), editor->MIPaste);
        editor->close();
    });
    form.MITestsEditor->trigger();
    auto saved = folder.Read();
    QCOMPARE(saved->Tests()[0].Variants[0].size(), std::size_t(6));
    QVERIFY(saved->Tests()[0].EPrices.empty());

    // A save that fails is reported; the old files still load and the window shows them.
    const QByteArray good = folder.Bytes(QStringLiteral("Tests.dat"));
    script.message(Dialogs::Button::Ok);
    WhenModalOf<TTEditorForm>([&](TTEditorForm* editor) {
        // The disk refuses the first file the save writes.
        form.DataBase()->SaveStepHook = [](int) { throw ENerrikError("Ошибка записи файла Tests.dat"_cp); };
        Popup(*editor, CellCentre(0), editor->MIDelete);
        QTest::mouseClick(editor->Button3, Qt::LeftButton);
    });
    form.MITestsEditor->trigger();
    QCOMPARE(script.asked().back().caption, QStringLiteral("Nerrik"));
    QCOMPARE(script.asked().back().text, QStringLiteral("Ошибка записи файла Tests.dat"));
    QCOMPARE(folder.Bytes(QStringLiteral("Tests.dat")), good);
    saved = folder.Read();
    QCOMPARE(saved->Tests()[0].Variants[0].size(), std::size_t(6));
    QCOMPARE(form.DataBase()->Tests()[0].Variants[0].size(), std::size_t(6));
    QVERIFY(form.isEnabled());
    QCOMPARE(form.PanelText(1), QStringLiteral(" Готово"));
}

void TestTEditor::theEditorOpensOnlyBehindThePassword()
{
    TProgramFolder folder;
    folder.Write([](TDataBase& db) {
        AddTest(db, "Тест"_cp, 1, 1);
        db.ChangePassword({}, "учитель"_cp);
    });
    RegisterModules();
    TMainForm form;
    form.show();
    QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Готово"));

    // Cancelled at the prompt: no editor, no reload that would clear the chosen test.
    QVERIFY(Choose(form.TestComboBox, 1));
    QStringList shown;
    WhenModal([&](QWidget* prompt) {
        shown << prompt->objectName();
        prompt->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    });
    form.MITestsEditor->trigger();
    QCOMPARE(shown, QStringList{QStringLiteral("AccessForm")});
    QCOMPARE(form.TestComboBox->currentIndex(), 1);

    // The right password opens it; closed unchanged, nothing is asked and the window reloads.
    shown.clear();
    Dialogs::Script script;
    WhenModal([&](QWidget* prompt) {
        prompt->findChild<QLineEdit*>(QStringLiteral("PasswordEdit"))->setText(QStringLiteral("учитель"));
        WhenModal([&](QWidget* editor) {
            shown << editor->objectName();
            QTest::keyClick(editor, Qt::Key_Escape);
        });
        prompt->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    form.MITestsEditor->trigger();
    QCOMPARE(shown, QStringList{QStringLiteral("TEditorForm")});
    QVERIFY(script.asked().empty());
    QCOMPARE(form.TestComboBox->currentIndex(), 0);
    QCOMPARE(form.TestComboBox->count(), 2);
}

QTEST_MAIN(TestTEditor)

#include "qtest_fTEditor.moc"

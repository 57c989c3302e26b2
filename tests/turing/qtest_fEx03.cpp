// The Turing-machine task type through its TExercise interface, with the
// student's dialog driven as a student does: the program pasted into the
// table, accepted or left, and the answer checked.
#include "app/fModules.h"
#include "base/fDialogs.h"
#include "base/fIcons.h"
#include "base/qtText.h"
#include "base/uModules.h"
#include "base/uText.h"
#include "tests/support/qtModal.h"
#include "tests/tasks/pictureFiles.h"
#include "turing/fEx03.h"
#include "turing/fEx03T.h"
#include "turing/fMTGrid.h"
#include "turing/uEx03Data.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

using TSet = TEx03Data::TSet;

// Appends a 1 to a unary number, the head on its first 1.
constexpr std::string_view kAppend = "1Q1->1R1\r\naQ1->1E0\r\n";
// Halts at once.
constexpr std::string_view kHalt = "aQ1->aE0\r\n1Q1->1E0\r\n";

TBlob AppendTask(std::string text = "Допишите единицу к унарному числу"_cp, Bytes jpeg = {})
{
    TEx03Data data;
    data.Text = std::move(text);
    data.PictureBlock = WriteSinglePicture(jpeg);
    data.Sets = {TSet{100, "111", "1111", 0}, TSet{100, "", "1", 0}};
    return WriteEx03Data(data);
}

// Puts a program on the clipboard as the table copies it and pastes it through the table's menu.
void PasteProgram(TEx03TForm& form, std::string_view program)
{
    TMTTable table;
    table.Init();
    QVERIFY(table.FillTableFromText(program));
    QApplication::clipboard()->setText(ToQString(table.ClipboardText()));
    emit form.MTOperatorsFrame->PopupMenu->aboutToShow();
    QVERIFY(form.MTOperatorsFrame->N5->isEnabled());
    form.MTOperatorsFrame->N5->trigger();
}

struct Solved {
    std::int32_t Outcome = -1;
    TBlob Answer;
    QString Caption;
    bool AcceptEnabled = false;
    bool TableFocused = false;
};

Solved SolveWith(const TBlob& task, const TBlob& oldAnswer, std::function<void(TEx03TForm&)> act)
{
    Solved solved;
    QWidget owner;
    WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TEx03TForm*>(modal);
        QVERIFY(form);
        solved.Caption = form->windowTitle();
        solved.AcceptEnabled = form->AcceptButton->isEnabled();
        solved.TableFocused = form->focusWidget() == form->MTOperatorsFrame->StringGrid;
        act(*form);
    });
    TEx03 exercise(&owner);
    solved.Outcome = exercise.Solve(4, task, oldAnswer, solved.Answer);
    return solved;
}

} // namespace

class TestEx03 : public QObject {
    Q_OBJECT

private slots:
    void solveOutcomes_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("withProgram");
        QTest::addColumn<int>("outcome");
        // 0 "Пропустить задание", 1 Escape, 2 the close box, 3 "Принять решение".
        QTest::newRow("empty, skipped") << 0 << false << 0;
        QTest::newRow("empty, Escape") << 1 << false << 0;
        QTest::newRow("empty, closed") << 2 << false << 0;
        QTest::newRow("program, skipped") << 0 << true << 1;
        QTest::newRow("program, closed") << 2 << true << 1;
        QTest::newRow("program, accepted") << 3 << true << 2;
    }

    void solveOutcomes()
    {
        QFETCH(int, action);
        QFETCH(bool, withProgram);
        QFETCH(int, outcome);
        bool enabledByProgram = false;
        const Solved solved = SolveWith(AppendTask(), {}, [&](TEx03TForm& form) {
            if (withProgram) {
                PasteProgram(form, kAppend);
                enabledByProgram = form.AcceptButton->isEnabled();
            }
            switch (action) {
            case 0:
                form.SkipButton->click();
                break;
            case 1:
                QTest::keyClick(form.MTOperatorsFrame->StringGrid, Qt::Key_Escape);
                break;
            case 2:
                form.close();
                break;
            case 3:
                form.AcceptButton->click();
                break;
            }
        });
        QCOMPARE(solved.Caption, QStringLiteral("Задание №4"));
        QVERIFY(!solved.AcceptEnabled);
        QVERIFY(solved.TableFocused);
        QCOMPARE(enabledByProgram, withProgram);
        QCOMPARE(solved.Outcome, outcome);
        // The answer is the table's program text and its 0 byte, whatever the outcome.
        TMTTable table;
        table.Init();
        if (withProgram)
            table.FillTableFromText(kAppend);
        QVERIFY(solved.Answer.Data == ProgramAnswer(table.ProgramText()).Data);
        QCOMPARE(solved.Answer.Data.back(), std::uint8_t(0));
    }

    void acceptedAnswersAreCheckedRightAndWrong()
    {
        const TBlob task = AppendTask();
        TEx03 exercise(nullptr);
        const Solved right = SolveWith(task, {}, [](TEx03TForm& form) {
            PasteProgram(form, kAppend);
            form.AcceptButton->click();
        });
        QCOMPARE(right.Outcome, 2);
        QVERIFY(exercise.Check(task, right.Answer));

        // Reopened, the table holds the earlier answer; replaced by a wrong one, it fails.
        QString firstCell;
        const Solved wrong = SolveWith(task, right.Answer, [&](TEx03TForm& form) {
            firstCell = form.MTOperatorsFrame->CellText(1, 1);
            Dialogs::Script script;
            script.message(Dialogs::Button::Yes); // "Заменить текущую программу?"
            PasteProgram(form, kHalt);
            form.AcceptButton->click();
        });
        QVERIFY(!firstCell.isEmpty());
        QVERIFY(wrong.AcceptEnabled);
        QCOMPARE(wrong.Outcome, 2);
        QVERIFY(!exercise.Check(task, wrong.Answer));

        // An empty answer fails, and so does a task without sets.
        QVERIFY(!exercise.Check(task, ProgramAnswer("")));
        QVERIFY(!exercise.Check({}, right.Answer));
    }

    void layoutWithLongTextAndPicture()
    {
        QString longText;
        for (int i = 0; i < 12; ++i)
            longText += QStringLiteral("На ленте записано унарное число, головка стоит на первой единице. ");
        longText += QStringLiteral("\r\nДопишите единицу.");
        const TBlob task = AppendTask(*FromQString(longText), PlainJpeg(200, 60));
        TEx03TForm form(nullptr);
        form.LoadTask(task);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QCOMPARE(form.GroupBox1->title(), QStringLiteral(" Текст задания "));
        QCOMPARE(form.GroupBox1->width(), 514);
        QVERIFY(form.TaskLabel->font().bold());
        QVERIFY(form.TaskLabel->wordWrap());
        QCOMPARE(form.TaskLabel->x(), 11);
        QVERIFY(form.TaskLabel->y() >= 18);
        QCOMPARE(form.TaskLabel->width(), 514 - 22);
        QVERIFY(form.TaskLabel->text().endsWith(QStringLiteral("\nДопишите единицу.")));
        const int textHeight = form.TaskLabel->height();
        QVERIFY(textHeight >= form.TaskLabel->heightForWidth(492));
        QVERIFY(textHeight > 4 * form.TaskLabel->fontMetrics().height());

        QVERIFY(form.TaskImage);
        QCOMPARE(form.TaskImage->size(), QSize(202, 62));
        QCOMPARE(form.TaskImage->y(), form.TaskLabel->geometry().bottom() + 1 + 21);
        QCOMPARE(form.TaskImage->x(), (514 - 202) / 2);
        const QImage framed = form.TaskImage->pixmap().toImage();
        QCOMPARE(framed.pixelColor(0, 0), QColor(127, 157, 185));
        QVERIFY(qAbs(framed.pixelColor(100, 30).red() - 220) < 4);

        // The box holds both, the table follows it, the buttons follow the table, and the
        // dialog grows by as much as the box.
        QVERIFY(form.GroupBox1->rect().contains(form.TaskImage->geometry()));
        const int growth = form.GroupBox1->height() - 37;
        QCOMPARE(growth, form.TaskLabel->y() + textHeight + 21 + 62 + 11 - 37);
        QCOMPARE(form.size(), QSize(530, 385 + growth));
        QCOMPARE(form.MTOperatorsFrame->size(), QSize(514, 299));
        QCOMPARE(form.MTOperatorsFrame->GroupBox->title(), QStringLiteral(" Алфавит, состояния и программа МТ "));
        QCOMPARE(form.MTOperatorsFrame->y(), form.GroupBox1->geometry().bottom() + 1 + 4);
        QCOMPARE(form.SkipButton->y(), form.MTOperatorsFrame->geometry().bottom() + 1 + 8);
        QCOMPARE(form.AcceptButton->y(), form.SkipButton->y());
        QCOMPARE(form.AcceptButton->geometry().right(), 530 - 8 - 1);
        QCOMPARE(form.AcceptButton->geometry().bottom(), form.height() - 8 - 1);
        QVERIFY(form.SkipButton->geometry().right() < form.AcceptButton->x());
    }

    void layoutWithoutTextOrPicture()
    {
        TEx03TForm form(nullptr);
        form.LoadTask(AppendTask(""));
        QVERIFY(!form.TaskImage);
        QCOMPARE(form.size(), QSize(530, 385));
        QCOMPARE(form.MTOperatorsFrame->y(), form.GroupBox1->geometry().bottom() + 1 + 4);

        // One line of text: the dialog grows by the text's height less 8 (its top at 18).
        form.LoadTask(AppendTask("Допишите единицу"_cp));
        QCOMPARE(form.height(), 385 + form.TaskLabel->y() - 18 + form.TaskLabel->height() - 8);
        QVERIFY(form.TaskLabel->height() >= form.TaskLabel->fontMetrics().height());
        QVERIFY(!form.TaskImage);
    }

    void damagedTaskDataShowsWhatCanBeRead()
    {
        TEx03TForm form(nullptr);
        // A picture that does not decode is left out; the text is shown.
        form.LoadTask(AppendTask("Текст"_cp, {0xFF, 0xD8, 0xFF, 0xC0, 0, 4}));
        QVERIFY(!form.TaskImage);
        QCOMPARE(form.TaskLabel->text(), QStringLiteral("Текст"));

        // A text without its end, the sets missing.
        TBlobWriter writer;
        writer.Bytes(EmptyPictureBlock());
        writer.Bytes("Текст без конца"_cp);
        form.LoadTask(TBlob{writer.Data});
        QCOMPARE(form.TaskLabel->text(), QStringLiteral("Текст без конца"));

        // A picture size promising more than the blob holds: neither picture nor text.
        form.LoadTask(TBlob{{0x40, 0, 0, 0, 1, 0, 0, 0, 0x30, 0, 0, 0, 0xFF, 0xD8}});
        QVERIFY(!form.TaskImage);
        QVERIFY(form.TaskLabel->text().isEmpty());
        QCOMPARE(form.size(), QSize(530, 385));

        // An earlier answer that is no program leaves the table empty.
        form.RestoreAnswer(ProgramAnswer("не программа"_cp));
        QVERIFY(!form.MTOperatorsFrame->Table.HasProgram());
        QVERIFY(!form.AcceptButton->isEnabled());
    }

    void registeredAsTypeThree()
    {
        ReleaseRegistries();
        RegisterModules();
        const TExerciseInfo* info = FindExerciseInfo(3);
        QVERIFY(info);
        QCOMPARE(ToQString(info->Caption), QStringLiteral("Программа для Машины Тьюринга"));
        QCOMPARE(QString::fromStdString(info->IconResource), QStringLiteral("Ex03Icon"));
        // After the types before it, in the order of their numbers.
        QCOMPARE(ExerciseInfos().back().TypeId, 3);
        for (std::size_t i = 1; i < ExerciseInfos().size(); ++i)
            QVERIFY(ExerciseInfos()[i - 1].TypeId < ExerciseInfos()[i].TypeId);
        QWidget owner;
        const auto exercise = CreateExercise(3, &owner);
        QVERIFY(dynamic_cast<TEx03*>(exercise.get()));
        QCOMPARE(exercise->Owner, &owner);

        // The icon: red letters on white, the white drawn transparent.
        const QImage icon = ExerciseIcon(*info).toImage();
        QCOMPARE(icon.size(), QSize(14, 10));
        int red = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                if (c.alpha() != 0) {
                    QVERIFY(c.red() > 150 && c.green() < 60 && c.blue() < 60);
                    ++red;
                }
            }
        QVERIFY(red > 10);
        ReleaseRegistries();
    }
};

QTEST_MAIN(TestEx03)
#include "qtest_fEx03.moc"

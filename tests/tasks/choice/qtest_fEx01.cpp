// The multiple-choice task type through its TExercise interface, with the
// student's dialog driven as a student does.
#include "app/fModules.h"
#include "base/qtText.h"
#include "base/uModules.h"
#include "base/uText.h"
#include "tasks/choice/fEx01.h"
#include "tasks/choice/fEx01C.h"
#include "tasks/choice/fEx01T.h"
#include "tasks/choice/uEx01Data.h"
#include "tests/support/qtModal.h"
#include "tests/tasks/pictureFiles.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// Packs a task into the blob that the exercise reads. `right` counts options from 0, but a
// picture's number is 0 for the task text and n for the n-th option, so picture 2 belongs to
// OptionButtons[1].
TBlob Task(std::vector<std::string> options, std::uint8_t right, std::vector<TTaskPicture> pictures = {})
{
    TEx01Data data;
    data.Text = "Какая машина?"_cp;
    data.Options = std::move(options);
    data.RightOption = right;
    data.PictureBlock = WriteIndexedPictures(std::move(pictures));
    return WriteEx01Data(data);
}

TBlob ThreeOptions()
{
    return Task({"МНР"_cp, "Машина Тьюринга"_cp, "Машина Поста"_cp}, 1);
}

// Choice stays -2 when Solve gives no four-byte answer, which keeps that case apart from -1, an
// answer with nothing chosen. Outcome becomes 0 for nothing chosen, 1 for chosen but not accepted
// and 2 for accepted.
struct Solved {
    std::int32_t Outcome = -1;
    std::int32_t Choice = -2;
    QString Caption;
    bool AcceptEnabled = false;
};

// Solve with the student acting on the dialog as `act` says.
Solved SolveWith(const TBlob& task, const TBlob& oldAnswer, std::function<void(TEx01TForm&)> act,
                 std::int32_t taskNumber = 3)
{
    Solved solved;
    QWidget owner;
    // Armed before Solve because Solve blocks in the dialog's event loop. The callback runs inside
    // that loop, while the locals it captures by reference are still alive. Caption and button
    // state are taken before `act`, so they describe the dialog as it opened.
    WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TEx01TForm*>(modal);
        QVERIFY(form);
        solved.Caption = form->windowTitle();
        solved.AcceptEnabled = form->AcceptButton->isEnabled();
        act(*form);
    });
    TEx01 exercise(&owner);
    TBlob answer;
    solved.Outcome = exercise.Solve(taskNumber, task, oldAnswer, answer);
    if (answer.Size() == 4)
        solved.Choice = Ex01Choice(answer);
    return solved;
}

} // namespace

// QTest runs the private slots as tests, and a slot ending in _data supplies the rows for its
// namesake. Solving goes through SolveWith; the layout and damaged-data tests load a TEx01TForm
// directly.
class TestEx01 : public QObject {
    Q_OBJECT

private slots:
    void solveOutcomes_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("choice");
        // 0 skip, 1 choose the third and skip, 2 choose the third and accept,
        // 3 Escape, 4 choose by the label and close the window.
        QTest::newRow("skipped with nothing chosen") << 0 << 0 << -1;
        // Leaving without accepting still records the selection: the third option is index 2
        // either way, and only the outcome differs from the accepted row.
        QTest::newRow("skipped after choosing") << 1 << 1 << 2;
        QTest::newRow("accepted") << 2 << 2 << 2;
        QTest::newRow("Escape with nothing chosen") << 3 << 0 << -1;
        QTest::newRow("chosen by its text, window closed") << 4 << 1 << 2;
    }

    void solveOutcomes()
    {
        QFETCH(int, action);
        QFETCH(int, outcome);
        QFETCH(int, choice);
        const Solved solved = SolveWith(ThreeOptions(), {}, [action](TEx01TForm& form) {
            switch (action) {
            case 0:
                form.SkipButton->click();
                break;
            case 1:
                QTest::mouseClick(form.OptionButtons[2], Qt::LeftButton);
                form.SkipButton->click();
                break;
            case 2:
                QTest::mouseClick(form.OptionButtons[2], Qt::LeftButton);
                QVERIFY(form.AcceptButton->isEnabled());
                form.AcceptButton->click();
                break;
            case 3:
                QTest::keyClick(&form, Qt::Key_Escape);
                break;
            case 4:
                QTest::mouseClick(form.OptionLabels[2], Qt::LeftButton);
                QVERIFY(form.OptionButtons[2]->isChecked());
                QVERIFY(form.AcceptButton->isEnabled());
                form.close();
                break;
            }
        });
        QCOMPARE(solved.Caption, QStringLiteral("Задание №3"));
        QVERIFY(!solved.AcceptEnabled);
        QCOMPARE(solved.Outcome, outcome);
        QCOMPARE(solved.Choice, choice);
    }

    void reopenedTaskShowsTheEarlierChoice()
    {
        // Ex01Answer counts from 0, so 1 preselects the second button. Accept is then enabled from
        // the start, and accepting without a click returns the same choice.
        const Solved solved = SolveWith(ThreeOptions(), Ex01Answer(1), [](TEx01TForm& form) {
            QVERIFY(form.OptionButtons[1]->isChecked());
            form.AcceptButton->click();
        });
        QVERIFY(solved.AcceptEnabled);
        QCOMPARE(solved.Outcome, 2);
        QCOMPARE(solved.Choice, 1);

        // An answer naming no option of this task restores nothing.
        const Solved stale =
            SolveWith(ThreeOptions(), Ex01Answer(7), [](TEx01TForm& form) { form.SkipButton->click(); });
        QVERIFY(!stale.AcceptEnabled);
        QCOMPARE(stale.Outcome, 0);
    }

    void tenthOptionIsShownAndJudged()
    {
        std::vector<std::string> options;
        for (int i = 1; i <= 10; ++i)
            options.push_back("Вариант "_cp + std::to_string(i));
        // Index 9 is the tenth option and also the right answer; the captions count from 1, so its
        // text ends in 10.
        const TBlob task = Task(options, 9);
        QStringList shown;
        const Solved solved = SolveWith(task, {}, [&](TEx01TForm& form) {
            for (QLabel* label : form.OptionLabels)
                shown << label->text();
            QTest::mouseClick(form.OptionButtons[9], Qt::LeftButton);
            form.AcceptButton->click();
        });
        QCOMPARE(shown.size(), 10);
        QCOMPARE(shown.last(), QStringLiteral("Вариант 10"));
        // Check judges from the two blobs alone, so it needs no owner window. A wrong index,
        // nothing chosen (-1), an empty answer and an empty task must each give false.
        TEx01 exercise(nullptr);
        QVERIFY(exercise.Check(task, Ex01Answer(solved.Choice)));
        QVERIFY(!exercise.Check(task, Ex01Answer(8)));
        QVERIFY(!exercise.Check(task, Ex01Answer(-1)));
        QVERIFY(!exercise.Check(task, {}));
        QVERIFY(!exercise.Check({}, Ex01Answer(9)));
    }

    void layoutWithPictures()
    {
        // A picture for the task text, one beside a picture-only option, one under a text option.
        const TBlob task = Task({"Текст"_cp, "picture", "Ещё"_cp}, 0,
                                {{0, PlainJpeg(100, 40)}, {2, PlainJpeg(60, 30)}, {3, PlainJpeg(80, 20)}});
        // Used without Solve, so the form is not modal and the test can measure its widgets once
        // the window is exposed.
        TEx01TForm form(nullptr);
        form.LoadTask(task);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QCOMPARE(form.GroupBox1->title(), QStringLiteral(" Текст задания и варианты ответа "));
        QVERIFY(form.TaskLabel->font().bold());
        QCOMPARE(form.TaskLabel->text(), QStringLiteral("Какая машина?"));
        QVERIFY(form.TaskImage);
        QCOMPARE(form.TaskImage->size(), QSize(102, 42)); // framed: two pixels wider and higher
        // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row below
        // it and the remaining 2 is the gap. The checks below use the same form.
        QCOMPARE(form.TaskImage->y(), form.TaskLabel->geometry().bottom() + 1 + 2);
        QCOMPARE(form.TaskImage->x(), (form.GroupBox1->width() - 102) / 2);
        const QImage framed = form.TaskImage->pixmap().toImage();
        QCOMPARE(framed.pixelColor(0, 0), QColor(127, 157, 185));
        // JPEG is lossy, so the colour inside the picture gets a tolerance; the frame is not part
        // of the JPEG and must match exactly.
        QVERIFY(qAbs(framed.pixelColor(50, 20).red() - 220) < 4);

        QCOMPARE(form.OptionButtons[0]->y(), form.TaskImage->geometry().bottom() + 1 + 13);
        QCOMPARE(form.OptionLabels[0]->x(), 44);
        QCOMPARE(form.OptionLabels[0]->y(), form.OptionButtons[0]->y() + 2);
        QVERIFY(!form.OptionImages[0]);

        // The picture-only option: empty label, its picture beside the button, raised by 16.
        QVERIFY(form.OptionLabels[1]->text().isEmpty());
        QLabel* beside = form.OptionImages[1];
        QVERIFY(beside);
        QCOMPARE(beside->x(), 44);
        QCOMPARE(beside->y(), form.OptionLabels[1]->geometry().bottom() + 1 - 16 + 2);

        // The text option's picture is centred under its text.
        QLabel* under = form.OptionImages[2];
        QVERIFY(under);
        QCOMPARE(under->x(), (form.GroupBox1->width() - 82) / 2);
        QCOMPARE(under->y(), form.OptionLabels[2]->geometry().bottom() + 1 + 2);

        // Clicking a picture chooses its option.
        QTest::mouseClick(beside, Qt::LeftButton);
        QCOMPARE(form.Choice(), 1);
        QVERIFY(form.AcceptButton->isEnabled());

        // The window ends 43 below the running position, the box with it.
        const int y = under->geometry().bottom() + 1 - 2 + 13; // the picture sits 2 below its running position
        // The 80 x 20 picture is framed to 82 x 22. With its top at t, y is t + 22 - 2 + 13 = t +
        // 33, so the box ends at t + 37 and the window is t + 76 high.
        QCOMPARE(form.GroupBox1->geometry().bottom() + 1, y + 4);
        QCOMPARE(form.height(), y + 43);
        QVERIFY(form.AcceptButton->geometry().bottom() < form.height());
        QVERIFY(form.SkipButton->x() < form.AcceptButton->x());
    }

    void damagedTaskDataShowsWhatCanBeRead()
    {
        // A damaged picture of option 1 drops it and every later picture; the texts all show.
        TBlob task = Task({"a", "b"}, 0, {{0, PlainJpeg(20, 10)}, {1, {0xFF, 0xD8, 0xFF, 0xC0}}, {2, PlainJpeg(9, 9)}});
        TEx01TForm form(nullptr);
        form.LoadTask(task);
        // The task picture precedes the damaged one and survives. The last picture is dropped
        // because it follows the damage, so both option slots stay null.
        QVERIFY(form.TaskImage);
        QCOMPARE(form.OptionLabels.size(), std::size_t(2));
        QVERIFY(!form.OptionImages[0] && !form.OptionImages[1]);

        // Texts cut off in the middle: what is there is shown.
        task.Data.resize(task.Data.size() - 1);
        // Loading again into the same form replaces the earlier controls, so the count stays 2
        // instead of growing to 4. The byte cut from the end costs neither text.
        form.LoadTask(task);
        QCOMPARE(form.OptionLabels.size(), std::size_t(2));
        QCOMPARE(form.OptionLabels[1]->text(), QStringLiteral("b"));
        form.LoadTask(TBlob{{8, 0, 0, 0, 0, 0, 0}});
        // When no text can be read the form ends up empty, without the options of the previous
        // load.
        QVERIFY(form.OptionButtons.empty());
        QVERIFY(form.TaskLabel->text().isEmpty());
    }

    void editCancelledOrSaved()
    {
        const TBlob old = ThreeOptions();
        QWidget owner;
        QString caption;
        WhenModal([&](QWidget* modal) {
            caption = modal->windowTitle();
            qobject_cast<TEx01CForm*>(modal)->CancelButton->click();
        });
        TEx01 exercise(&owner);
        TBlob data;
        QVERIFY(!exercise.Edit(2, 5, old, data));
        QCOMPARE(caption, QStringLiteral("Редактирование: задание множественного выбора (В2-5)"));
        QVERIFY(data.Empty());

        // WhenModal answers a single window, so it is armed again for the second Edit.
        WhenModal([&](QWidget* modal) {
            auto* form = qobject_cast<TEx01CForm*>(modal);
            QTest::mouseClick(form->OptionButtons[2], Qt::LeftButton);
            form->SaveButton->click();
        });
        QVERIFY(exercise.Edit(1, 1, old, data));
        const TEx01Data saved = ReadEx01Data(data);
        // The old task had index 1 as the right option; the click on the third button moved it to
        // 2.
        QCOMPARE(int(saved.RightOption), 2);
        QCOMPARE(saved.Options.size(), std::size_t(3));
    }

    void registeredAsTypeOne()
    {
        // The registries outlive a single test. Emptying them first makes entry 0 come from this
        // RegisterModules call, and the release at the end clears its registrations again.
        ReleaseRegistries();
        RegisterModules();
        QVERIFY(!ExerciseInfos().empty());
        const TExerciseInfo& info = ExerciseInfos()[0];
        QCOMPARE(info.TypeId, 1);
        QCOMPARE(ToQString(info.Caption), QStringLiteral("Задание множественного выбора"));
        QCOMPARE(QString::fromStdString(info.IconResource), QStringLiteral("Ex01Icon"));
        QWidget owner;
        const auto exercise = CreateExercise(1, &owner);
        QVERIFY(dynamic_cast<TEx01*>(exercise.get()));
        QCOMPARE(exercise->Owner, &owner);
        ReleaseRegistries();
    }
};

// Supplies main with the application object that widgets need. The moc output is included below
// because a Q_OBJECT class defined in a .cpp needs its generated code in the same translation
// unit.
QTEST_MAIN(TestEx01)
#include "qtest_fEx01.moc"

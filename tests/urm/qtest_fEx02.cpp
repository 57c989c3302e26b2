// The URM task type through its TExercise interface: the editor saved and
// cancelled, the student's dialog left every way, the answer checked right
// and wrong, and the type's place in the registry.
#include "app/fModules.h"
#include "base/qtText.h"
#include "base/uErrors.h"
#include "base/uModules.h"
#include "base/uText.h"
#include "tasks/common/fTaskMemo.h"
#include "tests/support/qtKeys.h"
#include "tests/support/qtModal.h"
#include "urm/fEx02.h"
#include "urm/fEx02C.h"
#include "urm/fEx02T.h"
#include "urm/fMNREditor.h"
#include "urm/uEx02Data.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

using TSet = TEx02Data::TSet;

// R1 := R1 + R2 in 4 * R2 + 1 commands.
const std::string kAdd = "01: J(2,3,5)\r\n02: S(1)\r\n03: S(3)\r\n04: J(1,1,1)";

// The three sets are 2 + 3, 0 + 0 and 10 + 7, which kAdd solves in 13, 1 and 29 commands. The
// default limit of 5000 is far above all three, so a test that wants the limit to matter passes
// its own.
TBlob AddTask(std::int32_t cycleLimit = 5000)
{
    TEx02Data data;
    data.Text = "Сложите R1 и R2, сумму оставьте в R1."_cp;
    data.Sets = {TSet{cycleLimit, {2, 3}, {5}}, TSet{cycleLimit, {0, 0}, {0}}, TSet{cycleLimit, {10, 7}, {17}}};
    return WriteEx02Data(data);
}

// What one run of the student's dialog left behind. Outcome starts at -1, which is none of the
// expected results 0, 1 and 2, so a value never assigned can't pass for a real one.
struct Solved {
    std::int32_t Outcome = -1;
    TBlob Answer;
    QString Caption;
    QString Shown; ///< the program the editor started with
};

// Runs the student's dialog once and returns what came out of it. The handler has to be set before
// Solve, because Solve returns only after the dialog has closed; `act` therefore must end by
// closing the form. The handler captures locals by reference, which holds because it runs while
// Solve is still on the stack.
Solved SolveWith(const TBlob& task, const TBlob& oldAnswer, std::function<void(TEx02TForm&)> act)
{
    Solved solved;
    QWidget owner;
    WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TEx02TForm*>(modal);
        QVERIFY(form);
        solved.Caption = form->windowTitle();
        // Read before `act` touches the form, so it is the program loaded from the old answer and
        // not the edited one.
        solved.Shown = ToQString(form->MNREditorFrame->GetText());
        act(*form);
    });
    TEx02 exercise(&owner);
    solved.Outcome = exercise.Solve(4, task, oldAnswer, solved.Answer);
    return solved;
}

// Enters a program as a student would, one line at a time with Return after each, the last
// included. That final Return must add nothing to the answer, since the caller compares the result
// with kAdd exactly.
void TypeProgram(TEx02TForm& form, const QString& program)
{
    QLineEdit* edit = form.MNREditorFrame->CommandEdit;
    for (const QString& line : program.split(QLatin1Char('\n'))) {
        Type(edit, line);
        QTest::keyClick(edit, Qt::Key_Return);
    }
}

} // namespace

class TestEx02 : public QObject {
    Q_OBJECT

private slots:
    void editSavedAndCancelled()
    {
        QWidget owner;
        TEx02 exercise(&owner);
        QString caption;
        WhenModal([&](QWidget* modal) {
            auto* form = qobject_cast<TEx02CForm*>(modal);
            QVERIFY(form);
            caption = form->windowTitle();
            QCOMPARE(form->parentWidget(), &owner);
            form->SaveButton->click();
        });
        TBlob data;
        QVERIFY(exercise.Edit(2, 5, {}, data));
        QCOMPARE(caption, QStringLiteral("Редактирование: программа для МНР (В2-5)"));
        // An untouched new task: 8 bytes of empty picture block, the 0 byte that ends an empty
        // text, 12 bytes for three counts, and one set of 4 + 3 * 8 = 28 bytes. 8 + 1 + 12 + 28 =
        // 49.
        QCOMPARE(data.Size(), 49);

        // Changed and cancelled: false, nothing written.
        WhenModal([](QWidget* modal) {
            auto* form = qobject_cast<TEx02CForm*>(modal);
            // Index 4 means 5 sets, a real change from the 3 in AddTask, so cancelling has
            // something to throw away.
            form->SetsComboBox->setCurrentIndex(4);
            form->CancelButton->click();
        });
        TBlob cancelled;
        QVERIFY(!exercise.Edit(1, 1, AddTask(), cancelled));
        QVERIFY(cancelled.Empty());

        // The old data is shown and saved back byte for byte.
        WhenModal([](QWidget* modal) { qobject_cast<TEx02CForm*>(modal)->SaveButton->click(); });
        TBlob again;
        QVERIFY(exercise.Edit(1, 1, AddTask(), again));
        QVERIFY(again.Data == AddTask().Data);
    }

    void solveOutcomes_data()
    {
        // The expected outcome depends on both columns: leaving without accepting gives 0 when
        // there was no earlier answer and 1 when there was, and accepting gives 2. There is no row
        // for accepting an empty answer, because the button is disabled then.
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("withOldAnswer");
        QTest::addColumn<int>("outcome");
        // 0 skip, 1 Escape, 2 close the window, 3 accept.
        QTest::newRow("empty, skipped") << 0 << false << 0;
        QTest::newRow("empty, Escape") << 1 << false << 0;
        QTest::newRow("empty, closed") << 2 << false << 0;
        QTest::newRow("answered, skipped") << 0 << true << 1;
        QTest::newRow("answered, Escape") << 1 << true << 1;
        QTest::newRow("answered, closed") << 2 << true << 1;
        QTest::newRow("answered, accepted") << 3 << true << 2;
    }

    void solveOutcomes()
    {
        QFETCH(int, action);
        QFETCH(bool, withOldAnswer);
        QFETCH(int, outcome);
        const TBlob old = withOldAnswer ? ProgramAnswer(kAdd) : TBlob{};
        const Solved solved = SolveWith(AddTask(), old, [action](TEx02TForm& form) {
            switch (action) {
            case 0:
                form.SkipButton->click();
                break;
            case 1:
                // Sent to the command line, not to the form, so the key has to get from the
                // editor's edit line to the dialog.
                QTest::keyClick(form.MNREditorFrame->CommandEdit, Qt::Key_Escape);
                break;
            case 2:
                form.close();
                break;
            default:
                form.AcceptButton->click();
                break;
            }
        });
        QCOMPARE(solved.Caption, QStringLiteral("Задание №4"));
        QCOMPARE(solved.Shown, withOldAnswer ? ToQString(kAdd) : QString());
        QCOMPARE(solved.Outcome, outcome);
        // However the dialog closed, the answer is the editor's program and its 0 byte.
        QVERIFY(solved.Answer.Data == ProgramAnswer(withOldAnswer ? kAdd : std::string()).Data);
    }

    void answeredAcceptedAndChecked()
    {
        const Solved right = SolveWith(AddTask(), {}, [](TEx02TForm& form) {
            QVERIFY(!form.AcceptButton->isEnabled());
            // Spacing and letter case are uneven on purpose: the answer must come back in the
            // normal form of kAdd.
            TypeProgram(form, QStringLiteral("01: j(2,3,5)\n02:s(1)\n03: s( 3 )\n04:J(1,1,1)"));
            form.AcceptButton->click();
        });
        QCOMPARE(right.Outcome, 2);
        QCOMPARE(AnswerProgramText(right.Answer), kAdd);
        QWidget owner;
        TEx02 exercise(&owner);
        QVERIFY(exercise.Check(AddTask(), right.Answer));

        // Reopened, the student's program is there; a slip makes it wrong.
        const Solved wrong = SolveWith(AddTask(), right.Answer, [](TEx02TForm& form) {
            // Positions count from 0, so 2 is the third command, the one replaced below.
            form.MNREditorFrame->SelectPosition(2, 0);
            QLineEdit* edit = form.MNREditorFrame->CommandEdit;
            edit->selectAll();
            // R3 now stays 0, so with 2 and 3 the jump on R2 = R3 is never taken and the run goes
            // on to the limit. No Return follows, so accepting must take the line as it stands.
            Type(edit, QStringLiteral("03: S(1)"));
            form.AcceptButton->click();
        });
        QCOMPARE(wrong.Shown, ToQString(kAdd));
        QCOMPARE(wrong.Outcome, 2);
        QVERIFY(!exercise.Check(AddTask(), wrong.Answer));
        // An empty program leaves R1 as it was, which suits 0 + 0 but not 2 + 3: one failing set
        // is enough to make the answer wrong.
        QVERIFY(!exercise.Check(AddTask(), ProgramAnswer({})));
        QVERIFY(!exercise.Check({}, right.Answer));
    }

    void checkWithinTheCycleLimit()
    {
        QWidget owner;
        TEx02 exercise(&owner);
        // The set 10 + 7 takes 29 commands.
        QVERIFY(exercise.Check(AddTask(29), ProgramAnswer(kAdd)));
        // One command short of 29 fails, so the limit counts the last command in: a run of exactly
        // the limit still passes.
        QVERIFY(!exercise.Check(AddTask(28), ProgramAnswer(kAdd)));
        // An answer that never stops is cut at the limit and is wrong.
        QVERIFY(!exercise.Check(AddTask(1000000), ProgramAnswer("01: S(4)\r\n02: J(1,1,1)")));
        // A negative input in damaged data is raised for the testing window to report.
        TEx02Data damaged = ReadEx02Data(AddTask());
        damaged.Sets[1].Inputs[0] = -1;
        QVERIFY_THROWS_EXCEPTION(EMNRException, exercise.Check(WriteEx02Data(damaged), ProgramAnswer(kAdd)));
    }

    void registeredAsTypeTwo()
    {
        // The registries are shared by the whole process, so they are emptied before registering
        // and again at the end.
        ReleaseRegistries();
        RegisterModules();
        // Guards the two index accesses that follow; QVERIFY leaves the test when it fails.
        QVERIFY(ExerciseInfos().size() >= 2);
        QCOMPARE(ExerciseInfos()[0].TypeId, 1);
        const TExerciseInfo& info = ExerciseInfos()[1];
        QCOMPARE(info.TypeId, 2);
        QCOMPARE(ToQString(info.Caption), QStringLiteral("Программа для МНР"));
        QCOMPARE(QString::fromStdString(info.IconResource), QStringLiteral("Ex02Icon"));
        QWidget owner;
        const auto exercise = CreateExercise(2, &owner);
        QVERIFY(dynamic_cast<TEx02*>(exercise.get()));
        QCOMPARE(exercise->Owner, &owner);
        ReleaseRegistries();
    }
};

QTEST_MAIN(TestEx02)
#include "qtest_fEx02.moc"

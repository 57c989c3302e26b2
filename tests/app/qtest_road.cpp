// The student's whole road through the real windows: the main window's load
// and cascade, the testing window, the multiple-choice dialog, the check, the
// result and the log entry in the saved file.

#include "app/fMain.h"
#include "app/fModules.h"
#include "base/fDialogs.h"
#include "base/uClock.h"
#include "base/uModules.h"
#include "tasks/choice/fEx01T.h"
#include "testing/fTest.h"
#include "testing/uGrading.h"
#include "tests/app/appTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <functional>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

const double kToday = 45700; // 2025-02-12

// Runs `action` inside the event loop of the first modal window of type T.
template <typename T> void WhenModalOf(std::function<void(T*)> action)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (T* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start(10);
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

} // namespace

class TestRoad : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::Freeze(kToday + 0.5, 1000); }
    void cleanup()
    {
        Clock::Release();
        ReleaseRegistries();
    }
    void studentTakesATestToTheLoggedGrade();
};

void TestRoad::studentTakesATestToTheLoggedGrade()
{
    TProgramFolder folder;
    TUID student = 0;
    TUID test = 0;
    folder.Write([&](TDataBase& db) {
        const TUID group = db.AddItem("ФМ-101"_cp, db.AddFaculty("Физико-математический"_cp));
        db.AddItem("Андреев Андрей"_cp, group);
        student = db.AddItem("Борисов Борис"_cp, group);
        test = AddTest(db, "Машины Тьюринга"_cp, 1, 2);
    });
    RegisterModules();

    TMainForm form;
    form.show();
    QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Готово"));
    QCOMPARE(form.FacultyComboBox->currentIndex(), 1);
    QVERIFY(Choose(form.GroupComboBox, 1));
    QVERIFY(Choose(form.StudentComboBox, 2));
    QVERIFY(Choose(form.TestComboBox, 1));
    QCOMPARE(form.VariantComboBox->currentText(), QStringLiteral("Вариант 1"));
    QVERIFY(form.StartButton->isEnabled());

    Dialogs::Script script; // nothing may be asked on this road
    QString result;
    QString grade;
    bool mainHidden = false;
    WhenModalOf<TTestForm>([&](TTestForm* attempt) {
        mainHidden = !form.isVisible();
        AnswerTask(attempt, 1, 0); // the right option
        AnswerTask(attempt, 2, 1); // a wrong one
        QTest::mouseClick(attempt->Button2, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return attempt->Button2->text() == QStringLiteral("Закрыть"); }, 10000));
        result = attempt->ResultLabel->text();
        grade = attempt->GradeLabel ? attempt->GradeLabel->text() : QString();
        QTest::mouseClick(attempt->Button2, Qt::LeftButton);
    });
    QTest::mouseClick(form.StartButton, Qt::LeftButton);

    QVERIFY(mainHidden);
    QVERIFY(form.isVisible());
    QVERIFY(script.asked().empty());
    QVERIFY(result.startsWith(QStringLiteral("Из 2 заданий правильно решено всего 1 (50%)")));

    const auto saved = folder.Read();
    const TDBTest& stored = saved->Tests()[0];
    const TMark mark = TestMark(stored, {true, false});
    QCOMPARE(grade, QStringLiteral("Ваша оценка:  ") + ToQString(GradeText(mark)));
    const TDBStudent& borisov = saved->Faculties()[0].Groups[0].Students[1];
    QCOMPARE(borisov.UID, student);
    QCOMPARE(borisov.TestLog.size(), std::size_t(1));
    const TDBTestLog& entry = borisov.TestLog[0];
    QCOMPARE(entry.TestUID, test);
    QCOMPARE(entry.Variant, 1);
    QCOMPARE(entry.Grade, mark.Mark);
    QCOMPARE(entry.UsExercises.size(), std::size_t(1));
    QCOMPARE(entry.UsExercises[0].TaskNo, 2);

    // Back in the main window the statistics count the attempt.
    QCOMPARE(form.PanelText(1), QStringLiteral(" Готово"));
    QCOMPARE(form.AttemptsLabel->text(), QStringLiteral("1"));
}

QTEST_MAIN(TestRoad)

#include "qtest_road.moc"

/*
 * Drives the test-taking window through whole attempts and compares what it shows with what
 * reaches the log, the database folder and the journal. Every test gets a temporary folder, a
 * school, a frozen clock and scripted tasks whose dialogs are replaced by prepared answers. A
 * click on a task button takes the next answer from the queue; finishing, interrupting or running
 * out of time then leaves an entry that is read in memory and again through a second database
 * loaded from disk. Time moves only when a test advances the clock, while the window's real timer
 * still has to tick to notice it. Questions are answered by a script that must be filled before
 * the click that raises them.
 */
#include "testing/fTest.h"

#include "attemptSupport.h"
#include "base/fDialogs.h"
#include "base/qtText.h"
#include "base/uClock.h"
#include "testing/uJournal.h"

#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// Noon on 15.03.2023, as days with a fraction.
constexpr double kToday = 45000.5;
// Start of the tick count in milliseconds, which is separate from the wall clock above.
constexpr std::int64_t kTicks = 7'000'000;
// Test indexes of the school in memory.
constexpr std::int32_t kComputability = 0;
// Twelve tasks, enough for a second row of buttons.
constexpr std::int32_t kTuring = 1;
constexpr std::int32_t kUntimed = 2;

const QColor kGreen(0, 128, 0);
const QColor kFuchsia(255, 0, 255);

QColor CaptionColour(const QWidget* button)
{
    return button->palette().color(QPalette::ButtonText);
}

// The labels use the system's decimal sign, so the expected number must too: "1.9" becomes "1,9"
// where a comma is used.
QString Decimal(const char* text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

class TestTestForm : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The clock is frozen first so that nothing made below reads the real time. The folder has
        // to exist before the database that is opened on it, and the database before the school
        // put into it.
        Clock::Freeze(kToday, kTicks);
        RegisterScriptedTasks();
        folder = std::make_unique<TTempFolder>();
        ProgramDir = folder->Dir();
        db = std::make_unique<TDataBase>(folder->Dir());
        school = MakeSchool(*db);
        opened.clear();
        answers.clear();
        // Takes the place of a task's dialog: notes which task was opened with which earlier
        // answer, then hands over the next prepared one. Tests that need more inside the dialog
        // replace this function.
        TScriptedTasks::Solve = [this](std::int32_t number, const TBlob&, const TBlob& old) {
            opened.push_back({number, old});
            // A task opened without a prepared answer aborts the whole run, since there is no
            // result to return.
            if (answers.empty())
                qFatal("task %d opened without an answer", number);
            TScriptedTasks::TSolved solved = std::move(answers.front());
            answers.pop_front();
            return solved;
        };
    }

    // Reverse order of creation: the form refers to the database, and the database works in the
    // folder.
    void cleanup()
    {
        form.reset();
        db.reset();
        folder.reset();
        Clock::Release();
        ReleaseRegistries();
    }

    void wholeAttempt();
    void timeOutUnderAnOpenTaskDialog();
    void changingTheWallClockNeitherAddsNorRemovesTime();
    void finishingWithUnderFiveSecondsLeftAsksNothing();
    void interruptBeforeTheFirstTaskLeavesNoTrace();
    void interruptAfterTheFirstTask();
    void combinedTasks();
    void checksRunOffTheWindowThreadAndAThrowCountsAsUnsolved();
    void aTestWithoutTimeEndsAtTheFirstTick();
    void twoRowsOfButtonsAllAcceptedAsksNothing();
    void unknownTaskTypeLeavesTheAttemptRunning();
    void timeStripDrawing();
    void aFolderHeldByAnotherProgramIsShownAndTheEntryKept();

private:
    // What a task was opened with: its number, from 1, and the answer given to it before.
    struct Opened {
        std::int32_t number;
        TBlob old;
    };

    // Shows a new attempt in faculty 0, group 0; variant 0 means a combined one. A form from an
    // earlier call is replaced. A failed QVERIFY here leaves only this helper, so the test goes on
    // with the failure recorded.
    void Open(std::int32_t test, std::int32_t variant, std::int32_t student = 0)
    {
        form = std::make_unique<TTestForm>(nullptr, *db);
        form->StartAttempt(0, 0, variant, test, student);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    // Queues the answer before the click, because the click runs the whole dialog before it
    // returns. Outcome 2 is an accepted task, 1 a skipped one whose answer is kept, 0 one left
    // without an answer. Tasks count from 1, buttons from 0.
    void Answer(std::int32_t task, std::int32_t outcome, TBlob answer)
    {
        answers.push_back({outcome, std::move(answer)});
        QTest::mouseClick(form->TaskButtons.at(std::size_t(task - 1)), Qt::LeftButton);
    }

    // Gives null for an empty log. The pointer leads into the given database, so that database
    // must outlive it and its log must not change meanwhile.
    const TDBTestLog* LastEntry(TDataBase& base) const
    {
        const TDBStudent& student = StudentOf(base, school.Student);
        return student.TestLog.empty() ? nullptr : &student.TestLog.back();
    }

    // Loads the folder into a second database, so the tests see what was really written and not
    // what is in memory.
    std::unique_ptr<TDataBase> Saved() const
    {
        auto saved = std::make_unique<TDataBase>(folder->Dir());
        saved->Load();
        return saved;
    }

    std::unique_ptr<TTempFolder> folder;
    std::unique_ptr<TDataBase> db;
    std::unique_ptr<TTestForm> form;
    TSchool school;
    std::vector<Opened> opened;
    // Taken from the front in the order the tasks are opened.
    std::deque<TScriptedTasks::TSolved> answers;
};

void TestTestForm::wholeAttempt()
{
    Open(kComputability, 1);
    QCOMPARE(form->windowTitle(), QStringLiteral("Nerrik - тестирование"));
    QVERIFY(!form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(form->GroupBox1->title(), QStringLiteral(" Информация "));
    QCOMPARE(form->GroupBox2->title(), QStringLiteral(" Задания теста "));
    QCOMPARE(form->StudentValue->text(), QStringLiteral("Иванов Иван  (группа ФМ-11)"));
    QCOMPARE(form->TestValue->text(), QStringLiteral("Вычислимость"));
    QCOMPARE(form->VariantValue->text(), QStringLiteral("-"));
    QCOMPARE(form->TimeValue->text(), QStringLiteral("10:00"));
    QCOMPARE(form->SolvedValue->text(), QStringLiteral("0"));
    QCOMPARE(form->LeftValue->text(), QStringLiteral("5"));
    QCOMPARE(form->TimeImage->toolTip(),
             QStringLiteral("Красная полоска показывает истекающее время, зеленая - решенные задания"));
    QCOMPARE(form->Button1->text(), QStringLiteral("Прервать"));
    QCOMPARE(form->Button2->text(), QStringLiteral("Завершить"));
    QVERIFY(!form->Button2->isEnabled());
    QCOMPARE(int(form->TaskButtons.size()), 5);
    QCOMPARE(form->TaskButtons[1]->text(), QStringLiteral("2"));
    // Buttons are 40 wide and 45 apart, starting at x = 10, so the second stands at 55.
    QCOMPARE(form->TaskButtons[1]->geometry(), QRect(55, 16, 40, 40));
    QVERIFY(form->TaskButtons[1]->font().bold());
    // The colour of an untouched button, kept to compare with a task that was opened and left.
    const QColor plain = CaptionColour(form->TaskButtons[4]);

    // The clock starts with the first task, not with the window.
    Clock::Advance(20'000);
    // Real time for the window's timer to tick; 20 seconds have passed on the frozen clock, yet
    // the full 10:00 must remain.
    QTest::qWait(120);
    QCOMPARE(form->TimeValue->text(), QStringLiteral("10:00"));

    Dialogs::Script script;
    Answer(1, 2, Bytes({Right(1, 1)}));
    QCOMPARE(form->VariantValue->text(), QStringLiteral("1"));
    QVERIFY(form->Button2->isEnabled());
    QCOMPARE(form->SolvedValue->text(), QStringLiteral("1"));
    QCOMPARE(form->LeftValue->text(), QStringLiteral("4"));
    QCOMPARE(CaptionColour(form->TaskButtons[0]), kGreen);
    // The journal exists from the first task on, while the attempt is still running.
    QVERIFY(JournalExists(folder->Dir()));

    QTest::mouseClick(form->TaskButtons[0], Qt::LeftButton); // an accepted task stays closed
    QCOMPARE(int(opened.size()), 1);

    Answer(2, 1, Bytes({99}));
    QCOMPARE(CaptionColour(form->TaskButtons[1]), kFuchsia);
    Answer(3, 0, Bytes({}));
    QCOMPARE(CaptionColour(form->TaskButtons[2]), plain);
    Answer(2, 1, Bytes({98}));
    QCOMPARE(opened.back().number, 2);
    QCOMPARE(opened.back().old.Data, Bytes({99}).Data); // the skipped task shows its earlier answer
    // A right answer, but skipped: it does not raise the solved count below, yet it counts in the
    // final result, which makes tasks 1 and 4 the two right ones.
    Answer(4, 1, Bytes({Right(1, 4)}));
    QCOMPARE(form->SolvedValue->text(), QStringLiteral("1"));

    Clock::Advance(65'000);
    // 600 - 65 = 535 seconds, that is 08:55. The 20 seconds before the first task are not taken
    // off.
    QTRY_COMPARE(form->TimeValue->text(), QStringLiteral("08:55"));
    QCOMPARE(form->TimeImage->Strip().TimeMark, form->Attempt()->TimeStrip().TimeMark);

    script.message(Dialogs::Button::Yes);
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QCOMPARE(int(script.asked().size()), 1);
    QCOMPARE(script.asked()[0].caption, QStringLiteral("Завершение тестирования..."));
    QCOMPARE(script.asked()[0].text,
             QStringLiteral("У вас еще осталось время, чтобы доделать оставшиеся и пропущенные\r\nзадания! В случае "
                            "немедленного завершения тестирования они могут\r\nоказаться выполненными "
                            "неверно!\r\n\r\nВы действительно хотите завершить тестирование?"));
    QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(script.asked()[0].buttons, Dialogs::Buttons::YesNo);

    QCOMPARE(form->GroupBox2->title(), QStringLiteral(" Результаты тестирования "));
    QVERIFY(form->ResultLabel->isVisible());
    QCOMPARE(form->ResultLabel->text(), QStringLiteral("Из 5 заданий правильно решено всего 2 (40%)\n"
                                                       "Суммарный бал за все задания теста: ") +
                                            Decimal("1.9") + QStringLiteral("\n"));
    QVERIFY(form->GradeLabel && form->GradeLabel->isVisible());
    QCOMPARE(form->GradeLabel->text(), QStringLiteral("Ваша оценка:  2 (+,02)"));
    QCOMPARE(form->GradeLabel->font().pointSize(), 10);
    // One row of buttons leaves too little room: the box grows so that the
    // grade stands below the result's two lines, inside the frame.
    const QFontMetrics metrics = form->ResultLabel->fontMetrics();
    QVERIFY(form->ResultLabel->y() >= form->GroupBox2->contentsRect().top());
    QVERIFY(form->GradeLabel->y() >= form->ResultLabel->y() + 2 * metrics.lineSpacing());
    QVERIFY(form->GradeLabel->geometry().bottom() < form->GroupBox2->height());
    QVERIFY(!form->WaitLabel->isVisible() && !form->ProgressBar->isVisible());
    QCOMPARE(form->ProgressBar->value(), 100);
    QVERIFY(!form->TimeImage->isVisible() && !form->Button1->isVisible());
    QCOMPARE(form->Button2->text(), QStringLiteral("Закрыть"));
    QVERIFY(form->Button2->isDefault() && form->Button2->isEnabled());

    // The log entry in memory and in the saved file; the journal has served.
    const auto saved = Saved();
    // The same checks run on the entry in memory and on the one read back from disk.
    for (const TDBTestLog* entry : {LastEntry(*db), LastEntry(*saved)}) {
        QVERIFY(entry);
        QCOMPARE(entry->TestUID, school.Computability);
        QCOMPARE(entry->Variant, 1);
        QCOMPARE(entry->Duration, 65);
        // The attempt starts with the first task, 20 seconds after the window opened; 86,400,000
        // milliseconds make a day.
        QCOMPARE(DateTimeToSeconds(entry->StartTime), DateTimeToSeconds(kToday + 20'000 / 86'400'000.0));
        // Compared with a tolerance because one of the two entries went through the file. The
        // window shows this grade as 2 (+,02).
        QVERIFY(qAbs(entry->Grade - 2.024) < 1e-4);
        // Tasks 2 and 3 were answered wrongly or not at all; task 5 was never opened and still
        // counts as unsolved.
        QCOMPARE(int(entry->UsExercises.size()), 3);
        QCOMPARE(entry->UsExercises[0].TaskNo, 2);
        QCOMPARE(entry->UsExercises[1].TaskNo, 3);
        QCOMPARE(entry->UsExercises[2].TaskNo, 5);
        QCOMPARE(entry->UsExercises[2].VariantNo, 1);
    }
    // Once the entry is saved, the journal must be gone, or the next load would find an attempt to
    // recover.
    QVERIFY(!JournalExists(folder->Dir()));

    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), int(QDialog::Accepted));
}

void TestTestForm::timeOutUnderAnOpenTaskDialog()
{
    Open(kComputability, 2);
    Dialogs::Script script;
    bool finishedUnderTheDialog = true;
    QString timeUnderTheDialog;
    // Runs while the task's dialog is open: one second more than the ten minutes passes, and the
    // timer gets time to notice it.
    TScriptedTasks::Solve = [&](std::int32_t, const TBlob&, const TBlob&) {
        Clock::Advance(601'000);
        QTest::qWait(200); // the dialog's loop lets the timer tick
        // Recorded here and checked after the click, because a failed check inside the lambda
        // could not leave the test.
        finishedUnderTheDialog = form->Finished() || !script.asked().empty();
        timeUnderTheDialog = form->TimeValue->text();
        return TScriptedTasks::TSolved{2, Bytes({Right(2, 1)})};
    };
    // The message about the time comes only after the dialog has closed, but still within the
    // click, so its answer must be ready now.
    script.message(Dialogs::Button::Ok);
    QTest::mouseClick(form->TaskButtons[0], Qt::LeftButton);

    QVERIFY(!finishedUnderTheDialog);
    QCOMPARE(timeUnderTheDialog, QStringLiteral("00:00"));
    QCOMPARE(int(script.asked().size()), 1);
    QCOMPARE(script.asked()[0].caption, QStringLiteral("Тестирование окончено"));
    QCOMPARE(script.asked()[0].text, QStringLiteral("Время, отведенное на выполнение теста, вышло"));
    QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Information);
    QVERIFY(form->Finished());
    // The answer brought back by the dialog counts, although the time ran out while it was open.
    QVERIFY(form->ResultLabel->text().startsWith(QStringLiteral("Из 5 заданий правильно решено всего 1 (20%)")));
    QCOMPARE(form->Button2->text(), QStringLiteral("Закрыть"));
    QVERIFY(form->Button2->isEnabled());
    const TDBTestLog* entry = LastEntry(*db);
    QVERIFY(entry);
    // Limited to the allowed 600 seconds, although 601 had passed.
    QCOMPARE(entry->Duration, 600);
    QCOMPARE(int(entry->UsExercises.size()), 4);
    QCOMPARE(entry->UsExercises[0].VariantNo, 2);
}

void TestTestForm::changingTheWallClockNeitherAddsNorRemovesTime()
{
    Open(kComputability, 1);
    // Opening a task starts the countdown; until then the time would stand at 10:00 and the test
    // would show nothing.
    Answer(1, 0, Bytes({}));
    Clock::Advance(10'000);
    QTRY_COMPARE(form->TimeValue->text(), QStringLiteral("09:50"));
    // Moves the date by a day and leaves the ticks alone. The remaining time has to follow the
    // ticks only.
    Clock::Freeze(Clock::Now() + 1, Clock::Ticks()); // a day forward
    QTest::qWait(150);
    QCOMPARE(form->TimeValue->text(), QStringLiteral("09:50"));
    Clock::Freeze(Clock::Now() - 2, Clock::Ticks()); // a day back from where it was
    QTest::qWait(150);
    QCOMPARE(form->TimeValue->text(), QStringLiteral("09:50"));
    // The ticks still count after both changes: one more second takes one second off.
    Clock::Advance(1'000);
    QTRY_COMPARE(form->TimeValue->text(), QStringLiteral("09:49"));
}

void TestTestForm::finishingWithUnderFiveSecondsLeftAsksNothing()
{
    Open(kComputability, 1);
    Answer(1, 0, Bytes({}));
    // Leaves 4.999 seconds of the 600, just under the limit for asking.
    Clock::Advance(595'001);
    Dialogs::Script script; // any question would abort the test
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QVERIFY(form->Finished());
    QVERIFY(form->ResultLabel->text().startsWith(QStringLiteral("Из 5 заданий правильно решено всего 0 (0%)")));
    // Started seconds count in full: 595.001 becomes 596.
    QCOMPARE(LastEntry(*db)->Duration, 596);
}

void TestTestForm::interruptBeforeTheFirstTaskLeavesNoTrace()
{
    Open(kComputability, 1);
    // Taken after the window has opened, so the comparison covers both opening and interrupting
    // the attempt.
    const std::string before = FileBytes(folder->Dir() + kStudentsFile);
    Dialogs::Script script; // any question would abort the test
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QVERIFY(!LastEntry(*db));
    QCOMPARE(FileBytes(folder->Dir() + kStudentsFile), before);
    QVERIFY(!JournalExists(folder->Dir()));
}

void TestTestForm::interruptAfterTheFirstTask()
{
    db->SetOptions(false, false, false, true, false, true, false);
    Open(kComputability, 3);
    Dialogs::Script script;
    Answer(1, 2, Bytes({Right(3, 1)}));
    // These options hide the variant's number, so a question mark stands in its place even after
    // the first task.
    QCOMPARE(form->VariantValue->text(), QStringLiteral("?"));
    Clock::Advance(30'000);

    // After No the attempt must go on: the window stays and nothing is logged, which the checks
    // below confirm before Yes is tried.
    script.message(Dialogs::Button::No);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QVERIFY(form->isVisible());
    QCOMPARE(script.asked()[0].caption, QStringLiteral("Прерывание тестирования..."));
    QCOMPARE(script.asked()[0].text,
             QStringLiteral("В случае прерываниятестирования результаты выполнения\r\nтекущего теста сохранены не "
                            "будут! В журнал учета будет\r\nзанесена отметка о прерванном тестировании\r\n\r\nВы "
                            "действительно хотите прервать тестирование?"));
    QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(script.asked()[0].buttons, Dialogs::Buttons::YesNo);
    // A running attempt refuses to close.
    form->close();
    // Escape goes through the dialog's reject and not through close, so both ways out are tried.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    QVERIFY(form->isVisible());
    QVERIFY(!LastEntry(*db));

    script.message(Dialogs::Button::Yes);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    const auto saved = Saved();
    const TDBTestLog* entry = LastEntry(*saved);
    QVERIFY(entry);
    // An interrupted attempt keeps its variant and duration but gets grade 0 and no list of tasks,
    // even though task 1 was solved.
    QCOMPARE(entry->Grade, 0.0);
    QCOMPARE(entry->Variant, 3);
    QCOMPARE(entry->Duration, 30);
    QVERIFY(entry->UsExercises.empty());
    const TDBStudent& student = StudentOf(*saved, school.Student);
    QCOMPARE(int(student.Restricted.size()), 1);
    // The bit's position is the variant's number itself. Only variant 3, the one seen, is barred
    // to this student.
    QVERIFY(student.Restricted[0].Forbidden.test(3));
    QCOMPARE(int(student.Restricted[0].Forbidden.count()), 1);
    QVERIFY(!JournalExists(folder->Dir()));
}

void TestTestForm::combinedTasks()
{
    db->SetOptions(false, false, true, true, false, false, false);
    // Fixes the sequence of std::rand, so variants drawn with it are the same in each run.
    std::srand(3);
    Open(kComputability, 0);
    Dialogs::Script script;
    // The first byte of a task's data is its right answer, whichever variant the task was drawn
    // from. Tasks 1 to 3 return it; tasks 4 and 5 return 0, which is wrong.
    TScriptedTasks::Solve = [](std::int32_t number, const TBlob& data, const TBlob&) {
        return TScriptedTasks::TSolved{2, number <= 3 ? Bytes({data.Data[0]}) : Bytes({0})};
    };
    // Walks over a copy of the list, so the loop does not depend on the form leaving its own list
    // unchanged during a click.
    for (TEButton* button : std::vector<TEButton*>(form->TaskButtons))
        QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(form->VariantValue->text(), QStringLiteral("Комбинация"));
    QTest::mouseClick(form->Button2, Qt::LeftButton); // every task accepted: no question
    QVERIFY(script.asked().empty());

    const TDBTestLog* entry = LastEntry(*db);
    QVERIFY(entry);
    QCOMPARE(entry->Variant, 0);
    QCOMPARE(int(entry->UsExercises.size()), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(entry->UsExercises[std::size_t(i)].TaskNo, 4 + i);
        // SourceVariants counts tasks and variants from 0, the log from 1. For task 4 the element
        // is [3], and a 0 there is logged as variant 1.
        QCOMPARE(entry->UsExercises[std::size_t(i)].VariantNo, form->Attempt()->SourceVariants[std::size_t(3 + i)] + 1);
    }
    // A combined attempt has no single variant to bar.
    QVERIFY(StudentOf(*db, school.Student).Restricted.empty());
}

void TestTestForm::checksRunOffTheWindowThreadAndAThrowCountsAsUnsolved()
{
    // Indexes from 0: variant 1, task 2. Its data makes the check throw.
    db->SetExercise(0, 1, TDBExercise{1, Bytes({kDamaged})}, school.Computability);
    Open(kComputability, 1);
    Dialogs::Script script;
    Answer(1, 2, Bytes({Right(1, 1)}));
    Answer(2, 2, Bytes({kDamaged}));
    Answer(3, 2, Bytes({Right(1, 3)}));

    // The third check holds until the window's loop has run and painted the progress bar.
    const std::thread::id windowThread = std::this_thread::get_id();
    std::vector<std::thread::id> checkThreads;
    // Both flags are set on one thread and read on the other, hence atomic.
    std::atomic<bool> holding{false};
    std::atomic<bool> windowRan{false};
    int progressMeanwhile = -1;
    bool waitShownMeanwhile = false;
    int paintsMeanwhile = 0;
    // Called on the checking thread before each check; the ids are compared only after the click
    // has returned.
    TScriptedTasks::BeforeCheck = [&](const TBlob& data) {
        checkThreads.push_back(std::this_thread::get_id());
        // Only the check of task 3 is held; the others pass at once.
        if (data.Data[0] != Right(1, 3))
            return;
        holding = true;
        // At most 500 waits of 10 ms, about 5 seconds. If the window's loop is blocked, the test
        // fails on windowRan instead of hanging.
        for (int i = 0; i < 500 && !windowRan; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    struct TPaintCounter : QObject {
        int* count;
        std::atomic<bool>* holding;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Paintings outside the held check are not counted, as they would prove nothing about
            // the window during the check.
            if (event->type() == QEvent::Paint && *holding)
                ++*count;
            return false;
        }
    } counter;
    counter.count = &paintsMeanwhile;
    counter.holding = &holding;
    form->ProgressBar->installEventFilter(&counter);
    QTimer watch;
    // Runs in the window's own loop, so it can fire during the checks only if that loop is kept
    // going.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!holding || windowRan)
            return;
        // Asks for a painting and leaves; a later tick finds the count raised once the painting
        // has really taken place.
        if (paintsMeanwhile == 0) {
            form->ProgressBar->update(); // painted only if the window's loop runs
            return;
        }
        progressMeanwhile = form->ProgressBar->value();
        waitShownMeanwhile = form->WaitLabel->isVisible() && form->ProgressBar->isVisible();
        // Set last, because it releases the check and the progress may move on at once.
        windowRan = true;
    });
    watch.start(5);

    // Yes to finishing early, then Ok to the error reported for task 2.
    script.message(Dialogs::Button::Yes).message(Dialogs::Button::Ok);
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    form->ProgressBar->removeEventFilter(&counter);

    // Tasks 4 and 5 were never answered, so there is nothing to check for them.
    QCOMPARE(int(checkThreads.size()), 3);
    for (const std::thread::id id : checkThreads)
        QVERIFY(id != windowThread);
    QVERIFY(windowRan);
    // Two of the five tasks were done when the third was held: 2 / 5 = 40%.
    QCOMPARE(progressMeanwhile, 40);
    QVERIFY(waitShownMeanwhile);
    QCOMPARE(form->WaitLabel->text(), QStringLiteral("Подождите, выполняется проверка заданий теста..."));

    QCOMPARE(int(script.asked().size()), 2);
    const Dialogs::Asked& error = script.asked()[1];
    QCOMPARE(error.caption, QStringLiteral("Nerrik"));
    QCOMPARE(error.icon, Dialogs::Icon::Error);
    QCOMPARE(error.text, QStringLiteral("В программе возникла непредвиденная ошибка\r\n\r\nКласс исключения: "
                                        "EDBException\r\nСообщение об ошибке: Повреждены данные задания\r\n\r\n"
                                        "Если ошибка будет повторяться, пожалуйста, обратитесь к разработчику"));
    // Tasks 1 and 3 are right. The exception costs only task 2; the checks after it still run.
    QVERIFY(form->ResultLabel->text().startsWith(QStringLiteral("Из 5 заданий правильно решено всего 2 (40%)")));
    const TDBTestLog* entry = LastEntry(*db);
    QVERIFY(entry);
    QCOMPARE(entry->UsExercises[0].TaskNo, 2);
}

void TestTestForm::aTestWithoutTimeEndsAtTheFirstTick()
{
    // The script comes before Open, because the first tick may already arrive while Open waits for
    // the window.
    Dialogs::Script script;
    script.message(Dialogs::Button::Ok);
    Open(kUntimed, 1);
    // The grade label is created when the attempt ends, so waiting for it is waiting for the end.
    QTRY_VERIFY(form->GradeLabel);
    QCOMPARE(script.asked()[0].caption, QStringLiteral("Тестирование окончено"));
    QVERIFY(form->ResultLabel->text().startsWith(QStringLiteral("Из 3 заданий правильно решено всего 0 (0%)")));
    QCOMPARE(form->GradeLabel->text(), QStringLiteral("Ваша оценка:  2 (+,00)"));
    QVERIFY(form->Button2->isEnabled());
    const auto saved = Saved();
    const TDBTestLog* entry = LastEntry(*saved);
    QVERIFY(entry);
    // No task was opened to start the clock, so the start is the frozen time itself and the
    // duration 0.
    QCOMPARE(DateTimeToSeconds(entry->StartTime), DateTimeToSeconds(kToday));
    QCOMPARE(entry->Duration, 0);
    QCOMPARE(entry->Grade, 2.0);
    // None of the three tasks was opened, and each one counts as unsolved.
    QCOMPARE(int(entry->UsExercises.size()), 3);
}

void TestTestForm::twoRowsOfButtonsAllAcceptedAsksNothing()
{
    Open(kComputability, 1);
    form->adjustSize();
    const int oneRow = form->height();
    // 16 above the button, 40 for the button and 10 below.
    QCOMPARE(form->GroupBox2->height(), 66);
    Open(kTuring, 1);
    form->adjustSize();
    // A second row adds the 45 between rows: 66 + 45 = 111. The window has to grow by the same
    // amount.
    QCOMPARE(form->GroupBox2->height(), 111);
    QCOMPARE(form->height() - oneRow, 45);
    // Ten buttons fill a row, so index 10 starts the second one at y = 16 + 45 = 61.
    QCOMPARE(form->TaskButtons[10]->pos(), QPoint(10, 61));
    QCOMPARE(form->TaskButtons[11]->pos(), QPoint(55, 61));

    Dialogs::Script script;
    for (std::int32_t k = 1; k <= 12; ++k)
        Answer(k, 2, Bytes({Right(1, k)}));
    QCOMPARE(form->SolvedValue->text(), QStringLiteral("12"));
    QCOMPARE(form->LeftValue->text(), QStringLiteral("0"));
    // The full width of the solved part when no task is left.
    QCOMPARE(form->TimeImage->Strip().SolvedWidth, 281);
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QVERIFY(script.asked().empty());
    QCOMPARE(form->ResultLabel->text(), QStringLiteral("Из 12 заданий правильно решено 12 (100%)\n"
                                                       "Суммарный бал за все задания теста: ") +
                                            Decimal("12.0") + QStringLiteral("\n"));
    QCOMPARE(form->GradeLabel->text(), QStringLiteral("Ваша оценка:  5 (+,00)"));
    // With two rows the grade is drawn large; the attempt with a single row above gets size 10.
    QCOMPARE(form->GradeLabel->font().pointSize(), 19);
    QVERIFY(form->GradeLabel->font().bold());
    const QRect box = form->GroupBox2->rect();
    const QRect grade = form->GradeLabel->geometry();
    QCOMPARE(grade.left(), (box.width() - grade.width()) / 2);
    // Centred across the box, but 21 below the middle, clear of the result's text.
    QCOMPARE(grade.top(), (box.height() - grade.height()) / 2 + 21);
}

void TestTestForm::unknownTaskTypeLeavesTheAttemptRunning()
{
    // Task 5 of variant 1 gets a type that no registered task class answers to.
    db->SetExercise(0, 4, TDBExercise{4, Bytes({1})}, school.Computability);
    Open(kComputability, 1);
    Dialogs::Script script;
    script.message(Dialogs::Button::Ok);
    QTest::mouseClick(form->TaskButtons[4], Qt::LeftButton);
    QCOMPARE(script.lastMessage(),
             QStringLiteral("Ошибка базы данных или модуля тестового задания: тип задания не соответствует ни "
                            "одному из зарегистрированных классов заданий"));
    QVERIFY(form->isVisible() && !form->Finished());
    // The button for finishing is enabled although no dialog opened, so the attempt has begun and
    // can be ended.
    QVERIFY(form->Button2->isEnabled());
    // The error must not block the other tasks: task 1 is still opened and accepted.
    Answer(1, 2, Bytes({Right(1, 1)}));
    QCOMPARE(form->SolvedValue->text(), QStringLiteral("1"));
}

void TestTestForm::timeStripDrawing()
{
    const QImage strips = TTimeStripRenderer::Strips();
    // Three strips of 285 by 16 lie one below the other: blue from row 0, green from 16, red from
    // 32. Rows 8, 24 and 40 are their middles.
    QCOMPARE(strips.size(), QSize(285, 48));
    // Each strip's middle is coloured after its meaning.
    const QColor blue = strips.pixelColor(140, 8);
    const QColor green = strips.pixelColor(140, 24);
    const QColor red = strips.pixelColor(140, 40);
    QVERIFY(blue.blue() > blue.red() && blue.blue() > blue.green());
    QVERIFY(green.green() > green.red() && green.green() > green.blue());
    QVERIFY(red.red() > red.green() && red.red() > red.blue());

    QImage image(285, 16, QImage::Format_ARGB32);
    // A known background, so a column the drawing leaves out shows up as black.
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        // The time mark c is 200 and the solved width w is 100. This gives green in columns 2 to
        // 101, red in 102 to 199 and blue from 200 on.
        TTimeStripRenderer::Draw(painter, strips, TTimeStrip{200, 100});
    }
    // Top, middle and bottom row; in each the columns on both sides of every colour change are
    // compared.
    for (const int y : {0, 7, 15}) {
        QCOMPARE(image.pixelColor(0, y), strips.pixelColor(0, y));      // frame
        QCOMPARE(image.pixelColor(2, y), strips.pixelColor(2, 16 + y)); // green from column 2
        QCOMPARE(image.pixelColor(101, y), strips.pixelColor(101, 16 + y));
        QCOMPARE(image.pixelColor(102, y), strips.pixelColor(102, 32 + y)); // red from w + 2 to c - 1
        QCOMPARE(image.pixelColor(199, y), strips.pixelColor(199, 32 + y));
        QCOMPARE(image.pixelColor(200, y), strips.pixelColor(200, y)); // blue from c
        QCOMPARE(image.pixelColor(284, y), strips.pixelColor(284, y));
    }

    // The window shows the strip its attempt gives.
    Open(kComputability, 1);
    Answer(1, 2, Bytes({Right(1, 1)}));
    Clock::Advance(300'000);
    QTRY_COMPARE(form->TimeValue->text(), QStringLiteral("05:00"));
    const TTimeStrip strip = form->Attempt()->TimeStrip();
    // One task of five: 281 / 5, rounded down, is 56.
    QCOMPARE(form->TimeImage->Strip().SolvedWidth, 56);
    QCOMPARE(form->TimeImage->Strip().TimeMark, strip.TimeMark);
    QImage expected(285, 16, QImage::Format_ARGB32);
    {
        QPainter painter(&expected);
        TTimeStripRenderer::Draw(painter, strips, strip);
    }
    // Compares the painted widget pixel by pixel with a direct drawing. The conversion is needed
    // because QImage's comparison also looks at the format.
    QCOMPARE(form->TimeImage->grab().toImage().convertToFormat(QImage::Format_ARGB32), expected);
}

namespace {

// The texts a label showed each time it was painted.
class TPaintedTexts final : public QObject {
public:
    std::vector<QString> Texts;
    // May be installed on labels only, as the cast is not checked. The text is taken before the
    // label paints it, and false lets the painting go on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            Texts.push_back(static_cast<QLabel*>(watched)->text());
        return false;
    }
};

// Another program holding the database folder exclusively until Release is
// closed: a child of plain system calls, which is all a forked child of a
// threaded process may use.
pid_t HoldFolder(const std::string& dir, int release[2])
{
    // One pipe tells the parent whether the lock was taken; the other keeps the child alive until
    // the parent closes its end.
    int held[2];
    if (::pipe(held) != 0 || ::pipe(release) != 0)
        return -1;
    const pid_t child = ::fork();
    // The child must close its own copy of release's writing end, or its read below would never
    // see the end of the pipe.
    if (child == 0) {
        ::close(held[0]);
        ::close(release[1]);
        const int fd = ::open((dir + "Database.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // Zero start and length mean the whole file, and this kind of lock also requires the
        // process field to be zero.
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        // Does not wait: a folder already in use gives 0 at once, and the parent learns of it
        // through the pipe.
        const char c = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &range) == 0 ? 1 : 0;
        // Blocks in read until the parent closes the pipe. The variable serves as a mere buffer
        // here, as the lock is already set; it ends with the process.
        if (::write(held[1], &c, 1) == 1)
            while (::read(release[0], &range, 1) > 0) {
            }
        ::_exit(0);
    }
    ::close(held[1]);
    ::close(release[0]);
    char c = 0;
    // Waits for the child's word, so on success the lock is already held when this function
    // returns. No byte, or a 0, gives -1.
    const bool ok = ::read(held[0], &c, 1) == 1 && c == 1;
    ::close(held[0]);
    return ok ? child : -1;
}

} // namespace

// The save at the end waits for the other program and says so in this window
// (the main window is hidden meanwhile); when it gives up, the error is shown
// and the journal keeps the entry for the next load.
void TestTestForm::aFolderHeldByAnotherProgramIsShownAndTheEntryKept()
{
    Open(kComputability, 1);
    Dialogs::Script script;
    Answer(1, 2, Bytes({Right(1, 1)}));
    Clock::Advance(30'000);
    int release[2];
    // Taken only after the first task, when the journal has been started and the final save is
    // what remains to be stopped.
    const pid_t holder = HoldFolder(folder->Dir(), release);
    QVERIFY(holder > 0);
    // Keeps the wait short; it must be set before the click that saves.
    db->LockWaitMs = 200;
    TPaintedTexts painted;
    form->SaveLabel->installEventFilter(&painted);

    // Yes to finishing with time left, then Ok to the failed save.
    script.message(Dialogs::Button::Yes).message(Dialogs::Button::Ok);
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    ::close(release[1]);
    int status = 0;
    // Once the child has ended, its lock is gone and the folder can be loaded again below.
    QCOMPARE(::waitpid(holder, &status, 0), holder);

    const QString waiting = QStringLiteral("Ожидание доступа к базе данных, занятой другой программой...");
    // The label is hidden again by now, so only the recorded paintings can show that the message
    // was seen.
    QVERIFY(std::find(painted.Texts.begin(), painted.Texts.end(), waiting) != painted.Texts.end());
    QCOMPARE(script.lastMessage(), QStringLiteral("Ошибка доступа к файлу Students.dat"));
    QVERIFY(!form->SaveLabel->isVisible());
    QVERIFY(form->GradeLabel && form->GradeLabel->isVisible());
    // The three places after a failed save: the entry is in memory, not in the file, and the
    // journal still holds it.
    QVERIFY(LastEntry(*db));
    QVERIFY(!LastEntry(*Saved()));
    QVERIFY(JournalExists(folder->Dir()));

    TDataBase next(folder->Dir());
    next.Load();
    // Stands for the program's next start: load first, then bring in the entry from the journal.
    QVERIFY(RecoverJournal(next));
    // Read from disk again, which shows that the recovery saved the entry and did not just add it
    // to memory.
    const auto saved = Saved();
    const TDBTestLog* entry = LastEntry(*saved);
    QVERIFY(entry);
    QCOMPARE(entry->Duration, 30);
    // The grade that went through the journal and the file is compared with the one in memory,
    // hence the tolerance.
    QVERIFY(qAbs(entry->Grade - LastEntry(*db)->Grade) < 1e-4);
}

QTEST_MAIN(TestTestForm)
#include "qtest_fTest.moc"

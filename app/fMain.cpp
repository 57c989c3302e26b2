/*
 * Runs the main window, where a student and a test are chosen in combo boxes and an attempt is
 * started on them. The first exposure posts an event that calls ReloadDatabase, which replaces
 * FDataBase and fills the lists. Item 0 of a list is its placeholder, so the handlers take the
 * current index minus one as a position in the database's arrays. The choice narrows from faculty
 * to group to student, and UpdateStartButton decides whether an attempt may begin. The editors
 * work on the same FDataBase and end with a reload, before which ClearSelection must drop the old
 * positions.
 */
#include "app/fMain.h"

#include "testing/fReport.h"
#include "testing/fSInfo.h"
#include "testing/fTest.h"
#include "testing/uJournal.h"

#include "admin/fSEditor.h"
#include "admin/fTEditor.h"
#include "app/fPassword.h"
#include "app/fSettings.h"
#include "app/fTransfer.h"
#include "app/uMainRules.h"
#include "base/fAbout.h"
#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/fHelp.h"
#include "base/fIcons.h"
#include "base/fSolverCommon.h"
#include "base/qtText.h"
#include "base/uClock.h"
#include "base/uModules.h"
#include "base/uText.h"
#include "storage/uDataBase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace nerrik {

namespace {

// The message the window posts itself so that the load starts once it is painted.
const QEvent::Type kLoadEvent = QEvent::Type(QEvent::User + 1);

// UTF-8 texts for item 0 of the lists. Unlike the other placeholders, kRandomVariant is a real
// choice: it leaves the variant to DrawVariant.
const char* const kFacultyPlaceholder = "Выберите свой факультет";
const char* const kGroupPlaceholder = "Ваша группа";
const char* const kStudentPlaceholder = "Выберите себя из списка";
const char* const kTestPlaceholder = "Выберите нужный тест";
const char* const kRandomVariant = "Случайно";
const char* const kNoTest = "Выберите тест...";

// Ends a local event loop when the watched window is hidden by the program
// (closed, or a dialog accepted or rejected).
class THideWatcher final : public QObject {
public:
    // The window owns the watcher, so no one else has to delete it; the loop must live as long as
    // the window can still be hidden.
    THideWatcher(QWidget* window, QEventLoop* loop) : QObject(window), FLoop(loop) { window->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // A spontaneous hide comes from the window system, for instance when the window is
        // minimised, and must not end the loop.
        if (event->type() == QEvent::Hide && !event->spontaneous())
            FLoop->quit();
        return false;
    }

private:
    QEventLoop* FLoop;
};

// Runs a handler when the watched label is clicked with the left button.
class TClickWatcher final : public QObject {
public:
    TClickWatcher(QWidget* label, std::function<void()> click) : QObject(label), FClick(std::move(click))
    {
        label->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the event before the label does, and a click on a disabled label would
        // still arrive here, so its state is checked. The cast holds because the filter is
        // installed on the label alone.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && static_cast<QWidget*>(watched)->isEnabled())
            Guard(watched, FClick);
        return false;
    }

private:
    std::function<void()> FClick;
};

QAction* AddItem(QMenu* menu, const char* name, const QString& text, bool enabled = true)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    return action;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const QString& hint = QString())
{
    auto* label = new QLabel(text, parent);
    label->setToolTip(hint);
    return label;
}

// The list starts disabled and is enabled by the code that fills it, once there is something to
// choose.
QComboBox* MakeList(QWidget* parent, const char* name, int lines, const QString& hint)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setMaxVisibleItems(lines);
    // Sized by the layout, never by its items: a group may hold a thousand names.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setToolTip(hint);
    list->setEnabled(false);
    return list;
}

// The list down to its placeholder, item 0, chosen.
void ResetList(QComboBox* list, const char* placeholder)
{
    list->clear();
    list->addItem(QString::fromUtf8(placeholder));
    list->setCurrentIndex(0);
}

// Item i + 1 shows items[i], which is what lets the handlers subtract one from the current index.
void FillList(QComboBox* list, const char* placeholder, const QStringList& items)
{
    ResetList(list, placeholder);
    list->addItems(items);
}

template <class TItems> QStringList Names(const TItems& items)
{
    QStringList names;
    names.reserve(qsizetype(items.size()));
    for (const auto& item : items)
        names.append(ToQString(item.Name));
    return names;
}

// A statistics line: its caption and its right-aligned value, both with the hint.
QLabel* AddFigure(QGridLayout* grid, QWidget* parent, int row, const char* name, const QString& caption,
                  const QString& hint)
{
    grid->addWidget(MakeLabel(parent, caption, hint), row, 0);
    QLabel* value = MakeLabel(parent, QStringLiteral("-"), hint);
    value->setObjectName(QString::fromLatin1(name));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(40);
    grid->addWidget(value, row, 1);
    return value;
}

} // namespace

TMainForm::TMainForm()
    : QMainWindow(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                               Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Nerrik - обучающе-контролирующий комплекс по Теории Алгоритмов"));
    setWindowIcon(ProgramPicture());
    // StartButtonClick goes through this function object and not straight to RunTestForm, so
    // another way of running an attempt can be put in its place.
    RunAttempt = [this](const TAttemptStart& Attempt) { RunTestForm(Attempt); };

    BuildMenu();
    BuildClient();

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(55);
    Connect(Timer, &QTimer::timeout, this, &TMainForm::TimerTimer);
    Timer->start();

    // Comes after BuildClient, which fixes the size that is centred here; without a primary screen
    // the placing is left to the window system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TMainForm::~TMainForm()
{
    Timer->stop();
}

void TMainForm::BuildMenu()
{
    MMFile = menuBar()->addMenu(QStringLiteral("&Файл"));
    MMFile->setObjectName(QStringLiteral("MMFile"));
    // Items made with false wait for ReloadDatabase, which enables them once FDataBase exists;
    // that is why their handlers use the pointer without a check.
    MIReload = AddItem(MMFile, "MIReload", QStringLiteral("&Перезагрузка базы данных"), false);
    MMFile->addSeparator();
    MIImport = AddItem(MMFile, "MIImport", QStringLiteral("&Импорт БД с дискеты"), false);
    MIExport = AddItem(MMFile, "MIExport", QStringLiteral("&Экспорт БД на дискету"), false);
    MMFile->addSeparator();
    MILectures = AddItem(MMFile, "MILectures", QStringLiteral("&Лекции"));
    MMFile->addSeparator();
    MIExit = AddItem(MMFile, "MIExit", QStringLiteral("&Выход"));

    // The editors come with their windows; results, report, the password
    // and the settings need a database.
    MMService = menuBar()->addMenu(QStringLiteral("&Сервис"));
    MMService->setObjectName(QStringLiteral("MMService"));
    MIResults = AddItem(MMService, "MIResults", QStringLiteral("&Результаты тестирования..."), false);
    MIReport = AddItem(MMService, "MIReport", QStringLiteral("&Формирование отчета..."), false);
    MMService->addSeparator();
    MIStudentsEditor = AddItem(MMService, "MIStudentsEditor", QStringLiteral("Редактор &студентов..."), false);
    MITestsEditor = AddItem(MMService, "MITestsEditor", QStringLiteral("Ре&дактор &тестов..."), false);
    MMService->addSeparator();
    MIPassword = AddItem(MMService, "MIPassword", QStringLiteral("&Пароль доступа..."), false);
    MISettings = AddItem(MMService, "MISettings", QStringLiteral("П&араметры..."), false);

    MMModules = nullptr;
    // Without registered modules there is no such menu at all and MMModules stays null.
    if (!SolverInfos().empty()) {
        MMModules = menuBar()->addMenu(QStringLiteral("&Модули"));
        MMModules->setObjectName(QStringLiteral("MMModules"));
        for (const TSolverInfo& info : SolverInfos()) {
            // The ampersand makes the caption's first letter the shortcut. The item hands its text
            // to ModuleClick, which strips the ampersand again and finds the module by its
            // caption.
            QAction* item = MMModules->addAction(QStringLiteral("&") + ToQString(info.Caption));
            Connect(item, &QAction::triggered, this, [this, item] { ModuleClick(item->text()); });
        }
    }

    MMHelp = menuBar()->addMenu(QStringLiteral("С&правка"));
    MMHelp->setObjectName(QStringLiteral("MMHelp"));
    MIContents = AddItem(MMHelp, "MIContents", QStringLiteral("&Содержание"));
    MMHelp->addSeparator();
    MIAbout = AddItem(MMHelp, "MIAbout", QStringLiteral("&О программе Nerrik..."));

    Connect(MIReload, &QAction::triggered, this, &TMainForm::MIReloadClick);
    Connect(MILectures, &QAction::triggered, this, &TMainForm::MILecturesClick);
    Connect(MIExit, &QAction::triggered, this, &QWidget::close);
    Connect(MIImport, &QAction::triggered, this, [this] { ImportDatabase(*this); });
    Connect(MIExport, &QAction::triggered, this, [this] { ExportDatabase(*this); });
    Connect(MIResults, &QAction::triggered, this, &TMainForm::MIResultsClick);
    Connect(MIReport, &QAction::triggered, this, &TMainForm::MIReportClick);
    Connect(MIPassword, &QAction::triggered, this, &TMainForm::MIPasswordClick);
    Connect(MISettings, &QAction::triggered, this, &TMainForm::MISettingsClick);
    Connect(MIStudentsEditor, &QAction::triggered, this, &TMainForm::MIStudentsEditorClick);
    Connect(MITestsEditor, &QAction::triggered, this, &TMainForm::MITestsEditorClick);
    Connect(MIContents, &QAction::triggered, this, &TMainForm::MIContentsClick);
    Connect(MIAbout, &QAction::triggered, this, &TMainForm::MIAboutClick);
}

void TMainForm::BuildClient()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientPanel"));

    StudentGroupBox = new QGroupBox(QStringLiteral(" Личные данные студента "), client);
    StudentGroupBox->setObjectName(QStringLiteral("StudentGroupBox"));
    FacultyComboBox = MakeList(StudentGroupBox, "FacultyComboBox", 10,
                               QStringLiteral("Выберите из выпадающего списка факультет, на котором вы обучаетесь. "
                                              "После этого вам станет доступен выбор вашей группы"));
    GroupComboBox = MakeList(StudentGroupBox, "GroupComboBox", 10,
                             QStringLiteral("Выберите из выпадающего списка номер группы, в которой вы обучаетесь. "
                                            "После этого вам станет доступен выбор вашей учетной записи"));
    StudentComboBox = MakeList(
        StudentGroupBox, "StudentComboBox", 12,
        QStringLiteral("Выберите из выпадающего списка строку с вашим именем. Не выбирайте чужую учетную запись, так "
                       "как это создаст трудности другим участникам тестирования. После того, как вы выберете "
                       "учетную запись, вы сможете выбрать нужный вам тест или получить сводную информацию о "
                       "результатах тестирования, если таковые имеются"));
    // The lists show their placeholders from the start, so currentIndex() - 1 gives -1, nothing
    // chosen, even before the first load.
    ResetList(FacultyComboBox, kFacultyPlaceholder);
    ResetList(GroupComboBox, kGroupPlaceholder);
    ResetList(StudentComboBox, kStudentPlaceholder);
    FacultyComboBox->setMinimumWidth(200);
    GroupComboBox->setMinimumWidth(130);

    auto* person = new QGridLayout;
    person->setHorizontalSpacing(8);
    person->setVerticalSpacing(1);
    person->addWidget(MakeLabel(StudentGroupBox, QStringLiteral("Факультет:")), 0, 0);
    person->addWidget(FacultyComboBox, 1, 0);
    person->addWidget(MakeLabel(StudentGroupBox, QStringLiteral("Группа:")), 0, 1);
    person->addWidget(GroupComboBox, 1, 1);
    person->addItem(new QSpacerItem(0, 4), 2, 0);
    person->addWidget(MakeLabel(StudentGroupBox, QStringLiteral("Фамилия, имя, отчество:")), 3, 0, 1, 2);
    person->addWidget(StudentComboBox, 4, 0, 1, 2);
    person->setColumnStretch(0, 2);
    person->setColumnStretch(1, 1);

    DetailsLabel = MakeLabel(StudentGroupBox, QStringLiteral("[подробнее...]"),
                             QStringLiteral("Щелкните левой клавишей мыши для получения более подробных сведений о "
                                            "результатах тестирования выбранного студента"));
    DetailsLabel->setObjectName(QStringLiteral("DetailsLabel"));
    DetailsLabel->setCursor(Qt::PointingHandCursor);
    QPalette link = DetailsLabel->palette();
    // The active and inactive colours are changed and the disabled one is left, so the label looks
    // like a link just when it can be clicked.
    link.setColor(QPalette::Active, QPalette::WindowText, link.color(QPalette::Link));
    link.setColor(QPalette::Inactive, QPalette::WindowText, link.color(QPalette::Link));
    DetailsLabel->setPalette(link);
    DetailsLabel->setEnabled(false);
    new TClickWatcher(DetailsLabel, [this] { DetailsLabelClick(); });

    auto* figures = new QGridLayout;
    figures->setHorizontalSpacing(8);
    figures->setVerticalSpacing(2);
    figures->addWidget(MakeLabel(StudentGroupBox, QStringLiteral("Краткая справка:")), 0, 0);
    figures->addWidget(DetailsLabel, 0, 1, Qt::AlignRight);
    TestsChosenLabel =
        AddFigure(figures, StudentGroupBox, 1, "TestsChosenLabel", QStringLiteral("Выбрано тестов:"),
                  QStringLiteral("Количество различных тестов, в которых учащийся попытался принять участие"));
    AttemptsLabel = AddFigure(figures, StudentGroupBox, 2, "AttemptsLabel", QStringLiteral("Всего попыток:"),
                              QStringLiteral("Полное количество попыток пройти тестирование"));
    UnfinishedLabel =
        AddFigure(figures, StudentGroupBox, 3, "UnfinishedLabel", QStringLiteral("Незавершено попыток:"),
                  QStringLiteral("Количество попыток пройти тестирование, незаконченных должным образом"));
    AverageLabel = AddFigure(
        figures, StudentGroupBox, 4, "AverageLabel", QStringLiteral("Средний балл:"),
        QStringLiteral("Среднее арифметическое баллов за все пройденные до конца различные тесты (если учащийся "
                       "проходил один и тот же тест несколько раз, учитывается самый лучший результат)"));

    auto* studentBox = new QHBoxLayout(StudentGroupBox);
    studentBox->setContentsMargins(10, 4, 10, 8);
    studentBox->setSpacing(16);
    studentBox->addLayout(person, 3);
    studentBox->addLayout(figures, 2);

    TestGroupBox = new QGroupBox(QStringLiteral(" Выбор теста "), client);
    TestGroupBox->setObjectName(QStringLiteral("TestGroupBox"));
    TestComboBox = MakeList(TestGroupBox, "TestComboBox", 10,
                            QStringLiteral("Выберите интересующий вас тест по его номеру или названию. После этого вы "
                                           "увидите описание теста и сможете выбрать вариант и начать тестирование"));
    VariantComboBox = MakeList(TestGroupBox, "VariantComboBox", 10,
                               QStringLiteral("Выберите один из вариантов теста или пункт \"Случайно\". При выборе "
                                              "пункта \"Случайно\" программа выберет номер варианта случайным "
                                              "образом"));
    ResetList(TestComboBox, kTestPlaceholder);
    ResetList(VariantComboBox, kRandomVariant);
    VariantComboBox->setMinimumWidth(110);
    DescriptionLabel = MakeLabel(TestGroupBox, QString::fromUtf8(kNoTest));
    DescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
    DescriptionLabel->setWordWrap(true);
    DescriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Whole lines only: a longer description is cut after its third line.
    DescriptionLabel->setFixedHeight(3 * DescriptionLabel->fontMetrics().lineSpacing());

    auto* choice = new QGridLayout(TestGroupBox);
    choice->setContentsMargins(10, 4, 10, 8);
    choice->setHorizontalSpacing(8);
    choice->setVerticalSpacing(1);
    choice->addWidget(MakeLabel(TestGroupBox, QStringLiteral("Номер и название теста:")), 0, 0);
    choice->addWidget(TestComboBox, 1, 0);
    choice->addWidget(MakeLabel(TestGroupBox, QStringLiteral("Вариант:")), 0, 1);
    choice->addWidget(VariantComboBox, 1, 1);
    choice->addItem(new QSpacerItem(0, 4), 2, 0);
    choice->addWidget(MakeLabel(TestGroupBox, QStringLiteral("Описание теста:")), 3, 0, 1, 2);
    choice->addWidget(DescriptionLabel, 4, 0, 1, 2);
    choice->setRowStretch(4, 1);
    choice->setColumnStretch(0, 1);

    StartButton = new QPushButton(QStringLiteral("Начать тестирование"), client);
    StartButton->setObjectName(QStringLiteral("StartButton"));
    StartButton->setEnabled(false);
    StartButton->setMinimumWidth(130);
    ExitButton = new QPushButton(QStringLiteral("Выйти из программы"), client);
    ExitButton->setObjectName(QStringLiteral("ExitButton"));
    ExitButton->setMinimumWidth(130);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(StartButton);
    buttons->addWidget(ExitButton);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);
    layout->addWidget(StudentGroupBox);
    layout->addWidget(TestGroupBox, 1);
    layout->addLayout(buttons);
    setCentralWidget(client);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // The window has a fixed size, so a grip would have nothing to do.
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setToolTip(QStringLiteral("Текущие дата, время и состояние программы"));
    for (int i = 0; i < 2; ++i) {
        FPanels[i] = new QLabel(StatusBar);
        FPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        FPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    // As wide as the clock's longest text where the font needs more than 120 pixels.
    const QDateTime widest(QDate(2028, 12, 28), QTime(23, 58, 58));
    // 12 pixels are left around the text: one 130 pixels wide makes the panel 142, one of 100
    // gives the minimum of 120.
    FPanels[0]->setFixedWidth(std::max(120, FPanels[0]->fontMetrics().horizontalAdvance(ClockText(widest)) + 12));
    FPanels[0]->setAlignment(Qt::AlignCenter);
    FPanels[1]->setMinimumWidth(120);
    FPanels[1]->setText(QStringLiteral(" Загрузка..."));
    StatusBar->addWidget(FPanels[0]);
    StatusBar->addWidget(FPanels[1], 1);
    setStatusBar(StatusBar);
    // Fills the clock at once, without waiting for a tick. The constructor creates Timer after
    // this call, so TimerTimer must not touch it.
    TimerTimer();

    // QComboBox sends activated for the user's choice alone, not for setCurrentIndex or clear. The
    // lists can therefore be refilled without running the handlers, and code that sets an index
    // must call the handler itself, as ReloadDatabase does for the faculty.
    Connect(FacultyComboBox, &QComboBox::activated, this, &TMainForm::FacultyComboBoxChange);
    Connect(GroupComboBox, &QComboBox::activated, this, &TMainForm::GroupComboBoxChange);
    Connect(StudentComboBox, &QComboBox::activated, this, &TMainForm::StudentComboBoxChange);
    Connect(TestComboBox, &QComboBox::activated, this, &TMainForm::TestComboBoxChange);
    Connect(VariantComboBox, &QComboBox::activated, this, &TMainForm::VariantComboBoxChange);
    Connect(StartButton, &QPushButton::clicked, this, &TMainForm::StartButtonClick);
    Connect(ExitButton, &QPushButton::clicked, this, &QWidget::close);

    // The client is 561 x 303 with the status bar; a wider font makes it grow.
    const QSize statusSize = StatusBar->sizeHint();
    // The status bar's height is taken off: a hint of 23 leaves 280 for the client. The window is
    // fixed to sizeHint() last, when the layouts and bars it depends on are complete.
    client->setMinimumSize(561, 303 - statusSize.height());
    setFixedSize(sizeHint());
}

// Index is 0 for the clock or 1 for the status text, which begins with the space ShowStatus adds;
// it is not checked.
QString TMainForm::PanelText(int Index) const
{
    return FPanels[Index]->text();
}

void TMainForm::ShowStatus(const QString& Text)
{
    FPanels[1]->setText(QStringLiteral(" ") + Text);
    // Long work runs on this thread: the text is shown before it goes on.
    FPanels[1]->repaint();
}

// Touches widgets alone and so works without a database. It is called before a reload, because the
// indexes shown would otherwise point into arrays that have been replaced.
void TMainForm::ClearSelection()
{
    // The first pair is spelt out so that the type of the list can be deduced; the braces after it
    // follow that type.
    for (auto [list, placeholder] : {std::pair{FacultyComboBox, kFacultyPlaceholder},
                                     {GroupComboBox, kGroupPlaceholder},
                                     {StudentComboBox, kStudentPlaceholder},
                                     {TestComboBox, kTestPlaceholder},
                                     {VariantComboBox, kRandomVariant}}) {
        ResetList(list, placeholder);
        list->setEnabled(false);
    }
    ResetStatistics();
    DescriptionLabel->setText(QString::fromUtf8(kNoTest));
    DescriptionLabel->setToolTip(QString());
    StartButton->setEnabled(false);
}

void TMainForm::ReloadDatabase()
{
    // The old object is destroyed before the new one is built; a plain assignment would have both
    // alive on the same folder for a moment.
    FDataBase.reset();
    FDataBase = std::make_unique<TDataBase>(ProgramDir);
    FDataBase->ShowStatus = [this](const std::string& Text) { ShowStatus(ToQString(Text)); };
    // Enabled ahead of the load, so a load that throws still leaves MIReload there to try again.
    for (QAction* item :
         {MIReload, MIPassword, MISettings, MIStudentsEditor, MITestsEditor, MIImport, MIExport, MIResults, MIReport})
        item->setEnabled(true);
    try {
        FDataBase->Load();
    } catch (...) {
        // A database whose settings file could not be opened at all is a
        // fresh installation (the load refuses it once any file exists).
        if (FDataBase->Loaded) {
            try {
                FDataBase->Save(SaveSettings | SaveStudents | SaveTests);
                ShowStatus(QStringLiteral("Ошибка загрузки базы данных. Создана пустая база данных"));
            } catch (...) {
                ShowStatus(
                    QStringLiteral("Ошибка создания новой базы данных. Корректное продолжение работы невозможно!"));
            }
        } else {
            ShowStatus(QStringLiteral("Ошибка загрузки базы данных. Продолжение работы невозможно"));
        }
        // Passed on to the caller after the status is set; the recovery of the journal and the
        // filling of the lists are skipped.
        throw;
    }
    // An attempt a crash cut short is logged before anyone sees the statistics;
    // when that fails the journal stays for the next load.
    Guard(this, [&] { RecoverJournal(*FDataBase); });

    const TDBFaculties& faculties = FDataBase->Faculties();
    FillList(FacultyComboBox, kFacultyPlaceholder, Names(faculties));
    FacultyComboBox->setEnabled(!faculties.empty());
    // A negative result leaves the placeholder, while position 2 would become item 3. The handler
    // is called by hand because setCurrentIndex does not send activated.
    const std::int32_t faculty = DefaultFaculty(faculties);
    if (faculty >= 0) {
        FacultyComboBox->setCurrentIndex(faculty + 1);
        FacultyComboBoxChange();
    }
    const TDBTests& tests = FDataBase->Tests();
    FillList(TestComboBox, kTestPlaceholder, Names(tests));
    TestComboBox->setEnabled(!tests.empty());
    ShowStatus(QStringLiteral("Готово"));
}

void TMainForm::ResetStatistics()
{
    DetailsLabel->setEnabled(false);
    for (QLabel* value : {TestsChosenLabel, AttemptsLabel, UnfinishedLabel, AverageLabel})
        value->setText(QStringLiteral("-"));
}

// The figures go back to dashes first, so an incomplete choice cannot leave those of another
// student on show.
void TMainForm::ShowStatistics()
{
    const std::int32_t faculty = FacultyComboBox->currentIndex() - 1;
    const std::int32_t group = GroupComboBox->currentIndex() - 1;
    const std::int32_t student = StudentComboBox->currentIndex() - 1;
    ResetStatistics();
    if (faculty < 0 || group < 0 || student < 0)
        return;
    // A reference into the database's arrays, good until they change; it is read here and not
    // kept.
    const TDBStudent& record =
        FDataBase->Faculties()[std::size_t(faculty)].Groups[std::size_t(group)].Students[std::size_t(student)];
    DetailsLabel->setEnabled(true);
    TestsChosenLabel->setText(QString::number(record.TestsChosen));
    // A student without tests gets a 0 in the first line and dashes in the others, not an average
    // of nothing.
    if (record.TestsChosen == 0)
        return;
    AttemptsLabel->setText(QString::number(record.Attempts));
    UnfinishedLabel->setText(QString::number(record.UnfinishedAttempts));
    // The decimal sign follows the default locale: 4.5 shows as 4,50 under a Russian one.
    AverageLabel->setText(QLocale().toString(record.AverageGrade, 'f', 2));
}

// Reads the widgets anew and is the one place that can enable StartButton; the handlers switch the
// button off first and call this when their lists are ready. Item 0 of the variant list is passed
// as it is, so a random choice is judged by VariantItemForbidden too.
void TMainForm::UpdateStartButton()
{
    const std::int32_t faculty = FacultyComboBox->currentIndex() - 1;
    const std::int32_t group = GroupComboBox->currentIndex() - 1;
    const std::int32_t student = StudentComboBox->currentIndex() - 1;
    const std::int32_t test = TestComboBox->currentIndex() - 1;
    bool allowed = false;
    if (FDataBase && faculty >= 0 && group >= 0 && student >= 0 && test >= 0) {
        const TDBStudent& record =
            FDataBase->Faculties()[std::size_t(faculty)].Groups[std::size_t(group)].Students[std::size_t(student)];
        const TDBTest& chosen = FDataBase->Tests()[std::size_t(test)];
        allowed = chosen.Complete && !VariantItemForbidden(record, chosen, VariantComboBox->currentIndex());
    }
    StartButton->setEnabled(allowed);
}

// A new faculty makes the group and student below it meaningless, so both lists are emptied before
// the groups are filled in. The chosen test stays, and StartButton stays off until a student is
// chosen again.
void TMainForm::FacultyComboBoxChange()
{
    StartButton->setEnabled(false);
    ResetStatistics();
    ResetList(StudentComboBox, kStudentPlaceholder);
    StudentComboBox->setEnabled(false);
    ResetList(GroupComboBox, kGroupPlaceholder);
    GroupComboBox->setEnabled(false);
    const std::int32_t faculty = FacultyComboBox->currentIndex() - 1;
    if (faculty < 0)
        return;
    const auto& groups = FDataBase->Faculties()[std::size_t(faculty)].Groups;
    FillList(GroupComboBox, kGroupPlaceholder, Names(groups));
    GroupComboBox->setEnabled(!groups.empty());
}

// Both indexes are needed, since a group's position counts within its faculty: group 0 of faculty
// 1 is not group 0 of faculty 0. The faculty and its list of groups are left as they are.
void TMainForm::GroupComboBoxChange()
{
    StartButton->setEnabled(false);
    ResetStatistics();
    ResetList(StudentComboBox, kStudentPlaceholder);
    StudentComboBox->setEnabled(false);
    const std::int32_t faculty = FacultyComboBox->currentIndex() - 1;
    const std::int32_t group = GroupComboBox->currentIndex() - 1;
    if (faculty < 0 || group < 0)
        return;
    const auto& students = FDataBase->Faculties()[std::size_t(faculty)].Groups[std::size_t(group)].Students;
    FillList(StudentComboBox, kStudentPlaceholder, Names(students));
    StudentComboBox->setEnabled(!students.empty());
}

// The test may have been chosen first, so the button is worked out here as well as in
// TestComboBoxChange.
void TMainForm::StudentComboBoxChange()
{
    StartButton->setEnabled(false);
    ResetStatistics();
    if (StudentComboBox->currentIndex() < 1)
        return;
    ShowStatistics();
    UpdateStartButton();
}

// Works without a student, since the tests do not depend on one; UpdateStartButton then keeps the
// button off until both are chosen.
void TMainForm::TestComboBoxChange()
{
    DescriptionLabel->setText(QString::fromUtf8(kNoTest));
    DescriptionLabel->setToolTip(QString());
    StartButton->setEnabled(false);
    ResetList(VariantComboBox, kRandomVariant);
    VariantComboBox->setEnabled(false);
    const std::int32_t test = TestComboBox->currentIndex() - 1;
    if (test < 0)
        return;
    const TDBTest& chosen = FDataBase->Tests()[std::size_t(test)];
    DescriptionLabel->setText(ToQString(chosen.Description));
    DescriptionLabel->setToolTip(DescriptionLabel->text());
    const auto variants = std::int32_t(chosen.Variants.size());
    QStringList items;
    for (std::int32_t k = 1; k <= variants; ++k)
        items.append(QStringLiteral("Вариант %1").arg(k));
    VariantComboBox->addItems(items);
    // A single variant is selected outright as item 1, so StartButtonClick takes position 0
    // without a draw. The list stays disabled then, as there is nothing to choose.
    if (variants == 1)
        VariantComboBox->setCurrentIndex(1);
    const TDBSettings& settings = FDataBase->Settings;
    VariantComboBox->setEnabled(!settings.AutoSelectVariant && !settings.CombineTasks && variants > 1);
    UpdateStartButton();
}

void TMainForm::VariantComboBoxChange()
{
    StartButton->setEnabled(false);
    UpdateStartButton();
}

// Checks a complete choice, then today's attempts, then the variant. A refusal returns while the
// window is still visible and before RunAttempt, so nothing has been started.
void TMainForm::StartButtonClick()
{
    const std::int32_t faculty = FacultyComboBox->currentIndex() - 1;
    const std::int32_t group = GroupComboBox->currentIndex() - 1;
    const std::int32_t student = StudentComboBox->currentIndex() - 1;
    const std::int32_t test = TestComboBox->currentIndex() - 1;
    if (!FDataBase || faculty < 0 || group < 0 || student < 0 || test < 0)
        return;
    const TDBStudent& record =
        FDataBase->Faculties()[std::size_t(faculty)].Groups[std::size_t(group)].Students[std::size_t(student)];
    const TDBTest& chosen = FDataBase->Tests()[std::size_t(test)];

    const TAttemptsToday today = CheckAttemptsToday(record, chosen.UID, Clock::Now());
    if (today == TAttemptsToday::ClockSetBack)
        Dialogs::Message(this, QStringLiteral("Ошибка даты/времени"),
                         QStringLiteral("Системное время было переведено назад!\r\nСегодня Вы не сможете пройти "
                                        "данный тест"),
                         Dialogs::Icon::Warning);
    // ClockSetBack is refused here too, after its own message, since only Allowed passes.
    if (today != TAttemptsToday::Allowed) {
        Dialogs::Message(this, QStringLiteral("Начало тестирования"),
                         QStringLiteral("Сегодня Вы уже пытались несколько раз пройти данный\r\nтест. Пройти его еще "
                                        "раз Вы сможете только завтра"),
                         Dialogs::Icon::Information);
        ShowStatus(QStringLiteral("Тестирование по выбранному тесту запрещено"));
        return;
    }

    const std::int32_t item = VariantComboBox->currentIndex();
    // Item 3 is position 2. Item 0 leaves the choice to DrawVariant; the function passed gives a
    // number from 0 to n - 1, so n must be above 0.
    const std::int32_t variant =
        item >= 1 ? item - 1 : DrawVariant(record, chosen, [](std::int32_t n) { return std::rand() % n; });
    // Every variant forbidden: refused as a forbidden test is.
    if (variant < 0) {
        ShowStatus(QStringLiteral("Тестирование по выбранному тесту запрещено"));
        return;
    }
    // The attempt counts variants from 1, so position 2 is passed as 3. With CombineTasks 0 is
    // passed instead, and the draw above matters just for the refusal.
    const TAttemptStart attempt{faculty, group, FDataBase->Settings.CombineTasks ? 0 : variant + 1, test, student};

    ShowStatus(QStringLiteral("Режим тестирования..."));
    hide();
    {
        // The inner block ends before the statistics are read, so the window is back first, and it
        // comes back as well when RunAttempt throws.
        const auto showAgain = qScopeGuard([this] { show(); });
        RunAttempt(attempt);
    }
    // The attempt may have changed the student's record and with it what is allowed, so both are
    // read again from the database.
    ShowStatistics();
    UpdateStartButton();
    ShowStatus(QStringLiteral("Готово"));
}

// The testing window, owned by this one, on the attempt, shown modally and
// freed when it closes.
void TMainForm::RunTestForm(const TAttemptStart& Attempt)
{
    TTestForm form(this, *FDataBase);
    // The attempt is set before exec, since exec returns only when the window has closed.
    form.StartAttempt(Attempt.FacultyIndex, Attempt.GroupIndex, Attempt.Variant, Attempt.TestIndex,
                      Attempt.StudentIndex);
    form.exec();
}

void TMainForm::MIReloadClick()
{
    ClearSelection();
    ReloadDatabase();
}

// The results window on a student, modally; its report button asks for the password.
void TMainForm::ShowResults(std::int32_t FacultyIndex, std::int32_t GroupIndex, std::int32_t StudentIndex)
{
    TSInfoForm form(this, *FDataBase, [this] { return CheckAccess(this, *FDataBase); });
    form.ShowStudent({FacultyIndex, GroupIndex, StudentIndex});
    form.exec();
}

void TMainForm::DetailsLabelClick()
{
    // With ViewWithoutPassword set, the second test is not evaluated and access is not checked.
    if (!FDataBase->Settings.ViewWithoutPassword && !CheckAccess(this, *FDataBase))
        return;
    // The label is enabled by ShowStatistics for a chosen student only, so the three indexes are
    // not negative here.
    ShowResults(FacultyComboBox->currentIndex() - 1, GroupComboBox->currentIndex() - 1,
                StudentComboBox->currentIndex() - 1);
}

void TMainForm::MIResultsClick()
{
    if (!FDataBase->Settings.ViewWithoutPassword && !CheckAccess(this, *FDataBase))
        return;
    if (FDataBase->StudentCount() == 0) {
        Dialogs::Message(this, QStringLiteral("Информация о студентах"),
                         QStringLiteral("В базе данных нет ни одного студента"), Dialogs::Icon::Information);
        return;
    }
    ShowResults(0, 0, 0);
}

void TMainForm::MIReportClick()
{
    // Access is checked whatever ViewWithoutPassword says, unlike for the results.
    if (!CheckAccess(this, *FDataBase))
        return;
    if (FDataBase->StudentCount() == 0) {
        Dialogs::Message(this, QStringLiteral("Формирование отчета"),
                         QStringLiteral("В базе данных нет ни одного студента"), Dialogs::Icon::Information);
        return;
    }
    TReportForm form(this, *FDataBase);
    form.exec();
}

void TMainForm::MIPasswordClick()
{
    TPasswordForm form(this, *FDataBase);
    form.exec();
    ShowStatus(QStringLiteral("Готово"));
}

void TMainForm::MISettingsClick()
{
    if (!CheckAccess(this, *FDataBase))
        return;
    {
        // The inner block destroys the form before the settings are read below.
        TSettingsForm form(this, *FDataBase);
        form.exec();
    }
    ShowStatus(QStringLiteral("Готово"));
    const std::int32_t test = TestComboBox->currentIndex() - 1;
    const TDBSettings& settings = FDataBase->Settings;
    // The test already chosen has to follow the new settings. If the program picks or combines,
    // the list goes back to item 0, so a variant chosen earlier does not stay in force; if not, it
    // opens for a test with more than one variant.
    if (settings.AutoSelectVariant || settings.CombineTasks || test < 0) {
        VariantComboBox->setCurrentIndex(0);
        VariantComboBox->setEnabled(false);
    } else {
        VariantComboBox->setEnabled(FDataBase->Tests()[std::size_t(test)].Variants.size() > 1);
    }
    UpdateStartButton();
}

// An editor changes the database in memory; only its OK saves the file it
// names, and the reload that follows in every case drops what was not saved,
// a save that failed included (its message is shown and the old files stay).
void TMainForm::RunEditor(const std::function<bool()>& Edit, int Part)
{
    // Refused access returns before anything is touched, so the choices in the window stay.
    if (!CheckAccess(this, *FDataBase))
        return;
    if (Edit()) {
        // Pending events are handled while the window is disabled, so it is drawn that way and
        // takes no input before the save occupies this thread. Guard keeps an exception in, so
        // setEnabled(true) is reached after a failed save as well.
        setEnabled(false);
        QCoreApplication::processEvents();
        Guard(this, [this, Part] { FDataBase->Save(Part); });
        setEnabled(true);
    }
    ClearSelection();
    ReloadDatabase();
}

void TMainForm::MIStudentsEditorClick()
{
    RunEditor(
        [this] {
            TSEditorForm form(this, *FDataBase);
            return form.exec() == QDialog::Accepted;
        },
        SaveStudents);
}

void TMainForm::MITestsEditorClick()
{
    RunEditor(
        [this] {
            TTEditorForm form(this, *FDataBase);
            return form.exec() == QDialog::Accepted;
        },
        SaveTests);
}

void TMainForm::TimerTimer()
{
    // The timer fires about 18 times a second; the text is set only when it differs, so the label
    // is not redrawn for nothing.
    const QString text = ClockText(ClockMoment());
    if (FPanels[0]->text() != text)
        FPanels[0]->setText(text);
}

// Two stages lead to the load: Show puts a filter on the native window, and the filter posts
// kLoadEvent, which arrives here. Guard is needed because an exception must not pass through Qt's
// event delivery.
bool TMainForm::event(QEvent* Event)
{
    if (Event->type() == kLoadEvent) {
        Guard(this, [this] { ReloadDatabase(); });
        return true;
    }
    // Expose events go to the QWindow and not to this widget, hence the filter; the native window
    // exists by the time of Show. A second Show before the first exposure does no harm, as
    // installing the same filter again does not double it.
    if (Event->type() == QEvent::Show && !FLoadPosted)
        if (QWindow* window = windowHandle())
            window->installEventFilter(this);
    return QMainWindow::event(Event);
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // The window paints itself while it handles its first exposure; the load
    // posted here comes after that.
    if (Event->type() == QEvent::Expose && !FLoadPosted && Watched == windowHandle() && windowHandle()->isExposed()) {
        // Set for good, so that showing the window again after an attempt does not load the
        // database a second time. With the filter removed as well, later exposures no longer come
        // here.
        FLoadPosted = true;
        Watched->removeEventFilter(this);
        // Must be created with new: the event queue takes it over and deletes it.
        QCoreApplication::postEvent(this, new QEvent(kLoadEvent));
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TMainForm::ModuleClick(const QString& Caption)
{
    // Undoes the ampersand added in BuildMenu. An ampersand in the caption itself would go too and
    // the comparison below would then fail, so captions must have none.
    QString plain = Caption;
    plain.remove(QLatin1Char('&'));
    const auto name = FromQString(plain);
    if (!name)
        return;
    const TSolverInfo* found = nullptr;
    for (const TSolverInfo& info : SolverInfos())
        if (AnsiSameText(*name, info.Caption)) {
            // The first match wins, so captions have to differ in more than letter case.
            found = &info;
            break;
        }
    if (!found)
        return;

    // A QPointer, because the window may delete itself when closed; the delete at the end then
    // gets null and does nothing.
    QPointer<QWidget> form = found->FormClass();
    Qt::WindowFlags flags = form->windowFlags() | Qt::Window;
    // Windows that did not set their own hints get a standard frame; CustomizeWindowHint makes Qt
    // take the hints as given, without adding its defaults. The minimise button is taken away in
    // both cases, as the main window cannot be used while this one is open.
    if (!(flags & Qt::CustomizeWindowHint))
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    // Reparenting comes before placing and showing: with Qt::Window in the flags the form stays a
    // window of its own, now above this one, and setParent hides a widget that is already visible.
    form->setParent(this, flags & ~Qt::WindowMinimizeButtonHint);
    form->setWindowTitle(QStringLiteral("Nerrik: ") + form->windowTitle());
    // WA_Resized is set once a size has been given explicitly, and such a size is kept. The size
    // must be final here, because the centring below uses it.
    if (!form->testAttribute(Qt::WA_Resized))
        form->adjustSize();
    QRect frame(QPoint(), form->size());
    frame.moveCenter(geometry().center());
    form->move(frame.topLeft());
    form->setWindowModality(Qt::ApplicationModal);

    QEventLoop loop;
    // Installed before show, so that no hide can be missed. show() does not wait, so the local
    // loop holds this function until the window is hidden.
    new THideWatcher(form, &loop);
    form->show();
    loop.exec();
    delete form.data();
}

void TMainForm::MILecturesClick()
{
    // The name is appended as it is, so ResourceFolder must end with a separator.
    const QString page = ToQString(ResourceFolder()) + QStringLiteral("Lectures/index.htm");
    QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

void TMainForm::MIContentsClick()
{
    ShowHelp("Description");
}

void TMainForm::MIAboutClick()
{
    TAboutForm about(this);
    // Without a database the box appears without figures. The two sizes are added as 64-bit
    // numbers, so that a large sum does not wrap in a narrower type.
    if (FDataBase)
        about.ShowFigures({FDataBase->TestCount(), FDataBase->StudentCount(), FDataBase->DataSize(),
                           std::uint64_t(FDataBase->Settings.StudentsSize) + FDataBase->Settings.TestsSize,
                           FDataBase->Dir()});
    about.exec();
}

} // namespace nerrik

#include "app/fMain.h"

#include "base/fAbout.h"
#include "base/fGuard.h"
#include "base/fHelp.h"
#include "base/fIcons.h"
#include "base/qtText.h"
#include "base/uModules.h"
#include "base/uText.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace nerrik {

namespace {

// Ends a local event loop when the watched window is hidden by the program
// (closed, or a dialog accepted or rejected).
class THideWatcher final : public QObject {
public:
    THideWatcher(QWidget* window, QEventLoop* loop) : QObject(window), FLoop(loop)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && !event->spontaneous())
            FLoop->quit();
        return false;
    }

private:
    QEventLoop* FLoop;
};

QAction* AddItem(QMenu* menu, const char* name, const QString& text, bool enabled = true)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    return action;
}

} // namespace

TMainForm::TMainForm()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Nerrik - обучающе-контролирующий комплекс по Теории Алгоритмов"));
    setWindowIcon(ProgramPicture());

    // The database part is not here yet: its items are shown but cannot be chosen.
    MMFile = menuBar()->addMenu(QStringLiteral("&Файл"));
    MMFile->setObjectName(QStringLiteral("MMFile"));
    MIReload = AddItem(MMFile, "MIReload", QStringLiteral("&Перезагрузка базы данных"), false);
    MMFile->addSeparator();
    MIImport = AddItem(MMFile, "MIImport", QStringLiteral("&Импорт БД с дискеты"), false);
    MIExport = AddItem(MMFile, "MIExport", QStringLiteral("&Экспорт БД на дискету"), false);
    MMFile->addSeparator();
    MILectures = AddItem(MMFile, "MILectures", QStringLiteral("&Лекции"));
    MMFile->addSeparator();
    MIExit = AddItem(MMFile, "MIExit", QStringLiteral("&Выход"));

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
    if (!SolverInfos().empty()) {
        MMModules = menuBar()->addMenu(QStringLiteral("&Модули"));
        MMModules->setObjectName(QStringLiteral("MMModules"));
        for (const TSolverInfo& info : SolverInfos()) {
            QAction* item = MMModules->addAction(QStringLiteral("&") + ToQString(info.Caption));
            Connect(item, &QAction::triggered, this, [this, item] { ModuleClick(item->text()); });
        }
    }

    MMHelp = menuBar()->addMenu(QStringLiteral("С&правка"));
    MMHelp->setObjectName(QStringLiteral("MMHelp"));
    MIContents = AddItem(MMHelp, "MIContents", QStringLiteral("&Содержание"));
    MMHelp->addSeparator();
    MIAbout = AddItem(MMHelp, "MIAbout", QStringLiteral("&О программе Nerrik..."));

    Connect(MILectures, &QAction::triggered, this, &TMainForm::MILecturesClick);
    Connect(MIExit, &QAction::triggered, this, &QWidget::close);
    Connect(MIContents, &QAction::triggered, this, &TMainForm::MIContentsClick);
    Connect(MIAbout, &QAction::triggered, this, &TMainForm::MIAboutClick);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientPanel"));
    auto* picture = new QLabel(central);
    picture->setPixmap(ProgramPicture());
    picture->setFixedSize(30, 32);
    auto* name = new QLabel(QStringLiteral("Nerrik"), central);
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPixelSize(25);
    name->setFont(nameFont);
    auto* title = new QLabel(QStringLiteral("Обучающе-контролирующий комплекс по Теории Алгоритмов"), central);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setWordWrap(true);

    QString notice = QStringLiteral("Тестирование студентов, результаты и редакторы тестов и студентов "
                                    "работают с базой данных. Эта часть программы еще не готова и появится "
                                    "в одной из следующих версий.");
    if (MMModules)
        notice += QStringLiteral("\n\nИнтерпретаторы уже работают: выберите нужный в меню \"Модули\".");
    NoticeLabel = new QLabel(notice, central);
    NoticeLabel->setObjectName(QStringLiteral("NoticeLabel"));
    NoticeLabel->setWordWrap(true);
    NoticeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NoticeLabel->setFrameShape(QFrame::StyledPanel);
    NoticeLabel->setMargin(10);

    ExitButton = new QPushButton(QStringLiteral("Выйти из программы"), central);
    ExitButton->setObjectName(QStringLiteral("ExitButton"));
    Connect(ExitButton, &QPushButton::clicked, this, &QWidget::close);

    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(name);
    names->addWidget(title);
    auto* head = new QHBoxLayout;
    head->addWidget(picture, 0, Qt::AlignTop);
    head->addSpacing(10);
    head->addLayout(names, 1);
    auto* foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(ExitButton);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->addLayout(head);
    layout->addSpacing(14);
    layout->addWidget(NoticeLabel, 1);
    layout->addLayout(foot);
    setCentralWidget(central);
    central->setFixedSize(561, 303);
    layout->activate();
    setFixedSize(sizeHint());

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TMainForm::ModuleClick(const QString& caption)
{
    QString plain = caption;
    plain.remove(QLatin1Char('&'));
    const auto name = FromQString(plain);
    if (!name)
        return;
    const TSolverInfo* found = nullptr;
    for (const TSolverInfo& info : SolverInfos())
        if (AnsiSameText(*name, info.Caption)) {
            found = &info;
            break;
        }
    if (!found)
        return;

    QPointer<QWidget> form = found->FormClass();
    Qt::WindowFlags flags = form->windowFlags() | Qt::Window;
    if (!(flags & Qt::CustomizeWindowHint))
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    form->setParent(this, flags & ~Qt::WindowMinimizeButtonHint);
    form->setWindowTitle(QStringLiteral("Nerrik: ") + form->windowTitle());
    if (!form->testAttribute(Qt::WA_Resized))
        form->adjustSize();
    QRect frame(QPoint(), form->size());
    frame.moveCenter(geometry().center());
    form->move(frame.topLeft());
    form->setWindowModality(Qt::ApplicationModal);

    QEventLoop loop;
    new THideWatcher(form, &loop);
    form->show();
    loop.exec();
    delete form.data();
}

void TMainForm::MILecturesClick()
{
    const QString page = ToQString(ProgramDir) + QStringLiteral("Lectures/index.htm");
    QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

void TMainForm::MIContentsClick()
{
    ShowHelp("Description");
}

void TMainForm::MIAboutClick()
{
    TAboutForm about(this);
    about.exec();
}

} // namespace nerrik

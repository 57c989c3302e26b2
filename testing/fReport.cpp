/*
 * Builds the results report for the chosen faculty and group, shows it in the memo, searches it
 * and writes it to a file. The constructor fills the lists and posts kBuildEvent, and event()
 * answers it with the first BuildReport; after that a changed choice in either list builds again.
 * BuildReport replaces FReport and FSearch together, and the memo shares the same string, so a
 * position the search finds can be selected in the memo as it is. FFaculty and FGroup are list
 * indexes less one, with -1 for the leading entry that stands for no restriction.
 */
#include "testing/fReport.h"

#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/qtText.h"
#include "base/uClock.h"
#include "base/uText.h"
#include "testing/fReportMemo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include <cmath>
#include <unordered_map>
#include <vector>

namespace nerrik {

namespace {

// The message the window posts itself so that the report is built once the window is on screen.
const QEvent::Type kBuildEvent = QEvent::Type(QEvent::User + 2);

constexpr std::int64_t kMsPerDay = 86400000;

// Days since 1899-12-30 and the time of day of a moment, to the millisecond.
std::pair<std::int64_t, std::int64_t> SplitMoment(TDateTime Value)
{
    // Rounded before the split, so that 0.999999999 becomes midnight of day 1 and not the last
    // millisecond of day 0.
    const double ms = std::round(Value * double(kMsPerDay));
    // NaN and values beyond 64 bits fail the comparison and count as 0, since converting them
    // would be undefined.
    const auto total = std::fabs(ms) < 9.0e18 ? std::int64_t(ms) : 0;
    std::int64_t days = total / kMsPerDay;
    std::int64_t time = total % kMsPerDay;
    // Division truncates towards zero, but the time of day must lie in 0..86399999: -0.25 gives 0
    // days and -21600000 ms, corrected to day -1 and 64800000 ms, which is 18:00.
    if (time < 0) {
        --days;
        time += kMsPerDay;
    }
    return {days, time};
}

std::string Cp1251(const QString& Text)
{
    return FromQString(Text).value_or(std::string());
}

QComboBox* MakeList(QWidget* Parent, const char* Name, const QString& Hint)
{
    auto* list = new QComboBox(Parent);
    list->setObjectName(QString::fromLatin1(Name));
    list->setToolTip(Hint);
    list->setMaxVisibleItems(12);
    // The width does not follow the entries, so a long name cannot widen the window.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return list;
}

} // namespace

// The date and time functions hold their caches by shared pointer, so copies of the formats fill
// and use the same ones. There is no lock: calls must not overlap on different threads.
TReportFormats SystemReportFormats()
{
    const QLocale locale = QLocale::system();
    // The long time format without the time zone Qt appends to it.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    // Removing the letter from "HH:mm:ss t" leaves a blank at the end.
    timeFormat = timeFormat.trimmed();
    // A report names the same few days and times again and again.
    auto dates = std::make_shared<std::unordered_map<std::int64_t, std::string>>();
    // One entry for each second of the day; an empty string means not yet formatted.
    auto times = std::make_shared<std::vector<std::string>>(86400);
    TReportFormats formats;
    formats.Date = [locale, dates](TDateTime Value) {
        const std::int64_t day = SplitMoment(Value).first;
        auto [at, added] = dates->try_emplace(day);
        if (added)
            at->second = Cp1251(locale.toString(QDate(1899, 12, 30).addDays(day), QLocale::ShortFormat));
        return at->second;
    };
    formats.Time = [locale, timeFormat, times](TDateTime Value) {
        // SplitMoment keeps the time below 86400000, so the index ends at 86399. Milliseconds are
        // cut off: 43200999 gives second 43200, 12:00:00.
        const auto second = std::size_t(SplitMoment(Value).second / 1000);
        std::string& text = (*times)[second];
        if (text.empty())
            text = Cp1251(locale.toString(QTime::fromMSecsSinceStartOfDay(int(second) * 1000), timeFormat));
        return text;
    };
    const QString point = locale.decimalPoint();
    // A separator that is longer than one character or not ASCII does not fit the char and gives
    // way to a comma.
    formats.DecimalSeparator = point.size() == 1 && point[0].unicode() < 128 ? char(point[0].unicode()) : ',';
    return formats;
}

// DataBase is kept by reference and must outlive the window. FReport starts as an empty string,
// not null, because Report() dereferences it even before the first build.
TReportForm::TReportForm(QWidget* Owner, const TDataBase& DataBase)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FDataBase(DataBase), FFormats(SystemReportFormats()), FReport(std::make_shared<const std::string>())
{
    setObjectName(QStringLiteral("ReportForm"));
    setWindowTitle(QStringLiteral("Формирование отчета о результатах тестирования"));

    ContentGroupBox = new QGroupBox(QStringLiteral(" Выбор содержания отчета "), this);
    ContentGroupBox->setObjectName(QStringLiteral("ContentGroupBox"));
    FacultyComboBox = MakeList(ContentGroupBox, "FacultyComboBox",
                               QStringLiteral("Выберите факультет, по результатам тестирования студентов которого "
                                              "следует сформировать отчет"));
    GroupComboBox = MakeList(ContentGroupBox, "GroupComboBox",
                             QStringLiteral("Выберите группу, по результатам тестирования студентов которой следует "
                                            "сформировать отчет"));
    auto* content = new QGridLayout(ContentGroupBox);
    content->addWidget(new QLabel(QStringLiteral("Факультет:"), ContentGroupBox), 0, 0);
    content->addWidget(FacultyComboBox, 0, 1);
    content->addWidget(new QLabel(QStringLiteral("Группа:"), ContentGroupBox), 1, 0);
    content->addWidget(GroupComboBox, 1, 1);
    content->setColumnStretch(1, 1);

    ViewGroupBox = new QGroupBox(QStringLiteral(" Просмотр отчета "), this);
    ViewGroupBox->setObjectName(QStringLiteral("ViewGroupBox"));
    SearchEdit = new QLineEdit(ViewGroupBox);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setToolTip(QStringLiteral("Введите в это поле первые буквы фамилии студента"));
    SearchEdit->setValidator(new Cp1251Validator(SearchEdit));
    SearchEdit->setEnabled(false);
    ReportMemo = new TReportMemo(ViewGroupBox);
    ReportMemo->setObjectName(QStringLiteral("ReportMemo"));
    ReportMemo->setEnabled(false);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Быстрый поиск:"), ViewGroupBox));
    search->addWidget(SearchEdit, 1);
    auto* view = new QVBoxLayout(ViewGroupBox);
    view->addLayout(search);
    view->addWidget(ReportMemo, 1);

    SaveButton = new QPushButton(QStringLiteral("Вывести в файл"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setEnabled(false);
    CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SaveButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    for (QPushButton* button : {SaveButton, CloseButton})
        button->setMinimumWidth(105);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ContentGroupBox);
    layout->addWidget(ViewGroupBox, 1);
    layout->addLayout(buttons);

    FacultyComboBox->addItem(QStringLiteral("Все факультеты"));
    for (const TDBFaculty& faculty : FDataBase.Faculties())
        FacultyComboBox->addItem(ToQString(faculty.Name));
    GroupComboBox->addItem(QStringLiteral("Все группы"));
    GroupComboBox->setEnabled(false);
    // A single faculty leaves nothing to choose: it is preset and its list locked. The handler has
    // to be called directly, since setting the index does not emit activated.
    if (FDataBase.Faculties().size() == 1) {
        FacultyComboBox->setCurrentIndex(1);
        FacultyComboBox->setEnabled(false);
        FacultyComboBoxChange();
    }

    // activated comes from the user's choice alone, so refilling a list in code does not start a
    // build.
    Connect(FacultyComboBox, &QComboBox::activated, this, &TReportForm::FacultyComboBoxChange);
    Connect(GroupComboBox, &QComboBox::activated, this, &TReportForm::GroupComboBoxChange);
    Connect(SearchEdit, &QLineEdit::textChanged, this, &TReportForm::SearchEditChange);
    Connect(SaveButton, &QPushButton::clicked, this, &TReportForm::SaveButtonClick);
    Connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    // The client is 545 x 438; a wider font makes it grow.
    setMinimumSize(545, 438);
    setFixedSize(sizeHint().expandedTo(QSize(545, 438)));
    if (Owner) {
        QRect frame(QPoint(), size());
        frame.moveCenter(Owner->geometry().center());
        move(frame.topLeft());
    }
    QCoreApplication::postEvent(this, new QEvent(kBuildEvent));
}

TReportForm::~TReportForm() = default;

bool TReportForm::event(QEvent* Event)
{
    if (Event->type() == kBuildEvent) {
        Guard(this, [this] { BuildReport(); });
        return true;
    }
    return QDialog::event(Event);
}

void TReportForm::FacultyComboBoxChange()
{
    const std::int32_t faculty = FacultyComboBox->currentIndex() - 1;
    if (faculty == FFaculty)
        return;
    FFaculty = faculty;
    FGroup = -1;
    GroupComboBox->clear();
    GroupComboBox->addItem(QStringLiteral("Все группы"));
    GroupComboBox->setEnabled(false);
    if (faculty >= 0) {
        const auto& groups = FDataBase.Faculties()[std::size_t(faculty)].Groups;
        for (const TDBGroup& group : groups)
            GroupComboBox->addItem(ToQString(group.Name));
        // A lone group is chosen at once and its list stays locked; the report then asks for group
        // 0. Without groups the choice stays -1.
        if (groups.size() == 1) {
            GroupComboBox->setCurrentIndex(1);
            FGroup = 0;
        } else if (groups.size() > 1) {
            GroupComboBox->setEnabled(true);
        }
    }
    // Still hidden when the constructor calls this; the posted kBuildEvent builds the report
    // later.
    if (isVisible())
        BuildReport();
}

void TReportForm::GroupComboBoxChange()
{
    const std::int32_t group = GroupComboBox->currentIndex() - 1;
    if (group == FGroup)
        return;
    FGroup = group;
    BuildReport();
}

void TReportForm::BuildReport()
{
    ReportMemo->SetText("Подождите, формируется отчет..."_cp);
    // The build blocks the event loop, so the waiting text must be painted before it starts.
    ReportMemo->repaint();
    // User input is held back: a new choice handled at this point would start a second build
    // inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    FReport = std::make_shared<const std::string>(BuildReportText(FDataBase, FFaculty, FGroup, FFormats));
    FSearch = std::make_unique<TReportSearch>(*FReport);
    // The new text has no selection, which matches an empty search. Letters still standing in
    // SearchEdit are looked up at its next change.
    FSearchText.clear();
    const bool some = !FReport->empty();
    // The memo shares the string without a copy. The notice for an empty report goes to the memo
    // alone, so FReport stays empty.
    if (some)
        ReportMemo->SetText(FReport);
    else
        ReportMemo->SetText("Нет данных..."_cp);
    SearchEdit->setEnabled(some);
    ReportMemo->setEnabled(some);
    SaveButton->setEnabled(some);
    // Only after enabling, for a disabled widget takes no focus.
    if (some)
        SearchEdit->setFocus();
}

void TReportForm::SearchEditChange()
{
    const QString text = SearchEdit->text();
    if (text == FSearchText || !FSearch)
        return;
    FSearchText = text;
    if (text.isEmpty()) {
        ReportMemo->ClearSelection();
        return;
    }
    const std::string typed = FromQString(text).value_or(std::string());
    const std::optional<std::size_t> found = FSearch->Find(typed);
    // A letter that matches nothing leaves the last match selected.
    if (!found)
        return;
    // Select scrolls to the match, so an unchanged one is left alone and the user's own scrolling
    // kept. The length in bytes serves as characters, since Windows-1251 has one byte for each.
    if (*found != ReportMemo->SelStart() || ReportMemo->SelLength() != typed.size())
        ReportMemo->Select(*found, typed.size());
}

QString TReportForm::ProposedFileName() const
{
    // A date format with slashes would make folders of the name.
    QString date =
        QLocale::system().toString(QDate(1899, 12, 30).addDays(SplitMoment(Clock::Now()).first), QLocale::ShortFormat);
    // A system date of 12/31/24 becomes 12.31.24 in the name.
    date.replace(QLatin1Char('/'), QLatin1Char('.'));
    return QStringLiteral("Отчет от ") + date + QStringLiteral(".txt");
}

void TReportForm::SaveButtonClick()
{
    const QString path = Dialogs::SaveFile(this, QStringLiteral("Сохранение отчета"), QString(),
                                           QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*.*)"),
                                           QStringLiteral("txt"), ProposedFileName());
    if (path.isEmpty())
        return;
    // Takes the text from FReport, so the memo's notices cannot get into the file.
    SaveReportFile(QFile::encodeName(path).toStdString(), *FReport);
}

} // namespace nerrik

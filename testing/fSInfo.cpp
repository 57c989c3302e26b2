/*
 * Lays out a fixed-size window in code and refills the same labels and memo for whichever student
 * is current. FPosition is the state shared by the methods: ShowStudent sets it, and the two arrow
 * handlers look for a neighbour from it and pass the result back to ShowStudent. The constructor
 * loads no student, so the value labels stay blank until ShowStudent is called. The report button
 * runs the access check first and opens the report window over this one only if the check passes.
 */
#include "testing/fSInfo.h"

#include "base/fGuard.h"
#include "base/qtText.h"
#include "testing/fReport.h"
#include "testing/fReportMemo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace nerrik {

namespace {

// Makes an empty label in bold for a value that is filled in later. The font is copied, changed
// and set again because font() gives read-only access.
QLabel* Value(QWidget* Parent, const char* Name)
{
    auto* label = new QLabel(Parent);
    label->setObjectName(QString::fromLatin1(Name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Makes a small arrow button. With Qt::NoFocus a click on it leaves the keyboard focus where it
// was, so walking through students doesn't move it.
QToolButton* SpeedButton(QWidget* Parent, const char* Name, Qt::ArrowType Arrow, const QString& Hint)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QString::fromLatin1(Name));
    button->setArrowType(Arrow);
    button->setToolTip(Hint);
    button->setFixedSize(25, 25);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// DataBase is kept by reference and has to outlive the window. The report formats are taken once
// here and reused for the log of each student shown.
TSInfoForm::TSInfoForm(QWidget* Owner, const TDataBase& DataBase, std::function<bool()> CheckAccess)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FDataBase(DataBase), FCheckAccess(std::move(CheckAccess)), FFormats(SystemReportFormats())
{
    setObjectName(QStringLiteral("SInfoForm"));
    setWindowTitle(QStringLiteral("Информация о результатах тестирования студентов"));

    StudentGroupBox = new QGroupBox(QStringLiteral(" Выбор студента "), this);
    StudentGroupBox->setObjectName(QStringLiteral("StudentGroupBox"));
    FacultyLabel = Value(StudentGroupBox, "FacultyLabel");
    GroupLabel = Value(StudentGroupBox, "GroupLabel");
    NameLabel = Value(StudentGroupBox, "NameLabel");
    PrevButton =
        SpeedButton(StudentGroupBox, "PrevButton", Qt::LeftArrow, QStringLiteral("Выбор предыдущего студента"));
    NextButton =
        SpeedButton(StudentGroupBox, "NextButton", Qt::RightArrow, QStringLiteral("Выбор следующего студента"));
    auto* student = new QGridLayout(StudentGroupBox);
    student->setVerticalSpacing(2);
    // The captions are plain char literals, so they are decoded as UTF-8 when the labels are made.
    // The index in this table is also the grid row.
    const std::pair<const char*, QLabel*> names[] = {
        {"Факультет:", FacultyLabel}, {"Группа:", GroupLabel}, {"Ф.И.О.:", NameLabel}};
    for (int row = 0; row < 3; ++row) {
        student->addWidget(new QLabel(QString::fromUtf8(names[row].first), StudentGroupBox), row, 0);
        student->addWidget(names[row].second, row, 1);
    }
    auto* walk = new QHBoxLayout;
    walk->setSpacing(2);
    walk->addWidget(PrevButton);
    walk->addWidget(NextButton);
    // The arrows span all three rows in column 2. The stretch on column 1 gives the spare width to
    // the values and keeps the arrows at the right edge.
    student->addLayout(walk, 0, 2, 3, 1, Qt::AlignRight | Qt::AlignVCenter);
    student->setColumnStretch(1, 1);

    SummaryGroupBox = new QGroupBox(QStringLiteral(" Сводная информация "), this);
    SummaryGroupBox->setObjectName(QStringLiteral("SummaryGroupBox"));
    TestsChosenLabel = Value(SummaryGroupBox, "TestsChosenLabel");
    AverageLabel = Value(SummaryGroupBox, "AverageLabel");
    FinishedLabel = Value(SummaryGroupBox, "FinishedLabel");
    UnfinishedLabel = Value(SummaryGroupBox, "UnfinishedLabel");
    auto* summary = new QGridLayout(SummaryGroupBox);
    summary->setVerticalSpacing(2);
    summary->addWidget(new QLabel(QStringLiteral("Выбрано тестов:"), SummaryGroupBox), 0, 0);
    summary->addWidget(TestsChosenLabel, 0, 1);
    summary->addWidget(new QLabel(QStringLiteral("Средний балл:"), SummaryGroupBox), 0, 3);
    summary->addWidget(AverageLabel, 0, 4);
    summary->addWidget(new QLabel(QStringLiteral("Завершено попыток:"), SummaryGroupBox), 1, 0);
    summary->addWidget(FinishedLabel, 1, 1);
    summary->addWidget(new QLabel(QStringLiteral("Незавершено попыток:"), SummaryGroupBox), 1, 3);
    summary->addWidget(UnfinishedLabel, 1, 4);
    // Columns 1 and 4 hold the values and share the spare width equally; column 2 holds no widget
    // and is a gap of at least 20 pixels between the two halves.
    summary->setColumnStretch(1, 1);
    summary->setColumnMinimumWidth(2, 20);
    summary->setColumnStretch(4, 1);

    DetailsGroupBox = new QGroupBox(QStringLiteral(" Подробная информация "), this);
    DetailsGroupBox->setObjectName(QStringLiteral("DetailsGroupBox"));
    DetailsMemo = new TReportMemo(DetailsGroupBox);
    DetailsMemo->setObjectName(QStringLiteral("DetailsMemo"));
    auto* details = new QVBoxLayout(DetailsGroupBox);
    details->addWidget(DetailsMemo);

    ReportButton = new QPushButton(QStringLiteral("Сформировать отчет"), this);
    ReportButton->setObjectName(QStringLiteral("ReportButton"));
    CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ReportButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    for (QPushButton* button : {ReportButton, CloseButton})
        button->setMinimumWidth(120);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StudentGroupBox);
    layout->addWidget(SummaryGroupBox);
    layout->addWidget(DetailsGroupBox, 1);
    layout->addLayout(buttons);

    // Without students there is nowhere to walk, so both arrows are off. This is decided once: the
    // arrows are not switched again while the window is open.
    const bool someone = FDataBase.StudentCount() > 0;
    PrevButton->setEnabled(someone);
    NextButton->setEnabled(someone);

    Connect(PrevButton, &QToolButton::clicked, this, &TSInfoForm::PrevButtonClick);
    Connect(NextButton, &QToolButton::clicked, this, &TSInfoForm::NextButtonClick);
    Connect(ReportButton, &QPushButton::clicked, this, &TSInfoForm::ReportButtonClick);
    Connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    // The client is 505 x 421; a wider font makes it grow.
    setFixedSize(sizeHint().expandedTo(QSize(505, 421)));
    // Centring needs the final size, so it comes after setFixedSize. Owner may be a widget inside
    // a window, hence window(); without an owner no position is set here.
    if (Owner) {
        QRect frame(QPoint(), size());
        frame.moveCenter(Owner->window()->geometry().center());
        move(frame.topLeft());
    }
    CloseButton->setFocus();
}

// Resolves Position to an existing student and redraws every field. If nothing is found, FPosition
// and the fields stay as they were.
void TSInfoForm::ShowStudent(TStudentPosition Position)
{
    const std::optional<TStudentPosition> found = StudentAtOrAfter(FDataBase, Position);
    if (!found)
        return;
    // The position found is stored, not the one asked for, so that the arrows continue from the
    // student on screen. The three indexes below depend on it being a real student.
    FPosition = *found;
    const TDBFaculty& faculty = FDataBase.Faculties()[std::size_t(FPosition.Faculty)];
    const TDBGroup& group = faculty.Groups[std::size_t(FPosition.Group)];
    const TDBStudent& student = group.Students[std::size_t(FPosition.Student)];
    FacultyLabel->setText(ToQString(faculty.Name));
    GroupLabel->setText(ToQString(group.Name));
    NameLabel->setText(ToQString(student.Name));
    // A student with no chosen tests gets dashes and no report. The memo has to be emptied here,
    // or it would go on showing the log of the student before.
    if (student.TestsChosen == 0) {
        for (QLabel* value : {TestsChosenLabel, AverageLabel, FinishedLabel, UnfinishedLabel})
            value->setText(QStringLiteral("-"));
        DetailsMemo->SetText(std::string());
        DetailsMemo->setEnabled(false);
        return;
    }
    TestsChosenLabel->setText(QString::number(student.TestsChosen));
    // QLocale writes the decimal separator of the default locale, so 4.256 reads "4,26" where that
    // is a comma.
    AverageLabel->setText(QLocale().toString(student.AverageGrade, 'f', 2));
    // Finished attempts aren't read from a field of their own: 5 attempts with 2 unfinished show
    // as 3.
    FinishedLabel->setText(QString::number(student.Attempts - student.UnfinishedAttempts));
    UnfinishedLabel->setText(QString::number(student.UnfinishedAttempts));
    // The report is built anew on each call, and its student is picked by UID rather than by
    // position. HideVariant is negated because the argument says whether to show.
    DetailsMemo->SetText(BuildStudentReport(FDataBase, false, !FDataBase.Settings.HideVariant, student.UID, FFormats));
    // Undoes the disabling left by an earlier student without tests.
    DetailsMemo->setEnabled(true);
}

// An empty result leaves the current student on screen. NextButtonClick works the same way in the
// other direction.
void TSInfoForm::PrevButtonClick()
{
    if (const auto previous = PreviousStudent(FDataBase, FPosition))
        ShowStudent(*previous);
}

void TSInfoForm::NextButtonClick()
{
    if (const auto next = NextStudent(FDataBase, FPosition))
        ShowStudent(*next);
}

// The check runs on every click, as an earlier success is not remembered here. FCheckAccess must
// hold a callable, since calling an empty std::function throws. exec() returns only when the
// report window closes, so the report can live on the stack.
void TSInfoForm::ReportButtonClick()
{
    if (!FCheckAccess())
        return;
    TReportForm report(this, FDataBase);
    report.exec();
}

} // namespace nerrik

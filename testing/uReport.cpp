/*
 * Turns the students' test logs into reports: readable text for one student or a range of groups,
 * a CSV table, and a file write that raises when it falls short. The reports read the database
 * without changing it, look up test names by UID and work out calendar dates from day counts in
 * integer arithmetic. Two further parts step from student to student around the whole tree,
 * wrapping at the ends, and search a finished report without regard to case. The search remembers
 * earlier results, so a longer text goes on from the match of its beginning; it holds its own copy
 * of the report, so a new report needs a new search.
 */
#include "testing/uReport.h"

#include "base/uErrors.h"
#include "base/uText.h"
#include "testing/uGrading.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace nerrik {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSeparator = "\r\n\r\n";

struct TCivilTime {
    std::int64_t Year = 0;
    unsigned Month = 0;
    unsigned Day = 0;
    std::int64_t Hour = 0;
    std::int64_t Minute = 0;
    std::int64_t Second = 0;
};

// The date counts from 1899-12-30 and the fraction is the time of day, taken
// to the nearest millisecond; before that day the fraction still counts
// forward from midnight (-1.25 is 1899-12-29 6:00).
TCivilTime DecodeDateTime(TDateTime Value)
{
    constexpr double msPerDay = 86400000.0;
    const double magnitude = std::fabs(Value);
    // Infinities, NaN and values too large for 64-bit milliseconds fail the comparison and become
    // 0, which prints as 1899-12-30 at midnight.
    const auto total = magnitude * msPerDay < 9.0e18 ? std::int64_t(std::llround(magnitude * msPerDay)) : 0;
    const std::int64_t whole = total / std::int64_t(msPerDay);
    const std::int64_t ms = total % std::int64_t(msPerDay);

    // Days from 1970-01-01 to a civil date, after H. Hinnant's civil_from_days.
    const std::int64_t z = (Value < 0 ? -whole : whole) - 25569 + 719468;
    // Years are counted from 1 March, so that the leap day falls at the end of one, and in eras of
    // 400 years or 146097 days. Taking off 146096 first makes the division round down for negative
    // days.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;

    TCivilTime civil;
    // mp counts months from March, so 10 and 11 are January and February of the following calendar
    // year, for which Year gains 1. Day 25569 gives era 4, yoe 369, doy 306 and mp 10, hence day
    // 1, month 1 and year 369 + 1600 + 1 = 1970.
    civil.Day = unsigned(doy - (153 * mp + 2) / 5 + 1);
    civil.Month = unsigned(mp < 10 ? mp + 3 : mp - 9);
    civil.Year = yoe + era * 400 + (civil.Month <= 2 ? 1 : 0);
    civil.Hour = ms / 3600000;
    civil.Minute = ms / 60000 % 60;
    civil.Second = ms / 1000 % 60;
    return civil;
}

std::string RussianDate(TDateTime Value)
{
    const TCivilTime civil = DecodeDateTime(Value);
    char text[48];
    std::snprintf(text, sizeof text, "%02u.%02u.%04lld", civil.Day, civil.Month, static_cast<long long>(civil.Year));
    return text;
}

std::string RussianTime(TDateTime Value)
{
    const TCivilTime civil = DecodeDateTime(Value);
    char text[48];
    // The hour has no leading zero, so five past nine prints as 9:05:00.
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(civil.Hour),
                  static_cast<long long>(civil.Minute), static_cast<long long>(civil.Second));
    return text;
}

std::string Fixed2(double Value, char DecimalSeparator)
{
    // The largest double has 309 digits before the point, so it still fits with its sign, point
    // and two decimals.
    char text[400];
    std::snprintf(text, sizeof text, "%.2f", Value);
    std::string result = text;
    for (char& c : result)
        if (c == '.')
            c = DecimalSeparator;
    return result;
}

// Gives null when the log names a test the database no longer has, so callers must check. The
// pointer leads into the database's own list and holds only until that list changes.
const TDBTest* FindTestByUID(const TDataBase& DataBase, TUID UID)
{
    const std::int32_t index = DataBase.FindTest(UID);
    return index < 0 ? nullptr : &DataBase.Tests()[std::size_t(index)];
}

// The unsolved tasks as numbers, or variant.task pairs for a combined attempt.
std::string TaskList(const TDBTestLog& Entry, bool ShowVariant)
{
    std::string list;
    for (const auto& task : Entry.UsExercises) {
        if (!list.empty())
            list += ' ';
        // Variant 0 means the tasks came from several variants, so a bare number would be
        // ambiguous: task 5 of variant 2 is written 2.5.
        if (Entry.Variant == 0 && ShowVariant)
            list += std::to_string(task.VariantNo) + '.' + std::to_string(task.TaskNo);
        else
            list += std::to_string(task.TaskNo);
    }
    return list;
}

std::string UnsolvedList(const TDBTestLog& Entry, bool TestKnown, bool ShowVariant)
{
    // Grade 0 marks an interrupted attempt, as a computed mark is at least 2. It must be tested
    // before the empty list, or an attempt cut short would be shown as having no unsolved tasks.
    if (!TestKnown || Entry.Grade == 0)
        return "неизвестно"_cp;
    if (Entry.UsExercises.empty())
        return "нет нерешенных заданий"_cp;
    return TaskList(Entry, ShowVariant);
}

void AppendCsvRow(std::string& Text, std::initializer_list<std::string_view> Fields)
{
    bool first = true;
    for (const std::string_view field : Fields) {
        if (!first)
            Text += ',';
        first = false;
        Text += CsvField(field);
    }
    Text += kLineEnd;
}

std::string IsoDateTime(TDateTime Value)
{
    const TCivilTime civil = DecodeDateTime(Value);
    char text[64];
    // Year first and fixed widths let rows sort by time as plain text, as long as years have four
    // digits.
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", static_cast<long long>(civil.Year),
                  civil.Month, civil.Day, static_cast<long long>(civil.Hour), static_cast<long long>(civil.Minute),
                  static_cast<long long>(civil.Second));
    return text;
}

// The faculties and groups of a range: all when the index is negative.
template <class Visit>
void ForEachGroup(const TDataBase& DataBase, std::int32_t FacultyIndex, std::int32_t GroupIndex, Visit&& visit)
{
    const auto& faculties = DataBase.Faculties();
    const std::size_t facultyFirst = FacultyIndex < 0 ? 0 : std::size_t(FacultyIndex);
    const std::size_t facultyEnd = FacultyIndex < 0 ? faculties.size() : facultyFirst + 1;
    for (std::size_t f = facultyFirst; f < facultyEnd; ++f) {
        const TDBFaculty& faculty = faculties.at(f);
        // GroupIndex counts only together with a faculty; when all faculties are asked for it is
        // ignored. An index past the end makes at() throw.
        const bool oneGroup = FacultyIndex >= 0 && GroupIndex >= 0;
        const std::size_t groupFirst = oneGroup ? std::size_t(GroupIndex) : 0;
        const std::size_t groupEnd = oneGroup ? groupFirst + 1 : faculty.Groups.size();
        for (std::size_t g = groupFirst; g < groupEnd; ++g)
            visit(faculty, faculty.Groups.at(g));
    }
}

void AppendLine(std::string& Text, std::string_view Caption, std::string_view Value)
{
    Text.append(Caption).append(Value).append(kLineEnd);
}

// Appends one student's results to Text: the report of a whole faculty is built in one string.
void AppendStudentReport(std::string& text, const TDataBase& DataBase, const TDBStudent& Student, bool WithSummary,
                         bool ShowVariant, const TReportFormats& Formats)
{
    // A student without chosen tests gets this one line, whether or not a summary was asked for.
    if (Student.TestsChosen == 0) {
        text += "Нет данных\r\n"_cpv;
        return;
    }
    if (WithSummary) {
        AppendLine(text, "Выбрано тестов:    "_cpv, std::to_string(Student.TestsChosen));
        AppendLine(text, "Завершено попыток: "_cpv, std::to_string(Student.Attempts - Student.UnfinishedAttempts));
        AppendLine(text, "Прервано попыток:  "_cpv, std::to_string(Student.UnfinishedAttempts));
        AppendLine(text, "Средний балл:      "_cpv, Fixed2(Student.AverageGrade, Formats.DecimalSeparator));
        text += kLineEnd;
    }
    // Attempts are appended to the log, so walking it from the end puts the latest first. The
    // decrement sits in the condition, so i is already the entry's index inside the body, and an
    // empty log gives no pass.
    for (std::size_t i = Student.TestLog.size(); i-- > 0;) {
        const TDBTestLog& entry = Student.TestLog[i];
        const TDBTest* test = FindTestByUID(DataBase, entry.TestUID);
        AppendLine(text, "Дата и время:      "_cpv,
                   Formats.Date(entry.StartTime) + "  " + Formats.Time(entry.StartTime));
        AppendLine(text, "Название теста:    "_cpv, test ? std::string_view(test->Name) : "неизвестно"_cpv);
        if (ShowVariant)
            AppendLine(text, "Вариант теста:     "_cpv,
                       entry.Variant != 0 ? std::to_string(entry.Variant) : "Комбинация"_cp);
        char duration[64];
        // Minutes are not split into hours: 3725 seconds print as 62:05.
        std::snprintf(duration, sizeof duration, "%.2d:%.2d", entry.Duration / 60, entry.Duration % 60);
        AppendLine(text, "Затраченное время: "_cpv, duration);
        AppendLine(text, "Не решены задания: "_cpv, UnsolvedList(entry, test != nullptr, ShowVariant));
        AppendLine(text, "Полученная оценка: "_cpv,
                   entry.Grade != 0 ? GradeText(SplitMark(entry.Grade)) : "тестирование прервано"_cp);
        // Index 0 is the last entry printed, so blank lines stand between attempts and none
        // follows the last.
        if (i != 0)
            text += kLineEnd;
    }
}

} // namespace

TReportFormats RussianReportFormats()
{
    return {RussianDate, RussianTime, ','};
}

// Looks through the whole tree by UID and stops at the first match; an unknown UID gives a message
// as the report's text, not an error.
std::string BuildStudentReport(const TDataBase& DataBase, bool WithSummary, bool ShowVariant, TUID StudentUID,
                               const TReportFormats& Formats)
{
    for (const auto& faculty : DataBase.Faculties())
        for (const auto& group : faculty.Groups)
            for (const auto& student : group.Students)
                if (student.UID == StudentUID) {
                    std::string text;
                    AppendStudentReport(text, DataBase, student, WithSummary, ShowVariant, Formats);
                    return text;
                }
    return "Студент не найден\r\n"_cp;
}

// Picks its range as ForEachGroup does, but with the loops written out, because a separator
// depends on whether another group or faculty follows.
std::string BuildReportText(const TDataBase& DataBase, std::int32_t FacultyIndex, std::int32_t GroupIndex,
                            const TReportFormats& Formats)
{
    const std::string dashes(65, '-');
    const auto& faculties = DataBase.Faculties();
    const std::size_t facultyFirst = FacultyIndex < 0 ? 0 : std::size_t(FacultyIndex);
    const std::size_t facultyEnd = FacultyIndex < 0 ? faculties.size() : facultyFirst + 1;
    std::string text;
    for (std::size_t f = facultyFirst; f < facultyEnd; ++f) {
        const TDBFaculty& faculty = faculties.at(f);
        const bool oneGroup = FacultyIndex >= 0 && GroupIndex >= 0;
        const std::size_t groupFirst = oneGroup ? std::size_t(GroupIndex) : 0;
        const std::size_t groupEnd = oneGroup ? groupFirst + 1 : faculty.Groups.size();
        // Starts false for each faculty, so one without groups adds no separator of its own.
        bool lastGroupHadStudents = false;
        for (std::size_t g = groupFirst; g < groupEnd; ++g) {
            const TDBGroup& group = faculty.Groups.at(g);
            for (std::size_t s = 0; s < group.Students.size(); ++s) {
                const TDBStudent& student = group.Students[s];
                text += dashes;
                text.append("\r\nФакультет: "_cpv).append(faculty.Name).append(kLineEnd);
                text.append("Группа   : "_cpv).append(group.Name).append("\r\nФ.И.О.   : "_cpv);
                text.append(student.Name).append(kLineEnd);
                text += dashes;
                text += kLineEnd;
                AppendStudentReport(text, DataBase, student, true, true, Formats);
                // A student's report ends with a line break, so the separator leaves two blank
                // lines before the next student.
                if (s + 1 < group.Students.size())
                    text += kSeparator;
            }
            lastGroupHadStudents = !group.Students.empty();
            if (lastGroupHadStudents && g + 1 < groupEnd)
                text += kSeparator;
        }
        // With an empty last group nothing is added here, because the separator written after an
        // earlier group with students already parts the faculties. For groups of 2 and 0 students
        // it was written after the first group.
        if (lastGroupHadStudents && f + 1 < facultyEnd)
            text += kSeparator;
    }
    return text;
}

void SaveReportFile(const std::string& Path, std::string_view Text)
{
    // O_TRUNC empties an existing file at once, so a failure further on leaves a partial report
    // and not the former one.
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw ENerrikError("Не удалось создать файл отчета"_cp);
    std::size_t done = 0;
    while (done < Text.size()) {
        const ssize_t n = ::write(fd, Text.data() + done, Text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Leaves the loop instead of throwing, so that the descriptor is still closed; the short
        // count then raises the error.
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    // The file is closed on every path; a failed close may have lost the end.
    const bool closed = ::close(fd) == 0;
    if (done < Text.size() || !closed)
        throw ENerrikError("При записи файла отчета возникла ошибка"_cp);
}

namespace {

// Does no range check, so the faculty index must be tested before the call.
std::int32_t GroupCount(const TDataBase& DataBase, std::int32_t Faculty)
{
    return std::int32_t(DataBase.Faculties()[std::size_t(Faculty)].Groups.size());
}

// Both indexes must already be in range, which is why the loops below test the faculty first, then
// the group, then the student.
std::int32_t StudentCount(const TDataBase& DataBase, std::int32_t Faculty, std::int32_t Group)
{
    return std::int32_t(DataBase.Faculties()[std::size_t(Faculty)].Groups[std::size_t(Group)].Students.size());
}

// Position itself when it names a student, else the last one before it.
std::optional<TStudentPosition> StudentAtOrBefore(const TDataBase& DataBase, TStudentPosition p)
{
    // The loop ends only on a student, so without this test it would go round an empty tree
    // forever.
    if (DataBase.StudentCount() == 0)
        return std::nullopt;
    const auto faculties = std::int32_t(DataBase.Faculties().size());
    // Gives -1 where there is no group or student, such as {2, -1, -1} for a faculty 2 without
    // groups. The loop then moves on to the item before, and faculty -1 wraps to the last faculty.
    const auto lastIn = [&](std::int32_t faculty) {
        const std::int32_t group = faculty >= 0 ? GroupCount(DataBase, faculty) - 1 : -1;
        return TStudentPosition{faculty, group, group >= 0 ? StudentCount(DataBase, faculty, group) - 1 : -1};
    };
    // An index past its end stands for the last item; one before the first
    // moves on to the item before.
    for (;;) {
        // Each pass mends one position and tests it again. {1, 0, -1} becomes {1, -1, -1} and then
        // the last student of faculty 0; if there is none, the walk goes on backward and wraps to
        // the last faculty.
        if (p.Faculty < 0 || p.Faculty >= faculties)
            p = lastIn(faculties - 1);
        else if (p.Group >= GroupCount(DataBase, p.Faculty))
            p = lastIn(p.Faculty);
        else if (p.Group < 0)
            p = lastIn(p.Faculty - 1);
        else if (p.Student >= StudentCount(DataBase, p.Faculty, p.Group))
            p.Student = StudentCount(DataBase, p.Faculty, p.Group) - 1;
        else if (p.Student < 0)
            p = {p.Faculty, p.Group - 1, p.Group > 0 ? StudentCount(DataBase, p.Faculty, p.Group - 1) - 1 : -1};
        else
            return p;
    }
}

} // namespace

// Gives the position itself when it names a student, else the next one, going round to the first
// after the last. It tests for an empty tree before the loop for the same reason as
// StudentAtOrBefore.
std::optional<TStudentPosition> StudentAtOrAfter(const TDataBase& DataBase, TStudentPosition p)
{
    if (DataBase.StudentCount() == 0)
        return std::nullopt;
    const auto faculties = std::int32_t(DataBase.Faculties().size());
    // An index before its first stands for the first item; one past the end
    // moves on to the next item.
    for (;;) {
        // With 2 faculties, the second having 3 groups, {1, 3, 0} becomes {2, 0, 0} and then {0,
        // 0, 0}. Empty groups and faculties are passed in the same way, one step at a time.
        if (p.Faculty < 0 || p.Faculty >= faculties)
            p = {0, 0, 0};
        else if (p.Group < 0)
            p = {p.Faculty, 0, 0};
        else if (p.Group >= GroupCount(DataBase, p.Faculty))
            p = {p.Faculty + 1, 0, 0};
        else if (p.Student < 0)
            p.Student = 0;
        else if (p.Student >= StudentCount(DataBase, p.Faculty, p.Group))
            p = {p.Faculty, p.Group + 1, 0};
        else
            return p;
    }
}

std::optional<TStudentPosition> NextStudent(const TDataBase& DataBase, TStudentPosition Position)
{
    // May step past the end of the group; StudentAtOrAfter then finds the next student, which is
    // the same one when there is no other.
    ++Position.Student;
    return StudentAtOrAfter(DataBase, Position);
}

std::optional<TStudentPosition> PreviousStudent(const TDataBase& DataBase, TStudentPosition Position)
{
    // For the first student of a group this gives -1, which StudentAtOrBefore turns into the last
    // student before that group; from the very first it goes to the very last.
    --Position.Student;
    return StudentAtOrBefore(DataBase, Position);
}

std::string CsvField(std::string_view Field)
{
    // Only a comma, a quote or a line break calls for quoting. Inside the quotes each quote is
    // doubled, so a"b becomes "a""b".
    if (Field.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(Field);
    std::string quoted = "\"";
    for (const char c : Field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string BuildReportCsv(const TDataBase& DataBase, std::int32_t FacultyIndex, std::int32_t GroupIndex)
{
    std::string text;
    AppendCsvRow(text, {"Факультет"_cpv, "Группа"_cpv, "Студент"_cpv, "Тест"_cpv, "Вариант"_cpv, "Начало"_cpv,
                        "Длительность, с"_cpv, "Оценка"_cpv, "Нерешенные задания"_cpv});
    ForEachGroup(DataBase, FacultyIndex, GroupIndex, [&](const TDBFaculty& faculty, const TDBGroup& group) {
        // Rows keep the log's own order, the earliest entry first, unlike the text report.
        for (const TDBStudent& student : group.Students)
            for (const TDBTestLog& entry : student.TestLog) {
                const TDBTest* test = FindTestByUID(DataBase, entry.TestUID);
                const std::string variant = entry.Variant != 0 ? std::to_string(entry.Variant) : "Комбинация"_cp;
                // The real mark is given with a point, so it needs no quoting. An interrupted
                // attempt leaves this field and the unsolved tasks empty, so that no 0 passes for
                // a grade.
                const std::string grade = entry.Grade != 0 ? Fixed2(entry.Grade, '.') : std::string();
                const std::string unsolved = entry.Grade != 0 ? TaskList(entry, true) : std::string();
                // The row takes views, some into strings made within this call; they live until
                // AppendCsvRow has returned.
                AppendCsvRow(text, {faculty.Name, group.Name, student.Name,
                                    test ? std::string_view(test->Name) : std::string_view(), variant,
                                    IsoDateTime(entry.StartTime), std::to_string(entry.Duration), grade, unsolved});
            }
    });
    return text;
}

TReportSearch::TReportSearch(std::string_view Report)
{
    // A report runs to a hundred megabytes: the case table is taken once, not a call a byte.
    char upper[256];
    for (int c = 0; c < 256; ++c)
        upper[c] = AnsiUpperChar(char(c));
    // One byte in gives one byte out, so a position in FUpper is the same position in the report.
    FUpper.resize(Report.size());
    // The cast to unsigned char keeps bytes from 128 up from becoming negative indexes into the
    // table.
    std::transform(Report.begin(), Report.end(), FUpper.begin(),
                   [&upper](char c) { return upper[static_cast<unsigned char>(c)]; });
}

std::optional<std::size_t> TReportSearch::Find(std::string_view Text)
{
    const std::string upper = AnsiUpperCase(Text);
    // An occurrence of a longer text is one of each of its beginnings, so the
    // search for it starts at the match of the longest beginning found before.
    std::size_t from = 0;
    for (const auto& [typed, found] : FFound) {
        if (typed.size() > upper.size() || upper.compare(0, typed.size(), typed) != 0)
            continue;
        // A beginning that does not occur rules out the longer text as well, so no search is
        // needed.
        if (!found)
            return std::nullopt;
        if (typed.size() == upper.size())
            return found;
        // If the first two letters of a name were found at 100 and the first three at 250, the
        // search for four starts at 250.
        from = std::max(from, *found);
    }
    // An empty Text is found at 0, even in an empty report.
    const std::size_t at = std::string_view(FUpper).find(upper, from);
    const std::optional<std::size_t> found = at == std::string_view::npos ? std::nullopt : std::optional(at);
    // The last few texts are enough for typing and erasing a name.
    if (FFound.size() >= 64)
        FFound.erase(FFound.begin());
    // Remembered also when nothing was found, since an absent beginning settles longer texts at
    // once. FUpper is not changed here, so earlier positions stay right.
    FFound.emplace_back(upper, found);
    return found;
}

} // namespace nerrik

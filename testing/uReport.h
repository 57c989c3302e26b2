#pragma once

// The text of test results read back from the students' logs: one student's
// log newest entry first, and the report of all students of a faculty or a
// group. Texts are Windows-1251 with lines ended by CR LF.

#include "storage/uDataBase.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nerrik {

/// How dates, times and reals are written; the windows hand in the system's formats.
struct TReportFormats {
    std::function<std::string(TDateTime)> Date; ///< the short date format
    std::function<std::string(TDateTime)> Time; ///< the time format
    char DecimalSeparator = '.';
};

/// The formats of a Russian system: 05.03.2024, 9:07:05 and a decimal comma.
TReportFormats RussianReportFormats();

/// One student's results: with WithSummary the four statistics first, then
/// every log entry from the newest to the oldest; ShowVariant adds the
/// variant line and names a combined attempt's unsolved tasks variant.task.
/// "Студент не найден" when no student has this UID, "Нет данных" when the
/// student has no attempt.
std::string BuildStudentReport(const TDataBase& DataBase, bool WithSummary, bool ShowVariant, TUID StudentUID,
                               const TReportFormats& Formats);

/// The report of the report window: every student of one faculty
/// (FacultyIndex, or all when negative) and one of its groups (GroupIndex, or
/// all when negative; only with a faculty), each under a heading between
/// 65-dash lines. Empty when the range holds no student.
std::string BuildReportText(const TDataBase& DataBase, std::int32_t FacultyIndex, std::int32_t GroupIndex,
                            const TReportFormats& Formats);

/// Writes the report text byte for byte into a new file at Path (a local
/// file name), replacing one there; raises ENerrikError "Не удалось создать
/// файл отчета" when it cannot be created and "При записи файла отчета
/// возникла ошибка" when not all of it is written.
void SaveReportFile(const std::string& Path, std::string_view Text);

/// A student's place in the tree: faculty, group and student indexes.
struct TStudentPosition {
    std::int32_t Faculty = 0;
    std::int32_t Group = 0;
    std::int32_t Student = 0;
    bool operator==(const TStudentPosition&) const = default;
};

/// The student at Position, or when there is none there the first after it
/// in tree order, from the first student again past the last; none when the
/// database holds no student.
std::optional<TStudentPosition> StudentAtOrAfter(const TDataBase& DataBase, TStudentPosition Position);
/// The student after Position's and the one before it, walking every student
/// of the database in tree order and wrapping around at both ends.
std::optional<TStudentPosition> NextStudent(const TDataBase& DataBase, TStudentPosition Position);
std::optional<TStudentPosition> PreviousStudent(const TDataBase& DataBase, TStudentPosition Position);

/// A field of a CSV row (RFC 4180): quoted when it holds a comma, a quote or a
/// line break, its quotes doubled.
std::string CsvField(std::string_view Field);

/// Every log entry of the range of BuildReportText as CSV (RFC 4180, CR LF
/// rows, Windows-1251) under a heading row: faculty, group, student, test
/// (empty when deleted), variant ("Комбинация" when combined), start as ISO
/// 8601 local time, duration in seconds, grade with two decimals and a point
/// (empty for an interrupted attempt) and the unsolved tasks as the report
/// names them.
std::string BuildReportCsv(const TDataBase& DataBase, std::int32_t FacultyIndex, std::int32_t GroupIndex);

/// The quick search of the report window: the first place of a text in the
/// report, letter case aside, from the beginning. Typing a name letter by
/// letter searches on from where its beginning was found.
class TReportSearch {
public:
    explicit TReportSearch(std::string_view Report);

    /// The position of Text's first occurrence.
    std::optional<std::size_t> Find(std::string_view Text);

private:
    std::string FUpper;
    std::vector<std::pair<std::string, std::optional<std::size_t>>> FFound;
};

} // namespace nerrik

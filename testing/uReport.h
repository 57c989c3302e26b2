#pragma once

// The text of test results read back from the students' logs: one student's
// log newest entry first, and the report of all students of a faculty or a
// group. Texts are Windows-1251 with lines ended by CR LF.

#include "storage/uDataBase.h"

#include <cstdint>
#include <functional>
#include <string>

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

} // namespace nerrik

#pragma once

// The grading scheme of a test: the grouping format that names groups of
// tasks of which a least number must be solved, the task prices, and the
// mark they give on the 2..5 scale with its grade text, 4 (+,25).
// Task numbers are 1-based positions within a variant; a group's Tasks has
// bit k set for task k.

#include "storage/uDataBase.h"
#include "storage/uEGFormat.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nerrik {

/// Prices rising evenly from 0.8 to 1.2 over TaskCount tasks; 0.8 for one task.
std::vector<double> DefaultPrices(std::int32_t TaskCount);

/// The prices grading uses: the test's own when it holds one per task, else the defaults.
std::vector<double> TestPrices(const TDBTest& Test);

/// A price rounded to hundredths, halves away from zero, as the grading editor does: 0.806 -> 0.81.
double RoundPrice(double Price);

/// A price limited to the editor's range [0.01, 2].
double LimitPrice(double Price);

/// A price as the grading editor reads it: a number with "," or "." before
/// its decimals, blanks around it allowed; false for anything else.
bool ReadPrice(std::string_view Text, double& Price);

/// The grading editor's working prices: the stored ones rounded and limited
/// when there is one per task, else the defaults rounded.
std::vector<double> EditorPrices(const TDBTest& Test);

enum class TMarkRule {
    Testing, ///< the price sum is at least 0.1 and the mark at most 5
    Preview  ///< the editor's check: no floor under the sum, no cap on the mark
};

struct TMark {
    double Score = 0;       ///< sum of the prices of the solved tasks
    double Mark = 2;        ///< the real mark; what the test log stores as Grade
    std::int32_t Grade = 2; ///< the integer grade
    double Deviation = 0;   ///< Mark - Grade, or 0 when a group was not satisfied
};

/// The mark of a set of solved tasks: Prices holds one price per task,
/// Solved[i] tells whether task i + 1 was solved (missing entries are not),
/// Groups come from ParseEGFormat. A group with fewer solved tasks than it
/// requires gives 2.0.
TMark ComputeMark(const std::vector<double>& Prices, const std::vector<bool>& Solved, const TDBEGroups& Groups,
                  TMarkRule Rule);

/// The mark of an attempt at Test exactly as the testing window computes it;
/// a stored grouping format that does not parse imposes no group.
TMark TestMark(const TDBTest& Test, const std::vector<bool>& Solved);

/// Grade and deviation of a real mark as a log stores it: 4.25 -> 4, +0.25; 3.7 -> 4, -0.3.
TMark SplitMark(double Mark);

/// "4 (+,25)": the grade, the deviation's sign and its hundredths rounded
/// half to even ("4 (-,30)" for 3.7, "5 (-,50)" for 4.5, "2 (+,00)").
std::string GradeText(std::int32_t Grade, double Deviation);
std::string GradeText(const TMark& Mark);

} // namespace nerrik

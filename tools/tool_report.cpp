// nerrik-tool report: the text of the report window for all students, one
// faculty or one group, in UTF-8 with the report's own CR LF line ends; with
// --csv every log entry of the range as a CSV row, in UTF-8 after a byte
// order mark, so that a spreadsheet reads its Cyrillic right.

#include "base/uText.h"
#include "storage/uDataBase.h"
#include "testing/uReport.h"
#include "tools/uToolCommands.h"
#include "tools/uToolDataBase.h"

#include <iostream>
#include <optional>

namespace nerrik::tool {
namespace {

constexpr const char* kName = "report";

template <class T> std::int32_t IndexByName(const std::vector<T>& items, const std::string& name)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Name == name)
            return std::int32_t(i);
    return -1;
}

int RunReport(const Arguments& arguments)
{
    if (arguments.empty())
        return UsageError(kName);
    std::optional<std::string> facultyName;
    std::optional<std::string> groupName;
    bool csv = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--csv") {
            if (csv)
                return UsageError(kName);
            csv = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            return UsageError(kName);
        auto& target = arguments[i] == "--faculty" ? facultyName : groupName;
        if ((arguments[i] != "--faculty" && arguments[i] != "--group") || target)
            return UsageError(kName);
        target = arguments[++i];
    }
    if (groupName && !facultyName)
        return UsageError(kName);

    TDataBase db(arguments[0]);
    if (!LoadDataBase(db))
        return kFileError;

    std::int32_t faculty = -1;
    std::int32_t group = -1;
    if (facultyName) {
        const auto name = Utf8ToCp1251(*facultyName);
        faculty = name ? IndexByName(db.Faculties(), *name) : -1;
        if (faculty < 0)
            return Fail("no faculty named " + *facultyName);
    }
    if (groupName) {
        const auto name = Utf8ToCp1251(*groupName);
        group = name ? IndexByName(db.Faculties()[std::size_t(faculty)].Groups, *name) : -1;
        if (group < 0)
            return Fail("the faculty " + *facultyName + " has no group named " + *groupName);
    }

    if (csv) {
        std::cout << "\xEF\xBB\xBF" << Cp1251ToUtf8(BuildReportCsv(db, faculty, group));
        return 0;
    }
    const std::string report = BuildReportText(db, faculty, group, RussianReportFormats());
    std::cout << (report.empty() ? "Нет данных...\r\n" : Cp1251ToUtf8(report));
    return 0;
}

const ToolRegistrar registrar(kName, "nerrik-tool report DIR [--csv] [--faculty NAME [--group NAME]]", RunReport);

} // namespace
} // namespace nerrik::tool

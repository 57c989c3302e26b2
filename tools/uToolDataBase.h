#pragma once

// Opening a stored database for the subcommands that read it. Failures are
// printed as "error: ..." lines on stderr and end the command with code 2.

#include <string>

namespace nerrik {
class TDataBase;
struct TDBTest;
} // namespace nerrik

namespace nerrik::tool {

/// Exit code of a command that could not read what it was given.
constexpr int kFileError = 2;

/// Prints "error: <message>" to stderr and gives kFileError.
int Fail(const std::string& message);

/// Loads the database; false, with the error printed, when it cannot be read.
bool LoadDataBase(TDataBase& db);

/// Loads the database and finds the first test named `name` (UTF-8, as typed);
/// nullptr, with the reason printed, when either fails.
const TDBTest* LoadTest(TDataBase& db, const std::string& name);

} // namespace nerrik::tool

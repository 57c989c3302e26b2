#pragma once

// The system's exceptions. Each carries only a message in Windows-1251; the
// application's handler shows ENerrikError messages alone and any other
// exception with its class name.

#include <stdexcept>
#include <string>

namespace nerrik {

/// User-facing errors: file access, formats, checks of a window.
class ENerrikError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Failures of database operations, also wrapping codec and INI failures.
class EDBException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Failures inside the INI text class.
class EIniFileException : public ENerrikError {
public:
    using ENerrikError::ENerrikError;
};

/// Misuse of the register machine.
class EMNRException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Misuse of the Turing machine.
class EMTException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The class name the handler shows for an exception: the unqualified,
/// demangled name of its dynamic type.
std::string ExceptionClassName(const std::exception& e);

/// The text the application's handler shows for an exception (Windows-1251).
std::string ExceptionText(const std::exception& e);

} // namespace nerrik

/*
 * Shows the exception being handled in an error box. HandleCurrentException rethrows it to learn
 * its kind, then passes it to TAppExceptionHandler, wrapping one from outside std::exception in
 * EExternalException. It must run inside a catch block, since a bare throw with no current
 * exception ends the program.
 */
#include "base/fGuard.h"
#include "base/fDialogs.h"
#include "base/qtText.h"
#include "base/uErrors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace nerrik {

TAppExceptionHandler AppExceptionHandler;

namespace {

// Stands for an exception that does not come from std::exception; its message
// is the thrown type's name.
class EExternalException final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string CurrentExceptionTypeName()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type)
        return "?";
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free; if demangling fails, the raw
    // name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? demangled.get() : type->name();
}

} // namespace

void TAppExceptionHandler::HandleException(QObject*, const std::exception& E)
{
    Dialogs::Message(nullptr, QStringLiteral("Nerrik"), ToQString(ExceptionText(E)), Dialogs::Icon::Error,
                     Dialogs::Buttons::Ok);
}

// Being noexcept, it ends the program if showing the box throws.
void HandleCurrentException(QObject* Sender) noexcept
{
    try {
        throw;
    } catch (const std::exception& e) {
        AppExceptionHandler.HandleException(Sender, e);
    } catch (...) {
        AppExceptionHandler.HandleException(Sender, EExternalException(CurrentExceptionTypeName()));
    }
}

} // namespace nerrik

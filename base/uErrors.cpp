/*
 * Turns a caught exception into the text shown to the user.
 */
#include "base/uErrors.h"

#include "base/uText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace nerrik {

std::string ExceptionClassName(const std::exception& e)
{
    const char* mangled = typeid(e).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // "nerrik::EDBException" becomes "EDBException"; a name without a scope stays whole.
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string ExceptionText(const std::exception& e)
{
    // The cast also matches derived classes, so EIniFileException shows its message alone, while
    // EDBException gets the long text.
    if (dynamic_cast<const ENerrikError*>(&e))
        return e.what();
    return "В программе возникла непредвиденная ошибка\r\n\r\nКласс исключения: "_cp + ExceptionClassName(e) + "\r\n" +
           "Сообщение об ошибке: "_cp + e.what() + "\r\n\r\n" +
           "Если ошибка будет повторяться, пожалуйста, обратитесь к разработчику"_cp;
}

} // namespace nerrik

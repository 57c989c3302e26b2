// Arbitrary bytes as URM program text: the parser must report a sane place
// for every error, and whatever it accepts must run within its bounds.

#include "urm/uMNR.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The length of the 1-based line of the text, lines ending at CR LF.
size_t LineLength(std::string_view text, int32_t line)
{
    for (int32_t i = 1; i < line; ++i) {
        const size_t end = text.find("\r\n");
        Require(end != std::string_view::npos);
        text.remove_prefix(end + 2);
    }
    return text.substr(0, text.find("\r\n")).size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nerrik;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TMNRProcessor p;
    const bool loaded = p.LoadProgram(text);
    Require(loaded == (p.ErrorCode() == 0));
    Require(p.ErrorLine() >= 1 && p.ErrorColumn() >= 1);
    Require(size_t(p.ErrorColumn()) <= LineLength(text, p.ErrorLine()) + 1);
    Require(!p.Running() && p.IP() == 1 && p.CycleCount() == 0);
    for (int32_t i = 0; i < p.RegisterCount(); ++i) {
        Require(i == 0 || p.RegisterNumber(i - 1) < p.RegisterNumber(i));
        Require(p.GetRegister(p.RegisterNumber(i)) == 0);
    }
    if (!loaded)
        return 0;

    // Odd sizes run on an emptied table, so that registers enter it as written.
    if (size % 2 != 0)
        p.ClearRegisters();
    p.Run(5000, 0);
    Require(p.ErrorCode() == 0 || p.ErrorCode() == 100);
    Require(p.CycleCount() <= 5001);
    Require(p.ErrorCode() == 100 || p.IP() > p.CommandCount());
    Require(!p.Running());
    for (int i = 0; i < 50; ++i)
        Require(p.Step());
    p.Run(0, 1000);
    Require(p.CycleCount() <= 1049);
    return 0;
}

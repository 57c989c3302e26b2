// nerrik-tool codec: the database's compression codec on whole files.

#include "storage/cMain.h"
#include "tools/uToolCommands.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace nerrik::tool {
namespace {

const char* const kName = "codec";

// Reads a chain limit or an unpacked size. Zero and negative numbers are refused along with
// malformed text, so callers can cast the result to an unsigned type.
std::optional<std::int32_t> ParseCount(const std::string& text)
{
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

int CodecError()
{
    // The text takes at most 22 characters and the terminator: 11 before the number and up to 11
    // for a 32-bit value with its sign. Error 5 prints as "#05".
    char text[32];
    std::snprintf(text, sizeof text, "CML error #%.2d", int(CmlLastError()));
    std::cerr << "error: " << text << '\n';
    return 1;
}

bool ReadInput(const std::string& path, std::string& bytes)
{
    if (!ReadFile(path, bytes)) {
        std::cerr << "error: cannot read " << path << '\n';
        return false;
    }
    // The codec takes lengths as 32-bit signed numbers. A larger file would get a wrong length in
    // the casts made by Compress and Decompress.
    if (bytes.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) {
        std::cerr << "error: " << path << " is too large\n";
        return false;
    }
    return true;
}

bool WriteOutput(const std::string& path, const std::string& bytes)
{
    if (WriteFile(path, bytes))
        return true;
    std::cerr << "error: cannot write " << path << '\n';
    return false;
}

// Returns 1 when the codec fails and 2 when a file cannot be read or written.
int Compress(const std::string& in, const std::string& out, std::optional<std::int32_t> maxChain)
{
    std::string source;
    if (!ReadInput(in, source))
        return 2;
    TCmlParams params;
    // Without the option neither the flag nor the limit is touched, so the defaults of TCmlParams
    // apply.
    if (maxChain) {
        params.Flags |= CML_MAXCHAIN;
        params.MaxChain = std::uint32_t(*maxChain);
    }
    if (!CmlInit(&params))
        return CodecError();
    std::unique_ptr<std::uint8_t[]> stream;
    std::int32_t size = 0;
    const bool ok =
        CmlCompress(reinterpret_cast<const std::uint8_t*>(source.data()), std::int32_t(source.size()), stream, size);
    // Called before the result is tested, so that a successful CmlInit is followed by CmlDone on
    // both paths.
    CmlDone();
    if (!ok)
        return CodecError();
    if (!WriteOutput(out, std::string(reinterpret_cast<const char*>(stream.get()), std::size_t(size))))
        return 2;
    std::cout << "size: " << source.size() << " -> " << size << '\n';
    return 0;
}

// The unpacked size has to come from the caller: the whole buffer is allocated before decoding,
// and the codec writes straight into it.
int Decompress(const std::string& in, const std::string& out, std::int32_t size)
{
    std::string stream;
    if (!ReadInput(in, stream))
        return 2;
    std::string data(std::size_t(size), '\0');
    if (!CmlDecompress(reinterpret_cast<const std::uint8_t*>(stream.data()), std::int32_t(stream.size()),
                       reinterpret_cast<std::uint8_t*>(data.data()), size))
        return CodecError();
    return WriteOutput(out, data) ? 0 : 2;
}

int Run(const Arguments& args)
{
    if (args.size() < 3)
        return UsageError(kName);
    const std::string& mode = args[0];
    std::optional<std::int32_t> number;
    // An unknown mode also gets "--size" here. That does no harm, because neither branch at the
    // end takes it and the call ends in the usage error.
    const std::string option = mode == "compress" ? "--max-chain" : "--size";
    if (args.size() == 5 && args[3] == option) {
        number = ParseCount(args[4]);
        if (!number)
            return UsageError(kName);
    } else if (args.size() != 3) {
        return UsageError(kName);
    }
    if (mode == "compress")
        return Compress(args[1], args[2], number);
    // The size is optional for the argument count check above but required here, so "decompress IN
    // OUT" alone ends in the usage error.
    if (mode == "decompress" && number)
        return Decompress(args[1], args[2], *number);
    return UsageError(kName);
}

const ToolRegistrar registrar(kName,
                              "nerrik-tool codec compress IN OUT [--max-chain N]\n"
                              "nerrik-tool codec decompress IN OUT --size N",
                              Run);

} // namespace
} // namespace nerrik::tool

#include "storage/cRunForm.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace nerrik::cml {

namespace {

/// Calls out(value, length) for each run of the run form, in order: a run of
/// 512 bytes or more has an even length, and none is longer than 131070.
template <class Out> void ForEachRun(const std::uint8_t* src, std::int32_t size, Out&& out)
{
    std::int32_t i = 0;
    while (i < size) {
        const std::uint8_t value = src[i];
        std::int32_t run = 1;
        while (i + run < size && run < 131070 && src[i + run] == value)
            ++run;
        if (run >= 512)
            run &= ~std::int32_t(1);
        out(value, run);
        i += run;
    }
}

/// The length of the run form: every byte stands for itself and an escape
/// byte for two, except in runs of 512 or more. Those lie in stretches of
/// equal bytes that hold a whole block of 256 at a multiple of 256, and only
/// such blocks are looked into.
std::size_t RunFormLength(const std::uint8_t* src, std::int32_t size, std::uint32_t escapes, std::uint8_t escape)
{
    std::size_t length = 1 + std::size_t(size) + escapes;
    for (std::int64_t block = 0; block + 256 <= size; block += 256) {
        const std::uint8_t value = src[block];
        if (src[block + 255] != value ||
            !std::all_of(src + block, src + block + 256, [value](std::uint8_t b) { return b == value; }))
            continue;
        // The whole stretch: the runs of the form start where it does.
        std::int64_t start = block;
        while (start > 0 && src[start - 1] == value)
            --start;
        std::int64_t end = block + 256;
        while (end < size && src[end] == value)
            ++end;
        const std::size_t each = value == escape ? 2 : 1;
        ForEachRun(src + start, std::int32_t(end - start), [&](std::uint8_t, std::int32_t run) {
            if (run >= 512)
                length = length - std::size_t(run) * each + 4;
        });
        block = ((end + 255) & ~std::int64_t(255)) - 256; // on from the first block past it
    }
    return length;
}

} // namespace

std::vector<std::uint8_t> RunEncode(const std::uint8_t* src, std::int32_t size)
{
    // Four tables, so that a run of one byte value does not wait on itself.
    std::array<std::array<std::uint32_t, 256>, 4> partial{};
    std::int32_t i = 0;
    for (; i + 4 <= size; i += 4) {
        ++partial[0][src[i]];
        ++partial[1][src[i + 1]];
        ++partial[2][src[i + 2]];
        ++partial[3][src[i + 3]];
    }
    for (; i < size; ++i)
        ++partial[0][src[i]];
    std::array<std::uint32_t, 256> counts{};
    for (int v = 0; v < 256; ++v)
        counts[std::size_t(v)] = partial[0][std::size_t(v)] + partial[1][std::size_t(v)] + partial[2][std::size_t(v)] +
                                 partial[3][std::size_t(v)];
    const auto escape = std::uint8_t(std::min_element(counts.begin(), counts.end()) - counts.begin());

    const std::size_t length = RunFormLength(src, size, counts[escape], escape);
    std::vector<std::uint8_t> out;
    if (length + 4096 >= std::size_t(size))
        return out;
    out.reserve(length);
    out.push_back(escape);
    ForEachRun(src, size, [&](std::uint8_t value, std::int32_t run) {
        if (run >= 512) {
            const std::int32_t half = run / 2;
            out.insert(out.end(), {escape, std::uint8_t(half >> 8), std::uint8_t(half & 255), value});
            return;
        }
        for (std::int32_t k = 0; k < run; ++k) {
            out.push_back(value);
            if (value == escape)
                out.push_back(0);
        }
    });
    return out;
}

bool RunDecode(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst, std::size_t size)
{
    if (srcSize == 0)
        return false;
    const std::uint8_t escape = src[0];
    std::size_t out = 0;
    std::size_t i = 1;
    while (i < srcSize) {
        const std::uint8_t value = src[i++];
        if (value != escape) {
            if (out == size)
                return false;
            dst[out++] = value;
            continue;
        }
        if (i == srcSize)
            return false;
        const std::uint8_t high = src[i++];
        if (high == 0) {
            if (out == size)
                return false;
            dst[out++] = escape;
            continue;
        }
        if (srcSize - i < 2)
            return false;
        const std::size_t run = 2 * (std::size_t(high) * 256 + src[i]);
        const std::uint8_t fill = src[i + 1];
        i += 2;
        if (size - out < run)
            return false;
        std::memset(dst + out, fill, run);
        out += run;
    }
    return out == size;
}

} // namespace nerrik::cml

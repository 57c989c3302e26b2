/*
 * Converts between Windows-1251 and UTF-8, and changes case and compares text in Windows-1251.
 * Case changes and AnsiSameText work byte by byte through tables filled once from ICU's character
 * data. Ordering instead widens both strings to UTF-16 and asks a Russian ICU collator, so it
 * costs more than the equality test.
 */
#include "base/uText.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace nerrik {

namespace {

// Upper and lower case for the 256 byte values, indexed by the unsigned byte.
struct CaseTables {
    std::array<char, 256> upper{};
    std::array<char, 256> lower{};

    CaseTables()
    {
        for (int b = 0; b < 256; ++b) {
            const char32_t code = cp1251::ToUnicode(static_cast<unsigned char>(b));
            const int up = cp1251::FromUnicode(static_cast<char32_t>(u_toupper(static_cast<UChar32>(code))));
            const int low = cp1251::FromUnicode(static_cast<char32_t>(u_tolower(static_cast<UChar32>(code))));
            // A letter whose counterpart is outside the code page stays unchanged: the micro sign
            // 0xB5 has the Greek capital U+039C as its upper case, so it maps to itself.
            upper[b] = static_cast<char>(up < 0 ? b : up);
            lower[b] = static_cast<char>(low < 0 ? b : low);
        }
    }
};

const CaseTables& Cases()
{
    static const CaseTables tables;
    return tables;
}

icu::UnicodeString ToIcu(std::string_view text)
{
    icu::UnicodeString out;
    // The code page's characters lie below U+10000, so one UTF-16 unit holds each of them.
    for (const char c : text)
        out.append(static_cast<UChar>(cp1251::ToUnicode(static_cast<unsigned char>(c))));
    return out;
}

// The collators are built once; ICU collators are safe for concurrent compare.
const icu::Collator& Collator(bool ignoreCase)
{
    static const auto make = [](icu::Collator::ECollationStrength strength) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("ru", "RU"), status));
        if (U_FAILURE(status) || !c)
            c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        c->setStrength(strength);
        return c;
    };
    // Tertiary strength tells letter case apart; secondary strength ignores case but still sees
    // accents.
    static const std::unique_ptr<icu::Collator> exact = make(icu::Collator::TERTIARY);
    static const std::unique_ptr<icu::Collator> folded = make(icu::Collator::SECONDARY);
    return ignoreCase ? *folded : *exact;
}

int Compare(std::string_view a, std::string_view b, bool ignoreCase)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto r = Collator(ignoreCase).compare(ToIcu(a), ToIcu(b), status);
    // Collation can call different strings equal, for instance where it ignores a control
    // character. Comparing the bytes then keeps zero for identical strings in the case-sensitive
    // order.
    if (r == UCOL_EQUAL && !ignoreCase)
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

} // namespace

std::string Cp1251ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const char32_t code = cp1251::ToUnicode(static_cast<unsigned char>(c));
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            // Byte 0xCF is U+041F: 0xC0 | 0x10 gives D0, and 0x80 | 0x1F gives 9F.
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            // Three bytes are enough, as the table holds 16-bit codes; U+2116 becomes E2 84 96.
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

std::optional<std::string> Utf8ToCp1251(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t code = 0;
        std::size_t extra = 0;
        if (b < 0x80) {
            code = b;
        } else if ((b & 0xE0) == 0xC0) {
            code = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            code = b & 0x0F;
            extra = 2;
        } else {
            // Stray continuation bytes and leads of four-byte sequences end here; the latter
            // encode characters beyond the code page.
            return std::nullopt;
        }
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the text is refused before it is read.
        if (i + extra >= text.size())
            return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80)
                return std::nullopt;
            // Each continuation byte adds six bits: D0 9F gives 0x10, then 0x10 << 6 | 0x1F =
            // 0x41F.
            code = (code << 6) | (cont & 0x3F);
        }
        i += extra + 1;
        const int byte = cp1251::FromUnicode(code);
        // One character without a byte fails the whole conversion; no partial text is returned.
        if (byte < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

char AnsiUpperChar(char c)
{
    // Plain char may be signed, and without the cast Cyrillic bytes would become negative indexes.
    return Cases().upper[static_cast<unsigned char>(c)];
}

char AnsiLowerChar(char c)
{
    return Cases().lower[static_cast<unsigned char>(c)];
}

std::string AnsiUpperCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AnsiUpperChar(c);
    return out;
}

std::string AnsiLowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AnsiLowerChar(c);
    return out;
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    // With one byte per character, strings of different length cannot match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AnsiUpperChar(a[i]) != AnsiUpperChar(b[i]))
            return false;
    return true;
}

int AnsiCompareStr(std::string_view a, std::string_view b)
{
    return Compare(a, b, false);
}

int AnsiCompareText(std::string_view a, std::string_view b)
{
    return Compare(a, b, true);
}

} // namespace nerrik

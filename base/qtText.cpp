/*
 * Converts between Windows-1251 and QString by way of UTF-8, which both the core's converters and
 * Qt understand.
 */
#include "base/qtText.h"

#include "base/uText.h"

namespace nerrik {

QString ToQString(std::string_view cp1251)
{
    const std::string utf8 = Cp1251ToUtf8(cp1251);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::optional<std::string> FromQString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToCp1251(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// Tests the whole text, so pasted text with one unsupported character is refused entirely.
QValidator::State Cp1251Validator::validate(QString& input, int&) const
{
    return FromQString(input) ? Acceptable : Invalid;
}

} // namespace nerrik

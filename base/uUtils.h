#pragma once

// Small helpers shared by the database and the windows: decimal text,
// byte counts in words, a file test and the number readers of the data files.
// The one-line input dialog is the dialogs seam's (base/fDialogs.h).

#include <cstdint>
#include <string>
#include <string_view>

namespace nerrik {

/// The decimal text of Value with "0" put in front until it is Width long: ZeroPad(3, 2) == "03".
std::string ZeroPad(std::int32_t Value, std::int32_t Width);

/// An apostrophe between groups of three characters from the right: "1234567" -> "1'234'567".
std::string GroupDigits(std::string_view Text);

/// A byte count in words (Windows-1251): 22 -> "22 байта", 1536 -> "1.50 Кб" (truncated).
std::string SizeText(std::uint32_t N);

/// The path exists and is not a directory.
bool IsFile(const std::string& Name);

std::int32_t Min(std::int32_t A, std::int32_t B);
std::int32_t Max(std::int32_t A, std::int32_t B);

/// A whole text as a signed 32-bit integer: leading blanks and a sign allowed,
/// decimal or hexadecimal after "$" or "0x" (hexadecimal may use all 32 bits).
/// False on an empty text, a character left over or an overflow.
bool TryTextToInt(std::string_view Text, std::int32_t& Value);
/// The same for a signed 64-bit integer.
bool TryTextToInt64(std::string_view Text, std::int64_t& Value);

/// A whole text as a finite real with a decimal point; blanks around it allowed.
bool TryTextToFloat(std::string_view Text, double& Value);

} // namespace nerrik

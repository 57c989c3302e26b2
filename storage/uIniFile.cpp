#include "storage/uIniFile.h"

#include "app/uErrors.h"
#include "storage/uUtils.h"

namespace nerrik {

namespace {

constexpr std::size_t kIndexThreshold = 32;
constexpr std::size_t kGrowth = 4096;

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view TrimLeft(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return s.substr(i);
}

std::string_view TrimRight(std::string_view s)
{
    std::size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    return s.substr(0, n);
}

std::string AsciiUpper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

[[noreturn]] void Raise(const char* message)
{
    throw EIniFileException(message);
}

} // namespace

std::string TIniFile::Normalize(std::string_view Name)
{
    return AsciiUpper(TrimRight(TrimLeft(Name)));
}

std::int32_t TIniFile::FindSection(const std::string& Normalized) const
{
    const auto it = SectionLookup.find(Normalized);
    return it == SectionLookup.end() ? -1 : it->second;
}

std::int32_t TIniFile::FindKey(const TSection& Section, const std::string& Normalized)
{
    if (!Section.KeyIndex.empty()) {
        const auto it = Section.KeyIndex.find(Normalized);
        return it == Section.KeyIndex.end() ? -1 : it->second;
    }
    for (std::size_t i = 0; i < Section.Keys.size(); ++i)
        if (Section.Keys[i] == Normalized)
            return std::int32_t(i);
    return -1;
}

void TIniFile::AppendKey(TSection& Section, std::string Key, std::string_view Value)
{
    const auto position = std::int32_t(Section.Keys.size());
    Section.Values.emplace_back(Value);
    if (!Section.KeyIndex.empty()) {
        Section.KeyIndex.emplace(Key, position);
    } else if (Section.Keys.size() + 1 > kIndexThreshold) {
        Section.KeyIndex.reserve(Section.Keys.size() * 2);
        for (std::size_t i = 0; i < Section.Keys.size(); ++i)
            Section.KeyIndex.emplace(Section.Keys[i], std::int32_t(i));
        Section.KeyIndex.emplace(Key, position);
    }
    Section.Keys.push_back(std::move(Key));
}

std::int32_t TIniFile::AppendSection(std::string Normalized)
{
    const auto position = std::int32_t(Sections.size());
    SectionLookup.emplace(Normalized, position);
    Sections.push_back(TSection{std::move(Normalized), {}, {}, {}});
    return position;
}

void TIniFile::SetKey(TSection& Section, std::string Key, std::string_view Value)
{
    const std::int32_t k = FindKey(Section, Key);
    if (k >= 0)
        Section.Values[std::size_t(k)] = Value;
    else
        AppendKey(Section, std::move(Key), Value);
}

bool TIniFile::LoadFromBuffer(const char* Buffer, std::int32_t Length)
{
    Sections.clear();
    SectionLookup.clear();
    if (!Buffer || Length <= 0)
        return false;
    std::string_view text(Buffer, std::size_t(Length));
    // A final lone CR is no part of the last line.
    if (text.back() == '\r')
        text.remove_suffix(1);

    std::int32_t current = -1;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = TrimLeft(text.substr(start, end - start));
        start = end + 2;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::string_view header = TrimRight(line);
            if (header.size() >= 2 && header.back() == ']') {
                std::string name = Normalize(header.substr(1, header.size() - 2));
                if (name.empty())
                    continue;
                current = FindSection(name);
                if (current < 0)
                    current = AppendSection(std::move(name));
                continue;
            }
        }
        if (current < 0) {
            current = FindSection("DEFAULT");
            if (current < 0)
                current = AppendSection("DEFAULT");
        }
        const std::size_t equals = line.find('=');
        std::string key = AsciiUpper(TrimRight(line.substr(0, equals)));
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
        SetKey(Sections[std::size_t(current)], std::move(key), value);
    }
    return true;
}

bool TIniFile::LoadFromBuffer(std::string_view Text)
{
    if (Text.size() > std::size_t(INT32_MAX))
        Text = Text.substr(0, std::size_t(INT32_MAX));
    return LoadFromBuffer(Text.data(), std::int32_t(Text.size()));
}

bool TIniFile::SaveToBuffer(std::string& Buffer) const
{
    if (Sections.empty())
        return false;
    std::size_t length = 0;
    for (const auto& section : Sections) {
        length += section.Name.size() + 4;
        for (std::size_t k = 0; k < section.Keys.size(); ++k)
            length += section.Keys[k].size() + section.Values[k].size() + 3;
    }
    std::string out;
    // The buffer grows in whole steps of 4096 bytes, taken all at once.
    out.reserve((length + kGrowth - 1) / kGrowth * kGrowth);
    for (std::size_t s = 0; s < Sections.size(); ++s) {
        const auto& section = Sections[s];
        if (s > 0)
            out += "\r\n";
        out += '[';
        out += section.Name;
        out += "]\r\n";
        for (std::size_t k = 0; k < section.Keys.size(); ++k) {
            out += section.Keys[k];
            out += '=';
            out += section.Values[k];
            out += "\r\n";
        }
    }
    Buffer = std::move(out);
    return true;
}

std::int32_t TIniFile::SectionIndex(std::string_view Name) const
{
    return FindSection(Normalize(Name));
}

std::int64_t TIniFile::KeyIndex(std::string_view Section, std::string_view Key) const
{
    const std::int32_t s = SectionIndex(Section);
    if (s < 0)
        return -1;
    const std::int32_t k = FindKey(Sections[std::size_t(s)], Normalize(Key));
    return k < 0 ? -1 : std::int64_t(s) * 65536 + k;
}

bool TIniFile::AddSection(std::string_view Name)
{
    std::string name = Normalize(Name);
    if (name.empty() || FindSection(name) >= 0)
        return true;
    AppendSection(std::move(name));
    return false;
}

std::int32_t TIniFile::KeyCount(std::string_view Section) const
{
    const std::int32_t s = SectionIndex(Section);
    return s < 0 ? -1 : std::int32_t(Sections[std::size_t(s)].Keys.size());
}

const std::string& TIniFile::KeyName(std::string_view Section, std::int32_t Index) const
{
    const std::int32_t s = SectionIndex(Section);
    if (s < 0 || Index < 0 || std::size_t(Index) >= Sections[std::size_t(s)].Keys.size())
        Raise("Parameter does not exist");
    return Sections[std::size_t(s)].Keys[std::size_t(Index)];
}

const std::string& TIniFile::ValueAt(std::string_view Section, std::int32_t Index) const
{
    const std::int32_t s = SectionIndex(Section);
    if (s < 0 || Index < 0 || std::size_t(Index) >= Sections[std::size_t(s)].Values.size())
        Raise("Value does not exist");
    return Sections[std::size_t(s)].Values[std::size_t(Index)];
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Key) const
{
    return KeyIndex(Section, Key) >= 0;
}

const std::string& TIniFile::ReadString(std::string_view Section, std::string_view Key) const
{
    const std::int32_t s = SectionIndex(Section);
    const std::int32_t k = s < 0 ? -1 : FindKey(Sections[std::size_t(s)], Normalize(Key));
    if (k < 0)
        Raise("Value does not exist");
    return Sections[std::size_t(s)].Values[std::size_t(k)];
}

std::int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Key) const
{
    std::int32_t value = 0;
    if (!TryTextToInt(ReadString(Section, Key), value))
        Raise("Value is not an integer");
    return value;
}

bool TIniFile::WriteString(std::string_view Section, std::string_view Key, std::string_view Value)
{
    std::string section = Normalize(Section);
    std::string key = Normalize(Key);
    if (section.empty() || key.empty())
        return false;
    std::int32_t s = FindSection(section);
    if (s < 0)
        s = AppendSection(std::move(section));
    auto& target = Sections[std::size_t(s)];
    const std::int32_t k = FindKey(target, key);
    if (k >= 0) {
        target.Values[std::size_t(k)] = Value;
        return true;
    }
    AppendKey(target, std::move(key), Value);
    return false;
}

bool TIniFile::WriteInteger(std::string_view Section, std::string_view Key, std::int32_t Value)
{
    return WriteString(Section, Key, std::to_string(Value));
}

} // namespace nerrik

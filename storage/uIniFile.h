#pragma once

// The program's own INI document: sections of key/value pairs parsed from and
// rendered to a byte buffer; it never touches the disk. Section and key names
// are stored trimmed and upper-cased by ASCII rules; values verbatim (a value
// must not hold CR LF, the text form has no escape for it). Reading a missing
// name raises EIniFileException; parsing never fails on content.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nerrik {

class TIniFile {
public:
    /// Empties the document and parses the buffer; false (document empty) when
    /// Buffer is null or Length is 0 or less.
    bool LoadFromBuffer(const char* Buffer, std::int32_t Length);
    bool LoadFromBuffer(std::string_view Text);

    /// Renders the document into Buffer; false and Buffer untouched when there is no section.
    bool SaveToBuffer(std::string& Buffer) const;

    std::int32_t SectionIndex(std::string_view Name) const;
    /// Section position * 65536 + key position, or -1.
    std::int64_t KeyIndex(std::string_view Section, std::string_view Key) const;
    /// True when nothing was added (the section exists or the name is empty).
    bool AddSection(std::string_view Name);
    /// Number of keys, or -1 when the section does not exist.
    std::int32_t KeyCount(std::string_view Section) const;
    const std::string& KeyName(std::string_view Section, std::int32_t Index) const;
    const std::string& ValueAt(std::string_view Section, std::int32_t Index) const;
    bool ValueExists(std::string_view Section, std::string_view Key) const;
    const std::string& ReadString(std::string_view Section, std::string_view Key) const;
    std::int32_t ReadInteger(std::string_view Section, std::string_view Key) const;
    /// True when the key existed before; false and nothing written when a name is empty.
    bool WriteString(std::string_view Section, std::string_view Key, std::string_view Value);
    bool WriteInteger(std::string_view Section, std::string_view Key, std::int32_t Value);

    std::int32_t SectionCount() const { return std::int32_t(Sections.size()); }
    const std::string& SectionName(std::int32_t Index) const { return Sections[std::size_t(Index)].Name; }

private:
    struct TSection {
        std::string Name;
        std::vector<std::string> Keys;
        std::vector<std::string> Values;
        // Built once a section grows large, so that look-ups stay constant time.
        std::unordered_map<std::string, std::int32_t> KeyIndex;
    };

    static std::string Normalize(std::string_view Name);
    std::int32_t FindSection(const std::string& Normalized) const;
    static std::int32_t FindKey(const TSection& Section, const std::string& Normalized);
    static void AppendKey(TSection& Section, std::string Key, std::string_view Value);
    std::int32_t AppendSection(std::string Normalized);
    void SetKey(TSection& Section, std::string Key, std::string_view Value);

    std::vector<TSection> Sections;
    std::unordered_map<std::string, std::int32_t> SectionLookup;
};

} // namespace nerrik

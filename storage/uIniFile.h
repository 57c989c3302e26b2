#pragma once

// The program's own INI document: sections of key/value pairs parsed from and
// rendered to a byte buffer; it never touches the disk. Section and key names
// are stored trimmed and upper-cased by ASCII rules; values verbatim (a value
// must not hold CR LF, the text form has no escape for it). Reading a missing
// name raises EIniFileException; parsing never fails on content.
//
// Every text lives in the document's own storage: a parsed buffer is copied
// once and names and values are views into it, so the views it hands out hold
// until the document is loaded again or destroyed. A value overwritten with a
// longer one keeps its old text until then.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nerrik {

class TIniFile {
public:
    TIniFile() = default;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    /// Empties the document and parses the buffer; false (document empty) when
    /// Buffer is null or Length is 0 or less.
    bool LoadFromBuffer(const char* Buffer, std::int32_t Length);
    bool LoadFromBuffer(std::string_view Text);
    /// LoadFromBuffer of Text, which the document keeps as its storage instead of a copy.
    bool LoadFromOwnedBuffer(std::string&& Text);

    /// Renders the document into Buffer; false and Buffer untouched when there is no section.
    bool SaveToBuffer(std::string& Buffer) const;

    std::int32_t SectionIndex(std::string_view Name) const;
    /// Section position * 65536 + key position, or -1.
    std::int64_t KeyIndex(std::string_view Section, std::string_view Key) const;
    /// True when nothing was added (the section exists or the name is empty).
    bool AddSection(std::string_view Name);
    /// Number of keys, or -1 when the section does not exist.
    std::int32_t KeyCount(std::string_view Section) const;
    std::string_view KeyName(std::string_view Section, std::int32_t Index) const;
    std::string_view ValueAt(std::string_view Section, std::int32_t Index) const;
    bool ValueExists(std::string_view Section, std::string_view Key) const;
    std::string_view ReadString(std::string_view Section, std::string_view Key) const;
    std::int32_t ReadInteger(std::string_view Section, std::string_view Key) const;
    /// True when the key existed before; false and nothing written when a name is empty.
    bool WriteString(std::string_view Section, std::string_view Key, std::string_view Value);
    bool WriteInteger(std::string_view Section, std::string_view Key, std::int32_t Value);

    std::int32_t SectionCount() const { return std::int32_t(Sections.size()); }
    std::string_view SectionName(std::int32_t Index) const { return Sections[std::size_t(Index)].Name; }

    // Walking a section found by SectionIndex, without looking it up again.
    // Section must be a valid position; Index one below KeysIn.
    std::int32_t KeysIn(std::int32_t Section) const { return std::int32_t(Sections[std::size_t(Section)].Keys.size()); }
    std::string_view KeyNameIn(std::int32_t Section, std::int32_t Index) const
    {
        return Sections[std::size_t(Section)].Keys[std::size_t(Index)].Name;
    }
    std::string_view ValueIn(std::int32_t Section, std::int32_t Index) const
    {
        return Sections[std::size_t(Section)].Keys[std::size_t(Index)].Value;
    }
    /// Position of Key in the section, or -1. Hint, when it names a position,
    /// is compared first: documents written by the program hold their keys in a
    /// known order, and names being unique, a match there is the only one.
    std::int32_t FindKeyIn(std::int32_t Section, std::string_view Key, std::int32_t Hint = -1) const;
    /// ReadString and ReadInteger of a section given by position; -1 stands for a missing section.
    std::string_view ReadStringIn(std::int32_t Section, std::string_view Key, std::int32_t Hint = -1) const;
    std::int32_t ReadIntegerIn(std::int32_t Section, std::string_view Key, std::int32_t Hint = -1) const;

private:
    struct TKey {
        std::string_view Name;
        std::string_view Value;
        bool OwnValue = false; ///< Value was written into Store and may be overwritten in place
    };
    struct TSection {
        std::string_view Name;
        std::vector<TKey> Keys;
        /// Positions of Keys by hash (open addressing, -1 free), once the section is large.
        std::vector<std::int32_t> KeyIndex;
    };

    void Clear();
    void Parse(char* Text, std::size_t Size);
    std::string_view Keep(std::string_view Text);
    char* Reserve(std::size_t Size);
    std::int32_t FindSection(std::string_view Normalized) const;
    std::int32_t AppendSection(std::string_view Normalized);
    std::int32_t FindKey(std::int32_t Section, std::string_view Normalized) const;
    void AppendKey(std::int32_t Section, std::string_view Normalized, std::string_view Value, bool OwnValue);
    void SetValue(TKey& Key, std::string_view Value);

    std::vector<TSection> Sections;
    std::vector<std::int32_t> SectionSlots; ///< positions of Sections by hash (open addressing, -1 free)
    // The storage of every name and value: the parsed buffer and blocks of written texts.
    std::int32_t LastWritten = -1; ///< the section WriteString wrote last
    std::string Owned;
    std::vector<std::unique_ptr<char[]>> Store;
    char* Free = nullptr;
    std::size_t Left = 0;
};

} // namespace nerrik

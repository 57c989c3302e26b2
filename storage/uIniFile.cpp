/*
 * Parses, edits and renders an INI document whose names and values are views into memory the
 * object owns. A load empties the object, takes one writable copy of the text or the moved string,
 * and Parse splits it in place; later writes add text through Keep, which cuts pieces from larger
 * blocks. The public methods normalize the names they are given, while the private find and append
 * methods expect that done. The hash indexes hold positions in the vectors, which stay right
 * because entries are appended and never removed or moved until Clear. Rendering measures first
 * and then copies.
 */
#include "storage/uIniFile.h"

#include "base/uErrors.h"
#include "base/uUtils.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace nerrik {

namespace {

constexpr std::size_t kGrowth = 4096;
constexpr std::size_t kStoreBlock = 65536;
// Must be a power of two: probing masks the hash with size - 1, and doubling from here keeps that
// valid.
constexpr std::size_t kFirstSlots = 16;
// Up to 8 keys are compared one by one; the ninth builds the section's index.
constexpr std::size_t kLinearKeys = 8;

bool IsBlank(char c)
{
    // The cast keeps bytes above 127, as in UTF-8 Cyrillic, from being negative where char is
    // signed and so counting as blanks.
    return static_cast<unsigned char>(c) <= 32;
}

bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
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

void UpperInPlace(char* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (IsLower(p[i]))
            p[i] = char(p[i] - 'a' + 'A');
}

// A name as stored: trimmed and upper-cased; Buffer holds it when it had to change.
std::string_view Normalized(std::string_view Name, std::string& Buffer)
{
    // The result views either the caller's text or Buffer, so both must outlive it.
    Name = TrimRight(TrimLeft(Name));
    if (std::none_of(Name.begin(), Name.end(), IsLower))
        return Name;
    Buffer.assign(Name);
    UpperInPlace(Buffer.data(), Buffer.size());
    return Buffer;
}

std::size_t PowerOfTwoAtLeast(std::size_t n)
{
    std::size_t size = kFirstSlots;
    while (size < n)
        size *= 2;
    return size;
}

std::size_t HashOf(std::string_view name)
{
    return std::hash<std::string_view>{}(name);
}

// Linear probing from the name's hash, wrapping at the end. It does not look for duplicates and
// would loop forever without a free slot; callers search first, and AddTo keeps the index at most
// half full.
void Place(std::vector<std::int32_t>& slots, std::string_view name, std::int32_t position)
{
    const std::size_t mask = slots.size() - 1;
    std::size_t i = HashOf(name) & mask;
    while (slots[i] >= 0)
        i = (i + 1) & mask;
    slots[i] = position;
}

// Position of Name in an index of unique names, or -1; names(p) gives the name at position p.
template <class Names> std::int32_t FindIn(const std::vector<std::int32_t>& slots, std::string_view name, Names names)
{
    // With no slots the mask below would wrap to all ones and the first probe would read out of
    // bounds.
    if (slots.empty())
        return -1;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = HashOf(name) & mask;; i = (i + 1) & mask) {
        const std::int32_t position = slots[i];
        // A free slot ends the search, and its -1 is also the answer for a missing name. This
        // holds because names are never taken out, so no probe path has a gap.
        if (position < 0 || names(position) == name)
            return position;
    }
}

// Adds the last of count names; the index is rebuilt twice as large when half full.
template <class Names> void AddTo(std::vector<std::int32_t>& slots, std::int32_t count, Names names)
{
    // The new name must already be in its vector, since names(count - 1) reads it from there.
    if (std::size_t(count) * 2 <= slots.size()) {
        Place(slots, names(count - 1), count - 1);
        return;
    }
    // With 16 slots, 8 names fit; the ninth asks for 36 and gets 64. All positions are placed
    // again because the mask has changed.
    slots.assign(PowerOfTwoAtLeast(std::size_t(count) * 4), -1);
    for (std::int32_t p = 0; p < count; ++p)
        Place(slots, names(p), p);
}

[[noreturn]] void Raise(const char* message)
{
    throw EIniFileException(message);
}

} // namespace

// Ends every view handed out. LastWritten must go back to -1, or WriteString would index the
// emptied Sections with it.
void TIniFile::Clear()
{
    Sections.clear();
    SectionSlots.clear();
    LastWritten = -1;
    Owned = std::string();
    Store.clear();
    Free = nullptr;
    Left = 0;
}

char* TIniFile::Reserve(std::size_t Size)
{
    // What is left of the old block is given up, and a request above kStoreBlock gets a block of
    // its own size. After a load Left is 0, so the first written text opens a new block and never
    // runs into the parsed one.
    if (Size > Left) {
        const std::size_t block = std::max(kStoreBlock, Size);
        Store.emplace_back(new char[block]);
        Free = Store.back().get();
        Left = block;
    }
    char* at = Free;
    Free += Size;
    Left -= Size;
    return at;
}

std::string_view TIniFile::Keep(std::string_view Text)
{
    if (Text.empty())
        return {};
    char* at = Reserve(Text.size());
    std::memcpy(at, Text.data(), Text.size());
    return {at, Text.size()};
}

std::int32_t TIniFile::FindSection(std::string_view Normalized) const
{
    return FindIn(SectionSlots, Normalized, [this](std::int32_t p) { return Sections[std::size_t(p)].Name; });
}

std::int32_t TIniFile::AppendSection(std::string_view Normalized)
{
    // The view is stored as it is: its text must already be in the document's storage or be a
    // literal.
    Sections.push_back(TSection{Normalized, {}, {}});
    const auto count = std::int32_t(Sections.size());
    AddTo(SectionSlots, count, [this](std::int32_t p) { return Sections[std::size_t(p)].Name; });
    return count - 1;
}

std::int32_t TIniFile::FindKey(std::int32_t Section, std::string_view Normalized) const
{
    const auto& section = Sections[std::size_t(Section)];
    if (section.KeyIndex.empty()) {
        for (std::size_t k = 0; k < section.Keys.size(); ++k)
            if (section.Keys[k].Name == Normalized)
                return std::int32_t(k);
        return -1;
    }
    return FindIn(section.KeyIndex, Normalized,
                  [&section](std::int32_t p) { return section.Keys[std::size_t(p)].Name; });
}

void TIniFile::AppendKey(std::int32_t Section, std::string_view Normalized, std::string_view Value, bool OwnValue)
{
    auto& section = Sections[std::size_t(Section)];
    if (section.Keys.empty())
        section.Keys.reserve(kLinearKeys);
    section.Keys.push_back(TKey{Normalized, Value, OwnValue});
    // Small sections are searched in order; an index pays from a few keys on.
    if (section.Keys.size() > kLinearKeys)
        AddTo(section.KeyIndex, std::int32_t(section.Keys.size()),
              [&section](std::int32_t p) { return section.Keys[std::size_t(p)].Name; });
}

void TIniFile::SetValue(TKey& Key, std::string_view Value)
{
    // The room for overwriting shrinks with the value: after 10 characters are replaced by 4, a
    // text of 6 goes to new storage.
    if (Key.OwnValue && Value.size() <= Key.Value.size()) {
        char* at = const_cast<char*>(Key.Value.data());
        // memmove, because Value may be a view of this same text, read from the document earlier.
        if (!Value.empty())
            std::memmove(at, Value.data(), Value.size());
        Key.Value = std::string_view(at, Value.size());
        return;
    }
    Key.Value = Keep(Value);
    Key.OwnValue = true;
}

bool TIniFile::LoadFromBuffer(const char* Buffer, std::int32_t Length)
{
    // Clear frees the old storage before the copy, so Buffer must not point into this document's
    // own text.
    Clear();
    if (!Buffer || Length <= 0)
        return false;
    const auto size = std::size_t(Length);
    Store.emplace_back(new char[size]);
    std::memcpy(Store.back().get(), Buffer, size);
    Parse(Store.back().get(), size);
    return true;
}

bool TIniFile::LoadFromOwnedBuffer(std::string&& Text)
{
    Clear();
    if (Text.empty())
        return false;
    Owned = std::move(Text);
    Parse(Owned.data(), std::min(Owned.size(), std::size_t(INT32_MAX)));
    return true;
}

// Text is the document's own copy: names are upper-cased in place and every
// name and value is a view into it.
void TIniFile::Parse(char* const text, std::size_t size)
{
    // A final lone CR is no part of the last line.
    if (text[size - 1] == '\r')
        --size;
    // Both callers pass at least one byte. A text that was a lone CR is now empty, and the loop
    // does not run.
    const std::string_view all(text, size);

    std::int32_t current = -1;
    std::size_t start = 0;
    while (start < size) {
        // Lines end at CR LF alone; a single LF or CR stays part of its line.
        std::size_t end = all.find("\r\n", start);
        if (end == std::string_view::npos)
            end = size;
        const std::string_view line = TrimLeft(all.substr(start, end - start));
        // After the last line this passes size and ends the loop.
        start = end + 2;
        if (line.empty() || line.front() == ';')
            continue;
        char* const at = text + (line.data() - text);
        if (line.front() == '[') {
            const std::string_view header = TrimRight(line);
            // A line that opens with a bracket but does not end with one, such as "[a] x", goes on
            // below as a key.
            if (header.size() >= 2 && header.back() == ']') {
                const std::string_view name = TrimRight(TrimLeft(header.substr(1, header.size() - 2)));
                // "[]" leaves the current section in force, so the keys after it still go there.
                if (name.empty())
                    continue;
                UpperInPlace(at + (name.data() - line.data()), name.size());
                // A repeated header goes on filling the section that already has the name.
                current = FindSection(name);
                if (current < 0)
                    current = AppendSection(name);
                continue;
            }
        }
        if (current < 0) {
            // Keys ahead of the first header go to DEFAULT, which a later [DEFAULT] header finds
            // again. The literal lives as long as the program, so its view needs no Keep.
            current = FindSection("DEFAULT");
            if (current < 0)
                current = AppendSection("DEFAULT");
        }
        const std::size_t equals = line.find('=');
        // "Name = Text" gives the key NAME and the value " Text" with its blank. Without an equals
        // sign the whole line is the key and the value is empty.
        const std::string_view key = TrimRight(line.substr(0, equals));
        UpperInPlace(at, key.size());
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
        const std::int32_t k = FindKey(current, key);
        // The last of several equal keys wins but keeps the place of the first.
        if (k >= 0)
            Sections[std::size_t(current)].Keys[std::size_t(k)] = TKey{key, value, false};
        else
            AppendKey(current, key, value, false);
    }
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
    // Every section but the first follows an empty line.
    std::size_t length = 2 * (Sections.size() - 1);
    for (const auto& section : Sections) {
        // The 4 are the two brackets and CR LF, the 3 below the equals sign and CR LF. Section AB
        // with K=12 takes 6 + 6 = 12 bytes. The sum must match the put calls exactly, as put
        // checks no bounds.
        length += section.Name.size() + 4;
        for (const auto& key : section.Keys)
            length += key.Name.size() + key.Value.size() + 3;
    }
    std::string out;
    // The buffer grows in whole steps of 4096 bytes, taken all at once.
    out.reserve((length + kGrowth - 1) / kGrowth * kGrowth);
    out.resize(length);
    char* at = out.data();
    const auto put = [&at](std::string_view text) {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!text.empty())
            std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
    for (std::size_t s = 0; s < Sections.size(); ++s) {
        const auto& section = Sections[s];
        put(s > 0 ? "\r\n[" : "[");
        put(section.Name);
        put("]\r\n");
        for (const auto& key : section.Keys) {
            put(key.Name);
            put("=");
            put(key.Value);
            put("\r\n");
        }
    }
    Buffer = std::move(out);
    return true;
}

std::int32_t TIniFile::SectionIndex(std::string_view Name) const
{
    std::string buffer;
    return FindSection(Normalized(Name, buffer));
}

std::int32_t TIniFile::FindKeyIn(std::int32_t Section, std::string_view Key, std::int32_t Hint) const
{
    std::string buffer;
    const std::string_view key = Normalized(Key, buffer);
    const auto& keys = Sections[std::size_t(Section)].Keys;
    // The name itself is compared, so a wrong or outdated hint costs one comparison and never
    // gives the wrong key.
    if (Hint >= 0 && std::size_t(Hint) < keys.size() && keys[std::size_t(Hint)].Name == key)
        return Hint;
    return FindKey(Section, key);
}

std::int64_t TIniFile::KeyIndex(std::string_view Section, std::string_view Key) const
{
    const std::int32_t s = SectionIndex(Section);
    if (s < 0)
        return -1;
    const std::int32_t k = FindKeyIn(s, Key);
    // Section 2, key 5 gives 131077. The product is taken in 64 bits, as 32768 sections would
    // already overflow 32.
    return k < 0 ? -1 : std::int64_t(s) * 65536 + k;
}

bool TIniFile::AddSection(std::string_view Name)
{
    std::string buffer;
    const std::string_view name = Normalized(Name, buffer);
    if (name.empty() || FindSection(name) >= 0)
        return true;
    // Keep is needed because name views the caller's text or the local buffer.
    AppendSection(Keep(name));
    return false;
}

std::int32_t TIniFile::KeyCount(std::string_view Section) const
{
    const std::int32_t s = SectionIndex(Section);
    return s < 0 ? -1 : KeysIn(s);
}

std::string_view TIniFile::KeyName(std::string_view Section, std::int32_t Index) const
{
    const std::int32_t s = SectionIndex(Section);
    if (s < 0 || Index < 0 || Index >= KeysIn(s))
        Raise("Parameter does not exist");
    return KeyNameIn(s, Index);
}

std::string_view TIniFile::ValueAt(std::string_view Section, std::int32_t Index) const
{
    const std::int32_t s = SectionIndex(Section);
    if (s < 0 || Index < 0 || Index >= KeysIn(s))
        Raise("Value does not exist");
    return ValueIn(s, Index);
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Key) const
{
    return KeyIndex(Section, Key) >= 0;
}

std::string_view TIniFile::ReadString(std::string_view Section, std::string_view Key) const
{
    // A missing section arrives as -1 and raises the same error as a missing key.
    return ReadStringIn(SectionIndex(Section), Key);
}

std::int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Key) const
{
    return ReadIntegerIn(SectionIndex(Section), Key);
}

std::string_view TIniFile::ReadStringIn(std::int32_t Section, std::string_view Key, std::int32_t Hint) const
{
    const std::int32_t k = Section < 0 ? -1 : FindKeyIn(Section, Key, Hint);
    if (k < 0)
        Raise("Value does not exist");
    return ValueIn(Section, k);
}

std::int32_t TIniFile::ReadIntegerIn(std::int32_t Section, std::string_view Key, std::int32_t Hint) const
{
    std::int32_t value = 0;
    if (!TryTextToInt(ReadStringIn(Section, Key, Hint), value))
        Raise("Value is not an integer");
    return value;
}

bool TIniFile::WriteString(std::string_view Section, std::string_view Key, std::string_view Value)
{
    std::string sectionBuffer;
    std::string keyBuffer;
    const std::string_view section = Normalized(Section, sectionBuffer);
    const std::string_view key = Normalized(Key, keyBuffer);
    // Tested before anything is appended, so a refused write leaves no empty section behind.
    if (section.empty() || key.empty())
        return false;
    // Writers fill one section after another: the last one is tried first.
    std::int32_t s =
        LastWritten >= 0 && Sections[std::size_t(LastWritten)].Name == section ? LastWritten : FindSection(section);
    if (s < 0)
        s = AppendSection(Keep(section));
    LastWritten = s;
    const std::int32_t k = FindKey(s, key);
    if (k >= 0) {
        SetValue(Sections[std::size_t(s)].Keys[std::size_t(k)], Value);
        return true;
    }
    // The true marks the value as written into Store, which lets SetValue reuse its bytes.
    AppendKey(s, Keep(key), Keep(Value), true);
    return false;
}

bool TIniFile::WriteInteger(std::string_view Section, std::string_view Key, std::int32_t Value)
{
    // The temporary string lives until WriteString returns, and by then its text has been copied.
    return WriteString(Section, Key, std::to_string(Value));
}

} // namespace nerrik

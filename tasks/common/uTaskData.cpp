/*
 * Reads and writes the little-endian fields of task data and answers. TBlobReader moves a position
 * through bytes it only views, so they must outlive it; TBlobWriter appends to its own vector. The
 * integer methods share two templates that assemble values byte by byte, independent of the
 * machine's byte order. Program answers are written with String and read back with ReadString.
 */
#include "tasks/common/uTaskData.h"

#include <algorithm>

namespace nerrik {

namespace {

template <typename T> bool ReadLittleEndian(std::span<const std::uint8_t> bytes, std::size_t& pos, T& value)
{
    // Pos never exceeds the size, as the constructor clamps it and reads advance only over bytes
    // present, so this subtraction cannot wrap.
    if (bytes.size() - pos < sizeof(T))
        return false;
    std::uint64_t raw = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        raw |= std::uint64_t(bytes[pos + i]) << (8 * i);
    // The bytes 2C 01 00 00 give 300; FF FF FF FF narrows to -1 for a signed 32-bit T.
    value = static_cast<T>(raw);
    pos += sizeof(T);
    return true;
}

template <typename T> void WriteLittleEndian(std::vector<std::uint8_t>& data, T value)
{
    // A negative value is sign-extended to 64 bits, but only its low sizeof(T) bytes are written.
    const auto raw = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        data.push_back(static_cast<std::uint8_t>(raw >> (8 * i)));
}

} // namespace

TBlobReader::TBlobReader(std::span<const std::uint8_t> Bytes, std::size_t Position)
    : Bytes(Bytes), Pos(std::min(Position, Bytes.size()))
{
}

bool TBlobReader::ReadInt32(std::int32_t& Value)
{
    return ReadLittleEndian(Bytes, Pos, Value);
}

bool TBlobReader::ReadInt64(std::int64_t& Value)
{
    return ReadLittleEndian(Bytes, Pos, Value);
}

bool TBlobReader::ReadByte(std::uint8_t& Value)
{
    return ReadLittleEndian(Bytes, Pos, Value);
}

bool TBlobReader::ReadBytes(std::int64_t Count, std::string& Value)
{
    // Comparing with what remains, rather than adding Count to Pos, keeps a huge Count from
    // overflowing.
    if (Count < 0 || std::uint64_t(Count) > Remaining())
        return false;
    Value.assign(reinterpret_cast<const char*>(Bytes.data() + Pos), std::size_t(Count));
    Pos += std::size_t(Count);
    return true;
}

bool TBlobReader::ReadBytes(std::int64_t Count, std::vector<std::uint8_t>& Value)
{
    if (Count < 0 || std::uint64_t(Count) > Remaining())
        return false;
    Value.assign(Bytes.begin() + std::ptrdiff_t(Pos), Bytes.begin() + std::ptrdiff_t(Pos + std::size_t(Count)));
    Pos += std::size_t(Count);
    return true;
}

// From the start of "ab", 0, "c" this returns "ab" and leaves Pos at 3. At the end of the data it
// returns an empty string.
std::string TBlobReader::ReadString()
{
    const auto begin = Bytes.begin() + std::ptrdiff_t(Pos);
    const auto end = std::find(begin, Bytes.end(), std::uint8_t(0));
    std::string text(begin, end);
    Pos = std::size_t(end - Bytes.begin());
    if (Pos < Bytes.size())
        ++Pos;
    return text;
}

void TBlobWriter::Int32(std::int32_t Value)
{
    WriteLittleEndian(Data, Value);
}

void TBlobWriter::Int64(std::int64_t Value)
{
    WriteLittleEndian(Data, Value);
}

void TBlobWriter::Byte(std::uint8_t Value)
{
    Data.push_back(Value);
}

void TBlobWriter::Bytes(std::span<const std::uint8_t> Value)
{
    Data.insert(Data.end(), Value.begin(), Value.end());
}

void TBlobWriter::Bytes(std::string_view Value)
{
    Data.insert(Data.end(), Value.begin(), Value.end());
}

void TBlobWriter::String(std::string_view Value)
{
    // A 0 inside Value would end the text early when ReadString reads it back.
    Bytes(Value);
    Data.push_back(0);
}

std::int32_t Int32At(std::span<const std::uint8_t> Bytes, std::size_t Offset, std::int32_t Fallback)
{
    if (Offset > Bytes.size())
        return Fallback;
    TBlobReader reader(Bytes, Offset);
    std::int32_t value = Fallback;
    // All four bytes must be there: in a blob of 6 bytes, 2 is the last Offset that yields a
    // value.
    return reader.ReadInt32(value) ? value : Fallback;
}

TBlob ProgramAnswer(std::string_view Text)
{
    TBlobWriter writer;
    writer.String(Text);
    return TBlob{std::move(writer.Data)};
}

std::string AnswerProgramText(const TBlob& Answer)
{
    return TBlobReader(Answer.Data).ReadString();
}

} // namespace nerrik

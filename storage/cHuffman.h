#pragma once

// Inside the codec: the Huffman codes of the stream. Code lengths from symbol
// counts, canonical codes from lengths, the lists of code lengths in the
// header, and the lookup tables the decoder reads symbols through.

#include "storage/cBitStream.h"
#include "storage/cFormat.h"

#include <cstdint>
#include <vector>

namespace nerrik::cml {

/// Lengths (at most cap) for the symbols with a non-zero count; others get 0.
void ComputeCodeLengths(const std::uint32_t* counts, int count, int cap, std::uint8_t* lengths);

/// Canonical codes, longest first: symbols ordered by falling length, then by
/// rising value; each code is the previous one plus 1, shifted right by the
/// drop in length. Lengths 1, 2, 2 for A, B, C give B = 00, C = 01, A = 1.
void AssignCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes);

/// Writes the header from HLIT on: the counts, the code-length code and the
/// two lists of lengths, each run-coded on its own.
void WriteCodeLengths(TBitWriter& out, const std::uint8_t* litLength, const std::uint8_t* distLength);

/// What the entries of a lookup table say of each symbol: a symbol below
/// `literals` is that byte, one from `first` on stands for the range
/// `ranges[symbol - first]` (a base and the count of extra bits that follow
/// its code), and any other only for itself.
struct TAlphabet {
    int literals = 0;
    int first = 0;
    const TCodeRange* ranges = nullptr;
};

/// Lookup table of one canonical code: a first level on the next `rootBits`
/// bits, and second-level tables for the prefixes of longer codes. An entry
/// holds its value (the byte, the range's base, the symbol, or the offset of
/// its second-level table) above the flags, the count of extra bits and the
/// code length (or the second level's width), so that a match's length or
/// distance takes no lookup beyond the entry.
class TDecodeTable {
public:
    static constexpr std::uint32_t kSubTable = 1u << 8;
    static constexpr std::uint32_t kInvalid = 1u << 9;
    static constexpr std::uint32_t kLiteral = 1u << 10;
    static constexpr std::uint32_t kRange = 1u << 11;
    static constexpr int kValueShift = 12;

    /// Builds the table; false when the lengths form no complete prefix code
    /// (a single symbol of length 1 is the one allowed exception). An
    /// alphabet without lengths gives a table on which every code is invalid.
    bool Build(const std::uint8_t* lengths, int count, int maxAllowed, const TAlphabet& alphabet = {});

    /// The table as two plain values, for a loop that keeps them in registers.
    struct TView {
        const std::uint32_t* entries;
        int root;

        /// The entry for the code at the top of `bits` (64 bits, next bit first).
        std::uint32_t Lookup(std::uint64_t bits) const
        {
            std::uint32_t e = entries[std::size_t(bits >> (64 - root))];
            if (e & kSubTable)
                e = entries[(e >> kValueShift) + std::size_t((bits << root) >> (64 - int(e & 15)))];
            return e;
        }

        /// Reads one symbol's value; a code that leads to none fails.
        std::uint32_t Decode(TBitReader& in) const
        {
            const std::uint32_t e = Lookup(in.Peek());
            if (e & kInvalid)
                Fail(kErrOther);
            in.Skip(int(e & 15));
            return e >> kValueShift;
        }

        /// Reads the code of a range's entry with its extra bits: the base plus them.
        static std::uint32_t TakeRange(TBitReader& in, std::uint32_t e)
        {
            const int code = int(e & 15);
            const int extra = int(e >> 4) & 15;
            return (e >> kValueShift) + in.TakeAfter(code, extra);
        }
    };
    TView View() const { return {entries_.data(), root_}; }

    std::uint32_t Lookup(std::uint64_t bits) const { return View().Lookup(bits); }
    std::uint32_t Decode(TBitReader& in) const { return View().Decode(in); }

private:
    int root_ = 1;
    std::vector<std::uint32_t> entries_;
};

/// Reads one list of code lengths; a 16 needs a previous length of the same
/// list and no run may reach past the list's end.
void ReadLengthList(TBitReader& in, const TDecodeTable& clTable, std::uint8_t* lengths, int count);

} // namespace nerrik::cml

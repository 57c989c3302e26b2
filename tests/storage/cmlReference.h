#pragma once

// A plain reader of the codec's streams, bit by bit from the format alone,
// and a plain walk over the match finder's rings, against which the tests
// check what the codec writes and which matches it chooses.

#include <cstdint>
#include <utility>
#include <vector>

namespace cmlref {

using Bytes = std::vector<std::uint8_t>;

struct Header {
    int run = 0, hlit = 0, hdist = 0, hclen = 0;
    std::vector<int> lit, dist;
};

/// The stream's header up to its two lists of code lengths.
Header ReadHeader(const Bytes& stream);

/// The symbols with a non-zero code length.
std::vector<int> UsedSymbols(const std::vector<int>& lengths);

/// Literal (length 1) or match, as the stream holds it.
struct Token {
    int length = 1;
    int distance = 0;
    std::uint8_t byte = 0;
    bool operator==(const Token&) const = default;
};

/// The stream's tokens and the bytes they expand to (the run form when the
/// run flag is set).
struct Parsed {
    Header header;
    std::vector<Token> tokens;
    Bytes data;
};

Parsed ReadTokens(const Bytes& stream);

/// The match finder as a walk over rings of positions, newest to oldest.
class RefFinder {
public:
    RefFinder(std::uint64_t budget, std::uint32_t maxChain, std::uint32_t step);

    void Reset();
    /// A new chain limit for the passes after, the rings staying as they are.
    void SetMaxChain(std::uint32_t maxChain);
    void Insert(const Bytes& d, std::int32_t p);
    /// Longest match at p: (length, position); (1, -1) when none.
    std::pair<int, std::int32_t> Search(const Bytes& d, std::int32_t p) const;

private:
    std::uint64_t budget_;
    std::uint32_t maxChain_, step_, initial_;
    std::vector<std::vector<std::int32_t>> rings_;
    std::vector<std::uint32_t> newest_;
    std::uint64_t inUse_;
};

/// The parse with its look-ahead, then the second pass's choice of literals
/// for short matches by the code lengths of the stream's header.
std::vector<Token> RefParse(const Bytes& d, RefFinder& finder, const Header& h);

} // namespace cmlref

/*
 * Decodes the codec's streams bit by bit and repeats the compressor's choice of matches in the
 * plainest way, so that tests can compare tokens. ReadTokens reads the header, builds canonical
 * codes from its two lists of lengths and expands literals and matches up to the end symbol.
 * RefParse goes the other way: it walks the expanded bytes with a RefFinder and uses the code
 * lengths of the same header to settle short matches. A RefFinder can keep its grown rings from
 * one parse to the next, so the order of parses matters.
 */
#include "cmlReference.h"

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

namespace cmlref {

namespace {

/// Reads the stream's bits: 16-bit little-endian words, most significant bit first.
class BitSource {
public:
    explicit BitSource(const Bytes& s) : s_(s) {}
    // Bits(0) reads nothing and gives 0, which codes without extra bits rely on. The stream's
    // first bit is the top bit of byte 1, the high half of the first word. Reading past the end
    // throws from at().
    std::uint32_t Bits(int n)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const std::size_t word = pos_ / 16;
            const int bit = 15 - int(pos_ % 16);
            const std::uint32_t w = s_.at(2 * word) | (std::uint32_t(s_.at(2 * word + 1)) << 8);
            v = (v << 1) | ((w >> bit) & 1);
            ++pos_;
        }
        return v;
    }

private:
    const Bytes& s_;
    std::size_t pos_ = 0;
};

/// Codes of a canonical code, longest first, keyed by (length, code).
std::map<std::pair<int, std::uint32_t>, int> CanonicalCodes(const std::vector<int>& lengths)
{
    std::map<std::pair<int, std::uint32_t>, int> codes;
    long next = -1;
    int previous = 0;
    for (int length = 15; length >= 1; --length)
        for (int s = 0; s < int(lengths.size()); ++s)
            if (lengths[s] == length) {
                // Codes count up from 0 within a length, and a step to a shorter length drops the
                // surplus low bits. Lengths 2, 2, 1 give 00, 01, then (1 + 1) >> 1 = 1.
                next = next < 0 ? 0 : (next + 1) >> (previous - length);
                codes[{length, std::uint32_t(next)}] = s;
                previous = length;
            }
    return codes;
}

int ReadSymbol(BitSource& in, const std::map<std::pair<int, std::uint32_t>, int>& codes)
{
    std::uint32_t code = 0;
    for (int length = 1; length <= 15; ++length) {
        code = (code << 1) | in.Bits(1);
        const auto it = codes.find({length, code});
        if (it != codes.end())
            return it->second;
    }
    throw std::runtime_error("no symbol");
}

std::vector<int> ReadList(BitSource& in, const std::map<std::pair<int, std::uint32_t>, int>& cl, int count)
{
    std::vector<int> list;
    // Values below 16 are lengths themselves; 16 repeats the last one 3 to 10 times, 17 writes 3
    // to 10 zeros and 18 writes 11 to 138. A count of 0 reads no bits.
    while (int(list.size()) < count) {
        const int s = ReadSymbol(in, cl);
        if (s < 16)
            list.push_back(s);
        else if (s == 16)
            list.insert(list.end(), 3 + in.Bits(3), list.back());
        else if (s == 17)
            list.insert(list.end(), 3 + in.Bits(3), 0);
        else
            list.insert(list.end(), 11 + in.Bits(7), 0);
    }
    return list;
}

/// The header from the stream's start up to its two lists of code lengths.
Header ReadHeaderFrom(BitSource& in)
{
    static const int order[19] = {0, 16, 18, 2, 3, 4, 5, 17, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1};
    Header h;
    h.run = int(in.Bits(1));
    h.hlit = int(in.Bits(6));
    h.hdist = int(in.Bits(6));
    h.hclen = int(in.Bits(4));
    std::vector<int> clLengths(19, 0);
    for (int i = 0; i < h.hclen + 4; ++i)
        clLengths[order[i]] = int(in.Bits(3));
    const auto cl = CanonicalCodes(clLengths);
    h.lit = ReadList(in, cl, h.hlit + 257);
    // The distance count has no base added, so a stream without matches stores 0 and has an empty
    // list.
    h.dist = ReadList(in, cl, h.hdist);
    return h;
}

// Index s belongs to symbol 257 + s. A base plus 2 to the power of its extra bits gives the next
// base, for example 707 + 128 = 835, and 835 is the longest match.
constexpr int kLengthBase[36] = {2,  3,  4,  5,  6,  7,  8,   9,   10,  11,  13,  15,  17,  19,  23,  27,  31,  35,
                                 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 259, 323, 387, 451, 579, 707, 835};
constexpr int kLengthExtra[36] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3,
                                  3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7, 7, 0};

// Codes 0 to 3 are distances 1 to 4, then pairs of codes share a width: code 5 gives (3 << 1) + 1
// = 7. From 30 a code covers 16384 distances and from 36 it covers 32768, so code 43 ends at
// 360449 + 32767 = 393216, the window.
int DistanceBase(int code)
{
    if (code < 4)
        return code + 1;
    if (code < 30)
        return ((2 + (code & 1)) << (code / 2 - 1)) + 1;
    return code < 36 ? 32769 + (code - 30) * 16384 : 131073 + (code - 36) * 32768;
}

int DistanceExtra(int code)
{
    return code < 4 ? 0 : code < 30 ? code / 2 - 1 : code < 36 ? 14 : 15;
}

int LengthSymbol(int length)
{
    int s = 35;
    // Stops at the latest at base 2, so the length must be at least 2. Length 12 stops at base 11,
    // index 9, symbol 266.
    while (kLengthBase[s] > length)
        --s;
    return 257 + s;
}

int DistanceCode(int distance)
{
    int c = 43;
    while (DistanceBase(c) > distance)
        --c;
    return c;
}

constexpr std::int32_t kEmptyMark = std::numeric_limits<std::int32_t>::min();

// Different pairs can share a ring: bytes 00 80 and 01 00 both give 128. Search compares both
// bytes again for that reason. p + 1 must lie inside the data.
int Hash(const Bytes& d, std::int32_t p)
{
    return ((d[p] & 127) << 7) ^ d[p + 1];
}

} // namespace

Header ReadHeader(const Bytes& stream)
{
    BitSource in(stream);
    return ReadHeaderFrom(in);
}

std::vector<int> UsedSymbols(const std::vector<int>& lengths)
{
    std::vector<int> used;
    for (int s = 0; s < int(lengths.size()); ++s)
        if (lengths[s] != 0)
            used.push_back(s);
    return used;
}

Parsed ReadTokens(const Bytes& stream)
{
    BitSource in(stream);
    Parsed out;
    out.header = ReadHeaderFrom(in);
    const Header& h = out.header;
    const auto lit = CanonicalCodes(h.lit);
    const auto dist = CanonicalCodes(h.dist);
    for (;;) {
        const int s = ReadSymbol(in, lit);
        if (s < 0 || s == 256)
            break;
        if (s < 256) {
            out.tokens.push_back({1, 0, std::uint8_t(s)});
            out.data.push_back(std::uint8_t(s));
            continue;
        }
        const int length = kLengthBase[s - 257] + int(in.Bits(kLengthExtra[s - 257]));
        const int code = ReadSymbol(in, dist);
        if (code < 0)
            break;
        const int distance = DistanceBase(code) + int(in.Bits(DistanceExtra(code)));
        out.tokens.push_back({length, distance, 0});
        // Copies one byte at a time, since a match may overlap what it writes: length 4 at
        // distance 1 repeats the last byte four times.
        for (int k = 0; k < length; ++k)
            out.data.push_back(out.data[out.data.size() - std::size_t(distance)]);
    }
    return out;
}

// One entry in each of the 16384 rings of 4-byte positions takes 65536 bytes, hence the division:
// a budget of 1 MB starts the rings at 16 entries and is then used up. The chain limit leaves room
// for one more step.
RefFinder::RefFinder(std::uint64_t budget, std::uint32_t maxChain, std::uint32_t step)
    : budget_(budget), maxChain_(std::min(maxChain, 65536 - step)), step_(step),
      initial_(std::uint32_t(std::min<std::uint64_t>(budget / 65536, step))),
      rings_(16384, std::vector<std::int32_t>(initial_)), newest_(16384, 0), inUse_(std::uint64_t(initial_) * 65536)
{
}

void RefFinder::Reset()
{
    if (inUse_ > budget_ / 4) {
        for (auto& ring : rings_)
            ring.resize(std::min<std::size_t>(ring.size(), initial_));
        inUse_ = std::uint64_t(initial_) * 65536;
    }
    for (int b = 0; b < 16384; ++b) {
        // Old positions stay in the ring but cannot be reached: inserts go from slot 1 upwards,
        // and a walk back ends at the mark in slot 0. Once a ring wraps over that mark, its other
        // slots hold positions of this pass.
        newest_[b] = 0;
        rings_[b][0] = kEmptyMark;
    }
}

void RefFinder::SetMaxChain(std::uint32_t maxChain)
{
    maxChain_ = std::min(maxChain, 65536 - step_);
}

void RefFinder::Insert(const Bytes& d, std::int32_t p)
{
    auto& ring = rings_[Hash(d, p)];
    std::uint32_t& newest = newest_[Hash(d, p)];
    std::uint32_t k = newest + 1;
    if (k == ring.size()) {
        // Both limits are tested before growing, so a ring may pass maxChain_ by less than a step.
        // A ring that may not grow wraps and overwrites its oldest position.
        if (ring.size() < maxChain_ && inUse_ < budget_) {
            ring.resize(ring.size() + step_);
            inUse_ += 4 * std::uint64_t(step_);
        } else {
            k = 0;
        }
    }
    ring[k] = p;
    newest = k;
}

std::pair<int, std::int32_t> RefFinder::Search(const Bytes& d, std::int32_t p) const
{
    const int n = int(d.size());
    const int limit = std::min(835, n - p);
    const auto& ring = rings_[Hash(d, p)];
    const auto capacity = std::uint32_t(ring.size());
    std::uint32_t index = newest_[Hash(d, p)];
    int best = 1;
    std::int32_t found = -1;
    for (std::uint32_t visited = 0; visited < capacity; ++visited) {
        const std::int32_t q = ring[index];
        // The mark has to be tested first, as subtracting it from p would overflow. Older entries
        // lie farther away, so the first one outside the window ends the walk.
        if (q == kEmptyMark || p - q > 393216)
            break;
        index = index == 0 ? capacity - 1 : index - 1;
        if (d[q] != d[p] || d[q + 1] != d[p + 1])
            continue;
        int length = 2;
        while (length < limit && d[q + length] == d[p + length])
            ++length;
        // Only a strictly longer match replaces the best, so the newest wins among equals; two
        // bytes count only at distance 1.
        if (length > best && (length > 2 || q == p - 1)) {
            best = length;
            found = q;
            if (best == 835)
                break;
        }
    }
    return {best, found};
}

std::vector<Token> RefParse(const Bytes& d, RefFinder& finder, const Header& h)
{
    const auto n = std::int32_t(d.size());
    std::vector<Token> out;
    const auto literal = [&](std::int32_t p) { out.push_back({1, 0, d[std::size_t(p)]}); };
    finder.Reset();
    std::int32_t p = 0;
    bool carried = false;
    std::pair<int, std::int32_t> m{1, -1};
    while (p + 1 < n) {
        if (!carried)
            m = finder.Search(d, p);
        carried = false;
        // Comes after the search at p, which would otherwise find p itself, and before the one at
        // p + 1, which may match at distance 1.
        finder.Insert(d, p);
        // A match of the full 835 bytes is taken at once. Otherwise a longer match at p + 1 turns
        // p into a literal and is carried over instead of being searched again.
        if (m.first > 1 && m.first < 835 && p + 2 < n) {
            const auto next = finder.Search(d, p + 1);
            if (next.first > m.first) {
                literal(p);
                m = next;
                carried = true;
                ++p;
                continue;
            }
        }
        if (m.first == 1) {
            literal(p);
            ++p;
            continue;
        }
        const int length = m.first;
        const int distance = p - m.second;
        const int code = DistanceCode(distance);
        const int cost = h.lit[std::size_t(LengthSymbol(length))] + h.dist[std::size_t(code)];
        int literals = 0;
        for (int k = 0; k < length && length <= 3; ++k)
            literals += h.lit[d[std::size_t(p + k)]];
        // Literals win when they cost no more bits for length 2, or fewer for length 3. A match of
        // 2 is at distance 1, which has no extra bits, so only the test for 3 adds them.
        if ((length == 2 && literals <= cost) || (length == 3 && literals < cost + DistanceExtra(code)))
            for (int k = 0; k < length; ++k)
                literal(p + k);
        else
            out.push_back({length, distance, 0});
        if (p + 2 < n)
            for (std::int32_t q = p + 1; q < p + length && q + 1 < n; ++q)
                finder.Insert(d, q);
        p += length;
    }
    if (p == n - 1)
        literal(p);
    return out;
}

} // namespace cmlref

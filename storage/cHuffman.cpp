/*
 * Turns symbol counts into length-limited Huffman code lengths, run-codes those lengths into the
 * stream's header, and builds lookup tables from lengths for decoding. Only lengths travel in the
 * stream: WriteCodeLengths and TDecodeTable::Build both derive the codes through AssignCodes, so
 * its numbering is part of the format. The literal and distance lengths are themselves sent under
 * a small code of 19 symbols, whose table must exist before ReadLengthList can read either list.
 */
#include "storage/cHuffman.h"

#include <algorithm>
#include <array>
#include <utility>

namespace nerrik::cml {

namespace {

// Symbols up to 15 are a code length itself; 16 repeats the previous length, 17 and 18 are shorter
// and longer runs of zeros.
struct TClSymbol {
    std::uint8_t symbol;
    std::uint8_t extra; // value of the run field of 16, 17 and 18
};

/// Run coding of one list of code lengths; runs stay inside the list.
void RunCodeLengths(const std::uint8_t* lengths, int count, std::vector<TClSymbol>& out)
{
    int i = 0;
    while (i < count) {
        const std::uint8_t value = lengths[i];
        // A nonzero value is sent once and then repeated 3 to 10 times, hence 11; the 7-bit field
        // of symbol 18 reaches 11 + 127 = 138 zeros.
        const int most = value != 0 ? 11 : 138;
        int run = 1;
        while (i + run < count && run < most && lengths[i + run] == value)
            ++run;
        if (value != 0) {
            if (run < 4) {
                for (int k = 0; k < run; ++k)
                    out.push_back({value, 0});
            } else {
                out.push_back({value, 0});
                // The first value is already out, so seven 5s become 5 and then 16 with field 3,
                // which ReadLengthList reads as 3 + 3 = 6 repeats.
                out.push_back({16, std::uint8_t(run - 4)});
            }
        } else if (run < 3) {
            for (int k = 0; k < run; ++k)
                out.push_back({0, 0});
        } else if (run <= 10) {
            out.push_back({17, std::uint8_t(run - 3)});
        } else {
            out.push_back({18, std::uint8_t(run - 11)});
        }
        i += run;
    }
}

} // namespace

// Codes are numbered from the longest length to the shortest, by symbol within a length, starting
// at 0. Lengths {1, 2, 2} give symbol 1 code 00, symbol 2 code 01 and symbol 0 code 1. Entries of
// codes for unused symbols are left untouched.
void AssignCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes)
{
    int next = -1;
    int previousLength = 0;
    for (int length = kMaxCodeLength; length >= 1; --length)
        for (int symbol = 0; symbol < count; ++symbol) {
            if (lengths[symbol] != length)
                continue;
            // The first code must bypass the shift, because previousLength is still 0 and the
            // shift count would be negative.
            next = next < 0 ? 0 : (next + 1) >> (previousLength - length);
            codes[symbol] = std::uint16_t(next);
            previousLength = length;
        }
}

// Code lengths by Moffat and Katajainen's in-place method, with a length cap.
void ComputeCodeLengths(const std::uint32_t* counts, int count, int cap, std::uint8_t* lengths)
{
    std::fill(lengths, lengths + count, std::uint8_t(0));
    std::vector<std::pair<std::uint32_t, int>> used; // (count, symbol), lightest first
    for (int symbol = 0; symbol < count; ++symbol)
        if (counts[symbol] != 0)
            used.emplace_back(counts[symbol], symbol);
    const int n = int(used.size());
    if (n == 0)
        return;
    // The merging below needs at least three symbols. A lone symbol still gets one bit, the one
    // incomplete code that Build accepts.
    if (n <= 2) {
        for (const auto& u : used)
            lengths[u.second] = 1;
        return;
    }
    std::sort(used.begin(), used.end());

    // In place: weights, then parent indexes of internal nodes, then depths.
    std::vector<std::uint32_t> a(used.size());
    for (int i = 0; i < n; ++i)
        a[i] = used[i].first;
    a[0] += a[1];
    int root = 0;
    int leaf = 2;
    // Each pass joins the two lightest nodes, taking a leaf on a tie, which keeps the tree
    // shallow. A consumed internal node's weight is overwritten with its parent's index. The
    // second pick checks root < next because the first may have used up the last finished internal
    // node.
    for (int next = 1; next < n - 1; ++next) {
        if (leaf >= n || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = std::uint32_t(next);
        } else {
            a[next] = a[leaf++];
        }
        if (leaf >= n || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = std::uint32_t(next);
        } else {
            a[next] += a[leaf++];
        }
    }
    // The root has depth 0. Parents have higher indexes than their children, so going down finds
    // each parent's depth already set.
    a[n - 2] = 0;
    for (int next = n - 3; next >= 0; --next)
        a[next] = a[a[next]] + 1;
    int available = 1;
    int usedNodes = 0;
    std::uint32_t depth = 0;
    root = n - 2;
    int next = n - 1;
    // Slots at each depth not taken by internal nodes become leaves, filled from the heaviest
    // down. Weights 1, 1, 2, 4 end as depths 3, 3, 2, 1.
    while (available > 0) {
        while (root >= 0 && a[root] == depth) {
            ++usedNodes;
            --root;
        }
        while (available > usedNodes) {
            a[next--] = depth;
            --available;
        }
        available = 2 * usedNodes;
        ++depth;
        usedNodes = 0;
    }

    // Leaves per depth; leaves deeper than the cap are lifted to it and the
    // Kraft sum is restored by pushing shallower leaves one level down.
    std::vector<int> perDepth(std::size_t(std::max<std::uint32_t>(depth, std::uint32_t(cap)) + 1), 0);
    for (int i = 0; i < n; ++i)
        ++perDepth[std::min<std::uint32_t>(a[i], std::uint32_t(cap))];
    std::uint64_t total = 0;
    for (int d = 1; d <= cap; ++d)
        total += std::uint64_t(perDepth[d]) << (cap - d);
    // The total counts units of the longest code. Each round removes one capped leaf and hangs it
    // beside a shallower leaf moved one level down, so the total drops by exactly 1 and the number
    // of leaves stays the same. With cap 3, depths 1, 2, 3, 4, 4 sum to 9 and become 1, 3, 3, 3,
    // 3, which sum to 8.
    while (total > (std::uint64_t(1) << cap)) {
        --perDepth[cap];
        for (int d = cap - 1; d >= 1; --d)
            if (perDepth[d] != 0) {
                --perDepth[d];
                perDepth[d + 1] += 2;
                break;
            }
        --total;
    }
    // The heaviest symbols take the shortest codes.
    int i = n - 1;
    for (int d = 1; d <= cap; ++d)
        for (int k = 0; k < perDepth[d]; ++k)
            lengths[used[i--].second] = std::uint8_t(d);
}

void WriteCodeLengths(TBitWriter& out, const std::uint8_t* litLength, const std::uint8_t* distLength)
{
    int hlit = 0;
    for (int s = kLitSymbols - 1; s >= kEndSymbol; --s)
        if (litLength[s] != 0) {
            hlit = s - kEndSymbol;
            break;
        }
    int hdist = 0;
    for (int c = kDistCodes - 1; c >= 0; --c)
        if (distLength[c] != 0) {
            hdist = c + 1;
            break;
        }
    std::vector<TClSymbol> litList;
    std::vector<TClSymbol> distList;
    // The literal list always reaches the end symbol, while the distance list may be empty. Coding
    // them separately keeps a run from crossing between them, which ReadLengthList would reject.
    RunCodeLengths(litLength, hlit + 257, litList);
    RunCodeLengths(distLength, hdist, distList);

    std::array<std::uint32_t, kClSymbols> clCounts{};
    for (const auto& s : litList)
        ++clCounts[s.symbol];
    for (const auto& s : distList)
        ++clCounts[s.symbol];
    std::array<std::uint8_t, kClSymbols> clLength{};
    std::array<std::uint16_t, kClSymbols> clCode{};
    ComputeCodeLengths(clCounts.data(), kClSymbols, kMaxClLength, clLength.data());
    AssignCodes(clLength.data(), kClSymbols, clCode.data());
    // Trailing zero lengths in kClOrder are dropped, but at least four are sent, so the count less
    // 4 fits 4 bits.
    int clCount = 4;
    for (int i = kClSymbols - 1; i >= 4; --i)
        if (clLength[kClOrder[i]] != 0) {
            clCount = i + 1;
            break;
        }

    out.Put(std::uint32_t(hlit), 6);
    out.Put(std::uint32_t(hdist), 6);
    out.Put(std::uint32_t(clCount - 4), 4);
    for (int i = 0; i < clCount; ++i)
        out.Put(clLength[kClOrder[i]], 3);
    for (const auto* list : {&litList, &distList})
        for (const auto& s : *list) {
            out.Put(clCode[s.symbol], clLength[s.symbol]);
            if (s.symbol == 16 || s.symbol == 17)
                out.Put(s.extra, 3);
            else if (s.symbol == 18)
                out.Put(s.extra, 7);
        }
}

namespace {

// Packs what decoding needs into one word: the code length in the low 4 bits, then the extra-bit
// count for a range, the kind flags and the value.
std::uint32_t Entry(int symbol, int length, const TAlphabet& alphabet)
{
    const auto code = std::uint32_t(length);
    if (symbol < alphabet.literals)
        return (std::uint32_t(symbol) << TDecodeTable::kValueShift) | TDecodeTable::kLiteral | code;
    if (alphabet.ranges != nullptr && symbol >= alphabet.first) {
        const TCodeRange& range = alphabet.ranges[symbol - alphabet.first];
        return (range.base << TDecodeTable::kValueShift) | TDecodeTable::kRange | (std::uint32_t(range.extra) << 4) |
               code;
    }
    return (std::uint32_t(symbol) << TDecodeTable::kValueShift) | code;
}

} // namespace

// Rejects lengths above maxAllowed and codes that are over-full or incomplete, before the existing
// table is touched. The count may not exceed kLitSymbols, the size of the local code array.
bool TDecodeTable::Build(const std::uint8_t* lengths, int count, int maxAllowed, const TAlphabet& alphabet)
{
    std::array<std::uint16_t, kLitSymbols> codes{};
    int used = 0;
    int maxLength = 0;
    std::uint32_t kraft = 0;
    for (int s = 0; s < count; ++s) {
        if (lengths[s] == 0)
            continue;
        if (lengths[s] > maxAllowed)
            return false;
        ++used;
        maxLength = std::max<int>(maxLength, lengths[s]);
        kraft += 1u << (kMaxCodeLength - lengths[s]);
    }
    // No codes at all is valid, as for an empty distance list; both entries are invalid.
    if (used == 0) {
        root_ = 1;
        entries_.assign(2, kInvalid);
        return true;
    }
    const bool single = used == 1 && maxLength == 1;
    // A complete code sums to 32768: lengths {1, 2, 2} give 16384 + 8192 + 8192.
    if (!single && kraft != (1u << kMaxCodeLength))
        return false;
    AssignCodes(lengths, count, codes.data());

    root_ = std::min(maxLength, 10);
    // Every subtable has the same size, set by the longest code. With a maximum of 13 bits each
    // has 8 entries, and an 11-bit code fills 4 of them.
    const int subBits = maxLength - root_;
    entries_.assign(std::size_t(1) << root_, kInvalid);
    std::vector<std::uint32_t> subOffset(std::size_t(1) << root_, 0);
    for (int s = 0; s < count; ++s) {
        const int length = lengths[s];
        if (length == 0)
            continue;
        const std::uint32_t code = codes[s];
        if (length <= root_) {
            // A short code owns every index that starts with it: with a 10-bit root, the 8-bit
            // code 5 fills entries 20 to 23.
            const std::uint32_t first = code << (root_ - length);
            const std::uint32_t last = (code + 1) << (root_ - length);
            for (std::uint32_t i = first; i < last; ++i)
                entries_[i] = Entry(s, length, alphabet);
            continue;
        }
        const std::uint32_t prefix = code >> (length - root_);
        // Offset 0 can mean "no subtable yet" because subtables start after the root entries.
        if (subOffset[prefix] == 0) {
            subOffset[prefix] = std::uint32_t(entries_.size());
            entries_[prefix] = (subOffset[prefix] << kValueShift) | kSubTable | std::uint32_t(subBits);
            entries_.resize(entries_.size() + (std::size_t(1) << subBits), kInvalid);
        }
        const std::uint32_t rest = code & ((1u << (length - root_)) - 1);
        const std::uint32_t first = subOffset[prefix] + (rest << (maxLength - length));
        const std::uint32_t last = first + (1u << (maxLength - length));
        for (std::uint32_t i = first; i < last; ++i)
            entries_[i] = Entry(s, length, alphabet);
    }
    return true;
}

void ReadLengthList(TBitReader& in, const TDecodeTable& clTable, std::uint8_t* lengths, int count)
{
    // Starts afresh for each list, so a repeat as the first symbol has nothing to copy and fails.
    int previous = -1;
    int i = 0;
    while (i < count) {
        in.Refill();
        const std::uint32_t symbol = clTable.Decode(in);
        int run;
        int value;
        if (symbol < 16) {
            run = 1;
            value = int(symbol);
        } else if (symbol == 16) {
            if (previous < 0)
                Fail(kErrHeader);
            run = 3 + int(in.Take(3));
            value = previous;
        } else if (symbol == 17) {
            run = 3 + int(in.Take(3));
            value = 0;
        } else {
            run = 11 + int(in.Take(7));
            value = 0;
        }
        // Runs before the length is stored, so padding bits past the input end in a truncation
        // error.
        in.Check();
        // Must precede the fill, which would otherwise write past the caller's array.
        if (run > count - i)
            Fail(kErrHeader);
        std::fill(lengths + i, lengths + i + run, std::uint8_t(value));
        i += run;
        previous = value;
    }
}

} // namespace nerrik::cml

#include "storage/cMain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <immintrin.h>
#include <unistd.h>

namespace nerrik {

namespace {

// ---------------------------------------------------------------------------
// Failures

class ECMLError : public std::exception {
public:
    explicit ECMLError(std::int32_t code) : code_(code)
    {
        std::snprintf(message_, sizeof message_, "CML error #%.2d", int(code));
    }
    const char* what() const noexcept override { return message_; }
    std::int32_t code() const noexcept { return code_; }

private:
    std::int32_t code_;
    char message_[32];
};

enum : std::int32_t {
    kErrOther = 1,
    kErrMemory = 2,
    kErrFlags = 3,
    kErrRange = 4,
    kErrNoInit = 5,
    kErrArgument = 7,
    kErrTruncated = 8,
    kErrHeader = 9,
    kErrSize = 10,
};

[[noreturn]] void Fail(std::int32_t code)
{
    throw ECMLError(code);
}

std::int32_t LastError = 0;

// Runs one operation: the last error is 1 while it runs, 0 after success and
// the failure's code otherwise. Nothing escapes to the caller.
template <class Body> bool Guarded(Body&& body)
{
    LastError = kErrOther;
    try {
        if (!body())
            return false;
        LastError = 0;
        return true;
    } catch (const ECMLError& e) {
        LastError = e.code();
    } catch (const std::bad_alloc&) {
        LastError = kErrMemory;
    } catch (...) {
        LastError = kErrOther;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Fixed tables of the format

constexpr int kMinMatch = 2;
constexpr int kMaxMatch = 835;
constexpr std::int32_t kWindow = 393216;
constexpr int kLitSymbols = 293; // 0..255 bytes, 256 end, 257..292 lengths
constexpr int kEndSymbol = 256;
constexpr int kDistCodes = 44;
constexpr int kClSymbols = 19;
constexpr int kMaxCodeLength = 15;
constexpr int kMaxClLength = 7;

struct TCodeRange {
    std::uint32_t base;
    std::uint8_t extra;
};

constexpr std::array<TCodeRange, 36> kLengthCodes = {{
    {2, 0},   {3, 0},   {4, 0},   {5, 0},   {6, 0},   {7, 0},   {8, 0},   {9, 0},   {10, 0},
    {11, 1},  {13, 1},  {15, 1},  {17, 1},  {19, 2},  {23, 2},  {27, 2},  {31, 2},  {35, 3},
    {43, 3},  {51, 3},  {59, 3},  {67, 4},  {83, 4},  {99, 4},  {115, 4}, {131, 5}, {163, 5},
    {195, 5}, {227, 5}, {259, 6}, {323, 6}, {387, 6}, {451, 7}, {579, 7}, {707, 7}, {835, 0},
}};

constexpr std::array<TCodeRange, kDistCodes> kDistanceCodes = {{
    {1, 0},       {2, 0},       {3, 0},       {4, 0},       {5, 1},       {7, 1},       {9, 2},       {13, 2},
    {17, 3},      {25, 3},      {33, 4},      {49, 4},      {65, 5},      {97, 5},      {129, 6},     {193, 6},
    {257, 7},     {385, 7},     {513, 8},     {769, 8},     {1025, 9},    {1537, 9},    {2049, 10},   {3073, 10},
    {4097, 11},   {6145, 11},   {8193, 12},   {12289, 12},  {16385, 13},  {24577, 13},  {32769, 14},  {49153, 14},
    {65537, 14},  {81921, 14},  {98305, 14},  {114689, 14}, {131073, 15}, {163841, 15}, {196609, 15}, {229377, 15},
    {262145, 15}, {294913, 15}, {327681, 15}, {360449, 15},
}};

constexpr std::array<std::uint8_t, kClSymbols> kClOrder = {0, 16, 18, 2,  3,  4,  5,  17, 6, 7,
                                                           8, 9,  10, 11, 12, 13, 14, 15, 1};

/// Canonical codes, longest first: symbols ordered by falling length, then by
/// rising value; each code is the previous one plus 1, shifted right by the
/// drop in length. Lengths 1, 2, 2 for A, B, C give B = 00, C = 01, A = 1.
void AssignCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes)
{
    int next = -1;
    int previousLength = 0;
    for (int length = kMaxCodeLength; length >= 1; --length)
        for (int symbol = 0; symbol < count; ++symbol) {
            if (lengths[symbol] != length)
                continue;
            next = next < 0 ? 0 : (next + 1) >> (previousLength - length);
            codes[symbol] = std::uint16_t(next);
            previousLength = length;
        }
}

// ---------------------------------------------------------------------------
// Code lengths by Moffat and Katajainen's in-place method, with a length cap

/// Lengths (at most cap) for the symbols with a non-zero count; others get 0.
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
    a[n - 2] = 0;
    for (int next = n - 3; next >= 0; --next)
        a[next] = a[a[next]] + 1;
    int available = 1;
    int usedNodes = 0;
    std::uint32_t depth = 0;
    root = n - 2;
    int next = n - 1;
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

// ---------------------------------------------------------------------------
// Codec state: maps and match finder

constexpr int kBuckets = 16384;

std::array<std::uint16_t, kMaxMatch + 1> LengthMap; // length -> symbol 257..292
// Distance -> code 0..43: one entry per distance up to 256, then one per 128
// distances, every code from 257 on starting at a multiple of 128 plus 1. A
// table this small stays in the cache.
std::vector<std::uint8_t> DistanceMap;

int DistanceCode(std::int32_t distance)
{
    return DistanceMap[distance <= 256 ? std::size_t(distance) : 257 + (std::size_t(distance - 1) >> 7)];
}

std::uint64_t ParamMemoryKB = 0;
std::uint32_t ParamMaxChain = 65408;
std::uint32_t ParamChainStep = 128;
std::function<void(std::int32_t)> ParamOnProgress;

/// 16384 rings of input positions, one per 14-bit hash of two bytes. Each ring
/// holds positions oldest to newest up to its newest index and grows by the
/// chain step while the chain limit and the memory budget allow.
///
/// Rings of the initial size lie side by side in one block, a ring that grows
/// moves to a block of its own. Until a ring wraps, its entry 0 stands empty;
/// a flag says so rather than a mark in the entry, so that a pass touches the
/// memory of the rings it uses and no other: a text uses a few hundred.
class TMatchFinder {
public:
    TMatchFinder(std::uint64_t budget, std::uint32_t chainStep)
        : budget_(budget), initialCapacity_(std::uint32_t(std::min<std::uint64_t>(budget / 65536, chainStep)))
    {
        slab_ = static_cast<std::int32_t*>(std::malloc(sizeof(std::int32_t) * initialCapacity_ * kBuckets));
        if (slab_ == nullptr)
            throw std::bad_alloc();
        for (int b = 0; b < kBuckets; ++b)
            rings_[b] = slab_ + std::size_t(b) * initialCapacity_;
        capacity_.fill(initialCapacity_);
        allocated_.fill(initialCapacity_);
        newest_.fill(0);
        wrapped_.fill(false);
        inUse_ = std::uint64_t(initialCapacity_) * 65536;
    }
    ~TMatchFinder()
    {
        for (int b = 0; b < kBuckets; ++b)
            if (allocated_[b] > initialCapacity_)
                std::free(rings_[b]);
        std::free(slab_);
    }
    TMatchFinder(const TMatchFinder&) = delete;
    TMatchFinder& operator=(const TMatchFinder&) = delete;

    /// Empties every ring before a pass; rings cut back to their initial size
    /// once more than a quarter of the budget is in use.
    void Reset(std::uint32_t maxChain, std::uint32_t chainStep)
    {
        if (inUse_ > budget_ / 4) {
            for (int b = 0; b < kBuckets; ++b)
                if (allocated_[b] > initialCapacity_) {
                    std::free(rings_[b]);
                    rings_[b] = slab_ + std::size_t(b) * initialCapacity_;
                    allocated_[b] = initialCapacity_;
                }
            capacity_.fill(initialCapacity_);
            inUse_ = std::uint64_t(initialCapacity_) * 65536;
        }
        PrepareScan(maxChain, chainStep);
        if (scanSlots_ == 0 && prev3_.empty()) {
            for (int level = 0; level < kLevels; ++level) {
                heads_[level].resize(std::size_t(1) << kChainHashBits);
                prevs_[level].resize(kPrevMask + 1);
            }
            head3_.resize(std::size_t(1) << kChainHashBits);
            prev3_.resize(kPrevMask + 1);
        }
        Clear();
    }

    static int Hash(const std::uint8_t* d) { return ((d[0] & 127) << 7) ^ d[1]; }

    void Insert(const std::uint8_t* data, std::int32_t n, std::int32_t p, std::uint32_t maxChain,
                std::uint32_t chainStep)
    {
        const int b = Hash(data + p);
        std::uint32_t k = newest_[b] + 1;
        if (k == capacity_[b]) {
            if (capacity_[b] < maxChain && inUse_ < budget_) {
                Grow(b, chainStep);
            } else {
                k = 0;
                wrapped_[b] = true;
            }
        }
        rings_[b][k] = p;
        newest_[b] = k;
        if (scanSlots_ != 0) {
            std::uint64_t& prefix = prefixes_[std::size_t(b) * scanSlots_ + k];
            if (p + 8 <= n) {
                std::memcpy(&prefix, data + p, 8);
            } else {
                prefix = 0;
                std::memcpy(&prefix, data + p, std::size_t(n - p));
            }
            return;
        }
        if (p + 3 < n)
            Link(0, Hash4(data + p), p);
        std::uint64_t h = 0;
        for (int level = 1; level < kLevels && p + kLevelLength[level] <= n; ++level) {
            for (int i = kLevelLength[level - 1] & ~7; i < kLevelLength[level]; i += 8) {
                std::uint64_t w;
                std::memcpy(&w, data + p + i, 8);
                h = (h ^ w) * 0x9E3779B97F4A7C15ull;
            }
            Link(level, std::uint32_t(h >> (64 - kChainHashBits)), p);
        }
        if (p + 2 < n) {
            std::int32_t& head = head3_[Hash3(data + p)];
            prev3_[std::size_t(p) & kPrevMask] = head;
            head = p;
        }
    }

    /// Longest match for p among the ring's candidates, the newest on a tie;
    /// length 1 when none. A length-2 match counts only at distance 1.
    ///
    /// The ring fixes which positions are candidates: those of its bucket
    /// from its oldest entry on, within the window. Rather than comparing
    /// each of them, the search follows chains of positions whose first 4
    /// (or 3) bytes hash alike, moving to the chain of a longer prefix as the
    /// best length grows. Each chain holds every older position that shares
    /// its prefix, so the walk meets every candidate that could still win,
    /// newest first, and finds the same match.
    /// A caller that needs only a match longer than `beat` may pass it; then
    /// any shorter result stands for "none".
    void Search(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength, std::int32_t& bestPos,
                int beat = 1) const
    {
        bestLength = 1;
        bestPos = -1;
        const int limit = int(std::min<std::int32_t>(kMaxMatch, n - p));
        if (limit < 8) {
            RingSearch(data, n, p, bestLength, bestPos);
            return;
        }
        if (scanSlots_ != 0) {
            ScanSearch(data, n, p, bestLength, bestPos, beat);
            return;
        }
        const int b = Hash(data + p);
        const std::int32_t* ring = rings_[b];
        const std::uint32_t newest = newest_[b];
        std::int32_t oldest;
        if (wrapped_[b])
            oldest = ring[newest + 1 == capacity_[b] ? 0 : newest + 1];
        else if (newest != 0)
            oldest = ring[1];
        else
            return;
        const std::int32_t lower = std::max(oldest, p - kWindow);
        const std::uint8_t* here = data + p;
        std::uint32_t head;
        std::memcpy(&head, here, 4);

        int best = 1;
        std::int32_t found = -1;
        int level = 0;
        std::int32_t q = heads_[0][Hash4(here)];
        while (q >= lower) {
            const std::uint8_t* there = data + q;
            const std::int32_t older = prevs_[level][std::size_t(q) & kPrevMask];
            std::uint32_t theirs;
            std::memcpy(&theirs, there, 4);
            if (theirs == head && there[best] == here[best]) {
                const int length = CommonLength(here, there, limit);
                if (length > best) {
                    best = length;
                    found = q;
                    if (best == limit)
                        break;
                    // A longer match shares a longer prefix; q lies on its chain.
                    if (level + 1 < kLevels && kLevelLength[level + 1] <= best) {
                        while (level + 1 < kLevels && kLevelLength[level + 1] <= best)
                            ++level;
                        q = prevs_[level][std::size_t(q) & kPrevMask];
                        continue;
                    }
                }
            }
            q = older;
        }
        if (best < 4) {
            for (std::int32_t x = head3_[Hash3(here)]; x >= lower; x = prev3_[std::size_t(x) & kPrevMask])
                if (data[x] == here[0] && data[x + 1] == here[1] && data[x + 2] == here[2]) {
                    best = 3;
                    found = x;
                    break;
                }
        }
        if (best < 3 && p - 1 >= lower && here[-1] == here[0] && here[0] == here[1]) {
            best = 2;
            found = p - 1;
        }
        bestLength = best;
        bestPos = found;
    }

private:
    static constexpr std::size_t kPrevMask = (std::size_t(1) << 19) - 1; // more than the window
    static constexpr int kChainHashBits = 16;
    static constexpr std::uint32_t kScanSlots = 256;
    static constexpr int kLevels = 5;
    static constexpr std::array<int, kLevels> kLevelLength = {4, 8, 16, 32, 64}; // prefix of each chain

    void Link(int level, std::uint32_t hash, std::int32_t p)
    {
        std::int32_t& head = heads_[level][hash];
        prevs_[level][std::size_t(p) & kPrevMask] = head;
        head = p;
    }

    static std::uint32_t Hash4(const std::uint8_t* d)
    {
        std::uint32_t v;
        std::memcpy(&v, d, 4);
        return (v * 2654435761u) >> (32 - kChainHashBits);
    }
    static std::uint32_t Hash3(const std::uint8_t* d)
    {
        const std::uint32_t v = d[0] | (std::uint32_t(d[1]) << 8) | (std::uint32_t(d[2]) << 16);
        return (v * 2654435761u) >> (32 - kChainHashBits);
    }

    /// Rings small enough are walked directly, each entry first judged by the
    /// copy of its position's first 8 bytes kept beside the ring, so that the
    /// input is read only for candidates that may beat the best length.
    void PrepareScan(std::uint32_t maxChain, std::uint32_t chainStep)
    {
        std::uint32_t slots = 0;
        for (const std::uint32_t capacity : capacity_) {
            std::uint32_t reach = capacity;
            while (reach < maxChain)
                reach += chainStep;
            slots = std::max(slots, reach);
            if (slots > kScanSlots)
                break;
        }
        if (slots > kScanSlots) {
            scanSlots_ = 0;
            return;
        }
        if (slots > prefixSlots_) {
            prefixes_.reset(new std::uint64_t[std::size_t(slots) * kBuckets]);
            prefixSlots_ = slots;
        }
        scanSlots_ = slots;
    }

    /// One direct walk: the best match so far and the bytes a candidate must
    /// share with the position to beat it.
    struct TScan {
        const std::uint8_t* data;
        const std::uint8_t* here;
        const std::int32_t* ring;
        const std::uint64_t* prefixes;
        std::int32_t p;
        int limit;
        int best;
        std::int32_t found = -1;
        std::uint64_t head = 0;
        std::uint64_t mask = 0;

        void SetMask() { mask = best >= 7 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * (best + 1))) - 1; }

        // Entry i of the ring; false once the walk is over. Positions grow
        // from the oldest entry to the newest, so the first one out of the
        // window ends it.
        bool Visit(std::int32_t i)
        {
            const std::uint64_t diff = prefixes[i] ^ head;
            if ((diff & mask) != 0)
                return true;
            const std::int32_t q = ring[i];
            if (p - q > kWindow)
                return false;
            int length;
            if (diff != 0)
                length = __builtin_ctzll(diff) >> 3;
            else if (data[q + best] != here[best])
                return true;
            else
                length = CommonLength(here, data + q, limit);
            if (length > best) {
                best = length;
                found = q;
                if (best == limit)
                    return false;
                SetMask();
            }
            return true;
        }

        // Entries from down to to, newest first.
        bool Walk(std::int32_t from, std::int32_t to)
        {
            for (std::int32_t i = from; i >= to; --i)
                if (!Visit(i))
                    return false;
            return true;
        }

        // The same, four prefixes judged at once; only those that pass are visited.
        __attribute__((target("avx2"))) bool WalkWide(std::int32_t from, std::int32_t to)
        {
            const __m256i heads = _mm256_set1_epi64x(std::int64_t(head));
            std::int32_t i = from;
            for (; i - 3 >= to; i -= 4) {
                const __m256i diff =
                    _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefixes + i - 3)), heads);
                const __m256i masked = _mm256_and_si256(diff, _mm256_set1_epi64x(std::int64_t(mask)));
                const __m256i same = _mm256_cmpeq_epi64(masked, _mm256_setzero_si256());
                auto pass = unsigned(_mm256_movemask_pd(_mm256_castsi256_pd(same)));
                if (pass != 0 && best >= 8)
                    pass = Beyond(same, i - 3);
                while (pass != 0) {
                    const int k = 31 - __builtin_clz(pass);
                    pass &= ~(1u << k);
                    if (!Visit(i - 3 + k))
                        return false;
                }
            }
            return Walk(i, to);
        }

        // Of the four entries from i on whose prefixes pass, those that also
        // share the four bytes up to the best length. Past the prefixes many
        // candidates agree on all eight bytes and few on the bytes that
        // decide, so one gather spares a read and a wrong guess for each.
        __attribute__((target("avx2"))) unsigned Beyond(__m256i same, std::int32_t i) const
        {
            const __m128i lanes =
                _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(same, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
            const __m128i at =
                _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ring + i)), _mm_set1_epi32(best - 3));
            const __m128i theirs =
                _mm_mask_i32gather_epi32(_mm_setzero_si128(), reinterpret_cast<const int*>(data), at, lanes, 1);
            std::int32_t ours;
            std::memcpy(&ours, here + best - 3, 4);
            const __m128i agree = _mm_and_si128(_mm_cmpeq_epi32(theirs, _mm_set1_epi32(ours)), lanes);
            return unsigned(_mm_movemask_ps(_mm_castsi128_ps(agree)));
        }
    };

    void ScanSearch(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength, std::int32_t& bestPos,
                    int beat) const
    {
        const int b = Hash(data + p);
        TScan scan{data,      data + p,
                   rings_[b], prefixes_.get() + std::size_t(b) * scanSlots_,
                   p,         int(std::min<std::int32_t>(kMaxMatch, n - p)),
                   0};
        std::memcpy(&scan.head, scan.here, 8);
        // A match of 2 counts only at distance 1, that is from the newest
        // entry (p - 1 was inserted last); the walk looks for 3 or more.
        scan.best = std::min(std::max(beat, 2), scan.limit);
        scan.SetMask();
        const auto walk = [&](std::int32_t from, std::int32_t to) {
            return wide_ ? scan.WalkWide(from, to) : scan.Walk(from, to);
        };
        const std::int32_t newest = std::int32_t(newest_[b]);
        if (scan.best < scan.limit) {
            if (!wrapped_[b])
                walk(newest, 1);
            else if (walk(newest, 0))
                walk(std::int32_t(capacity_[b]) - 1, newest + 1);
        }
        if (scan.found < 0 && beat < 2 && scan.ring[newest] == p - 1 && scan.here[-1] == scan.here[0] &&
            scan.here[0] == scan.here[1]) {
            scan.best = 2;
            scan.found = p - 1;
        }
        bestLength = scan.found < 0 ? 1 : scan.best;
        bestPos = scan.found;
    }

    /// The plain walk over the ring, newest to oldest.
    void RingSearch(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength,
                    std::int32_t& bestPos) const
    {
        const int b = Hash(data + p);
        const std::int32_t* ring = rings_[b];
        const std::uint32_t capacity = capacity_[b];
        const int limit = int(std::min<std::int32_t>(kMaxMatch, n - p));
        const std::uint8_t* here = data + p;
        std::uint16_t head;
        std::memcpy(&head, here, 2);
        int best = 1;
        std::int32_t found = -1;
        std::uint32_t index = newest_[b];
        const std::uint32_t entries = wrapped_[b] ? capacity : index;
        for (std::uint32_t visited = 0; visited < entries; ++visited) {
            const std::int32_t q = ring[index];
            if (p - q > kWindow)
                break;
            index = index == 0 ? capacity - 1 : index - 1;
            const std::uint8_t* there = data + q;
            std::uint16_t theirs;
            std::memcpy(&theirs, there, 2);
            if (theirs != head || there[best] != here[best])
                continue;
            const int length = CommonLength(here, there, limit);
            if (length > best && (length > 2 || q == p - 1)) {
                best = length;
                found = q;
                if (best == limit)
                    break;
            }
        }
        bestLength = best;
        bestPos = found;
    }

    static int CommonLength(const std::uint8_t* a, const std::uint8_t* b, int limit)
    {
        int i = 0;
        while (i + 8 <= limit) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y)
                return i + (__builtin_ctzll(x ^ y) >> 3);
            i += 8;
        }
        while (i < limit && a[i] == b[i])
            ++i;
        return i;
    }

    void Grow(int b, std::uint32_t chainStep)
    {
        const std::uint32_t wanted = capacity_[b] + chainStep;
        if (wanted > allocated_[b]) {
            const bool inSlab = allocated_[b] == initialCapacity_;
            auto* bigger = static_cast<std::int32_t*>(inSlab ? std::malloc(sizeof(std::int32_t) * wanted)
                                                             : std::realloc(rings_[b], sizeof(std::int32_t) * wanted));
            if (bigger == nullptr)
                Fail(kErrMemory);
            if (inSlab)
                std::memcpy(bigger, rings_[b], sizeof(std::int32_t) * capacity_[b]);
            rings_[b] = bigger;
            allocated_[b] = wanted;
        }
        capacity_[b] = wanted;
        inUse_ += 4 * std::uint64_t(chainStep);
    }

    void Clear()
    {
        newest_.fill(0);
        wrapped_.fill(false);
        for (auto& heads : heads_)
            std::fill(heads.begin(), heads.end(), -1);
        std::fill(head3_.begin(), head3_.end(), -1);
    }

    std::array<std::int32_t*, kBuckets> rings_;
    std::array<std::uint32_t, kBuckets> capacity_;  // capacity in force
    std::array<std::uint32_t, kBuckets> allocated_; // entries actually allocated
    std::array<std::uint32_t, kBuckets> newest_;
    std::array<bool, kBuckets> wrapped_; // entry 0 holds a position
    std::int32_t* slab_;                 // the rings of the initial size
    // The chains, made on the first pass that searches through them.
    std::array<std::vector<std::int32_t>, kLevels> heads_;
    std::array<std::vector<std::int32_t>, kLevels> prevs_;
    std::vector<std::int32_t> head3_;
    std::vector<std::int32_t> prev3_;
    std::unique_ptr<std::uint64_t[]> prefixes_; // beside the rings while they are walked directly
    std::uint32_t prefixSlots_ = 0;             // entries per ring in prefixes_
    std::uint32_t scanSlots_ = 0;               // the same while walking directly, else 0
    std::uint64_t budget_;
    std::uint64_t inUse_ = 0;
    std::uint32_t initialCapacity_;
    const bool wide_ = __builtin_cpu_supports("avx2");
};

std::unique_ptr<TMatchFinder> Finder;

std::uint64_t PhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::uint64_t(1) << 30;
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

void BuildMaps()
{
    for (int s = 0; s < int(kLengthCodes.size()); ++s) {
        const std::uint32_t end = s + 1 < int(kLengthCodes.size()) ? kLengthCodes[s + 1].base : kMaxMatch + 1;
        for (std::uint32_t length = kLengthCodes[s].base; length < end; ++length)
            LengthMap[length] = std::uint16_t(257 + s);
    }
    DistanceMap.resize(257 + (std::size_t(kWindow) >> 7));
    for (int c = 0; c < kDistCodes; ++c) {
        const std::uint32_t end = c + 1 < kDistCodes ? kDistanceCodes[c + 1].base : std::uint32_t(kWindow) + 1;
        for (std::uint32_t distance = kDistanceCodes[c].base; distance < end; ++distance)
            DistanceMap[distance <= 256 ? distance : 257 + ((distance - 1) >> 7)] = std::uint8_t(c);
    }
}

// ---------------------------------------------------------------------------
// Bit writer: 16-bit little-endian words filled from the most significant bit

class TBitWriter {
public:
    ~TBitWriter() { std::free(buffer_); }

    void Put(std::uint32_t value, int bits)
    {
        accumulator_ = (accumulator_ << bits) | value;
        count_ += bits;
        if (count_ >= 32) {
            Reserve(4);
            count_ -= 16;
            Word(std::uint16_t(accumulator_ >> count_));
            count_ -= 16;
            Word(std::uint16_t(accumulator_ >> count_));
        }
    }

    /// Pads the last word with zero bits.
    void Finish()
    {
        Reserve(6);
        while (count_ >= 16) {
            count_ -= 16;
            Word(std::uint16_t(accumulator_ >> count_));
        }
        if (count_ > 0) {
            Word(std::uint16_t(accumulator_ << (16 - count_)));
            count_ = 0;
        }
    }

    std::size_t size() const { return size_; }
    const std::uint8_t* data() const { return buffer_; }

private:
    void Word(std::uint16_t w)
    {
        buffer_[size_++] = std::uint8_t(w);
        buffer_[size_++] = std::uint8_t(w >> 8);
    }

    // The buffer grows by whole steps of 32768 bytes.
    void Reserve(std::size_t more)
    {
        if (size_ + more <= capacity_)
            return;
        const std::size_t wanted = capacity_ + 32768;
        if (wanted > std::size_t(std::numeric_limits<std::int32_t>::max()))
            Fail(kErrMemory);
        auto* bigger = static_cast<std::uint8_t*>(std::realloc(buffer_, wanted));
        if (bigger == nullptr)
            Fail(kErrMemory);
        buffer_ = bigger;
        capacity_ = wanted;
    }

    std::uint8_t* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::uint64_t accumulator_ = 0;
    int count_ = 0;
};

// ---------------------------------------------------------------------------
// Run pre-pass

/// Calls out(value, length) for each run of the run form, in order: a run of
/// 512 bytes or more has an even length, and none is longer than 131070.
template <class Out> void ForEachRun(const std::uint8_t* src, std::int32_t size, Out&& out)
{
    std::int32_t i = 0;
    while (i < size) {
        const std::uint8_t value = src[i];
        std::int32_t run = 1;
        while (i + run < size && run < 131070 && src[i + run] == value)
            ++run;
        if (run >= 512)
            run &= ~std::int32_t(1);
        out(value, run);
        i += run;
    }
}

/// The length of the run form: every byte stands for itself and an escape
/// byte for two, except in runs of 512 or more. Those lie in stretches of
/// equal bytes that hold a whole block of 256 at a multiple of 256, and only
/// such blocks are looked into.
std::size_t RunFormLength(const std::uint8_t* src, std::int32_t size, std::uint32_t escapes, std::uint8_t escape)
{
    std::size_t length = 1 + std::size_t(size) + escapes;
    for (std::int64_t block = 0; block + 256 <= size; block += 256) {
        const std::uint8_t value = src[block];
        if (src[block + 255] != value ||
            !std::all_of(src + block, src + block + 256, [value](std::uint8_t b) { return b == value; }))
            continue;
        // The whole stretch: the runs of the form start where it does.
        std::int64_t start = block;
        while (start > 0 && src[start - 1] == value)
            --start;
        std::int64_t end = block + 256;
        while (end < size && src[end] == value)
            ++end;
        const std::size_t each = value == escape ? 2 : 1;
        ForEachRun(src + start, std::int32_t(end - start), [&](std::uint8_t, std::int32_t run) {
            if (run >= 512)
                length = length - std::size_t(run) * each + 4;
        });
        block = ((end + 255) & ~std::int64_t(255)) - 256; // on from the first block past it
    }
    return length;
}

/// The run form of the input, or an empty vector when it does not pay. Its
/// length is worked out first, so that a text with few runs, the usual case,
/// costs no copy.
std::vector<std::uint8_t> RunEncode(const std::uint8_t* src, std::int32_t size)
{
    // Four tables, so that a run of one byte value does not wait on itself.
    std::array<std::array<std::uint32_t, 256>, 4> partial{};
    std::int32_t i = 0;
    for (; i + 4 <= size; i += 4) {
        ++partial[0][src[i]];
        ++partial[1][src[i + 1]];
        ++partial[2][src[i + 2]];
        ++partial[3][src[i + 3]];
    }
    for (; i < size; ++i)
        ++partial[0][src[i]];
    std::array<std::uint32_t, 256> counts{};
    for (int v = 0; v < 256; ++v)
        counts[std::size_t(v)] = partial[0][std::size_t(v)] + partial[1][std::size_t(v)] + partial[2][std::size_t(v)] +
                                 partial[3][std::size_t(v)];
    const auto escape = std::uint8_t(std::min_element(counts.begin(), counts.end()) - counts.begin());

    const std::size_t length = RunFormLength(src, size, counts[escape], escape);
    std::vector<std::uint8_t> out;
    if (length + 4096 >= std::size_t(size))
        return out;
    out.reserve(length);
    out.push_back(escape);
    ForEachRun(src, size, [&](std::uint8_t value, std::int32_t run) {
        if (run >= 512) {
            const std::int32_t half = run / 2;
            out.insert(out.end(), {escape, std::uint8_t(half >> 8), std::uint8_t(half & 255), value});
            return;
        }
        for (std::int32_t k = 0; k < run; ++k) {
            out.push_back(value);
            if (value == escape)
                out.push_back(0);
        }
    });
    return out;
}

/// Expands the run form into exactly size bytes; false when the data does not
/// fit that size or ends inside an escape.
bool RunDecode(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst, std::size_t size)
{
    if (srcSize == 0)
        return false;
    const std::uint8_t escape = src[0];
    std::size_t out = 0;
    std::size_t i = 1;
    while (i < srcSize) {
        const std::uint8_t value = src[i++];
        if (value != escape) {
            if (out == size)
                return false;
            dst[out++] = value;
            continue;
        }
        if (i == srcSize)
            return false;
        const std::uint8_t high = src[i++];
        if (high == 0) {
            if (out == size)
                return false;
            dst[out++] = escape;
            continue;
        }
        if (srcSize - i < 2)
            return false;
        const std::size_t run = 2 * (std::size_t(high) * 256 + src[i]);
        const std::uint8_t fill = src[i + 1];
        i += 2;
        if (size - out < run)
            return false;
        std::memset(dst + out, fill, run);
        out += run;
    }
    return out == size;
}

// ---------------------------------------------------------------------------
// Compression

/// Reports progress once the position has moved more than 20480 bytes on;
/// each pass covers 50 percent.
class TProgress {
public:
    TProgress(std::int32_t n, std::int32_t base) : n_(n), base_(base), on_(bool(ParamOnProgress)) {}

    void At(std::int32_t p)
    {
        if (on_ && p - reported_ > 20480) {
            reported_ = p;
            ParamOnProgress(base_ + std::int32_t(std::lround(double(p) / double(n_) * 50.0)));
        }
    }

private:
    std::int32_t n_;
    std::int32_t base_;
    bool on_;
    std::int32_t reported_ = 0;
};

/// The parse of the first pass; Sink receives literals and matches.
template <class Sink> void Parse(const std::uint8_t* data, std::int32_t n, Sink& sink)
{
    TMatchFinder& finder = *Finder;
    const std::uint32_t maxChain = ParamMaxChain;
    const std::uint32_t chainStep = ParamChainStep;
    TProgress progress(n, 0);
    std::int32_t p = 0;
    bool carried = false;
    int length = 1;
    std::int32_t pos = -1;
    while (p + 1 < n) {
        progress.At(p);
        if (!carried)
            finder.Search(data, n, p, length, pos);
        carried = false;
        finder.Insert(data, n, p, maxChain, chainStep);
        if (length > 1 && length < kMaxMatch && p + 2 < n) {
            int nextLength;
            std::int32_t nextPos;
            finder.Search(data, n, p + 1, nextLength, nextPos, length);
            if (nextLength > length) {
                sink.Literal(data[p]);
                length = nextLength;
                pos = nextPos;
                carried = true;
                ++p;
                continue;
            }
        }
        if (length > 1) {
            sink.Match(data + p, length, p - pos);
            if (p + 2 < n)
                for (std::int32_t q = p + 1; q < p + length && q + 1 < n; ++q)
                    finder.Insert(data, n, q, maxChain, chainStep);
        } else {
            sink.Literal(data[p]);
        }
        p += length;
    }
    if (p == n - 1)
        sink.Literal(data[p]);
}

/// Counts the symbols of the first pass and keeps its matches for the second
/// pass to repeat, a word each: distance - 1 in bits 0..18, length - 2 in bits
/// 19..28, and in bits 29..31 the number of literals before the match, or 7
/// when that number follows in a word of its own.
struct TCounter {
    explicit TCounter(const std::uint8_t* start) : data(start) {}

    const std::uint8_t* data;
    std::int32_t end = 0; // just past the last match
    std::array<std::uint32_t, kLitSymbols> lit{};
    std::array<std::uint32_t, kDistCodes> dist{};
    std::vector<std::uint32_t> matches;

    void Literal(int symbol) { ++lit[symbol]; }
    void Match(const std::uint8_t* at, int length, std::int32_t distance)
    {
        ++lit[LengthMap[length]];
        ++dist[DistanceCode(distance)];
        const auto position = std::int32_t(at - data);
        const auto literals = std::uint32_t(position - end);
        const std::uint32_t word = std::uint32_t(distance - 1) | (std::uint32_t(length - 2) << 19);
        if (literals < 7) {
            matches.push_back(word | (literals << 29));
        } else {
            matches.push_back(word | (7u << 29));
            matches.push_back(literals);
        }
        end = position + length;
    }
};

struct TEncoder {
    TBitWriter& out;
    std::array<std::uint8_t, kLitSymbols> litLength{};
    std::array<std::uint16_t, kLitSymbols> litCode{};
    std::array<std::uint8_t, kDistCodes> distLength{};
    std::array<std::uint16_t, kDistCodes> distCode{};

    void Literal(int symbol) { out.Put(litCode[symbol], litLength[symbol]); }

    void Match(const std::uint8_t* at, int length, std::int32_t distance)
    {
        const int symbol = LengthMap[length];
        const int code = DistanceCode(distance);
        const int matchCost = litLength[symbol] + distLength[code];
        if (length == 2 && litLength[at[0]] + litLength[at[1]] <= matchCost) {
            Literal(at[0]);
            Literal(at[1]);
            return;
        }
        if (length == 3 &&
            litLength[at[0]] + litLength[at[1]] + litLength[at[2]] < matchCost + kDistanceCodes[code].extra) {
            Literal(at[0]);
            Literal(at[1]);
            Literal(at[2]);
            return;
        }
        const auto& lengthRange = kLengthCodes[symbol - 257];
        out.Put(litCode[symbol], litLength[symbol]);
        if (lengthRange.extra != 0)
            out.Put(std::uint32_t(length) - lengthRange.base, lengthRange.extra);
        const auto& distanceRange = kDistanceCodes[code];
        out.Put(distCode[code], distLength[code]);
        if (distanceRange.extra != 0)
            out.Put(std::uint32_t(distance) - distanceRange.base, distanceRange.extra);
    }
};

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

void WriteHeader(TBitWriter& out, TEncoder& encoder)
{
    int hlit = 0;
    for (int s = kLitSymbols - 1; s >= kEndSymbol; --s)
        if (encoder.litLength[s] != 0) {
            hlit = s - kEndSymbol;
            break;
        }
    int hdist = 0;
    for (int c = kDistCodes - 1; c >= 0; --c)
        if (encoder.distLength[c] != 0) {
            hdist = c + 1;
            break;
        }
    std::vector<TClSymbol> litList;
    std::vector<TClSymbol> distList;
    RunCodeLengths(encoder.litLength.data(), hlit + 257, litList);
    RunCodeLengths(encoder.distLength.data(), hdist, distList);

    std::array<std::uint32_t, kClSymbols> clCounts{};
    for (const auto& s : litList)
        ++clCounts[s.symbol];
    for (const auto& s : distList)
        ++clCounts[s.symbol];
    std::array<std::uint8_t, kClSymbols> clLength{};
    std::array<std::uint16_t, kClSymbols> clCode{};
    ComputeCodeLengths(clCounts.data(), kClSymbols, kMaxClLength, clLength.data());
    AssignCodes(clLength.data(), kClSymbols, clCode.data());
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

/// The second pass: the parse of the first, as its matches recorded, with the
/// same progress reports. The match finder would take the same decisions
/// from the same state, so it is not asked again.
template <class Sink>
void Replay(const std::uint8_t* data, std::int32_t n, const std::vector<std::uint32_t>& matches, Sink& sink)
{
    TProgress progress(n, 50);
    std::int32_t p = 0;
    for (std::size_t k = 0; k < matches.size(); ++k) {
        const std::uint32_t m = matches[k];
        std::uint32_t literals = m >> 29;
        if (literals == 7)
            literals = matches[++k];
        for (const std::int32_t at = p + std::int32_t(literals); p < at; ++p) {
            progress.At(p);
            sink.Literal(data[p]);
        }
        progress.At(p);
        const int length = int((m >> 19) & 1023) + 2;
        sink.Match(data + p, length, std::int32_t(m & 0x7FFFF) + 1);
        p += length;
    }
    for (; p < n; ++p) {
        if (p + 1 < n)
            progress.At(p);
        sink.Literal(data[p]);
    }
}

void Compress(const std::uint8_t* src, std::int32_t srcSize, TBitWriter& out)
{
    const std::uint8_t* data = src;
    std::int32_t n = srcSize;
    std::vector<std::uint8_t> runs;
    if (srcSize >= 8192) {
        runs = RunEncode(src, srcSize);
        if (!runs.empty()) {
            data = runs.data();
            n = std::int32_t(runs.size());
        }
    }
    out.Put(runs.empty() ? 0 : 1, 1);

    Finder->Reset(ParamMaxChain, ParamChainStep);
    TCounter counter(data);
    // Room for a match every 6 bytes: growing would copy them all, while
    // room never used costs no memory.
    counter.matches.reserve(std::size_t(n) / 6);
    Parse(data, n, counter);
    counter.lit[kEndSymbol] = 1;

    TEncoder encoder{out};
    ComputeCodeLengths(counter.lit.data(), kLitSymbols, kMaxCodeLength, encoder.litLength.data());
    ComputeCodeLengths(counter.dist.data(), kDistCodes, kMaxCodeLength, encoder.distLength.data());
    AssignCodes(encoder.litLength.data(), kLitSymbols, encoder.litCode.data());
    AssignCodes(encoder.distLength.data(), kDistCodes, encoder.distCode.data());
    WriteHeader(out, encoder);

    Replay(data, n, counter.matches, encoder);
    encoder.Literal(kEndSymbol);
    out.Finish();
}

// ---------------------------------------------------------------------------
// Decompression

/// Lookup table of one canonical code: a first level on the next `rootBits`
/// bits, and second-level tables for the prefixes of longer codes. An entry
/// holds the symbol (or the offset of its second-level table), the code
/// length (or the second level's width) and two flags.
class TDecodeTable {
public:
    static constexpr std::uint32_t kSubTable = 1u << 20;
    static constexpr std::uint32_t kInvalid = 1u << 21;

    /// Builds the table; false when the lengths form no complete prefix code
    /// (a single symbol of length 1 is the one allowed exception). An
    /// alphabet without lengths gives a table on which every code is invalid.
    bool Build(const std::uint8_t* lengths, int count, int maxAllowed)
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
        if (used == 0) {
            root_ = 1;
            entries_.assign(2, kInvalid);
            return true;
        }
        const bool single = used == 1 && maxLength == 1;
        if (!single && kraft != (1u << kMaxCodeLength))
            return false;
        AssignCodes(lengths, count, codes.data());

        root_ = std::min(maxLength, 10);
        const int subBits = maxLength - root_;
        entries_.assign(std::size_t(1) << root_, kInvalid);
        std::vector<std::uint32_t> subOffset(std::size_t(1) << root_, 0);
        for (int s = 0; s < count; ++s) {
            const int length = lengths[s];
            if (length == 0)
                continue;
            const std::uint32_t code = codes[s];
            if (length <= root_) {
                const std::uint32_t first = code << (root_ - length);
                const std::uint32_t last = (code + 1) << (root_ - length);
                for (std::uint32_t i = first; i < last; ++i)
                    entries_[i] = std::uint32_t(s) | (std::uint32_t(length) << 16);
                continue;
            }
            const std::uint32_t prefix = code >> (length - root_);
            if (subOffset[prefix] == 0) {
                subOffset[prefix] = std::uint32_t(entries_.size());
                entries_[prefix] = subOffset[prefix] | (std::uint32_t(subBits) << 16) | kSubTable;
                entries_.resize(entries_.size() + (std::size_t(1) << subBits), kInvalid);
            }
            const std::uint32_t rest = code & ((1u << (length - root_)) - 1);
            const std::uint32_t first = subOffset[prefix] + (rest << (maxLength - length));
            const std::uint32_t last = first + (1u << (maxLength - length));
            for (std::uint32_t i = first; i < last; ++i)
                entries_[i] = std::uint32_t(s) | (std::uint32_t(length) << 16);
        }
        return true;
    }

    /// The entry for the code at the top of `bits` (64 bits, next bit first).
    std::uint32_t Lookup(std::uint64_t bits) const
    {
        std::uint32_t e = entries_[std::size_t(bits >> (64 - root_))];
        if (e & kSubTable) {
            const int subBits = int(e >> 16) & 15;
            e = entries_[(e & 0xFFFF) + std::size_t((bits << root_) >> (64 - subBits))];
        }
        return e;
    }

private:
    int root_ = 1;
    std::vector<std::uint32_t> entries_;
};

/// Reads the stream's bits, next bit at the top of a 64-bit buffer. Zero bits
/// stand in past the end of the input; consuming any of them is an error.
class TBitReader {
public:
    TBitReader(const std::uint8_t* src, std::size_t size) : src_(src), size_(size & ~std::size_t(1)) {}

    void Refill()
    {
        if (count_ > 32)
            return;
        std::uint32_t value;
        if (pos_ + 4 <= size_) {
            value = (std::uint32_t(src_[pos_ + 1]) << 24) | (std::uint32_t(src_[pos_]) << 16) |
                    (std::uint32_t(src_[pos_ + 3]) << 8) | src_[pos_ + 2];
            pos_ += 4;
        } else {
            value = 0;
            if (pos_ + 2 <= size_) {
                value = (std::uint32_t(src_[pos_ + 1]) << 24) | (std::uint32_t(src_[pos_]) << 16);
                pos_ += 2;
                phantom_ += 16;
            } else {
                phantom_ += 32;
            }
        }
        bits_ |= std::uint64_t(value) << (32 - count_);
        count_ += 32;
    }

    std::uint64_t Peek() const { return bits_; }

    void Skip(int n)
    {
        bits_ <<= n;
        count_ -= n;
    }

    std::uint32_t Take(int n)
    {
        if (n == 0)
            return 0;
        const auto value = std::uint32_t(bits_ >> (64 - n));
        Skip(n);
        return value;
    }

    /// Fails with code 8 once a bit past the input has been consumed.
    void Check() const
    {
        if (count_ < phantom_)
            Fail(kErrTruncated);
    }

    std::uint32_t Decode(const TDecodeTable& table)
    {
        const std::uint32_t e = table.Lookup(bits_);
        if (e & TDecodeTable::kInvalid)
            Fail(kErrOther);
        Skip(int(e >> 16) & 15);
        return e & 0xFFFF;
    }

private:
    const std::uint8_t* src_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint64_t bits_ = 0;
    int count_ = 0;
    int phantom_ = 0;
};

/// Reads one list of code lengths; a 16 needs a previous length of the same
/// list and no run may reach past the list's end.
void ReadLengthList(TBitReader& in, const TDecodeTable& clTable, std::uint8_t* lengths, int count)
{
    int previous = -1;
    int i = 0;
    while (i < count) {
        in.Refill();
        const std::uint32_t symbol = in.Decode(clTable);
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
        in.Check();
        if (run > count - i)
            Fail(kErrHeader);
        std::fill(lengths + i, lengths + i + run, std::uint8_t(value));
        i += run;
        previous = value;
    }
}

/// Decodes the data symbols into out[0..size); the number of bytes written.
std::size_t DecodeData(TBitReader& in, const TDecodeTable& litTable, const TDecodeTable& distTable, std::uint8_t* out,
                       std::size_t size)
{
    std::uint8_t* const start = out;
    std::uint8_t* const end = out + size;
    while (out < end) {
        in.Refill();
        const std::uint32_t symbol = in.Decode(litTable);
        if (symbol < 256) {
            in.Check();
            *out++ = std::uint8_t(symbol);
            continue;
        }
        if (symbol == kEndSymbol) {
            in.Check();
            break;
        }
        const auto& lengthRange = kLengthCodes[symbol - 257];
        std::size_t length = lengthRange.base + in.Take(lengthRange.extra);
        in.Refill();
        const std::uint32_t code = in.Decode(distTable);
        const auto& distanceRange = kDistanceCodes[code];
        const std::size_t distance = distanceRange.base + in.Take(distanceRange.extra);
        in.Check();
        if (distance > std::size_t(out - start))
            Fail(kErrSize);
        length = std::min(length, std::size_t(end - out));
        const std::uint8_t* from = out - distance;
        if (distance >= 8 && std::size_t(end - out) >= length + 8) {
            for (std::size_t k = 0; k < length; k += 8)
                std::memcpy(out + k, from + k, 8);
            out += length;
        } else if (distance == 1) {
            std::memset(out, *from, length);
            out += length;
        } else {
            for (std::size_t k = 0; k < length; ++k)
                out[k] = from[k];
            out += length;
        }
    }
    return std::size_t(out - start);
}

void Decompress(const std::uint8_t* src, std::int32_t srcSize, std::uint8_t* dst, std::int32_t dstSize)
{
    TBitReader in(src, std::size_t(srcSize));
    in.Refill();
    const bool runs = in.Take(1) != 0;
    const int litCount = int(in.Take(6)) + 257;
    const int distCount = int(in.Take(6));
    const int clCount = int(in.Take(4)) + 4;
    in.Check();
    if (distCount > kDistCodes)
        Fail(kErrHeader);

    std::array<std::uint8_t, kClSymbols> clLength{};
    for (int i = 0; i < clCount; ++i) {
        in.Refill();
        clLength[kClOrder[i]] = std::uint8_t(in.Take(3));
    }
    in.Check();
    TDecodeTable clTable;
    if (!clTable.Build(clLength.data(), kClSymbols, kMaxClLength))
        Fail(kErrHeader);

    std::array<std::uint8_t, 320> litLength{};
    std::array<std::uint8_t, kDistCodes> distLength{};
    ReadLengthList(in, clTable, litLength.data(), litCount);
    ReadLengthList(in, clTable, distLength.data(), distCount);

    TDecodeTable litTable;
    TDecodeTable distTable;
    if (!litTable.Build(litLength.data(), kLitSymbols, kMaxCodeLength) ||
        !distTable.Build(distLength.data(), kDistCodes, kMaxCodeLength))
        Fail(kErrHeader);

    const auto size = std::size_t(dstSize);
    if (!runs) {
        if (DecodeData(in, litTable, distTable, dst, size) != size)
            Fail(kErrSize);
        return;
    }
    std::vector<std::uint8_t> intermediate(size);
    const std::size_t produced = DecodeData(in, litTable, distTable, intermediate.data(), size);
    if (!RunDecode(intermediate.data(), produced, dst, size))
        Fail(kErrSize);
}

} // namespace

bool CmlInit(const TCmlParams* Params)
{
    return Guarded([&] {
        if (Params == nullptr)
            Fail(kErrArgument);
        const TCmlParams& p = *Params;
        if (p.Flags & ~std::uint32_t(CML_MEMORY | CML_MAXCHAIN | CML_CHAINSTEP | CML_PROGRESS))
            Fail(kErrFlags);
        const std::uint64_t memoryKB = (p.Flags & CML_MEMORY) ? p.MemoryKB : 0;
        std::uint32_t maxChain = (p.Flags & CML_MAXCHAIN) ? p.MaxChain : 65408;
        const std::uint32_t chainStep = (p.Flags & CML_CHAINSTEP) ? p.ChainStep : 128;
        if (memoryKB >= 1 && memoryKB <= 1023)
            Fail(kErrRange);
        if (maxChain < 2 || maxChain > 65536)
            Fail(kErrRange);
        if (chainStep == 0 || chainStep > maxChain)
            Fail(kErrRange);
        maxChain = std::min(maxChain, 65536 - chainStep);

        if (Finder && (memoryKB != ParamMemoryKB || chainStep != ParamChainStep))
            Finder.reset();
        try {
            BuildMaps();
            if (!Finder) {
                const std::uint64_t total = PhysicalMemory();
                const std::uint64_t budget = memoryKB > 0 ? memoryKB * 1024 : total - total / 4;
                Finder = std::make_unique<TMatchFinder>(budget, chainStep);
            }
        } catch (const std::bad_alloc&) {
            DistanceMap = {};
            Fail(kErrMemory);
        }
        ParamMemoryKB = memoryKB;
        ParamMaxChain = maxChain;
        ParamChainStep = chainStep;
        ParamOnProgress = (p.Flags & CML_PROGRESS) ? p.OnProgress : nullptr;
        return Finder != nullptr;
    });
}

void CmlDone()
{
    Finder.reset();
    DistanceMap = {};
}

bool CmlCompress(const std::uint8_t* Src, std::int32_t SrcSize, std::unique_ptr<std::uint8_t[]>& Dst,
                 std::int32_t& DstSize)
{
    return Guarded([&] {
        if (!Finder || DistanceMap.empty())
            Fail(kErrNoInit);
        if (Src == nullptr || SrcSize <= 0 || Dst != nullptr)
            Fail(kErrArgument);
        DstSize = 0;
        TBitWriter out;
        Compress(Src, SrcSize, out);
        std::unique_ptr<std::uint8_t[]> result(new std::uint8_t[out.size()]);
        std::memcpy(result.get(), out.data(), out.size());
        Dst = std::move(result);
        DstSize = std::int32_t(out.size());
        return true;
    });
}

bool CmlDecompress(const std::uint8_t* Src, std::int32_t SrcSize, std::uint8_t* Dst, std::int32_t DstSize)
{
    return Guarded([&] {
        if (Src == nullptr || SrcSize <= 0 || Dst == nullptr || DstSize <= 0)
            Fail(kErrArgument);
        Decompress(Src, SrcSize, Dst, DstSize);
        return true;
    });
}

std::int32_t CmlLastError()
{
    return LastError;
}

} // namespace nerrik

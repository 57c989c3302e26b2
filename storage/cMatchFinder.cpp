#include "storage/cMatchFinder.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define NERRIK_CML_WIDE_WALK 1
#include <immintrin.h>
#endif

namespace nerrik::cml {

namespace {

bool WideAllowed = true;

int CommonLength(const std::uint8_t* a, const std::uint8_t* b, int limit)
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

#ifdef NERRIK_CML_WIDE_WALK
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
#endif
};

} // namespace

bool WideWalkAvailable()
{
#ifdef NERRIK_CML_WIDE_WALK
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

void AllowWideWalk(bool allowed)
{
    WideAllowed = allowed;
}

TMatchFinder::TMatchFinder(std::uint64_t budget, std::uint32_t chainStep)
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

TMatchFinder::~TMatchFinder()
{
    for (int b = 0; b < kBuckets; ++b)
        if (allocated_[b] > initialCapacity_)
            std::free(rings_[b]);
    std::free(slab_);
}

void TMatchFinder::Reset(std::uint32_t maxChain, std::uint32_t chainStep)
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
    wide_ = WideAllowed && WideWalkAvailable();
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

void TMatchFinder::Search(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength,
                          std::int32_t& bestPos, int beat) const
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

/// Rings small enough are walked directly, each entry first judged by the
/// copy of its position's first 8 bytes kept beside the ring, so that the
/// input is read only for candidates that may beat the best length.
void TMatchFinder::PrepareScan(std::uint32_t maxChain, std::uint32_t chainStep)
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

void TMatchFinder::ScanSearch(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength,
                              std::int32_t& bestPos, int beat) const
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
#ifdef NERRIK_CML_WIDE_WALK
        if (wide_)
            return scan.WalkWide(from, to);
#endif
        return scan.Walk(from, to);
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
void TMatchFinder::RingSearch(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength,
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

void TMatchFinder::Clear()
{
    newest_.fill(0);
    wrapped_.fill(false);
    for (auto& heads : heads_)
        std::fill(heads.begin(), heads.end(), -1);
    std::fill(head3_.begin(), head3_.end(), -1);
}

} // namespace nerrik::cml

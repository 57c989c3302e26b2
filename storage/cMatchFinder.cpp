#include "storage/cMatchFinder.h"

#include <sched.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <exception>
#include <new>
#include <thread>
#include <cstdio>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define NERRIK_CML_WIDE_WALK 1
#include <immintrin.h>
#endif

namespace nerrik::cml {

namespace {

bool WideAllowed = true;
unsigned ThreadCount = 0;

// The processors this process may run on.
unsigned Processors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}


int CommonLength(const std::uint8_t* a, const std::uint8_t* b, int from, int limit)
{
    int i = from;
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
            length = CommonLength(here, data + q, 0, limit);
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

void UseThreads(unsigned count)
{
    ThreadCount = count;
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
    Clear();
}

void TMatchFinder::Search(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength,
                          std::int32_t& bestPos, int beat) const
{
    if (scanSlots_ == 0) {
        const std::uint32_t match = matches_[std::size_t(p)];
        bestLength = int(match >> 19) + 1;
        bestPos = match == 0 ? -1 : p - std::int32_t(match & 0x7FFFF);
        return;
    }
    bestLength = 1;
    bestPos = -1;
    const int limit = int(std::min<std::int32_t>(kMaxMatch, n - p));
    if (limit < 8)
        RingSearch(data, n, p, bestLength, bestPos);
    else
        ScanSearch(data, n, p, bestLength, bestPos, beat);
}

/// The trees of one thread: a root per pair of first bytes, and the smaller
/// and the larger child of each position, by position modulo the slots.
struct TMatchFinder::TTrees {
    std::vector<std::int32_t> roots;
    std::vector<std::array<std::int32_t, 2>> sons;
    std::uint32_t mask = 0;
    std::uint64_t grown = 0; // ring memory added
};

void TMatchFinder::Prepare(const std::uint8_t* data, std::int32_t n, std::uint32_t maxChain, std::uint32_t chainStep)
{
    if (scanSlots_ != 0)
        return;
    matches_.assign(std::size_t(n), 0);
    // Rings grow only once full, so a pass adds at most a step per ring and
    // an entry per position. Within that the budget cannot decide a growth,
    // and each ring grows as its own positions alone decide: rings, and the
    // trees beside them, may then be filled apart, a set of them per thread.
    const bool budgetFree = inUse_ + 4 * (std::uint64_t(n) + std::uint64_t(kBuckets) * chainStep) < budget_;
    unsigned threads = 1;
    if (budgetFree && n >= kThreadedSize)
        threads = ThreadCount != 0 ? std::min(ThreadCount, 64u) : std::clamp(Processors(), 1u, 4u);
    std::vector<std::uint8_t> owners(kBuckets, 0);
    if (threads > 1) {
        // Buckets by their number of positions, largest first, each to the
        // thread with the fewest so far.
        std::vector<std::uint32_t> counts(kBuckets, 0);
        for (std::int32_t p = 0; p + 1 < n; ++p)
            ++counts[std::size_t(Hash(data + p))];
        std::vector<int> order(kBuckets);
        for (int b = 0; b < kBuckets; ++b)
            order[std::size_t(b)] = b;
        std::sort(order.begin(), order.end(),
                  [&](int x, int y) { return counts[std::size_t(x)] > counts[std::size_t(y)]; });
        std::vector<std::uint64_t> load(threads, 0);
        for (const int b : order) {
            const auto least = std::size_t(std::min_element(load.begin(), load.end()) - load.begin());
            owners[std::size_t(b)] = std::uint8_t(least);
            load[least] += counts[std::size_t(b)];
        }
    }
    std::vector<TTrees> trees(threads);
    std::vector<std::exception_ptr> failures(threads);
    const auto fill = [&](unsigned t) {
        try {
            FillTrees(trees[t], data, n, maxChain, chainStep, owners.data(), std::uint8_t(t), budgetFree);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back(fill, t);
    fill(0);
    for (auto& helper : helpers)
        helper.join();
    for (unsigned t = 0; t < threads; ++t) {
        if (failures[t])
            std::rethrow_exception(failures[t]);
        if (budgetFree)
            inUse_ += trees[t].grown;
    }
}

void TMatchFinder::FillTrees(TTrees& trees, const std::uint8_t* data, std::int32_t n, std::uint32_t maxChain,
                             std::uint32_t chainStep, const std::uint8_t* owners, std::uint8_t self, bool budgetFree)
{
    trees.roots.assign(65536, -1);
    trees.sons.resize(std::min<std::uint32_t>(kTreeSlots, std::bit_ceil(std::uint32_t(std::max(n, 1)))));
    trees.mask = std::uint32_t(trees.sons.size()) - 1;
    std::uint64_t& inUse = budgetFree ? trees.grown : inUse_;
    for (std::int32_t p = 0; p + 1 < n; ++p) {
        const int b = Hash(data + p);
        if (owners[b] != self)
            continue;
        matches_[std::size_t(p)] = TreeInsert(trees, data, n, p, b);
        RingInsert(b, p, maxChain, chainStep, inUse, budgetFree);
    }
}

/// Enters p into the tree of its first two bytes and gives what a walk over
/// p's ring would find, in the form of matches_.
///
/// Each tree orders its positions by the text that follows them, cut at the
/// longest match length (or at the end of the data, a shorter text coming
/// first), and keeps newer positions above older ones: p enters as the root
/// and the path from the old root is split into its two subtrees. Positions
/// whose texts share the first L bytes with p's lie side by side in that
/// order, so the newest of them lies on the path; the path thus meets the
/// newest of the longest matches. Positions below the ring's reach, the
/// oldest, lie at the bottom and are cut off as the path meets them; one
/// whose cut text equals p's is older than p and never wins again, so p takes
/// its place.
std::uint32_t TMatchFinder::TreeInsert(TTrees& trees, const std::uint8_t* data, std::int32_t n, std::int32_t p,
                                       int b) const
{
    // The ring's candidates: its positions from the oldest one on, within the window.
    std::int32_t lower = p;
    const std::int32_t* ring = rings_[b];
    const std::uint32_t newest = newest_[b];
    if (wrapped_[b])
        lower = ring[newest + 1 == capacity_[b] ? 0 : newest + 1];
    else if (newest != 0)
        lower = ring[1];
    lower = std::max(lower, p - kWindow);

    const std::uint8_t* here = data + p;
    const int limit = int(std::min<std::int32_t>(kMaxMatch, n - p));
    std::int32_t& root = trees.roots[(std::uint32_t(here[0]) << 8) | here[1]];
    std::int32_t cur = root;
    root = p;
    std::array<std::int32_t, 2>& own = trees.sons[std::uint32_t(p) & trees.mask];
    std::int32_t* smallerSlot = &own[0];
    std::int32_t* largerSlot = &own[1];
    int smallerLength = 2; // bytes shared with every position left in the subtree
    int largerLength = 2;
    int best = 2;
    std::int32_t found = -1;
    for (;;) {
        if (cur < lower) {
            *smallerSlot = -1;
            *largerSlot = -1;
            break;
        }
        std::array<std::int32_t, 2>& sons = trees.sons[std::uint32_t(cur) & trees.mask];
        // The walk goes on to one of the two; fetching both while this
        // position is compared hides most of the wait for memory.
        for (const std::int32_t son : sons)
            if (son >= lower) {
                __builtin_prefetch(&trees.sons[std::uint32_t(son) & trees.mask]);
                __builtin_prefetch(data + son + std::min(smallerLength, largerLength));
            }
        const std::uint8_t* there = data + cur;
        const int length = CommonLength(here, there, std::min(smallerLength, largerLength), limit);
        if (length > best) {
            best = length;
            found = cur;
        }
        if (length == kMaxMatch) {
            *smallerSlot = sons[0];
            *largerSlot = sons[1];
            break;
        }
        if (length < limit && there[length] < here[length]) {
            *smallerSlot = cur;
            smallerSlot = &sons[1];
            cur = *smallerSlot;
            smallerLength = length;
        } else {
            *largerSlot = cur;
            largerSlot = &sons[0];
            cur = *largerSlot;
            largerLength = length;
        }
    }
    if (found < 0 && p > 0 && here[-1] == here[0] && here[0] == here[1]) {
        best = 2;
        found = p - 1;
    }
    return found < 0 ? 0 : (std::uint32_t(best - 1) << 19) | std::uint32_t(p - found);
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
        const int length = CommonLength(here, there, 0, limit);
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
}

} // namespace nerrik::cml

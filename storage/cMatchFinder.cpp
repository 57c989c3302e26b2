#include "storage/cMatchFinder.h"

#include <sched.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>
#include <thread>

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

TRings::TRings(std::uint64_t budgetBytes, std::uint32_t initial, std::int32_t* block)
    : budget(budgetBytes), initialCapacity(initial), slab(block)
{
    for (int b = 0; b < kBuckets; ++b)
        ring[b] = slab + std::size_t(b) * initialCapacity;
    capacity.fill(initialCapacity);
    allocated.fill(initialCapacity);
    newest.fill(0);
    wrapped.fill(false);
}

void TRings::Reserve(int b)
{
    if (capacity[b] <= allocated[b])
        return;
    const bool inSlab = allocated[b] == initialCapacity;
    auto* bigger = static_cast<std::int32_t*>(inSlab ? std::malloc(sizeof(std::int32_t) * capacity[b])
                                                     : std::realloc(ring[b], sizeof(std::int32_t) * capacity[b]));
    if (bigger == nullptr)
        Fail(kErrMemory);
    if (inSlab)
        std::memcpy(bigger, ring[b], sizeof(std::int32_t) * allocated[b]);
    ring[b] = bigger;
    allocated[b] = capacity[b];
}

void TRings::CutBack()
{
    for (int b = 0; b < kBuckets; ++b)
        if (allocated[b] > initialCapacity) {
            std::free(ring[b]);
            ring[b] = slab + std::size_t(b) * initialCapacity;
            allocated[b] = initialCapacity;
        }
    capacity.fill(initialCapacity);
}

void TRings::Free()
{
    for (int b = 0; b < kBuckets; ++b)
        if (allocated[b] > initialCapacity)
            std::free(ring[b]);
    std::free(slab);
}

namespace {

std::int32_t* NewSlab(std::uint32_t initialCapacity)
{
    auto* slab = static_cast<std::int32_t*>(std::malloc(sizeof(std::int32_t) * initialCapacity * TRings::kBuckets));
    if (slab == nullptr)
        throw std::bad_alloc();
    return slab;
}

std::uint32_t InitialCapacity(std::uint64_t budget, std::uint32_t chainStep)
{
    return std::uint32_t(std::min<std::uint64_t>(budget / 65536, chainStep));
}

// The thread of each bucket: by their number of positions, largest first,
// each to the thread with the fewest so far.
std::vector<std::uint8_t> Owners(const std::vector<std::uint32_t>& counts, unsigned threads)
{
    std::vector<std::uint8_t> owners(counts.size(), 0);
    if (threads < 2)
        return owners;
    std::vector<std::size_t> order(counts.size());
    for (std::size_t b = 0; b < order.size(); ++b)
        order[b] = b;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return counts[x] > counts[y]; });
    std::vector<std::uint64_t> load(threads, 0);
    for (const std::size_t b : order) {
        const auto least = std::size_t(std::min_element(load.begin(), load.end()) - load.begin());
        owners[b] = std::uint8_t(least);
        load[least] += counts[b];
    }
    return owners;
}

} // namespace

TMatchFinder::TMatchFinder(std::uint64_t budget, std::uint32_t chainStep)
    : rings_(budget, InitialCapacity(budget, chainStep), NewSlab(InitialCapacity(budget, chainStep)))
{
    inUse_ = std::uint64_t(rings_.initialCapacity) * 65536;
}

TMatchFinder::~TMatchFinder()
{
    Finish(true);
    rings_.Free();
}

void TMatchFinder::Reset(std::uint32_t maxChain, std::uint32_t chainStep)
{
    Finish(true);
    if (inUse_ > rings_.budget / 4) {
        rings_.CutBack();
        inUse_ = std::uint64_t(rings_.initialCapacity) * 65536;
    }
    PrepareScan(maxChain, chainStep);
    wide_ = WideAllowed && WideWalkAvailable();
    rings_.newest.fill(0);
    rings_.wrapped.fill(false);
}

void TMatchFinder::Search(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength,
                          std::int32_t& bestPos, int beat)
{
    if (scanSlots_ == 0) {
        const std::int32_t chunk = p >> kChunkBits;
        if (chunk != pass_.current) {
            // The parse has left the chunks before this one.
            pass_.current = chunk;
            pass_.consumed.store(chunk, std::memory_order_release);
            pass_.consumed.notify_all();
            if (chunk >= pass_.ready)
                pass_.ready = WaitForChunk(chunk);
        }
        const std::uint32_t match =
            pass_.matches[(std::size_t(chunk % kChunksAhead) << kChunkBits) | std::size_t(p & ((1 << kChunkBits) - 1))];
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

/// One thread of a pass: its copy of the rings, of which it fills the buckets
/// it owns, and its trees.
struct TMatchFinder::THelper {
    explicit THelper(const TRings& from) : rings(from) {}

    TRings rings;
    std::uint8_t self = 0;
    // The trees: a root per bucket and hash of the third and fourth bytes,
    // and the smaller and the larger child of each position, by position
    // modulo the slots.
    std::vector<std::int32_t> roots;
    std::vector<std::array<std::int32_t, 2>> sons;
    std::uint32_t mask = 0;
    int rootBits = 0;
    // The newest position of each three first bytes: per pair of first bytes
    // the block of 256 that holds them, made when the pair first comes.
    std::vector<std::int32_t> blockOf;
    std::vector<std::int32_t> newest3;
    std::uint64_t grown = 0;           // ring memory added
    std::atomic<std::int32_t> done{0}; // chunks written
    std::exception_ptr failure;
};

void TMatchFinder::Prepare(const std::uint8_t* data, std::int32_t n, std::uint32_t maxChain, std::uint32_t chainStep)
{
    if (scanSlots_ != 0)
        return;
    Finish(true);
    TPass& pass = pass_;
    pass.data = data;
    pass.n = n;
    pass.maxChain = maxChain;
    pass.chainStep = chainStep;
    pass.current = -1;
    pass.ready = 0;
    pass.consumed.store(0);
    pass.stop.store(false);
    pass.failed.store(false);
    // Rings grow only once full, so a pass adds at most a step per ring and
    // an entry per position. Within that the budget cannot decide a growth,
    // and each ring grows as its own positions alone decide: rings, and the
    // trees beside them, may then be filled apart, a set of them per thread.
    pass.budgetFree = inUse_ + 4 * (std::uint64_t(n) + std::uint64_t(kBuckets) * chainStep) < rings_.budget;
    pass.rootBits = std::clamp(int(std::bit_width(std::uint32_t(std::max(n, 1)))) - 17, 2, 6);

    std::vector<std::uint32_t> counts(kBuckets, 0);
    std::vector<std::uint8_t> pairs(65536, 0);
    for (std::int32_t p = 0; p + 1 < n; ++p) {
        ++counts[std::size_t(Hash(data + p))];
        pairs[(std::size_t(data[p]) << 8) | data[p + 1]] = 1;
    }
    // A ring's entries are read only once it wraps. Free of the budget, a
    // ring wraps when its positions fill it at the chain limit, which the
    // counts tell; otherwise every ring keeps its entries.
    pass.kept.assign(kBuckets, 1);
    std::uint64_t keptBytes = 0;
    if (pass.budgetFree)
        for (int b = 0; b < kBuckets; ++b) {
            std::uint64_t reach = rings_.capacity[b];
            if (reach < maxChain)
                reach += (maxChain - reach + chainStep - 1) / chainStep * chainStep;
            pass.kept[b] = counts[b] + 1 >= reach;
            if (pass.kept[b])
                keptBytes += 4 * reach;
        }

    const std::int32_t chunks = (std::max(n - 1, 0) + (1 << kChunkBits) - 1) >> kChunkBits;
    pass.matches.assign(
        chunks <= kChunksAhead ? std::size_t(std::max(n - 1, 0)) : std::size_t(kChunksAhead) << kChunkBits, 0);

    unsigned threads = 1;
    if (pass.budgetFree && ThreadCount != 0) {
        threads = std::min(ThreadCount, 64u);
    } else if (pass.budgetFree) {
        // As many threads as the processors allow and the finder's share of
        // memory holds: each has its trees and its copy of the rings, while
        // the chunks, the rings that keep entries and the blocks of newest
        // positions are there once.
        const std::uint64_t each =
            8 * std::uint64_t(std::min<std::uint32_t>(kTreeSlots, std::bit_ceil(std::uint32_t(std::max(n, 1))))) +
            4 * (std::uint64_t(kBuckets) << pass.rootBits) + 4 * 65536 + sizeof(TRings);
        const std::uint64_t shared =
            4 * pass.matches.size() + keptBytes + 1024 * std::uint64_t(std::count(pairs.begin(), pairs.end(), 1));
        const std::uint64_t share = kMemoryPerByte * std::uint64_t(n);
        const std::uint64_t fit = share > shared ? (share - shared) / each : 0;
        threads = unsigned(std::clamp<std::uint64_t>(fit, 1, std::clamp(Processors(), 1u, 4u)));
    }
    pass.owners = Owners(counts, threads);
    try {
        for (unsigned t = 0; t < threads; ++t) {
            helpers_.push_back(std::make_unique<THelper>(rings_));
            helpers_.back()->self = std::uint8_t(t);
        }
        for (auto& helper : helpers_)
            threads_.emplace_back([this, h = helper.get()] { Fill(*h); });
    } catch (...) {
        Finish(true);
        throw;
    }
}

void TMatchFinder::Finish(bool abandon)
{
    if (helpers_.empty())
        return;
    if (abandon)
        pass_.stop.store(true);
    pass_.consumed.store(std::numeric_limits<std::int32_t>::max() / 2, std::memory_order_release);
    pass_.consumed.notify_all();
    for (auto& thread : threads_)
        thread.join();
    threads_.clear();
    // Each bucket's ring as its owner left it; the others' copies of it, and
    // the rings of an owner never made, are unchanged.
    for (int b = 0; b < kBuckets; ++b) {
        const std::size_t owner = pass_.owners[std::size_t(b)];
        if (owner >= helpers_.size())
            continue;
        const TRings& from = helpers_[owner]->rings;
        rings_.ring[b] = from.ring[b];
        rings_.capacity[b] = from.capacity[b];
        rings_.allocated[b] = from.allocated[b];
        rings_.newest[b] = from.newest[b];
        rings_.wrapped[b] = from.wrapped[b];
    }
    std::exception_ptr failure;
    for (const auto& helper : helpers_) {
        if (pass_.budgetFree)
            inUse_ += helper->grown;
        if (helper->failure && !failure)
            failure = helper->failure;
    }
    helpers_.clear();
    pass_.matches = {};
    if (failure && !abandon)
        std::rethrow_exception(failure);
}

std::int32_t TMatchFinder::WaitForChunk(std::int32_t chunk)
{
    std::int32_t ready = std::numeric_limits<std::int32_t>::max();
    for (const auto& helper : helpers_) {
        std::int32_t done = helper->done.load(std::memory_order_acquire);
        while (done <= chunk) {
            helper->done.wait(done, std::memory_order_acquire);
            done = helper->done.load(std::memory_order_acquire);
        }
        ready = std::min(ready, done);
    }
    if (pass_.failed.load(std::memory_order_acquire)) {
        pass_.stop.store(true);
        Finish();
    }
    return ready;
}

void TMatchFinder::Fill(THelper& h)
{
    const TPass& pass = pass_;
    const std::uint8_t* data = pass.data;
    const std::int32_t n = pass.n;
    try {
        h.rootBits = pass.rootBits;
        h.roots.assign(std::size_t(kBuckets) << h.rootBits, -1);
        h.sons.resize(std::min<std::uint32_t>(kTreeSlots, std::bit_ceil(std::uint32_t(std::max(n, 1)))));
        h.mask = std::uint32_t(h.sons.size()) - 1;
        h.blockOf.assign(65536, -1);
        for (int b = 0; b < kBuckets; ++b)
            if (pass.owners[std::size_t(b)] == h.self && pass.kept[std::size_t(b)])
                h.rings.Reserve(b);
        std::uint64_t& inUse = pass.budgetFree ? h.grown : inUse_;
        const std::int32_t last = std::max(n - 1, 0); // positions with a following byte
        for (std::int32_t chunk = 0; chunk << kChunkBits < last; ++chunk) {
            for (;;) {
                const std::int32_t consumed = pass_.consumed.load(std::memory_order_acquire);
                if (chunk < consumed + kChunksAhead)
                    break;
                pass_.consumed.wait(consumed, std::memory_order_acquire);
            }
            if (pass_.stop.load(std::memory_order_relaxed))
                break;
            const std::int32_t from = chunk << kChunkBits;
            const std::int32_t to = std::min(last, from + (1 << kChunkBits));
            std::uint32_t* out = pass_.matches.data() + (std::size_t(chunk % kChunksAhead) << kChunkBits);
            for (std::int32_t p = from; p < to; ++p) {
                const int b = Hash(data + p);
                if (pass.owners[std::size_t(b)] != h.self)
                    continue;
                out[p - from] = Match(h, data, n, p, b);
                h.rings.Insert(b, p, pass.maxChain, pass.chainStep, inUse, pass.budgetFree,
                               pass.kept[std::size_t(b)] != 0);
            }
            h.done.store(chunk + 1, std::memory_order_release);
            h.done.notify_all();
        }
    } catch (...) {
        h.failure = std::current_exception();
        pass_.failed.store(true, std::memory_order_release);
        h.done.store(std::numeric_limits<std::int32_t>::max(), std::memory_order_release);
        h.done.notify_all();
    }
}

/// What a walk over p's ring would find, in the form of the chunks: a match
/// of four bytes or more from the trees, else the newest position that shares
/// three bytes, else the position before when it shares two.
std::uint32_t TMatchFinder::Match(THelper& h, const std::uint8_t* data, std::int32_t n, std::int32_t p, int b)
{
    // The ring's candidates: its positions from the oldest one on, within the window.
    std::int32_t lower = std::max(p - kWindow, 0);
    if (h.rings.wrapped[b])
        lower = std::max(lower, h.rings.Oldest(b));
    const std::uint8_t* here = data + p;
    const int limit = int(std::min<std::int32_t>(kMaxMatch, n - p));
    std::uint32_t match = 0;
    if (limit >= 3) {
        std::int32_t& block = h.blockOf[(std::size_t(here[0]) << 8) | here[1]];
        if (block < 0) {
            block = std::int32_t(h.newest3.size() / 256);
            h.newest3.resize(h.newest3.size() + 256, -1);
        }
        std::int32_t& newest = h.newest3[std::size_t(block) * 256 + here[2]];
        const std::int32_t three = newest;
        newest = p;
        if (limit >= 4)
            match = TreeInsert(h, data, n, p, b, lower);
        if (match == 0 && three >= lower)
            match = (std::uint32_t(2) << 19) | std::uint32_t(p - three);
    }
    if (match == 0 && p > 0 && here[-1] == here[0] && here[0] == here[1])
        match = (std::uint32_t(1) << 19) | 1;
    return match;
}

/// Enters p into its tree and gives the newest of the longest matches of
/// four bytes or more among the positions from lower on, or 0.
///
/// Each tree orders its positions by the text that follows them, cut at the
/// longest match length (or at the end of the data, a shorter text coming
/// first), and keeps newer positions above older ones: p enters as the root
/// and the path from the old root is split into its two subtrees. Positions
/// whose texts share the first L bytes with p's lie side by side in that
/// order, so the newest of them lies on the path; the path thus meets the
/// newest of the longest matches. A tree holds the positions of one bucket
/// whose third and fourth bytes have one hash, so every position that shares
/// four bytes with p is in p's tree. Positions below the ring's reach, the
/// oldest, lie at the bottom and are cut off as the path meets them; one
/// whose cut text equals p's is older than p and never wins again, so p takes
/// its place.
std::uint32_t TMatchFinder::TreeInsert(THelper& h, const std::uint8_t* data, std::int32_t n, std::int32_t p, int b,
                                       std::int32_t lower)
{
    const std::uint8_t* here = data + p;
    const int limit = int(std::min<std::int32_t>(kMaxMatch, n - p));
    const std::uint32_t next = (std::uint32_t(here[2]) | std::uint32_t(here[3]) << 8) * 0x9E3779B1u;
    std::int32_t& root = h.roots[(std::size_t(b) << h.rootBits) | (next >> (32 - h.rootBits))];
    std::int32_t cur = root;
    root = p;
    std::array<std::int32_t, 2>& own = h.sons[std::uint32_t(p) & h.mask];
    std::int32_t* smallerSlot = &own[0];
    std::int32_t* largerSlot = &own[1];
    int smallerLength = 0; // bytes shared with every position left in the subtree
    int largerLength = 0;
    int best = 3;
    std::int32_t found = -1;
    for (;;) {
        if (cur < lower) {
            *smallerSlot = -1;
            *largerSlot = -1;
            break;
        }
        std::array<std::int32_t, 2>& sons = h.sons[std::uint32_t(cur) & h.mask];
        // The walk goes on to one of the two; fetching both while this
        // position is compared hides most of the wait for memory.
        for (const std::int32_t son : sons)
            if (son >= lower) {
                __builtin_prefetch(&h.sons[std::uint32_t(son) & h.mask]);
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
    return found < 0 ? 0 : (std::uint32_t(best - 1) << 19) | std::uint32_t(p - found);
}

/// Rings small enough are walked directly, each entry first judged by the
/// copy of its position's first 8 bytes kept beside the ring, so that the
/// input is read only for candidates that may beat the best length.
void TMatchFinder::PrepareScan(std::uint32_t maxChain, std::uint32_t chainStep)
{
    std::uint32_t slots = 0;
    for (const std::uint32_t capacity : rings_.capacity) {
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
    // A pass of the trees only counted some rings' growth.
    for (int b = 0; b < kBuckets; ++b)
        rings_.Reserve(b);
    if (slots > prefixSlots_) {
        prefixes_.reset(new std::uint64_t[std::size_t(slots) * kBuckets]);
        prefixSlots_ = slots;
    }
    scanSlots_ = slots;
}

void TMatchFinder::InsertRun(const std::uint8_t* data, std::int32_t n, std::int32_t from, std::int32_t to,
                             std::uint32_t maxChain, std::uint32_t chainStep)
{
    const std::size_t slots = scanSlots_;
    std::uint64_t* const prefixes = prefixes_.get();
    for (std::int32_t p = from; p < to; ++p)
        InsertOne(data, n, p, maxChain, chainStep, slots, prefixes);
}

void TMatchFinder::ScanSearch(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength,
                              std::int32_t& bestPos, int beat) const
{
    const int b = Hash(data + p);
    TScan scan{data,
               data + p,
               rings_.ring[b],
               prefixes_.get() + std::size_t(b) * scanSlots_,
               p,
               int(std::min<std::int32_t>(kMaxMatch, n - p)),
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
    const std::int32_t newest = std::int32_t(rings_.newest[b]);
    if (scan.best < scan.limit) {
        if (!rings_.wrapped[b])
            walk(newest, 1);
        else if (walk(newest, 0))
            walk(std::int32_t(rings_.capacity[b]) - 1, newest + 1);
    }
    // An empty ring's entry 0 holds whatever its memory held before.
    const bool any = newest != 0 || rings_.wrapped[b];
    if (scan.found < 0 && beat < 2 && any && scan.ring[newest] == p - 1 && scan.here[-1] == scan.here[0] &&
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
    const std::int32_t* ring = rings_.ring[b];
    const std::uint32_t capacity = rings_.capacity[b];
    const int limit = int(std::min<std::int32_t>(kMaxMatch, n - p));
    const std::uint8_t* here = data + p;
    std::uint16_t head;
    std::memcpy(&head, here, 2);
    int best = 1;
    std::int32_t found = -1;
    std::uint32_t index = rings_.newest[b];
    const std::uint32_t entries = rings_.wrapped[b] ? capacity : index;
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

} // namespace nerrik::cml

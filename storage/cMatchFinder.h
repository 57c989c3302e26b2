#pragma once

// Inside the codec: the match finder, 16384 rings of input positions that
// give the longest earlier match for a position.

#include "storage/cFormat.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace nerrik::cml {

/// Whether this build on this machine can judge ring entries four at a time
/// (x86 with AVX2); elsewhere the walk takes them one by one.
bool WideWalkAvailable();

/// Lets finders judge entries four at a time where that is available (the
/// default) or holds them to the portable walk, from their next reset on.
/// Both walks find the same matches; tests compare them.
void AllowWideWalk(bool allowed);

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
    TMatchFinder(std::uint64_t budget, std::uint32_t chainStep);
    ~TMatchFinder();
    TMatchFinder(const TMatchFinder&) = delete;
    TMatchFinder& operator=(const TMatchFinder&) = delete;

    /// Empties every ring before a pass; rings cut back to their initial size
    /// once more than a quarter of the budget is in use.
    void Reset(std::uint32_t maxChain, std::uint32_t chainStep);

    static int Hash(const std::uint8_t* d) { return ((d[0] & 127) << 7) ^ d[1]; }

    // Here with its growth rather than beside the search: the parse inserts
    // every position, and a call the compiler cannot see into costs each one.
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
                int beat = 1) const;

private:
    static constexpr int kBuckets = 16384;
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

    void PrepareScan(std::uint32_t maxChain, std::uint32_t chainStep);
    // Inline, so that Search takes them in: it runs for nearly every position.
    inline void ScanSearch(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength,
                           std::int32_t& bestPos, int beat) const;
    inline void RingSearch(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength,
                           std::int32_t& bestPos) const;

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

    void Clear();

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
    bool wide_ = false; // entries judged four at a time
};

} // namespace nerrik::cml

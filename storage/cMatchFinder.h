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

/// Where rings are long, large texts have their matches found on this many
/// threads, or on one per processor (up to four) when 0, the default. Every
/// count finds the same matches; tests compare them.
void UseThreads(unsigned count);

/// 16384 rings of input positions, one per 14-bit hash of two bytes. Each ring
/// holds positions oldest to newest up to its newest index and grows by the
/// chain step while the chain limit and the memory budget allow.
///
/// Rings of the initial size lie side by side in one block, a ring that grows
/// moves to a block of its own. Until a ring wraps, its entry 0 stands empty;
/// a flag says so rather than a mark in the entry, so that a pass touches the
/// memory of the rings it uses and no other: a text uses a few hundred.
///
/// Small rings are walked entry by entry. Long ones are not: there a ring
/// only says how far back its candidates reach, and a binary tree per pair
/// of first bytes finds the longest of them (see TreeInsert).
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

    /// Before a pass over data: where the rings are long, finds the match of
    /// every position at once, on several threads when the text is large, and
    /// fills the rings as the insertions of the pass would; Insert then has
    /// nothing left to do.
    void Prepare(const std::uint8_t* data, std::int32_t n, std::uint32_t maxChain, std::uint32_t chainStep);

    /// Every position with a following byte is inserted, in order, once; a
    /// search at p comes before p's insertion.
    // Here with its growth rather than beside the search: the parse inserts
    // every position, and a call the compiler cannot see into costs each one.
    void Insert(const std::uint8_t* data, std::int32_t n, std::int32_t p, std::uint32_t maxChain,
                std::uint32_t chainStep)
    {
        if (scanSlots_ == 0)
            return;
        const int b = Hash(data + p);
        const std::uint32_t k = RingInsert(b, p, maxChain, chainStep, inUse_, false);
        std::uint64_t& prefix = prefixes_[std::size_t(b) * scanSlots_ + k];
        if (p + 8 <= n) {
            std::memcpy(&prefix, data + p, 8);
        } else {
            prefix = 0;
            std::memcpy(&prefix, data + p, std::size_t(n - p));
        }
    }

    /// Longest match for p among the ring's candidates, the newest on a tie;
    /// length 1 when none. A length-2 match counts only at distance 1.
    /// A caller that needs only a match longer than `beat` may pass it; then
    /// any shorter result stands for "none".
    void Search(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength, std::int32_t& bestPos,
                int beat = 1) const;

private:
    static constexpr int kBuckets = 16384;
    static constexpr std::uint32_t kScanSlots = 256;
    static constexpr std::uint32_t kTreeSlots = std::uint32_t(1) << 19; // more than the window
    static constexpr std::int32_t kThreadedSize = 1 << 18;              // smaller texts take one thread

    void PrepareScan(std::uint32_t maxChain, std::uint32_t chainStep);
    // Inline, so that Search takes them in: it runs for nearly every position.
    inline void ScanSearch(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength,
                           std::int32_t& bestPos, int beat) const;
    inline void RingSearch(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength,
                           std::int32_t& bestPos) const;
    struct TTrees;
    std::uint32_t TreeInsert(TTrees& trees, const std::uint8_t* data, std::int32_t n, std::int32_t p, int b) const;
    void FillTrees(TTrees& trees, const std::uint8_t* data, std::int32_t n, std::uint32_t maxChain,
                   std::uint32_t chainStep, const std::uint8_t* owners, std::uint8_t self, bool budgetFree);

    // The ring's index that p now occupies. Growth is counted in inUse; a
    // caller that knows the budget cannot run out this pass says so.
    std::uint32_t RingInsert(int b, std::int32_t p, std::uint32_t maxChain, std::uint32_t chainStep,
                             std::uint64_t& inUse, bool budgetFree)
    {
        std::uint32_t k = newest_[b] + 1;
        if (k == capacity_[b]) {
            if (capacity_[b] < maxChain && (budgetFree || inUse < budget_)) {
                Grow(b, chainStep, inUse);
            } else {
                k = 0;
                wrapped_[b] = true;
            }
        }
        rings_[b][k] = p;
        newest_[b] = k;
        return k;
    }

    void Grow(int b, std::uint32_t chainStep, std::uint64_t& inUse)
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
        inUse += 4 * std::uint64_t(chainStep);
    }

    void Clear();

    std::array<std::int32_t*, kBuckets> rings_;
    std::array<std::uint32_t, kBuckets> capacity_;  // capacity in force
    std::array<std::uint32_t, kBuckets> allocated_; // entries actually allocated
    std::array<std::uint32_t, kBuckets> newest_;
    std::array<bool, kBuckets> wrapped_; // entry 0 holds a position
    std::int32_t* slab_;                 // the rings of the initial size
    // Where the rings are long: the match of every position, found by
    // Prepare; distance in bits 0..18, length - 1 in bits 19..28.
    std::vector<std::uint32_t> matches_;
    std::unique_ptr<std::uint64_t[]> prefixes_; // beside the rings while they are walked directly
    std::uint32_t prefixSlots_ = 0;             // entries per ring in prefixes_
    std::uint32_t scanSlots_ = 0;               // the same while walking directly, else 0
    std::uint64_t budget_;
    std::uint64_t inUse_ = 0;
    std::uint32_t initialCapacity_;
    bool wide_ = false; // entries judged four at a time
};

} // namespace nerrik::cml

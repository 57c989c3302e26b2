#pragma once

// Inside the codec: the match finder, 16384 rings of input positions that
// give the longest earlier match for a position.

#include "storage/cFormat.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace nerrik::cml {

/// Whether this build on this machine can judge ring entries four at a time
/// (x86 with AVX2); elsewhere the walk takes them one by one.
bool WideWalkAvailable();

/// Lets finders judge entries four at a time where that is available (the
/// default) or holds them to the portable walk, from their next reset on.
/// Both walks find the same matches; tests compare them.
void AllowWideWalk(bool allowed);

/// Where rings are long, matches are found on this many threads beside the
/// parse, or when 0, the default, on one per processor (up to four) as far as
/// the memory they take stays within the finder's share. Every count finds
/// the same matches; tests compare them.
void UseThreads(unsigned count);

/// The bookkeeping of 16384 rings of input positions, one per 14-bit hash of
/// two bytes. Each ring holds positions oldest to newest up to its newest
/// index and grows by the chain step while the chain limit and the memory
/// budget allow.
///
/// Rings of the initial size lie side by side in one block, a ring that grows
/// moves to a block of its own. Until a ring wraps, its entry 0 stands empty;
/// a flag says so rather than a mark in the entry, so that a pass touches the
/// memory of the rings it uses and no other: a text uses a few hundred.
struct TRings {
    TRings(std::uint64_t budget, std::uint32_t initialCapacity, std::int32_t* slab);

    // The ring's index that p now occupies. Growth is counted in inUse; a
    // caller that knows the budget cannot run out this pass says so. A ring
    // whose entries nobody reads is only counted, its memory left as it is.
    std::uint32_t Insert(int b, std::int32_t p, std::uint32_t maxChain, std::uint32_t chainStep, std::uint64_t& inUse,
                         bool budgetFree, bool kept)
    {
        std::uint32_t k = newest[b] + 1;
        if (k == capacity[b]) {
            if (capacity[b] < maxChain && (budgetFree || inUse < budget)) {
                capacity[b] += chainStep;
                inUse += 4 * std::uint64_t(chainStep);
                if (kept)
                    Reserve(b);
            } else {
                k = 0;
                wrapped[b] = true;
            }
        }
        if (kept)
            ring[b][k] = p;
        newest[b] = k;
        return k;
    }

    /// Makes the memory of ring b as large as its capacity, keeping its entries.
    void Reserve(int b);
    /// Returns every grown ring's memory and sets the capacities back.
    void CutBack();
    void Free();

    /// The oldest position of a ring that has wrapped.
    std::int32_t Oldest(int b) const { return ring[b][newest[b] + 1 == capacity[b] ? 0 : newest[b] + 1]; }

    static constexpr int kBuckets = 16384;
    std::array<std::int32_t*, kBuckets> ring;
    std::array<std::uint32_t, kBuckets> capacity;  // capacity in force
    std::array<std::uint32_t, kBuckets> allocated; // entries actually allocated
    std::array<std::uint32_t, kBuckets> newest;
    std::array<bool, kBuckets> wrapped; // entry 0 holds a position
    std::uint64_t budget;
    std::uint32_t initialCapacity;
    std::int32_t* slab; // the rings of the initial size
};

/// Gives the longest earlier match for each position of a pass.
///
/// Small rings are walked entry by entry. Long ones are not: there a ring
/// only says how far back its candidates reach, and binary trees of the
/// positions find the longest of them (see TreeInsert), on threads of their
/// own that run ahead of the parse.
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

    /// Starts a pass over data: where the rings are long, the threads that
    /// find the matches and fill the rings as the insertions of the pass
    /// would; Insert then has nothing left to do. Finish ends the pass.
    void Prepare(const std::uint8_t* data, std::int32_t n, std::uint32_t maxChain, std::uint32_t chainStep);

    /// Waits for the threads of the pass to fill the rings to its end; an
    /// error of theirs is thrown here or by Search. With abandon, they stop
    /// where they are, and the rings keep what they did.
    void Finish(bool abandon = false);

    /// Every position with a following byte is inserted, in order, once; a
    /// search at p comes before p's insertion.
    // Here with its growth rather than beside the search: the parse inserts
    // every position, and a call the compiler cannot see into costs each one.
    void Insert(const std::uint8_t* data, std::int32_t n, std::int32_t p, std::uint32_t maxChain,
                std::uint32_t chainStep)
    {
        if (scanSlots_ != 0)
            InsertOne(data, n, p, maxChain, chainStep, scanSlots_, prefixes_.get());
    }
    /// The same for the positions from from up to to, those a match covers.
    // Out of line: with the parse around it, the loop would keep its values
    // on the stack.
    void Insert(const std::uint8_t* data, std::int32_t n, std::int32_t from, std::int32_t to, std::uint32_t maxChain,
                std::uint32_t chainStep)
    {
        if (scanSlots_ != 0)
            InsertRun(data, n, from, to, maxChain, chainStep);
    }

    /// Longest match for p among the ring's candidates, the newest on a tie;
    /// length 1 when none. A length-2 match counts only at distance 1.
    /// Searches come in the order of their positions. A caller that needs
    /// only a match longer than `beat` may pass it; then any shorter result
    /// stands for "none".
    void Search(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength, std::int32_t& bestPos,
                int beat = 1);

private:
    static constexpr int kBuckets = TRings::kBuckets;
    static constexpr std::uint32_t kScanSlots = 256;
    static constexpr std::uint32_t kTreeSlots = std::uint32_t(1) << 19; // more than the window
    // Matches travel to the parse in chunks of positions, a few of them ahead.
    static constexpr int kChunkBits = 15;
    static constexpr std::int32_t kChunksAhead = 8;
    // The threads together stay within this many bytes per byte of text.
    static constexpr std::uint64_t kMemoryPerByte = 9;

    void PrepareScan(std::uint32_t maxChain, std::uint32_t chainStep);
    void InsertOne(const std::uint8_t* data, std::int32_t n, std::int32_t p, std::uint32_t maxChain,
                   std::uint32_t chainStep, std::size_t slots, std::uint64_t* prefixes)
    {
        const int b = Hash(data + p);
        const std::uint32_t k = rings_.Insert(b, p, maxChain, chainStep, inUse_, false, true);
        std::uint64_t& prefix = prefixes[std::size_t(b) * slots + k];
        if (p + 8 <= n) {
            std::memcpy(&prefix, data + p, 8);
        } else {
            prefix = 0;
            std::memcpy(&prefix, data + p, std::size_t(n - p));
        }
    }
    void InsertRun(const std::uint8_t* data, std::int32_t n, std::int32_t from, std::int32_t to, std::uint32_t maxChain,
                   std::uint32_t chainStep);
    // Inline, so that Search takes them in: it runs for nearly every position.
    inline void ScanSearch(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength,
                           std::int32_t& bestPos, int beat) const;
    inline void RingSearch(const std::uint8_t* data, std::int32_t n, std::int32_t p, int& bestLength,
                           std::int32_t& bestPos) const;

    struct THelper;
    void Fill(THelper& helper);
    static std::uint32_t Match(THelper& helper, const std::uint8_t* data, std::int32_t n, std::int32_t p, int b);
    static std::uint32_t TreeInsert(THelper& helper, const std::uint8_t* data, std::int32_t n, std::int32_t p, int b,
                                    std::int32_t lower);
    // The chunks every thread has written, once chunk is among them.
    std::int32_t WaitForChunk(std::int32_t chunk);

    TRings rings_;
    std::unique_ptr<std::uint64_t[]> prefixes_; // beside the rings while they are walked directly
    std::uint32_t prefixSlots_ = 0;             // entries per ring in prefixes_
    std::uint32_t scanSlots_ = 0;               // the same while walking directly, else 0
    std::uint64_t inUse_ = 0;
    bool wide_ = false; // entries judged four at a time

    // The pass of the trees: its threads, each with the buckets it owns, and
    // the chunks of matches they hand to the parse (distance in bits 0..18,
    // length - 1 in bits 19..28, 0 for none).
    struct TPass {
        const std::uint8_t* data = nullptr;
        std::int32_t n = 0;
        std::uint32_t maxChain = 0;
        std::uint32_t chainStep = 0;
        bool budgetFree = false;
        int rootBits = 0;
        std::vector<std::uint8_t> owners; // per bucket
        std::vector<std::uint8_t> kept;   // per bucket: its entries are read
        std::vector<std::uint32_t> matches;
        std::atomic<std::int32_t> consumed{0}; // chunks before this one are read
        std::atomic<bool> stop{false};
        std::atomic<bool> failed{false};
        std::int32_t current = -1; // the chunk of the last search
        std::int32_t ready = 0;    // chunks every thread has written, as last seen
    };
    TPass pass_;
    std::vector<std::unique_ptr<THelper>> helpers_;
    std::vector<std::thread> threads_;
};

} // namespace nerrik::cml

// The codec's operations: the run pre-pass decision, the two passes of a
// compression and the decoding of a stream, over the match finder, the
// Huffman codes, the bit streams and the run form of their own units.

#include "storage/cMain.h"

#include "storage/cBitStream.h"
#include "storage/cFormat.h"
#include "storage/cHuffman.h"
#include "storage/cMatchFinder.h"
#include "storage/cRunForm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include <unistd.h>

namespace nerrik {

namespace cml {

namespace {

// Carries a failure's code from Fail to Guarded, which stores it as the last error. The text is
// formatted into the object itself, with at least two digits, so code 5 reads "CML error #05".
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

} // namespace

// Never returns, and callers count on that: the statements after a check take it as passed. It has
// to be called under Guarded, which keeps the exception from leaving the codec.
void Fail(std::int32_t code)
{
    throw ECMLError(code);
}

namespace {

// Each thread's own: decompressions may run on several threads at once.
thread_local std::int32_t LastError = 0;

// Runs one operation: the last error is 1 while it runs, 0 after success and
// the failure's code otherwise. Nothing escapes to the caller.
template <class Body> bool Guarded(Body&& body)
{
    // Set first, so a body that returns false without calling Fail still leaves an error code.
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
        // An exception thrown by the caller's OnProgress can end up here too.
        LastError = kErrOther;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Codec state: maps and match finder

std::array<std::uint16_t, kMaxMatch + 1> LengthMap; // length -> symbol 257..292
// Distance -> code 0..43: one entry per distance up to 256, then one per 128
// distances, every code from 257 on starting at a multiple of 128 plus 1. A
// table this small stays in the cache.
std::vector<std::uint8_t> DistanceMap;

// Distances up to 256 index the map directly. Above that, 257 to 384 share slot 257 + 2 = 259, and
// 385 begins slot 260. BuildMaps fills the map with the same formula, so the two must change
// together.
int DistanceCode(std::int32_t distance)
{
    return DistanceMap[distance <= 256 ? std::size_t(distance) : 257 + (std::size_t(distance - 1) >> 7)];
}

// Kept only so that a later CmlInit can tell whether the budget changed and the finder must be
// built anew.
std::uint64_t ParamMemoryKB = 0;
// 65536 less the default step of 128, the same limit CmlInit puts on a caller's value.
std::uint32_t ParamMaxChain = 65408;
std::uint32_t ParamChainStep = 128;
std::function<void(std::int32_t)> ParamOnProgress;

// Made by CmlInit and kept from one compression to the next. While it is null, CmlCompress refuses
// to work.
std::unique_ptr<TMatchFinder> Finder;

std::uint64_t PhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a value it cannot determine; 1 GiB is assumed then.
    if (pages <= 0 || pageSize <= 0)
        return std::uint64_t(1) << 30;
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

// Fills both maps from the code tables: a code covers the values from its base up to the next
// code's base, and the last code runs to kMaxMatch or kWindow inclusive. A repeated CmlInit writes
// the same values again.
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
        // Above 256 a slot is written up to 128 times, each time with the same code, because no
        // code starts in the middle of a slot.
        for (std::uint32_t distance = kDistanceCodes[c].base; distance < end; ++distance)
            DistanceMap[distance <= 256 ? distance : 257 + ((distance - 1) >> 7)] = std::uint8_t(c);
    }
}

// ---------------------------------------------------------------------------
// Compression

/// Reports progress once the position has moved more than 20480 bytes on;
/// each pass covers 50 percent.
class TProgress {
public:
    TProgress(std::int32_t n, std::int32_t base) : n_(n), base_(base), on_(bool(ParamOnProgress)) {}

    // With n = 100000, position 30000 is 15 percent in the first pass and 65 in the second. Data
    // of 20480 bytes or less gets no report. The product is taken in double, since p times 50
    // could overflow 32 bits.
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
            finder.Insert(data, n, p + 1, std::min(p + length, n - 1), maxChain, chainStep);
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
        // Literals are not recorded one by one; the gap since the last match gives their number.
        // Those after the last match are not recorded at all, and Replay runs on to the end of the
        // data for them.
        const auto literals = std::uint32_t(position - end);
        // Distance 100 and length 5 after 3 literals are stored as 99, 3 and 3 in the three
        // fields. Replay takes the word apart with the same widths.
        const std::uint32_t word = std::uint32_t(distance - 1) | (std::uint32_t(length - 2) << 19);
        if (literals < 7) {
            matches.push_back(word | (literals << 29));
        } else {
            // 7 is the mark for a second word, so exactly 7 literals need that word as well.
            matches.push_back(word | (7u << 29));
            matches.push_back(literals);
        }
        end = position + length;
    }
};

// The sink of the second pass. Its lengths and codes must be filled in before the first call, from
// counts that cover each symbol it may write.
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
        // Writing a match as literals is possible because each of its bytes has a literal code:
        // the first occurrence of a byte value cannot be copied from earlier data, so the first
        // pass counted it as a literal.
        const int matchCost = litLength[symbol] + distLength[code];
        // The match costs at least matchCost, so literals that take no more bits never make the
        // stream longer. Two literals of 8 bits win over a length code of 7 and a distance code of
        // 9.
        if (length == 2 && litLength[at[0]] + litLength[at[1]] <= matchCost) {
            Literal(at[0]);
            Literal(at[1]);
            return;
        }
        // Here the distance's extra bits count as well, and on a tie the match stays.
        if (length == 3 &&
            litLength[at[0]] + litLength[at[1]] + litLength[at[2]] < matchCost + kDistanceCodes[code].extra) {
            Literal(at[0]);
            Literal(at[1]);
            Literal(at[2]);
            return;
        }
        // Length code, its extra bits, distance code, its extra bits: DecodeData reads them in
        // this order.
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
        // The end is fixed before p moves. Afterwards p is the start of the match.
        for (const std::int32_t at = p + std::int32_t(literals); p < at; ++p) {
            progress.At(p);
            sink.Literal(data[p]);
        }
        progress.At(p);
        const int length = int((m >> 19) & 1023) + 2;
        sink.Match(data + p, length, std::int32_t(m & 0x7FFFF) + 1);
        p += length;
    }
    // The literals after the last match. Parse does not report at the last byte, so neither does
    // this loop.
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
    // Shorter data skips the run form. An empty result of RunEncode means the source is compressed
    // as it is; otherwise data points into runs, which therefore has to live until the second pass
    // is done.
    if (srcSize >= 8192) {
        runs = RunEncode(src, srcSize);
        if (!runs.empty()) {
            data = runs.data();
            n = std::int32_t(runs.size());
        }
    }
    // The stream's first bit tells Decompress whether to undo the run form.
    out.Put(runs.empty() ? 0 : 1, 1);

    Finder->Reset(ParamMaxChain, ParamChainStep);
    Finder->Prepare(data, n, ParamMaxChain, ParamChainStep);
    // The finder's threads stop with the pass however it ends.
    struct TEndPass {
        // On success this comes after the plain Finish below, so Finish has to bear a second call.
        // Being declared after runs, endPass is destroyed first, while the data is still there.
        ~TEndPass() { Finder->Finish(true); }
    } endPass;
    TCounter counter(data);
    // Room for a match every 6 bytes: growing would copy them all, while
    // room never used costs no memory.
    counter.matches.reserve(std::size_t(n) / 6);
    Parse(data, n, counter);
    Finder->Finish();
    // The parse never yields the end symbol, so it is counted by hand; with a count of 0 it would
    // get no code. Decoding relies on it to find where a run form ends, as the stream does not
    // give that size.
    counter.lit[kEndSymbol] = 1;

    TEncoder encoder{out};
    ComputeCodeLengths(counter.lit.data(), kLitSymbols, kMaxCodeLength, encoder.litLength.data());
    // Without matches all these lengths are 0, and the header then carries an empty distance list.
    ComputeCodeLengths(counter.dist.data(), kDistCodes, kMaxCodeLength, encoder.distLength.data());
    AssignCodes(encoder.litLength.data(), kLitSymbols, encoder.litCode.data());
    AssignCodes(encoder.distLength.data(), kDistCodes, encoder.distCode.data());
    // The header must come before the data, as the decoder needs its tables for the first symbol.
    WriteCodeLengths(out, encoder.litLength.data(), encoder.distLength.data());

    Replay(data, n, counter.matches, encoder);
    encoder.Literal(kEndSymbol);
    out.Finish();
}

// ---------------------------------------------------------------------------
// Decompression

// Decodes up to stop, a match reaching at most to end; more turns false at
// the end symbol.
[[gnu::always_inline]] inline void DecodePiece(TBitReader& in, const TDecodeTable::TView litTable,
                                               const TDecodeTable::TView distTable, const std::uint8_t* const start,
                                               std::uint8_t*& out, std::uint8_t* const stop, std::uint8_t* const end,
                                               bool& more)
{
    while (out < stop) {
        in.Refill();
        const std::uint32_t e = litTable.Lookup(in.Peek());
        if (e & TDecodeTable::kLiteral) {
            in.Skip(int(e & 15));
            in.Check();
            *out++ = std::uint8_t(e >> TDecodeTable::kValueShift);
            continue;
        }
        if (!(e & TDecodeTable::kRange)) {
            // The end symbol is the one that is neither a byte nor a length.
            if (e & TDecodeTable::kInvalid)
                Fail(kErrOther);
            in.Skip(int(e & 15));
            in.Check();
            more = false;
            return;
        }
        std::size_t length = TDecodeTable::TView::TakeRange(in, e);
        // A distance takes at most 30 bits, which the buffer mostly still holds.
        if (in.Count() < 30)
            in.Refill();
        const std::uint32_t d = distTable.Lookup(in.Peek());
        if (d & TDecodeTable::kInvalid)
            Fail(kErrOther);
        const std::size_t distance = TDecodeTable::TView::TakeRange(in, d);
        in.Check();
        if (distance > std::size_t(out - start))
            Fail(kErrSize);
        length = std::min(length, std::size_t(end - out));
        const std::uint8_t* from = out - distance;
        // Most matches are short and far: two wide steps, taken whole, copy them.
        if (distance >= 16 && std::size_t(end - out) >= length + 32) {
            std::memcpy(out, from, 16);
            std::memcpy(out + 16, from + 16, 16);
            for (std::size_t k = 32; k < length; k += 16)
                std::memcpy(out + k, from + k, 16);
            out += length;
        } else if (distance >= 8 && std::size_t(end - out) >= length + 8) {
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
}

// Written text is told in pieces of this size, so that a reader can follow
// the decoding closely at a cost of few wake-ups.
constexpr std::size_t kWrittenPiece = std::size_t(1) << 17;

/// Decodes the data symbols into out[0..size); the number of bytes written.
/// Written, when given, is told the bytes written so far after each piece.
// The reader and the tables come as values: the bytes written through out
// could otherwise be taken to change them, and be read again after each.
std::size_t DecodeData(TBitReader in, const TDecodeTable::TView litTable, const TDecodeTable::TView distTable,
                       std::uint8_t* out, std::size_t size, const TCmlWritten* written)
{
    std::uint8_t* const start = out;
    std::uint8_t* const end = out + size;
    bool more = true;
    while (more && out < end) {
        std::uint8_t* const stop = written ? out + std::min(kWrittenPiece, std::size_t(end - out)) : end;
        DecodePiece(in, litTable, distTable, start, out, stop, end, more);
        if (written)
            (*written)(std::int32_t(out - start));
    }
    return std::size_t(out - start);
}

void Decompress(const std::uint8_t* src, std::int32_t srcSize, std::uint8_t* dst, std::int32_t dstSize,
                const TCmlWritten* written)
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
    if (!litTable.Build(litLength.data(), kLitSymbols, kMaxCodeLength, {256, 257, kLengthCodes.data()}) ||
        !distTable.Build(distLength.data(), kDistCodes, kMaxCodeLength, {0, 0, kDistanceCodes.data()}))
        Fail(kErrHeader);

    const auto size = std::size_t(dstSize);
    if (!runs) {
        if (DecodeData(in, litTable.View(), distTable.View(), dst, size, written) != size)
            Fail(kErrSize);
        return;
    }
    std::vector<std::uint8_t> intermediate(size);
    const std::size_t produced = DecodeData(in, litTable.View(), distTable.View(), intermediate.data(), size, nullptr);
    if (!RunDecode(intermediate.data(), produced, dst, size))
        Fail(kErrSize);
    if (written)
        (*written)(dstSize);
}

} // namespace

} // namespace cml

using namespace cml;

// Checks everything before it changes anything, so refused parameters leave an earlier setup in
// force. The settings are stored last, once the maps and the finder are there.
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
        // 0 asks for the automatic budget; any other value must be at least 1024 KB.
        if (memoryKB >= 1 && memoryKB <= 1023)
            Fail(kErrRange);
        if (maxChain < 2 || maxChain > 65536)
            Fail(kErrRange);
        if (chainStep == 0 || chainStep > maxChain)
            Fail(kErrRange);
        // Keeps maxChain plus one step within 65536: 65536 with a step of 128 becomes 65408.
        maxChain = std::min(maxChain, 65536 - chainStep);

        // The budget and the step are fixed when a finder is made, so a change of either needs a
        // new one. A new maxChain does not, as Compress hands it over each time.
        if (Finder && (memoryKB != ParamMemoryKB || chainStep != ParamChainStep))
            Finder.reset();
        try {
            BuildMaps();
            if (!Finder) {
                const std::uint64_t total = PhysicalMemory();
                // Three quarters of the memory, without a multiplication: 16 GB give 12 GB.
                const std::uint64_t budget = memoryKB > 0 ? memoryKB * 1024 : total - total / 4;
                Finder = std::make_unique<TMatchFinder>(budget, chainStep);
            }
        } catch (const std::bad_alloc&) {
            // An empty map makes CmlCompress report that the codec is not initialised, even if an
            // earlier finder is still there.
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

// Must not run during a compression, which uses both objects. Decompression needs neither and goes
// on working; the last error is left alone.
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
        // Dst must be null on entry, so a result the caller still holds is not overwritten.
        if (Src == nullptr || SrcSize <= 0 || Dst != nullptr)
            Fail(kErrArgument);
        // Set before the work starts, so a failure from here on leaves size 0 and a null Dst.
        DstSize = 0;
        TBitWriter out;
        Compress(Src, SrcSize, out);
        std::unique_ptr<std::uint8_t[]> result(new std::uint8_t[out.size()]);
        std::memcpy(result.get(), out.data(), out.size());
        // Handed over only when complete, after the last step that can throw.
        Dst = std::move(result);
        DstSize = std::int32_t(out.size());
        return true;
    });
}

bool CmlDecompress(const std::uint8_t* Src, std::int32_t SrcSize, std::uint8_t* Dst, std::int32_t DstSize,
                   const TCmlWritten& Written)
{
    return Guarded([&] {
        if (Src == nullptr || SrcSize <= 0 || Dst == nullptr || DstSize <= 0)
            Fail(kErrArgument);
        Decompress(Src, SrcSize, Dst, DstSize, Written ? &Written : nullptr);
        return true;
    });
}

// Gives the result of the last guarded operation on the calling thread, or 0 if there was none.
std::int32_t CmlLastError()
{
    return LastError;
}

} // namespace nerrik
#include "cmlReference.h"

#include "base/uText.h"
#include "storage/cMain.h"
#include "storage/cMatchFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace nerrik;
using namespace nerrik::literals;
using namespace cmlref;

namespace {

Bytes ToBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Zeros without flags ask for the codec's defaults; with CML_CHAINSTEP set, a step of 0 is an
// error.
bool Init(std::uint32_t flags = 0, std::uint32_t memoryKB = 0, std::uint32_t maxChain = 0, std::uint32_t step = 0)
{
    TCmlParams params;
    params.Flags = flags;
    params.MemoryKB = memoryKB;
    params.MaxChain = maxChain;
    params.ChainStep = step;
    return CmlInit(&params);
}

Bytes Compress(const Bytes& input)
{
    std::unique_ptr<std::uint8_t[]> dst;
    std::int32_t size = -1;
    EXPECT_TRUE(CmlCompress(input.data(), std::int32_t(input.size()), dst, size)) << CmlLastError();
    // If the call fails without setting size, the -1 is clamped to 0 and the result is empty.
    return Bytes(dst.get(), dst.get() + std::max(size, 0));
}

/// A fresh CmlInit, compression and CmlDone, as the database does it.
Bytes CompressFresh(const Bytes& input, std::uint32_t maxChain = 65408)
{
    // The default chain of 65408 is 65536 less the default step of 128, the same cap the reference
    // finder puts on a chain at that step.
    EXPECT_TRUE(Init(CML_MAXCHAIN, 0, maxChain));
    Bytes out = Compress(input);
    CmlDone();
    return out;
}

bool Decompress(const Bytes& stream, std::size_t size, Bytes& out)
{
    // The fill with 0xCD makes bytes that the decoder leaves unwritten show up in a comparison.
    out.assign(size, 0xCD);
    return CmlDecompress(stream.data(), std::int32_t(stream.size()), out.data(), std::int32_t(size));
}

void ExpectRoundTrip(const Bytes& input, const Bytes& stream)
{
    // Streams are made of 16-bit words, so their size is even. The contents are compared inside
    // EXPECT_TRUE, which keeps a failure from printing whole buffers.
    EXPECT_EQ(stream.size() % 2, 0u);
    Bytes back;
    ASSERT_TRUE(Decompress(stream, input.size(), back)) << CmlLastError();
    EXPECT_TRUE(back == input);
}

/// Writes a stream by hand: bytes 0..254 have 8-bit codes, byte 255 a 9-bit
/// code, the end symbol a 9-bit code. With matches, the end symbol and the
/// length symbol 257 (length 2) take 10 bits instead and the distance code 0
/// (distance 1) is the one distance code, of length 1.
class HandStream {
public:
    // The codes follow from the lengths, longest first: byte 255 gets the nine-bit code 0, the end
    // symbol 1, and byte 0 then (1 + 1) >> 1 = 1 in eight bits, so byte b has code b + 1. With
    // matches, the ten-bit codes are 0 for the end and 1 for symbol 257, and byte 255 moves to
    // nine-bit code 1.
    explicit HandStream(bool run, bool matches = false) : matches_(matches)
    {
        Put(run ? 1 : 0, 1);
        Put(matches ? 1 : 0, 6); // HLIT
        Put(matches ? 1 : 0, 6); // HDIST
        if (!matches) {
            Put(8, 4); // 12 code-length lengths (order 0 16 18 2 3 4 5 17 6 7 8 9)
            for (int i = 0; i < 12; ++i)
                Put(i >= 10 ? 1 : 0, 3);
            for (int s = 0; s < 257; ++s) // symbol 8 has code 0, symbol 9 code 1
                Put(s >= 255 ? 1 : 0, 1);
            return;
        }
        Put(15, 4); // all 19; symbols 1, 8, 9, 10 get 2 bits: 00, 01, 10, 11
        for (int i = 0; i < 19; ++i)
            Put(i == 10 || i == 11 || i == 12 || i == 18 ? 2 : 0, 3);
        // The two-bit codes 1, 2 and 3 written here stand for lengths 8, 9 and 10; code 0 stands
        // for length 1 and serves the distance list below.
        for (int s = 0; s < 258; ++s)
            Put(s < 255 ? 1 : s == 255 ? 2 : 3, 2);
        Put(0, 2); // distance code 0: length 1
    }
    HandStream& Byte(std::uint8_t b)
    {
        if (b == 255)
            Put(matches_ ? 1 : 0, 9);
        else
            Put(b + 1u, 8);
        return *this;
    }
    /// A match of length 2 at distance 1.
    HandStream& Pair()
    {
        Put(1, 10);
        Put(0, 1);
        return *this;
    }
    HandStream& Raw(std::uint32_t value, int bits)
    {
        Put(value, bits);
        return *this;
    }
    Bytes End()
    {
        if (matches_)
            Put(0, 10);
        else
            Put(1, 9);
        // The last word is filled up with zero bits, and each word goes out low byte first.
        while (bits_.size() % 16 != 0)
            bits_.push_back(0);
        Bytes out;
        for (std::size_t w = 0; w < bits_.size(); w += 16) {
            std::uint32_t v = 0;
            for (int i = 0; i < 16; ++i)
                v = (v << 1) | std::uint32_t(bits_[w + i]);
            out.push_back(std::uint8_t(v));
            out.push_back(std::uint8_t(v >> 8));
        }
        return out;
    }

private:
    void Put(std::uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            bits_.push_back((value >> i) & 1);
    }
    bool matches_;
    std::vector<int> bits_;
};

// std::mt19937 yields the same numbers on every platform, so a seed names one fixed input. Bytes
// run from 0 to alphabet - 1.
Bytes RandomBytes(std::size_t n, unsigned seed, int alphabet = 256)
{
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out)
        b = std::uint8_t(rng() % unsigned(alphabet));
    return out;
}

Bytes SampleText(std::size_t n)
{
    static const char* words[] = {"[TESTS]\r\n", "TL0=",         "EFCDAB8967452301", ",2,800000000,754,",
                                  "4.3700",      ";1,3,2,5\r\n", "RESTRICTED=0\r\n", "Иванов Иван Иванович\r\n"};
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < n)
        s += words[rng() % 8];
    // Cuts the last word to give exactly n bytes, possibly in the middle of a UTF-8 letter; the
    // codec sees bytes only.
    s.resize(n);
    return ToBytes(s);
}

} // namespace

TEST(CmlFormat, WorkedExampleGivesTenBytes)
{
    const Bytes stream = CompressFresh(ToBytes("abc"));
    // The stream has 65 bits, filled up to five words: 17 of flag and counts, 12 for four
    // code-length lengths, 28 for the list and 8 for the data. a, b, c and the end symbol have the
    // codes 00, 01, 10 and 11; the other lengths are runs of 97, 138 and 18 zeros.
    EXPECT_EQ(stream, (Bytes{0x00, 0x00, 0x4E, 0x00, 0xFF, 0xB0, 0x0D, 0x87, 0x00, 0x80}));
    ExpectRoundTrip(ToBytes("abc"), stream);
}

TEST(CmlFormat, OneByteGivesFourteenBytesWithTwoCodes)
{
    const Bytes stream = CompressFresh(Bytes{0x41});
    EXPECT_EQ(stream.size(), 14u);
    const Header h = ReadHeader(stream);
    EXPECT_EQ(h.run, 0);
    // Besides the byte itself only the end symbol has a code, and without a match there are no
    // distance codes.
    EXPECT_EQ(UsedSymbols(h.lit), (std::vector<int>{0x41, 256}));
    EXPECT_EQ(h.hdist, 0);
    ExpectRoundTrip(Bytes{0x41}, stream);
}

TEST(CmlFormat, NoRepetitionHasNoDistanceCodes)
{
    Bytes all(256);
    // 37 is odd, so i * 37 + 11 takes each byte value exactly once and nothing can match.
    for (int i = 0; i < 256; ++i)
        all[i] = std::uint8_t(i * 37 + 11);
    const Bytes stream = CompressFresh(all);
    const Header h = ReadHeader(stream);
    EXPECT_EQ(h.hdist, 0);
    EXPECT_TRUE(h.dist.empty());
    EXPECT_EQ(h.hlit, 0);
    ExpectRoundTrip(all, stream);
}

TEST(CmlFormat, RunPrePassStartsAt8192Bytes)
{
    const Bytes big(8192, 'x');
    const Bytes stream = CompressFresh(big);
    EXPECT_EQ(ReadHeader(stream).run, 1);
    EXPECT_LE(stream.size(), 24u);
    ExpectRoundTrip(big, stream);

    // One byte under the limit stays plain, though a run of this length would shrink just as well.
    const Bytes small(8191, 'x');
    const Bytes plain = CompressFresh(small);
    EXPECT_EQ(ReadHeader(plain).run, 0);
    ExpectRoundTrip(small, plain);
}

TEST(CmlFormat, RunPrePassWritesEscapesAndLongRuns)
{
    // Byte 0 is the rarest (521 times), so it is the escape E.
    Bytes input(520, 0);
    input.insert(input.end(), 523, 1);
    for (int v = 2; v < 256; ++v)
        input.insert(input.end(), v == 'z' ? 140000 : 522, std::uint8_t(v));
    input.push_back(0);

    // The first 0 names the escape. A run is written as the escape, half its length in two bytes,
    // high byte first, and the value: 1, 4 is 260, and twice that is 520. The 523 ones give 261 *
    // 2 = 522 and one plain byte.
    Bytes expected{0, 0, 1, 4, 0, 0, 1, 5, 1, 1};
    for (int v = 2; v < 256; ++v) {
        // A run holds at most 2 * 65535 = 131070 bytes. Of 140000 that leaves 8930 = 2 * 4465, and
        // 4465 = 17 * 256 + 113.
        if (v == 'z')
            expected.insert(expected.end(), {0, 255, 255, 'z', 0, 17, 113, 'z'});
        else
            expected.insert(expected.end(), {0, 1, 5, std::uint8_t(v)});
    }
    // A lone byte equal to the escape is written as the escape and 0.
    expected.insert(expected.end(), {0, 0});

    const Bytes stream = CompressFresh(input);
    ASSERT_EQ(ReadHeader(stream).run, 1);
    ExpectRoundTrip(input, stream);

    // With the run flag cleared the stream expands to the run form itself.
    Bytes inner = stream;
    // The run flag is the first bit of the stream, the top bit of the first word, whose high byte
    // comes second.
    inner[1] &= 0x7F;
    Bytes runForm;
    ASSERT_TRUE(Decompress(inner, expected.size(), runForm)) << CmlLastError();
    EXPECT_TRUE(runForm == expected);
}

TEST(CmlFormat, RunPrePassOnlyWhenItSavesMoreThan4096Bytes)
{
    // The run form's length, counted run by run.
    const auto runFormLength = [](const Bytes& in) {
        std::array<std::size_t, 256> counts{};
        for (const auto b : in)
            ++counts[b];
        // All counts may be equal here; min_element then gives the lowest value.
        const auto escape = std::size_t(std::min_element(counts.begin(), counts.end()) - counts.begin());
        std::size_t length = 1;
        for (std::size_t i = 0; i < in.size();) {
            std::size_t run = 1;
            while (i + run < in.size() && run < 131070 && in[i + run] == in[i])
                ++run;
            // An odd run of 512 or more leaves its last byte to the next run, so 513 costs 4 + 1.
            // In shorter runs a byte costs one, or two if it is the escape.
            if (run >= 512)
                run &= ~std::size_t(1);
            length += run >= 512 ? 4 : run * (in[i] == escape ? 2 : 1);
            i += run;
        }
        return length;
    };
    // Every byte value k times in cycles of 256, so that 0 is the escape and
    // each cycle more saves one byte less; after the first cycles, runs of
    // about 512 bytes, which start and end across the blocks of 256.
    const auto input = [](std::size_t k) {
        const std::size_t runs[] = {511, 512, 513, 600, 1001, 700, 1024};
        Bytes out;
        for (std::size_t c = 0; c < k; ++c) {
            for (int v = 0; v < 256; ++v)
                out.push_back(std::uint8_t(v));
            if (c < std::size(runs))
                out.insert(out.end(), runs[c], std::uint8_t(c % 2 == 0 ? 'x' : 'y'));
        }
        return out;
    };
    int used = 0;
    int plain = 0;
    // The six runs of 512 and more save 508 + 508 + 596 + 996 + 696 + 1020 = 4324 bytes; the run
    // of 511 saves none. Against that stand one byte to name the escape and one for each of the k
    // zeros, so the run form pays while 4324 - 1 - k > 4096, that is up to k = 226.
    for (std::size_t k = 220; k < 235; ++k) {
        SCOPED_TRACE("k = " + std::to_string(k));
        const Bytes in = input(k);
        const bool pays = runFormLength(in) + 4096 < in.size();
        const Bytes stream = CompressFresh(in, 128);
        EXPECT_EQ(ReadHeader(stream).run, pays ? 1 : 0);
        ExpectRoundTrip(in, stream);
        ++(pays ? used : plain);
    }
    // Both sides of the limit must have been met, or the loop would prove nothing about it.
    EXPECT_GT(used, 0);
    EXPECT_GT(plain, 0);
}

TEST(CmlFormat, LongestMatchEndsTheSearchWithoutLookAhead)
{
    // The first q is a literal, the second finds 835 equal bytes at distance 1, and the last byte
    // is a literal again: 1 + 835 + 1 = 837. Symbol 292 = 257 + 35 is that longest length.
    const Bytes input(837, 'q');
    const Bytes stream = CompressFresh(input);
    const Header h = ReadHeader(stream);
    EXPECT_EQ(UsedSymbols(h.lit), (std::vector<int>{'q', 256, 292}));
    // Counts: two literals, one match, one end symbol.
    EXPECT_EQ(h.lit['q'], 1);
    EXPECT_EQ(h.lit[256], 2);
    EXPECT_EQ(h.lit[292], 2);
    EXPECT_EQ(h.dist, (std::vector<int>{1}));
    ExpectRoundTrip(input, stream);
}

TEST(CmlFormat, DistancesReachTheWholeWindowAndNoFurther)
{
    const Bytes marker = RandomBytes(64, 3, 128);
    for (const std::size_t gap : {std::size_t(393216), std::size_t(393217)}) {
        Bytes input(gap + marker.size());
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = std::uint8_t((i * 7) % 127);
        // The marker's bytes have the top bit set and the filler's stay below 127, so the second
        // marker finds its full match only in the first, exactly gap bytes back.
        for (std::size_t i = 0; i < marker.size(); ++i)
            input[i] = input[gap + i] = std::uint8_t(marker[i] | 0x80);
        const Bytes stream = CompressFresh(input);
        const Header h = ReadHeader(stream);
        ASSERT_EQ(h.run, 0);
        if (gap == 393216) {
            // Distance 393216 is the last one of code 43, so all 44 codes are listed. One byte
            // further the match is out of reach, and only codes up to 34 may appear.
            ASSERT_EQ(h.hdist, 44);
            EXPECT_NE(h.dist[43], 0);
        } else {
            EXPECT_LT(h.hdist, 36);
        }
        ExpectRoundTrip(input, stream);
    }
}

TEST(CmlFormat, CodeLengthsStayWithinTheCap)
{
    // Fibonacci frequencies would need codes far longer than 15 bits.
    Bytes input;
    std::uint32_t a = 1, b = 1;
    for (int v = 0; v < 26; ++v) {
        for (std::uint32_t k = 0; k < a; ++k)
            input.push_back(std::uint8_t(v));
        const std::uint32_t c = a + b;
        a = b;
        b = c;
    }
    // Shuffled because equal bytes standing together would become matches, and the literal counts
    // would no longer follow the Fibonacci numbers.
    std::shuffle(input.begin(), input.end(), std::mt19937(5));
    const Bytes stream = CompressFresh(input);
    const Header h = ReadHeader(stream);
    EXPECT_EQ(*std::max_element(h.lit.begin(), h.lit.end()), 15);
    ExpectRoundTrip(input, stream); // the decoder refuses incomplete codes
}

TEST(CmlCompress, RoundTripsAcrossSettings)
{
    struct Case {
        const char* name;
        Bytes input;
    };
    // Text, noise and a long run in one input. The 30000 equal bytes save far more than 4096, so
    // this case goes through the run form as well.
    Bytes mixed = SampleText(50000);
    const Bytes noise = RandomBytes(20000, 11);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    mixed.insert(mixed.end(), 30000, 0xFF);
    const Case cases[] = {
        {"two bytes", Bytes{7, 7}},
        {"pair", ToBytes("aa")},
        {"short text", ToBytes("abracadabra abracadabra")},
        {"text", SampleText(200000)},
        {"random", RandomBytes(70000, 1)},
        {"small alphabet", RandomBytes(100000, 2, 3)},
        {"mixed", mixed},
    };
    struct Setting {
        std::uint32_t flags, memoryKB, maxChain, step;
    };
    // 1024 KB over 16384 rings of four-byte positions gives 16 entries each and uses up the budget
    // at once, which is why those rings stay at their first size.
    const Setting settings[] = {
        {0, 0, 0, 0},
        {CML_MAXCHAIN, 0, 128, 0},
        {CML_MAXCHAIN | CML_CHAINSTEP, 0, 2, 1},
        {CML_MEMORY, 1024, 0, 0}, // rings never grow
        {CML_CHAINSTEP | CML_MAXCHAIN, 0, 65536, 3},
    };
    for (const auto& setting : settings) {
        ASSERT_TRUE(Init(setting.flags, setting.memoryKB, setting.maxChain, setting.step));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ExpectRoundTrip(c.input, Compress(c.input));
        }
        CmlDone();
    }
}

TEST(CmlCompress, RepeatedCallsWithoutInitStayDecodable)
{
    // A small budget makes the rings grow past a quarter of it and be cut back
    // between calls, so that each call starts as the first did.
    ASSERT_TRUE(Init(CML_MEMORY | CML_CHAINSTEP, 1024, 0, 1));
    // By the reference finder's rule, step 1 starts all rings together at 64 KB, and the cut comes
    // once they hold more than 256 KB.
    const Bytes text = SampleText(300000);
    const Bytes first = Compress(text);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Compress(text), first);
    CmlDone();
    ExpectRoundTrip(text, first);
    EXPECT_EQ(CompressFresh(text), CompressFresh(text));
}

TEST(CmlCompress, ReportsProgressThroughBothPasses)
{
    std::vector<std::int32_t> reports;
    TCmlParams params;
    params.Flags = CML_PROGRESS;
    params.OnProgress = [&](std::int32_t percent) { reports.push_back(percent); };
    ASSERT_TRUE(CmlInit(&params));
    const Bytes text = RandomBytes(400000, 4, 16);
    Compress(text);
    CmlDone();
    ASSERT_GE(reports.size(), 20u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GE(reports.front(), 1);
    EXPECT_LE(reports.back(), 100);
    // Values on both sides of 50 show that reports come from both halves of the work and not from
    // one pass alone.
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](int p) { return p < 50; }));
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](int p) { return p > 50; }));
}

TEST(CmlCompress, RefusesBadArguments)
{
    const Bytes input = ToBytes("abc");
    std::unique_ptr<std::uint8_t[]> dst;
    std::int32_t size = 99;
    // Code 5 means that there is no set-up. The check holds only if tests run earlier in the same
    // process have called CmlDone.
    EXPECT_FALSE(CmlCompress(input.data(), 3, dst, size));
    EXPECT_EQ(CmlLastError(), 5);

    ASSERT_TRUE(Init());
    dst = std::make_unique<std::uint8_t[]>(4);
    std::uint8_t* const held = dst.get();
    // A target that already owns memory is refused with code 7. Neither it nor size is touched, so
    // the caller's buffer is not lost.
    EXPECT_FALSE(CmlCompress(input.data(), 3, dst, size));
    EXPECT_EQ(CmlLastError(), 7);
    EXPECT_EQ(dst.get(), held);
    EXPECT_EQ(size, 99);
    dst.reset();
    EXPECT_FALSE(CmlCompress(nullptr, 3, dst, size));
    EXPECT_EQ(CmlLastError(), 7);
    EXPECT_FALSE(CmlCompress(input.data(), 0, dst, size));
    EXPECT_EQ(CmlLastError(), 7);
    EXPECT_TRUE(CmlCompress(input.data(), 3, dst, size));
    // A successful call clears the code that the refusals before it left.
    EXPECT_EQ(CmlLastError(), 0);

    CmlDone();
    // A second CmlDone in a row must do no harm.
    CmlDone();
    dst.reset();
    EXPECT_FALSE(CmlCompress(input.data(), 3, dst, size));
    EXPECT_EQ(CmlLastError(), 5);
    EXPECT_EQ(dst, nullptr);
}

TEST(CmlInit, ValidatesParameters)
{
    struct Case {
        std::uint32_t flags, memoryKB, maxChain, step;
        std::int32_t error;
    };
    // Code 3 is for unknown flags and 4 for a value out of range. The last row has both and
    // expects 3, so flags are checked first. A memory of 0 is accepted even with its flag set, and
    // a step may equal the chain but not exceed it, as 65409 does the default chain of 65408.
    const Case cases[] = {
        {16, 0, 0, 0, 3},
        {CML_MEMORY, 512, 0, 0, 4},
        {CML_MEMORY, 1023, 0, 0, 4},
        {CML_MEMORY, 0, 0, 0, 0},
        {CML_MEMORY, 1024, 0, 0, 0},
        {CML_MAXCHAIN, 0, 1, 0, 4},
        {CML_MAXCHAIN, 0, 65537, 0, 4},
        {CML_MAXCHAIN, 0, 2, 0, 4}, // the default step 128 exceeds it
        {CML_MAXCHAIN | CML_CHAINSTEP, 0, 2, 2, 0},
        {CML_MAXCHAIN, 0, 65536, 0, 0},
        {CML_CHAINSTEP, 0, 0, 0, 4},
        {CML_CHAINSTEP, 0, 0, 65409, 4},
        {CML_MEMORY | 32, 512, 0, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << ' ' << c.memoryKB << ' ' << c.maxChain << ' ' << c.step);
        // Rows that succeed leave the codec set up, and the next CmlInit works on top of that.
        EXPECT_EQ(Init(c.flags, c.memoryKB, c.maxChain, c.step), c.error == 0);
        EXPECT_EQ(CmlLastError(), c.error);
    }
    // A failed CmlInit leaves the codec as it was.
    ASSERT_TRUE(Init());
    EXPECT_FALSE(Init(CML_MEMORY, 5, 0, 0));
    ExpectRoundTrip(ToBytes("abcabcabc"), Compress(ToBytes("abcabcabc")));
    CmlDone();
}

TEST(CmlDecompress, ExpectedSizeMustMatch)
{
    const Bytes text = SampleText(5000);
    const Bytes stream = CompressFresh(text);
    Bytes out;
    EXPECT_FALSE(Decompress(stream, text.size() + 1, out));
    EXPECT_EQ(CmlLastError(), 10);
    // Too small a size succeeds for a plain stream and gives the beginning of the text, whereas
    // the run form below must match exactly in both directions.
    ASSERT_TRUE(Decompress(stream, text.size() - 1, out));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), text.begin()));

    const Bytes runs(20000, 'r');
    const Bytes runStream = CompressFresh(runs);
    ASSERT_EQ(ReadHeader(runStream).run, 1);
    for (const std::size_t size : {runs.size() - 1, runs.size() + 1}) {
        EXPECT_FALSE(Decompress(runStream, size, out));
        EXPECT_EQ(CmlLastError(), 10);
    }
    ExpectRoundTrip(runs, runStream);
}

TEST(CmlDecompress, TruncatedInputFailsWithCode8)
{
    const Bytes text = SampleText(5000);
    const Bytes stream = CompressFresh(text);
    Bytes out;
    // Code 8 reports input that ends too soon, at whichever of these places; one byte is not even
    // a whole 16-bit word.
    for (const std::size_t cut :
         {std::size_t(1), std::size_t(2), std::size_t(40), stream.size() / 2, stream.size() - 4}) {
        const Bytes shorter(stream.begin(), stream.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(Decompress(shorter, text.size(), out)) << cut;
        EXPECT_EQ(CmlLastError(), 8) << cut;
    }
}

TEST(CmlDecompress, ThreadsDecodeAtOnceEachWithItsOwnError)
{
    // The load decodes Tests.dat on another thread while Students.dat is read.
    const Bytes text = SampleText(400000);
    const Bytes stream = CompressFresh(text);
    const Bytes cut(stream.begin(), stream.begin() + std::ptrdiff_t(stream.size() / 2));
    std::array<char, 4> sound{}, errors{}; // a byte each: written from the four threads
    std::vector<std::thread> threads;
    // Even threads decode the whole stream and expect error 0, odd ones the cut stream and expect
    // 8. An error shared between threads would let one kind see the other's code.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                Bytes out;
                const bool whole = t % 2 == 0;
                const bool ok = Decompress(whole ? stream : cut, text.size(), out);
                sound[std::size_t(t)] = char(whole ? ok && out == text : !ok);
                errors[std::size_t(t)] = char(CmlLastError() == (whole ? 0 : 8));
                // Stops at the first failure, so that a later round cannot overwrite it.
                if (!sound[std::size_t(t)] || !errors[std::size_t(t)])
                    return;
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_TRUE(sound[std::size_t(t)]) << t;
        EXPECT_TRUE(errors[std::size_t(t)]) << t;
    }
}

// The load reads a text while it is decoded: each piece it is told of is
// already the text's, and the last is the whole.
TEST(CmlDecompress, TellsOfTheTextInPiecesAsItIsWritten)
{
    const Bytes text = SampleText(400000);
    const Bytes runs(300000, 'r');
    struct Case {
        const char* what;
        Bytes input;
        Bytes stream;
        bool whole;
        std::size_t pieces; // at least
    };
    const Bytes stream = CompressFresh(text);
    const Case cases[] = {
        {"data", text, stream, true, 3},
        {"run form", runs, CompressFresh(runs), true, 1},
        {"cut short", text, Bytes(stream.begin(), stream.begin() + std::ptrdiff_t(stream.size() / 2)), false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(c.input.size(), 0xCD);
        std::vector<std::int32_t> told;
        bool prefixes = true;
        const bool ok =
            CmlDecompress(c.stream.data(), std::int32_t(c.stream.size()), out.data(), std::int32_t(out.size()),
                          [&](std::int32_t written) {
                              told.push_back(written);
                              prefixes = prefixes && std::equal(out.begin(), out.begin() + written, c.input.begin());
                          });
        EXPECT_EQ(ok, c.whole);
        EXPECT_TRUE(prefixes);
        ASSERT_GE(told.size(), c.pieces);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()) &&
                    std::adjacent_find(told.begin(), told.end()) == told.end());
        if (c.whole)
            EXPECT_EQ(std::size_t(told.back()), c.input.size());
        else
            EXPECT_LT(std::size_t(told.back()), c.input.size());
    }
}

TEST(CmlDecompress, RefusesNullAndZero)
{
    const Bytes stream = CompressFresh(ToBytes("abc"));
    std::uint8_t out[3];
    // The stream really has ten bytes, so each of these calls is wrong in one argument only.
    EXPECT_FALSE(CmlDecompress(nullptr, 10, out, 3));
    EXPECT_EQ(CmlLastError(), 7);
    EXPECT_FALSE(CmlDecompress(stream.data(), 0, out, 3));
    EXPECT_EQ(CmlLastError(), 7);
    EXPECT_FALSE(CmlDecompress(stream.data(), 10, nullptr, 3));
    EXPECT_EQ(CmlLastError(), 7);
    EXPECT_FALSE(CmlDecompress(stream.data(), 10, out, 0));
    EXPECT_EQ(CmlLastError(), 7);
}

TEST(CmlDecompress, ReadsAHandWrittenStream)
{
    Bytes out;
    ASSERT_TRUE(Decompress(HandStream(false).Byte('h').Byte(255).Byte('i').End(), 3, out)) << CmlLastError();
    EXPECT_EQ(out, (Bytes{'h', 255, 'i'}));
}

TEST(CmlDecompress, ExpandsTheRunForm)
{
    struct Case {
        const char* name;
        Bytes runForm;
        Bytes expected; // empty: must fail with code 10
    };
    // Every form starts with a run of 512 dots, so that it is shorter than
    // what it expands to, as the compressor makes it.
    const Bytes dots(512, '.');
    // The first E names the escape, and E, 1, 0, '.' is a run of (1 * 256 + 0) * 2 = 512 dots.
    auto form = [](std::initializer_list<std::uint8_t> rest) {
        Bytes f{'E', 'E', 1, 0, '.'};
        f.insert(f.end(), rest);
        return f;
    };
    auto expand = [&](std::initializer_list<std::uint8_t> rest) {
        Bytes e = dots;
        e.insert(e.end(), rest);
        return e;
    };
    Bytes sevens = expand({});
    // E, 1, 2, 7 stands for 2 * 258 = 516 sevens, and the E, 0 after it for a plain E.
    sevens.insert(sevens.end(), 2 * (1 * 256 + 2), 7);
    sevens.push_back('E');
    // The two failing rows end inside an escape: either nothing follows the E, or the value of the
    // run is missing.
    const Case cases[] = {
        {"plain bytes", form({'a', 'b'}), expand({'a', 'b'})},
        {"escaped escape", form({'E', 0, 'x'}), expand({'E', 'x'})},
        {"long run", form({'E', 1, 2, 7, 'E', 0}), sevens},
        {"escape at the end", form({'a', 'E'}), {}},
        {"run cut short", form({'E', 1, 2}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandStream s(true);
        for (const auto b : c.runForm)
            s.Byte(b);
        const Bytes stream = s.End();
        const std::size_t size = c.expected.empty() ? 600 : c.expected.size();
        Bytes out;
        EXPECT_EQ(Decompress(stream, size, out), !c.expected.empty());
        if (c.expected.empty()) {
            EXPECT_EQ(CmlLastError(), 10);
        } else {
            EXPECT_EQ(out, c.expected);
        }
    }
}

TEST(CmlDecompress, RefusesDamagedHeaders)
{
    struct Case {
        const char* name;
        Bytes stream;
        std::int32_t error;
    };
    // Raw headers built field by field after the 17 bits of flag and counts.
    auto raw = [](int hlit, int hdist, int hclen, const std::vector<std::pair<std::uint32_t, int>>& fields) {
        std::vector<int> bits;
        auto put = [&](std::uint32_t v, int n) {
            for (int i = n - 1; i >= 0; --i)
                bits.push_back((v >> i) & 1);
        };
        put(0, 1);
        put(std::uint32_t(hlit), 6);
        put(std::uint32_t(hdist), 6);
        put(std::uint32_t(hclen), 4);
        for (const auto& f : fields)
            put(f.first, f.second);
        // Filled to at least 64 bits, so that a short header fails for its content and not with
        // code 8 for ending too soon.
        while (bits.size() % 16 != 0 || bits.size() < 64)
            bits.push_back(0);
        Bytes out;
        for (std::size_t w = 0; w < bits.size(); w += 16) {
            std::uint32_t v = 0;
            for (int i = 0; i < 16; ++i)
                v = (v << 1) | std::uint32_t(bits[w + i]);
            out.push_back(std::uint8_t(v));
            out.push_back(std::uint8_t(v >> 8));
        }
        return out;
    };
    // Code-length code: symbols 0 and 16 with one bit each (0 -> code 0, 16 -> code 1).
    const std::vector<std::pair<std::uint32_t, int>> zeroAnd16 = {{1, 3}, {1, 3}, {0, 3}, {0, 3}};
    auto with = [](std::vector<std::pair<std::uint32_t, int>> a, const std::vector<std::pair<std::uint32_t, int>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A code is complete when the sum of 2^-length over its symbols is 1: lengths 2 and 1 reach
    // 3/4, and three of length 1 make 3/2. The six-bit HDIST field could hold 63, but there are
    // only 44 distance codes.
    const Case cases[] = {
        {"HDIST above 44", raw(0, 45, 0, {}), 9},
        {"16 at the start of a list", raw(0, 0, 0, with(zeroAnd16, {{1, 1}, {0, 3}})), 9},
        {"incomplete code-length code", raw(0, 0, 0, {{2, 3}, {1, 3}, {0, 3}, {0, 3}}), 9},
        {"oversubscribed code-length code", raw(0, 0, 0, {{1, 3}, {1, 3}, {1, 3}, {0, 3}}), 9},
        // 257 zero lengths: no literal/length code at all is fine to read, but
        // the first data symbol then leads nowhere.
        {"empty literal code", raw(0, 0, 0, with(zeroAnd16, std::vector<std::pair<std::uint32_t, int>>(257, {0, 1}))),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        EXPECT_FALSE(Decompress(c.stream, 4, out));
        EXPECT_EQ(CmlLastError(), c.error);
    }
}

TEST(CmlDecompress, RefusesDamagedData)
{
    Bytes out;
    // A sound stream comes first, so that the failures below can be put down to the damage: a, two
    // bytes copied from distance 1, and 255 make four bytes.
    ASSERT_TRUE(Decompress(HandStream(false, true).Byte('a').Pair().Byte(255).End(), 4, out)) << CmlLastError();
    EXPECT_EQ(out, (Bytes{'a', 'a', 'a', 255}));

    struct Case {
        const char* name;
        Bytes stream;
        std::int32_t error;
    };
    // Raw(1, 10) is length symbol 257, and the 1 bit after it is no distance code, as the only one
    // is 0. A pair at the very start would copy from one byte before the output.
    const Case cases[] = {
        {"copy from before the output", HandStream(false, true).Pair().Byte('a').End(), 10},
        {"distance code that leads nowhere", HandStream(false, true).Byte('a').Raw(1, 10).Raw(1, 1).End(), 1},
        {"end before the expected size", HandStream(false, true).Byte('a').End(), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Decompress(c.stream, 4, out));
        EXPECT_EQ(CmlLastError(), c.error);
    }
}

TEST(CmlDecompress, SurvivesEveryDamagedByte)
{
    const Bytes text = SampleText(3000);
    // 9000 equal bytes take the run form, so its expansion meets damaged input too.
    const Bytes runs(9000, 'z');
    for (const Bytes* input : {&text, &runs}) {
        const Bytes stream = CompressFresh(*input);
        std::mt19937 rng(9);
        for (std::size_t i = 0; i < stream.size(); ++i) {
            Bytes damaged = stream;
            // The mask runs from 1 to 255 and is never 0, so the byte does change.
            damaged[i] ^= std::uint8_t(1 + rng() % 255);
            Bytes out;
            const bool ok = Decompress(damaged, input->size(), out);
            // A damaged stream may still decode, to other bytes for instance, so the test asks
            // only that the result and the error code agree.
            EXPECT_EQ(CmlLastError() == 0, ok);
        }
    }
}

// ---------------------------------------------------------------------------
// The compressor's choices, by either walk of its match finder, checked
// against a plain walk over the rings.

namespace {

/// Holds the match finder to its portable walk while it lives.
class PortableWalk {
public:
    PortableWalk() { cml::AllowWideWalk(false); }
    // Turns the wide walk on again even when an ASSERT leaves the scope early. It sets true rather
    // than the former value, so these objects must not be nested.
    ~PortableWalk() { cml::AllowWideWalk(true); }
    PortableWalk(const PortableWalk&) = delete;
    PortableWalk& operator=(const PortableWalk&) = delete;
};

/// Student sections with test logs, the shape of the database's largest file.
Bytes StudentsShape(std::size_t n)
{
    std::mt19937 rng(1980);
    const std::string names[] = {"Иванов Иван Иванович"_cp, "Петрова Мария Сергеевна"_cp, "Сидоров Пётр Андреевич"_cp};
    const auto hex = [&] {
        // Room for sixteen hexadecimal digits and the closing zero byte.
        char s[17];
        std::snprintf(s, sizeof s, "%08X%08X", unsigned(rng()), unsigned(rng()));
        return std::string(s);
    };
    std::vector<std::string> tests;
    // All students draw from the same twelve tests, so the identifiers come back at short and long
    // distances.
    for (int t = 0; t < 12; ++t)
        tests.push_back(hex());
    std::string s;
    while (s.size() < n) {
        const int logs = int(rng() % 24);
        s += "\r\n[" + hex() + "]\r\nNAME=" + names[rng() % 3] + "\r\nTESTLOG=" + std::to_string(logs) + "\r\n";
        long long start = 800000000 + rng() % 30000000;
        for (int l = 0; l < logs; ++l) {
            char line[128];
            std::snprintf(line, sizeof line, "TL%d=%s,%u,%lld,%u,%.4f\r\n", l, tests[rng() % 12].c_str(),
                          unsigned(rng() % 10 + 1), start, unsigned(300 + rng() % 3000),
                          2.0 + double(rng() % 301) / 100.0);
            s += line;
            start += rng() % 1000000;
        }
    }
    s.resize(n);
    return ToBytes(s);
}

/// Copies of one block of 3000 bytes, each with a few bytes changed: matches
/// at the longest length, and equal texts at many distances, the newest of
/// which must win.
Bytes Copies()
{
    std::mt19937 rng(11);
    const Bytes block = RandomBytes(3000, 12, 32);
    Bytes out;
    // 420000 bytes are 140 copies, more than the window of 393216 holds, so the oldest ones drop
    // out of reach.
    while (out.size() < 420000) {
        Bytes copy = block;
        for (int k = 0; k < 3; ++k)
            copy[rng() % copy.size()] = std::uint8_t(rng());
        out.insert(out.end(), copy.begin(), copy.end());
    }
    return out;
}

/// "ab" over and over with a byte changed now and then: two buckets hold far
/// more positions than a ring of the longest chain, so their rings wrap
/// inside the window.
Bytes PeriodTwo()
{
    std::mt19937 rng(12);
    Bytes out;
    // The pairs ab and ba take nearly 200000 positions each, while a ring stays below 65536
    // entries.
    for (int i = 0; i < 200000; ++i) {
        out.push_back('a');
        out.push_back('b');
    }
    for (int k = 0; k < 40; ++k)
        out[rng() % out.size()] = std::uint8_t('c' + rng() % 3);
    return out;
}

} // namespace

TEST(CmlCompress, ChoosesAsThePlainRingWalk)
{
    struct Case {
        const char* name;
        Bytes input;
    };
    Bytes binary;
    // A record holds a counter, a value below 1000 and a word in which only the low byte changes:
    // twelve bytes in the machine's own byte order.
    for (std::uint32_t i = 0; binary.size() < 120000; ++i) {
        const std::uint32_t record[3] = {i, i * i % 1000, 0x01020304u ^ (i % 7)};
        const auto* b = reinterpret_cast<const std::uint8_t*>(record);
        binary.insert(binary.end(), b, b + sizeof record);
    }
    Bytes runs;
    std::mt19937 rng(3);
    // Lengths of 1 to 700 fall on both sides of 512, where a run gets its short form.
    while (runs.size() < 60000)
        runs.insert(runs.end(), rng() % 700 + 1, std::uint8_t("ab\xFF\0"[rng() % 4]));
    Bytes skewed; // byte frequencies falling as 1/Fibonacci
    for (std::size_t i = 0; i < 80000; ++i) {
        std::uint32_t r = rng() % 17710, a = 1, b = 1;
        int v = 0;
        // Value 0 takes r = 0, value 1 takes 1 and 2, value 2 takes 3 to 5, and so on in Fibonacci
        // widths up to value 18, so among these the larger values are the frequent ones.
        while (r >= b && v < 20) {
            r -= b;
            const std::uint32_t c = a + b;
            a = b;
            b = c;
            ++v;
        }
        skewed.push_back(std::uint8_t(v));
    }
    std::string fibonacci = "a", previous = "b";
    // Goes ab, aba, abaab and so on: much repetition at many distances, but no fixed period.
    while (fibonacci.size() < 30000) {
        std::string next = fibonacci + previous;
        previous = std::move(fibonacci);
        fibonacci = std::move(next);
    }
    Bytes far = RandomBytes(400000, 9, 64); // repeats reach beyond the window
    // Position 1000 is copied to 396000, a distance of 395000, which no match can span.
    std::copy(far.begin() + 1000, far.begin() + 5000, far.end() - 4000);
    std::copy(far.begin() + 9000, far.begin() + 9100, far.end() - 393216 + 9000);
    std::copy(far.begin() + 20000, far.begin() + 20100, far.end() - 393217 + 20000);

    const Case cases[] = {
        {"short", ToBytes("abracadabra abracadabra abracadabra")},
        {"text", SampleText(120000)},
        {"students", StudentsShape(250000)},
        {"binary", binary},
        {"runs", runs},
        {"skewed", skewed},
        {"fibonacci", ToBytes(fibonacci)},
        {"random", RandomBytes(40000, 8)},
        {"far", far},
        {"copies", Copies()},
        {"period two", PeriodTwo()},
        {"long students", StudentsShape(300000)},
    };
    struct Setting {
        std::uint32_t flags, memoryKB, maxChain, step;
    };
    // With chain 100 and step 48 a ring goes 48, 96, 144: at 96 it is still under the limit and
    // grows once more.
    const Setting settings[] = {
        {0, 0, 0, 0},
        {CML_MAXCHAIN, 0, 128, 0},
        {CML_MAXCHAIN | CML_CHAINSTEP, 0, 2, 1},
        {CML_MAXCHAIN | CML_CHAINSTEP, 0, 100, 48}, // rings grow past the limit
        {CML_MAXCHAIN | CML_CHAINSTEP, 0, 300, 7},
        {CML_MEMORY, 1024, 0, 0},
    };
    // Without a memory setting the reference finder gets three quarters of the physical memory.
    // This has to agree with the codec's own default, since the budget decides when rings stop
    // growing and so which matches are seen.
    const std::uint64_t physical = std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGE_SIZE));
    for (const auto& setting : settings)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with chain " + std::to_string(setting.maxChain));
            ASSERT_TRUE(Init(setting.flags, setting.memoryKB, setting.maxChain, setting.step));
            const Bytes stream = Compress(c.input);
            CmlDone();
            ExpectRoundTrip(c.input, stream);
            {
                // Where the wide walk runs, the portable one must write the
                // same stream; where it cannot, both streams are portable.
                const PortableWalk portable;
                // A new set-up with the same values, so that both streams start from the same
                // state.
                ASSERT_TRUE(Init(setting.flags, setting.memoryKB, setting.maxChain, setting.step));
                const Bytes plain = Compress(c.input);
                CmlDone();
                ASSERT_TRUE(plain == stream) << "the portable walk's stream differs from the "
                                             << (cml::WideWalkAvailable() ? "wide walk's" : "first one");
            }
            const Parsed parsed = ReadTokens(stream);
            // With the run flag set the tokens expand to the run form, which is used only when it
            // saves more than 4096 bytes.
            if (parsed.header.run == 0)
                ASSERT_TRUE(parsed.data == c.input);
            else
                ASSERT_LT(parsed.data.size() + 4096, c.input.size());
            // A zero setting means the default here as it does in CmlInit: chain 65408 and step
            // 128.
            RefFinder finder(setting.memoryKB > 0 ? std::uint64_t(setting.memoryKB) * 1024 : physical - physical / 4,
                             setting.maxChain > 0 ? setting.maxChain : 65408, setting.step > 0 ? setting.step : 128);
            // The parse is repeated on parsed.data, the bytes the match finder worked on; with the
            // run flag set these are the run form and not the input.
            const std::vector<Token> expected = RefParse(parsed.data, finder, parsed.header);
            ASSERT_EQ(parsed.tokens.size(), expected.size());
            EXPECT_TRUE(parsed.tokens == expected);
        }
}

TEST(CmlCompress, RingsGrownByALongChainServeAShortOne)
{
    // Under the long chain most rings of this text grow once, to twice the
    // step; a pass under the short chain then walks them at that size.
    const Bytes text = RandomBytes(180000, 21, 32);
    ASSERT_TRUE(Init(CML_MAXCHAIN | CML_CHAINSTEP, 0, 65408, 128));
    const Bytes first = Compress(text);
    // There is no CmlDone in between: this set-up keeps the grown rings and brings only the
    // shorter limit.
    ASSERT_TRUE(Init(CML_MAXCHAIN | CML_CHAINSTEP, 0, 128, 128));
    const Bytes second = Compress(text);
    CmlDone();
    ExpectRoundTrip(text, second);
    const std::uint64_t physical = std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGE_SIZE));
    RefFinder finder(physical - physical / 4, 65408, 128);
    const Parsed parsedFirst = ReadTokens(first);
    EXPECT_TRUE(parsedFirst.tokens == RefParse(parsedFirst.data, finder, parsedFirst.header));
    // The same finder goes through both parses in the codec's order, so that its rings are in the
    // same state as the codec's.
    finder.SetMaxChain(128);
    const Parsed parsedSecond = ReadTokens(second);
    const std::vector<Token> expected = RefParse(parsedSecond.data, finder, parsedSecond.header);
    EXPECT_TRUE(parsedSecond.tokens == expected);
    // A fresh finder with chain 128 keeps its rings at 128 entries. If it chose the same tokens,
    // the check above would prove nothing about grown rings.
    RefFinder fresh(physical - physical / 4, 128, 128);
    EXPECT_FALSE(RefParse(parsedSecond.data, fresh, parsedSecond.header) == expected)
        << "the text does not tell grown rings from fresh ones";
}

TEST(CmlCompress, ThreadsOfTheFinderWriteOneStream)
{
    const Bytes inputs[] = {StudentsShape(300000), Copies(), PeriodTwo()};
    const std::uint32_t chains[][2] = {{65408, 128}, {300, 7}};
    for (const auto& input : inputs)
        for (const auto& chain : chains) {
            std::vector<Bytes> streams;
            // The stream of a single thread is the measure for those of two and three.
            for (const unsigned threads : {1u, 2u, 3u}) {
                cml::UseThreads(threads);
                ASSERT_TRUE(Init(CML_MAXCHAIN | CML_CHAINSTEP, 0, chain[0], chain[1]));
                streams.push_back(Compress(input));
                CmlDone();
            }
            // The forced count must not outlast the loop, as later tests compress too.
            cml::UseThreads(0);
            EXPECT_TRUE(streams[0] == streams[1]);
            EXPECT_TRUE(streams[0] == streams[2]);
            ExpectRoundTrip(input, streams[0]);
        }
}

TEST(CmlCompress, AnErrorInTheParseLeavesTheFinderReady)
{
    // The finder's threads run ahead of the parse; when the parse fails (here
    // the caller's progress report throws), they stop where they are, and the
    // next call on the same set-up starts from the rings they left (rings of
    // 300 wrap here, so the threads have grown their memory).
    const Bytes text = StudentsShape(600000);
    int reports = 0;
    TCmlParams params;
    params.Flags = CML_PROGRESS | CML_MAXCHAIN | CML_CHAINSTEP;
    params.MaxChain = 300;
    params.ChainStep = 7;
    params.OnProgress = [&](std::int32_t) {
        // Only the third report throws. The count goes on in the second compression, which
        // therefore runs to its end.
        if (++reports == 3)
            throw std::runtime_error("stop");
    };
    ASSERT_TRUE(CmlInit(&params));
    std::unique_ptr<std::uint8_t[]> dst;
    std::int32_t size = -1;
    // The exception does not reach the caller; it comes back as false with code 1.
    EXPECT_FALSE(CmlCompress(text.data(), std::int32_t(text.size()), dst, size));
    EXPECT_EQ(CmlLastError(), 1);
    const Bytes stream = Compress(text);
    CmlDone();
    ExpectRoundTrip(text, stream);
}

#pragma once

// Inside the codec: the stream's bits, packed most significant first into
// 16-bit little-endian words, written and read through a wide accumulator.

#include "storage/cFormat.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace nerrik::cml {

class TBitWriter {
public:
    TBitWriter() = default;
    ~TBitWriter() { std::free(buffer_); }
    TBitWriter(const TBitWriter&) = delete;
    TBitWriter& operator=(const TBitWriter&) = delete;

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

/// Reads the stream's bits, next bit at the top of a 64-bit buffer. Zero bits
/// stand in past the end of the input; consuming any of them is an error.
class TBitReader {
public:
    TBitReader(const std::uint8_t* src, std::size_t size) : src_(src), size_(size & ~std::size_t(1)) {}

    /// Tops the buffer up to at least 48 bits, in whole words. Away from the
    /// end, eight bytes are read at once: the bits beyond the words counted
    /// are those the next refill puts there again.
    void Refill()
    {
        if (pos_ + 8 <= size_) [[likely]] {
            std::uint64_t chunk;
            std::memcpy(&chunk, src_ + pos_, 8);
            if constexpr (std::endian::native == std::endian::little)
                chunk = __builtin_bswap64(chunk);
            // Bytes in stream order; each word's two are then swapped.
            chunk = ((chunk & 0x00FF00FF00FF00FFu) << 8) | ((chunk >> 8) & 0x00FF00FF00FF00FFu);
            bits_ |= chunk >> count_;
            const int words = (63 - count_) >> 4;
            pos_ += std::size_t(2 * words);
            count_ += 16 * words;
            return;
        }
        while (count_ < 48) {
            std::uint64_t word = 0;
            if (pos_ + 2 <= size_) {
                word = (std::uint64_t(src_[pos_ + 1]) << 8) | src_[pos_];
                pos_ += 2;
            } else {
                phantom_ += 16;
            }
            bits_ |= word << (48 - count_);
            count_ += 16;
        }
    }

    std::uint64_t Peek() const { return bits_; }
    /// Bits in the buffer.
    int Count() const { return count_; }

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

    /// Skips a code of `code` bits (at least one) and takes the `extra` bits after it.
    std::uint32_t TakeAfter(int code, int extra)
    {
        const int total = code + extra;
        const auto value = std::uint32_t(bits_ >> (64 - total)) & ((1u << extra) - 1);
        Skip(total);
        return value;
    }

    /// Fails with code 8 once a bit past the input has been consumed.
    void Check() const
    {
        if (count_ < phantom_)
            Fail(kErrTruncated);
    }

private:
    const std::uint8_t* src_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint64_t bits_ = 0;
    int count_ = 0;
    int phantom_ = 0;
};

} // namespace nerrik::cml

#pragma once

// Inside the codec: the stream's bits, packed most significant first into
// 16-bit little-endian words, written and read through a wide accumulator.

#include "storage/cFormat.h"

#include <cstdint>
#include <cstdlib>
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

private:
    const std::uint8_t* src_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint64_t bits_ = 0;
    int count_ = 0;
    int phantom_ = 0;
};

} // namespace nerrik::cml

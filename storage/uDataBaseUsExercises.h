#pragma once

// The unsolved tasks of one attempt in the test log.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace nerrik {

struct TDBUsExercise {
    std::int32_t VariantNo = 0; ///< 1-based variant the task came from
    std::int32_t TaskNo = 0;    ///< 1-based position of the task in the attempt
};

/// The unsolved tasks of an attempt. Most attempts leave a few, and a large
/// database holds hundreds of thousands of attempts, so the first few are kept
/// in place instead of in an allocation of their own.
class TDBUsExercises {
public:
    TDBUsExercises() = default;
    TDBUsExercises(std::initializer_list<TDBUsExercise> Items);
    TDBUsExercises(const TDBUsExercises& Other);
    TDBUsExercises(TDBUsExercises&& Other) noexcept { Adopt(Other); }
    TDBUsExercises& operator=(const TDBUsExercises& Other);
    TDBUsExercises& operator=(TDBUsExercises&& Other) noexcept
    {
        if (this != &Other) {
            Release();
            Adopt(Other);
        }
        return *this;
    }
    ~TDBUsExercises() { Release(); }

    std::size_t size() const { return Count; }
    bool empty() const { return Count == 0; }
    void reserve(std::size_t Capacity);
    void push_back(TDBUsExercise Item)
    {
        if (Count == Capacity)
            reserve(std::size_t(Capacity) * 2);
        data()[Count++] = Item;
    }
    TDBUsExercise* data() { return Capacity > kInPlace ? Heap : InPlace; }
    const TDBUsExercise* data() const { return Capacity > kInPlace ? Heap : InPlace; }
    TDBUsExercise& operator[](std::size_t Index) { return data()[Index]; }
    const TDBUsExercise& operator[](std::size_t Index) const { return data()[Index]; }
    TDBUsExercise* begin() { return data(); }
    TDBUsExercise* end() { return data() + Count; }
    const TDBUsExercise* begin() const { return data(); }
    const TDBUsExercise* end() const { return data() + Count; }

private:
    static constexpr std::uint32_t kInPlace = 3;

    // Moves stay beside their callers: a load moves every entry of the log once.
    void Release()
    {
        if (Capacity > kInPlace)
            delete[] Heap;
        Capacity = kInPlace;
    }
    // Takes over Other's items, leaving it empty; this holds nothing on entry.
    void Adopt(TDBUsExercises& Other) noexcept
    {
        Count = Other.Count;
        Capacity = Other.Capacity;
        if (Other.Capacity > kInPlace)
            Heap = Other.Heap;
        else
            std::copy(Other.InPlace, Other.InPlace + Other.Count, InPlace);
        Other.Count = 0;
        Other.Capacity = kInPlace;
    }

    union {
        TDBUsExercise InPlace[kInPlace] = {};
        TDBUsExercise* Heap;
    };
    std::uint32_t Count = 0;
    std::uint32_t Capacity = kInPlace;
};

} // namespace nerrik

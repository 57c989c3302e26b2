/*
 * Fills and grows a list that keeps up to three items inside the object and more on the heap,
 * setting Count after the copy because reserve carries over the first Count items.
 */
#include "storage/uDataBaseUsExercises.h"

#include <algorithm>

namespace nerrik {

TDBUsExercises::TDBUsExercises(std::initializer_list<TDBUsExercise> Items)
{
    reserve(Items.size());
    std::copy(Items.begin(), Items.end(), data());
    Count = std::uint32_t(Items.size());
}

TDBUsExercises::TDBUsExercises(const TDBUsExercises& Other)
{
    reserve(Other.Count);
    std::copy(Other.begin(), Other.end(), data());
    Count = Other.Count;
}

TDBUsExercises& TDBUsExercises::operator=(const TDBUsExercises& Other)
{
    if (this != &Other) {
        // With Count at 0, reserve carries over no old items.
        Count = 0;
        reserve(Other.Count);
        std::copy(Other.begin(), Other.end(), data());
        Count = Other.Count;
    }
    return *this;
}

void TDBUsExercises::reserve(std::size_t NewCapacity)
{
    if (NewCapacity <= Capacity)
        return;
    auto* items = new TDBUsExercise[NewCapacity];
    // Copy before Release frees the old block and Heap overwrites the in-place items.
    std::copy(begin(), end(), items);
    const std::uint32_t count = Count;
    Release();
    Heap = items;
    Count = count;
    Capacity = std::uint32_t(NewCapacity);
}

} // namespace nerrik

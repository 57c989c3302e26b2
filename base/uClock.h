#pragma once

// The one clock of the program: local date-time and millisecond ticks.
// Tests freeze it and move it by hand.

#include <cstdint>

namespace nerrik::Clock {

/// Local date and time as days since 1899-12-30, the fraction being the time of day.
double Now();

/// Milliseconds from an arbitrary start, never going back.
std::int64_t Ticks();

/// Freezes the clock at the given values until Release().
void Freeze(double now, std::int64_t ticks);

/// Moves a frozen clock forward by the given milliseconds (both readings).
void Advance(std::int64_t milliseconds);

/// Returns to the system clock.
void Release();

} // namespace nerrik::Clock

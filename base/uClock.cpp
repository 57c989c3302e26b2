/*
 * Supplies the date-time and the tick count, from the system or from frozen values. While `frozen`
 * holds a value, both readings come from it; Freeze sets it, Advance moves it and Release empties
 * it.
 */
#include "base/uClock.h"

#include <chrono>
#include <ctime>
#include <optional>

namespace nerrik::Clock {

namespace {

struct Frozen {
    double now;
    std::int64_t ticks;
};

std::optional<Frozen> frozen;

constexpr double kMillisecondsPerDay = 86400000.0;

} // namespace

double Now()
{
    if (frozen)
        return frozen->now;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The broken-down time stops at whole seconds, so the milliseconds are taken from the original
    // reading.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // Days from 1899-12-30 to the local calendar date, counted through the civil calendar.
    const std::chrono::year_month_day date{std::chrono::year{local.tm_year + 1900},
                                           std::chrono::month{unsigned(local.tm_mon + 1)},
                                           std::chrono::day{unsigned(local.tm_mday)}};
    const std::chrono::sys_days epoch{std::chrono::year{1899} / 12 / 30};
    const double days = double((std::chrono::sys_days{date} - epoch).count());
    // At 18:00 this is 64,800,000 ms, which adds 0.75 to the day count.
    const double time = ((local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec) * 1000.0 + double(ms);
    return days + time / kMillisecondsPerDay;
}

std::int64_t Ticks()
{
    if (frozen)
        return frozen->ticks;
    // The steady clock ignores changes to the system time, so measured intervals stay right when
    // the user resets the clock.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Freeze(double now, std::int64_t ticks)
{
    frozen = Frozen{now, ticks};
}

void Advance(std::int64_t milliseconds)
{
    // Does nothing on a running clock. On a frozen one both readings move together: 43,200,000 ms
    // adds half a day to `now`.
    if (frozen) {
        frozen->ticks += milliseconds;
        frozen->now += double(milliseconds) / kMillisecondsPerDay;
    }
}

void Release()
{
    frozen.reset();
}

} // namespace nerrik::Clock

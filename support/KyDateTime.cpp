#include "support/KyDateTime.h"

#include <atomic>
#include <chrono>
#include <climits>

namespace vexa
{

namespace
{

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kUnixEpochDays = 25569; // 1970-01-01 counted from 1899-12-30
constexpr std::int64_t kFileTimeToUnixSeconds = 11644473600; // 1601-01-01 to 1970-01-01
constexpr std::int64_t kFirstDate = -693593; // 0001-01-01 counted from 1899-12-30
constexpr std::int64_t kLastDate = 2958465; // 9999-12-31

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t aYear, unsigned aMonth, unsigned aDay)
{
    aYear -= aMonth <= 2;
    const std::int64_t era = (aYear >= 0 ? aYear : aYear - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(aYear - era * 400);
    const unsigned dayOfYear = (153 * (aMonth + (aMonth > 2 ? -3 : 9)) + 2) / 5 + aDay - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool IsLeapYear(unsigned aYear)
{
    return aYear % 4 == 0 && (aYear % 100 != 0 || aYear % 400 == 0);
}

bool LocalOffset(std::int64_t aSeconds, long& aOffset)
{
    const auto seconds = static_cast<std::time_t>(aSeconds);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return false;
    aOffset = local.tm_gmtoff;
    return true;
}

constexpr std::size_t kSlots = 8192;
std::atomic<std::uint64_t> gOffsetsByDay[kSlots];

// The offset of local time from UTC at aSeconds. A scan converts millions of times, and localtime_r takes a
// lock that every thread shares, so offsets are cached per UTC day, in one table for all threads. A day whose
// two ends differ (the offset changes in it) is never cached; zones change their offset months apart.
bool CachedLocalOffset(std::int64_t aSeconds, long& aOffset)
{
    constexpr std::int64_t kDay = 86400;
    // A slot packs the day (biased, so that an empty slot matches none) above the offset; whole-word atomic
    // loads and stores keep readers from seeing half of another thread's write.
    const std::int64_t day = aSeconds >= 0 ? aSeconds / kDay : (aSeconds - kDay + 1) / kDay;
    const auto tag = static_cast<std::uint32_t>(day + (std::int64_t(1) << 31));
    std::atomic<std::uint64_t>& slot = gOffsetsByDay[static_cast<std::uint64_t>(day) % kSlots];
    const std::uint64_t cached = slot.load(std::memory_order_relaxed);
    if (static_cast<std::uint32_t>(cached >> 32) == tag) {
        aOffset = static_cast<std::int32_t>(static_cast<std::uint32_t>(cached));
        return true;
    }
    long first = 0;
    long last = 0;
    if (!LocalOffset(day * kDay, first) || !LocalOffset(day * kDay + kDay - 1, last) || first != last)
        return LocalOffset(aSeconds, aOffset);
    slot.store((std::uint64_t(tag) << 32) | static_cast<std::uint32_t>(static_cast<std::int32_t>(first)),
               std::memory_order_relaxed);
    aOffset = first;
    return true;
}

} // namespace

void ForgetLocalOffsets() noexcept
{
    for (std::atomic<std::uint64_t>& slot : gOffsetsByDay)
        slot.store(0, std::memory_order_relaxed);
}

TDateTime InternalEncodeDateTime(std::uint16_t aYear,
                                 std::uint16_t aMonth,
                                 std::uint16_t aDay,
                                 std::uint16_t aHour,
                                 std::uint16_t aMinute,
                                 std::uint16_t aSecond,
                                 std::uint16_t aMillisecond)
{
    static constexpr unsigned kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (aYear < 1 || aYear > 9999 || aMonth < 1 || aMonth > 12)
        return 0;
    const unsigned monthDays = kMonthDays[aMonth - 1] + (aMonth == 2 && IsLeapYear(aYear) ? 1 : 0);
    if (aDay < 1 || aDay > monthDays)
        return 0;
    const double date = static_cast<double>(DaysFromCivil(aYear, aMonth, aDay) + kUnixEpochDays);
    if (aHour >= 24 || aMinute >= 60 || aSecond >= 60 || aMillisecond >= 1000)
        return date;
    const double time = (aHour * 3600000.0 + aMinute * 60000.0 + aSecond * 1000.0 + aMillisecond) / 86400000.0;
    return date >= 0 ? date + time : date - time;
}

TDateTime UnixTimeToDateTime(std::int64_t aSeconds, std::uint32_t aNanoseconds)
{
    constexpr std::int64_t kLimit = 400'000'000'000; // about 12,000 years either way; beyond it nothing is a date
    long offset = 0;
    if (aSeconds > kLimit || aSeconds < -kLimit || !CachedLocalOffset(aSeconds, offset))
        return 0;
    const std::int64_t localMilliseconds = (aSeconds + offset) * 1000 + aNanoseconds / 1'000'000;
    constexpr std::int64_t kMillisecondsPerDay = kSecondsPerDay * 1000;
    std::int64_t dayNumber = localMilliseconds / kMillisecondsPerDay;
    if (localMilliseconds % kMillisecondsPerDay < 0)
        --dayNumber;
    const double fraction =
        static_cast<double>(localMilliseconds - dayNumber * kMillisecondsPerDay) / kMillisecondsPerDay;
    // Calendar dates exist for the years 1 to 9999 only; outside them, as for an invalid date, the result is 0.
    const std::int64_t dateValue = dayNumber + kUnixEpochDays;
    if (dateValue < kFirstDate || dateValue > kLastDate)
        return 0;
    // Before 1899-12-30 the time of day counts away from zero, as the date type defines it.
    const auto date = static_cast<double>(dateValue);
    return date >= 0 ? date + fraction : date - fraction;
}

TDateTime InternalFileTimeToDateTime(std::int64_t aTime)
{
    if (aTime < 0)
        return 0;
    const std::int64_t seconds = aTime / 10'000'000 - kFileTimeToUnixSeconds;
    const auto nanoseconds = static_cast<std::uint32_t>((aTime % 10'000'000) * 100);
    return UnixTimeToDateTime(seconds, nanoseconds);
}

TDateTime NowDateTime()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds);
    return UnixTimeToDateTime(seconds.count(), static_cast<std::uint32_t>(nanoseconds.count()));
}

} // namespace vexa

#pragma once

#include <cstdint>
#include <ctime>

namespace vexa
{

// Days since 1899-12-30 plus the fraction of the day, local time.
using TDateTime = double;

// The date and time given as calendar fields; 0 for an invalid date, the date alone for an invalid time.
TDateTime InternalEncodeDateTime(std::uint16_t aYear,
                                 std::uint16_t aMonth,
                                 std::uint16_t aDay,
                                 std::uint16_t aHour,
                                 std::uint16_t aMinute,
                                 std::uint16_t aSecond,
                                 std::uint16_t aMillisecond);
// A file time (UTC, 100 ns units since 1601-01-01) as local time; 0 when it cannot be converted.
TDateTime InternalFileTimeToDateTime(std::int64_t aTime);
// A POSIX time (UTC) as local time; 0 when it cannot be converted.
TDateTime UnixTimeToDateTime(std::int64_t aSeconds, std::uint32_t aNanoseconds);
// Drops the offsets of local time cached by the conversions above; for a program that changes its time zone
// (TZ and tzset) while it runs.
void ForgetLocalOffsets() noexcept;
// The current local time.
TDateTime NowDateTime();

} // namespace vexa

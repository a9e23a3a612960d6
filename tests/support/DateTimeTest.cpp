#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/KyDateTime.h"

namespace vexa::testing
{
namespace
{

constexpr double kSecond = 1.0 / 86400;
constexpr std::int64_t kFileTimeOfUnixEpoch = 116444736000000000; // 1970-01-01 in 100 ns units since 1601

// Runs aBody under the time zone aZone. The local offsets are cached per thread, so each zone gets a thread
// of its own.
void InZone(const char* aZone, const std::function<void()>& aBody)
{
    const char* old = std::getenv("TZ");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", aZone, 1);
    tzset();
    ForgetLocalOffsets();
    std::thread(aBody).join();
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ForgetLocalOffsets();
}

TEST(DateTimeTest, EncodeCountsDaysFrom1899_12_30)
{
    struct TCase {
        std::uint16_t Year, Month, Day, Hour, Minute, Second, Millisecond;
        double Expected;
    };
    const TCase cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0},
        {1899, 12, 30, 6, 0, 0, 0, 0.25},
        {1900, 1, 1, 0, 0, 0, 0, 2},
        {2012, 6, 1, 0, 0, 0, 0, 41061},
        {2012, 6, 1, 12, 0, 0, 0, 41061.5},
        {2012, 6, 1, 23, 59, 59, 999, 41061 + 86399.999 * kSecond},
        {2000, 2, 29, 0, 0, 0, 0, 36585},
        {2024, 2, 29, 18, 0, 0, 0, 45351.75},
        {1, 1, 1, 0, 0, 0, 0, -693593},
        {9999, 12, 31, 0, 0, 0, 0, 2958465},
        // Before the base date the time counts away from zero.
        {1899, 12, 29, 0, 0, 0, 0, -1},
        {1899, 12, 29, 12, 0, 0, 0, -1.5},
        {1899, 12, 29, 18, 0, 0, 0, -1.75},
        {1880, 1, 1, 6, 0, 0, 0, -7303.25},
        // Invalid dates give 0.
        {0, 1, 1, 0, 0, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0, 0, 0},
        {2012, 0, 1, 0, 0, 0, 0, 0},
        {2012, 13, 1, 0, 0, 0, 0, 0},
        {2012, 1, 0, 12, 0, 0, 0, 0},
        {2012, 4, 31, 0, 0, 0, 0, 0},
        {2023, 2, 29, 0, 0, 0, 0, 0},
        {1900, 2, 29, 0, 0, 0, 0, 0},
        // An invalid time leaves the date alone.
        {2012, 6, 1, 24, 0, 0, 0, 41061},
        {2012, 6, 1, 12, 60, 0, 0, 41061},
        {2012, 6, 1, 12, 0, 60, 0, 41061},
        {2012, 6, 1, 12, 0, 0, 1000, 41061},
        {1899, 12, 29, 25, 0, 0, 0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Year << '-' << c.Month << '-' << c.Day << ' ' << c.Hour << ':'
                                          << c.Minute << ':' << c.Second << '.' << c.Millisecond);
        EXPECT_DOUBLE_EQ(InternalEncodeDateTime(c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second, c.Millisecond),
                         c.Expected);
    }
}

struct TTimeCase {
    std::int64_t Seconds;
    std::uint32_t Nanoseconds;
    double Expected;
};

void ExpectUnixTimes(const std::initializer_list<TTimeCase>& aCases)
{
    for (const TTimeCase& c : aCases) {
        SCOPED_TRACE(::testing::Message() << c.Seconds << " s " << c.Nanoseconds << " ns in " << std::getenv("TZ"));
        EXPECT_NEAR(UnixTimeToDateTime(c.Seconds, c.Nanoseconds), c.Expected, 1e-9);
    }
}

TEST(DateTimeTest, UnixTimesInUtc)
{
    InZone("UTC", [] {
        ExpectUnixTimes({
            {0, 0, 25569},
            {1338508800, 0, 41061}, // 2012-06-01
            {1338508800, 500'000'000, 41061 + 0.5 * kSecond},
            {1338508800, 999'999, 41061}, // below a millisecond is dropped
            {1338552000, 0, 41061.5},
            {-2209161600, 0, 0}, // 1899-12-30
            {-2209204800, 0, -1.5}, // 1899-12-29 12:00
            {-2840140800 + 21600, 0, -7303.25}, // 1880-01-01 06:00
            {-1, 0, 25568 + 86399 * kSecond},
        });
    });
}

TEST(DateTimeTest, UnixTimesInTokyo)
{
    InZone("Asia/Tokyo", [] {
        ExpectUnixTimes({
            {0, 0, 25569.375},
            {1338508800, 0, 41061.375},
            {1338562800, 0, 41062}, // 15:00 UTC is midnight in Tokyo
            {1338562799, 0, 41061 + 86399 * kSecond},
            // Local mean time (+9:18:59) before 1888, on a day before the base date.
            {-2840140800, 0, -7303 - 33539 * kSecond},
        });
    });
}

TEST(DateTimeTest, UnixTimesAcrossASummerTimeChange)
{
    // New York moved from 02:00 EST to 03:00 EDT at 2012-03-11 07:00 UTC. Each side is asked twice so
    // that the second answer comes from the cache.
    InZone("America/New_York", [] {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ExpectUnixTimes({
                {1331449199, 0, 40979 + (1 * 3600 + 59 * 60 + 59) * kSecond},
                {1331449200, 0, 40979 + 3 * 3600 * kSecond},
                {1331448300, 0, 40979 + (1 * 3600 + 45 * 60) * kSecond},
                {1331450099, 0, 40979 + (3 * 3600 + 14 * 60 + 59) * kSecond},
                {1341115200, 0, 41091}, // 2012-07-01 04:00 UTC, midnight EDT
            });
        }
    });
}

// Offsets change on quarter hours nowadays, but not in the past: Kolkata moved from +5:21:10 to +5:30 at
// 1905-12-31 18:38:50 UTC, Amsterdam from +0:19:32 to +1:19:32 at 1930-05-15 01:40:28 UTC. Every second around
// such a change, walked forwards so that the day holding it is met first before the change, must
// agree with the C library's own conversion.
TEST(DateTimeTest, UnixTimesAgreeWithTheCLibraryAroundOffsetChanges)
{
    struct TCase {
        const char* Zone;
        std::int64_t Change;
    };
    const TCase cases[] = {
        {"Asia/Kolkata", -2019705670},
        {"Europe/Amsterdam", -1250720372},
        {"America/New_York", 1331449200},
    };
    for (const TCase& c : cases) {
        InZone(c.Zone, [&c] {
            SCOPED_TRACE(c.Zone);
            int mismatches = 0;
            for (std::int64_t seconds = c.Change - 1800; seconds <= c.Change + 1800; ++seconds) {
                const auto time = static_cast<std::time_t>(seconds);
                std::tm local{};
                ASSERT_NE(localtime_r(&time, &local), nullptr);
                const TDateTime expected = InternalEncodeDateTime(static_cast<std::uint16_t>(local.tm_year + 1900),
                                                                  static_cast<std::uint16_t>(local.tm_mon + 1),
                                                                  static_cast<std::uint16_t>(local.tm_mday),
                                                                  static_cast<std::uint16_t>(local.tm_hour),
                                                                  static_cast<std::uint16_t>(local.tm_min),
                                                                  static_cast<std::uint16_t>(local.tm_sec),
                                                                  0);
                if (std::abs(UnixTimeToDateTime(seconds, 0) - expected) > 1e-9 && ++mismatches <= 3)
                    ADD_FAILURE() << "at " << seconds << ": " << UnixTimeToDateTime(seconds, 0) << " instead of "
                                  << expected;
            }
            EXPECT_EQ(mismatches, 0);
        });
    }
}

TEST(DateTimeTest, FileTimesAreConvertedToLocalTime)
{
    InZone("UTC", [] {
        EXPECT_DOUBLE_EQ(InternalFileTimeToDateTime(kFileTimeOfUnixEpoch), 25569);
        EXPECT_NEAR(InternalFileTimeToDateTime(kFileTimeOfUnixEpoch + 12'345'678), 25569 + 1.234 * kSecond, 1e-9);
        EXPECT_DOUBLE_EQ(InternalFileTimeToDateTime(0), -109205); // 1601-01-01
        EXPECT_DOUBLE_EQ(InternalFileTimeToDateTime(-1), 0);
        EXPECT_DOUBLE_EQ(InternalFileTimeToDateTime(std::numeric_limits<std::int64_t>::min()), 0);
        // The last moment of 9999 still is a date; after it nothing is.
        const std::int64_t year10000 = kFileTimeOfUnixEpoch + 253402300800 * 10'000'000;
        EXPECT_NEAR(InternalFileTimeToDateTime(year10000 - 10'000'000), 2958465 + 86399 * kSecond, 1e-9);
        EXPECT_DOUBLE_EQ(InternalFileTimeToDateTime(year10000), 0);
        EXPECT_DOUBLE_EQ(InternalFileTimeToDateTime(std::numeric_limits<std::int64_t>::max()), 0);
    });
    InZone("Asia/Tokyo", [] {
        EXPECT_DOUBLE_EQ(InternalFileTimeToDateTime(kFileTimeOfUnixEpoch + 3600 * 10'000'000LL), 25569.375 + 1.0 / 24);
    });
}

TEST(DateTimeTest, UnixTimesOutsideTheCalendarAreNoDates)
{
    InZone("UTC", [] {
        EXPECT_DOUBLE_EQ(UnixTimeToDateTime(253402300800, 0), 0); // 10000-01-01
        EXPECT_DOUBLE_EQ(UnixTimeToDateTime(-62135596800 - 1, 0), 0); // just before 0001-01-01
        EXPECT_DOUBLE_EQ(UnixTimeToDateTime(-62135596800, 0), -693593);
        EXPECT_DOUBLE_EQ(UnixTimeToDateTime(std::numeric_limits<std::int64_t>::max(), 0), 0);
        EXPECT_DOUBLE_EQ(UnixTimeToDateTime(std::numeric_limits<std::int64_t>::min(), 0), 0);
    });
}

} // namespace
} // namespace vexa::testing

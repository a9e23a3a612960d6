// The texts of the result list's columns, shared by the list and its copy as text.
#include "query/KyColumnText.h"

#include <cmath>
#include <cstdio>

#include "catalogue/KyFileTexts.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

constexpr char16_t kFileKindSuffix[] = u" ファイル";
constexpr char16_t kFolderKind[] = u"フォルダー";

// These values are day counts in the same 1899-12-30 scale that TDateTime uses here.
constexpr double kFirstDate = -693593; // 0001-01-01 counted from 1899-12-30
constexpr double kLastDate = 2958466; // the day after 9999-12-31
constexpr long long kMsPerDay = 86400000;
constexpr long long kUnixEpochDays = 25569; // 1970-01-01 counted from 1899-12-30

} // namespace

std::u16string ExtNameFallback(std::u16string_view aExt, bool aIsFolder)
{
    if (aIsFolder)
        return kFolderKind;
    // The extension is expected to start with its dot, which is dropped: ".txt" gives "txt ファイル",
    // and an empty extension gives just the suffix.
    std::u16string name(aExt.empty() ? aExt : aExt.substr(1));
    return name + kFileKindSuffix;
}

std::u16string DateTimeString(TDateTime aValue)
{
    if (!std::isfinite(aValue) || aValue < kFirstDate || aValue >= kLastDate)
        return {};
    // The day is the whole part; the time of day is the fraction's size even before 1899-12-30. Rounded to the
    // millisecond, which may carry into the next day.
    long long days = static_cast<long long>(std::trunc(aValue));
    // Example: 25569.5 gives days 25569 and ms 43200000, shown as 1970/01/01 12:00:00. -1.25 gives
    // days -1 and ms 21600000, shown as 1899/12/29 06:00:00.
    long long ms = std::llround(std::fabs(aValue - static_cast<double>(days)) * kMsPerDay);
    // Example: 0.9999999999 rounds to 86400000 ms, which carries to day 1 with ms 0, so only the
    // date 1899/12/31 is shown.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        // Carrying moves away from zero, because for a negative value the fraction was measured
        // toward the earlier day.
        days += aValue >= 0 ? 1 : -1;
    }
    // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
    const long long z = days - kUnixEpochDays + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(z - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2);
    // Catches a value just below kLastDate whose millisecond carry pushes it into year 10000.
    if (year < 1 || year > 9999)
        return {};
    char text[48];
    // A time of zero after rounding leaves the time out, so an exact midnight shows as a bare
    // date.
    if (ms == 0) {
        std::snprintf(text, sizeof text, "%04lld/%02u/%02u", year, month, day);
    } else {
        const long long seconds = ms / 1000;
        std::snprintf(text,
                      sizeof text,
                      "%04lld/%02u/%02u %02lld:%02lld:%02lld",
                      year,
                      month,
                      day,
                      seconds / 3600,
                      seconds / 60 % 60,
                      seconds % 60);
    }
    return Utf8ToText(text);
}

std::u16string GetColumnText(const TKyFile& aFile, TKySortType aID, const TKyExtNameFunc& aExtName)
{
    switch (aID) {
    case TKySortType::stNone:
        return {};
    case TKySortType::stName:
        return std::u16string(aFile.DataName());
    case TKySortType::stDate:
        return DateTimeString(aFile.LastWriteTime());
    case TKySortType::stSize:
        return GetSizeString(aFile.Size());
    case TKySortType::stExt:
        // An empty std::function selects the fallback, which is also what the default argument
        // gives.
        return aExtName ? aExtName(aFile) : ExtNameFallback(aFile.Ext(), aFile.IsFolder());
    case TKySortType::stFolder:
        return aFile.Folder();
    case TKySortType::stCount:
        return GetCountString(aFile);
    case TKySortType::stPath:
        return aFile.Path();
    case TKySortType::stRevPath:
        return aFile.RevPath();
    }
    // Reached only for a value outside the listed enumerators, for example one cast from an
    // integer.
    return {};
}

std::vector<TKySortType> DefaultVisibleColumns()
{
    return {TKySortType::stName,
            TKySortType::stExt,
            TKySortType::stDate,
            TKySortType::stSize,
            TKySortType::stFolder,
            TKySortType::stCount};
}

} // namespace vexa

#include "catalogue/KyFileTexts.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "support/KyUnicode.h"

namespace vexa
{

std::u16string GetSizeString(std::int64_t aSize)
{
    static constexpr std::array<const char16_t*, 9> kUnits =
        {u"  B", u" KB", u" MB", u" GB", u" TB", u" PB", u" EB", u" ZB", u" YB"};
    double value = static_cast<double>(aSize);
    std::size_t unit = 0;
    while (value > 1024 && unit + 1 < kUnits.size()) {
        value /= 1024;
        ++unit;
    }
    int decimals = 0;
    if (unit != 0)
        decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
    // Halves round up, as people round: 1152 bytes are 1.13 KB, not the 1.12 that printf's ties-to-even gives.
    const double scale = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
    value = std::floor(value * scale + 0.5) / scale;
    char number[64];
    std::snprintf(number, sizeof number, "%.*f", decimals, value);
    std::u16string text = Utf8ToText(number);
    // snprintf uses the C library's current numeric locale; keep whatever separator it chose.
    return text + kUnits[unit];
}

std::u16string GetCountString(const TKyFile& aFile)
{
    if (aFile.SubFileCount() > 1)
        return Utf8ToText(std::to_string(aFile.SubFileCount() - 1));
    return aFile.IsFolder() ? u"0" : u"";
}

} // namespace vexa

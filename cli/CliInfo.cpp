// vexa-cli info: what a catalogue file holds.
#include <cmath>
#include <cstdio>

#include "catalogue/KyFileTexts.h"
#include "catalogue/KyPosixFileSystem.h"
#include "catalogue/KyVexa.h"
#include "cli/CliCommon.h"
#include "support/KyEventLoop.h"
#include "support/KyUnicode.h"

namespace vexa::cli
{

namespace
{

// yyyy/mm/dd hh:nn:ss of a local date-time value.
std::u16string FormatDateTime(TDateTime aValue)
{
    if (!std::isfinite(aValue) || std::fabs(aValue) > 3e6)
        return u"-";
    double days = std::trunc(aValue);
    double fraction = std::fabs(aValue - days);
    auto seconds = static_cast<long long>(std::llround(fraction * 86400.0));
    if (seconds >= 86400) {
        seconds -= 86400;
        days += aValue >= 0 ? 1 : -1;
    }
    // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
    long long z = static_cast<long long>(days) - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(z - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2);
    char text[64];
    std::snprintf(text,
                  sizeof text,
                  "%04lld/%02u/%02u %02lld:%02lld:%02lld",
                  year,
                  month,
                  day,
                  seconds / 3600,
                  seconds / 60 % 60,
                  seconds % 60);
    return Utf8ToText(text);
}

std::u16string YesNo(bool aValue)
{
    return aValue ? u"はい" : u"いいえ";
}

} // namespace

int RunInfo(const std::vector<std::string>& aArgs)
{
    if (aArgs.size() != 1 || aArgs[0].starts_with("-"))
        return UsageError(aArgs.empty() ? u"カタログファイルを指定してください。"
                                        : u"info にはカタログファイルだけを指定してください。");
    TKyPosixFileSystem fileSystem;
    TKyEventLoop loop;
    TVexa vexa(fileSystem, loop);
    vexa.OnMessage = [](const std::u16string& aMessage) {
        PrintError(aMessage);
    };
    std::u16string error;
    if (!vexa.LoadFromFile(aArgs[0], error)) {
        PrintError(error);
        return kExitUsage;
    }
    const TVexaBase& base = vexa.Base();
    std::u16string out;
    out += u"最終更新：" + FormatDateTime(base.LastUpdate()) + u"\n";
    out += u"大文字と小文字を区別しない：" + YesNo(base.IgnoreBigSmall) + u"\n";
    out += u"全角と半角を区別しない：" + YesNo(base.IgnoreZenHan) + u"\n";
    out += u"フォルダーごとの件数を制限する：" + YesNo(base.FileLimitation) + u"\n";
    out += u"制限件数：" + Utf8ToText(std::to_string(base.FileLimitationCount)) + u"\n";
    out += u"名前に拡張子を含める：" + YesNo(base.IncludeExtension) + u"\n";
    out += u"検索フォルダー：\n";
    for (int i = 0; i < base.RootDirs().Count(); ++i) {
        const TKyKeyValueItem& item = base.RootDirs().KeyValueItem(i);
        out += u"  " + item.Key + u"\t" + item.Value + u"\t" + (item.Visible ? u"検索する" : u"検索しない") + u"\n";
    }
    out += u"件数：" + Utf8ToText(std::to_string(base.Count())) + u"\n";
    for (const TKyFile* root : base.RootFiles().Items())
        out += u"  " + std::u16string(root->Name()) + u"\t" + root->Path() + u"\t" + GetCountString(*root) + u"\n";
    PrintOut(out);
    return kExitOk;
}

} // namespace vexa::cli

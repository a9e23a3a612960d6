/*
 * Small helpers for the catalogue code: length-prefixed UTF-16 text in streams, strict decimal
 * parsing, filling a fixed-size path field, a test for extensions with per-file icons, and a
 * lookup of special-folder names. The functions share no state. GetTextStream reads the layout
 * SetTextStream writes, and KyStrToInt builds on KyParseDecimal.
 */
#include "support/KestrinUtil.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "support/KyLittleEndian.h"

namespace vexa
{

void SetTextStream(TKyWriteStream& aStream, std::u16string_view aStr)
{
    // The prefix counts bytes, not units: "abc" is written as 6, then six bytes.
    aStream.WriteI32(static_cast<std::int32_t>(aStr.size() * 2));
    aStream.WriteUtf16(aStr);
}

bool GetTextStream(TKyReadStream& aStream, std::u16string& aStr)
{
    std::int32_t byteCount = 0;
    // The count is checked against the bytes left before resizing, so a corrupt count cannot force
    // a large allocation or a read past the end.
    if (!aStream.ReadI32(byteCount) || byteCount < 0 || static_cast<std::size_t>(byteCount) > aStream.Remaining())
        return false;
    const std::size_t units = static_cast<std::size_t>(byteCount) / 2;
    aStr.resize(units);
    // Units are read from the current position without advancing it; Skip then consumes all
    // byteCount bytes. For example, a count of 7 gives 3 units and moves 7 bytes.
    const std::uint8_t* bytes = aStream.Current();
    LoadUtf16LittleEndian(bytes, units, aStr.data());
    return aStream.Skip(static_cast<std::size_t>(byteCount));
}

bool KyParseDecimal(std::u16string_view aText, std::int32_t& aValue) noexcept
{
    bool negative = false;
    // A lone sign leaves nothing after it and is rejected below, as is an empty text.
    if (!aText.empty() && (aText.front() == u'-' || aText.front() == u'+')) {
        negative = aText.front() == u'-';
        aText.remove_prefix(1);
    }
    if (aText.empty())
        return false;
    // Accumulated as a magnitude; the limit of a negative number is one more than that of a positive one.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (const char16_t unit : aText) {
        if (unit < u'0' || unit > u'9')
            return false;
        magnitude = magnitude * 10 + (unit - u'0');
        // The check runs after each digit, so the 64-bit magnitude cannot overflow. Example:
        // "-2147483648" reaches 2147483648, equal to the negative limit, and is accepted;
        // "2147483648" is rejected.
        if (magnitude > limit)
            return false;
    }
    aValue = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

void KySetChar(std::u16string_view aValue, char16_t*& aPc1) noexcept
{
    // Example: "abc" writes a, b, c and two zeros and advances aPc1 by 5. A longer value is cut to
    // 258 units, so at most 260 units are written.
    const std::size_t count = std::min(aValue.size(), kKySetCharMax);
    std::copy_n(aValue.data(), count, aPc1);
    aPc1[count] = 0;
    aPc1[count + 1] = 0;
    aPc1 += count + 2;
}

bool IsSpecialIcon(std::u16string_view aExt) noexcept
{
    // ".EXE" does not match.
    return aExt == u".exe" || aExt == u".cur" || aExt == u".ico" || aExt == u".lnk" || aExt == u".url";
}

std::int32_t KyStrToInt(std::u16string_view aStr, std::int32_t aDefault) noexcept
{
    std::int32_t value = 0;
    // Negative values fall back to aDefault, while "-0" parses to 0 and is returned.
    if (!KyParseDecimal(aStr, value) || value < 0)
        return aDefault;
    return value;
}

std::u16string CSIDLToName(std::int32_t aID)
{
    struct TName {
        std::int32_t ID;
        const char16_t* Text;
    };
    static constexpr TName kNames[] = {
        {0, u"デスクトップ"},
        {1, u"インターネット"},
        {2, u"プログラム"},
        {3, u"コントロールパネル"},
        {4, u"プリンタ"},
        {5, u"マイドキュメント"},
        {6, u"お気に入り"},
        {7, u"スタートアップ"},
        {8, u"最近使ったファイル"},
        {9, u"送る"},
        {10, u"ゴミ箱"},
        {11, u"スタートメニュー"},
        {13, u"マイミュージック"},
        {14, u"マイビデオ"},
        {16, u"デスクトップ"},
        {17, u"ドライバ"},
        {18, u"ネットワーク"},
        {19, u"NETHOOD"},
        {20, u"フォント"},
        {21, u"TEMPLATES"},
        {22, u"スタートメニュー（共通）"},
        {23, u"プログラム（共通）"},
        {24, u"スタートアップ（共通）"},
        {25, u"デスクトップ（共通）"},
        {26, u"アプリケーションデータ"},
        {27, u"PrintHood"},
        {28, u"アプリケーションデータ"},
        {29, u"ALTSTARTUP"},
        {30, u"COMMON_ALTSTARTUP"},
        {31, u"お気に入り（共通）"},
        {32, u"INTERNET_CACHE"},
        {33, u"クッキー"},
        {34, u"履歴"},
        {35, u"COMMON_APPDATA"},
        {36, u"Windows"},
        {37, u"システム"},
        {38, u"プログラム"},
        {39, u"マイピクチャ"},
        {40, u"PROFILE"},
        {41, u"SYSTEMX86"},
        {42, u"PROGRAM_FILESX86"},
        {43, u"PROGRAM_FILES_COMMON"},
        {44, u"PROGRAM_FILES_COMMONX86"},
        {45, u"COMMON_TEMPLATES"},
        {46, u"ドキュメント（共通）"},
        {47, u"COMMON_ADMINTOOLS"},
        {48, u"ADMINTOOLS"},
        {49, u"CONNECTIONS"},
        {53, u"ミュージック（共通）"},
        {54, u"ピクチャ（共通）"},
        {55, u"ビデオ（共通）"},
        {56, u"RESOURCES"},
        {57, u"RESOURCES_LOCALIZED"},
        {58, u"COMMON_OEM_LINKS"},
        {59, u"CDBURN_AREA"},
        {61, u"COMPUTERSNEARME"},
        {0x0800, u"FLAG_PER_USER_INIT"},
        {0x1000, u"FLAG_NO_ALIAS"},
        {0x2000, u"FLAG_DONT_UNEXPAND"},
        {0x4000, u"FLAG_DONT_VERIFY"},
        {0x8000, u"FLAG_CREATE"},
        {0xFF00, u"FLAG_MASK"},
    };
    // A linear scan. An ID missing from the table, such as 12, gives the empty string. Several IDs
    // share the same text.
    for (const TName& name : kNames) {
        if (name.ID == aID)
            return name.Text;
    }
    return {};
}

} // namespace vexa

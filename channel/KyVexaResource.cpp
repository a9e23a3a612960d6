/*
 * Moves the thumbnail request between the record struct and the shared region. ToBytes and
 * FromBytes handle each field alone, little-endian, at its offsetof position, so the bytes do not
 * depend on the host's layout; SetPath and GetPath fill and read the fixed Path field.
 * KyWriteCDRequest puts the record at offset 0 and, for a path longer than kKySetCharMax units,
 * also the whole path at Thumbnail_LongPathOffset. KyReadCDRequest reads both back and takes the
 * long path only when it agrees with the record's own field.
 */
#include "channel/KyVexaResource.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "channel/ComMem.h"
#include "support/KestrinUtil.h"
#include "support/KyLittleEndian.h"

namespace vexa
{

void TKyCDRequest::SetPath(std::u16string_view aPath) noexcept
{
    char16_t* cursor = Path.data();
    KySetChar(aPath, cursor);
    // A path that fits gives 0; a longer one gives its length, so 300 units give 300. Through
    // KyWriteCDRequest the length is at most 4096, well under the uint32 clamp.
    LongPathUnits = aPath.size() <= kKySetCharMax
        ? 0
        : static_cast<std::uint32_t>(std::min<std::size_t>(aPath.size(), std::numeric_limits<std::uint32_t>::max()));
}

std::u16string TKyCDRequest::GetPath() const
{
    // With no zero unit in the field, all 260 units are returned.
    const auto end = std::find(Path.begin(), Path.end(), u'\0');
    return std::u16string(Path.begin(), end);
}

std::array<std::uint8_t, TKyCDRequest::kSize> TKyCDRequest::ToBytes() const noexcept
{
    std::array<std::uint8_t, kSize> bytes{};
    // Each UTF-16 unit takes two bytes from offset 0; the signed fields below are stored through
    // their unsigned bit patterns and cast back in FromBytes.
    for (std::size_t i = 0; i < kPathUnits; ++i)
        StoreLittleEndian<std::uint16_t>(bytes.data() + offsetof(TKyCDRequest, Path) + 2 * i, Path[i]);
    StoreLittleEndian<std::uint32_t>(bytes.data() + offsetof(TKyCDRequest, Width), static_cast<std::uint32_t>(Width));
    StoreLittleEndian<std::uint32_t>(bytes.data() + offsetof(TKyCDRequest, Height), static_cast<std::uint32_t>(Height));
    StoreLittleEndian<std::uint64_t>(bytes.data() + offsetof(TKyCDRequest, Data), Data);
    StoreLittleEndian<std::uint64_t>(bytes.data() + offsetof(TKyCDRequest, ImageList), ImageList);
    StoreLittleEndian<std::uint32_t>(bytes.data() + offsetof(TKyCDRequest, Style), static_cast<std::uint32_t>(Style));
    StoreLittleEndian<std::uint32_t>(bytes.data() + offsetof(TKyCDRequest, LongPathUnits), LongPathUnits);
    return bytes;
}

bool TKyCDRequest::FromBytes(std::span<const std::uint8_t> aBytes) noexcept
{
    // The size is checked before any field is touched, so a short span leaves the record as it
    // was.
    if (aBytes.size() < kSize)
        return false;
    const std::uint8_t* bytes = aBytes.data();
    for (std::size_t i = 0; i < kPathUnits; ++i)
        Path[i] = static_cast<char16_t>(LoadLittleEndian<std::uint16_t>(bytes + offsetof(TKyCDRequest, Path) + 2 * i));
    Width = static_cast<std::int32_t>(LoadLittleEndian<std::uint32_t>(bytes + offsetof(TKyCDRequest, Width)));
    Height = static_cast<std::int32_t>(LoadLittleEndian<std::uint32_t>(bytes + offsetof(TKyCDRequest, Height)));
    Data = LoadLittleEndian<std::uint64_t>(bytes + offsetof(TKyCDRequest, Data));
    ImageList = LoadLittleEndian<std::uint64_t>(bytes + offsetof(TKyCDRequest, ImageList));
    Style = static_cast<std::int32_t>(LoadLittleEndian<std::uint32_t>(bytes + offsetof(TKyCDRequest, Style)));
    LongPathUnits = LoadLittleEndian<std::uint32_t>(bytes + offsetof(TKyCDRequest, LongPathUnits));
    return true;
}

bool KyWriteCDRequest(TCommonMemoryStream& aStream, TKyCDRequest& aRecord, std::u16string_view aPath)
{
    // Checked before SetPath, so a refused path changes neither the record nor the region.
    if (aPath.size() > Thumbnail_PathMaxUnits || aPath.find(u'\0') != std::u16string_view::npos)
        return false;
    aRecord.SetPath(aPath);
    const auto bytes = aRecord.ToBytes();
    aStream.SetPosition(0);
    aStream.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // A 300-unit path writes 600 bytes from offset 20971520 - 8192 = 20963328, the start of the
    // last 8192 bytes, which holds the longest allowed path.
    if (aRecord.LongPathUnits != 0) {
        std::vector<std::uint8_t> tail(2 * aPath.size());
        for (std::size_t i = 0; i < aPath.size(); ++i)
            StoreLittleEndian<std::uint16_t>(tail.data() + 2 * i, aPath[i]);
        aStream.SetPosition(static_cast<std::int32_t>(Thumbnail_LongPathOffset));
        aStream.Write(tail.data(), static_cast<std::int32_t>(tail.size()));
    }
    return true;
}

bool KyReadCDRequest(TCommonMemoryStream& aStream, TKyCDRequest& aRecord, std::u16string& aPath)
{
    // Cleared first, so every false return leaves aPath empty.
    aPath.clear();
    std::array<std::uint8_t, TKyCDRequest::kSize> bytes{};
    aStream.SetPosition(0);
    if (aStream.Read(bytes.data(), static_cast<std::int32_t>(bytes.size())) != static_cast<std::int32_t>(bytes.size())
        || !aRecord.FromBytes(bytes))
        return false;
    const std::size_t units = aRecord.LongPathUnits;
    if (units == 0) {
        aPath = aRecord.GetPath();
        return true;
    }
    // A long count that would fit in the field, or exceeds the limit, matches no record
    // KyWriteCDRequest writes; the limit also keeps the tail read within 8192 bytes.
    if (units <= kKySetCharMax || units > Thumbnail_PathMaxUnits)
        return false;
    std::vector<std::uint8_t> tail(2 * units);
    aStream.SetPosition(static_cast<std::int32_t>(Thumbnail_LongPathOffset));
    if (aStream.Read(tail.data(), static_cast<std::int32_t>(tail.size())) != static_cast<std::int32_t>(tail.size()))
        return false;
    std::u16string path(units, u'\0');
    for (std::size_t i = 0; i < units; ++i)
        path[i] = static_cast<char16_t>(LoadLittleEndian<std::uint16_t>(tail.data() + 2 * i));
    // The field holds the path's first units and its terminator; anything else is not the record's own path.
    if (path.find(u'\0') != std::u16string::npos || aRecord.Path[kKySetCharMax] != 0
        || !std::equal(aRecord.Path.begin(), aRecord.Path.begin() + kKySetCharMax, path.begin()))
        return false;
    aPath = std::move(path);
    return true;
}

} // namespace vexa

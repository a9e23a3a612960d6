#include "channel/KyVexaResource.h"

#include <algorithm>

#include "support/KestrinUtil.h"

namespace vexa
{

namespace
{

void PutU16(std::uint8_t* aAt, std::uint16_t aValue) noexcept
{
    aAt[0] = static_cast<std::uint8_t>(aValue);
    aAt[1] = static_cast<std::uint8_t>(aValue >> 8);
}

void PutU32(std::uint8_t* aAt, std::uint32_t aValue) noexcept
{
    for (int i = 0; i < 4; ++i)
        aAt[i] = static_cast<std::uint8_t>(aValue >> (8 * i));
}

void PutU64(std::uint8_t* aAt, std::uint64_t aValue) noexcept
{
    for (int i = 0; i < 8; ++i)
        aAt[i] = static_cast<std::uint8_t>(aValue >> (8 * i));
}

std::uint16_t GetU16(const std::uint8_t* aAt) noexcept
{
    return static_cast<std::uint16_t>(aAt[0] | (aAt[1] << 8));
}

std::uint32_t GetU32(const std::uint8_t* aAt) noexcept
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | aAt[i];
    return value;
}

std::uint64_t GetU64(const std::uint8_t* aAt) noexcept
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | aAt[i];
    return value;
}

} // namespace

void TKyCDRequest::SetPath(std::u16string_view aPath) noexcept
{
    char16_t* cursor = Path.data();
    KySetChar(aPath, cursor);
}

std::u16string TKyCDRequest::GetPath() const
{
    const auto end = std::find(Path.begin(), Path.end(), u'\0');
    return std::u16string(Path.begin(), end);
}

std::array<std::uint8_t, TKyCDRequest::kSize> TKyCDRequest::ToBytes() const noexcept
{
    std::array<std::uint8_t, kSize> bytes{};
    for (std::size_t i = 0; i < kPathUnits; ++i)
        PutU16(bytes.data() + offsetof(TKyCDRequest, Path) + 2 * i, Path[i]);
    PutU32(bytes.data() + offsetof(TKyCDRequest, Width), static_cast<std::uint32_t>(Width));
    PutU32(bytes.data() + offsetof(TKyCDRequest, Height), static_cast<std::uint32_t>(Height));
    PutU64(bytes.data() + offsetof(TKyCDRequest, Data), Data);
    PutU64(bytes.data() + offsetof(TKyCDRequest, ImageList), ImageList);
    PutU32(bytes.data() + offsetof(TKyCDRequest, Style), static_cast<std::uint32_t>(Style));
    return bytes;
}

bool TKyCDRequest::FromBytes(std::span<const std::uint8_t> aBytes) noexcept
{
    if (aBytes.size() < kSize)
        return false;
    const std::uint8_t* bytes = aBytes.data();
    for (std::size_t i = 0; i < kPathUnits; ++i)
        Path[i] = static_cast<char16_t>(GetU16(bytes + offsetof(TKyCDRequest, Path) + 2 * i));
    Width = static_cast<std::int32_t>(GetU32(bytes + offsetof(TKyCDRequest, Width)));
    Height = static_cast<std::int32_t>(GetU32(bytes + offsetof(TKyCDRequest, Height)));
    Data = GetU64(bytes + offsetof(TKyCDRequest, Data));
    ImageList = GetU64(bytes + offsetof(TKyCDRequest, ImageList));
    Style = static_cast<std::int32_t>(GetU32(bytes + offsetof(TKyCDRequest, Style)));
    return true;
}

} // namespace vexa

#include "support/KestrinUtil.h"

#include <cstdint>

namespace vexa {

void SetTextStream(TKyWriteStream& aStream, std::u16string_view aStr)
{
    aStream.WriteI32(static_cast<std::int32_t>(aStr.size() * 2));
    for (const char16_t unit : aStr)
        aStream.WriteU16(unit);
}

bool GetTextStream(TKyReadStream& aStream, std::u16string& aStr)
{
    std::int32_t byteCount = 0;
    if (!aStream.ReadI32(byteCount) || byteCount < 0 || static_cast<std::size_t>(byteCount) > aStream.Remaining())
        return false;
    const std::size_t units = static_cast<std::size_t>(byteCount) / 2;
    aStr.resize(units);
    const std::uint8_t* bytes = aStream.Current();
    for (std::size_t i = 0; i < units; ++i)
        aStr[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return aStream.Skip(static_cast<std::size_t>(byteCount));
}

} // namespace vexa

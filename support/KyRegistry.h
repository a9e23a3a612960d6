#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/KySettingsStore.h"
#include "support/KyStream.h"

namespace vexa
{

// The key that holds every setting of the program.
inline constexpr std::u16string_view kKyRegistryKey = u"Software\\Kestrin\\Vexa\\5";

// Settings access with reads that never fail: each read takes a default and returns it when the value is
// missing, of another kind or unreadable. Works on a store it does not own.
class TKyRegistry final
{
public:
    explicit TKyRegistry(TKySettingsStore& aStore) noexcept
        : fStore(aStore)
    {
    }
    TKyRegistry(const TKyRegistry&) = delete;
    TKyRegistry& operator=(const TKyRegistry&) = delete;

    [[nodiscard]] bool OpenKey(std::u16string_view aKey, bool aCanCreate) { return fStore.OpenKey(aKey, aCanCreate); }
    [[nodiscard]] bool CloseKey() { return fStore.CloseKey(); }
    [[nodiscard]] bool DeleteKey(std::u16string_view aKey) { return fStore.DeleteKey(aKey); }

    bool ReadBool(std::u16string_view aName, bool aDefault); // any non-zero integer is true
    std::uint8_t ReadByte(std::u16string_view aName, std::uint8_t aDefault); // the integer's low 8 bits
    std::int32_t ReadInteger(std::u16string_view aName, std::int32_t aDefault);
    // An empty string reads as aDefault too.
    std::u16string ReadString(std::u16string_view aName, std::u16string_view aDefault);
    // True with the value's bytes when a binary value aName exists (a zero-length one gives an empty aStream);
    // false with an empty aStream otherwise.
    [[nodiscard]] bool ReadStream(std::u16string_view aName, std::vector<std::uint8_t>& aStream);

    // Write failures surface at CloseKey.
    void WriteBool(std::u16string_view aName, bool aValue) { WriteInteger(aName, aValue ? 1 : 0); }
    void WriteByte(std::u16string_view aName, std::uint8_t aValue) { WriteInteger(aName, aValue); }
    void WriteInteger(std::u16string_view aName, std::int32_t aValue);
    void WriteString(std::u16string_view aName, std::u16string_view aValue);
    void WriteStream(std::u16string_view aName, std::span<const std::uint8_t> aStream);
    void WriteStream(std::u16string_view aName, const TKyWriteStream& aStream) { WriteStream(aName, aStream.Bytes()); }

private:
    [[nodiscard]] bool ReadIntegerValue(std::u16string_view aName, std::int32_t& aValue);

    TKySettingsStore& fStore; // not owned
};

} // namespace vexa

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa
{

enum class TKySettingsKind : std::int32_t { skInteger, skString, skBinary };

// One stored value. Only the member that belongs to Kind is meaningful.
struct TKySettingsValue {
    TKySettingsKind Kind = TKySettingsKind::skString;
    std::int32_t Integer = 0;
    std::u16string String;
    std::vector<std::uint8_t> Binary;
};

// A persistent per-user store of named values in a tree of keys. Key paths are relative to the current user's
// root and separate their parts with '\' ("Software\Kestrin\Vexa\5"); a leading '\' is ignored. At most one key
// is open at a time; values are read and written in the open key. Main thread only.
//
// A store may keep an integer as its decimal text (a text file does), so it may hand back as skString what
// was written as skInteger; readers accept both forms.
class TKySettingsStore
{
public:
    virtual ~TKySettingsStore() = default;

    // False when the key does not exist and aCanCreate is false, or when it cannot be opened or created.
    [[nodiscard]] virtual bool OpenKey(std::u16string_view aPath, bool aCanCreate) = 0;
    // False when something written since OpenKey could not be saved.
    [[nodiscard]] virtual bool CloseKey() = 0;
    // Removes the key with its values and sub-keys; false when there was no such key or it could not be removed.
    [[nodiscard]] virtual bool DeleteKey(std::u16string_view aPath) = 0;

    // False when no key is open, the value is missing or the store cannot be read.
    [[nodiscard]] virtual bool ReadValue(std::u16string_view aName, TKySettingsValue& aValue) = 0;
    // A failure is reported by the following CloseKey.
    virtual void WriteValue(std::u16string_view aName, const TKySettingsValue& aValue) = 0;
};

} // namespace vexa

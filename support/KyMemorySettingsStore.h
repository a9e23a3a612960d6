#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/KySettingsStore.h"

namespace vexa
{

// A settings store in memory that keeps the kind of every value; for tests and for programs that must not
// touch the user's settings. Failures can be switched on to stand for an unreadable or unwritable store.
class TKyMemorySettingsStore final : public TKySettingsStore
{
public:
    [[nodiscard]] bool OpenKey(std::u16string_view aPath, bool aCanCreate) override;
    [[nodiscard]] bool CloseKey() override;
    [[nodiscard]] bool DeleteKey(std::u16string_view aPath) override;
    [[nodiscard]] bool ReadValue(std::u16string_view aName, TKySettingsValue& aValue) override;
    void WriteValue(std::u16string_view aName, const TKySettingsValue& aValue) override;

    void SetFailReads(bool aValue) noexcept { fFailReads = aValue; }
    void SetFailWrites(bool aValue) noexcept { fFailWrites = aValue; }

private:
    using TValues = std::map<std::u16string, TKySettingsValue, std::less<>>;

    std::map<std::u16string, TValues, std::less<>> fKeys; // by path without leading or trailing '\'
    std::optional<std::u16string> fOpenKey;
    bool fFailReads = false;
    bool fFailWrites = false;
    bool fWriteFailed = false; // since the key was opened
};

// The key path as the stores keep it: no leading or trailing '\'.
std::u16string KyNormalizeKeyPath(std::u16string_view aPath);

} // namespace vexa

/*
 * Keeps settings as a map from normalised key path to that key's named values. OpenKey chooses the
 * key that ReadValue and WriteValue act on, and CloseKey reports whether any write since the open
 * failed, so values are read and written only between those two calls.
 */
#include "support/KyMemorySettingsStore.h"

namespace vexa
{

std::u16string KyNormalizeKeyPath(std::u16string_view aPath)
{
    while (!aPath.empty() && aPath.front() == u'\\')
        aPath.remove_prefix(1);
    while (!aPath.empty() && aPath.back() == u'\\')
        aPath.remove_suffix(1);
    return std::u16string(aPath);
}

bool TKyMemorySettingsStore::OpenKey(std::u16string_view aPath, bool aCanCreate)
{
    // The previous key is closed first, so a failed open leaves no key open and later reads and
    // writes fail.
    fOpenKey.reset();
    fWriteFailed = false;
    if (fFailReads)
        return false;
    std::u16string path = KyNormalizeKeyPath(aPath);
    if (!fKeys.contains(path)) {
        if (!aCanCreate || fFailWrites)
            return false;
        // Creating a key creates the keys above it, as a registry does.
        for (std::size_t end = path.find(u'\\'); end != std::u16string::npos; end = path.find(u'\\', end + 1))
            fKeys.try_emplace(path.substr(0, end));
        fKeys.try_emplace(path);
    }
    fOpenKey = std::move(path);
    return true;
}

bool TKyMemorySettingsStore::CloseKey()
{
    const bool saved = !fWriteFailed;
    fOpenKey.reset();
    fWriteFailed = false;
    return saved;
}

bool TKyMemorySettingsStore::DeleteKey(std::u16string_view aPath)
{
    const std::u16string path = KyNormalizeKeyPath(aPath);
    if (fFailWrites || !fKeys.contains(path))
        return false;
    // The trailing separator keeps a\bc when a\b is deleted; for the root the prefix is empty, so
    // every key goes.
    const std::u16string below = path.empty() ? path : path + u'\\';
    std::erase_if(fKeys, [&](const auto& aKey) {
        return aKey.first == path || aKey.first.starts_with(below);
    });
    return true;
}

bool TKyMemorySettingsStore::ReadValue(std::u16string_view aName, TKySettingsValue& aValue)
{
    if (fFailReads || !fOpenKey)
        return false;
    const auto key = fKeys.find(*fOpenKey);
    if (key == fKeys.end())
        return false;
    const auto value = key->second.find(aName);
    if (value == key->second.end())
        return false;
    aValue = value->second;
    return true;
}

void TKyMemorySettingsStore::WriteValue(std::u16string_view aName, const TKySettingsValue& aValue)
{
    if (fFailWrites || !fOpenKey) {
        fWriteFailed = true;
        return;
    }
    // A key deleted while open comes back with its first value, as the file store does.
    fKeys[*fOpenKey].insert_or_assign(std::u16string(aName), aValue);
}

} // namespace vexa

// The per-extension cache of kind names.
#include "controller/KyFileExtNameList.h"

#include <algorithm>

#include "query/KyColumnText.h"

namespace vexa
{

namespace
{

// Folds only ASCII A to Z to lower case; every other unit, full-width letters included, is
// compared as it is.
constexpr char16_t FoldAscii(char16_t aUnit) noexcept
{
    return aUnit >= u'A' && aUnit <= u'Z' ? static_cast<char16_t>(aUnit + (u'a' - u'A')) : aUnit;
}

// The one ordering used both to keep fExtList sorted and to search it: ".JPG" and ".jpg" are
// equal, since neither is less than the other.
bool FoldedLess(std::u16string_view aLeft, std::u16string_view aRight) noexcept
{
    return std::lexicographical_compare(aLeft.begin(),
                                        aLeft.end(),
                                        aRight.begin(),
                                        aRight.end(),
                                        [](char16_t aL, char16_t aR) {
                                            return FoldAscii(aL) < FoldAscii(aR);
                                        });
}

// A folder's path: it always exists, so the desktop's folder name can be asked.
constexpr char16_t kRootFolder[] = u"/";

} // namespace

TKyFileExtNameList::TKyFileExtNameList(TKyTypeNameFunc aTypeName)
    : fTypeName(std::move(aTypeName))
{
    // Asked once, with the root path; GetExtName answers every folder with this name without
    // calling back. No callback and an empty answer both fall back.
    fFolderName = fTypeName ? fTypeName(kRootFolder, u"", true) : std::u16string();
    if (fFolderName.empty())
        fFolderName = ExtNameFallback(u"", true);
}

const std::u16string&
TKyFileExtNameList::GetExtName(std::u16string_view aPath, std::u16string_view aExt, bool aIsFolder)
{
    if (aIsFolder)
        return fFolderName;
    const auto place =
        std::lower_bound(fExtList.begin(), fExtList.end(), aExt, [](const auto& aItem, std::u16string_view aKey) {
            return FoldedLess(aItem.first, aKey);
        });
    // lower_bound gave the first key not less than aExt; it matches when aExt is not less than it
    // either.
    if (place != fExtList.end() && !FoldedLess(aExt, place->first))
        return fExtNameList[static_cast<std::size_t>(place->second)];
    // The name goes in first so its index is size-1; the key keeps the case first met, so a stored
    // ".JPG" serves ".jpg".
    fExtNameList.push_back(PathToExtName(aPath, aExt));
    fExtList.insert(place, {std::u16string(aExt), static_cast<std::int32_t>(fExtNameList.size() - 1)});
    // push_back on a deque leaves earlier names' references valid.
    return fExtNameList.back();
}

std::u16string TKyFileExtNameList::PathToExtName(std::u16string_view aPath, std::u16string_view aExt)
{
    std::u16string name = fTypeName ? fTypeName(aPath, aExt, false) : std::u16string();
    return name.empty() ? ExtNameFallback(aExt, false) : name;
}

} // namespace vexa

#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa
{

// Where kind names come from: the desktop's type name of the item at aPath, or empty when it has none.
using TKyTypeNameFunc =
    std::function<std::u16string(std::u16string_view aPath, std::u16string_view aExt, bool aIsFolder)>;

// The text of the kind column: the desktop's type name per extension, asked once for the first entry met with
// that extension and kept for the rest of the run (extensions compared with ASCII case folded, so .JPG and .jpg
// share one name). A painted row costs a binary search, never a look-up. Main thread only.
class TKyFileExtNameList final
{
public:
    // Asks aTypeName for the folder name at once.
    explicit TKyFileExtNameList(TKyTypeNameFunc aTypeName);
    TKyFileExtNameList(const TKyFileExtNameList&) = delete;
    TKyFileExtNameList& operator=(const TKyFileExtNameList&) = delete;

    // The kind name of the entry at aPath with extension aExt (with its dot; empty for none). The reference stays
    // valid as long as the list.
    const std::u16string& GetExtName(std::u16string_view aPath, std::u16string_view aExt, bool aIsFolder);
    // The desktop's name of the item, or the extension without its dot followed by " ファイル" when it has none.
    std::u16string PathToExtName(std::u16string_view aPath, std::u16string_view aExt);

    const std::u16string& FolderName() const noexcept { return fFolderName; }
    std::int32_t ExtCount() const noexcept { return static_cast<std::int32_t>(fExtList.size()); }

private:
    TKyTypeNameFunc fTypeName;
    std::u16string fFolderName;
    std::vector<std::pair<std::u16string, std::int32_t>>
        fExtList; // extension as first met -> name index, sorted folded
    std::deque<std::u16string> fExtNameList; // in the order first asked; a deque keeps handed-out references valid
};

} // namespace vexa

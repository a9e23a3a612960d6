#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "support/KyUnicode.h"

namespace vexa::testing
{

// Owns the entries of a small hand-built tree, as a catalogue would. Keys are the names with ASCII lowered,
// as the catalogue makes them under its default conditions.
class TEntryTree
{
public:
    TKyFile* AddRoot(std::u16string_view aPath, std::u16string_view aDisplayName, std::uint32_t aAttr = kAttrDirectory)
    {
        TKyFile* root = Make({0, 0, 0, aAttr, std::u16string(aPath)}, nullptr);
        root->SetName(aDisplayName);
        return root;
    }
    TKyFile* AddFolder(TKyFile* aParent, std::u16string_view aName, std::int64_t aSize = 0, TDateTime aDate = 0)
    {
        return Add(aParent, aName, kAttrDirectory, aSize, aDate);
    }
    TKyFile* AddFile(TKyFile* aParent, std::u16string_view aName, std::int64_t aSize = 0, TDateTime aDate = 0)
    {
        return Add(aParent, aName, kAttrNormal, aSize, aDate);
    }
    TKyFile* Add(TKyFile* aParent, std::u16string_view aName, std::uint32_t aAttr, std::int64_t aSize, TDateTime aDate)
    {
        TKyFile* file = Make({aSize, aDate, aDate, aAttr, std::u16string(aName)}, aParent);
        std::u16string key(aName);
        for (char16_t& unit : key) {
            if (unit >= u'A' && unit <= u'Z')
                unit = static_cast<char16_t>(unit + 32);
        }
        file->SetName(key);
        return file;
    }

private:
    TKyFile* Make(const TKyFileData& aData, TKyFile* aParent)
    {
        fEntries.push_back(std::make_unique<TKyFile>());
        TKyFile* file = fEntries.back().get();
        file->SetData(aData);
        file->SetParent(aParent);
        return file;
    }

    std::vector<std::unique_ptr<TKyFile>> fEntries;
};

// The reported names of a list's entries, in list order, as UTF-8 for readable failures.
inline std::vector<std::string> NamesOf(const TKyFileVector& aFiles)
{
    std::vector<std::string> names;
    for (const TKyFile* file : aFiles)
        names.push_back(TextToUtf8(file->DataName()));
    return names;
}

inline std::vector<std::string> NamesOf(const TKyFileList& aList)
{
    return NamesOf(aList.Items());
}

} // namespace vexa::testing

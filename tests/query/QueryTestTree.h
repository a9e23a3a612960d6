#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/KyFileList.h"
#include "catalogue/KyFileSystem.h"
#include "catalogue/KyFileTypes.h"
#include "catalogue/KyVexaBase.h"
#include "support/KyUnicode.h"

namespace vexa::test
{

// A file system held in memory, folders by path; enough for a scan on the calling thread.
class TMemoryFileSystem final : public TKyFileSystem
{
public:
    void AddRoot(const std::string& aPath)
    {
        TKyDirEntry entry;
        entry.Name = aPath;
        entry.Attr = kAttrDirectory;
        entry.Inode = ++fNextInode;
        fLookup[aPath] = entry;
        fFolders[aPath];
    }
    // aPath relative to nothing: the full path of the new entry; its folder must exist.
    void AddFile(const std::string& aPath, double aDate, std::int64_t aSize = 0)
    {
        Add(aPath, aDate, aSize, kAttrNormal);
    }
    void AddFolder(const std::string& aPath, double aDate)
    {
        Add(aPath, aDate, 0, kAttrDirectory);
        fFolders[aPath];
    }

    bool List(const std::string& aPath, std::size_t aLimit, std::vector<TKyDirEntry>& aEntries) override
    {
        const auto it = fFolders.find(aPath);
        if (it == fFolders.end())
            return false;
        aEntries.assign(it->second.begin(),
                        it->second.begin() + static_cast<std::ptrdiff_t>(std::min(aLimit, it->second.size())));
        return true;
    }
    bool Lookup(const std::string& aPath, TKyDirEntry& aEntry) override
    {
        const auto it = fLookup.find(aPath);
        if (it == fLookup.end())
            return false;
        aEntry = it->second;
        return true;
    }
    bool Rename(const std::string&, const std::string&) override { return false; }

private:
    void Add(const std::string& aPath, double aDate, std::int64_t aSize, std::uint32_t aAttr)
    {
        const std::size_t slash = aPath.find_last_of('/');
        TKyDirEntry entry;
        entry.Name = aPath.substr(slash + 1);
        entry.Size = aSize;
        entry.CreationTime = aDate;
        entry.LastWriteTime = aDate;
        entry.Attr = aAttr;
        entry.Inode = ++fNextInode;
        fFolders.at(aPath.substr(0, slash)).push_back(entry);
        fLookup[aPath] = entry;
    }

    std::map<std::string, std::vector<TKyDirEntry>> fFolders;
    std::map<std::string, TKyDirEntry> fLookup;
    std::uint64_t fNextInode = 1;
};

// The real names of a list's entries, in list order, as UTF-8.
inline std::vector<std::string> NamesOf(const TKyFileList& aList)
{
    std::vector<std::string> names;
    for (const TKyFile* file : aList.Items())
        names.push_back(TextToUtf8(file->DataName()));
    return names;
}

inline TKyFile* EntryAt(const TVexaBase& aBase, const std::string& aPath)
{
    TKyFile* file = aBase.GetFileFromPath(Utf8ToText(aPath));
    EXPECT_NE(file, nullptr) << aPath;
    return file;
}

} // namespace vexa::test

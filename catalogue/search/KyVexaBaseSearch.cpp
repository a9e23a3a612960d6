// Searching the catalogue: one mark per entry, narrowed request by request. The marks and everything a
// request reads live in the catalogue's search index, not in the entries, so that a request over a million
// entries is a pass over a few compact arrays.
#include <algorithm>

#include "catalogue/KyVexaBase.h"
#include "support/KyHankaku.h"
#include "support/KyHeap.h"

namespace vexa
{

namespace
{

std::vector<std::u16string> FoldAll(const TVexaBase& aBase, const std::vector<std::u16string>& aWords)
{
    std::vector<std::u16string> folded;
    folded.reserve(aWords.size());
    for (const std::u16string& word : aWords)
        folded.push_back(aBase.FoldWord(word));
    return folded;
}

} // namespace

TKySearchIndex& TVexaBase::SearchIndex()
{
    if (fSearchIndex.IsCurrentFor(*this, fSortedByNameFiles, fRootFiles, fKeysVersion))
        return fSearchIndex;
    const bool ranksCurrent = fSortedByNameFiles.Version() == fRanksVersion;
    if (fSearchIndex.IsCurrentWithoutNameOrder(*this, fRootFiles, fKeysVersion)) {
        fSearchIndex.PlaceNameOrder(fSortedByNameFiles, ranksCurrent); // see LoadFromStream
        return fSearchIndex;
    }
    fSearchIndex.Build(*this, fSortedByNameFiles, ranksCurrent, fRootFiles);
    fSearchIndex.SetKeysVersion(fKeysVersion);
    return fSearchIndex;
}

void TVexaBase::PrepareSearch()
{
    fKeyFolding = KeyFolding(); // the keys are made: later edits of the conditions wait for the next scan
    SearchIndex();
    // The scan or load that ends here freed far more than the catalogue keeps.
    ReleaseUnusedMemory();
    ReturnFreeHeapPages();
}

std::u16string TVexaBase::FoldWord(std::u16string_view aWord) const
{
    const TKyKeyFolding folding = KeyFolding();
    std::u16string folded = folding.IgnoreZenHan ? Hankaku(aWord) : std::u16string(aWord);
    if (folding.IgnoreBigSmall) {
        for (char16_t& unit : folded) {
            if (unit >= u'A' && unit <= u'Z')
                unit += 32;
        }
    }
    return folded;
}

void TVexaBase::SetList(const TKyFile* aFile, bool aSubFolders)
{
    TKySearchIndex& index = SearchIndex();
    if (!aFile)
        index.MarkAll();
    else if (aSubFolders)
        index.MarkBelow(aFile);
    else
        index.MarkChildren(aFile);
}

void TVexaBase::FindByName(const std::vector<std::u16string>& aCommands, bool aInclude)
{
    SearchIndex().NarrowByName(FoldAll(*this, aCommands), aInclude);
}

void TVexaBase::FindByKind(const std::vector<std::u16string>& aCommands, bool aInclude)
{
    std::vector<std::u16string> words = FoldAll(*this, aCommands);
    bool folders = false;
    bool files = false;
    std::erase_if(words, [&](const std::u16string& aWord) {
        if (aWord == u"\\folder")
            return folders = true;
        if (aWord == u"\\file")
            return files = true;
        return false;
    });
    SearchIndex().NarrowByKind(words, folders, files, aInclude);
}

void TVexaBase::GetResultList(TKyFileList& aFileList, TKySortType aSortType, bool aBeginSmall)
{
    aFileList.ClearFile();
    // The main list is newest first, so ascending dates walk it backwards; the name copy is ascending.
    const bool byName = aSortType == TKySortType::stName;
    SearchIndex().Collect(byName, byName ? aBeginSmall : !aBeginSmall, aFileList);
    aFileList.SetSortState(byName ? TKySortType::stName : TKySortType::stDate, aBeginSmall);
}

bool TVexaBase::Check(const TKyFile* aFile) const
{
    // Marks taken before the lists or keys changed belong to no entry any more.
    return fSearchIndex.IsCurrentFor(*this, fSortedByNameFiles, fRootFiles, fKeysVersion) && fSearchIndex.Marked(aFile);
}

} // namespace vexa

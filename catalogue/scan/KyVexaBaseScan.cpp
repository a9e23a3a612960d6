// The scan of the search folders into a new catalogue: entries recorded depth first as the listings arrive,
// then the orders and the search index built from them.
#include <algorithm>
#include <optional>

#include "catalogue/KyVexaBase.h"
#include "catalogue/scan/KyListingPool.h"
#include "catalogue/sorting/KySortEntries.h"
#include "support/KySideTask.h"
#include "support/KyTwoThreads.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

// One folder being recorded by the scan.
struct TScanFrame {
    TKyFile* Folder;
    std::uint32_t FolderIndex; // in the main list; for a search folder's own entry, which is not in it, none
    std::vector<TKyDirEntry> Entries;
    std::vector<TKyListingPool::TJob*> ChildJobs; // per entry: the listing of a folder to enter, else null
    std::size_t Next; // the entry to record next
};

constexpr std::uint32_t kNoIndex = UINT32_MAX;

void SetBySr(TKyFile* aFile, TKyFile* aParent, const TKyDirEntry& aSr)
{
    aFile->SetParent(aParent);
    aFile->SetData({aSr.Size, aSr.CreationTime, aSr.LastWriteTime, aSr.Attr, DecodeFileName(aSr.Name)});
}

} // namespace

bool TVexaBase::SetByPath(TKyFile* aFile, std::u16string_view aPath, TKyDirEntry& aFound)
{
    const bool found = fFileSystem.Lookup(EncodeFileName(aPath), aFound);
    if (found)
        SetBySr(aFile, nullptr, aFound);
    else
        aFile->SetAttr(0);
    aFile->SetDataName(aPath);
    return found;
}

void TVexaBase::GetFileList()
{
    SetEscape(false);
    ClearFile();
    fRootFiles.ClearFile();
    fRootStore.clear();

    // Entries are recorded on this thread in depth-first order; the listings of folders it will reach run
    // ahead on helper threads.
    const std::size_t limit = FileLimitation
        ? static_cast<std::size_t>(std::max<std::int64_t>(FileLimitationCount, 0) + 1)
        : SIZE_MAX; // n > limit stops a listing, so a folder keeps limit + 1 entries
    TKyListingPool pool(fFileSystem, ListingThreads, limit, fEscape);
    // The entries are recorded in the order of a walk of the tree, which the search index takes as it is.
    TKySearchIndex::TWalk walk;

    for (int i = 0; i < fRootDirs.Count(); ++i) {
        const TKyKeyValueItem& folder = fRootDirs.KeyValueItem(i);
        if (!folder.Visible)
            continue;
        TKyFile* root = NewRootFile();
        TKyDirEntry rootEntry;
        const bool found = SetByPath(root, folder.Value, rootEntry);
        root->SetName(folder.Key);
        fRootFiles.AddFile(root);
        RecordTree(root, found, rootEntry, pool, walk);
        walk.RootEnds.push_back(static_cast<std::uint32_t>(fItems.size()));
    }
    if (Escape())
        return;

    fItems.shrink_to_fit(); // grown by doubling while entries came; kept as long as the catalogue
    // The keys were made as the entries were recorded.
    AddSubtreeTotals(fItems, true);
    BuildScanOrders(walk);
    fLastUpdate = NowDateTime();
}

void TVexaBase::RecordTree(TKyFile* aRoot,
                           bool aFound,
                           const TKyDirEntry& aRootEntry,
                           TKyListingPool& aPool,
                           TKySearchIndex::TWalk& aWalk)
{
    if (!aFound || !aRoot->IsFolder() || Escape())
        return;
    std::vector<TScanFrame> frames;
    TScanFrame top{aRoot, kNoIndex, {}, {}, 0};
    // The search folder's own level has no limit.
    // A search folder that an earlier one holds, or the same folder again, keeps its root but no entries: every
    // folder is entered once in a scan.
    TKyListingPool::TJob* job =
        aPool.Request(EncodeFileName(aRoot->Path()), SIZE_MAX, aRootEntry.Device, aRootEntry.Inode);
    if (!job || !aPool.Take(job, top.Entries, top.ChildJobs))
        return;
    aRoot->ReserveChildren(top.Entries.size());
    frames.push_back(std::move(top));
    while (!frames.empty() && !Escape()) {
        TScanFrame& frame = frames.back();
        if (frame.Next == frame.Entries.size()) {
            if (frame.FolderIndex != kNoIndex)
                aWalk.Sizes[frame.FolderIndex] = static_cast<std::uint32_t>(fItems.size() - frame.FolderIndex);
            aPool.Recycle(std::move(frame.Entries));
            frames.pop_back();
            continue;
        }
        const std::size_t index = frame.Next++;
        TKyFile* file = NewFile();
        RecordEntry(file, frame.Folder, frame.Entries[index]);
        const auto fileIndex = static_cast<std::uint32_t>(fItems.size());
        AddFile(file);
        aWalk.Order.push_back(fileIndex);
        aWalk.Sizes.push_back(1);
        TKyListingPool::TJob* childJob = frame.ChildJobs[index];
        if (!childJob)
            continue;
        TScanFrame child{file, fileIndex, {}, {}, 0};
        if (!aPool.Take(childJob, child.Entries, child.ChildJobs) || child.Entries.empty())
            continue;
        file->ReserveChildren(child.Entries.size());
        frames.push_back(std::move(child)); // `frame` is not used past this point
    }
}

void TVexaBase::BuildScanOrders(const TKySearchIndex::TWalk& aWalk)
{
    SetSortState(TKySortType::stNone, false);
    // The name order first: its ranks settle the date order's ties.
    TKyFileVector byDate;
    const auto sortNamesAndDates = [&] {
        BuildNameOrder();
        byDate = fItems;
        SortEntries(byDate, TKySortType::stDate, false);
    };
    // The sorts read keys, folder bits and dates and write ranks; the index reads keys, extensions and the
    // main list in the order of the walk: the index is built while the orders are sorted, and then follows
    // the main list into date order.
    std::optional<TKySideTask> sorts;
    if (UseTwoThreads(fItems.size()))
        sorts.emplace(sortNamesAndDates);
    else
        sortNamesAndDates();
    fSearchIndex.BuildWithoutNameOrder(*this, fRootFiles, &aWalk);
    fSearchIndex.SetKeysVersion(fKeysVersion);
    if (sorts)
        sorts->Join();
    TakeSorted(std::move(byDate), TKySortType::stDate, false);
    fSearchIndex.FollowMainOrder(*this);
    PrepareSearch();
}

void TVexaBase::RecordEntry(TKyFile* aFile, TKyFile* aParent, const TKyDirEntry& aSr)
{
    aFile->SetParent(aParent);
    aFile->SetFileData(aSr.Size, aSr.CreationTime, aSr.LastWriteTime, aSr.Attr);
    thread_local std::u16string name;
    DecodeFileNameInto(aSr.Name, name);
    SetTextsFromName(aFile, name);
}

} // namespace vexa

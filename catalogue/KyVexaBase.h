#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/KyFileList.h"
#include "catalogue/KyTextPool.h"
#include "catalogue/format/KyNameRanks.h"
#include "catalogue/scan/KyFileSystem.h"
#include "catalogue/scan/KyListingPool.h"
#include "catalogue/search/KySearchIndex.h"
#include "support/KyDateTime.h"
#include "support/KyFileIO.h"
#include "support/KyKeyValueList.h"
#include "support/KyLargeMemory.h"
#include "support/KyStream.h"

namespace vexa
{

// What reading a catalogue file came to.
enum class TKyLoadStatus { Loaded, OldVersion, Damaged };

// The first bytes of every catalogue file; a save replaces no other non-empty file.
inline constexpr std::string_view kCatalogueMagic = "vexa";

// A path of the form the scan gives a search folder and its root: absolute, no "." or ".." components, no
// doubled or trailing delimiter ("/" itself aside), no NUL. Any other would point elsewhere than it reads.
bool IsNormalAbsolutePath(std::u16string_view aPath);

// How the search keys fold names: the catalogue's conditions at the time the keys were made.
struct TKyKeyFolding {
    bool IgnoreBigSmall = true;
    bool IgnoreZenHan = true;
    bool IncludeExtension = true;
};

// One catalogue: every file and folder below the search folders, with the conditions that shape the search
// keys. The main list (this list) holds every entry but the roots, newest first; the catalogue owns them all.
class TVexaBase final : public TKyFileList
{
public:
    explicit TVexaBase(TKyFileSystem& aFileSystem);
    ~TVexaBase() override;

    TKyFileList& RootFiles() noexcept { return fRootFiles; }
    const TKyFileList& RootFiles() const noexcept { return fRootFiles; }
    TKyKeyValueList& RootDirs() noexcept { return fRootDirs; }
    const TKyKeyValueList& RootDirs() const noexcept { return fRootDirs; }
    TKyFileList& SortedByNameFiles() noexcept { return fSortedByNameFiles; }
    const TKyFileList& SortedByNameFiles() const noexcept { return fSortedByNameFiles; }
    TDateTime LastUpdate() const noexcept { return fLastUpdate; }
    bool Escape() const noexcept { return fEscape.load(std::memory_order_relaxed); }
    void SetEscape(bool aValue) noexcept { fEscape.store(aValue, std::memory_order_relaxed); }

    bool IgnoreBigSmall = true; // fold ASCII case in keys and query words
    bool IgnoreZenHan = true; // fold full-width to half-width in keys and query words
    bool FileLimitation = true; // apply the per-folder limit below the roots
    std::int32_t FileLimitationCount = 1000;
    bool IncludeExtension = true; // the name key keeps the extension
    unsigned ListingThreads = TKyListingPool::DefaultThreads(); // helpers that list folders ahead of a scan

    // The folding of the keys made so far. The conditions above may be edited afterwards (they apply from the next
    // scan): keys made later (a rename) and query words keep folding this way, so that keys and words agree.
    TKyKeyFolding KeyFolding() const noexcept;

    // Copies the conditions and the search folders of aOther; roots already listed take the folders' names.
    void AssignConditions(const TVexaBase& aOther);

    // Fills the catalogue from the search folders; runs on the scan worker.
    void GetFileList();
    void SetFileNameAndExt();
    void SetFileNameAndExtItem(TKyFile* aFile);
    // The entry's texts from its reported name: the key under this catalogue's conditions and the extension.
    void SetTextsFromName(TKyFile* aFile, std::u16string_view aName);
    // The same into aPool: threads making keys at once each use a pool of their own.
    void SetTextsFromName(TKyFile* aFile, std::u16string_view aName, TKyTextPool& aPool) const;

    // A root's new display name, or a rename on disk. On a failed rename aNewName becomes the old name.
    [[nodiscard]] bool ChangeName(TKyFile* aFile, std::u16string& aNewName);
    [[nodiscard]] bool Rename(TKyFile* aFile, const std::u16string& aNewName);
    // Looks the entry up on disk and marks it vsError when it is gone (vsNormal again when it is back).
    bool Exist(TKyFile* aFile);

    // Makes what the search reads now (otherwise the first search after a change does): a scan and a load end
    // with it, on their worker.
    void PrepareSearch();
    // One search: SetList marks the start set, each request narrows it, GetResultList collects what is left.
    // aFile none: the whole catalogue; with aSubFolders: everything below aFile; else aFile's direct children.
    void SetList(const TKyFile* aFile, bool aSubFolders);
    // Words that must all occur in the search key (folded like the keys); aInclude false removes the matches.
    void FindByName(const std::vector<std::u16string>& aCommands, bool aInclude);
    // Words any of which occurs in the extension; "\folder" and "\file" stand for folders and files.
    void FindByKind(const std::vector<std::u16string>& aCommands, bool aInclude);
    // The marked entries in name order (for stName) or date order (anything else), in the direction asked.
    void GetResultList(TKyFileList& aFileList, TKySortType aSortType, bool aBeginSmall);
    // The search mark of an entry of the main list: whether it is still in the search being evaluated.
    bool Check(const TKyFile* aFile) const;
    // A query word folded as the keys are under this catalogue's conditions (the extension is kept).
    std::u16string FoldWord(std::u16string_view aWord) const;

    void ClearFile() override; // frees every entry of the main list
    TKyFile* GetFileFromPath(std::u16string_view aPath) const override;

    void SaveToStream(TKyWriteStream& aStream);
    // Reads a whole catalogue file into this fresh catalogue. On Damaged, aError says what is wrong. aStreamRead,
    // when given, runs as soon as the stream's bytes are no longer needed, before the links, the name order and
    // the search index are made: the caller can free them then.
    // aSavedRanks, when given, are name ranks saved with these very bytes (the caller compared their ContentHash,
    // see KyNameRanks.h): used for the name order when they also name aStream's size and time of update and
    // give every entry read a place of its own; else the names are sorted. Their memory is freed once they have
    // been looked at.
    TKyLoadStatus LoadFromStream(TKyReadStream& aStream,
                                 std::u16string& aError,
                                 const std::function<void()>& aStreamRead = {},
                                 TKyNameRanks* aSavedRanks = nullptr);
    // The same from a whole file's bytes, which are freed once read: they are as large as the catalogue's entries.
    TKyLoadStatus LoadFromFileBytes(TKyFileBytes aData, std::u16string& aError, TKyNameRanks* aSavedRanks = nullptr);
    // The name rank of each entry of the main list, in its order, for saving beside the file; empty when the
    // ranks are not those of the current name order.
    std::vector<std::uint32_t> NameRanks() const;
    // Whether the name order was taken from saved ranks by the last load.
    bool NameOrderWasSaved() const noexcept { return fNameOrderWasSaved; }

    // A new entry owned by the catalogue.
    TKyFile* NewFile();
    TKyFile* NewRootFile();
    // Fills a root from the file system's entry for aPath; its reported name becomes aPath itself.
    // False, with attribute 0, when nothing is there.
    bool SetByPath(TKyFile* aFile, std::u16string_view aPath, TKyDirEntry& aFound);

private:
    bool LoadFileListBlock(TKyReadStream& aStream,
                           TKyFileList& aList,
                           bool aRoots,
                           TKyLargeVector<std::int32_t>& aParentSerials,
                           std::u16string& aError);
    bool LinkAndCount(const TKyLargeVector<std::int32_t>& aParentSerials,
                      std::u16string& aError,
                      TKySearchIndex::TWalk* aWalk = nullptr);
    static void AddSubtreeTotals(const TKyFileVector& aPreorder, bool aSizesToo);
    void RecordEntry(TKyFile* aFile, TKyFile* aParent, const TKyDirEntry& aSr);
    // Records everything below a search folder's entry, in the order of a walk of its tree, and that walk.
    void RecordTree(TKyFile* aRoot,
                    bool aFound,
                    const TKyDirEntry& aRootEntry,
                    TKyListingPool& aPool,
                    TKySearchIndex::TWalk& aWalk);
    // The name and date orders and the search index of the entries a scan recorded along aWalk.
    void BuildScanOrders(const TKySearchIndex::TWalk& aWalk);
    void ResetTexts(TKyFile* aFile); // keys and extension from the name, pictures to be looked up again
    void BuildNameOrder();
    // The name order from saved ranks; false, with the name list empty, when they do not give each entry of the
    // main list a place of its own.
    bool AdoptNameRanks(const std::vector<std::uint32_t>& aRanks);
    void FreeEntries();
    // Gives back the unused ends of the last blocks of entries and texts, once a scan or load has made them.
    void ReleaseUnusedMemory() noexcept;
    TKySearchIndex& SearchIndex(); // rebuilt first when the lists or keys changed since

    TKyFileSystem& fFileSystem;
    TKyFileList fRootFiles;
    TKyKeyValueList fRootDirs;
    TDateTime fLastUpdate;
    TKyFileList fSortedByNameFiles;
    std::atomic<bool> fEscape = false; // set by the main thread, polled by the scan worker

    TKyTextPool fTextPool; // the texts of the main list's entries
    // Entries live in blocks so that millions of them cost few allocations and never move. The first blocks are
    // small, for the many small catalogues; then blocks of whole huge pages (see KyLargeMemory.h).
    static constexpr std::size_t kSmallBlockEntries = 4096;
    static constexpr std::size_t kSmallBlocks = 8;
    static constexpr std::size_t kLargeBlockEntries = kHugePageBytes / sizeof(TKyFile);
    std::vector<TKyLargeArray<TKyFile>> fBlocks;
    std::vector<std::unique_ptr<TKyFile>> fRootStore;

    TKySearchIndex fSearchIndex;
    std::uint64_t fKeysVersion = 0; // counts key changes of entries already in the lists
    // Fixed once the catalogue is made (PrepareSearch) or its keys are made anew; until then the conditions.
    std::optional<TKyKeyFolding> fKeyFolding;
    std::uint64_t fRanksVersion = UINT64_MAX; // the name list's version when its entries got their ranks
    bool fNameOrderWasSaved = false;
};

// A name an entry inside a folder can have: not empty, not "." or "..", without '/' or NUL.
bool IsUsableFileName(std::u16string_view aName);

} // namespace vexa

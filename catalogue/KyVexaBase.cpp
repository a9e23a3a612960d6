#include "catalogue/KyVexaBase.h"

#include <algorithm>

#include "support/KyHankaku.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

bool IsUsableName(std::u16string_view aName)
{
    return !aName.empty() && aName != u"." && aName != u".." && aName.find(u'/') == std::u16string_view::npos
        && aName.find(u'\0') == std::u16string_view::npos;
}

} // namespace

TVexaBase::TVexaBase(TKyFileSystem& aFileSystem)
    : fFileSystem(aFileSystem)
    , fLastUpdate(NowDateTime())
{
}

TVexaBase::~TVexaBase()
{
    fSortedByNameFiles.ClearFile();
    fRootFiles.ClearFile();
    FreeEntries();
}

TKyKeyFolding TVexaBase::KeyFolding() const noexcept
{
    return fKeyFolding.value_or(TKyKeyFolding{IgnoreBigSmall, IgnoreZenHan, IncludeExtension});
}

void TVexaBase::AssignConditions(const TVexaBase& aOther)
{
    IgnoreBigSmall = aOther.IgnoreBigSmall;
    IgnoreZenHan = aOther.IgnoreZenHan;
    FileLimitation = aOther.FileLimitation;
    FileLimitationCount = aOther.FileLimitationCount;
    IncludeExtension = aOther.IncludeExtension;
    fRootDirs.Assign(aOther.fRootDirs);
    // Roots already listed take the display names their folders have now.
    for (TKyFile* root : fRootFiles.Items()) {
        const int folder = fRootDirs.FindValue(root->DataName());
        if (folder >= 0 && root->Name() != fRootDirs.Keys(folder))
            root->SetName(fRootDirs.Keys(folder));
    }
}

TKyFile* TVexaBase::NewFile()
{
    // Made as handed out, so that the rest of a new block stays untouched: a block's deleter counts them.
    if (fBlocks.empty() || fBlocks.back().get_deleter().Made == fBlocks.back().get_deleter().Count) {
        fBlocks.push_back(
            MakeLargeRoom<TKyFile>(fBlocks.size() < kSmallBlocks ? kSmallBlockEntries : kLargeBlockEntries));
    }
    TKyLargeArray<TKyFile>& block = fBlocks.back();
    TKyFile* file = std::construct_at(block.get() + block.get_deleter().Made);
    ++block.get_deleter().Made;
    return file;
}

void TVexaBase::ReleaseUnusedMemory() noexcept
{
    if (!fBlocks.empty()) {
        const TKyLargeArrayDeleter<TKyFile>& last = fBlocks.back().get_deleter();
        ReleaseUnusedLarge(fBlocks.back().get(), last.Count * sizeof(TKyFile), last.Made * sizeof(TKyFile));
    }
    fTextPool.ReleaseUnused();
}

TKyFile* TVexaBase::NewRootFile()
{
    fRootStore.push_back(std::make_unique<TKyFile>());
    return fRootStore.back().get();
}

void TVexaBase::FreeEntries()
{
    fBlocks.clear();
    fTextPool.Clear();
}

void TVexaBase::ClearFile()
{
    fSortedByNameFiles.ClearFile();
    TKyFileList::ClearFile();
    SetSortState(TKySortType::stNone, false);
    FreeEntries();
    fKeyFolding.reset(); // no keys left: the next ones follow the conditions
    // Child lists of the roots point into the freed entries.
    for (TKyFile* root : fRootFiles.Items()) {
        if (root->ChildFiles())
            root->ChildFiles()->ClearFile();
    }
}

void TVexaBase::AddSubtreeTotals(const TKyFileVector& aPreorder, bool aSizesToo)
{
    // Every entry comes after its ancestors, so walking backwards completes an entry before it reaches its parent.
    for (auto it = aPreorder.rbegin(); it != aPreorder.rend(); ++it) {
        TKyFile* file = *it;
        TKyFile* parent = file->Parent();
        if (!parent)
            continue;
        if (aSizesToo)
            parent->SetSize(parent->Size() + file->Size());
        parent->SetSubFileCount(parent->SubFileCount() + file->SubFileCount());
    }
}

void TVexaBase::BuildNameOrder()
{
    fSortedByNameFiles.Assign(*this);
    fSortedByNameFiles.Sort(TKySortType::stName, true);
    const TKyFileVector& byName = fSortedByNameFiles.Items();
    for (std::size_t i = 0; i < byName.size(); ++i)
        byName[i]->SetNameRank(static_cast<std::uint32_t>(i));
    fRanksVersion = fSortedByNameFiles.Version();
}

bool TVexaBase::AdoptNameRanks(const std::vector<std::uint32_t>& aRanks)
{
    const std::size_t count = fItems.size();
    fSortedByNameFiles.ClearFile();
    if (aRanks.size() != count)
        return false;
    // Each rank once.
    fSortedByNameFiles.AddFilled(count, [&](TKyFile** aByName) -> std::size_t {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t rank = aRanks[i];
            if (rank >= count || aByName[rank])
                return 0;
            aByName[rank] = fItems[i];
        }
        return count;
    });
    // The order itself is not checked again: the ranks were saved with these very bytes (see KyNameRanks.h),
    // by a version of the same name order.
    if (fSortedByNameFiles.Count() != static_cast<int>(count)) {
        fSortedByNameFiles.ClearFile();
        return false;
    }
    fSortedByNameFiles.SetSortState(TKySortType::stName, true);
    for (std::size_t i = 0; i < count; ++i)
        fItems[i]->SetNameRank(aRanks[i]);
    fRanksVersion = fSortedByNameFiles.Version();
    return true;
}

std::vector<std::uint32_t> TVexaBase::NameRanks() const
{
    if (fRanksVersion != fSortedByNameFiles.Version() || fSortedByNameFiles.Count() != Count())
        return {};
    std::vector<std::uint32_t> ranks(fItems.size());
    for (std::size_t i = 0; i < fItems.size(); ++i)
        ranks[i] = fItems[i]->NameRank();
    return ranks;
}

void TVexaBase::SetTextsFromName(TKyFile* aFile, std::u16string_view aName)
{
    SetTextsFromName(aFile, aName, fTextPool);
}

void TVexaBase::SetTextsFromName(TKyFile* aFile, std::u16string_view aName, TKyTextPool& aPool) const
{
    // One scratch buffer per thread: a scan or a load makes millions of keys.
    thread_local std::vector<char16_t> scratch;
    if (scratch.size() < 3 * aName.size()) // the extension, then the key, which folding can make twice as long
        scratch.resize(3 * aName.size());
    // The extension as ExtensionInto finds it: from the last dot on, unless a delimiter follows that dot.
    std::size_t extStart = aName.size();
    if (!aFile->IsFolder()) {
        for (std::size_t i = aName.size(); i-- > 0;) {
            if (aName[i] == u'.' || aName[i] == u'/') {
                if (aName[i] == u'.')
                    extStart = i;
                break;
            }
        }
    }
    const std::size_t extLength = aName.size() - extStart;
    char16_t* ext = scratch.data();
    for (std::size_t i = 0; i < extLength; ++i) {
        const char16_t unit = aName[extStart + i];
        ext[i] = unit >= u'A' && unit <= u'Z' ? unit + 32 : unit;
    }
    char16_t* key = ext + extLength;
    const TKyKeyFolding folding = KeyFolding();
    std::size_t keyLength = FoldKey(aName, folding.IgnoreZenHan, folding.IgnoreBigSmall, key);
    if (!folding.IncludeExtension)
        keyLength = keyLength > extLength ? keyLength - extLength : 0;
    aFile->SetTexts(aName, {key, keyLength}, {ext, extLength}, &aPool);
}

void TVexaBase::SetFileNameAndExtItem(TKyFile* aFile)
{
    // One changed entry is patched into a current search index; making it anew would stall the next search.
    const bool indexCurrent = fSearchIndex.IsCurrentFor(*this, fSortedByNameFiles, fRootFiles, fKeysVersion);
    ResetTexts(aFile);
    ++fKeysVersion;
    if (indexCurrent && fSearchIndex.Update(aFile))
        fSearchIndex.SetKeysVersion(fKeysVersion);
}

void TVexaBase::ResetTexts(TKyFile* aFile)
{
    SetTextsFromName(aFile, aFile->DataName());
    aFile->ChangeDisplay([](TKyFileDisplay& aDisplay) {
        aDisplay.SmallImageIndex = -1;
        aDisplay.LargeImageIndex = -1;
        aDisplay.SmallImageState = TImageState::isNoCheck;
        aDisplay.LargeImageState = TImageState::isNoCheck;
    });
}

void TVexaBase::SetFileNameAndExt()
{
    fKeyFolding = TKyKeyFolding{IgnoreBigSmall, IgnoreZenHan, IncludeExtension}; // every key follows the conditions
    for (TKyFile* file : fItems)
        ResetTexts(file);
    ++fKeysVersion; // the search index is made anew for the next search
}

bool TVexaBase::Exist(TKyFile* aFile)
{
    TKyDirEntry found;
    const bool exists = fFileSystem.Lookup(EncodeFileName(aFile->Path()), found) && (found.Attr & kAttrHidden) == 0;
    if (!exists) {
        aFile->SetVisibleState(TKyFileVisibleState::vsError);
        return false;
    }
    if (aFile->VisibleState() != TKyFileVisibleState::vsNormal)
        aFile->SetVisibleState(TKyFileVisibleState::vsNormal);
    return true;
}

bool TVexaBase::ChangeName(TKyFile* aFile, std::u16string& aNewName)
{
    if (!aFile)
        return false;
    if (!aFile->Parent()) {
        // A root's name is only its display name; nothing on disk changes.
        for (int i = 0; i < fRootDirs.Count(); ++i) {
            if (fRootDirs.Values(i) == aFile->DataName()) {
                fRootDirs.KeyValueItem(i).Key = aNewName;
                break;
            }
        }
        aFile->SetName(aNewName);
        return true;
    }
    if (!Exist(aFile))
        return false;
    if (Rename(aFile, aNewName))
        return true;
    aNewName = std::u16string(aFile->DataName());
    return false;
}

bool TVexaBase::Rename(TKyFile* aFile, const std::u16string& aNewName)
{
    // A name with a delimiter or a dot-only name would move the entry somewhere else.
    if (!aFile || !aFile->Parent() || !IsUsableName(aNewName))
        return false;
    std::u16string target = aFile->Parent()->Path();
    if (target.empty() || target.back() != u'/')
        target.push_back(u'/');
    target += aNewName;
    if (!fFileSystem.Rename(EncodeFileName(aFile->Path()), EncodeFileName(target)))
        return false;
    aFile->SetDataName(aNewName);
    SetFileNameAndExtItem(aFile);
    return true;
}

TKyFile* TVexaBase::GetFileFromPath(std::u16string_view aPath) const
{
    if (aPath.empty())
        return nullptr;
    for (TKyFile* root : fRootFiles.Items()) {
        if (root->Path() == aPath)
            return root;
    }
    return TKyFileList::GetFileFromPath(aPath);
}

bool IsUsableFileName(std::u16string_view aName)
{
    return IsUsableName(aName);
}

} // namespace vexa

/*
 * Registers the gallery page "dirtree": a folder tree view fed by a catalogue that scans an
 * in-memory file system. TSampleCatalogue keeps that file system, the event loop, the catalogue
 * and both image lists together on the heap, and the tree's destruction deletes it. The page adds
 * two root folders, runs the loop until loading ends, then marks two folders with visible states
 * and opens two others.
 */
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileTypes.h"
#include "catalogue/KyVexa.h"
#include "catalogue/scan/KyFileSystem.h"
#include "platform/KestrinShell.h"
#include "platform/KyQtPicture.h"
#include "support/KyEventLoop.h"
#include "thumbnails/KyImageListIcon.h"
#include "ui/KyDirTreeView.h"
#include "ui/gallery/GalleryPages.h"

namespace
{

using namespace vexa;

// Two search folders held in memory, with Japanese names, scanned as the disk would be.
class TSampleFileSystem final : public TKyFileSystem
{
public:
    // Roots are reachable only through Lookup and children only through List; each entry takes the
    // next inode, starting from 2.
    TSampleFileSystem()
    {
        for (const char* root : {"/home/user/Documents", "/home/user/Pictures"}) {
            TKyDirEntry entry;
            entry.Name = root;
            entry.Attr = kAttrDirectory;
            entry.Inode = ++fNextInode;
            fRoots[root] = entry;
        }
        const char* const folders[] = {
            "/home/user/Documents/仕事",
            "/home/user/Documents/仕事/2024年度",
            "/home/user/Documents/仕事/議事録",
            "/home/user/Documents/写真",
            "/home/user/Documents/写真/旅行",
            "/home/user/Documents/写真/旅行/京都",
            "/home/user/Documents/写真/旅行/北海道",
            "/home/user/Documents/写真/家族",
            "/home/user/Documents/古いフォルダ",
            "/home/user/Documents/古いフォルダ/中身",
            "/home/user/Documents/隠したフォルダ",
            "/home/user/Documents/音楽",
            "/home/user/Pictures/スクリーンショット",
            "/home/user/Pictures/壁紙",
        };
        // Add files each entry under its parent path's text, so the order of this list does not
        // matter.
        for (const std::string folder : folders)
            Add(folder, kAttrDirectory);
        Add("/home/user/Documents/音楽/曲.mp3", kAttrNormal); // a folder of files only: no expand button
    }

    // An unknown path lists as empty but still succeeds; at most aLimit entries come back, in the
    // order they were added.
    bool List(const std::string& aPath, std::size_t aLimit, std::vector<TKyDirEntry>& aEntries) override
    {
        aEntries.clear();
        const auto it = fFolders.find(aPath);
        if (it != fFolders.end())
            aEntries.assign(it->second.begin(), it->second.begin() + std::min(aLimit, it->second.size()));
        return true;
    }
    // Only the two roots are found; any other path fails.
    bool Lookup(const std::string& aPath, TKyDirEntry& aEntry) override
    {
        const auto it = fRoots.find(aPath);
        if (it == fRoots.end())
            return false;
        aEntry = it->second;
        return true;
    }
    // Reports success without changing anything.
    bool Rename(const std::string&, const std::string&) override { return true; }

private:
    void Add(const std::string& aPath, std::uint32_t aAttr)
    {
        // Splits at the last slash: "/home/user/Documents/写真/旅行" becomes the name "旅行" under
        // "/home/user/Documents/写真".
        const std::size_t slash = aPath.rfind('/');
        TKyDirEntry entry;
        entry.Name = aPath.substr(slash + 1);
        entry.Attr = aAttr;
        entry.CreationTime = entry.LastWriteTime = 45000;
        entry.Inode = ++fNextInode;
        fFolders[aPath.substr(0, slash)].push_back(entry);
    }

    std::map<std::string, TKyDirEntry> fRoots;
    std::map<std::string, std::vector<TKyDirEntry>> fFolders;
    std::uint64_t fNextInode = 1;
};

// The desktop's icons; the "default folder" of aSearchFirst lists is the search picture instead, so that a list
// can hand it on as its first fixed picture.
class TGalleryIcons final : public TKyShellIconProvider
{
public:
    explicit TGalleryIcons(bool aSearch = false)
        : fSearch(aSearch)
    {
    }
    void GetShellIconFromPath(std::u16string_view aPath, TKyPicture& aBmp) override
    {
        vexa::GetShellIconFromPath(aPath, aBmp);
    }
    void GetShellIconFromExt(std::u16string_view aExt, TKyPicture& aBmp) override
    {
        vexa::GetShellIconFromExt(aExt, aBmp);
    }
    void GetShellIconDefaultFolder(TKyPicture& aBmp) override
    {
        if (!fSearch) {
            vexa::GetShellIconDefaultFolder(aBmp);
            return;
        }
        KyEnsureIconTheme();
        aBmp = KyPictureFromQImage(QIcon::fromTheme(QStringLiteral("system-search")).pixmap(16, 16).toImage());
    }

private:
    bool fSearch;
};

// Members are built in declaration order, so FileSystem and Loop exist before Vexa takes them, and
// each icon provider exists before the image list built on it.
struct TSampleCatalogue {
    TSampleFileSystem FileSystem;
    TKyEventLoop Loop;
    TVexa Vexa{FileSystem, Loop};
    TGalleryIcons SearchIcons{true};
    TKyImageListIcon Fixed{SearchIcons};
    TGalleryIcons Icons;
    TKyImageListIcon Images{Icons};
};

// Linear search of the folder's loaded children by name; nullptr when none matches.
TKyFile* ChildNamed(TKyFile* aFolder, std::u16string_view aName)
{
    for (TKyFile* child : aFolder->ChildFiles()->Items()) {
        if (child->DataName() == aName)
            return child;
    }
    return nullptr;
}

// The tree with a nested folder opened, a folder gone from disk (grey) and one hidden after deletion (blue).
QWidget* NewDirTreePage()
{
    using namespace std::chrono_literals;
    auto* sample = new TSampleCatalogue;
    // Fixed, built on the search icons, makes its default-folder picture; its index 0 is copied
    // into Images and FixedCount 1 marks that one entry as fixed.
    sample->Fixed.DefaultFolder();
    sample->Images.AddFromImageList(sample->Fixed, 0);
    sample->Images.FixedCount = 1;
    sample->Vexa.Base().RootDirs().AddKeyValue(u"ドキュメント", u"/home/user/Documents");
    sample->Vexa.Base().RootDirs().AddKeyValue(u"ピクチャ", u"/home/user/Pictures");
    sample->Vexa.GetFileList();
    // Waits at most 10 seconds for the reload to end; the page is built either way.
    sample->Loop.RunUntil(
        [&] {
            return !sample->Vexa.ReLoading();
        },
        10s);

    auto* tree = new TKyDirTreeView;
    tree->setWindowTitle(QStringLiteral("フォルダツリー"));
    QObject::connect(tree, &QObject::destroyed, [sample] {
        delete sample;
    });
    tree->SetImages(&sample->Images);
    tree->SetVexa(&sample->Vexa);
    tree->resize(240, 360);
    // Folders are marked and opened only when both roots loaded, root 0 being the first one added;
    // otherwise ChildNamed could return nullptr.
    if (sample->Vexa.Base().RootFiles().Count() == 2) {
        TKyFile* documents = sample->Vexa.Base().RootFiles().GetFile(0);
        ChildNamed(documents, u"古いフォルダ")->SetVisibleState(TKyFileVisibleState::vsError);
        ChildNamed(documents, u"隠したフォルダ")->SetVisibleState(TKyFileVisibleState::vsHide);
        tree->OpenFile(ChildNamed(documents, u"仕事"));
        tree->OpenFile(ChildNamed(ChildNamed(ChildNamed(documents, u"写真"), u"旅行"), u"京都"));
    }
    return tree;
}

vexa::gallery::TGalleryPage page("dirtree", [] {
    return NewDirTreePage();
});

} // namespace

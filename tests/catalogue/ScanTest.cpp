/*
 * Scans real folders made under a temporary folder through TKyPosixFileSystem and checks the
 * entries TVexaBase records. Scan adds search folders to RootDirs and calls GetFileList. Some
 * tests call GetFileList again to rescan under new options. ByRelativePath then maps the base's
 * entries by their path below a root. The tests cover listing into reused entries, limits per
 * folder, hidden names, totals, orders and search keys. They also cover symbolic links and folders
 * met more than once, non-UTF-8 and very deep paths, missing and invisible roots, and ChangeName.
 */
#include <algorithm>
#include <map>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/KyFileTexts.h"
#include "catalogue/KyVexaBase.h"
#include "catalogue/scan/KyPosixFileSystem.h"
#include "support/KyUnicode.h"
#include "tests/catalogue/TestTrees.h"

namespace vexa::testing
{
namespace
{

std::string Bytes(std::u16string_view aText)
{
    // Turns a UTF-16 path back into file-system bytes, undoing DecodeFileName, so it can be
    // compared with the temporary folder's byte paths.
    return EncodeFileName(aText);
}

// Entries by their path relative to the first root.
std::map<std::string, TKyFile*> ByRelativePath(const TVexaBase& aBase, const std::string& aRootPath)
{
    std::map<std::string, TKyFile*> files;
    for (TKyFile* file : aBase.Items())
        files[Bytes(file->Path()).substr(aRootPath.size() + 1)] = file;
    return files;
}

// Members are built in declaration order, so fFileSystem exists before fBase is given it.
class ScanTest : public ::testing::Test
{
protected:
    void Scan(std::initializer_list<std::pair<std::u16string, std::string>> aRoots)
    {
        // Each pair is a display name and a byte path, decoded to UTF-16 before it is added as a
        // search folder.
        for (const auto& [name, path] : aRoots)
            fBase.RootDirs().AddKeyValue(name, DecodeFileName(path));
        fBase.GetFileList();
    }

    TTempFolder fTemp;
    TKyPosixFileSystem fFileSystem;
    TVexaBase fBase{fFileSystem};
};

// A listing reuses the entries it is given (the scan hands back those it is done with): whatever they held,
// longer or shorter names, more or fewer entries, the result is the folder's entries alone.
TEST_F(ScanTest, ListingOverRecycledEntriesGivesTheFolderAlone)
{
    fTemp.MakeFile("d/a.txt", 3);
    fTemp.MakeFile("d/" + std::string(200, 'n'), 5);
    fTemp.MakeFolder("d/sub");
    const std::string folder = fTemp.Path() + "/d";
    // Sorting the lines lets two listings be compared whatever order the folder gives its entries
    // in.
    const auto describe = [](const std::vector<TKyDirEntry>& aEntries) {
        std::vector<std::string> lines;
        for (const TKyDirEntry& entry : aEntries)
            lines.push_back(entry.Name + " " + std::to_string(entry.Size) + " " + std::to_string(entry.Attr));
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    std::vector<TKyDirEntry> fresh;
    // SIZE_MAX sets no limit on the entries listed.
    ASSERT_TRUE(fFileSystem.List(folder, SIZE_MAX, fresh));
    ASSERT_EQ(fresh.size(), 3u);

    TKyDirEntry stale;
    stale.Name = std::string(300, 'x');
    stale.Size = 99;
    stale.Attr = kAttrHidden;
    for (const std::size_t held : {std::size_t(1), std::size_t(3), std::size_t(8)}) {
        SCOPED_TRACE(held);
        // Holding 1, 3 and 8 stale entries means fewer, as many and more than the 3 real ones.
        // Each stale entry has a 300-byte name, a size and the hidden bit, and none of these may
        // show in the result.
        std::vector<TKyDirEntry> reused(held, stale);
        ASSERT_TRUE(fFileSystem.List(folder, SIZE_MAX, reused));
        EXPECT_EQ(describe(reused), describe(fresh));
    }
    std::vector<TKyDirEntry> reused(4, stale);
    // A failed listing returns false and empties the vector instead of leaving the stale entries.
    EXPECT_FALSE(fFileSystem.List(folder + "/missing", SIZE_MAX, reused));
    EXPECT_TRUE(reused.empty());
    reused.assign(4, stale);
    ASSERT_TRUE(fFileSystem.List(folder, 2, reused)); // the limit counts the entries listed, not those held
    EXPECT_EQ(reused.size(), 2u);
}

TEST_F(ScanTest, PerFolderLimitKeepsOneMoreThanTheCountBelowARootOnly)
{
    for (int i = 0; i < 1500; ++i) {
        fTemp.MakeFile("root/f" + std::to_string(i));
        fTemp.MakeFile("root/sub/g" + std::to_string(i));
    }
    Scan({{u"Root", fTemp.Path() + "/root"}});
    const TKyFile* root = fBase.RootFiles().GetFile(0);
    const TKyFile* sub = fBase.GetFileFromPath(DecodeFileName(fTemp.Path() + "/root/sub"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(root->ChildFiles()->Count(), 1501); // 1500 files and the folder: no limit directly in a root
    // Under the starting settings, sub keeps 1001 of its 1500 files.
    EXPECT_EQ(sub->ChildFiles()->Count(), 1001);
    EXPECT_EQ(fBase.Count(), 1501 + 1001);
    // The root's count string counts every entry below it: 1501 + 1001 = 2502.
    EXPECT_EQ(GetCountString(*root), u"2502");

    struct Case {
        bool Limited;
        std::int32_t Count;
        int Expected;
    };
    // With no limit, sub keeps all 1500. With a limit of N, it keeps N + 1: 0 gives 1, 2 gives 3,
    // and 1499 gives all 1500.
    for (const Case c : {Case{false, 1000, 1500}, Case{true, 0, 1}, Case{true, 2, 3}, Case{true, 1499, 1500}}) {
        SCOPED_TRACE(c.Count);
        fBase.FileLimitation = c.Limited;
        fBase.FileLimitationCount = c.Count;
        fBase.GetFileList();
        // Sub is looked up again after each rescan instead of using the earlier pointer.
        sub = fBase.GetFileFromPath(DecodeFileName(fTemp.Path() + "/root/sub"));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->ChildFiles()->Count(), c.Expected);
        EXPECT_EQ(fBase.RootFiles().Count(), 1); // a rescan does not pile up roots
    }
}

TEST_F(ScanTest, HiddenEntriesAndEverythingBelowThemAreLeftOut)
{
    fTemp.MakeFile("r/.profile");
    fTemp.MakeFile("r/.cache/inner/deep.txt");
    fTemp.MakeFile("r/visible/.secret");
    fTemp.MakeFile("r/visible/shown.txt");
    Scan({{u"R", fTemp.Path() + "/r"}});
    const auto files = ByRelativePath(fBase, fTemp.Path() + "/r");
    std::vector<std::string> names;
    for (const auto& [path, file] : files)
        names.push_back(path);
    // A name starting with '.' is left out with everything below it. That drops .profile, .cache
    // and its contents, and visible/.secret.
    EXPECT_EQ(names, (std::vector<std::string>{"visible", "visible/shown.txt"}));
}

TEST_F(ScanTest, FoldersAndRootsCarryTheTotalsOfTheirTrees)
{
    fTemp.MakeFile("r/a.txt", 100);
    fTemp.MakeFile("r/s/b.txt", 20);
    fTemp.MakeFile("r/s/t/c.txt", 3);
    fTemp.MakeFolder("r/s/empty");
    Scan({{u"R", fTemp.Path() + "/r"}});
    const auto files = ByRelativePath(fBase, fTemp.Path() + "/r");
    const TKyFile* root = fBase.RootFiles().GetFile(0);
    // Sizes add up through folders: 100 + 20 + 3 = 123 at the root, 20 + 3 = 23 at s.
    EXPECT_EQ(root->Size(), 123);
    // The root's 7 is itself plus a.txt, s, b.txt, t, c.txt and empty. Its count string shows the
    // 6 below it, and s shows its 4: b.txt, t, c.txt, empty.
    EXPECT_EQ(root->SubFileCount(), 7);
    EXPECT_EQ(GetCountString(*root), u"6");
    EXPECT_EQ(files.at("s")->Size(), 23);
    EXPECT_EQ(GetCountString(*files.at("s")), u"4");
    EXPECT_EQ(GetCountString(*files.at("s/empty")), u"0");
    EXPECT_EQ(GetCountString(*files.at("a.txt")), u"");
    EXPECT_EQ(root->Name(), u"R");
}

TEST_F(ScanTest, OrdersAfterAScanAreNewestFirstAndByName)
{
    const struct {
        const char* Name;
        time_t Seconds;
    } files[] = {{"old.txt", 1000000000}, {"new.txt", 1700000000}, {"mid.txt", 1300000000}};
    for (const auto& f : files) {
        const std::string path = fTemp.MakeFile(std::string("r/") + f.Name);
        const timespec times[2] = {{f.Seconds, 0}, {f.Seconds, 0}};
        // Setting both access and modification times fixes the date order, whatever order the
        // files were made in.
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    fTemp.MakeFolder("r/zfolder");
    Scan({{u"R", fTemp.Path() + "/r"}});
    std::vector<std::u16string> byDate;
    for (const TKyFile* file : fBase.Items()) {
        // Folders are skipped here, since zfolder carries the time it was made.
        if (!file->IsFolder())
            byDate.push_back(std::u16string(file->Name()));
    }
    EXPECT_EQ(byDate, (std::vector<std::u16string>{u"new.txt", u"mid.txt", u"old.txt"}));
    std::vector<std::u16string> byName;
    for (const TKyFile* file : fBase.SortedByNameFiles().Items())
        byName.push_back(std::u16string(file->Name()));
    // In name order, zfolder comes before the files despite its name.
    EXPECT_EQ(byName, (std::vector<std::u16string>{u"zfolder", u"mid.txt", u"new.txt", u"old.txt"}));
    EXPECT_EQ(fBase.SortType(), TKySortType::stDate);
    EXPECT_FALSE(fBase.SortBeginSmall());
}

TEST_F(ScanTest, SearchKeysFollowTheConditions)
{
    fTemp.MakeFile("r/Report.TXT");
    fTemp.MakeFile("r/ＡＢＣ　ガイド.Txt");
    fTemp.MakeFolder("r/a.B");
    struct Case {
        bool IgnoreBigSmall;
        bool IgnoreZenHan;
        bool IncludeExtension;
        std::u16string Report;
        std::u16string Wide;
        std::u16string Folder;
    };
    // The bools are IgnoreBigSmall, IgnoreZenHan and IncludeExtension, then the expected keys.
    // IgnoreBigSmall lowers ASCII letters. IgnoreZenHan turns the full-width letters and space
    // into ASCII and the katakana into half-width forms. Without IncludeExtension a file's key
    // drops its extension, but a folder's keeps its dot part. Ext is .txt in every case.
    const Case cases[] = {
        {true, true, true, u"report.txt", u"abc ｶﾞｲﾄﾞ.txt", u"a.b"},
        {true, true, false, u"report", u"abc ｶﾞｲﾄﾞ", u"a.b"},
        {false, true, true, u"Report.TXT", u"ABC ｶﾞｲﾄﾞ.Txt", u"a.B"},
        {true, false, true, u"report.txt", u"ＡＢＣ　ガイド.txt", u"a.b"},
        {false, false, false, u"Report", u"ＡＢＣ　ガイド", u"a.B"},
    };
    fBase.RootDirs().AddKeyValue(u"R", DecodeFileName(fTemp.Path() + "/r"));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.IgnoreBigSmall << c.IgnoreZenHan << c.IncludeExtension);
        fBase.IgnoreBigSmall = c.IgnoreBigSmall;
        fBase.IgnoreZenHan = c.IgnoreZenHan;
        fBase.IncludeExtension = c.IncludeExtension;
        // Each case rescans, so the keys are built again under the new options.
        fBase.GetFileList();
        const auto files = ByRelativePath(fBase, fTemp.Path() + "/r");
        EXPECT_EQ(files.at("Report.TXT")->Name(), c.Report);
        EXPECT_EQ(files.at("Report.TXT")->Ext(), u".txt");
        EXPECT_EQ(files.at("ＡＢＣ　ガイド.Txt")->Name(), c.Wide);
        EXPECT_EQ(files.at("ＡＢＣ　ガイド.Txt")->Ext(), u".txt");
        EXPECT_EQ(files.at("a.B")->Name(), c.Folder);
        EXPECT_EQ(files.at("a.B")->Ext(), u"");
    }
}

TEST_F(ScanTest, LinkToAnAncestorIsRecordedButNotEntered)
{
    fTemp.MakeFile("r/a/file.txt");
    fTemp.MakeFile("elsewhere/outside.txt");
    // up points at r, which holds it: a link to an ancestor.
    ASSERT_EQ(symlink("..", (fTemp.Path() + "/r/a/up").c_str()), 0);
    ASSERT_EQ(symlink(fTemp.Path().c_str(), (fTemp.Path() + "/r/a/top").c_str()), 0);
    ASSERT_EQ(symlink("../elsewhere", (fTemp.Path() + "/r/other").c_str()), 0);
    ASSERT_EQ(symlink("missing", (fTemp.Path() + "/r/dangling").c_str()), 0);
    Scan({{u"R", fTemp.Path() + "/r"}});
    const auto files = ByRelativePath(fBase, fTemp.Path() + "/r");
    ASSERT_TRUE(files.contains("a/up"));
    EXPECT_TRUE(files.at("a/up")->IsFolder());
    // The ancestor link is a folder entry with no child list: recorded but not entered.
    EXPECT_EQ(files.at("a/up")->ChildFiles(), nullptr);
    // The temporary folder is not an ancestor of the root, so that link is followed: it leads to r again,
    // which is on the chain and stops there.
    EXPECT_TRUE(files.contains("a/top/r"));
    EXPECT_FALSE(files.contains("a/top/r/a"));
    EXPECT_TRUE(files.contains("other/outside.txt")); // links to folders elsewhere are followed
    ASSERT_TRUE(files.contains("dangling"));
    // A link to nothing is kept as an entry that is not a folder.
    EXPECT_FALSE(files.at("dangling")->IsFolder());
}

// The tree's own folder, two links to it, a diamond of two links to a folder outside, and a link to an ancestor:
// every folder is listed once, through the first entry the scan meets; the other entries are folders left closed.
TEST_F(ScanTest, EveryFolderIsEnteredOnceWhateverLinksLeadToIt)
{
    fTemp.MakeFile("r/shared/s.txt");
    fTemp.MakeFile("r/shared/inner/i.txt");
    fTemp.MakeFolder("r/a");
    fTemp.MakeFolder("r/b");
    ASSERT_EQ(symlink("../shared", (fTemp.Path() + "/r/a/to-shared").c_str()), 0);
    ASSERT_EQ(symlink("../shared/inner", (fTemp.Path() + "/r/b/to-inner").c_str()), 0);
    ASSERT_EQ(symlink("..", (fTemp.Path() + "/r/b/up").c_str()), 0);
    fTemp.MakeFile("bottom/deep/file.txt");
    fTemp.MakeFolder("r/left");
    fTemp.MakeFolder("r/right");
    ASSERT_EQ(symlink("../../bottom", (fTemp.Path() + "/r/left/x").c_str()), 0);
    ASSERT_EQ(symlink("../../bottom", (fTemp.Path() + "/r/right/y").c_str()), 0);
    Scan({{u"R", fTemp.Path() + "/r"}});
    const auto files = ByRelativePath(fBase, fTemp.Path() + "/r");

    std::map<std::string, int> listedFiles; // by name: how often the scan recorded it
    for (const auto& [path, file] : files) {
        if (!file->IsFolder())
            ++listedFiles[path.substr(path.find_last_of('/') + 1)];
    }
    // Each real file is recorded once, though up to three paths lead to it.
    EXPECT_EQ(listedFiles, (std::map<std::string, int>{{"s.txt", 1}, {"i.txt", 1}, {"file.txt", 1}}));
    // The folder itself is met before the links into it, in the listing that holds them all.
    EXPECT_TRUE(files.contains("shared/s.txt"));
    for (const char* link : {"a/to-shared", "b/up"}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(files.contains(link));
        EXPECT_TRUE(files.at(link)->IsFolder());
        EXPECT_EQ(files.at(link)->ChildFiles(), nullptr);
    }
    // Which way into a diamond comes first depends on the order of the listing; the other is left closed.
    for (const auto& [one, other] : {std::pair{"left/x", "right/y"}, std::pair{"shared/inner", "b/to-inner"}}) {
        SCOPED_TRACE(one);
        ASSERT_TRUE(files.contains(one) && files.contains(other));
        EXPECT_TRUE(files.at(one)->IsFolder() && files.at(other)->IsFolder());
        // Exactly one of the two entries has a child list.
        EXPECT_NE(files.at(one)->ChildFiles() == nullptr, files.at(other)->ChildFiles() == nullptr);
    }
    // The 15 entries are shared, s.txt, inner, i.txt, a, to-shared, b, to-inner, up, left, x,
    // right, y, deep and file.txt. The root's count of 16 is these plus itself.
    EXPECT_EQ(fBase.Count(), 15);
    EXPECT_EQ(fBase.RootFiles().GetFile(0)->SubFileCount(), 16);
}

// Search folders share one scan: a folder that an earlier search folder holds, or the same one again, keeps
// its root with nothing below it, and an entry of a later search folder is not entered where an earlier one was.
TEST_F(ScanTest, SearchFoldersTogetherEnterEachFolderOnce)
{
    fTemp.MakeFile("r/a/x.txt");
    fTemp.MakeFile("r/y.txt");
    const std::string r = fTemp.Path() + "/r";
    const std::string a = fTemp.Path() + "/r/a";
    struct Case {
        std::vector<std::string> Roots;
        std::vector<int> RootCounts; // SubFileCount of each root
    };
    // Order r, a: r counts itself, a, x.txt and y.txt, 4, and a as a second root gets only itself,
    // 1. Order a, r: a holds x.txt, 2, and r holds y.txt and a closed a, 3. Order r, r: the second
    // copy stays empty.
    const Case cases[] = {
        {{r, a}, {4, 1}},
        {{a, r}, {2, 3}},
        {{r, r}, {4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Roots.front() + " " + c.Roots.back());
        TVexaBase base{fFileSystem};
        for (const std::string& root : c.Roots)
            base.RootDirs().AddKeyValue(u"R", DecodeFileName(root));
        base.GetFileList();
        ASSERT_EQ(base.RootFiles().Count(), static_cast<int>(c.Roots.size()));
        for (std::size_t i = 0; i < c.Roots.size(); ++i) {
            EXPECT_TRUE(base.RootFiles().GetFile(static_cast<int>(i))->IsFolder());
            EXPECT_EQ(base.RootFiles().GetFile(static_cast<int>(i))->SubFileCount(), c.RootCounts[i]) << i;
        }
        int xs = 0;
        for (const TKyFile* file : base.Items())
            xs += file->DataName() == u"x.txt";
        // x.txt is recorded once in every order of roots.
        EXPECT_EQ(xs, 1);
    }
}

TEST_F(ScanTest, NonUtf8NamesMapBackToTheSameBytes)
{
    // The name's bytes are not valid UTF-8. Decoding and EncodeFileName must give back the same
    // bytes for stat to find the file.
    const std::string name = "caf\xE9-\x82\xA0.txt";
    fTemp.MakeFile("r/" + name, 5);
    Scan({{u"R", fTemp.Path() + "/r"}});
    ASSERT_EQ(fBase.Count(), 1);
    const TKyFile* file = fBase.GetFile(0);
    const std::string path = Bytes(file->Path());
    EXPECT_EQ(path, fTemp.Path() + "/r/" + name);
    struct stat info {
    };
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(file->Ext(), u".txt");
}

TEST_F(ScanTest, TreesDeeperThanThePathLimitScanWithoutRecursion)
{
    // 10,000 nested folders: the deepest path is far beyond PATH_MAX.
    constexpr int kDepth = 10000;
    const std::string rootPath = fTemp.MakeFolder("r");
    // Each folder is made relative to an open descriptor of the one above, since a full path this
    // deep cannot be passed to mkdir.
    int folder = open(rootPath.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(mkdirat(folder, "d", 0755), 0);
        const int next = openat(folder, "d", O_RDONLY | O_DIRECTORY);
        close(folder);
        ASSERT_GE(next, 0);
        folder = next;
    }
    const int leaf = openat(folder, "leaf.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(leaf, 0);
    close(leaf);
    close(folder);

    Scan({{u"R", rootPath}});
    // The 10000 folders plus leaf.txt.
    ASSERT_EQ(fBase.Count(), kDepth + 1);
    const TKyFile* deepest = nullptr;
    for (TKyFile* file : fBase.Items()) {
        if (!file->IsFolder())
            deepest = file;
    }
    ASSERT_NE(deepest, nullptr);
    // Each level adds '/d', 2 bytes, and then comes '/leaf.txt'.
    EXPECT_EQ(deepest->Path().size(), rootPath.size() + 2 * kDepth + std::string("/leaf.txt").size());
    // The root counts itself, the 10000 folders and the leaf.
    EXPECT_EQ(fBase.RootFiles().GetFile(0)->SubFileCount(), kDepth + 2);
    TKyDirEntry found;
    EXPECT_TRUE(fFileSystem.Lookup(Bytes(deepest->Path()), found)); // long paths can be looked up too
}

TEST_F(ScanTest, MissingRootIsANonFolderEntryWithoutChildren)
{
    const std::string missing = fTemp.Path() + "/not-there";
    // The first root does not exist. The second is a hidden folder used as a root.
    Scan({{u"Gone", missing}, {u"Hidden", fTemp.MakeFolder(".hidden-root")}});
    ASSERT_EQ(fBase.RootFiles().Count(), 2);
    const TKyFile* gone = fBase.RootFiles().GetFile(0);
    // A missing root keeps its path as its data name, has zero attributes and has no child list.
    EXPECT_EQ(gone->Attr(), 0u);
    EXPECT_FALSE(gone->IsFolder());
    EXPECT_EQ(gone->DataName(), DecodeFileName(missing));
    EXPECT_EQ(gone->ChildFiles(), nullptr);
    // A search folder may itself be hidden: only entries below a root are filtered.
    EXPECT_TRUE(fBase.RootFiles().GetFile(1)->IsFolder());
}

TEST_F(ScanTest, InvisibleSearchFoldersAreNotScanned)
{
    fTemp.MakeFile("a/x.txt");
    fTemp.MakeFile("b/y.txt");
    // The last argument marks a search folder visible. A, set false, gets no root entry and its
    // x.txt is not recorded.
    fBase.RootDirs().AddKeyValue(u"A", DecodeFileName(fTemp.Path() + "/a"), false);
    fBase.RootDirs().AddKeyValue(u"B", DecodeFileName(fTemp.Path() + "/b"), true);
    fBase.GetFileList();
    ASSERT_EQ(fBase.RootFiles().Count(), 1);
    EXPECT_EQ(fBase.RootFiles().GetFile(0)->Name(), u"B");
    EXPECT_EQ(fBase.Count(), 1);
}

TEST_F(ScanTest, ChangeNameOfARootOnlyRenamesTheSearchFolder)
{
    fTemp.MakeFile("r/x.txt");
    Scan({{u"Old", fTemp.Path() + "/r"}});
    TKyFile* root = fBase.RootFiles().GetFile(0);
    std::u16string newName = u"新しい名前";
    // Renaming a root changes its display name, both on the entry and as RootDirs key 0, and
    // leaves its folder on disk.
    ASSERT_TRUE(fBase.ChangeName(root, newName));
    EXPECT_EQ(root->Name(), u"新しい名前");
    EXPECT_EQ(fBase.RootDirs().Keys(0), u"新しい名前");
    EXPECT_EQ(Bytes(root->Path()), fTemp.Path() + "/r");
}

TEST_F(ScanTest, RenameMovesTheFileAndRefusesWhatWouldLoseOrMisplaceData)
{
    fTemp.MakeFile("r/Report.TXT", 7);
    fTemp.MakeFile("r/taken.txt", 3);
    Scan({{u"R", fTemp.Path() + "/r"}});
    auto files = ByRelativePath(fBase, fTemp.Path() + "/r");
    TKyFile* report = files.at("Report.TXT");

    // Each refused name would overwrite a file, move the file out of its folder, or leave it
    // nameless. On refusal, ChangeName writes the old data name back into its argument.
    for (const std::u16string refused : {u"taken.txt", u"../escaped.txt", u"a/b", u"..", u""}) {
        SCOPED_TRACE(Bytes(refused));
        std::u16string name = refused;
        EXPECT_FALSE(fBase.ChangeName(report, name));
        EXPECT_EQ(name, u"Report.TXT"); // the caller shows the old name again
    }
    struct stat info {
    };
    ASSERT_EQ(stat((fTemp.Path() + "/r/taken.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 3); // not overwritten

    std::u16string name = u"Summary.Doc";
    // A rename that goes through sets the data name, rebuilds the key (lowered here) and the
    // extension, and the file is found under its new name.
    ASSERT_TRUE(fBase.ChangeName(report, name));
    EXPECT_EQ(report->DataName(), u"Summary.Doc");
    EXPECT_EQ(report->Name(), u"summary.doc");
    EXPECT_EQ(report->Ext(), u".doc");
    EXPECT_EQ(stat((fTemp.Path() + "/r/Summary.Doc").c_str(), &info), 0);
}

TEST_F(ScanTest, ChangeNameOfAVanishedFileFailsAndGreysIt)
{
    const std::string path = fTemp.MakeFile("r/gone.txt");
    Scan({{u"R", fTemp.Path() + "/r"}});
    TKyFile* file = fBase.GetFile(0);
    ASSERT_EQ(unlink(path.c_str()), 0);
    std::u16string name = u"new.txt";
    // With the file gone from disk, the rename fails and the entry is marked vsError. Once the
    // file is back, Exist finds it and sets the entry to vsNormal again.
    EXPECT_FALSE(fBase.ChangeName(file, name));
    EXPECT_EQ(file->VisibleState(), TKyFileVisibleState::vsError);
    fTemp.MakeFile("r/gone.txt");
    EXPECT_TRUE(fBase.Exist(file));
    EXPECT_EQ(file->VisibleState(), TKyFileVisibleState::vsNormal);
}

} // namespace
} // namespace vexa::testing

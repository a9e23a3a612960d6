/*
 * Checks how entries build their path texts and other texts. The fixture has two roots: Docs,
 * holding Work (with a.txt and Sub) and top.txt, and /, holding x.txt and etc/hosts. The fixture
 * tests cover Path, RevPath and Folder, lookup by whole path, ancestry through Parent links, and
 * how a visible state spreads below a folder. Tests that need no fixture check a 200000-folder
 * chain, extensions, and texts of any length on entries standing alone.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "catalogue/KyTextPool.h"
#include "support/KyUnicode.h"
#include "tests/catalogue/EntryTree.h"

namespace vexa::testing
{
namespace
{

using State = TKyFileVisibleState;

// Two search folders: /home/u/Docs (shown as "Documents") and / (shown as "Root").
class FilePathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Children are added in call order, so Work holds a.txt before Sub.
        fDocs = fTree.AddRoot(u"/home/u/Docs", u"Documents");
        fWork = fTree.AddFolder(fDocs, u"Work");
        fA = fTree.AddFile(fWork, u"a.txt");
        fSub = fTree.AddFolder(fWork, u"Sub");
        fTop = fTree.AddFile(fDocs, u"top.txt");
        fSlash = fTree.AddRoot(u"/", u"Root");
        fX = fTree.AddFile(fSlash, u"x.txt");
        fEtc = fTree.AddFolder(fSlash, u"etc");
        fHosts = fTree.AddFile(fEtc, u"hosts");
    }

    TEntryTree fTree;
    TKyFile* fDocs = nullptr;
    TKyFile* fWork = nullptr;
    TKyFile* fA = nullptr;
    TKyFile* fSub = nullptr;
    TKyFile* fTop = nullptr;
    TKyFile* fSlash = nullptr;
    TKyFile* fX = nullptr;
    TKyFile* fEtc = nullptr;
    TKyFile* fHosts = nullptr;
};

TEST_F(FilePathTest, PathRevPathAndFolderOfEachKindOfEntry)
{
    // The trailing slash is dropped from this root's Path but shows in its RevPath.
    TKyFile* trailing = fTree.AddRoot(u"/mnt/data/", u"Data");
    TKyFile* underTrailing = fTree.AddFile(trailing, u"f");
    TKyFile* missing = fTree.AddRoot(u"/tmp/gone", u"Gone", 0); // a search folder that does not exist
    struct TCase {
        const TKyFile* File;
        std::string Path;
        std::string RevPath;
        std::string Folder;
    };
    // RevPath gives folder names innermost first, joined by '/', and ends at the root's last
    // component: Sub gives Sub/Work/Docs. A file gives its folder's chain, so a.txt gives
    // Work/Docs. A folder root gives its path plus '/'. Folder is the containing folder's name, or
    // a root's display name. Under /, whose last component is empty, x.txt gets empty texts and
    // etc gets etc/. The missing root gives only its last component.
    const TCase cases[] = {
        {fDocs, "/home/u/Docs", "/home/u/Docs/", "Documents"},
        {fWork, "/home/u/Docs/Work", "Work/Docs", "Docs"},
        {fA, "/home/u/Docs/Work/a.txt", "Work/Docs", "Work"},
        {fSub, "/home/u/Docs/Work/Sub", "Sub/Work/Docs", "Work"},
        {fTop, "/home/u/Docs/top.txt", "Docs", "Docs"},
        // The root / keeps its path; its last path component is empty.
        {fSlash, "/", "/", "Root"},
        {fX, "/x.txt", "", ""},
        {fEtc, "/etc", "etc/", ""},
        {fHosts, "/etc/hosts", "etc/", "etc"},
        {trailing, "/mnt/data", "/mnt/data/", "Data"},
        {underTrailing, "/mnt/data/f", "", ""},
        {missing, "/tmp/gone", "gone", "Gone"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(TextToUtf8(c.File->Path()), c.Path);
        EXPECT_EQ(TextToUtf8(c.File->RevPath()), c.RevPath);
        EXPECT_EQ(TextToUtf8(c.File->Folder()), c.Folder);
    }
}

TEST_F(FilePathTest, GetFileFromPathMatchesWholePathsExactly)
{
    TKyFileList list;
    for (TKyFile* file : {fDocs, fWork, fA, fSub, fTop, fSlash, fX, fEtc, fHosts})
        list.AddFile(file);
    struct TCase {
        std::u16string Path;
        const TKyFile* Expected;
    };
    // Only a whole, case-exact path finds an entry; a relative name, an empty path or an unknown
    // path gives null.
    const TCase cases[] = {
        {u"/home/u/Docs/Work/a.txt", fA},
        {u"/home/u/Docs", fDocs},
        {u"/", fSlash},
        {u"/etc", fEtc},
        {u"/etc/hosts", fHosts},
        {u"/home/u/docs", nullptr}, // case matters
        {u"/home/u/Docs/work/a.txt", nullptr},
        {u"/home/u/Docs/", nullptr}, // no trailing delimiter
        {u"/home/u/Docs/Sub", nullptr}, // the right name under the wrong folder
        {u"a.txt", nullptr},
        {u"", nullptr},
        {u"/nowhere", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(TextToUtf8(c.Path));
        EXPECT_EQ(list.GetFileFromPath(c.Path), c.Expected);
    }
}

TEST_F(FilePathTest, GetFileFromPathGivesTheFirstOfEntriesWithTheSamePath)
{
    // A second entry with the same path as fA, added to the list ahead of it.
    TKyFile* again = fTree.AddFile(fWork, u"a.txt");
    TKyFileList list;
    list.AddFile(fTop);
    list.AddFile(again);
    list.AddFile(fA);
    // Entries sharing a path are matched by list order: again, at index 1, wins over fA at 2.
    EXPECT_EQ(list.GetFileFromPath(u"/home/u/Docs/Work/a.txt"), again);
}

TEST_F(FilePathTest, IsLowerFileMeansAProperAncestor)
{
    struct TCase {
        const TKyFile* File;
        const TKyFile* Base;
        bool Expected;
    };
    // IsLowerFile(file, base) follows Parent links. It is true only for a strict ancestor, never
    // for the entry itself or a sibling. a.txt is not below /, because / is a different root in
    // this tree, even though its path is a prefix; hosts is below it.
    const TCase cases[] = {
        {fA, fDocs, true},
        {fA, fWork, true},
        {fSub, fWork, true},
        {fA, fA, false},
        {fDocs, fDocs, false},
        {fWork, fA, false},
        {fTop, fWork, false},
        {fA, fSlash, false},
        {fHosts, fSlash, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(TextToUtf8(c.File->Path()) + " below " + TextToUtf8(c.Base->Path()));
        EXPECT_EQ(TKyFileList::IsLowerFile(c.File, c.Base), c.Expected);
    }
}

TEST_F(FilePathTest, VisibleStateMarksEverythingBelowAsMissing)
{
    // Setting a folder to vsNormal marks every entry below it vsError, until each is found again.
    // Entries of the other root keep their state.
    fDocs->SetVisibleState(State::vsNormal);
    EXPECT_EQ(fDocs->VisibleState(), State::vsNormal);
    for (const TKyFile* file : {fWork, fA, fSub, fTop})
        EXPECT_EQ(file->VisibleState(), State::vsError) << TextToUtf8(file->Path());
    EXPECT_EQ(fX->VisibleState(), State::vsNormal);

    // Work turns normal, but a.txt below it stays vsError.
    fWork->SetVisibleState(State::vsNormal);
    EXPECT_EQ(fWork->VisibleState(), State::vsNormal);
    EXPECT_EQ(fA->VisibleState(), State::vsError);
}

TEST_F(FilePathTest, HiddenEntriesStayHiddenWhenMarkedMissing)
{
    // Hidden entries keep vsHide when an ancestor is marked vsError. Entries below a hidden folder
    // are still marked.
    fWork->SetVisibleState(State::vsHide);
    fA->SetVisibleState(State::vsHide);
    fDocs->SetVisibleState(State::vsError);
    EXPECT_EQ(fDocs->VisibleState(), State::vsError);
    EXPECT_EQ(fWork->VisibleState(), State::vsHide);
    EXPECT_EQ(fA->VisibleState(), State::vsHide);
    EXPECT_EQ(fSub->VisibleState(), State::vsError); // below a hidden folder, but not hidden itself
    EXPECT_EQ(fTop->VisibleState(), State::vsError);

    // Setting vsError on a hidden entry itself also leaves it hidden.
    fA->SetVisibleState(State::vsError);
    EXPECT_EQ(fA->VisibleState(), State::vsHide);
    // Found again on disk: only the entry itself turns normal.
    fWork->SetVisibleState(State::vsNormal);
    // Setting Work normal does not touch its hidden or missing children.
    EXPECT_EQ(fWork->VisibleState(), State::vsNormal);
    EXPECT_EQ(fA->VisibleState(), State::vsHide);
    EXPECT_EQ(fSub->VisibleState(), State::vsError);
}

// A folder chain far deeper than any recursion could follow on a thread's stack.
TEST(FileChainTest, DeepChainsNeedNoRecursion)
{
    // Path, RevPath, IsLowerFile, lookup and the state marking all have to walk this chain.
    constexpr int kDepth = 200000;
    TEntryTree tree;
    TKyFile* root = tree.AddRoot(u"/deep", u"Deep");
    TKyFile* folder = root;
    for (int i = 0; i < kDepth; ++i)
        folder = tree.AddFolder(folder, u"d");
    TKyFile* leaf = tree.AddFile(folder, u"leaf");

    const std::u16string path = leaf->Path();
    // '/deep' is 5 units, each of the 200000 folders adds '/d' (2 units), and '/leaf' adds 5:
    // 400010 in all.
    EXPECT_EQ(path.size(), 5 + 2 * kDepth + 5);
    EXPECT_TRUE(path.starts_with(u"/deep/d/d/"));
    EXPECT_TRUE(path.ends_with(u"/d/leaf"));
    // RevPath is 'd/' once per folder, then 'deep': 2 × 200000 + 4 = 400004 units.
    EXPECT_EQ(leaf->RevPath().size(), 2 * kDepth + 4);
    EXPECT_TRUE(TKyFileList::IsLowerFile(leaf, root));

    TKyFileList list;
    list.AddFile(leaf);
    EXPECT_EQ(list.GetFileFromPath(path), leaf);

    root->SetVisibleState(State::vsNormal);
    // The marking reaches the leaf as well as the deepest folder.
    EXPECT_EQ(leaf->VisibleState(), State::vsError);
    EXPECT_EQ(folder->VisibleState(), State::vsError);
}

TEST(FileTextTest, ExtensionIsTheLoweredTailFromTheLastDot)
{
    struct TCase {
        std::u16string Name;
        std::uint32_t Attr;
        std::u16string Ext;
    };
    // Ext runs from the last dot of DataName to the end, with ASCII A–Z lowered. A name without a
    // dot gives empty, and so does any folder. A root's path is searched in its last component
    // only.
    const TCase cases[] = {
        {u"a.TXT", kAttrNormal, u".txt"},
        {u"archive.tar.Gz", kAttrNormal, u".gz"},
        {u"README", kAttrNormal, u""},
        {u".bashrc", kAttrNormal, u".bashrc"},
        {u"trailing.", kAttrNormal, u"."},
        {u"x.\u00c4B", kAttrNormal, u".\u00c4b"}, // only ASCII letters are lowered
        {u"photos.d", kAttrDirectory, u""}, // folders have none
        {u"/home/u.v/file", kAttrNormal, u""}, // a root's path: a dot in a folder name is no extension
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(TextToUtf8(c.Name));
        TKyFile file;
        // The fields are size, creation time, last write time, attributes and name, as Data()
        // shows in the next test.
        file.SetData({0, 0, 0, c.Attr, c.Name});
        EXPECT_EQ(file.Ext(), c.Ext);
        EXPECT_EQ(file.DataName(), c.Name);
        // SetName changes only the key; DataName and the derived Ext stay.
        file.SetName(u"key");
        EXPECT_EQ(file.Ext(), c.Ext);
        EXPECT_EQ(file.DataName(), c.Name);
        EXPECT_EQ(file.Name(), u"key");
    }
}

TEST(FileTextTest, RenamingKeepsTheKeyAndFollowsTheExtension)
{
    TKyFile file;
    file.SetData({12, 1.5, 2.5, kAttrNormal, u"Report.DOC"});
    file.SetName(u"report.doc");
    // The new data name gives a new Ext, .pdf, lowered from .Pdf. The key stays report.doc.
    file.SetDataName(u"report.Pdf");
    EXPECT_EQ(file.DataName(), u"report.Pdf");
    EXPECT_EQ(file.Name(), u"report.doc");
    EXPECT_EQ(file.Ext(), u".pdf");
    file.SetName(file.DataName()); // a key taken from the entry's own text
    // A key read from the entry's own DataName is taken whole, and Ext is unchanged.
    EXPECT_EQ(file.Name(), u"report.Pdf");
    EXPECT_EQ(file.Ext(), u".pdf");

    const TKyFileData data = file.Data();
    EXPECT_EQ(data.Size, 12);
    EXPECT_EQ(data.CreationTime, 1.5);
    EXPECT_EQ(data.LastWriteTime, 2.5);
    EXPECT_EQ(data.Attr, kAttrNormal);
    EXPECT_EQ(data.Name, u"report.Pdf");
}

// Texts longer than 65535 units (a search folder's display name can be) are kept whole, owned by the entry or in
// a pool, and an entry goes from long texts to short ones and back.
TEST(FileTextTest, TextsOfAnyLengthAreKeptWhole)
{
    // Both texts are longer than 65535 units: 1 + 70000 + 4 = 70005 and 66000.
    const std::u16string longName = u"/" + std::u16string(70000, u'n') + u".Txt";
    const std::u16string longKey(66000, u'k');
    TKyTextPool pool;
    // Each pass runs once with texts the entry owns (null pool) and once with a shared
    // TKyTextPool.
    for (TKyTextPool* inPool : {static_cast<TKyTextPool*>(nullptr), &pool}) {
        SCOPED_TRACE(inPool ? "pool" : "owned");
        TKyFile file;
        file.SetTexts(longName, u"short", u".txt", inPool);
        EXPECT_EQ(file.DataName(), longName);
        EXPECT_EQ(file.Name(), u"short");
        EXPECT_EQ(file.Ext(), u".txt");
        // SetTexts takes data name, key and extension separately. The extension need not come from
        // the name, and here it is 70005 units long.
        file.SetTexts(u"a.b", longKey, longName, inPool); // a key and an extension of their own
        EXPECT_EQ(file.DataName(), u"a.b");
        EXPECT_EQ(file.Name(), longKey);
        EXPECT_EQ(file.Ext(), longName);
        file.SetTexts(file.Name(), file.DataName(), u"", inPool); // views into the entry's own texts
        EXPECT_EQ(file.DataName(), longKey);
        EXPECT_EQ(file.Name(), u"a.b");
        EXPECT_EQ(file.Ext(), u"");
        const std::u16string longExt = u"." + std::u16string(300, u'e'); // too long for a short entry
        file.SetTexts(u"a" + longExt, u"a" + longExt, longExt, inPool);
        EXPECT_EQ(file.DataName(), u"a" + longExt);
        EXPECT_EQ(file.Ext(), longExt);
        // Long texts give way to short ones again. An entry with no parent has its data name as
        // its Path.
        file.SetTexts(u"x.Y", u"x.y", u".y", inPool);
        EXPECT_EQ(file.DataName(), u"x.Y");
        EXPECT_EQ(file.Name(), u"x.y");
        EXPECT_EQ(file.Ext(), u".y");
        EXPECT_EQ(file.Path(), u"x.Y");
    }
}

TEST(FileTextTest, AFreshEntryHasEmptyTexts)
{
    // These defaults hold no stored extras: SubFileCount 1, image and extension indexes -1,
    // visible, not a folder.
    const TKyFile file;
    EXPECT_TRUE(file.Name().empty());
    EXPECT_TRUE(file.DataName().empty());
    EXPECT_TRUE(file.Ext().empty());
    EXPECT_FALSE(file.IsFolder());
    EXPECT_EQ(file.SubFileCount(), 1);
    EXPECT_EQ(file.SmallImageIndex(), -1);
    EXPECT_EQ(file.LargeImageIndex(), -1);
    EXPECT_EQ(file.ExtNameIndex(), -1);
    EXPECT_EQ(file.VisibleState(), State::vsNormal);
}

} // namespace
} // namespace vexa::testing

/*
 * Checks the entry list TKyFileList and the entries it holds, using a small tree made by
 * TEntryTree: root /r holding dir and file, with inner under dir. Most tests put some of those
 * entries into a list of their own. They then check how the list changes the same entries, such as
 * their list index or large image state. The last two tests check how seldom-used entry fields are
 * kept. Fields set away from their defaults take room counted by StoredExtrasCount. Wide attribute
 * values and counts must survive changes to the entry's other fields.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/KyFileList.h"
#include "tests/catalogue/EntryTree.h"

namespace vexa::testing
{
namespace
{

using Names = std::vector<std::string>;

// Each test gets a fresh tree, so what one test changes on an entry never reaches another.
class FileListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A root is given its path and its display name. Children join a parent's list in call
        // order, so root's list reads dir, file.
        fRoot = fTree.AddRoot(u"/r", u"r");
        fDir = fTree.AddFolder(fRoot, u"dir");
        fFile = fTree.AddFile(fRoot, u"file");
        fInner = fTree.AddFile(fDir, u"inner");
    }

    TEntryTree fTree;
    TKyFile* fRoot = nullptr;
    TKyFile* fDir = nullptr;
    TKyFile* fFile = nullptr;
    TKyFile* fInner = nullptr;
};

TEST_F(FileListTest, SetParentAppendsToTheChildListInOrder)
{
    ASSERT_NE(fRoot->ChildFiles(), nullptr);
    EXPECT_EQ(NamesOf(*fRoot->ChildFiles()), (Names{"dir", "file"}));
    EXPECT_EQ(fFile->ChildFiles(), nullptr); // created with the first child only

    int added = 0;
    // The handler gets the list that grew, so comparing it with root's list shows which list
    // fired.
    fRoot->ChildFiles()->OnAdd = [&](TKyFileList& aList) {
        EXPECT_EQ(&aList, fRoot->ChildFiles());
        ++added;
    };
    // A child added to root fires the handler exactly once.
    TKyFile* late = fTree.AddFile(fRoot, u"late");
    EXPECT_EQ(added, 1);
    EXPECT_EQ(late->Parent(), fRoot);
    // Moving an entry does not take it out of its former parent's list.
    late->SetParent(fDir);
    EXPECT_EQ(late->Parent(), fDir);
    // After the move, late shows up under both parents: last in root's list, and after inner in
    // dir's.
    EXPECT_EQ(NamesOf(*fRoot->ChildFiles()), (Names{"dir", "file", "late"}));
    EXPECT_EQ(NamesOf(*fDir->ChildFiles()), (Names{"inner", "late"}));
}

TEST_F(FileListTest, AssignCopiesEntriesAndSortStateOnly)
{
    TKyFileList source;
    source.AddFile(fFile);
    source.AddFile(fDir);
    source.Sort(TKySortType::stName, true);
    source.SetStartIndex(7);

    TKyFileList target;
    target.AddFile(fInner);
    target.SetStartIndex(3);
    int added = 0;
    target.OnAdd = [&](TKyFileList&) {
        ++added;
    };
    // Assign swaps target's entries for source's, so inner is dropped. It also takes the sort type
    // and direction. The start index stays 3, and the OnAdd handler is neither fired nor cleared.
    target.Assign(source);

    EXPECT_EQ(NamesOf(target), (Names{"dir", "file"}));
    EXPECT_EQ(target.SortType(), TKySortType::stName);
    EXPECT_TRUE(target.SortBeginSmall());
    EXPECT_EQ(target.StartIndex(), 3);
    EXPECT_EQ(added, 0);
    // The handler survived Assign, so the next add fires it.
    target.AddFile(fRoot);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(source.Count(), 2); // the source is untouched

    // Assigning a list to itself leaves its three entries: dir, file, /r.
    target.Assign(target);
    EXPECT_EQ(target.Count(), 3);
}

// A list may hold the same entry twice. FindFile gives the lowest index, 0 here for file, which is
// also at 2. It gives -1 for an entry that is not listed and for null.
TEST_F(FileListTest, FindFileGivesTheFirstIndex)
{
    TKyFileList list;
    list.AddFile(fFile);
    list.AddFile(fDir);
    list.AddFile(fFile);
    EXPECT_EQ(list.FindFile(fFile), 0);
    EXPECT_EQ(list.FindFile(fDir), 1);
    EXPECT_EQ(list.FindFile(fInner), -1);
    EXPECT_EQ(list.FindFile(nullptr), -1);
}

// HasSubItem(parent, folderOnly) is true when some listed entry has parent as its direct Parent().
// With folderOnly set, that entry must also be a folder.
TEST_F(FileListTest, HasSubItemLooksForDirectChildrenInTheList)
{
    TKyFile* emptyDir = fTree.AddFolder(fRoot, u"empty");
    TKyFile* deeper = fTree.AddFolder(fDir, u"deeper");
    TKyFileList list;
    for (TKyFile* file : {fDir, fFile, fInner, emptyDir})
        list.AddFile(file);
    struct TCase {
        const TKyFile* Parent;
        bool FolderOnly;
        bool Expected;
    };
    // Traced on the list {dir, file, inner, empty}. Root has dir and file listed. Dir's only
    // listed child, inner, is a file. Empty's children and file's are never listed.
    const TCase cases[] = {
        {fRoot, false, true},
        {fRoot, true, true},
        {fDir, false, true},
        {fDir, true, false}, // its folder child is not in the list
        {emptyDir, false, false},
        {fFile, false, false},
        {nullptr, false, false}, // no entry of the list is a root
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Parent ? TextToUtf8(c.Parent->DataName()) : std::string("none"));
        EXPECT_EQ(list.HasSubItem(c.Parent, c.FolderOnly), c.Expected);
    }
    // Once deeper, a folder under dir, is listed, dir passes with folderOnly set.
    list.AddFile(deeper);
    EXPECT_TRUE(list.HasSubItem(fDir, true));
}

TEST_F(FileListTest, InvertItemsReversesAndFlipsTheDirection)
{
    TKyFileList list;
    for (TKyFile* file : {fRoot, fDir, fFile})
        list.AddFile(file);
    // InvertItems reverses the order and toggles SortBeginSmall. A fresh list starts with it
    // false, so two calls restore both. A root's name here is its path, /r.
    list.InvertItems();
    EXPECT_EQ(NamesOf(list), (Names{"file", "dir", "/r"}));
    EXPECT_TRUE(list.SortBeginSmall());
    list.InvertItems();
    EXPECT_EQ(NamesOf(list), (Names{"/r", "dir", "file"}));
    EXPECT_FALSE(list.SortBeginSmall());
}

TEST_F(FileListTest, SetFileIndexNumbersFromTheStartIndex)
{
    TKyFileList list;
    for (TKyFile* file : {fInner, fDir, fFile})
        list.AddFile(file);
    list.SetStartIndex(10);
    // Each listed entry gets StartIndex plus its position: 10, 11, 12. Root is not listed and
    // keeps 0.
    list.SetFileIndex();
    EXPECT_EQ(fInner->ListIndex(), 10);
    EXPECT_EQ(fDir->ListIndex(), 11);
    EXPECT_EQ(fFile->ListIndex(), 12);
    EXPECT_EQ(fRoot->ListIndex(), 0);
}

TEST_F(FileListTest, ResetLargeIconForgetsTheLargePictureOnly)
{
    for (TKyFile* file : {fDir, fFile}) {
        file->SetLargeImageIndex(4);
        file->SetLargeImageState(TImageState::isYes);
        file->SetSmallImageIndex(2);
        file->SetSmallImageState(TImageState::isYes);
    }
    TKyFileList list;
    list.AddFile(fDir);
    // Only listed entries are touched, and only their large image: index -1, state isNoCheck. The
    // small image keeps 2 and isYes.
    list.ResetLargeIcon();
    EXPECT_EQ(fDir->LargeImageIndex(), -1);
    EXPECT_EQ(fDir->LargeImageState(), TImageState::isNoCheck);
    EXPECT_EQ(fDir->SmallImageIndex(), 2);
    EXPECT_EQ(fDir->SmallImageState(), TImageState::isYes);
    EXPECT_EQ(fFile->LargeImageIndex(), 4); // not in the list
}

// What few entries have lives outside the entries, by address: a new entry at a freed one's address must not
// inherit it, and an entry back at the defaults holds no room.
TEST_F(FileListTest, ExtrasGoWithTheirEntry)
{
    const std::size_t before = StoredExtrasCount();
    // Two off-default fields on one entry take a single stored record, and resetting both to their
    // defaults gives it up.
    fFile->SetExtNameIndex(7);
    fFile->SetSmallImageState(TImageState::isChecking);
    EXPECT_EQ(fFile->ExtNameIndex(), 7);
    EXPECT_EQ(fFile->SmallImageState(), TImageState::isChecking);
    // Setting the small image state does not set its index: each field is kept on its own.
    EXPECT_EQ(fFile->SmallImageIndex(), -1);
    EXPECT_EQ(fDir->ExtNameIndex(), -1);
    EXPECT_EQ(StoredExtrasCount(), before + 1);
    fFile->SetExtNameIndex(-1);
    fFile->SetSmallImageState(TImageState::isNoCheck);
    EXPECT_EQ(StoredExtrasCount(), before);

    auto entry = std::make_unique<TKyFile>();
    const TKyFile* address = entry.get();
    entry->SetLargeImageIndex(5);
    // Both fields are off their defaults, so the entry holds stored room when it is destroyed.
    entry->SetAttr(0x12345678u | kAttrDirectory);
    entry.reset();
    // Destroying the entry gives its room back, so the count is where it began.
    EXPECT_EQ(StoredExtrasCount(), before);
    entry = std::make_unique<TKyFile>(); // likely at the same address
    // The message only tells which case came up; the checks must hold either way.
    EXPECT_EQ(entry->LargeImageIndex(), -1) << (entry.get() == address ? "same address" : "other address");
    EXPECT_EQ(entry->Attr(), 0u);
}

// Attributes beyond a byte and the count of an entry without children are kept whole, also while the entry's
// other fields change.
TEST_F(FileListTest, RareFieldValuesAreKeptWhole)
{
    TKyFile entry;
    entry.SetAttr(0xABCD0000u | kAttrDirectory);
    // A count set on an entry that has no child list yet.
    entry.SetSubFileCount(42);
    entry.SetVisibleState(TKyFileVisibleState::vsHide);
    entry.SetSmallImageIndex(3);
    EXPECT_TRUE(entry.IsFolder());
    EXPECT_EQ(entry.Attr(), 0xABCD0000u | kAttrDirectory);
    EXPECT_EQ(entry.SubFileCount(), 42);
    EXPECT_EQ(entry.VisibleState(), TKyFileVisibleState::vsHide);

    TKyFile child;
    child.SetParent(&entry); // the count moves to the new child list
    EXPECT_EQ(entry.SubFileCount(), 42);
    // Changing the count and clearing the folder bit leave the small image index and the hidden
    // state as they were.
    entry.SetSubFileCount(43);
    entry.SetAttr(kAttrNormal);
    EXPECT_EQ(entry.SubFileCount(), 43);
    EXPECT_EQ(entry.Attr(), kAttrNormal);
    EXPECT_FALSE(entry.IsFolder());
    EXPECT_EQ(entry.SmallImageIndex(), 3);
    EXPECT_EQ(entry.VisibleState(), TKyFileVisibleState::vsHide);
}

} // namespace
} // namespace vexa::testing

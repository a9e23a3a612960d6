/*
 * Checks how TKyImageListIcon places pictures into numbered slots and records them on TKyFile
 * entries. Fixed slots survive Clear. Extension and folder icons are fetched once from the fake
 * shell and shared. Per-entry thumbnails go round a ring that skips permanent slots and takes a
 * slot back from its earlier owner. Some cases place nothing at all. The fixture owns every entry,
 * so the pointers that SlotOwner hands back stay valid for the whole test. MakePicture seeds keep
 * pictures apart, so a slot can be compared with the picture meant for it.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "tests/thumbnails/CacheTestSupport.h"
#include "tests/thumbnails/ThumbnailTestSupport.h"
#include "thumbnails/KyImageListIcon.h"

namespace vexa::testing
{
namespace
{

class ImageListIconTest : public ::testing::Test
{
protected:
    // A small list with three fixed pictures, as the main window sets it up.
    void MakeFixed()
    {
        // The three pictures are built in a separate list and copied in with AddFromImageList, so
        // fList gets them as copied slots rather than as pictures placed for an entry.
        TKyImageListIcon tools(fShell);
        for (std::uint32_t i = 0; i < 3; ++i)
            tools.AddBmp(*Entry(u"/t" + std::u16string(1, char16_t(u'0' + i))), MakePicture(16, 16, i));
        for (int i = 0; i < 3; ++i)
            fList.AddFromImageList(tools, i);
        // Set before Clear: ClearKeepsFixedSlotsAndPlacesAfterThem shows that Clear then leaves
        // the count at 3 and the next placement starts at slot 3.
        fList.FixedCount = 3;
        fList.Clear();
    }
    TKyFile* Entry(const std::u16string& aPath, std::uint32_t aAttr = kAttrNormal)
    {
        // Entries live behind unique_ptr, so the pointer returned here stays valid when the vector
        // grows.
        fEntries.push_back(MakeEntry(aPath, aAttr));
        return fEntries.back().get();
    }
    // Places per-entry thumbnails until the counter reaches aCount.
    void FillTo(std::int32_t aCount)
    {
        // The picture takes the list's own size, because a picture of another size is ignored (see
        // PictureOfAnotherSizeChangesNothing) and the counter below would then never rise.
        const TKyPicture picture = MakePicture(fList.Width(), fList.Height(), 7);
        // Each turn makes a new entry even though all share one path, so every placement has its
        // own owner for the ring to take back later.
        while (fList.CountInternal() < aCount)
            fList.AddBmp(*Entry(u"/f/" + std::u16string(1, u'x')), picture);
    }

    TFakeShellIcons fShell;
    TKyImageListIcon fList{fShell};
    std::vector<std::unique_ptr<TKyFile>> fEntries;
};

TEST_F(ImageListIconTest, ClearKeepsFixedSlotsAndPlacesAfterThem)
{
    MakeFixed();
    EXPECT_EQ(fList.CountInternal(), 3);
    ASSERT_NE(fList.Picture(1), nullptr);
    EXPECT_EQ(*fList.Picture(1), MakePicture(16, 16, 1));
    TKyFile& file = *Entry(u"/a/b.exe");
    fList.AddBmp(file, MakePicture(16, 16, 9));
    // Slot 3 is the first one after the three fixed slots.
    EXPECT_EQ(file.SmallImageIndex(), 3);
    EXPECT_EQ(file.SmallImageState(), TImageState::isYes);
    EXPECT_EQ(file.LargeImageIndex(), -1); // a 16 x 16 list serves the small fields only
}

TEST_F(ImageListIconTest, ExtensionIconIsSharedWhateverTheCase)
{
    MakeFixed();
    TKyFile& first = *Entry(u"/a/one.txt");
    fList.GetIcon(first);
    EXPECT_EQ(first.SmallImageState(), TImageState::isNoCheck); // the icon is placed, the entry takes it next time
    EXPECT_EQ(first.SmallImageIndex(), -1);
    EXPECT_EQ(fList.CountInternal(), 4);
    // The second call is what hands slot 3 to the entry and moves it to isChecking.
    fList.GetIcon(first);
    TKyFile& upper = *Entry(u"/b/TWO.TXT");
    fList.GetIcon(upper);
    for (const TKyFile* file : {&first, &upper}) {
        EXPECT_EQ(file->SmallImageIndex(), 3);
        EXPECT_EQ(file->SmallImageState(), TImageState::isChecking);
    }
    // Only one shell query for two spellings of the extension, so the lookup ignores case.
    EXPECT_EQ(fShell.Exts, std::vector<std::u16string>{u".txt"});
    EXPECT_EQ(fList.SlotOwner(3), nullptr); // permanent
    fList.GetIcon(first); // an entry with its picture is left alone
    EXPECT_EQ(fList.CountInternal(), 4);
}

TEST_F(ImageListIconTest, PlainFoldersShareOneIconOthersGetTheirOwn)
{
    // A 150 x 100 size makes this a large list, so the large-image fields are filled, and the
    // shell is handed the list's size for the folder icon.
    fList.SetIconSize(150, 100);
    TKyFile& plain1 = *Entry(u"/a", kAttrDirectory);
    TKyFile& plain2 = *Entry(u"/b", kAttrDirectory);
    TKyFile& readOnly = *Entry(u"/c", kAttrDirectory | kAttrReadOnly);
    fList.GetIcon(plain1);
    fList.GetIcon(plain2);
    fList.GetIcon(readOnly);
    // Plain folders share one icon asked of the shell once and kept in slot 0; the read-only
    // folder is asked by its path and gets slot 1, owned by that entry.
    EXPECT_EQ(fShell.Folders, 1);
    EXPECT_EQ(fShell.FolderWidth, 150);
    EXPECT_EQ(fShell.FolderHeight, 100);
    EXPECT_EQ(plain1.LargeImageIndex(), 0);
    EXPECT_EQ(plain2.LargeImageIndex(), 0);
    EXPECT_EQ(plain2.LargeImageState(), TImageState::isChecking);
    EXPECT_EQ(readOnly.LargeImageIndex(), 1);
    EXPECT_EQ(readOnly.LargeImageState(), TImageState::isChecking);
    EXPECT_EQ(fList.SlotOwner(1), &readOnly);
    EXPECT_EQ(fShell.Paths, std::vector<std::u16string>{u"/c"});
}

// The fake draws one opaque pixel at (0, 0); all around it the list's background must show through.
TEST_F(ImageListIconTest, IconsKeepTheTransparencyAroundThem)
{
    fList.SetIconSize(32, 32);
    TKyFile& text = *Entry(u"/a/one.txt");
    TKyFile& folder = *Entry(u"/b", kAttrDirectory);
    TKyFile& readOnly = *Entry(u"/c", kAttrDirectory | kAttrReadOnly);
    // The text file is asked twice so its extension icon is both placed and taken; slots then fill
    // in order 0 text icon, 1 folder icon, 2 read-only folder icon, matching the colours in drawn.
    for (TKyFile* file : {&text, &text, &folder, &readOnly})
        fList.GetIcon(*file);
    const std::uint32_t drawn[] = {0xFF00FF00u, 0xFFFF0000u, 0xFF0000FFu};
    for (std::int32_t slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        const TKyPicture* picture = fList.Picture(slot);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Pixel(0, 0), drawn[slot]);
        // Every pixel but the drawn one must stay 0, that is fully transparent.
        EXPECT_EQ(std::count(picture->Pixels().begin(), picture->Pixels().end(), 0u), 32 * 32 - 1);
    }
    TKyImageListIcon copy(fShell);
    copy.SetIconSize(32, 32);
    copy.AddFromImageList(fList, 2);
    copy.AddFromImageList(fList, 99); // a blank slot gives an empty picture
    EXPECT_EQ(*copy.Picture(0), *fList.Picture(2));
    // Slot 99 lies beyond the list, so the copy gets a blank picture of its own 32 x 32 size.
    EXPECT_EQ(*copy.Picture(1), TKyPicture(32, 32));
}

TEST_F(ImageListIconTest, FullRingReusesOldestPerEntrySlotSkippingPermanentOnes)
{
    MakeFixed();
    // One entry is placed, and it lands on slot 3.
    FillTo(4);
    TKyFile& ownerOf3 = *fEntries.back();
    ASSERT_EQ(ownerOf3.SmallImageIndex(), 3);
    // Slots 4 to 4798 are filled; the next entry takes 4799, the last slot, and the one after it
    // wraps to 3, skipping fixed slots 0 to 2.
    FillTo(4799);
    TKyFile& last = *Entry(u"/last");
    fList.AddBmp(last, MakePicture(16, 16, 1));
    EXPECT_EQ(last.SmallImageIndex(), 4799);
    TKyFile& wrapped = *Entry(u"/wrapped");
    fList.AddBmp(wrapped, MakePicture(16, 16, 2));
    EXPECT_EQ(wrapped.SmallImageIndex(), 3);
    EXPECT_EQ(wrapped.SmallImageState(), TImageState::isYes);
    // The earlier owner is reset so that it no longer points at a picture that is not its own.
    EXPECT_EQ(ownerOf3.SmallImageIndex(), -1);
    EXPECT_EQ(ownerOf3.SmallImageState(), TImageState::isNoCheck);
    EXPECT_EQ(fList.SlotOwner(3), &wrapped);
    EXPECT_EQ(*fList.Picture(3), MakePicture(16, 16, 2));
}

TEST_F(ImageListIconTest, EntryThatMovedOnKeepsItsNewerSlotWhenTheOldOneIsReused)
{
    MakeFixed();
    TKyFile& moved = *Entry(u"/moved.jpg");
    fList.AddBmp(moved, MakePicture(16, 16, 1)); // slot 3
    // Fills slots 4 to 4799, so the ring's next slot is 3 again.
    FillTo(4800);
    fList.AddBmp(moved, MakePicture(16, 16, 2)); // reuses slot 3 itself
    ASSERT_EQ(moved.SmallImageIndex(), 3);
    fList.AddBmp(moved, MakePicture(16, 16, 3)); // slot 4
    const TKyPicture picture = MakePicture(16, 16, 4);
    for (int i = 5; i <= 4800; ++i) // slots 5 to 4799, then slot 3 again
        fList.AddBmp(*Entry(u"/other"), picture);
    // Reusing slot 3 must not reset moved, whose index is now 4; only an entry still holding the
    // reused slot loses it.
    EXPECT_NE(fList.SlotOwner(3), &moved);
    EXPECT_EQ(moved.SmallImageIndex(), 4);
    EXPECT_EQ(moved.SmallImageState(), TImageState::isYes);
}

TEST_F(ImageListIconTest, ExtensionIconPlacedAtTheTurnIsRegisteredWithTheLastSlot)
{
    MakeFixed();
    // With three fixed slots, slots 3 to 4798 are filled, so the extension icon is placed at 4799
    // just before the ring turns.
    FillTo(4799);
    TKyFile& file = *Entry(u"/a/new.xyz");
    fList.GetIcon(file);
    fList.GetIcon(file);
    // The second call must hand out 4799, where the icon went, not the slot the ring would use
    // next.
    EXPECT_EQ(file.SmallImageIndex(), 4799);
}

TEST_F(ImageListIconTest, NewSizeStartsAtSlotZero)
{
    fList.SetIconSize(150, 150);
    // By now the ring has wrapped, so the test shows that a size change resets the position and
    // not just an empty ring.
    FillTo(5000);
    fList.SetIconSize(120, 120);
    // The size change empties the slots.
    EXPECT_EQ(fList.Picture(0), nullptr);
    TKyFile& file = *Entry(u"/a.jpg");
    fList.AddBmp(file, MakePicture(120, 120, 1));
    EXPECT_EQ(file.LargeImageIndex(), 0);
    // 120 x 120 is not a small-icon size.
    EXPECT_FALSE(fList.SmallIcon());
}

TEST_F(ImageListIconTest, PictureOfAnotherSizeChangesNothing)
{
    fList.SetIconSize(150, 150);
    TKyFile& file = *Entry(u"/a.jpg");
    file.SetLargeImageState(TImageState::isChecking);
    fList.AddBmp(file, MakePicture(64, 64, 1));
    EXPECT_EQ(fList.CountInternal(), 0);
    EXPECT_EQ(file.LargeImageIndex(), -1);
    EXPECT_EQ(file.LargeImageState(), TImageState::isChecking);
}

TEST_F(ImageListIconTest, ListOfOnlyPermanentSlotsPlacesNothing)
{
    // Copying slot 0 of an empty list CountLimit times fills every slot with a copied, permanent
    // blank picture.
    for (int i = 0; i < TKyImageListIcon::CountLimit; ++i)
        fList.AddFromImageList(fList, 0);
    ASSERT_EQ(fList.CountInternal(), TKyImageListIcon::CountLimit);
    TKyFile& file = *Entry(u"/a.jpg");
    fList.AddBmp(file, MakePicture(16, 16, 1));
    // No per-entry slot is free to take, so the entry gets no index and its state is left alone.
    EXPECT_EQ(file.SmallImageIndex(), -1);
    EXPECT_EQ(file.SmallImageState(), TImageState::isNoCheck);
    TKyFile& other = *Entry(u"/b.abc");
    fList.GetIcon(other);
    fList.GetIcon(other);
    EXPECT_EQ(other.SmallImageIndex(), -1);
    EXPECT_EQ(fList.DefaultFolder(), -1);
    EXPECT_EQ(fList.CountInternal(), TKyImageListIcon::CountLimit);
}

} // namespace
} // namespace vexa::testing

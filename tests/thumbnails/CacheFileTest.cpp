/*
 * Tests the thumbnail cache file through TKyDBItemList. The file starts with a 25-byte header: the
 * "KyDB" tag, a version byte, the width and height, the picture size and the slot count. After it
 * come fixed slots, each a 544-byte item header followed by a 32-bit BMP picture. AddImage writes
 * a picture into its slot at once, while Save writes the item headers and the count. Opening
 * checks the file against the requested size and version and against damage: a file of another
 * size or version 0 is emptied, a file it does not recognise is left untouched, and damaged slots
 * answer "not found" without any other slot's picture being returned.
 */
#include <bit>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/thumbnails/CacheTestSupport.h"
#include "thumbnails/UKyDB.h"

namespace vexa::testing
{
namespace
{

// 90054 is 54 header bytes plus 4 × 150 × 150 pixel bytes, so one slot is 90598 bytes.
constexpr std::int64_t kSlot150 = 544 + 90054; // one slot of a 150 x 150 cache

class CacheFileTest : public ::testing::Test
{
protected:
    // When Create fails, the EXPECT reports the errno and the NotCacheFile flag, and the returned
    // pointer is null.
    std::unique_ptr<TKyDBItemList> Open(std::int32_t aWidth = 150, std::int32_t aHeight = 150)
    {
        TKyDBError error;
        auto list = TKyDBItemList::Create(fPath, aWidth, aHeight, error);
        EXPECT_TRUE(list) << "errno " << error.Errno << (error.NotCacheFile ? ", not a cache file" : "");
        return list;
    }

    // True when the key is found with exactly aExpected.
    static bool Holds(TKyDBItemList& aList,
                      std::u16string_view aName,
                      std::int64_t aSize,
                      double aDate,
                      const TKyPicture& aExpected)
    {
        std::unique_ptr<TKyPicture> picture;
        // The lookup must succeed and the picture must compare equal; a miss or a different
        // picture makes this false.
        return aList.GetImage(aName, aSize, aDate, picture) && picture && *picture == aExpected;
    }

    static bool Misses(TKyDBItemList& aList, std::u16string_view aName, std::int64_t aSize, double aDate)
    {
        std::unique_ptr<TKyPicture> picture;
        // A miss must also leave the out-parameter null, so no stale picture is returned.
        return !aList.GetImage(aName, aSize, aDate, picture) && !picture;
    }

    // A saved 150 x 150 cache of two slots, "/a" then "/b"; its pictures are seeds 1 and 2.
    void MakeTwoSlots()
    {
        auto list = Open();
        list->AddImage(u"/a", 1, 1.0, MakePicture(150, 150, 1));
        list->AddImage(u"/b", 2, 2.0, MakePicture(150, 150, 2));
        ASSERT_TRUE(list->Save());
    }

    TTempFolder fFolder;
    // Members are initialised in declaration order, so fFolder must be declared before fPath,
    // which is built from it.
    std::string fPath = fFolder.File("Default.vexath");
};

TEST_F(CacheFileTest, NewCacheIsA25ByteHeader)
{
    auto list = Open();
    // All fields are little-endian: version 1, width 150, height 150, a 64-bit picture size and a
    // 32-bit slot count of 0.
    const std::vector<std::uint8_t> expected = {
        'K', 'y', 'D', 'B', 1, 150, 0, 0, 0, 150, 0, 0, 0, 0xC6, 0x5F, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    }; // 0x015FC6 = 90054
    EXPECT_EQ(ReadBytes(fPath), expected);
    EXPECT_EQ(list->BitmapSize(), 90054);
    list.reset();
    EXPECT_EQ(ReadBytes(fPath), expected); // closing does not save
    // Nothing else is left beside it, and its mode is what the umask gives any new file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fFolder.File("")), {}), 1);
    // The umask can only be read by setting it, so the old value is put back on the next line.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat info = {};
    ASSERT_EQ(::stat(fPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(CacheFileTest, PicturesLandInFixedSlotsAndHeadersFollowAtSave)
{
    auto list = Open();
    const TKyPicture first = MakePicture(150, 150, 1);
    const TKyPicture second = MakePicture(150, 150, 2);
    list->AddImage(u"/p/first.jpg", 100, 45000.5, first);
    list->AddImage(u"/p/second.jpg", 200, 45001.5, second);
    // Slot i's picture starts at 25 + i × 90598 + 544, so slot 0's picture is at 569.
    EXPECT_EQ(list->DataPosition(0), 569);
    EXPECT_EQ(list->DataPosition(1), 569 + 90598);

    std::vector<std::uint8_t> bytes = ReadBytes(fPath);
    // Before any Save the file already reaches the end of slot 1's picture, because AddImage
    // writes pictures at once.
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(569 + 90598 + 90054));
    EXPECT_EQ(LittleEndian(bytes, 21, 4), 0); // the count waits for Save
    for (const std::int64_t position : {569, 569 + 90598}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(bytes[static_cast<std::size_t>(position)], 'B');
        EXPECT_EQ(bytes[static_cast<std::size_t>(position) + 1], 'M');
        EXPECT_EQ(LittleEndian(bytes, static_cast<std::size_t>(position) + 2, 4), 90054);
    }

    ASSERT_TRUE(list->Save());
    bytes = ReadBytes(fPath);
    EXPECT_EQ(LittleEndian(bytes, 21, 4), 2);
    // Slot 1's header starts at 25 + kSlot150. Its name field is at +8 and its file size at +528.
    EXPECT_EQ(bytes[25 + kSlot150 + 8], '/');
    EXPECT_EQ(LittleEndian(bytes, 25 + kSlot150 + 528, 8), 200);

    list = Open();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_TRUE(Holds(*list, u"/p/first.jpg", 100, 45000.5, first));
    EXPECT_TRUE(Holds(*list, u"/p/second.jpg", 200, 45001.5, second));
    // DBItem indexes by slot, so index 1 is the second picture added.
    EXPECT_EQ(list->DBItem(1).FileName(), u"/p/second.jpg");
}

// Opticor's answers are transparent where it drew nothing; the cache keeps every alpha byte as it came.
TEST_F(CacheFileTest, PicturesKeepTheirAlpha)
{
    // Rows 20 and 129 are half transparent and the rows between them are opaque. The other rows
    // keep whatever TKyPicture's constructor gave them, and the round trip must reproduce all of
    // it.
    TKyPicture picture(150, 150);
    for (int y = 20; y < 130; ++y)
        for (int x = 0; x < 150; ++x)
            picture.SetPixel(x, y, y == 20 || y == 129 ? 0x80FF8000u : 0xFF102030u);
    {
        auto list = Open();
        list->AddImage(u"/p/wide.jpg", 1, 2.0, picture);
        ASSERT_TRUE(list->Save());
    }
    auto list = Open();
    EXPECT_TRUE(Holds(*list, u"/p/wide.jpg", 1, 2.0, picture));
}

TEST_F(CacheFileTest, ExactBytesOfOneSmallCache)
{
    auto list = Open(2, 1);
    TKyPicture picture(2, 1);
    picture.SetPixel(0, 0, 0x11223344);
    picture.SetPixel(1, 0, 0xAABBCCDD);
    list->AddImage(u"/\u00E9", 7, 1.5, picture);
    ASSERT_TRUE(list->Save());
    // The item date is the current time, which the test cannot know in advance, so the expected
    // bytes copy it from the list.
    const double itemDate = list->DBItem(0).DBItemDate();
    EXPECT_GT(itemDate, 40000.0); // now, as a date

    std::vector<std::uint8_t> expected;
    expected.reserve(631);
    auto append = [&](std::initializer_list<std::uint8_t> aBytes) {
        for (const std::uint8_t byte : aBytes)
            expected.push_back(byte);
    };
    // Width 2, height 1, picture size 62 (54 + 4 × 2 × 1) and one slot.
    append({'K', 'y', 'D', 'B', 1, 2, 0, 0, 0, 1, 0, 0, 0, 62, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    const auto dateBits = std::bit_cast<std::uint64_t>(itemDate);
    for (int i = 0; i < 8; ++i)
        expected.push_back(static_cast<std::uint8_t>(dateBits >> (8 * i)));
    append({'/', 0, 0xE9, 0});
    // The name field is 520 bytes: the 4 bytes written above plus 516 zeros.
    expected.resize(expected.size() + 520 - 4, 0);
    append({7, 0, 0, 0, 0, 0, 0, 0}); // file size
    append({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}); // file date 1.5
    append({'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}); // BMP file header
    append({40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 8, 0, 0, 0}); // info header
    append({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // its resolution and colour counts
    // Each pixel is its 32-bit value in little-endian order, so 0x11223344 becomes 44 33 22 11.
    append({0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA}); // the one row
    // 631 bytes is 25 + 544 + 62.
    ASSERT_EQ(expected.size(), 631u);
    EXPECT_EQ(ReadBytes(fPath), expected);
}

TEST_F(CacheFileTest, KeysAndSlots)
{
    auto list = Open();
    const TKyPicture red = MakePicture(150, 150, 1);
    const TKyPicture blue = MakePicture(150, 150, 2);
    list->AddImage(u"/Pics/Photo.JPG", 10, 3.0, red);
    list->AddImage(u"/pics/photo.jpg", 10, 3.0, blue); // case is not folded: two files, two slots
    EXPECT_EQ(list->Count(), 2);
    list->AddImage(u"/pics/photo.jpg", 10, 4.0, red); // another last-write time: a new slot
    EXPECT_EQ(list->Count(), 3);
    list->AddImage(u"/pics/photo.jpg", 10, 4.0, blue); // the same key: its slot again
    EXPECT_EQ(list->Count(), 3);
    // These two names differ only in non-ASCII case, and they still take two slots.
    list->AddImage(u"/\u00C4.jpg", 10, 3.0, red);
    list->AddImage(u"/\u00E4.jpg", 10, 3.0, blue);
    EXPECT_EQ(list->Count(), 5);
    list->AddImage(u"/small.jpg", 10, 3.0, MakePicture(100, 150, 3)); // another size is not stored
    EXPECT_EQ(list->Count(), 5);

    struct TCase {
        std::u16string Name;
        std::int64_t Size;
        double Date;
        const TKyPicture* Expected; // nullptr: not found
    };
    // The 4.0 key holds blue because the fourth AddImage call stored blue into its existing slot.
    const TCase cases[] = {
        {u"/Pics/Photo.JPG", 10, 3.0, &red},
        {u"/pics/photo.jpg", 10, 3.0, &blue},
        {u"/PICS/PHOTO.jpg", 10, 3.0, nullptr},
        {u"/pics/photo.jpg", 10, 4.0, &blue},
        {u"/pics/photo.jpg", 11, 3.0, nullptr},
        {u"/pics/photo.jpg", 10, 3.5, nullptr},
        {u"/pics/photo.jpg2", 10, 3.0, nullptr},
        {u"/\u00C4.jpg", 10, 3.0, &red},
        {u"/\u00E4.jpg", 10, 3.0, &blue},
        {u"/\u00E4.JPG", 10, 3.0, nullptr},
        {u"/small.jpg", 10, 3.0, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name.begin(), c.Name.end()));
        if (c.Expected)
            EXPECT_TRUE(Holds(*list, c.Name, c.Size, c.Date, *c.Expected));
        else
            EXPECT_TRUE(Misses(*list, c.Name, c.Size, c.Date));
    }
}

// Paths of 258 units and more, some differing only after their first 258 units or in their last unit: each is
// found by its whole path with its own picture, before and after a reopen, and storing again reuses its slot.
TEST_F(CacheFileTest, LongPathsAreFoundByTheirWholePathAndKeepTheirSlot)
{
    // The base path is 4000 units long. withLast changes only the final unit, so each pair shares
    // everything but its end.
    const std::u16string base = u"/" + std::u16string(3999, u'n');
    auto withLast = [](std::u16string aPath) {
        aPath.back() = u'm';
        return aPath;
    };
    const std::vector<std::u16string> paths = {
        base.substr(0, 258),
        base.substr(0, 259),
        base.substr(0, 300),
        withLast(base.substr(0, 300)),
        base,
        withLast(base),
    };
    auto expectEach = [&](TKyDBItemList& aList) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(paths[i].size());
            EXPECT_TRUE(Holds(aList, paths[i], 1, 1.0, MakePicture(150, 150, static_cast<std::uint32_t>(i))));
        }
        // A 280-unit prefix and a 4001-unit extension were never stored and must miss, even though
        // they share long beginnings with stored paths.
        EXPECT_TRUE(Misses(aList, base.substr(0, 280), 1, 1.0));
        EXPECT_TRUE(Misses(aList, base + u"n", 1, 1.0));
    };
    auto list = Open();
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < paths.size(); ++i)
            list->AddImage(paths[i], 1, 1.0, MakePicture(150, 150, static_cast<std::uint32_t>(i)));
    // The second round reused each key's slot, so the count stays at 6.
    EXPECT_EQ(list->Count(), static_cast<std::int32_t>(paths.size()));
    expectEach(*list);
    ASSERT_TRUE(list->Save());

    list = Open();
    EXPECT_EQ(list->Count(), static_cast<std::int32_t>(paths.size()));
    expectEach(*list);
    for (std::size_t i = 0; i < paths.size(); ++i)
        list->AddImage(paths[i], 1, 1.0, MakePicture(150, 150, static_cast<std::uint32_t>(i)));
    ASSERT_TRUE(list->Save());
    // The file is exactly 25 + 6 × 90598 bytes.
    EXPECT_EQ(ReadBytes(fPath).size(), static_cast<std::size_t>(25 + paths.size() * kSlot150)); // no growth
}

// Earlier writers stored any longer path cut to 258 units: such a slot may be any of several files'.
TEST_F(CacheFileTest, ANameCutByEarlierWritersIsNeverFound)
{
    const std::u16string longPath = u"/" + std::u16string(299, u'n');
    const std::u16string cut = longPath.substr(0, 258);
    {
        auto list = Open();
        list->AddImage(u"/x", 1, 1.0, MakePicture(150, 150, 1));
        ASSERT_TRUE(list->Save());
    }
    std::vector<std::uint8_t> bytes = ReadBytes(fPath);
    // This writes only the low bytes of slot 0's name field at 25 + 8, since '/' and 'n' fit in
    // one byte. The high bytes, and units 258 and 259, stay zero from the padding after "/x".
    for (std::size_t unit = 0; unit < cut.size(); ++unit)
        bytes[25 + 8 + 2 * unit] = static_cast<std::uint8_t>(cut[unit]);
    WriteBytes(fPath, bytes);

    auto list = Open();
    EXPECT_EQ(list->Count(), 1);
    // A path longer than 257 units has a key of 259 units, so a stored name of 258 units equals no
    // key and cannot be matched by the cut path or the long path.
    EXPECT_TRUE(Misses(*list, cut, 1, 1.0));
    EXPECT_TRUE(Misses(*list, longPath, 1, 1.0));
    list->AddImage(cut, 1, 1.0, MakePicture(150, 150, 2));
    list->AddImage(longPath, 1, 1.0, MakePicture(150, 150, 3));
    // The unreadable slot keeps its place in the count, so both new keys take new slots.
    EXPECT_EQ(list->Count(), 3);
    EXPECT_TRUE(Holds(*list, cut, 1, 1.0, MakePicture(150, 150, 2)));
    EXPECT_TRUE(Holds(*list, longPath, 1, 1.0, MakePicture(150, 150, 3)));
}

TEST_F(CacheFileTest, AnotherSizeEmptiesTheFile)
{
    MakeTwoSlots();
    // The saved file is 150 × 150, so opening it at another size resets it to a bare header with
    // the new dimensions.
    auto list = Open(100, 80);
    EXPECT_EQ(list->Count(), 0);
    const std::vector<std::uint8_t> bytes = ReadBytes(fPath);
    ASSERT_EQ(bytes.size(), 25u);
    EXPECT_EQ(LittleEndian(bytes, 5, 4), 100);
    EXPECT_EQ(LittleEndian(bytes, 9, 4), 80);
    // The picture size is 54 + 4 × 100 × 80, which is 32054.
    EXPECT_EQ(LittleEndian(bytes, 13, 8), 54 + 4 * 100 * 80);
    EXPECT_EQ(LittleEndian(bytes, 21, 4), 0);
    EXPECT_TRUE(Misses(*list, u"/a", 1, 1.0));

    list->AddImage(u"/c", 3, 3.0, MakePicture(100, 80, 3));
    // Changing the size empties the file again, even though "/c" was just added.
    ASSERT_TRUE(list->SetSize(150, 150));
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(ReadBytes(fPath).size(), 25u);
    EXPECT_TRUE(list->SetSize(150, 150)); // the same size keeps what is there
    list->AddImage(u"/c", 3, 3.0, MakePicture(150, 150, 3));
    EXPECT_TRUE(list->SetSize(150, 150));
    EXPECT_EQ(list->Count(), 1);
}

TEST_F(CacheFileTest, FileLeftWithoutTheFinalSaveShowsOnlyTheSlotsItsHeaderCounts)
{
    MakeTwoSlots();
    const TKyPicture third = MakePicture(150, 150, 3);
    {
        auto list = Open();
        list->AddImage(u"/c", 3, 3.0, third);
        list->AddImage(u"/a", 1, 1.0, MakePicture(150, 150, 4)); // reuses slot 0 in place
    } // no Save: as after a crash
    auto list = Open();
    // Without Save, the header on disk still counts 2, so the picture written into slot 2 is not
    // read.
    EXPECT_EQ(list->Count(), 2);
    EXPECT_TRUE(Misses(*list, u"/c", 3, 3.0));
    EXPECT_TRUE(Holds(*list, u"/a", 1, 1.0, MakePicture(150, 150, 4)));
    EXPECT_TRUE(Holds(*list, u"/b", 2, 2.0, MakePicture(150, 150, 2)));
    // The unsaved slot is taken again by the next new key.
    list->AddImage(u"/d", 4, 4.0, third);
    // "/d" takes slot 2, the one that "/c" filled without saving.
    EXPECT_EQ(list->FindImage(u"/d", 4, 4.0), 2);
}

TEST_F(CacheFileTest, ReadingKeepsTheItemDateOfTheLastRead)
{
    MakeTwoSlots();
    double stored = 0;
    {
        auto list = Open();
        stored = list->DBItem(1).DBItemDate();
        std::unique_ptr<TKyPicture> picture;
        ASSERT_TRUE(list->GetImage(u"/b", 2, 2.0, picture));
        // GetImage sets the item date to the current time, and the Save below writes that date to
        // disk.
        EXPECT_GE(list->DBItem(1).DBItemDate(), stored);
        stored = list->DBItem(1).DBItemDate();
        ASSERT_TRUE(list->Save());
    }
    EXPECT_EQ(Open()->DBItem(1).DBItemDate(), stored);
}

// Damaged files are opened without crashing; what cannot be read back answers "not found".
TEST_F(CacheFileTest, DamagedFilesAnswerNotFound)
{
    MakeTwoSlots();
    const std::vector<std::uint8_t> good = ReadBytes(fPath);
    // Slot 1's header starts at 90623, and its picture at 91167.
    const std::size_t slot1 = 25 + kSlot150;
    const std::size_t picture1 = slot1 + 544;

    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        bool FindsA; // slot 0 survives
        bool FindsB; // slot 1 survives
        std::int32_t Count; // slots known after opening
    };
    auto with = [&](auto aChange) {
        std::vector<std::uint8_t> bytes = good;
        aChange(bytes);
        return bytes;
    };
    // The slot count is the 32-bit little-endian field at offset 21.
    auto setCount = [](std::vector<std::uint8_t>& aBytes, std::int32_t aCount) {
        for (int i = 0; i < 4; ++i)
            aBytes[21 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(aCount) >> (8 * i));
    };
    const std::vector<TCase> cases = {
        {"header cut after the width", std::vector<std::uint8_t>(good.begin(), good.begin() + 9), false, false, 0},
        {"count beyond the file",
         with([&](auto& b) {
             setCount(b, 7);
         }),
         true,
         true,
         2},
        {"file cut inside slot 1's header",
         with([&](auto& b) {
             b.resize(slot1 + 100);
         }),
         true,
         false,
         1},
        {"file cut inside slot 1's picture",
         with([&](auto& b) {
             b.resize(picture1 + 1000);
         }),
         true,
         false,
         2},
        {"slot 1's picture is no BMP",
         with([&](auto& b) {
             b[picture1] = 'X';
         }),
         true,
         false,
         2},
        {"slot 1's picture has another size",
         with([&](auto& b) {
             // Offset 18 of the picture is the low byte of the BMP width: the 14-byte file header
             // plus 4.
             b[picture1 + 18] = 149;
         }),
         true,
         false,
         2},
        {"slot 1's picture is not 32-bit",
         with([&](auto& b) {
             // Offset 28 of the picture is the bits-per-pixel field.
             b[picture1 + 28] = 24;
         }),
         true,
         false,
         2},
        {"negative count",
         with([&](auto& b) {
             setCount(b, -1);
         }),
         false,
         false,
         0},
        {"picture size 0",
         with([&](auto& b) {
             // Bytes 13 to 20 hold the 64-bit picture size.
             std::fill(b.begin() + 13, b.begin() + 21, 0);
         }),
         false,
         false,
         0},
        {"picture size negative",
         with([&](auto& b) {
             // Byte 20 is the top byte of the picture size, so 0x80 makes the size negative.
             b[20] = 0x80;
         }),
         false,
         false,
         0},
        {"picture size huge",
         with([&](auto& b) {
             // Byte 19 set to 0x7F makes the size far larger than the file.
             b[19] = 0x7F;
         }),
         false,
         false,
         0},
        {"picture size too small",
         with([&](auto& b) {
             // 0x015FC6 with its low byte cleared is 0x015F00, which is 89856 and below 90054.
             b[13] = 0;
         }),
         false,
         false,
         0},
        {"width damaged",
         with([&](auto& b) {
             // Byte 8 is the top byte of the width, so 0x80 makes the width negative.
             b[8] = 0x80;
         }),
         false,
         false,
         0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteBytes(fPath, c.Bytes);
        auto list = Open();
        ASSERT_TRUE(list);
        EXPECT_EQ(list->Count(), c.Count);
        if (c.FindsB)
            EXPECT_TRUE(Holds(*list, u"/b", 2, 2.0, MakePicture(150, 150, 2)));
        else
            EXPECT_TRUE(Misses(*list, u"/b", 2, 2.0));
        if (c.FindsA)
            EXPECT_TRUE(Holds(*list, u"/a", 1, 1.0, MakePicture(150, 150, 1)));
        else
            EXPECT_EQ(ReadBytes(fPath).size(), 25u); // nothing usable: started afresh
        // The header on disk never counts more slots than the file holds.
        EXPECT_EQ(LittleEndian(ReadBytes(fPath), 21, 4), c.Count);

        // Storing again works, and a damaged slot is repaired by its own key.
        const TKyPicture fresh = MakePicture(150, 150, 9);
        // Storing "/b" again rewrites its picture, so the damaged slot now holds a readable one.
        list->AddImage(u"/b", 2, 2.0, fresh);
        list->AddImage(u"/new", 5, 5.0, fresh);
        EXPECT_TRUE(Holds(*list, u"/b", 2, 2.0, fresh));
        EXPECT_TRUE(Holds(*list, u"/new", 5, 5.0, fresh));
        ASSERT_TRUE(list->Save());
        list = Open();
        EXPECT_TRUE(Holds(*list, u"/b", 2, 2.0, fresh));
        EXPECT_TRUE(Holds(*list, u"/new", 5, 5.0, fresh));
    }
}

// Header fields damaged, the size of a slot's picture among them within the room a foreign BMP writer may take:
// no key is answered with another slot's picture, and storing every key again restores a file of three
// standard slots, found after a reopen, so that the cache does not grow from run to run.
TEST_F(CacheFileTest, DamagedHeadersNeverMisreadSlots)
{
    const std::vector<std::u16string> names = {u"/a", u"/b", u"/c"};
    {
        auto list = Open();
        for (std::size_t i = 0; i < names.size(); ++i)
            list->AddImage(names[i], 1, 1.0, MakePicture(150, 150, static_cast<std::uint32_t>(i)));
        ASSERT_TRUE(list->Save());
    }
    const std::vector<std::uint8_t> good = ReadBytes(fPath);
    auto set = [&](std::size_t aOffset, std::size_t aSize, std::int64_t aValue) {
        std::vector<std::uint8_t> bytes = good;
        for (std::size_t i = 0; i < aSize; ++i)
            bytes[aOffset + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(aValue) >> (8 * i));
        return bytes;
    };
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    } cases[] = {
        {"picture size one more", set(13, 8, 90054 + 1)},
        {"picture size two more", set(13, 8, 90054 + 2)},
        {"picture size a slot header more", set(13, 8, 90054 + 544)},
        {"picture size at the end of the slack", set(13, 8, 90054 + 65536)},
        {"picture size one less", set(13, 8, 90054 - 1)},
        {"width one more", set(5, 4, 151)},
        {"height one less", set(9, 4, 149)},
        {"count one more", set(21, 4, 4)},
        {"count one less", set(21, 4, 2)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        WriteBytes(fPath, test.Bytes);
        auto list = Open();
        ASSERT_TRUE(list);
        // No more than the three stored slots may be known; whether a damaged slot is still found
        // may vary.
        EXPECT_LE(list->Count(), 3);
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::unique_ptr<TKyPicture> picture;
            if (list->GetImage(names[i], 1, 1.0, picture)) {
                // Whatever is found must be that key's own picture.
                EXPECT_EQ(*picture, MakePicture(150, 150, static_cast<std::uint32_t>(i)));
            }
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            list->AddImage(names[i], 1, 1.0, MakePicture(150, 150, static_cast<std::uint32_t>(i)));
        ASSERT_TRUE(list->Save());
        list = Open();
        EXPECT_EQ(list->Count(), 3);
        EXPECT_EQ(list->BitmapSize(), 90054);
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_TRUE(Holds(*list, names[i], 1, 1.0, MakePicture(150, 150, static_cast<std::uint32_t>(i))));
        // The file is back to exactly three slots of 90598 bytes each after the header.
        EXPECT_EQ(ReadBytes(fPath).size(), static_cast<std::size_t>(25 + 3 * kSlot150));
    }
}

// A cache of the version that folded ASCII case may hold, in the slot of "A.jpg", the picture of "a.jpg": opened
// now, it is emptied on disk and every look-up misses; then it fills as a cache of the current version.
TEST_F(CacheFileTest, ACacheWhoseKeysWereFoldedIsEmptiedAndMisses)
{
    MakeTwoSlots();
    std::vector<std::uint8_t> folded = ReadBytes(fPath);
    // Byte 4 is the version, so 0 marks the cache as written by the version that folded case.
    folded[4] = 0;
    WriteBytes(fPath, folded);
    {
        auto list = Open();
        EXPECT_EQ(list->Count(), 0);
        EXPECT_TRUE(Misses(*list, u"/a", 1, 1.0));
        EXPECT_TRUE(Misses(*list, u"/b", 2, 2.0));
        const std::vector<std::uint8_t> bytes = ReadBytes(fPath);
        ASSERT_EQ(bytes.size(), 25u);
        // The emptied file is rewritten with version 1.
        EXPECT_EQ(bytes[4], 1);
        list->AddImage(u"/A", 1, 1.0, MakePicture(150, 150, 3));
        list->AddImage(u"/a", 1, 1.0, MakePicture(150, 150, 4));
        ASSERT_TRUE(list->Save());
    }
    auto list = Open();
    EXPECT_EQ(list->Count(), 2);
    EXPECT_TRUE(Holds(*list, u"/A", 1, 1.0, MakePicture(150, 150, 3)));
    EXPECT_TRUE(Holds(*list, u"/a", 1, 1.0, MakePicture(150, 150, 4)));
}

TEST_F(CacheFileTest, AFileThatIsNoCacheIsLeftAsItWas)
{
    MakeTwoSlots();
    std::vector<std::uint8_t> newerVersion = ReadBytes(fPath);
    // Version 2 is a version this code does not read.
    newerVersion[4] = 2;
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    };
    const std::vector<TCase> cases = {
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"short and foreign", {'K', 'x'}},
        {"another version", newerVersion},
        // Too short to be a cache, even when it begins like one.
        {"empty", {}},
        {"cut in the tag", {'K', 'y'}},
        {"the tag alone", {'K', 'y', 'D', 'B'}},
        {"the tag and the version", {'K', 'y', 'D', 'B', 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteBytes(fPath, c.Bytes);
        TKyDBError error;
        EXPECT_FALSE(TKyDBItemList::Create(fPath, 150, 150, error));
        EXPECT_TRUE(error.NotCacheFile);
        // A refused file keeps its bytes exactly as they were.
        EXPECT_EQ(ReadBytes(fPath), c.Bytes);
    }

    TKyDBError error;
    // The parent folder does not exist, so Create fails with ENOENT.
    EXPECT_FALSE(TKyDBItemList::Create(fFolder.File("missing/Default.vexath"), 150, 150, error));
    EXPECT_EQ(error.Errno, ENOENT);
    std::filesystem::create_directory(fFolder.File("folder"));
    EXPECT_FALSE(TKyDBItemList::Create(fFolder.File("folder"), 150, 150, error));
    // Either outcome is accepted for a folder: it is refused as not being a cache file, or it
    // fails with EISDIR.
    EXPECT_TRUE(error.NotCacheFile || error.Errno == EISDIR);
}

} // namespace
} // namespace vexa::testing

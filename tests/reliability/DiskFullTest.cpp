// The writers on a file system that runs out of space (a small tmpfs the test mounts; root only): the save fails,
// the catalogue's with a message naming the file and the cause, and the old file stays whole and readable.
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/KyVexa.h"
#include "catalogue/format/KyNameRanks.h"
#include "support/KyEventLoop.h"
#include "support/KyFileIO.h"
#include "support/KyUnicode.h"
#include "tests/reliability/ReliabilitySupport.h"
#include "thumbnails/UKyDB.h"

namespace vexa::testing
{
namespace
{

constexpr std::size_t kDiskBytes = 512 * 1024;

class DiskFullTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "tmpfs をマウントできるのは root だけなので、空き容量不足の試験は行いません";
        fDisk = fFolder.File("disk");
        // Creating the mount point can fail the test, but a mount that fails below only skips it,
        // since some root environments cannot mount tmpfs.
        ASSERT_EQ(mkdir(fDisk.c_str(), 0700), 0);
        const std::string options = "size=" + std::to_string(kDiskBytes) + ",mode=0700";
        if (mount("tmpfs", fDisk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            // errno is copied first, because building the skip message could change it.
            const int error = errno;
            GTEST_SKIP() << "tmpfs をマウントできません（errno " << error << "）; 空き容量不足の試験は行いません";
        }
        // This is set only after a successful mount, so TearDown unmounts only what SetUp mounted;
        // a skip before this point leaves nothing to undo.
        fMounted = true;
        // The name-ranks writer puts its files under this folder (the second test looks in
        // cache/vexa/name-ranks), so its saves also land on the small disk. The final 1 replaces
        // any value that is already set.
        setenv("XDG_CACHE_HOME", (fDisk + "/cache").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CACHE_HOME");
        // MNT_DETACH detaches the tmpfs even if something still has a file open on it.
        if (fMounted)
            umount2(fDisk.c_str(), MNT_DETACH);
    }

    // Takes all the space left but about aLeft bytes.
    void FillDisk(std::size_t aLeft)
    {
        const std::string filler = fDisk + "/filler";
        // The filler is as large as the whole disk, so whenever anything else is already stored,
        // the write stops at the end of the free space.
        TBytes bytes(kDiskBytes, 0x5A);
        PutFile(filler, bytes); // cut short where the space ends
        struct stat info {
        };
        ASSERT_EQ(stat(filler.c_str(), &info), 0);
        // For example, if the filler got 400 KiB and aLeft is 16 KiB, the filler is cut to 384 KiB
        // and about 16 KiB becomes free again. The result is clamped at 0 when the filler is
        // smaller than aLeft.
        ASSERT_EQ(truncate(filler.c_str(), std::max<off_t>(info.st_size - static_cast<off_t>(aLeft), 0)), 0);
    }

    // What the disk holds besides the filler and the cache folder.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const std::string& name : fFolder.Names("disk")) {
            // Skipping the filler and the cache folder leaves the saved files and any temporary
            // file a failed save left behind.
            if (name != "filler" && name != "cache")
                names.push_back(name);
        }
        return names;
    }

    TScratchFolder fFolder;
    std::string fDisk;
    bool fMounted = false;
};

TEST_F(DiskFullTest, CatalogueSaveFailsWithAMessageAndTheOldFileStays)
{
    auto oldCatalogue = MakeTestCatalogue(1, 20, 1);
    auto newCatalogue = MakeTestCatalogue(3, 400, 2);
    TKyEventLoop loop;
    const std::string path = fDisk + "/default.vexa";
    const auto save = [&](TTestCatalogue& aCatalogue, std::u16string& aError) {
        // Each save builds a new TVexa over the given catalogue's file system, loads it from the
        // catalogue's serialized bytes, then writes it to the same path.
        TVexa vexa(aCatalogue.FileSystem, loop);
        TBytes bytes = CatalogueBytes(*aCatalogue.Base);
        TKyReadStream in(bytes);
        EXPECT_EQ(vexa.LoadFromStream(in, aError), TKyLoadStatus::Loaded);
        return vexa.SaveToFile(path, aError);
    };
    std::u16string error;
    ASSERT_TRUE(save(*oldCatalogue, error)) << TextToUtf8(error);
    const TBytes oldBytes = FileBytes(path);
    const TBytes oldRanks = FileBytes(NameRanksPath(path));
    // The new catalogue must be larger than 64 KiB, which is well over the 16 KiB left free, so
    // its save cannot fit.
    ASSERT_GT(CatalogueBytes(*newCatalogue->Base).size(), 64 * 1024u);
    ASSERT_NO_FATAL_FAILURE(FillDisk(16 * 1024));

    EXPECT_FALSE(save(*newCatalogue, error));
    EXPECT_NE(error.find(Utf8ToText(path)), std::u16string::npos) << TextToUtf8(error);
    EXPECT_NE(error.find(ErrnoText(ENOSPC)), std::u16string::npos) << TextToUtf8(error);
    EXPECT_EQ(FileBytes(path), oldBytes);
    EXPECT_EQ(FileBytes(NameRanksPath(path)), oldRanks);
    // The failed save must leave no temporary or partial file next to the old one.
    EXPECT_EQ(Names(), std::vector<std::string>{"default.vexa"});
    // The reader uses the old catalogue's file system, matching the file that should still be on
    // disk.
    TVexa reader(oldCatalogue->FileSystem, loop);
    EXPECT_TRUE(reader.LoadFromFile(path, error)) << TextToUtf8(error);
}

TEST_F(DiskFullTest, NameRanksSaveFailsAndTheOldRanksStay)
{
    const std::string catalogue = fDisk + "/big.vexa";
    TKyNameRanks ranks;
    ranks.LastUpdate = 45000;
    for (std::uint32_t i = 0; i < 100; ++i)
        ranks.Ranks.push_back(99 - i);
    WriteNameRanks(catalogue, ranks);
    const TBytes oldBytes = FileBytes(NameRanksPath(catalogue));
    ASSERT_FALSE(oldBytes.empty());
    // After this, the list grows from 100 to 50,000 ranks with only about 4 KiB free.
    ASSERT_NO_FATAL_FAILURE(FillDisk(4 * 1024));
    for (std::uint32_t i = 100; i < 50000; ++i)
        ranks.Ranks.push_back(i);
    WriteNameRanks(catalogue, ranks);
    EXPECT_EQ(FileBytes(NameRanksPath(catalogue)), oldBytes);
    // The cache folder must hold only the ranks file itself, with no temporary file left from the
    // failed write.
    EXPECT_EQ(TScratchFolder::NamesIn(fDisk + "/cache/vexa/name-ranks"),
              std::vector<std::string>{NameRanksPath(catalogue).substr(NameRanksPath(catalogue).rfind('/') + 1)});
    TKyNameRanks read;
    EXPECT_TRUE(ReadNameRanks(catalogue, read));
    // Reading back gives the 100 ranks stored before the disk was filled.
    EXPECT_EQ(read.Ranks.size(), 100u);
}

// The cache stores what fits; every slot it counts afterwards holds its whole picture, the old ones too.
TEST_F(DiskFullTest, ThumbnailCacheKeepsWholeSlotsWhenTheDiskIsFull)
{
    constexpr std::int32_t kSide = 64; // 16 KiB a picture
    const std::string path = fDisk + "/Default.vexath";
    const auto key = [](int aIndex) {
        return u"/p/" + Utf8ToText(std::to_string(aIndex)) + u".jpg";
    };
    TKyDBError error;
    {
        auto list = TKyDBItemList::Create(path, kSide, kSide, error);
        ASSERT_TRUE(list);
        for (int i = 0; i < 3; ++i)
            list->AddImage(key(i), 1, 1.0, TestPicture(kSide, kSide, static_cast<std::uint32_t>(i)));
        ASSERT_TRUE(list->Save());
    }
    // 40 KiB left is far less than the 17 pictures added below need (17 × 16 KiB = 272 KiB).
    ASSERT_NO_FATAL_FAILURE(FillDisk(40 * 1024));
    {
        auto list = TKyDBItemList::Create(path, kSide, kSide, error);
        ASSERT_TRUE(list);
        for (int i = 3; i < 20; ++i)
            list->AddImage(key(i), 1, 1.0, TestPicture(kSide, kSide, static_cast<std::uint32_t>(i)));
        // A count below 20 shows that additions stopped once space ran out. Save's result is
        // ignored because it may fail here.
        EXPECT_LT(list->Count(), 20);
        static_cast<void>(list->Save());
    }
    auto list = TKyDBItemList::Create(path, kSide, kSide, error);
    ASSERT_TRUE(list);
    EXPECT_GE(list->Count(), 3);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<TKyPicture> picture;
        // Any picture found must equal the one stored under that key; a miss is allowed only for
        // keys added after the disk filled.
        if (list->GetImage(key(i), 1, 1.0, picture))
            EXPECT_EQ(*picture, TestPicture(kSide, kSide, static_cast<std::uint32_t>(i)));
        else
            EXPECT_GE(i, 3);
    }
}

} // namespace
} // namespace vexa::testing

/*
 * Checks the shared memory stream over a fixed-size region. A write past the end raises an error
 * and changes nothing. Reads stop at the end, and seeks follow offset and origin. Two processes
 * see the same bytes through a 0600 file in the runtime folder. Bad names, a zero size, loose
 * modes, links and foreign owners are each refused with the open-error text.
 */
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "channel/ComMem.h"
#include "channel/KyRuntimeFolder.h"
#include "channel/KyVexaResource.h"
#include "tests/channel/ChannelTestSupport.h"

namespace vexa::testing
{
namespace
{

// Small enough that every boundary case lands near the end: seeking -10 from the end gives
// position 54.
constexpr std::int32_t kSmallSize = 64;
// The exact what() text of a write past the end of the region; tests compare it whole.
constexpr char kWriteOutside[] = "共有メモリを逸脱した書き込み";

class CommonMemoryStreamTest : public TChannelTest
{
};

// Returns the message of the ECommonMemoryError that aAction throws, or an empty string when it
// throws nothing. Any other exception escapes and fails the test.
std::string ErrorOf(const std::function<void()>& aAction)
{
    try {
        aAction();
    } catch (const ECommonMemoryError& error) {
        return error.what();
    }
    return {};
}

TEST_F(CommonMemoryStreamTest, WriteBoundsAtTheEndOfTheRegion)
{
    TCommonMemoryStream stream("bounds", kSmallSize);
    const std::vector<std::uint8_t> bytes(kSmallSize + 1, 0xAB);

    // Origin 2 counts from the end: 64 - 4 = 60.
    ASSERT_EQ(stream.Seek(-4, 2), kSmallSize - 4);
    EXPECT_EQ(stream.Write(bytes.data(), 4), 4); // ends exactly at the last byte
    EXPECT_EQ(stream.Position(), kSmallSize);
    EXPECT_EQ(stream.Memory()[kSmallSize - 1], 0xAB);

    stream.Seek(-4, 2);
    // Cleared so that any partial write by the failing call would show at the last byte.
    stream.Memory()[kSmallSize - 1] = 0;
    EXPECT_EQ(ErrorOf([&] {
                  // 60 + 5 = 65 passes the end by one byte, so the whole write is refused rather
                  // than cut short.
                  stream.Write(bytes.data(), 5);
              }),
              kWriteOutside);
    EXPECT_EQ(stream.Position(), kSmallSize - 4); // the position does not move
    EXPECT_EQ(stream.Memory()[kSmallSize - 4], 0xAB); // left from the first write, not rewritten
    EXPECT_EQ(stream.Memory()[kSmallSize - 1], 0); // nothing of the failed write landed

    stream.Seek(0, 0);
    EXPECT_EQ(stream.Write(bytes.data(), kSmallSize), kSmallSize); // the whole region in one write
    stream.Seek(0, 0);
    EXPECT_EQ(ErrorOf([&] {
                  stream.Write(bytes.data(), kSmallSize + 1);
              }),
              kWriteOutside);
}

TEST_F(CommonMemoryStreamTest, ReadWriteAndSeekRules)
{
    // Each case seeks on a fresh stream, then reads or writes Count bytes. ExpectedRead and
    // ExpectedWrite give the bytes moved, and -1 means the write must raise kWriteOutside.
    struct TCase {
        const char* Name;
        std::int32_t SeekOffset;
        std::int32_t SeekOrigin;
        std::int32_t Count;
        std::int32_t ExpectedPosition; // after the seek
        std::int32_t ExpectedRead;
        std::int32_t ExpectedWrite;
    };
    // For "10 before the end" the position is 54, a read returns the 10 bytes left, and the write
    // throws. A negative position or count moves nothing. Origin 9 leaves the position at 0.
    const TCase cases[] = {
        {"empty at 0", 0, 0, 0, 0, 0, 0},
        {"at the end", 0, 2, 100, kSmallSize, 0, -1},
        {"10 before the end, 100 asked", -10, 2, 100, kSmallSize - 10, 10, -1},
        {"5 before the end", -5, 2, 5, kSmallSize - 5, 5, 5},
        {"negative position", -5, 0, 5, -5, 0, 0},
        {"negative count", 3, 0, -1, 3, 0, 0},
        {"from the current position", 7, 1, 1, 7, 1, 1},
        {"unknown origin keeps the position", 30, 9, 1, 0, 1, 1},
        {"past the end", 10, 2, 1, kSmallSize + 10, 0, -1},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        std::vector<std::uint8_t> buffer(200, 0x11);
        for (const bool reading : {true, false}) {
            TCommonMemoryStream stream("rules", kSmallSize);
            ASSERT_EQ(stream.Seek(test.SeekOffset, test.SeekOrigin), test.ExpectedPosition);
            const std::int32_t expected = reading ? test.ExpectedRead : test.ExpectedWrite;
            if (expected < 0) {
                EXPECT_EQ(ErrorOf([&] {
                              stream.Write(buffer.data(), test.Count);
                          }),
                          kWriteOutside);
                // A refused write leaves the position where the seek put it.
                EXPECT_EQ(stream.Position(), test.ExpectedPosition);
                continue;
            }
            const std::int32_t done =
                reading ? stream.Read(buffer.data(), test.Count) : stream.Write(buffer.data(), test.Count);
            EXPECT_EQ(done, expected) << (reading ? "read" : "write");
            EXPECT_EQ(stream.Position(), test.ExpectedPosition + done);
        }
    }
}

TEST_F(CommonMemoryStreamTest, TwoProcessesSeeTheSameBytes)
{
    // Opened before the fork. The child opens the same name and size itself, and the parent's
    // reads below check that both see the same bytes.
    TCommonMemoryStream parent(Thumbnail_StreamName, Thumbnail_StreamSize);
    const int status = RunInChild([] {
        TCommonMemoryStream child(Thumbnail_StreamName, Thumbnail_StreamSize);
        const std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
        child.Seek(Thumbnail_StreamSize - 4, 0);
        child.Write(bytes.data(), 4);
        child.Seek(0, 0);
        return child.Write(bytes.data(), 4) == 4 && child.Size() == Thumbnail_StreamSize ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    std::array<std::uint8_t, 4> read{};
    // The parent's position is still 0, so this reads what the child wrote last.
    EXPECT_EQ(parent.Read(read.data(), 4), 4);
    EXPECT_EQ(read, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    parent.Seek(-4, 2);
    EXPECT_EQ(parent.Read(read.data(), 4), 4);
    EXPECT_EQ(read, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));

    struct stat status2 {
    };
    ASSERT_EQ(::stat((RuntimeFolder() + "/" + Thumbnail_StreamName).c_str(), &status2), 0);
    // The region's file must be owner-only and sized to the whole region.
    EXPECT_EQ(status2.st_mode & 07777, 0600u);
    EXPECT_EQ(status2.st_size, Thumbnail_StreamSize);
}

TEST_F(CommonMemoryStreamTest, ALaterSmallerOpenDoesNotShrinkTheRegion)
{
    TCommonMemoryStream large("grown", 4096);
    large.Seek(4000, 0);
    const std::uint8_t byte = 7;
    large.Write(&byte, 1);
    // A smaller size is reported for this stream, but the file keeps its length, so the byte at
    // 4000 stays readable.
    TCommonMemoryStream small("grown", 16);
    EXPECT_EQ(small.Size(), 16);
    std::uint8_t read = 0;
    large.Seek(4000, 0);
    EXPECT_EQ(large.Read(&read, 1), 1); // would fault had the file been cut to 16 bytes
    EXPECT_EQ(read, 7);
}

TEST_F(CommonMemoryStreamTest, RefusedRegionsRaiseTheOpenText)
{
    EXPECT_EQ(ErrorOf([] {
                  TCommonMemoryStream stream("a/b", kSmallSize);
              }),
              "共有メモリ[a/b]を開けません");
    EXPECT_EQ(ErrorOf([] {
                  TCommonMemoryStream stream("zero", 0);
              }),
              "共有メモリ[zero]を開けません");

    ASSERT_FALSE(KyRuntimeFolder().empty());
    const std::string loose = RuntimeFolder() + "/loose";
    // The file belongs to this user, yet it is refused because others may read it. fchmod sets
    // 0644 whatever umask open applied.
    const int descriptor = ::open(loose.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(descriptor, 0);
    ::fchmod(descriptor, 0644);
    ::close(descriptor);
    EXPECT_EQ(ErrorOf([] {
                  TCommonMemoryStream stream("loose", kSmallSize);
              }),
              "共有メモリ[loose]を開けません");

    const std::string elsewhere = fBase + "/elsewhere";
    ASSERT_EQ(::close(::open(elsewhere.c_str(), O_RDWR | O_CREAT, 0600)), 0);
    // A symlink under the region's name is refused even though its target is this user's 0600
    // file.
    ASSERT_EQ(::symlink(elsewhere.c_str(), (RuntimeFolder() + "/linked").c_str()), 0);
    EXPECT_EQ(ErrorOf([] {
                  TCommonMemoryStream stream("linked", kSmallSize);
              }),
              "共有メモリ[linked]を開けません");
}

TEST_F(CommonMemoryStreamTest, ARegionOfAnotherUserIsRefused)
{
    if (!CanChangeOwners())
        GTEST_SKIP() << "needs root to give a file to another user";
    ASSERT_FALSE(KyRuntimeFolder().empty());
    const std::string path = RuntimeFolder() + "/" + Thumbnail_StreamName;
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(descriptor, 0);
    // The file keeps mode 0600 and only its owner changes, so the owner alone causes the refusal.
    ASSERT_EQ(::fchown(descriptor, kOtherUser, kOtherUser), 0);
    ::close(descriptor);
    EXPECT_EQ(ErrorOf([] {
                  TCommonMemoryStream stream(Thumbnail_StreamName, Thumbnail_StreamSize);
              }),
              "共有メモリ[Kestrin_Vexa_Thumbnail]を開けません");
}

TEST_F(CommonMemoryStreamTest, RuntimeFolderIsPrivateAndRefusedWhenNotOurs)
{
    const std::string folder = KyRuntimeFolder();
    ASSERT_EQ(folder, RuntimeFolder());
    struct stat status {
    };
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);

    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    // A folder that this user owns but that has a wider mode is narrowed back to 0700 and still
    // returned.
    EXPECT_EQ(KyRuntimeFolder(), folder); // ours: narrowed again
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);

    std::filesystem::remove_all(folder);
    ASSERT_EQ(::mkdir((fBase + "/real").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((fBase + "/real").c_str(), folder.c_str()), 0);
    // A symlink in place of the folder gives an empty path, even though its target is private and
    // belongs to this user.
    EXPECT_EQ(KyRuntimeFolder(), ""); // a link could point anywhere

    if (!CanChangeOwners())
        GTEST_SKIP() << "needs root to give a folder to another user";
    ::unlink(folder.c_str());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    // A folder owned by another user gives an empty path, and a stream that needs the folder then
    // fails with the open-error text.
    EXPECT_EQ(KyRuntimeFolder(), "");
    EXPECT_EQ(ErrorOf([] {
                  TCommonMemoryStream stream(Thumbnail_StreamName, Thumbnail_StreamSize);
              }),
              "共有メモリ[Kestrin_Vexa_Thumbnail]を開けません");
}

} // namespace
} // namespace vexa::testing

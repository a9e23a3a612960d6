/*
 * Tests that the runtime folder, and the region and lock files named inside it, accept only
 * entries the user's own programs could have made there. Each case plants something at a region or
 * lock name and opens it through the stream or both lock classes. It then checks the refusal, the
 * reason text, and that the user's file outside the folder still holds kKept. A second test opens
 * the folder to everyone and plants entries in it. It expects KyRuntimeFolder to narrow the
 * folder, clear what was planted and keep the live window lock and region. Cases that need another
 * owner run only where CanChangeOwners allows chown.
 */
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "channel/ComMem.h"
#include "channel/KyInstanceLock.h"
#include "channel/KyRuntimeFolder.h"
#include "channel/KyRuntimeLock.h"
#include "channel/KyVexaResource.h"
#include "tests/channel/ChannelTestSupport.h"

namespace vexa::testing
{
namespace
{

// Size given to every TCommonMemoryStream here; the reopen at the end of the second test asks for
// the same size as the first open.
constexpr std::int32_t kSmallSize = 64;
// Contents of the user's file outside the folder; every comparison with it shows nothing wrote
// through a link to that file.
constexpr char kKept[] = "a file of the user's";

class RuntimeFolderTest : public TChannelTest
{
protected:
    void SetUp() override
    {
        TChannelTest::SetUp();
        // Confirms KyRuntimeFolder resolves to the fixture's folder before anything is planted, so
        // later refusals come from the planted entry and not from a wrong folder.
        ASSERT_EQ(KyRuntimeFolder(), RuntimeFolder());
        // The target of the planted links lives in fBase, outside the runtime folder, so refusing
        // or removing entries inside the folder must leave it intact.
        fElsewhere = fBase + "/elsewhere";
        WriteFile(fElsewhere, kKept);
    }
    static void WriteFile(const std::string& aPath, const std::string& aText)
    {
        // O_TRUNC makes a reused path start empty, and mode 0600 keeps the file the user's alone,
        // so only a case's own chmod or chown makes it refusable; an ASSERT failing here ends only
        // this helper, not the test.
        const int descriptor = ::open(aPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::write(descriptor, aText.data(), aText.size()), static_cast<ssize_t>(aText.size()));
        ::close(descriptor);
    }
    std::string ReadElsewhere() const
    {
        char buffer[64] = {};
        const int descriptor = ::open(fElsewhere.c_str(), O_RDONLY);
        // Reads at most 64 bytes, enough for kKept's 20 characters; a failed open or read gives an
        // empty string, which then fails the comparison with kKept.
        const ssize_t length = descriptor >= 0 ? ::read(descriptor, buffer, sizeof(buffer)) : -1;
        ::close(descriptor);
        return length >= 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
    }
    bool Exists(const std::string& aName) const
    {
        struct stat status {
        };
        // lstat rather than stat, so a symbolic link counts as present even when its target is
        // missing.
        return ::lstat((RuntimeFolder() + "/" + aName).c_str(), &status) == 0;
    }

    std::string fElsewhere; // a file of the user's outside the runtime folder
};

// What stands at a region or lock name is used only when it is a regular file of the user's alone, with one name;
// otherwise it is refused, without waiting and without touching what it leads to, and the reason names it.
TEST_F(RuntimeFolderTest, WhatStandsAtARegionOrLockNameIsRefusedWithItsReason)
{
    struct TCase {
        const char* Name;
        const char* Entry; // the region's or a lock's name
        std::function<void(const std::string& aPath, const std::string& aElsewhere)> Plant;
        const char* Reason; // a part of the reason given
        bool NeedsRoot;
    };
    const auto hardLink = [](const std::string& aPath, const std::string& aElsewhere) {
        ASSERT_EQ(::link(aElsewhere.c_str(), aPath.c_str()), 0);
    };
    const auto fifo = [](const std::string& aPath, const std::string&) {
        ASSERT_EQ(::mkfifo(aPath.c_str(), 0600), 0);
    };
    const auto symbolicLink = [](const std::string& aPath, const std::string& aElsewhere) {
        ASSERT_EQ(::symlink(aElsewhere.c_str(), aPath.c_str()), 0);
    };
    const auto openToOthers = [](const std::string& aPath, const std::string&) {
        WriteFile(aPath, "");
        ASSERT_EQ(::chmod(aPath.c_str(), 0666), 0);
    };
    const auto otherOwner = [](const std::string& aPath, const std::string&) {
        WriteFile(aPath, "");
        ASSERT_EQ(::chown(aPath.c_str(), kOtherUser, kOtherUser), 0);
    };
    const auto folder = [](const std::string& aPath, const std::string&) {
        ASSERT_EQ(::mkdir(aPath.c_str(), 0700), 0);
    };
    const TCase cases[] = {
        {"region: a hard link to another file", Thumbnail_StreamName, hardLink, "ハードリンク", false},
        {"region: a FIFO", Thumbnail_StreamName, fifo, "通常のファイルではありません", false},
        {"region: a symbolic link", Thumbnail_StreamName, symbolicLink, "通常のファイルではありません", false},
        {"region: open to others", Thumbnail_StreamName, openToOthers, "ほかのユーザーも読み書きできます", false},
        {"region: another user's", Thumbnail_StreamName, otherOwner, "ほかのユーザーのもの", true},
        {"server lock: a FIFO", Opticor_MutexName, fifo, "通常のファイルではありません", false},
        {"server lock: a hard link", Opticor_MutexName, hardLink, "ハードリンク", false},
        {"region lock: a symbolic link", Thumbnail_RegionLockName, symbolicLink, "通常のファイルではありません", false},
        {"clients lock: a folder", Thumbnail_ClientsLockName, folder, "通常のファイルではありません", false},
        {"window lock: another user's", Vexa_MutexName, otherOwner, "ほかのユーザーのもの", true},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        // A skipped case plants nothing, so it leaves nothing behind for later cases.
        if (item.NeedsRoot && !CanChangeOwners())
            continue;
        const std::string path = RuntimeFolder() + "/" + item.Entry;
        item.Plant(path, fElsewhere);
        std::string reason;
        // The region reports its refusal by exception; every other name is a lock and goes through
        // both lock classes, where the instance lock only returns false and the runtime lock also
        // fills reason.
        if (std::string(item.Entry) == Thumbnail_StreamName) {
            try {
                TCommonMemoryStream stream(Thumbnail_StreamName, kSmallSize);
                ADD_FAILURE() << "the region was opened";
            } catch (const ECommonMemoryError& error) {
                EXPECT_STREQ(error.what(), "共有メモリ[Kestrin_Vexa_Thumbnail]を開けません");
                reason = error.Reason();
            }
        } else {
            TKyInstanceLock instance;
            EXPECT_FALSE(instance.TryAcquire(item.Entry));
            TKyRuntimeLock lock;
            EXPECT_FALSE(lock.Open(item.Entry, reason));
        }
        // The reason must carry both the kind of refusal and the full path of the planted entry.
        EXPECT_NE(reason.find(item.Reason), std::string::npos) << reason;
        EXPECT_NE(reason.find(path), std::string::npos) << reason;
        EXPECT_EQ(ReadElsewhere(), kKept);
        std::error_code ignored;
        // Several cases plant at the same name, and link, mkfifo, symlink and mkdir all fail on an
        // existing path, so each case removes its entry; the error is ignored so an entry already
        // gone does not stop the loop.
        std::filesystem::remove_all(path, ignored);
    }
}

// A folder of the user's found open to others is narrowed, and everything others may have planted in it meanwhile
// is removed: entries of another owner and second names of files. What the user's programs made stays.
TEST_F(RuntimeFolderTest, AFolderLeftOpenIsClearedOfWhatOthersPlanted)
{
    // The window lock and the region are made first, as the user's own programs would, so they
    // must survive the clearing below.
    TKyInstanceLock window;
    ASSERT_TRUE(window.TryAcquire(Vexa_MutexName));
    auto region = std::make_unique<TCommonMemoryStream>(Thumbnail_StreamName, kSmallSize);
    const std::string folder = RuntimeFolder();
    // 0777 stands for the folder left open; the hard link needs no root, since it only adds a
    // second name for the user's own file.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::link(fElsewhere.c_str(), (folder + "/" + Thumbnail_RegionLockName).c_str()), 0);
    std::vector<std::string> planted{Thumbnail_RegionLockName};
    if (CanChangeOwners()) {
        const auto give = [&](const std::string& aName) {
            // lchown changes the owner of the entry itself; on the symbolic link, whose target
            // ep-1 does not exist, chown would follow the link and fail.
            ASSERT_EQ(::lchown((folder + "/" + aName).c_str(), kOtherUser, kOtherUser), 0);
            planted.push_back(aName);
        };
        WriteFile(folder + "/" + Opticor_MutexName, "");
        give(Opticor_MutexName);
        ASSERT_EQ(::mkfifo((folder + "/" + Thumbnail_ClientsLockName).c_str(), 0666), 0);
        give(Thumbnail_ClientsLockName);
        ASSERT_EQ(::symlink("ep-1", (folder + "/" + Opticor_EndpointName).c_str()), 0);
        give(Opticor_EndpointName);
        ASSERT_EQ(::mkdir((folder + "/empty").c_str(), 0777), 0);
        give("empty");
    }

    std::string reason;
    // The folder is expected back, not refused, because everything planted here can be removed.
    EXPECT_EQ(KyRuntimeFolder(&reason), folder) << reason;
    struct stat status {
    };
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, so exactly 0700
    // also rules out leftover special bits.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    for (const std::string& name : planted)
        EXPECT_FALSE(Exists(name)) << name;
    EXPECT_TRUE(Exists(Vexa_MutexName));
    EXPECT_TRUE(Exists(Thumbnail_StreamName));
    // Removing the hard link drops only its second name; the kept file and its contents remain.
    EXPECT_EQ(ReadElsewhere(), kKept);
    TKyInstanceLock server;
    // Names freed by the clearing can now be taken by the user's own locks.
    EXPECT_TRUE(server.TryAcquire(Opticor_MutexName));
    TKyRuntimeLock regionLock;
    EXPECT_TRUE(regionLock.Open(Thumbnail_RegionLockName, reason)) << reason;
    // The region is closed and opened again, showing the surviving region file is still usable
    // after the clearing.
    region.reset();
    EXPECT_NO_THROW(TCommonMemoryStream(Thumbnail_StreamName, kSmallSize));

    if (!CanChangeOwners())
        GTEST_SKIP() << "needs root to plant a folder of another user";
    // What cannot be removed makes the folder refused, naming it.
    ASSERT_EQ(::mkdir((folder + "/full").c_str(), 0700), 0);
    // The file inside is made while full is still the user's; only then is full given to the other
    // user, so the folder holds a non-empty entry of another owner.
    WriteFile(folder + "/full/inside", "");
    ASSERT_EQ(::chown((folder + "/full").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    // An empty result means refused, and the reason must name the blocking entry's path.
    EXPECT_EQ(KyRuntimeFolder(&reason), "");
    EXPECT_NE(reason.find(folder + "/full"), std::string::npos) << reason;
}

} // namespace
} // namespace vexa::testing

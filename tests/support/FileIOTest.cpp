#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/KyContentHash.h"
#include "support/KyFileIO.h"
#include "support/KyFileReplace.h"
#include "support/KyUnicode.h"
#include "tests/TestTempFolder.h"

namespace vexa::testing
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

// A private folder, removed at the end.
class FileIOTest : public ::testing::Test
{
protected:
    // The names in the folder, to see that no temporary file is left behind.
    int FileCount() const { return std::system(("exit $(ls -A '" + fFolder + "' | wc -l)").c_str()) >> 8; }
    static Bytes Pattern(std::size_t aSize, std::uint8_t aSeed)
    {
        Bytes bytes(aSize);
        for (std::size_t i = 0; i < aSize; ++i)
            bytes[i] = static_cast<std::uint8_t>(aSeed + i * 7 + i / 4099);
        return bytes;
    }

    // What stands at aPath: its kind, and for a regular file its bytes.
    static std::string Describe(const std::string& aPath)
    {
        struct stat info {
        };
        if (lstat(aPath.c_str(), &info) != 0)
            return "nothing";
        if (S_ISLNK(info.st_mode)) {
            char link[256] = {};
            return "link to " + std::string(link, static_cast<std::size_t>(readlink(aPath.c_str(), link, 255)));
        }
        if (!S_ISREG(info.st_mode))
            return S_ISDIR(info.st_mode) ? "folder" : "special";
        Bytes bytes;
        int error = 0;
        return ReadWholeFile(aPath, bytes, error) ? "file " + std::string(bytes.begin(), bytes.end()) : "unreadable";
    }
    static void Write(const std::string& aPath, std::string_view aText)
    {
        int error = 0;
        ASSERT_TRUE(WriteFileAtomically(aPath, Bytes(aText.begin(), aText.end()), error)) << aPath;
    }
    // A socket file at aPath, bound and closed.
    static void MakeSocket(const std::string& aPath)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(aPath.size(), sizeof address.sun_path);
        std::copy(aPath.begin(), aPath.end(), address.sun_path);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    // A process id that was in use a moment ago and is no more.
    static pid_t GonePid()
    {
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        waitpid(child, nullptr, 0);
        return child;
    }

    TTempFolder fTemp{"vexa-io"};
    std::string fFolder = fTemp.Path();
};

TEST_F(FileIOTest, WholeFilesOfAnySizeReadBackAsWritten)
{
    ASSERT_FALSE(fFolder.empty());
    const std::string path = fFolder + "/f";
    // The largest is read in two halves.
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(65537), (std::size_t(17) << 20) + 3}) {
        SCOPED_TRACE(size);
        const Bytes data = Pattern(size, static_cast<std::uint8_t>(size));
        int error = 0;
        ASSERT_TRUE(WriteFileAtomically(path, data, error)) << error;
        Bytes read{1, 2, 3};
        ASSERT_TRUE(ReadWholeFile(path, read, error)) << error;
        EXPECT_TRUE(read == data);
        TKyFileBytes whole;
        ASSERT_TRUE(ReadWholeFile(path, whole, error)) << error;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), whole.Bytes().begin(), whole.Bytes().end()));
        EXPECT_EQ(whole.ContentHash, ContentHash(data)); // made block by block as the halves were read
    }
    // Files that report no size are read to their end all the same.
    Bytes status;
    TKyFileBytes whole;
    int error = 0;
    ASSERT_TRUE(ReadWholeFile("/proc/self/status", status, error));
    EXPECT_NE(std::string(status.begin(), status.end()).find("Pid:"), std::string::npos);
    ASSERT_TRUE(ReadWholeFile("/proc/self/status", whole, error));
    EXPECT_NE(std::string(whole.Bytes().begin(), whole.Bytes().end()).find("Pid:"), std::string::npos);
    EXPECT_EQ(whole.ContentHash, ContentHash(whole.Bytes()));
    EXPECT_FALSE(ReadWholeFile(fFolder, whole, error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_FALSE(ReadWholeFile(fFolder + "/none", whole, error));
    EXPECT_EQ(error, ENOENT);
}

TEST_F(FileIOTest, WriterReplacesTheFileOnlyWhenCommitted)
{
    ASSERT_FALSE(fFolder.empty());
    const std::string path = fFolder + "/f";
    const Bytes old = Pattern(100, 1);
    int error = 0;
    ASSERT_TRUE(WriteFileAtomically(path, old, error));
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    // Pieces of several sizes, one larger than what the writer hands to the disk at once.
    const Bytes pieces[] = {Pattern(3, 2), Pattern((5 << 20) + 11, 3), Pattern(0, 4), Pattern(70000, 5)};
    Bytes whole;
    for (const Bytes& piece : pieces)
        whole.insert(whole.end(), piece.begin(), piece.end());

    {
        TKyAtomicFileWriter abandoned(path);
        ASSERT_TRUE(abandoned.Open(error));
        for (const Bytes& piece : pieces)
            ASSERT_TRUE(abandoned.Write(piece, error));
        Bytes read;
        ASSERT_TRUE(ReadWholeFile(path, read, error));
        EXPECT_TRUE(read == old);
    }
    EXPECT_EQ(FileCount(), 1);

    TKyAtomicFileWriter writer(path);
    ASSERT_TRUE(writer.Open(error));
    for (const Bytes& piece : pieces)
        ASSERT_TRUE(writer.Write(piece, error));
    ASSERT_TRUE(writer.Commit(error));
    Bytes read;
    ASSERT_TRUE(ReadWholeFile(path, read, error));
    EXPECT_TRUE(read == whole);
    EXPECT_EQ(FileCount(), 1);
    struct stat info {
    };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

// What stands where a save goes: a link is kept and its file replaced, and only nothing, an empty file or a file
// of the kind being written (its magic) is replaced; special files and other data stay as they were.
TEST_F(FileIOTest, SavesGoThroughLinksAndReplaceOnlyTheirOwnKindOfFile)
{
    ASSERT_FALSE(fFolder.empty());
    const std::string at = fFolder + "/f";
    const std::string other = fFolder + "/sub/g";
    ASSERT_EQ(mkdir((fFolder + "/sub").c_str(), 0700), 0);
    const struct {
        const char* What;
        std::function<void()> Make;
        int Error; // 0: replaced
        std::string At; // what stands at the save's path afterwards
        std::string Other; // and at the other path
    } cases[] = {
        {"nothing", [] {}, 0, "file MAGIC new", "nothing"},
        {"an empty file",
         [&] {
             Write(at, "");
         },
         0,
         "file MAGIC new",
         "nothing"},
        {"a file of its kind",
         [&] {
             Write(at, "MAGIC old");
         },
         0,
         "file MAGIC new",
         "nothing"},
        {"someone's data",
         [&] {
             Write(at, "notes");
         },
         kErrorForeignFile,
         "file notes",
         "nothing"},
        {"a cut-off magic",
         [&] {
             Write(at, "MAG");
         },
         kErrorForeignFile,
         "file MAG",
         "nothing"},
        {"a link to a file of its kind",
         [&] {
             Write(other, "MAGIC old");
             ASSERT_EQ(symlink("sub/g", at.c_str()), 0);
         },
         0,
         "link to sub/g",
         "file MAGIC new"},
        {"a chain of links",
         [&] {
             ASSERT_EQ(symlink("g2", other.c_str()), 0);
             ASSERT_EQ(symlink((fFolder + "/sub").c_str(), (fFolder + "/dir").c_str()), 0);
             ASSERT_EQ(symlink("dir/g", at.c_str()), 0);
         },
         0,
         "link to dir/g",
         "link to g2"},
        {"a dangling link",
         [&] {
             ASSERT_EQ(symlink("sub/g", at.c_str()), 0);
         },
         0,
         "link to sub/g",
         "file MAGIC new"},
        {"a link to someone's data",
         [&] {
             Write(other, "notes");
             ASSERT_EQ(symlink("sub/g", at.c_str()), 0);
         },
         kErrorForeignFile,
         "link to sub/g",
         "file notes"},
        {"a link loop",
         [&] {
             ASSERT_EQ(symlink("f", at.c_str()), 0);
         },
         ELOOP,
         "link to f",
         "nothing"},
        {"a FIFO",
         [&] {
             ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
         },
         kErrorNotRegularFile,
         "special",
         "nothing"},
        {"a link to a FIFO",
         [&] {
             ASSERT_EQ(mkfifo(other.c_str(), 0600), 0);
             ASSERT_EQ(symlink(other.c_str(), at.c_str()), 0);
         },
         kErrorNotRegularFile,
         "link to " + other,
         "special"},
        {"a socket",
         [&] {
             MakeSocket(at);
         },
         kErrorNotRegularFile,
         "special",
         "nothing"},
        {"a folder",
         [&] {
             ASSERT_EQ(mkdir(at.c_str(), 0700), 0);
         },
         EISDIR,
         "folder",
         "nothing"},
    };
    const std::string magic = "MAGIC";
    const Bytes data{'M', 'A', 'G', 'I', 'C', ' ', 'n', 'e', 'w'};
    const std::function<bool(int&)> writers[] = {
        [&](int& aError) {
            return WriteFileAtomically(at, data, aError, magic);
        },
        [&](int& aError) {
            return WriteCacheFile(at, data, aError, magic);
        },
    };
    for (const auto& write : writers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.What);
            std::system(("rm -rf '" + at + "' '" + fFolder + "/dir' '" + fFolder + "/sub/'*").c_str());
            ASSERT_NO_FATAL_FAILURE(c.Make());
            int error = 0;
            EXPECT_EQ(write(error), c.Error == 0);
            if (c.Error != 0) {
                EXPECT_EQ(error, c.Error);
            }
            EXPECT_EQ(Describe(at), c.At);
            EXPECT_EQ(Describe(fFolder + "/sub/g"), c.Other);
            // Nothing was left beside either.
            EXPECT_EQ(std::system(("test -z \"$(ls -A '" + fFolder + "' | grep tmp)\"").c_str()), 0);
        }
    }
}

// A device node (a copy of /dev/null's numbers) is never replaced; making one needs root.
TEST_F(FileIOTest, SavesLeaveDeviceNodes)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    const std::string at = fFolder + "/null";
    ASSERT_EQ(mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    int error = 0;
    EXPECT_FALSE(WriteFileAtomically(at, Bytes{1}, error));
    EXPECT_EQ(error, kErrorNotRegularFile);
    struct stat info {
    };
    ASSERT_EQ(lstat(at.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// Reading never waits on a FIFO nor reads a device or a file past what memory could hold.
TEST_F(FileIOTest, WholeReadsTakeOnlyRegularFilesOfABoundedSize)
{
    ASSERT_FALSE(fFolder.empty());
    ASSERT_EQ(mkfifo((fFolder + "/fifo").c_str(), 0600), 0); // no writer: an open that waits would hang here
    MakeSocket(fFolder + "/socket");
    const std::string big = fFolder + "/big";
    Write(big, std::string(1000, 'x'));
    const struct {
        std::string Path;
        std::uint64_t Limit;
        int Error;
    } cases[] = {
        {fFolder + "/fifo", WholeReadLimit(), kErrorNotRegularFile},
        {fFolder + "/socket", WholeReadLimit(), ENXIO},
        {"/dev/zero", WholeReadLimit(), kErrorNotRegularFile},
        {"/dev/null", WholeReadLimit(), kErrorNotRegularFile},
        {big, 999, kErrorTooLarge},
        {big, 1000, 0},
        {"/proc/self/status", 10, kErrorTooLarge}, // reports no size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path + " " + std::to_string(c.Limit));
        Bytes bytes;
        TKyFileBytes whole;
        int error = 0;
        EXPECT_EQ(ReadWholeFile(c.Path, bytes, error, c.Limit), c.Error == 0);
        EXPECT_EQ(error, c.Error);
        error = 0;
        EXPECT_EQ(ReadWholeFile(c.Path, whole, error, c.Limit), c.Error == 0);
        EXPECT_EQ(error, c.Error);
    }
    // The machine's memory bounds the default.
    EXPECT_GE(WholeReadLimit(), std::uint64_t(64) << 20);
}

// New files of killed saves go at the next save of the same file, unless a live writer may still own them; a
// name an earlier save used never blocks a save.
TEST_F(FileIOTest, KilledSavesLeaveNothingThatOutlivesTheNextSave)
{
    ASSERT_FALSE(fFolder.empty());
    const std::string path = fFolder + "/f";
    Write(path, "old");
    // A save killed while it wrote.
    const pid_t killed = fork();
    if (killed == 0) {
        TKyAtomicFileWriter writer(path);
        int error = 0;
        if (writer.Open(error) && writer.Write(Bytes(100000, 7), error))
            kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Describe(path), "file old");

    const std::string gone = std::to_string(GonePid());
    const std::string own = std::to_string(getpid());
    const std::time_t hourAgo = std::time(nullptr) - 3600;
    const struct {
        std::string Name;
        bool Old;
        bool Locked;
        bool Kept;
    } leftovers[] = {
        {"f.tmp-" + gone + "-0", false, false, false}, // its writer is gone
        {"f.tmp-" + gone + "-0123456789abcdef", false, false, false},
        {"f.tmp-" + own + "-1", true, false, false}, // last written too long ago
        {"f.tmp-" + own + "-0", false, false, true}, // a live writer's, perhaps one that does not lock
        {"f.tmp-" + gone + "-2", true, true, true}, // locked by a live writer
        {"f.tmp-" + gone + "-0123456789abcdef0", true, false, true}, // not of our naming
        {"f.tmp-" + gone + "-", true, false, true},
        {"f.tmp--1", true, false, true},
        {"f.tmp-" + gone + "-1.bak", true, false, true},
        {"f.tmp-" + gone + "-ABC", true, false, true},
        {"g.tmp-" + gone + "-1", true, false, true}, // another file's
        {"f.tmp", true, false, true},
    };
    std::vector<int> locks;
    for (const auto& leftover : leftovers) {
        const std::string name = fFolder + "/" + leftover.Name;
        Write(name, "x");
        if (leftover.Old) {
            const timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
        }
        if (leftover.Locked) {
            locks.push_back(open(name.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(flock(locks.back(), LOCK_EX), 0);
        }
    }
    ASSERT_EQ(mkdir((fFolder + "/f.tmp-" + gone + "-3").c_str(), 0700), 0); // not a file

    int error = 0;
    ASSERT_TRUE(WriteFileAtomically(path, Bytes{'n', 'e', 'w'}, error)) << error;
    EXPECT_EQ(Describe(path), "file new");
    for (const auto& leftover : leftovers) {
        SCOPED_TRACE(leftover.Name);
        EXPECT_EQ(access((fFolder + "/" + leftover.Name).c_str(), F_OK) == 0, leftover.Kept);
    }
    EXPECT_EQ(Describe(fFolder + "/f.tmp-" + gone + "-3"), "folder");
    // The killed save's file, whatever its name, is gone: f, the nine kept files and the folder remain.
    EXPECT_EQ(FileCount(), 1 + 9 + 1);
    for (const int lock : locks)
        close(lock);

    // Cache files are written the same way.
    ASSERT_TRUE(WriteCacheFile(path, Bytes{'c'}, error)) << error;
    EXPECT_EQ(Describe(path), "file c");
    EXPECT_EQ(FileCount(), 1 + 8 + 1); // the locked leftover's lock is gone, and its writer too
}

TEST_F(FileIOTest, TemporaryNamesAreRecognisedOnlyWhenTheyAreOurs)
{
    pid_t writer = 0;
    EXPECT_TRUE(IsTemporaryNameOf("a.vexa", "a.vexa.tmp-123-0", writer));
    EXPECT_EQ(writer, 123);
    for (const char* name : {"a.vexa",
                             "b.vexa.tmp-1-0",
                             "a.vexa.tmp-1-0x",
                             "a.vexa.tmp--0",
                             "a.vexa.tmp-1234567890-0",
                             "a.vexa.tmp-1-00000000000000000",
                             "a.vexa.tmp-x-0"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsTemporaryNameOf("a.vexa", name, writer));
    }
}

// Messages never show a bare errno number for what file operations commonly meet.
TEST(ErrnoTextTest, CommonErrorsAreDescribed)
{
    for (const int error : {EEXIST,
                            ENOENT,
                            EACCES,
                            EPERM,
                            EISDIR,
                            ENOTDIR,
                            ENOSPC,
                            EDQUOT,
                            EROFS,
                            ENAMETOOLONG,
                            ELOOP,
                            EIO,
                            ENOMEM,
                            EMFILE,
                            ENFILE,
                            EBUSY,
                            ETXTBSY,
                            EAGAIN,
                            EINTR,
                            EINVAL,
                            EXDEV,
                            ENXIO,
                            ENODEV,
                            EFBIG,
                            EOPNOTSUPP,
                            ESTALE,
                            kErrorNotRegularFile,
                            kErrorForeignFile,
                            kErrorTooLarge}) {
        SCOPED_TRACE(error);
        const std::string text = TextToUtf8(ErrnoText(error));
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("番号"), std::string::npos) << text;
    }
    EXPECT_NE(ErrnoText(EEXIST), ErrnoText(EACCES));
}

TEST_F(FileIOTest, WriterInAMissingFolderFailsWithItsErrno)
{
    TKyAtomicFileWriter writer(fFolder + "/none/f");
    int error = 0;
    EXPECT_FALSE(writer.Open(error));
    EXPECT_EQ(error, ENOENT);
    const Bytes data{1};
    EXPECT_FALSE(writer.Write(data, error));
    EXPECT_FALSE(writer.Commit(error));
}

} // namespace
} // namespace vexa::testing

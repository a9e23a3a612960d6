#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/KyContentHash.h"
#include "support/KyFileIO.h"

namespace vexa
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

// A private folder, removed at the end.
class FileIOTest : public ::testing::Test
{
protected:
    FileIOTest()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vexa-io-XXXXXX";
        if (mkdtemp(pattern.data()))
            fFolder = pattern;
    }
    ~FileIOTest() override { std::system(("rm -rf '" + fFolder + "'").c_str()); }

    // The names in the folder, to see that no temporary file is left behind.
    int FileCount() const { return std::system(("exit $(ls -A '" + fFolder + "' | wc -l)").c_str()) >> 8; }
    static Bytes Pattern(std::size_t aSize, std::uint8_t aSeed)
    {
        Bytes bytes(aSize);
        for (std::size_t i = 0; i < aSize; ++i)
            bytes[i] = static_cast<std::uint8_t>(aSeed + i * 7 + i / 4099);
        return bytes;
    }

    std::string fFolder;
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
} // namespace vexa

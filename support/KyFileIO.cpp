#include "support/KyFileIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/KyContentHash.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

class TFdCloser final
{
public:
    explicit TFdCloser(int aFd)
        : fFd(aFd)
    {
    }
    ~TFdCloser()
    {
        if (fFd >= 0)
            close(fFd);
    }
    TFdCloser(const TFdCloser&) = delete;
    TFdCloser& operator=(const TFdCloser&) = delete;

private:
    int fFd;
};

bool WriteAll(int aFd, std::span<const std::uint8_t> aData)
{
    std::size_t done = 0;
    while (done < aData.size()) {
        const ssize_t written = write(aFd, aData.data() + done, aData.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Up to aSize bytes at aOffset; fewer only at the end of the file or on an error (aError set).
std::size_t ReadAt(int aFd, std::uint8_t* aOut, std::size_t aSize, off_t aOffset, int& aError)
{
    std::size_t done = 0;
    while (done < aSize) {
        const ssize_t got = pread(aFd, aOut + done, aSize - done, aOffset + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            aError = errno;
            break;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Opens aPath for a whole read, with what fstat says of it; -1 with aError set, also for a folder.
int OpenForReading(const std::string& aPath, struct stat& aInfo, int& aError)
{
    const int fd = open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        aError = errno;
        return -1;
    }
    if (fstat(fd, &aInfo) != 0)
        aError = errno;
    else if (S_ISDIR(aInfo.st_mode))
        aError = EISDIR;
    else
        return fd;
    close(fd);
    return -1;
}

std::string FolderOf(const std::string& aPath)
{
    const std::size_t slash = aPath.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : aPath.substr(0, slash);
}

} // namespace

bool ReadWholeFile(const std::string& aPath, std::vector<std::uint8_t>& aData, int& aError)
{
    aData.clear();
    struct stat info {
    };
    const int fd = OpenForReading(aPath, info, aError);
    if (fd < 0)
        return false;
    TFdCloser closer(fd);
    // Read straight into the buffer, sized from the file; a file that grows meanwhile is read to its end.
    const std::size_t size = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : std::size_t(1) << 16;
    std::size_t done = 0;
    for (;;) {
        if (done == aData.size())
            aData.resize(std::max(size, 2 * done));
        const ssize_t got = read(fd, aData.data() + done, aData.size() - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            aError = errno;
            aData.clear();
            return false;
        }
        if (got == 0) {
            aData.resize(done);
            return true;
        }
        done += static_cast<std::size_t>(got);
    }
}

bool ReadWholeFile(const std::string& aPath, TKyFileBytes& aData, int& aError)
{
    aData = {};
    struct stat info {
    };
    const int fd = OpenForReading(aPath, info, aError);
    if (fd < 0)
        return false;
    TFdCloser closer(fd);
    constexpr std::size_t kHalvesFrom = std::size_t(16) << 20;
    const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    if (S_ISREG(info.st_mode) && size != 0) {
        // One byte more than the file holds, to see that it ended where it said.
        auto data = MakeLargeArray<std::uint8_t>(size + 1);
        const std::size_t half = size >= kHalvesFrom && std::thread::hardware_concurrency() >= 2
            ? size / 2 / kContentBlock * kContentBlock
            : size;
        std::vector<std::uint64_t> blockHashes((size + kContentBlock - 1) / kContentBlock);
        // [aBegin, aEnd) a block at a time, each hashed while it is in the cache; the bytes read.
        const auto readHashed = [&](std::size_t aBegin, std::size_t aEnd, int& aError) {
            std::size_t at = aBegin;
            while (at < aEnd) {
                const std::size_t wanted = std::min(kContentBlock, aEnd - at);
                const std::size_t got = ReadAt(fd, data.get() + at, wanted, static_cast<off_t>(at), aError);
                if (got == wanted)
                    blockHashes[at / kContentBlock] = ContentBlockHash({data.get() + at, got});
                at += got;
                if (got < wanted)
                    break;
            }
            return at - aBegin;
        };
        int errors[3] = {};
        std::size_t secondGot = 0;
        std::size_t firstGot = 0;
        {
            std::jthread second;
            if (half < size)
                second = std::jthread([&] {
                    secondGot = readHashed(half, size, errors[1]);
                });
            firstGot = readHashed(0, half, errors[0]);
        }
        std::size_t pastEnd = 1;
        if (firstGot == half && secondGot == size - half)
            pastEnd = ReadAt(fd, data.get() + size, 1, static_cast<off_t>(size), errors[2]); // 0: ends as it said
        for (const int error : errors) {
            if (error != 0) {
                aError = error;
                return false;
            }
        }
        if (pastEnd == 0) {
            aData.Data = std::move(data);
            aData.Size = size;
            aData.ContentHash = ContentHashOfBlocks(blockHashes, size);
            return true;
        }
    }
    // A file that reports no size, or whose size changed while it was read, is read to its end.
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(aPath, bytes, aError))
        return false;
    aData.Data = MakeLargeArray<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), aData.Data.get());
    aData.Size = bytes.size();
    aData.ContentHash = ContentHash(bytes);
    return true;
}

bool WriteFileAtomically(const std::string& aPath, std::span<const std::uint8_t> aData, int& aError)
{
    TKyAtomicFileWriter writer(aPath);
    return writer.Open(aError) && writer.Write(aData, aError) && writer.Commit(aError);
}

bool WriteCacheFile(const std::string& aPath, std::span<const std::uint8_t> aData, int& aError)
{
    static std::atomic<unsigned> sequence = 0;
    const std::string temporary =
        aPath + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(sequence.fetch_add(1));
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        aError = errno;
        return false;
    }
    const bool written = WriteAll(fd, aData);
    aError = written ? 0 : errno;
    if (close(fd) != 0 && written)
        aError = errno;
    if (aError == 0 && rename(temporary.c_str(), aPath.c_str()) != 0)
        aError = errno;
    if (aError != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

TKyAtomicFileWriter::TKyAtomicFileWriter(std::string aPath)
    : fPath(std::move(aPath))
{
}

TKyAtomicFileWriter::~TKyAtomicFileWriter()
{
    if (fFd >= 0)
        close(fFd);
    if (!fTemporary.empty())
        unlink(fTemporary.c_str());
}

bool TKyAtomicFileWriter::Fail(int& aError)
{
    aError = errno;
    if (fFd >= 0)
        close(fFd);
    fFd = -1;
    if (!fTemporary.empty())
        unlink(fTemporary.c_str());
    fTemporary.clear();
    return false;
}

bool TKyAtomicFileWriter::Open(int& aError)
{
    static std::atomic<unsigned> sequence = 0;
    std::string temporary = fPath + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(sequence.fetch_add(1));
    // 0666 lets the umask decide, as for any new file; an existing file's permissions are carried over below.
    fFd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fFd < 0) {
        aError = errno;
        return false;
    }
    fTemporary = std::move(temporary);
    struct stat existing {
    };
    if (stat(fPath.c_str(), &existing) == 0 && fchmod(fFd, existing.st_mode & 07777) != 0 && errno != EPERM)
        return Fail(aError);
    return true;
}

bool TKyAtomicFileWriter::Write(std::span<const std::uint8_t> aData, int& aError)
{
    if (fFd < 0) {
        aError = EBADF;
        return false;
    }
    // Pieces of a few megabytes: each is handed to the disk while the next one is copied. These are only a head
    // start for the flush in Commit, which alone makes the data durable; where the file system cannot do them,
    // Commit does all the work.
    constexpr std::uint64_t kPiece = std::uint64_t(4) << 20;
    while (!aData.empty()) {
        const std::span<const std::uint8_t> piece = aData.first(std::min<std::size_t>(aData.size(), kPiece));
        if (!WriteAll(fFd, piece))
            return Fail(aError);
        sync_file_range(fFd, static_cast<off_t>(fWritten), static_cast<off_t>(piece.size()), SYNC_FILE_RANGE_WRITE);
        fWritten += piece.size();
        aData = aData.subspan(piece.size());
        // Waiting for what was handed to the disk three pieces ago keeps the writeback in step with the writing,
        // so the final fsync has little left to wait for, while the disk always has a few pieces to work on: with
        // one piece in flight, a 70 MB catalogue took 230 ms to write, with three 150 ms, with seven 160 ms. The
        // pages stay cached: a catalogue is often read again soon after it was written.
        constexpr std::uint64_t kInFlight = 3;
        if (fWritten - fWaited >= (kInFlight + 1) * kPiece) {
            const std::uint64_t upTo = fWritten - kInFlight * kPiece;
            const auto from = static_cast<off_t>(fWaited);
            const auto length = static_cast<off_t>(upTo - fWaited);
            sync_file_range(fFd,
                            from,
                            length,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            fWaited = upTo;
        }
    }
    return true;
}

bool TKyAtomicFileWriter::Commit(int& aError)
{
    if (fFd < 0) {
        aError = EBADF;
        return false;
    }
    if (fsync(fFd) != 0)
        return Fail(aError);
    const int fd = std::exchange(fFd, -1);
    if (close(fd) != 0 || rename(fTemporary.c_str(), fPath.c_str()) != 0)
        return Fail(aError);
    fTemporary.clear();
    // The rename itself must reach the disk too.
    const int folder = open(FolderOf(fPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

std::u16string ErrnoText(int aError)
{
    switch (aError) {
    case ENOENT:
        return u"ファイルまたはフォルダーがありません";
    case EACCES:
    case EPERM:
        return u"アクセスが拒否されました";
    case EISDIR:
        return u"フォルダーです";
    case ENOTDIR:
        return u"パスの途中がフォルダーではありません";
    case ENOSPC:
        return u"ディスクの空き容量が足りません";
    case EDQUOT:
        return u"ディスク容量の割り当てを超えました";
    case EROFS:
        return u"読み取り専用のファイルシステムです";
    case ENAMETOOLONG:
        return u"パスが長すぎます";
    case EIO:
        return u"入出力エラーが発生しました";
    default:
        return u"エラー番号 " + Utf8ToText(std::to_string(aError));
    }
}

} // namespace vexa

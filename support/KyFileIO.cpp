#include "support/KyFileIO.h"

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/KyContentHash.h"
#include "support/KyFileReplace.h"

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

// Opens aPath for a whole read, with what fstat says of it; -1 with aError set. Without blocking: a FIFO's open
// would wait for a writer.
int OpenForReading(const std::string& aPath, std::uint64_t aLimit, struct stat& aInfo, int& aError)
{
    const int fd = open(aPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        aError = errno;
        return -1;
    }
    if (fstat(fd, &aInfo) != 0)
        aError = errno;
    else if (S_ISDIR(aInfo.st_mode))
        aError = EISDIR;
    else if (!S_ISREG(aInfo.st_mode))
        aError = kErrorNotRegularFile;
    else if (static_cast<std::uint64_t>(aInfo.st_size) > aLimit)
        aError = kErrorTooLarge;
    else
        return fd;
    close(fd);
    return -1;
}

} // namespace

std::uint64_t WholeReadLimit()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

bool ReadWholeFile(const std::string& aPath, std::vector<std::uint8_t>& aData, int& aError, std::uint64_t aLimit)
{
    aData.clear();
    struct stat info {
    };
    const int fd = OpenForReading(aPath, aLimit, info, aError);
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
        if (done > aLimit) { // a file that reports no size may not end
            aError = kErrorTooLarge;
            aData.clear();
            return false;
        }
    }
}

bool ReadWholeFile(const std::string& aPath, TKyFileBytes& aData, int& aError, std::uint64_t aLimit)
{
    aData = {};
    struct stat info {
    };
    const int fd = OpenForReading(aPath, aLimit, info, aError);
    if (fd < 0)
        return false;
    TFdCloser closer(fd);
    constexpr std::size_t kHalvesFrom = std::size_t(16) << 20;
    const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    if (size != 0) {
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
    if (!ReadWholeFile(aPath, bytes, aError, aLimit))
        return false;
    aData.Data = MakeLargeArray<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), aData.Data.get());
    aData.Size = bytes.size();
    aData.ContentHash = ContentHash(bytes);
    return true;
}

bool WriteFileAtomically(const std::string& aPath,
                         std::span<const std::uint8_t> aData,
                         int& aError,
                         std::string_view aMagic)
{
    TKyAtomicFileWriter writer(aPath, aMagic);
    return writer.Open(aError) && writer.Write(aData, aError) && writer.Commit(aError);
}

bool WriteCacheFile(const std::string& aPath, std::span<const std::uint8_t> aData, int& aError, std::string_view aMagic)
{
    std::string target;
    TKyTemporaryFile temporary;
    if (!ResolveReplaceTarget(aPath, aMagic, target, aError) || !CreateTemporaryBeside(target, temporary, aError))
        return false;
    aError = 0;
    if (!WriteAll(temporary.Fd, aData) || !NameTemporary(target, temporary, aError)
        || rename(temporary.Name.c_str(), target.c_str()) != 0)
        aError = aError != 0 ? aError : errno;
    close(temporary.Fd);
    if (aError != 0) {
        if (!temporary.Name.empty())
            unlink(temporary.Name.c_str());
        return false;
    }
    RemoveStaleTemporaries(target);
    return true;
}

TKyAtomicFileWriter::TKyAtomicFileWriter(std::string aPath, std::string_view aMagic)
    : fPath(std::move(aPath))
    , fMagic(aMagic)
{
}

TKyAtomicFileWriter::~TKyAtomicFileWriter()
{
    Discard();
}

void TKyAtomicFileWriter::Discard()
{
    if (!fTemporary.empty())
        unlink(fTemporary.c_str());
    fTemporary.clear();
    if (fFd >= 0)
        close(fFd);
    fFd = -1;
}

bool TKyAtomicFileWriter::Fail(int& aError)
{
    aError = errno;
    Discard();
    return false;
}

bool TKyAtomicFileWriter::Open(int& aError)
{
    TKyTemporaryFile temporary;
    if (!ResolveReplaceTarget(fPath, fMagic, fTarget, aError) || !CreateTemporaryBeside(fTarget, temporary, aError))
        return false;
    fFd = temporary.Fd;
    fTemporary = std::move(temporary.Name);
    struct stat existing {
    };
    if (stat(fTarget.c_str(), &existing) == 0 && fchmod(fFd, existing.st_mode & 07777) != 0 && errno != EPERM)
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
    // Renamed while still open, so still locked: to other saves it is a live writer's file until it is in place.
    TKyTemporaryFile temporary{fFd, fTemporary};
    if (!NameTemporary(fTarget, temporary, aError)) {
        Discard();
        return false;
    }
    fTemporary = temporary.Name;
    if (rename(fTemporary.c_str(), fTarget.c_str()) != 0)
        return Fail(aError);
    fTemporary.clear();
    close(std::exchange(fFd, -1));
    // The rename itself must reach the disk too.
    const int folder = open(FolderOf(fTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    RemoveStaleTemporaries(fTarget);
    return true;
}

std::string KyAbsolutePath(const std::string& aPath, bool aFoldParent)
{
    std::string whole = aPath;
    if (whole.empty() || whole[0] != '/') {
        std::string folder(4096, '\0');
        while (!getcwd(folder.data(), folder.size())) {
            if (errno != ERANGE)
                return aPath;
            folder.resize(folder.size() * 2);
        }
        folder.resize(folder.find('\0'));
        whole = folder + "/" + whole;
    }
    std::string result;
    std::size_t position = 0;
    while (position < whole.size()) {
        const std::size_t end = std::min(whole.find('/', position), whole.size());
        const std::string_view part(whole.data() + position, end - position);
        if (aFoldParent && part == "..") {
            const std::size_t last = result.find_last_of('/');
            result.resize(last == std::string::npos ? 0 : last);
        } else if (!part.empty() && part != ".") {
            result += '/';
            result += part;
        }
        position = end + 1;
    }
    return result.empty() ? "/" : result;
}

} // namespace vexa

/*
 * Maps a named runtime file into shared memory, read and write, and treats it as a stream with a
 * 32-bit position. The constructor opens the file, grows it to aSize if it is smaller, and maps
 * aSize bytes shared, and the destructor unmaps and closes it. Read clamps to the mapped size,
 * Write throws rather than pass the end, and Seek moves the position without bounds checks, which
 * Read and Write then apply. The save methods copy the whole mapping.
 */
#include "channel/ComMem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "channel/KyRuntimeFolder.h"

namespace vexa
{

namespace
{

constexpr char kOpenFailedHead[] = "共有メモリ[";
constexpr char kOpenFailedTail[] = "]を開けません";
constexpr char kWriteOutside[] = "共有メモリを逸脱した書き込み";

// Every open failure throws ECommonMemoryError with the text naming aName; aReason is empty unless
// the runtime-folder open gave one.
[[noreturn]] void RaiseOpenFailed(std::string_view aName, std::string aReason = {})
{
    throw ECommonMemoryError(KyCommonMemoryOpenText(aName), std::move(aReason));
}

} // namespace

std::string KyCommonMemoryOpenText(std::string_view aName)
{
    return std::string(kOpenFailedHead) + std::string(aName) + kOpenFailedTail;
}

TCommonMemoryStream::TCommonMemoryStream(std::string_view aName, std::int32_t aSize)
{
    // A size of zero or less cannot be mapped, so it fails before any file is opened.
    if (aSize <= 0)
        RaiseOpenFailed(aName);
    std::string reason;
    const int descriptor = KyOpenRuntimeFile(aName, reason);
    if (descriptor < 0)
        RaiseOpenFailed(aName, std::move(reason));
    struct stat status {
    };
    // Grown, never shrunk: the other program may already have it mapped.
    const bool usable =
        ::fstat(descriptor, &status) == 0 && (status.st_size >= aSize || ::ftruncate(descriptor, aSize) == 0);
    // MAP_SHARED makes writes visible to every process mapping the same file.
    void* memory = usable
        ? ::mmap(nullptr, static_cast<std::size_t>(aSize), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0)
        : MAP_FAILED;
    // The descriptor is closed here because no destructor runs when the constructor throws.
    if (memory == MAP_FAILED) {
        ::close(descriptor);
        RaiseOpenFailed(aName);
    }
    FMemory = static_cast<std::uint8_t*>(memory);
    FHandle = descriptor;
    FSize = aSize;
    FPosition = 0;
}

TCommonMemoryStream::~TCommonMemoryStream()
{
    ::munmap(FMemory, static_cast<std::size_t>(FSize));
    ::close(FHandle);
}

std::int32_t TCommonMemoryStream::Read(void* aBuffer, std::int32_t aCount) noexcept
{
    if (FPosition < 0 || aCount < 0)
        return 0;
    // Computed in 64 bits: with FSize 100, position 90 and aCount 20, available is 10, so 10 bytes
    // are copied and the position becomes 100. At or past the end, nothing is read.
    const std::int64_t available = static_cast<std::int64_t>(FSize) - FPosition;
    if (available <= 0)
        return 0;
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(aCount, available));
    std::memcpy(aBuffer, FMemory + FPosition, static_cast<std::size_t>(count));
    FPosition += count;
    return count;
}

std::int32_t TCommonMemoryStream::Write(const void* aBuffer, std::int32_t aCount)
{
    // In 64 bits: Count + Position must not wrap before it is compared.
    const std::int64_t end = static_cast<std::int64_t>(aCount) + FPosition;
    // A zero count at position 0 gives end 0 and returns 0 without copying.
    if (FPosition < 0 || aCount < 0 || end <= 0)
        return 0;
    // A write is never cut short: with FSize 100, position 90 and aCount 20, end is 110, so it
    // throws and leaves memory and position unchanged.
    if (end > FSize)
        throw ECommonMemoryError(kWriteOutside);
    std::memcpy(FMemory + FPosition, aBuffer, static_cast<std::size_t>(aCount));
    FPosition = static_cast<std::int32_t>(end);
    return aCount;
}

std::int32_t TCommonMemoryStream::Seek(std::int32_t aOffset, std::int32_t aOrigin) noexcept
{
    // Wraps like the 32-bit arithmetic it stands for instead of overflowing.
    const auto add = [](std::int32_t aA, std::int32_t aB) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(aA) + static_cast<std::uint32_t>(aB));
    };
    // Origins 0, 1 and 2 count from the start, the current position and the end. Any other origin
    // leaves the position as it is.
    switch (aOrigin) {
    case 0:
        FPosition = aOffset;
        break;
    case 1:
        FPosition = add(FPosition, aOffset);
        break;
    case 2:
        FPosition = add(FSize, aOffset);
        break;
    default:
        break;
    }
    return FPosition;
}

void TCommonMemoryStream::SaveToStream(TKyWriteStream& aStream) const
{
    if (FSize > 0)
        aStream.WriteBytes(FMemory, static_cast<std::size_t>(FSize));
}

bool TCommonMemoryStream::SaveToFile(const std::string& aFileName) const
{
    std::FILE* file = std::fopen(aFileName.c_str(), "wbe");
    if (file == nullptr)
        return false;
    bool written =
        FSize <= 0 || std::fwrite(FMemory, 1, static_cast<std::size_t>(FSize), file) == static_cast<std::size_t>(FSize);
    // The file is closed even after a short write, and a failed close also returns false.
    written = std::fclose(file) == 0 && written;
    return written;
}

} // namespace vexa

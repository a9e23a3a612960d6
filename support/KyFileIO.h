#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/KyLargeMemory.h"

namespace vexa
{

// Reads the whole file at aPath (bytes) into aData. On failure returns false with the errno value.
[[nodiscard]] bool ReadWholeFile(const std::string& aPath, std::vector<std::uint8_t>& aData, int& aError);

// The bytes of a whole file, in a buffer that is not cleared before the file is read into it.
struct TKyFileBytes {
    TKyLargeArray<std::uint8_t> Data;
    std::size_t Size = 0;
    std::uint64_t ContentHash = 0; // of the bytes (see KyContentHash.h), made as they were read

    std::span<const std::uint8_t> Bytes() const noexcept { return {Data.get(), Size}; }
};
// The same for large files: a file of many megabytes is read in two halves at once, each block hashed as soon as
// it has arrived.
[[nodiscard]] bool ReadWholeFile(const std::string& aPath, TKyFileBytes& aData, int& aError);
// Replaces the file at aPath with aData so that aPath holds either the old or the new contents, never a part:
// a new file beside it is written, flushed to disk and renamed over it. An existing file keeps its permissions.
[[nodiscard]] bool WriteFileAtomically(const std::string& aPath, std::span<const std::uint8_t> aData, int& aError);
// The same replacement without waiting for the disk, for caches: after a crash aPath may hold the old contents,
// the new ones or an empty or partly written file, which a cache's reader must recognise as such.
[[nodiscard]] bool WriteCacheFile(const std::string& aPath, std::span<const std::uint8_t> aData, int& aError);

// The same replacement for contents written piece by piece: Open, Write as often as needed, Commit. The disk
// writes of each piece start at once, so that Commit has little left to wait for. Until Commit succeeds, aPath
// keeps its old contents; a writer that is not committed removes its new file. On failure the errno value is given.
class TKyAtomicFileWriter final
{
public:
    explicit TKyAtomicFileWriter(std::string aPath);
    ~TKyAtomicFileWriter();
    TKyAtomicFileWriter(const TKyAtomicFileWriter&) = delete;
    TKyAtomicFileWriter& operator=(const TKyAtomicFileWriter&) = delete;

    [[nodiscard]] bool Open(int& aError);
    [[nodiscard]] bool Write(std::span<const std::uint8_t> aData, int& aError);
    // Flushes the new file to disk, renames it over aPath and flushes the folder.
    [[nodiscard]] bool Commit(int& aError);

private:
    bool Fail(int& aError);

    std::string fPath;
    std::string fTemporary; // the new file beside aPath; empty until opened
    int fFd = -1;
    std::uint64_t fWritten = 0; // bytes written so far
    std::uint64_t fWaited = 0; // bytes known to be on disk
};
// A short Japanese description of an errno value, for messages.
std::u16string ErrnoText(int aError);

} // namespace vexa

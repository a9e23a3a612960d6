#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/KyLargeMemory.h"

namespace vexa
{

// Failures that are no errno value (errno values are positive): files refused for what they are.
inline constexpr int kErrorNotRegularFile = -1; // a FIFO, a device, a socket
inline constexpr int kErrorForeignFile = -2; // a file a save would replace holds other data than its kind's
inline constexpr int kErrorTooLarge = -3; // more bytes than a whole read could hold

// The most a whole read takes in, in bytes: the machine's memory.
std::uint64_t WholeReadLimit();

// Reads the whole file at aPath (bytes) into aData. On failure returns false with the errno value or a kError
// code. Only a regular file is read, and only up to aLimit bytes: a FIFO or a device would block or never end.
[[nodiscard]] bool ReadWholeFile(const std::string& aPath,
                                 std::vector<std::uint8_t>& aData,
                                 int& aError,
                                 std::uint64_t aLimit = WholeReadLimit());

// The bytes of a whole file, in a buffer that is not cleared before the file is read into it.
struct TKyFileBytes {
    TKyLargeArray<std::uint8_t> Data;
    std::size_t Size = 0;
    std::uint64_t ContentHash = 0; // of the bytes (see KyContentHash.h), made as they were read

    std::span<const std::uint8_t> Bytes() const noexcept { return {Data.get(), Size}; }
};
// The same for large files: a file of many megabytes is read in two halves at once, each block hashed as soon as
// it has arrived.
[[nodiscard]] bool
ReadWholeFile(const std::string& aPath, TKyFileBytes& aData, int& aError, std::uint64_t aLimit = WholeReadLimit());
// Replaces the file at aPath with aData so that aPath holds either the old or the new contents, never a part:
// a new file beside it is written, flushed to disk and renamed over it. An existing file keeps its permissions.
// A symbolic link at aPath stays: the file it leads to is replaced. Only nothing, an empty file or a regular
// file beginning with aMagic (any regular file when it is empty) is replaced (see KyFileReplace.h).
[[nodiscard]] bool WriteFileAtomically(const std::string& aPath,
                                       std::span<const std::uint8_t> aData,
                                       int& aError,
                                       std::string_view aMagic = {});
// The same replacement without waiting for the disk, for caches: after a crash aPath may hold the old contents,
// the new ones or an empty or partly written file, which a cache's reader must recognise as such.
[[nodiscard]] bool WriteCacheFile(const std::string& aPath,
                                  std::span<const std::uint8_t> aData,
                                  int& aError,
                                  std::string_view aMagic = {});

// The same replacement for contents written piece by piece: Open, Write as often as needed, Commit. The disk
// writes of each piece start at once, so that Commit has little left to wait for. Until Commit succeeds, aPath
// keeps its old contents; a writer that is not committed removes its new file. On failure the errno value (or a
// kError code) is given. What may be replaced is as for WriteFileAtomically; Open checks it.
class TKyAtomicFileWriter final
{
public:
    explicit TKyAtomicFileWriter(std::string aPath, std::string_view aMagic = {});
    ~TKyAtomicFileWriter();
    TKyAtomicFileWriter(const TKyAtomicFileWriter&) = delete;
    TKyAtomicFileWriter& operator=(const TKyAtomicFileWriter&) = delete;

    [[nodiscard]] bool Open(int& aError);
    [[nodiscard]] bool Write(std::span<const std::uint8_t> aData, int& aError);
    // Flushes the new file to disk, renames it over aPath and flushes the folder. New files of earlier saves of
    // aPath that were killed are removed then.
    [[nodiscard]] bool Commit(int& aError);

private:
    bool Fail(int& aError);
    void Discard();

    std::string fPath;
    std::string fMagic;
    std::string fTarget; // aPath, or the file a link at aPath leads to; set by Open
    std::string fTemporary; // the new file's name beside fTarget; empty while it has none
    int fFd = -1;
    std::uint64_t fWritten = 0; // bytes written so far
    std::uint64_t fWaited = 0; // bytes known to be on disk
};
// A short Japanese description of an errno value or a kError code, for messages.
std::u16string ErrnoText(int aError);

// aPath (bytes) made absolute against the working folder, with empty and "." parts dropped. ".." parts are folded
// by name only when aFoldParent: through a link to a folder that is not the same folder. A relative path when the
// working folder cannot be told (it was removed) is returned as given.
std::string KyAbsolutePath(const std::string& aPath, bool aFoldParent);

} // namespace vexa

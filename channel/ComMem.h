#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "support/KyStream.h"

namespace vexa
{

// The one error the shared-memory stream raises; what() is the Japanese text the user sees, in UTF-8, and
// Reason() says, when known, why the region could not be opened (also in Japanese, naming the file at fault).
class ECommonMemoryError final : public std::runtime_error
{
public:
    explicit ECommonMemoryError(const std::string& aText, std::string aReason = {})
        : std::runtime_error(aText)
        , fReason(std::move(aReason))
    {
    }
    const std::string& Reason() const noexcept { return fReason; }

private:
    std::string fReason;
};

// "共有メモリ[<name>]を開けません": the text of a region that cannot be opened, in UTF-8.
std::string KyCommonMemoryOpenText(std::string_view aName);

// A byte stream over a named region shared by the two programs. The region is the file aName in the runtime
// folder, mode 0600, mapped shared; whichever program comes first creates it and sizes it to aSize. A region
// (or runtime folder) that is not this user's alone, or a region file with a second name, is refused. Main thread
// only.
class TCommonMemoryStream final
{
public:
    // Raises ECommonMemoryError "共有メモリ[<name>]を開けません" when the region cannot be created or opened.
    TCommonMemoryStream(std::string_view aName, std::int32_t aSize);
    ~TCommonMemoryStream();
    TCommonMemoryStream(const TCommonMemoryStream&) = delete;
    TCommonMemoryStream& operator=(const TCommonMemoryStream&) = delete;

    // Bytes read: short at the end of the region, 0 at or past it or for a negative position or count.
    std::int32_t Read(void* aBuffer, std::int32_t aCount) noexcept;
    // Bytes written: 0 for a negative position or count or an empty write. Raises ECommonMemoryError
    // "共有メモリを逸脱した書き込み" for a write past the end; nothing is written and the position stays.
    std::int32_t Write(const void* aBuffer, std::int32_t aCount);
    // aOrigin 0 from the beginning, 1 from the position, 2 from the end; any other origin leaves the position.
    // No bound is checked here. Returns the new position.
    std::int32_t Seek(std::int32_t aOffset, std::int32_t aOrigin) noexcept;

    std::int32_t Position() const noexcept { return FPosition; }
    void SetPosition(std::int32_t aValue) noexcept { FPosition = aValue; }
    std::int32_t Handle() const noexcept { return FHandle; }
    std::uint8_t* Memory() const noexcept { return FMemory; }
    std::int32_t Size() const noexcept { return FSize; }

    // The whole region; nothing for a region of size 0.
    void SaveToStream(TKyWriteStream& aStream) const;
    // Creates or truncates the file (a byte path) and writes the whole region into it; false when that fails.
    [[nodiscard]] bool SaveToFile(const std::string& aFileName) const;

private:
    std::uint8_t* FMemory = nullptr; // the whole region, mapped shared
    std::int32_t FHandle = -1; // descriptor of the region file
    std::int32_t FSize = 0; // bytes
    std::int32_t FPosition = 0; // bytes; may be set outside the region, Read and Write then do nothing
};

} // namespace vexa

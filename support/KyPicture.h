#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/KyStream.h"

namespace vexa
{

// A 32-bit picture: Width x Height pixels, rows top-down, each pixel 0xAARRGGBB with straight (not
// premultiplied) alpha. A new picture is transparent black.
class TKyPicture final
{
public:
    static constexpr std::int32_t kMaxSide = 16384; // keeps 4 x Width x Height within 32 bits
    static constexpr std::size_t kBmpHeaderSize = 54; // 14-byte file header and 40-byte info header

    TKyPicture() = default;
    // Sides below 0 count as 0 and sides above kMaxSide as kMaxSide.
    TKyPicture(std::int32_t aWidth, std::int32_t aHeight);

    std::int32_t Width() const noexcept { return fWidth; }
    std::int32_t Height() const noexcept { return fHeight; }
    std::uint32_t Pixel(std::int32_t aX, std::int32_t aY) const; // 0 outside the picture
    void SetPixel(std::int32_t aX, std::int32_t aY, std::uint32_t aValue); // ignored outside the picture
    void Fill(std::uint32_t aValue);
    std::vector<std::uint32_t>& Pixels() noexcept { return fPixels; } // Width x Height, row by row
    const std::vector<std::uint32_t>& Pixels() const noexcept { return fPixels; }

    // Writes the picture as an uncompressed 32-bit BMP file with bottom-up rows: 54 + 4 x Width x Height bytes.
    void SaveToStream(TKyWriteStream& aStream) const;
    // Reads one such BMP file (a negative height means top-down rows, as other writers produce). False, with the
    // picture unchanged, for another kind of BMP, a side above kMaxSide or a stream that ends early.
    [[nodiscard]] bool LoadFromStream(TKyReadStream& aStream);

    bool operator==(const TKyPicture&) const = default;

private:
    std::int32_t fWidth = 0;
    std::int32_t fHeight = 0;
    std::vector<std::uint32_t> fPixels;
};

} // namespace vexa

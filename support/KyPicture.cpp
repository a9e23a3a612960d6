/*
 * Holds a grid of 32-bit pixels stored top row first, row by row, and converts it to and from an
 * uncompressed 32-bit bitmap with a 40-byte info header. Saving always writes rows bottom-up;
 * loading accepts bottom-up or top-down rows but refuses other depths, compression or info
 * headers. Both sides stay within 0 to kMaxSide.
 */
#include "support/KyPicture.h"

#include <algorithm>

namespace vexa
{

namespace
{

constexpr std::uint16_t kBmpMagic = 0x4D42; // "BM"
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0; // no compression

std::int32_t ClampSide(std::int32_t aSide) noexcept
{
    // A negative side gives 0, an empty picture with no pixels.
    return std::clamp(aSide, 0, TKyPicture::kMaxSide);
}

} // namespace

TKyPicture::TKyPicture(std::int32_t aWidth, std::int32_t aHeight)
    : fWidth(ClampSide(aWidth))
    , fHeight(ClampSide(aHeight))
    , fPixels(static_cast<std::size_t>(fWidth) * static_cast<std::size_t>(fHeight), 0)
{
}

std::uint32_t TKyPicture::Pixel(std::int32_t aX, std::int32_t aY) const
{
    // Outside the grid Pixel reads 0 and SetPixel does nothing; inside, the index is y * width +
    // x.
    if (aX < 0 || aY < 0 || aX >= fWidth || aY >= fHeight)
        return 0;
    return fPixels[static_cast<std::size_t>(aY) * static_cast<std::size_t>(fWidth) + static_cast<std::size_t>(aX)];
}

void TKyPicture::SetPixel(std::int32_t aX, std::int32_t aY, std::uint32_t aValue)
{
    if (aX < 0 || aY < 0 || aX >= fWidth || aY >= fHeight)
        return;
    fPixels[static_cast<std::size_t>(aY) * static_cast<std::size_t>(fWidth) + static_cast<std::size_t>(aX)] = aValue;
}

void TKyPicture::Fill(std::uint32_t aValue)
{
    std::fill(fPixels.begin(), fPixels.end(), aValue);
}

void TKyPicture::SaveToStream(TKyWriteStream& aStream) const
{
    const auto imageSize = static_cast<std::uint32_t>(fPixels.size() * 4);
    // One reserve for the headers and all the pixels keeps the stream from growing while the rows
    // are written.
    aStream.Reserve(aStream.Size() + kBmpHeaderSize + imageSize);
    aStream.WriteU16(kBmpMagic);
    aStream.WriteU32(static_cast<std::uint32_t>(kBmpHeaderSize) + imageSize);
    aStream.WriteU16(0);
    aStream.WriteU16(0);
    aStream.WriteU32(static_cast<std::uint32_t>(kBmpHeaderSize)); // offset of the pixels
    aStream.WriteU32(kInfoHeaderSize);
    aStream.WriteI32(fWidth);
    aStream.WriteI32(fHeight); // positive: bottom-up rows
    aStream.WriteU16(1); // planes
    aStream.WriteU16(32); // bits per pixel
    aStream.WriteU32(kBiRgb);
    aStream.WriteU32(imageSize);
    aStream.WriteI32(0); // pixels per metre, x
    aStream.WriteI32(0); // pixels per metre, y
    aStream.WriteU32(0); // colours used
    aStream.WriteU32(0); // important colours
    // A positive height means the last row comes first: a picture three rows high writes rows 2,
    // 1, 0.
    for (std::int32_t y = fHeight - 1; y >= 0; --y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(fWidth);
        for (std::int32_t x = 0; x < fWidth; ++x)
            aStream.WriteU32(fPixels[row + static_cast<std::size_t>(x)]);
    }
}

bool TKyPicture::LoadFromStream(TKyReadStream& aStream)
{
    std::uint16_t magic = 0, reserved1 = 0, reserved2 = 0, planes = 0, bitCount = 0;
    std::uint32_t fileSize = 0, pixelOffset = 0, infoSize = 0, compression = 0, imageSize = 0, colorsUsed = 0,
                  colorsImportant = 0;
    std::int32_t width = 0, height = 0, xPerMetre = 0, yPerMetre = 0;
    if (!aStream.ReadU16(magic) || !aStream.ReadU32(fileSize) || !aStream.ReadU16(reserved1)
        || !aStream.ReadU16(reserved2) || !aStream.ReadU32(pixelOffset) || !aStream.ReadU32(infoSize)
        || !aStream.ReadI32(width) || !aStream.ReadI32(height) || !aStream.ReadU16(planes) || !aStream.ReadU16(bitCount)
        || !aStream.ReadU32(compression) || !aStream.ReadU32(imageSize) || !aStream.ReadI32(xPerMetre)
        || !aStream.ReadI32(yPerMetre) || !aStream.ReadU32(colorsUsed) || !aStream.ReadU32(colorsImportant))
        return false;
    // The file size, reserved words, image size, resolutions and colour counts are read only to
    // pass over them; none of them is checked.
    if (magic != kBmpMagic || infoSize != kInfoHeaderSize || planes != 1 || bitCount != 32 || compression != kBiRgb
        || pixelOffset < kBmpHeaderSize)
        return false;
    const bool topDown = height < 0;
    // Negated in 64 bits so that a height of INT32_MIN does not overflow before the kMaxSide check
    // rejects it.
    const std::int64_t rows = topDown ? -static_cast<std::int64_t>(height) : height;
    if (width < 0 || width > kMaxSide || rows > kMaxSide)
        return false;
    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
    // The gap up to pixelOffset is skipped, and a header claiming more pixels than the remaining
    // bytes hold fails here, before the vector is allocated.
    if (!aStream.Skip(pixelOffset - kBmpHeaderSize) || aStream.Remaining() / 4 < pixelCount)
        return false;

    std::vector<std::uint32_t> pixels(pixelCount);
    for (std::int64_t i = 0; i < rows; ++i) {
        // For three rows, bottom-up data fills rows 2, 1, 0 and top-down data fills rows 0, 1, 2.
        const std::int64_t y = topDown ? i : rows - 1 - i;
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::int32_t x = 0; x < width; ++x) {
            if (!aStream.ReadU32(pixels[row + static_cast<std::size_t>(x)]))
                return false;
        }
    }
    // The picture changes only here, after every pixel was read, so a failed load leaves it as it
    // was.
    fWidth = width;
    fHeight = static_cast<std::int32_t>(rows);
    fPixels = std::move(pixels);
    return true;
}

} // namespace vexa

/*
 * Encodes a picture as an 8-bit RGB PNG without a PNG library. The pixels become rows that each
 * carry filter byte 0, those rows are compressed with zlib's compress2, and the result is framed
 * as IHDR, IDAT and IEND chunks after the PNG signature. The whole file is built in memory and
 * written with a single fwrite. Each failure leaves errno describing it for the caller.
 */
#include "cli/CliPng.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <zlib.h>

namespace vexa::cli
{

namespace
{

void PutU32(std::vector<std::uint8_t>& aOut, std::uint32_t aValue) // big-endian, as PNG wants
{
    // Most significant byte first, so 13 becomes 00 00 00 0D.
    aOut.push_back(static_cast<std::uint8_t>(aValue >> 24));
    aOut.push_back(static_cast<std::uint8_t>(aValue >> 16));
    aOut.push_back(static_cast<std::uint8_t>(aValue >> 8));
    aOut.push_back(static_cast<std::uint8_t>(aValue));
}

void PutChunk(std::vector<std::uint8_t>& aOut, const char (&aType)[5], const std::vector<std::uint8_t>& aData)
{
    // The length counts only the data, not the type or the CRC. IHDR's length is 13.
    PutU32(aOut, static_cast<std::uint32_t>(aData.size()));
    const std::size_t start = aOut.size();
    aOut.insert(aOut.end(), aType, aType + 4);
    aOut.insert(aOut.end(), aData.begin(), aData.end());
    // The CRC covers the type and the data but not the length, which is why start is taken after
    // the length has been written.
    const uLong crc = crc32(0, aOut.data() + start, static_cast<uInt>(aOut.size() - start));
    PutU32(aOut, static_cast<std::uint32_t>(crc));
}

} // namespace

bool SavePng(const TKyPicture& aBmp, const std::string& aPath)
{
    const auto width = static_cast<std::uint32_t>(aBmp.Width());
    const auto height = static_cast<std::uint32_t>(aBmp.Height());
    // PNG allows no zero width or height. The EINVAL is left for the caller to report.
    if (width == 0 || height == 0) {
        errno = EINVAL;
        return false;
    }
    // Each row: filter type 0, then R, G, B per pixel.
    std::vector<std::uint8_t> raw;
    // Each row takes 1 + 3 × width bytes, so a 150x150 picture needs 150 × 451 = 67650 bytes.
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = aBmp.Pixels()[static_cast<std::size_t>(y) * width + x];
            raw.push_back(static_cast<std::uint8_t>(pixel >> 16));
            raw.push_back(static_cast<std::uint8_t>(pixel >> 8));
            raw.push_back(static_cast<std::uint8_t>(pixel));
        }
    }
    // compressBound gives the worst-case size, so compress2 cannot run out of room. compress2 then
    // lowers packedSize to the real length.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK) {
        // Any zlib failure is reported as ENOMEM.
        errno = ENOMEM;
        return false;
    }
    packed.resize(packedSize);

    std::vector<std::uint8_t> header;
    PutU32(header, width);
    PutU32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // depth 8, colour type RGB, deflate, filter 0, no interlace
    // The fixed eight-byte PNG file signature.
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", {});

    std::FILE* stream = std::fopen(aPath.c_str(), "wb");
    if (!stream)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), stream) == file.size();
    // errno is saved here because fclose may change it.
    const int writeError = errno;
    if (std::fclose(stream) != 0 || !written) {
        // A failed write reports the write's errno. When only fclose failed, the errno that fclose
        // set stays.
        if (!written)
            errno = writeError;
        return false;
    }
    return true;
}

} // namespace vexa::cli

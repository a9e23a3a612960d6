#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/KyPicture.h"
#include "tests/TestTempFolder.h"

namespace vexa::testing
{

// Every pixel differs from its neighbours and from the same pixel of a picture with another seed.
inline TKyPicture MakePicture(std::int32_t aWidth, std::int32_t aHeight, std::uint32_t aSeed)
{
    TKyPicture picture(aWidth, aHeight);
    for (std::int32_t y = 0; y < aHeight; ++y)
        for (std::int32_t x = 0; x < aWidth; ++x)
            picture.SetPixel(x, y, 0xFF000000u | (aSeed * 0x10001u + static_cast<std::uint32_t>(y * aWidth + x)));
    return picture;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& aPath)
{
    std::ifstream file(aPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& aPath, const std::vector<std::uint8_t>& aBytes)
{
    std::ofstream file(aPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
}

// Little-endian numbers read straight from file bytes, independent of the stream helpers under test.
inline std::int64_t LittleEndian(const std::vector<std::uint8_t>& aBytes, std::size_t aOffset, std::size_t aSize)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < aSize; ++i)
        value |= static_cast<std::uint64_t>(aBytes.at(aOffset + i)) << (8 * i);
    if (aSize < 8 && (value >> (8 * aSize - 1)) != 0)
        value |= ~std::uint64_t{0} << (8 * aSize);
    return static_cast<std::int64_t>(value);
}

} // namespace vexa::testing

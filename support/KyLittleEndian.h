#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vexa
{

// Fields of the program's binary files and records are little-endian whatever the machine; read and written a
// byte at a time, never as a struct. T is an unsigned integer type.
template<typename T>
void StoreLittleEndian(std::uint8_t* aOut, T aValue) noexcept
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        aOut[i] = static_cast<std::uint8_t>(aValue >> (8 * i));
}

template<typename T>
T LoadLittleEndian(const std::uint8_t* aBytes) noexcept
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | static_cast<T>(static_cast<T>(aBytes[i]) << (8 * i)));
    return value;
}

// The units of aText at aOut, little-endian, two bytes each.
inline void StoreUtf16LittleEndian(std::uint8_t* aOut, std::u16string_view aText) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        if (!aText.empty())
            std::memcpy(aOut, aText.data(), 2 * aText.size());
    } else {
        for (std::size_t i = 0; i < aText.size(); ++i)
            StoreLittleEndian<char16_t>(aOut + 2 * i, aText[i]);
    }
}

// aUnits UTF-16 code units stored little-endian at aBytes, into aOut.
inline void LoadUtf16LittleEndian(const std::uint8_t* aBytes, std::size_t aUnits, char16_t* aOut) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        if (aUnits != 0)
            std::memcpy(aOut, aBytes, 2 * aUnits);
    } else {
        for (std::size_t i = 0; i < aUnits; ++i)
            aOut[i] = LoadLittleEndian<char16_t>(aBytes + 2 * i);
    }
}

} // namespace vexa

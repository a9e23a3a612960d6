#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vexa
{

// SHA-256 (FIPS 180-4) of a run of bytes. The thumbnail cache keys a path too long for its name field on this
// digest, so that no one can make two paths share a key.
std::array<std::uint8_t, 32> KySha256(std::span<const std::uint8_t> aBytes);

} // namespace vexa

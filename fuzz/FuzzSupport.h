#pragma once
// What the fuzz targets share: a private scratch folder per process and the fuzzer's bytes as a file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vexa::fuzz
{

// A folder of its own under $TMPDIR (or /tmp), made on first use and removed when the process ends.
const std::string& ScratchFolder();

// Replaces the file at aPath with aData; aborts when it cannot, as a target that reads nothing proves nothing.
void WriteScratchFile(const std::string& aPath, std::span<const std::uint8_t> aData);

// Input bytes as UTF-16 units, little-endian; an odd last byte is dropped.
std::u16string BytesToUnits(std::span<const std::uint8_t> aData);

} // namespace vexa::fuzz

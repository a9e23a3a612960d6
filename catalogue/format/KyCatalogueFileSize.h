#pragma once

// How large a catalogue file can be, told by its first bytes: a file far larger than its records can hold (zeros or
// junk after them) is refused before it is read whole. Written beside the reader, in KyVexaBaseStream.cpp.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "support/KyFileIO.h"

namespace vexa
{

namespace texts
{
// Why a catalogue file was refused, as the other reasons in KyCatalogueTexts.h.
inline constexpr char16_t kTrailingBytes[] = u"最後の項目の後ろに余分なデータがあります";
} // namespace texts

// The first bytes read for the check: the header, the search folders and the roots of any usual catalogue.
inline constexpr std::size_t kCatalogueHeadSize = std::size_t(64) << 10;

// False, with the reason, when a catalogue file of aFileSize bytes that begins with aHead is larger than the
// entries it counts can be. True when it can be that large, and when aHead ends before the count of entries or
// holds a file of another version: the whole file then tells.
[[nodiscard]] bool
CatalogueFileSizeFits(std::span<const std::uint8_t> aHead, std::uint64_t aFileSize, std::u16string& aReason);

// Reads the catalogue file at aPath whole, unless its first bytes show that it is larger than it can be. False
// with the reason (the system's error or the damage) when it cannot be read or is refused.
[[nodiscard]] bool ReadCatalogueFile(const std::string& aPath, TKyFileBytes& aData, std::u16string& aReason);

} // namespace vexa

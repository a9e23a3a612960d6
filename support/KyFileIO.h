#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vexa
{

// Reads the whole file at aPath (bytes) into aData. On failure returns false with the errno value.
[[nodiscard]] bool ReadWholeFile(const std::string& aPath, std::vector<std::uint8_t>& aData, int& aError);
// Replaces the file at aPath with aData so that aPath holds either the old or the new contents, never a part:
// a new file beside it is written, flushed to disk and renamed over it. An existing file keeps its permissions.
[[nodiscard]] bool WriteFileAtomically(const std::string& aPath, std::span<const std::uint8_t> aData, int& aError);
// A short Japanese description of an errno value, for messages.
std::u16string ErrnoText(int aError);

} // namespace vexa

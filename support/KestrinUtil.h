#pragma once

#include <string>
#include <string_view>

#include "support/KyStream.h"

namespace vexa {

// Stream text: a signed 32-bit byte count (2 x the UTF-16 units) followed by the UTF-16LE units, no terminator.
void SetTextStream(TKyWriteStream& aStream, std::u16string_view aStr);
// False, with aStr undefined, when the count is negative or the stream ends before the text does.
// An odd count reads count div 2 units and consumes the stray byte.
[[nodiscard]] bool GetTextStream(TKyReadStream& aStream, std::u16string& aStr);

} // namespace vexa

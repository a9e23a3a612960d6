#pragma once

#include <string>
#include <string_view>

namespace vexa
{

// The desktop's type name of the item at aPath, from the MIME database's Japanese comments; by the extension
// alone for a file, so every file of one extension gets the same name. Empty when the item does not exist (as
// the path's raw bytes) or the database knows nothing of the extension. Main thread only.
std::u16string MimeTypeName(std::u16string_view aPath, std::u16string_view aExt, bool aIsFolder);

} // namespace vexa

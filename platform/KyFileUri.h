#pragma once

#include <string>

namespace vexa
{

// The file URI of an absolute path, percent-encoded byte by byte as GLib writes it, so that a name that is not
// UTF-8 survives: the thumbnail cache keys files by it, and file managers and other programs take it.
std::string KyFileUri(const std::string& aPath);

} // namespace vexa

#pragma once

#include <string>
#include <string_view>

namespace vexa
{

// The per-user folder that holds the shared region, the endpoints and the single-instance locks:
// $XDG_RUNTIME_DIR/vexa, else /tmp/vexa-<uid>. It is created with mode 0700; an existing one is accepted only
// when it is a real folder (not a link) owned by this user, and is then narrowed to 0700. Empty on refusal or
// failure. The path is bytes.
std::string KyRuntimeFolder();

// aFolder + "/" + aName, or empty when aName is not a plain file name (empty, ".", "..", or holding a "/" or
// a zero byte).
std::string KyRuntimePath(std::string_view aFolder, std::string_view aName);

// True when the descriptor is a file of this user's that nobody else may read or write, and of the wanted type
// (S_IFREG, S_IFSOCK ...).
bool KyIsPrivateFile(int aDescriptor, unsigned aType) noexcept;

} // namespace vexa

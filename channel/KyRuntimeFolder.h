#pragma once

#include <string>
#include <string_view>

namespace vexa
{

// The per-user folder that holds the shared region, the endpoints and the locks: $XDG_RUNTIME_DIR/vexa, else
// /tmp/vexa-<uid>. It is created with mode 0700; an existing one is accepted only when it is a real folder (not a
// link) owned by this user. One found more open than 0700 is narrowed to it, and every entry that others may have
// planted meanwhile (another owner's, or a second name of a file) is removed; the folder is refused when one
// cannot be. Empty on refusal or failure, with the reason in aReason when given. The path is bytes.
std::string KyRuntimeFolder(std::string* aReason = nullptr);

// aFolder + "/" + aName, or empty when aName is not a plain file name (empty, ".", "..", or holding a "/" or
// a zero byte).
std::string KyRuntimePath(std::string_view aFolder, std::string_view aName);

// Opens the file aName of the runtime folder for reading and writing, creating it with mode 0600 when missing,
// without following a link and without waiting on a FIFO or a device. The file must be a regular file of this
// user's, closed to others, with no second name (a hard link would let writes reach another file). Returns the
// descriptor (close-on-exec), or -1 with the reason, in Japanese and naming the file, in aReason.
int KyOpenRuntimeFile(std::string_view aName, std::string& aReason);

} // namespace vexa

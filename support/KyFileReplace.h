#pragma once

// The steps every save that replaces a whole file takes (KyFileIO's writers): where the new contents go, what
// may be replaced there, the new file beside it and the removal of new files that killed saves left behind.

#include <string>
#include <string_view>

#include <sys/types.h>

namespace vexa
{

// Where a save of aPath goes: aPath itself, or the file a symbolic link there leads to (through a chain of
// links), so that the link stays a link. What stands there must be nothing, an empty file, or a regular file
// that begins with aMagic (any regular file when aMagic is empty): a FIFO, a device or someone else's data is
// never replaced. False with aError, an errno value or one of KyFileIO's kError codes.
[[nodiscard]] bool
ResolveReplaceTarget(const std::string& aPath, std::string_view aMagic, std::string& aTarget, int& aError);

// A new file beside aTarget that no other writer can share: unnamed (O_TMPFILE) where the file system has them,
// so that a save killed while it writes leaves nothing, else created exclusively under a fresh random name.
// Either way it is locked (flock) for as long as it is open, which tells RemoveStaleTemporaries that its
// writer lives.
struct TKyTemporaryFile {
    int Fd = -1;
    std::string Name; // empty while unnamed
};
[[nodiscard]] bool CreateTemporaryBeside(const std::string& aTarget, TKyTemporaryFile& aFile, int& aError);
// Gives an unnamed temporary file a fresh name beside aTarget, so that it can be renamed over it.
[[nodiscard]] bool NameTemporary(const std::string& aTarget, TKyTemporaryFile& aFile, int& aError);

// The folder holding aPath ("." for a bare name, "/" for a name in the root).
std::string FolderOf(const std::string& aPath);

// True for "<name of aTarget>.tmp-<pid>-<hexadecimal digits>": the names this program's saves of aTarget give
// their new files (the pid is the writer's).
bool IsTemporaryNameOf(std::string_view aTargetName, std::string_view aName, pid_t& aWriter);
// Removes the new files of aTarget's saves beside it whose saves were killed: not locked by a live writer, and
// either their writer's process is gone or they were last written kStaleTemporaryMinutes ago (a writer that
// did not lock its file, of an older version of the program, is never that slow).
void RemoveStaleTemporaries(const std::string& aTarget);

inline constexpr int kStaleTemporaryMinutes = 10;

} // namespace vexa

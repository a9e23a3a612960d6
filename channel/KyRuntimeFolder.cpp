#include "channel/KyRuntimeFolder.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa
{

namespace
{

constexpr mode_t kPrivateFolderMode = 0700;

bool AcceptFolder(const std::string& aFolder)
{
    if (::mkdir(aFolder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
        return false;
    // Opened without following a link, so the checks and the narrowing apply to what later paths resolve to.
    const int descriptor = ::open(aFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status {
    };
    bool accepted = ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
    if (accepted && (status.st_mode & 07777) != kPrivateFolderMode)
        accepted = ::fchmod(descriptor, kPrivateFolderMode) == 0;
    ::close(descriptor);
    return accepted;
}

} // namespace

std::string KyRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime != nullptr && runtime[0] == '/')
        folder = std::string(runtime) + "/vexa";
    else
        folder = "/tmp/vexa-" + std::to_string(::geteuid());
    return AcceptFolder(folder) ? folder : std::string();
}

std::string KyRuntimePath(std::string_view aFolder, std::string_view aName)
{
    if (aFolder.empty() || aName.empty() || aName == "." || aName == ".."
        || aName.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return {};
    std::string path(aFolder);
    path += '/';
    path += aName;
    return path;
}

bool KyIsPrivateFile(int aDescriptor, unsigned aType) noexcept
{
    struct stat status {
    };
    return ::fstat(aDescriptor, &status) == 0 && (status.st_mode & S_IFMT) == aType && status.st_uid == ::geteuid()
        && (status.st_mode & 077) == 0;
}

} // namespace vexa

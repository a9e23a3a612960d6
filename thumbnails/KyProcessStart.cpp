/*
 * Starts a program as a detached child with posix_spawn and keeps its process ids so that ended
 * children can be collected without blocking. Start collects ended children first, then builds the
 * spawn attributes and file actions and records the new pid both among the children and as the
 * last one started. LastEnded collects and reports whether that last child is gone.
 * KyProgramFolder finds the running executable's folder.
 */
#include "thumbnails/KyProcessStart.h"

#include <cerrno>
#include <climits>
#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vexa
{

namespace
{

// Closes every descriptor above 2 in the child: posix_spawn's file actions cannot say "all others", so the
// descriptors this process has open without close-on-exec would leak otherwise.
bool AddCloseOthers(posix_spawn_file_actions_t& aActions)
{
    // _SC_OPEN_MAX may be -1 or very large, so the scan is capped at 65536 descriptors.
    long limit = ::sysconf(_SC_OPEN_MAX);
    if (limit < 0 || limit > 65536)
        limit = 65536;
    for (int fd = 3; fd < limit; ++fd) {
        // F_GETFD fails on a descriptor that is not open, so only open descriptors get a close
        // action.
        if (::fcntl(fd, F_GETFD) == -1)
            continue;
        if (posix_spawn_file_actions_addclose(&aActions, fd) != 0)
            return false;
    }
    return true;
}

} // namespace

TKyPosixProcessStarter::~TKyPosixProcessStarter()
{
    Reap();
}

bool TKyPosixProcessStarter::Start(const std::string& aFile, const std::string& aFolder)
{
    // Collecting first keeps fChildren from growing with children that have already ended.
    Reap();
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    // SIGINT, SIGTERM and SIGPIPE start at their default action in the child, and its signal mask
    // is emptied, whatever this process ignores or blocks.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    bool ready =
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0
        && posix_spawnattr_setsigdefault(&attributes, &defaults) == 0
        && posix_spawnattr_setsigmask(&attributes, &none) == 0
        && posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0
        && posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0
        && posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 && AddCloseOthers(actions);
    // An empty folder leaves the child in this process's working directory.
    if (ready && !aFolder.empty())
        ready = posix_spawn_file_actions_addchdir_np(&actions, aFolder.c_str()) == 0;
    pid_t child = -1;
    char* argv[] = {const_cast<char*>(aFile.c_str()), nullptr};
    // aFile serves as both the path and argv[0]; a failure in any setup step skips the spawn.
    const bool started = ready && posix_spawn(&child, aFile.c_str(), &actions, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (started)
        fChildren.push_back(child);
    // A failed start sets fLast to -1, so LastEnded then reports true.
    fLast = started ? child : -1;
    return started;
}

void TKyPosixProcessStarter::Reap() noexcept
{
    std::erase_if(fChildren, [this](pid_t aChild) {
        int status = 0;
        const pid_t result = ::waitpid(aChild, &status, WNOHANG);
        // ECHILD means the pid can no longer be waited for, so it is dropped too; a result of 0,
        // still running, keeps it.
        const bool ended = result == aChild || (result < 0 && errno == ECHILD);
        if (ended && aChild == fLast)
            fLast = -1;
        return ended;
    });
}

bool TKyPosixProcessStarter::LastEnded() noexcept
{
    Reap();
    return fLast < 0;
}

std::string KyProgramFolder()
{
    std::string path(PATH_MAX, '\0');
    // readlink adds no terminating zero, and a result that fills the whole buffer may be cut
    // short, so it is refused.
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // A program in the root folder gives "/" rather than an empty string.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace vexa

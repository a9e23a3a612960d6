/*
 * Prepares the replacement of a file for KyFileIO.cpp's writers. ResolveReplaceTarget follows
 * links to the file to replace and refuses folders, special files and files lacking the magic.
 * CreateTemporaryBeside opens a new file in that folder, unnamed through O_TMPFILE where possible,
 * and locks it. NameTemporary names an unnamed file before the rename. RemoveStaleTemporaries
 * deletes names left by earlier saves, using the same flock to tell a live writer's file from an
 * abandoned one.
 */
#include "support/KyFileReplace.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/KyFileIO.h"

namespace vexa
{

namespace
{

// ResolveReplaceTarget follows at most this many links: with links counting from 0, meeting the
// 41st link gives ELOOP.
constexpr int kMaxLinks = 40; // as the kernel follows at most, before ELOOP
// Name clashes (EEXIST) are retried with fresh random names until 101 names have been tried; the
// last clash is then reported as EEXIST.
constexpr int kMaxNameTries = 100;
constexpr std::string_view kTemporaryInfix = ".tmp-";

// The part after the last slash, or the whole path when there is none: "/d/x.cat" gives "x.cat".
std::string_view NameOf(std::string_view aPath)
{
    const std::size_t slash = aPath.find_last_of('/');
    return slash == std::string_view::npos ? aPath : aPath.substr(slash + 1);
}

// "<aTarget>.tmp-<pid>-<16 random hexadecimal digits>"
bool FreshTemporaryName(const std::string& aTarget, std::string& aName, int& aError)
{
    std::uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        aError = errno;
        return false;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digits(16, '0');
    // Filled from the last digit, lowest nibble first, so the digits read most significant first:
    // 0x1f becomes fourteen zeros followed by "1f".
    for (std::size_t i = 16; i-- > 0; random >>= 4)
        digits[i] = kHex[random & 0xF];
    aName = aTarget + std::string(kTemporaryInfix) + std::to_string(getpid()) + "-" + digits;
    return true;
}

bool ProcessGone(pid_t aPid)
{
    // Only ESRCH counts as gone: EPERM (the process exists but cannot be signalled) and a pid of 0
    // count as alive, leaving such files to the age test.
    return aPid > 0 && kill(aPid, 0) != 0 && errno == ESRCH;
}

// Whether the file aTarget, known to be regular and not empty, begins with aMagic.
bool BeginsWith(const std::string& aTarget, std::string_view aMagic, int& aError)
{
    const int fd = open(aTarget.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        aError = errno;
        return false;
    }
    std::vector<char> head(aMagic.size());
    std::size_t done = 0;
    while (done < head.size()) {
        const ssize_t got = pread(fd, head.data() + done, head.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    close(fd);
    if (done == head.size() && std::memcmp(head.data(), aMagic.data(), head.size()) == 0)
        return true;
    aError = kErrorForeignFile;
    return false;
}

} // namespace

bool ResolveReplaceTarget(const std::string& aPath, std::string_view aMagic, std::string& aTarget, int& aError)
{
    std::string path = aPath;
    for (int links = 0;; ++links) {
        struct stat info {
        };
        if (lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                aError = errno;
                return false;
            }
            // ENOENT here also covers the end of a dangling link, so the save creates the file the
            // link points to.
            aTarget = path; // a new file, also where a dangling link leads
            return true;
        }
        if (S_ISLNK(info.st_mode)) {
            if (links == kMaxLinks) {
                aError = ELOOP;
                return false;
            }
            // One byte more than lstat's size (256 when it reports none); readlink filling the
            // whole buffer means the link grew after lstat.
            std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
            const ssize_t length = readlink(path.c_str(), link.data(), link.size());
            if (length < 0) {
                aError = errno;
                return false;
            }
            if (static_cast<std::size_t>(length) == link.size()) { // changed meanwhile
                aError = EAGAIN;
                return false;
            }
            link.resize(static_cast<std::size_t>(length));
            // A relative link counts from the link's own folder: "/d/a" holding "b/c" leads to
            // "/d/b/c".
            path = link.starts_with('/') ? link : FolderOf(path) + "/" + link;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            aError = EISDIR;
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            aError = kErrorNotRegularFile;
            return false;
        }
        // An empty file, or any regular file when no magic is given, may be replaced without
        // reading it.
        if (info.st_size != 0 && !aMagic.empty() && !BeginsWith(path, aMagic, aError))
            return false;
        aTarget = path;
        return true;
    }
}

bool CreateTemporaryBeside(const std::string& aTarget, TKyTemporaryFile& aFile, int& aError)
{
    aFile = {};
    // An unnamed file can be named later only through /proc (linkat with AT_EMPTY_PATH needs a privilege).
    // 0666 lets the umask decide, as for any new file.
    if (access("/proc/self/fd", X_OK) == 0) {
        // Opened on the target's folder; EOPNOTSUPP, EISDIR and EINVAL mean O_TMPFILE cannot be
        // used there and fall through to a named file, while any other error ends the call.
        aFile.Fd = open(FolderOf(aTarget).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (aFile.Fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            aError = errno;
            return false;
        }
    }
    for (int tries = 0; aFile.Fd < 0; ++tries) {
        if (!FreshTemporaryName(aTarget, aFile.Name, aError))
            return false;
        aFile.Fd = open(aFile.Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (aFile.Fd < 0 && (errno != EEXIST || tries == kMaxNameTries)) {
            aError = errno;
            aFile.Name.clear();
            return false;
        }
    }
    // Not being able to lock only makes the file look stale sooner to others; it does not stop the save.
    flock(aFile.Fd, LOCK_EX | LOCK_NB);
    return true;
}

bool NameTemporary(const std::string& aTarget, TKyTemporaryFile& aFile, int& aError)
{
    if (!aFile.Name.empty())
        return true;
    const std::string self = "/proc/self/fd/" + std::to_string(aFile.Fd);
    for (int tries = 0;; ++tries) {
        std::string name;
        if (!FreshTemporaryName(aTarget, name, aError))
            return false;
        // Links the open unnamed file into the folder through its /proc entry; AT_SYMLINK_FOLLOW
        // makes linkat take the file that entry stands for rather than the entry itself.
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            aFile.Name = std::move(name);
            return true;
        }
        if (errno != EEXIST || tries == kMaxNameTries) {
            aError = errno;
            return false;
        }
    }
}

// The part before the last slash: "x" gives ".", "/x" gives "/", "/a/b" gives "/a".
std::string FolderOf(const std::string& aPath)
{
    const std::size_t slash = aPath.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : aPath.substr(0, slash);
}

// Accepts only "<target name>.tmp-<1 to 9 decimal digits>-<1 to 16 lowercase hex digits>", e.g.
// "x.cat.tmp-42-00ff" with aWriter 42; nine digits at most keep the pid within pid_t.
bool IsTemporaryNameOf(std::string_view aTargetName, std::string_view aName, pid_t& aWriter)
{
    if (!aName.starts_with(aTargetName) || !aName.substr(aTargetName.size()).starts_with(kTemporaryInfix))
        return false;
    const std::string_view rest = aName.substr(aTargetName.size() + kTemporaryInfix.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == rest.size()
        || rest.size() - dash - 1 > 16)
        return false;
    pid_t pid = 0;
    for (const char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9')
            return false;
        pid = pid * 10 + (c - '0');
    }
    for (const char c : rest.substr(dash + 1)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    aWriter = pid;
    return true;
}

void RemoveStaleTemporaries(const std::string& aTarget)
{
    const std::string_view targetName = NameOf(aTarget);
    DIR* folder = opendir(FolderOf(aTarget).c_str());
    if (!folder)
        return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(folder)) {
        pid_t writer = 0;
        if (!IsTemporaryNameOf(targetName, entry->d_name, writer))
            continue;
        // O_NOFOLLOW skips a link that bears such a name; O_NONBLOCK keeps a FIFO from blocking
        // the open.
        const int fd = openat(dirfd(folder), entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A file is removed only when no one holds its lock and either its writer process is gone
        // or it was last modified more than kStaleTemporaryMinutes ago, which also catches pids
        // that were reused.
        struct stat info {
        };
        // The lock is held while the name goes: a writer cannot take the file meanwhile.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0
            && (ProcessGone(writer) || now - info.st_mtime > kStaleTemporaryMinutes * 60))
            unlinkat(dirfd(folder), entry->d_name, 0);
        close(fd);
    }
    closedir(folder);
}

} // namespace vexa

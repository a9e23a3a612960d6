#include "catalogue/scan/KyPosixFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "catalogue/KyFileTypes.h"

namespace vexa
{

namespace
{

constexpr std::size_t kLongPath = 2048; // from this length on, paths are walked from folders kept open
constexpr std::size_t kOpenLevels = 128; // the deepest levels of the chain stay open...
constexpr std::size_t kPinnedEvery = 64; // ...and every 64th, so that a closed level is reopened in few steps

constexpr unsigned kStatMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_INO;

TDateTime ToDateTime(const struct statx_timestamp& aTime)
{
    return UnixTimeToDateTime(aTime.tv_sec, aTime.tv_nsec);
}

// Fills everything but the name; links are followed, and a dangling link shows as the link itself.
bool StatEntry(int aDirFd, const char* aName, int aExtraFlags, TKyDirEntry& aEntry)
{
    struct statx sx {
    };
    if (statx(aDirFd, aName, AT_STATX_SYNC_AS_STAT | aExtraFlags, kStatMask, &sx) != 0
        && statx(aDirFd, aName, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW | aExtraFlags, kStatMask, &sx) != 0)
        return false;
    const bool folder = S_ISDIR(sx.stx_mode);
    aEntry.Attr = folder ? kAttrDirectory : 0;
    if ((sx.stx_mode & S_IWUSR) == 0)
        aEntry.Attr |= kAttrReadOnly;
    aEntry.Size = folder ? 0 : static_cast<std::int64_t>(sx.stx_size);
    aEntry.LastWriteTime = ToDateTime(sx.stx_mtime);
    aEntry.CreationTime = (sx.stx_mask & STATX_BTIME) ? ToDateTime(sx.stx_btime) : aEntry.LastWriteTime;
    aEntry.Device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    aEntry.Inode = sx.stx_ino;
    return true;
}

void FinishAttr(TKyDirEntry& aEntry)
{
    if (!aEntry.Name.empty() && aEntry.Name[0] == '.')
        aEntry.Attr |= kAttrHidden;
    if (aEntry.Attr == 0)
        aEntry.Attr = kAttrNormal;
}

int OpenDirectoryAt(int aDirFd, const char* aPath)
{
    return openat(aDirFd, aPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

TKyPosixFileSystem::~TKyPosixFileSystem()
{
    CloseChainFrom(0);
}

bool TKyPosixFileSystem::List(const std::string& aPath, std::size_t aLimit, std::vector<TKyDirEntry>& aEntries)
{
    // The entries already in aEntries are overwritten, so that names fit into the strings they had: a scan
    // hands back the listings it is done with, and a million names then cost no allocation each.
    std::size_t count = 0;
    const int fd = OpenFolder(aPath);
    if (fd < 0) {
        aEntries.clear();
        return false;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        aEntries.clear();
        return false;
    }
    while (count < aLimit) {
        const dirent* item = readdir(dir);
        if (!item)
            break;
        if (item->d_name[0] == '.') // ".", ".." and hidden entries
            continue;
        if (count == aEntries.size())
            aEntries.emplace_back();
        TKyDirEntry& entry = aEntries[count];
        if (!StatEntry(fd, item->d_name, 0, entry)) // vanished since it was listed
            continue;
        entry.Name.assign(item->d_name);
        FinishAttr(entry);
        ++count;
    }
    closedir(dir);
    aEntries.resize(count);
    return true;
}

bool TKyPosixFileSystem::Lookup(const std::string& aPath, TKyDirEntry& aEntry)
{
    if (aPath.empty())
        return false;
    const std::size_t slash = aPath.find_last_of('/');
    aEntry.Name = slash == std::string::npos || aPath.size() == 1 ? aPath : aPath.substr(slash + 1);
    bool found = false;
    if (aPath.size() < kLongPath) {
        found = StatEntry(AT_FDCWD, aPath.c_str(), 0, aEntry);
    } else {
        std::string name;
        const int dirFd = OpenParent(aPath, name);
        if (dirFd >= 0) {
            found = StatEntry(dirFd, name.c_str(), 0, aEntry);
            close(dirFd);
        }
    }
    if (found)
        FinishAttr(aEntry);
    return found;
}

bool TKyPosixFileSystem::Rename(const std::string& aFrom, const std::string& aTo)
{
    std::string fromName;
    std::string toName;
    const int fromDir = OpenParent(aFrom, fromName);
    const int toDir = fromDir < 0 ? -1 : OpenParent(aTo, toName);
    bool done = false;
    if (fromDir >= 0 && toDir >= 0) {
        done = renameat2(fromDir, fromName.c_str(), toDir, toName.c_str(), RENAME_NOREPLACE) == 0;
        if (!done && errno == EINVAL) {
            // File systems without the no-replace flag: refuse when the target exists, else a plain rename.
            struct stat target {
            };
            if (fstatat(toDir, toName.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
                done = renameat(fromDir, fromName.c_str(), toDir, toName.c_str()) == 0;
        }
    }
    if (fromDir >= 0)
        close(fromDir);
    if (toDir >= 0)
        close(toDir);
    return done;
}

int TKyPosixFileSystem::OpenParent(const std::string& aPath, std::string& aName)
{
    const std::size_t slash = aPath.find_last_of('/');
    if (slash == std::string::npos) {
        aName = aPath;
        return OpenFolder(".");
    }
    aName = aPath.substr(slash + 1);
    return OpenFolder(slash == 0 ? std::string("/") : aPath.substr(0, slash));
}

int TKyPosixFileSystem::OpenFolder(const std::string& aPath)
{
    if (aPath.size() < kLongPath)
        return OpenDirectoryAt(AT_FDCWD, aPath.c_str());
    return OpenLongFolder(aPath);
}

int TKyPosixFileSystem::OpenLongFolder(const std::string& aPath)
{
    std::lock_guard lock(fChainMutex);
    // Keep the levels that lie on aPath's way. Each level's path begins the next one's, so one comparison of
    // the two paths settles them all (deep trees have thousands of levels).
    const std::size_t common = static_cast<std::size_t>(
        std::mismatch(aPath.begin(), aPath.end(), fChainPath.begin(), fChainPath.end()).first - aPath.begin());
    std::size_t keep = 0;
    for (; keep < fChain.size(); ++keep) {
        const std::size_t length = fChain[keep].PathLength;
        const bool onTheWay =
            length <= common && (length == aPath.size() || aPath[length] == '/' || aPath[length - 1] == '/');
        if (!onTheWay)
            break;
    }
    CloseChainFrom(keep);
    fChainPath = aPath;
    if (fChain.empty()) {
        // The first level is the longest leading part of the path that can be opened by its name.
        const std::size_t cut = aPath.find_last_of('/', kLongPath - 1);
        if (cut == std::string::npos)
            return -1;
        const std::size_t length = cut == 0 ? 1 : cut;
        const int fd = OpenDirectoryAt(AT_FDCWD, aPath.substr(0, length).c_str());
        if (fd < 0)
            return -1;
        fChain.push_back({length, fd});
    }
    // Reopen closed levels from the deepest open one.
    std::size_t open = fChain.size() - 1;
    while (fChain[open].Fd < 0)
        --open; // the first level is never closed
    for (std::size_t level = open + 1; level < fChain.size(); ++level) {
        const std::size_t start = fChain[level - 1].PathLength;
        std::string name = aPath.substr(start, fChain[level].PathLength - start);
        name.erase(0, name.find_first_not_of('/'));
        fChain[level].Fd = OpenDirectoryAt(fChain[level - 1].Fd, name.c_str());
        if (fChain[level].Fd < 0) {
            CloseChainFrom(level);
            return -1;
        }
    }
    // Walk on, one folder at a time.
    std::size_t position = fChain.back().PathLength;
    while (position < aPath.size()) {
        const std::size_t start = aPath.find_first_not_of('/', position);
        if (start == std::string::npos)
            break;
        const std::size_t end = std::min(aPath.find('/', start), aPath.size());
        const int fd = OpenDirectoryAt(fChain.back().Fd, aPath.substr(start, end - start).c_str());
        if (fd < 0)
            return -1;
        fChain.push_back({end, fd});
        LimitOpenLevels();
        position = end;
    }
    return fcntl(fChain.back().Fd, F_DUPFD_CLOEXEC, 0);
}

void TKyPosixFileSystem::CloseChainFrom(std::size_t aLevel)
{
    for (std::size_t level = aLevel; level < fChain.size(); ++level) {
        if (fChain[level].Fd >= 0)
            close(fChain[level].Fd);
    }
    fChain.resize(std::min(aLevel, fChain.size()));
}

void TKyPosixFileSystem::LimitOpenLevels()
{
    if (fChain.size() <= kOpenLevels)
        return;
    const std::size_t level = fChain.size() - 1 - kOpenLevels;
    if (level != 0 && level % kPinnedEvery != 0 && fChain[level].Fd >= 0) {
        close(fChain[level].Fd);
        fChain[level].Fd = -1;
    }
}

} // namespace vexa

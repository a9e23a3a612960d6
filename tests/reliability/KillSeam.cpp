#include "tests/reliability/KillSeam.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <set>
#include <string_view>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexa::testing
{

namespace
{

// One thread writes at a time in the processes these tests kill; the counters need no lock.
std::uint64_t gPoints = 0;
std::uint64_t gKillAt = kNoKill;
bool gArmed = false; // nothing is counted before ArmKillSeam
std::vector<std::uint64_t>* gCallStarts = nullptr; // made on first use, never freed: used until the process ends

std::vector<std::uint64_t>& CallStarts()
{
    if (!gCallStarts)
        gCallStarts = new std::vector<std::uint64_t>();
    return *gCallStarts;
}

[[noreturn]] void Die()
{
    syscall(SYS_kill, syscall(SYS_getpid), SIGKILL);
    _exit(99); // not reached
}

// A call that is no write: dies at its point, else counts it.
void Step()
{
    if (!gArmed)
        return;
    CallStarts().push_back(gPoints);
    if (gPoints == gKillAt)
        Die();
    ++gPoints;
}

// A write of aSize bytes: how many of them to write before dying, or aSize when the kill is elsewhere.
std::size_t WriteStep(std::size_t aSize)
{
    if (!gArmed)
        return aSize;
    CallStarts().push_back(gPoints);
    const std::uint64_t length = std::max<std::size_t>(aSize, 1);
    if (gKillAt >= gPoints && gKillAt < gPoints + length) {
        const std::size_t part = static_cast<std::size_t>(gKillAt - gPoints);
        gPoints = gKillAt;
        return part;
    }
    gPoints += length;
    return aSize;
}

bool Counted(int aFd) noexcept
{
    return aFd > 2;
}

// A lock file holds its owner's process id, whose digits differ from one child to the next: its writes take one
// point whatever their length, so that every child of a test counts the same points.
bool IsLockFile(int aFd) noexcept
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", aFd);
    char target[4096];
    const ssize_t length = readlink(link, target, sizeof target);
    constexpr std::string_view kSuffix = ".lock";
    return length >= static_cast<ssize_t>(kSuffix.size())
        && std::string_view(target + length - kSuffix.size(), kSuffix.size()) == kSuffix;
}

// A write of aSize bytes to aFd: how many of them to write before dying, or aSize when the kill is elsewhere.
std::size_t CountedWrite(int aFd, std::size_t aSize)
{
    if (gArmed && IsLockFile(aFd)) {
        Step();
        return aSize;
    }
    return WriteStep(aSize);
}

} // namespace

std::uint64_t KillSeamPoints() noexcept
{
    return gPoints;
}

void ArmKillSeam(std::uint64_t aPoint) noexcept
{
    gPoints = 0;
    gKillAt = aPoint;
    gArmed = true;
    CallStarts().clear();
}

const std::vector<std::uint64_t>& KillSeamCallStarts() noexcept
{
    return CallStarts();
}

std::vector<std::uint64_t>
SpreadKillPoints(const std::vector<std::uint64_t>& aCallStarts, std::uint64_t aTotal, std::size_t aCount)
{
    std::set<std::uint64_t> boundaries(aCallStarts.begin(), aCallStarts.end());
    boundaries.insert(aTotal);
    std::vector<std::uint64_t> steps(boundaries.begin(), boundaries.end());
    std::set<std::uint64_t> points;
    if (steps.size() >= aCount) {
        for (std::size_t i = 0; i < aCount; ++i)
            points.insert(steps[i * (steps.size() - 1) / (aCount - 1)]);
    } else {
        points.insert(steps.begin(), steps.end());
    }
    // The bytes between: evenly, skipping points already taken, until there are aCount or no more points.
    for (std::uint64_t stride = std::max<std::uint64_t>(aTotal / aCount, 1); points.size() < aCount && stride > 0;
         stride /= 2) {
        for (std::uint64_t point = stride / 2; point < aTotal && points.size() < aCount; point += stride)
            points.insert(point);
    }
    return {points.begin(), points.end()};
}

} // namespace vexa::testing

using vexa::testing::Counted;
using vexa::testing::CountedWrite;
using vexa::testing::Step;

extern "C" {

ssize_t write(int aFd, const void* aData, size_t aSize)
{
    if (!Counted(aFd))
        return syscall(SYS_write, aFd, aData, aSize);
    const std::size_t part = CountedWrite(aFd, aSize);
    if (part < aSize) {
        if (part > 0)
            syscall(SYS_write, aFd, aData, part);
        vexa::testing::Die();
    }
    return syscall(SYS_write, aFd, aData, aSize);
}

ssize_t pwrite(int aFd, const void* aData, size_t aSize, off_t aOffset)
{
    if (!Counted(aFd))
        return syscall(SYS_pwrite64, aFd, aData, aSize, aOffset);
    const std::size_t part = CountedWrite(aFd, aSize);
    if (part < aSize) {
        if (part > 0)
            syscall(SYS_pwrite64, aFd, aData, part, aOffset);
        vexa::testing::Die();
    }
    return syscall(SYS_pwrite64, aFd, aData, aSize, aOffset);
}

ssize_t pwrite64(int aFd, const void* aData, size_t aSize, off_t aOffset)
{
    return pwrite(aFd, aData, aSize, aOffset);
}

int fsync(int aFd)
{
    Step();
    return static_cast<int>(syscall(SYS_fsync, aFd));
}

int fdatasync(int aFd)
{
    Step();
    return static_cast<int>(syscall(SYS_fdatasync, aFd));
}

int sync_file_range(int aFd, off_t aOffset, off_t aSize, unsigned int aFlags)
{
    Step();
    return static_cast<int>(syscall(SYS_sync_file_range, aFd, aOffset, aSize, aFlags));
}

int ftruncate(int aFd, off_t aSize)
{
    Step();
    return static_cast<int>(syscall(SYS_ftruncate, aFd, aSize));
}

int ftruncate64(int aFd, off_t aSize)
{
    return ftruncate(aFd, aSize);
}

int rename(const char* aFrom, const char* aTo)
{
    Step();
    return static_cast<int>(syscall(SYS_rename, aFrom, aTo));
}

int renameat(int aFromFolder, const char* aFrom, int aToFolder, const char* aTo)
{
    Step();
    return static_cast<int>(syscall(SYS_renameat, aFromFolder, aFrom, aToFolder, aTo));
}

int renameat2(int aFromFolder, const char* aFrom, int aToFolder, const char* aTo, unsigned int aFlags)
{
    Step();
    return static_cast<int>(syscall(SYS_renameat2, aFromFolder, aFrom, aToFolder, aTo, aFlags));
}

int link(const char* aFrom, const char* aTo)
{
    Step();
    return static_cast<int>(syscall(SYS_link, aFrom, aTo));
}

int linkat(int aFromFolder, const char* aFrom, int aToFolder, const char* aTo, int aFlags)
{
    Step();
    return static_cast<int>(syscall(SYS_linkat, aFromFolder, aFrom, aToFolder, aTo, aFlags));
}

int unlink(const char* aPath)
{
    Step();
    return static_cast<int>(syscall(SYS_unlink, aPath));
}

int unlinkat(int aFolder, const char* aPath, int aFlags)
{
    Step();
    return static_cast<int>(syscall(SYS_unlinkat, aFolder, aPath, aFlags));
}

} // extern "C"

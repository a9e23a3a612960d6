#pragma once
// A test-only seam under the writers: this executable's own definitions of the calls that put bytes and names on
// disk (write, pwrite, fsync, fdatasync, sync_file_range, ftruncate, rename, link, unlink and their *at forms)
// count what a process does and can kill it with SIGKILL at a chosen point. The libraries linked into the tests
// call these instead of the C library's; they do the real work through syscall().
//
// Points: each call takes one point before it does anything; a write of n bytes takes n points, point k of
// them standing for the first k bytes written. Writes to descriptors 0 to 2 are not counted; a write to a lock
// file (a name ending in ".lock") takes one point, as its length varies with the process id it holds.

#include <cstdint>
#include <vector>

namespace vexa::testing
{

inline constexpr std::uint64_t kNoKill = UINT64_MAX;

// The points counted so far in this process.
std::uint64_t KillSeamPoints() noexcept;
// From now on, this process kills itself at aPoint (counted from now).
void ArmKillSeam(std::uint64_t aPoint) noexcept;
// The point each counted call starts at, since the last ArmKillSeam: the moments between steps.
const std::vector<std::uint64_t>& KillSeamCallStarts() noexcept;

// aCount points spread over [0, aTotal]: every call's start and the end first (evenly thinned when there are more
// of them), the rest evenly over the bytes between them. Sorted, no repeats.
std::vector<std::uint64_t>
SpreadKillPoints(const std::vector<std::uint64_t>& aCallStarts, std::uint64_t aTotal, std::size_t aCount);

} // namespace vexa::testing

#pragma once

#include <string>
#include <string_view>

namespace vexa
{

// A lock file of the runtime folder, opened once and then locked and unlocked with flock, shared or exclusive.
// The lock goes with the process, also when it ends without releasing it. Main thread only.
class TKyRuntimeLock final
{
public:
    TKyRuntimeLock() = default;
    ~TKyRuntimeLock();
    TKyRuntimeLock(const TKyRuntimeLock&) = delete;
    TKyRuntimeLock& operator=(const TKyRuntimeLock&) = delete;

    // Opens (creates) the file; false, with the reason in Japanese, when it is not usable as a lock file.
    [[nodiscard]] bool Open(std::string_view aName, std::string& aReason);
    // Without waiting; false when another process holds a lock that excludes it, or the file is not open.
    [[nodiscard]] bool TryLock(bool aExclusive) noexcept;
    // Waits for the lock; for locks that others hold only for moments. False also when a signal arrived.
    [[nodiscard]] bool Lock(bool aExclusive) noexcept;
    void Unlock() noexcept;
    bool Locked() const noexcept { return fLocked; }

private:
    int fDescriptor = -1; // close-on-exec, so that no child keeps the lock alive
    bool fLocked = false;
};

} // namespace vexa

#pragma once

#include <string_view>

namespace vexa
{

// A single-instance guard: an exclusive flock on the file of that name in the runtime folder. The lock goes
// with the process, also when it ends without releasing it.
class TKyInstanceLock final
{
public:
    TKyInstanceLock() = default;
    ~TKyInstanceLock();
    TKyInstanceLock(const TKyInstanceLock&) = delete;
    TKyInstanceLock& operator=(const TKyInstanceLock&) = delete;

    // True when this process now holds the lock; false when another process holds it, or the runtime folder
    // or the lock file is unusable (not a regular file of this user's alone with one name).
    [[nodiscard]] bool TryAcquire(std::string_view aName);
    bool Held() const noexcept { return fDescriptor >= 0; }

private:
    int fDescriptor = -1; // close-on-exec, so that no child keeps the lock alive
};

} // namespace vexa

/*
 * Wraps one lock file of the runtime folder. Open takes its descriptor once through
 * KyOpenRuntimeFile. TryLock and Lock apply flock to it and keep the result in fLocked, which
 * Unlock checks and clears. The destructor closes the descriptor.
 */
#include "channel/KyRuntimeLock.h"

#include <sys/file.h>
#include <unistd.h>

#include "channel/KyRuntimeFolder.h"

namespace vexa
{

TKyRuntimeLock::~TKyRuntimeLock()
{
    if (fDescriptor >= 0)
        ::close(fDescriptor);
}

bool TKyRuntimeLock::Open(std::string_view aName, std::string& aReason)
{
    // A second Open keeps the descriptor it already has and ignores aName.
    if (fDescriptor >= 0)
        return true;
    fDescriptor = KyOpenRuntimeFile(aName, aReason);
    return fDescriptor >= 0;
}

bool TKyRuntimeLock::TryLock(bool aExclusive) noexcept
{
    if (fDescriptor < 0)
        return false;
    fLocked = ::flock(fDescriptor, (aExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
    return fLocked;
}

bool TKyRuntimeLock::Lock(bool aExclusive) noexcept
{
    if (fDescriptor < 0)
        return false;
    // A signal ends the wait: an interrupted command must not stay here.
    fLocked = ::flock(fDescriptor, aExclusive ? LOCK_EX : LOCK_SH) == 0;
    return fLocked;
}

void TKyRuntimeLock::Unlock() noexcept
{
    if (fDescriptor >= 0 && fLocked)
        ::flock(fDescriptor, LOCK_UN);
    fLocked = false;
}

} // namespace vexa

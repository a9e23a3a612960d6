/*
 * Keeps an exclusively flocked runtime file open as a single-instance lock; the destructor's close
 * releases it.
 */
#include "channel/KyInstanceLock.h"

#include <string>

#include <sys/file.h>
#include <unistd.h>

#include "channel/KyRuntimeFolder.h"

namespace vexa
{

TKyInstanceLock::~TKyInstanceLock()
{
    if (fDescriptor >= 0)
        ::close(fDescriptor);
}

bool TKyInstanceLock::TryAcquire(std::string_view aName)
{
    // Once held, later calls return true at once and ignore aName.
    if (fDescriptor >= 0)
        return true;
    std::string reason;
    const int descriptor = KyOpenRuntimeFile(aName, reason);
    if (descriptor < 0)
        return false;
    // LOCK_NB makes a lock held elsewhere fail at once rather than wait.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return false;
    }
    fDescriptor = descriptor;
    return true;
}

} // namespace vexa

#include "channel/KyInstanceLock.h"

#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    if (fDescriptor >= 0)
        return true;
    const std::string path = KyRuntimePath(KyRuntimeFolder(), aName);
    if (path.empty())
        return false;
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (descriptor < 0)
        return false;
    if (!KyIsPrivateFile(descriptor, S_IFREG) || ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return false;
    }
    fDescriptor = descriptor;
    return true;
}

} // namespace vexa

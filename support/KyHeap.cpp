#include "support/KyHeap.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vexa
{

void ReturnFreeHeapPages() noexcept
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace vexa

#include "support/KyHeap.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "support/KyLargeMemory.h"

namespace vexa
{

void PreferHeapForLargeBlocks() noexcept
{
#if defined(__GLIBC__)
    // 32 MiB is the most glibc takes on 64-bit systems; larger blocks are always mapped on their own. Setting
    // it stops glibc's own adjustments, which would also have kept up to twice that free at the top of the heap
    // rather than give it back after every large temporary.
    static_assert(kLargeVectorMappedFrom == 32 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

void ReturnFreeHeapPages() noexcept
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace vexa

#include "support/KyHeap.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vexa
{

void UseCompactHeap() noexcept
{
#if defined(__GLIBC__)
    // Setting the threshold fixes both it and the mmap threshold at their defaults: blocks of 128 KiB and more
    // are mapped on their own and unmapped when freed, and a free heap top above 128 KiB is handed back.
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

} // namespace vexa

#include "support/KyLargeMemory.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace vexa
{

namespace
{

std::size_t PageBytes() noexcept
{
    static const auto bytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return bytes;
}

// The mapping of a block: its size rounded up to whole pages, not to a huge page. A huge page the block fills only
// in part lies partly outside the mapping and gets ordinary pages, so that no block holds more than it asked for.
std::size_t MappedBytes(std::size_t aBytes) noexcept
{
    const std::size_t page = PageBytes();
    return (aBytes + page - 1) / page * page;
}

} // namespace

void* AllocateLarge(std::size_t aBytes)
{
    if (aBytes < kHugePageBytes)
        return ::operator new(aBytes);
    const std::size_t mapped = MappedBytes(aBytes);
    if (mapped > SIZE_MAX - kHugePageBytes)
        throw std::bad_alloc();
    // Mapped with a huge page of room, then trimmed to start on a huge page boundary.
    const std::size_t reserved = mapped + kHugePageBytes;
    void* whole = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (whole == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(whole);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    if (aligned != start)
        munmap(whole, aligned - start);
    if (const std::uintptr_t end = aligned + mapped; end != start + reserved)
        munmap(reinterpret_cast<void*>(end), start + reserved - end);
    // Only advice: without huge pages (switched off, or none free) the block has ordinary pages.
    madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* aBlock, std::size_t aBytes) noexcept
{
    if (!aBlock)
        return;
    if (aBytes < kHugePageBytes)
        ::operator delete(aBlock);
    else
        munmap(aBlock, MappedBytes(aBytes));
}

void ReleaseUnusedLarge(void* aBlock, std::size_t aBytes, std::size_t aUsedBytes) noexcept
{
    if (!aBlock || aBytes < kHugePageBytes || aUsedBytes >= aBytes)
        return;
    const std::size_t from = MappedBytes(aUsedBytes);
    const std::size_t to = MappedBytes(aBytes);
    if (from < to)
        madvise(static_cast<char*>(aBlock) + from, to - from, MADV_DONTNEED);
}

} // namespace vexa

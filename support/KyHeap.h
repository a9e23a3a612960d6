#pragma once

namespace vexa
{

// Blocks up to 32 MiB come from the heap from the start, rather than from fresh mappings until glibc's own
// threshold has grown that far: the temporaries of a load, a sort or a search then reuse pages freed by the ones
// before instead of faulting in new ones. Called once, first thing in a program's main.
void PreferHeapForLargeBlocks() noexcept;

// Hands the heap's free pages back to the system. A scan or a load frees hundreds of megabytes of temporaries
// spread over the heaps of its threads, among the blocks the catalogue keeps; the heap cannot shrink around
// those blocks, so the freed pages would stay resident for the life of the process (a seventh of a loaded
// catalogue). Takes a few milliseconds.
void ReturnFreeHeapPages() noexcept;

} // namespace vexa

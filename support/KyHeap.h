#pragma once

namespace vexa
{

// Hands the heap's free pages back to the system. A scan or a load frees hundreds of megabytes of temporaries
// spread over the heaps of its threads, among the blocks the catalogue keeps; the heap cannot shrink around
// those blocks, so the freed pages would stay resident for the life of the process (a seventh of a loaded
// catalogue). Takes a few milliseconds.
void ReturnFreeHeapPages() noexcept;

} // namespace vexa

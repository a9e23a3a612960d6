#pragma once

namespace vexa
{

// Makes the heap give freed memory back to the system. By default glibc raises its thresholds each time a
// large block is freed, after which a catalogue's blocks of entries and texts come from the heap among the
// temporaries of scans, loads and sorts; the freed temporaries then stay resident between them, about a
// seventh of a loaded catalogue. Called once by each program, first thing in main.
void UseCompactHeap() noexcept;

} // namespace vexa

#pragma once
// Giving freed memory back to the system now rather than when the allocator would on its own:
// for measuring what a data structure keeps resident.
//
// Threading: any thread.

namespace platform {

/// Returns the pages of freed memory that the allocator still holds.
void returnFreeMemory();

} // namespace platform

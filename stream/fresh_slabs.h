// The 2 MiB mappings the slab pools are made of (stream/slab_pool.h),
// mapped and faulted in ahead of need on a thread of their own.
//
// Loading a ten-hour document fills some 75 MB of new slabs, and the
// kernel clears every page of them on first touch: on some machines that
// costs a sixth of the whole load.  Once slabs are asked for, a background
// thread keeps two of them mapped, marked for huge pages and touched, so a
// pool taking a new slab finds one whose pages are already there, cleared
// on the other core.  When none is ready the slab is mapped on the spot.
// The thread ends, and is joined, when the process's static objects go.
#pragma once

#include <cstddef>

namespace miravel {

inline constexpr size_t kSlabBytes = size_t{2} << 20;

// A mapping of kSlabBytes aligned to kSlabBytes, readable and writable and
// zero-filled; null when memory ran out.
void* TakeFreshSlab();

// Unmaps a slab TakeFreshSlab returned.
void ReleaseSlab(void* slab);

}  // namespace miravel

#pragma once
// How much more memory the process may take, for a reader that holds a count
// from outside against what the count would cost before it commits memory to
// it: at most what the machine has available now (the memory the kernel can
// give without swapping, MemAvailable, and free swap), and no more than the
// process's limits on its address space (RLIMIT_AS) and on its data
// (RLIMIT_DATA) leave above what it holds already. Safe from any thread.

#include <cstdint>

namespace ovix {

// Bytes: an upper bound, since other processes may take their share first.
std::uint64_t memoryLeftToProcess();

}  // namespace ovix

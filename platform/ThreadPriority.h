#pragma once
// Thread scheduling hints for workers.

// Lowers the calling thread's priority below normal (background work such
// as picture loading); failures are ignored, the work still runs.
void LowerCurrentThreadPriority() noexcept;

// The processors this process may run on (its affinity mask: a container or
// `taskset` may allow fewer than the machine has); at least 1.
unsigned UsableProcessorCount() noexcept;

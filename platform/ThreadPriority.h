#pragma once
// Thread scheduling hints for workers.

// Lowers the calling thread's priority below normal (background work such
// as picture loading); failures are ignored, the work still runs.
void LowerCurrentThreadPriority() noexcept;

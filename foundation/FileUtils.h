#pragma once
// File and path utilities of the program. Paths given to these functions are
// native (UTF-8) paths; the program's stored Windows-form paths are converted
// before they get here.

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

// Writes `size` bytes as a whole new file (an existing file is replaced; a
// missing folder of the path is created and the open tried once more). With
// `lastWrite` the file's modification time is set; Linux keeps no creation
// time, so `creation` belongs to the program's own records and is not applied
// to the file. Returns 0 when every byte was written; a failure gives 3, 5,
// 32, 54, 112 or 123 as they come, and 29 (write fault) for any other.
uint32_t WriteFileBytes(const char* path, const void* data, size_t size, const FILETIME* creation = nullptr,
                        const FILETIME* lastWrite = nullptr);

#pragma once
// Window handles for tests that never reach a real window: a handle that is
// only a number, told apart by that number.

#include <cstdint>

#include "platform/WindowHandle.h"

namespace testsupport {

inline HWND Window(uintptr_t id) { return reinterpret_cast<HWND>(id); }

}  // namespace testsupport

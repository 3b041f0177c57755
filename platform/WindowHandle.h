#pragma once
// The handle by which the program's code names a window. The controls
// subsystem gives it meaning (one of its wx windows or a foreign one); code
// below the controls only passes it along.

struct ZqWindow;
using HWND = ZqWindow*;

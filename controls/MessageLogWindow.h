#pragma once
// The Message Log window: the one process-wide log window, a tool window
// owned by the main window, made hidden when the main frame is made and shown
// whenever an operation writes to the Message Log (foundation/services/
// MessageLog.h). Its only child is a read-only EditW that follows the
// Message Log's thread-safe model, adding only what changed. Closing it
// hides it; it lives until the program ends. Its context menu holds Copy,
// Select All and "Clear &Log".
//
// Main thread only.

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

class CEditW;
class wxFrame;
class wxRect;
class wxWindow;

// The settings value of its rectangle and its default, which the work-area
// clamp pulls into the bottom-right corner of the screen.
inline constexpr char kMessageLogRectValue[] = "MessageLog";
inline constexpr RECT kMessageLogDefaultRect{5000, 5000, 5600, 5200};

// Makes the window hidden, once (later calls change nothing): its rectangle
// from "MessageLog" (exactly 16 bytes, else the default), clamped to the
// work area; owned by mainWindow (null: the application's top window).
void CreateMessageLogWindow(wxWindow* mainWindow = nullptr);
wxFrame* GetMessageLogFrame();
// What the window, at its default place inside the bottom-right corner of
// the main window, keeps clear of: a rectangle on the screen that the main
// window draws for the user there (empty: none), asked when the window is
// first shown at that place. Null (the default): nothing.
using MessageLogKeepClear = wxRect (*)();
void SetMessageLogKeepClear(MessageLogKeepClear keepClear);
// The window's log control; null before the window exists.
CEditW* GetMessageLogControl();
// The caption: the translated label of the command that toggles the
// Message Log (1121), and the layout direction of the language.
void SetMessageLogCaption();
inline constexpr uint32_t kMessageLogCommand = 1121;

// Sets a window's text from bytes: UTF-8 when they are valid UTF-8, else
// each byte as the character of the same value (a zero byte as U+0001).
void SetWindowTextFromBytes(wxWindow& window, const void* bytes, size_t length);
// The right-to-left layout of the language on this window only; its
// children keep theirs (the main frames, whose children lay out themselves).
void ApplyRtlLayoutNoInherit(wxWindow& window);

// Connects the Message Log's model to the window (InstallControls).
void InstallMessageLogWindow();

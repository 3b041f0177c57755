#pragma once
// Plain value types that the program's design takes from Windows. They keep
// their Windows meaning and layout (32-bit fields) because stored documents,
// archives and the clipboard carry them.

#include <cstdint>

struct POINT {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const SIZE&, const SIZE&) = default;
};

struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const RECT&, const RECT&) = default;
};

// A colour as 0x00BBGGRR. The program gives three values a special meaning
// (0 automatic, 0x1000000 transparent, 0x2000000 black chosen explicitly).
using COLORREF = uint32_t;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// A 128-bit identifier in the Windows memory layout (the first three fields
// little-endian in files, as on the platform the format was designed for).
struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};
  friend bool operator==(const GUID&, const GUID&) = default;
};

// A point in time as 100-nanosecond intervals since 1 January 1601 (UTC).
struct FILETIME {
  uint32_t dwLowDateTime = 0;
  uint32_t dwHighDateTime = 0;
  friend bool operator==(const FILETIME&, const FILETIME&) = default;
};

inline constexpr int64_t kFileTimeTicksPerSecond = 10000000LL;
// The ticks between 1601-01-01 and 1970-01-01, where POSIX times begin.
inline constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;

constexpr uint64_t FileTimeTicks(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
constexpr FILETIME FileTimeFromTicks(uint64_t ticks) {
  FILETIME time;
  time.dwLowDateTime = static_cast<uint32_t>(ticks);
  time.dwHighDateTime = static_cast<uint32_t>(ticks >> 32);
  return time;
}
// A POSIX time in nanoseconds; a time before 1601 becomes 0.
constexpr FILETIME FileTimeFromUnixNs(int64_t ns) {
  const int64_t ticks = ns / 100 + kUnixEpochAsFileTime;
  return FileTimeFromTicks(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
}

struct SYSTEMTIME {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

// Message-box types and answers, as the program's message boxes use them.
enum : uint32_t {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
};
enum : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
};

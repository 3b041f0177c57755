/*
 * Converts text between UTF-8, UTF-16, 8-bit code pages and a marked compact form, and builds
 * window text, collation, case folding and Windows-style file calls on those conversions. The
 * converters share DecodeRange and EncodeRange, which either measure or write depending on whether
 * an output is given. Code pages, keyboard state, the window host and the extent functions live in
 * one LayerState behind a mutex that is not recursive, so helpers that lock are called before the
 * lock is taken, and foreign callbacks run after it is released. Locale work goes to the ICU
 * wrappers, and file work to the Posix calls after NativePath has converted the path.
 */
#include "foundation/text/Unicode.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/Bstr.h"
#include "platform/IcuCollation.h"
#include "platform/IcuConverter.h"
#include "platform/IcuText.h"
#include "platform/PosixFileCalls.h"

// ---------------------------------------------------------------------------
// UTF-8 and UTF-16

namespace {

// Decodes one sequence at p (end exclusive). Returns the bytes taken and the
// code point; a byte that does not start a well-formed sequence gives
// consumed 1, bad true and its own value (the Latin-1 fallback).
struct Step {
  int consumed;
  uint32_t cp;
  bool bad;
};

inline bool IsTrail(uint8_t b) { return (b & 0xC0) == 0x80; }

// Needs at least one byte at p. The lead byte gives the number of trail bytes and the top bits,
// and each trail byte adds 6 bits: E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
Step DecodeStep(const uint8_t* p, const uint8_t* end) {
  uint8_t b0 = p[0];
  if (b0 < 0x80) return {1, b0, false};
  int need;
  uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  uint32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;       // overlong below U+0800
    else if (b0 == 0xED) hi = 0x9F;  // encoded surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;       // overlong below U+10000
    else if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return {1, b0, true};  // lone trail byte, C0, C1, F5-FF
  }
  // A sequence cut off by the end is bad as well; this check must come before the trail bytes are
  // read.
  if (end - p <= need) return {1, b0, true};
  uint8_t b1 = p[1];
  if (b1 < lo || b1 > hi) return {1, b0, true};
  cp = (cp << 6) | (b1 & 0x3F);
  for (int i = 2; i <= need; ++i) {
    // Only the lead byte is consumed on failure, so the bytes after it are examined again: E2 82
    // 41 gives U+00E2, U+0082 and then 'A'.
    if (!IsTrail(p[i])) return {1, b0, true};
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  return {need + 1, cp, false};
}

inline int Utf16Units(uint32_t cp) { return cp >= 0x10000 ? 2 : 1; }

// Writes one or two units without a terminator. U+1F600 less 0x10000 is 0xF600; its upper part
// 0x3D gives D83D and its lower ten bits 0x200 give DE00.
inline int PutUtf16(char16_t* out, uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
  }
  out[0] = static_cast<char16_t>(cp);
  return 1;
}

inline int Utf8Bytes(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// Does not check the code point; EncodeRange passes on no surrogates, and CodePointToUtf8 replaces
// invalid values first. The byte count must agree with Utf8Bytes, which EncodeRange uses for its
// limit.
inline int PutUtf8(char* out, uint32_t cp) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Reads one code point of UTF-16 at p (end exclusive); unpaired surrogates
// give bad = true and consume one unit.
Step WideStep(const char16_t* p, const char16_t* end) {
  char16_t u = p[0];
  if (u < 0xD800 || u > 0xDFFF) return {1, u, false};
  if (IsHighSurrogate(u) && end - p >= 2 && IsLowSurrogate(p[1])) return {2, CombineSurrogates(u, p[1]), false};
  return {1, u, true};
}

// A negative length means zero-terminated text; with a length given, zeros inside the text are
// converted like other characters.
const uint8_t* EndOfNarrow(const char* text, int32_t length) {
  auto p = reinterpret_cast<const uint8_t*>(text);
  return length < 0 ? p + std::strlen(text) : p + length;
}

const char16_t* EndOfWide(const char16_t* text, int32_t length) {
  return length < 0 ? text + WideLength(text) : text + length;
}

// Shared worker of the decoders: writes at most limit units (a character that
// does not fit ends the output) and no terminator.
int32_t DecodeRange(char16_t* out, const uint8_t* p, const uint8_t* end, int32_t limit, int32_t* errorPos) {
  const uint8_t* start = p;
  int32_t n = 0;
  if (errorPos) *errorPos = -1;
  while (p < end) {
    Step s = DecodeStep(p, end);
    if (s.bad && errorPos && *errorPos < 0) *errorPos = static_cast<int32_t>(p - start);
    int units = Utf16Units(s.cp);
    // Tested for the whole character, so a surrogate pair is never written by halves: with one
    // unit left, U+1F600 ends the output.
    if (limit >= 0 && n + units > limit) break;
    if (out) PutUtf16(out + n, s.cp);
    n += units;
    p += s.consumed;
  }
  return n;
}

int32_t EncodeRange(char* out, const char16_t* p, const char16_t* end, int32_t limit, int32_t* errorPos) {
  const char16_t* start = p;
  int32_t n = 0;
  if (errorPos) *errorPos = -1;
  while (p < end) {
    Step s = WideStep(p, end);
    if (s.bad) {
      if (errorPos && *errorPos < 0) *errorPos = static_cast<int32_t>(p - start);
      // An unpaired surrogate is left out of the UTF-8 entirely, unlike a bad byte in DecodeRange,
      // which is kept as a character. 'A', D800, 'B' gives "AB" with errorPos 1.
      p += 1;
      continue;
    }
    int bytes = Utf8Bytes(s.cp);
    if (limit >= 0 && n + bytes > limit) break;
    if (out) PutUtf8(out + n, s.cp);
    n += bytes;
    p += s.consumed;
  }
  return n;
}

}  // namespace

int32_t WideLength(const char16_t* text) {
  if (!text) return 0;
  const char16_t* p = text;
  while (*p) ++p;
  return static_cast<int32_t>(p - text);
}

int32_t Utf8Encode(char* out, const char16_t* text, int32_t* errorPos) {
  return Utf8EncodeN(out, text, -1, errorPos);
}

// Returns the bytes without the terminator. With an output, the caller must provide room for the
// result plus one; three bytes per unit plus one is enough, and a call with a null out gives the
// exact figure.
int32_t Utf8EncodeN(char* out, const char16_t* text, int32_t length, int32_t* errorPos) {
  if (!text) {
    if (errorPos) *errorPos = -1;
    if (out) out[0] = 0;
    return 0;
  }
  int32_t n = EncodeRange(out, text, EndOfWide(text, length), -1, errorPos);
  if (out) out[n] = 0;
  return n;
}

int32_t Utf8Decode(char16_t* out, const char* text, int32_t* errorPos) {
  return Utf8DecodeLen(out, text, -1, errorPos);
}

// No sequence gives more units than it has bytes, so an output of the byte length plus one unit is
// large enough.
int32_t Utf8DecodeLen(char16_t* out, const char* text, int32_t length, int32_t* errorPos) {
  if (!text) {
    if (errorPos) *errorPos = -1;
    if (out) out[0] = 0;
    return 0;
  }
  auto p = reinterpret_cast<const uint8_t*>(text);
  int32_t n = DecodeRange(out, p, EndOfNarrow(text, length), -1, errorPos);
  if (out) out[n] = 0;
  return n;
}

int32_t Utf8DecodeTo(char16_t* out, const char* text) { return Utf8Decode(out, text, nullptr); }

int32_t Utf8DecodeN(char16_t* out, const char* text, int32_t size) {
  if (size <= 0 || !out) return 0;
  if (!text) {
    out[0] = 0;
    return 0;
  }
  auto p = reinterpret_cast<const uint8_t*>(text);
  // One unit is kept back for the terminator. With size 2, a text that begins with U+1F600 gives
  // an empty result, as the pair does not fit in the one unit left.
  int32_t n = DecodeRange(out, p, EndOfNarrow(text, -1), size - 1, nullptr);
  out[n] = 0;
  return n;
}

int32_t WideToUtf8N(char* out, const char16_t* text, int32_t size) {
  if (size <= 0 || !out) return 0;
  if (!text) {
    out[0] = 0;
    return 0;
  }
  int32_t n = EncodeRange(out, text, EndOfWide(text, -1), size - 1, nullptr);
  out[n] = 0;
  return n;
}

int CodePointToUtf16(uint32_t codePoint, char16_t* out) {
  // Surrogate values and values above U+10FFFF become U+FFFD, so the output is well formed. No
  // terminator is written, and the caller needs room for two units.
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = 0xFFFD;
  return PutUtf16(out, codePoint);
}

int CodePointToUtf8(uint32_t codePoint, char* out) {
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = 0xFFFD;
  return PutUtf8(out, codePoint);
}

int CopyCodePoint(char16_t* dst, const char16_t* src) {
  dst[0] = src[0];
  // The second unit is read only after a high surrogate, so a text that ends with a terminator is
  // not read beyond it.
  if (IsHighSurrogate(src[0]) && IsLowSurrogate(src[1])) {
    dst[1] = src[1];
    return 2;
  }
  return 1;
}

// An unpaired surrogate is returned as its own value with an advance of 1; callers that write it
// back have to handle it themselves.
uint32_t ReadCodePoint(const char16_t* src, int* advance) {
  if (IsHighSurrogate(src[0]) && IsLowSurrogate(src[1])) {
    if (advance) *advance = 2;
    return CombineSurrogates(src[0], src[1]);
  }
  if (advance) *advance = 1;
  return src[0];
}

std::u16string Utf8ToU16(std::string_view utf8) {
  auto p = reinterpret_cast<const uint8_t*>(utf8.data());
  // One unit per byte is the upper bound; the string is cut to the true length afterwards.
  std::u16string out(utf8.size(), u'\0');
  int32_t n = DecodeRange(out.data(), p, p + utf8.size(), -1, nullptr);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string U16ToUtf8(std::u16string_view text) {
  // A unit needs at most 3 bytes, and a surrogate pair takes 4 for its two units, so the worker
  // needs no limit.
  std::string out(text.size() * 3, '\0');
  int32_t n = EncodeRange(out.data(), text.data(), text.data() + text.size(), -1, nullptr);
  out.resize(static_cast<size_t>(n));
  return out;
}

// ---------------------------------------------------------------------------
// Marked compact text

int32_t EncodeMarkedCompact(char* out, const char16_t* text) {
  if (!text) text = u"";
  // A text that itself begins with unit 1 has to be coded, or the decoder would take that unit for
  // the marker.
  bool plain = text[0] != 1;
  for (const char16_t* p = text; *p && plain; ++p) plain = *p < 128;
  int32_t n = 0;
  if (plain) {
    for (const char16_t* p = text; *p; ++p, ++n)
      if (out) out[n] = static_cast<char>(*p);
    if (out) out[n] = 0;
    return n;
  }
  auto put = [&](uint32_t b) {
    if (out) out[n] = static_cast<char>(b);
    ++n;
  };
  put(1);
  for (const char16_t* p = text; *p; ++p) {
    uint32_t c = *p;
    if (c == ' ') put(1);
    else if (c >= 'a' && c <= 'z') put(c - 'a' + 2);
    else if (c >= 'A' && c <= 'Z') put(c - 'A' + 28);
    else if (c >= '0' && c <= '9') put(c - '0' + 54);
    else if (c < 1024) {
      // Two bytes of five bits each, low bits first: U+00E9 is 233, giving 0x49 for 9 and 0x47 for
      // 7.
      put((c & 0x1F) | 0x40);
      put((c >> 5) | 0x40);
    } else {
      // Three bytes carry 5, 5 and 6 bits: U+20AC gives 0x6C, 0x65 and 0x48. Units are coded
      // singly, so surrogates, paired or not, come back as they were.
      put((c & 0x1F) | 0x60);
      put(((c >> 5) & 0x1F) | 0x60);
      put((c >> 10) | 0x40);
    }
  }
  if (out) out[n] = 0;
  return n;
}

// Needs an output with room for one unit per byte plus the terminator; there is no measuring form.
// A text without the marker is read as Latin-1.
int32_t DecodeMarkedCompact(char16_t* out, const char* text) {
  int32_t n = 0;
  if (!text) {
    out[0] = 0;
    return 0;
  }
  auto p = reinterpret_cast<const uint8_t*>(text);
  if (*p != 1) {
    for (; *p; ++p) out[n++] = *p;
    out[n] = 0;
    return n;
  }
  for (++p; *p;) {
    uint32_t b = *p;
    uint32_t c;
    if (b == 1) c = ' ', p += 1;
    else if (b <= 27) c = 'a' + (b - 2), p += 1;
    else if (b <= 53) c = 'A' + (b - 28), p += 1;
    else if (b <= 63) c = '0' + (b - 54), p += 1;
    else if (b <= 0x5F) {
      // A terminator in place of the second byte fails this range test, so a cut code is not read
      // past its end. What was decoded so far is kept.
      if (p[1] < 0x40 || p[1] > 0x5F) break;  // cut or damaged code
      c = (b & 0x1F) | ((p[1] & 0x1F) << 5);
      p += 2;
    } else if (b <= 0x7F) {
      // The tests run from left to right, so p[2] is looked at only when p[1] is a valid middle
      // byte and therefore not the terminator.
      if (p[1] < 0x60 || p[1] > 0x7F || p[2] < 0x40 || p[2] > 0x7F) break;
      c = (b & 0x1F) | ((p[1] & 0x1F) << 5) | ((p[2] & 0x3F) << 10);
      p += 3;
    } else {
      break;  // not a byte of the form
    }
    out[n++] = static_cast<char16_t>(c);
  }
  out[n] = 0;
  return n;
}

// ---------------------------------------------------------------------------
// Platform state

namespace {

// In force until SetAnsiCodePage accepts another one.
constexpr uint32_t kDefaultAnsiCodePage = 1252;

struct LeadByteTable {
  uint32_t codePage = 0;
  bool multiByte = false;
  bool lead[256] = {};
};

struct LayerState {
  std::once_flag init;
  // Atomic so that GetAnsiCodePage can read it without the lock; it is changed together with
  // ansiLead, under the lock.
  std::atomic<uint32_t> ansiCodePage{kDefaultAnsiCodePage};
  std::mutex lock;  // guards everything below
  LeadByteTable ansiLead;
  LeadByteTable keyboardLead;
  const void* keyboardLayout = nullptr;
  uint32_t keyboardCodePage = 0;  // 0: follow the ANSI code page
  // False until the first query, which records the layout without reporting a change.
  bool keyboardQueried = false;
  const void* lastReportedLayout = nullptr;
  // The first byte of a two-byte character typed at the keyboard, waiting for the second; -1 when
  // none is waiting.
  int pendingLeadByte = -1;
  TextLayerDebugLog debugLog = nullptr;
  IWindowTextHost* windowHost = nullptr;
  bool (*extentEx)(TextExtentQuery&) = nullptr;
  bool (*extent)(TextExtentQuery&) = nullptr;
};

LayerState& State() {
  // Never deleted, so the state can still be used while static objects are being destroyed at
  // exit.
  static auto* state = new LayerState();
  return *state;
}

void FillLeadTable(LeadByteTable& t, uint32_t codePage) {
  t.codePage = codePage;
  IcuGetLeadBytes(codePage, t.lead);
  t.multiByte = std::any_of(std::begin(t.lead), std::end(t.lead), [](bool b) { return b; });
}

void EnsureInit() { InitTextLayer(); }

// Copies a UTF-16 text into out (size units with terminator), cut before a
// character that does not fit; returns the units without terminator.
int32_t CopyCut(char16_t* out, int32_t size, const char16_t* text, size_t length) {
  if (!out || size <= 0) return 0;
  // One unit stays free for the terminator, and the cut falls before a surrogate pair rather than
  // inside it.
  const size_t n = CodePointCutLength(std::u16string_view(text, length), static_cast<size_t>(size - 1));
  std::memmove(out, text, n * sizeof(char16_t));
  out[n] = 0;
  return static_cast<int32_t>(n);
}

}  // namespace

int InitTextLayer() {
  LayerState& s = State();
  // Runs once, however many threads arrive. It takes the state's lock, so calling InitTextLayer or
  // EnsureInit with that lock held could block for ever.
  std::call_once(s.init, [&s] {
    std::lock_guard<std::mutex> lock(s.lock);
    FillLeadTable(s.ansiLead, s.ansiCodePage.load());
  });
  return 1;
}

int IsNtPlatform() {
  EnsureInit();
  return 1;
}

int GetWindowsVersionClass() { return 4; }

uint32_t GetAnsiCodePage() { return State().ansiCodePage.load(std::memory_order_relaxed); }

bool SetAnsiCodePage(uint32_t codePage) {
  EnsureInit();
  // 1200 and 1201 are the UTF-16 code pages, which cannot serve as an 8-bit code page. A refusal
  // leaves the current code page and its table unchanged.
  if (codePage == 1200 || codePage == 1201 || !IcuHasCodePage(codePage)) return false;
  LayerState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  FillLeadTable(s.ansiLead, codePage);
  s.ansiCodePage.store(codePage);
  // A waiting lead byte may belong to the code page just replaced, and must not be joined to a
  // byte of the new one.
  s.pendingLeadByte = -1;
  return true;
}

// The Unicode encodings 65001, 65000, 1200 and 1201 are excluded although their characters can
// take several bytes.
bool IsMultiByteCodePage(uint32_t codePage) { return IcuMaxCharSize(codePage) > 1 && codePage != 65001 && codePage != 65000 && codePage != 1200 && codePage != 1201; }

bool IsAnsiLeadByte(uint8_t b) {
  EnsureInit();
  LayerState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  return s.ansiLead.lead[b];
}

void SetTextLayerDebugLog(TextLayerDebugLog sink) {
  LayerState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  s.debugLog = sink;
}

void SetKeyboardLayout(const void* layoutHandle, uint32_t codePage) {
  LayerState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  s.keyboardLayout = layoutHandle;
  s.keyboardCodePage = codePage;
  s.pendingLeadByte = -1;
}

// Returns the keyboard's own code page, or the ANSI one while that is 0. It also notices when the
// layout differs from the one last seen, and reports each such change once.
uint32_t GetKeyboardCodePage() {
  EnsureInit();
  LayerState& s = State();
  TextLayerDebugLog sink = nullptr;
  char line[128];
  uint32_t codePage;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    codePage = s.keyboardCodePage ? s.keyboardCodePage : s.ansiCodePage.load();
    if (!s.keyboardQueried) {
      s.keyboardQueried = true;
      s.lastReportedLayout = s.keyboardLayout;
    } else if (s.keyboardLayout != s.lastReportedLayout) {
      s.lastReportedLayout = s.keyboardLayout;
      std::snprintf(line, sizeof line, "Keyboard Input Language Changed: Code Page %u (HKL=%p)\n", codePage,
                    s.keyboardLayout);
      sink = s.debugLog;
    }
  }
  // Called after the lock is released, so the sink may itself call functions of this layer; the
  // text was formatted into a local buffer for that purpose.
  if (sink) sink(line);
  return codePage;
}

// Turns a typed byte into one UTF-16 unit. A lead byte returns 0 and is kept until the next call
// supplies its second byte: in code page 932, 0x82 gives 0 and the following 0xA0 gives U+3042.
char16_t TranslateKeyboardChar(uint32_t ch) {
  if (ch > 0xFF) return static_cast<char16_t>(ch);  // already a UTF-16 unit
  // This takes the lock itself, so it has to come before the block below.
  uint32_t codePage = GetKeyboardCodePage();
  LayerState& s = State();
  char bytes[2];
  int n = 0;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    // The table is rebuilt only when the code page has changed since the last key.
    if (s.keyboardLead.codePage != codePage) FillLeadTable(s.keyboardLead, codePage);
    // Whatever byte follows a waiting lead byte is taken as its partner, even if it could be a
    // lead byte itself.
    if (s.pendingLeadByte >= 0) {
      bytes[n++] = static_cast<char>(s.pendingLeadByte);
      s.pendingLeadByte = -1;
    } else if (s.keyboardLead.lead[ch]) {
      s.pendingLeadByte = static_cast<int>(ch);
      return 0;
    }
  }
  bytes[n++] = static_cast<char>(ch);
  std::u16string out;
  // A byte or pair that cannot be decoded gives the value of the last byte, and the lead byte is
  // gone.
  if (!IcuDecode(codePage, bytes, n, out) || out.empty()) return static_cast<char16_t>(ch);
  return out[0];
}

// ---------------------------------------------------------------------------
// Window text

IWindowTextHost* SetWindowTextHost(IWindowTextHost* host) {
  LayerState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  // The earlier host is returned so that a caller can put it back. Only the pointer is stored;
  // nothing here deletes a host.
  IWindowTextHost* old = s.windowHost;
  s.windowHost = host;
  return old;
}

namespace {

// Hands out the pointer and releases the lock, so calls on the host run unlocked. The host must
// therefore outlive calls already under way.
IWindowTextHost* Host() {
  LayerState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  return s.windowHost;
}

std::u16string AnsiToU16(const char* text, int32_t length) {
  std::u16string out;
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  // If the code page cannot decode the text, each byte becomes the unit of the same value.
  if (!IcuDecode(GetAnsiCodePage(), text, length, out))
    for (int32_t i = 0; i < length; ++i) out.push_back(static_cast<uint8_t>(text[i]));
  return out;
}

void TrimBlanks(std::u16string& t) {
  size_t b = 0, e = t.size();
  while (b < e && (t[b] == u' ' || t[b] == u'\t')) ++b;
  while (e > b && (t[e - 1] == u' ' || t[e - 1] == u'\t')) --e;
  t = t.substr(b, e - b);
}

// The 8-bit text of a foreign window, decoded.
std::u16string ForeignWindowText(IWindowTextHost* host, HWND window, int32_t size) {
  // Two bytes per unit leave room for the double-byte code pages.
  std::string bytes(static_cast<size_t>(size) * 2 + 1, '\0');
  int32_t n = host->GetWindowTextA(window, bytes.data(), static_cast<int32_t>(bytes.size()));
  // The host's answer becomes a string length below, so it is held to the room that was given.
  n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(bytes.size()) - 1);
  bytes.resize(static_cast<size_t>(n));
  if (IsMarkedCompact(bytes.c_str())) {
    // Each byte gives at most one unit, and the decoder adds a terminator.
    std::u16string out(bytes.size() + 1, u'\0');
    out.resize(static_cast<size_t>(DecodeMarkedCompact(out.data(), bytes.c_str())));
    return out;
  }
  return AnsiToU16(bytes.c_str(), static_cast<int32_t>(bytes.size()));
}

// Asks the window for its UTF-16 text first and falls back to the 8-bit text when the answer is
// not positive. Either way the text goes through a string of its own, is trimmed there and is
// copied back cut to size.
int32_t ReadWindowText(uint32_t message, HWND window, char16_t* out, int32_t size, bool trim) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  IWindowTextHost* host = Host();
  if (!host) return 0;
  intptr_t answer = host->SendTextMessage(window, message, static_cast<uintptr_t>(size), out);
  std::u16string text;
  if (answer > 0) {
    // A control that claims more than the buffer holds is held to it.
    int32_t length = static_cast<int32_t>(std::min<intptr_t>(answer - 1, size - 1));
    out[length] = 0;
    text.assign(out, static_cast<size_t>(WideLength(out)));
  } else {
    text = ForeignWindowText(host, window, size);
  }
  if (trim) TrimBlanks(text);
  return CopyCut(out, size, text.data(), text.size());
}

}  // namespace

std::u16string GetWholeWindowText(HWND window, bool trim) {
  // The 8-bit length is only a first guess: the room grows until the text
  // fits, up to a bound no control's text reaches.
  constexpr int32_t kMaxUnits = 1 << 28;
  // Two extra units leave room for the terminator and one free unit, which shows that the text
  // fitted: a guess of 200 gives size 202, and 200 units read are below 201.
  int32_t size = std::clamp<int32_t>(GetWindowTextLengthA(window), 0, kMaxUnits) + 2;
  size = std::max<int32_t>(size, 128);
  std::u16string text;
  for (;;) {
    text.assign(static_cast<size_t>(size), u'\0');
    // Read untrimmed, because blanks taken off a full buffer would make a cut text look as if it
    // had fitted.
    const int32_t n = GetWindowTextWide(window, text.data(), size, false);
    if (n < size - 1 || size >= kMaxUnits) {
      text.resize(static_cast<size_t>(std::max(n, 0)));
      if (trim) TrimBlanks(text);
      return text;
    }
    // Reached only below 2^28, so doubling cannot overflow 32 bits.
    size *= 2;
  }
}

int32_t GetWindowTextWide(HWND window, char16_t* out, int32_t size, bool trim) {
  return ReadWindowText(WM_ZQ_GETTEXTW, window, out, size, trim);
}

int32_t GetWindowTextAlt(HWND window, char16_t* out, int32_t size, bool trim) {
  return ReadWindowText(WM_ZQ_GETTEXTALTW, window, out, size, trim);
}

int32_t GetWindowTextUtf8(HWND window, char* out, int32_t size) {
  if (!out || size <= 0) return 0;
  std::u16string text = GetWholeWindowText(window);
  // Cut at a whole character if the UTF-8 form needs more than size - 1 bytes.
  return WideToUtf8N(out, text.c_str(), size);
}

int32_t GetWindowTextLengthA(HWND window) {
  IWindowTextHost* host = Host();
  return host ? host->GetWindowTextLengthA(window) : 0;
}

// Compares unit by unit, without any collation or folding. A size of zero or less compares the
// whole texts, and a null text counts as empty.
bool WindowTextDiffers(HWND window, const char16_t* text, int32_t size) {
  std::u16string current = GetWholeWindowText(window);
  std::u16string wanted(text ? text : u"", static_cast<size_t>(WideLength(text)));
  if (size > 0) {
    // Only the first size - 1 units take part, as a buffer of that size holds.
    size_t limit = static_cast<size_t>(size - 1);
    if (current.size() > limit) current.resize(limit);
    if (wanted.size() > limit) wanted.resize(limit);
  }
  return current != wanted;
}

bool SetWindowTextWide(HWND window, const char16_t* text) {
  IWindowTextHost* host = Host();
  if (!host) return false;
  if (!text) text = u"";
  intptr_t answer = host->SendTextMessage(window, WM_ZQ_SETTEXTW, 0, const_cast<char16_t*>(text));
  // A positive answer means that the window took the UTF-16 text. Otherwise it gets the marked
  // compact form, which ForeignWindowText decodes when the text is read back.
  if (answer > 0) return true;
  // The first call only measures; the second one writes into that room, including the terminator.
  std::string marked(static_cast<size_t>(EncodeMarkedCompact(nullptr, text)) + 1, '\0');
  EncodeMarkedCompact(marked.data(), text);
  return host->SetWindowTextA(window, marked.c_str());
}

bool SetWindowTextUtf8AnsiFallback(HWND window, const char* utf8) {
  IWindowTextHost* host = Host();
  if (!host) return false;
  if (!utf8) utf8 = "";
  std::u16string wide = Utf8ToU16(utf8);
  intptr_t answer = host->SendTextMessage(window, WM_ZQ_SETTEXTW, 0, wide.data());
  if (answer > 0) return true;
  std::string ansi;
  // Unlike SetWindowTextWide, the fallback is plain text in the ANSI code page without a marker,
  // or the UTF-8 bytes themselves if the encoding fails.
  if (!IcuEncode(GetAnsiCodePage(), wide.data(), static_cast<int32_t>(wide.size()), ansi)) ansi = utf8;
  return host->SetWindowTextA(window, ansi.c_str());
}

bool SetWindowTextUtf8(HWND window, const char* utf8) {
  std::u16string wide = Utf8ToU16(utf8 ? utf8 : "");
  return SetWindowTextWide(window, wide.c_str());
}

int32_t GetWindowTextShort(HWND window, char16_t* out, int32_t size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  IWindowTextHost* host = Host();
  if (!host) return 0;
  char bytes[31] = {};
  // Reads the 8-bit text alone, at most 30 bytes plus the terminator, and sends no UTF-16 message.
  // A marked text is not decoded here.
  int32_t n = std::clamp<int32_t>(host->GetWindowTextA(window, bytes, sizeof bytes), 0, 30);
  std::u16string wide = AnsiToU16(bytes, n);
  return CopyCut(out, size, wide.data(), wide.size());
}

// ---------------------------------------------------------------------------
// Locale operations

int CompareStringW(uint32_t locale, uint32_t flags, const char16_t* a, int32_t aLength, const char16_t* b,
                   int32_t bLength) {
  // Shifts the order -1, 0, 1 to the Windows results 1, 2, 3; the comparison functions below take
  // the 2 off again.
  return IcuCompare(locale, flags, a, aLength, b, bLength) + 2;
}

// Makes a sort key, counted in bytes, or a folded text, counted in units. A dstSize of 0 asks for
// the size needed; a destination that is too small gives 0 and, for folded text, nothing is
// written.
int32_t LCMapStringW(uint32_t locale, uint32_t flags, const char16_t* src, int32_t srcLength, void* dst,
                     int32_t dstSize) {
  if (dstSize < 0 || (dstSize > 0 && !dst)) return 0;
  if (!src) src = u"", srcLength = 0;
  int32_t length = srcLength < 0 ? WideLength(src) : srcLength;
  if (flags & LCMAP_SORTKEY) {
    int32_t n = IcuSortKey(locale, flags, src, length, static_cast<uint8_t*>(dst), dstSize);
    if (n <= 0 || (dstSize > 0 && n > dstSize)) return 0;
    return n;
  }
  uint32_t fold = flags & (NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | NORM_IGNOREWIDTH);
  if (flags & LCMAP_LOWERCASE) fold |= ICU_FOLD_LOWER;
  else if (flags & LCMAP_UPPERCASE) fold |= ICU_FOLD_UPPER;
  std::u16string out;
  IcuFoldText(src, length, fold, out);
  // With a length of -1, a two-unit text that keeps its length gives 3.
  if (srcLength < 0) out.push_back(u'\0');  // the terminator is counted as in the source
  int32_t n = static_cast<int32_t>(out.size());
  if (dstSize == 0) return n;
  if (n > dstSize) return 0;
  std::memmove(dst, out.data(), out.size() * sizeof(char16_t));
  return n;
}

bool GetStringTypeW(uint32_t infoType, const char16_t* src, int32_t length, uint16_t* types) {
  if (!src || !types) return false;
  if (length < 0) length = WideLength(src);
  for (int32_t i = 0; i < length;) {
    int advance = 1;
    // ReadCodePoint may look at the following unit, so the last one is taken alone and stays
    // within length.
    uint32_t cp = (i + 1 < length) ? ReadCodePoint(src + i, &advance) : src[i];
    uint16_t t = infoType == CT_CTYPE1   ? IcuCharType1(cp)
                 : infoType == CT_CTYPE2 ? IcuCharType2(cp)
                 : infoType == CT_CTYPE3 ? IcuCharType3(cp)
                                         : 0;
    if (infoType != CT_CTYPE1 && infoType != CT_CTYPE2 && infoType != CT_CTYPE3) return false;
    // Both units of a surrogate pair get the type of their code point, which keeps the result
    // aligned with the source units.
    for (int k = 0; k < advance; ++k) types[i + k] = t;
    i += advance;
  }
  return true;
}

int32_t GetLocaleInfoW(uint32_t locale, uint32_t type, char16_t* out, int32_t size) {
  std::u16string text;
  if (!IcuLocaleInfo(IcuLocaleName(locale), type, text)) return 0;
  // The size includes the terminator, both when it is asked for with size 0 and when the text is
  // copied. A buffer that is too small gets nothing.
  int32_t n = static_cast<int32_t>(text.size()) + 1;
  if (size == 0) return n;
  if (!out || size < n) return 0;
  std::memcpy(out, text.c_str(), static_cast<size_t>(n) * sizeof(char16_t));
  return n;
}

int CompareTextW(const char16_t* a, const char16_t* b) {
  bool aEmpty = !a || !*a, bEmpty = !b || !*b;
  // Empty and null texts are equal to each other and sort after all others: "" against "x" gives
  // 1.
  if (aEmpty || bEmpty) return aEmpty == bEmpty ? 0 : aEmpty ? 1 : -1;
  return CompareStringW(LOCALE_USER_DEFAULT, SORT_STRINGSORT, a, -1, b, -1) - 2;
}

int CompareTextNoCaseW(const char16_t* a, const char16_t* b) {
  return CompareStringW(LOCALE_USER_DEFAULT, SORT_STRINGSORT | NORM_IGNORECASE | NORM_IGNORENONSPACE, a, -1, b, -1) - 2;
}

namespace {

inline bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Compares two digit runs as numbers of any length.
int CompareDigitRuns(const char16_t* a, int32_t aLen, const char16_t* b, int32_t bLen) {
  while (aLen > 1 && *a == u'0') ++a, --aLen;
  while (bLen > 1 && *b == u'0') ++b, --bLen;
  // Without leading zeros the longer run is the larger number, so nothing is converted and nothing
  // can overflow: 10 beats 9 by length, and 007 equals 7.
  if (aLen != bLen) return aLen < bLen ? -1 : 1;
  for (int32_t i = 0; i < aLen; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

}  // namespace

// Walks both texts in step. Where both have a digit at the same place, the text before it is
// compared by collation and then the two runs by value: "file10" against "file9" finds "file"
// equal and then 10 above 9. Texts that differ only in leading zeros of such runs come out equal.
int CompareTextNumericW(const char16_t* a, const char16_t* b) {
  bool aEmpty = !a || !*a, bEmpty = !b || !*b;
  if (aEmpty || bEmpty) return aEmpty == bEmpty ? 0 : aEmpty ? 1 : -1;
  const char16_t* sa = a;  // start of the text not yet compared
  const char16_t* sb = b;
  const char16_t* pa = a;
  const char16_t* pb = b;
  while (*pa && *pb) {
    if (IsAsciiDigit(*pa) && IsAsciiDigit(*pb)) {
      int r = CompareStringW(LOCALE_USER_DEFAULT, SORT_STRINGSORT, sa, static_cast<int32_t>(pa - sa), sb,
                             static_cast<int32_t>(pb - sb)) - 2;
      if (r != 0) return r;
      const char16_t* ea = pa;
      const char16_t* eb = pb;
      while (IsAsciiDigit(*ea)) ++ea;
      while (IsAsciiDigit(*eb)) ++eb;
      r = CompareDigitRuns(pa, static_cast<int32_t>(ea - pa), pb, static_cast<int32_t>(eb - pb));
      if (r != 0) return r;
      // Both texts resume behind their own runs, which may differ in length, so the two positions
      // can drift apart here.
      sa = pa = ea;
      sb = pb = eb;
      continue;
    }
    ++pa;
    ++pb;
  }
  // Compares what is left after the last pair of runs, or the whole texts if no digits lined up.
  return CompareStringW(LOCALE_USER_DEFAULT, SORT_STRINGSORT, sa, -1, sb, -1) - 2;
}

int32_t MakeSortKeyFlagsW(uint8_t* out, int32_t size, const char16_t* text, int32_t length, uint32_t flags) {
  // With size 0 no buffer is passed on, and the result is the room the key needs.
  if (size < 0) size = 0;
  int32_t n = LCMapStringW(LOCALE_USER_DEFAULT, flags | LCMAP_SORTKEY, text, length, size ? out : nullptr, size);
  if (n > 0) return n;
  // A failure, including a buffer that is too small, gives a key of a single zero byte, so the
  // caller still has a terminated key.
  if (size > 0 && out) out[0] = 0;
  return 1;
}

int32_t MakeSortKeyW(uint8_t* out, int32_t size, const char16_t* text) {
  return MakeSortKeyFlagsW(out, size, text, -1, LCMAP_SORTKEY | SORT_STRINGSORT);
}

int32_t MakeSortKeyLooseW(uint8_t* out, int32_t size, const char16_t* text) {
  return MakeSortKeyFlagsW(out, size, text, -1,
                           LCMAP_SORTKEY | SORT_STRINGSORT | NORM_IGNORECASE | NORM_IGNORENONSPACE |
                               NORM_IGNORESYMBOLS | NORM_IGNOREWIDTH);
}

namespace {

// Reads and writes the same number of units per character, so the output never overtakes the input
// and out may be text itself.
int32_t MapCase(char16_t* out, int32_t size, const char16_t* text, bool upper) {
  if (!out || size <= 0) return 0;
  if (!text) text = u"";
  int32_t n = 0;
  for (const char16_t* p = text; *p;) {
    int advance;
    uint32_t cp = ReadCodePoint(p, &advance);
    // Copied as it is, since CodePointToUtf16 would turn an unpaired surrogate into U+FFFD.
    if (advance == 1 && (IsHighSurrogate(*p) || IsLowSurrogate(*p))) {
      if (n + 1 > size - 1) break;
      out[n++] = *p++;
      continue;
    }
    uint32_t mapped = upper ? IcuToUpper(cp) : IcuToLower(cp);
    // Simple mappings keep a character in its plane, so in place stays safe.
    if ((mapped >= 0x10000) != (cp >= 0x10000)) mapped = cp;
    // Checked before anything is written, so a pair that does not fit ends the text as a whole.
    if (n + advance > size - 1) break;
    p += advance;
    n += CodePointToUtf16(mapped, out + n);
  }
  out[n] = 0;
  return n;
}

int32_t FoldInto(char16_t* out, int32_t size, const char16_t* text, int32_t length, uint32_t fold) {
  if (!out || size <= 0) return 0;
  // Folding can change the length, so it goes to a separate string first and is cut only
  // afterwards; this also lets out and text be the same buffer.
  std::u16string folded;
  IcuFoldText(text ? text : u"", text ? length : 0, fold, folded);
  return CopyCut(out, size, folded.data(), folded.size());
}

std::u16string Folded(std::u16string_view text, uint32_t fold) {
  std::u16string out;
  IcuFoldText(text.data(), static_cast<int32_t>(text.size()), fold, out);
  return out;
}

}  // namespace

int32_t LowerCaseW(char16_t* out, int32_t size, const char16_t* text) { return MapCase(out, size, text, false); }

void LowerCaseW(char16_t* text) {
  // The size is the text's own length plus its terminator, so nothing is cut.
  if (text) MapCase(text, WideLength(text) + 1, text, false);
}

int32_t UpperCaseW(char16_t* out, int32_t size, const char16_t* text) { return MapCase(out, size, text, true); }

int32_t FoldAccentsLowerCaseW(char16_t* out, int32_t size, const char16_t* text) {
  return FoldInto(out, size, text, -1, ICU_FOLD_MARKS | ICU_FOLD_LOWER);
}

int32_t FoldAccentsSymbolsLowerCaseW(char16_t* out, int32_t size, const char16_t* text) {
  return FoldInto(out, size, text, -1, ICU_FOLD_MARKS | ICU_FOLD_SYMBOLS | ICU_FOLD_LOWER);
}

int32_t FoldAccentsSymbolsLowerCaseCutW(char16_t* out, int32_t size, const char16_t* text) {
  if (size <= 0) return 0;
  // The source is cut here before folding, while FoldAccentsSymbolsLowerCaseW cuts the folded
  // result. With size 4 only the first 3 units take part, even if folding then drops some of them.
  int32_t length = text ? std::min(WideLength(text), size - 1) : 0;
  // A high surrogate left at the cut is dropped, so that half a pair is not folded.
  if (length > 0 && length < WideLength(text) && IsHighSurrogate(text[length - 1])) --length;
  return FoldInto(out, size, text, length, ICU_FOLD_MARKS | ICU_FOLD_SYMBOLS | ICU_FOLD_LOWER);
}

int32_t RemoveAccentsEnglishW(char16_t* out, int32_t size, const char16_t* text) {
  return FoldInto(out, size, text, -1, ICU_FOLD_MARKS);
}

int32_t RemoveSymbolsW(char16_t* out, int32_t size, const char16_t* text) {
  return FoldInto(out, size, text, -1, ICU_FOLD_SYMBOLS);
}

std::u16string RemoveAccents(std::u16string_view text) { return Folded(text, ICU_FOLD_MARKS); }
std::u16string RemoveAccentsLower(std::u16string_view text) { return Folded(text, ICU_FOLD_MARKS | ICU_FOLD_LOWER); }
std::u16string RemoveAccentsUpper(std::u16string_view text) { return Folded(text, ICU_FOLD_MARKS | ICU_FOLD_UPPER); }
std::u16string RemoveSymbols(std::u16string_view text) { return Folded(text, ICU_FOLD_SYMBOLS); }
std::u16string LowerCase(std::u16string_view text) { return Folded(text, ICU_FOLD_LOWER); }

namespace {

Bstr FoldedBstr(const char16_t* text, int32_t length, uint32_t fold) {
  // Null and empty texts give an empty Bstr without calling the folder; a negative length means
  // zero-terminated.
  if (!text || length == 0 || (length < 0 && !*text)) return Bstr();
  std::u16string out;
  IcuFoldText(text, length, fold, out);
  return Bstr::FromView(out);
}

}  // namespace

Bstr RemoveAccentsBstr(const char16_t* text, int32_t length) { return FoldedBstr(text, length, ICU_FOLD_MARKS); }
Bstr RemoveAccentsLowerBstr(const char16_t* text, int32_t length) {
  return FoldedBstr(text, length, ICU_FOLD_MARKS | ICU_FOLD_LOWER);
}
Bstr RemoveAccentsUpperBstr(const char16_t* text, int32_t length) {
  return FoldedBstr(text, length, ICU_FOLD_MARKS | ICU_FOLD_UPPER);
}
Bstr RemoveSymbolsBstr(const char16_t* text, int32_t length) { return FoldedBstr(text, length, ICU_FOLD_SYMBOLS); }

char16_t ToUpperBaseCharW(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  // The rest of ASCII needs no folding, and half of a surrogate pair has no meaning alone, so both
  // are returned unchanged.
  if (c <= 127 || IsHighSurrogate(c) || IsLowSurrogate(c)) return c;
  std::u16string folded;
  IcuFoldText(&c, 1, ICU_FOLD_MARKS | ICU_FOLD_UPPER, folded);
  // A lone mark folds to nothing, and a few characters decompose into more
  // than one base: those keep their own upper case.
  if (folded.size() != 1) {
    uint32_t upper = IcuToUpper(c);
    // An upper case that needs more than one unit cannot be returned, so the character stays as it
    // is.
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
  }
  return folded[0];
}

uint32_t NextUpperCodePoint(const char16_t*& cursor) {
  // The cursor stays on the terminator, so further calls keep returning 0.
  if (!cursor || !*cursor) return 0;
  int advance;
  uint32_t cp = ReadCodePoint(cursor, &advance);
  cursor += advance;
  return IcuToUpper(cp);
}

bool ContainsRightToLeftText(const char16_t* text, int32_t length) {
  if (!text) return false;
  int32_t n = length < 0 ? WideLength(text) : length;
  // Only the first 10000 units are examined, which bounds the work on long texts.
  if (n > 10000) n = 10000;
  int32_t i = 0;
  while (i < n && text[i] < 0x05BE) ++i;  // Latin, Greek, Cyrillic... never decide
  if (i == n) return false;
  // The first strong character from here decides; neutral and weak ones
  // (punctuation, digits, marks, quotes) are passed over.
  bool byWindow = false;
  char16_t first = text[i];
  // U+200F is the right-to-left mark and decides at once.
  if (first == 0x200F) return true;
  if (first < 0x07A6 || (first >= 0xFB1D && first <= 0xFEFC)) {
    // The traditional window: this character and up to 20 after it.
    int32_t end = std::min(n, i + 21);
    for (int32_t k = i; k < end && !byWindow;) {
      int advance = 1;
      uint32_t cp = (k + 1 < n) ? ReadCodePoint(text + k, &advance) : text[k];
      // Within the window one right-to-left character is enough, even if left-to-right letters
      // stand before it.
      byWindow = IcuCharType2(cp) == C2_RIGHTTOLEFT;
      k += advance;
    }
  }
  if (byWindow) return true;
  for (int32_t k = i; k < n;) {
    int advance = 1;
    uint32_t cp = (k + 1 < n) ? ReadCodePoint(text + k, &advance) : text[k];
    int strength = IcuBidiStrength(cp);
    // The first character with a direction settles it: an opening quote U+201C is passed over, and
    // a Hebrew letter after it gives true, a Latin one false.
    if (strength != 0) return strength == 2;
    k += advance;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The wide entry-point table

class FindFileHandle {
 public:
  // Owned by the handle until FindCloseW closes it.
  PosixFind* find = nullptr;
};

namespace {

// A program path as a native path: UTF-8, either separator accepted.
std::string NativePath(const char16_t* path) {
  std::string out = U16ToUtf8(path ? std::u16string_view(path) : std::u16string_view());
  // Bytes of multi-byte UTF-8 characters are 0x80 or above, so this changes real backslashes only:
  // docs\a.txt becomes docs/a.txt.
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

void FillFindData(const PosixFindEntry& e, WIN32_FIND_DATAW* data) {
  *data = WIN32_FIND_DATAW();
  data->dwFileAttributes = e.attributes;
  // The creation time is filled from the entry's change time.
  data->ftCreationTime = FileTimeFromUnixNs(e.changeTimeNs);
  data->ftLastAccessTime = FileTimeFromUnixNs(e.accessTimeNs);
  data->ftLastWriteTime = FileTimeFromUnixNs(e.writeTimeNs);
  // The 64-bit size is split in two: 5 GiB gives 1 here and 0x40000000 in the low part.
  data->nFileSizeHigh = static_cast<uint32_t>(e.size >> 32);
  data->nFileSizeLow = static_cast<uint32_t>(e.size);
  // A name longer than 259 units is cut at a whole character.
  Utf8DecodeN(data->cFileName, e.name.c_str(), 260);
}

uint32_t SlotGetFileAttributes(const char16_t* path) { return PosixGetFileAttributes(NativePath(path).c_str()); }

bool SlotSetFileAttributes(const char16_t* path, uint32_t attributes) {
  return PosixSetFileAttributes(NativePath(path).c_str(), attributes);
}

int SlotCreateFile(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition, uint32_t flags) {
  // The share mode is accepted for the table's signature but not passed on.
  return PosixCreateFile(NativePath(path).c_str(), access, disposition, flags);
}

bool SlotMoveFile(const char16_t* from, const char16_t* to, uint32_t flags) {
  return PosixMoveFile(NativePath(from).c_str(), NativePath(to).c_str(), flags);
}

bool SlotDeleteFile(const char16_t* path) { return PosixDeleteFile(NativePath(path).c_str()); }

bool SlotCreateDirectory(const char16_t* path) { return PosixCreateDirectory(NativePath(path).c_str()); }

FindFileHandle* SlotFindFirstFile(const char16_t* pattern, WIN32_FIND_DATAW* data) {
  if (!data) {
    errno = EINVAL;
    return nullptr;
  }
  std::string native = NativePath(pattern);
  size_t slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  PosixFindEntry entry;
  PosixFind* find = PosixFindFirst(folder.c_str(), name.c_str(), entry);
  if (!find) return nullptr;
  FillFindData(entry, data);
  // The caller owns the handle and gives it back to FindCloseW.
  auto* handle = new FindFileHandle();
  handle->find = find;
  return handle;
}

bool SlotFindNextFile(FindFileHandle* handle, WIN32_FIND_DATAW* data) {
  if (!handle || !data) {
    errno = EBADF;
    return false;
  }
  PosixFindEntry entry;
  if (!PosixFindNext(handle->find, entry)) return false;
  FillFindData(entry, data);
  return true;
}

bool SlotTextExtentEx(TextExtentQuery& query) {
  LayerState& s = State();
  bool (*f)(TextExtentQuery&);
  {
    std::lock_guard<std::mutex> lock(s.lock);
    // The pointer is copied under the lock and called after it, so the installed function may use
    // this layer. Without one the answer is false and the query is untouched.
    f = s.extentEx;
  }
  return f ? f(query) : false;
}

bool SlotTextExtent(TextExtentQuery& query) {
  LayerState& s = State();
  bool (*f)(TextExtentQuery&);
  {
    std::lock_guard<std::mutex> lock(s.lock);
    f = s.extent;
  }
  return f ? f(query) : false;
}

// Filled by position, so the order must follow the members of WideEntryPoints; exchanging two
// functions with the same signature, such as SlotDeleteFile and SlotCreateDirectory, would still
// compile.
const WideEntryPoints kNativeTable = {
    SlotTextExtentEx,   CompareStringW,         LCMapStringW,     GetStringTypeW,
    SlotGetFileAttributes, SlotSetFileAttributes, SlotCreateFile, SlotMoveFile,
    SlotDeleteFile,     SlotCreateDirectory,    SlotFindFirstFile, SlotFindNextFile,
    GetLocaleInfoW,     SlotTextExtent,
};

}  // namespace

const WideEntryPoints& WideApi() {
  EnsureInit();
  return kNativeTable;
}

void SetTextExtentFunctions(bool (*extentEx)(TextExtentQuery&), bool (*extent)(TextExtentQuery&)) {
  LayerState& s = State();
  // One lock covers both pointers, so they change together.
  std::lock_guard<std::mutex> lock(s.lock);
  s.extentEx = extentEx;
  s.extent = extent;
}

void FindCloseW(FindFileHandle* handle) {
  if (!handle) return;
  // Ends the search before the wrapper is deleted; the handle must not be used afterwards.
  PosixFindClose(handle->find);
  delete handle;
}

IWindowTextHost* GetWindowTextHost() { return Host(); }

size_t CodePointCutLength(std::u16string_view text, size_t max) {
  if (text.size() <= max) return text.size();
  size_t n = max;
  // The text is longer than max here, so text[n] exists. For 'a' and a surrogate pair with max 2,
  // the cut would split the pair and moves back to 1.
  if (n > 0 && IsHighSurrogate(text[n - 1]) && IsLowSurrogate(text[n])) --n;
  return n;
}

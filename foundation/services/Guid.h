#pragma once
// Object identity: the GUID text that documents carry as an object's zqID,
// new identities from the system's random source, and the fixed identities
// of the built-in object kinds.
//
// GUID text is exactly 32 upper-case hexadecimal digits of the 16 bytes in
// memory order, without braces or dashes. Memory order is the Windows
// layout: Data1, Data2 and Data3 little-endian, then the 8 bytes of Data4 as
// they stand. The text of dd872c02-4b8b-11d9-8354-00c0a836451b is therefore
// "022C87DD8B4BD911835400C0A836451B". The bytes are laid out explicitly, so
// the text does not depend on the host's byte order.

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

// Digits of a GUID text, and the room a caller's buffer needs with its
// terminator.
inline constexpr int32_t kGuidHexLength = 32;
inline constexpr int32_t kGuidHexSize = 33;

// The 16 bytes of a GUID in memory order, and back.
void GuidToBytes(const GUID& guid, uint8_t out[16]);
GUID GuidFromBytes(const uint8_t bytes[16]);

// The GUID text of a GUID and a terminator; returns 32.
int32_t GuidToHex(char out[kGuidHexSize], const GUID& guid);
std::string GuidToHexString(const GUID& guid);

// A new random identity (version 4, RFC 4122 variant) from the kernel's
// random source. There is no weaker fall-back: when no random bytes can be
// had the GUID is zeroed and the error returned (0 on success).
uint32_t NewGuid(GUID& out);

// A new identity written as GUID text with its terminator; returns the
// length, 32, or 0 (and an empty text) when no identity could be made.
int32_t NewGuidHex(char out[kGuidHexSize]);
// The same as a string; empty when no identity could be made.
std::string NewGuidHexString();

// Exactly 32 hexadecimal digits (either case) and nothing more: the GUID
// receives the 16 bytes and 0 is returned. Anything else (null, a short or
// longer text, a character that is not a digit) zeroes the GUID and returns
// 13 (invalid data).
uint32_t ParseGuidHex(GUID& out, const char* text);
// True when the text is a well-formed GUID text.
bool IsGuidHex(const char* text);

// True when all four 32-bit words of 16 bytes are zero. The program also
// asks it of a rectangle of four integers (an empty rectangle), so it takes
// any 16 bytes of any alignment.
bool IsNullGuid(const void* sixteenBytes);
inline bool IsNullGuid(const GUID& guid) { return IsNullGuid(static_cast<const void*>(&guid)); }

// The fixed identity of a built-in object kind: the base identity
// dd872c02-4b8b-11d9-8354-00c0a836451b with its first byte (in memory order)
// chosen by the kind's type code. Built-in tag definitions carry it.
// False (GUID zeroed) for a type code without a fixed identity.
bool FixedGuidForCode(int32_t typeCode, GUID& out);
// Its GUID text, returned by value so that two calls never share storage;
// empty for a type code without a fixed identity.
std::string FixedGuidHexForCode(int32_t typeCode);

#pragma once
// The program's numeric error model. Operations return Windows-style error
// numbers (0 is success); the program's own codes have the form 0x48000xx,
// HTTP statuses are folded in as status | 0x5000000, web-service codes as
// (code + 0x3000) | 0x6000000, and 0x8000000 marks an error already reported
// to the user. Everything that talks to the operating system maps its errno
// through ErrorFromErrno so that callers see one set of numbers.

#include <cstdint>
#include <string>

namespace err {

inline constexpr uint32_t Success = 0;
inline constexpr uint32_t InvalidFunction = 1;
inline constexpr uint32_t FileNotFound = 2;
inline constexpr uint32_t PathNotFound = 3;
inline constexpr uint32_t TooManyOpenFiles = 4;
inline constexpr uint32_t AccessDenied = 5;
inline constexpr uint32_t InvalidHandle = 6;
inline constexpr uint32_t NotEnoughMemory = 8;
inline constexpr uint32_t InvalidData = 13;
inline constexpr uint32_t OutOfMemory = 14;
inline constexpr uint32_t NotSameDevice = 17;
inline constexpr uint32_t NoMoreFiles = 18;
inline constexpr uint32_t WriteProtect = 19;
inline constexpr uint32_t CRCError = 23;
inline constexpr uint32_t ReadFault = 30;
inline constexpr uint32_t GenFailure = 31;
inline constexpr uint32_t SharingViolation = 32;
inline constexpr uint32_t LockViolation = 33;
inline constexpr uint32_t HandleEof = 38;
inline constexpr uint32_t HandleDiskFull = 39;
inline constexpr uint32_t NotSupported = 50;
inline constexpr uint32_t FileExists = 80;
inline constexpr uint32_t InvalidParameter = 87;
inline constexpr uint32_t BrokenPipe = 109;
inline constexpr uint32_t DiskFull = 112;
inline constexpr uint32_t InsufficientBuffer = 122;
inline constexpr uint32_t InvalidName = 123;
inline constexpr uint32_t DirNotEmpty = 145;
inline constexpr uint32_t BadPathName = 161;
inline constexpr uint32_t AlreadyExists = 183;
inline constexpr uint32_t FilenameTooLong = 206;
inline constexpr uint32_t FileTooLarge = 223;
inline constexpr uint32_t MoreData = 234;
inline constexpr uint32_t NoMoreItems = 259;
inline constexpr uint32_t OperationAborted = 995;
inline constexpr uint32_t IoDevice = 1117;
inline constexpr uint32_t NoUnicodeTranslation = 1113;
inline constexpr uint32_t NotFound = 1168;
inline constexpr uint32_t InternalError = 1359;
inline constexpr uint32_t Cancelled = 1223;
inline constexpr uint32_t CantResolveFilename = 1921;
inline constexpr uint32_t Timeout = 1460;
// Internet connections (the WinINet numbers).
inline constexpr uint32_t InternetIncorrectUserName = 12013;
inline constexpr uint32_t InternetIncorrectPassword = 12014;
inline constexpr uint32_t InternetCannotConnect = 12029;

// Flag added to an error that has already been shown to the user.
inline constexpr uint32_t AlreadyReported = 0x8000000;
// An HTTP status folded into the error model.
inline constexpr uint32_t HttpStatusFlag = 0x5000000;
// A web-service error code folded into the error model.
inline constexpr uint32_t WebServiceFlag = 0x6000000;

constexpr uint32_t FromHttpStatus(uint32_t status) { return status | HttpStatusFlag; }
constexpr uint32_t FromWebServiceCode(uint32_t code) { return (code + 0x3000) | WebServiceFlag; }

// Maps a POSIX errno value onto the error model. Unknown values become
// GenFailure so that a failure is never mistaken for success.
uint32_t ErrorFromErrno(int e);

// The current errno, mapped.
uint32_t LastError();

// A short English description of an error of the model, as the operating
// system would give it ("The system cannot find the file specified.").
std::string DescribeError(uint32_t code);

}  // namespace err

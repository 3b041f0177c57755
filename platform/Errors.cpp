/*
 * Two lookup tables hold the error model together: one turns errno values into the program's
 * codes, the other turns those codes into English text. Neither keeps state; the one outside input
 * is errno, which LastError reads for its caller. Control usually passes from a failed system call
 * through the first table, and the resulting number travels up until something needs words for it.
 */
#include "platform/Errors.h"

#include <cerrno>
#include <cstdio>

namespace err {

// Several errno values share one code, so the mapping cannot be reversed: EACCES, EPERM and EISDIR
// all come out as 5. Code that must tell them apart has to look at errno before calling this.
uint32_t ErrorFromErrno(int e) {
  switch (e) {
    case 0: return Success;
    case ENOENT: return FileNotFound;
    // ENOTDIR means a part above the last name is not a folder, hence the path code. ENOENT does
    // not say which part is missing; functions that create files turn it into PathNotFound
    // themselves.
    case ENOTDIR: return PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return AccessDenied;
    case EROFS: return WriteProtect;
    case EMFILE:
    case ENFILE: return TooManyOpenFiles;
    case ENOMEM: return NotEnoughMemory;
    case EEXIST: return AlreadyExists;
    case EINVAL: return InvalidParameter;
    case ENOSPC:
    // An exhausted quota counts as a full disk: either way no more can be written.
    case EDQUOT: return DiskFull;
    case ENAMETOOLONG: return FilenameTooLong;
    case ENOTEMPTY: return DirNotEmpty;
    case EBUSY:
    case ETXTBSY: return SharingViolation;
    case EBADF: return InvalidHandle;
    case EIO: return IoDevice;
    case EXDEV: return NotSameDevice;
    case ELOOP: return CantResolveFilename;
    case EPIPE: return BrokenPipe;
    case ECANCELED: return Cancelled;
    case ETIMEDOUT: return Timeout;
    // On Linux ENOTSUP has the same value, so a separate case for it would not compile.
    case EOPNOTSUPP: return NotSupported;
    case EFBIG: return DiskFull;
    default: return GenFailure;
  }
}

// Call it straight after the failing call, since any later library call may overwrite errno.
uint32_t LastError() { return ErrorFromErrno(errno); }

std::string DescribeError(uint32_t code) {
  // Only the reported mark is removed, so 0x8000005 reads as "Access is denied." The HTTP and
  // web-service flags do not use that bit and stay in the number.
  switch (code & ~AlreadyReported) {
    case Success: return "The operation completed successfully.";
    case InvalidFunction: return "Incorrect function.";
    case FileNotFound: return "The system cannot find the file specified.";
    case PathNotFound: return "The system cannot find the path specified.";
    case TooManyOpenFiles: return "The system cannot open the file.";
    case AccessDenied: return "Access is denied.";
    case InvalidHandle: return "The handle is invalid.";
    case NotEnoughMemory: return "Not enough storage is available to process this command.";
    case InvalidData: return "The data is invalid.";
    case OutOfMemory: return "Not enough storage is available to complete this operation.";
    case NotSameDevice: return "The system cannot move the file to a different disk drive.";
    case NoMoreFiles: return "There are no more files.";
    case WriteProtect: return "The media is write protected.";
    case CRCError: return "Data error (cyclic redundancy check).";
    case ReadFault: return "The system cannot read from the specified device.";
    case GenFailure: return "A device attached to the system is not functioning.";
    case SharingViolation: return "The process cannot access the file because it is being used by another process.";
    case LockViolation: return "The process cannot access the file because another process has locked a portion of the file.";
    case HandleEof: return "Reached the end of the file.";
    case HandleDiskFull:
    case DiskFull: return "There is not enough space on the disk.";
    case NotSupported: return "The request is not supported.";
    case FileExists: return "The file exists.";
    case InvalidParameter: return "The parameter is incorrect.";
    case BrokenPipe: return "The pipe has been ended.";
    case InsufficientBuffer: return "The data area passed to a system call is too small.";
    case InvalidName: return "The filename, directory name, or volume label syntax is incorrect.";
    case DirNotEmpty: return "The directory is not empty.";
    case BadPathName: return "The specified path is invalid.";
    case AlreadyExists: return "Cannot create a file when that file already exists.";
    case FilenameTooLong: return "The filename or extension is too long.";
    case FileTooLarge: return "The file size exceeds the limit allowed and cannot be saved.";
    case MoreData: return "More data is available.";
    case NoMoreItems: return "No more data is available.";
    case OperationAborted: return "The I/O operation has been aborted because of either a thread exit or an application request.";
    case IoDevice: return "The request could not be performed because of an I/O device error.";
    case NoUnicodeTranslation: return "No mapping for the Unicode character exists in the target multi-byte code page.";
    case NotFound: return "Element not found.";
    case InternalError: return "An internal error occurred.";
    case Cancelled: return "The operation was canceled by the user.";
    case Timeout: return "This operation returned because the timeout period expired.";
    case CantResolveFilename: return "The name of the file cannot be resolved by the system.";
    default: break;
  }
  // The longest result, "Error 4294967295 (0xFFFFFFFF).", takes 31 bytes with its terminator.
  // Folded codes end up here: HTTP 404 gives "Error 83886484 (0x5000194)."
  char text[48];
  std::snprintf(text, sizeof text, "Error %u (0x%X).", code, code);
  return text;
}

}  // namespace err

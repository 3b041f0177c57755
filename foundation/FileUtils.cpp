/*
 * Writes a whole file through the platform layer and narrows the resulting error to the few codes
 * callers handle, folding two into near equivalents and the rest into a write fault.
 */
#include "foundation/FileUtils.h"

#include "platform/Errors.h"
#include "platform/FileIO.h"

namespace {

constexpr uint32_t kNetworkBusy = 54;
constexpr uint32_t kWriteFault = 29;

}  // namespace

uint32_t WriteFileBytes(const char* path, const void* data, size_t size, const FILETIME* creation,
                        const FILETIME* lastWrite) {
  (void)creation;
  uint32_t error = fileio::WriteWholeFile(path, data, size, lastWrite);
  switch (error) {
    case err::Success:
    case err::PathNotFound:
    case err::AccessDenied:
    case err::SharingViolation:
    case kNetworkBusy:
    case err::DiskFull:
    case err::InvalidName:
      return error;
    case err::WriteProtect:
      // A read-only file system denies the write like a protected file would.
      return err::AccessDenied;
    // An overlong name is reported as an invalid one, so callers have one case for both.
    case err::FilenameTooLong:
      return err::InvalidName;
    default:
      return kWriteFault;
  }
}

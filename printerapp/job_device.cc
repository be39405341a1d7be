// Writing a job's sheets to the device PAPPL opened for it.
#include "printerapp/job_device.h"

#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

namespace printerapp {
namespace {

// PAPPL 1.3.1's papplDeviceFlush tells nothing; with the project's patch
// (pappl/patches/0050) it tells a failed write. The program builds
// against either, so that the patch's test can be run without it: a flush
// that cannot tell counts as written.
template <typename Device>
bool Flush(Device* device) {
  if constexpr (std::is_void_v<decltype(papplDeviceFlush(device))>) {
    papplDeviceFlush(device);
    return true;
  } else {
    return papplDeviceFlush(device);
  }
}

}  // namespace

bool JobDevice::Write(const uint8_t* data, size_t size) {
  if (device_ == nullptr) {
    error_ = "the printer has no device";
    return false;
  }
  while (size > 0) {
    errno = 0;
    const ssize_t written = papplDeviceWrite(device_, data, size);
    if (written <= 0) {
      error_ = errno != 0 ? std::strerror(errno) : "the device took no bytes";
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  // The sheet is whole: it goes out now, not when PAPPL's buffer fills.
  // The bytes PAPPL buffered are written only here, so only here does a
  // full disk show.
  errno = 0;
  if (!Flush(device_)) {
    error_ = errno != 0 ? std::strerror(errno) : "the device took no bytes";
    return false;
  }
  return true;
}

}  // namespace printerapp

// Writing a job's sheets to the device PAPPL opened for it.
#include "printerapp/job_device.h"

#include <sys/types.h>

namespace printerapp {

bool JobDevice::Write(const uint8_t* data, size_t size) {
  if (device_ == nullptr) return false;
  while (size > 0) {
    const ssize_t written = papplDeviceWrite(device_, data, size);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  // The sheet is whole: it goes out now, not when PAPPL's buffer fills.
  papplDeviceFlush(device_);
  return true;
}

}  // namespace printerapp

// The device one job writes to: the one PAPPL opened for the job and hands
// to its callbacks. Each sheet is written whole and flushed at once, so that
// the printer starts on it while the next one is made; every write and
// flush is checked, and a failed one keeps the device's reason (a full
// disk: "No space left on device").
#pragma once

#include <pappl/pappl.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace printerapp {

class JobDevice {
 public:
  explicit JobDevice(pappl_device_t* device) : device_(device) {}

  // Null when PAPPL handed none, or after Release().
  pappl_device_t* get() const { return device_; }
  // Writes all the bytes (a whole sheet) and flushes them to the printer.
  // False when the device failed (error() says why) or there is none.
  [[nodiscard]] bool Write(const uint8_t* data, size_t size);
  // Nothing is written to the device afterwards; PAPPL closes it.
  void Release() { device_ = nullptr; }
  // Why the last write failed, "" when none did.
  const std::string& error() const { return error_; }

 private:
  pappl_device_t* device_;
  std::string error_;
};

}  // namespace printerapp

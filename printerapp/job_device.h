// The device one job writes to, taken at the job's first driver callback
// and let go after its last (the rules and the reason: device_guard.h).
// This file also defines papplDeviceOpen and papplDeviceClose for the
// whole program: libpappl calls both through its symbol table, so its own
// opens and closes come here first and go on to the real ones.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>
#include <cstdint>

#include "printerapp/device_guard.h"

namespace printerapp {

class JobDevice {
 public:
  // `handed` is what PAPPL passed to the callback; when it is gone the
  // job opens the printer's device URI itself.
  JobDevice(pappl_job_t* job, pappl_device_t* handed);
  ~JobDevice() { Release(); }
  JobDevice(const JobDevice&) = delete;
  JobDevice& operator=(const JobDevice&) = delete;

  // Null when there is no device (none could be opened, or let go).
  pappl_device_t* get() const { return static_cast<pappl_device_t*>(use_.device); }
  // Writes all the bytes (a whole sheet) and flushes them to the printer,
  // with no other job's bytes in between. False when the device failed
  // or there is none.
  [[nodiscard]] bool Write(const uint8_t* data, size_t size);
  // Flushes and lets the device go; nothing is written to it afterwards.
  void Release();

 private:
  DeviceRegistry::Use use_;
};

}  // namespace printerapp

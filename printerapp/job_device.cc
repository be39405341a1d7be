// PAPPL's device opens and closes, through the registry of device_guard.h.
#include "printerapp/job_device.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace printerapp {
namespace {

using OpenFunction = pappl_device_t* (*)(const char*, const char*, pappl_deverror_cb_t, void*);
using CloseFunction = void (*)(pappl_device_t*);

// libpappl's own functions, the ones after this program's in the lookup order.
template <typename Function>
Function Real(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) {
    // Without them no job can print at all: a broken installation.
    std::fprintf(stderr, "label-printer-app: libpappl has no %s: %s\n", name, dlerror());
    std::abort();
  }
  return reinterpret_cast<Function>(symbol);
}

OpenFunction RealOpen() {
  static const OpenFunction open = Real<OpenFunction>("papplDeviceOpen");
  return open;
}

CloseFunction RealClose() {
  static const CloseFunction close = Real<CloseFunction>("papplDeviceClose");
  return close;
}

DeviceRegistry& Devices() {
  static DeviceRegistry registry([](DeviceRegistry::Device device) {
    RealClose()(static_cast<pappl_device_t*>(device));
  });
  return registry;
}

}  // namespace

JobDevice::JobDevice(pappl_job_t* job, pappl_device_t* handed) {
  use_ = Devices().Acquire(handed, [job]() -> DeviceRegistry::Device {
    pappl_printer_t* printer = papplJobGetPrinter(job);
    const char* uri = papplPrinterGetDeviceURI(printer);
    papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "The printer's device is closed already: opening \"%s\" for this job.",
                uri != nullptr ? uri : "");
    return RealOpen()(uri, papplJobGetName(job), papplLogDevice, papplPrinterGetSystem(printer));
  });
}

bool JobDevice::Write(const uint8_t* data, size_t size) {
  pappl_device_t* device = get();
  if (device == nullptr) return false;
  std::unique_lock<std::mutex> lock;
  if (use_.writing) lock = std::unique_lock<std::mutex>(*use_.writing);
  while (size > 0) {
    const ssize_t written = papplDeviceWrite(device, data, size);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  // The sheet is whole: it goes out now, not when PAPPL's buffer fills.
  papplDeviceFlush(device);
  return true;
}

void JobDevice::Release() {
  if (use_.device == nullptr) return;
  Devices().Release(use_);
  use_ = DeviceRegistry::Use{};
}

}  // namespace printerapp

extern "C" pappl_device_t* papplDeviceOpen(const char* device_uri, const char* name, pappl_deverror_cb_t err_cb,
                                           void* err_data) {
  pappl_device_t* device = printerapp::RealOpen()(device_uri, name, err_cb, err_data);
  printerapp::Devices().Opened(device);
  return device;
}

extern "C" void papplDeviceClose(pappl_device_t* device) { printerapp::Devices().Close(device); }

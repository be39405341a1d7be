// Which printer devices are open, and which jobs are writing to them.
//
// PAPPL 1.3.1 ends a job in two steps: it marks the printer free (no
// processing job) and unlocks it, and only afterwards locks it again to
// close the device and forget it. In between, a client's thread may start
// the next job: that job takes the old device, which the first thread then
// closes under it, or opens a new one, which the first thread closes
// instead. The next job then writes into a freed device, and the raster
// callbacks, which get the printer's device afresh on every call, may even
// get none halfway through a job.
//
// So every open and close PAPPL makes passes through here (the program
// defines papplDeviceOpen and papplDeviceClose itself, see job_device.h),
// and a job takes its device once, at its first callback: the device PAPPL
// handed it if that is still open, its own otherwise. A close of a device
// a job is still writing to waits until that job lets it go. This part
// holds the rules alone, on opaque handles and with the real close passed
// in, so that they can be tested without PAPPL.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace printerapp {

class DeviceRegistry {
 public:
  using Device = void*;
  using CloseFunction = std::function<void(Device)>;
  using OpenFunction = std::function<Device()>;

  explicit DeviceRegistry(CloseFunction real_close) : real_close_(std::move(real_close)) {}

  // A device PAPPL has just opened.
  void Opened(Device device);
  // PAPPL closes a device: at once when no job is writing to it, else
  // when the last one lets it go. An unknown device is closed at once;
  // null is nothing to close.
  void Close(Device device);

  // The device a job writes to from now on.
  struct Use {
    Device device = nullptr;  // null: none could be had
    bool own = false;         // opened for this job alone; closed when it lets go
    // Held while writing a sheet to a device that jobs share: PAPPL 1.3.1
    // can run two jobs at once (a PWG raster stream in the client's
    // thread beside a queued job), and a device's buffer is not
    // thread-safe. Null for a job's own device.
    std::shared_ptr<std::mutex> writing;
  };
  // `handed` when it is still open (null or closed already: gone), else
  // one from `open_own`.
  [[nodiscard]] Use Acquire(Device handed, const OpenFunction& open_own);
  // The job is done with the device; a close PAPPL asked for meanwhile
  // happens now.
  void Release(const Use& use);

  // For the tests: is the device open as PAPPL sees it, how many jobs use it.
  bool IsOpen(Device device) const;
  int Users(Device device) const;

 private:
  struct Entry {
    int users = 0;
    bool close_asked = false;
    std::shared_ptr<std::mutex> writing = std::make_shared<std::mutex>();
  };

  CloseFunction real_close_;
  mutable std::mutex mutex_;
  std::unordered_map<Device, Entry> open_;
};

}  // namespace printerapp

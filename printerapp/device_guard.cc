// The rules of device use between PAPPL's closes and the jobs.
#include "printerapp/device_guard.h"

namespace printerapp {

void DeviceRegistry::Opened(Device device) {
  if (device == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  open_[device] = Entry{};
}

void DeviceRegistry::Close(Device device) {
  if (device == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = open_.find(device);
    if (it != open_.end()) {
      if (it->second.users > 0) {
        it->second.close_asked = true;
        return;
      }
      open_.erase(it);
    }
  }
  // Outside the lock: closing flushes to the printer, which may take a
  // while. The device is already out of the table, so no job takes it now.
  real_close_(device);
}

DeviceRegistry::Use DeviceRegistry::Acquire(Device handed, const OpenFunction& open_own) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = handed != nullptr ? open_.find(handed) : open_.end();
    // A device whose close is asked for already belongs to a job that is
    // ending; a new job does not start on it.
    if (it != open_.end() && !it->second.close_asked) {
      ++it->second.users;
      return Use{handed, false, it->second.writing};
    }
  }
  const Device own = open_own();
  return Use{own, own != nullptr, nullptr};
}

void DeviceRegistry::Release(const Use& use) {
  if (use.device == nullptr) return;
  if (use.own) {
    real_close_(use.device);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = open_.find(use.device);
    if (it == open_.end()) return;
    if (--it->second.users > 0 || !it->second.close_asked) return;
    open_.erase(it);
  }
  real_close_(use.device);
}

bool DeviceRegistry::IsOpen(Device device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = open_.find(device);
  return it != open_.end() && !it->second.close_asked;
}

int DeviceRegistry::Users(Device device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = open_.find(device);
  return it != open_.end() ? it->second.users : 0;
}

}  // namespace printerapp

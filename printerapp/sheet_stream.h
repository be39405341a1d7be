// The job's sheets on their way to the printer: each finished sheet is held
// back until the next one starts or the job ends, because only then is its
// page end known (0x0C: another sheet follows, 0x1A: the last). Everything
// before it has already gone out, so the printer starts on the first label
// while later pages are still being rendered, and a job of any length needs
// the memory of one sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/label_imaging.h"

namespace printerapp {

class SheetStream {
 public:
  explicit SheetStream(labelimaging::ByteSink* device) : device_(device) {}

  // Sends the held sheet as one that another follows, then gives the sink
  // that takes the next finished sheet. nullptr when the device failed.
  labelimaging::ByteSink* NextSheet();

  // Sends the held sheet as the job's last. False when the device failed.
  [[nodiscard]] bool Finish();

  // Drops the held sheet (a cancelled job): nothing partial ever goes out.
  void Drop() { held_.clear(); }

  bool holding() const { return !held_.empty(); }
  int sheets_sent() const { return sheets_sent_; }

 private:
  class HoldSink final : public labelimaging::ByteSink {
   public:
    explicit HoldSink(std::vector<uint8_t>* bytes) : bytes_(bytes) {}
    bool Write(const uint8_t* data, size_t size) override {
      bytes_->insert(bytes_->end(), data, data + size);
      return true;
    }

   private:
    std::vector<uint8_t>* bytes_;
  };

  [[nodiscard]] bool SendHeld(bool last);

  labelimaging::ByteSink* device_;
  std::vector<uint8_t> held_;
  HoldSink hold_sink_{&held_};
  int sheets_sent_ = 0;
};

}  // namespace printerapp

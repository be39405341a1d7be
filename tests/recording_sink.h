// A byte sink that keeps every write apart, for the tests of what goes to a
// printer and in which pieces; it can be told to refuse bytes like a failed
// device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/label_imaging.h"

namespace testutil {

struct RecordingSink final : labelimaging::ByteSink {
  std::vector<std::string> writes;
  bool fail = false;

  bool Write(const uint8_t* data, size_t size) override {
    if (fail) return false;
    writes.emplace_back(reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::string All() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }
};

}  // namespace testutil

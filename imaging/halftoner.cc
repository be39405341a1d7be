// The three halftoning methods behind the Halftoner interface of
// label_imaging.h, each with the state it keeps.
#include <memory>

#include "imaging/halftone.h"
#include "imaging/label_imaging.h"

namespace labelimaging {
namespace {

class Threshold final : public Halftoner {
 public:
  void HalftoneRows(const uint8_t* rows, size_t stride, int width, int, int count, uint8_t* bits,
                    size_t row_bytes) override {
    for (int i = 0; i < count; ++i) ThresholdRow(rows + i * stride, bits + i * row_bytes, width);
  }
};

// The 4x4 matrix is placed by line number; no state.
class OrderedDither final : public Halftoner {
 public:
  void HalftoneRows(const uint8_t* rows, size_t stride, int width, int first_line, int count, uint8_t* bits,
                    size_t row_bytes) override {
    for (int i = 0; i < count; ++i) DitherRow(rows + i * stride, bits + i * row_bytes, first_line + i, width);
  }
};

// Floyd-Steinberg; the error rows carry from one call to the next and start
// again at a sheet's line 0.
class ErrorDiffusion final : public Halftoner {
 public:
  void HalftoneRows(const uint8_t* rows, size_t stride, int width, int first_line, int count, uint8_t* bits,
                    size_t row_bytes) override {
    int i = 0;
    for (; i + 1 < count; i += 2) {
      DiffuseRowPair(rows + i * stride, bits + i * row_bytes, rows + (i + 1) * stride, bits + (i + 1) * row_bytes,
                     first_line + i, width, &state_);
    }
    if (i < count) DiffuseRow(rows + i * stride, bits + i * row_bytes, first_line + i, width, &state_);
  }

 private:
  DiffusionState state_;
};

}  // namespace

std::unique_ptr<Halftoner> MakeHalftoner(HalftoneMethod method) {
  switch (method) {
    case HalftoneMethod::kThreshold:
      return std::make_unique<Threshold>();
    case HalftoneMethod::kOrderedDither:
      return std::make_unique<OrderedDither>();
    case HalftoneMethod::kErrorDiffusion:
      return std::make_unique<ErrorDiffusion>();
  }
  return nullptr;
}

}  // namespace labelimaging

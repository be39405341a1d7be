// Micro-benchmarks of the filter's imaging kernels on a band of generated
// label content: darkness conversion, tone curves, the three halftone
// methods, raster line encoding and run-length compression.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/page_generator.h"
#include "filter/input_stream.h"
#include "filter/ppm_reader.h"
#include "imaging/darkness.h"
#include "imaging/halftone.h"
#include "imaging/label_imaging.h"
#include "imaging/raster_encode.h"
#include "imaging/tapes.h"

namespace {

// Times the imaging kernels one at a time on the same generated pixels, so that their costs can be
// compared per pixel or per raster line. BandOf draws a band of 512 rows for a width on first use
// and keeps it, and the benchmarks read it without changing it. Those that need halftoned bits
// make them before the timed loop. Each benchmark calls SetPixels or sets its item count after the
// loop, when the number of iterations is final.
constexpr int kRows = 512;

// One band of a long 24 mm label: RGB samples and their darkness values.
struct Band {
  int width;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> dark;
};

// Looks the width up in a static list and draws the band only when it is missing. A push_back may
// move the elements, so a returned reference holds only until a call with a new width; the
// benchmarks call this once and keep that one reference while they run.
const Band& BandOf(int width) {
  static std::vector<Band> bands;
  for (const Band& b : bands) {
    if (b.width == width) return b;
  }
  Band b{width, {}, {}};
  const labelbench::PageShape shape{width, kRows, 0, 0};
  b.rgb.resize(labelbench::PageBytes(shape));
  labelbench::DrawPage(shape, 24, 0, b.rgb.data());
  b.dark.resize(static_cast<size_t>(width) * kRows);
  // The darkness values are worked out here once, so that the tone and halftone benchmarks do not
  // pay for the conversion. Pixel i takes samples 3i to 3i + 2.
  for (size_t i = 0; i < b.dark.size(); ++i) {
    b.dark[i] = labelimaging::DarknessOf(b.rgb[3 * i], b.rgb[3 * i + 1], b.rgb[3 * i + 2]);
  }
  bands.push_back(std::move(b));
  return bands.back();
}

void SetPixels(benchmark::State& state, int width) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(width) * kRows);
  // kIsRate divides the pixel total by the elapsed time and kInvert turns the quotient over, which
  // leaves time per pixel. The product starts from a double, so a long run cannot overflow an int.
  state.counters["ns/px"] = benchmark::Counter(static_cast<double>(state.iterations()) * width * kRows,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DarknessConversion(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const Band& band = BandOf(width);
  const std::string_view bytes(reinterpret_cast<const char*>(band.rgb.data()), band.rgb.size());
  std::vector<uint8_t> out(band.dark.size());
  for (auto _ : state) {
    // Reading uses the stream up, so each pass needs a new one over the same bytes; making it is
    // kept out of the measured time.
    state.PauseTiming();
    labelfilter::InputStream in = labelfilter::InputStream::FromBytes(bytes);
    state.ResumeTiming();
    benchmark::DoNotOptimize(labelfilter::ReadGrayPixels(&in, out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  SetPixels(state, width);
}
BENCHMARK(BM_DarknessConversion)->Arg(70)->Arg(128);

void BM_ApplyTone(benchmark::State& state) {
  const int width = 128;
  const Band& band = BandOf(width);
  // The curve is built once outside the loop, so only applying it is timed.
  const labelimaging::ToneCurve tone(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<uint8_t> row(width);
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y) {
      // Apply works in place, so every row starts from a fresh copy; otherwise the next pass would
      // tone values already toned. The copy is part of the measured time.
      std::memcpy(row.data(), band.dark.data() + static_cast<size_t>(y) * width, width);
      tone.Apply(row.data(), width);
      benchmark::DoNotOptimize(row.data());
    }
  }
  SetPixels(state, width);
}
BENCHMARK(BM_ApplyTone)->Args({0, 0})->Args({-20, 0})->Args({0, 30})->Args({-20, 30});

void BM_Halftone(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const auto method = static_cast<labelimaging::HalftoneMethod>(state.range(1));
  const Band& band = BandOf(width);
  // Rounds up to whole bytes: 70 pixels take 9 bytes, 128 take 16.
  const int row_bytes = (width + 7) / 8;
  std::vector<uint8_t> bits(static_cast<size_t>(row_bytes) * kRows);
  const std::unique_ptr<labelimaging::Halftoner> halftoner = labelimaging::MakeHalftoner(method);
  for (auto _ : state) {
    // Every pass starts from white bits, and the clearing is timed with the halftoning. The
    // halftoner itself is kept across passes, each of which begins again at row 0.
    std::memset(bits.data(), 0, bits.size());
    // Two rows a call, as the sheet writer hands them over.
    for (int y = 0; y < kRows; y += 2) {
      // The row count drops to 1 for a last odd row. With 512 rows each of the 256 calls gets two,
      // but another kRows must not read past the band.
      halftoner->HalftoneRows(band.dark.data() + static_cast<size_t>(y) * width, static_cast<size_t>(width), width,
                              y, kRows - y < 2 ? kRows - y : 2, bits.data() + static_cast<size_t>(y) * row_bytes,
                              static_cast<size_t>(row_bytes));
    }
    benchmark::DoNotOptimize(bits.data());
  }
  SetPixels(state, width);
}
BENCHMARK(BM_Halftone)
    ->ArgNames({"width", "method"})
    ->Args({70, static_cast<int>(labelimaging::HalftoneMethod::kThreshold)})
    ->Args({70, static_cast<int>(labelimaging::HalftoneMethod::kOrderedDither)})
    ->Args({70, static_cast<int>(labelimaging::HalftoneMethod::kErrorDiffusion)})
    ->Args({128, static_cast<int>(labelimaging::HalftoneMethod::kThreshold)})
    ->Args({128, static_cast<int>(labelimaging::HalftoneMethod::kOrderedDither)})
    ->Args({128, static_cast<int>(labelimaging::HalftoneMethod::kErrorDiffusion)});

// Collects the line commands the way the staging buffer does: one copy each.
class CountingSink : public labelimaging::ByteSink {
 public:
  bool Write(const uint8_t* data, size_t length) override {
    // Starts over at the front when the next command would not fit, so used_ counts the bytes
    // since the last wrap and not a total. One command may be at most as long as the buffer.
    if (used_ + length > sizeof buf_) used_ = 0;
    std::memcpy(buf_ + used_, data, length);
    used_ += length;
    return true;
  }
  size_t used() const { return used_; }

 private:
  uint8_t buf_[16448];
  size_t used_ = 0;
};

void BM_EncodeRasterLines(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const Band& band = BandOf(width);
  const int row_bytes = (width + 7) / 8;
  std::vector<uint8_t> bits(static_cast<size_t>(row_bytes) * kRows, 0);
  labelimaging::DiffusionState diffusion;
  // Rows go through in order from 0 because they share one DiffusionState. This runs before the
  // timed loop, so only the encoding is measured.
  for (int y = 0; y < kRows; ++y) {
    labelimaging::DiffuseRow(band.dark.data() + static_cast<size_t>(y) * width,
                            bits.data() + static_cast<size_t>(y) * row_bytes, y, width, &diffusion);
  }
  const labelimaging::BitmapView view{bits.data(), width, kRows, static_cast<size_t>(row_bytes)};
  const labelimaging::LineLayout layout = labelimaging::LayoutOf(*labelimaging::FindTapeForPage(nullptr, width));
  CountingSink sink;
  for (auto _ : state) {
    labelimaging::EncodeRasterLines(view, kRows, layout, true, &sink);
    benchmark::DoNotOptimize(sink.used());
  }
  state.SetItemsProcessed(state.iterations() * kRows);  // lines
}
BENCHMARK(BM_EncodeRasterLines)->Arg(70)->Arg(128);

void BM_CompressLine(benchmark::State& state) {
  // Sixteen-byte lines of a 24 mm label as error diffusion leaves them.
  const Band& band = BandOf(128);
  std::vector<uint8_t> bits(16 * kRows, 0);
  labelimaging::DiffusionState diffusion;
  for (int y = 0; y < kRows; ++y) {
    labelimaging::DiffuseRow(band.dark.data() + static_cast<size_t>(y) * 128, bits.data() + 16 * y, y, 128,
                            &diffusion);
  }
  // Needs room for at least the 19 bytes built below.
  uint8_t cmd[labelimaging::kLineCmdSize];
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y) {
      // CompressLine gets the command and its length by pointer and may rewrite both, so both are
      // set again for every line: three header bytes and 16 data bytes make 19. This setup is
      // inside the measured time.
      cmd[0] = labelimaging::kRasterLineCmd;
      cmd[1] = 16;
      cmd[2] = 0;
      std::memcpy(cmd + 3, bits.data() + 16 * y, 16);
      int length = 19;
      labelimaging::CompressLine(cmd, &length);
      benchmark::DoNotOptimize(length);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);  // lines
}
BENCHMARK(BM_CompressLine);

}  // namespace

// Supplies main, which runs the benchmarks that the BENCHMARK lines registered during static
// initialisation.
BENCHMARK_MAIN();

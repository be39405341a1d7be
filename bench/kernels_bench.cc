// Micro-benchmarks of the filter's imaging kernels on a band of generated
// label content: darkness conversion, tone curves, the three halftone
// methods, raster line encoding and run-length compression.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/page_generator.h"
#include "filter/halftone.h"
#include "filter/input_stream.h"
#include "filter/media.h"
#include "filter/ppm_reader.h"
#include "filter/raster_encode.h"
#include "filter/tone.h"

namespace {

constexpr int kRows = 512;

// One band of a long 24 mm label: RGB samples and their darkness values.
struct Band {
  int width;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> dark;
};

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
  for (size_t i = 0; i < b.dark.size(); ++i) {
    b.dark[i] = labelfilter::DarknessOf(b.rgb[3 * i], b.rgb[3 * i + 1], b.rgb[3 * i + 2]);
  }
  bands.push_back(std::move(b));
  return bands.back();
}

void SetPixels(benchmark::State& state, int width) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(width) * kRows);
  state.counters["ns/px"] = benchmark::Counter(static_cast<double>(state.iterations()) * width * kRows,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DarknessConversion(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const Band& band = BandOf(width);
  const std::string_view bytes(reinterpret_cast<const char*>(band.rgb.data()), band.rgb.size());
  std::vector<uint8_t> out(band.dark.size());
  for (auto _ : state) {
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
  const auto brightness = static_cast<int16_t>(state.range(0));
  const auto contrast = static_cast<int16_t>(state.range(1));
  labelfilter::ToneTables tables{};
  labelfilter::BuildToneTable(labelfilter::TONE_BRIGHTNESS, brightness, &tables);
  labelfilter::BuildToneTable(labelfilter::TONE_CONTRAST, contrast, &tables);
  std::vector<uint8_t> row(width);
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y) {
      std::memcpy(row.data(), band.dark.data() + static_cast<size_t>(y) * width, width);
      labelfilter::ApplyTone(row.data(), width, brightness, contrast, tables);
      benchmark::DoNotOptimize(row.data());
    }
  }
  SetPixels(state, width);
}
BENCHMARK(BM_ApplyTone)->Args({0, 0})->Args({-20, 0})->Args({0, 30})->Args({-20, 30});

void BM_Halftone(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int method = static_cast<int>(state.range(1));
  const Band& band = BandOf(width);
  const int row_bytes = (width + 7) / 8;
  std::vector<uint8_t> bits(static_cast<size_t>(row_bytes) * kRows);
  labelfilter::DiffusionState diffusion;
  for (auto _ : state) {
    std::memset(bits.data(), 0, bits.size());
    for (int y = 0; y < kRows; ++y) {
      labelfilter::HalftoneRow(band.dark.data() + static_cast<size_t>(y) * width,
                               bits.data() + static_cast<size_t>(y) * row_bytes, y, width, method, &diffusion);
    }
    benchmark::DoNotOptimize(bits.data());
  }
  SetPixels(state, width);
}
BENCHMARK(BM_Halftone)
    ->ArgNames({"width", "method"})
    ->Args({70, labelfilter::HALFTONE_BINARY})
    ->Args({70, labelfilter::HALFTONE_DITHER})
    ->Args({70, labelfilter::HALFTONE_ERROR_DIFFUSION})
    ->Args({128, labelfilter::HALFTONE_BINARY})
    ->Args({128, labelfilter::HALFTONE_DITHER})
    ->Args({128, labelfilter::HALFTONE_ERROR_DIFFUSION});

// Collects the line commands the way the staging buffer does: one copy each.
class CountingSink : public labelfilter::LineSink {
 public:
  void Append(const uint8_t* pData, size_t nLength) override {
    if (used_ + nLength > sizeof buf_) used_ = 0;
    std::memcpy(buf_ + used_, pData, nLength);
    used_ += nLength;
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
  labelfilter::DiffusionState diffusion;
  for (int y = 0; y < kRows; ++y) {
    labelfilter::DiffuseRow(band.dark.data() + static_cast<size_t>(y) * width,
                            bits.data() + static_cast<size_t>(y) * row_bytes, y, width, &diffusion);
  }
  const labelfilter::BitmapView view{bits.data(), width, kRows, row_bytes};
  const labelfilter::MediaInfo& media = *labelfilter::FindMedia(nullptr, width);
  CountingSink sink;
  for (auto _ : state) {
    labelfilter::EncodeRasterLines(view, kRows, media, true, &sink);
    benchmark::DoNotOptimize(sink.used());
  }
  state.SetItemsProcessed(state.iterations() * kRows);  // lines
}
BENCHMARK(BM_EncodeRasterLines)->Arg(70)->Arg(128);

void BM_CompressLine(benchmark::State& state) {
  // Sixteen-byte lines of a 24 mm label as error diffusion leaves them.
  const Band& band = BandOf(128);
  std::vector<uint8_t> bits(16 * kRows, 0);
  labelfilter::DiffusionState diffusion;
  for (int y = 0; y < kRows; ++y) {
    labelfilter::DiffuseRow(band.dark.data() + static_cast<size_t>(y) * 128, bits.data() + 16 * y, y, 128,
                            &diffusion);
  }
  uint8_t cmd[labelfilter::kLineCmdSize];
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y) {
      cmd[0] = labelfilter::kRasterLineCmd;
      cmd[1] = 16;
      cmd[2] = 0;
      std::memcpy(cmd + 3, bits.data() + 16 * y, 16);
      int length = 19;
      labelfilter::CompressLine(cmd, &length);
      benchmark::DoNotOptimize(length);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);  // lines
}
BENCHMARK(BM_CompressLine);

}  // namespace

BENCHMARK_MAIN();

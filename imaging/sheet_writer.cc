// The SheetWriter of label_imaging.h: one sheet's bitmap, its command part,
// raster lines and page end.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "imaging/label_imaging.h"
#include "imaging/raster_encode.h"

namespace labelimaging {
namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint32_t kJobInfoSize = 58;

void Put32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

// Rows toned at a time before they are halftoned. Even, so that the error
// diffusion pairs the rows of a block as it would pair them in one call.
constexpr int kToneRows = 64;

// Gathers the bytes of a sheet written whole.
class Collector final : public ByteSink {
 public:
  explicit Collector(std::vector<uint8_t>* bytes) : bytes_(bytes) {}
  bool Write(const uint8_t* data, size_t size) override {
    bytes_->insert(bytes_->end(), data, data + size);
    return true;
  }

 private:
  std::vector<uint8_t>* bytes_;
};

// A buffer of at least `size` bytes in `*buffer`, kept from sheet to sheet.
// False when it cannot be had.
bool Reserve(size_t size, uint8_t** buffer, size_t* have, bool cleared) {
  if (size <= *have) return true;
  std::free(*buffer);
  *have = 0;
  *buffer = static_cast<uint8_t*>(cleared ? std::calloc(size, 1) : std::malloc(size));
  if (*buffer == nullptr) return false;
  *have = size;
  return true;
}

}  // namespace

Cutting CuttingOfSwitches(bool auto_cut, bool no_cut, bool chain) {
  return static_cast<Cutting>((auto_cut ? 0x1 : 0) | (no_cut ? 0x2 : 0) | (chain ? 0x4 : 0));
}
bool AutoCuts(Cutting cutting) { return (static_cast<uint8_t>(cutting) & 0x1) != 0; }
bool NoCuts(Cutting cutting) { return (static_cast<uint8_t>(cutting) & 0x2) != 0; }
bool Chains(Cutting cutting) { return (static_cast<uint8_t>(cutting) & 0x4) != 0; }

SheetWriter::SheetWriter(const SheetSettings& settings, HalftoneMethod method, const ToneCurve& tone)
    : settings_(settings), tone_(tone), halftoner_(MakeHalftoner(method)) {}

SheetWriter::~SheetWriter() {
  std::free(bitmap_);
  std::free(toned_);
}

bool SheetWriter::StartSheet(const PageGeometry& page) {
  page_ = page;
  rows_added_ = 0;
  const size_t rows = page.height > 0 ? static_cast<size_t>(page.height) : 0;
  size_t size = page.BitmapRowBytes() * rows;
  if (size == 0) size = 1;
  // The bitmap is kept from sheet to sheet; rows are cleared as they are
  // added, and rows never added are never read.
  if (!Reserve(size, &bitmap_, &bitmap_size_, true)) return false;
  const size_t width = page.width > 0 ? static_cast<size_t>(page.width) : 0;
  if (!tone_.LeavesAlone() && !Reserve(width * kToneRows + 1, &toned_, &toned_size_, false)) return false;
  if (row_.size() < width) row_.resize(width);
  return true;
}

void SheetWriter::AddRows(const uint8_t* rows, size_t stride, int count) {
  const int top = rows_added_;
  int lines = count;
  if (top + lines > page_.height) lines = page_.height - top;
  if (lines <= 0) return;
  const size_t row_bytes = page_.BitmapRowBytes();
  uint8_t* bits = bitmap_ + static_cast<size_t>(top) * row_bytes;
  std::memset(bits, 0, static_cast<size_t>(lines) * row_bytes);
  const int width = page_.width > 0 ? page_.width : 0;
  rows_added_ = top + lines;
  if (tone_.LeavesAlone()) {
    halftoner_->HalftoneRows(rows, stride, width, top, lines, bits, row_bytes);
    return;
  }
  // The tone of a row does not depend on the dots of another: a block of
  // rows is toned into the writer's own buffer, then halftoned in one call.
  const size_t toned_stride = static_cast<size_t>(width);
  for (int done = 0; done < lines; done += kToneRows) {
    const int n = lines - done < kToneRows ? lines - done : kToneRows;
    const uint8_t* from = rows + static_cast<size_t>(done) * stride;
    for (int i = 0; i < n; ++i) tone_.Apply(from + static_cast<size_t>(i) * stride, toned_ + i * toned_stride, width);
    halftoner_->HalftoneRows(toned_, toned_stride, width, top + done, n, bits + static_cast<size_t>(done) * row_bytes,
                             row_bytes);
  }
}

void SheetWriter::AddGreyRow(const uint8_t* row) {
  if (page_.width <= 0) return;
  AddRows(row, static_cast<size_t>(page_.width), 1);
}

void SheetWriter::AddBitRow(const uint8_t* bits) {
  if (page_.width <= 0) return;
  for (int j = 0; j < page_.width; ++j) row_[static_cast<size_t>(j)] = (bits[j >> 3] & (0x80 >> (j & 7))) ? 255 : 0;
  AddRows(row_.data(), row_.size(), 1);
}

void SheetWriter::AddRowsFrom(RowSource* source) {
  const size_t width = page_.width > 0 ? static_cast<size_t>(page_.width) : 0;
  if (width == 0) return;
  constexpr int kBlockRows = 64;
  std::vector<uint8_t> block(width * kBlockRows);
  AddRowsFrom(source, block.data(), kBlockRows);
}

void SheetWriter::AddRowsFrom(RowSource* source, uint8_t* block, int block_rows) {
  const size_t width = page_.width > 0 ? static_cast<size_t>(page_.width) : 0;
  if (width == 0 || block_rows <= 0) return;
  while (rows_added_ < page_.height) {
    const int n = page_.height - rows_added_ < block_rows ? page_.height - rows_added_ : block_rows;
    if (!source->ReadRows(block, width * static_cast<size_t>(n))) return;
    AddRows(block, width, n);
  }
}

void SheetWriter::BuildCommandPart(uint32_t byte_count, uint8_t out[kCommandPartSize]) const {
  std::memset(out, 0, kCommandPartSize);
  const Tape& tape = *settings_.tape;

  // Job information block.
  Put32(out + 0, kJobInfoSize);
  Put32(out + kByteCountOffset, byte_count);
  const uint8_t version[4] = {0x02, 0x01, 0x00, 0x01};
  std::memcpy(out + 8, version, 4);
  Put32(out + 12, 1);
  const char* dll = "LW12Ss.dll";
  for (int i = 0; i < 10; ++i) out[16 + 2 * i] = static_cast<uint8_t>(dll[i]);
  out[55] = tape.width_mm;
  out[56] = 1;
  out[57] = 0;

  // ESC i c: media kind and tape width.
  uint8_t* p = out + 58;
  p[0] = ESC, p[1] = 0x69, p[2] = 0x63, p[3] = 0x84;
  p[4] = settings_.high_resolution ? 0x09 : static_cast<uint8_t>(tape.kind);
  p[5] = tape.width_mm;
  p[6] = 0x00, p[7] = 0x00;

  // ESC i M: mode.
  p = out + 66;
  p[0] = ESC, p[1] = 0x69, p[2] = 0x4D;
  p[3] = static_cast<uint8_t>((settings_.mirror ? 0x80 : 0) | (AutoCuts(settings_.cutting) ? 0x40 : 0));

  // ESC i K: advanced mode.
  p = out + 70;
  p[0] = ESC, p[1] = 0x69, p[2] = 0x4B;
  p[3] = static_cast<uint8_t>((Chains(settings_.cutting) ? 0 : 0x08) | (NoCuts(settings_.cutting) ? 0x10 : 0) |
                              (settings_.high_resolution ? 0x40 : 0));

  // ESC i d: margin in dots.
  p = out + 74;
  const uint16_t margin = static_cast<uint16_t>(settings_.margin_dots);
  p[0] = ESC, p[1] = 0x69, p[2] = 0x64;
  p[3] = static_cast<uint8_t>(margin & 0xFF);
  p[4] = static_cast<uint8_t>(margin >> 8);

  // M: compression.
  out[79] = 0x4D;
  out[80] = settings_.compress ? 0x02 : 0x00;
}

size_t SheetWriter::WriteRasterLines(ByteSink* out) const {
  const BitmapView view{bitmap_, page_.width, rows_added_, page_.BitmapRowBytes()};
  return EncodeRasterLines(view, page_.LineCount(), LayoutOf(*settings_.tape), settings_.compress, out);
}

void SheetWriter::EncodeSheet(std::vector<uint8_t>* bytes) const {
  bytes->resize(kCommandPartSize);
  Collector lines(bytes);
  (void)WriteRasterLines(&lines);
  // The byte count takes in the page end that follows.
  BuildCommandPart(static_cast<uint32_t>(bytes->size() + 1), bytes->data());
}

bool SheetWriter::FinishSheet(bool last, ByteSink* out) {
  std::vector<uint8_t> bytes;
  EncodeSheet(&bytes);
  bytes.push_back(PageEnd(last));
  return out->Write(bytes.data(), bytes.size());
}

}  // namespace labelimaging

// The label imaging core: from rows of pixels to the bytes a 128-dot label
// printer takes for one sheet. No files, no signals, no settings files: a
// front end brings the rows and a place for the bytes. A whole job (its
// copies, collation and page ends) is label_job.h's.
//
// One sheet from rows of darkness values (0 white .. 255 black):
//
//   const labelimaging::Tape* tape = labelimaging::FindTape("tzS12mm");
//   labelimaging::SheetSettings settings;
//   settings.tape = tape;
//   settings.cutting = labelimaging::Cutting::kAutoCut;
//   settings.margin_dots = labelimaging::MarginDots(5.0);
//   const auto page = labelimaging::PageGeometry::ForTape(*tape, static_cast<int>(rows.size()));
//   labelimaging::SheetWriter sheet(settings, labelimaging::HalftoneMethod::kErrorDiffusion);
//   if (!sheet.StartSheet(page)) return false;          // out of memory
//   for (const std::vector<uint8_t>& row : rows) sheet.AddGreyRow(row.data());
//   return sheet.FinishSheet(/*last=*/true, &printer);   // printer: a ByteSink
//
// Rows of dots (1 bit a pixel, most significant bit first) go in with
// AddBitRow instead, blocks of rows with AddRows. The rows are the label as
// read: the writer mirrors them for the print head and never changes the
// caller's rows (the tone curve works in the writer's own buffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace labelimaging {

// ---- Tapes --------------------------------------------------------------

inline constexpr int kHeadDots = 128;  // dots of a raster line across the tape

// The kind of tape as the printer is told it.
enum class TapeKind : uint8_t { kTape = 0x00, kHeatShrinkTube = 0x11 };

struct Tape {
  const char* name;         // "tzS12mm"
  TapeKind kind;
  uint8_t width_mm;         // as the printer is told it (3.5 mm tape: 4)
  uint16_t printable_dots;  // dots the tape takes across
  uint16_t first_dot;       // where they start in the 128-dot line
  double sold_width_mm;     // the width the tape is sold as (3.5 mm tape: 3.5)
};

// Every tape the printer takes.
std::span<const Tape> Tapes();

// The tape of that name, or nullptr.
const Tape* FindTape(std::string_view name);

// ---- Page geometry ----------------------------------------------------

// A sheet's pixels: `width` darkness values a row across the tape, `height`
// rows along it.
struct PageGeometry {
  int width = 0;
  int height = 0;

  static PageGeometry ForTape(const Tape& tape, int length_rows) { return {tape.printable_dots, length_rows}; }
  // Bytes of a row of the sheet's bitmap (one bit a dot); 0 when there is none.
  size_t BitmapRowBytes() const { return width > 0 ? static_cast<size_t>(width + 7) / 8 : 0; }
  // Raster lines the sheet sends; 0 for an empty or negative height.
  int LineCount() const { return height > 0 ? height : 0; }
};

// Margin of `mm` millimetres in dots at 180 dpi, within what the printer
// takes (14 .. 1800).
int MarginDots(double mm);

// ---- Row sources --------------------------------------------------------

// Where a front end's rows come from, a block at a time.
class RowSource {
 public:
  // Fills `bytes` bytes (whole rows of darkness values). False when they
  // are not all there; the sheet then ends with the rows given so far.
  virtual bool ReadRows(uint8_t* dst, size_t bytes) = 0;

 protected:
  ~RowSource() = default;
};

// ---- Tone and halftone ------------------------------------------------

// Brightness and contrast curves over darkness values. Parameters -50..50;
// 0 leaves the values alone. Brightness leaves pure white and pure black
// alone, contrast then applies to every value.
class ToneCurve {
 public:
  ToneCurve() = default;
  ToneCurve(int brightness, int contrast);
  void Apply(uint8_t* row, int length) const { Apply(row, row, length); }
  // The toned values of `length` values of `from` into `to` (may be `from`).
  void Apply(const uint8_t* from, uint8_t* to, int length) const;
  bool LeavesAlone() const { return brightness_ == 0 && contrast_ == 0; }

 private:
  int brightness_ = 0;
  int contrast_ = 0;
  uint8_t brightness_table_[256] = {};
  uint8_t contrast_table_[256] = {};
};

enum class HalftoneMethod { kThreshold, kOrderedDither, kErrorDiffusion };

// Turns rows of darkness values into rows of dots. Each row is mirrored:
// pixel j of a row of width w sets dot w - 1 - j, most significant bit first.
class Halftoner {
 public:
  virtual ~Halftoner() = default;
  // Sets the dots of `count` rows into cleared bitmap rows. The first row is
  // line `first_line` of the sheet; line 0 starts a new sheet.
  virtual void HalftoneRows(const uint8_t* rows, size_t stride, int width, int first_line, int count,
                            uint8_t* bits, size_t row_bytes) = 0;
};

std::unique_ptr<Halftoner> MakeHalftoner(HalftoneMethod method);

// ---- Output -------------------------------------------------------------

// Takes the printer's bytes. False when they could not be taken.
class ByteSink {
 public:
  virtual bool Write(const uint8_t* data, size_t size) = 0;

 protected:
  ~ByteSink() = default;
};

// How the tape is cut. The printer is told three cutting switches:
// AutoTypeCut (mode byte), NoCut and Chain (advanced mode byte). A front
// end offers three modes, one switch each; the rc file sets each switch on
// its own, and every combination is told to the printer as set, so each
// has its value here: a value's bits are its switches.
enum class Cutting : uint8_t {
  kNoCut = 0x2,  // the default
  kAutoCut = 0x1,
  kChain = 0x4,
  // Combinations only the rc file's switches reach.
  kSwitchesOff = 0x0,
  kAutoCutAndNoCut = 0x3,
  kAutoCutAndChain = 0x5,
  kNoCutAndChain = 0x6,
  kAllSwitches = 0x7,
};

// The value of the three switches as set.
Cutting CuttingOfSwitches(bool auto_cut, bool no_cut, bool chain);
bool AutoCuts(Cutting cutting);
bool NoCuts(Cutting cutting);
bool Chains(Cutting cutting);

// What the printer is told before each sheet.
struct SheetSettings {
  const Tape* tape = nullptr;
  bool high_resolution = false;  // any resolution but 180 dpi
  bool mirror = false;
  Cutting cutting = Cutting::kNoCut;
  int margin_dots = 14;
  bool compress = true;  // run-length encoded raster lines
};

inline constexpr size_t kCommandPartSize = 81;
// Where the command part holds the sheet's byte count (32 bits, little endian).
inline constexpr size_t kByteCountOffset = 4;

// One sheet after another: rows in, command part, raster lines and page end
// out. Keeps its halftoning state and its bitmap from sheet to sheet.
class SheetWriter {
 public:
  SheetWriter(const SheetSettings& settings, HalftoneMethod method, const ToneCurve& tone = ToneCurve());
  ~SheetWriter();
  SheetWriter(const SheetWriter&) = delete;
  SheetWriter& operator=(const SheetWriter&) = delete;

  // Starts a sheet of that geometry. False when its bitmap cannot be had.
  [[nodiscard]] bool StartSheet(const PageGeometry& page);

  // Tone and halftone of the next `count` rows, `stride` bytes apart; rows
  // beyond the sheet's height are left out. The rows are left as they are.
  void AddRows(const uint8_t* rows, size_t stride, int count);
  void AddGreyRow(const uint8_t* row);  // page.width darkness values
  void AddBitRow(const uint8_t* bits);  // page.width dots, 1 = black
  // Rows from the source in blocks until it has no more or the sheet is full.
  void AddRowsFrom(RowSource* source);
  // The same through the caller's block of `block_rows` rows of page.width
  // bytes. A block the source cannot fill is left out whole.
  void AddRowsFrom(RowSource* source, uint8_t* block, int block_rows);

  // The whole sheet: command part with its true byte count, raster lines
  // (rows never added are blank) and the page end: 0x1A after the last
  // sheet of a job, 0x0C otherwise. False when the sink failed.
  [[nodiscard]] bool FinishSheet(bool last, ByteSink* out);

  // The whole sheet but its page end, into `bytes` (emptied first): the
  // command part, whose byte count takes in the page end to come, and the
  // raster lines.
  void EncodeSheet(std::vector<uint8_t>* bytes) const;

  // The pieces, for a front end that writes them apart.
  void BuildCommandPart(uint32_t byte_count, uint8_t out[kCommandPartSize]) const;
  // Every raster line of the sheet; stops when the sink fails. Gives the
  // number of bytes written.
  size_t WriteRasterLines(ByteSink* out) const;
  static uint8_t PageEnd(bool last) { return last ? 0x1A : 0x0C; }

 private:
  SheetSettings settings_;
  ToneCurve tone_;
  std::unique_ptr<Halftoner> halftoner_;
  PageGeometry page_;
  // From calloc: a failed allocation is a result, not the end of the program.
  uint8_t* bitmap_ = nullptr;
  size_t bitmap_size_ = 0;
  std::vector<uint8_t> row_;  // one row, for AddBitRow
  // Toned rows on their way to the halftoner, kToneRows of them; from
  // malloc like the bitmap.
  uint8_t* toned_ = nullptr;
  size_t toned_size_ = 0;
  int rows_added_ = 0;        // rows below this were never added and are blank
};

}  // namespace labelimaging

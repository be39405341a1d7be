// The readers behind label_reading.h: the programs run as a user would run
// them, their output taken as it comes.
#include "tests/label_reading.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>

#include "imaging/label_job.h"
#include "imaging/sheet_png.h"
#include "tests/find_on_path.h"
#include "tests/testutil.h"

namespace testutil {
namespace {

struct StringSink final : labelimaging::ByteSink {
  std::string bytes;
  bool Write(const uint8_t* data, size_t size) override {
    bytes.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
};

std::string Folded(const std::string& text) {
  std::string words;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
    if (blank && (words.empty() || words.back() == ' ')) continue;
    words += blank ? ' ' : c;
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The picture as tesseract reads it best: the head's dots outside the tape
// (grey in the picture) white like the tape beyond the printable dots,
// scaled down by averaging to about 48 pixels a line of text (tesseract
// misreads blocky letters much larger than that), in a white frame
// (letters at a picture's edge are misread too). Written as PGM beside the
// PNG.
std::string PictureForOcr(const std::string& png, int lines) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string bytes = ReadFile(png);
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    ADD_FAILURE() << png << ": " << image.message;
    return png;
  }
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) {
    ADD_FAILURE() << png << ": " << image.message;
    return png;
  }
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  // The tape's rows: those of the first column that are not the grey of
  // the head's dots outside it.
  const uint8_t outside = grey[0];
  int tape_rows = 0;
  for (int y = 0; y < h; ++y) tape_rows += grey[static_cast<size_t>(y) * w] != outside;
  for (uint8_t& v : grey) v = v == outside ? 255 : v;
  const int factor = std::max(1, (tape_rows / std::max(lines, 1) + 24) / 48);
  constexpr int kFrame = 40;
  const int sw = w / factor, sh = h / factor;
  const int width = sw + 2 * kFrame, height = sh + 2 * kFrame;
  std::string pgm = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int sx = x - kFrame, sy = y - kFrame;
      int value = 255;
      if (sx >= 0 && sy >= 0 && sx < sw && sy < sh) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy) {
          for (int dx = 0; dx < factor; ++dx) sum += grey[static_cast<size_t>(sy * factor + dy) * w + sx * factor + dx];
        }
        value = sum / (factor * factor);
      }
      pgm += static_cast<char>(value);
    }
  }
  const std::string path = png + ".pgm";
  WriteFile(path, pgm);
  return path;
}

}  // namespace

std::string JobStreamOf(const labelimaging::Tape& tape, const std::vector<labelimaging::DrawnLabel>& labels) {
  labelimaging::JobSettings settings;
  settings.sheet.tape = &tape;
  StringSink printer;
  TempDir temp;
  labelimaging::PrintJob job(settings, &printer, temp.path());
  for (const labelimaging::DrawnLabel& label : labels) {
    EXPECT_EQ(job.AddPage(label.rows.data(), label.lines), labelimaging::JobResult::kOk);
  }
  EXPECT_EQ(job.EndJob(), labelimaging::JobResult::kOk);
  return printer.bytes;
}

bool WriteSheetPng(const labelimaging::Sheet& sheet, int scale, const std::string& path) {
  std::string png;
  const labelimaging::PictureError error = labelimaging::EncodePng(sheet, labelimaging::PictureOptions{scale}, &png);
  EXPECT_EQ(error, labelimaging::PictureError::kNone) << labelimaging::PictureErrorText(error);
  if (error != labelimaging::PictureError::kNone) return false;
  WriteFile(path, png);
  return true;
}

std::string OcrText(const std::string& png, int lines) {
  const std::string tesseract = FindOnPath("tesseract");
  EXPECT_FALSE(tesseract.empty()) << "tesseract is not installed (scripts/deps.sh installs it)";
  // One line: --psm 7; several: a uniform block of text.
  RunResult r = RunProgram(tesseract, {"tesseract", PictureForOcr(png, lines), "stdout", "--psm", lines > 1 ? "6" : "7"});
  EXPECT_EQ(r.status, 0) << r.err;
  return Folded(r.out);
}

std::string ZbarRead(const std::string& png) {
  const std::string zbarimg = FindOnPath("zbarimg");
  EXPECT_FALSE(zbarimg.empty()) << "zbarimg is not installed (scripts/deps.sh installs zbar-tools)";
  RunResult r = RunProgram(zbarimg, {"zbarimg", "--quiet", "--raw", png});
  return Trimmed(r.out);
}

std::string DmtxRead(const std::string& png) {
  const std::string dmtxread = FindOnPath("dmtxread");
  EXPECT_FALSE(dmtxread.empty()) << "dmtxread is not installed (scripts/deps.sh installs dmtx-utils)";
  RunResult r = RunProgram(dmtxread, {"dmtxread", png});
  return Trimmed(r.out);
}

}  // namespace testutil

// The readers behind label_reading.h: the programs run as a user would run
// them, their output taken as it comes.
#include "tests/label_reading.h"

#include <gtest/gtest.h>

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
  RunResult r = RunProgram(tesseract, {"tesseract", png, "stdout", "--psm", lines > 1 ? "6" : "7"});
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

// labelplace: the placement step of the LPRng input filter (labelif). Places
// each page of the job on the label of the rc file's media by the same rule
// as the CUPS filter and the printer application, and writes labelfilter's
// page images (raw PPM) to standard output.
//   labelplace -pi PAPERINF -media NAME [PDF]
// With PDF, Poppler draws the document's pages at 180 dpi, each at its own
// size; without, standard input has the pages Ghostscript rendered (raw PGM
// at 180 dpi). A page of another size than the label's is fitted, and
// standard error gets one "labelif:" line saying so. Status 0 done, 1 the
// pages could not be placed (one "labelif:" line says why), 2 a
// command-line error, 3 the file is no PDF Poppler can open (Ghostscript's
// turn; a "labelif:" line says so when it looks like a PDF).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/file_util.h"
#include "cupsfilter/lpr_label.h"
#include "cupsfilter/page_stage.h"
#include "imaging/pdf_pages.h"
#include "imaging/placement_note.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string* text) {
  fileutil::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  char buf[8192];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text->append(buf, static_cast<size_t>(got));
  }
}

void Say(const std::string& line) { std::fprintf(stderr, "labelif: %s\n", line.c_str()); }

// The stage's lines are worded for CUPS: its INFO text is what the LPRng
// job's status shows; its per-sheet PAGE lines mean nothing to lpd.
void StageMessage(const std::string& line) {
  constexpr std::string_view kInfo = "INFO: ";
  if (line.starts_with(kInfo)) Say(line.substr(kInfo.size()));
}

constexpr int kNotForPoppler = 3;

bool WriteOut(const std::string& out) {
  if (fileutil::WriteAll(STDOUT_FILENO, out)) return true;
  Say(std::string("cannot write the placed pages: ") + std::strerror(errno));
  return false;
}

// The pages of a PDF, drawn by Poppler one at a time.
int PlacePdf(const std::string& path, cupsfilter::PageStage* stage) {
  std::unique_ptr<labelimaging::PdfDocument> document;
  switch (labelimaging::PdfDocument::OpenFile(path, &document)) {
    case labelimaging::PdfOpen::kOk:
      break;
    case labelimaging::PdfOpen::kLocked:
      Say("the PDF document is encrypted and cannot be opened without its password");
      return 1;
    case labelimaging::PdfOpen::kUnreadable:
    case labelimaging::PdfOpen::kNoPages:
      if (labelimaging::FileLooksLikePdf(path)) Say("Poppler cannot open the PDF document; Ghostscript renders it instead");
      return kNotForPoppler;
  }
  std::string out;
  const labelimaging::PdfDrawEnd end = labelimaging::DrawPdfPages(
      *document, labelimaging::kResolutionDpi, {}, [&](const labelimaging::GrayImage& page) {
        out.clear();
        stage->PlaceImage(page, &out);
        return WriteOut(out);
      });
  if (end.stopped) return 1;
  switch (end.result) {
    case labelimaging::PdfPage::kOk:
      return 0;
    case labelimaging::PdfPage::kTooLarge:
      Say(labelimaging::TooLargeNote(end.page, end.width_mm, end.height_mm));
      return 1;
    case labelimaging::PdfPage::kFailed:
      break;
  }
  Say("Poppler cannot draw page " + std::to_string(end.page) + " of the PDF document");
  return 1;
}

// The pages Ghostscript rendered, from standard input.
int PlaceRendered(cupsfilter::PageStage* stage) {
  std::string out;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Say(std::string("cannot read the rendered pages: ") + std::strerror(errno));
      return 1;
    }
    if (got == 0) break;
    out.clear();
    if (!stage->Feed(buffer, static_cast<size_t>(got), &out)) {
      Say(stage->error().empty() ? "the rendered pages are not raw PGM images" : stage->error());
      return 1;
    }
    if (!WriteOut(out)) return 1;
  }
  if (stage->pages_read() == 0 || !stage->at_page_boundary()) {
    Say(stage->pages_read() == 0 ? "Ghostscript rendered no page" : "the last rendered page is cut short");
    return 1;
  }
  return 0;
}

int Run(int argc, char** argv) {
  std::string paperinf_path, media, pdf;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 < argc && arg == "-pi") {
      paperinf_path = argv[++i];
    } else if (i + 1 < argc && arg == "-media") {
      media = argv[++i];
    } else if (pdf.empty() && !arg.empty() && arg[0] != '-') {
      pdf = arg;
    } else {
      Say("labelplace: unknown argument \"" + arg + "\" (usage: labelplace -pi PAPERINF -media NAME [PDF])");
      return 2;
    }
  }
  if (paperinf_path.empty() || media.empty()) {
    Say("labelplace: usage: labelplace -pi PAPERINF -media NAME [PDF]");
    return 2;
  }
  std::string paperinf;
  if (!ReadWholeFile(paperinf_path, &paperinf)) {
    Say("cannot read " + paperinf_path + ": " + std::strerror(errno));
    return 1;
  }
  cupsfilter::PageStageConfig config;
  std::string error;
  if (!cupsfilter::LprLabelGeometry(paperinf, media, &config.label, &error)) {
    Say(error + " in " + paperinf_path);
    return 1;
  }
  config.label_name = media;
  cupsfilter::PageStage stage(config, StageMessage);
  return pdf.empty() ? PlaceRendered(&stage) : PlacePdf(pdf, &stage);
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }

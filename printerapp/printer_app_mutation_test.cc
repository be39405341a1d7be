// Damaged documents of every format the printer application takes (PNG,
// JPEG, PDF, PostScript, PWG raster, Apple raster), made from valid seeds
// by seeded mutations (bit flips, truncation, inserted garbage, huge sizes
// in the headers) and sent over IPP one after the other to a running
// server: it stays up, every document but an empty one (refused) gets a
// job, every job ends (completed, aborted or cancelled, none left
// processing), and the device holds whole sheets only.
//
//   LABEL_MUTATION_DOCUMENTS=2000 LABEL_MUTATION_SEED=7 printerapp_mutation_test
//
// sets the count (default 1200, 480 in the sanitizer build) and the seed
// (default 1); LABEL_MUTATION_BURNERS=2 keeps two more cores busy meanwhile.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <cups/raster.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/printer_app_load.h"
#include "tests/printer_app_server.h"
#include "tests/testutil.h"

namespace {

using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
// A couple of minutes on a busy machine in either build: the sanitizers
// make the server some five times slower. Multiples of 24, so that every
// format meets every mutation as often.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultDocuments = 480;
#else
constexpr int kDefaultDocuments = 1200;
#endif
const std::string kPreview = LABELPREVIEW_PATH;

int EnvNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

std::string Shell(const std::string& shell_command) {
  const testutil::RunResult r = testutil::RunProgram("/bin/sh", {"sh", "-c", shell_command});
  EXPECT_EQ(r.status, 0) << shell_command << ": " << r.err;
  return r.out;
}

// A grey page of 70 x `lines` with a frame and stripes, as PGM.
std::string Pgm(int lines) {
  std::string pixels(static_cast<size_t>(70) * lines, '\xFF');
  for (int y = 0; y < lines; ++y) {
    for (int x = 0; x < 70; ++x) {
      if (x < 2 || x > 67 || y < 2 || y > lines - 3 || (x + y) % 17 < 4) pixels[static_cast<size_t>(y) * 70 + x] = 0;
    }
  }
  return "P5\n70 " + std::to_string(lines) + "\n255\n" + pixels;
}

std::string Raster(cups_mode_t mode, int pages) {
  std::string bytes;
  cups_raster_t* raster = cupsRasterOpenIO(
      [](void* out, unsigned char* data, size_t size) -> ssize_t {
        static_cast<std::string*>(out)->append(reinterpret_cast<char*>(data), size);
        return static_cast<ssize_t>(size);
      },
      &bytes, mode);
  std::string page = Pgm(120).substr(std::string("P5\n70 120\n255\n").size());
  for (int p = 0; p < pages; ++p) {
    cups_page_header2_t header;
    EXPECT_TRUE(cupsRasterInitPWGHeader(&header, pwgMediaForPWG("na_letter_8.5x11in"), "sgray_8", 180, 180,
                                        "one-sided", nullptr));
    header.cupsWidth = 70;
    header.cupsHeight = 120;
    header.cupsBytesPerLine = 70;
    EXPECT_TRUE(cupsRasterWriteHeader2(raster, &header));
    cupsRasterWritePixels(raster, reinterpret_cast<unsigned char*>(page.data()), static_cast<unsigned>(page.size()));
  }
  cupsRasterClose(raster);
  return bytes;
}

void PutBigEndian(std::string* bytes, size_t at, uint32_t value, int size = 4) {
  if (at + static_cast<size_t>(size) > bytes->size()) return;
  for (int k = size - 1; k >= 0; --k, value >>= 8) (*bytes)[at + static_cast<size_t>(k)] = static_cast<char>(value & 0xFF);
}

void PutLittleOrBig(std::string* bytes, size_t at, uint32_t value, bool big) {
  if (big) return PutBigEndian(bytes, at, value);
  if (at + 4 > bytes->size()) return;
  for (int k = 0; k < 4; ++k, value >>= 8) (*bytes)[at + static_cast<size_t>(k)] = static_cast<char>(value & 0xFF);
}

struct Format {
  const char* name;
  const char* mime;
  std::string seed;
  // Writes huge (or zero) page sizes into the document's header.
  void (*huge)(std::string* bytes, std::mt19937* random);
};

uint32_t HugeValue(std::mt19937* random) {
  const uint32_t values[] = {0, 65535, 100000, 0x7FFFFFFF, 0xFFFFFFFF, 20001, 1u << 24};
  return values[std::uniform_int_distribution<size_t>(0, std::size(values) - 1)(*random)];
}

void HugePng(std::string* png, std::mt19937* random) {
  // IHDR: width and height after the signature and the chunk's length and
  // type; its CRC made right again, so the size itself is what is read.
  PutBigEndian(png, 16, HugeValue(random));
  PutBigEndian(png, 20, HugeValue(random));
  if (png->size() < 33) return;
  const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png->data() + 12), 17));
  PutBigEndian(png, 29, crc);
}

void HugeJpeg(std::string* jpeg, std::mt19937* random) {
  const size_t sof = jpeg->find("\xFF\xC0");
  if (sof == std::string::npos) return;
  PutBigEndian(jpeg, sof + 5, HugeValue(random) & 0xFFFF, 2);
  PutBigEndian(jpeg, sof + 7, HugeValue(random) & 0xFFFF, 2);
}

void HugePdf(std::string* pdf, std::mt19937* random) {
  const size_t box = pdf->find("/MediaBox");
  if (box == std::string::npos) return;
  const size_t end = pdf->find(']', box);
  if (end == std::string::npos) return;
  // The largest and the longest pages a PDF may name, none, absurd ones.
  const char* boxes[] = {"/MediaBox [0 0 14400 14400", "/MediaBox [0 0 14400 34", "/MediaBox [0 0 34 14400",
                         "/MediaBox [0 0 0 0", "/MediaBox [0 0 1e30 -1e30", "/MediaBox [0 0 200000 34"};
  pdf->replace(box, end - box, boxes[std::uniform_int_distribution<size_t>(0, std::size(boxes) - 1)(*random)]);
}

void HugePs(std::string* ps, std::mt19937* random) {
  const char* sizes[] = {"<< /PageSize [100000 100000] >> setpagedevice\n", "<< /PageSize [0 0] >> setpagedevice\n",
                         "<< /PageSize [14400 34] >> setpagedevice\n", "<< /HWResolution [72000 72000] >> setpagedevice\n"};
  ps->insert(0, sizes[std::uniform_int_distribution<size_t>(0, std::size(sizes) - 1)(*random)]);
}

void HugePwg(std::string* pwg, std::mt19937* random) {
  // The first page header after the 4-byte sync word: cupsWidth,
  // cupsHeight, ..., cupsBytesPerLine (big-endian in PWG raster).
  const uint32_t width = HugeValue(random);
  PutBigEndian(pwg, 4 + 376, width);
  PutBigEndian(pwg, 4 + 380, HugeValue(random));
  if ((*random)() % 2 == 0) PutBigEndian(pwg, 4 + 396, width);
}

void HugeUrf(std::string* urf, std::mt19937* random) {
  // "UNIRAST\0", the page count, then each page's 32-byte header with its
  // width and height at 12 and 16.
  PutLittleOrBig(urf, 8, HugeValue(random), true);
  PutBigEndian(urf, 12 + 12, HugeValue(random));
  PutBigEndian(urf, 12 + 16, HugeValue(random));
}

// The ways a document is damaged; `random` picks where and how much.
void FlipBits(const Format&, std::string* bytes, std::mt19937* random) {
  if (bytes->empty()) return;
  const int flips = std::uniform_int_distribution<int>(1, 24)(*random);
  for (int i = 0; i < flips; ++i) {
    const size_t at = std::uniform_int_distribution<size_t>(0, bytes->size() - 1)(*random);
    (*bytes)[at] ^= static_cast<char>(1 << std::uniform_int_distribution<int>(0, 7)(*random));
  }
}

void CutShort(const Format&, std::string* bytes, std::mt19937* random) {
  if (bytes->empty()) return;
  bytes->resize(std::uniform_int_distribution<size_t>(0, bytes->size() - 1)(*random));
}

void InsertGarbage(const Format&, std::string* bytes, std::mt19937* random) {
  std::string garbage(std::uniform_int_distribution<size_t>(1, 600)(*random), '\0');
  for (char& c : garbage) c = static_cast<char>((*random)() & 0xFF);
  bytes->insert(std::uniform_int_distribution<size_t>(0, bytes->size())(*random), garbage);
}

void HugeSizes(const Format& format, std::string* bytes, std::mt19937* random) { format.huge(bytes, random); }

struct Mutation {
  const char* name;
  void (*apply)(const Format& format, std::string* bytes, std::mt19937* random);
};

const Mutation kMutations[] = {
    {"bit flips", FlipBits},
    {"cut short", CutShort},
    {"garbage", InsertGarbage},
    {"huge sizes", HugeSizes},
};

std::string LogTail(const PrinterAppServer& server) {
  return Shell("tail -n 40 '" + server.log_path() + "'");
}

const char* StateName(int state) {
  switch (state) {
    case IPP_JSTATE_COMPLETED:
      return "completed";
    case IPP_JSTATE_ABORTED:
      return "aborted";
    case IPP_JSTATE_CANCELED:
      return "cancelled";
    default:
      return "not ended";
  }
}

TEST(PrinterAppMutation, DamagedDocumentsEndTheirJobsOnly) {
  const int count = EnvNumber("LABEL_MUTATION_DOCUMENTS", kDefaultDocuments);
  const int seed = EnvNumber("LABEL_MUTATION_SEED", 1);
  testutil::CpuBurners busy(EnvNumber("LABEL_MUTATION_BURNERS", 0));
  testutil::TempDir dir;
  testutil::WriteFile(dir / "page.pgm", Pgm(200));
  const std::string ps =
      "%!PS\n<< /PageSize [85 34] >> setpagedevice\n/Helvetica findfont 14 scalefont setfont\n"
      "1 1 2 { 4 10 moveto 10 string cvs show 2 setlinewidth 2 2 moveto 80 30 lineto stroke showpage } for\n";
  testutil::WriteFile(dir / "labels.ps", ps);
  std::vector<Format> formats = {
      {"PNG", "image/png", Shell("pnmtopng < '" + (dir / "page.pgm") + "'"), HugePng},
      {"JPEG", "image/jpeg", Shell("pnmtojpeg < '" + (dir / "page.pgm") + "'"), HugeJpeg},
      {"PDF", "application/pdf",
       Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -dCompressPages=false -sDEVICE=pdfwrite -sOutputFile=- '" +
           (dir / "labels.ps") + "'"),
       HugePdf},
      {"PostScript", "application/postscript", ps, HugePs},
      {"PWG raster", "image/pwg-raster", Raster(CUPS_RASTER_WRITE_PWG, 2), HugePwg},
      {"Apple raster", "image/urf", Raster(CUPS_RASTER_WRITE_APPLE, 2), HugeUrf},
  };
  for (const Format& format : formats) ASSERT_FALSE(format.seed.empty()) << format.name;

  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("lw", "lw4100dx")) << server.error();
  const std::string device = server.DevicePath("lw");
  // Every seed prints as it is.
  for (const Format& format : formats) {
    testutil::WriteFile(device, "");
    const int job = server.PrintBytes("lw", format.mime, format.seed);
    ASSERT_GT(job, 0) << format.name << ": " << server.error();
    EXPECT_EQ(server.WaitForJob("lw", job).state, IPP_JSTATE_COMPLETED) << format.name;
    EXPECT_EQ(testutil::CheckSheets(kPreview, testutil::ReadFile(device)), "") << format.name;
  }

  // Document i is format i % 6 damaged the way (i / 6) % 4, so that every
  // pair gets its share; the seed alone makes the campaign again.
  std::mt19937 random(static_cast<unsigned>(seed));
  // Documents and the jobs' ends by format and mutation.
  std::map<std::string, std::map<std::string, std::map<std::string, int>>> figures;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    const Format& format = formats[static_cast<size_t>(i) % formats.size()];
    const Mutation& mutation = kMutations[static_cast<size_t>(i) / formats.size() % std::size(kMutations)];
    std::string document = format.seed;
    mutation.apply(format, &document, &random);
    SCOPED_TRACE(std::string(format.name) + ", " + mutation.name + ": document " + std::to_string(i) + " of seed " +
                 std::to_string(seed));
    testutil::WriteFile(device, "");
    const int job = server.PrintBytes("lw", format.mime, document);
    std::map<std::string, int>& row = figures[format.name][mutation.name];
    ++row["documents"];
    if (document.empty()) {
      // No document at all is refused at once; anything else is taken,
      // whatever becomes of it.
      EXPECT_EQ(job, 0);
      EXPECT_EQ(server.error(), "Print-Job failed: No file in request.");
      ++row["refused"];
      continue;
    }
    ASSERT_GT(job, 0) << server.error() << "\nthe server's log ends:\n" << LogTail(server);
    const PrinterAppServer::JobEnd end = server.WaitForJob("lw", job);
    ASSERT_GE(end.state, IPP_JSTATE_CANCELED) << "job " << job << " has not ended; the server's log ends:\n"
                                              << LogTail(server);
    ++row[StateName(end.state)];
    EXPECT_EQ(testutil::CheckSheets(kPreview, testutil::ReadFile(device)), "") << "job " << job;
    ASSERT_TRUE(testutil::ServerAlive(server)) << "the server died: " << testutil::ReadFile(server.dir() + "/server.out");
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("%d damaged documents (seed %d) in %.0f s:\n", count, seed, seconds);
  std::printf("  %-13s %-11s %10s %8s %10s %8s %10s\n", "format", "mutation", "documents", "refused", "completed",
              "aborted", "cancelled");
  for (const auto& [format, rows] : figures) {
    for (const auto& [mutation, row] : rows) {
      auto n = [&row](const char* what) { return row.contains(what) ? row.at(what) : 0; };
      std::printf("  %-13s %-11s %10d %8d %10d %8d %10d\n", format.c_str(), mutation.c_str(), n("documents"),
                  n("refused"), n("completed"), n("aborted"), n("cancelled"));
    }
  }
  EXPECT_TRUE(testutil::ServerAlive(server));
  // None left pending or processing.
  EXPECT_EQ(server.PrinterAttribute("lw", "queued-job-count"), "0");
  EXPECT_EQ(server.PrinterAttribute("lw", "printer-state"), "idle");
}

}  // namespace

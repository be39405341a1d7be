// Fuzzes the paper information lookup and what the page geometry it gives
// does to a whole job: any file bytes, any Media value (built-in item or
// custom identifier), then, when a line was found, the job with that width
// and height run on a small page stream with mixed settings. The job must
// end with status 0 or 1, and a delivered job (0) must leave no spool, trim
// or replay file behind.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/option_table.h"
#include "common/report.h"
#include "filter/job.h"
#include "filter/job_record.h"
#include "filter/job_settings.h"
#include "imaging/tapes.h"
#include "fuzz/fuzz_input.h"

namespace {

using namespace tzstore;

[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("paper_info_fuzz", what); }

// Names of the files in the directory, one a line.
std::string ListEntries(const std::string& dir) {
  std::string names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names += std::string(e->d_name) + "\n";
    }
    ::closedir(d);
  }
  return names;
}

void RemoveEntries(const std::string& dir) {
  const std::string names = ListEntries(dir);
  size_t start = 0;
  for (size_t nl; (nl = names.find('\n', start)) != std::string::npos; start = nl + 1) {
    ::unlink((dir + "/" + names.substr(start, nl - start)).c_str());
  }
}

void SelectItem(RcInfo* rc, int param, uint8_t pick) {
  Param& p = rc->param_list[param];
  if (p.item_count > 0) p.index = static_cast<int16_t>(pick % p.item_count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzkit::MemFile paper("paperinf");
  static fuzzkit::MemFile pages("pages");
  static const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  static const bool env = ::unsetenv("TMPDIR") == 0;
  (void)env;
  const std::string& dir = fuzzkit::ScratchDir();

  fuzzkit::ByteReader in(data, size);
  labelfilter::Job job;
  RcInfo* rc = &job.rc;
  InitRcInfo(rc);
  const uint8_t media = in.Byte();
  if (media < 0x80) {
    SelectItem(rc, kParamMedia, media);
  } else {
    rc->param_list[kParamMedia].index = -1;
    const std::string_view id = in.Text(80);
    std::snprintf(rc->custom_media, sizeof rc->custom_media, "%.*s", static_cast<int>(id.size()), id.data());
  }
  SelectItem(rc, kParamHalftone, in.Byte());
  SelectItem(rc, kParamTrimTape, in.Byte());
  SelectItem(rc, kParamMirror, in.Byte());
  SelectItem(rc, kParamChain, in.Byte());
  rc->param_list[kParamBrightness].value = static_cast<int16_t>(static_cast<int8_t>(in.Byte()));
  rc->param_list[kParamContrast].value = static_cast<int16_t>(static_cast<int8_t>(in.Byte()));
  rc->param_list[kParamMargin].value = static_cast<int16_t>(in.Word());
  job.settings.copies = 1 + in.Byte() % 3;
  job.settings.collate = in.Bool();
  paper.Set(in.Bytes(in.Word() % 2048));

  using tzstore::StoreError;
  const StoreError found = labelfilter::DeriveJobSettings(*rc, paper.path().c_str(), &job.settings);
  if (found != StoreError::kNone) {
    if (found != StoreError::kPaperInfFormat && found != StoreError::kPaperInfoNotFound) {
      Fail("unexpected lookup result");
    }
    return 0;
  }
  const labelfilter::JobSettings& settings = job.settings;
  const auto tapes = labelimaging::Tapes();
  const labelimaging::Tape* tape = settings.sheet.tape;
  if (tape != &labelimaging::kNoTape && (tape < tapes.data() || tape >= tapes.data() + tapes.size())) {
    Fail("tape outside the table");
  }
  if (settings.page.LineCount() < 0 || settings.sheet.margin_dots < 14 || settings.sheet.margin_dots > 1800) {
    Fail("job geometry");
  }
  // Larger jobs are sound too, but cost more than a fuzz input may: every
  // line of every page is encoded, even on a page without pixels.
  const long work = (static_cast<long>(std::abs(settings.page.width)) + 64) * std::abs(settings.page.height);
  if (work > 200000) return 0;

  const uint8_t block = in.Byte();
  const std::string_view stream = in.Rest();
  size_t headers = 0;
  for (size_t at = stream.find("P6"); at != std::string_view::npos; at = stream.find("P6", at + 2)) ++headers;
  if (headers > 8) return 0;
  pages.Set(stream);
  if (::lseek(pages.fd(), 0, SEEK_SET) != 0) Fail("lseek");
  job.settings.sheet.compress = true;
  job.args.input_fd = pages.fd();
  // Small read blocks: page images cross block ends often.
  job.input = std::make_unique<labelfilter::InputStream>(pages.fd(), 64 + block * 16);
  job.args.output_fd = devnull;
  job.spool_dir = dir;
  job.default_temp_dir = dir;
  if (const std::string before = ListEntries(dir); !before.empty()) Fail("files before the job: " + before);
  const int status = labelfilter::RunJob(&job);
  if (status != 0 && status != 1) Fail("job status neither 0 nor 1");
  const std::string left = ListEntries(dir);
  if (status != 0) {
    // A job that was not delivered may leave its spool files (the closing
    // steps of a failed sheet keep them); clear them for the next input.
    RemoveEntries(dir);
    return 0;
  }
  if (!left.empty()) Fail("a delivered job left files behind: " + left);
  return 0;
}

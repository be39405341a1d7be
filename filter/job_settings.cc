// Turning the settings and the paper information into the job's settings.
#include "filter/job_settings.h"

#include <cstdio>
#include <cstring>

#include "common/file_util.h"
#include "common/line_text.h"
#include "common/rc_file.h"
#include "common/report.h"
#include "imaging/tapes.h"

namespace labelfilter {
namespace {

using labelimaging::HalftoneMethod;
using tzstore::RcInfo;
using tzstore::StoreError;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Where the colon stands after a custom label format's key: identifier,
// slash, then the name whose length the identifier holds at offsets 13-14.
// -1 when the identifier carries no readable length.
long CustomColonPos(const char* name, size_t len) {
  if (len < 15) return -1;
  const int hi = HexDigit(name[13]);
  const int lo = HexDigit(name[14]);
  if (hi < 0 || lo < 0) return -1;
  return static_cast<long>(len) + 1 + hi * 16 + lo;
}

int ClampTone(int v) { return v < -50 ? -50 : (v > 50 ? 50 : v); }

// The page of a paper information entry. Its sizes are 16-bit values:
// larger numbers wrap (kept for compatibility, the paper information was
// always read so).
labelimaging::PageGeometry PaperPage(long width, long height) {
  return {static_cast<int16_t>(width), static_cast<int16_t>(height)};
}

}  // namespace

HalftoneMethod HalftoneMethodOfCode(int code) {
  switch (code) {
    case 1:
      return HalftoneMethod::kThreshold;
    case 2:
      return HalftoneMethod::kOrderedDither;
    case 0:
    default:  // kept for compatibility: an unknown code diffuses
      return HalftoneMethod::kErrorDiffusion;
  }
}

tzstore::StoreError LookupPaperInfo(const char* paperinf_path, const RcInfo& rc, JobSettings* settings) {
  const tzstore::Param& media = rc.param_list[tzstore::kParamMedia];
  const bool custom = media.index == -1;
  char name[1024];
  std::snprintf(name, sizeof name, "%s", custom ? rc.custom_media : media.items[media.index]);
  const size_t len = std::strlen(name);

  fileutil::UniqueFile fp(std::fopen(paperinf_path, "r"));
  if (!fp) return tzstore::ReportError(tzstore::StoreError::kCannotOpenFile, paperinf_path);

  char line[tzstore::kLineSize];
  while (tzstore::ReadLine(line, sizeof line, fp.get())) {
    if (std::strncmp(line, name, len) != 0) continue;
    const long colon = custom ? CustomColonPos(name, len) : static_cast<long>(len);
    if (colon < 0 || static_cast<size_t>(colon) >= std::strlen(line) || line[colon] != ':') continue;

    char* tab1 = std::strchr(line, '\t');
    char* tab2 = tab1 != nullptr ? std::strchr(tab1 + 1, '\t') : nullptr;
    if (tab2 == nullptr) return tzstore::ReportError(tzstore::StoreError::kPaperInfFormat, name);
    *tab2 = '\0';
    settings->page = PaperPage(tzstore::ParseDecimal(tab1 + 1), tzstore::ParseDecimal(tab2 + 1));
    settings->sheet.tape = labelimaging::FindTapeForPage(name, settings->page.width);
    return StoreError::kNone;
  }
  return tzstore::ReportError(tzstore::StoreError::kPaperInfoNotFound, name);
}

tzstore::StoreError DeriveJobSettings(const RcInfo& rc, const char* paperinf_path, JobSettings* settings) {
  using namespace tzstore;
  const Param* p = rc.param_list;
  labelimaging::SheetSettings& sheet = settings->sheet;
  const bool chain = GetPjpInnerValue(kParamChain, &rc) != 0;

  settings->brightness = p[kParamBrightness].value;
  settings->contrast = ClampTone(p[kParamContrast].value);
  settings->halftone = HalftoneMethodOfCode(GetPjpInnerValue(kParamHalftone, &rc));
  const bool no_cut = GetPjpInnerValue(kParamNoCut, &rc) != 0;
  settings->trim_tape = GetPjpInnerValue(kParamTrimTape, &rc) == 1;
  // Each switch is told to the printer as set, in any combination.
  sheet.cutting = labelimaging::CuttingOfSwitches(GetPjpInnerValue(kParamAutoTypeCut, &rc) != 0, no_cut, chain);
  sheet.mirror = GetPjpInnerValue(kParamMirror, &rc) != 0;
  // Inner value 0 is 180 dpi.
  sheet.high_resolution = GetPjpInnerValue(kParamResolution, &rc) != 0;
  const double margin_mm = p[kParamMargin].value;

  const StoreError found = LookupPaperInfo(paperinf_path, rc, settings);
  if (found != StoreError::kNone) return found;
  sheet.margin_dots = labelimaging::MarginDots(margin_mm);
  return StoreError::kNone;
}

tzstore::StoreError LoadJobSettings(const JobArgs& args, JobSettings* settings, RcInfo* rc) {
  using namespace tzstore;
  InitRcInfo(rc);
  const StoreError loaded = LoadRcFile(args.rc_path.c_str(), rc);
  settings->copies = rc->param_list[kParamCopies].value;
  settings->collate = rc->param_list[kParamCollate].index > 0;
  if (loaded != StoreError::kNone) return loaded;
  return DeriveJobSettings(*rc, args.paperinf_path.c_str(), settings);
}

}  // namespace labelfilter

// Turning the settings and the paper information into the job record.
#include "filter/job_settings.h"

#include <cstdio>
#include <cstring>

#include "common/file_util.h"
#include "common/line_text.h"
#include "common/rc_file.h"
#include "common/report.h"

namespace labelfilter {
namespace {

using tzstore::RcInfo;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Where the colon stands after a custom label format's key: identifier,
// slash, then the name whose length the identifier holds at offsets 13-14.
// -1 when the identifier carries no readable length.
long CustomColonPos(const char* pszName, size_t nLen) {
  if (nLen < 15) return -1;
  const int hi = HexDigit(pszName[13]);
  const int lo = HexDigit(pszName[14]);
  if (hi < 0 || lo < 0) return -1;
  return static_cast<long>(nLen) + 1 + hi * 16 + lo;
}

int16_t ClampTone(int v) { return static_cast<int16_t>(v < -50 ? -50 : (v > 50 ? 50 : v)); }

}  // namespace

int LookupPaperInfo(const char* pszPaperInf, PrintContext* pCtx, const RcInfo* pRcInfo) {
  const tzstore::Param& media = pRcInfo->pParamList[tzstore::PARAM_MEDIA];
  const bool custom = media.nIndex == -1;
  char name[1024];
  std::snprintf(name, sizeof name, "%s", custom ? pRcInfo->szCustomMedia : media.ppszItem[media.nIndex]);
  const size_t len = std::strlen(name);

  fileutil::UniqueFile fp(std::fopen(pszPaperInf, "r"));
  if (!fp) return tzstore::ReportError(tzstore::ERR_CANNOT_OPEN_FILE, pszPaperInf);

  char line[tzstore::kLineSize];
  while (tzstore::ReadLine(line, sizeof line, fp.get())) {
    if (std::strncmp(line, name, len) != 0) continue;
    const long colon = custom ? CustomColonPos(name, len) : static_cast<long>(len);
    if (colon < 0 || static_cast<size_t>(colon) >= std::strlen(line) || line[colon] != ':') continue;

    char* tab1 = std::strchr(line, '\t');
    char* tab2 = tab1 != nullptr ? std::strchr(tab1 + 1, '\t') : nullptr;
    if (tab2 == nullptr) return tzstore::ReportError(tzstore::ERR_PAPERINF_FORMAT, name);
    *tab2 = '\0';
    pCtx->nWidth = static_cast<int16_t>(tzstore::ParseDecimal(tab1 + 1));
    pCtx->nHeight = static_cast<int16_t>(tzstore::ParseDecimal(tab2 + 1));
    pCtx->pMedia = FindMedia(name, pCtx->nWidth);
    return 0;
  }
  return tzstore::ReportError(tzstore::ERR_PAPER_INFO_NOT_FOUND, name);
}

int DeriveJobSettings(PrintContext* pCtx, const RcInfo* pRcInfo, const char* pszPaperInf) {
  using namespace tzstore;
  const Param* p = pRcInfo->pParamList;
  pCtx->nNoChain = GetPjpInnerValue(PARAM_CHAIN, pRcInfo) == 0 ? 1 : 0;

  // A higher Brightness setting prints lighter: the parameter is negated.
  const int brightness = p[PARAM_BRIGHTNESS].nValue;
  pCtx->nBrightness = static_cast<int16_t>(brightness < -50 ? 50 : (brightness > 50 ? -50 : -brightness));
  pCtx->nContrast = ClampTone(p[PARAM_CONTRAST].nValue);
  BuildToneTable(TONE_BRIGHTNESS, pCtx->nBrightness, &pCtx->tone);
  BuildToneTable(TONE_CONTRAST, pCtx->nContrast, &pCtx->tone);

  switch (GetPjpInnerValue(PARAM_HALFTONE, pRcInfo)) {
    case 1:
      pCtx->nHalftone = HALFTONE_BINARY;
      break;
    case 2:
      pCtx->nHalftone = HALFTONE_DITHER;
      break;
    default:
      pCtx->nHalftone = HALFTONE_ERROR_DIFFUSION;
      break;
  }
  pCtx->nNoCut = static_cast<int16_t>(GetPjpInnerValue(PARAM_NOCUT, pRcInfo));
  pCtx->nTrimTape = static_cast<int16_t>(GetPjpInnerValue(PARAM_TRIMTAPE, pRcInfo));
  pCtx->nAutoCut = static_cast<int16_t>(GetPjpInnerValue(PARAM_AUTOTYPECUT, pRcInfo));
  pCtx->nMirror = static_cast<int16_t>(GetPjpInnerValue(PARAM_MIRROR, pRcInfo));
  pCtx->nResolution = static_cast<int16_t>(GetPjpInnerValue(PARAM_RESOLUTION, pRcInfo) + 1);
  pCtx->dMarginMm = p[PARAM_MARGIN].nValue;

  const int rc = LookupPaperInfo(pszPaperInf, pCtx, pRcInfo);
  if (rc != 0) return rc;

  const double dots = 180.0 * pCtx->dMarginMm / 25.4 + 0.5;
  int margin = static_cast<int>(dots);
  if (margin <= 13) margin = 14;
  if (margin > 1800) margin = 1800;
  pCtx->nMarginDots = static_cast<int16_t>(margin);

  SetBandGeometry(pCtx, pCtx->nHeight);
  pCtx->nBandIndex = 0;
  pCtx->nBandTop = 0;
  pCtx->nBandLines = 0;
  pCtx->nRowStride = pCtx->nWidth;
  pCtx->nToneLength = pCtx->nWidth;
  pCtx->nLineCount = pCtx->nHeight < 0 ? 0 : pCtx->nHeight;
  return 0;
}

int LoadJobSettings(JobArgs* pArgs, PrintContext* pCtx, RcInfo* pRcInfo) {
  using namespace tzstore;
  InitRcInfo(pRcInfo);
  const int rc = LoadRcFile(pArgs->rcPath.c_str(), pRcInfo);
  pArgs->nCopies = pRcInfo->pParamList[PARAM_COPIES].nValue;
  pArgs->nCollate = pRcInfo->pParamList[PARAM_COLLATE].nIndex;
  if (rc != 0) return rc;
  return DeriveJobSettings(pCtx, pRcInfo, pArgs->paperinfPath.c_str());
}

}  // namespace labelfilter

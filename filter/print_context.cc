// Band geometry of the job record.
#include "filter/print_context.h"

namespace labelfilter {

void SetBandGeometry(PrintContext* pCtx, int16_t nHeight) {
  // 1000 lines give 2 bands, the last of 488; 1024 give 2 full ones. A height of 0 gives no bands
  // but still sets nLastBandLines to 512.
  if (nHeight % kBandLines == 0) {
    pCtx->nBandCount = static_cast<int16_t>(nHeight / kBandLines);
    pCtx->nLastBandLines = kBandLines;
  } else {
    pCtx->nBandCount = static_cast<int16_t>(nHeight / kBandLines + 1);
    pCtx->nLastBandLines = static_cast<int16_t>(nHeight % kBandLines);
  }
}

}  // namespace labelfilter

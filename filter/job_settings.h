// Turning the printer's default settings (rc file) and the media's page size
// (paper information file) into the job record.
#pragma once

#include "common/option_table.h"
#include "filter/job_args.h"
#include "filter/print_context.h"

namespace labelfilter {

// Loads the rc file into pRcInfo (which starts with the built-in defaults),
// sets the copy settings of pArgs and derives the job record. Gives 0 or the
// reported error code (1, 5, 6 or 7).
[[nodiscard]] int LoadJobSettings(JobArgs* pArgs, PrintContext* pCtx, tzstore::RcInfo* pRcInfo);

// Fills the job record from the settings and the paper information file.
// Gives 0 or the error code of LookupPaperInfo.
[[nodiscard]] int DeriveJobSettings(PrintContext* pCtx, const tzstore::RcInfo* pRcInfo, const char* pszPaperInf);

// Finds the media's line in the paper information file and sets nWidth,
// nHeight and pMedia. Gives 0, ERR_CANNOT_OPEN_FILE, ERR_PAPERINF_FORMAT or
// ERR_PAPER_INFO_NOT_FOUND, each reported.
[[nodiscard]] int LookupPaperInfo(const char* pszPaperInf, PrintContext* pCtx, const tzstore::RcInfo* pRcInfo);

}  // namespace labelfilter

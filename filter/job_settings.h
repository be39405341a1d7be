// Turning the printer's default settings (rc file) and the media's page size
// (paper information file) into the job's settings.
#pragma once

#include "common/option_table.h"
#include "common/report.h"
#include "filter/job_args.h"
#include "imaging/label_imaging.h"
#include "imaging/label_job.h"

namespace labelfilter {

// What the two settings files give a job; set once, read by the page loop:
// the settings every front end has, and the page the paper information
// gives.
struct JobSettings : labelimaging::JobSettings {
  labelimaging::PageGeometry page;
};

// The halftone method of the rc file's inner value: 1 threshold ("Binary"),
// 2 ordered dither ("Dither"), 0 error diffusion ("ErrorDiffusion"). Any
// other value is error diffusion too (kept for compatibility).
labelimaging::HalftoneMethod HalftoneMethodOfCode(int code);

// Loads the rc file into `rc` (which starts with the built-in defaults),
// then derives the settings. Gives kNone or the reported error; the copy
// settings are set even when the rc file failed.
[[nodiscard]] tzstore::StoreError LoadJobSettings(const JobArgs& args, JobSettings* settings, tzstore::RcInfo* rc);

// Fills the settings from the rc record and the paper information file.
// Gives kNone or the error of LookupPaperInfo.
[[nodiscard]] tzstore::StoreError DeriveJobSettings(const tzstore::RcInfo& rc, const char* paperinf_path,
                                                    JobSettings* settings);

// Finds the media's line in the paper information file and sets the page
// and the tape. Gives kNone, kCannotOpenFile, kPaperInfFormat or
// kPaperInfoNotFound, each reported.
[[nodiscard]] tzstore::StoreError LookupPaperInfo(const char* paperinf_path, const tzstore::RcInfo& rc,
                                                  JobSettings* settings);

}  // namespace labelfilter

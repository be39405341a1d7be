// The job's print settings: the model's defaults from its rc file, then the
// queue's PPD defaults, then the options of the job, each value checked
// against what the model's function file allows.
#pragma once

#include <string>
#include <vector>

#include "common/option_table.h"
#include "cupsfilter/cups_args.h"
#include "cupsfilter/ppd_info.h"

namespace cupsfilter {

struct JobChoices {
  std::string media;    // chosen page size: a media item, a format's identifier or "Custom.WxH<unit>"
  std::string media_error;   // a size asked for that is none of these ("PageSize=A4"); the job fails
  bool heat_shrink = false;  // MediaType / media-type asks for heat-shrink tube
  int copies = 1;       // copies the job asks for
  bool collate = false;
};

// Applies the PPD defaults and then the job's options to `rc_info`, which
// holds the model's rc file read over its function file. Values a setting
// does not offer (or the function file does not allow) are skipped with a
// line in `warnings`. The media comes from PageSize, PageRegion or media
// (the first part of it that names a PPD page size or a custom size
// "Custom.WxH[mm|cm|in|pt]"), else from the PPD's default page size, else
// from the rc file; a size asked for that is neither sets media_error. Copies and collation are
// written into the record the way the print filter reads them: with
// collation on the filter prints each page once and the document is fed to
// it once per copy.
void ApplyJobOptions(const PpdInfo& ppd, const std::vector<CupsOption>& options, int copies, tzstore::RcInfo* rc_info,
                     JobChoices* choices, std::vector<std::string>* warnings);

// The rc file's media name: the selected item, or the custom identifier.
std::string RcMediaName(const tzstore::RcInfo& rc_info);

// Selects `media` in the record: a built-in item by index, anything else as
// the custom media text.
void SetRcMedia(tzstore::RcInfo* rc_info, const std::string& media);

}  // namespace cupsfilter

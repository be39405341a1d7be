// The per-job files handed to labelfilter: the rc file with the job's
// settings and, for a format only the PPD knows, a paper information line.
// They live in the job's private directory and are readable by the owner
// only.
#pragma once

#include <string>

#include "common/option_table.h"
#include "cupsfilter/paper_size.h"

namespace cupsfilter {

// The rc file text of the record: "[<printer name>]" and the thirteen
// settings in table order, the same lines the settings tool writes.
std::string RcFileText(const tzstore::RcInfo& rc_info);

// "<media>:\t<width>\t<height>\n", one paper information line.
std::string PaperInfLine(const std::string& media, const PaperSize& size);

// Creates `path` exclusively with mode 0600 (never through an existing file
// or link) and writes `text` whole. Gives false with errno set on failure;
// a partly written file is removed.
[[nodiscard]] bool WritePrivateFile(const std::string& path, const std::string& text);

}  // namespace cupsfilter

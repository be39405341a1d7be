// The spool files of each sheet: the command file with the command part,
// the raster file its lines go to, and the page end byte that closes it.
#pragma once

#include <cstdint>

#include "filter/spool.h"
#include "imaging/label_imaging.h"

namespace labelfilter {

// The byte count a command file holds until delivery fills in the sheet's
// own (the sheet's files are complete only then).
inline constexpr uint32_t kSpooledByteCount = 381;

// Writes the sheet's command file and opens its raster file. False after
// printing the reason.
[[nodiscard]] bool StartSheet(const labelimaging::SheetWriter& writer, SpoolState* spool, SendBuffer* buf);

// Writes the command part into a new command file. False when it failed,
// reported.
[[nodiscard]] bool SendSheetCommands(const labelimaging::SheetWriter& writer, SpoolState* spool);

// Ends the current sheet's raster file with its page end byte.
void EndSheet(SpoolState* spool, SendBuffer* buf, bool last);

}  // namespace labelfilter

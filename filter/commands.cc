// The spool files of each sheet.
#include "filter/commands.h"

#include <cstdio>

namespace labelfilter {
namespace {

constexpr long kJobInfoSize = 58;  // the part's first piece, reported on its own

}  // namespace

bool SendSheetCommands(const labelimaging::SheetWriter& writer, SpoolState* spool) {
  if (!OpenSpoolFile(spool)) {
    std::fputs("ERROR: Send command failed.\n", stderr);
    return false;
  }
  uint8_t part[labelimaging::kCommandPartSize];
  writer.BuildCommandPart(kSpooledByteCount, part);
  // The job information block and the commands follow each other without a
  // gap, so one write carries them all; a short write is reported by the
  // piece it stopped in.
  const long written = WriteSpool(spool, part, sizeof part);
  if (written < kJobInfoSize) {
    std::fputs("ERROR: Send command failed. during job information\n", stderr);
    return false;
  }
  if (written != static_cast<long>(sizeof part)) {
    std::fputs("ERROR: Send command failed.\n", stderr);
    return false;
  }
  CloseSpoolFile(spool);
  return true;
}

bool StartSheet(const labelimaging::SheetWriter& writer, SpoolState* spool, SendBuffer* buf) {
  if (!SendSheetCommands(writer, spool)) {
    std::fputs("ERROR: Initializing printer for new job failed.\n", stderr);
    return false;
  }
  if (!OpenSpoolFile(spool)) {
    std::fputs("ERROR: Initializing the printer for new page failed.\n", stderr);
    return false;
  }
  EmptySendBuffer(buf);
  return true;
}

void EndSheet(SpoolState* spool, SendBuffer* buf, bool last) {
  FinishRasterFile(spool, buf, labelimaging::SheetWriter::PageEnd(last));
}

}  // namespace labelfilter

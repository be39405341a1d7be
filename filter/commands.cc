// The spool files of each sheet.
#include "filter/commands.h"

#include <cstdio>

namespace labelfilter {
namespace {

constexpr long kJobInfoSize = 58;  // the part's first piece, reported on its own

}  // namespace

int SendSheetCommands(const labelimaging::SheetWriter& writer, SpoolState* spool) {
  if (OpenSpoolFile(spool) != 0) {
    std::fputs("ERROR: Send command failed.\n", stderr);
    return 1;
  }
  uint8_t part[labelimaging::kCommandPartSize];
  writer.BuildCommandPart(kSpooledByteCount, part);
  // The job information block and the commands follow each other without a
  // gap, so one write carries them all; a short write is reported by the
  // piece it stopped in.
  const long written = WriteSpool(spool, part, sizeof part);
  if (written < kJobInfoSize) {
    std::fputs("ERROR: Send command failed. during job information\n", stderr);
    return 1;
  }
  if (written != static_cast<long>(sizeof part)) {
    std::fputs("ERROR: Send command failed.\n", stderr);
    return 1;
  }
  CloseSpoolFile(spool);
  return 0;
}

int StartSheet(const labelimaging::SheetWriter& writer, SpoolState* spool, SendBuffer* buf) {
  const int sent = SendSheetCommands(writer, spool);
  if (sent != 0) {
    std::fputs("ERROR: Initializing printer for new job failed.\n", stderr);
    return sent;
  }
  if (OpenSpoolFile(spool) != 0) {
    std::fputs("ERROR: Initializing the printer for new page failed.\n", stderr);
    return -1;
  }
  EmptySendBuffer(buf);
  return 0;
}

void EndSheet(SpoolState* spool, SendBuffer* buf, bool last) {
  FinishRasterFile(spool, buf, labelimaging::SheetWriter::PageEnd(last));
}

}  // namespace labelfilter

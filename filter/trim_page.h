// Tape trimming of one page: the page is read whole, its blank rows at both
// ends dropped, and the kept rows stored for the first copy's rendering.
#pragma once

#include "filter/job_record.h"

namespace labelfilter {

// Reads the page and sets the job's page to the settings' page lowered to
// the kept rows.
void TrimPage(Job* job);

// Hands the next `bytes` bytes of kept rows to a band. False when they are
// not all there.
[[nodiscard]] bool ReadTrimmedRows(Job* job, uint8_t* dest, size_t bytes);

// Drops the kept rows after the first copy; the file stays for removal.
void ReleaseTrimmedRows(TrimState* trim);

// Closes and removes the trim file.
void RemoveTrimFile(TrimState* trim);

}  // namespace labelfilter

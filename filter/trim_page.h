// Tape trimming of one page: the page is read whole, its blank rows at both
// ends dropped, and the kept rows stored for the first copy's rendering.
#pragma once

#include "filter/job_record.h"

namespace labelfilter {

// Reads the page and lowers the geometry of the job record to the kept rows.
// nSheetNumber counts from 1; at 1 the untrimmed height is remembered.
void TrimPage(Job* pJob, int nSheetNumber);

// Hands the next nBytes of kept rows to a band. False when they are not
// all there.
[[nodiscard]] bool ReadTrimmedRows(Job* pJob, uint8_t* pDest, size_t nBytes);

// Drops the kept rows after the first copy; the file stays for removal.
void ReleaseTrimmedRows(TrimState* pTrim);

// Closes and removes the trim file.
void RemoveTrimFile(TrimState* pTrim);

}  // namespace labelfilter

// The printer's control commands around each sheet: the 81-byte command part
// before its raster lines, and the page end byte after them.
#pragma once

#include <cstdint>

#include "filter/print_context.h"
#include "filter/spool.h"

namespace labelfilter {

inline constexpr int kJobInfoSize = 58;
inline constexpr int kCommandPartSize = 81;
inline constexpr uint32_t kSpooledByteCount = 381;  // replaced at delivery
inline constexpr uint8_t kPageEndNext = 0x0C;
inline constexpr uint8_t kPageEndLast = 0x1A;

// The command part of a sheet with the settings of the job record.
void BuildCommandPart(const PrintContext& ctx, uint8_t out[kCommandPartSize]);

// Writes the sheet's command file and opens its raster file. Gives 0, or
// nonzero after printing the reason.
[[nodiscard]] int StartSheet(const PrintContext& ctx, SpoolState* pSpool, SendBuffer* pBuf);

// Writes the command part into a new command file. Gives 0 or 1.
[[nodiscard]] int SendSheetCommands(const PrintContext& ctx, SpoolState* pSpool);

// Ends the current sheet with its page end byte; SIGTERM is ignored after.
void EndSheet(SpoolState* pSpool, SendBuffer* pBuf, bool bLast);

// Flushes the staged lines, writes the page end byte, closes the file.
void WritePageEnd(SpoolState* pSpool, SendBuffer* pBuf, bool bLast);

}  // namespace labelfilter

// The printer's raster line commands: one command per line along the tape,
// a one-byte blank-line command for lines without a dot, run-length encoded
// data otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filter/media.h"

namespace labelfilter {

inline constexpr uint8_t kRasterLineCmd = 0x47;  // "G"
inline constexpr uint8_t kBlankLineCmd = 0x5A;   // "Z"
inline constexpr int kMaxLineBytes = 70;         // data bytes a line command holds
// A line command buffer: header and the longest encoding of 124 data bytes.
inline constexpr int kLineCmdSize = 3 + 2 * 124;

// Receives each finished line command.
class LineSink {
 public:
  virtual void Append(const uint8_t* pData, size_t nLength) = 0;

 protected:
  ~LineSink() = default;
};

// The page bitmap: one bit per dot, most significant bit first.
struct BitmapView {
  const uint8_t* pBits = nullptr;
  int nWidth = 0;
  int nHeight = 0;
  int nRowBytes = 0;
};

// Sends nLineCount lines of the bitmap laid into the media's raster line.
// Lines beyond the bitmap are blank. Nothing is sent for a media row without
// segments.
void EncodeRasterLines(const BitmapView& bitmap, int nLineCount, const MediaInfo& media, bool bCompress,
                       LineSink* pSink);

// True when the data holds no dot; a length of 0 or 1 counts as blank.
bool IsBlankLine(const uint8_t* pData, int nLength);

// Replaces the data of the line command (3 header bytes and data, total
// *pLength bytes, in a buffer of kLineCmdSize bytes) by its run-length
// encoding, even when that is longer, and updates the header and *pLength.
// Commands shorter than 4 or longer than 127 bytes are left alone.
void CompressLine(uint8_t* pCmd, int* pLength);

}  // namespace labelfilter

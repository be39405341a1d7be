// Decoder and strict checker of a printer job stream: per sheet an 81-byte
// command part, raster line commands and one page end byte. Works over an
// explicit byte buffer, never reads outside it, keeps its memory bounded by
// DecodeLimits and uses no recursion, so any bytes at all may be fed to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/tape_layout.h"

namespace labelimaging {

inline constexpr size_t kCommandPartBytes = 81;
inline constexpr size_t kJobInfoBytes = 58;
inline constexpr int kLineBytes = 16;
inline constexpr int kLineDots = 128;
inline constexpr uint16_t kMinMarginDots = 14;
inline constexpr uint16_t kMaxMarginDots = 1800;

inline constexpr uint8_t kPageEndNext = 0x0C;  // another sheet follows
inline constexpr uint8_t kPageEndLast = 0x1A;  // the job's last sheet
inline constexpr uint8_t kRasterLineCommand = 0x47;  // "G"
inline constexpr uint8_t kBlankLineCommand = 0x5A;   // "Z"

// Bits of the ESC i M mode byte.
inline constexpr uint8_t kModeMirror = 0x80;
inline constexpr uint8_t kModeAutoCut = 0x40;
// Bits of the ESC i K advanced mode byte.
inline constexpr uint8_t kAdvancedNoChain = 0x08;
inline constexpr uint8_t kAdvancedNoCut = 0x10;
inline constexpr uint8_t kAdvancedHighResolution = 0x40;
// Compression byte of the M command.
inline constexpr uint8_t kCompressionOff = 0x00;
inline constexpr uint8_t kCompressionRunLength = 0x02;

struct DecodeLimits {
  // The filter never sends more than 32767 lines a sheet; twice that leaves
  // room while keeping a bitmap at 1 MiB per sheet.
  uint32_t max_lines_per_sheet = 65535;
  // Bounds the bitmaps of the whole job (16 bytes a line): 64 MiB, which a
  // hundred copies of the longest sheet still fit.
  uint64_t max_lines_per_job = uint64_t{1} << 22;
};

// The settings of one sheet as its command part states them.
struct DecodedSettings {
  uint8_t kind = 0;  // MediaKind value
  uint8_t tape_mm = 0;
  uint8_t mode = 0;
  uint8_t advanced_mode = 0;
  uint16_t margin_dots = 0;
  uint8_t compression = 0;
  uint32_t byte_count = 0;  // from the job information block

  bool mirror() const { return (mode & kModeMirror) != 0; }
  bool auto_cut() const { return (mode & kModeAutoCut) != 0; }
  bool chain() const { return (advanced_mode & kAdvancedNoChain) == 0; }
  bool no_cut() const { return (advanced_mode & kAdvancedNoCut) != 0; }
  bool high_resolution() const { return (advanced_mode & kAdvancedHighResolution) != 0; }
  bool compressed() const { return compression == kCompressionRunLength; }
};

struct Sheet {
  size_t offset = 0;  // of its first byte in the stream
  size_t size = 0;    // bytes from the command part to the page end byte
  DecodedSettings settings;
  TapeLayout layout;
  uint32_t line_count = 0;
  uint32_t blank_lines = 0;          // sent as "Z"
  uint32_t dots_outside_area = 0;    // set dots outside the printable area
  bool last = false;                 // ended with 0x1A
  // line_count lines of kLineBytes bytes; dot d of a line is bit 7 - d % 8
  // of byte d / 8.
  std::vector<uint8_t> bitmap;

  bool Dot(uint32_t line, int dot) const {
    return (bitmap[static_cast<size_t>(line) * kLineBytes + dot / 8] >> (7 - dot % 8)) & 1;
  }
};

enum class StreamError {
  kNone,
  kEmpty,
  kTruncatedCommandPart,
  kBadBlockLength,     // job information block length field is not 58
  kBadBlockField,      // a fixed byte of the job information block
  kTapeWidthMismatch,  // block offset 55 against ESC i c
  kByteCountMismatch,
  kBadCommand,         // a command missing or out of order
  kBadCommandValue,    // a value the printer family does not know
  kUnexpectedByte,     // neither a line command nor a page end byte
  kTruncatedLine,
  kBadLineLength,      // uncompressed line not 16 bytes
  kBadRunHeader,       // run header 0x80
  kRunLengthTooLong,
  kRunLengthTooShort,
  kTooManyLines,
  kMissingPageEnd,     // the stream ends after the raster lines
  kMissingJobEnd,      // the stream ends after 0x0C
  kEarlyJobEnd,        // 0x1A and another sheet after it
  kTrailingBytes,      // bytes after 0x1A that are no sheet
};

// Where in a sheet a fault lies.
enum class FaultPlace {
  kCommandPart,
  kLine,        // in line `line`
  kAfterLines,  // after line `line` (0: the sheet had no line)
};

struct DecodeError {
  StreamError code = StreamError::kNone;
  int sheet = 0;  // counted from 1
  FaultPlace place = FaultPlace::kCommandPart;
  uint32_t line = 0;  // counted from 1
  size_t offset = 0;  // of the faulty byte in the stream
  std::string detail;
};

struct DecodedStream {
  std::vector<Sheet> sheets;  // every sheet completed before an error
  DecodeError error;
  bool ok() const { return error.code == StreamError::kNone; }
};

[[nodiscard]] DecodedStream DecodeStream(std::span<const uint8_t> stream, const DecodeLimits& limits = {});

// "sheet 2, line 17, byte 1234: run-length data ..." (no line end).
std::string FormatDecodeError(const DecodeError& error);

}  // namespace labelimaging

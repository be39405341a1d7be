// Builds printer job streams for the tests: command parts, raster line
// commands with their run-length data, whole jobs of several sheets.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace testutil {

using Line = std::array<uint8_t, 16>;

struct TestSheet {
  uint8_t kind = 0x00;
  uint8_t tape_mm = 12;
  uint8_t mode = 0x00;
  uint8_t advanced_mode = 0x18;
  uint16_t margin_dots = 14;
  bool compress = true;
  std::vector<Line> lines;
};

// The 81-byte command part with the given byte count.
std::string CommandPart(const TestSheet& sheet, uint32_t byte_count);

// PackBits the way the filter encodes: repeat runs of two or more, literal
// runs up to the next pair, a lone last byte as a literal of its own.
std::string PackBits(std::span<const uint8_t> data);

// "Z" for a line without dots, otherwise "G" with the line's data.
std::string LineCommand(const Line& line, bool compress);

// The lines of a sheet and its page end byte.
std::string SheetBody(const TestSheet& sheet, bool last);

// A whole job with correct byte counts.
std::string MakeJob(const std::vector<TestSheet>& sheets);

// A line with the given dots set.
Line LineWithDots(std::initializer_list<int> dots);

std::span<const uint8_t> Bytes(const std::string& s);

}  // namespace testutil

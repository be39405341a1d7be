// Tests of the sheet writer: the command part, whole sheets from grey and
// 1-bit rows, and the front end's handful of calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/label_imaging.h"
#include "tests/testutil.h"

namespace labelimaging {
namespace {

using testutil::Hex;

SheetSettings Settings(int tape) {
  SheetSettings s;
  s.tape = &Tapes()[static_cast<size_t>(tape)];
  s.margin_dots = 14;
  s.cutting = Cutting::kNoCut;
  s.compress = true;
  return s;
}

std::string Part(const SheetSettings& settings, uint32_t byte_count = 381) {
  SheetWriter writer(settings, HalftoneMethod::kThreshold);
  uint8_t out[kCommandPartSize];
  writer.BuildCommandPart(byte_count, out);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

class StringSink final : public ByteSink {
 public:
  bool Write(const uint8_t* data, size_t size) override {
    if (fail_after >= 0 && static_cast<long>(out.size() + size) > fail_after) return false;
    out.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::string out;
  long fail_after = -1;
};

TEST(BuildCommandPartTest, DefaultsOnTwelveMillimetreTape) {
  const std::string expected = Hex(
      "3A000000 7D010000 02010001 01000000"
      "4C00 5700 3100 3200 5300 7300 2E00 6400 6C00 6C00"
      "00000000000000000000000000000000000000"
      "0C 01 00"
      "1B69638400 0C0000"
      "1B694D00"
      "1B694B18"
      "1B69640E00"
      "4D02");
  ASSERT_EQ(expected.size(), 81u);
  EXPECT_BYTES_EQ(expected, Part(Settings(3)));
  EXPECT_BYTES_EQ(Hex("78 56 34 12"), Part(Settings(3), 0x12345678).substr(kByteCountOffset, 4));
}

TEST(BuildCommandPartTest, SettingsCombinations) {
  struct Case {
    const char* name;
    int tape;
    bool mirror, autocut, chain, nocut, high_resolution;
    int margin;
    const char* esc_c;  // bytes 58..65
    const char* esc_m;  // bytes 66..69
    const char* esc_k;  // bytes 70..73
    const char* esc_d;  // bytes 74..78
    int tape_at_55;
  };
  const Case cases[] = {
      {"mirror only", 3, true, false, false, true, false, 14, "1B 69 63 84 00 0C 00 00", "1B 69 4D 80", "1B 69 4B 18", "1B 69 64 0E 00", 12},
      {"mirror and cut", 3, true, true, false, true, false, 14, "1B 69 63 84 00 0C 00 00", "1B 69 4D C0", "1B 69 4B 18", "1B 69 64 0E 00", 12},
      {"cut only", 3, false, true, false, true, false, 14, "1B 69 63 84 00 0C 00 00", "1B 69 4D 40", "1B 69 4B 18", "1B 69 64 0E 00", 12},
      {"chain on, cut, 360", 3, false, false, true, false, true, 14, "1B 69 63 84 09 0C 00 00", "1B 69 4D 00", "1B 69 4B 40", "1B 69 64 0E 00", 12},
      {"tube at 720", 8, false, false, false, true, true, 14, "1B 69 63 84 09 0C 00 00", "1B 69 4D 00", "1B 69 4B 58", "1B 69 64 0E 00", 12},
      {"tube at 180", 8, false, false, false, true, false, 14, "1B 69 63 84 11 0C 00 00", "1B 69 4D 00", "1B 69 4B 18", "1B 69 64 0E 00", 12},
      {"3.5 mm is told as 4", 0, false, false, true, false, false, 14, "1B 69 63 84 00 04 00 00", "1B 69 4D 00", "1B 69 4B 00", "1B 69 64 0E 00", 4},
      {"margin 1800", 5, false, false, true, true, false, 1800, "1B 69 63 84 00 18 00 00", "1B 69 4D 00", "1B 69 4B 10", "1B 69 64 08 07", 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SheetSettings s = Settings(c.tape);
    s.mirror = c.mirror;
    s.cutting = CuttingOfSwitches(c.autocut, c.nocut, c.chain);
    s.high_resolution = c.high_resolution;
    s.margin_dots = c.margin;
    const std::string part = Part(s);
    EXPECT_BYTES_EQ(Hex(c.esc_c), part.substr(58, 8));
    EXPECT_BYTES_EQ(Hex(c.esc_m), part.substr(66, 4));
    EXPECT_BYTES_EQ(Hex(c.esc_k), part.substr(70, 4));
    EXPECT_BYTES_EQ(Hex(c.esc_d), part.substr(74, 5));
    EXPECT_EQ(static_cast<uint8_t>(part[55]), c.tape_at_55);
  }
}

TEST(BuildCommandPartTest, CompressionOff) {
  SheetSettings s = Settings(3);
  s.compress = false;
  EXPECT_BYTES_EQ(Hex("4D 00"), Part(s).substr(79, 2));
}

// The front end's calls of the header comment: a 12 mm label of four rows.
// Rows of 70 darkness values; pixels 0..34 black is the left half, printed
// mirrored at dots 64..98 of the line.
TEST(SheetWriterTest, FrontEndPrintsOneSheetFromGreyRows) {
  std::vector<std::vector<uint8_t>> rows(4, std::vector<uint8_t>(70, 0));
  for (int j = 0; j < 70; ++j) rows[0][j] = 255;
  for (int j = 0; j < 35; ++j) rows[2][j] = 200;

  const Tape* tape = FindTape("tzS12mm");
  ASSERT_NE(tape, nullptr);
  SheetSettings settings;
  settings.tape = tape;
  settings.cutting = Cutting::kAutoCut;
  settings.margin_dots = MarginDots(0);
  const auto page = PageGeometry::ForTape(*tape, static_cast<int>(rows.size()));
  SheetWriter sheet(settings, HalftoneMethod::kErrorDiffusion);
  ASSERT_TRUE(sheet.StartSheet(page));
  for (const std::vector<uint8_t>& row : rows) sheet.AddGreyRow(row.data());
  StringSink printer;
  ASSERT_TRUE(sheet.FinishSheet(true, &printer));

  const std::string lines = Hex("47 0A 00 FE 00 00 07 F9 FF 00 E0 FE 00") + "Z" +
                            Hex("47 08 00 F9 00 FD FF 00 E0 FE 00") + "Z";
  const uint32_t count = static_cast<uint32_t>(81 + lines.size() + 1);
  uint8_t part[kCommandPartSize];
  sheet.BuildCommandPart(count, part);
  EXPECT_BYTES_EQ(std::string(reinterpret_cast<const char*>(part), sizeof part) + lines + "\x1A", printer.out);
  EXPECT_BYTES_EQ(Hex("3A 00 00 00 6C 00 00 00"), printer.out.substr(0, 8));  // 81 + 26 + 1 bytes
  EXPECT_EQ(static_cast<uint8_t>(printer.out[69]), 0x40);                       // cut after the label
}

TEST(SheetWriterTest, BitRowsRowSourcesAndUnfilledRows) {
  const Tape& tape = *FindTape("tzS24mm");  // 128 dots from dot 0
  SheetSettings settings;
  settings.tape = &tape;
  settings.compress = false;
  SheetWriter sheet(settings, HalftoneMethod::kOrderedDither);
  ASSERT_TRUE(sheet.StartSheet(PageGeometry{8, 3}));
  const uint8_t bits = 0x81;  // pixels 0 and 7
  sheet.AddBitRow(&bits);
  StringSink out;
  ASSERT_TRUE(sheet.FinishSheet(false, &out));
  // The row mirrored (dots 7 and 0), then two rows never added: blank.
  EXPECT_BYTES_EQ(Hex("47 10 00 81") + std::string(15, '\0') + "ZZ\x0C", out.out.substr(81));

  // A row source that runs out after one row of three.
  class OneRow final : public RowSource {
   public:
    bool ReadRows(uint8_t* dst, size_t bytes) override {
      if (given_) return false;
      given_ = true;
      for (size_t i = 0; i < bytes; ++i) dst[i] = i < 8 ? 255 : 0;
      return bytes == 8;
    }

   private:
    bool given_ = false;
  };
  ASSERT_TRUE(sheet.StartSheet(PageGeometry{8, 3}));
  OneRow source;
  sheet.AddRowsFrom(&source);
  out.out.clear();
  ASSERT_TRUE(sheet.FinishSheet(true, &out));
  EXPECT_BYTES_EQ("ZZZ\x1A", out.out.substr(81));  // three rows asked for at once: none arrived
}

TEST(SheetWriterTest, FailingSinkFailsTheSheet) {
  SheetWriter sheet(Settings(3), HalftoneMethod::kThreshold);
  ASSERT_TRUE(sheet.StartSheet(PageGeometry{70, 2}));
  StringSink out;
  out.fail_after = 81;
  EXPECT_FALSE(sheet.FinishSheet(true, &out));
  EXPECT_EQ(out.out.size(), 0u);  // the sheet is one write: nothing of it went out
}

// Each combination of the three cutting switches is told as set: the mode
// byte carries AutoTypeCut, the advanced mode byte NoCut and Chain.
TEST(BuildCommandPartTest, EveryCuttingSwitchCombination) {
  for (int bits = 0; bits < 8; ++bits) {
    const bool auto_cut = (bits & 1) != 0, no_cut = (bits & 2) != 0, chain = (bits & 4) != 0;
    SCOPED_TRACE(bits);
    SheetSettings s = Settings(3);
    s.cutting = CuttingOfSwitches(auto_cut, no_cut, chain);
    EXPECT_EQ(AutoCuts(s.cutting), auto_cut);
    EXPECT_EQ(NoCuts(s.cutting), no_cut);
    EXPECT_EQ(Chains(s.cutting), chain);
    const std::string part = Part(s);
    EXPECT_EQ(static_cast<uint8_t>(part[69]), auto_cut ? 0x40 : 0x00);
    EXPECT_EQ(static_cast<uint8_t>(part[73]), (chain ? 0x00 : 0x08) | (no_cut ? 0x10 : 0x00));
  }
  EXPECT_EQ(CuttingOfSwitches(false, true, false), Cutting::kNoCut);
  EXPECT_EQ(CuttingOfSwitches(true, false, false), Cutting::kAutoCut);
  EXPECT_EQ(CuttingOfSwitches(false, false, true), Cutting::kChain);
}

// AddRows leaves the caller's rows alone and halftones them as if they had
// been toned in place, in blocks of any size, with and without a tone.
TEST(SheetWriterTest, AddRowsLeavesTheRowsAlone) {
  const Tape& tape = *FindTape("tzS18mm");
  constexpr int kLines = 301;  // odd, longer than a block the writer tones at a time
  std::vector<uint8_t> rows(static_cast<size_t>(tape.printable_dots) * kLines);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>((i * 37 + i / 97) % 256);
  const std::vector<uint8_t> original = rows;
  const size_t width = tape.printable_dots;
  SheetSettings settings = Settings(4);
  for (const ToneCurve& tone : {ToneCurve(), ToneCurve(-20, 30), ToneCurve(40, 0)}) {
    for (HalftoneMethod method : {HalftoneMethod::kErrorDiffusion, HalftoneMethod::kOrderedDither}) {
      // The reference: every row toned in place first, then handed over.
      std::vector<uint8_t> toned = rows;
      for (int y = 0; y < kLines; ++y) tone.Apply(toned.data() + y * width, static_cast<int>(width));
      SheetWriter plain(settings, method);
      ASSERT_TRUE(plain.StartSheet(PageGeometry::ForTape(tape, kLines)));
      plain.AddRows(toned.data(), width, kLines);
      StringSink expected;
      ASSERT_TRUE(plain.FinishSheet(true, &expected));

      SheetWriter writer(settings, method, tone);
      ASSERT_TRUE(writer.StartSheet(PageGeometry::ForTape(tape, kLines)));
      for (int top = 0; top < kLines; top += 100) writer.AddRows(rows.data() + top * width, width, std::min(100, kLines - top));
      StringSink actual;
      ASSERT_TRUE(writer.FinishSheet(true, &actual));
      EXPECT_BYTES_EQ(expected.out, actual.out);
      EXPECT_EQ(rows, original);
    }
  }
}

}  // namespace
}  // namespace labelimaging

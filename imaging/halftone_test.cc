// Tests of the three halftone methods and the mirrored dot placement.
#include "imaging/halftone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/label_imaging.h"

namespace labelimaging {
namespace {

// Pixels that got a dot, by input index, read back through the mirror.
std::vector<int> DotsOf(const std::vector<uint8_t>& bits, int width) {
  std::vector<int> dots;
  for (int j = 0; j < width; ++j) {
    // Bits run from the most significant down, so with width 10 pixel 0 is dot 9, which is mask
    // 0x40 of byte 1.
    const int p = width - 1 - j;
    if (bits[p / 8] & (0x80 >> (p % 8))) dots.push_back(j);
  }
  return dots;
}

// Sends one row through the interface into a freshly cleared bitmap. Any diffusion errors stay in
// the halftoner, so calls on the same object with successive lines continue one sheet.
std::vector<int> Halftone(const std::vector<uint8_t>& row, int line, Halftoner* halftoner) {
  const int width = static_cast<int>(row.size());
  std::vector<uint8_t> bits((width + 7) / 8, 0);
  halftoner->HalftoneRows(row.data(), row.size(), width, line, 1, bits.data(), bits.size());
  return DotsOf(bits, width);
}

// The pixels whose column modulo 4 is among the residues. The outer loop runs over the columns, so
// the result ascends as DotsOf's does and the two compare directly.
std::vector<int> EveryJ(int width, std::initializer_list<int> residues) {
  std::vector<int> out;
  for (int j = 0; j < width; ++j) {
    for (int r : residues) {
      if (j % 4 == r) out.push_back(j);
    }
  }
  return out;
}

// The methods as plainly written, one dot at a time: the fast forms must
// set exactly the same bits.
void PlainSetDot(uint8_t* bits, int width, int j) {
  const int p = width - 1 - j;
  bits[p >> 3] |= static_cast<uint8_t>(0x80u >> (p & 7));
}

void PlainHalftone(const uint8_t* row, uint8_t* bits, int line, int width, HalftoneMethod method,
                   std::vector<int64_t>* cur, std::vector<int64_t>* nxt) {
  static const uint8_t kMatrix[4][4] = {
      {8, 40, 136, 232}, {104, 72, 168, 200}, {152, 248, 24, 56}, {184, 216, 120, 88}};
  if (method != HalftoneMethod::kErrorDiffusion) {
    for (int j = 0; j < width; ++j) {
      const int t = method == HalftoneMethod::kThreshold ? 128 : kMatrix[line & 3][j & 3];
      if (row[j] >= t) PlainSetDot(bits, width, j);
    }
    return;
  }
  if (line == 0) {
    // One entry more than the widest row tested, 1817, because the last pixel writes its
    // right-hand shares at index width.
    cur->assign(1818, 0);
    nxt->assign(1818, 0);
  }
  for (int j = 0; j < width; ++j) {
    // The accumulators hold sixteen times the error, and the division truncates toward zero. The
    // kernel must divide the same complete sum once; dividing the shares separately would round
    // differently. In a row of 128, pixel 0 leaves e = 128, so pixel 1 sees 128 + 896 / 16 = 184
    // and gets a dot.
    const int64_t v = row[j] + (*cur)[j] / 16;
    int64_t e;
    // A value pushed outside 0..255 passes no error on, so overshoot does not build up across flat
    // white or black areas.
    if (v > 255) {
      PlainSetDot(bits, width, j);
      e = 0;
    } else if (v < 0) {
      e = 0;
    } else if (v > 128) {
      PlainSetDot(bits, width, j);
      e = v - 255;
    } else {
      e = v;
    }
    (*cur)[j + 1] += 7 * e;
    (*nxt)[j] += 5 * e;
    // Pixel 0 has no lower left neighbour; its 3e is dropped, not given to another pixel.
    if (j > 0) (*nxt)[j - 1] += 3 * e;
    (*nxt)[j + 1] += e;
  }
  *cur = *nxt;
  // The shares are added with +=, so the next line has to start from zeros.
  std::fill(nxt->begin(), nxt->end(), 0);
}

// Rows like page content: white and black runs, flat greys, ramps, noise.
std::vector<uint8_t> RandomRow(std::mt19937* rng, int width) {
  std::vector<uint8_t> row(width);
  int j = 0;
  while (j < width) {
    const int run = 1 + static_cast<int>((*rng)() % 40);
    const int kind = static_cast<int>((*rng)() % 5);
    const int level = static_cast<int>((*rng)() % 256);
    for (int k = 0; k < run && j < width; ++k, ++j) {
      switch (kind) {
        case 0: row[j] = 0; break;
        case 1: row[j] = 255; break;
        case 2: row[j] = static_cast<uint8_t>(level); break;
        // The ramp wraps at 256, which puts hard edges inside a run: level 250 is followed by 1.
        case 3: row[j] = static_cast<uint8_t>((level + 7 * k) & 0xFF); break;
        default: row[j] = static_cast<uint8_t>((*rng)() & 0xFF); break;
      }
    }
  }
  return row;
}

TEST(HalftoneTest, EveryMethodSetsTheSameBitsAsThePlainForm) {
  std::mt19937 rng(20261215);
  // Widths on either side of multiples of 8 and 16 exercise the padding of the last byte and the
  // change from the sixteen-pixel SSE2 loop to the eight-pixel one.
  const int widths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 50, 70, 112, 127, 128, 129, 1000, 1817};
  for (HalftoneMethod method :
       {HalftoneMethod::kThreshold, HalftoneMethod::kOrderedDither, HalftoneMethod::kErrorDiffusion}) {
    for (int width : widths) {
      const std::unique_ptr<Halftoner> halftoner = MakeHalftoner(method);
      std::vector<int64_t> cur, nxt;
      const int rows = width > 200 ? 12 : 40;
      for (int line = 0; line < rows; ++line) {
        const std::vector<uint8_t> row = RandomRow(&rng, width);
        // Bits already set stay set: start both from the same random bytes.
        std::vector<uint8_t> fast((width + 7) / 8);
        // The random bits may also fall in the padding. Whole bytes are compared below, so a
        // kernel that touched bits beyond the row would fail too.
        for (uint8_t& b : fast) b = (rng() % 4 == 0) ? static_cast<uint8_t>(rng()) : 0;
        std::vector<uint8_t> plain = fast;
        halftoner->HalftoneRows(row.data(), row.size(), width, line, 1, fast.data(), fast.size());
        PlainHalftone(row.data(), plain.data(), line, width, method, &cur, &nxt);
        ASSERT_EQ(fast, plain) << "method " << static_cast<int>(method) << " width " << width << " line " << line;
      }
    }
  }
}

TEST(HalftoneTest, RowPairsGiveTheDotsAndStateOfSingleRows) {
  std::mt19937 rng(353);
  for (int width : {1, 2, 3, 7, 8, 9, 16, 17, 70, 128, 129, 1817}) {
    DiffusionState paired, single;
    for (int line = 0; line < 24; line += 2) {
      const std::vector<uint8_t> row0 = RandomRow(&rng, width), row1 = RandomRow(&rng, width);
      const size_t bytes = (width + 7) / 8;
      std::vector<uint8_t> a0(bytes, 0), a1(bytes, 0), b0(bytes, 0), b1(bytes, 0);
      // Line 6 restarts, as a new sheet does; line 12 goes on with a single row.
      const int y = line == 6 ? 0 : line;
      // After this single row the pairs resume from the state it left, which shows that the two
      // functions can be mixed within a sheet. The second bitmaps stay zero on both sides.
      if (line == 12) {
        DiffuseRow(row0.data(), a0.data(), y, width, &paired);
      } else {
        DiffuseRowPair(row0.data(), a0.data(), row1.data(), a1.data(), y, width, &paired);
      }
      DiffuseRow(row0.data(), b0.data(), y, width, &single);
      if (line != 12) DiffuseRow(row1.data(), b1.data(), y + 1, width, &single);
      ASSERT_EQ(a0, b0) << "width " << width << " line " << line;
      ASSERT_EQ(a1, b1) << "width " << width << " line " << line;
      // Equal dots could hide a differing error that shows only on a later row, so the carried
      // errors are compared as well.
      ASSERT_EQ(paired.current, single.current) << "width " << width << " line " << line;
    }
  }
}

TEST(HalftoneTest, ThresholdMirrorsTheRow) {
  std::vector<uint8_t> row(10, 0);
  row[0] = 255;
  std::vector<uint8_t> bits(2, 0);
  // Ten pixels take two bytes with six padding bits, which end up as the low bits of the last
  // byte.
  ThresholdRow(row.data(), bits.data(), 10);
  EXPECT_EQ(bits, (std::vector<uint8_t>{0x00, 0x40}));

  row.assign(10, 0);
  row[9] = 255;
  bits.assign(2, 0);
  ThresholdRow(row.data(), bits.data(), 10);
  EXPECT_EQ(bits, (std::vector<uint8_t>{0x80, 0x00}));
}

TEST(HalftoneTest, ThresholdAt128) {
  EXPECT_EQ(Halftone({127, 128, 0, 255}, 0, MakeHalftoner(HalftoneMethod::kThreshold).get()), (std::vector<int>{1, 3}));
}

TEST(HalftoneTest, DitherUniformRowOf100) {
  const std::vector<uint8_t> row(12, 100);
  EXPECT_EQ(Halftone(row, 0, MakeHalftoner(HalftoneMethod::kOrderedDither).get()), EveryJ(12, {0, 1}));
  EXPECT_EQ(Halftone(row, 1, MakeHalftoner(HalftoneMethod::kOrderedDither).get()), EveryJ(12, {1}));
  EXPECT_EQ(Halftone(row, 2, MakeHalftoner(HalftoneMethod::kOrderedDither).get()), EveryJ(12, {2, 3}));
  EXPECT_EQ(Halftone(row, 3, MakeHalftoner(HalftoneMethod::kOrderedDither).get()), EveryJ(12, {3}));
  EXPECT_EQ(Halftone(row, 4, MakeHalftoner(HalftoneMethod::kOrderedDither).get()), EveryJ(12, {0, 1}));
}

TEST(HalftoneTest, DiffusionLineZeroPatterns) {
  struct Case {
    uint8_t value;
    int width;
    std::vector<int> dots;
  };
  // 128 alone is not above the limit, while 129 is, so their patterns are offset by one pixel. For
  // 64 the carried error levels off at a value of 113, and no dot appears.
  const Case cases[] = {
      {128, 8, {1, 3, 5, 7}},
      {129, 8, {0, 2, 4, 6}},
      {200, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
      {64, 16, {}},
  };
  for (const Case& c : cases) {
    const auto state = MakeHalftoner(HalftoneMethod::kErrorDiffusion);
    EXPECT_EQ(Halftone(std::vector<uint8_t>(c.width, c.value), 0, state.get()), c.dots)
        << int(c.value);
  }
}

TEST(HalftoneTest, DiffusionCarriesErrorsToFollowingRows) {
  const auto state = MakeHalftoner(HalftoneMethod::kErrorDiffusion);
  const std::vector<uint8_t> row(16, 64);
  EXPECT_EQ(Halftone(row, 0, state.get()), (std::vector<int>{}));
  EXPECT_EQ(Halftone(row, 1, state.get()), (std::vector<int>{1, 3, 5, 7, 9, 11, 13, 15}));
  EXPECT_EQ(Halftone(row, 2, state.get()), (std::vector<int>{}));
}

TEST(HalftoneTest, DiffusionMixedRowOnTwoLines) {
  const auto state = MakeHalftoner(HalftoneMethod::kErrorDiffusion);
  const std::vector<uint8_t> row = {10, 250, 3, 128, 129, 77, 0, 255, 30, 180};
  // Pixel 3 rises from 128 to 129 and gets a dot; its error of -126 then pulls pixel 4 from 129
  // down to 74. Pixel 7 reaches 275, so its error is dropped.
  EXPECT_EQ(Halftone(row, 0, state.get()), (std::vector<int>{1, 3, 7, 9}));
  EXPECT_EQ(Halftone(row, 1, state.get()), (std::vector<int>{1, 4, 7, 9}));
  // Line 0 starts afresh: the same dots as the first time.
  EXPECT_EQ(Halftone(row, 0, state.get()), (std::vector<int>{1, 3, 7, 9}));
}

// A block of rows through the interface: pairs, then a single last row,
// with the dots of one row at a time.
TEST(HalftoneTest, DiffusionBlocksGiveTheDotsOfSingleRows) {
  std::mt19937 rng(77);
  const int width = 70;
  const size_t bytes = (width + 7) / 8;
  std::vector<uint8_t> rows;
  for (int i = 0; i < 7; ++i) {
    const std::vector<uint8_t> row = RandomRow(&rng, width);
    rows.insert(rows.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> block(7 * bytes, 0), single(7 * bytes, 0);
  // The input stride is in pixels of one byte each, the output stride in bitmap bytes, here 9 for
  // 70 pixels.
  MakeHalftoner(HalftoneMethod::kErrorDiffusion)->HalftoneRows(rows.data(), width, width, 0, 7, block.data(), bytes);
  DiffusionState state;
  for (int i = 0; i < 7; ++i) DiffuseRow(rows.data() + i * width, single.data() + i * bytes, i, width, &state);
  EXPECT_EQ(block, single);
}

TEST(HalftoneTest, DiffusionOfRowsWiderThanTheOldAccumulators) {
  // 3000 pixels of 128: the same alternating pattern all the way across, and
  // the accumulators grow with the width instead of overrunning.
  DiffusionState state;
  const int width = 3000;
  std::vector<int> expected;
  // The values settle into alternating 90 and 167, so the odd pixels keep their dots up to the far
  // end.
  for (int j = 1; j < width; j += 2) expected.push_back(j);
  std::vector<uint8_t> bits((width + 7) / 8, 0);
  DiffuseRow(std::vector<uint8_t>(width, 128).data(), bits.data(), 0, width, &state);
  EXPECT_EQ(DotsOf(bits, width), expected);
  EXPECT_GE(state.current.size(), static_cast<size_t>(width + 1));
  EXPECT_GE(state.next.size(), static_cast<size_t>(width + 1));
}

}  // namespace
}  // namespace labelimaging

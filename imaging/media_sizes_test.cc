// The tape a media size names: by its PWG name, by a PPD page size, or by
// its width and kind within a millimetre.
#include "imaging/media_sizes.h"

#include <gtest/gtest.h>

namespace labelimaging {
namespace {

TEST(MediaSizes, EveryTapesSizeNamesItAtAnyLength) {
  for (const Tape& tape : Tapes()) {
    SCOPED_TRACE(tape.name);
    for (int length : {400, 5000, 12345, 100000}) {
      const std::optional<MediaSize> size = MediaSizeOf(tape.name, length);
      ASSERT_TRUE(size.has_value());
      EXPECT_TRUE(size->pwg_name.starts_with(MediaNamePrefix(tape.name)));
      EXPECT_EQ(TapeOfMedia(size->pwg_name, 0, false), &tape);
      EXPECT_EQ(TapeOfMedia(size->pwg_name, 0, true), &tape);
    }
    // A PPD's page size: the item's own name, a custom label format's.
    EXPECT_EQ(TapeOfMedia(tape.name, 0, false), &tape);
    EXPECT_EQ(TapeOfMedia("TzL_" + std::string(tape.name) + "_30mm", 0, false), &tape);
  }
}

TEST(MediaSizes, OtherNamesGoByWidthAndKind) {
  struct Case {
    const char* name;
    int width;
    bool tube;
    const char* tape;  // nullptr: none
  };
  const Case cases[] = {
      {"18x50mm", 1800, false, "tzS18mm"},
      {"om_custom_17.99x12.7mm", 1799, false, "tzS18mm"},
      {"18x50mm", 1800, true, "tzHS18mm"},
      {"custom_3.5x40mm", 350, false, "tzS3.5mm"},
      {"custom_3.5x40mm", 350, true, nullptr},  // no 3.5 mm tube
      {"custom_10.5x40mm", 1050, false, nullptr},
      {"na_letter_8.5x11in", 21590, false, nullptr},
      // Near misses of the names fall back to the width.
      {"om_tzs18mm_18x50mm", 0, false, nullptr},
      {"TzL_tzS18mmX_30mm", 0, false, nullptr},
      {"tzs18mm", 0, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tape* tape = TapeOfMedia(c.name, c.width, c.tube);
    EXPECT_EQ(tape, c.tape != nullptr ? FindTape(c.tape) : nullptr) << (tape != nullptr ? tape->name : "none");
  }
}

}  // namespace
}  // namespace labelimaging

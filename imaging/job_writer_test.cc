// Tests of the job writer: each sheet whole in one write, held until the
// next starts so that its page end is known; the settings' tone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/label_imaging.h"
#include "imaging/label_job.h"
#include "tests/recording_sink.h"
#include "tests/testutil.h"

namespace labelimaging {
namespace {

using Recorder = testutil::RecordingSink;

JobSettings Settings() {
  JobSettings settings;
  settings.sheet.tape = FindTape("tzS12mm");
  return settings;
}

std::vector<uint8_t> Rows(int lines, int seed) {
  std::vector<uint8_t> rows(70u * static_cast<size_t>(lines));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>((i * 13 + static_cast<size_t>(seed) * 41) % 256);
  return rows;
}

// The sheet a sheet writer of its own makes of the rows, with that page end.
std::string Sheet(const std::vector<uint8_t>& rows, bool last) {
  const JobSettings settings = Settings();
  SheetWriter writer(settings.sheet, settings.halftone, ToneOf(settings));
  const int lines = static_cast<int>(rows.size() / 70);
  EXPECT_TRUE(writer.StartSheet(PageGeometry::ForTape(*settings.sheet.tape, lines)));
  writer.AddRows(rows.data(), 70, lines);
  Recorder out;
  EXPECT_TRUE(writer.FinishSheet(last, &out));
  return out.writes.at(0);
}

TEST(JobWriterTest, SheetsGoOutWholeOnceTheNextStarts) {
  Recorder printer;
  JobWriter job(Settings(), &printer);
  const std::vector<uint8_t> a = Rows(20, 1);
  const std::vector<uint8_t> b = Rows(20, 2);
  ASSERT_EQ(job.StartSheet(20), JobResult::kOk);
  job.AddRows(a.data(), 70, 20);
  job.FinishSheet();  // its page end is not known yet: held
  EXPECT_TRUE(printer.writes.empty());
  EXPECT_EQ(job.sheets_made(), 1);

  ASSERT_EQ(job.StartSheet(20), JobResult::kOk);  // the next sheet starts: 0x0C
  ASSERT_EQ(printer.writes.size(), 1u);
  EXPECT_BYTES_EQ(Sheet(a, false), printer.writes[0]);
  job.AddRows(b.data(), 70, 20);
  job.FinishSheet();
  EXPECT_EQ(printer.writes.size(), 1u);
  ASSERT_EQ(job.StartSheet(20), JobResult::kOk);
  ASSERT_EQ(printer.writes.size(), 2u);
  EXPECT_BYTES_EQ(Sheet(b, false), printer.writes[1]);
  job.AddRows(a.data(), 70, 20);
  job.FinishSheet();
  ASSERT_EQ(job.EndJob(), JobResult::kOk);  // the job ends: 0x1A
  ASSERT_EQ(printer.writes.size(), 3u);
  EXPECT_BYTES_EQ(Sheet(a, true), printer.writes[2]);
  EXPECT_EQ(job.sheets_sent(), 3);
  EXPECT_EQ(job.sheets_made(), 3);
}

TEST(JobWriterTest, AJobWithoutSheetsSendsNothing) {
  Recorder printer;
  JobWriter job(Settings(), &printer);
  EXPECT_EQ(job.EndJob(), JobResult::kOk);
  EXPECT_TRUE(printer.writes.empty());
  EXPECT_EQ(job.sheets_sent(), 0);
}

TEST(JobWriterTest, AFailingPrinterFailsTheSheet) {
  Recorder printer;
  printer.fail = true;
  JobWriter job(Settings(), &printer);
  ASSERT_EQ(job.StartSheet(10), JobResult::kOk);
  job.FinishSheet();
  EXPECT_EQ(job.StartSheet(10), JobResult::kDeviceFailed);
  job.FinishSheet();
  EXPECT_EQ(job.EndJob(), JobResult::kDeviceFailed);
  EXPECT_EQ(job.sheets_sent(), 0);
}

// Brightness as the settings give it prints lighter the higher it is: the
// curve's parameter is the setting negated, both clamped to -50..50.
TEST(ToneOfTest, BrightnessIsNegatedAndClamped) {
  struct Case {
    int brightness, contrast;
    int curve_brightness, curve_contrast;
  };
  const Case cases[] = {{0, 0, 0, 0}, {30, -80, -30, -50}, {-80, 70, 50, 50}, {80, 10, -50, 10}, {-50, 50, 50, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.brightness << " " << c.contrast);
    JobSettings settings;
    settings.brightness = c.brightness;
    settings.contrast = c.contrast;
    const ToneCurve expected(c.curve_brightness, c.curve_contrast);
    const ToneCurve actual = ToneOf(settings);
    for (int k = 0; k < 256; ++k) {
      uint8_t a = static_cast<uint8_t>(k), b = static_cast<uint8_t>(k);
      expected.Apply(&a, 1);
      actual.Apply(&b, 1);
      ASSERT_EQ(a, b) << k;
    }
  }
}

}  // namespace
}  // namespace labelimaging

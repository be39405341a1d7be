// Pages to sheets: the same bytes as one sheet writer fed the same rows in
// labelfilter's order of copies, each sheet sent once its page end is known,
// the last one with the job's end, nothing partial after a cancel.
#include "printerapp/label_pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "imaging/label_imaging.h"
#include "tests/recording_sink.h"
#include "tests/testutil.h"

namespace printerapp {
namespace {

const labelimaging::Tape* Tape12() { return labelimaging::FindTape("tzS12mm"); }

using Recorder = testutil::RecordingSink;

// A repeatable pattern in which the seed shifts the start: seed 1 begins 31, 38, 45 and seed 2
// begins 62, 69, 76. Pages printed in the wrong order therefore give different bytes.
std::vector<uint8_t> Rows(int lines, int seed) {
  std::vector<uint8_t> rows(static_cast<size_t>(Tape12()->printable_dots) * lines);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>((i * 7 + seed * 31) % 256);
  return rows;
}

// The sheets of `order` (page indexes) from one writer.
std::string Expected(const JobOptions& options, const std::vector<std::vector<uint8_t>>& pages, int lines,
                     const std::vector<int>& order) {
  labelimaging::SheetSettings sheet = options.sheet;
  // LabelPages sets the tape on its own copy of the options at the first page, so the caller's
  // options lack it and it has to be set here as well.
  sheet.tape = Tape12();
  labelimaging::SheetWriter writer(sheet, options.halftone, labelimaging::ToneOf(options));
  Recorder out;
  for (size_t i = 0; i < order.size(); ++i) {
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(writer.StartSheet(labelimaging::PageGeometry::ForTape(*Tape12(), lines)));
    const std::vector<uint8_t>& rows = pages[static_cast<size_t>(order[i])];
    writer.AddRows(rows.data(), static_cast<size_t>(Tape12()->printable_dots), lines);
    // The flag is true for the last sheet alone, which gives that sheet the job's end in place of
    // a page end.
    EXPECT_TRUE(writer.FinishSheet(i + 1 == order.size(), &out));
  }
  return out.All();
}

TEST(LabelPages, CopiesInLabelfiltersOrder) {
  constexpr int kLines = 40;
  const std::vector<std::vector<uint8_t>> pages = {Rows(kLines, 1), Rows(kLines, 2)};
  struct Case {
    int copies;
    bool collate;
    std::vector<int> order;
  };
  // Uncollated copies repeat each page before the next one starts, collated copies repeat the
  // whole document. With one copy the two orders are the same, which the first and last cases
  // check.
  const std::vector<Case> cases = {
      {1, true, {0, 1}}, {3, false, {0, 0, 0, 1, 1, 1}}, {2, true, {0, 1, 0, 1}}, {1, false, {0, 1}}};
  testutil::TempDir temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.copies << (c.collate ? " collated" : " uncollated"));
    JobOptions options = MakeJobOptions({}, Cutting::kNoCut, c.copies, c.collate);
    Recorder device;
    LabelPages job(options, &device, [] { return false; }, temp.path());
    for (const auto& page : pages) {
      ASSERT_EQ(job.StartPage(Tape12(), kLines), PagesResult::kOk);
      // Filled row by row through Row(y), the way the printer application delivers a page.
      for (int y = 0; y < kLines; ++y) {
        std::copy_n(page.begin() + static_cast<long>(y) * Tape12()->printable_dots, Tape12()->printable_dots,
                    job.Row(y));
      }
      ASSERT_EQ(job.EndPage(), PagesResult::kOk);
    }
    ASSERT_EQ(job.EndJob(), PagesResult::kOk);
    EXPECT_BYTES_EQ(Expected(options, pages, kLines, c.order), device.All());
    // One write per sheet: nothing goes out in pieces.
    EXPECT_EQ(device.writes.size(), c.order.size());
    EXPECT_EQ(job.sheets_sent(), static_cast<int>(c.order.size()));
  }
}

// trim-tape: the page's blank rows at both ends are left out before the
// job takes it, its copies included.
TEST(LabelPages, TrimsEachPageBeforeItsCopies) {
  // The 400 rows are 50 blank, 250 of content and 100 blank.
  constexpr int kLines = 400;
  const int width = Tape12()->printable_dots;
  std::vector<uint8_t> page(static_cast<size_t>(width) * kLines, 0);
  const std::vector<uint8_t> content = Rows(250, 5);  // rows 50 .. 299; 100 blank rows after them
  std::copy(content.begin(), content.end(), page.begin() + 50L * width);
  // Two uncollated copies of one page, so a trim applied to the first copy alone would show in the
  // second.
  JobOptions options = MakeJobOptions(VendorValues(std::vector<std::pair<std::string, std::string>>{{"trim-tape", "true"}}), Cutting::kNoCut, 2, false);
  testutil::TempDir temp;
  Recorder device;
  LabelPages job(options, &device, [] { return false; }, temp.path());
  ASSERT_EQ(job.StartPage(Tape12(), kLines), PagesResult::kOk);
  std::copy(page.begin(), page.end(), job.Row(0));
  ASSERT_EQ(job.EndPage(), PagesResult::kOk);
  ASSERT_EQ(job.EndJob(), PagesResult::kOk);
  // The expected bytes come from the 250 content rows alone, without any trimming, so the trim
  // must leave exactly what a shorter page would have printed.
  EXPECT_BYTES_EQ(Expected(options, {content}, 250, {0, 0}), device.All());
}

TEST(LabelPages, HoldsOneSheetBackAndEndsOnItOnCancel) {
  constexpr int kLines = 30;
  testutil::TempDir temp;
  Recorder device;
  bool canceled = false;
  // The callback reads the variable by reference, so the test can cancel between two pages.
  LabelPages job(MakeJobOptions({}, Cutting::kNoCut, 1, true), &device, [&] { return canceled; }, temp.path());
  const std::vector<uint8_t> page = Rows(kLines, 3);
  auto print_page = [&] {
    EXPECT_EQ(job.StartPage(Tape12(), kLines), PagesResult::kOk);
    std::copy(page.begin(), page.end(), job.Row(0));
    return job.EndPage();
  };
  ASSERT_EQ(print_page(), PagesResult::kOk);
  EXPECT_TRUE(device.writes.empty());  // its page end is not known yet
  ASSERT_EQ(print_page(), PagesResult::kOk);
  // The second page settles that the first is not the last, so the first goes out now, ending in a
  // page end, and the second is held in its place.
  ASSERT_EQ(device.writes.size(), 1u);
  EXPECT_EQ(device.writes[0].back(), '\x0C');
  canceled = true;
  // The third page is refused, and neither it nor the held second sheet is written by this call.
  EXPECT_EQ(print_page(), PagesResult::kCanceled);
  EXPECT_EQ(device.writes.size(), 1u);
  // EndJob still reports the cancel although it writes the held sheet. Without that write the
  // printer would be left with no job end.
  EXPECT_EQ(job.EndJob(), PagesResult::kCanceled);
  ASSERT_EQ(device.writes.size(), 2u);  // the held sheet, as the job's last
  EXPECT_EQ(device.writes[1].back(), '\x1A');
}

TEST(LabelPages, DeviceFailureEndsTheJob) {
  testutil::TempDir temp;
  Recorder device;
  // Set before the job starts, so the very first write fails.
  device.fail = true;
  LabelPages job(MakeJobOptions({}, Cutting::kNoCut, 1, true), &device, [] { return false; }, temp.path());
  ASSERT_EQ(job.StartPage(Tape12(), 10), PagesResult::kOk);
  ASSERT_EQ(job.EndPage(), PagesResult::kOk);  // held, not sent yet
  // The single sheet is first written here, so this is the earliest call that can report the
  // device.
  EXPECT_EQ(job.EndJob(), PagesResult::kDeviceFailed);
}

TEST(LabelPages, CollatedCopiesNeedTheirTemporaryFile) {
  Recorder device;
  // Two collated copies have to keep the document for its second round, and this directory cannot
  // hold the file.
  LabelPages job(MakeJobOptions({}, Cutting::kNoCut, 2, true), &device, [] { return false; }, "/nonexistent/dir");
  ASSERT_EQ(job.StartPage(Tape12(), 10), PagesResult::kOk);
  // The failure comes with the first page, before a sheet is sent, so no incomplete set of copies
  // is printed.
  EXPECT_EQ(job.EndPage(), PagesResult::kTempFileFailed);
  EXPECT_TRUE(device.writes.empty());
}

}  // namespace
}  // namespace printerapp

// Tests of the print job: copies in labelfilter's order of sheets from one
// sheet writer, the header comment's front end, cancels and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/label_imaging.h"
#include "imaging/label_job.h"
#include "tests/recording_sink.h"
#include "tests/testutil.h"

namespace labelimaging {
namespace {

const Tape* Tape12() { return FindTape("tzS12mm"); }

using Recorder = testutil::RecordingSink;

// Darkness values that step by 7 and so run through all 256 tones, shifted by 31 for each seed.
// Pages of different seeds differ, so a sheet printed out of order shows in the bytes.
std::vector<uint8_t> Rows(int lines, int seed) {
  std::vector<uint8_t> rows(static_cast<size_t>(Tape12()->printable_dots) * static_cast<size_t>(lines));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(seed) * 31) % 256);
  return rows;
}

// The sheets of `order` (page indexes) from one sheet writer.
std::string Expected(const JobSettings& settings, const std::vector<std::vector<uint8_t>>& pages,
                     const std::vector<int>& order) {
  // One writer makes all the sheets, as in the job under test, so whatever it carries from one
  // sheet to the next is the same on both sides.
  SheetWriter writer(settings.sheet, settings.halftone, ToneOf(settings));
  Recorder out;
  for (size_t i = 0; i < order.size(); ++i) {
    const std::vector<uint8_t>& rows = pages[static_cast<size_t>(order[i])];
    const int lines = static_cast<int>(rows.size() / Tape12()->printable_dots);
    EXPECT_TRUE(writer.StartSheet(PageGeometry::ForTape(*Tape12(), lines)));
    writer.AddRows(rows.data(), Tape12()->printable_dots, lines);
    // Only the sheet at the end of `order` is finished as the job's last. An empty order writes
    // nothing at all.
    EXPECT_TRUE(writer.FinishSheet(i + 1 == order.size(), &out));
  }
  return out.All();
}

// The header comment's front end, word for word.
bool PrintThreeCollatedCopies(const std::vector<std::vector<uint8_t>>& pages, ByteSink& printer,
                              const std::string& temp_dir) {
  labelimaging::JobSettings settings;
  settings.sheet.tape = labelimaging::FindTape("tzS12mm");
  settings.copies = 3;  // collated: the whole document, three times
  labelimaging::PrintJob job(settings, &printer, temp_dir);
  for (const std::vector<uint8_t>& page : pages) {  // rows of 70 darkness values
    // 70 is the printable_dots of this tape; another tape here would need another divisor.
    const int lines = static_cast<int>(page.size() / 70);
    if (job.AddPage(page.data(), lines) != labelimaging::JobResult::kOk) return false;
  }
  return job.EndJob() == labelimaging::JobResult::kOk;
}

TEST(PrintJobTest, TheHeaderCommentsFrontEnd) {
  testutil::TempDir temp;
  const std::vector<std::vector<uint8_t>> pages = {Rows(40, 1), Rows(25, 2)};
  Recorder printer;
  ASSERT_TRUE(PrintThreeCollatedCopies(pages, printer, temp.path()));
  // Copies and collation stay at their defaults here, since Expected takes the repeats from
  // `order` and not from the settings.
  JobSettings settings;
  settings.sheet.tape = Tape12();
  EXPECT_BYTES_EQ(Expected(settings, pages, {0, 1, 0, 1, 0, 1}), printer.All());
  EXPECT_EQ(printer.writes.size(), 6u);  // one write a sheet
}

TEST(PrintJobTest, CopiesInLabelfiltersOrder) {
  const std::vector<std::vector<uint8_t>> pages = {Rows(40, 1), Rows(33, 2), Rows(12, 3)};
  struct Case {
    int copies;
    bool collate;
    int brightness;
    std::vector<int> order;
  };
  // The brightness values other than 0 show that the job passes its tone on to the writer. The
  // last case has no copies: every call still gives kOk, and the printer gets no bytes.
  const std::vector<Case> cases = {{1, true, 0, {0, 1, 2}},
                                   {3, false, 20, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
                                   {2, true, -10, {0, 1, 2, 0, 1, 2}},
                                   {1, false, 0, {0, 1, 2}},
                                   {0, false, 0, {}}};
  testutil::TempDir temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.copies << (c.collate ? " collated" : " uncollated"));
    JobSettings settings;
    settings.sheet.tape = Tape12();
    settings.copies = c.copies;
    settings.collate = c.collate;
    settings.brightness = c.brightness;
    Recorder printer;
    PrintJob job(settings, &printer, temp.path());
    for (const auto& page : pages) {
      ASSERT_EQ(job.AddPage(page.data(), static_cast<int>(page.size() / 70)), JobResult::kOk);
    }
    ASSERT_EQ(job.EndJob(), JobResult::kOk);
    EXPECT_BYTES_EQ(Expected(settings, pages, c.order), printer.All());
    EXPECT_EQ(printer.writes.size(), c.order.size());
    EXPECT_EQ(job.sheets_sent(), static_cast<int>(c.order.size()));
  }
}

// A finished sheet is held until the next starts; a cancelled job sends
// the held whole sheet as its last, so the printer gets a job end.
TEST(PrintJobTest, ACancelledJobEndsOnItsLastWholeSheet) {
  testutil::TempDir temp;
  bool canceled = false;
  JobSettings settings;
  settings.sheet.tape = Tape12();
  settings.copies = 2;
  settings.collate = false;
  Recorder printer;
  // The callback reads the local flag by reference, so the test can cancel between two pages.
  PrintJob job(settings, &printer, temp.path(), [&] { return canceled; });
  const std::vector<uint8_t> page = Rows(30, 4);
  ASSERT_EQ(job.AddPage(page.data(), 30), JobResult::kOk);
  ASSERT_EQ(printer.writes.size(), 1u);  // the first copy went out when the second started
  // The first copy was closed as a sheet that has another one after it, not as the end of the job.
  EXPECT_EQ(printer.writes[0].back(), '\x0C');
  canceled = true;
  // The refused page must not push out the held copy: if that went as an ordinary sheet, no last
  // sheet would be left to carry the job end.
  EXPECT_EQ(job.AddPage(page.data(), 30), JobResult::kCanceled);
  EXPECT_EQ(printer.writes.size(), 1u);
  EXPECT_EQ(job.EndJob(), JobResult::kCanceled);
  EXPECT_EQ(job.sheets_sent(), 2);  // the held second copy, as the job's last
  // The bytes are those of an uncancelled job of two sheets, so the printer cannot tell the
  // difference.
  EXPECT_BYTES_EQ(Expected(settings, {page}, {0, 0}), printer.All());
}

// The labels a job may print, copies included: the sheet past the limit
// is refused and what was printed ends as a whole job.
TEST(PrintJobTest, LabelLimitStopsTheJobWhole) {
  const std::vector<std::vector<uint8_t>> pages = {Rows(20, 1), Rows(15, 2), Rows(12, 3)};
  struct Case {
    int copies;
    bool collate;
    int max_labels;
    JobResult result;  // of the whole job
    std::vector<int> order;
  };
  // With 3 uncollated copies and a limit of 4, page 0 uses three labels and page 1 one, and its
  // second copy is refused in AddPage. With 2 collated copies and a limit of 5, all pages are
  // added without trouble and the refusal comes in the replay, on the last page of the second
  // round. A limit of 0 means none.
  const Case cases[] = {
      {1, true, 3, JobResult::kOk, {0, 1, 2}},
      {1, true, 2, JobResult::kTooManyLabels, {0, 1}},
      {3, false, 4, JobResult::kTooManyLabels, {0, 0, 0, 1}},
      {2, true, 5, JobResult::kTooManyLabels, {0, 1, 2, 0, 1}},
      {2, true, 6, JobResult::kOk, {0, 1, 2, 0, 1, 2}},
      {2, true, 0, JobResult::kOk, {0, 1, 2, 0, 1, 2}},
  };
  testutil::TempDir temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.copies << (c.collate ? " collated" : " uncollated") << ", at most "
                                    << c.max_labels);
    JobSettings settings;
    settings.sheet.tape = Tape12();
    settings.copies = c.copies;
    settings.collate = c.collate;
    settings.max_labels = c.max_labels;
    Recorder printer;
    PrintJob job(settings, &printer, temp.path());
    JobResult result = JobResult::kOk;
    for (const auto& page : pages) {
      result = job.AddPage(page.data(), static_cast<int>(page.size() / 70));
      if (result != JobResult::kOk) break;
    }
    // The two ways a limit can end a job. When AddPage refuses, the caller has to call EndEarly to
    // get the held sheet out; when the replay inside EndJob is refused, EndJob has already done
    // that itself and only reports the reason.
    if (result == JobResult::kOk) {
      result = job.EndJob();
    } else {
      ASSERT_EQ(job.EndEarly(), JobResult::kOk);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_BYTES_EQ(Expected(settings, pages, c.order), printer.All());
    EXPECT_EQ(job.sheets_sent(), static_cast<int>(c.order.size()));
  }
}

TEST(PrintJobTest, CollatedCopiesNeedTheirTemporaryFile) {
  JobSettings settings;
  settings.sheet.tape = Tape12();
  // Two copies with collation left at its default are what make the job keep its pages; a single
  // copy would never open the directory.
  settings.copies = 2;
  Recorder printer;
  PrintJob job(settings, &printer, "/nonexistent/dir");
  const std::vector<uint8_t> page = Rows(10, 5);
  EXPECT_EQ(job.AddPage(page.data(), 10), JobResult::kTempFileFailed);
  // Keeping comes before printing, so the job fails with no label half done instead of after its
  // first copy.
  EXPECT_TRUE(printer.writes.empty());
}

TEST(PrintJobTest, AFailingPrinterFailsTheJob) {
  testutil::TempDir temp;
  JobSettings settings;
  settings.sheet.tape = Tape12();
  Recorder printer;
  // The sink fails from the start, yet adding the page succeeds: a lone sheet is held until the
  // job ends, so a broken printer is noticed only in EndJob. Callers cannot take kOk from AddPage
  // as proof that a label went out.
  printer.fail = true;
  PrintJob job(settings, &printer, temp.path());
  const std::vector<uint8_t> page = Rows(10, 6);
  ASSERT_EQ(job.AddPage(page.data(), 10), JobResult::kOk);  // held, not sent yet
  EXPECT_EQ(job.EndJob(), JobResult::kDeviceFailed);
}

// Compares the characters and not the pointers, and pins the exact wording of each failure, so a
// changed text has to be changed here as well.
TEST(JobResultTextTest, EveryFailureHasItsText) {
  EXPECT_STREQ(JobResultText(JobResult::kCanceled), "canceled");
  EXPECT_STREQ(JobResultText(JobResult::kDeviceFailed), "the printer could not be written to");
  EXPECT_STREQ(JobResultText(JobResult::kNoMemory), "out of memory");
  EXPECT_STREQ(JobResultText(JobResult::kTempFileFailed), "the document could not be kept for its copies");
  EXPECT_STREQ(JobResultText(JobResult::kTooManyLabels), "more labels than the printer prints in one job");
}

}  // namespace
}  // namespace labelimaging

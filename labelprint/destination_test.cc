// labelprint's destinations against real parts: a private printer
// application reached by its IPP URI, and a private CUPS scheduler with a
// queue of this driver set's PPD and a driverless queue in front of the
// application. What reaches each device is decoded and its sheets checked
// dot for dot against the hand-made labels.
#include "labelprint/destination.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "imaging/media_sizes.h"
#include "labelprint/printer_stream.h"
#include "tests/block_label.h"
#include "tests/free_port.h"
#include "tests/label_reading.h"
#include "tests/print_server.h"
#include "tests/printer_app_server.h"
#include "tests/sleep_ms.h"
#include "tests/socket_printer.h"
#include "tests/stream_decode.h"
#include "tests/testutil.h"

namespace labelprint {
namespace {

using labelimaging::Cutting;
using labelimaging::FindTape;
using labelimaging::Tape;
using testutil::Block;

const std::string kApp = LABEL_PRINTER_APP_PATH;
const std::string kLabelprint = LABELPRINT_PATH;
const std::string kPpd = std::string(LABEL_MODEL_DATA_DIR) + "/ppd/lw4100dx.ppd";

// Two labels unlike each other and unlike their mirror images: a block
// near one edge and a small one near the other, at different lengths.
LabelBatch TwoLabels(const Tape& tape, int copies, Cutting cutting) {
  LabelBatch batch;
  batch.tape = &tape;
  batch.copies = copies;
  batch.cutting = cutting;
  const int dots = tape.printable_dots;
  batch.labels.push_back(testutil::BlockLabel(tape, 90, {{10, 30, 3, 20}, {60, 10, dots - 20, 12}}));
  batch.labels.push_back(testutil::BlockLabel(tape, 140, {{0, 5, 0, dots}, {100, 40, dots / 2, 7}}));
  return batch;
}

// The decoded device stream holds the batch's labels in order, `copies`
// times over (collated), on the batch's tape.
void ExpectLabels(const std::string& stream, const LabelBatch& batch, bool auto_cut) {
  const labelimaging::DecodedStream decoded = testutil::Decode(stream);
  ASSERT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
  ASSERT_EQ(decoded.sheets.size(), batch.labels.size() * static_cast<size_t>(batch.copies));
  for (size_t i = 0; i < decoded.sheets.size(); ++i) {
    SCOPED_TRACE("sheet " + std::to_string(i + 1));
    const labelimaging::Sheet& sheet = decoded.sheets[i];
    EXPECT_EQ(sheet.settings.tape_mm, batch.tape->width_mm);
    EXPECT_EQ(sheet.layout.first_dot, batch.tape->first_dot);
    EXPECT_EQ(sheet.settings.auto_cut(), auto_cut);
    EXPECT_EQ(testutil::CompareSheet(sheet, batch.labels[i % batch.labels.size()]), "");
    EXPECT_EQ(sheet.last, i + 1 == decoded.sheets.size());
  }
}

// libcups in this process talks to the private scheduler.
void UseScheduler(const testutil::PrintServer& cups) {
  for (const std::string& variable : cups.Env()) {
    const size_t equals = variable.find('=');
    ASSERT_EQ(setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1), 0);
  }
  cupsSetServer(nullptr);
}

void UseNoScheduler() {
  ASSERT_EQ(setenv("CUPS_SERVER", "/nonexistent/labelprint-test.sock", 1), 0);
  cupsSetServer(nullptr);
}

class Destination : public ::testing::Test {
 protected:
  void StartApp() {
    app_ = std::make_unique<testutil::PrinterAppServer>(kApp);
    // CUPS's ipp backend prints to the app without an account.
    ASSERT_TRUE(app_->Start({"-o", "auth-service=none"})) << app_->error();
    ASSERT_TRUE(app_->AddPrinter("tape", "lw4100dx")) << app_->error();
    const testutil::RunResult r =
        app_->Run({"modify", "-d", "tape", "-o", "media-ready=" + labelimaging::MediaSizeOf("tzS18mm")->pwg_name});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  void StartCups() {
    // The scheduler's filters and backends run as lp and read under it.
    ASSERT_EQ(::chmod(work_.path().c_str(), 0755), 0);
    cups_ = std::make_unique<testutil::PrintServer>(work_ / "sched", work_ / "root");
    ASSERT_TRUE(cups_->StartWithSystemFilters()) << cups_->error();
    UseScheduler(*cups_);
  }

  // Waits for the app's job `id` and gives what it added to the device.
  std::string AppJobBytes(int id, size_t before) {
    const testutil::PrinterAppServer::JobEnd end = app_->WaitForJob("tape", id);
    EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
    return testutil::ReadFile(app_->DevicePath("tape")).substr(before);
  }

  void TearDown() override {
    if (cups_) cups_->Stop();
  }

  testutil::TempDir work_;
  std::unique_ptr<testutil::PrinterAppServer> app_;
  std::unique_ptr<testutil::PrintServer> cups_;
};

TEST_F(Destination, PrinterAppByUriSaysItsTapeAndPrintsTheLabels) {
  ASSERT_NO_FATAL_FAILURE(StartApp());
  const std::string uri = app_->PrinterUri("tape");
  const Tape* loaded = nullptr;
  std::string detail;
  ASSERT_EQ(AskLoadedTape(uri, &loaded, &detail), DestinationError::kNone) << detail;
  ASSERT_EQ(loaded, FindTape("tzS18mm"));

  const LabelBatch batch = TwoLabels(*loaded, 2, Cutting::kAutoCut);
  ASSERT_EQ(SendLabels(uri, batch, &detail), DestinationError::kNone) << detail;
  ExpectLabels(AppJobBytes(1, 0), batch, true);
}

TEST_F(Destination, PpdQueueSaysItsDefaultAndPrintsTheAskedTape) {
  ASSERT_NO_FATAL_FAILURE(StartCups());
  testutil::SocketPrinter printer;
  ASSERT_TRUE(printer.Start()) << printer.error();
  ASSERT_TRUE(cups_->AddQueueWith("Tape", {"-v", printer.Uri(), "-P", kPpd, "-o", "PageSize=tzS18mm"}))
      << cups_->error();
  const Tape* loaded = nullptr;
  std::string detail;
  ASSERT_EQ(AskLoadedTape("Tape", &loaded, &detail), DestinationError::kNone) << detail;
  EXPECT_EQ(loaded, FindTape("tzS18mm"));

  // Another tape than the queue's default: the batch's tape is printed.
  const LabelBatch batch = TwoLabels(*FindTape("tzS24mm"), 3, Cutting::kNoCut);
  ASSERT_EQ(SendLabels("Tape", batch, &detail), DestinationError::kNone) << detail;
  const std::vector<int> jobs = cups_->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_EQ(cups_->WaitJobEnd(jobs.back()), testutil::kJobCompleted) << testutil::ReadFile(cups_->error_log());
  const std::vector<std::string> received = printer.WaitForJobs(1);
  ASSERT_EQ(received.size(), 1u);
  ExpectLabels(received[0], batch, false);
  // The job layer's bytes as they were made, and nothing else.
  std::string made;
  ASSERT_TRUE(MakePrinterStream(batch, &made, &detail)) << detail;
  EXPECT_TRUE(received[0] == made) << received[0].size() << " bytes at the printer, " << made.size() << " made";
}

TEST_F(Destination, DriverlessQueuePassesRasterOnToThePrinter) {
  ASSERT_NO_FATAL_FAILURE(StartApp());
  ASSERT_NO_FATAL_FAILURE(StartCups());
  ASSERT_TRUE(cups_->AddQueueWith("Q", {"-v", app_->PrinterUri("tape"), "-m", "everywhere"})) << cups_->error();
  // The scheduler makes the queue's PPD from the app's attributes after
  // lpadmin has returned.
  for (int i = 0; i < 600 && !testutil::FileExists(work_ / "root/ppd/Q.ppd"); ++i) testutil::SleepMs(100);
  ASSERT_TRUE(testutil::FileExists(work_ / "root/ppd/Q.ppd"));
  const Tape* loaded = nullptr;
  std::string detail;
  ASSERT_EQ(AskLoadedTape("Q", &loaded, &detail), DestinationError::kNone) << detail;
  // CUPS made the queue's default size of the app's media-default.
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(labelimaging::MediaSizeOf(loaded->name)->pwg_name, app_->PrinterAttribute("tape", "media-default"));

  // Another tape than the one loaded: the job names its media.
  const LabelBatch batch = TwoLabels(*FindTape("tzS12mm"), 2, Cutting::kNoCut);
  ASSERT_EQ(SendLabels("Q", batch, &detail), DestinationError::kNone) << detail;
  const std::vector<int> jobs = cups_->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_EQ(cups_->WaitJobEnd(jobs.back()), testutil::kJobCompleted) << testutil::ReadFile(cups_->error_log());
  ExpectLabels(AppJobBytes(1, 0), batch, false);
}

// The command itself: --tape auto takes the tape the app has loaded, and a
// PPD queue prints at the tape asked. What reaches each printer reads back.
TEST_F(Destination, CommandPrintsOnTheLoadedOrTheAskedTape) {
  ASSERT_NO_FATAL_FAILURE(StartApp());
  testutil::RunResult r = testutil::RunProgram(
      kLabelprint, {"labelprint", "-d", app_->PrinterUri("tape"), "--tape", "auto", "PORT 17"});
  ASSERT_EQ(r.status, 0) << r.err;
  labelimaging::DecodedStream decoded = testutil::Decode(AppJobBytes(1, 0));
  ASSERT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
  ASSERT_EQ(decoded.sheets.size(), 1u);
  EXPECT_EQ(decoded.sheets[0].settings.tape_mm, FindTape("tzS18mm")->width_mm);
  const std::string app_png = work_ / "app.png";
  ASSERT_TRUE(testutil::WriteSheetPng(decoded.sheets[0], 4, app_png));
  EXPECT_EQ(testutil::OcrText(app_png, 1), "PORT 17");

  // Another tape than the loaded one: a warning naming both, and the labels
  // printed as asked; the loaded tape asked for by its width: no warning.
  const std::string uri = app_->PrinterUri("tape");
  struct Case {
    std::string tape, printed, warning;
  } cases[] = {
      {"24", "tzS24mm",
       "labelprint: warning: " + uri + " has 18 mm tape (tzS18mm) loaded; the labels are for 24 mm tape (tzS24mm)\n"},
      {"18mm", "tzS18mm", ""},
  };
  size_t before = testutil::ReadFile(app_->DevicePath("tape")).size();
  int job = 1;
  for (const Case& c : cases) {
    r = testutil::RunProgram(kLabelprint, {"labelprint", "-d", uri, "--tape", c.tape, "BIN 4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.warning);
    decoded = testutil::Decode(AppJobBytes(++job, before));
    ASSERT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
    ASSERT_EQ(decoded.sheets.size(), 1u);
    EXPECT_EQ(decoded.sheets[0].settings.tape_mm, FindTape(c.printed)->width_mm) << c.tape;
    before = testutil::ReadFile(app_->DevicePath("tape")).size();
  }

  ASSERT_NO_FATAL_FAILURE(StartCups());
  testutil::SocketPrinter printer;
  ASSERT_TRUE(printer.Start()) << printer.error();
  ASSERT_TRUE(cups_->AddQueueWith("Tape", {"-v", printer.Uri(), "-P", kPpd, "-o", "PageSize=tzS18mm"}))
      << cups_->error();
  testutil::RunOptions options;
  options.env = cups_->Env();
  r = testutil::RunProgram(kLabelprint, {"labelprint", "-d", "Tape", "--tape", "tzS9mm", "--qr", "RACK-3"}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> received = printer.WaitForJobs(1);
  ASSERT_EQ(received.size(), 1u);
  decoded = testutil::Decode(received[0]);
  ASSERT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
  ASSERT_EQ(decoded.sheets.size(), 1u);
  EXPECT_EQ(decoded.sheets[0].settings.tape_mm, FindTape("tzS9mm")->width_mm);
  const std::string queue_png = work_ / "queue.png";
  ASSERT_TRUE(testutil::WriteSheetPng(decoded.sheets[0], 4, queue_png));
  EXPECT_EQ(testutil::ZbarRead(queue_png), "RACK-3");
}

TEST_F(Destination, ErrorsSayWhatWentWrong) {
  ASSERT_NO_FATAL_FAILURE(StartApp());
  ASSERT_NO_FATAL_FAILURE(StartCups());
  const std::string device = work_ / "device";
  ASSERT_TRUE(cups_->AddQueueWith("Closed", {"-v", "file://" + device, "-P", kPpd})) << cups_->error();
  ASSERT_EQ(cups_->RunClient({"cupsreject", "Closed"}).status, 0);
  const int port = testutil::FreeLoopbackPort();
  ASSERT_GT(port, 0);
  struct Case {
    std::string destination;
    bool scheduler;  // the private scheduler answers; else nothing does
    DestinationError send_error;
    std::string detail;  // a part of SendLabels' detail
    DestinationError ask_error;
  };
  const std::string nowhere = "ipp://127.0.0.1:" + std::to_string(port) + "/ipp/print/tape";
  const Case cases[] = {
      {nowhere, true, DestinationError::kUnreachable,
       "cannot reach the printer at " + nowhere + ": the connection to 127.0.0.1 port " + std::to_string(port) +
           " was refused",
       DestinationError::kUnreachable},
      {"ipp://localhost:" + std::to_string(app_->port()) + "/ipp/print/nosuch", true, DestinationError::kUnknownQueue,
       "/ipp/print/nosuch does not exist", DestinationError::kUnknownQueue},
      {"ipp:///ipp/print/tape", true, DestinationError::kUnknownQueue, "is no ipp:// or ipps:// printer URI",
       DestinationError::kUnknownQueue},
      {"NoSuchQueue", true, DestinationError::kUnknownQueue, "the scheduler has no queue NoSuchQueue",
       DestinationError::kUnknownQueue},
      {"Closed", true, DestinationError::kRefused, "the queue Closed refused the job: ", DestinationError::kNone},
      {"Tape", false, DestinationError::kUnreachable,
       "cannot reach the CUPS scheduler at /nonexistent/labelprint-test.sock: cannot connect to "
       "/nonexistent/labelprint-test.sock: No such file or directory",
       DestinationError::kUnreachable},
  };
  const LabelBatch batch = TwoLabels(*FindTape("tzS12mm"), 1, Cutting::kNoCut);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    if (c.scheduler) {
      UseScheduler(*cups_);
    } else {
      UseNoScheduler();
    }
    std::string detail;
    EXPECT_EQ(SendLabels(c.destination, batch, &detail), c.send_error);
    EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
    const Tape* tape = nullptr;
    std::string ask_detail;
    EXPECT_EQ(AskLoadedTape(c.destination, &tape, &ask_detail), c.ask_error) << ask_detail;
    EXPECT_EQ(ask_detail.empty(), c.ask_error == DestinationError::kNone) << ask_detail;
  }
}

}  // namespace
}  // namespace labelprint

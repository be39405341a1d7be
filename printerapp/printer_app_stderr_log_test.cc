// label-printer-app logging to its standard error (-o log-file=-) at the
// debug level, with standard error a file as a supervisor or a shell
// redirection makes it: past PAPPL's 1 MiB log size the server goes on
// answering and logging into that same file, which is never rotated (a
// pipe would hide the fault: PAPPL sees no size on one).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/loopback_client.h"
#include "tests/printer_app_server.h"
#include "tests/testutil.h"

namespace {

using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
// PAPPL's log size limit, and how far past it the test logs.
constexpr off_t kRotateSize = 1024 * 1024;
constexpr off_t kLogSize = 2 * kRotateSize;
// Each answer logs its attributes (some 10 kB): a bound far above what the
// log size needs.
constexpr int kMaxRequests = 2000;

off_t FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

TEST(PrinterAppStderrLog, ServerAnswersPastTheLogSizeLimit) {
  PrinterAppServer server(kApp);
  // After the helper's own log file: the last log-file option counts.
  ASSERT_TRUE(server.Start({"-o", "log-file=-", "-o", "log-level=debug"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("tape", "lw4100dx")) << server.error();
  const std::string out = server.output_path();
  ASSERT_GT(FileSize(out), 0) << "nothing logged to standard error";
  int requests = 0;
  for (; requests < kMaxRequests && FileSize(out) < kLogSize; ++requests) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, server.PrinterUri("tape").c_str());
    const testutil::IppAnswer answer = testutil::IppFrom("127.0.0.1", server.port(), "/ipp/print/tape", request);
    ippDelete(request);
    ASSERT_EQ(answer.status(), IPP_STATUS_OK)
        << "request " << requests << " with " << FileSize(out) << " bytes logged, HTTP " << answer.http_status;
  }
  EXPECT_GE(FileSize(out), kLogSize) << requests << " requests";
  // One log all along, begun once: nothing rotated or restarted it.
  const std::string log = testutil::ReadFile(out);
  size_t starts = 0;
  for (size_t at = 0; (at = log.find("Starting log", at)) != std::string::npos; ++at) ++starts;
  EXPECT_EQ(starts, 1u);
  EXPECT_EQ(server.PrinterAttribute("tape", "printer-state"), "idle");
}

}  // namespace

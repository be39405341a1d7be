// The printer application's load and robustness test helpers.
#include "tests/printer_app_load.h"

#include <cups/cups.h>

#include <fstream>

namespace testutil {

// The time limit is written into the Python script itself, so it holds even if this process dies
// without running destructors.
CpuBurners::CpuBurners(int count, int seconds) {
  for (int i = 0; i < count; ++i) {
    process::SpawnRequest request;
    // One process that spins and stops by itself: killing it ends it.
    request.program = "python3";
    request.search_path = true;
    request.args = {"python3", "-c",
                    "import time\nend = time.monotonic() + " + std::to_string(seconds) +
                        "\nwhile time.monotonic() < end: pass\n"};
    request.stdin_fd = process::kDevNull;
    request.default_signals = true;
    const pid_t pid = process::Spawn(request);
    // A failed start fails the test but does not stop the loop; the test goes on with fewer
    // burners, and only a real pid gets an owner in burners_.
    EXPECT_GT(pid, 0) << "cannot start a CPU burner";
    if (pid > 0) burners_.emplace_back(pid);
  }
}

bool ServerAlive(const PrinterAppServer& server) {
  if (server.pid() <= 0) return false;
  std::ifstream stat("/proc/" + std::to_string(server.pid()) + "/stat");
  std::string text;
  // Once the process has been reaped its /proc entry is gone and there is no line to read.
  if (!std::getline(stat, text)) return false;
  // "PID (NAME) STATE ...": the name may hold blanks and parentheses.
  const size_t close = text.rfind(')');
  // Searching from the end finds the parenthesis that closes the name: in "12 (a) b) S 1" the
  // state S is two characters after the last one. A signal 0 probe would not do, as it succeeds on
  // a zombie too.
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

bool CancelJob(const PrinterAppServer& server, const std::string& printer, int job_id) {
  http_t* http =
      httpConnect2("localhost", server.port(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
  if (http == nullptr) return false;
  ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, server.PrinterUri(printer).c_str());
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "test");
  ippDelete(cupsDoRequest(http, request, "/ipp/print"));
  // cupsLastError() holds the outcome of this thread's latest request, including one that got no
  // answer, so it is read before any other IPP call. The answer itself is not needed and is freed
  // unread.
  const bool taken = cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
  httpClose(http);
  return taken;
}

std::string CheckSheets(const std::string& labelpreview, const std::string& bytes) {
  if (bytes.empty()) return "";
  RunOptions options;
  options.stdin_data = bytes;
  const RunResult r = RunProgram(labelpreview, {"labelpreview", "-n", "-q"}, options);
  // The exit status alone decides; output that comes with status 0 is dropped.
  if (r.status == 0) return "";
  return "labelpreview -n, status " + std::to_string(r.status) + ": " + r.out + r.err;
}

}  // namespace testutil

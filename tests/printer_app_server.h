// A private label-printer-app server for tests: its own port (a free one
// picked at start), state file, spool, log and temporary directory, and its
// own program name, which keeps PAPPL's local socket (/run/NAME.sock for
// root, $TMPDIR/NAMEUID.sock otherwise) apart from the installed service's
// and from other tests'. The subcommands (add, submit, modify, ...) run with
// the same name and environment, so they reach this server only. The
// server is shut down when the object goes.
//
//   testutil::PrinterAppServer server(LABEL_PRINTER_APP_PATH);
//   ASSERT_TRUE(server.Start()) << server.error();
//   ASSERT_TRUE(server.AddPrinter("lw", "lw4100dx")) << server.error();
//   const int job = server.Submit("lw", "label.png", {"-o", "trim-tape=true"});
//   const auto end = server.WaitForJob("lw", job);   // job-state 9: completed
//   std::string bytes = testutil::ReadFile(server.DevicePath("lw"));
//
// IPP clients (ipptool, a browser, a CUPS queue) reach the printers at
// server.PrinterUri("lw") (ipp://localhost:PORT/ipp/print/lw).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/testutil.h"

namespace testutil {

class PrinterAppServer {
 public:
  explicit PrinterAppServer(std::string program);
  ~PrinterAppServer();
  PrinterAppServer(const PrinterAppServer&) = delete;
  PrinterAppServer& operator=(const PrinterAppServer&) = delete;

  // Adds "NAME=value" to the environment of the server and its clients.
  void AddEnv(std::string variable) { env_.push_back(std::move(variable)); }

  // Starts the server (again, after Shutdown(), with the same state) and
  // waits until it answers. False with error() set.
  [[nodiscard]] bool Start(const std::vector<std::string>& extra_options = {});
  // Runs the shutdown subcommand and waits for the server to end (kills it
  // after a while). Gives its exit status (-signal when killed).
  int Shutdown();
  // Sends a signal to the server (SIGTERM, SIGKILL, ...). False when there
  // is no server or the signal could not be sent.
  bool Signal(int signal) const;
  // Waits up to `seconds` for the server to end, as after Signal(); gives
  // its exit status (-signal when a signal ended it), or nothing while it
  // still runs. Start() may start it again.
  std::optional<int> WaitForExit(int seconds);
  // Ends the server with SIGTERM at once (the orderly end PAPPL takes
  // without delay), for a test that starts many; as Shutdown() otherwise.
  int Terminate();
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  const std::string& error() const { return error_; }
  const std::string& dir() const { return dir_.path(); }
  std::string log_path() const { return dir_ / "server.log"; }
  // The server's standard output and error, a file appended to.
  std::string output_path() const { return dir_ / "server.out"; }
  std::string state_path() const { return dir_ / "state"; }

  // Runs a subcommand: Run({"status"}).
  RunResult Run(const std::vector<std::string>& args) const;

  // Adds a printer with a file: device (an empty file under dir()).
  [[nodiscard]] bool AddPrinter(const std::string& name, const std::string& driver,
                                const std::vector<std::string>& extra_args = {});
  std::string DevicePath(const std::string& printer) const { return dir_ / ("device-" + printer); }
  std::string PrinterUri(const std::string& printer) const;
  // The local socket the subcommands reach the server through.
  std::string SocketPath() const;

  // Submits a file; gives the job id, or 0 with error() set.
  int Submit(const std::string& printer, const std::string& file, const std::vector<std::string>& args = {});

  // Print-Job over IPP: Begin, Write as often as needed, then Finish for
  // the job id (0 with error() set). With `document_size` the request
  // carries a Content-Length and exactly that many document bytes must be
  // written; without it the document goes in chunks as it is written.
  // Options are job attributes by name; values are sent as
  // integers (digits), booleans (true, false), finishings and print-quality
  // enums by keyword ("trim", "high"), resolutions ("360dpi"), or
  // keywords; "media-size" WIDTHxLENGTH (hundredths of millimetres) is
  // sent as media-col.
  [[nodiscard]] bool BeginJob(const std::string& printer, const std::string& format,
                              const std::vector<std::pair<std::string, std::string>>& options,
                              std::optional<size_t> document_size = std::nullopt);
  [[nodiscard]] bool WriteJob(const std::string& bytes);
  int FinishJob();
  // The three at once for a whole document, sent with its length: PAPPL
  // 1.3.1 streams PWG and Apple raster straight from the request and, when
  // such a document ends early, reads on past the end of the body; past a
  // chunked body's last chunk libcups waits for another chunk (60 s) where
  // past a Content-Length it finds the end at once.
  int PrintBytes(const std::string& printer, const std::string& format, const std::string& bytes,
                 const std::vector<std::pair<std::string, std::string>>& options = {});

  struct JobEnd {
    int state = 0;                    // job-state: 7 canceled, 8 aborted, 9 completed; 0 when not known
    std::vector<std::string> reasons;  // job-state-reasons
    std::string message;               // job-state-message
    int impressions = -1;              // job-impressions, -1 when not known
    int impressions_completed = -1;    // job-impressions-completed, -1 when not known
  };
  // Waits (up to `seconds`) until the job has ended.
  JobEnd WaitForJob(const std::string& printer, int job_id, int seconds = 120) const;
  // The job's state now.
  JobEnd JobState(const std::string& printer, int job_id) const;

  // A printer attribute as text (ippAttributeString), "" when missing.
  std::string PrinterAttribute(const std::string& printer, const std::string& name) const;

  // The server's peak resident memory (VmHWM) in KiB, -1 when unknown.
  long PeakMemoryKib() const;
  // After Shutdown(): the peak resident memory of the largest process of
  // the run it ended, the server or any child it waited for (a renderer),
  // in KiB; -1 before any.
  long LastRunPeakMemoryKib() const { return last_run_peak_kib_; }

 private:
  std::string program_;
  std::string name_;  // the program name the server and its clients run under
  TempDir dir_;
  std::vector<std::string> env_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::string error_;
  // Waits for the server to end, SIGTERM after `grace_seconds`, SIGKILL
  // after 30 more; keeps its peak memory.
  int EndServer(int grace_seconds);

  void* http_ = nullptr;  // the connection of the job being sent
  long last_run_peak_kib_ = -1;
};

}  // namespace testutil

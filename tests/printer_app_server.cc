// The private label-printer-app server of the tests.
#include "tests/printer_app_server.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "common/child_process.h"
#include "tests/free_port.h"

namespace testutil {
namespace {

// A bare connect that sends nothing, to see whether something listens on the IPv4 loopback port.
// It cannot tell who listens, so Start() also looks for the server's own socket file.
bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return connected;
}

// The pid separates test processes running side by side, the counter the servers within one. The
// "x" keeps the two numbers apart: pid 12 with counter 34 and pid 123 with counter 4 would
// otherwise both give 1234.
std::string UniqueName() {
  static std::atomic<int> counter{0};
  return "lpatest" + std::to_string(::getpid()) + "x" + std::to_string(counter++);
}

// Waits for the child up to `seconds`; -1 when it is still running.
// *usage, when given, receives what it used.
int WaitWithin(pid_t pid, int seconds, int* status, rusage* usage = nullptr) {
  // Twenty polls of 50 ms make a second. With 0 seconds the body never runs and the result is -1
  // without a look at the child.
  for (int i = 0; i < seconds * 20; ++i) {
    const pid_t done = ::wait4(pid, status, WNOHANG, usage);
    if (done == pid) return 0;
    // An error other than an interrupted call, such as ECHILD, means there is no child left to
    // wait for. It counts as ended, and *status keeps what the caller put there.
    if (done < 0 && errno != EINTR) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

}  // namespace

// The name is fixed for the object's lifetime, so a restarted server and the subcommands keep
// meeting at the same socket path.
PrinterAppServer::PrinterAppServer(std::string program) : program_(std::move(program)), name_(UniqueName()) {
  MakeDirs(dir_ / "tmp");
  MakeDirs(dir_ / "spool");
  // In a sanitizer build, what PAPPL 1.3.1 and libcups never free in the
  // main loop's subcommands and at the end of the server is theirs, not
  // the program's: named here, so that any other leak still fails.
  WriteFile(dir_ / "lsan.supp", "leak:cupsAddOption\nleak:papplSystemSetFooterHTML\n");
  env_ = {"TMPDIR=" + (dir_ / "tmp"), "HOME=" + dir_.path(), "CUPS_SERVER", "IPP_PORT",
          "LSAN_OPTIONS=suppressions=" + (dir_ / "lsan.supp") + ":print_suppressions=0"};
}

PrinterAppServer::~PrinterAppServer() {
  // A job begun but not finished still holds its connection; it is closed before the server is
  // asked to stop.
  if (http_ != nullptr) httpClose(static_cast<http_t*>(http_));
  (void)Shutdown();
}

bool PrinterAppServer::Start(const std::vector<std::string>& extra_options) {
  // A server already running is left as it is, and extra_options have no effect then.
  if (pid_ > 0) return true;
  // The port is picked once and kept over restarts, so printer URIs handed out earlier stay valid.
  if (port_ == 0) port_ = FreeLoopbackPort();
  if (port_ == 0) {
    error_ = "no free port";
    return false;
  }
  process::SpawnRequest request;
  request.program = program_;
  request.args = {name_,
                  "server",
                  "-o", "server-port=" + std::to_string(port_),
                  "-o", "state-file=" + state_path(),
                  "-o", "spool-directory=" + (dir_ / "spool"),
                  "-o", "log-file=" + log_path(),
                  "-o", "log-level=debug"};
  request.args.insert(request.args.end(), extra_options.begin(), extra_options.end());
  request.env = env_;
  request.stdin_fd = process::kDevNull;
  // Appending keeps the output of earlier runs when the server is started again.
  const int out = ::open(output_path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  request.stdout_fd = out;
  request.stderr_fd = out;
  request.default_signals = true;
  pid_ = process::Spawn(request);
  // The child has its own copy by now; this one would stay open in the test process with every
  // start.
  if (out >= 0) ::close(out);
  if (pid_ <= 0) {
    pid_ = -1;
    error_ = "cannot start " + program_;
    return false;
  }
  // Answers once its listeners are up.
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    // A match means the child has been reaped, so pid_ is cleared: the number may soon belong to
    // another process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "the server ended at once: " + ReadFile(output_path());
      return false;
    }
    // Never a subcommand here: one that finds no server starts one.
    if (Accepts(port_) && FileExists(SocketPath())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // pid_ stays set here, as the process still runs. Shutdown() or the destructor ends it.
  error_ = "the server does not answer: " + ReadFile(output_path());
  return false;
}

int PrinterAppServer::Shutdown() {
  // With no server the result is 0, the same as a clean exit, and the peak memory of the last run
  // is left alone.
  if (pid_ <= 0) return 0;
  (void)Run({"shutdown"});
  // The subcommand's own result does not matter: if it did not work, the 3 seconds run out and
  // EndServer() goes on to signals.
  return EndServer(3);
}

int PrinterAppServer::Terminate() {
  if (pid_ <= 0) return 0;
  ::kill(pid_, SIGTERM);
  // With no grace WaitWithin() gives -1 straight away, so EndServer() sends SIGTERM once more and
  // then waits up to 30 seconds before SIGKILL.
  return EndServer(0);
}

// Needs pid_ > 0; both callers check. On return the child is reaped, whichever step ended it, and
// Start() may be called again.
int PrinterAppServer::EndServer(int grace_seconds) {
  int status = 0;
  // PAPPL 1.3.1 takes Shutdown-All-Printers but may keep running for a
  // long while; SIGTERM ends it the same orderly way at once.
  rusage usage{};
  if (WaitWithin(pid_, grace_seconds, &status, &usage) != 0) {
    ::kill(pid_, SIGTERM);
    // A server that hangs in its orderly end cannot ignore SIGKILL, so the wait that follows it
    // needs no time limit.
    if (WaitWithin(pid_, 30, &status, &usage) != 0) {
      ::kill(pid_, SIGKILL);
      (void)::wait4(pid_, &status, 0, &usage);
    }
  }
  // The kernel reports the largest of the server and every child it
  // reaped (kilobytes on Linux).
  last_run_peak_kib_ = usage.ru_maxrss;
  pid_ = -1;
  // PAPPL 1.3.1 leaves its local socket behind; the name is this server's.
  ::unlink(SocketPath().c_str());
  // A negative result is a signal, so the two kinds cannot be confused: -9 for SIGKILL, 1 for
  // exit(1).
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

// The pid_ check matters: kill() with -1 would signal every process the user may signal. pid_
// stays set even after SIGKILL, until WaitForExit() or EndServer() has reaped the child.
bool PrinterAppServer::Signal(int signal) const { return pid_ > 0 && ::kill(pid_, signal) == 0; }

std::optional<int> PrinterAppServer::WaitForExit(int seconds) {
  if (pid_ <= 0) return 0;
  int status = 0;
  // On nullopt nothing has changed, so the caller may wait again or call Shutdown(). No usage is
  // gathered on this way out, and LastRunPeakMemoryKib() keeps its earlier value.
  if (WaitWithin(pid_, seconds, &status) != 0) return std::nullopt;
  // The socket file has to go along with the pid: Start() takes its presence as a sign of
  // readiness, and a leftover would vouch for a new server that has not made its own yet.
  pid_ = -1;
  // A server that was killed leaves its local socket behind.
  ::unlink(SocketPath().c_str());
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

// The server's name goes in as argv[0], since PAPPL derives the socket path from it; the path of
// the binary plays no part in that.
RunResult PrinterAppServer::Run(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {name_};
  argv.insert(argv.end(), args.begin(), args.end());
  // Reaches this server by its own name's socket; -u would work too.
  RunOptions options;
  options.env = env_;
  return RunProgram(program_, argv, options);
}

bool PrinterAppServer::AddPrinter(const std::string& name, const std::string& driver,
                                  const std::vector<std::string>& extra_args) {
  // PAPPL 1.3.1 only takes a file: device that exists.
  WriteFile(DevicePath(name), "");
  std::vector<std::string> args = {"add", "-d", name, "-m", driver, "-v", "file://" + DevicePath(name)};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  const RunResult r = Run(args);
  // error_ is written only on failure and not cleared on success, so error() means something only
  // right after a call that failed.
  if (r.status != 0) error_ = "add failed: " + r.out + r.err;
  return r.status == 0;
}

std::string PrinterAppServer::SocketPath() const {
  // Where PAPPL's main loop puts it for the program's name.
  if (::getuid() == 0) return "/run/" + name_ + ".sock";
  // The user id follows the name with nothing in between: lpatest12x0 for user 1000 gives
  // lpatest12x01000.sock. The directory has to be the TMPDIR set in env_.
  return (dir_ / "tmp") + "/" + name_ + std::to_string(::getuid()) + ".sock";
}

std::string PrinterAppServer::PrinterUri(const std::string& printer) const {
  return "ipp://localhost:" + std::to_string(port_) + "/ipp/print/" + printer;
}

int PrinterAppServer::Submit(const std::string& printer, const std::string& file, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"submit", "-d", printer};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(file);
  const RunResult r = Run(argv);
  // "PRINTER-ID" on success.
  const size_t dash = r.out.rfind('-');
  if (r.status != 0 || dash == std::string::npos) {
    error_ = "submit failed: " + r.out + r.err;
    return 0;
  }
  return std::atoi(r.out.c_str() + dash + 1);
}

namespace {

// One Get-Job-Attributes or Get-Printer-Attributes answer.
ipp_t* Ask(int port, ipp_op_t op, const std::string& uri, int job_id) {
  http_t* http = httpConnect2("localhost", port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
  if (http == nullptr) return nullptr;
  ipp_t* request = ippNewRequest(op);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  // Job ids start at 1, so 0 marks a question about the printer and leaves the attribute out.
  if (job_id > 0) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "test");
  ipp_t* response = cupsDoRequest(http, request, "/ipp/print");
  httpClose(http);
  return response;
}

std::string Text(ipp_attribute_t* attr) {
  if (attr == nullptr) return "";
  // ippAttributeString() cuts what does not fit and still ends the text with a null, so a longer
  // value comes back as its first 8191 bytes.
  char buffer[8192];
  ippAttributeString(attr, buffer, sizeof buffer);
  return buffer;
}

}  // namespace

// On success the connection stays open in http_ for WriteJob() and FinishJob(). There is room for
// one job at a time, so each begun job is to be finished before the next begins.
bool PrinterAppServer::BeginJob(const std::string& printer, const std::string& format,
                                const std::vector<std::pair<std::string, std::string>>& options,
                                std::optional<size_t> document_size) {
  http_t* http = httpConnect2("localhost", port_, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
  if (http == nullptr) {
    error_ = "cannot connect";
    return false;
  }
  http_ = http;
  ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(printer).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "test");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format.c_str());
  for (const auto& [name, value] : options) {
    // The order of the branches below decides the type sent: the names with a type of their own
    // come first, then resolutions, plain numbers and booleans, and what is left goes as a
    // keyword.
    const bool digits = !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
    if (name == "media-size") {  // WIDTHxLENGTH in hundredths of millimetres
      ipp_t* size = ippNew();
      ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", std::atoi(value.c_str()));
      // For "1200x3000" the first atoi() stops at the "x" with 1200, and this one starts behind it
      // and reads 3000. IPP media sizes use the same unit, so nothing is converted.
      ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "y-dimension", std::atoi(value.c_str() + value.find('x') + 1));
      ipp_t* col = ippNew();
      ippAddCollection(col, IPP_TAG_ZERO, "media-size", size);
      ippAddCollection(request, IPP_TAG_JOB, "media-col", col);
      // ippAddCollection() keeps a reference of its own, so these calls drop only the local ones
      // and the request still holds both collections.
      ippDelete(size);
      ippDelete(col);
    } else if (name == "finishings" || name == "print-quality") {
      // Tested before the digits, because these attributes need the enum tag even if the value is
      // a number. "high" for print-quality becomes 5, "trim" for finishings 11.
      ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_ENUM, name.c_str(), ippEnumValue(name.c_str(), value.c_str()));
    } else if (value.ends_with("dpi")) {
      // atoi() stops at the unit, so "360dpi" gives 360, used both across and along the feed.
      const int dpi = std::atoi(value.c_str());
      ippAddResolution(request, IPP_TAG_JOB, name.c_str(), IPP_RES_PER_INCH, dpi, dpi);
    } else if (digits) {
      ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, name.c_str(), std::atoi(value.c_str()));
    } else if (value == "true" || value == "false") {
      ippAddBoolean(request, IPP_TAG_JOB, name.c_str(), value == "true");
    } else {
      ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, name.c_str(), nullptr, value.c_str());
    }
  }
  // The body is the IPP request followed by the document.
  const size_t length = document_size ? ippLength(request) + *document_size : CUPS_LENGTH_VARIABLE;
  const http_status_t status = cupsSendRequest(http, request, "/ipp/print", length);
  // Unlike cupsDoRequest(), cupsSendRequest() leaves the request to the caller.
  ippDelete(request);
  // CONTINUE means the server is ready for the document. With anything else the connection is
  // dropped and http_ cleared, so that WriteJob() and FinishJob() see that no job is open.
  if (status != HTTP_STATUS_CONTINUE) {
    error_ = std::string("Print-Job not taken: HTTP ") + std::to_string(static_cast<int>(status)) + " " + cupsLastErrorString();
    httpClose(http);
    http_ = nullptr;
    return false;
  }
  return true;
}

bool PrinterAppServer::WriteJob(const std::string& bytes) {
  if (http_ == nullptr) return false;
  // libcups takes a write of nothing as the body's end: in chunks it sends
  // the last one, with a Content-Length it drops the request before its
  // answer is read.
  if (bytes.empty()) return true;
  // CONTINUE means that more may follow. On a failure the connection stays open, and FinishJob()
  // is still needed to close it.
  return cupsWriteRequestData(static_cast<http_t*>(http_), bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
}

int PrinterAppServer::FinishJob() {
  if (http_ == nullptr) return 0;
  auto* http = static_cast<http_t*>(http_);
  // Ends the body, with the last chunk if it is chunked, and then reads the answer; nothing can be
  // written after this.
  ipp_t* response = cupsGetResponse(http, "/ipp/print");
  int job_id = 0;
  if (response != nullptr) {
    if (ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER)) job_id = ippGetInteger(id, 0);
    ippDelete(response);
  }
  // An answer without a job-id is a failure too, as when the server refuses the job with an IPP
  // status.
  if (job_id == 0) error_ = std::string("Print-Job failed: ") + cupsLastErrorString();
  httpClose(http);
  http_ = nullptr;
  return job_id;
}

int PrinterAppServer::PrintBytes(const std::string& printer, const std::string& format, const std::string& bytes,
                                 const std::vector<std::pair<std::string, std::string>>& options) {
  if (!BeginJob(printer, format, options, bytes.size())) return 0;
  // FinishJob() is called even now, for closing the connection and clearing http_; its job id is
  // not passed on.
  if (!WriteJob(bytes)) {
    error_ = "the document could not be sent";
    (void)FinishJob();
    return 0;
  }
  return FinishJob();
}

// Each field is filled only if its attribute came, so the defaults (0, -1, empty) stand for
// unknown, also when there was no answer at all.
PrinterAppServer::JobEnd PrinterAppServer::JobState(const std::string& printer, int job_id) const {
  JobEnd end;
  ipp_t* response = Ask(port_, IPP_OP_GET_JOB_ATTRIBUTES, PrinterUri(printer), job_id);
  if (response == nullptr) return end;
  if (ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) end.state = ippGetInteger(state, 0);
  if (ipp_attribute_t* reasons = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < ippGetCount(reasons); ++i) end.reasons.emplace_back(ippGetString(reasons, i, nullptr));
  }
  // IPP_TAG_ZERO matches an attribute of any type, so text with or without a language is found.
  end.message = Text(ippFindAttribute(response, "job-state-message", IPP_TAG_ZERO));
  if (ipp_attribute_t* count = ippFindAttribute(response, "job-impressions", IPP_TAG_INTEGER)) {
    end.impressions = ippGetInteger(count, 0);
  }
  if (ipp_attribute_t* count = ippFindAttribute(response, "job-impressions-completed", IPP_TAG_INTEGER)) {
    end.impressions_completed = ippGetInteger(count, 0);
  }
  ippDelete(response);
  return end;
}

PrinterAppServer::JobEnd PrinterAppServer::WaitForJob(const std::string& printer, int job_id, int seconds) const {
  JobEnd end;
  for (int i = 0; i < seconds * 20; ++i) {
    end = JobState(printer, job_id);
    // The IPP states from 7 up (canceled, aborted, completed) are final; 3 to 6 are pending, held,
    // processing and stopped. A failed query gives 0 and is simply tried again.
    if (end.state >= IPP_JSTATE_CANCELED) return end;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Time is up: the caller gets the last state seen and has to check it. The limit counts only the
  // pauses, 2400 of them for 120 seconds, and the queries come on top.
  return end;
}

std::string PrinterAppServer::PrinterAttribute(const std::string& printer, const std::string& name) const {
  ipp_t* response = Ask(port_, IPP_OP_GET_PRINTER_ATTRIBUTES, PrinterUri(printer), 0);
  if (response == nullptr) return "";
  const std::string text = Text(ippFindAttribute(response, name.c_str(), IPP_TAG_ZERO));
  ippDelete(response);
  return text;
}

long PrinterAppServer::PeakMemoryKib() const {
  if (pid_ <= 0) return -1;
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // Six characters skip "VmHWM:"; atol() then passes over the blanks and stops before the unit,
    // so "VmHWM:    5120 kB" gives 5120.
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  // Reached when the file cannot be opened or has no such line, as for a zombie, whose memory is
  // already gone.
  return -1;
}

}  // namespace testutil

// label-printer-app under load and misuse, against a running server of its
// own: short jobs sent from several clients at once while others are
// cancelled, long jobs cancelled at any moment while the machine is busy,
// clients that hang up before or while the answer comes, and uploads
// refused while the server saves its state. The server stays up and
// answers through all of it, the device holds whole sheets only, and the
// next job prints completely.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/ghostscript_pdf.h"
#include "tests/printer_app_jobs.h"
#include "tests/printer_app_load.h"
#include "tests/printer_app_server.h"
#include "tests/testutil.h"

namespace {

using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
const std::string kPreview = LABELPREVIEW_PATH;

// A 50 x 12 mm label as a PNG at 180 dpi, drawn by Ghostscript.
std::string LabelPng(const testutil::TempDir& dir) {
  testutil::WriteFile(dir / "label.ps",
                      "/Helvetica findfont 40 scalefont setfont 6 14 moveto (A12) show\n"
                      "3 setlinewidth 2 2 moveto 140 30 lineto stroke showpage\n");
  const testutil::RunResult r = testutil::RunProgram(
      "/usr/bin/gs", {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray", "-r180", "-g354x85",
             "-sOutputFile=" + (dir / "label.png"), dir / "label.ps"});
  EXPECT_EQ(r.status, 0) << r.err;
  return testutil::ReadFile(dir / "label.png");
}

// A job sent on a connection of the caller's own, so that client threads
// send at once: its id, or 0 when it was refused.
int SubmitOwn(const PrinterAppServer& server, const std::string& printer, const std::string& document,
              const char* format) {
  http_t* http = httpConnect2("localhost", server.port(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 30000,
                              nullptr);
  if (http == nullptr) return 0;
  ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, server.PrinterUri(printer).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "test");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
  ipp_t* response = nullptr;
  const std::string resource = "/ipp/print/" + printer;
  // The request's length covers its attributes and the document.
  const size_t length = ippLength(request) + document.size();
  if (cupsSendRequest(http, request, resource.c_str(), length) == HTTP_STATUS_CONTINUE &&
      cupsWriteRequestData(http, document.data(), document.size()) == HTTP_STATUS_CONTINUE) {
    response = cupsGetResponse(http, resource.c_str());
  }
  ippDelete(request);
  ipp_attribute_t* id = response != nullptr ? ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
  const int job = id != nullptr ? ippGetInteger(id, 0) : 0;
  ippDelete(response);
  httpClose(http);
  return job;
}

// Every job's stream on the device passes labelpreview -n: "" when all do.
std::string CheckJobStreams(const std::string& device) {
  std::string failures;
  for (const std::string& stream : testutil::JobStreams(device)) failures += testutil::CheckSheets(kPreview, stream);
  return failures;
}

class PrinterAppStress : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<PrinterAppServer>(kApp);
    ASSERT_TRUE(server_->Start({"-o", "auth-service=none"})) << server_->error();
    ASSERT_TRUE(server_->AddPrinter("lw", "lw4100dx")) << server_->error();
  }
  void TearDown() override {
    if (server_ && !testutil::ServerAlive(*server_)) {
      ADD_FAILURE() << "the server died; its log ends:\n" << LogTail();
    }
  }

  // The server log's lines of one job.
  std::string JobLog(int job) const {
    const std::string tag = "[Job " + std::to_string(job) + "]";
    std::string lines;
    size_t start = 0;
    const std::string log = testutil::ReadFile(server_->log_path());
    while (start < log.size()) {
      size_t end = log.find('\n', start);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(start, end - start);
      if (line.find(tag) != std::string::npos) lines += line + "\n";
      start = end + 1;
    }
    return lines;
  }

  std::string LogTail() const {
    const std::string log = testutil::ReadFile(server_->log_path());
    return log.substr(log.size() > 4000 ? log.size() - 4000 : 0) + testutil::ReadFile(server_->dir() + "/server.out");
  }

  // A good job after whatever came before: it completes, and the device
  // then holds exactly its `labels` whole sheets, the last one ending the job.
  void ExpectNextJobPrints(const std::string& pdf, size_t labels) {
    const std::string device = server_->DevicePath("lw");
    testutil::WriteFile(device, "");
    const int job = server_->PrintBytes("lw", "application/pdf", pdf);
    ASSERT_GT(job, 0) << server_->error();
    const PrinterAppServer::JobEnd end = server_->WaitForJob("lw", job);
    EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
    const std::string bytes = testutil::ReadFile(device);
    EXPECT_EQ(testutil::SheetCount(bytes), labels);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_EQ(testutil::CheckSheets(kPreview, bytes), "");
  }

  int Submit(const std::string& document, const char* format = "application/pdf") const {
    return SubmitOwn(*server_, "lw", document, format);
  }

  std::unique_ptr<PrinterAppServer> server_;
  testutil::TempDir dir_;
};

// Short jobs from four clients back to back and a canceller picking jobs
// at random: every job ends completed or cancelled, and the server prints
// the next job.
TEST_F(PrinterAppStress, ShortJobsFromSeveralClientsWhileOthersAreCancelled) {
  testutil::CpuBurners busy(2);
  const std::string pdf = testutil::LabelsPdf(dir_, 1);
  constexpr int kClients = 4;
  constexpr int kJobsEach = 15;
  std::mutex mutex;
  std::vector<int> jobs;
  std::atomic<int> refused{0};
  std::atomic<bool> sending{true};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&] {
      PrinterAppServer::JobEnd unused;
      for (int i = 0; i < kJobsEach; ++i) {
        const int job = Submit(pdf);
        if (job > 0) {
          std::lock_guard<std::mutex> lock(mutex);
          jobs.push_back(job);
        } else {
          ++refused;
        }
      }
    });
  }
  std::mt19937 random(20240611);
  int cancels = 0;
  std::thread canceller([&] {
    while (sending) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 150)(random)));
      int job = 0;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (jobs.empty()) continue;
        job = jobs[std::uniform_int_distribution<size_t>(0, jobs.size() - 1)(random)];
      }
      if (std::uniform_int_distribution<int>(0, 2)(random) == 0 && testutil::CancelJob(*server_, "lw", job)) ++cancels;
    }
  });
  for (std::thread& t : clients) t.join();
  sending = false;
  canceller.join();

  ASSERT_TRUE(testutil::ServerAlive(*server_)) << LogTail();
  EXPECT_EQ(refused, 0);
  int completed = 0, canceled = 0;
  for (int job : jobs) {
    const PrinterAppServer::JobEnd end = server_->WaitForJob("lw", job);
    EXPECT_TRUE(end.state == IPP_JSTATE_COMPLETED || end.state == IPP_JSTATE_CANCELED)
        << "job " << job << " state " << end.state << ": " << end.message << "\n" << JobLog(job);
    completed += end.state == IPP_JSTATE_COMPLETED;
    canceled += end.state == IPP_JSTATE_CANCELED;
  }
  std::printf("%zu jobs: %d completed, %d cancelled (%d cancels taken)\n", jobs.size(), completed, canceled, cancels);
  EXPECT_EQ(jobs.size(), static_cast<size_t>(kClients * kJobsEach));
  ExpectNextJobPrints(pdf, 1);
}

// How often the log says each job started printing, by job id.
std::map<int, int> JobStarts(const std::string& log) {
  std::map<int, int> starts;
  const std::string start_line = "] Starting print job.";
  for (size_t at = log.find(start_line); at != std::string::npos; at = log.find(start_line, at + 1)) {
    const size_t tag = log.rfind("[Job ", at);
    if (tag == std::string::npos) continue;
    ++starts[std::atoi(log.c_str() + tag + 5)];
  }
  return starts;
}

// Three clients each sending 20 jobs back to back, round after round, while
// two processes keep the cores busy. Two job checks at the same moment (a
// job arriving while another ends) made PAPPL 1.3.1 start a job twice; a
// start after the job's end put the printer back to "processing" for good.
// Every job completes, the device holds one whole sheet a job, and the log
// has exactly one start a job.
TEST_F(PrinterAppStress, BackToBackJobsFromThreeClientsStartOnceEach) {
  // Logging each job's start and end but not every request, so that the
  // log is not rotated before it is read.
  server_ = std::make_unique<PrinterAppServer>(kApp);
  ASSERT_TRUE(server_->Start({"-o", "auth-service=none", "-o", "log-level=info"})) << server_->error();
  ASSERT_TRUE(server_->AddPrinter("lw", "lw4100dx")) << server_->error();
  testutil::CpuBurners busy(2);
  const std::string png = LabelPng(dir_);
  const std::string device = server_->DevicePath("lw");
  constexpr int kRounds = 10;
  constexpr int kClients = 3;
  constexpr int kJobsEach = 20;
  std::vector<int> jobs;
  for (int round = 0; round < kRounds; ++round) {
    testutil::WriteFile(device, "");
    std::vector<std::vector<int>> sent(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&, c] {
        for (int i = 0; i < kJobsEach; ++i) sent[c].push_back(Submit(png, "image/png"));
      });
    }
    for (std::thread& t : clients) t.join();
    std::vector<int> ids;
    for (const std::vector<int>& client : sent) ids.insert(ids.end(), client.begin(), client.end());
    for (int id : ids) {
      ASSERT_GT(id, 0) << "round " << round;
      const PrinterAppServer::JobEnd end = server_->WaitForJob("lw", id, 60);
      ASSERT_EQ(end.state, IPP_JSTATE_COMPLETED) << "round " << round << ", job " << id << ": " << end.message
                                                 << "\n" << JobLog(id);
      EXPECT_EQ(end.impressions_completed, 1) << "job " << id;
    }
    const std::string bytes = testutil::ReadFile(device);
    ASSERT_EQ(testutil::SheetCount(bytes), ids.size()) << "round " << round;
    ASSERT_EQ(testutil::JobStreams(bytes).size(), ids.size()) << "round " << round;
    ASSERT_EQ(CheckJobStreams(bytes), "") << "round " << round;
    jobs.insert(jobs.end(), ids.begin(), ids.end());
  }
  const std::map<int, int> starts = JobStarts(testutil::ReadFile(server_->log_path()));
  for (int id : jobs) {
    const auto found = starts.find(id);
    EXPECT_EQ(found != starts.end() ? found->second : 0, 1) << "job " << id << "\n" << JobLog(id);
  }
  EXPECT_EQ(starts.size(), jobs.size());
  std::printf("%zu jobs from %d clients in %d rounds, each started once\n", jobs.size(), kClients, kRounds);
}

// Two printers of two models in one server, a job to each at the same
// moment, round after round: both print. Job ids count per printer, so
// both printers' first job is job 1.
TEST(PrinterAppPrinters, TwoModelsPrintAtOnce) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("a", "lw4100dx")) << server.error();
  ASSERT_TRUE(server.AddPrinter("b", "lwv300")) << server.error();
  testutil::TempDir dir;
  const std::string png = LabelPng(dir);
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    int ids[2] = {0, 0};
    std::thread to_a([&] { ids[0] = SubmitOwn(server, "a", png, "image/png"); });
    std::thread to_b([&] { ids[1] = SubmitOwn(server, "b", png, "image/png"); });
    to_a.join();
    to_b.join();
    const char* printers[2] = {"a", "b"};
    for (int p = 0; p < 2; ++p) {
      ASSERT_GT(ids[p], 0) << printers[p] << ": " << server.error();
      const PrinterAppServer::JobEnd end = server.WaitForJob(printers[p], ids[p], 60);
      EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << printers[p] << " job " << ids[p] << ": " << end.message;
      const std::string bytes = testutil::ReadFile(server.DevicePath(printers[p]));
      EXPECT_EQ(testutil::SheetCount(bytes), static_cast<size_t>(round + 1)) << printers[p] << " round " << round;
      EXPECT_EQ(testutil::JobStreams(bytes).size(), static_cast<size_t>(round + 1)) << printers[p];
      EXPECT_EQ(CheckJobStreams(bytes), "") << printers[p];
    }
  }
}

// Jobs cancelled the moment they are accepted, while two processes keep the
// cores busy: a cancel that takes a job just as it starts must still end it
// as cancelled (or let it complete), never as aborted.
TEST_F(PrinterAppStress, CancelAsTheJobStarts) {
  testutil::CpuBurners busy(2);
  const std::string two = testutil::LabelsPdf(dir_, 2);
  int canceled = 0, completed = 0;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE("job " + std::to_string(i + 1));
    const int job = server_->PrintBytes("lw", "application/pdf", two);
    ASSERT_GT(job, 0) << server_->error();
    (void)testutil::CancelJob(*server_, "lw", job);
    const PrinterAppServer::JobEnd end = server_->WaitForJob("lw", job);
    ASSERT_NE(end.state, IPP_JSTATE_ABORTED) << end.message << "\n" << JobLog(job);
    canceled += end.state == IPP_JSTATE_CANCELED;
    completed += end.state == IPP_JSTATE_COMPLETED;
  }
  std::printf("%d cancelled, %d completed before the cancel\n", canceled, completed);
  EXPECT_EQ(canceled + completed, 200);
  ExpectNextJobPrints(two, 2);
}

// 50 jobs of 100 labels, each cancelled at a random (seeded) moment of its
// printing while two processes keep the cores busy: after each, the device
// holds whole sheets only and the next job prints completely.
TEST_F(PrinterAppStress, CancelWhilePrinting) {
  testutil::CpuBurners busy(2);
  const std::string labels = testutil::LabelsPdf(dir_, 100);
  const std::string two = testutil::LabelsPdf(dir_, 2);
  const std::string device = server_->DevicePath("lw");

  // How long the whole job takes here, for the range of cancel moments.
  testutil::WriteFile(device, "");
  const auto start = std::chrono::steady_clock::now();
  const int first = server_->PrintBytes("lw", "application/pdf", labels);
  ASSERT_GT(first, 0) << server_->error();
  ASSERT_EQ(server_->WaitForJob("lw", first).state, IPP_JSTATE_COMPLETED);
  const int whole_ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  const std::string whole = testutil::ReadFile(device);
  ASSERT_EQ(testutil::SheetCount(whole), 100u);
  ASSERT_EQ(testutil::CheckSheets(kPreview, whole), "");

  std::mt19937 random(7321);
  int canceled = 0, completed = 0;
  size_t fewest = 100, most = 0;
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE("job " + std::to_string(i + 1));
    testutil::WriteFile(device, "");
    const int job = server_->PrintBytes("lw", "application/pdf", labels);
    ASSERT_GT(job, 0) << server_->error();
    // Within the first half of the first job's time: later jobs may well
    // be quicker (a busier or a slower build measured the first), and a
    // cancel that comes after the job tests nothing.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, whole_ms / 2)(random)));
    (void)testutil::CancelJob(*server_, "lw", job);
    const PrinterAppServer::JobEnd end = server_->WaitForJob("lw", job);
    ASSERT_TRUE(testutil::ServerAlive(*server_)) << LogTail();
    const std::string bytes = testutil::ReadFile(device);
    const size_t sheets = testutil::SheetCount(bytes);
    if (end.state == IPP_JSTATE_COMPLETED) {
      ++completed;
      EXPECT_EQ(sheets, 100u);
    } else {
      EXPECT_EQ(end.state, IPP_JSTATE_CANCELED) << end.message << "\n" << JobLog(job);
      ++canceled;
      fewest = std::min(fewest, sheets);
      most = std::max(most, sheets);
    }
    EXPECT_EQ(testutil::CheckSheets(kPreview, bytes), "");
    ExpectNextJobPrints(two, 2);
  }
  std::printf("whole job %d ms; %d cancelled (%zu to %zu sheets on the device), %d completed before the cancel\n",
              whole_ms, canceled, fewest, most, completed);
  EXPECT_GT(canceled, 25);
}

// The bytes of an HTTP POST of an IPP request.
std::string IppPost(const PrinterAppServer& server, ipp_t* request) {
  std::string body;
  ippSetState(request, IPP_STATE_IDLE);
  if (ippWriteIO(&body,
                 [](void* out, ipp_uchar_t* data, size_t size) -> ssize_t {
                   static_cast<std::string*>(out)->append(reinterpret_cast<char*>(data), size);
                   return static_cast<ssize_t>(size);
                 },
                 1, nullptr, request) != IPP_STATE_DATA) {
    ADD_FAILURE() << "cannot encode the request";
  }
  ippDelete(request);
  return "POST /ipp/print HTTP/1.1\r\nHost: localhost:" + std::to_string(server.port()) +
         "\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A connection whose receive buffer is small: the server's answer does
// not fit into the socket buffers at once.
int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int small = 4096;
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t sent = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    at += static_cast<size_t>(sent);
  }
  return true;
}

// Clients that ask for large answers (all printer attributes, all jobs
// with all their attributes, the printer's web page) and hang up: before
// sending all of the request, right after it, or with a reset after the
// first bytes of the answer, their receive buffer small so that the
// server is still writing then. The server stays up and answers the next
// client.
TEST_F(PrinterAppStress, ClientsHangingUp) {
  testutil::CpuBurners busy(2);
  // Held jobs for Get-Jobs and the web page to list.
  const std::string pdf = testutil::LabelsPdf(dir_, 1);
  for (int i = 0; i < 150; ++i) {
    ASSERT_GT(server_->PrintBytes("lw", "application/pdf", pdf, {{"job-hold-until", "indefinite"}}), 0)
        << server_->error();
  }
  std::vector<std::string> requests;
  {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, server_->PrinterUri("lw").c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    requests.push_back(IppPost(*server_, request));
    request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, server_->PrinterUri("lw").c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    requests.push_back(IppPost(*server_, request));
    requests.push_back("GET /lw HTTP/1.1\r\nHost: localhost:" + std::to_string(server_->port()) + "\r\n\r\n");
  }
  enum class HangUp { kMidRequest, kAfterRequest, kResetAfterFirstBytes };
  const HangUp kWays[] = {HangUp::kMidRequest, HangUp::kAfterRequest, HangUp::kResetAfterFirstBytes};
  int made = 0;
  for (int round = 0; round < 50; ++round) {
    for (const std::string& request : requests) {
      for (HangUp way : kWays) {
        const int fd = Connect(server_->port());
        ASSERT_GE(fd, 0) << "the server takes no connection after " << made << " hang-ups\n" << LogTail();
        ++made;
        if (way == HangUp::kMidRequest) {
          (void)SendAll(fd, request.substr(0, request.size() / 2));
        } else {
          (void)SendAll(fd, request);
        }
        if (way == HangUp::kResetAfterFirstBytes) {
          char some[64];
          (void)::recv(fd, some, sizeof some, 0);
          const linger now{1, 0};
          (void)::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        }
        ::close(fd);
      }
    }
  }
  // Give the server's threads time to write into the closed connections.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(testutil::ServerAlive(*server_)) << "after " << made << " hang-ups\n" << LogTail();
  EXPECT_NE(server_->PrinterAttribute("lw", "printer-state"), "");
  std::printf("%d connections hung up\n", made);
}

// One IPP request with its document on a connection of its own that gives
// up after `seconds` without an answer, so that a hung server fails the
// test instead of hanging it. Null when no answer came; `status` is the
// answer's status then.
ipp_t* TimedRequest(int port, ipp_t* request, const std::string& document, int seconds, ipp_status_t* status) {
  *status = IPP_STATUS_ERROR_INTERNAL;
  http_t* http = httpConnect2("localhost", port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, seconds * 1000, nullptr);
  if (http == nullptr) {
    ippDelete(request);
    return nullptr;
  }
  // Without a timeout callback, a wait that times out fails the read.
  httpSetTimeout(http, seconds, nullptr, nullptr);
  ipp_t* response = nullptr;
  const size_t length = ippLength(request) + document.size();
  if (cupsSendRequest(http, request, "/ipp/print", length) == HTTP_STATUS_CONTINUE &&
      (document.empty() ||
       cupsWriteRequestData(http, document.data(), document.size()) == HTTP_STATUS_CONTINUE)) {
    response = cupsGetResponse(http, "/ipp/print");
  }
  if (response != nullptr) *status = ippGetStatusCode(response);
  ippDelete(request);
  httpClose(http);
  return response;
}

ipp_t* PrintJobRequest(const PrinterAppServer& server, const std::string& printer, const char* format) {
  ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, server.PrinterUri(printer).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "test");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
  return request;
}

// Does the server answer Get-Printer-Attributes within `seconds`?
bool Answers(const PrinterAppServer& server, const std::string& printer, int seconds) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, server.PrinterUri(printer).c_str());
  ipp_status_t status;
  ipp_t* response = TimedRequest(server.port(), request, "", seconds, &status);
  const bool answered = response != nullptr && status == IPP_STATUS_OK;
  ippDelete(response);
  return answered;
}

// How often the log tells of a state save.
int Saves(const std::string& log) {
  int count = 0;
  for (size_t at = log.find("system state to"); at != std::string::npos; at = log.find("system state to", at + 1)) {
    ++count;
  }
  return count;
}

// While one printer prints long jobs, one client sends PWG raster jobs to
// it, which PAPPL refuses as busy and aborts, and another prints short jobs
// on a second printer, each job's creation and end a change that makes
// the server save its state (at most every two seconds); held jobs make
// each save longer. An aborting upload locks the printer and then the
// system, a save the other way round in PAPPL's own papplSystemSaveState:
// the server hung within seconds so. Here it answers throughout and
// afterwards. The short jobs are spaced so that the test spans about ten
// saves.
TEST(PrinterAppStateSave, UploadsRefusedWhileTheStateIsSaved) {
  // Logging what it does but not every request, so that the log is not
  // rotated and tells each save.
  const auto server_ = std::make_unique<PrinterAppServer>(kApp);
  ASSERT_TRUE(server_->Start({"-o", "auth-service=none", "-o", "log-level=info"})) << server_->error();
  ASSERT_TRUE(server_->AddPrinter("lw", "lw4100dx")) << server_->error();
  ASSERT_TRUE(server_->AddPrinter("quick", "lw4100dx")) << server_->error();
  testutil::TempDir dir_;
  const std::string long_pdf = testutil::LabelsPdf(dir_, 1000);
  const std::string short_pdf = testutil::LabelsPdf(dir_, 1);
  constexpr int kHeld = 60;
  for (int i = 0; i < kHeld; ++i) {
    ASSERT_GT(server_->PrintBytes("quick", "application/pdf", short_pdf, {{"job-hold-until", "indefinite"}}), 0)
        << server_->error();
  }
  // Long enough to keep "lw" printing for the whole test, cancelled at its end.
  std::vector<int> long_jobs;
  for (int i = 0; i < 8; ++i) {
    long_jobs.push_back(server_->PrintBytes("lw", "application/pdf", long_pdf));
    ASSERT_GT(long_jobs.back(), 0) << server_->error();
  }
  // A raster stream's start: refused before it is read as a page. Each
  // refusal takes about a second: libcups waits that long for a "100
  // Continue" before it sends the document, which PAPPL reads to the end
  // before it answers.
  const std::string raster = "RaS2" + std::string(4096, '\0');
  constexpr int kShortJobs = 60;
  constexpr auto kShortJobSpacing = std::chrono::milliseconds(350);
  constexpr int kSaves = 8;
  constexpr int kWait = 10;  // seconds without an answer that count as a hung server
  const int saves_before = Saves(testutil::ReadFile(server_->log_path()));
  std::atomic<bool> hung{false}, finished{false};
  std::atomic<int> busy{0}, other{0}, printed{0};
  const auto start = std::chrono::steady_clock::now();
  std::atomic<long> hung_after_ms{-1};
  const auto hang = [&] {
    if (!hung.exchange(true)) {
      hung_after_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                          .count();
    }
  };
  std::thread refused([&] {
    while (!finished && !hung) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ipp_status_t status;
      ipp_t* response =
          TimedRequest(server_->port(), PrintJobRequest(*server_, "lw", "image/pwg-raster"), raster, kWait, &status);
      if (response == nullptr) {
        hang();
      } else if (status == IPP_STATUS_ERROR_BUSY) {
        ++busy;
      } else {
        ++other;
      }
      ippDelete(response);
    }
  });
  std::thread finishing([&] {
    for (int i = 0; i < kShortJobs && !hung; ++i) {
      ipp_status_t status;
      ipp_t* response = TimedRequest(server_->port(), PrintJobRequest(*server_, "quick", "application/pdf"),
                                     short_pdf, kWait, &status);
      if (response == nullptr) hang();
      printed += status == IPP_STATUS_OK;
      ippDelete(response);
      std::this_thread::sleep_for(kShortJobSpacing);
    }
    finished = true;
  });
  finishing.join();
  refused.join();
  const bool answers = Answers(*server_, "lw", 5);
  const int saves = Saves(testutil::ReadFile(server_->log_path())) - saves_before;
  std::printf("%d raster jobs refused as busy, %d otherwise answered, %d short jobs taken, %d state saves; %s\n",
              busy.load(), other.load(), printed.load(), saves,
              hung ? ("no answer from " + std::to_string(hung_after_ms.load()) + " ms on").c_str() : "no hang");
  EXPECT_FALSE(hung) << "no answer within " << kWait << " s, " << hung_after_ms.load() << " ms into the test";
  EXPECT_TRUE(answers) << "Get-Printer-Attributes unanswered for 5 s after the uploads";
  // The refusals and saves the test is about did happen.
  // (The hang came after 1 to 22 refusals before the state writer.)
  EXPECT_GE(busy, 15);
  EXPECT_GE(saves, kSaves);
  if (answers) {
    for (int job : long_jobs) (void)testutil::CancelJob(*server_, "lw", job);
  }
}

}  // namespace

// A private CUPS scheduler for the printing tests.
#include "cupsfilter/print_server.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/cups_scheduler.h"

namespace cupsfiltertest {

// Runs a private cupsd as a child process and drives it with the ordinary CUPS client programs.
// Start() lays out both directories, writes the two configuration files, forks cupsd and polls it
// until it answers; queues and jobs need that to have succeeded. Clients reach the scheduler
// through the variables of Env(), while JobState() connects to the socket itself. pid_ is positive
// only while there is a child to reap, and a failed start, queue or submission leaves its reason
// in error_.
void SleepMs(long ms) {
  struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// socket_ is built from the member base_, which is declared first and so already set; the
// parameter has been moved from by then.
PrintServer::PrintServer(std::string base, std::string serverRoot)
    : base_(std::move(base)), serverRoot_(std::move(serverRoot)), socket_(base_ + "/cups.sock") {}

PrintServer::~PrintServer() { Stop(); }

// Used for the clients and for cupsd itself, so both agree on socket and ServerRoot. HOME lies
// under base_ to keep the user's own CUPS settings out of the tests.
std::vector<std::string> PrintServer::Env() const {
  return {"CUPS_SERVER=" + socket_, "CUPS_SERVERROOT=" + serverRoot_, "HOME=" + base_ + "/home"};
}

// An empty argv throws from at(0). A program that is not on PATH is reported through err without
// running anything.
testutil::RunResult PrintServer::RunClient(const std::vector<std::string>& argv) const {
  testutil::RunOptions options;
  options.env = Env();
  const std::string program = testutil::FindOnPath(argv.at(0));
  if (program.empty()) {
    testutil::RunResult missing;
    missing.err = argv[0] + ": not found on PATH";
    return missing;
  }
  return testutil::RunProgram(program, argv, options);
}

bool PrintServer::Start(const std::vector<std::string>& filters) {
  Stop();
  error_.clear();
  namespace fs = std::filesystem;
  for (const std::string& dir : {base_, serverRoot_}) {
    std::error_code ec;
    // Both directories are emptied below, so this check has to come first. Links and ".." are
    // resolved before comparing: /tmp/../etc/cups is judged as /etc/cups.
    const std::string canon = fs::weakly_canonical(dir, ec).string();
    if (dir.empty() || canon == "/" || canon.starts_with("/etc/") || canon.starts_with("/var/") ||
        canon.starts_with("/usr/")) {
      error_ = "refusing to use " + dir + " for a private scheduler";
      return false;
    }
  }
  testutil::RemoveTree(base_);
  testutil::RemoveTree(serverRoot_);
  // The empty entry makes base_ itself.
  for (const char* sub : {"", "/spool", "/cache", "/state", "/log", "/tmp", "/home", "/bin", "/bin/filter"}) {
    testutil::MakeDirs(base_ + sub);
  }
  testutil::MakeDirs(serverRoot_ + "/ppd");
  // As root the scheduler runs filters as user lp, who must pass through;
  // it refuses filters in directories others can write.
  for (const std::string& dir : {base_, serverRoot_, serverRoot_ + "/ppd", base_ + "/bin", base_ + "/bin/filter"}) {
    // Set explicitly because the umask may have narrowed the modes given at creation.
    if (::chmod(dir.c_str(), 0755) != 0) {
      error_ = "chmod " + dir + ": " + std::strerror(errno);
      return false;
    }
  }
  // Filters run as lp write their temporary files into TempDir.
  if (::chmod((base_ + "/tmp").c_str(), 01777) != 0) {
    error_ = "chmod tmp: " + std::string(std::strerror(errno));
    return false;
  }
  std::error_code ec;
  for (const char* sub : {"backend", "daemon", "notifier"}) {
    // Only filter/ is a real directory of ours; the other program directories can be shared with
    // the system because nothing is added to them.
    fs::create_directory_symlink(std::string("/usr/lib/cups/") + sub, base_ + "/bin/" + sub, ec);
    if (ec) {
      error_ = "symlink " + std::string(sub) + ": " + ec.message();
      return false;
    }
  }
  for (const std::string& filter : filters) {
    // Only the file name is kept, so of two filters with the same name the later one replaces the
    // earlier.
    const std::string target = base_ + "/bin/filter/" + fs::path(filter).filename().string();
    fs::copy_file(filter, target, fs::copy_options::overwrite_existing, ec);
    if (ec || ::chmod(target.c_str(), 0755) != 0) {
      error_ = "cannot copy " + filter + ": " + ec.message();
      return false;
    }
  }
  // AppArmor attaches a profile by program path, so the copy does not run under the one for
  // /usr/sbin/cupsd.
  const std::string cupsd = base_ + "/cupsd";
  fs::copy_file("/usr/sbin/cupsd", cupsd, fs::copy_options::overwrite_existing, ec);
  if (ec || ::chmod(cupsd.c_str(), 0755) != 0) {
    error_ = "cannot copy /usr/sbin/cupsd: " + ec.message();
    return false;
  }

  const std::string conf = serverRoot_ + "/cupsd.conf";
  const std::string filesConf = serverRoot_ + "/cups-files.conf";
  // PreserveJobHistory keeps ended jobs visible to JobState(), and MaxLogSize 0 turns off log
  // rotation, so error_log stays in one piece for the error texts.
  testutil::WriteFile(conf, "Listen " + socket_ +
                                "\nLogLevel warn\nMaxLogSize 0\nBrowsing No\nWebInterface No\n"
                                "DefaultAuthType None\nPreserveJobHistory Yes\n"
                                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Location /jobs>\n  Order allow,deny\n  Allow all\n</Location>\n");
  // FileDevice Yes is what permits the file: device URIs that AddQueue() sets.
  testutil::WriteFile(filesConf, "ServerRoot " + serverRoot_ + "\nServerBin " + base_ + "/bin\nRequestRoot " +
                                     base_ + "/spool\nCacheDir " + base_ + "/cache\nStateDir " + base_ +
                                     "/state\nTempDir " + base_ + "/tmp\nErrorLog " + base_ +
                                     "/log/error_log\nAccessLog " + base_ + "/log/access_log\nPageLog " + base_ +
                                     "/log/page_log\nFileDevice Yes\n");

  const std::string outPath = base_ + "/log/cupsd.out";
  pid_t pid = ::fork();
  if (pid < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = ::open("/dev/null", O_RDONLY);
    // The child leaves with _exit so that the test program's exit handlers and buffered output are
    // not run a second time. 126 means the redirection failed, 127 that cupsd could not be
    // executed.
    if (out < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(126);
    for (const std::string& kv : Env()) {
      const size_t eq = kv.find('=');
      ::setenv(kv.substr(0, eq).c_str(), kv.c_str() + eq + 1, 1);
    }
    ::execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", filesConf.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // With -f cupsd stays in the foreground, so this is the scheduler's own pid, the one Stop() must
  // signal and reap.
  pid_ = pid;
  // The scheduler answers within a fraction of a second; the bound only
  // keeps a broken installation from hanging the test.
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    // Looks for an early exit before asking for an answer. The child is reaped by this call, so
    // pid_ is cleared; otherwise Stop() could signal a process that has since been given the same
    // number.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "cupsd ended at start: " + testutil::ReadFile(outPath) + testutil::ReadFile(errorLog());
      return false;
    }
    if (RunClient({"lpstat", "-r"}).out == "scheduler is running\n") return true;
    // 1000 rounds of 20 ms make at least 20 s before giving up.
    SleepMs(20);
  }
  error_ = "scheduler does not answer: " + testutil::ReadFile(errorLog());
  Stop();
  return false;
}

// Does nothing without a child, so Start() and the destructor can call it unconditionally. It
// waits for the exit, so that cupsd no longer uses the directories when Start() empties them.
void PrintServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

bool PrintServer::AddQueue(const std::string& name, const std::string& ppd, const std::string& deviceFile) {
  testutil::RunResult r = RunClient({"lpadmin", "-p", name, "-E", "-v", "file://" + deviceFile, "-P", ppd});
  if (r.status != 0) {
    error_ = "lpadmin -p " + name + ": " + r.out + r.err;
    return false;
  }
  return true;
}

int PrintServer::Print(const std::string& queue, const std::string& file, const std::vector<std::string>& lpArgs) {
  std::vector<std::string> argv = {"lp", "-d", queue};
  argv.insert(argv.end(), lpArgs.begin(), lpArgs.end());
  argv.push_back(file);
  testutil::RunResult r = RunClient(argv);
  // "request id is q-12 (1 file(s))"
  const std::string marker = "request id is " + queue + "-";
  const size_t at = r.out.find(marker);
  if (r.status != 0 || at == std::string::npos) {
    error_ = "lp: " + r.out + r.err;
    return -1;
  }
  // For queue q and "request id is q-12 (1 file(s))", the text after the marker starts with 12 and
  // atoi stops at the space.
  return std::atoi(r.out.c_str() + at + marker.size());
}

// Opens a new connection for each call and asks for the jobs of all users and queues, ended ones
// included. A failed connection also gives -1.
int PrintServer::JobState(int jobId) const {
  http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
  if (http == nullptr) return -1;
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  int state = -1;
  for (int i = 0; i < count; ++i) {
    if (jobs[i].id == jobId) state = jobs[i].state;
  }
  cupsFreeJobs(count, jobs);
  httpClose(http);
  return state;
}

int PrintServer::WaitJobEnd(int jobId) const {
  for (int i = 0; i < 3000; ++i) {
    const int state = JobState(jobId);
    // An unknown job or a failed connection gives -1, which is below kJobStopped and so is simply
    // tried again. The 3000 rounds of 50 ms add up to at least 150 s.
    if (state >= kJobStopped) return state;
    SleepMs(50);
  }
  return -1;
}

}  // namespace cupsfiltertest

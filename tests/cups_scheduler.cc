// A private CUPS scheduler for tests.
#include "tests/cups_scheduler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/child_process.h"
#include "common/file_util.h"
#include "tests/errno_text.h"
#include "tests/find_on_path.h"
#include "tests/sleep_ms.h"

namespace testutil {
namespace {

// Debian attaches its AppArmor profile for cupsd to /usr/sbin/cupsd; a copy
// run from the private directory is not confined to the system's paths.
constexpr char kSystemCupsd[] = "/usr/sbin/cupsd";

// A ServerBin whose filter/ holds copies of `filters`; the system's backend,
// daemon and notifier programs are linked beside. The scheduler refuses
// filters in directories others can write.
bool MakeServerBin(const std::string& bin, const std::vector<std::string>& filters, std::string* error) {
  namespace fs = std::filesystem;
  MakeDirs(bin + "/filter");
  for (const std::string& dir : {bin, bin + "/filter"}) {
    if (chmod(dir.c_str(), 0755) != 0) {
      *error = Errno("chmod " + dir);
      return false;
    }
  }
  std::error_code ec;
  for (const char* sub : {"backend", "daemon", "notifier"}) {
    fs::create_directory_symlink(std::string("/usr/lib/cups/") + sub, bin + "/" + sub, ec);
    if (ec) {
      *error = "symlink " + std::string(sub) + ": " + ec.message();
      return false;
    }
  }
  for (const std::string& filter : filters) {
    const std::string target = bin + "/filter/" + fs::path(filter).filename().string();
    fs::copy_file(filter, target, fs::copy_options::overwrite_existing, ec);
    if (ec || chmod(target.c_str(), 0755) != 0) {
      *error = "cannot copy " + filter + ": " + ec.message();
      return false;
    }
  }
  return true;
}

}  // namespace

CupsScheduler::CupsScheduler(std::string base_dir, std::string server_root)
    : base_(std::move(base_dir)), server_root_(std::move(server_root)), socket_(base_ + "/cups.sock") {}

CupsScheduler::~CupsScheduler() { Stop(); }

std::vector<std::string> CupsScheduler::Env() const {
  // Clients on the scheduler's socket read a queue's PPD file straight from
  // CUPS_SERVERROOT/ppd, so they share the scheduler's ServerRoot.
  return {"CUPS_SERVER=" + socket_, "CUPS_SERVERROOT=" + server_root_, "HOME=" + base_ + "/home"};
}

RunResult CupsScheduler::RunClient(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& extra_env) const {
  RunOptions options;
  options.env = Env();
  options.env.insert(options.env.end(), extra_env.begin(), extra_env.end());
  std::string program = FindOnPath(argv.at(0));
  if (program.empty()) {
    RunResult missing;
    missing.err = argv[0] + ": not found on PATH";
    return missing;
  }
  return RunProgram(program, argv, options);
}

bool CupsScheduler::Answers() const {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  struct sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socket_.c_str(), socket_.size() + 1);
  bool ok = connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

bool CupsScheduler::Start() { return StartWith(nullptr); }

bool CupsScheduler::StartWithFilters(const std::vector<std::string>& filters) { return StartWith(&filters); }

bool CupsScheduler::StartWith(const std::vector<std::string>* filters) {
  Stop();
  error_.clear();
  if (socket_.size() >= sizeof(sockaddr_un{}.sun_path)) {
    error_ = "socket path too long: " + socket_;
    return false;
  }
  std::error_code guard_ec;
  // Start() empties both trees; never let that reach the machine's own.
  for (const std::string& dir : {base_, server_root_}) {
    std::string canon = std::filesystem::weakly_canonical(dir, guard_ec).string();
    if (dir.empty() || canon == "/" || canon == "/etc/cups" || canon.rfind("/etc/cups/", 0) == 0 ||
        canon.rfind("/var/", 0) == 0 || canon.rfind("/usr/", 0) == 0) {
      error_ = "refusing to use " + dir + " for a private scheduler";
      return false;
    }
  }
  RemoveTree(base_);
  RemoveTree(server_root_);
  for (const char* sub : {"", "/spool", "/cache", "/state", "/log", "/tmp", "/home"}) {
    MakeDirs(base_ + sub);
  }
  MakeDirs(server_root_ + "/ppd");
  // As root the scheduler runs filters as user lp, who must pass through.
  for (const std::string& dir : {base_, server_root_, server_root_ + "/ppd"}) {
    if (chmod(dir.c_str(), 0755) != 0) {
      error_ = Errno("chmod " + dir);
      return false;
    }
  }
  // Filters run as lp write their temporary files into TempDir.
  if (chmod(temp_dir().c_str(), 01777) != 0) {
    error_ = Errno("chmod " + temp_dir());
    return false;
  }
  std::string server_bin;  // a line of cups-files.conf, or none for the system's
  if (filters != nullptr) {
    if (!MakeServerBin(base_ + "/bin", *filters, &error_)) return false;
    server_bin = "ServerBin " + base_ + "/bin\n";
  }
  const std::string cupsd = base_ + "/cupsd";
  std::error_code ec;
  std::filesystem::copy_file(kSystemCupsd, cupsd, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec || chmod(cupsd.c_str(), 0755) != 0) {
    error_ = "cannot copy " + std::string(kSystemCupsd) + ": " + ec.message();
    return false;
  }

  const std::string conf = server_root_ + "/cupsd.conf";
  const std::string files_conf = server_root_ + "/cups-files.conf";
  WriteFile(conf,
            "Listen " + socket_ +
                "\n"
                "LogLevel " + log_level_ + "\n"
                "MaxLogSize 0\n"
                "Browsing No\n"
                "WebInterface No\n"
                "DefaultAuthType None\n"
                "PreserveJobHistory Yes\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Location /jobs>\n  Order allow,deny\n  Allow all\n</Location>\n" +
                extra_conf_);
  WriteFile(files_conf, "ServerRoot " + server_root_ + "\n" + server_bin + "RequestRoot " + base_ +
                            "/spool\nCacheDir " + base_ + "/cache\nStateDir " + base_ + "/state\nTempDir " +
                            temp_dir() + "\nErrorLog " + base_ + "/log/error_log\nAccessLog " + base_ +
                            "/log/access_log\nPageLog " + base_ + "/log/page_log\nFileDevice Yes\n");

  const std::string out_path = base_ + "/log/cupsd.out";
  fileutil::UniqueFd out(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!out.valid()) {
    error_ = Errno("cannot create " + out_path);
    return false;
  }
  process::SpawnRequest request;
  request.args = {cupsd, "-f", "-c", conf, "-s", files_conf};
  request.stdin_fd = process::kDevNull;
  request.stdout_fd = out.get();
  request.stderr_fd = out.get();
  request.env = Env();
  const pid_t pid = process::Spawn(request);
  if (pid < 0) {
    error_ = Errno("cannot start " + cupsd);
    return false;
  }
  pid_ = pid;

  // The scheduler usually answers within a tenth of a second; the bound only
  // keeps a broken installation from hanging the test.
  for (int i = 0; i < 3000; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "cupsd ended at start: " + ReadFile(out_path) + ReadFile(error_log());
      return false;
    }
    if (Answers()) break;
    SleepMs(10);
  }
  // lpstat -r exits with 0 even without a scheduler; its text tells.
  RunResult r = RunClient({"lpstat", "-r"});
  if (r.out != "scheduler is running\n") {
    error_ = "scheduler does not answer: " + r.out + r.err + ReadFile(error_log());
    Stop();
    return false;
  }
  return true;
}

void CupsScheduler::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // A scheduler that does not end on SIGTERM within a few seconds is killed,
  // so a broken one cannot hang the test.
  for (int i = 0; i < 500; ++i) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno != EINTR)) {
      pid_ = -1;
      return;
    }
    SleepMs(10);
  }
  kill(pid_, SIGKILL);
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

bool CupsScheduler::AddQueue(const std::string& name, const std::string& ppd_path, const std::string& device_uri) {
  RunResult r = RunClient({"lpadmin", "-p", name, "-E", "-v", device_uri, "-P", ppd_path});
  if (r.status != 0) {
    error_ = "lpadmin -p " + name + ": " + r.out + r.err;
    return false;
  }
  return true;
}

}  // namespace testutil

// labelprint_bench: labelprint as a user runs it, timed from fork to exit:
// a one-line label to a job stream file, codes, a framed and inverted
// label, a 200-label --from batch (as a job stream, a vector and a raster
// PDF), a 1,000-row CSV table with a QR code a row, and the batches' peak
// resident memory (ru_maxrss from wait4). Prints the median,
// minimum and maximum of --runs runs. Not a test: figures only.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Run {
  double seconds = 0;
  double cpu_seconds = 0;  // user and system: what the run costs on a busy machine
  long max_rss_kb = 0;
  bool ok = false;
};

Run RunOnce(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  pid_t got;
  do {
    got = wait4(pid, &status, 0, &usage);
  } while (got < 0 && errno == EINTR);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.max_rss_kb = usage.ru_maxrss;
  run.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.ok = got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

struct Figures {
  double median = 0, min = 0, max = 0;
  double cpu_median = 0;
  long max_rss_kb = 0;
  bool ok = true;
};

Figures Measure(const std::vector<std::string>& args, int runs) {
  RunOnce(args);  // the page cache and fontconfig's cache warm, as on a machine in use
  std::vector<double> times, cpu;
  Figures figures;
  for (int i = 0; i < runs; ++i) {
    const Run run = RunOnce(args);
    figures.ok = figures.ok && run.ok;
    times.push_back(run.seconds);
    cpu.push_back(run.cpu_seconds);
    figures.max_rss_kb = std::max(figures.max_rss_kb, run.max_rss_kb);
  }
  std::sort(times.begin(), times.end());
  figures.median = times[times.size() / 2];
  figures.min = times.front();
  figures.max = times.back();
  std::sort(cpu.begin(), cpu.end());
  figures.cpu_median = cpu[cpu.size() / 2];
  return figures;
}

void Print(const char* what, const Figures& f, double target) {
  std::printf("%-40s %8.1f ms  (min %.1f, max %.1f; cpu %.1f; target <= %.0f ms)%s\n", what, f.median * 1000,
              f.min * 1000, f.max * 1000, f.cpu_median * 1000, target * 1000, f.ok ? "" : "  FAILED RUNS");
}

}  // namespace

int main(int argc, char** argv) {
  std::string labelprint = LABELPRINT_PATH;
  std::string work = "/tmp";
  int runs = 11;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--labelprint" && i + 1 < argc) labelprint = argv[++i];
    else if (word == "--work" && i + 1 < argc) work = argv[++i];
    else if (word == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else {
      std::fputs("usage: labelprint_bench [--labelprint PATH] [--work DIR] [--runs N]\n", stderr);
      return 2;
    }
  }
  std::string dir = work + "/labelprint_bench.XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("labelprint_bench: mkdtemp");
    return 1;
  }
  const std::string list = dir + "/labels.txt";
  FILE* f = std::fopen(list.c_str(), "w");
  if (f == nullptr) {
    std::perror("labelprint_bench: labels.txt");
    return 1;
  }
  for (int i = 1; i <= 200; ++i) std::fprintf(f, "Cable %d\\nRack %d\n", i, i % 12 + 1);
  if (std::fclose(f) != 0) return 1;
  // An asset register: quoted names with commas, a URL a row.
  const std::string table = dir + "/assets.csv";
  f = std::fopen(table.c_str(), "w");
  if (f == nullptr) {
    std::perror("labelprint_bench: assets.csv");
    return 1;
  }
  std::fprintf(f, "id,name,room\r\n");
  for (int i = 1; i <= 1000; ++i) {
    std::fprintf(f, "A-%04d,\"Desk, oak %d\",\"Room %d, floor %d\"\r\n", i, i, 100 + i % 50, i % 4);
  }
  if (std::fclose(f) != 0) return 1;

  std::printf("labelprint: %s, %d runs each, median\n", labelprint.c_str(), runs);
  const Figures one = Measure({labelprint, "-o", dir + "/one.prn", "PORT 17"}, runs);
  Print("one-line label to a job stream", one, 0.030);
  const Figures qr = Measure({labelprint, "-o", dir + "/qr.prn", "--qr", "https://example.org/p17", "PORT 17"}, runs);
  Print("QR code and a line to a job stream", qr, 0.030);
  const Figures code_text =
      Measure({labelprint, "-o", dir + "/ct.prn", "--tape", "tzS18mm", "--barcode", "code128:CAB-0042", "PORT 17"}, runs);
  Print("Code 128 with its text and a line", code_text, 0.030);
  const Figures framed = Measure({labelprint, "-o", dir + "/fr.prn", "--frame", "rounded:2", "--invert", "PORT 17"}, runs);
  Print("framed, inverted label", framed, 0.030);
  const Figures vector_pdf = Measure({labelprint, "--pdf", dir + "/batch.pdf", "--from", list}, runs);
  Print("200-label batch as a vector PDF", vector_pdf, 1.0);
  const Figures raster_pdf = Measure({labelprint, "--pdf-raster", dir + "/raster.pdf", "--from", list}, runs);
  Print("200-label batch as a raster PDF", raster_pdf, 1.0);
  const Figures batch = Measure({labelprint, "-o", dir + "/batch.prn", "--from", list}, runs);
  Print("200-label batch (two lines each)", batch, 1.0);
  std::printf("%-40s %8.1f MiB  (ru_maxrss)\n", "peak memory of the batch", batch.max_rss_kb / 1024.0);
  const Figures csv = Measure({labelprint, "-o", dir + "/csv.prn", "--from", table, "--qr",
                               "https://inv.example/{id}", "{name}", "{room}"}, runs);
  Print("1,000-row CSV, a QR code a row", csv, 1.0);
  std::printf("%-40s %8.1f MiB  (ru_maxrss)\n", "peak memory of the CSV batch", csv.max_rss_kb / 1024.0);
  // The floors on this machine: starting any program, and fontconfig's own
  // start (configuration and caches), which every Pango program pays.
  const Figures floor = Measure({"/bin/true"}, runs);
  std::printf("%-40s %8.1f ms\n", "floor: /bin/true", floor.median * 1000);
  if (access("/usr/bin/fc-match", X_OK) == 0) {
    const Figures fc = Measure({"/usr/bin/fc-match", "DejaVu Sans"}, runs);
    std::printf("%-40s %8.1f ms\n", "floor: fc-match (fontconfig's start)", fc.median * 1000);
  }
  std::printf("%-40s %8.1f MiB  (ru_maxrss)\n", "peak memory of one label", one.max_rss_kb / 1024.0);

  for (const char* name : {"/one.prn", "/qr.prn", "/ct.prn", "/fr.prn", "/batch.prn", "/batch.pdf", "/raster.pdf",
                           "/labels.txt", "/csv.prn", "/assets.csv"}) {
    unlink((dir + name).c_str());
  }
  rmdir(dir.c_str());
  return one.ok && qr.ok && code_text.ok && framed.ok && vector_pdf.ok && raster_pdf.ok && batch.ok && csv.ok ? 0 : 1;
}

// The filter benchmark: workloads, settings files, measurement and report.
#include "bench/workloads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "bench/page_generator.h"
#include "bench/pipeline.h"
#include "common/file_util.h"

namespace labelbench {
namespace {

// Pages of one shape; group pages of the shape are stacked into each page
// of the stream, so two sets can hold the very same rows in pages of
// different lengths.
struct InputSet {
  // Also the stem of the file names in the work directory and the key under which anchors are
  // shared, so it must be unique.
  const char* name;
  PageShape shape;
  // Must be a multiple of group, or the last page of the stream would be shorter than its header
  // says.
  int pages;  // pages of `shape` drawn
  int group;  // drawn pages per page of the stream
  // Together with the page number it fixes the pixels; two sets with equal shape, pages and seed
  // hold equal rows.
  uint64_t seed;
  // Also decides whether the stacked image is written, since only the netpbm pipelines read it.
  bool anchors;  // measure the floor and netpbm on it
};

struct Workload {
  // Names the settings directory, is what --only searches, and selects the goals: PrintReport
  // looks for "1000x" in it.
  const char* name;
  // Must be the name of an entry in kInputSets; SetNamed aborts on any other.
  const char* input;
  const char* media;
  const char* halftone;
  bool trim;
  // Multiplies the sheets in the report, but not the input bytes or pixels.
  int copies;  // uncollated
};

// The two small sets must keep the same shape, page count and seed, because the fixed cost per
// sheet is the difference between them. Files from earlier runs are recognised by size alone, so
// after a change of seed, blank rows or drawing code the old ones have to be deleted.
const InputSet kInputSets[] = {
    {"labels-70x353", {70, 353, 0, 0}, 1000, 1, 12, true},
    {"long-128x7086", {128, 7086, 400, 600}, 40, 1, 24, true},
    {"small-32x100", {32, 100, 0, 0}, 10000, 1, 6, true},
    {"small-grouped-32x10000", {32, 100, 0, 0}, 10000, 100, 6, false},
};

// The last two rows differ only in how the same lines are cut into pages. Their names must match
// the two constants below, or the fixed cost is silently left out of the report.
const Workload kWorkloads[] = {
    {"errordiffusion-1000x70x353", "labels-70x353", "tzS12mm", "ErrorDiffusion", false, 1},
    {"binary-1000x70x353", "labels-70x353", "tzS12mm", "Binary", false, 1},
    {"dither-1000x70x353", "labels-70x353", "tzS12mm", "Dither", false, 1},
    {"trim-3copies-40x128x7086", "long-128x7086", "tzS24mm", "ErrorDiffusion", true, 3},
    {"sheets-10000x32x100", "small-32x100", "tzS6mm", "ErrorDiffusion", false, 1},
    {"sheets-ref-100x32x10000", "small-grouped-32x10000", "tzS6mm", "ErrorDiffusion", false, 1},
};
constexpr const char kFixedCostWorkload[] = "sheets-10000x32x100";
constexpr const char kFixedCostReference[] = "sheets-ref-100x32x10000";

// 10000 drawn pages in groups of 100 make 100 pages in the stream, each 100 x 100 = 10000 rows
// high by StreamHeight.
int StreamPages(const InputSet& set) { return set.pages / set.group; }
int StreamHeight(const InputSet& set) { return set.shape.height * set.group; }
uint64_t Pixels(const InputSet& set) {
  return static_cast<uint64_t>(set.pages) * static_cast<uint64_t>(set.shape.width) *
         static_cast<uint64_t>(set.shape.height);
}
// The exact file size, one header per stream page and three bytes per pixel: labels-70x353 has
// 1000 headers of 14 bytes and 3 x 24710000 sample bytes, 74144000 in all.
uint64_t StreamBytes(const InputSet& set) {
  return static_cast<uint64_t>(StreamPages(set)) * PpmHeader(set.shape.width, StreamHeight(set)).size() +
         3 * Pixels(set);
}

const InputSet& SetNamed(const char* name) {
  for (const InputSet& set : kInputSets) {
    if (std::strcmp(set.name, name) == 0) return set;
  }
  std::abort();  // the tables above name only sets they hold
}

std::string StreamPath(const BenchOptions& o, const InputSet& set) { return o.work_dir + "/" + set.name + ".ppm"; }
std::string StackedPath(const BenchOptions& o, const InputSet& set) {
  return o.work_dir + "/" + set.name + "-stacked.ppm";
}

bool MakeDir(const std::string& path) {
  // A directory left by an earlier run is fine. mkdir makes one level only, so the parent must
  // exist.
  if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  std::fprintf(stderr, "labelbench: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
  fileutil::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  // Close is checked too, because some write errors are reported only then.
  if (!fd.valid() || !fileutil::WriteAll(fd.get(), text) || !fd.Close()) {
    std::fprintf(stderr, "labelbench: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

long long FileSize(const std::string& path) {
  struct stat st {};
  // The -1 equals no expected size, so GenerateInput draws a missing file.
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Writes the page stream and the same pages stacked into one image. Files of
// the right size from an earlier run are kept: the pages never change.
bool GenerateInput(const BenchOptions& o, const InputSet& set) {
  const std::string stream_path = StreamPath(o, set);
  const std::string stacked_path = StackedPath(o, set);
  const uint64_t pixels = Pixels(set);
  // One image holding every drawn page: 1000 pages of 353 rows become 353000 rows.
  const std::string stacked_header = PpmHeader(set.shape.width, set.shape.height * set.pages);
  const bool want_stacked = set.anchors;
  // A file cut short by an aborted run has the wrong size and is drawn again, and if either file
  // is wrong both are rewritten.
  if (FileSize(stream_path) == static_cast<long long>(StreamBytes(set)) &&
      (!want_stacked || FileSize(stacked_path) == static_cast<long long>(stacked_header.size() + 3 * pixels))) {
    return true;
  }
  std::fprintf(stderr, "labelbench: drawing %s\n", set.name);
  fileutil::UniqueFd stream(::open(stream_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  fileutil::UniqueFd stacked;
  if (want_stacked) stacked.Reset(::open(stacked_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!stream.valid() || (want_stacked && !stacked.valid())) {
    std::fprintf(stderr, "labelbench: cannot create the pages of %s: %s\n", set.name, std::strerror(errno));
    return false;
  }
  bool ok = !want_stacked || fileutil::WriteAll(stacked.get(), stacked_header);
  std::vector<uint8_t> page(PageBytes(set.shape));
  const std::string header = PpmHeader(set.shape.width, StreamHeight(set));
  for (int p = 0; ok && p < set.pages; ++p) {
    // A header goes out only where a page of the stream begins. With groups of 100 that is before
    // drawn pages 0, 100, 200 and so on, and its height covers the whole group.
    if (p % set.group == 0) ok = fileutil::WriteAll(stream.get(), header);
    // Draws by the number p, not by the place within the group, so grouping leaves the pixels as
    // they are.
    DrawPage(set.shape, set.seed, p, page.data());
    ok = ok && fileutil::WriteAll(stream.get(), page.data(), page.size());
    if (want_stacked) ok = ok && fileutil::WriteAll(stacked.get(), page.data(), page.size());
  }
  ok = ok && stream.Close() && (!want_stacked || stacked.Close());
  if (!ok) std::fprintf(stderr, "labelbench: cannot write the pages of %s: %s\n", set.name, std::strerror(errno));
  return ok;
}

std::string WorkloadDir(const BenchOptions& o, const Workload& w) { return o.work_dir + "/" + w.name; }

// The rc file and paper information file the filter reads for the workload.
bool WriteSettings(const BenchOptions& o, const Workload& w) {
  const InputSet& set = SetNamed(w.input);
  const std::string dir = WorkloadDir(o, w);
  if (!MakeDir(dir)) return false;
  // The section name has to equal the -P argument that MeasureWorkload passes to the filter.
  std::string rc = "[bench]\n";
  rc += "Collate=OFF\n";
  rc += "Copies=" + std::to_string(w.copies) + "\n";
  rc += std::string("Halftone=") + w.halftone + "\n";
  rc += std::string("TrimTape=") + (w.trim ? "ON" : "OFF") + "\n";
  rc += std::string("Media=") + w.media + "\n";
  // Gives the height of a stream page, not of a drawn one: the grouped set yields tzS6mm with 32
  // and 10000, separated by tabs.
  const std::string paperinf =
      std::string(w.media) + ":\t" + std::to_string(set.shape.width) + "\t" + std::to_string(StreamHeight(set)) + "\n";
  return WriteTextFile(dir + "/rc", rc) && WriteTextFile(dir + "/paperinf", paperinf);
}

// Searches PATH as a shell does and gives a full path, which RunPipeline needs because execv does
// no search of its own.
std::optional<std::string> FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= lets an empty last entry count: "/bin:" gives "/bin" and then an empty name, which
  // stands for the current directory.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start);
    candidate = (candidate.empty() ? "." : candidate) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  std::fprintf(stderr, "labelbench: %s not found on PATH\n", name);
  return std::nullopt;
}

// FNV-1a over a file: a short fingerprint of the filter's output, so that
// two builds can be seen to produce the same bytes.
std::string FileFingerprint(const std::string& path) {
  fileutil::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return "unreadable";
  uint64_t h = 0xCBF29CE484222325ull;
  std::vector<uint8_t> chunk(1 << 16);
  for (;;) {
    const ssize_t got = fileutil::ReadFull(fd.get(), chunk.data(), chunk.size());
    if (got < 0) return "unreadable";
    if (got == 0) break;
    // Each byte is mixed in by xor first and multiplication second. The product wraps modulo 2^64,
    // as unsigned arithmetic does, so the size of the chunks has no effect on the result.
    for (ssize_t i = 0; i < got; ++i) {
      h ^= chunk[static_cast<size_t>(i)];
      h *= 0x100000001B3ull;
    }
  }
  // Sixteen hex digits and the closing null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// Takes its own copy because it sorts. Of 5 values it gives the third, of 4 the mean of the second
// and third, of none 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Paths found on PATH. The two netpbm ones may be empty when anchors are switched off.
struct Programs {
  std::string cat, ppmtopgm, pamditherbw;
};

// Medians over the runs of one pipeline.
struct Timing {
  double wall = 0;      // seconds from the first start to the last exit
  double cpu = 0;       // user and system seconds of all stages together
  double stage_cpu = 0;  // the same of the measured stage alone
};

// Reference timings on one input set: cat into cat as the floor, and the netpbm pipeline with -fs
// and with -threshold.
struct Anchors {
  Timing floor, fs, threshold;
};

struct Figures {
  // Points into the static kWorkloads table, so it stays valid when the figures are moved.
  const Workload* workload = nullptr;
  Timing timing;
  long max_rss_kb = 0;  // largest of all runs
  long long output_bytes = 0;
  std::string fingerprint;
  // Empty when anchors are switched off or the input set has none; PrintReport then leaves the row
  // out of the comparison.
  std::optional<Anchors> anchors;
};

// Makes the (empty) spool directory again, as small as a new one.
bool FreshSpoolDir(const BenchOptions& o) {
  if (o.spool_dir.empty()) return true;
  // rmdir takes only an empty directory, so files left in it stop the benchmark instead of being
  // deleted. A directory that does not exist yet is no error.
  if (::rmdir(o.spool_dir.c_str()) != 0 && errno != ENOENT) {
    std::fprintf(stderr, "labelbench: cannot remove the spool directory %s: %s\n", o.spool_dir.c_str(),
                 std::strerror(errno));
    return false;
  }
  // The umask cuts the mode given to mkdir, 0777 to 0755 under 022, so chmod sets the full mode
  // and the sticky bit afterwards.
  if (::mkdir(o.spool_dir.c_str(), 0777) != 0 || ::chmod(o.spool_dir.c_str(), 01777) != 0) {
    std::fprintf(stderr, "labelbench: cannot make the spool directory %s: %s\n", o.spool_dir.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}

// Runs a pipeline runs times; gives the medians, or nothing after printing
// why a run failed. stage is the stage whose own CPU time and memory count;
// with fresh_spool the spool directory is made again before every run.
std::optional<Timing> Measure(const BenchOptions& o, const std::vector<Command>& stages, const std::string& input,
                              size_t stage, long* max_rss_kb, bool fresh_spool = false) {
  std::vector<double> wall, cpu, stage_cpu;
  for (int r = 0; r < o.runs; ++r) {
    // Done before RunPipeline starts its clock, so the renewal is not part of the wall time.
    if (fresh_spool && !FreshSpoolDir(o)) return std::nullopt;
    const PipelineRun run = RunPipeline(stages, input, "/dev/null", o.work_dir + "/stderr.log");
    // One failed run discards the whole measurement, so a median never mixes good and failed runs.
    if (!run.ok) {
      std::fprintf(stderr, "labelbench: %s (see %s/stderr.log)\n", run.error.c_str(), o.work_dir.c_str());
      return std::nullopt;
    }
    wall.push_back(run.seconds);
    double total = 0;
    for (const StageUsage& u : run.stages) total += u.cpu_seconds;
    cpu.push_back(total);
    stage_cpu.push_back(run.stages[stage].cpu_seconds);
    // Keeps the largest value, not a median, and adds to what the caller passed in, which should
    // therefore start at 0.
    if (max_rss_kb != nullptr) *max_rss_kb = std::max(*max_rss_kb, run.stages[stage].max_rss_kb);
  }
  // Each median is taken on its own, so the three numbers may come from different runs.
  return Timing{Median(wall), Median(cpu), Median(stage_cpu)};
}

std::optional<Anchors> MeasureAnchors(const BenchOptions& o, const Programs& p, const InputSet& set) {
  std::fprintf(stderr, "labelbench: anchors on %s\n", set.name);
  // Reads the same stream file as the filter does, which makes it the price of passing those bytes
  // through a pipe.
  auto floor = Measure(o, {{p.cat}, {p.cat}}, StreamPath(o, set), 1, nullptr);
  auto fs = Measure(o, {{p.cat}, {p.ppmtopgm}, {p.pamditherbw, "-fs"}}, StackedPath(o, set), 2, nullptr);
  auto threshold =
      Measure(o, {{p.cat}, {p.ppmtopgm}, {p.pamditherbw, "-threshold"}}, StackedPath(o, set), 2, nullptr);
  // All three pipelines have run by now; a set with any of them missing gives no anchors.
  if (!floor || !fs || !threshold) return std::nullopt;
  return Anchors{*floor, *fs, *threshold};
}

std::optional<Figures> MeasureWorkload(const BenchOptions& o, const Programs& p, const Workload& w) {
  std::fprintf(stderr, "labelbench: %s\n", w.name);
  const InputSet& set = SetNamed(w.input);
  const std::string dir = WorkloadDir(o, w);
  const Command filter = {o.filter_path, "-P", "bench", "-pi", dir + "/paperinf", "-rc", dir + "/rc", "-out", "cat"};
  // cat comes first so that the filter reads from a pipe. That makes the filter stage 1, the index
  // given to Measure below.
  const std::vector<Command> stages = {{p.cat}, filter};
  Figures f;
  f.workload = &w;
  // One run into a file: the output's size and fingerprint.
  const std::string out_path = dir + "/out.job";
  if (!FreshSpoolDir(o)) return std::nullopt;
  // This run is not timed, because it writes a real file while the timed ones write to /dev/null.
  // It also shows a broken setup before the repeated runs begin.
  const PipelineRun check = RunPipeline(stages, StreamPath(o, set), out_path, o.work_dir + "/stderr.log");
  if (!check.ok) {
    std::fprintf(stderr, "labelbench: %s: %s (see %s/stderr.log)\n", w.name, check.error.c_str(), o.work_dir.c_str());
    return std::nullopt;
  }
  f.output_bytes = FileSize(out_path);
  f.fingerprint = FileFingerprint(out_path);
  auto timing = Measure(o, stages, StreamPath(o, set), 1, &f.max_rss_kb, true);
  if (!timing) return std::nullopt;
  f.timing = *timing;
  return f;
}

// Gives null when --only left the workload out. The pointer leads into all, which must not grow
// while it is in use.
const Figures* FindFigures(const std::vector<Figures>& all, const char* name) {
  for (const Figures& f : all) {
    if (std::strcmp(f.workload->name, name) == 0) return &f;
  }
  return nullptr;
}

void PrintReport(const BenchOptions& o, const std::vector<Figures>& all) {
  std::printf("labelfilter benchmarks: median of %d runs; input through a pipe from cat, output to /dev/null\n",
              o.runs);
  std::printf("wall_ms: whole pipeline; cpu_ms: the filter process alone\n\n");
  std::printf("%-27s %6s %7s %8s %8s %7s %6s %9s %7s %9s  %s\n", "workload", "sheets", "PPM_MB", "wall_ms", "cpu_ms",
              "MB/s", "ns/px", "sheets/s", "RSS_MiB", "out_bytes", "out_fnv64");
  for (const Figures& f : all) {
    const Workload& w = *f.workload;
    const InputSet& set = SetNamed(w.input);
    const double mb = static_cast<double>(StreamBytes(set)) / 1e6;
    // Copies count as sheets: 40 pages in 3 copies are 120.
    const int sheets = StreamPages(set) * w.copies;
    const double wall = f.timing.wall;
    // MB/s and ns/px divide by the input, read once whatever the number of copies, while sheets/s
    // counts the copies. wall_ms and cpu_ms differ in scope: the whole pipeline against the filter
    // stage.
    std::printf("%-27s %6d %7.1f %8.1f %8.1f %7.1f %6.2f %9.0f %7.1f %9lld  %s\n", w.name, sheets, mb, wall * 1e3,
                f.timing.stage_cpu * 1e3, mb / wall, wall * 1e9 / static_cast<double>(Pixels(set)), sheets / wall,
                static_cast<double>(f.max_rss_kb) / 1024.0, f.output_bytes, f.fingerprint.c_str());
  }
  const bool any_anchors = std::any_of(all.begin(), all.end(), [](const Figures& f) { return f.anchors.has_value(); });
  if (any_anchors) std::printf("\nanchors on the same pixels: floor = cat | cat; netpbm = cat | ppmtopgm | pamditherbw -fs or\n"
              "-threshold on the pages stacked into one image. Ratios by wall time, [by CPU time of all stages]\n");
  if (any_anchors) std::printf("%-27s %8s %12s %9s %14s %9s %14s\n", "workload", "floor_ms", "x_floor", "fs_ms", "fs/filter",
              "thr_ms", "thr/filter");
  for (const Figures& f : all) {
    if (!f.anchors) continue;
    const Anchors& a = *f.anchors;
    const Timing& t = f.timing;
    // The ratios point in opposite ways. x_floor is the filter's time over the floor's, so smaller
    // is better; fs/filter and thr/filter put netpbm on top, so larger is better. The CPU ratios
    // in brackets use t.cpu, the sum over all stages, on both sides.
    std::printf("%-27s %8.1f %5.2f [%4.2f] %9.1f %6.2f [%5.2f] %9.1f %6.2f [%5.2f]\n", f.workload->name,
                a.floor.wall * 1e3, t.wall / a.floor.wall, t.cpu / a.floor.cpu, a.fs.wall * 1e3, a.fs.wall / t.wall,
                a.fs.cpu / t.cpu, a.threshold.wall * 1e3, a.threshold.wall / t.wall, a.threshold.cpu / t.cpu);
  }

  const Figures* small = FindFigures(all, kFixedCostWorkload);
  const Figures* ref = FindFigures(all, kFixedCostReference);
  // Stays at -1 when either of the two workloads was not run; the goal line further down is
  // printed only for values from 0 up.
  double fixed_us = -1;
  if (small != nullptr && ref != nullptr) {
    // The sheets one run has more than the other, 10000 - 100 = 9900. With equal rows on both
    // sides the time difference is due to the extra sheets: 0.297 s over 9900 sheets is 30 us.
    const int sheets = StreamPages(SetNamed(small->workload->input)) - StreamPages(SetNamed(ref->workload->input));
    fixed_us = (small->timing.wall - ref->timing.wall) * 1e6 / sheets;
    const double fixed_cpu_us = (small->timing.stage_cpu - ref->timing.stage_cpu) * 1e6 / sheets;
    std::printf("\nfixed cost per sheet: (%s - %s) / %d sheets = %.1f us wall, %.1f us filter CPU\n",
                kFixedCostWorkload, kFixedCostReference, sheets, fixed_us, fixed_cpu_us);
    std::printf("  (both hold the same rows: 10000 pages of 100 lines, or 100 pages of 10000 lines)\n");
  }

  // Without anchors no goals are printed at all, not even those for the fixed cost and the memory,
  // which do not depend on them.
  if (!any_anchors) return;
  std::printf("\ngoals (wall time)\n");
  auto verdict = [](bool ok) { return ok ? "met" : "MISSED"; };
  for (const Figures& f : all) {
    // Matches the three workloads of 1000 labels; "10000x" does not contain "1000x", so the sheet
    // workloads stay out.
    if (!f.anchors || std::strstr(f.workload->name, "1000x") == nullptr) continue;
    const double x_floor = f.timing.wall / f.anchors->floor.wall;
    if (std::strcmp(f.workload->halftone, "ErrorDiffusion") == 0) {
      const double speedup = f.anchors->fs.wall / f.timing.wall;
      std::printf("  %-27s <= 2.5 x floor: %.2f %s; >= 6 x faster than netpbm -fs: %.2f %s\n", f.workload->name,
                  x_floor, verdict(x_floor <= 2.5), speedup, verdict(speedup >= 6));
    } else {
      std::printf("  %-27s <= 1.5 x floor: %.2f %s\n", f.workload->name, x_floor, verdict(x_floor <= 1.5));
    }
  }
  if (fixed_us >= 0) std::printf("  fixed cost per sheet <= 30 us: %.1f %s\n", fixed_us, verdict(fixed_us <= 30));
  long max_rss = 0;
  for (const Figures& f : all) max_rss = std::max(max_rss, f.max_rss_kb);
  // ru_maxrss is in KiB on Linux, so the limit of 16 MiB is 16 x 1024. A missed goal is only
  // printed and does not change the exit status.
  std::printf("  peak RSS <= 16 MiB in every workload: %.1f MiB %s\n", static_cast<double>(max_rss) / 1024.0,
              verdict(max_rss <= 16 * 1024));
}

}  // namespace

// Prepares everything first, then measures, then reports. Inputs and settings of all chosen
// workloads are written before the first timed run, so no drawing falls between measurements. Any
// failure returns 1 without a report, even if earlier workloads were measured.
int RunBenchmarks(const BenchOptions& options) {
  if (options.runs < 1 || !MakeDir(options.work_dir) || !MakeDir(options.work_dir + "/tmp")) return 1;
  // The copy replay files of uncollated jobs go here, not to the machine's /tmp.
  ::setenv("TMPDIR", (options.work_dir + "/tmp").c_str(), 1);
  Programs p;
  auto cat = FindProgram("cat");
  auto ppmtopgm = FindProgram("ppmtopgm");
  auto pamditherbw = FindProgram("pamditherbw");
  // cat feeds every pipeline and is always required; the netpbm programs are needed only for the
  // anchors.
  if (!cat || (options.anchors && (!ppmtopgm || !pamditherbw))) return 1;
  p.cat = *cat;
  p.ppmtopgm = ppmtopgm.value_or("");
  p.pamditherbw = pamditherbw.value_or("");

  std::vector<const Workload*> chosen;
  for (const Workload& w : kWorkloads) {
    // Plain substring match, case-sensitive. A text that matches nothing leaves the list empty,
    // and the report then has headings but no rows.
    if (options.only.empty() || std::strstr(w.name, options.only.c_str()) != nullptr) chosen.push_back(&w);
  }
  std::map<std::string, bool> generated;
  for (const Workload* w : chosen) {
    const InputSet& set = SetNamed(w->input);
    // Several workloads share a set, and operator[] starts a new name at false, so each set is
    // checked or drawn once.
    if (!generated[set.name] && !GenerateInput(options, set)) return 1;
    generated[set.name] = true;
    if (!WriteSettings(options, *w)) return 1;
  }

  std::vector<Figures> all;
  std::map<std::string, Anchors> anchors;
  for (const Workload* w : chosen) {
    auto figures = MeasureWorkload(options, p, *w);
    if (!figures) return 1;
    const InputSet& set = SetNamed(w->input);
    if (options.anchors && set.anchors) {
      // Anchors depend on the input set alone, so the three workloads on labels-70x353 share one
      // measurement, made after the first of them.
      if (anchors.count(set.name) == 0) {
        auto a = MeasureAnchors(options, p, set);
        if (!a) return 1;
        anchors[set.name] = *a;
      }
      figures->anchors = anchors[set.name];
    }
    all.push_back(std::move(*figures));
  }
  PrintReport(options, all);
  return 0;
}

}  // namespace labelbench

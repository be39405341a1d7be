// The Debian package as an administrator gets it: built by scripts/package.sh
// for the real fixed roots, its file list, conffiles and dependencies, no
// lintian errors; then installed with dpkg into a scratch root with an admin
// directory of its own, used there (the installed programs see the scratch
// tree at their fixed paths through a private mount namespace), installed
// again as an upgrade that keeps a changed setting, and purged without a
// trace.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/file_util.h"
#include "models/model_files.h"
#include "imaging/stream_decoder.h"
#include "tests/errno_text.h"
#include "tests/stream_decode.h"
#include "tests/testutil.h"
#include "tests/text_lines.h"

namespace {

using labelimaging::ModelSpec;
using testutil::ReadFile;
using testutil::RunProgram;
using testutil::RunResult;

const std::string kBuild = LABEL_BINARY_DIR "/packaging/deb-build";
const std::string kScratch = LABEL_BINARY_DIR "/packaging/scratch-root";


using testutil::Lines;

// A cache entry of the package build ("NAME:TYPE=value"): the fixed roots
// the package was built for.
std::string CacheValue(const std::string& name) {
  for (const std::string& line : Lines(ReadFile(kBuild + "/CMakeCache.txt"))) {
    if (line.starts_with(name + ":")) return line.substr(line.find('=') + 1);
  }
  ADD_FAILURE() << name << " is not in the package build's cache";
  return "";
}

// The words of a text one space apart, without the lone dots that stand
// for empty lines in a copyright file.
std::string Words(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  std::string words;
  while (in >> word) {
    if (word == ".") continue;
    words += (words.empty() ? "" : " ") + word;
  }
  return words;
}

using testutil::Errno;

RunResult Dpkg(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"dpkg", "--root=" + kScratch, "--force-script-chrootless"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/dpkg", argv);
}

using testutil::Decode;

class PackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) {
      skip_ = "needs root for dpkg and a private mount namespace";
      return;
    }
    RunResult made = RunProgram(LABEL_SOURCE_DIR "/scripts/package.sh", {"package.sh", kBuild});
    if (made.status != 0) {
      setup_error_ = "scripts/package.sh: " + made.err;
      return;
    }
    deb_ = made.out.substr(0, made.out.find('\n'));
    vantrel_ = CacheValue("LABEL_VANTREL_DIR");
    // The installed programs read and write at their fixed paths; inside
    // this process's own mount namespace those show the scratch root's
    // tree, and /tmp and /var/tmp are empty ones of its own.
    if (::unshare(CLONE_NEWNS) != 0) {
      setup_error_ = Errno("unshare(CLONE_NEWNS)");
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      setup_error_ = Errno("mount --make-rprivate /");
    }
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_TRUE(setup_error_.empty()) << setup_error_;
  }

  // Shows the scratch root's fixed-root tree at the real fixed root and
  // private, empty temporary directories; undone by Unmount().
  static void MountScratchTree() {
    // A clone may lie under /tmp: the source and build trees are opened
    // before the private /tmp hides them, and shown again at their places.
    std::vector<std::pair<std::string, fileutil::UniqueFd>> kept;
    for (const std::string& dir : {std::string(LABEL_SOURCE_DIR), std::string(LABEL_BINARY_DIR)}) {
      bool covered = false;
      for (const auto& [path, fd] : kept) covered = covered || dir == path || dir.starts_with(path + "/");
      if (covered || !(dir.starts_with("/tmp/") || dir.starts_with("/var/tmp/"))) continue;
      fileutil::UniqueFd fd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      ASSERT_TRUE(fd.valid()) << Errno(dir);
      kept.emplace_back(dir, std::move(fd));
    }
    for (const char* tmp : {"/tmp", "/var/tmp"}) {
      ASSERT_EQ(::mount("tmpfs", tmp, "tmpfs", 0, "mode=1777"), 0) << Errno(tmp);
      mounted_.push_back(tmp);
    }
    for (const auto& [path, fd] : kept) {
      testutil::MakeDirs(path);
      const std::string hidden = "/proc/self/fd/" + std::to_string(fd.get());
      ASSERT_EQ(::mount(hidden.c_str(), path.c_str(), nullptr, MS_BIND | MS_REC, nullptr), 0) << Errno(path);
      mounted_.insert(mounted_.begin() + 2, path);
    }
    // The fixed root itself may not exist on this machine: a tmpfs over its
    // parent gives it a place.
    const std::string parent = testutil::ParentDir(vantrel_);
    ASSERT_FALSE(parent.empty());
    ASSERT_EQ(::mount("tmpfs", parent.c_str(), "tmpfs", 0, "mode=0755"), 0) << Errno(parent);
    mounted_.push_back(parent);
    testutil::MakeDirs(vantrel_);
    ASSERT_EQ(::mount((kScratch + vantrel_).c_str(), vantrel_.c_str(), nullptr, MS_BIND, nullptr), 0)
        << Errno(vantrel_);
    mounted_.push_back(vantrel_);
  }
  static void Unmount() {
    for (; !mounted_.empty(); mounted_.pop_back()) {
      EXPECT_EQ(::umount2(mounted_.back().c_str(), MNT_DETACH), 0) << Errno(mounted_.back());
    }
  }
  void TearDown() override { Unmount(); }

  // The sample label through the installed LPRng input filter (Ghostscript
  // and the installed labelfilter): the decoded sheets.
  static labelimaging::DecodedStream PrintSample() {
    testutil::RunOptions options;
    options.stdin_data = ReadFile(LABEL_SOURCE_DIR "/models/sample_label.ps");
    const std::string labelif = vantrel_ + "/lw4100dx/bin/lpd/labelif_lw4100dx";
    RunResult run = RunProgram(labelif, {labelif, "-Plw4100dx"}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    return Decode(run.out);
  }

  static inline std::string skip_;
  static inline std::string setup_error_;
  static inline std::string deb_;
  static inline std::string vantrel_;
  static inline std::vector<std::string> mounted_;
};

TEST_F(PackageTest, FileListConffilesDependenciesAndLintian) {
  std::set<std::string> expected = {
      vantrel_ + "/bin/labelfilter",
      vantrel_ + "/bin/labelplace",
      vantrel_ + "/bin/labelpreview",
      CacheValue("LABEL_CUPS_FILTER_DIR") + "/labelcupsfilter",
      "/usr/share/doc/labeldrivers/README.md",
      "/usr/share/doc/labeldrivers/copyright",
      "/usr/share/doc/labeldrivers/changelog.gz",
      "/usr/share/lintian/overrides/labeldrivers",
      "/usr/share/man/man1/labelpreview.1.gz",
      "/usr/bin/labelprint",
      "/usr/share/man/man1/labelprint.1.gz",
  };
  // The printer application (PAPPL built in), its service and its test
  // label.
  expected.insert({"/usr/bin/label-printer-app", "/usr/share/man/man1/label-printer-app.1.gz",
                   "/lib/systemd/system/label-printer-app.service",
                   CacheValue("LABEL_PRINTER_APP_DATA_DIR") + "/sample_label.ps"});
  std::set<std::string> conffiles;
  for (const ModelSpec& model : labelimaging::TapeModels()) {
    const std::string code(model.code);
    const std::string bin = vantrel_ + "/" + code + "/bin";
    for (const std::string& name : {models::FuncFileName(model), models::RcFileName(model),
                                    models::PaperInfFileName(model), std::string(models::kImagingAreaFileName)}) {
      conffiles.insert(bin + "/inf/" + name);
    }
    for (const std::string& path : {bin + "/labelsettings_" + code, bin + "/lpd/labelif_" + code,
                                    bin + "/lpd/printcap.example", bin + "/lpd/tzpapertoolcups_" + code,
                                    bin + "/lpd/tzpapertoollpr_" + code,
                                    CacheValue("LABEL_PPD_INSTALL_DIR") + "/" + models::PpdFileName(model)}) {
      expected.insert(path);
    }
  }
  expected.insert(conffiles.begin(), conffiles.end());

  // "-rwxr-xr-x root/root 1234 2026-01-01 00:00 ./opt/..."
  RunResult contents = RunProgram("/usr/bin/dpkg-deb", {"dpkg-deb", "-c", deb_});
  ASSERT_EQ(contents.status, 0) << contents.err;
  std::set<std::string> files;
  for (const std::string& line : Lines(contents.out)) {
    EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
    if (line[0] != 'd') files.insert(line.substr(line.find(" ./") + 2));
  }
  EXPECT_EQ(files, expected);

  RunResult control = RunProgram("/usr/bin/dpkg-deb", {"dpkg-deb", "-I", deb_, "conffiles"});
  ASSERT_EQ(control.status, 0) << control.err;
  const std::vector<std::string> listed = Lines(control.out);
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), conffiles);

  RunResult depends = RunProgram("/usr/bin/dpkg-deb", {"dpkg-deb", "-f", deb_, "Depends", "Recommends"});
  ASSERT_EQ(depends.status, 0) << depends.err;
  for (const char* package : {"ghostscript", "libpng16-16", "libstdc++6", "libc6", "cups"}) {
    EXPECT_NE(depends.out.find(package), std::string::npos) << package << "\n" << depends.out;
  }

  RunResult lintian = RunProgram("/usr/bin/lintian", {"lintian", deb_});
  EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
  // No error and no warning.
  EXPECT_EQ(lintian.out.find("E: "), std::string::npos) << lintian.out;
  EXPECT_EQ(lintian.out.find("W: "), std::string::npos) << lintian.out;
  // Every program on the PATH has its manual page, and the pages read
  // cleanly.
  for (const char* tag : {"no-manual-page", "groff-message", "bad-whatis-entry", "manpage-has-"}) {
    EXPECT_EQ(lintian.out.find(tag), std::string::npos) << tag << "\n" << lintian.out;
  }
}

// The package names of Depends ("a (>= 1), b | c" gives a, b and c).
std::set<std::string> DependsNames(const std::string& field) {
  std::set<std::string> names;
  std::string name;
  bool in_version = false;
  for (const char c : field + ",") {
    if (c == '(') in_version = true;
    if (c == ')') in_version = false;
    if (in_version) continue;
    if (c == ',' || c == '|' || c == ' ') {
      if (!name.empty() && name != ")") names.insert(name);
      name.clear();
    } else if (c != ')') {
      name += c;
    }
  }
  return names;
}

// The shared libraries a program names (readelf -d: NEEDED).
std::vector<std::string> NeededLibraries(const std::string& program) {
  const RunResult dynamic = RunProgram("/usr/bin/readelf", {"readelf", "-d", program});
  EXPECT_EQ(dynamic.status, 0) << dynamic.err;
  std::vector<std::string> needed;
  for (const std::string& line : Lines(dynamic.out)) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    const size_t open = line.find('[');
    needed.push_back(line.substr(open + 1, line.rfind(']') - open - 1));
  }
  return needed;
}

// The Debian packages that installed each of these shared libraries of
// this machine (one dpkg -S for all), without their architecture.
std::map<std::string, std::set<std::string>> PackagesOf(const std::vector<std::string>& libraries) {
  std::vector<std::string> argv = {"dpkg", "-S"};
  for (const std::string& library : libraries) argv.push_back("*/" + library);
  const RunResult owners = RunProgram("/usr/bin/dpkg", argv);
  std::map<std::string, std::set<std::string>> packages;
  for (const std::string& line : Lines(owners.out)) {
    // "libc6:amd64: /usr/lib/x86_64-linux-gnu/libc.so.6"; "a, b: path" when
    // several installed it.
    const size_t colon = line.find(": /");
    if (line.starts_with("diversion ") || colon == std::string::npos) continue;
    const std::string library = line.substr(line.rfind('/') + 1);
    std::istringstream names(line.substr(0, colon));
    std::string name;
    while (std::getline(names, name, ',')) {
      name.erase(0, name.find_first_not_of(' '));
      packages[library].insert(name.substr(0, name.find(':')));
    }
  }
  return packages;
}

// label-printer-app has PAPPL built in: it names no libpappl, the package
// does not depend on it, and it depends on the package of every library
// the program names (what dpkg-shlibdeps finds), PAPPL's own among them.
TEST_F(PackageTest, PrinterAppCarriesItsPapplAndDependsOnItsLibraries) {
  testutil::TempDir unpacked;
  const RunResult extracted = RunProgram("/usr/bin/dpkg-deb", {"dpkg-deb", "-x", deb_, unpacked.path()});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  const std::vector<std::string> needed = NeededLibraries(unpacked / "usr/bin/label-printer-app");
  ASSERT_FALSE(needed.empty());
  for (const std::string& library : needed) EXPECT_FALSE(library.starts_with("libpappl")) << library;
  // PAPPL's libraries, linked into the program in its place.
  for (const char* library : {"libavahi-client.so", "libgnutls.so", "libjpeg.so", "libusb-1.0.so", "libpam.so",
                              "libcups.so"}) {
    EXPECT_TRUE(std::any_of(needed.begin(), needed.end(),
                            [&](const std::string& name) { return name.starts_with(library); }))
        << library;
  }

  const RunResult depends = RunProgram("/usr/bin/dpkg-deb", {"dpkg-deb", "-f", deb_, "Depends"});
  ASSERT_EQ(depends.status, 0) << depends.err;
  const std::set<std::string> names = DependsNames(depends.out);
  for (const std::string& name : names) EXPECT_FALSE(name.starts_with("libpappl")) << depends.out;
  const std::map<std::string, std::set<std::string>> owners = PackagesOf(needed);
  for (const std::string& library : needed) {
    const auto found = owners.find(library);
    const std::set<std::string> packages = found != owners.end() ? found->second : std::set<std::string>{};
    if (packages.empty()) {
      ADD_FAILURE() << library << " belongs to no package";
      continue;
    }
    EXPECT_TRUE(std::any_of(packages.begin(), packages.end(), [&](const std::string& p) { return names.count(p); }))
        << library << " (" << *packages.begin() << ") is not in " << depends.out;
  }

  // The copyright file names the built-in PAPPL's license: its NOTICE
  // (copyright holders and the exceptions) and the Apache License 2.0.
  const std::string copyright = Words(ReadFile(unpacked / "usr/share/doc/labeldrivers/copyright"));
  const std::string notice = ReadFile(kBuild + "/pappl/source/NOTICE");
  ASSERT_FALSE(notice.empty());
  for (const std::string& line : Lines(notice)) {
    if (line.find_first_not_of("= ") == std::string::npos) continue;
    EXPECT_NE(copyright.find(Words(line)), std::string::npos) << "PAPPL's NOTICE: " << line;
  }
  const std::string exceptions = Words(notice.substr(notice.find("As an exception")));
  EXPECT_NE(copyright.find(exceptions), std::string::npos) << "PAPPL's license exceptions";
  EXPECT_NE(copyright.find("Files: pappl/source/* Copyright:"), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("License: Apache-2.0 with PAPPL exceptions Licensed under the Apache License, Version 2.0"),
            std::string::npos)
      << copyright;
  EXPECT_NE(copyright.find("\"/usr/share/common-licenses/Apache-2.0\""), std::string::npos) << copyright;
}

TEST_F(PackageTest, InstallUseUpgradeAndPurgeInAScratchRoot) {
  testutil::RemoveTree(kScratch);
  const std::string admin = kScratch + "/var/lib/dpkg";
  for (const char* dir : {"/info", "/updates", "/triggers"}) testutil::MakeDirs(admin + dir);
  testutil::WriteFile(admin + "/status", "");
  testutil::WriteFile(admin + "/available", "");

  // The scratch root knows no other package; the dependencies are checked
  // in the test above.
  RunResult installed = Dpkg({"--force-depends", "-i", deb_});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

  const std::string rc = vantrel_ + "/lw4100dx/bin/inf/tzlw4100dxrc";
  {
    ASSERT_NO_FATAL_FAILURE(MountScratchTree());
    labelimaging::DecodedStream printed = PrintSample();
    ASSERT_TRUE(printed.ok()) << labelimaging::FormatDecodeError(printed.error);
    EXPECT_EQ(printed.sheets.size(), 1u);

    const std::string settings = vantrel_ + "/lw4100dx/bin/labelsettings_lw4100dx";
    RunResult changed = RunProgram(settings, {settings, "-P", "lw4100dx", "-copy", "3"});
    ASSERT_EQ(changed.status, 0) << changed.out << changed.err;
    printed = PrintSample();
    ASSERT_TRUE(printed.ok()) << labelimaging::FormatDecodeError(printed.error);
    EXPECT_EQ(printed.sheets.size(), 3u);
    Unmount();
  }
  const std::string changed_rc = ReadFile(kScratch + rc);
  ASSERT_NE(changed_rc.find("Copies=3\n"), std::string::npos) << changed_rc;

  RunResult upgraded = Dpkg({"--force-depends", "-i", deb_});
  ASSERT_EQ(upgraded.status, 0) << upgraded.out << upgraded.err;
  EXPECT_EQ(ReadFile(kScratch + rc), changed_rc);
  {
    ASSERT_NO_FATAL_FAILURE(MountScratchTree());
    labelimaging::DecodedStream printed = PrintSample();
    ASSERT_TRUE(printed.ok()) << labelimaging::FormatDecodeError(printed.error);
    EXPECT_EQ(printed.sheets.size(), 3u);
    Unmount();
  }

  // What a label format tool killed while rewriting a file leaves, and new
  // defaults a `cmake --install` by hand put beside the package's file: the
  // purge removes them with the package's own files.
  const std::string inf = kScratch + testutil::ParentDir(rc);
  testutil::WriteFile(inf + "/tzlw4100dxfunc.$$$", "half written\n");
  testutil::WriteFile(inf + "/paperinflw4100dx.default", "new defaults\n");

  RunResult purged = Dpkg({"--purge", "labeldrivers"});
  ASSERT_EQ(purged.status, 0) << purged.out << purged.err;
  RunResult left = RunProgram("/usr/bin/find", {"find", kScratch, "-mindepth", "1", "-not", "-path", kScratch + "/var",
                                                "-not", "-path", kScratch + "/var/lib", "-not", "-path",
                                                kScratch + "/var/lib/dpkg*"});
  EXPECT_EQ(left.status, 0) << left.err;
  EXPECT_EQ(left.out, "") << "left behind by the purge";
  EXPECT_EQ(Dpkg({"-s", "labeldrivers"}).status, 1);
}

}  // namespace

// Installs the build into a staging DESTDIR with `cmake --install` and checks
// the tree: every model's files under their names and modes, the settings
// files load with the settings store, every enabled media prints through the
// installed filter, a reinstall keeps files that users have changed, and the
// install manifest names every installed file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/tzfiletool.h"
#include "fixed_paths.h"
#include "models/model_files.h"
#include "tests/testutil.h"
#include "tests/text_lines.h"

namespace models {
using labelimaging::FindModel;
using labelimaging::ModelSpec;
using labelimaging::TapeModels;
using labelimaging::kDefaultMedia;

namespace {

using testutil::TempDir;

// Permission bits of a path, or -1 when it does not exist; symbolic links
// are not followed.
int Mode(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) return -2;
  return static_cast<int>(st.st_mode & 07777);
}

using testutil::Lines;

class InstallTest : public ::testing::Test {
 protected:
  void Install() {
    testutil::RunOptions options;
    options.env = {"DESTDIR=" + stage_.path()};
    testutil::RunResult result =
        testutil::RunProgram(CMAKE_COMMAND_PATH, {"cmake", "--install", LABEL_BINARY_DIR, "--component", "labeldrivers"}, options);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
  }

  std::string Staged(const std::string& path) const { return stage_.path() + path; }

  // Every file and link under the staging tree, by its installed path.
  std::set<std::string> StagedFiles() const {
    testutil::RunResult run =
        testutil::RunProgram("/usr/bin/find", {"find", stage_.path(), "(", "-type", "f", "-o", "-type", "l", ")"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::set<std::string> files;
    for (const std::string& line : Lines(run.out)) files.insert(line.substr(stage_.path().size()));
    return files;
  }
  static std::set<std::string> ManifestFiles() {
    const std::string text = testutil::ReadFile(LABEL_BINARY_DIR "/install_manifest_labeldrivers.txt");
    std::vector<std::string> lines = Lines(text);
    return std::set<std::string>(lines.begin(), lines.end());
  }
  std::string ModelDir(const ModelSpec& model) const {
    return Staged(std::string(fixedpaths::kVantrelDir) + "/" + std::string(model.code) + "/bin");
  }
  std::string InfFile(const ModelSpec& model, const std::string& name) const {
    return ModelDir(model) + "/inf/" + name;
  }
  std::string Generated(const ModelSpec& model, const std::string& name) const {
    return std::string(LABEL_MODEL_DATA_DIR) + "/" + std::string(model.code) + "/inf/" + name;
  }
  static std::vector<std::string> InfNames(const ModelSpec& model) {
    return {FuncFileName(model), RcFileName(model), PaperInfFileName(model), std::string(kImagingAreaFileName)};
  }

  TempDir stage_;
};

TEST_F(InstallTest, InstallsEveryModelsFilesWithTheirModes) {
  ASSERT_NO_FATAL_FAILURE(Install());
  for (const ModelSpec& model : TapeModels()) {
    SCOPED_TRACE(model.code);
    const std::string code(model.code);
    const std::string bin = ModelDir(model);
    for (const std::string& name : InfNames(model)) {
      EXPECT_EQ(Mode(InfFile(model, name)), 0644) << name;
      EXPECT_BYTES_EQ(testutil::ReadFile(Generated(model, name)), testutil::ReadFile(InfFile(model, name)));
      EXPECT_FALSE(testutil::FileExists(InfFile(model, name + ".default"))) << name;
    }
    EXPECT_EQ(Mode(bin + "/lpd/labelif_" + code), 0755);
    EXPECT_EQ(Mode(bin + "/lpd/printcap.example"), 0644);
    const std::string ppd = Staged(std::string(LABEL_PPD_INSTALL_DIR) + "/" + PpdFileName(model));
    EXPECT_EQ(Mode(ppd), 0644);
    EXPECT_BYTES_EQ(testutil::ReadFile(std::string(LABEL_MODEL_DATA_DIR) + "/ppd/" + PpdFileName(model)),
                    testutil::ReadFile(ppd));

    // The program copies carry the model code the programs look for in
    // their own names: started by that name they accept the model.
    const std::string programs[] = {
        bin + "/labelsettings_" + code,
        bin + "/lpd/tzpapertoolcups_" + code,
        bin + "/lpd/tzpapertoollpr_" + code,
    };
    for (const std::string& program : programs) {
      ASSERT_EQ(Mode(program), 0755) << program;
      testutil::RunResult run = testutil::RunProgram(program, {program});
      EXPECT_EQ(run.status, 0) << program;
      EXPECT_EQ(run.out.find("is invalid."), std::string::npos) << program << "\n" << run.out;
    }
  }
  // The CUPS tool sits exactly where the LPRng tool starts it.
  EXPECT_EQ(Mode(Staged(std::string(fixedpaths::kVantrelDir) + "/lw4100dx/bin/lpd/tzpapertoolcups_lw4100dx")), 0755);
  for (const char* shared : {"labelfilter", "labelplace", "labelpreview"}) {
    EXPECT_EQ(Mode(Staged(std::string(fixedpaths::kVantrelDir) + "/bin/" + shared)), 0755) << shared;
  }
}

TEST_F(InstallTest, InstalledSettingsFilesLoadWithTheSettingsStore) {
  ASSERT_NO_FATAL_FAILURE(Install());
  for (const ModelSpec& model : TapeModels()) {
    SCOPED_TRACE(model.code);
    tzstore::RcInfo info;
    tzstore::InitRcInfo(&info);
    tzstore::CustomTapeList tapes;
    ASSERT_EQ(tzstore::LoadFuncFile(InfFile(model, FuncFileName(model)).c_str(), &info, &tapes),
              tzstore::StoreError::kNone);
    ASSERT_EQ(tzstore::LoadRcFile(InfFile(model, RcFileName(model)).c_str(), &info), tzstore::StoreError::kNone);
    EXPECT_EQ(std::string(info.printer_name), model.code);
    // The rc file's media has a line in the paper information file.
    const tzstore::Param& media = info.param_list[tzstore::kParamMedia];
    ASSERT_GE(media.index, 0);
    EXPECT_TRUE(media.enabled[media.index]);
    const std::string key = std::string(media.items[media.index]) + ":\t";
    EXPECT_NE(testutil::ReadFile(InfFile(model, PaperInfFileName(model))).find(key), std::string::npos) << key;
  }
}

TEST_F(InstallTest, EveryEnabledMediaPrintsThroughTheInstalledFilter) {
  ASSERT_NO_FATAL_FAILURE(Install());
  testutil::MakeDirs(fixedpaths::kVarTmpDir);  // the filter's spool directory
  testutil::MakeDirs(fixedpaths::kTmpDir);
  const std::string filter = Staged(std::string(fixedpaths::kVantrelDir) + "/bin/labelfilter");
  ASSERT_EQ(Mode(filter), 0755) << "the install did not put the filter at " << filter;
  TempDir work;
  for (const ModelSpec& model : TapeModels()) {
    const std::string paperinf = InfFile(model, PaperInfFileName(model));
    const std::string rc_text = testutil::ReadFile(InfFile(model, RcFileName(model)));
    for (const std::string& line : Lines(testutil::ReadFile(paperinf))) {
      const std::string media = line.substr(0, line.find(':'));
      SCOPED_TRACE(std::string(model.code) + " " + media);
      int width = 0;
      int height = 0;
      ASSERT_EQ(std::sscanf(line.c_str() + media.size(), ":\t%d\t%d", &width, &height), 2);

      // The model's rc file with this media selected.
      std::string rc = rc_text;
      const std::string default_line = "Media=" + std::string(kDefaultMedia) + "\n";
      ASSERT_NE(rc.find(default_line), std::string::npos);
      rc.replace(rc.find(default_line), default_line.size(), "Media=" + media + "\n");
      testutil::WriteFile(work / "rc", rc);

      testutil::RunOptions options;
      options.stdin_data = testutil::BarPageImage(width, height);
      testutil::RunResult run = testutil::RunProgram(
          filter, {"labelfilter", "-P", "q", "-pi", paperinf, "-rc", work / "rc", "-out", "cat"}, options);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(run.err.find("The printer is ready to print."), std::string::npos) << run.err;
      // One sheet: its 58-byte job information block first, the last page
      // end byte at the end.
      ASSERT_GT(run.out.size(), 81u);
      EXPECT_BYTES_EQ(std::string("\x3a\0\0\0", 4), run.out.substr(0, 4));
      EXPECT_EQ(run.out.back(), '\x1a');
    }
  }
}

bool IsDirEmpty(const std::string& path) {
  testutil::RunResult run = testutil::RunProgram("/usr/bin/find", {"find", path, "-mindepth", "1"});
  return run.status == 0 && run.out.empty();
}

// The LPRng input filter, filled in for the staged tree, prints a PPM job as
// it is and a PostScript job through Ghostscript, and removes a job it
// cannot render.
TEST_F(InstallTest, LprngInputFilterPrintsPpmAndPostScriptJobs) {
  ASSERT_NO_FATAL_FAILURE(Install());
  testutil::MakeDirs(fixedpaths::kVarTmpDir);
  testutil::MakeDirs(fixedpaths::kTmpDir);
  const ModelSpec& model = *FindModel("lw4100dx");
  const InstallPaths staged{Staged(fixedpaths::kVantrelDir), Staged(std::string(fixedpaths::kVantrelDir) + "/bin/labelfilter")};
  ASSERT_EQ(Mode(staged.label_filter), 0755) << "the install did not put the filter at " << staged.label_filter;
  TempDir work;
  const std::string script = work / "labelif";
  testutil::WriteFile(script, FillTemplate(testutil::ReadFile(LABEL_LPRNG_TEMPLATE_DIR "/labelif.in"), model, staged));
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  testutil::MakeDirs(work / "tmp");

  struct Case {
    const char* what;
    std::string job;
    int status;
  };
  const Case cases[] = {
      {"PPM", testutil::BarPageImage(70, 353), 0},
      {"PostScript", testutil::ReadFile(LABEL_SOURCE_DIR "/models/sample_label.ps"), 0},
      {"unreadable", "this is neither an image nor a document\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::RunOptions options;
    options.stdin_data = c.job;
    options.env = {"TMPDIR=" + (work / "tmp")};
    testutil::RunResult run = testutil::RunProgram(script, {"labelif", "-Plabels", "-Jjob"}, options);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      ASSERT_GT(run.out.size(), 81u) << run.err;
      EXPECT_BYTES_EQ(std::string("\x3a\0\0\0", 4), run.out.substr(0, 4));
      EXPECT_EQ(run.out.back(), '\x1a');
    } else {
      EXPECT_TRUE(run.out.empty());
    }
    EXPECT_TRUE(IsDirEmpty(work / "tmp")) << "the input filter left its work files";
  }
}

TEST_F(InstallTest, ReinstallKeepsChangedSettingsFilesAndPutsNewDefaultsBeside) {
  ASSERT_NO_FATAL_FAILURE(Install());
  TempDir outside;
  const std::string victim = outside / "victim";
  testutil::WriteFile(victim, "untouched\n");
  for (const ModelSpec& model : TapeModels()) {
    for (const std::string& name : InfNames(model)) {
      testutil::WriteFile(InfFile(model, name), "# changed by the user: " + name + "\n");
    }
    // A planted link at a .default name is replaced, never written through.
    ASSERT_EQ(::symlink(victim.c_str(), InfFile(model, RcFileName(model) + ".default").c_str()), 0);
    ASSERT_EQ(::unlink((ModelDir(model) + "/lpd/printcap.example").c_str()), 0);
  }

  ASSERT_NO_FATAL_FAILURE(Install());

  EXPECT_EQ(testutil::ReadFile(victim), "untouched\n");
  for (const ModelSpec& model : TapeModels()) {
    SCOPED_TRACE(model.code);
    for (const std::string& name : InfNames(model)) {
      EXPECT_EQ(testutil::ReadFile(InfFile(model, name)), "# changed by the user: " + name + "\n");
      EXPECT_EQ(Mode(InfFile(model, name + ".default")), 0644) << name;
      EXPECT_BYTES_EQ(testutil::ReadFile(Generated(model, name)), testutil::ReadFile(InfFile(model, name + ".default")));
    }
    // Files nobody edits are simply installed again.
    EXPECT_EQ(Mode(ModelDir(model) + "/lpd/printcap.example"), 0644);
  }
}

// A manifest-based uninstall (removing what install_manifest*.txt names)
// leaves nothing behind, after a first install and after a reinstall that
// kept changed settings files and put new defaults beside them.
TEST_F(InstallTest, ManifestNamesEveryInstalledFile) {
  ASSERT_NO_FATAL_FAILURE(Install());
  std::set<std::string> installed = StagedFiles();
  EXPECT_EQ(ManifestFiles(), installed);
  // 8 models with 4 settings files, the LPRng filter, its printcap example
  // and the PPD each; checked so that a tree the install left empty fails.
  EXPECT_GE(installed.size(), TapeModels().size() * 7);

  for (const ModelSpec& model : TapeModels()) {
    testutil::WriteFile(InfFile(model, RcFileName(model)), "# changed by the user\n");
  }
  ASSERT_NO_FATAL_FAILURE(Install());
  installed = StagedFiles();
  for (const ModelSpec& model : TapeModels()) {
    EXPECT_EQ(installed.count(InfFile(model, RcFileName(model) + ".default").substr(stage_.path().size())), 1u);
  }
  const std::set<std::string> manifest = ManifestFiles();
  EXPECT_EQ(manifest, installed);

  for (const std::string& path : manifest) EXPECT_EQ(::unlink(Staged(path).c_str()), 0) << path;
  EXPECT_TRUE(StagedFiles().empty());
}

}  // namespace
}  // namespace models

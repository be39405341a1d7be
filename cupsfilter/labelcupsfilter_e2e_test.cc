// labelcupsfilter run directly the way CUPS starts it (its arguments, $PPD,
// $PRINTER, $TMPDIR), with the model's files and labelfilter in the build's
// private root: outputs, messages, statuses, clean-up and cancellation.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "common/model_paths.h"
#include "fixed_paths.h"
#include "tests/ghostscript_pdf.h"
#include "tests/process_scan.h"
#include "tests/testutil.h"

namespace {

namespace fs = std::filesystem;
// Runs the real filter binary as a child process and judges it from outside: stream, messages,
// exit status, files and processes left over. The fixture first installs the model's files and
// labelfilter at the fixed paths the filter is built with, and gives each test its own scratch
// directory. A test then makes a document, passes it through the filter, and has labelpreview
// describe the stream or scans for leftovers. The cancellation test alone starts the filter by
// hand, as it needs the process id while the job runs.
constexpr char kModel[] = "lw4100dx";


std::string ModelPpd() { return std::string(LABEL_MODEL_DATA_DIR) + "/ppd/" + kModel + ".ppd"; }

class FilterE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string inf = testutil::ParentDir(fixedpaths::RcFilePath(kModel));
    testutil::MakeDirs(inf);
    // For this model the names come out as tzlw4100dxfunc, tzlw4100dxrc and paperinflw4100dx. The
    // target directory outlives a single test, so existing copies are overwritten.
    for (const std::string& name : {"tz" + std::string(kModel) + "func", "tz" + std::string(kModel) + "rc",
                                    "paperinf" + std::string(kModel)}) {
      fs::copy_file(std::string(LABEL_MODEL_DATA_DIR) + "/" + kModel + "/inf/" + name, inf + "/" + name,
                    fs::copy_options::overwrite_existing);
    }
    testutil::MakeDirs(testutil::ParentDir(LABELFILTER_INSTALL_PATH));
    fs::copy_file(LABELFILTER_PATH, LABELFILTER_INSTALL_PATH, fs::copy_options::overwrite_existing);
    testutil::MakeDirs(fixedpaths::kVarTmpDir);
    testutil::MakeDirs(fixedpaths::kTmpDir);
    // TMPDIR is a subdirectory, so the documents and PPDs that tests write into dir_ do not lie in
    // it. A process that names tmp_ is therefore at work in a job's folder, not merely reading the
    // document.
    tmp_ = dir_ / "tmp";
    testutil::MakeDirs(tmp_);
  }

  // The arguments are those after the program name, so a test can also pass too few. Without a
  // sixth argument the filter takes the document from standard input, which is what input
  // supplies.
  testutil::RunResult Filter(const std::vector<std::string>& args, const std::string& input = "",
                             const std::string& ppd = ModelPpd()) {
    std::vector<std::string> argv = {"labelcupsfilter"};
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::RunOptions options;
    options.stdin_data = input;
    options.env = {"PPD=" + ppd, "PRINTER=LabelQ", "TMPDIR=" + tmp_};
    // An empty ppd leaves the bare name with no value, for the case of a queue without a PPD. The
    // index relies on PPD staying first in the list above.
    if (ppd.empty()) options.env[0] = "PPD";
    return testutil::RunProgram(LABELCUPSFILTER_PATH, argv, options);
  }

  std::string MakePdf(const std::string& name, const std::string& postscript) {
    const std::string pdf = dir_ / (name + ".pdf");
    testutil::PdfOfPostScript(postscript, dir_ / (name + ".ps"), pdf);
    return pdf;
  }

  // Both output streams are joined and the status is not checked, so a stream labelpreview rejects
  // shows up as its complaint in the failed expectation's text.
  std::string Summary(const std::string& stream) {
    const std::string path = dir_ / "stream.bin";
    testutil::WriteFile(path, stream);
    testutil::RunResult r = testutil::RunProgram(LABELPREVIEW_PATH, {"labelpreview", "-n", path});
    return r.out + r.err;
  }

  // The filter's job directories and labelfilter's spool files.
  std::vector<std::string> Leftovers() const {
    // The spool directory is shared with other tests, so only names with the filter's or
    // labelfilter's own prefixes count. A directory that cannot be opened counts as having none.
    std::vector<std::string> found;
    for (const std::string& dir : {tmp_, std::string(fixedpaths::kVarTmpDir)}) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("labelcupsfilter-") || name.starts_with("tzlw4100dxpagefile_")) {
          found.push_back(name);
        }
      }
    }
    return found;
  }

  testutil::TempDir dir_;
  std::string tmp_;
};

// One complete page ending in showpage, so repeating the string n times gives an n-page document.
// The bar spans x 10 to 90 on a page 100 points wide.
constexpr char kPage[] =
    "<< /PageSize [100 300] >> setpagedevice /Helvetica findfont 40 scalefont setfont\n"
    "10 200 moveto (AB) show 10 40 80 30 rectfill showpage\n";

TEST_F(FilterE2e, StdinAndFileGiveTheSameStream) {
  const std::string pdf = MakePdf("doc", std::string(kPage) + kPage);
  testutil::RunResult from_file = Filter({"1", "alice", "doc", "1", "PageSize=tzS9mm", pdf});
  ASSERT_EQ(from_file.status, 0) << from_file.err;
  testutil::RunResult from_stdin = Filter({"1", "alice", "doc", "1", "PageSize=tzS9mm"}, testutil::ReadFile(pdf));
  ASSERT_EQ(from_stdin.status, 0) << from_stdin.err;
  EXPECT_BYTES_EQ(from_file.out, from_stdin.out);
  const std::string summary = Summary(from_file.out);
  // Two pages at one copy give two sheets.
  EXPECT_NE(summary.find("job: 2 sheets, well formed"), std::string::npos) << summary;
  EXPECT_NE(summary.find("tape, 9 mm"), std::string::npos) << summary;
  EXPECT_NE(from_file.err.find("INFO: The printer is ready to print.\n"), std::string::npos) << from_file.err;
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(FilterE2e, RefusalsTable) {
  const std::string pdf = MakePdf("doc", kPage);
  const std::string no_model = dir_ / "nomodel.ppd";
  testutil::WriteFile(no_model, "*PPD-Adobe: \"4.3\"\n*ModelName: \"x\"\n");
  // A code that could lead a file path elsewhere must get the same answer as a PPD with no code at
  // all.
  const std::string bad_model = dir_ / "badmodel.ppd";
  testutil::WriteFile(bad_model, "*LabelModelCode: \"../etc\"\n");
  const std::string bad_size = dir_ / "badsize.ppd";
  testutil::WriteFile(bad_size,
                      "*LabelModelCode: \"lw4100dx\"\n*OpenUI *PageSize: PickOne\n*DefaultPageSize: a+b\n"
                      "*PageSize a+b/x: \"\"\n*CloseUI: *PageSize\n");
  // Messages are matched as substrings, so a case can leave out the parts that vary, such as the
  // scratch directory's path in the missing.ppd case.
  struct Case {
    std::vector<std::string> args;
    std::string ppd;
    const char* message;
  } cases[] = {
      {{"1", "u", "t", "1"}, ModelPpd(), "ERROR: Usage: labelcupsfilter job-id user title copies options [file]\n"},
      {{"1", "u", "t", "0", "", pdf}, ModelPpd(), "ERROR: Invalid number of copies: 0\n"},
      {{"1", "u", "t", "1", "", pdf}, "", "ERROR: Cannot read the printer's PPD file \n"},
      {{"1", "u", "t", "1", "", pdf}, dir_ / "missing.ppd", "ERROR: Cannot read the printer's PPD file "},
      {{"1", "u", "t", "1", "", pdf}, no_model, "names no label printer model"},
      {{"1", "u", "t", "1", "", pdf}, bad_model, "names no label printer model"},
      {{"1", "u", "t", "1", "", pdf}, bad_size, "ERROR: The label size name is not usable: a+b\n"},
      // A size the printer does not print fails the job, naming the size.
      {{"1", "u", "t", "1", "PageSize=tzS36mm", pdf},
       ModelPpd(),
       "ERROR: The label size PageSize=tzS36mm is not one this printer prints\n"},
      {{"1", "u", "t", "1", "media=A4", pdf},
       ModelPpd(),
       "ERROR: The label size media=A4 is not one this printer prints\n"},
      {{"1", "u", "t", "1", "media=Custom.50x50mm", pdf},
       ModelPpd(),
       "ERROR: The label size Custom.50x50mm (50.0 x 50.0 mm) cannot be printed: no tape of this printer is that "
       "wide\n"},
      {{"1", "u", "t", "1", "", dir_ / "missing.pdf"}, ModelPpd(), "ERROR: Ghostscript could not read the document"},
  };
  for (const Case& c : cases) {
    testutil::RunResult r = Filter(c.args, "", c.ppd);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << "\n" << r.err;
    if (std::string(c.message).starts_with("WARNING")) {
      EXPECT_EQ(r.status, 0) << r.err;  // the default page size instead
    } else {
      // A refused job must write nothing at all, since CUPS would pass any bytes on to the
      // printer.
      EXPECT_EQ(r.status, 1) << c.message;
      EXPECT_EQ(r.out, "") << c.message;
    }
  }
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(FilterE2e, UnreadableDocumentsFail) {
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {
      {"text", "just some words\n"},
      {"broken", "%PDF-1.4\nnot a body\n%%EOF\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    testutil::RunResult r = Filter({"3", "u", "t", "1", ""}, c.content);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    // The leading newline demands that ERROR starts a line of its own and that some other line
    // comes before it.
    EXPECT_NE(r.err.find("\nERROR: "), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_EQ(r.err.find("The printer is ready to print"), std::string::npos) << c.name;
  }
  EXPECT_TRUE(Leftovers().empty());
}

// At 180 dpi the area of 34.00 by 84.90 points is 34 / 72 * 180 = 85 dots by 84.90 / 72 * 180 =
// 212.25, hence the 212 lines expected below. The job names the size without the "/Shelf" part,
// which in a PPD is only the text shown to users.
TEST_F(FilterE2e, FormatOnlyThePpdKnows) {
  // As tzpapertoolcups writes it: 12 mm wide (85 dots), 30 mm long.
  std::string ppd = testutil::ReadFile(ModelPpd());
  const std::string entry =
      "*ImageableArea TzL0512C01EA1B2C/Shelf:\t\"0.00 0.00 34.00 84.90\"\n*ImageableArea tzS3.5mm";
  // 23 is the length of the searched text, which entry repeats at its end, so the model's own line
  // survives after the new one. If the text is not found, replace throws and the test fails.
  ppd.replace(ppd.find("*ImageableArea tzS3.5mm"), 23, entry);
  // A length of 0 inserts before the closing line, keeping the new size inside the PageSize group.
  ppd.replace(ppd.find("*CloseUI: *PageSize"), 0, "*PageSize TzL0512C01EA1B2C/Shelf:\t\"          \"\n");
  const std::string path = dir_ / "custom.ppd";
  testutil::WriteFile(path, ppd);
  const std::string pdf = MakePdf("doc", kPage);
  testutil::RunResult r = Filter({"1", "u", "t", "1", "media=TzL0512C01EA1B2C", pdf}, "", path);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string summary = Summary(r.out);
  EXPECT_NE(summary.find("tape, 18 mm"), std::string::npos) << summary;
  EXPECT_NE(summary.find("lines:       212,"), std::string::npos) << summary;
}

using testutil::ProcessesWith;

TEST_F(FilterE2e, SigtermStopsEverythingAndDeliversNothing) {
  std::string many;
  // 300 pages at 500 copies ask for 150000 labels, enough work for the signal to arrive in
  // mid-job.
  for (int i = 0; i < 300; ++i) many += kPage;
  const std::string pdf = MakePdf("long", many);
  const std::string out = dir_ / "out.bin";
  const std::string err = dir_ / "err.txt";
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child leaves through _exit so that it never returns into the test runner or flushes its
  // buffers. 126 means the redirection failed, 127 that the filter could not be started.
  if (pid == 0) {
    FILE* o = std::freopen(out.c_str(), "w", stdout);
    FILE* e = std::freopen(err.c_str(), "w", stderr);
    if (o == nullptr || e == nullptr) ::_exit(126);
    ::setenv("PPD", ModelPpd().c_str(), 1);
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    ::execl(LABELCUPSFILTER_PATH, "labelcupsfilter", "9", "u", "t", "500", "Collate=ON", pdf.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait (bounded) until Ghostscript and labelfilter both run.
  bool running = false;
  for (int i = 0; i < 3000 && !running; ++i) {
    // The filter and Ghostscript both name the PDF, hence two; labelfilter is recognised by the
    // job's folder in TMPDIR.
    running = ProcessesWith(tmp_ + "/labelcupsfilter-").size() >= 1 && ProcessesWith(pdf).size() >= 2;
    if (!running) ::usleep(10000);
  }
  ASSERT_TRUE(running) << testutil::ReadFile(err);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The filter has to catch the signal and exit by itself with 0; being killed by SIGTERM fails
  // here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(testutil::ReadFile(out), "");
  EXPECT_NE(testutil::ReadFile(err).find("INFO: The job was cancelled\n"), std::string::npos);
  // There is no grace period: the filter must have ended its helpers before it exits, as the scan
  // follows directly on waitpid.
  EXPECT_TRUE(ProcessesWith(pdf).empty());
  EXPECT_TRUE(ProcessesWith(tmp_).empty());
  const std::vector<std::string> left = Leftovers();
  // The message is evaluated only when the expectation fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace

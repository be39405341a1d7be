// End-to-end tests of the labelsettings program: the built program runs
// against the model files of lw4100dx under the build's private root.
#include <unistd.h>

#include <string>
#include <vector>

#include "common/model_paths.h"
#include "tests/testutil.h"

namespace {

using testutil::FileExists;
using testutil::ReadFile;
using testutil::RunProgram;
using testutil::WriteFile;

// Runs the settings program as a child process and checks its exit status, both output streams and
// the files it leaves behind. The fixture writes a fresh function file and rc file before each
// test and removes the name file and the log, so a test can tell what its own run created. Run
// supplies the invocation name and the arguments. Texts and files are compared byte for byte, so
// spacing and line order in the expected strings matter.
constexpr char kProgram[] = LABELSETTINGS_PATH;
// Passed as argv[0]: the program takes the model code from the name it is called by, here
// lw4100dx.
constexpr char kInvocation[] = "labelsettings_lw4100dx";

// Offers less than the program knows: 720 dpi and tzS36mm are left out, so choosing them is
// refused as prohibited and not as unknown. The custom tapes are an identifier, a slash and the
// name the user types.
constexpr char kFuncFile[] =
    "# Function file of the lw4100dx\n"
    "[SelectionItem]\n"
    "Collate = {OFF,ON}\n"
    "Copies = {\"1~99\"}\n"
    "Chain = {OFF,ON}\n"
    "Brightness = {\"5~-5\"}\n"
    "Contrast = {\"-5~5\"}\n"
    "Halftone = {ErrorDiffusion,Binary,Dither}\n"
    "NoCut = {OFF,ON}\n"
    "TrimTape = {OFF,ON}\n"
    "AutoTypeCut = {OFF,ON}\n"
    "Mirror = {OFF,ON}\n"
    "Resolution = {180,360}\n"
    "Margin = {\"0~20\"}\n"
    "Media = {tzS6mm,tzS9mm,tzS12mm,tzS18mm,tzS24mm,tzHS18mm}\n"
    "\n"
    "[CustomTape]\n"
    "TzL_tzS12mm__050C01E3A1B2/Shelf\n"
    "TzL_tzS18mm__0712032500FF/Big Box\n";

// The comment line and the spaces around "=" are not kept when the program writes the file, so
// comparing with this text shows a rewrite even if no value changed.
constexpr char kRcFile[] =
    "# default print settings\n"
    "[LW4100DX_Q]\n"
    "Collate = OFF\n"
    "Copies = 1\n"
    "Chain = OFF\n"
    "Brightness = 0\n"
    "Contrast = 0\n"
    "Halftone = ErrorDiffusion\n"
    "NoCut = ON\n"
    "TrimTape = OFF\n"
    "AutoTypeCut = OFF\n"
    "Mirror = OFF\n"
    "Resolution = 180\n"
    "Margin = 0\n"
    "Media = tzS12mm\n";

// kRcFile as the program writes it, with the given Media value.
std::string RcWithMedia(const std::string& media) {
  return "[LW4100DX_Q]\nCollate=OFF\nCopies=1\nChain=OFF\nBrightness=0\nContrast=0\nHalftone=ErrorDiffusion\n"
         "NoCut=ON\nTrimTape=OFF\nAutoTypeCut=OFF\nMirror=OFF\nResolution=180\nMargin=0\nMedia=" +
         media + "\n";
}

class LabelSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is the path up to its last slash; it must exist before the function file can
    // be written.
    const std::string inf_dir = func_path_.substr(0, func_path_.rfind('/'));
    testutil::MakeDirs(inf_dir);
    testutil::MakeDirs(fixedpaths::SpoolDir());
    testutil::MakeDirs(fixedpaths::DefaultTempDir());
    WriteFile(func_path_, kFuncFile);
    // The two files removed next may not exist, and a failed unlink is ignored; tests that expect
    // no name file or log depend on the removal.
    WriteFile(rc_path_, kRcFile);
    ::unlink(rc_name_path_.c_str());
    ::unlink(log_path_.c_str());
  }

  // The invocation name goes in front as argv[0] while kProgram stays the file that is run, so a
  // test can change the name alone.
  testutil::RunResult Run(const std::vector<std::string>& args, const char* invocation = kInvocation) {
    std::vector<std::string> argv = {invocation};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(kProgram, argv);
  }

  const std::string func_path_ = fixedpaths::FuncFilePath("lw4100dx");
  const std::string rc_path_ = fixedpaths::RcFilePath("lw4100dx");
  const std::string rc_name_path_ = fixedpaths::RcNameFilePath("LW4100DX_Q");
  const std::string log_path_ = fixedpaths::DebugLogPath();
};

TEST_F(LabelSettingsTest, UsageHeaderWithoutArguments) {
  const testutil::RunResult r = Run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_BYTES_EQ("Usage:\nlabelsettings_lw4100dx -P [printer name] <[option command] [setting]>...\n\n", r.out);
  EXPECT_EQ(r.err, "");
}

// The list holds all built-in items, also those the function file does not offer, such as 720 and
// tzS36mm, and then the custom tapes by name. Item names are padded to nine columns before " : ";
// a longer one such as "tzFL21x45mm" just pushes the colon along.
TEST_F(LabelSettingsTest, FullUsageListsEveryOptionAndTheCustomTapes) {
  const testutil::RunResult r = Run({"-P", "office"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_BYTES_EQ(
      "Usage on office:\n"
      "labelsettings_lw4100dx -P office <[option command] [setting]>...\n"
      "\n"
      " -collate : Collate\n"
      "   OFF       : OFF\n"
      "   ON        : ON\n"
      " -copy  : Copies\n"
      "   numerical value\n"
      " -chain : Chain\n"
      "   OFF       : OFF\n"
      "   ON        : ON\n"
      " -brit  : Brightness\n"
      "   numerical value\n"
      " -cont  : Contrast\n"
      "   numerical value\n"
      " -half  : Halftone\n"
      "   ErrorDiffusion : ErrorDiffusion\n"
      "   Binary    : Binary\n"
      "   Dither    : Dither\n"
      " -nocut : NoCut\n"
      "   OFF       : OFF\n"
      "   ON        : ON\n"
      " -trimtape : TrimTape\n"
      "   OFF       : OFF\n"
      "   ON        : ON\n"
      " -cut   : AutoTypeCut\n"
      "   OFF       : OFF\n"
      "   ON        : ON\n"
      " -mirro : Mirror\n"
      "   OFF       : OFF\n"
      "   ON        : ON\n"
      " -reso  : Resolution\n"
      "   180       : 180\n"
      "   360       : 360\n"
      "   720       : 720\n"
      " -margin : Margin\n"
      "   numerical value\n"
      " -media : Media\n"
      "   tzS3.5mm  : 3.5 mm\n"
      "   tzS6mm    : 6 mm\n"
      "   tzS9mm    : 9 mm\n"
      "   tzS12mm   : 12 mm\n"
      "   tzS18mm   : 18 mm\n"
      "   tzS24mm   : 24 mm\n"
      "   tzS36mm   : 36 mm\n"
      "   tzHS6mm   : HS 6 mm\n"
      "   tzHS9mm   : HS 9 mm\n"
      "   tzHS12mm  : HS 12 mm\n"
      "   tzHS18mm  : HS 18 mm\n"
      "   tzHS24mm  : HS 24 mm\n"
      "   tzFL21x45mm : FL 21x45 mm\n"
      "   tzSAV1789 : AV1789\n"
      "   tzSAV1957 : AV1957\n"
      "   tzSAV2067 : AV2067\n"
      "   Shelf     : Shelf\n"
      "   Big Box   : Big Box\n"
      " -rcfile \n"
      "   The rc file full path\n",
      r.out);
  // With a printer but no option to change, the run only prints; it neither rewrites the rc file
  // nor records its path.
  EXPECT_BYTES_EQ(kRcFile, ReadFile(rc_path_));
  EXPECT_FALSE(FileExists(rc_name_path_));
}

TEST_F(LabelSettingsTest, SuccessfulChangeRewritesFourteenLines) {
  // Options are read in pairs, so the "-5" after "-brit" is a value and not an option of its own.
  const testutil::RunResult r =
      Run({"-P", "office", "-collate", "ON", "-copy", "12", "-brit", "-5", "-half", "Dither", "-nocut", "OFF",
           "-reso", "360", "-margin", "20", "-media", "tzHS18mm"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // One section line and thirteen settings. Options not named on the command line, such as Chain
  // and Contrast, keep the values of the rc file.
  EXPECT_BYTES_EQ(
      "[LW4100DX_Q]\n"
      "Collate=ON\n"
      "Copies=12\n"
      "Chain=OFF\n"
      "Brightness=-5\n"
      "Contrast=0\n"
      "Halftone=Dither\n"
      "NoCut=OFF\n"
      "TrimTape=OFF\n"
      "AutoTypeCut=OFF\n"
      "Mirror=OFF\n"
      "Resolution=360\n"
      "Margin=20\n"
      "Media=tzHS18mm\n",
      ReadFile(rc_path_));
  EXPECT_FALSE(FileExists(rc_path_ + ".old"));
  // The name file belongs to the queue in the rc file's section line, LW4100DX_Q, not to the
  // "office" given with -P. It holds the bare path with no newline.
  EXPECT_BYTES_EQ(rc_path_, ReadFile(rc_name_path_));
  // Four values read from the rc file unchecked, then the three numerical
  // options checked against their ranges.
  EXPECT_BYTES_EQ(
      "SetNumericalParam: check(0) index(1) val(1) min(1) max(99) nResult(0)\n"
      "SetNumericalParam: check(0) index(3) val(0) min(-5) max(5) nResult(0)\n"
      "SetNumericalParam: check(0) index(4) val(0) min(-5) max(5) nResult(0)\n"
      "SetNumericalParam: check(0) index(11) val(0) min(0) max(20) nResult(0)\n"
      "SetNumericalParam: check(1) index(1) val(12) min(1) max(99) nResult(0)\n"
      "SetNumericalParam: check(1) index(3) val(-5) min(-5) max(5) nResult(0)\n"
      "SetNumericalParam: check(1) index(11) val(20) min(0) max(20) nResult(0)\n",
      ReadFile(log_path_));
}

TEST_F(LabelSettingsTest, RefusalsLeaveTheRcFileAlone) {
  const std::string missing = fixedpaths::SpoolDir() + "/no_such_rc";
  testutil::TempDir dir;
  const std::string malformed = dir / "malformed_rc";
  // A setting ahead of the section line is refused with status 5, whereas the comment ahead of it
  // in kRcFile is accepted.
  WriteFile(malformed, "Copies=2\n[LW4100DX_Q]\n");
  // Status 2 is for an unknown or incomplete option, 11 for a known item the function file does
  // not offer, 12 for a number out of range, 1 for an rc file that cannot be opened and 5 for one
  // without a usable queue name. Values are matched by case, so "on" is refused. In the "-cont -6"
  // case the valid "-copy 5" before it must not be written either.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"-P"}, 2, "Error: invalid option !!\n"},
      {{"-Q", "office"}, 2, "Error: -Q office :invalid option !!\n"},
      {{"-P", "office", "-copy"}, 2, "Error: invalid option !!\n"},
      {{"-P", "office", "-copy", "2", "-chain"}, 2, "Error: invalid option !!\n"},
      {{"-P", "office", "-size", "3"}, 2, "Error: -size 3 :invalid option !!\n"},
      {{"-P", "office", "-half", "Halftone"}, 2, "Error: -half Halftone :invalid option !!\n"},
      {{"-P", "office", "-collate", "on"}, 2, "Error: -collate on :invalid option !!\n"},
      {{"-P", "office", "-media", "Crate"}, 2, "Error: -media Crate :invalid option !!\n"},
      {{"-P", "office", "-reso", "720"}, 11, "Error: -reso 720 :prohibited item is selected !!\n"},
      {{"-P", "office", "-media", "tzS36mm"}, 11, "Error: -media tzS36mm :prohibited item is selected !!\n"},
      {{"-P", "office", "-copy", "100"}, 12, "Error: -copy 100 :out of setting range !!\n"},
      {{"-P", "office", "-copy", "5", "-cont", "-6", "-chain", "ON"}, 12,
       "Error: -cont -6 :out of setting range !!\n"},
      {{"-P", "office", "-rcfile", missing, "-copy", "2"}, 1, "Error: " + missing + " :cannot open file !!\n"},
      {{"-P", "office", "-rcfile", std::string(1024, 'r'), "-copy", "2"}, 2, "Error: -rcfile :invalid option !!\n"},
      {{"-P", "office", "-rcfile", malformed, "-copy", "2"}, 5, "Error: invalid printer name at rc-file !!\n"},
  };
  // The files are not reset between cases, so the comparison after each run also vouches for the
  // starting state of the next.
  for (const Case& c : cases) {
    const testutil::RunResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_BYTES_EQ(c.err, r.err);
    EXPECT_EQ(r.out, "");
    EXPECT_BYTES_EQ(kRcFile, ReadFile(rc_path_));
    EXPECT_FALSE(FileExists(rc_path_ + ".old"));
  }
}

TEST_F(LabelSettingsTest, CustomTapeAsMediaAndALaterBuiltInItem) {
  testutil::RunResult r = Run({"-P", "office", "-media", "Big Box"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The tape is chosen by its name, "Big Box", but stored by its identifier.
  EXPECT_BYTES_EQ(RcWithMedia("TzL_tzS18mm__0712032500FF"), ReadFile(rc_path_));

  // Read back, the identifier keeps the custom tape chosen.
  r = Run({"-P", "office", "-copy", "1"});
  // Copies was already 1, so this run rewrites the file without changing a value and shows that
  // the identifier is understood when read.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_BYTES_EQ(RcWithMedia("TzL_tzS18mm__0712032500FF"), ReadFile(rc_path_));

  // When an option is given twice the later one wins, and the built-in item leaves nothing of the
  // custom tape behind.
  r = Run({"-P", "office", "-media", "Shelf", "-media", "tzS24mm"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_BYTES_EQ(RcWithMedia("tzS24mm"), ReadFile(rc_path_));
}

TEST_F(LabelSettingsTest, RcfileChangesThatFileAndIsRecorded) {
  testutil::TempDir dir;
  const std::string other = dir / "other_rc";
  WriteFile(other, "[Other_Q]\nCopies=2\nMedia=tzS9mm\n");
  // The fixture does not know this queue's name file, so the test removes it itself, before the
  // run and at the end.
  const std::string other_name_path = fixedpaths::RcNameFilePath("Other_Q");
  ::unlink(other_name_path.c_str());

  const testutil::RunResult r = Run({"-P", "office", "-rcfile", other, "-copy", "40"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The given file held only Copies and Media. It is written back with all thirteen settings,
  // keeping its own section name and Media, with Copies taken from the command line.
  EXPECT_BYTES_EQ(
      "[Other_Q]\nCollate=OFF\nCopies=40\nChain=OFF\nBrightness=0\nContrast=0\nHalftone=ErrorDiffusion\n"
      "NoCut=ON\nTrimTape=OFF\nAutoTypeCut=OFF\nMirror=OFF\nResolution=180\nMargin=0\nMedia=tzS9mm\n",
      ReadFile(other));
  EXPECT_BYTES_EQ(other, ReadFile(other_name_path));
  // The model's usual rc file and its name file must stay untouched when another file is named.
  EXPECT_BYTES_EQ(kRcFile, ReadFile(rc_path_));
  EXPECT_FALSE(FileExists(rc_name_path_));
  ::unlink(other_name_path.c_str());
}

// One name has no model code and the other has it in capitals behind a path. The copies and the
// media would both be refused in a normal run, so status 0 and an empty error stream show that the
// arguments were not examined.
TEST_F(LabelSettingsTest, InvocationNameWithoutModelCodeIgnoresEverything) {
  for (const char* invocation : {"labelsettings", "/usr/bin/labelsettings_LW4100DX"}) {
    const testutil::RunResult r = Run({"-P", "office", "-copy", "500", "-media", "Crate"}, invocation);
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES_EQ(std::string(invocation) + " is invalid.\n\n", r.out);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_BYTES_EQ(kRcFile, ReadFile(rc_path_));
  EXPECT_FALSE(FileExists(rc_name_path_));
  EXPECT_FALSE(FileExists(log_path_));
}

}  // namespace

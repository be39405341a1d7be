// Every generated model PPD passes cupstestppd, with every warning category
// counted as a failure except the page size names (they must equal the media
// item names, which are not Adobe standard size names) and the filters (the
// CUPS filter a PPD names is checked where it is installed, not here).
#include <gtest/gtest.h>

#include <string>

#include "models/model_files.h"
#include "tests/testutil.h"

namespace models {
using labelimaging::ModelSpec;
using labelimaging::TapeModels;

namespace {

TEST(PpdTest, EveryModelPpdPassesCupsTestPpd) {
  for (const ModelSpec& model : TapeModels()) {
    const std::string path = std::string(LABEL_MODEL_DATA_DIR) + "/ppd/" + PpdFileName(model);
    ASSERT_TRUE(testutil::FileExists(path)) << path;
    testutil::RunResult result =
        testutil::RunProgram(CUPSTESTPPD_PATH, {"cupstestppd", "-I", "filters", "-W", "constraints", "-W", "defaults",
                                                "-W", "duplex", "-W", "profiles", "-W", "translations", path});
    EXPECT_EQ(result.status, 0) << path << "\n" << result.out << result.err;
    EXPECT_NE(result.out.find(": PASS"), std::string::npos) << result.out;
  }
}

TEST(GeneratedFilesTest, AreTheTableText) {
  // The build's generator writes exactly what the tested text functions give.
  for (const ModelSpec& model : TapeModels()) {
    const std::string dir = std::string(LABEL_MODEL_DATA_DIR) + "/" + std::string(model.code) + "/inf/";
    EXPECT_BYTES_EQ(FuncFileText(model), testutil::ReadFile(dir + FuncFileName(model)));
    EXPECT_BYTES_EQ(RcFileText(model), testutil::ReadFile(dir + RcFileName(model)));
    EXPECT_BYTES_EQ(PaperInfText(model), testutil::ReadFile(dir + PaperInfFileName(model)));
    EXPECT_BYTES_EQ(ImagingAreaText(model), testutil::ReadFile(dir + std::string(kImagingAreaFileName)));
    EXPECT_BYTES_EQ(PpdText(model),
                    testutil::ReadFile(std::string(LABEL_MODEL_DATA_DIR) + "/ppd/" + PpdFileName(model)));
  }
}

}  // namespace
}  // namespace models

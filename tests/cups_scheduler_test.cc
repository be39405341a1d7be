// The private scheduler starts, takes a queue, answers only its own clients
// and is gone after Stop().
#include "tests/cups_scheduler.h"

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace {

// Takes one scheduler through its whole life: started, asked for its state, given a queue and
// stopped, with the text printed by the client programs as evidence. A second test expects Start()
// to fail when the ServerRoot is the machine's own.
TEST(CupsScheduler, StartsTakesAQueueAndStops) {
  testutil::TempDir dir;
  testutil::CupsScheduler scheduler(dir / "base", dir / "etc/cups");
  ASSERT_TRUE(scheduler.Start()) << scheduler.error();
  EXPECT_EQ(scheduler.RunClient({"lpstat", "-r"}).out, "scheduler is running\n");

  const std::string ppd = dir / "q.ppd";
  // A single page size, A, of 10 by 10 points; the defaults for page size, imageable area and
  // paper dimension all have to name it.
  testutil::WriteFile(ppd,
                      "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                      "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"Q.PPD\"\n"
                      "*Manufacturer: \"Test\"\n*Product: \"(Q)\"\n*ModelName: \"Q\"\n*ShortNickName: \"Q\"\n"
                      "*NickName: \"Q\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
                      "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
                      "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
                      "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A\n*PageSize A: \"x\"\n*CloseUI: *PageSize\n"
                      "*DefaultImageableArea: A\n*ImageableArea A: \"0 0 10 10\"\n"
                      "*DefaultPaperDimension: A\n*PaperDimension A: \"10 10\"\n");
  ASSERT_TRUE(scheduler.AddQueue("Q", ppd)) << scheduler.error();
  // The copy is named after the queue, not after the source file: q.ppd turns up as Q.ppd.
  EXPECT_TRUE(testutil::FileExists(scheduler.ppd_dir() + "/Q.ppd"));
  testutil::RunResult options = scheduler.RunClient({"lpoptions", "-p", "Q"});
  // The blanks on both sides make this match the whole option, so a longer URI with the same
  // beginning would not pass.
  EXPECT_NE(options.out.find(" device-uri=file:///dev/null "), std::string::npos) << options.out << options.err;

  scheduler.Stop();
  // running() only looks at the stored pid; the client below checks from outside.
  EXPECT_FALSE(scheduler.running());
  // lpstat -r exits with 0 either way; the text tells.
  testutil::RunResult r = scheduler.RunClient({"lpstat", "-r"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "scheduler is not running\n");
}

TEST(CupsScheduler, RefusesTheMachinesOwnDirectories) {
  testutil::TempDir dir;
  testutil::CupsScheduler scheduler(dir / "base", "/etc/cups");
  // Start() empties the ServerRoot it is given, so accepting this one would wipe the machine's
  // configuration.
  EXPECT_FALSE(scheduler.Start());
  EXPECT_NE(scheduler.error().find("refusing"), std::string::npos);
}

}  // namespace

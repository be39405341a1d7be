// What the printer application's load and robustness tests share: CPU
// burners that keep the machine busy for the length of a test, the
// server's liveness as the kernel sees it, Cancel-Job over IPP, and the
// strict check of what a job left on the device.
//
//   testutil::CpuBurners busy(2);          // two busy processes until `busy` goes
//   EXPECT_TRUE(testutil::ServerAlive(server));
//   EXPECT_EQ(testutil::CheckSheets(LABELPREVIEW_PATH, device_bytes), "");
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "common/child_process.h"
#include "tests/printer_app_server.h"

namespace testutil {

// `count` processes spinning on a core each; they end with the object, or
// by themselves after `seconds` should the test die first.
class CpuBurners {
 public:
  explicit CpuBurners(int count, int seconds = 1800);
  ~CpuBurners() = default;

 private:
  std::vector<process::ChildProcess> burners_;
};

// The server process exists and is no zombie (a server that died is
// reaped only by Shutdown()).
bool ServerAlive(const PrinterAppServer& server);

// Cancel-Job over IPP; true when the server took it (a job that has
// ended already is refused).
bool CancelJob(const PrinterAppServer& server, const std::string& printer, int job_id);

// "" when `bytes` are whole sheets of one job as labelpreview -n reads
// them, the last one ending the job (0x1A), else labelpreview's complaint.
// A cancelled job ends on its last whole sheet just the same. No bytes at
// all are no sheet cut.
std::string CheckSheets(const std::string& labelpreview, const std::string& bytes);

}  // namespace testutil

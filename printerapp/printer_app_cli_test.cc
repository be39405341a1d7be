// label-printer-app's subcommands on printers added while the server runs
// (the add subcommand, Create-Printer): delete, default, modify, pause,
// resume, status, jobs, cancel, submit and options, each checked by its
// effect read back over IPP (a hand-written client, not the subcommands)
// or by the server's own listings; "modify" sets the label mode a model
// has and fails with a message on one it lacks; every subcommand fails on
// a printer the server does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "imaging/model_table.h"
#include "tests/loopback_client.h"
#include "tests/printer_app_server.h"
#include "tests/testutil.h"
#include "tests/text_lines.h"

namespace {

using testutil::IppAnswer;
using testutil::PrinterAppServer;
using testutil::RunResult;

const std::string kApp = LABEL_PRINTER_APP_PATH;
constexpr const char* kRawFormat = "application/vnd.tape-label-commands";

// The first model with a cutter, or without one.
std::string ModelCode(bool with_cutter) {
  for (const labelimaging::ModelSpec& model : labelimaging::TapeModels()) {
    const bool cutter = std::find(model.auto_cut.begin(), model.auto_cut.end(), "ON") != model.auto_cut.end();
    if (cutter == with_cutter) return std::string(model.code);
  }
  return "";
}

std::string Uri(const PrinterAppServer& server, const std::string& resource) {
  return "ipp://localhost:" + std::to_string(server.port()) + resource;
}

// An IPP request to a printer's resource ("/ipp/print/NAME"; "/ipp/print"
// is the default printer), from 127.0.0.1.
IppAnswer Send(const PrinterAppServer& server, ipp_op_t op, const std::string& resource, int job_id = 0,
               const std::string& document = "") {
  ipp_t* request = ippNewRequest(op);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, Uri(server, resource).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "test");
  if (job_id > 0) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  if (!document.empty()) {
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, kRawFormat);
  }
  IppAnswer answer = testutil::IppFrom("127.0.0.1", server.port(), resource, request, document);
  ippDelete(request);
  return answer;
}

// An attribute of an answer as text, "" when it has none.
std::string Value(const IppAnswer& answer, const char* name) {
  ipp_attribute_t* attr = answer.ipp ? ippFindAttribute(answer.ipp.get(), name, IPP_TAG_ZERO) : nullptr;
  if (attr == nullptr) return "";
  char text[4096];
  ippAttributeString(attr, text, sizeof text);
  return text;
}

std::string PrinterValue(const PrinterAppServer& server, const std::string& printer, const char* name) {
  return Value(Send(server, IPP_OP_GET_PRINTER_ATTRIBUTES, "/ipp/print/" + printer), name);
}

// What a row sets up over IPP before its subcommand runs.
enum class Setup { kNothing, kTargetPaused, kJobWaitingOnTarget };

// A row's subcommand has run on `target`, a printer added while the server
// ran; `other` was added beside it and is left alone.
struct Done {
  const PrinterAppServer& server;
  std::string target;
  std::string other;
  RunResult run;
  int job = 0;  // the job a row set up, 0 for none
};

struct Row {
  const char* subcommand;
  Setup setup;
  std::vector<std::string> args;  // PRINTER stands for the target, JOB for the waiting job's id
  void (*check)(const Done& done);
};

void CheckDelete(const Done& d) {
  EXPECT_EQ(Send(d.server, IPP_OP_GET_PRINTER_ATTRIBUTES, "/ipp/print/" + d.target).status(),
            IPP_STATUS_ERROR_NOT_FOUND);
  const std::vector<std::string> listed = testutil::Lines(d.server.Run({"printers"}).out);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), d.target), 0) << d.server.Run({"printers"}).out;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), d.other), 1) << d.server.Run({"printers"}).out;
}

void CheckDefault(const Done& d) {
  EXPECT_EQ(Value(Send(d.server, IPP_OP_GET_PRINTER_ATTRIBUTES, "/ipp/print"), "printer-name"), d.target);
  EXPECT_EQ(d.server.Run({"default"}).out, d.target + "\n");
}

void CheckModify(const Done& d) {
  EXPECT_EQ(PrinterValue(d.server, d.target, "printer-location"), "Shelf 3");
  EXPECT_EQ(PrinterValue(d.server, d.target, "printer-organization"), "Stores");
  EXPECT_EQ(PrinterValue(d.server, d.target, "printer-organizational-unit"), "Labels");
  EXPECT_EQ(PrinterValue(d.server, d.target, "halftone-method-default"), "threshold");
  // The geo location is another attribute, left as it was.
  EXPECT_EQ(PrinterValue(d.server, d.target, "printer-geo-location"),
            PrinterValue(d.server, d.other, "printer-geo-location"));
  EXPECT_EQ(PrinterValue(d.server, d.other, "printer-location"), "");
}

void CheckPause(const Done& d) {
  EXPECT_EQ(PrinterValue(d.server, d.target, "printer-state"), "stopped");
  EXPECT_EQ(PrinterValue(d.server, d.other, "printer-state"), "idle");
}

void CheckResume(const Done& d) { EXPECT_EQ(PrinterValue(d.server, d.target, "printer-state"), "idle"); }

void CheckStatus(const Done& d) {
  EXPECT_TRUE(d.run.out.starts_with("Running, stopped since ")) << d.run.out;
  EXPECT_NE(d.run.out.find("paused"), std::string::npos) << d.run.out;
  const std::string other = d.server.Run({"status", "-d", d.other}).out;
  EXPECT_TRUE(other.starts_with("Running, idle since ")) << other;
}

void CheckJobs(const Done& d) {
  EXPECT_EQ(d.server.JobState(d.target, d.job).state, IPP_JSTATE_PENDING);
  const std::vector<std::string> lines = testutil::Lines(d.run.out);
  ASSERT_EQ(lines.size(), 1u) << d.run.out;
  EXPECT_TRUE(lines[0].starts_with(std::to_string(d.job) + " pending ")) << d.run.out;
  EXPECT_EQ(d.server.Run({"jobs", "-d", d.other}).out, "");
}

void CheckCancel(const Done& d) {
  EXPECT_EQ(d.server.WaitForJob(d.target, d.job, 30).state, IPP_JSTATE_CANCELED);
}

void CheckSubmit(const Done& d) {
  // "PRINTER-ID" on success.
  ASSERT_TRUE(d.run.out.starts_with(d.target + "-")) << d.run.out;
  const int job = std::atoi(d.run.out.c_str() + d.target.size() + 1);
  EXPECT_EQ(d.server.WaitForJob(d.target, job, 60).state, IPP_JSTATE_COMPLETED);
  EXPECT_EQ(testutil::ReadFile(d.server.DevicePath(d.target)), "submitted label\n");
  EXPECT_EQ(testutil::ReadFile(d.server.DevicePath(d.other)), "");
}

// The keywords of a comma-separated list.
std::set<std::string> Keywords(const std::string& text) {
  std::set<std::string> keywords;
  for (size_t start = 0; start < text.size();) {
    const size_t comma = std::min(text.find(',', start), text.size());
    keywords.insert(text.substr(start, comma - start));
    start = comma + 1;
  }
  return keywords;
}

void CheckOptions(const Done& d) {
  std::set<std::string> listed;
  for (const std::string& line : testutil::Lines(d.run.out)) {
    const size_t at = line.find("-o label-mode=");
    if (at != std::string::npos) listed.insert(line.substr(at + 14, line.find(' ', at + 14) - at - 14));
  }
  const std::set<std::string> supported = Keywords(PrinterValue(d.server, d.target, "label-mode-supported"));
  EXPECT_FALSE(supported.empty());
  EXPECT_EQ(listed, supported) << d.run.out;
}

// Pauses the printer and puts a job on it; the job's id, 0 on failure.
int JobWaitingOn(const PrinterAppServer& server, const std::string& printer) {
  if (Send(server, IPP_OP_PAUSE_PRINTER, "/ipp/print/" + printer).status() != IPP_STATUS_OK) return 0;
  const IppAnswer answer = Send(server, IPP_OP_PRINT_JOB, "/ipp/print/" + printer, 0, "waiting label\n");
  ipp_attribute_t* id = answer.ipp ? ippFindAttribute(answer.ipp.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
  return id != nullptr ? ippGetInteger(id, 0) : 0;
}

// Each subcommand, on a printer that the add subcommand made while the
// server ran, succeeds and does what it says. Every row has two printers
// of its own; the server's first printer, its default, is none of them.
TEST(PrinterAppCli, SubcommandsOnPrintersAddedWhileRunning) {
  testutil::TempDir dir;
  const std::string label = dir / "label.cmd";
  testutil::WriteFile(label, "submitted label\n");
  const Row rows[] = {
      {"delete", Setup::kNothing, {"delete", "-d", "PRINTER"}, CheckDelete},
      {"default", Setup::kNothing, {"default", "-d", "PRINTER"}, CheckDefault},
      {"modify", Setup::kNothing,
       {"modify", "-d", "PRINTER", "-o", "printer-location='Shelf 3'", "-o", "printer-organization=Stores", "-o",
        "printer-organizational-unit=Labels", "-o", "halftone-method-default=threshold"},
       CheckModify},
      {"pause", Setup::kNothing, {"pause", "-d", "PRINTER"}, CheckPause},
      {"resume", Setup::kTargetPaused, {"resume", "-d", "PRINTER"}, CheckResume},
      {"status", Setup::kTargetPaused, {"status", "-d", "PRINTER"}, CheckStatus},
      {"jobs", Setup::kJobWaitingOnTarget, {"jobs", "-d", "PRINTER"}, CheckJobs},
      {"cancel", Setup::kJobWaitingOnTarget, {"cancel", "-d", "PRINTER", "-j", "JOB"}, CheckCancel},
      {"submit", Setup::kNothing,
       {"submit", "-d", "PRINTER", "-o", std::string("document-format=") + kRawFormat, label}, CheckSubmit},
      {"options", Setup::kNothing, {"options", "-d", "PRINTER"}, CheckOptions},
  };
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("initial", ModelCode(true))) << server.error();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.subcommand);
    const std::string target = std::string(row.subcommand) + "-target";
    const std::string other = std::string(row.subcommand) + "-other";
    ASSERT_TRUE(server.AddPrinter(target, ModelCode(true))) << server.error();
    ASSERT_TRUE(server.AddPrinter(other, ModelCode(true))) << server.error();
    int job = 0;
    if (row.setup == Setup::kTargetPaused) {
      ASSERT_EQ(Send(server, IPP_OP_PAUSE_PRINTER, "/ipp/print/" + target).status(), IPP_STATUS_OK);
    } else if (row.setup == Setup::kJobWaitingOnTarget) {
      job = JobWaitingOn(server, target);
      ASSERT_GT(job, 0);
    }
    std::vector<std::string> args = row.args;
    std::replace(args.begin(), args.end(), std::string("PRINTER"), target);
    std::replace(args.begin(), args.end(), std::string("JOB"), std::to_string(job));
    const Done done{server, target, other, server.Run(args), job};
    EXPECT_EQ(done.run.status, 0) << done.run.out << done.run.err;
    EXPECT_EQ(done.run.err, "");
    row.check(done);
  }
}

// Every subcommand that names a printer the server does not have (a
// misspelt or deleted one) fails with the server's word for it, and says
// nothing on its standard output.
TEST(PrinterAppCli, SubcommandsOnAMissingPrinterFail) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("present", ModelCode(true))) << server.error();
  testutil::TempDir dir;
  const std::string label = dir / "label.cmd";
  testutil::WriteFile(label, "label\n");
  const std::vector<std::vector<std::string>> commands = {
      {"status"}, {"jobs"},    {"modify", "-o", "label-mode=cutter"},
      {"pause"},  {"resume"},  {"options"},
      {"delete"}, {"default"}, {"cancel", "-j", "1"},
      {"submit", label},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> args = {command[0], "-d", "absent"};
    args.insert(args.end(), command.begin() + 1, command.end());
    const RunResult run = server.Run(args);
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("not found"), std::string::npos) << run.err;
  }
  EXPECT_EQ(testutil::Lines(server.Run({"printers"}).out), std::vector<std::string>{"present"});
  EXPECT_EQ(testutil::ReadFile(server.DevicePath("present")), "");
  // The server's own status still answers.
  const RunResult status = server.Run({"status"});
  EXPECT_EQ(status.status, 0) << status.err;
  EXPECT_TRUE(status.out.starts_with("Running, idle since ")) << status.out;
}

// Create-Printer answers with the new printer's own ID, the one its
// printer URI then reports, and the printers added before keep theirs.
TEST(PrinterAppCli, CreatePrinterAnswersTheNewPrinterId) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("first", ModelCode(true))) << server.error();
  ASSERT_TRUE(server.AddPrinter("second", ModelCode(true))) << server.error();
  testutil::WriteFile(server.DevicePath("third"), "");
  ipp_t* create = ippNewRequest(IPP_OP_CREATE_PRINTER);
  ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_URI, "system-uri", nullptr, Uri(server, "/ipp/system").c_str());
  ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "test");
  ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "printer-service-type", nullptr, "print");
  ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "smi55357-driver", nullptr, ModelCode(false).c_str());
  ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_URI, "smi55357-device-uri", nullptr,
               ("file://" + server.DevicePath("third")).c_str());
  ippAddString(create, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "third");
  const IppAnswer created = testutil::IppFrom("127.0.0.1", server.port(), "/ipp/system", create);
  ippDelete(create);
  ASSERT_EQ(created.status(), IPP_STATUS_OK) << Value(created, "status-message");
  const std::string id = Value(created, "printer-id");
  EXPECT_EQ(id, "3");
  EXPECT_EQ(PrinterValue(server, "third", "printer-id"), id);
  EXPECT_EQ(PrinterValue(server, "first", "printer-id"), "1");
  EXPECT_EQ(PrinterValue(server, "second", "printer-id"), "2");
}

struct ModeRow {
  const char* name;
  bool cutter_model;       // a model with a cutter, or one without
  std::string option;      // the -o of modify
  bool taken;              // modify succeeds
  const char* configured;  // label-mode-configured afterwards
};

// "modify -o label-mode=MODE" (as "options" lists it) sets the mode the
// model has, read back over IPP; a mode the model lacks, or no mode at
// all, fails with a message and changes nothing.
TEST(PrinterAppCli, ModifySetsTheLabelModeOrFails) {
  const ModeRow rows[] = {
      {"cutter", true, "label-mode=cutter", true, "cutter"},
      {"cutter-delayed", true, "label-mode=cutter-delayed", true, "cutter-delayed"},
      {"under its IPP name", true, "label-mode-configured=cutter", true, "cutter"},
      {"cutter without a cutter", false, "label-mode=cutter", false, "tear-off"},
      {"no such mode", true, "label-mode=sideways", false, "tear-off"},
  };
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  int n = 0;
  for (const ModeRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string printer = "mode" + std::to_string(n++);
    ASSERT_TRUE(server.AddPrinter(printer, ModelCode(row.cutter_model))) << server.error();
    ASSERT_EQ(PrinterValue(server, printer, "label-mode-configured"), "tear-off");
    const RunResult run = server.Run({"modify", "-d", printer, "-o", row.option});
    if (row.taken) {
      EXPECT_EQ(run.status, 0) << run.out << run.err;
    } else {
      EXPECT_NE(run.status, 0) << run.out << run.err;
      EXPECT_NE(run.err.find("label-mode"), std::string::npos) << run.err;
    }
    EXPECT_EQ(PrinterValue(server, printer, "label-mode-configured"), row.configured);
  }
}

}  // namespace

// The "Print a label" page's batches in headless Chromium (label_form.py):
// a CSV uploaded with the page's templates, its count and first label's
// preview shown, every row printed in one job and read back from the
// device (the sheets decoded, rows' text by tesseract, every QR code by
// zbarimg); tables the page refuses shown with their line and column and
// nothing printed; and hostile tables sent over IPP refused by the filter
// within time and memory bounds, the next job printing.
#include <cups/ipp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "imaging/sheet_png.h"
#include "printerapp/design_batch.h"
#include "printerapp/design_document.h"
#include "tests/label_reading.h"
#include "tests/loopback_client.h"
#include "tests/printer_app_server.h"
#include "tests/stream_decode.h"
#include "tests/testutil.h"

namespace {

using Clock = std::chrono::steady_clock;
using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
const std::string kLabelForm = LABEL_FORM_SCRIPT;
const std::string kShots = LABEL_WEB_SCREENSHOT_DIR;
constexpr char kChromium[] = "/usr/bin/chromium";
constexpr char kPython[] = "/usr/bin/python3";

// Generous: the server's own memory with a document of the largest size
// read, its table and its labels (a sanitizer build's shadow adds to it).
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakBoundKib = 400 * 1024;
#else
constexpr long kPeakBoundKib = 150 * 1024;
#endif
constexpr double kRefuseSeconds = 20;

class PrinterAppLabelBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::access(kChromium, X_OK), 0) << kChromium << " is missing (scripts/deps.sh installs chromium)";
    testutil::MakeDirs(kShots);
    ASSERT_TRUE(server_.Start({"-o", "auth-service=none"})) << server_.error();
    ASSERT_TRUE(server_.AddPrinter("tape", "lw4100dx")) << server_.error();
  }

  testutil::RunResult UseForm(const std::string& shot, const std::vector<std::string>& fields) {
    std::vector<std::string> argv = {"python3", kLabelForm, kChromium, profile_ / ("p" + std::to_string(++runs_)),
                                     "http://localhost:" + std::to_string(server_.port()) + "/tape/label", shot};
    argv.insert(argv.end(), fields.begin(), fields.end());
    return testutil::RunProgram(kPython, argv);
  }

  // A table file of the test's own.
  std::string TableFile(const std::string& name, const std::string& text) {
    const std::string path = files_ / name;
    testutil::WriteFile(path, text);
    return path;
  }

  PrinterAppServer server_{kApp};
  testutil::TempDir profile_, files_;
  int runs_ = 0;
};

// Five rows with a header, a quoted comma in a name: the page shows
// "5 labels" and the first label, Print sends one job of five sheets, and
// each sheet's QR code and (on two rows) text read back as its row's.
TEST_F(PrinterAppLabelBatch, PrintsEveryRowInOneJob) {
  const std::vector<std::vector<std::string>> rows = {
      {"A17", "Smith, J.", "R101"}, {"B22", "Lee", "R102"}, {"C03", "Moreau", "R203"},
      {"D44", "Okafor", "R204"},   {"E05", "Tanaka", "R305"}};
  std::string csv = "id,name,room\r\n";
  for (const auto& row : rows) {
    csv += row[0] + "," + (row[1].find(',') != std::string::npos ? "\"" + row[1] + "\"" : row[1]) + "," + row[2] +
           "\r\n";
  }
  const std::string shot = kShots + "/label-batch.png";
  const testutil::RunResult r =
      UseForm(shot, {"text={name}\nroom {room}", "code=qr", "data=https://inv.example/{id}",
                     "tablefile=@" + TableFile("assets.csv", csv), "copies=1"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.out.starts_with("preview ")) << r.out;
  EXPECT_NE(r.out.find("\ncount 5 labels\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("The 5 labels are printing (job 1)."), std::string::npos) << r.out;

  const PrinterAppServer::JobEnd end = server_.WaitForJob("tape", 1);
  ASSERT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
  const labelimaging::DecodedStream decoded = testutil::Decode(testutil::ReadFile(server_.DevicePath("tape")));
  ASSERT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
  ASSERT_EQ(decoded.sheets.size(), rows.size());
  const testutil::TempDir pictures;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i][0]);
    const std::string label = pictures / ("label" + std::to_string(i) + ".png");
    ASSERT_TRUE(testutil::WriteSheetPng(decoded.sheets[i], 4, label));
    EXPECT_EQ(testutil::ZbarRead(label), "https://inv.example/" + rows[i][0]);
    if (i >= 2) continue;  // tesseract on two rows: the quoted comma's and another
    const std::string text = testutil::OcrText(label, 2);
    EXPECT_NE(text.find(rows[i][1]), std::string::npos) << text;
    EXPECT_NE(text.find("room " + rows[i][2]), std::string::npos) << text;
  }
}

// An unknown field, a short row and bad UTF-8: the preview's reason and
// the page after Print name the line and column, and no job is made.
TEST_F(PrinterAppLabelBatch, TablesInErrorAreShownNotPrinted) {
  const struct {
    const char* name;
    std::string text, table, message;
  } cases[] = {
      {"field.csv", "{name} {room}", "id,name\n1,Desk\n", "The text, line 1, column 8: no field {room}"},
      {"short.csv", "{name}", "id,name\n1,Desk\n2\n3,Lamp\n",
       "The table, line 3, column 2: the row has 1 columns, not 2"},
      {"utf8.csv", "{name}", "id,name\n1,Desk\n2,Ch\xe4ir\n", "The table, line 3, column 2: not UTF-8 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const testutil::RunResult r = UseForm(kShots + "/label-batch-" + c.name + ".png",
                                          {"text=" + c.text, "code=none", "tablefile=@" + TableFile(c.name, c.table)});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with("reason " + c.message)) << r.out;
    const size_t page = r.out.find("page:\n");
    ASSERT_NE(page, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.message, page), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("printing"), std::string::npos) << r.out;
  }
  EXPECT_EQ(server_.JobState("tape", 1).state, 0);
  EXPECT_EQ(testutil::ReadFile(server_.DevicePath("tape")), "");
}

// The page's form as a multipart POST of `fields` (none of them a file).
std::string MultipartPost(int port, const std::vector<std::pair<std::string, std::string>>& fields) {
  const std::string boundary = "----labelbatchtest";
  std::string body;
  for (const auto& [name, value] : fields) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return testutil::HttpFrom("127.0.0.1", port,
                            "POST /tape/label.png HTTP/1.0\r\nHost: localhost\r\nContent-Type: multipart/form-data; "
                            "boundary=" + boundary + "\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body);
}

// The count asked as the page's script asks it: the pasted rows count;
// a file path typed into the upload's field name is no upload, so the
// file is neither read nor removed.
TEST_F(PrinterAppLabelBatch, CountsPastedRowsAndReadsOnlyUploads) {
  const std::string secret = TableFile("secret.csv", "name\nA\nB\nC\n");
  const std::vector<std::pair<std::string, std::string>> design = {{"text", "{name}"}, {"code", "none"},
                                                                   {"data", ""}, {"want", "count"}};
  const struct {
    std::vector<std::pair<std::string, std::string>> extra;
    std::string answer;
  } cases[] = {
      {{{"table", "name\r\nA\r\n\"B, b\"\r\n"}}, "200 OK|2 labels\n"},
      {{{"table", "name\tid\nA\t1\n"}}, "200 OK|1 label\n"},
      // No table at all: one label, no count (the secret's would be "3 labels").
      {{{"tablefile", secret}}, "200 OK|\n"},
      {{{"tablefile", secret}, {"table", "name\nX\n"}}, "200 OK|1 label\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> fields = design;
    fields.insert(fields.end(), c.extra.begin(), c.extra.end());
    const std::string answer = MultipartPost(server_.port(), fields);
    const size_t bar = c.answer.find('|');
    EXPECT_EQ(answer.substr(9, bar), c.answer.substr(0, bar)) << answer.substr(0, 300);
    const size_t body = answer.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << answer;
    EXPECT_TRUE(answer.substr(body + 4).starts_with(c.answer.substr(bar + 1))) << answer;
  }
  EXPECT_EQ(testutil::ReadFile(secret), "name\nA\nB\nC\n");
  // A urlencoded table past what PAPPL keeps of such a field is refused,
  // not counted cut.
  const std::string form = "text=%7Bname%7D&code=none&data=&want=count&table=name%0A" + std::string(3000, 'A');
  const std::string answer = testutil::HttpFrom(
      "127.0.0.1", server_.port(),
      "POST /tape/label.png HTTP/1.0\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form);
  EXPECT_EQ(answer.substr(9, 3), "400") << answer.substr(0, 300);
  EXPECT_NE(answer.find("A table of more than 2000 characters is sent as the page sends it."), std::string::npos)
      << answer;
}

// A batch document with `table` under the lines {1}.
std::string BatchDocument(const std::string& table) {
  printerapp::DesignDocument document;
  document.lines = {"{1}"};
  document.table = table;
  return printerapp::FormatDesign(document);
}

// Hostile tables over IPP: each job fails with the filter's reason soon,
// nothing reaches the device, the server's memory stays bounded, and the
// next job prints.
TEST_F(PrinterAppLabelBatch, HostileTablesAreRefusedOverIpp) {
  // 100,000 named columns, a full row and a row of half as many.
  std::string columns = "c0", cells = "x";
  for (int i = 1; i < 100000; ++i) {
    columns += ",c" + std::to_string(i);
    cells += ",x";
  }
  std::string rows = "n\n";
  for (int i = 0; i < 20001; ++i) rows += std::to_string(i) + "\n";
  const struct {
    std::string document;
    std::string message;
  } cases[] = {
      {BatchDocument("a,b\n1,\"" + std::string(printerapp::kMaxTableBytes - 16, 'x') + "\n"),
       "The table, line 2, column 2: a quoted field that is never closed"},
      {BatchDocument(columns + "\n" + cells + "\n" + cells.substr(0, cells.size() / 2) + "\n"),
       "The table, line 3, column 50001: the row has 50000 columns, not 100000"},
      {BatchDocument(rows), "The table has 20001 rows, more than the 10000 labels a job prints."},
      // Within the rows, not with the copies asked.
      {BatchDocument(rows.substr(0, rows.find("\n5000\n") + 1)),
       "5000 labels of 3 copies, more than the 10000 labels a job prints."},
      {"labelprint-design 2\nline {1}\ntable csv\nrows " + std::string(printerapp::kMaxDesignBytes, 'x') + "\n",
       "The label design is too large."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Clock::time_point start = Clock::now();
    const int job = server_.PrintBytes("tape", printerapp::kDesignFormat, c.document, {{"copies", "3"}});
    ASSERT_GT(job, 0) << server_.error();
    const PrinterAppServer::JobEnd end = server_.WaitForJob("tape", job);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), kRefuseSeconds);
    EXPECT_EQ(end.state, IPP_JSTATE_ABORTED);
    EXPECT_TRUE(end.message.starts_with(c.message)) << end.message;
  }
  EXPECT_EQ(testutil::ReadFile(server_.DevicePath("tape")), "");
  const long peak_kib = server_.PeakMemoryKib();
  RecordProperty("server_peak_kib", std::to_string(peak_kib));
  EXPECT_GT(peak_kib, 0);
  EXPECT_LT(peak_kib, kPeakBoundKib);
  // The next job prints: two rows of two copies, four sheets.
  const int job =
      server_.PrintBytes("tape", printerapp::kDesignFormat, BatchDocument("n\nA1\nB2\n"), {{"copies", "2"}});
  ASSERT_GT(job, 0) << server_.error();
  EXPECT_EQ(server_.WaitForJob("tape", job).state, IPP_JSTATE_COMPLETED);
  const labelimaging::DecodedStream decoded = testutil::Decode(testutil::ReadFile(server_.DevicePath("tape")));
  ASSERT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
  EXPECT_EQ(decoded.sheets.size(), 4u);
}

}  // namespace

// Fuzzes the rc file reader with any bytes, and the writer with what the
// reader made of them: a settings record that was read, written and read
// again must write the same file a second time, and the written file must
// hold exactly fourteen lines.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/option_table.h"
#include "common/rc_file.h"
#include "fuzz/fuzz_input.h"

namespace {

[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("rc_file_fuzz", what); }

std::string Slurp(const std::string& path) {
  std::string text;
  if (std::FILE* fp = std::fopen(path.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
    std::fclose(fp);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzkit::MemFile input("rc");
  static const std::string saved = fuzzkit::ScratchDir() + "/rc";
  input.Set(std::string_view(reinterpret_cast<const char*>(data), size));

  tzstore::RcInfo first;
  tzstore::InitRcInfo(&first);
  // As the settings tool does: a file without a header keeps this name.
  std::snprintf(first.printer_name, sizeof first.printer_name, "lw4100dx");
  if (tzstore::LoadRcFile(input.path().c_str(), &first) != tzstore::StoreError::kNone) return 0;
  if (tzstore::SaveRcFile(saved.c_str(), &first, nullptr) != tzstore::StoreError::kNone) {
    Fail("cannot save a record that was read");
  }
  const std::string text1 = Slurp(saved);

  size_t lines = 0;
  for (char c : text1) lines += c == '\n';
  if (lines != 14 || text1.empty() || text1.back() != '\n') Fail("saved file is not fourteen lines");

  tzstore::RcInfo second;
  tzstore::InitRcInfo(&second);
  std::snprintf(second.printer_name, sizeof second.printer_name, "other");
  if (tzstore::LoadRcFile(saved.c_str(), &second) != tzstore::StoreError::kNone) Fail("cannot read back a saved file");
  if (tzstore::SaveRcFile(saved.c_str(), &second, nullptr) != tzstore::StoreError::kNone) Fail("cannot save again");
  if (Slurp(saved) != text1) Fail("read, write, read, write changes the file");
  return 0;
}

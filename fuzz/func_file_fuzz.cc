// Fuzzes the function file reader and what the settings tool does with its
// result: the usage listing and the checking of option pairs against the
// enabled items, ranges and custom tapes. The input starts with the option
// words (a count, then NUL-ended words); the rest is the function file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/func_file.h"
#include "common/option_table.h"
#include "fuzz/fuzz_input.h"
#include "settings/settings_tool.h"

namespace {

[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("func_file_fuzz", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzkit::MemFile input("func");
  fuzzkit::ByteReader in(data, size);
  const int words = in.Byte() % 8;
  std::vector<std::string> args = {"labelsettings_lw4100dx", "-P", "fuzz"};
  for (int i = 0; i < words; ++i) args.emplace_back(in.Text(64));
  input.Set(in.Rest());

  settingstool::ToolState state;
  tzstore::RcInfo* rc = &state.rc_info;
  tzstore::InitRcInfo(rc);
  if (tzstore::LoadFuncFile(input.path().c_str(), rc, &state.tapes) != tzstore::StoreError::kNone) {
    Fail("memory file not read");
  }

  const auto& tapes = state.tapes.tapes;
  for (size_t i = 0; i < tapes.size(); ++i) {
    if (std::memchr(tapes[i].name, 0, sizeof tapes[i].name) == nullptr) Fail("tape name not ended");
    if (std::strlen(tapes[i].id) != 25) Fail("tape id not 25 characters");
    if (std::strncmp(tapes[i].id, "TzL", 3) != 0) Fail("tape id without its marker");
    for (size_t j = 0; j < i; ++j) {
      if (std::strcmp(tapes[i].name, tapes[j].name) == 0) Fail("tape name listed twice");
      if (std::strcmp(tapes[i].id, tapes[j].id) == 0) Fail("tape id listed twice");
    }
  }

  const std::string usage = settingstool::FormatUsage(args[0], "fuzz", true, rc, &state.tapes);
  if (usage.empty()) Fail("empty usage");

  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  using tzstore::StoreError;
  const StoreError result = settingstool::ApplyCommandParameters(static_cast<int>(args.size()), argv.data(), &state);
  if (result != StoreError::kNone && result != StoreError::kInvalidOption && result != StoreError::kProhibitedItem &&
      result != StoreError::kOutOfRange) {
    Fail("unknown refusal code");
  }
  if (state.custom_tape_index >= static_cast<int>(tapes.size())) Fail("custom tape index out of the list");
  return 0;
}

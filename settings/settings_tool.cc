// The settings command-line tool: argument rules, the usage listing, the rc
// name file and setting the options given on the command line.
#include "settings/settings_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "common/file_util.h"
#include "imaging/model_table.h"

namespace settingstool {
namespace {

using tzstore::ExitStatus;
using tzstore::ReportError;
using tzstore::StoreError;

constexpr int16_t kFallbackMediaIndex = 10;  // "tzHS18mm"

void Appendf(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Appendf(std::string* text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    size_t old = text->size();
    text->resize(old + static_cast<size_t>(n) + 1);
    std::vsnprintf(text->data() + old, static_cast<size_t>(n) + 1, format, again);
    text->resize(old + static_cast<size_t>(n));
  }
  va_end(again);
}

// The listing and the rejection are the program's whole answer; when standard
// output cannot take them there is nobody left to tell, and the exit status
// stays the documented one.
void Print(std::FILE* out, const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
    std::clearerr(out);
  }
}

bool IsSelection(tzstore::ParamType type) {
  return type == tzstore::ParamType::kList || type == tzstore::ParamType::kList2;
}

StoreError ErrorForResult(tzstore::SetResult result) {
  switch (result) {
    case tzstore::SetResult::kNotEnabled:
      return StoreError::kProhibitedItem;
    case tzstore::SetResult::kOutOfRange:
      return StoreError::kOutOfRange;
    default:
      return StoreError::kInvalidOption;
  }
}

int FindCustomTape(const tzstore::CustomTapeList& tapes, const char* text, bool by_id) {
  for (size_t k = 0; k < tapes.tapes.size(); ++k) {
    const tzstore::CustomTape& tape = tapes.tapes[k];
    if (std::strcmp(by_id ? tape.id : tape.name, text) == 0) return static_cast<int>(k);
  }
  return -1;
}

// An rc file may name media that is neither built in nor a known custom tape
// (a format deleted since); such a file is rewritten with "tzHS18mm".
void ResolveMedia(ToolState* state) {
  state->custom_tape_index = -1;
  tzstore::Param& media = state->rc_info.param_list[tzstore::kParamMedia];
  if (media.index != -1) return;
  state->custom_tape_index = FindCustomTape(state->tapes, state->rc_info.custom_media, true);
  if (state->custom_tape_index < 0) media.index = kFallbackMediaIndex;
}

// Records which rc file was changed. The file lives in a directory everyone
// may write to, so nothing standing at its name is followed: it is removed and
// the file created anew, exclusively. A printer name with a "/" would lead the
// name out of that directory and is refused like an uncreatable file.
StoreError WriteRcNameFile(const ToolPaths& paths, const char* printer, const char* rc_path) {
  const std::string path = paths.rc_name_file(printer);
  if (std::strchr(printer, '/') != nullptr) return ReportError(tzstore::StoreError::kCannotOpenFile, path.c_str());
  fileutil::UniqueFd fd(fileutil::CreateFreshFile(path.c_str(), O_WRONLY, 0600));
  if (!fd.valid()) return ReportError(tzstore::StoreError::kCannotOpenFile, path.c_str());
  bool ok = fileutil::WriteAll(fd.get(), std::string_view(rc_path)) && ::fchmod(fd.get(), 0777) == 0;
  ok = fd.Close() && ok;
  if (!ok) {
    ::unlink(path.c_str());  // a partial record would name a wrong file
    return ReportError(tzstore::StoreError::kCannotOpenFile, path.c_str());
  }
  return StoreError::kNone;
}

}  // namespace

const char* FindModelCode(std::string_view invocation) {
  // The table's codes are string literals, so their text ends with a NUL.
  for (const labelimaging::ModelName& model : labelimaging::AllModelNames()) {
    if (invocation.find(model.code) != std::string_view::npos) return model.code.data();
  }
  return nullptr;
}

int RejectInvocationName(const char* invocation, std::FILE* out) {
  std::string text;
  Appendf(&text, "%s is invalid.\n\n", invocation);
  Print(out, text);
  return 0;
}

std::string FormatUsage(std::string_view invocation, const char* printer, bool full, const tzstore::RcInfo* rc_info,
                        const tzstore::CustomTapeList* tapes) {
  const std::string program(invocation);
  std::string text;
  if (printer != nullptr) {
    Appendf(&text, "Usage on %s:\n", printer);
  } else {
    text += "Usage:\n";
    printer = "[printer name]";
  }
  Appendf(&text, "%s -P %s <[option command] [setting]>...\n\n", program.c_str(), printer);
  if (!full) return text;

  for (int i = 0; i < rc_info->param_count && i < tzstore::kParamCount; ++i) {
    const tzstore::Param& p = rc_info->param_list[i];
    if (p.option == nullptr) continue;
    Appendf(&text, " %-6s : %s\n", p.option, p.name);
    tzstore::ParamType type = tzstore::GetParamType(i, rc_info);
    if (type == tzstore::ParamType::kNumeric) {
      text += "   numerical value\n";
    } else if (IsSelection(type)) {
      for (int k = 0; k < p.item_count; ++k) Appendf(&text, "   %-9s : %s\n", p.items[k], p.labels[k]);
    }
  }
  // Media is the last parameter, so the custom tapes follow its items.
  for (const tzstore::CustomTape& tape : tapes->tapes) Appendf(&text, "   %-9s : %s\n", tape.name, tape.name);
  Appendf(&text, " %-6s \n", "-rcfile");
  Appendf(&text, "   %-9s\n", "The rc file full path");
  return text;
}

StoreError ApplyCommandParameters(int argc, const char* const* argv, ToolState* state) {
  tzstore::RcInfo* rc = &state->rc_info;
  for (int i = 3; i + 1 < argc; i += 2) {
    const char* option = argv[i];
    const char* value = argv[i + 1];
    if (std::strcmp(option, "-rcfile") == 0) continue;

    tzstore::SetResult result = tzstore::SetResult::kNoSuchItem;
    int index = tzstore::FindParamByOption(option, rc);
    tzstore::ParamType type = tzstore::GetParamType(index, rc);
    if (IsSelection(type)) {
      result = tzstore::SelectParamItem(index, value, rc, true);
      if (index == tzstore::kParamMedia) {
        if (result == tzstore::SetResult::kNoSuchItem) {
          // Not a built-in item: a custom tape of that name is chosen instead,
          // and Media's own selection stays for the file's sake.
          int tape = FindCustomTape(state->tapes, value, false);
          if (tape >= 0) {
            state->custom_tape_index = tape;
            result = tzstore::SetResult::kSet;
          }
        } else {
          state->custom_tape_index = -1;
        }
      }
    } else if (type == tzstore::ParamType::kNumeric) {
      result = tzstore::SetNumericalParam(index, value, rc, true);
    }
    tzstore::DebugTrace("ApplyCommandParameters: option(%s) value(%s) index(%d) nRet(%d)\n", option, value, index,
                        static_cast<int>(result));
    if (result != tzstore::SetResult::kSet) {
      const std::string detail = std::string(option) + " " + value;
      return ReportError(ErrorForResult(result), detail.c_str());
    }
  }
  return StoreError::kNone;
}

int RunSettingsTool(const char* model, int argc, const char* const* argv, const ToolPaths& paths, std::FILE* out) {
  const char* invocation = argv[0];
  if (argc <= 1) {
    Print(out, FormatUsage(invocation, nullptr, false, nullptr, nullptr));
    return 0;
  }
  if (argc == 2) return ExitStatus(ReportError(StoreError::kInvalidOption));
  if (std::strcmp(argv[1], "-P") != 0) {
    const std::string detail = std::string(argv[1]) + " " + argv[2];
    return ExitStatus(ReportError(StoreError::kInvalidOption, detail.c_str()));
  }

  ToolState state;
  tzstore::RcInfo* rc = &state.rc_info;
  tzstore::InitRcInfo(rc);
  std::snprintf(rc->printer_name, sizeof rc->printer_name, "%s", model);

  if (StoreError err = tzstore::LoadFuncFile(paths.func_file.c_str(), rc, &state.tapes); err != StoreError::kNone) {
    return ExitStatus(err);
  }

  // The last "-rcfile" pair wins. A path that would not fit a path buffer is
  // refused before anything is read or written.
  const char* rc_path = paths.default_rc.c_str();
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "-rcfile") != 0) continue;
    if (std::strlen(argv[i + 1]) >= kPathSize) return ExitStatus(ReportError(StoreError::kInvalidOption, "-rcfile"));
    rc_path = argv[i + 1];
  }

  if (StoreError err = tzstore::LoadRcFile(rc_path, rc); err != StoreError::kNone) return ExitStatus(err);
  ResolveMedia(&state);

  if (argc == 3) {
    Print(out, FormatUsage(invocation, argv[2], true, rc, &state.tapes));
    return 0;
  }
  if (argc % 2 == 0) return ExitStatus(ReportError(StoreError::kInvalidOption));

  if (StoreError err = WriteRcNameFile(paths, rc->printer_name, rc_path); err != StoreError::kNone) {
    return ExitStatus(err);
  }
  if (StoreError err = ApplyCommandParameters(argc, argv, &state); err != StoreError::kNone) return ExitStatus(err);

  const char* media_override = nullptr;
  if (state.custom_tape_index >= 0) media_override = state.tapes.tapes[state.custom_tape_index].id;
  return ExitStatus(tzstore::SaveRcFile(rc_path, rc, media_override));
}

}  // namespace settingstool

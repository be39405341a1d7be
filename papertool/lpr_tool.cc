// tzpapertoollpr: the model file edits, the CUPS tool run and argument reading.
#include "papertool/lpr_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "papertool/format_file.h"
#include "papertool/run_program.h"

namespace papertool::lprng {
namespace {

constexpr size_t kPrinterNameMax = 1024;
constexpr size_t kValueMax = 32;
constexpr int kFailureStatus = 255;

constexpr LprModel kModels[] = {
    {"kd220", "kd220", MODEL_CLASS_KD220},      {"kd250", "kd250", MODEL_CLASS_KD250},
    {"kd350ex", "kd350ex", MODEL_CLASS_KD350EX}, {"lw4100", "lw4100dx", MODEL_CLASS_TAPE},
    {"lwv350", "lwv350", MODEL_CLASS_TAPE},      {"lwv300", "lwv300", MODEL_CLASS_TAPE},
    {"lwv150a", "lwv150a", MODEL_CLASS_TAPE},    {"lwv110ax", "lwv110ax", MODEL_CLASS_TAPE},
    {"lwv100", "lwv100", MODEL_CLASS_TAPE},      {"lwe500", "lwe500", MODEL_CLASS_TAPE},
    {"lw12s", "lw12s", MODEL_CLASS_TAPE},
};

struct DisplayNameRow {
  const char* pszSearched;
  const char* pszDisplay;
};
constexpr DisplayNameRow kDisplayNames[] = {
    {"lw410", "LW-4100DX"}, {"lwv350", "LW-V350"},   {"lwv300", "LW-V300"}, {"lwv150a", "LWV150A"},
    {"lwv110ax", "LWV110ax"}, {"lwv100", "LWV100"}, {"lwe500", "LW-E500"}, {"lw12s", "LW-12S"},
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool IsHeatShrinkName(std::string_view name) { return Contains(name, "HS") || Contains(name, "hs"); }

bool RunCupsTool(const LprModelFiles& files, std::vector<std::string> args) {
  RunRequest request;
  request.program = files.cupsToolPath;
  request.args.push_back(files.cupsToolPath);
  for (std::string& arg : args) request.args.push_back(std::move(arg));
  return RunAndWait(request);
}

// Rewrites the file leaving out every line that holds the identifier.
bool DropLines(const std::string& path, const std::string& id) {
  return RewriteFile(path, [&id](std::string_view line, bool bAtEnd, std::string* pOut) {
    if (!bAtEnd && !Contains(line, id)) pOut->append(line);
  });
}

// Rewrites the file appending one line after its last line.
bool AppendLine(const std::string& path, const std::string& entry) {
  return RewriteFile(path, [&entry](std::string_view line, bool bAtEnd, std::string* pOut) {
    if (bAtEnd) {
      AppendOnOwnLine(line, entry, pOut);
    } else {
      pOut->append(line);
    }
  });
}

}  // namespace

int DeleteLabelFormat(const LprLabelRequest& request, const LprModelFiles& files, int* pErrno) {
  if (!RunCupsTool(files, {"-P", request.printer, "-d", request.name, "-show", "1"})) return LPR_CUPS_TOOL_FAILED;

  std::string id;
  if (FindLabelFormat(files.funcPath, request.name, false, &id) != FIND_FOUND) return LPR_NOT_FOUND;
  auto cannot = [pErrno]() {
    *pErrno = errno;
    return LPR_CANNOT_OPEN;
  };
  if (!DropLines(files.funcPath, id)) return cannot();
  // The paper information file names the identifier used from here on.
  if (FindLabelFormat(files.paperInfPath, request.name, false, &id) != FIND_FOUND) return LPR_NOT_FOUND;
  if (!DropLines(files.paperInfPath, id)) return cannot();
  const std::string defaultLine = RcDefaultLine(request.nModelClass);
  bool bRc = RewriteFile(files.rcPath, [&id, &defaultLine](std::string_view line, bool bAtEnd, std::string* pOut) {
    if (bAtEnd) return;
    pOut->append(Contains(line, id) ? std::string_view(defaultLine) : line);
  });
  if (!bRc) return cannot();
  if (!DropLines(files.imagingAreaPath, id)) return cannot();
  return LPR_OK;
}

int AddLabelFormat(const LprLabelRequest& request, const LprModelFiles& files, const ClockReading& clock,
                   int* pErrno) {
  const std::string id =
      FormLabelFormatId(request.tapeName, request.name.size(), request.nWidth, request.nLength, clock);
  if (!RunCupsTool(files, {"-P", request.printer, "-n", request.name, "-w", std::to_string(request.nWidth), "-h",
                           std::to_string(request.nLength), "-specid", id, "-show", "1"})) {
    return LPR_CUPS_TOOL_FAILED;
  }
  auto cannot = [pErrno]() {
    *pErrno = errno;
    return LPR_CANNOT_OPEN;
  };

  const std::string funcEntry = FuncFileEntry(id, request.name);
  bool bFunc = RewriteFile(files.funcPath, [&funcEntry](std::string_view line, bool bAtEnd, std::string* pOut) {
    if (bAtEnd) return;
    pOut->append(line);
    if (Contains(line, "[CustomTape]")) AppendOnOwnLine(line, funcEntry, pOut);
  });
  if (!bFunc) return cannot();

  const bool bTape = request.nModelClass == MODEL_CLASS_TAPE;
  const std::string paperEntry =
      bTape ? PaperInfEntry(id, request.name, request.nPrintableDots, LengthDots180(request.nLength))
            : PaperInfEntry(id, request.name, KdWidthDots300(request.nWidth), KdLengthDots300(request.nLength));
  if (!AppendLine(files.paperInfPath, paperEntry)) return cannot();

  const std::string areaEntry =
      ImagingAreaEntry(id, PrintableWidthPoints(request.nPrintableDots), LengthPoints(request.nLength));
  if (!AppendLine(files.imagingAreaPath, areaEntry)) return cannot();
  return LPR_OK;
}

const LprModel* FindLprModel(std::string_view self) {
  for (const LprModel& model : kModels) {
    if (Contains(self, model.pszSearched)) return &model;
  }
  return nullptr;
}

const char* DisplayName(std::string_view modelCode) {
  for (const DisplayNameRow& row : kDisplayNames) {
    if (Contains(modelCode, row.pszSearched)) return row.pszDisplay;
  }
  return "";
}

void ShowLprUsage(std::string_view modelCode) {
  const std::string code(modelCode);
  const char* display = DisplayName(modelCode);
  std::printf(
      "===========================\n"
      " LPRng Paper Size Tool (%s)\n"
      " Usage: tzpapertoollpr_xxxx -P Printer Name [-n add a Lable Format Name (<=%d bytes) -w Media "
      "Width(unit:mm) -h Media Height(unit:mm)]/[-d delete Lable Format Name]\n"
      " **Label width is  3.5mm,6mm,9mm,12mm,18mm,24mm,36mm and Height is between 4mm and 1000mm(HS tape max is "
      "500mm)\n"
      " For example:\n"
      " 1. Add a new Label Format with \"New Label Format\" name and 12mm width and 50mm length:\n"
      "\t\"tzpapertoollpr_%s -P %s -n New\\ Label Namw (\"HS\" contain name means heat srink tube "
      "ex.HS12mmx50mm)\\ Format -w 12 -h 50\" [enter]\n\n"
      " 2. Remove the Label Format with \"New Label Format\" name:\n"
      "\t\"tzpapertoollpr_%s -P %s -d New\\ Label\\ Format\" [enter]\n\n"
      "===========================\n",
      "v 0.2", kLabelNameMax, code.c_str(), display, code.c_str(), display);
}

int RunLprTool(int argc, const char* const* argv,
               const std::function<LprModelFiles(std::string_view model)>& filesFor) {
  const char* self = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const LprModel* model = FindLprModel(self);
  if (model == nullptr) {
    std::printf("%s is invalid.\n\n", self);
    return 0;
  }
  LprLabelRequest request;
  request.nModelClass = model->nModelClass;
  request.modelCode = model->pszCode;
  const bool bTape = request.nModelClass == MODEL_CLASS_TAPE;
  auto usage = [&request]() {
    ShowLprUsage(request.modelCode);
    return 0;
  };
  if (argc - 1 == 0 || (argc - 1) % 2 != 0) return usage();

  bool bPrinter = false, bAdd = false, bDelete = false, bWidth = false, bLength = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const std::string_view value = argv[i + 1];
    const size_t valueMax = StartsWith(option, "-P") ? kPrinterNameMax : kValueMax;
    if (value.empty() || value.size() > valueMax) return usage();
    if (StartsWith(option, "-P")) {
      // The name reaches the CUPS tool and, through it, CUPS.
      if (HasControlCharacter(value)) return usage();
      request.printer.assign(value);
      bPrinter = true;
    } else if (StartsWith(option, "-n") || StartsWith(option, "-d")) {
      if (!IsSafeLabelName(value)) return usage();
      request.name.assign(value);
      (option[1] == 'n' ? bAdd : bDelete) = true;
    } else if (StartsWith(option, "-w")) {
      request.nWidth = ParseLeadingDecimal(value);
      if (request.nWidth <= 0) return usage();
      if (bTape) {
        const TapeWidthRow* row = PickTapeWidthRow(request.nWidth, IsHeatShrinkName(request.name));
        if (row == nullptr) return usage();
        request.tapeName = row->pszTapeName;
        request.nPrintableDots = row->nPrintableDots;
        if (row->nPrintableMm < request.nWidth) request.nWidth = row->nPrintableMm;
      } else if (request.nWidth >= 256) {
        // Three hex digits of width would shift the identifier's later fields.
        return usage();
      }
      bWidth = true;
    } else if (StartsWith(option, "-h")) {
      request.nLength = ParseLeadingDecimal(value);
      if (request.nLength <= 0) return usage();
      if (bTape) {
        if (request.nLength < 4) request.nLength = 4;
        const int64_t nMax = IsHeatShrinkName(request.name) ? 500 : 1000;
        if (request.nLength > nMax) request.nLength = nMax;
      }
      bLength = true;
    } else {
      return usage();
    }
  }
  if (!bPrinter) return usage();
  if (bAdd && (bDelete || !bWidth || !bLength)) return usage();
  if (!bAdd && !bDelete) return usage();

  const LprModelFiles files = filesFor(request.modelCode);
  int nErrno = 0;
  int rc = DeleteLabelFormat(request, files, &nErrno);
  if (rc == LPR_CANNOT_OPEN) {
    std::printf("%s\n", std::strerror(nErrno));
    return kFailureStatus;
  }
  if (rc == LPR_CUPS_TOOL_FAILED) return kFailureStatus;
  if (!bAdd) {
    if (rc == LPR_NOT_FOUND) std::printf("Not found '%s'\n", request.name.c_str());
    return 0;
  }
  ClockReading clock;
  if (!ReadClock(&clock)) clock = ClockReading{};
  rc = AddLabelFormat(request, files, clock, &nErrno);
  return rc == LPR_OK ? 0 : kFailureStatus;
}

}  // namespace papertool::lprng

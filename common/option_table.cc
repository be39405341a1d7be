// The built-in table of the thirteen print settings and its accessors.
#include "common/option_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Checked in every build type: a failed precondition stops the program with
// the condition's text instead of reading outside the table.
#define TZ_ASSERT(cond)                                                                    \
  do {                                                                                     \
    if (!(cond)) {                                                                         \
      std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", __FILE__, __LINE__, __func__, #cond); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

namespace tzstore {
namespace {

// Keeps the settings as constant arrays and copies them into a caller's RcInfo, which the
// accessors then read. A parameter is known everywhere by its position, so kTable, kTypes and
// ParamIndex must keep the same order. The copied Params point into these static arrays, so a
// record owns none of its strings or lists and must not free them. InitRcInfo has to run before
// the record is passed to an accessor.
constexpr const char* kOffOn[] = {"OFF", "ON"};
constexpr uint16_t kPositions[] = {0, 1, 2};
constexpr const char* kHalftones[] = {"ErrorDiffusion", "Binary", "Dither"};
constexpr const char* kResolutions[] = {"180", "360", "720"};

// Items, labels and inner values are parallel arrays joined by position: position 11 is
// "tzHS24mm", "HS 24 mm" and inner value 12. A new item needs an entry at the same place in all
// three and a higher count in the Media row.
constexpr const char* kMediaItems[] = {
    "tzS3.5mm", "tzS6mm",   "tzS9mm",   "tzS12mm",  "tzS18mm",     "tzS24mm",   "tzS36mm",   "tzHS6mm",
    "tzHS9mm",  "tzHS12mm", "tzHS18mm", "tzHS24mm", "tzFL21x45mm", "tzSAV1789", "tzSAV1957", "tzSAV2067",
};
constexpr const char* kMediaLabels[] = {
    "3.5 mm",  "6 mm",     "9 mm",     "12 mm",    "18 mm",       "24 mm",  "36 mm",  "HS 6 mm",
    "HS 9 mm", "HS 12 mm", "HS 18 mm", "HS 24 mm", "FL 21x45 mm", "AV1789", "AV1957", "AV2067",
};
// The inner values skip 11 and 13 to 23; "tzSAV2067" continues the run of
// the AV items with 27.
constexpr uint16_t kMediaInner[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 24, 25, 26, 27};

struct Row {
  const char* name;
  const char* option;
  int16_t item_count;
  const char* const* labels;
  const char* const* items;
  const uint16_t* inner;
  int16_t default_value;
  int16_t default_index;
};

// The last two columns are the default value and the default index. Numerical rows use the value,
// so Copies starts at 1; list rows use the index, so NoCut starts at "ON" and Media at position 2,
// "tzS9mm".
constexpr Row kTable[kParamCount] = {
    {"Collate", "-collate", 2, kOffOn, kOffOn, kPositions, 0, 0},
    {"Copies", "-copy", 0, nullptr, nullptr, nullptr, 1, 0},
    {"Chain", "-chain", 2, kOffOn, kOffOn, kPositions, 0, 0},
    {"Brightness", "-brit", 0, nullptr, nullptr, nullptr, 0, 0},
    {"Contrast", "-cont", 0, nullptr, nullptr, nullptr, 0, 0},
    {"Halftone", "-half", 3, kHalftones, kHalftones, kPositions, 0, 0},
    {"NoCut", "-nocut", 2, kOffOn, kOffOn, kPositions, 0, 1},
    {"TrimTape", "-trimtape", 2, kOffOn, kOffOn, kPositions, 0, 0},
    {"AutoTypeCut", "-cut", 2, kOffOn, kOffOn, kPositions, 0, 0},
    {"Mirror", "-mirro", 2, kOffOn, kOffOn, kPositions, 0, 0},
    {"Resolution", "-reso", 3, kResolutions, kResolutions, kPositions, 0, 0},
    {"Margin", "-margin", 0, nullptr, nullptr, nullptr, 0, 0},
    {"Media", "-media", 16, kMediaLabels, kMediaItems, kMediaInner, 0, 2},
};

constexpr ParamType kTypes[kParamCount] = {
    ParamType::kList, ParamType::kNumeric, ParamType::kList, ParamType::kNumeric, ParamType::kNumeric,
    ParamType::kList, ParamType::kList,    ParamType::kList, ParamType::kList,    ParamType::kList,
    ParamType::kList, ParamType::kNumeric, ParamType::kList,
};

}  // namespace

void InitRcInfo(RcInfo* rc_info) {
  // The loop below does not set the printer name, the custom media, the enabled flags, min or max;
  // they are empty, false or 0 only because of this.
  std::memset(rc_info, 0, sizeof *rc_info);
  rc_info->param_count = kParamCount;
  for (int i = 0; i < kParamCount; ++i) {
    const Row& row = kTable[i];
    Param& p = rc_info->param_list[i];
    p.name = row.name;
    p.option = row.option;
    p.item_count = row.item_count;
    p.labels = row.labels;
    p.items = row.items;
    p.inner_values = row.inner;
    p.value = row.default_value;
    p.index = row.default_index;
  }
}

const char* BuiltInParamName(int index) { return kTable[index].name; }

ParamType GetParamType(int index, const RcInfo* rc_info) {
  TZ_ASSERT(rc_info != nullptr);
  // Both limits matter: param_count hides parameters the record does not hold, and kParamCount
  // keeps the read inside kTypes if the record claims more.
  if (index < 0 || index >= rc_info->param_count || index >= kParamCount) return ParamType::kNone;
  return kTypes[index];
}

uint16_t GetPjpInnerValue(int index, const RcInfo* rc_info) {
  TZ_ASSERT(index >= 0 && index < kParamCount);
  const Param* param = &rc_info->param_list[index];
  TZ_ASSERT(param->index >= 0);
  // This also stops numerical parameters: their item_count is 0, so even index 0 fails here before
  // the null inner_values is read.
  TZ_ASSERT(param->index < param->item_count);
  return param->inner_values[param->index];
}

int FindParamByOption(const char* option, const RcInfo* rc_info) {
  for (int i = 0; i < rc_info->param_count && i < kParamCount; ++i) {
    const char* switch_text = rc_info->param_list[i].option;
    // Parameters without a switch are skipped, since strcmp must not be given a null pointer.
    if (switch_text != nullptr && std::strcmp(switch_text, option) == 0) return i;
  }
  return -1;
}

}  // namespace tzstore

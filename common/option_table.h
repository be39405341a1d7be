// The built-in table of the thirteen print settings, the settings record
// RcInfo that holds it, and its accessors.
#pragma once

#include <cstdint>

namespace tzstore {

// The parameters' places in the table; they index RcInfo::param_list.
enum ParamIndex : int {
  kParamCollate = 0,
  kParamCopies = 1,
  kParamChain = 2,
  kParamBrightness = 3,
  kParamContrast = 4,
  kParamHalftone = 5,
  kParamNoCut = 6,
  kParamTrimTape = 7,
  kParamAutoTypeCut = 8,
  kParamMirror = 9,
  kParamResolution = 10,
  kParamMargin = 11,
  kParamMedia = 12,
};

enum class ParamType : int {
  kList = 0,
  kNumeric = 1,
  kList2 = 2,
  kNone = 3,
};

inline constexpr int kParamCount = 13;
inline constexpr int kMaxItems = 30;

struct Param {
  const char* name;
  const char* option;  // the settings tool's switch; nullptr: not listed or settable
  int16_t item_count;  // 0 for a numerical parameter
  const char* const* labels;
  const char* const* items;
  const uint16_t* inner_values;
  bool enabled[kMaxItems];  // the item may be chosen with the settings tool
  int16_t max;
  int16_t min;
  int16_t value;
  int16_t index;  // selected item, -1 for none
};

struct RcInfo {
  char printer_name[32];
  int param_count;
  Param param_list[kParamCount];
  char custom_media[512];  // Media value naming no built-in item
};

// Fills the record with the built-in table and its defaults.
void InitRcInfo(RcInfo* rc_info);

// Name of built-in parameter index (0 to 12), the key in the files.
const char* BuiltInParamName(int index);

ParamType GetParamType(int index, const RcInfo* rc_info);

// Inner value of the selected item. The parameter must have an item selected.
uint16_t GetPjpInnerValue(int index, const RcInfo* rc_info);

// Index of the parameter whose switch is exactly `option`, or -1.
int FindParamByOption(const char* option, const RcInfo* rc_info);

}  // namespace tzstore

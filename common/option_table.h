// The built-in table of the thirteen print settings, the settings record
// RcInfo that holds it, and its accessors.
#pragma once

#include <cstdint>

namespace tzstore {

enum ParamIndex : int {
  PARAM_COLLATE = 0,
  PARAM_COPIES = 1,
  PARAM_CHAIN = 2,
  PARAM_BRIGHTNESS = 3,
  PARAM_CONTRAST = 4,
  PARAM_HALFTONE = 5,
  PARAM_NOCUT = 6,
  PARAM_TRIMTAPE = 7,
  PARAM_AUTOTYPECUT = 8,
  PARAM_MIRROR = 9,
  PARAM_RESOLUTION = 10,
  PARAM_MARGIN = 11,
  PARAM_MEDIA = 12,
};

enum ParamType : int {
  PARAM_TYPE_LIST = 0,
  PARAM_TYPE_NUMERIC = 1,
  PARAM_TYPE_LIST2 = 2,
  PARAM_TYPE_NONE = 3,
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

int GetParamType(int index, const RcInfo* rc_info);

// Inner value of the selected item. The parameter must have an item selected.
uint16_t GetPjpInnerValue(int index, const RcInfo* rc_info);

// Index of the parameter whose switch is exactly `option`, or -1.
int FindParamByOption(const char* option, const RcInfo* rc_info);

}  // namespace tzstore

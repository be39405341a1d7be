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
  const char* pszName;
  const char* pszOption;  // the settings tool's switch; nullptr: not listed or settable
  int16_t nItemCount;     // 0 for a numerical parameter
  const char* const* ppszLabel;
  const char* const* ppszItem;
  const uint16_t* pnInnerValue;
  int16_t nEnable[kMaxItems];  // 1: item may be chosen with the settings tool
  int16_t nMax;
  int16_t nMin;
  int16_t nValue;
  int16_t nIndex;  // selected item, -1 for none
};

struct RcInfo {
  char szPrinterName[32];
  int nParamCount;
  Param pParamList[kParamCount];
  char szCustomMedia[512];  // Media value naming no built-in item
};

// Fills the record with the built-in table and its defaults.
void InitRcInfo(RcInfo* pRcInfo);

// Name of built-in parameter nIndex (0 to 12), the key in the files.
const char* BuiltInParamName(int nIndex);

int GetParamType(int nIndex, const RcInfo* pRcInfo);

// Inner value of the selected item. The parameter must have an item selected.
uint16_t GetPjpInnerValue(int nIndex, const RcInfo* pRcInfo);

// Index of the parameter whose switch is exactly `pszOption`, or -1.
int FindParamByOption(const char* pszOption, const RcInfo* pRcInfo);

}  // namespace tzstore

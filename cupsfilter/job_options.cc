// Settings of one job from the rc file, the PPD defaults and the job options.
#include "cupsfilter/job_options.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>

#include "common/rc_file.h"

namespace cupsfilter {
namespace {

using tzstore::RcInfo;

enum SettingKind { SETTING_LIST, SETTING_NUMBER };

struct Setting {
  int nParam;
  const char* keyword;  // PPD option and job option name
  SettingKind kind;
};

// Every setting a CUPS user can change. Collate comes last so that it is
// read together with the IPP collation attributes.
constexpr Setting kSettings[] = {
    {tzstore::PARAM_HALFTONE, "Halftone", SETTING_LIST},
    {tzstore::PARAM_BRIGHTNESS, "Brightness", SETTING_NUMBER},
    {tzstore::PARAM_CONTRAST, "Contrast", SETTING_NUMBER},
    {tzstore::PARAM_AUTOTYPECUT, "AutoTypeCut", SETTING_LIST},
    {tzstore::PARAM_NOCUT, "NoCut", SETTING_LIST},
    {tzstore::PARAM_CHAIN, "Chain", SETTING_LIST},
    {tzstore::PARAM_MIRROR, "Mirror", SETTING_LIST},
    {tzstore::PARAM_RESOLUTION, "Resolution", SETTING_LIST},
    {tzstore::PARAM_MARGIN, "Margin", SETTING_NUMBER},
    {tzstore::PARAM_TRIMTAPE, "TrimTape", SETTING_LIST},
    {tzstore::PARAM_COLLATE, "Collate", SETTING_LIST},
};

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The item a value names: the item itself (any case), "180dpi" for "180",
// and the usual words for "ON" and "OFF".
const char* ItemForValue(const tzstore::Param& param, std::string_view value) {
  if (value.size() > 3 && EqualNoCase(value.substr(value.size() - 3), "dpi")) value.remove_suffix(3);
  static constexpr std::string_view kOn[] = {"true", "yes", "on"};
  static constexpr std::string_view kOff[] = {"false", "no", "off"};
  for (std::string_view word : kOn) {
    if (EqualNoCase(value, word)) value = "ON";
  }
  for (std::string_view word : kOff) {
    if (EqualNoCase(value, word)) value = "OFF";
  }
  for (int k = 0; k < param.nItemCount; ++k) {
    if (EqualNoCase(value, param.ppszItem[k])) return param.ppszItem[k];
  }
  return nullptr;
}

bool IsDecimal(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

void Warn(std::vector<std::string>* pWarnings, std::string_view keyword, std::string_view value,
          std::string_view why) {
  pWarnings->push_back("Ignoring " + std::string(keyword) + "=" + std::string(value) + ": " + std::string(why));
}

void ApplySetting(const Setting& setting, std::string_view value, RcInfo* pRcInfo,
                  std::vector<std::string>* pWarnings) {
  tzstore::Param& param = pRcInfo->pParamList[setting.nParam];
  if (setting.kind == SETTING_NUMBER) {
    if (!IsDecimal(value)) return Warn(pWarnings, setting.keyword, value, "not a whole number");
    const std::string text(value);
    if (tzstore::SetNumericalParam(setting.nParam, text.c_str(), pRcInfo, 1) != 0) {
      Warn(pWarnings, setting.keyword, value, "out of range");
    }
    return;
  }
  const char* item = ItemForValue(param, value);
  if (item == nullptr) return Warn(pWarnings, setting.keyword, value, "no such choice");
  const int16_t previous = param.nIndex;
  if (tzstore::SelectParamItem(setting.nParam, item, pRcInfo, 1) != 0) {
    param.nIndex = previous;
    Warn(pWarnings, setting.keyword, value, "not offered by this printer");
  }
}

bool IsCustomSize(std::string_view value) {
  return value.size() > 7 && EqualNoCase(value.substr(0, 7), "Custom.");
}

// The PPD page size or custom size that a job's media value names: the
// first of its comma-separated parts that is one.
bool SizeOfMedia(const PpdOption& pageSizes, std::string_view media, std::string* pSize) {
  while (!media.empty()) {
    const size_t comma = media.find(',');
    const std::string_view part = media.substr(0, comma);
    if (const std::string* choice = FindPpdChoice(pageSizes, part)) {
      *pSize = *choice;
      return true;
    }
    if (IsCustomSize(part)) {
      *pSize = std::string(part);
      return true;
    }
    if (comma == std::string_view::npos) break;
    media.remove_prefix(comma + 1);
  }
  return false;
}

std::string ChooseMedia(const PpdInfo& ppd, const std::vector<CupsOption>& options, const RcInfo& rcInfo,
                        std::string* pError) {
  const PpdOption* pageSizes = FindPpdOption(ppd, "PageSize");
  if (pageSizes == nullptr) return RcMediaName(rcInfo);
  // A custom size in media is exact; the PageSize CUPS derives from it is
  // rounded to whole points.
  if (const std::string* value = FindOption(options, "media")) {
    std::string size;
    if (SizeOfMedia(*pageSizes, *value, &size) && IsCustomSize(size)) return size;
  }
  for (const char* name : {"PageSize", "PageRegion"}) {
    if (const std::string* value = FindOption(options, name)) {
      if (const std::string* choice = FindPpdChoice(*pageSizes, *value)) return *choice;
      if (IsCustomSize(*value)) return *value;
      *pError = std::string(name) + "=" + *value;
      return {};
    }
  }
  if (const std::string* value = FindOption(options, "media")) {
    std::string size;
    if (SizeOfMedia(*pageSizes, *value, &size)) return size;
    *pError = "media=" + *value;
    return {};
  }
  if (const std::string* choice = FindPpdChoice(*pageSizes, pageSizes->defaultChoice)) return *choice;
  return RcMediaName(rcInfo);
}

bool AsksForHeatShrink(const PpdInfo& ppd, const std::vector<CupsOption>& options) {
  std::string value;
  if (const PpdOption* option = FindPpdOption(ppd, "MediaType")) value = option->defaultChoice;
  for (const char* name : {"MediaType", "media-type"}) {
    if (const std::string* v = FindOption(options, name)) value = *v;
  }
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return value.find("heat") != std::string::npos || value.find("tube") != std::string::npos;
}

}  // namespace

std::string RcMediaName(const RcInfo& rcInfo) {
  const tzstore::Param& media = rcInfo.pParamList[tzstore::PARAM_MEDIA];
  if (media.nIndex >= 0 && media.nIndex < media.nItemCount) return media.ppszItem[media.nIndex];
  return rcInfo.szCustomMedia;
}

void SetRcMedia(RcInfo* pRcInfo, const std::string& media) {
  if (tzstore::SelectParamItem(tzstore::PARAM_MEDIA, media.c_str(), pRcInfo, 0) == 0) return;
  pRcInfo->pParamList[tzstore::PARAM_MEDIA].nIndex = -1;
  const size_t len = std::min(media.size(), sizeof pRcInfo->szCustomMedia - 1);
  std::memcpy(pRcInfo->szCustomMedia, media.data(), len);
  pRcInfo->szCustomMedia[len] = '\0';
}

void ApplyJobOptions(const PpdInfo& ppd, const std::vector<CupsOption>& options, int copies, RcInfo* pRcInfo,
                     JobChoices* pChoices, std::vector<std::string>* pWarnings) {
  for (const Setting& setting : kSettings) {
    const PpdOption* option = FindPpdOption(ppd, setting.keyword);
    if (option != nullptr && !option->defaultChoice.empty()) {
      ApplySetting(setting, option->defaultChoice, pRcInfo, pWarnings);
    }
    if (setting.nParam == tzstore::PARAM_COLLATE) {
      // IPP's name for collation; "collate=true" (IPP) and "Collate=ON"
      // (PPD) are one option, read below.
      if (const std::string* value = FindOption(options, "multiple-document-handling")) {
        if (*value == "separate-documents-collated-copies") ApplySetting(setting, "ON", pRcInfo, pWarnings);
        if (*value == "separate-documents-uncollated-copies") ApplySetting(setting, "OFF", pRcInfo, pWarnings);
      }
    }
    if (const std::string* value = FindOption(options, setting.keyword)) {
      ApplySetting(setting, *value, pRcInfo, pWarnings);
    }
  }

  pChoices->media = ChooseMedia(ppd, options, *pRcInfo, &pChoices->mediaError);
  pChoices->heatShrink = AsksForHeatShrink(ppd, options);
  pChoices->copies = copies;
  const tzstore::Param& collate = pRcInfo->pParamList[tzstore::PARAM_COLLATE];
  pChoices->collate = collate.nIndex > 0;
  const std::string filter_copies = std::to_string(pChoices->collate ? 1 : copies);
  tzstore::SetNumericalParam(tzstore::PARAM_COPIES, filter_copies.c_str(), pRcInfo, 0);
}

}  // namespace cupsfilter

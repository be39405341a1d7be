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

// Builds one job's settings in layers: the rc file's values come first, the PPD defaults go over
// them and the job's own options go on top. ApplyJobOptions walks the settings table and passes
// each value to ApplySetting, which stores it or adds a warning and lets the job go on. Media
// takes a separate path through ChooseMedia, where an unknown size becomes an error instead of a
// warning. The chosen name is returned in JobChoices; writing it into the RcInfo is left to
// SetRcMedia.
enum class SettingKind { kList, kNumber };

// `param` indexes RcInfo's param_list, and `kind` decides whether a value is parsed as a number or
// looked up among the parameter's items.
struct Setting {
  int param;
  const char* keyword;  // PPD option and job option name
  SettingKind kind;
};

// Every setting a CUPS user can change. Collate comes last so that it is
// read together with the IPP collation attributes.
constexpr Setting kSettings[] = {
    {tzstore::kParamHalftone, "Halftone", SettingKind::kList},
    {tzstore::kParamBrightness, "Brightness", SettingKind::kNumber},
    {tzstore::kParamContrast, "Contrast", SettingKind::kNumber},
    {tzstore::kParamAutoTypeCut, "AutoTypeCut", SettingKind::kList},
    {tzstore::kParamNoCut, "NoCut", SettingKind::kList},
    {tzstore::kParamChain, "Chain", SettingKind::kList},
    {tzstore::kParamMirror, "Mirror", SettingKind::kList},
    {tzstore::kParamResolution, "Resolution", SettingKind::kList},
    {tzstore::kParamMargin, "Margin", SettingKind::kNumber},
    {tzstore::kParamTrimTape, "TrimTape", SettingKind::kList},
    {tzstore::kParamCollate, "Collate", SettingKind::kList},
};

// The sizes are compared first because a string_view need not end in a null; strncasecmp then
// stays within both texts.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The item a value names: the item itself (any case), "180dpi" for "180",
// and the usual words for "ON" and "OFF".
const char* ItemForValue(const tzstore::Param& param, std::string_view value) {
  // "180dpi" and "180" both become "180" here, so the items are matched without the suffix. A bare
  // "dpi" is left as it is.
  if (value.size() > 3 && EqualNoCase(value.substr(value.size() - 3), "dpi")) value.remove_suffix(3);
  static constexpr std::string_view kOn[] = {"true", "yes", "on"};
  static constexpr std::string_view kOff[] = {"false", "no", "off"};
  for (std::string_view word : kOn) {
    if (EqualNoCase(value, word)) value = "ON";
  }
  for (std::string_view word : kOff) {
    if (EqualNoCase(value, word)) value = "OFF";
  }
  // Returns the list's own spelling, so "on", "Yes" and "TRUE" all give the same item.
  for (int k = 0; k < param.item_count; ++k) {
    if (EqualNoCase(value, param.items[k])) return param.items[k];
  }
  return nullptr;
}

// from_chars accepts a minus sign but no plus sign or leading blank, and it must use up the whole
// text. So "-5" passes, while "+5", "12x", an empty text and a number too large for int are
// refused.
bool IsDecimal(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

void Warn(std::vector<std::string>* warnings, std::string_view keyword, std::string_view value, std::string_view why) {
  warnings->push_back("Ignoring " + std::string(keyword) + "=" + std::string(value) + ": " + std::string(why));
}

void ApplySetting(const Setting& setting, std::string_view value, RcInfo* rc_info, std::vector<std::string>* warnings) {
  tzstore::Param& param = rc_info->param_list[setting.param];
  if (setting.kind == SettingKind::kNumber) {
    if (!IsDecimal(value)) return Warn(warnings, setting.keyword, value, "not a whole number");
    // SetNumericalParam takes a C string, so the view is copied to get a terminating null.
    const std::string text(value);
    if (tzstore::SetNumericalParam(setting.param, text.c_str(), rc_info, true) != tzstore::SetResult::kSet) {
      Warn(warnings, setting.keyword, value, "out of range");
    }
    return;
  }
  const char* item = ItemForValue(param, value);
  if (item == nullptr) return Warn(warnings, setting.keyword, value, "no such choice");
  // Kept so that a refused choice leaves the earlier layer's selection in force.
  const int16_t previous = param.index;
  if (tzstore::SelectParamItem(setting.param, item, rc_info, true) != tzstore::SetResult::kSet) {
    param.index = previous;
    Warn(warnings, setting.keyword, value, "not offered by this printer");
  }
}

bool IsCustomSize(std::string_view value) {
  // More than seven characters means that something must follow the "Custom." prefix.
  return value.size() > 7 && EqualNoCase(value.substr(0, 7), "Custom.");
}

// The PPD page size or custom size that a job's media value names: the
// first of its comma-separated parts that is one.
bool SizeOfMedia(const PpdOption& page_sizes, std::string_view media, std::string* size) {
  while (!media.empty()) {
    const size_t comma = media.find(',');
    // With no comma left, substr(0, npos) gives the whole remainder, which is the last part.
    const std::string_view part = media.substr(0, comma);
    if (const std::string* choice = FindPpdChoice(page_sizes, part)) {
      *size = *choice;
      return true;
    }
    if (IsCustomSize(part)) {
      *size = std::string(part);
      return true;
    }
    if (comma == std::string_view::npos) break;
    media.remove_prefix(comma + 1);
  }
  return false;
}

// Tries a custom size in `media`, then PageSize, PageRegion, any other size in `media`, the PPD
// default and finally the rc file. The first of the job's options that decides ends the search: an
// unknown PageSize sets `error` and returns an empty name, even if `media` holds a good size.
std::string ChooseMedia(const PpdInfo& ppd, const std::vector<CupsOption>& options, const RcInfo& rc_info,
                        std::string* error) {
  const PpdOption* page_sizes = FindPpdOption(ppd, "PageSize");
  if (page_sizes == nullptr) return RcMediaName(rc_info);
  // A custom size in media is exact; the PageSize CUPS derives from it is
  // rounded to whole points.
  if (const std::string* value = FindOption(options, "media")) {
    std::string size;
    // A named size found in `media` isn't taken yet, so that PageSize and PageRegion can come
    // before it.
    if (SizeOfMedia(*page_sizes, *value, &size) && IsCustomSize(size)) return size;
  }
  for (const char* name : {"PageSize", "PageRegion"}) {
    if (const std::string* value = FindOption(options, name)) {
      if (const std::string* choice = FindPpdChoice(*page_sizes, *value)) return *choice;
      if (IsCustomSize(*value)) return *value;
      *error = std::string(name) + "=" + *value;
      return {};
    }
  }
  if (const std::string* value = FindOption(options, "media")) {
    std::string size;
    if (SizeOfMedia(*page_sizes, *value, &size)) return size;
    *error = "media=" + *value;
    return {};
  }
  if (const std::string* choice = FindPpdChoice(*page_sizes, page_sizes->default_choice)) return *choice;
  return RcMediaName(rc_info);
}

bool AsksForHeatShrink(const PpdInfo& ppd, const std::vector<CupsOption>& options) {
  std::string value;
  if (const PpdOption* option = FindPpdOption(ppd, "MediaType")) value = option->default_choice;
  for (const char* name : {"MediaType", "media-type"}) {
    // The last one present wins: media-type over MediaType, and both over the PPD default.
    if (const std::string* v = FindOption(options, name)) value = *v;
  }
  // tolower is undefined for negative values other than EOF, hence the cast for bytes above 127.
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return value.find("heat") != std::string::npos || value.find("tube") != std::string::npos;
}

}  // namespace

// An index outside the item list means that the media is held as text in custom_media.
std::string RcMediaName(const RcInfo& rc_info) {
  const tzstore::Param& media = rc_info.param_list[tzstore::kParamMedia];
  if (media.index >= 0 && media.index < media.item_count) return media.items[media.index];
  return rc_info.custom_media;
}

void SetRcMedia(RcInfo* rc_info, const std::string& media) {
  if (tzstore::SelectParamItem(tzstore::kParamMedia, media.c_str(), rc_info, false) == tzstore::SetResult::kSet) return;
  // -1 makes RcMediaName read custom_media instead of a list item.
  rc_info->param_list[tzstore::kParamMedia].index = -1;
  // One byte is kept for the null; a longer name is cut to fit.
  const size_t len = std::min(media.size(), sizeof rc_info->custom_media - 1);
  std::memcpy(rc_info->custom_media, media.data(), len);
  rc_info->custom_media[len] = '\0';
}

void ApplyJobOptions(const PpdInfo& ppd, const std::vector<CupsOption>& options, int copies, RcInfo* rc_info,
                     JobChoices* choices, std::vector<std::string>* warnings) {
  for (const Setting& setting : kSettings) {
    const PpdOption* option = FindPpdOption(ppd, setting.keyword);
    // Applied before the job's options, so a value given with the job replaces the default.
    if (option != nullptr && !option->default_choice.empty()) {
      ApplySetting(setting, option->default_choice, rc_info, warnings);
    }
    if (setting.param == tzstore::kParamCollate) {
      // IPP's name for collation; "collate=true" (IPP) and "Collate=ON"
      // (PPD) are one option, read below.
      if (const std::string* value = FindOption(options, "multiple-document-handling")) {
        if (*value == "separate-documents-collated-copies") ApplySetting(setting, "ON", rc_info, warnings);
        if (*value == "separate-documents-uncollated-copies") ApplySetting(setting, "OFF", rc_info, warnings);
      }
    }
    if (const std::string* value = FindOption(options, setting.keyword)) {
      ApplySetting(setting, *value, rc_info, warnings);
    }
  }

  choices->media = ChooseMedia(ppd, options, *rc_info, &choices->media_error);
  choices->heat_shrink = AsksForHeatShrink(ppd, options);
  choices->copies = copies;
  const tzstore::Param& collate = rc_info->param_list[tzstore::kParamCollate];
  // Both item 0 and -1 (nothing selected) count as not collated.
  choices->collate = collate.index > 0;
  // Collated copies are not left to the filter: for 3 copies it is told 1 and choices->copies
  // keeps the 3. Uncollated, it is told 3.
  const std::string filter_copies = std::to_string(choices->collate ? 1 : copies);
  tzstore::SetNumericalParam(tzstore::kParamCopies, filter_copies.c_str(), rc_info, false);
}

}  // namespace cupsfilter

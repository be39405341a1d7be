// Pango's default cairo font map lists the families fontconfig knows.
#include "imaging/font_families.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace labelimaging {

// Copies each family name into a string, then frees only the array, since Pango owns the family
// objects. Sorting must come first because std::unique drops only adjacent duplicates.
std::vector<std::string> InstalledFontFamilies() {
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.emplace_back(pango_font_family_get_name(families[i]));
  g_free(families);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace labelimaging

// The listings: the model table's tapes and models, fontconfig's families
// with the scripts their fonts cover (a script counts when fontconfig says
// a family's fonts cover a language written in it).
#include "labelprint/listings.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <set>

#include "imaging/model_table.h"
#include "labelprint/send_labels.h"
#include "labelprint/tape_names.h"

#ifndef LABELPRINT_VERSION
#error "LABELPRINT_VERSION is the package's version, set by the build"
#endif

namespace labelprint {
namespace {

// A script and a language fontconfig knows that is written in it.
struct Script {
  // Printed as it stands after the family's name by Fonts.
  const char* name;
  const char* language;
};
// A script's index here is what Fonts keeps per family, so the order of this table is the order of
// the scripts on each printed line.
constexpr Script kScripts[] = {
    {"Latin", "en"},      {"Greek", "el"},     {"Cyrillic", "ru"}, {"Arabic", "ar"},   {"Hebrew", "he"},
    {"Devanagari", "hi"}, {"Thai", "th"},      {"Chinese", "zh-cn"}, {"Japanese", "ja"}, {"Korean", "ko"},
};

// Walks the media of one model: the named one, or the first of the table when -m is not given.
// FindModel's result is used without a null check, which holds because Parser::Take refuses a
// model FindModel does not know.
std::string Tapes(const Options& options, std::string* message, ExitStatus* status) {
  const labelimaging::ModelSpec* model =
      options.model.empty() ? &labelimaging::TapeModels().front() : labelimaging::FindModel(options.model);
  const labelimaging::Tape* loaded = nullptr;
  if (!options.destination.empty()) {
    *status = LoadedTape(options.destination, &loaded, message);
    // The empty text is not printed: MakeListing hands the status on and main shows the message
    // instead.
    if (*status != ExitStatus::kOk) return "";
  }
  std::string text;
  for (std::string_view item : model->media) {
    const labelimaging::Tape* tape = labelimaging::FindTape(item);
    // An item that is no tape is tried as a die-cut label; one that is neither gets no line.
    const labelimaging::MediaSpec* die_cut = tape == nullptr ? DieCutOfName(item) : nullptr;
    if (die_cut != nullptr) text += std::string(item) + "\t" + DieCutWords(*die_cut) + "\n";
    if (tape == nullptr) continue;
    // The mark compares addresses, not names, so LoadedTape has to point at the same table entry
    // FindTape returns. Without -d `loaded` stays null and matches nothing, since `tape` is not
    // null here.
    text += std::string(tape->name) + "\t" + TapeWords(*tape) + (tape == loaded ? "\t(loaded)" : "") + "\n";
  }
  return text;
}

std::string Models() {
  std::string text;
  for (const labelimaging::ModelSpec& model : labelimaging::TapeModels()) {
    text += std::string(model.code) + "\t" + std::string(model.display_name) + "\n";
  }
  return text;
}

bool Fonts(std::string* text) {
  // An empty pattern matches every installed font; the object set limits what comes back to the
  // family and the languages.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_LANG, nullptr);
  FcFontSet* fonts = pattern != nullptr && objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
  if (objects != nullptr) FcObjectSetDestroy(objects);
  if (pattern != nullptr) FcPatternDestroy(pattern);
  if (fonts == nullptr) return false;
  // A family's scripts: those any of its fonts covers.
  std::map<std::string, std::set<int>> families;
  for (int i = 0; i < fonts->nfont; ++i) {
    // fontconfig lends this string from the pattern, so the font set may be destroyed only after
    // the names are copied into the map's keys.
    FcChar8* family = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
    // The entry is made before the languages are read, so a family without any of them is still
    // listed, as its name and a colon.
    std::set<int>& scripts = families[reinterpret_cast<const char*>(family)];
    FcLangSet* languages = nullptr;
    if (FcPatternGetLangSet(fonts->fonts[i], FC_LANG, 0, &languages) != FcResultMatch) continue;
    for (int s = 0; s < static_cast<int>(std::size(kScripts)); ++s) {
      // Only an exact match counts; fontconfig's answer for the same language in another territory
      // does not add the script.
      if (FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(kScripts[s].language)) == FcLangEqual) {
        scripts.insert(s);
      }
    }
  }
  FcFontSetDestroy(fonts);
  // The map sorts the families by name and has merged the fonts that share one.
  for (const auto& [family, scripts] : families) {
    *text += family + ":";
    for (int s : scripts) *text += std::string(" ") + kScripts[s].name;
    *text += "\n";
  }
  return true;
}

}  // namespace

// With Listing::kNone the text is left untouched and the status is kOk; main does not call it in
// that case.
ExitStatus MakeListing(const Options& options, std::string* text, std::string* message) {
  ExitStatus status = ExitStatus::kOk;
  switch (options.listing) {
    case Listing::kNone: break;
    case Listing::kTapes: *text = Tapes(options, message, &status); break;
    case Listing::kModels: *text = Models(); break;
    case Listing::kFonts:
      if (!Fonts(text)) {
        *message = "fontconfig lists no fonts";
        status = ExitStatus::kUnknownFont;
      }
      break;
    case Listing::kVersion: *text = std::string("labelprint ") + LABELPRINT_VERSION + "\n"; break;
  }
  return status;
}

}  // namespace labelprint

// The strings file of the app's attributes for PAPPL's web pages.
#include "printerapp/web_strings.h"

#include <cctype>
#include <set>

#include "printerapp/media_names.h"
#include "printerapp/tape_names.h"
#include "printerapp/vendor_attributes.h"

namespace printerapp {
namespace {

// A key or text in a strings file's quotes.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

void AddPair(std::string* strings, std::string_view key, std::string_view text) {
  *strings += Quoted(key) + " = " + Quoted(text) + ";\n";
}

// Every model's media sizes by the tape's name. A size name belongs to one
// item, so a name shared by models is the same tape: it is written once.
void AddMedia(std::string* strings) {
  std::set<std::string> written;
  for (const labelimaging::ModelSpec& model : labelimaging::TapeModels()) {
    for (const MediaSize& size : ModelMedia(model)) {
      const labelimaging::MediaSpec* media = labelimaging::FindMediaSpec(size.item);
      if (media == nullptr || !written.insert(size.pwg_name).second) continue;
      AddPair(strings, "media." + size.pwg_name, TapeName(*media));
    }
  }
  AddPair(strings, std::string("media-type.") + kMediaTypeTape, "Continuous labels");
  AddPair(strings, std::string("media-type.") + kMediaTypeTube, "Heat-shrink tube");
}

// How labels leave the printer (label-mode-configured), as the words say
// when the tape is cut.
void AddLabelModes(std::string* strings) {
  AddPair(strings, "label-mode-configured", "Cutting");
  AddPair(strings, "label-mode.tear-off", "Never (tear off)");
  AddPair(strings, "label-mode.cutter", "After each label");
  AddPair(strings, "label-mode.cutter-delayed", "After the job");
}

}  // namespace

std::string KeywordWords(std::string_view keyword) {
  std::string words(keyword);
  for (char& c : words) {
    if (c == '-') c = ' ';
  }
  if (!words.empty()) words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
  return words;
}

const char* const* WebStringsLanguages() {
  static const char* const kLanguages[] = {"en", "de", "es", "fr", "it", "ja", "nb-NO", "pl", "tr", nullptr};
  return kLanguages;
}

std::string WebStringsPath(std::string_view language) {
  if (language == "en") return "/en.strings";
  return "/label-printer-app/" + std::string(language) + ".strings";
}

std::string WebStrings() {
  // No comment line: PAPPL 1.3.1 reads on into a comment's end as if it
  // were a key, and drops the rest of the file.
  std::string strings;
  for (const VendorAttribute& attribute : VendorAttributes()) {
    AddPair(&strings, attribute.keyword, VendorLabel(attribute));
    for (std::string_view keyword : attribute.keywords) {
      AddPair(&strings, std::string(attribute.keyword) + "." + std::string(keyword), KeywordWords(keyword));
    }
  }
  AddMedia(&strings);
  AddLabelModes(&strings);
  return strings;
}

}  // namespace printerapp

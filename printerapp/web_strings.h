// The English words PAPPL's web pages show for the app's own attributes, as
// a strings file (PWG 5100.13 "key" = "text"; lines) that the server adds
// with papplSystemAddStringsData: each vendor setting by its label with its
// unit and range ("Margin (mm, 0 to 254)"), each keyword value in words
// ("Error diffusion"), and each model's tapes and tubes by width and kind
// ("12 mm tape"). PAPPL looks them up by key (papplClientGetLocString):
// "label-margin", "halftone-method.error-diffusion", "media.SIZE-NAME",
// "media-type.KEYWORD"; IPP clients find the same file at
// printer-strings-uri.
#pragma once

#include <string>
#include <string_view>

namespace printerapp {

// The resource path and language the strings are published under.
inline constexpr const char* kWebStringsPath = "/en.strings";
inline constexpr const char* kWebStringsLanguage = "en";

// The strings file's text, made from the vendor attributes' table and the
// model table.
std::string WebStrings();

// A keyword in words: its hyphens as spaces, its first letter a capital
// ("error-diffusion" is "Error diffusion").
std::string KeywordWords(std::string_view keyword);

}  // namespace printerapp

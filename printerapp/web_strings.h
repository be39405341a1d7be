// The English words PAPPL's web pages show for the app's own attributes, as
// a strings file (PWG 5100.13 "key" = "text"; lines) that the server adds
// with papplSystemAddStringsData: each vendor setting by its label with its
// unit and range ("Margin (mm, 0 to 254)"), each keyword value in words
// ("Error diffusion"), each model's tapes and tubes by width and kind
// ("12 mm tape"), and when labels are cut ("After each label"). PAPPL looks
// them up by key (papplClientGetLocString): "label-margin",
// "halftone-method.error-diffusion", "media.SIZE-NAME", "media-type.KEYWORD",
// "label-mode.KEYWORD"; IPP clients find the same file at
// printer-strings-uri.
#pragma once

#include <string>
#include <string_view>

namespace printerapp {

// The languages the strings are published in: every language PAPPL 1.3.1
// has strings of its own for, so that no language falls back to the
// attributes' keywords and the sizes in inches. The words are English in
// each.
const char* const* WebStringsLanguages();

// The resource path of the strings of a language: "/en.strings" for
// English, "/label-printer-app/LANGUAGE.strings" beside PAPPL's own for
// the others.
std::string WebStringsPath(std::string_view language);

// The strings file's text, made from the vendor attributes' table and the
// model table.
std::string WebStrings();

// A keyword in words: its hyphens as spaces, its first letter a capital
// ("error-diffusion" is "Error diffusion").
std::string KeywordWords(std::string_view keyword);

}  // namespace printerapp

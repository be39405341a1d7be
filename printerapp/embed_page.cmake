# Writes OUT, a C++ file with the "Print a label" page's HTML and script as
# NUL-terminated byte arrays (label_form_files.h declares them):
# cmake -DDIR=... -DOUT=... -P embed_page.cmake
set(text "// Generated from printerapp/label_form.html and label_form.js by embed_page.cmake.\n#include \"printerapp/label_form_files.h\"\n\nnamespace printerapp {\n")
foreach(pair "kLabelFormHtml;label_form.html" "kLabelFormScript;label_form.js")
  list(GET pair 0 name)
  list(GET pair 1 file)
  file(READ "${DIR}/${file}" hex HEX)
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  string(APPEND text "const char ${name}[] = {${bytes}0x00};\n")
endforeach()
string(APPEND text "}  // namespace printerapp\n")
file(WRITE "${OUT}" "${text}")

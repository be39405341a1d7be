# Writes OUT, a C++ file with the icon PNGs as byte arrays (printer_icons.h
# declares them): cmake -DDIR=... -DOUT=... -P embed_icons.cmake
set(text "// Generated from printerapp/icons/*.png by embed_icons.cmake.\n#include \"printerapp/printer_icons.h\"\n\nnamespace printerapp {\n")
foreach(size 48 128 512)
  file(READ "${DIR}/icon-${size}.png" hex HEX)
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  string(APPEND text "const unsigned char kIcon${size}[] = {${bytes}};\nconst size_t kIcon${size}Size = sizeof kIcon${size};\n")
endforeach()
string(APPEND text "}  // namespace printerapp\n")
file(WRITE "${OUT}" "${text}")

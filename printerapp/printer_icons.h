// The app's own printer icon (printerapp/icons/tape_printer.ps drawn by
// make_icons.sh) at PAPPL's three sizes, built into the program.
#pragma once

#include <cstddef>

namespace printerapp {

extern const unsigned char kIcon48[];
extern const size_t kIcon48Size;
extern const unsigned char kIcon128[];
extern const size_t kIcon128Size;
extern const unsigned char kIcon512[];
extern const size_t kIcon512Size;

}  // namespace printerapp

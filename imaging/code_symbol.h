// Bar codes and 2D codes as modules: libzint encodes the data, and the
// symbol comes back as a grid of dark and light modules that the label
// layout draws on the dot grid, each module a whole number of dots.
#pragma once

#include <string>
#include <vector>

#include "imaging/label_design.h"

namespace labelimaging {

struct CodeSymbol {
  bool two_dimensional = false;  // QR and Data Matrix: square modules
  int columns = 0;               // modules along the tape
  int rows = 0;                  // module rows across it (1 for a linear code)
  int quiet_modules = 0;         // light modules a scanner needs on either side
  std::vector<bool> dark;        // rows * columns, row by row
  std::string text;              // libzint's human-readable text (linear codes; "" for 2D)

  bool Dark(int row, int column) const { return dark[static_cast<size_t>(row) * columns + column]; }
};

// Encodes `data` (UTF-8) in the symbology. False when libzint refuses it;
// `detail` then holds its reason.
bool EncodeSymbol(Symbology symbology, const std::string& data, CodeSymbol* symbol, std::string* detail);

}  // namespace labelimaging

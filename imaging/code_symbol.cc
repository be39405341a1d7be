// The libzint side of the codes: one zint symbol per code, read back module
// by module from its encoded rows (never from its bitmap, which zint would
// scale and antialias).
#include "imaging/code_symbol.h"

#include <zint.h>

#include <memory>

namespace labelimaging {
namespace {

struct SymbolFree {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

struct ZintKind {
  int barcode;
  bool two_dimensional;
  int quiet_modules;  // the symbology's quiet zone
};

ZintKind KindOf(Symbology symbology) {
  switch (symbology) {
    case Symbology::kQr: return {BARCODE_QRCODE, true, 4};
    case Symbology::kDataMatrix: return {BARCODE_DATAMATRIX, true, 2};
    case Symbology::kCode128: return {BARCODE_CODE128, false, 10};
    case Symbology::kEan13: return {BARCODE_EANX, false, 11};
    case Symbology::kCode39: return {BARCODE_CODE39, false, 10};
  }
  return {BARCODE_QRCODE, true, 4};
}

bool ModuleSet(const zint_symbol& symbol, int row, int column) {
  return (symbol.encoded_data[row][column / 8] >> (column % 8)) & 1;
}

}  // namespace

bool EncodeSymbol(Symbology symbology, const std::string& data, CodeSymbol* out, std::string* detail) {
  const ZintKind kind = KindOf(symbology);
  std::unique_ptr<zint_symbol, SymbolFree> symbol(ZBarcode_Create());
  if (!symbol) {
    *detail = "out of memory";
    return false;
  }
  symbol->symbology = kind.barcode;
  // EAN-13 takes digits only; the others take the text as UTF-8.
  symbol->input_mode = symbology == Symbology::kEan13 ? DATA_MODE : UNICODE_MODE;
  if (symbology == Symbology::kEan13 && (data.size() < 12 || data.size() > 13)) {
    *detail = "EAN-13 takes 12 digits (or 13 with the check digit)";
    return false;
  }
  const int status = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                     static_cast<int>(data.size()));
  if (status >= ZINT_ERROR) {
    // zint's own words, without its "Error 123: " number.
    std::string text = symbol->errtxt;
    const size_t colon = text.find(": ");
    if (text.rfind("Error ", 0) == 0 && colon != std::string::npos) text.erase(0, colon + 2);
    *detail = text.empty() ? "the data cannot be encoded" : text;
    return false;
  }
  out->two_dimensional = kind.two_dimensional;
  out->columns = symbol->width;
  // Linear codes come as one row (EAN-13's guard bars are rows of their own
  // only in zint's drawing, not in its modules).
  out->rows = kind.two_dimensional ? symbol->rows : 1;
  out->quiet_modules = kind.quiet_modules;
  // zint's own text: EAN-13 with its check digit, Code 39 between its
  // asterisks, as a reader of the label expects them.
  out->text = kind.two_dimensional ? "" : reinterpret_cast<const char*>(symbol->text);
  out->dark.assign(static_cast<size_t>(out->rows) * out->columns, false);
  for (int r = 0; r < out->rows; ++r) {
    for (int c = 0; c < out->columns; ++c) {
      out->dark[static_cast<size_t>(r) * out->columns + c] = ModuleSet(*symbol, r, c);
    }
  }
  return true;
}

}  // namespace labelimaging

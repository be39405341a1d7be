// labelprint's exit statuses, as its manual page lists them.
#pragma once

namespace labelprint {

enum class ExitStatus : int {
  kOk = 0,
  kUsage = 1,            // an unknown option or a value it does not take
  kUnknownName = 2,      // an unknown tape or model
  kUnknownFont = 3,
  kUnknownSymbology = 4,
  kEmpty = 5,            // nothing to print
  kCannotEncode = 6,     // data its symbology cannot encode
  kDoesNotFit = 7,       // the content is longer than --length
  kDestination = 8,      // the destination is unreachable or refused the job
  kFile = 9,             // a file could not be read or written
  kMissingGlyphs = 10,   // characters no installed font has (--allow-missing-glyphs prints boxes)
  kBadTable = 11,        // a --from table or a label text's field that is wrong
};

}  // namespace labelprint

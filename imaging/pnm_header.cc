// The PNM header token reader and Ghostscript's PGM header.
#include "imaging/pnm_header.h"

namespace labelimaging {
namespace {

// No side of a page Ghostscript renders comes near this; a larger number is
// a damaged stream.
constexpr long kMaxPgmValue = 1000000;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

PnmTokenRules StrictPnmRules(size_t token_max) { return PnmTokenRules{false, true, token_max}; }

PnmTokenRules NetpbmRules() { return PnmTokenRules{true, false, 0}; }

PnmTokenReader::Event PnmTokenReader::Take(unsigned char c) {
  if (in_comment_) {
    if (c == '\n' || (rules_.comment_ends_at_cr && c == '\r')) in_comment_ = false;
    return Event::kSkipped;
  }
  if (ended_) {
    token_.clear();
    ended_ = false;
  }
  if (c == '#' && (token_.empty() || rules_.any_separators)) {
    in_comment_ = true;
    if (token_.empty()) return Event::kSkipped;
    ended_ = true;
    return Event::kToken;
  }
  if (!IsPnmSpace(c)) {
    if (rules_.token_max != 0 && token_.size() == rules_.token_max) return Event::kMalformed;
    token_.push_back(static_cast<char>(c));
    return Event::kTokenChar;
  }
  if (token_.empty()) return rules_.any_separators ? Event::kSkipped : Event::kMalformed;
  ended_ = true;
  return Event::kToken;
}

PnmParse ParsePgmHeader(std::string_view data, PgmSize* size) {
  if (data.size() < 2) return PnmParse::kNeedMore;
  if (data[0] != 'P' || data[1] != '5') return PnmParse::kMalformed;
  PnmTokenReader reader(NetpbmRules());
  long values[3] = {0, 0, 0};
  int index = 0;
  // The numbers follow the magic at once: "P5" needs no separator after it.
  for (size_t pos = 2; pos < data.size(); ++pos) {
    const unsigned char c = static_cast<unsigned char>(data[pos]);
    switch (reader.Take(c)) {
      case PnmTokenReader::Event::kSkipped:
        break;
      case PnmTokenReader::Event::kMalformed:
        return PnmParse::kMalformed;
      case PnmTokenReader::Event::kTokenChar:
        if (!IsDigit(c)) return PnmParse::kMalformed;
        values[index] = values[index] * 10 + (c - '0');
        if (values[index] > kMaxPgmValue) return PnmParse::kMalformed;
        break;
      case PnmTokenReader::Event::kToken:
        if (++index < 3) break;
        // The maxval ends at one whitespace byte, the last of the header.
        if (!IsPnmSpace(c)) return PnmParse::kMalformed;
        if (values[2] != 255 || values[0] <= 0 || values[1] <= 0) return PnmParse::kMalformed;
        size->width = static_cast<int>(values[0]);
        size->height = static_cast<int>(values[1]);
        size->header_bytes = pos + 1;
        return PnmParse::kHeader;
    }
  }
  return PnmParse::kNeedMore;
}

}  // namespace labelimaging

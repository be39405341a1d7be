// Reading the headers of PNM page images: the token reader every front end
// uses, and the header of a raw PGM page as Ghostscript writes it (the CUPS
// filter, labelplace and the printer application read the same pages).
//
// Two rule sets share the token reader. labelfilter takes its page images
// strictly, as it always has: exactly one whitespace after each token, a
// comment only where a token would start (ending at CR or LF), tokens of at
// most a set length. Ghostscript's pages are read as netpbm writes them: any
// whitespace and comments between tokens, comments ending at LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace labelimaging {

struct PnmTokenRules {
  bool any_separators = false;      // runs of whitespace and comments anywhere between tokens
  bool comment_ends_at_cr = false;  // a CR ends a comment as LF does
  size_t token_max = 0;             // characters a token may hold; 0 for no limit
};

// The rules of labelfilter's page images, tokens of up to token_max bytes.
PnmTokenRules StrictPnmRules(size_t token_max);
// The rules of netpbm's (Ghostscript's) images.
PnmTokenRules NetpbmRules();

// Whitespace of a PNM header: the C locale's isspace.
inline bool IsPnmSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Takes a header's bytes one at a time.
class PnmTokenReader {
 public:
  enum class Event {
    kSkipped,    // whitespace or a comment's byte
    kTokenChar,  // the byte went into the token being read
    kToken,      // the byte ended a token: token() holds it
    kMalformed,  // the byte breaks the rules
  };

  explicit PnmTokenReader(const PnmTokenRules& rules) : rules_(rules) {}

  Event Take(unsigned char c);

  // The token that ended (after kToken) or the one being read; NUL
  // terminated, so that a NUL byte in it ends it for C string readers.
  const std::string& token() const { return token_; }

 private:
  PnmTokenRules rules_;
  std::string token_;
  bool in_comment_ = false;
  bool ended_ = false;  // token_ holds a token already reported
};

// A grey page's size and where its pixels begin.
struct PgmSize {
  int width = 0;
  int height = 0;
  size_t header_bytes = 0;
};

enum class PnmParse { kHeader, kNeedMore, kMalformed };

// Reads the header of a raw PGM of 8-bit grey ("P5", maxval 255) at the
// front of `data`. kNeedMore when the header is not complete yet;
// kMalformed when it is no such header (a size over 1000000 counts as
// malformed).
PnmParse ParsePgmHeader(std::string_view data, PgmSize* size);

}  // namespace labelimaging

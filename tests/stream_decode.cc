// A job stream held in a string, decoded.
#include "tests/stream_decode.h"

#include <cstdint>
#include <span>

namespace testutil {

labelimaging::DecodedStream Decode(const std::string& stream) {
  return labelimaging::DecodeStream(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
}

}  // namespace testutil

// A job stream held in a string, decoded by the stream decoder, for the tests
// that read what a printing path delivered.
#pragma once

#include <string>

#include "imaging/stream_decoder.h"

namespace testutil {

labelimaging::DecodedStream Decode(const std::string& stream);

}  // namespace testutil

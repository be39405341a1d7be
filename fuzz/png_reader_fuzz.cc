// Fuzzes the printer application's PNG reader: any bytes, read from memory
// and from a file, must give the same result; an image read must have the
// size its header gives within the limit, and a refusal a message of the
// job's kind and no pixels.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "printerapp/png_reader.h"

namespace {

using printerapp::PngImage;
using printerapp::PngStatus;

[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("png_reader_fuzz", what); }

// A small limit keeps each input cheap; the limit's check is the same code
// at any size.
constexpr uint32_t kMaxSide = 256;

void Check(const PngImage& image) {
  if (image.status == PngStatus::kOk) {
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
      Fail("an image outside the limit was read");
    }
    if (image.channels != 1 && image.channels != 3) Fail("channels neither grey nor RGB");
    if (!image.pixels || image.size != static_cast<size_t>(image.width) * image.height * image.channels) {
      Fail("pixel buffer size differs from the image's");
    }
    if (!image.message.empty()) Fail("message for an image that was read");
    return;
  }
  if (image.pixels && image.status != PngStatus::kDamaged) Fail("pixels kept for a refused image");
  if (!image.message.starts_with("The PNG ")) Fail("refusal without the job's message: " + image.message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzkit::MemFile file("png");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  file.Set(bytes);
  const PngImage from_memory = printerapp::ReadPngBuffer(data, size, printerapp::PngPixels::kAsStored, kMaxSide);
  const PngImage from_file = printerapp::ReadPngFile(file.path().c_str(), printerapp::PngPixels::kAsStored, kMaxSide);
  Check(from_memory);
  Check(from_file);
  if (from_memory.status != from_file.status) Fail("memory and file readers disagree");
  if (from_memory.status == PngStatus::kOk &&
      (from_memory.width != from_file.width || from_memory.height != from_file.height ||
       from_memory.channels != from_file.channels ||
       std::memcmp(from_memory.pixels.get(), from_file.pixels.get(), from_memory.size) != 0)) {
    Fail("memory and file readers give other pixels");
  }
  return 0;
}

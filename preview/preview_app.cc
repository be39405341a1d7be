// labelpreview's work: the stream is read whole (bounded), decoded, and each
// sheet completed before a fault is summarized and pictured, so a broken job
// still shows how far it got.
#include "preview/preview_app.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/file_util.h"
#include "common/replacement_file.h"
#include "imaging/sheet_png.h"
#include "preview/sheet_summary.h"
#include "imaging/stream_decoder.h"

namespace labelpreview {
using labelimaging::DecodeStream;
using labelimaging::DecodedStream;
using labelimaging::FormatDecodeError;
using labelimaging::Sheet;
using labelimaging::EncodePlainPbm;
using labelimaging::EncodePng;
using labelimaging::kMaxScale;
using labelimaging::PictureError;
using labelimaging::PictureErrorText;
using labelimaging::PictureOptions;

namespace {

// ParsePreviewArgs fills the PreviewOptions that RunPreview then works from. RunPreview takes the
// bytes from ReadInput, has them decoded, and for each completed sheet prints SummarizeSheet's
// text and lets WritePictures encode the files and store them through WriteNewFile. The helpers
// give back an exit status, and RunPreview combines these into one. No state is kept between
// calls. The usage text repeats the default scale and its limits in words, so it must change along
// with them.
constexpr const char kUsage[] =
    "Usage: labelpreview [options] [FILE]\n"
    "Checks a label printer job stream (FILE, or standard input when FILE is\n"
    "missing or \"-\"), prints a summary of every sheet and writes one PNG\n"
    "picture per sheet.\n"
    "\n"
    "  -o PREFIX      name the pictures PREFIX-1.png, PREFIX-2.png, ...\n"
    "                 (default: FILE without its extension, or \"labelpreview\"\n"
    "                 when reading standard input)\n"
    "  -s, --scale N  pixels per dot, 1 to 16 (default 4); 1 draws one pixel\n"
    "                 per dot\n"
    "  --pbm          also write PREFIX-N.pbm: the raster lines as plain PBM,\n"
    "                 one row per line, 128 dots wide, dot 0 at the left\n"
    "  -n, --check    check and summarize only; write no files\n"
    "  -q, --quiet    print no summaries (faults are still reported)\n"
    "  -h, --help     print this text\n"
    "\n"
    "The pictures run along the tape: the first line at the left, dot 0 of\n"
    "each line at the top. Dots are black on white tape; the head's dots\n"
    "outside the tape's printable area are grey, and dots set there dark red.\n"
    "A sheet without lines gets no picture. Existing files of the same names\n"
    "are replaced.\n"
    "\n"
    "Exit status: 0 the stream is a well-formed job; 1 it is not (the message\n"
    "names the sheet, the line and the byte offset; the sheets before the\n"
    "fault are still summarized and pictured); 2 invalid command line; 3 a\n"
    "file could not be read or written.\n";

// At most two digits are taken, so the value cannot pass 99 or overflow. "16" gives 1, then 1 * 10
// + 6 = 16; "08" gives 8; "016" is refused for its length. `*scale` is left alone on failure.
bool ParseScale(std::string_view text, int* scale) {
  if (text.empty() || text.size() > 2) return false;
  int value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + (ch - '0');
  }
  if (value < 1 || value > kMaxScale) return false;
  *scale = value;
  return true;
}

// Gives kExitOk or kExitIo after reporting.
int ReadInput(const std::string& path, std::vector<uint8_t>* data, std::FILE* err) {
  // Holds only a descriptor opened here; standard input is used without being owned.
  fileutil::UniqueFd owned;
  int fd = STDIN_FILENO;
  const char* name = path.empty() ? "standard input" : path.c_str();
  if (!path.empty()) {
    owned.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!owned.valid()) {
      std::fprintf(err, "labelpreview: cannot open %s: %s\n", name, std::strerror(errno));
      return kExitIo;
    }
    fd = owned.get();
  }
  constexpr size_t kChunk = 1 << 16;
  // Each pass grows the buffer by a chunk and reads into the new end; a short read means the end
  // of input. 70000 bytes take two passes, 65536 and 4464, while exactly 65536 need a second pass
  // that gets 0.
  while (true) {
    const size_t have = data->size();
    data->resize(have + kChunk);
    const ssize_t got = fileutil::ReadFull(fd, data->data() + have, kChunk);
    if (got < 0) {
      std::fprintf(err, "labelpreview: cannot read %s: %s\n", name, std::strerror(errno));
      return kExitIo;
    }
    // Without this cut the zero bytes added by resize would be decoded as part of the stream.
    data->resize(have + static_cast<size_t>(got));
    // Tested before the short read ends the loop, so a last partial chunk that crosses the limit
    // is refused too. Exactly kMaxStreamBytes is still accepted.
    if (data->size() > kMaxStreamBytes) {
      std::fprintf(err, "labelpreview: %s is longer than %zu bytes\n", name, kMaxStreamBytes);
      return kExitIo;
    }
    if (static_cast<size_t>(got) < kChunk) return kExitOk;
  }
}

// Gives kExitOk or kExitIo after reporting. A device or a FIFO at the path
// is written in place, a file replaced whole.
int WriteNewFile(const std::string& path, const std::string& bytes, std::FILE* err) {
  fileutil::ReplacementFile file;
  if (!file.CreateOutput(path)) {
    std::fprintf(err, "labelpreview: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return kExitIo;
  }
  // A failed write skips Commit, so incomplete contents are not committed.
  if (!file.Write(bytes) || !file.Commit(0644)) {
    std::fprintf(err, "labelpreview: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return kExitIo;
  }
  return kExitOk;
}

// Writes the sheet's files; gives kExitOk or kExitIo after reporting.
int WritePictures(const Sheet& sheet, int number, const PreviewOptions& options, const std::string& prefix,
                  std::FILE* out, std::FILE* err) {
  // An empty sheet counts as success but keeps its number: if sheet 1 is empty, the first picture
  // is PREFIX-2.png.
  if (sheet.line_count == 0) {
    if (!options.quiet) std::fprintf(out, "  picture:     none (no lines)\n");
    return kExitOk;
  }
  const std::string base = prefix + "-" + std::to_string(number);
  std::string bytes;
  const PictureError png_error = EncodePng(sheet, PictureOptions{options.scale}, &bytes);
  // A picture that cannot be encoded gives the same status as a file that cannot be written.
  if (png_error != PictureError::kNone) {
    std::fprintf(err, "labelpreview: sheet %d: no picture: %s\n", number, PictureErrorText(png_error));
    return kExitIo;
  }
  if (WriteNewFile(base + ".png", bytes, err) != kExitOk) return kExitIo;
  if (!options.quiet) std::fprintf(out, "  picture:     %s.png\n", base.c_str());
  if (options.pbm) {
    if (EncodePlainPbm(sheet, &bytes) != PictureError::kNone || WriteNewFile(base + ".pbm", bytes, err) != kExitOk) {
      return kExitIo;
    }
    if (!options.quiet) std::fprintf(out, "  raster:      %s.pbm\n", base.c_str());
  }
  return kExitOk;
}

}  // namespace

const char* UsageText() { return kUsage; }

// A repeated option overwrites the earlier one. Parsing goes on after --help, so a bad word behind
// it still gives kExitUsage. On failure, `options` keeps what was set before the bad word.
int ParsePreviewArgs(int argc, const char* const* argv, PreviewOptions* options, std::string* error) {
  bool options_end = false;
  bool have_input = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool has_value = i + 1 < argc;
    // A lone "-" is too short for this test and goes on to be the input file, as does any word
    // after "--".
    if (!options_end && word.size() > 1 && word[0] == '-') {
      if (word == "--") {
        options_end = true;
      } else if (word == "-o" || word == "-s" || word == "--scale") {
        if (!has_value) {
          *error = "option " + std::string(word) + " needs a value";
          return kExitUsage;
        }
        // The value is taken as it stands, even with a leading dash: "-o -q" sets the prefix "-q".
        // Advancing `i` keeps the value from being parsed again as a word.
        const std::string_view value = argv[++i];
        if (word == "-o") {
          if (value.empty()) {
            *error = "option -o needs a non-empty prefix";
            return kExitUsage;
          }
          options->prefix = value;
        } else if (!ParseScale(value, &options->scale)) {
          *error = "scale " + std::string(value) + " is not a number from 1 to 16";
          return kExitUsage;
        }
      } else if (word == "--pbm") {
        options->pbm = true;
      } else if (word == "-n" || word == "--check") {
        options->check_only = true;
      } else if (word == "-q" || word == "--quiet") {
        options->quiet = true;
      } else if (word == "-h" || word == "--help") {
        options->help = true;
      } else {
        *error = "unknown option " + std::string(word);
        return kExitUsage;
      }
      continue;
    }
    if (have_input) {
      *error = "more than one input file: " + std::string(word);
      return kExitUsage;
    }
    // Set for "-" as well, which leaves the path empty; a separate flag is needed to refuse "-
    // job.bin" as two inputs.
    have_input = true;
    if (word != "-") options->input_path = word;
  }
  return kExitOk;
}

std::string DefaultPrefix(const std::string& input_path) {
  if (input_path.empty()) return "labelpreview";
  const size_t slash = input_path.rfind('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = input_path.rfind('.');
  // Only a dot inside the last path component, and not at its start, begins an extension.
  // "dir.d/job" has its dot at 3, before the name at 6, and stays whole, as does ".job";
  // "a.tar.gz" gives "a.tar".
  if (dot == std::string::npos || dot <= name_start) return input_path;
  return input_path.substr(0, dot);
}

int RunPreview(const PreviewOptions& options, std::FILE* out, std::FILE* err) {
  std::vector<uint8_t> stream;
  if (ReadInput(options.input_path, &stream, err) != kExitOk) return kExitIo;
  const DecodedStream decoded = DecodeStream(stream);
  const std::string prefix = options.prefix.empty() ? DefaultPrefix(options.input_path) : options.prefix;
  // A fault adds one to the total: two completed sheets before it are headed "1 of 3" and "2 of
  // 3".
  const int total = static_cast<int>(decoded.sheets.size()) + (decoded.ok() ? 0 : 1);
  int status = kExitOk;
  for (size_t i = 0; i < decoded.sheets.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    if (!options.quiet) std::fputs(SummarizeSheet(decoded.sheets[i], number, total).c_str(), out);
    // A failure is remembered but does not end the loop, so the later sheets are still summarized
    // and tried.
    if (!options.check_only && WritePictures(decoded.sheets[i], number, options, prefix, out, err) != kExitOk) {
      status = kExitIo;
    }
  }
  if (!decoded.ok()) {
    std::fprintf(err, "labelpreview: %s\n", FormatDecodeError(decoded.error).c_str());
    // Replaces an earlier kExitIo: a malformed stream outranks a file that could not be written.
    status = kExitMalformed;
  } else if (!options.quiet) {
    std::fprintf(out, "job: %zu sheet%s, well formed\n", decoded.sheets.size(),
                 decoded.sheets.size() == 1 ? "" : "s");
  }
  // Summaries may sit in the buffer until now, so a full disk or closed pipe can first show here.
  // The fault's status 1 is kept if already set.
  if (std::fflush(out) != 0) {
    std::fprintf(err, "labelpreview: cannot write the summary: %s\n", std::strerror(errno));
    if (status == kExitOk) status = kExitIo;
  }
  return status;
}

}  // namespace labelpreview

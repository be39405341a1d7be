// Line reading, label format lookup and file rewriting for the model files.
#include "papertool/format_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_util.h"
#include "common/label_format_id.h"
#include "papertool/label_format.h"

namespace papertool {
namespace {

// Matches an entry whose identifier is `id_length` characters long, with the
// name length `length_offset` characters after the marker.
bool MatchEntry(std::string_view entry, std::string_view name, size_t length_offset, size_t id_length,
                std::string* id) {
  int n = labelformatid::HexPairAt(entry, length_offset);
  if (n < 0 || n > kLabelNameMax) return false;
  size_t name_start = id_length + 1;
  if (entry.size() < name_start + static_cast<size_t>(n)) return false;
  if (entry.substr(name_start, static_cast<size_t>(n)) != name) return false;
  id->assign(entry.substr(0, id_length));
  return true;
}

}  // namespace

int ReadFileLine(char* buffer, std::FILE* fp) {
  int count = 0;
  while (count < kLineBufferSize - 1) {
    int c = std::getc(fp);
    if (c == EOF) break;
    buffer[count++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[count] = '\0';
  if (count == 0 && std::ferror(fp)) return -1;
  return count;
}

bool ReadWholeLine(std::FILE* fp, std::string* line) {
  line->clear();
  char buf[kLineBufferSize];
  for (;;) {
    int n = ReadFileLine(buf, fp);
    if (n < 0) return false;
    if (n == 0) break;
    line->append(buf, static_cast<size_t>(n));
    if (buf[n - 1] == '\n') break;
  }
  if (std::ferror(fp)) return false;
  return !line->empty();
}

bool MatchLabelFormatLine(std::string_view line, std::string_view name, std::string* id) {
  size_t marker = line.find(labelformatid::kMarker);
  if (marker == std::string_view::npos) return false;
  std::string_view entry = line.substr(marker);
  // An identifier without a tape name has "/" right after its 15 characters;
  // one with a tape name has a width digit there.
  using namespace labelformatid;
  if (entry.size() > kShortLength && entry[kShortLength] == '/' && HexPairAt(entry, kShortNameLengthOffset) >= 0) {
    return MatchEntry(entry, name, kShortNameLengthOffset, kShortLength, id);
  }
  return MatchEntry(entry, name, kNameLengthOffset, kLength, id);
}

FindResult FindLabelFormat(const std::string& path, std::string_view name, bool page_size_lines_only, std::string* id) {
  fileutil::UniqueFile in(std::fopen(path.c_str(), "re"));
  if (!in) return FindResult::kCannotOpen;
  std::string line;
  while (ReadWholeLine(in.get(), &line)) {
    if (page_size_lines_only && line.compare(0, 9, "*PageSize") != 0) continue;
    if (MatchLabelFormatLine(line, name, id)) return FindResult::kFound;
  }
  return FindResult::kNotFound;
}

void AppendOnOwnLine(std::string_view previous_line, std::string_view line, std::string* out) {
  if (!previous_line.empty() && previous_line.back() != '\n') out->push_back('\n');
  out->append(line);
}

namespace {

// Writes what the transform makes of the file into its "<path>.$$$" copy and
// finishes the copy. False with errno; the copy is then removed.
bool WriteRewrittenCopy(const std::string& path, const LineTransform& transform, fileutil::ReplacementFile* copy) {
  fileutil::UniqueFile in(std::fopen(path.c_str(), "re"));
  if (!in) return false;
  if (!copy->Create(path, path + ".$$$")) return false;

  std::string line, last, text;
  for (;;) {
    if (!ReadWholeLine(in.get(), &line)) {
      if (std::ferror(in.get())) {
        errno = EIO;  // the copy goes with its owner
        return false;
      }
      break;
    }
    text.clear();
    transform(line, false, &text);
    if (!copy->Write(text)) return false;
    last.swap(line);
  }
  text.clear();
  transform(last, true, &text);
  // Everybody who may print reads these files; the bits do not depend on the
  // caller's umask.
  return copy->Write(text) && copy->Finish(0666);
}

}  // namespace

bool RewriteFile(const std::string& path, const LineTransform& transform) {
  fileutil::ReplacementFile copy;
  return WriteRewrittenCopy(path, transform, &copy) && copy.PutInPlace();
}

bool RewriteSet::Stage(const std::string& path, const LineTransform& transform) {
  auto copy = std::make_unique<fileutil::ReplacementFile>();
  if (!WriteRewrittenCopy(path, transform, copy.get())) return false;
  staged_.push_back(std::move(copy));
  return true;
}

bool RewriteSet::Commit() {
  // Copies not reached are removed with the set.
  for (std::unique_ptr<fileutil::ReplacementFile>& copy : staged_) {
    if (!copy->PutInPlace()) return false;
  }
  staged_.clear();
  return true;
}

}  // namespace papertool

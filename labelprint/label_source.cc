// Reading --from: the whole file at once (a label file is small next to the
// labels drawn from it), then split at its line ends.
#include "labelprint/label_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_util.h"

namespace labelprint {
namespace {

// Appends to what `text` already holds, so callers pass an empty string. An interrupted read is
// tried again; any other failure returns at once, with errno still read's own and the bytes read
// so far left in `text`.
bool ReadAll(int fd, std::string* text) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text->append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

// N breaks give N + 1 lines, empty ones included, so an empty line gives one empty string and
// never an empty list.
LabelLines SplitLabelLine(const std::string& line) {
  LabelLines lines;
  size_t start = 0;
  for (;;) {
    const size_t at = line.find("\\n", start);
    lines.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return lines;
    start = at + 2;
  }
}

bool ReadLabelText(const std::string& path, std::string* text) {
  if (path == "-") return ReadAll(STDIN_FILENO, text);
  fileutil::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.valid() && ReadAll(fd.get(), text);
}

std::vector<LabelLines> LabelsOfText(const std::string& text) {
  std::vector<LabelLines> labels;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack its line end.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) labels.push_back(SplitLabelLine(line));
    // After an unended last line this is one past the size, which ends the loop.
    start = end + 1;
  }
  return labels;
}

bool ReadLabelFile(const std::string& path, std::vector<LabelLines>* labels) {
  std::string text;
  // On failure `labels` keeps its old contents.
  if (!ReadLabelText(path, &text)) return false;
  *labels = LabelsOfText(text);
  return true;
}

}  // namespace labelprint

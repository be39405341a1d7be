// Reading the model files line by line, finding a label format by its name,
// and rewriting a file through a temporary copy.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/replacement_file.h"

namespace papertool {

// Reads the next line into a buffer of kLineBufferSize bytes, line end
// included, at most kLineBufferSize - 1 bytes, and ends it with a NUL byte.
// Gives the number of bytes read; 0 at end of file, -1 on a read error.
[[nodiscard]] int ReadFileLine(char* buffer, std::FILE* fp);

// Reads the next whole line, line end included, however long it is. Gives
// false at end of file or on a read error (tell them apart with ferror).
[[nodiscard]] bool ReadWholeLine(std::FILE* fp, std::string* line);

// FindLabelFormat results.
enum class FindResult { kNotFound, kFound, kCannotOpen };

// Looks the label format up by its name and gives its identifier. Finds the
// 25-character identifiers that carry a tape name and the 15-character ones
// without (name length right after "TzL", "/" and the name after the
// identifier). With page_size_lines_only only "*PageSize" lines of a PPD file
// count. errno tells why a file could not be opened.
[[nodiscard]] FindResult FindLabelFormat(const std::string& path, std::string_view name, bool page_size_lines_only,
                                         std::string* id);

// Pure form of the lookup on one line: the identifier when the line names
// the format.
[[nodiscard]] bool MatchLabelFormatLine(std::string_view line, std::string_view name, std::string* id);

// Gets every line of the file, line end included (the last line may lack
// it), and appends what should stand in its place to *out. Called once more
// after the last line with at_end set and that last line again (empty for an
// empty file), to append.
using LineTransform = std::function<void(std::string_view line, bool at_end, std::string* out)>;

// Replaces the file by what the transform makes of it, through the copy
// "<path>.$$$" renamed into place, with permission bits 0666. On any error
// the file is left as it was, the copy is removed and false comes back with
// errno telling why.
[[nodiscard]] bool RewriteFile(const std::string& path, const LineTransform& transform);

// Rewrites of several files that take effect together or not at all: each
// is written to its "<path>.$$$" copy first; Commit renames them all into
// place, and copies not committed are removed when the set goes.
class RewriteSet {
 public:
  RewriteSet() = default;
  RewriteSet(const RewriteSet&) = delete;
  RewriteSet& operator=(const RewriteSet&) = delete;

  // False with errno when the file or its copy cannot be read or written.
  [[nodiscard]] bool Stage(const std::string& path, const LineTransform& transform);
  // False with errno when a rename fails; the files renamed before it stay
  // renamed.
  [[nodiscard]] bool Commit();

 private:
  std::vector<std::unique_ptr<fileutil::ReplacementFile>> staged_;
};

// Appends a whole line to *out so that it starts a line of its own even when
// the text before it lacks a final line end.
void AppendOnOwnLine(std::string_view previous_line, std::string_view line, std::string* out);

}  // namespace papertool

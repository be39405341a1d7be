// The labels' text: the TEXT arguments make one label, a --from file (or
// standard input) one label a line. A backslash and an n in a line ("\n",
// two characters) break it into the label's lines.
#pragma once

#include <string>
#include <vector>

namespace labelprint {

using LabelLines = std::vector<std::string>;

// The lines of one label from a line of the file.
LabelLines SplitLabelLine(const std::string& line);

// One label a line of `path` ("-": standard input); blank lines are left
// out and a CR before the line end is dropped. False with errno when the
// file cannot be read.
bool ReadLabelFile(const std::string& path, std::vector<LabelLines>* labels);

// The two halves of ReadLabelFile: the whole text of `path` ("-": standard
// input; false with errno), and its labels.
bool ReadLabelText(const std::string& path, std::string* text);
std::vector<LabelLines> LabelsOfText(const std::string& text);

}  // namespace labelprint

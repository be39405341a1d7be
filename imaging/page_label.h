// The label a page prints as when the job names no size: the loaded tape
// across, the page's own length along, so a document made for a label of
// any length prints at 1:1 on a continuous tape.
#pragma once

#include <string>

#include "imaging/label_imaging.h"
#include "imaging/page_placement.h"

namespace labelimaging {

struct PageLabel {
  LabelGeometry label;       // the tape across, the page's length along
  PlacementOptions options;  // what the placement rule is to do with the page
  bool label_sized = false;  // the page is as wide as the tape (either way round)
  bool wider = false;        // wider than the tape's printable dots, either way round
};

// Lines along the tape of a length in hundredths of millimetres, cut the
// way PWG raster headers are sized.
int LinesOfHundredths(int hundredths);

// The custom length range (model_table.h's kCustomLengthMm) in hundredths of
// millimetres.
int MinCustomHundredths();
int MaxCustomHundredths();

// The label for a page of page_width x page_height pixels at 180 dpi. A page
// as wide as the tape (its width as sold or its printable dots) prints 1:1
// at its length; a narrower one prints 1:1 centred; a wider one follows
// print-scaling (fit and fill scale it to the printable dots across, the
// label as long as the scaled page; none crops it) turned the way that
// prints it larger, unless orientation-requested says otherwise. The length
// stays within the custom length range.
PageLabel LabelForPage(int page_width, int page_height, const Tape& tape, const PlacementOptions& options);

// The job log's line about a page that is not the tape's width.
std::string PageLabelNote(int page, int page_width, int page_height, const PageLabel& label, const Tape& tape);

}  // namespace labelimaging

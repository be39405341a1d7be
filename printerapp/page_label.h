// The label a page prints as when the job names no size: the loaded tape
// across, the page's own length along, so a document made for a label of
// any length prints at 1:1 on a continuous tape.
#pragma once

#include <string>

#include "cupsfilter/page_placement.h"
#include "imaging/label_imaging.h"

namespace printerapp {

struct PageLabel {
  cupsfilter::LabelGeometry label;       // the tape across, the page's length along
  cupsfilter::PlacementOptions options;  // what the placement rule is to do with the page
  bool label_sized = false;              // the page is as wide as the tape (either way round)
  bool wider = false;                    // wider than the tape's printable dots, either way round
};

// The label for a page of page_width x page_height pixels at 180 dpi. A page
// as wide as the tape (its width as sold or its printable dots) prints 1:1
// at its length; a narrower one prints 1:1 centred; a wider one follows
// print-scaling (fit and fill scale it to the printable dots across, the
// label as long as the scaled page; none crops it) turned the way that
// prints it larger, unless orientation-requested says otherwise. The length
// stays within the custom length range.
PageLabel LabelForPage(int page_width, int page_height, const labelimaging::Tape& tape,
                       const cupsfilter::PlacementOptions& options);

// The job log's line about a page that is not the tape's width.
std::string PageLabelNote(int page, int page_width, int page_height, const PageLabel& label,
                          const labelimaging::Tape& tape);

}  // namespace printerapp

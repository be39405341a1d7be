// The page placement rule applied to a job's pages: every page a filter or
// PAPPL's raster callbacks bring (a PDF or PostScript page, a PWG or Apple
// raster page, an image with its own resolution), at 180 dpi, is placed on
// its label the same way and handed to the label job, with the same line
// in the job's log for a page that is not its label's size.
#pragma once

#include <pappl/pappl.h>

#include "imaging/page_placement.h"
#include "imaging/tapes.h"
#include "printerapp/raster_job.h"

namespace printerapp {

// What the job asks of the placement rule: print-scaling and
// orientation-requested 3..6.
labelimaging::PlacementOptions PlacementOf(pappl_job_t* job, const pappl_pr_options_t* options);

// The label of the job's media size on the loaded tape.
labelimaging::LabelGeometry JobLabel(const labelimaging::Tape& tape, const pappl_pr_options_t* options);

class PagePlacer {
 public:
  // `label` is the size the job names; without one (`continuous`) each
  // page gets a label of its own length on the loaded tape.
  PagePlacer(pappl_job_t* job, LabelJob* label_job, const labelimaging::LabelGeometry& label,
             const labelimaging::PlacementOptions& options, bool continuous)
      : job_(job), label_job_(label_job), label_(label), options_(options), continuous_(continuous) {}

  // The placer of a job whose options name its size or not, as the PDF
  // filter places its pages.
  static PagePlacer ForJob(pappl_job_t* job, LabelJob* label_job, const pappl_pr_options_t* options);

  // Places a page of 180 dpi pixels and prints it; false when the job
  // cannot go on.
  bool PrintImage(const labelimaging::GrayImage& page);
  // Whether a page of width x height pixels at 180 dpi is within the
  // longest label; fails the job (and false) when it is not.
  bool SizeFits(int width, int height) const;
  // Fails the job for a page larger than any label.
  void RefuseTooLarge(double width_mm, double height_mm) const;
  int pages() const { return pages_; }
  // Raster pages name their own size, page by page (a PWG or Apple raster
  // header has its page's size): a page of the tape's width then prints at
  // its own length whatever the job's size, as a batch of labels of
  // different lengths is sent.
  void TakeEachPagesLength() { each_pages_length_ = true; }
  // Raster pages stand across the tape (their rows are the head's lines):
  // a page that fits both ways is taken so.
  void StandAcross() { options_.stands_across = true; }

 private:
  // The label and placement options of a page: the job's size, or the
  // page's own length.
  void ChooseLabel(const labelimaging::GrayImage& page, labelimaging::LabelGeometry* label,
                   labelimaging::PlacementOptions* options);

  pappl_job_t* job_;
  LabelJob* label_job_;
  labelimaging::LabelGeometry label_;
  labelimaging::PlacementOptions options_;
  bool continuous_;
  bool each_pages_length_ = false;
  int pages_ = 0;
  bool told_ = false;
};

}  // namespace printerapp

// The placement rule between the filters and the label job.
#include "printerapp/page_placer.h"

#include <cmath>
#include <cstdlib>

#include "imaging/model_table.h"
#include "imaging/page_label.h"
#include "imaging/page_units.h"
#include "imaging/placement_note.h"
#include "printerapp/media_names.h"

namespace printerapp {
namespace {

using labelimaging::GrayImage;
using labelimaging::LabelGeometry;
using labelimaging::PageLabel;
using labelimaging::Placement;
using labelimaging::PlacementOptions;
using labelimaging::Scaling;

Scaling ScalingOf(pappl_scaling_t scaling) {
  switch (scaling) {
    case PAPPL_SCALING_FIT:
      return Scaling::kFit;
    case PAPPL_SCALING_FILL:
      return Scaling::kFill;
    case PAPPL_SCALING_NONE:
      return Scaling::kNone;
    default:
      return Scaling::kAuto;
  }
}

// Hands a placed page's rows to the label job as one page.
bool PrintPlaced(LabelJob* label_job, const GrayImage& placed) {
  if (!label_job->StartPage(static_cast<unsigned>(placed.width), static_cast<unsigned>(placed.height))) return false;
  for (int y = 0; y < placed.height; ++y) {
    label_job->SetGreyRow(static_cast<unsigned>(y), placed.pixels.data() + static_cast<size_t>(y) * placed.width,
                          static_cast<unsigned>(placed.width));
  }
  return label_job->EndPage();
}

}  // namespace

PlacementOptions PlacementOf(pappl_job_t* job, const pappl_pr_options_t* options) {
  PlacementOptions placement;
  placement.scaling = ScalingOf(options->print_scaling);
  const int orientation = static_cast<int>(RequestedOrientation(job));
  placement.orientation = orientation >= 3 && orientation <= 6 ? orientation : 0;
  return placement;
}

LabelGeometry JobLabel(const labelimaging::Tape& tape, const pappl_pr_options_t* options) {
  LabelGeometry label;
  label.dots = tape.printable_dots;
  label.lines = LinesOfLength(options->media.size_length);
  label.width_mm = tape.sold_width_mm;
  label.length_mm = options->media.size_length / 100.0;
  label.other_widths_mm = {options->media.size_width / 100.0};
  return label;
}

PagePlacer PagePlacer::ForJob(pappl_job_t* job, LabelJob* label_job, const pappl_pr_options_t* options) {
  return PagePlacer(job, label_job, JobLabel(*label_job->tape(), options), PlacementOf(job, options),
                    !JobNamesSize(job));
}

bool PagePlacer::SizeFits(int width, int height) const {
  // No label is longer than the longest custom label, and a larger page
  // would be held whole (a PDF may name 200 x 200 inches, 1.3 G pixels).
  const double max_mm = labelimaging::kCustomLengthMm.max;
  const double width_mm = labelimaging::PixelsToMm(width), height_mm = labelimaging::PixelsToMm(height);
  if (width_mm <= max_mm + 1 && height_mm <= max_mm + 1) return true;
  RefuseTooLarge(width_mm, height_mm);
  return false;
}

void PagePlacer::RefuseTooLarge(double width_mm, double height_mm) const {
  label_job_->Fail(PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR,
                   labelimaging::TooLargeNote(pages_ + 1, width_mm, height_mm).c_str());
}

void PagePlacer::ChooseLabel(const GrayImage& page, LabelGeometry* label, PlacementOptions* options) {
  const labelimaging::Tape& tape = *label_job_->tape();
  *label = label_;
  *options = options_;
  const PageLabel own = labelimaging::LabelForPage(page.width, page.height, tape, options_);
  // A page of the tape's width whose length is the size's within the
  // placement rule's tolerance prints at its own length: clients round a
  // custom length through points (CUPS makes 80 mm a little less), and
  // the label is the page as drawn. A raster page of the tape's width is
  // its label whatever its length.
  const bool own_length =
      own.label_sized && (each_pages_length_ || std::abs(own.label.lines - label_.lines) <=
                                                    std::lround(labelimaging::MmToPixels(1.0)));
  if (!continuous_ && !own_length) return;
  *label = own.label;
  *options = own.options;
  if (!own.label_sized && !told_) {
    told_ = true;
    papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "%s",
                labelimaging::PageLabelNote(pages_, page.width, page.height, own, tape).c_str());
  }
}

bool PagePlacer::PrintImage(const GrayImage& page) {
  ++pages_;
  LabelGeometry label;
  PlacementOptions options;
  ChooseLabel(page, &label, &options);
  const Placement placement = labelimaging::PlacePage(page.width, page.height, label, options);
  if (!continuous_ && !placement.label_sized && !told_) {
    told_ = true;
    papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "%s",
                labelimaging::NotLabelSizeNote(pages_, page.width, page.height, label, label_job_->tape()->name,
                                               placement)
                    .c_str());
  }
  GrayImage placed;
  labelimaging::RenderPlacement(page, placement, label, &placed);
  return PrintPlaced(label_job_, placed);
}

}  // namespace printerapp

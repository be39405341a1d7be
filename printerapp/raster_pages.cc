// The raster pages of a job, gathered and placed.
#include "printerapp/raster_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "imaging/label_imaging.h"
#include "imaging/page_resample.h"
#include "printerapp/page_placer.h"
#include "printerapp/png_reader.h"
#include "printerapp/raster_job.h"

namespace printerapp {
namespace {

using labelimaging::GrayImage;

// The job data PAPPL carries between the callbacks.
struct RasterJob {
  std::unique_ptr<LabelJob> label_job;
  PagePlacer placer;
  GrayImage page;  // the page being gathered, at its own resolution
  int x_dpi = 0, y_dpi = 0;
  bool refused = false;  // the page was refused: its lines are not kept
};

RasterJob* JobOf(pappl_job_t* job) { return static_cast<RasterJob*>(papplJobGetData(job)); }

// The longest side a label takes (the longest custom label) and the
// widest page across the tape (16 times the head), in 180 dpi pixels.
bool PageFits(RasterJob* raster, unsigned width, unsigned height, unsigned page) {
  const int width_180 = labelimaging::PixelsAt180(static_cast<int>(std::min(width, 1u << 20)), raster->x_dpi);
  const int height_180 = labelimaging::PixelsAt180(static_cast<int>(std::min(height, 1u << 20)), raster->y_dpi);
  const int longest = MaxPageLines(), widest = 16 * labelimaging::kHeadDots;
  const int along = std::max(width_180, height_180), across = std::min(width_180, height_180);
  // The page is gathered whole at its own resolution: a header may name
  // a tiny resolution and a huge page, so its pixels are bounded too.
  const bool held = static_cast<size_t>(width) * height <= kImageMaxPixels;
  if (width > 0 && height > 0 && along <= longest && across <= widest && held) return true;
  char message[300];
  std::snprintf(message, sizeof message,
                "Page %u of %u x %u pixels at %d x %d dpi is no label: a label takes at most %d x %d pixels at "
                "180 dpi, %zu pixels in all.",
                page, width, height, raster->x_dpi, raster->y_dpi, widest, longest, kImageMaxPixels);
  raster->label_job->RefusePage(message);
  return false;
}

// A page PAPPL's image filter drew (a PNG or JPEG without a resolution,
// on the job's size) is the size's page with the image already placed by
// print-scaling on it: PAPPL hands on the scaling it chose, and scaling
// the page once more would shrink it by the tape's margins.
bool DrawnByImageFilter(pappl_job_t* job) {
  const char* format = papplJobGetFormat(job);
  return format != nullptr && (std::strcmp(format, "image/png") == 0 || std::strcmp(format, "image/jpeg") == 0);
}

}  // namespace

bool StartJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  std::unique_ptr<LabelJob> label_job = LabelJob::Start(job, options, device);
  if (!label_job) return false;
  LabelJob* label = label_job.get();
  auto* raster = new RasterJob{std::move(label_job), PagePlacer::ForJob(job, label, options), {}, 0, 0, false};
  if (DrawnByImageFilter(job)) {
    labelimaging::PlacementOptions as_drawn = PlacementOf(job, options);
    as_drawn.scaling = labelimaging::Scaling::kNone;
    raster->placer = PagePlacer(job, label, JobLabel(*label->tape(), options), as_drawn, false);
  } else {
    raster->placer.TakeEachPagesLength();
  }
  raster->placer.StandAcross();
  papplJobSetData(job, raster);
  return true;
}

bool StartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned page) {
  RasterJob* raster = JobOf(job);
  if (raster == nullptr) return false;
  const cups_page_header2_t& header = options->header;
  if (header.cupsBitsPerPixel != 8 || header.cupsColorSpace != CUPS_CSPACE_SW) {
    char message[200];
    std::snprintf(message, sizeof message, "Page of %u bits a pixel in color space %d: 8-bit grey is needed.",
                  header.cupsBitsPerPixel, static_cast<int>(header.cupsColorSpace));
    raster->label_job->RefusePage(message);
    return false;
  }
  // A header without a resolution is taken at 180 dpi.
  raster->x_dpi = header.HWResolution[0] > 0 ? static_cast<int>(header.HWResolution[0]) : labelimaging::kResolutionDpi;
  raster->y_dpi = header.HWResolution[1] > 0 ? static_cast<int>(header.HWResolution[1]) : labelimaging::kResolutionDpi;
  raster->refused = !PageFits(raster, header.cupsWidth, header.cupsHeight, page);
  if (raster->refused) return false;
  raster->page.width = static_cast<int>(header.cupsWidth);
  raster->page.height = static_cast<int>(header.cupsHeight);
  raster->page.pixels.assign(static_cast<size_t>(header.cupsWidth) * header.cupsHeight, 0xFF);
  return true;
}

bool WriteLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned y,
               const unsigned char* line) {
  RasterJob* raster = JobOf(job);
  if (raster == nullptr || raster->refused) return false;
  if (y >= static_cast<unsigned>(raster->page.height)) return true;
  const unsigned width = std::min(options->header.cupsWidth, static_cast<unsigned>(raster->page.width));
  std::memcpy(raster->page.pixels.data() + static_cast<size_t>(y) * raster->page.width, line, width);
  return true;
}

bool EndPage(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned) {
  RasterJob* raster = JobOf(job);
  if (raster == nullptr || raster->refused) return false;
  GrayImage page = std::move(raster->page);
  raster->page = GrayImage();
  if (papplJobIsCanceled(job)) return true;
  papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "Raster page of %dx%d pixels at %dx%d dpi.", page.width, page.height,
              raster->x_dpi, raster->y_dpi);
  labelimaging::ResampleTo180(raster->x_dpi, raster->y_dpi, &page);
  return raster->placer.PrintImage(page);
}

bool EndJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  std::unique_ptr<RasterJob> raster(JobOf(job));
  papplJobSetData(job, nullptr);
  return raster != nullptr && raster->label_job->EndJob();
}

}  // namespace printerapp

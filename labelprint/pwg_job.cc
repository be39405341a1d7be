// What a PWG raster job of labels asks of the printer and what it tells it.
#include "labelprint/pwg_job.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "imaging/media_sizes.h"
#include "labelprint/pwg_document.h"

namespace labelprint {
namespace {

// IPP_TAG_ZERO matches a value of whatever type, as printers may send keywords or MIME types here.
// An attribute that is absent gives the same answer as one without the value; callers that care
// about the difference look for the attribute themselves.
bool HasString(ipp_t* attrs, const char* name, const char* value) {
  ipp_attribute_t* attr = ippFindAttribute(attrs, name, IPP_TAG_ZERO);
  return attr != nullptr && ippContainsString(attr, value);
}

// The tape of a media-col's size and type.
const labelimaging::Tape* TapeOfMediaCol(ipp_t* col) {
  if (col == nullptr) return nullptr;
  // The libcups getters accept a null attribute or collection, so a missing member needs no test
  // of its own: a missing name becomes "", a missing size gives width 0.
  const char* name = ippGetString(ippFindAttribute(col, "media-size-name", IPP_TAG_ZERO), 0, nullptr);
  const char* type = ippGetString(ippFindAttribute(col, "media-type", IPP_TAG_ZERO), 0, nullptr);
  ipp_t* size = ippGetCollection(ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION), 0);
  const int width = ippGetInteger(ippFindAttribute(size, "x-dimension", IPP_TAG_INTEGER), 0);
  // Only an explicit tube type makes a tube; a media-col without media-type is read as tape.
  const bool tube = type != nullptr && std::strcmp(type, labelimaging::kMediaTypeTube) == 0;
  return labelimaging::TapeOfMedia(name != nullptr ? name : "", width, tube);
}

// The tape of a media keyword: a size name of ours, else its dimensions.
const labelimaging::Tape* TapeOfMediaName(const char* name) {
  if (name == nullptr) return nullptr;
  // libcups can read the dimensions out of a self-describing size name, giving the width in
  // hundredths of a millimetre. A name it cannot read leaves width 0, so only the name itself can
  // match. A keyword carries no media type, hence `false` for the tube.
  pwg_media_t* pwg = pwgMediaForPWG(name);
  return labelimaging::TapeOfMedia(name, pwg != nullptr ? pwg->width : 0, false);
}

// The lowest whole multiple of 180 dpi the printer takes PWG raster at;
// 180 when it does not say.
std::optional<int> ChooseResolution(ipp_t* attrs) {
  ipp_attribute_t* attr = ippFindAttribute(attrs, "pwg-raster-document-resolution-supported", IPP_TAG_RESOLUTION);
  // No attribute and no usable value are different answers: the first assumes 180, the second
  // returns nothing and makes SendPwgJob refuse the job.
  if (attr == nullptr) return labelimaging::kResolutionDpi;
  std::optional<int> best;
  for (int i = 0; i < ippGetCount(attr); ++i) {
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = ippGetResolution(attr, i, &y, &units);
    // Only square resolutions in dots per inch count, since each dot becomes a square of whole
    // pixels. Of 300, 360 and 720 the result is 360; 600 alone gives none.
    if (units != IPP_RES_PER_INCH || x != y || x % labelimaging::kResolutionDpi != 0) continue;
    if (!best || x < *best) best = x;
  }
  return best;
}

// The lowest whole multiple of 180 dpi of urf-supported's "RS" entry
// ("RS180-360"); 180 when it does not say.
std::optional<int> ChooseAppleResolution(ipp_t* attrs) {
  ipp_attribute_t* attr = ippFindAttribute(attrs, "urf-supported", IPP_TAG_ZERO);
  // ippGetCount is 0 for a missing attribute, so the loop is skipped and the 180 at the end is
  // returned.
  for (int i = 0; i < ippGetCount(attr); ++i) {
    const char* value = ippGetString(attr, i, nullptr);
    // The first entry that starts with "RS" decides; later ones are not looked at.
    if (value == nullptr || std::strncmp(value, "RS", 2) != 0) continue;
    std::optional<int> best;
    // Walks the numbers between the dashes: "RS180-360" reads 180, steps over the dash, reads 360
    // and stops at the end with 180 as the lowest. "RS300-600" has no multiple of 180 and returns
    // nothing.
    for (const char* p = value + 2; *p != '\0';) {
      char* end = nullptr;
      const long dpi = std::strtol(p, &end, 10);
      // strtol leaves `end` at `p` when there is no number.
      if (end == p) break;
      if (dpi > 0 && dpi % labelimaging::kResolutionDpi == 0 && (!best || dpi < *best)) best = static_cast<int>(dpi);
      p = *end == '-' ? end + 1 : end;
      if (*end != '-') break;
    }
    return best;
  }
  return labelimaging::kResolutionDpi;
}

}  // namespace

DestinationError AskPrinterTape(IppTarget* target, bool or_default, const labelimaging::Tape** tape,
                                std::string* detail) {
  ipp_t* attrs = nullptr;
  const DestinationError error = target->GetAttributes(
      {"media-ready", "media-col-ready", "media-default", "media-col-default"}, &attrs, detail);
  if (error != DestinationError::kNone) return error;
  // What is loaded is asked before what is the default, and the keyword before the collection;
  // each step runs only if the earlier ones found no tape. Only the first value of each attribute
  // is looked at, so a printer with several media ready is judged by its first.
  const labelimaging::Tape* found =
      TapeOfMediaName(ippGetString(ippFindAttribute(attrs, "media-ready", IPP_TAG_ZERO), 0, nullptr));
  if (found == nullptr) found = TapeOfMediaCol(ippGetCollection(ippFindAttribute(attrs, "media-col-ready", IPP_TAG_BEGIN_COLLECTION), 0));
  if (found == nullptr && or_default) {
    found = TapeOfMediaName(ippGetString(ippFindAttribute(attrs, "media-default", IPP_TAG_ZERO), 0, nullptr));
    if (found == nullptr) found = TapeOfMediaCol(ippGetCollection(ippFindAttribute(attrs, "media-col-default", IPP_TAG_BEGIN_COLLECTION), 0));
  }
  // The strings and collections read above belong to `attrs`, so it can go only after the last
  // lookup.
  ippDelete(attrs);
  if (found == nullptr) {
    *detail = target->name() + " does not say which tape it has loaded";
    return DestinationError::kNoTape;
  }
  *tape = found;
  return DestinationError::kNone;
}

DestinationError SendPwgJob(IppTarget* target, const LabelBatch& batch, std::optional<RasterFormat> format, bool raw,
                            std::string* detail) {
  ipp_t* attrs = nullptr;
  DestinationError error = target->GetAttributes(
      {"document-format-supported", "pwg-raster-document-resolution-supported", "pwg-raster-document-type-supported",
       "urf-supported", "copies-supported", "finishings-supported"},
      &attrs, detail);
  if (error != DestinationError::kNone) return error;
  // A format given by the caller is used without asking what the target supports. Otherwise PWG
  // raster is preferred, and also assumed when the target lists no formats at all; only a list
  // with neither format is refused.
  if (!format) {
    if (ippFindAttribute(attrs, "document-format-supported", IPP_TAG_ZERO) == nullptr ||
        HasString(attrs, "document-format-supported", "image/pwg-raster")) {
      format = RasterFormat::kPwg;
    } else if (HasString(attrs, "document-format-supported", "image/urf")) {
      format = RasterFormat::kApple;
    } else {
      ippDelete(attrs);
      *detail = target->name() + " takes neither PWG raster (image/pwg-raster) nor Apple raster (image/urf)";
      return DestinationError::kRefused;
    }
  }
  // Pixels are grey by default. They become 1 bit only when the printer lists its types, has
  // black_1 among them and lacks sgray_8, and never for Apple raster, which MakePwgDocument would
  // refuse.
  PwgFormat pixels;
  pixels.apple = *format == RasterFormat::kApple;
  const std::optional<int> dpi = pixels.apple ? ChooseAppleResolution(attrs) : ChooseResolution(attrs);
  if (!dpi) {
    ippDelete(attrs);
    *detail = target->name() + " takes raster at no multiple of 180 dpi";
    return DestinationError::kRefused;
  }
  pixels.dpi = *dpi;
  // Grey when the printer takes it, so that it halftones pictures itself.
  pixels.one_bit = !pixels.apple &&
                   ippFindAttribute(attrs, "pwg-raster-document-type-supported", IPP_TAG_ZERO) != nullptr &&
                   !HasString(attrs, "pwg-raster-document-type-supported", "sgray_8") &&
                   HasString(attrs, "pwg-raster-document-type-supported", "black_1");
  const int copies = batch.copies < 1 ? 1 : batch.copies;
  // Without a copies-supported range `upper` stays below 2 and the printer is asked for no copies.
  // For 5 copies, a range of 1-99 sends the document once with copies=5, while 1-3 sends the
  // labels five times over and no copies attribute.
  int upper = 1;
  ippGetRange(ippFindAttribute(attrs, "copies-supported", IPP_TAG_RANGE), 0, &upper);
  // Copies the printer cannot make go in the document.
  const bool printer_copies = copies > 1 && upper >= copies;
  // Trimming needs both a batch that cuts and a printer that lists it; otherwise the request
  // carries no finishings at all.
  const bool trim = labelimaging::AutoCuts(batch.cutting) &&
                    ippContainsInteger(ippFindAttribute(attrs, "finishings-supported", IPP_TAG_ENUM),
                                       IPP_FINISHINGS_TRIM);
  // All answers are now in local values; nothing below may read `attrs`.
  ippDelete(attrs);

  std::string document;
  // The copy count goes either into the document or into the request, never both, or 3 copies
  // would print as 9. A successful return also means that the batch has a tape and at least one
  // label, which `batch.tape->name` and `batch.labels.front()` below depend on.
  if (!MakePwgDocument(batch, pixels, printer_copies ? 1 : copies, &document, detail)) return DestinationError::kRefused;

  // `raw` changes only the format's name; the document's bytes are the same.
  ipp_t* request =
      target->NewPrintJob(batch.title, raw ? "application/vnd.cups-raw" : pixels.apple ? "image/urf" : "image/pwg-raster");
  if (printer_copies) ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", copies);
  if (trim) ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_ENUM, "finishings", IPP_FINISHINGS_TRIM);
  // The media is the tape, as long as the first label: each page carries
  // its own length.
  const std::optional<labelimaging::MediaSize> size =
      labelimaging::MediaSizeOf(batch.tape->name, labelimaging::HundredthsForDots(batch.labels.front().lines));
  if (!size) {
    *detail = std::string("the tape ") + batch.tape->name + " has no media size";
    return DestinationError::kRefused;
  }
  ipp_t* col = ippNew();
  ipp_t* dimensions = ippNew();
  // Both dimensions are in hundredths of a millimetre, the unit of media-size: a tape 18 mm wide
  // is 1800.
  ippAddInteger(dimensions, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", size->width);
  ippAddInteger(dimensions, IPP_TAG_ZERO, IPP_TAG_INTEGER, "y-dimension", size->length);
  ippAddCollection(col, IPP_TAG_ZERO, "media-size", dimensions);
  // Width alone cannot tell a tube from a tape, so the type goes with the size; TapeOfMediaCol
  // reads the same pair in the other direction.
  ippAddString(col, IPP_TAG_ZERO, IPP_TAG_KEYWORD, "media-type", nullptr,
               size->tube ? labelimaging::kMediaTypeTube : labelimaging::kMediaTypeTape);
  ippAddCollection(request, IPP_TAG_JOB, "media-col", col);
  // ippAddCollection keeps its own reference, so these calls only give up ours, and the
  // collections live on inside the request.
  ippDelete(dimensions);
  ippDelete(col);
  return target->Print(request, document, detail);
}

}  // namespace labelprint

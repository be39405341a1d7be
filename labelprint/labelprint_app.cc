// The order of labelprint's work: everything that can fail on the user's
// input (names, files, fonts, data, lengths) fails before anything is
// written or sent.
#include "labelprint/labelprint_app.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "imaging/label_job.h"
#include "imaging/model_table.h"
#include "labelprint/batch_labels.h"
#include "labelprint/label_outputs.h"
#include "labelprint/output_files.h"
#include "labelprint/picture_input.h"
#include "labelprint/same_length.h"
#include "labelprint/send_labels.h"
#include "labelprint/tape_names.h"
#include "labelprint/vector_pdf.h"

namespace labelprint {
namespace {

using labelimaging::DesignError;

// The model a job stream is written for when -m is not given: the first of
// the model table, as the sample label and the packages use it.
const labelimaging::ModelSpec& ModelOf(const Options& options) {
  // An unknown name falls back to the first model just as an empty one does, so a caller gets no
  // sign here that the name was not found.
  const labelimaging::ModelSpec* model = options.model.empty() ? nullptr : labelimaging::FindModel(options.model);
  return model != nullptr ? *model : labelimaging::TapeModels().front();
}

// The names are compared exactly, so `tape` must be spelled as the model table spells its media.
bool ModelTakes(const labelimaging::ModelSpec& model, std::string_view tape) {
  for (std::string_view media : model.media) {
    if (media == tape) return true;
  }
  return false;
}

// A model counts as having a cutter when "ON" is among its auto_cut values; an empty list means
// none.
bool HasCutter(const labelimaging::ModelSpec& model) {
  for (std::string_view item : model.auto_cut) {
    if (item == "ON") return true;
  }
  return false;
}

// A label that is too long and one that is too large share kDoesNotFit; the message, not the
// status, tells them apart. With no default case, a compiler that checks enum switches can point
// out a new DesignError left out here.
ExitStatus StatusOf(DesignError error) {
  switch (error) {
    case DesignError::kNone: return ExitStatus::kOk;
    case DesignError::kEmpty: return ExitStatus::kEmpty;
    case DesignError::kUnknownFont: return ExitStatus::kUnknownFont;
    case DesignError::kMissingGlyphs: return ExitStatus::kMissingGlyphs;
    case DesignError::kCannotEncode: return ExitStatus::kCannotEncode;
    case DesignError::kTooLong:
    case DesignError::kTooLarge: return ExitStatus::kDoesNotFit;
    case DesignError::kNoMemory: return ExitStatus::kFile;
  }
  return ExitStatus::kFile;
}

// "label 3 (\"PORT 17\")" in a batch, "the label" alone.
std::string LabelName(const std::vector<LabelContent>& labels, size_t index) {
  // `index` counts from 0 and the name from 1. A label whose first line is empty, or that has no
  // lines, is named by its number alone.
  if (labels.size() <= 1) return "the label";
  std::string name = "label " + std::to_string(index + 1);
  const std::vector<std::string>& lines = labels[index].lines;
  if (!lines.empty() && !lines[0].empty()) name += " (\"" + lines[0] + "\")";
  return name;
}

// Sets the message and gives the status in one expression, so that a failing step can return it
// directly.
ExitStatus FileError(const std::string& detail, std::string* message) {
  *message = detail;
  return ExitStatus::kFile;
}

// The labels of a run: the design they share, each one's own lines and
// codes, and each drawn.
struct DrawnBatch {
  // Its lines and codes are not filled in here: they differ from label to label and stay in
  // `contents`.
  labelimaging::LabelDesign design;
  // Runs parallel to `labels`: labels[i] is drawn from contents[i], so neither may be reordered or
  // filtered alone.
  std::vector<LabelContent> contents;
  std::vector<labelimaging::DrawnLabel> labels;
};

// The design every label shares: the options' layout and the pictures.
ExitStatus DesignOf(const Options& options, labelimaging::LabelDesign* design, std::string* message) {
  design->font = options.font;
  design->size_pt = options.size_pt;
  design->align = options.align;
  // A die-cut label has a fixed length, which takes the place of the length option.
  design->length_mm = options.die_cut.empty() ? options.length_mm : options.die_cut_length_mm;
  design->margin_mm = options.margin_mm;
  design->code_text = options.code_text;
  design->frame = options.frame;
  design->invert = options.invert;
  design->allow_missing_glyphs = options.allow_missing_glyphs;
  // Sized first, so that each picture is read straight into its own place and keeps the order of
  // the options.
  design->pictures.resize(options.images.size());
  for (size_t i = 0; i < options.images.size(); ++i) {
    std::string detail;
    if (ReadPicture(options.images[i], &design->pictures[i], &detail) != PictureRead::kOk) {
      return FileError("cannot read the picture " + options.images[i] + ": " + detail, message);
    }
  }
  return ExitStatus::kOk;
}

// --pdf (vectors, each label's design painted again) and --pdf-raster
// (the dots).
ExitStatus AddPdfs(const Options& options, const labelimaging::Tape& tape, const DrawnBatch& batch,
                   OutputFiles* files, std::string* message) {
  std::string detail;
  // The two PDFs are independent: either, both or neither may be asked for. The first needs the
  // design and the contents as well as the drawn labels, the second the drawn labels alone.
  if (!options.pdf.empty()) {
    std::string pdf;
    if (!VectorPdfOfLabels(tape, batch.design, batch.contents, batch.labels, &pdf, &detail)) {
      return FileError("no PDF of the labels: " + detail, message);
    }
    if (!files->Add(options.pdf, std::move(pdf), &detail)) return FileError(detail, message);
  }
  if (!options.pdf_raster.empty()) {
    std::string pdf;
    if (!PdfOfLabels(tape, batch.labels, &pdf)) return FileError("no PDF of the labels", message);
    if (!files->Add(options.pdf_raster, std::move(pdf), &detail)) return FileError(detail, message);
  }
  return ExitStatus::kOk;
}

// The tape the labels are drawn for: the one asked for, the destination's
// (--tape auto, or -d without --tape), or the model's default. A tape
// asked for that differs from the one the destination has loaded is a
// warning: the user may be about to load it.
ExitStatus ChooseTape(const Options& options, const labelimaging::ModelSpec& model, const labelimaging::Tape** tape,
                      std::string* message, std::vector<std::string>* warnings) {
  // Here the destination has to answer, since no other tape is known: a failure to learn its tape
  // ends the run. In the other branch the same failure is passed over.
  if (options.tape == "auto" || (options.tape.empty() && !options.destination.empty())) {
    const ExitStatus status = LoadedTape(options.destination, tape, message);
    if (status != ExitStatus::kOk) return status;
  } else {
    *tape = labelimaging::FindTape(options.tape.empty() ? labelimaging::kDefaultMedia : options.tape);
    // This check only serves the warning. If the destination gives no answer, its message goes to
    // `ignored` and the run goes on with the tape asked for. The tapes are compared by address,
    // not by name, so both lookups must give the same object for the same tape.
    const labelimaging::Tape* loaded = nullptr;
    std::string ignored;
    if (*tape != nullptr && !options.destination.empty() &&
        LoadedTape(options.destination, &loaded, &ignored) == ExitStatus::kOk && loaded != *tape) {
      warnings->push_back("warning: " + options.destination + " has " + TapeWords(*loaded) + " (" + loaded->name +
                          ") loaded; the labels are for " + TapeWords(**tape) + " (" + (*tape)->name + ")");
    }
  }
  // Has to come before the next step, which reads the tape's name.
  if (*tape == nullptr) {
    *message = "no tape \"" + options.tape + "\"";
    return ExitStatus::kUnknownName;
  }
  // A die-cut label is looked up under its own name, not under that of the tape it is drawn for.
  // The model matters only for a job stream, so without -o it is not checked. With -o, "-m lwv300
  // --tape 21x45" ends here with "the lwv300 takes no tzFL21x45mm label".
  const std::string item = options.die_cut.empty() ? std::string((*tape)->name) : options.die_cut;
  if (!options.output.empty() && !ModelTakes(model, item)) {
    *message = "the " + std::string(model.code) + " takes no " + item + (options.die_cut.empty() ? " tape" : " label");
    return ExitStatus::kUnknownName;
  }
  return ExitStatus::kOk;
}

// Every label drawn before anything goes out.
ExitStatus DrawLabels(const Options& options, const labelimaging::Tape& tape, DrawnBatch* batch,
                      std::string* message) {
  std::vector<LabelContent>& contents = batch->contents;
  // The clock is read once for the run, so every label gets the same date even when drawing passes
  // midnight.
  const std::time_t now = std::time(nullptr);
  std::tm date{};
  localtime_r(&now, &date);
  const ExitStatus status = MakeLabelContents(options, date, &contents, message);
  if (status != ExitStatus::kOk) return status;
  if (contents.empty()) {
    *message = (options.from == "-" ? std::string("the standard input") : options.from) + " has no label";
    return ExitStatus::kEmpty;
  }
  const ExitStatus design_status = DesignOf(options, &batch->design, message);
  if (design_status != ExitStatus::kOk) return design_status;
  // A working copy takes each label's lines and codes in turn, while the shared design in `batch`
  // stays free of them for the vector PDF, which is given the contents separately.
  labelimaging::LabelDesign design = batch->design;
  std::vector<labelimaging::DrawnLabel>* labels = &batch->labels;
  // All the places are made before drawing, as DrawLabel gets a pointer to one of them.
  labels->resize(contents.size());
  for (size_t i = 0; i < contents.size(); ++i) {
    design.lines = contents[i].lines;
    design.codes = contents[i].codes;
    std::string detail;
    // The first label that cannot be drawn ends the run and is the one named in the message; later
    // labels are not tried.
    const DesignError error = labelimaging::DrawLabel(design, tape, &(*labels)[i], &detail);
    if (error != DesignError::kNone) {
      *message = LabelName(contents, i) + ": " + detail;
      return StatusOf(error);
    }
  }
  // Has to wait for the whole loop, because the longest label is known only once all are drawn.
  if (options.same_length) MakeSameLength(options.align, labels);
  return ExitStatus::kOk;
}

}  // namespace

ExitStatus RunLabelprint(const Options& options, std::string* message, std::vector<std::string>* warnings) {
  const labelimaging::ModelSpec& model = ModelOf(options);
  const labelimaging::Tape* tape = nullptr;
  ExitStatus status = ChooseTape(options, model, &tape, message, warnings);
  if (status != ExitStatus::kOk) return status;
  DrawnBatch drawn;
  status = DrawLabels(options, *tape, &drawn, message);
  if (status != ExitStatus::kOk) return status;
  // A reference, not a copy: the labels are moved away for sending further down, so whatever reads
  // them has to come before that.
  std::vector<labelimaging::DrawnLabel>& labels = drawn.labels;

  labelimaging::JobSettings settings;
  settings.sheet.tape = tape;
  // Without a cutter the job stream is written with kNoCut, whatever the options say, and the
  // preview follows because it copies these settings. Without -o the model plays no part, and the
  // batch sent to a destination takes the options' cutting as it is.
  settings.sheet.cutting = options.output.empty() || HasCutter(model) ? options.cutting : labelimaging::Cutting::kNoCut;
  // Numbered copies are labels of their own.
  const int copies = CopiesAreNumbered(options) ? 1 : options.copies;
  // With "--serial 7:5 --copies 3" the contents already hold three labels, 7, 12 and 17; a count
  // of 3 here as well would make nine sheets.
  settings.copies = copies;

  OutputFiles files;
  std::string detail;
  if (!options.output.empty()) {
    std::string stream;
    const labelimaging::JobResult result = BuildJobStream(settings, labels, &stream);
    if (result != labelimaging::JobResult::kOk) return FileError(labelimaging::JobResultText(result), message);
    if (!files.Add(options.output, std::move(stream), &detail)) return FileError(detail, message);
  }
  if (!options.preview.empty()) {
    // One picture a label, its copies left out.
    labelimaging::JobSettings once = settings;
    // A stream of its own is built for the preview: two labels in three copies are six sheets in
    // the job but two pictures.
    once.copies = 1;
    std::string stream;
    std::vector<std::pair<std::string, std::string>> pictures;
    if (BuildJobStream(once, labels, &stream) != labelimaging::JobResult::kOk ||
        !PicturesOfStream(stream, options.preview, &pictures, &detail)) {
      return FileError("no preview: " + detail, message);
    }
    for (auto& [path, png] : pictures) {
      if (!files.Add(path, std::move(png), &detail)) return FileError(detail, message);
    }
  }
  status = AddPdfs(options, *tape, drawn, &files, message);
  if (status != ExitStatus::kOk) return status;
  // Sent only when every output has been built, and before the files are committed, so a printer
  // that refuses the batch leaves no files behind.
  if (!options.destination.empty()) {
    LabelBatch batch;
    batch.tape = tape;
    // `labels` is not to be used after this line.
    batch.labels = std::move(labels);
    batch.copies = copies;
    batch.cutting = options.cutting;
    status = SendBatch(options.destination, batch, message);
    if (status != ExitStatus::kOk) return status;
  }
  if (!files.Commit(&detail)) return FileError(detail, message);
  return ExitStatus::kOk;
}

}  // namespace labelprint

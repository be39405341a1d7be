// The order of labelprint's work: everything that can fail on the user's
// input (names, files, fonts, data, lengths) fails before anything is
// written or sent.
#include "labelprint/labelprint_app.h"

#include <cerrno>
#include <cstring>

#include "imaging/label_job.h"
#include "imaging/model_table.h"
#include "labelprint/label_outputs.h"
#include "labelprint/label_source.h"
#include "labelprint/output_files.h"
#include "labelprint/picture_input.h"
#include "labelprint/send_labels.h"
#include "labelprint/vector_pdf.h"

namespace labelprint {
namespace {

using labelimaging::DesignError;

// The model a job stream is written for when -m is not given: the first of
// the model table, as the sample label and the packages use it.
const labelimaging::ModelSpec& ModelOf(const Options& options) {
  const labelimaging::ModelSpec* model = options.model.empty() ? nullptr : labelimaging::FindModel(options.model);
  return model != nullptr ? *model : labelimaging::TapeModels().front();
}

bool ModelTakes(const labelimaging::ModelSpec& model, std::string_view tape) {
  for (std::string_view media : model.media) {
    if (media == tape) return true;
  }
  return false;
}

bool HasCutter(const labelimaging::ModelSpec& model) {
  for (std::string_view item : model.auto_cut) {
    if (item == "ON") return true;
  }
  return false;
}

ExitStatus StatusOf(DesignError error) {
  switch (error) {
    case DesignError::kNone: return ExitStatus::kOk;
    case DesignError::kEmpty: return ExitStatus::kEmpty;
    case DesignError::kUnknownFont: return ExitStatus::kUnknownFont;
    case DesignError::kCannotEncode: return ExitStatus::kCannotEncode;
    case DesignError::kTooLong:
    case DesignError::kTooLarge: return ExitStatus::kDoesNotFit;
    case DesignError::kNoMemory: return ExitStatus::kFile;
  }
  return ExitStatus::kFile;
}

// "label 3 (\"PORT 17\")" in a batch, "the label" alone.
std::string LabelName(const std::vector<LabelLines>& labels, size_t index) {
  if (labels.size() <= 1) return "the label";
  std::string name = "label " + std::to_string(index + 1);
  if (!labels[index].empty() && !labels[index][0].empty()) name += " (\"" + labels[index][0] + "\")";
  return name;
}

ExitStatus FileError(const std::string& detail, std::string* message) {
  *message = detail;
  return ExitStatus::kFile;
}

// The design every label shares: the options' layout and the pictures.
ExitStatus DesignOf(const Options& options, labelimaging::LabelDesign* design, std::string* message) {
  design->font = options.font;
  design->size_pt = options.size_pt;
  design->align = options.align;
  design->codes = options.codes;
  design->length_mm = options.length_mm;
  design->margin_mm = options.margin_mm;
  design->code_text = options.code_text;
  design->frame = options.frame;
  design->invert = options.invert;
  design->pictures.resize(options.images.size());
  for (size_t i = 0; i < options.images.size(); ++i) {
    std::string detail;
    if (ReadPicture(options.images[i], &design->pictures[i], &detail) != PictureRead::kOk) {
      return FileError("cannot read the picture " + options.images[i] + ": " + detail, message);
    }
  }
  return ExitStatus::kOk;
}

// --pdf (vectors, the design painted again) and --pdf-raster (the dots).
ExitStatus AddPdfs(const Options& options, const labelimaging::Tape& tape, const labelimaging::LabelDesign& design,
                   const std::vector<LabelLines>& texts, const std::vector<labelimaging::DrawnLabel>& labels,
                   OutputFiles* files, std::string* message) {
  std::string detail;
  if (!options.pdf.empty()) {
    std::string pdf;
    if (!VectorPdfOfLabels(tape, design, texts, labels, &pdf, &detail)) {
      return FileError("no PDF of the labels: " + detail, message);
    }
    if (!files->Add(options.pdf, std::move(pdf), &detail)) return FileError(detail, message);
  }
  if (!options.pdf_raster.empty()) {
    std::string pdf;
    if (!PdfOfLabels(tape, labels, &pdf)) return FileError("no PDF of the labels", message);
    if (!files->Add(options.pdf_raster, std::move(pdf), &detail)) return FileError(detail, message);
  }
  return ExitStatus::kOk;
}

}  // namespace

ExitStatus RunLabelprint(const Options& options, std::string* message) {
  // The tape.
  const labelimaging::ModelSpec& model = ModelOf(options);
  const labelimaging::Tape* tape = nullptr;
  if (options.tape == "auto" || (options.tape.empty() && !options.destination.empty())) {
    const ExitStatus status = LoadedTape(options.destination, &tape, message);
    if (status != ExitStatus::kOk) return status;
  } else {
    tape = labelimaging::FindTape(options.tape.empty() ? labelimaging::kDefaultMedia : options.tape);
  }
  if (tape == nullptr) {
    *message = "no tape \"" + options.tape + "\"";
    return ExitStatus::kUnknownName;
  }
  if (!options.output.empty() && !ModelTakes(model, tape->name)) {
    *message = "the " + std::string(model.code) + " takes no " + tape->name + " tape";
    return ExitStatus::kUnknownName;
  }

  // The labels' text and picture.
  std::vector<LabelLines> texts;
  if (!options.from.empty()) {
    if (!ReadLabelFile(options.from, &texts)) {
      return FileError("cannot read " + options.from + ": " + std::strerror(errno), message);
    }
    if (texts.empty()) {
      *message = (options.from == "-" ? std::string("the standard input") : options.from) + " has no label";
      return ExitStatus::kEmpty;
    }
  } else {
    texts.push_back(options.lines);
  }
  labelimaging::LabelDesign design;
  const ExitStatus design_status = DesignOf(options, &design, message);
  if (design_status != ExitStatus::kOk) return design_status;

  // Every label drawn before anything goes out.
  std::vector<labelimaging::DrawnLabel> labels(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    design.lines = texts[i];
    std::string detail;
    const DesignError error = labelimaging::DrawLabel(design, *tape, &labels[i], &detail);
    if (error != DesignError::kNone) {
      *message = LabelName(texts, i) + ": " + detail;
      return StatusOf(error);
    }
  }

  labelimaging::JobSettings settings;
  settings.sheet.tape = tape;
  settings.sheet.cutting = options.output.empty() || HasCutter(model) ? options.cutting : labelimaging::Cutting::kNoCut;
  settings.copies = options.copies;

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
  const ExitStatus pdf_status = AddPdfs(options, *tape, design, texts, labels, &files, message);
  if (pdf_status != ExitStatus::kOk) return pdf_status;
  if (!options.destination.empty()) {
    LabelBatch batch;
    batch.tape = tape;
    batch.labels = std::move(labels);
    batch.copies = options.copies;
    batch.cutting = options.cutting;
    const ExitStatus status = SendBatch(options.destination, batch, message);
    if (status != ExitStatus::kOk) return status;
  }
  if (!files.Commit(&detail)) return FileError(detail, message);
  return ExitStatus::kOk;
}

}  // namespace labelprint

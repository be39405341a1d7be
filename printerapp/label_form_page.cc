// The printer's "Print a label" page, its preview picture and its POST.
// The page's body is printerapp/label_form.html and its script
// printerapp/label_form.js, built into the program (label_form_files.h).
#include "printerapp/label_form_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "imaging/font_families.h"
#include "imaging/model_table.h"
#include "printerapp/admin_access.h"
#include "printerapp/design_batch.h"
#include "printerapp/design_document.h"
#include "printerapp/design_drawing.h"
#include "printerapp/form_table.h"
#include "printerapp/label_form_files.h"
#include "printerapp/label_form_values.h"
#include "printerapp/label_preview.h"
#include "printerapp/page_template.h"
#include "printerapp/tape_names.h"

namespace printerapp {
namespace {

constexpr const char* kPageTitle = "Print a label";

FormValues ValuesOf(int num_form, cups_option_t* form) {
  return FormValuesOf([&](const char* name) { return cupsGetOption(name, num_form, form); }, num_form > 0);
}

// The loaded tape in the user's words.
std::string LoadedTapeName(pappl_printer_t* printer) {
  std::string item;
  if (LoadedTape(printer, &item) == nullptr) return "none of this printer's tapes";
  const labelimaging::MediaSpec* media = labelimaging::FindMediaSpec(item);
  return media != nullptr ? TapeName(*media) : item;
}

// The form's design and its labels: the design itself, or a batch's one a
// row. False with `message`.
bool LabelsOfForm(const FormValues& values, const std::string& table, DesignDocument* document,
                  std::vector<BatchLabel>* labels, std::string* message) {
  if (!DocumentOf(values, document, message)) return false;
  if (table.empty()) {
    labels->push_back({*document, 0});
    return true;
  }
  document->table = table;
  document->table_format = GuessTableFormat(table);
  const time_t now = time(nullptr);
  std::tm date{};
  if (localtime_r(&now, &date) == nullptr) date = {};
  return ExpandBatch(*document, date, kMaxBatchLabels, labels, message);
}

// The picture of the form's design as a data: URL in the page itself (a
// URL carrying the form would pass PAPPL's 1023 bytes of a request's URI
// with a few lines of text), or "" with `reason` set when there is none.
// `count` gets the labels' count of a batch.
std::string PreviewUrl(pappl_printer_t* printer, const FormValues& values, const std::string& table,
                       std::string* reason, std::string* count) {
  DesignDocument document;
  std::vector<BatchLabel> labels;
  if (!LabelsOfForm(values, table, &document, &labels, reason)) return "";
  if (document.lines.empty() && !document.has_code) {
    reason->clear();  // an empty form has nothing to show yet
    return "";
  }
  if (!table.empty()) *count = LabelCount(labels.size());
  std::string png;
  if (DrawPreview(printer, labels.front().document, &png, reason) != PreviewResult::kOk) return "";
  std::string encoded(png.size() / 3 * 4 + 8, '\0');
  httpEncode64_2(encoded.data(), static_cast<int>(encoded.size()), png.data(), static_cast<int>(png.size()));
  return "data:image/png;base64," + std::string(encoded.c_str());
}

// The page's placeholders beside the form's own fields.
PageValues PageOf(pappl_client_t* client, pappl_printer_t* printer, const FormValues& values,
                  const std::string& table, const std::string& error, const std::string& notice) {
  PageValues page;
  page.fields.insert(values.begin(), values.end());
  std::vector<std::string>& fonts = page.lists["font"];
  fonts = labelimaging::InstalledFontFamilies();
  // A font a link names that is no family ("DejaVu Sans Bold") stays the
  // choice shown, and Print says whether it is installed.
  const std::string& font = values.at("font");
  if (std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.insert(fonts.begin(), font);
  char path[256], png_path[256], script_path[256], token[256];
  papplPrinterGetPath(printer, "label", path, sizeof path);
  papplPrinterGetPath(printer, "label.png", png_path, sizeof png_path);
  papplPrinterGetPath(printer, "label-form.js", script_path, sizeof script_path);
  std::string reason, count;
  page.fields["preview_url"] = PreviewUrl(printer, values, table, &reason, &count);
  page.fields["table"] = table;
  page.fields["count"] = count;
  page.fields["reason"] = reason != error ? reason : "";
  page.fields["error"] = error;
  page.fields["notice"] = notice;
  page.fields["tape"] = LoadedTapeName(printer);
  page.fields["action"] = path;
  page.fields["preview_base"] = png_path;
  page.fields["script"] = script_path;
  page.fields["session"] = papplClientGetCSRFToken(client, token, sizeof token);
  page.fields["max_field"] = std::to_string(kMaxFieldBytes);
  page.fields["max_copies"] = std::to_string(kMaxDesignCopies);
  const std::string link = std::string(path) + "?" + DesignQuery(values);
  const bool fits = link.size() <= kMaxUriBytes;
  page.fields["link"] = fits ? link : "";
  page.fields["link_reason"] = fits ? "" : "The design is too long for a link.";
  return page;
}

void ShowPage(pappl_client_t* client, pappl_printer_t* printer, const FormValues& values, const std::string& table,
              const std::string& error, const std::string& notice) {
  const PageValues page = PageOf(client, printer, values, table, error, notice);
  std::string html, unknown;
  papplClientHTMLPrinterHeader(client, printer, kPageTitle, 0, nullptr, nullptr);
  if (FillPage(kLabelFormHtml, page, &html, &unknown)) {
    papplClientHTMLPuts(client, html.c_str());
  } else {
    papplLogClient(client, PAPPL_LOGLEVEL_ERROR, "The label page names no field \"%s\".", unknown.c_str());
  }
  papplClientHTMLPrinterFooter(client);
}

// Writes the document where the job takes it from: PAPPL removes a job's
// file from its temporary directory when the job is done. Gives the file's
// name, or "" with `message` set.
std::string WriteDocument(const DesignDocument& document, std::string* message) {
  std::string name = std::string(papplGetTempDir()) + "/label-design-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *message = std::string("The label cannot be kept for printing: ") + std::strerror(errno);
    return "";
  }
  const std::string text = FormatDesign(document);
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t got = write(fd, text.data() + written, text.size() - written);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      *message = std::string("The label cannot be kept for printing: ") +
                 (got < 0 ? std::strerror(errno) : "nothing was written");
      close(fd);
      unlink(name.c_str());
      return "";
    }
    written += static_cast<size_t>(got);
  }
  if (close(fd) != 0) {
    *message = std::string("The label cannot be kept for printing: ") + std::strerror(errno);
    unlink(name.c_str());
    return "";
  }
  return name;
}

// Every label of a batch after the first (the preview draws that) drawn
// on the loaded tape, as the filter draws them. False with `message`.
bool CheckLabels(pappl_printer_t* printer, const std::vector<BatchLabel>& labels, std::string* message) {
  std::string item;
  const labelimaging::Tape* tape = LoadedTape(printer, &item);
  if (tape == nullptr) return true;  // the preview has said so
  for (size_t i = 1; i < labels.size(); ++i) {
    labelimaging::DrawnLabel drawn;
    if (DrawDesign(labels[i].document, *tape, &drawn, message) != labelimaging::DesignError::kNone) {
      *message = "The table, line " + std::to_string(labels[i].line) + ": " + *message;
      return false;
    }
  }
  return true;
}

// Prints the form's design, or its batch in one job; gives the notice for
// the page, or "" with `error` set.
std::string Print(pappl_client_t* client, pappl_printer_t* printer, const FormValues& values,
                  const std::string& table, std::string* error) {
  DesignDocument document;
  std::vector<BatchLabel> labels;
  int copies = 1;
  if (!LabelsOfForm(values, table, &document, &labels, error) || !CopiesOf(values, &copies, error)) return "";
  if (labels.size() * static_cast<size_t>(copies) > kMaxBatchLabels) {
    *error = LabelCount(labels.size()) + " of " + std::to_string(copies) + " copies, more than the " +
             std::to_string(kMaxBatchLabels) + " labels a job prints.";
    return "";
  }
  // Refused here, before a job exists, is what the preview shows: the
  // filter draws it again on the tape loaded when the job prints.
  std::string png;
  if (DrawPreview(printer, labels.front().document, &png, error) != PreviewResult::kOk) return "";
  if (!CheckLabels(printer, labels, error)) return "";
  document.copies = copies;
  const std::string file = WriteDocument(document, error);
  if (file.empty()) return "";
  const char* login = papplClientGetUsername(client);
  const char* user = login != nullptr && *login != '\0' ? login : "guest";
  pappl_job_t* job = papplJobCreateWithFile(printer, user, kDesignFormat, "Label", 0, nullptr, file.c_str());
  if (job == nullptr) {
    unlink(file.c_str());
    *error = "The printer did not take the job.";
    return "";
  }
  papplLogClient(client, PAPPL_LOGLEVEL_INFO, "Label job %d of \"%s\" from the web page.", papplJobGetID(job), user);
  if (!table.empty()) {
    return "The " + LabelCount(labels.size()) + " are printing (job " + std::to_string(papplJobGetID(job)) + ").";
  }
  return "The label is printing (job " + std::to_string(papplJobGetID(job)) + ").";
}

// A POST of a form's fields, the kinds papplClientGetForm reads (it fails
// on a POST without a Content-Type): urlencoded, or multipart with files.
bool IsForm(pappl_client_t* client) {
  const char* content_type = httpGetField(papplClientGetHTTP(client), HTTP_FIELD_CONTENT_TYPE);
  return content_type != nullptr && (std::strncmp(content_type, "application/x-www-form-urlencoded", 33) == 0 ||
                                     std::strncmp(content_type, "multipart/form-data;", 20) == 0);
}

bool IsMultipart(pappl_client_t* client) {
  const char* content_type = httpGetField(papplClientGetHTTP(client), HTTP_FIELD_CONTENT_TYPE);
  return content_type != nullptr && std::strncmp(content_type, "multipart/form-data;", 20) == 0;
}

bool Refused(pappl_client_t* client, pappl_printer_t* printer) {
  const http_status_t access = PrintAccess(client, printer);
  if (access == HTTP_STATUS_CONTINUE) return false;
  papplClientRespond(client, access, nullptr, nullptr, 0, 0);
  return true;
}

bool PageCallback(pappl_client_t* client, void* data) {
  auto* printer = static_cast<pappl_printer_t*>(data);
  if (Refused(client, printer)) return true;
  if (papplClientGetMethod(client) != HTTP_STATE_POST) {
    // A link to a saved design carries its fields in the query.
    cups_option_t* query = nullptr;
    const int num_query = papplClientGetForm(client, &query);
    const FormValues values = ValuesOf(num_query, query);
    cupsFreeOptions(num_query, query);
    ShowPage(client, printer, values, "", "", "");
    return true;
  }
  if (!IsForm(client)) return papplClientRespond(client, HTTP_STATUS_BAD_REQUEST, nullptr, nullptr, 0, 0);
  cups_option_t* form = nullptr;
  const int num_form = papplClientGetForm(client, &form);
  const FormValues values = ValuesOf(num_form, form);
  std::string error;
  std::string notice;
  std::string table;
  if (!papplClientIsValidForm(client, num_form, form)) {
    error = "The form has expired or did not come from this page: send it again.";
  } else if (TableOf(num_form, form, IsMultipart(client), &table, &error)) {
    const char* action = cupsGetOption("action", num_form, form);
    if (action == nullptr || std::strcmp(action, "Preview") != 0) {
      notice = Print(client, printer, values, table, &error);
    }
  }
  cupsFreeOptions(num_form, form);
  ShowPage(client, printer, values, table, error, notice);
  return true;
}

// A line of text as the answer.
bool RespondText(pappl_client_t* client, http_status_t status, std::string text) {
  text += '\n';
  if (!papplClientRespond(client, status, nullptr, "text/plain", 0, text.size())) return false;
  return httpWrite2(papplClientGetHTTP(client), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
         httpFlushWrite(papplClientGetHTTP(client)) >= 0;
}

bool PreviewCallback(pappl_client_t* client, void* data) {
  auto* printer = static_cast<pappl_printer_t*>(data);
  if (Refused(client, printer)) return true;
  if (papplClientGetMethod(client) == HTTP_STATE_POST && !IsForm(client)) {
    return papplClientRespond(client, HTTP_STATUS_BAD_REQUEST, nullptr, nullptr, 0, 0);
  }
  cups_option_t* form = nullptr;
  const int num_form = papplClientGetForm(client, &form);
  const FormValues values = ValuesOf(num_form, form);
  std::string table, message;
  const bool has_table = TableOf(num_form, form, IsMultipart(client), &table, &message);
  // The script asks for the count of a batch's labels as text.
  const char* want = cupsGetOption("want", num_form, form);
  const bool count = want != nullptr && std::strcmp(want, "count") == 0;
  cupsFreeOptions(num_form, form);
  DesignDocument document;
  std::vector<BatchLabel> labels;
  std::string png;
  if (has_table && LabelsOfForm(values, table, &document, &labels, &message) && count) {
    return RespondText(client, HTTP_STATUS_OK, table.empty() ? "" : LabelCount(labels.size()));
  }
  if (!labels.empty() && DrawPreview(printer, labels.front().document, &png, &message) == PreviewResult::kOk) {
    if (!papplClientRespond(client, HTTP_STATUS_OK, nullptr, "image/png", 0, png.size())) return false;
    return httpWrite2(papplClientGetHTTP(client), png.data(), png.size()) == static_cast<ssize_t>(png.size()) &&
           httpFlushWrite(papplClientGetHTTP(client)) >= 0;
  }
  return RespondText(client, HTTP_STATUS_BAD_REQUEST, message);
}

}  // namespace

void AddLabelFormPage(pappl_printer_t* printer, void*) {
  pappl_system_t* system = papplPrinterGetSystem(printer);
  char path[256];
  papplPrinterGetPath(printer, "label", path, sizeof path);
  papplSystemAddResourceCallback(system, path, "text/html", PageCallback, printer);
  papplPrinterAddLink(printer, kPageTitle, path,
                      static_cast<pappl_loptions_t>(PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_STATUS));
  char png_path[256];
  papplPrinterGetPath(printer, "label.png", png_path, sizeof png_path);
  papplSystemAddResourceCallback(system, png_path, "image/png", PreviewCallback, printer);
  char script_path[256];
  papplPrinterGetPath(printer, "label-form.js", script_path, sizeof script_path);
  papplSystemAddResourceString(system, script_path, "text/javascript", kLabelFormScript);
}

}  // namespace printerapp

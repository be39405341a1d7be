// The printer's "Print a label" page, its preview picture and its POST.
// The page's body is printerapp/label_form.html and its script
// printerapp/label_form.js, built into the program (label_form_files.h).
#include "printerapp/label_form_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "imaging/font_families.h"
#include "imaging/model_table.h"
#include "printerapp/admin_access.h"
#include "printerapp/design_document.h"
#include "printerapp/design_drawing.h"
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

// The picture of the form's design as a data: URL in the page itself (a
// URL carrying the form would pass PAPPL's 1023 bytes of a request's URI
// with a few lines of text), or "" with `reason` set when there is none.
std::string PreviewUrl(pappl_printer_t* printer, const FormValues& values, std::string* reason) {
  DesignDocument document;
  if (!DocumentOf(values, &document, reason)) return "";
  if (document.lines.empty() && !document.has_code) {
    reason->clear();  // an empty form has nothing to show yet
    return "";
  }
  std::string png;
  if (DrawPreview(printer, document, &png, reason) != PreviewResult::kOk) return "";
  std::string encoded(png.size() / 3 * 4 + 8, '\0');
  httpEncode64_2(encoded.data(), static_cast<int>(encoded.size()), png.data(), static_cast<int>(png.size()));
  return "data:image/png;base64," + std::string(encoded.c_str());
}

// The page's placeholders beside the form's own fields.
PageValues PageOf(pappl_client_t* client, pappl_printer_t* printer, const FormValues& values,
                  const std::string& error, const std::string& notice) {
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
  std::string reason;
  page.fields["preview_url"] = PreviewUrl(printer, values, &reason);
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

void ShowPage(pappl_client_t* client, pappl_printer_t* printer, const FormValues& values, const std::string& error,
              const std::string& notice) {
  const PageValues page = PageOf(client, printer, values, error, notice);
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

// Prints the form's design; gives the notice for the page, or "" with
// `error` set.
std::string Print(pappl_client_t* client, pappl_printer_t* printer, const FormValues& values, std::string* error) {
  DesignDocument document;
  int copies = 1;
  if (!DocumentOf(values, &document, error) || !CopiesOf(values, &copies, error)) return "";
  // Refused here, before a job exists, is what the preview shows: the
  // filter draws it again on the tape loaded when the job prints.
  std::string png;
  if (DrawPreview(printer, document, &png, error) != PreviewResult::kOk) return "";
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
  return "The label is printing (job " + std::to_string(papplJobGetID(job)) + ").";
}

// A POST of a form's fields, the one kind papplClientGetForm reads
// here (it fails on a POST without a Content-Type).
bool IsForm(pappl_client_t* client) {
  const char* content_type = httpGetField(papplClientGetHTTP(client), HTTP_FIELD_CONTENT_TYPE);
  return content_type != nullptr && std::strncmp(content_type, "application/x-www-form-urlencoded", 33) == 0;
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
    ShowPage(client, printer, values, "", "");
    return true;
  }
  if (!IsForm(client)) return papplClientRespond(client, HTTP_STATUS_BAD_REQUEST, nullptr, nullptr, 0, 0);
  cups_option_t* form = nullptr;
  const int num_form = papplClientGetForm(client, &form);
  const FormValues values = ValuesOf(num_form, form);
  std::string error;
  std::string notice;
  if (!papplClientIsValidForm(client, num_form, form)) {
    error = "The form has expired or did not come from this page: send it again.";
  } else {
    const char* action = cupsGetOption("action", num_form, form);
    if (action == nullptr || std::strcmp(action, "Preview") != 0) notice = Print(client, printer, values, &error);
  }
  cupsFreeOptions(num_form, form);
  ShowPage(client, printer, values, error, notice);
  return true;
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
  cupsFreeOptions(num_form, form);
  DesignDocument document;
  std::string png;
  std::string message;
  if (DocumentOf(values, &document, &message) &&
      DrawPreview(printer, document, &png, &message) == PreviewResult::kOk) {
    if (!papplClientRespond(client, HTTP_STATUS_OK, nullptr, "image/png", 0, png.size())) return false;
    return httpWrite2(papplClientGetHTTP(client), png.data(), png.size()) == static_cast<ssize_t>(png.size()) &&
           httpFlushWrite(papplClientGetHTTP(client)) >= 0;
  }
  message += '\n';
  if (!papplClientRespond(client, HTTP_STATUS_BAD_REQUEST, nullptr, "text/plain", 0, message.size())) {
    return false;
  }
  return httpWrite2(papplClientGetHTTP(client), message.data(), message.size()) ==
             static_cast<ssize_t>(message.size()) &&
         httpFlushWrite(papplClientGetHTTP(client)) >= 0;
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

// The printer's "Print a label" page, its preview picture and its POST.
#include "printerapp/label_form_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "imaging/model_table.h"
#include "printerapp/admin_access.h"
#include "printerapp/design_document.h"
#include "printerapp/design_drawing.h"
#include "printerapp/label_preview.h"
#include "printerapp/tape_names.h"

namespace printerapp {
namespace {

constexpr const char* kPageTitle = "Print a label";
constexpr int kMaxCopies = kMaxDesignCopies;
// PAPPL 1.3.1 keeps at most 2047 bytes of a form field and cuts the
// rest: a field that long may have lost its end.
constexpr int kMaxFieldBytes = 2000;
constexpr size_t kCutFieldBytes = 2047;

struct CodeChoice {
  const char* value;  // the form's value: "none" or the symbology's name
  const char* label;
};
constexpr CodeChoice kCodes[] = {
    {"none", "None"},         {"qr", "QR code"},  {"code128", "Code 128"},
    {"ean13", "EAN-13"},      {"code39", "Code 39"}, {"datamatrix", "Data Matrix"},
};

// The form as the user filled it, kept to show it again.
struct FormValues {
  std::string text;
  std::string code = "none";
  std::string data;
  std::string copies = "1";
};

FormValues ValuesOf(int num_form, cups_option_t* form) {
  FormValues values;
  auto take = [&](const char* name, std::string* value) {
    if (const char* got = cupsGetOption(name, num_form, form)) *value = got;
  };
  take("text", &values.text);
  take("code", &values.code);
  take("data", &values.data);
  take("copies", &values.copies);
  return values;
}

// The design of the form, or false with `message` set for the page.
bool DocumentOf(const FormValues& values, DesignDocument* document, std::string* message) {
  if (values.text.size() >= kCutFieldBytes || values.data.size() >= kCutFieldBytes) {
    *message = "The text and the code's data take at most " + std::to_string(kMaxFieldBytes) + " characters each.";
    return false;
  }
  document->lines = SplitTextLines(values.text);
  if (document->lines.size() > kMaxDesignLines) {
    *message = "A label takes at most " + std::to_string(kMaxDesignLines) + " lines.";
    return false;
  }
  document->has_code = values.code != "none" && !values.code.empty();
  if (document->has_code && !labelimaging::ParseSymbology(values.code, &document->symbology)) {
    *message = "There is no code \"" + values.code + "\".";
    return false;
  }
  if (document->has_code && values.data.empty()) {
    *message = "The code needs its data.";
    return false;
  }
  document->code_data = document->has_code ? values.data : "";
  return true;
}

bool CopiesOf(const FormValues& values, int* copies, std::string* message) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(values.copies.c_str(), &end, 10);
  if (values.copies.empty() || *end != '\0' || errno != 0 || value < 1 || value > kMaxCopies) {
    *message = "Copies: a number from 1 to " + std::to_string(kMaxCopies) + ".";
    return false;
  }
  *copies = static_cast<int>(value);
  return true;
}

void Escaped(pappl_client_t* client, const std::string& text) { papplClientHTMLEscape(client, text.c_str(), 0); }

// The loaded tape in the user's words.
std::string LoadedTapeName(pappl_printer_t* printer) {
  std::string item;
  if (LoadedTape(printer, &item) == nullptr) return "none of this printer's tapes";
  const labelimaging::MediaSpec* media = labelimaging::FindMediaSpec(item);
  return media != nullptr ? TapeName(*media) : item;
}

// Asks for the preview as the user types: the fields' values, a moment
// after the last key, to the preview URL; its reason shown when it cannot
// be drawn. Without the script the Preview button does the same.
constexpr const char* kPreviewScript = R"(<script>
(function() {
  const form = document.getElementById('label-form');
  const image = document.getElementById('label-preview');
  const reason = document.getElementById('preview-reason');
  let timer = null, asked = 0;
  function update() {
    const query = new URLSearchParams();
    for (const name of ['text', 'code', 'data']) query.set(name, form.elements[name].value);
    const number = ++asked;
    const shown = query.toString();
    // PAPPL reads a form only of exactly this type, without a charset.
    fetch(image.dataset.base, {method: 'POST', body: shown, cache: 'no-store',
                               headers: {'Content-Type': 'application/x-www-form-urlencoded'}}).then(function(answer) {
      if (number !== asked) return;
      if (answer.ok) {
        return answer.blob().then(function(blob) {
          if (number !== asked) return;
          if (image.src.startsWith('blob:')) URL.revokeObjectURL(image.src);
          image.src = URL.createObjectURL(blob);
          image.hidden = false;
          reason.textContent = '';
          form.dataset.shown = shown;
        });
      }
      return answer.text().then(function(text) {
        if (number !== asked) return;
        image.hidden = true;
        reason.textContent = text;
        form.dataset.shown = shown;
      });
    });
  }
  form.addEventListener('input', function() {
    clearTimeout(timer);
    timer = setTimeout(update, 300);
  });
})();
</script>
)";

void ShowPage(pappl_client_t* client, pappl_printer_t* printer, const FormValues& values, const std::string& error,
              const std::string& notice) {
  papplClientHTMLPrinterHeader(client, printer, kPageTitle, 0, nullptr, nullptr);
  char path[256];
  papplPrinterGetPath(printer, "label", path, sizeof path);
  char png_path[256];
  papplPrinterGetPath(printer, "label.png", png_path, sizeof png_path);

  // The preview of what the form holds, or why there is none.
  DesignDocument document;
  std::string reason;
  // The picture goes in the page itself: a URL carrying the form would
  // pass PAPPL's 1023 bytes of a request's URI with a few lines of text.
  std::string preview_url;
  if (DocumentOf(values, &document, &reason) && (!document.lines.empty() || document.has_code)) {
    std::string png;
    if (DrawPreview(printer, document, &png, &reason) == PreviewResult::kOk) {
      std::string encoded(png.size() / 3 * 4 + 8, '\0');
      httpEncode64_2(encoded.data(), static_cast<int>(encoded.size()), png.data(), static_cast<int>(png.size()));
      preview_url = "data:image/png;base64," + std::string(encoded.c_str());
    }
  } else {
    reason.clear();  // an empty form has nothing to show yet
  }

  papplClientHTMLPuts(client, "<div class=\"row\"><div class=\"col-12\">");
  if (!notice.empty()) {
    papplClientHTMLPuts(client, "<div class=\"banner\" id=\"label-notice\">");
    Escaped(client, notice);
    papplClientHTMLPuts(client, "</div>");
  }
  if (!error.empty()) {
    papplClientHTMLPuts(client, "<div class=\"banner\" id=\"label-error\">");
    Escaped(client, error);
    papplClientHTMLPuts(client, "</div>");
  }
  papplClientHTMLPuts(client, "<p>Loaded tape: <span class=\"loaded-tape\">");
  Escaped(client, LoadedTapeName(printer));
  papplClientHTMLPuts(client, "</span></p>");

  // The form: papplClientHTMLStartForm's own tag has no id for the script.
  // The line end after <textarea> keeps a first blank line of the text.
  char token[256];
  papplClientHTMLPrintf(client,
                        "<form action=\"%s\" id=\"label-form\" method=\"POST\">"
                        "<input type=\"hidden\" name=\"session\" value=\"%s\">"
                        "<table class=\"form\"><tbody>"
                        "<tr><th><label for=\"text\">Text:</label></th><td><textarea name=\"text\" id=\"text\" "
                        "rows=\"4\" cols=\"40\" maxlength=\"%d\" placeholder=\"One label line per line\">\n",
                        path, papplClientGetCSRFToken(client, token, sizeof token), kMaxFieldBytes);
  Escaped(client, values.text);
  papplClientHTMLPuts(client,
                      "</textarea></td></tr>"
                      "<tr><th><label for=\"code\">Code:</label></th><td><select name=\"code\" id=\"code\">");
  for (const CodeChoice& choice : kCodes) {
    papplClientHTMLPrintf(client, "<option value=\"%s\"%s>%s</option>", choice.value,
                          values.code == choice.value ? " selected" : "", choice.label);
  }
  papplClientHTMLPrintf(client,
                        "</select></td></tr>"
                        "<tr><th><label for=\"data\">Code data:</label></th><td><input type=\"text\" name=\"data\" "
                        "id=\"data\" size=\"40\" maxlength=\"%d\" value=\"",
                        kMaxFieldBytes);
  Escaped(client, values.data);
  papplClientHTMLPrintf(client,
                        "\"></td></tr>"
                        "<tr><th><label for=\"copies\">Copies:</label></th><td><input type=\"number\" name=\"copies\" "
                        "id=\"copies\" min=\"1\" max=\"%d\" value=\"",
                        kMaxCopies);
  Escaped(client, values.copies);
  papplClientHTMLPuts(client,
                      "\"></td></tr>"
                      "<tr><th></th><td><input type=\"submit\" name=\"action\" value=\"Print\"> "
                      "<input type=\"submit\" name=\"action\" value=\"Preview\"></td></tr>"
                      "</tbody></table></form>");

  papplClientHTMLPrintf(client, "<h2 class=\"title\">Preview</h2><p><img id=\"label-preview\" data-base=\"%s\" "
                        "alt=\"The label as the printer prints it\" style=\"max-width:100%%;border:1px solid #888\"",
                        png_path);
  if (preview_url.empty()) {
    papplClientHTMLPuts(client, " hidden>");
  } else {
    papplClientHTMLPuts(client, " src=\"");
    Escaped(client, preview_url);
    papplClientHTMLPuts(client, "\">");
  }
  papplClientHTMLPuts(client, "</p><p id=\"preview-reason\">");
  if (reason != error) Escaped(client, reason);
  papplClientHTMLPuts(client, "</p></div></div>");
  papplClientHTMLPuts(client, kPreviewScript);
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
    ShowPage(client, printer, FormValues{}, "", "");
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
}

}  // namespace printerapp

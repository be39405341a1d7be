// label-printer-app: the tape models' IPP Everywhere printer application.
// PAPPL's main loop gives the subcommands (server, add, submit, status,
// jobs, cancel, drivers, devices, shutdown, ...); the server is set up here.
//
//   label-printer-app server [-o server-port=N] [-o listen-hostname=NAME]
//       [-o state-file=PATH] [-o spool-directory=DIR] [-o log-file=PATH]
//       [-o log-level=LEVEL] [-o auth-service=PAM-SERVICE]
#include <pappl/pappl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printerapp/admin_access.h"
#include "printerapp/design_filter.h"
#include "printerapp/document_filters.h"
#include "printerapp/label_form_page.h"
#include "printerapp/pdf_drawing.h"
#include "printerapp/png_reader.h"
#include "printerapp/loaded_tape_attributes.h"
#include "printerapp/printer_driver.h"
#include "printerapp/web_strings.h"

#ifndef LABEL_PRINTER_APP_STATE_DIR
#define LABEL_PRINTER_APP_STATE_DIR "/var/lib/label-printer-app"
#endif
#ifndef LABEL_PRINTER_APP_DATA_DIR
#define LABEL_PRINTER_APP_DATA_DIR "/usr/share/label-printer-app"
#endif

namespace {

constexpr const char* kName = "label-printer-app";
constexpr const char* kVersion = "1.0";
// PAPPL 1.3.1's web pages crash without a footer.
constexpr const char* kFooter = "Tape label printers: tapes and heat-shrink tubes.";

std::string Option(const char* name, int num_options, cups_option_t* options, const std::string& fallback) {
  const char* value = cupsGetOption(name, num_options, options);
  return value != nullptr && *value ? value : fallback;
}

pappl_loglevel_t LogLevel(const std::string& text) {
  if (text == "debug") return PAPPL_LOGLEVEL_DEBUG;
  if (text == "info") return PAPPL_LOGLEVEL_INFO;
  if (text == "error") return PAPPL_LOGLEVEL_ERROR;
  if (text == "fatal") return PAPPL_LOGLEVEL_FATAL;
  return PAPPL_LOGLEVEL_WARN;
}

// Where the state and the spool live: the system's own directories for
// the service, a private one for any other user.
std::string DefaultStateDir() {
  if (getuid() == 0) return LABEL_PRINTER_APP_STATE_DIR;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : papplGetTempDir()) + "/.config/" + kName;
}

// The program's name as PAPPL's main loop names its local socket by it.
std::string& BaseName() {
  static std::string name;
  return name;
}

bool MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  std::fprintf(stderr, "%s: cannot create \"%s\": %s\n", kName, path.c_str(), std::strerror(errno));
  return false;
}

// PAPPL 1.3.1 announces a printer on DNS-SD when the server starts or its
// web form adds one, but not one added over IPP (Create-Printer, which the
// add subcommand sends): until the next start no client would find it.
// Setting its DNS-SD name again registers it; before the server runs
// (printers loaded from the state file) that does nothing, and the start
// announces them.
void AnnounceNewPrinter(pappl_printer_t* printer, void*) {
  char name[256];
  if (papplPrinterGetDNSSDName(printer, name, sizeof name) != nullptr) papplPrinterSetDNSSDName(printer, name);
}

// Every printer, whether made now or loaded from the state file.
void PrinterCreated(pappl_printer_t* printer, void* data) {
  printerapp::PublishLoadedTape(printer);
  printerapp::AddLabelFormPage(printer, data);
  AnnounceNewPrinter(printer, data);
}

// PAPPL calls this after every change of the system or its printers: a
// change of the loaded tape is published before the state is saved.
bool SaveState(pappl_system_t* system, void* data) {
  printerapp::PublishLoadedTapes(system);
  return papplSystemSaveState(system, static_cast<const std::string*>(data)->c_str());
}

// The state directory, unless both the state file and the spool are
// placed elsewhere.
bool MakeStateDir(const std::string& state_dir, int num_options, cups_option_t* options) {
  if (cupsGetOption("state-file", num_options, options) != nullptr &&
      cupsGetOption("spool-directory", num_options, options) != nullptr) {
    return true;
  }
  const std::string parent = state_dir.substr(0, state_dir.rfind('/'));
  if (getuid() != 0 && !MakeDir(parent)) return false;
  return MakeDir(state_dir);
}

// The system listening where the options say; `auth` is the PAM service
// that checks the administrators' logins ("none": anyone who reaches the
// server may change everything).
pappl_system_t* CreateSystem(int num_options, cups_option_t* options, const std::string& spool,
                             const std::string& auth) {
  const std::string log_file = Option("log-file", num_options, options, "syslog");
  const std::string port_text = Option("server-port", num_options, options, "0");
  const int port = std::atoi(port_text.c_str());
  const std::string listen = Option("listen-hostname", num_options, options, "localhost");
  pappl_system_t* system = papplSystemCreate(
      PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_WEB_SECURITY,
      kName, port, "_print,_universal", spool.c_str(), log_file.c_str(),
      LogLevel(Option("log-level", num_options, options, "warn")), auth == "none" ? nullptr : auth.c_str(), false);
  if (system == nullptr) return nullptr;
  if (!papplSystemAddListeners(system, listen.c_str())) {
    std::fprintf(stderr, "%s: cannot listen on \"%s\" port %d.\n", kName, listen.c_str(), port);
    papplSystemDelete(system);
    return nullptr;
  }
  return system;
}

// Access rules, drivers, filters, web footer and words, test label and
// version.
void SetUpSystem(pappl_system_t* system, int num_options, cups_option_t* options, std::string* auth) {
  if (*auth != "none") printerapp::SetAdminAccess(system, auth);
  static std::string socket_path;
  socket_path = printerapp::LocalSocketPath(BaseName().c_str());
  printerapp::KeepSocketPrivate(system, &socket_path);
  const auto drivers = printerapp::Drivers();
  papplSystemSetPrinterDrivers(system, static_cast<int>(drivers.size()), drivers.data(), nullptr,
                               PrinterCreated, printerapp::DriverCallback, nullptr);
  papplSystemSetFooterHTML(system, kFooter);
  // PAPPL's pages name the settings, their values and the tapes in words
  // from these strings; PAPPL keeps a pointer to the text.
  static const std::string web_strings = printerapp::WebStrings();
  for (const char* const* language = printerapp::WebStringsLanguages(); *language != nullptr; ++language) {
    papplSystemAddStringsData(system, printerapp::WebStringsPath(*language).c_str(), *language, web_strings.c_str());
  }
  printerapp::AddDocumentFilters(system);
  printerapp::AddDesignFilter(system);
  static std::string test_label;
  test_label = Option("test-label", num_options, options, std::string(LABEL_PRINTER_APP_DATA_DIR) + "/sample_label.ps");
  printerapp::SetTestLabelPath(test_label.c_str());
  pappl_version_t version{};
  std::snprintf(version.name, sizeof version.name, "%s", kName);
  std::snprintf(version.sversion, sizeof version.sversion, "%s", kVersion);
  version.version[0] = 1;
  papplSystemSetVersions(system, 1, &version);
}

pappl_system_t* MakeSystem(int num_options, cups_option_t* options, void*) {
  const std::string state_dir = DefaultStateDir();
  if (!MakeStateDir(state_dir, num_options, options)) return nullptr;
  static std::string state_file;
  state_file = Option("state-file", num_options, options, state_dir + "/" + kName + ".state");
  const std::string spool = Option("spool-directory", num_options, options, state_dir + "/spool");
  if (!MakeDir(spool)) return nullptr;
  static std::string auth;
  auth = Option("auth-service", num_options, options, "login");
  pappl_system_t* system = CreateSystem(num_options, options, spool, auth);
  if (system == nullptr) return nullptr;
  SetUpSystem(system, num_options, options, &auth);
  // The printers, their loaded tapes and defaults as the last run left them.
  (void)papplSystemLoadState(system, state_file.c_str());
  // PAPPL's JPEG filter holds a whole image: no more pixels than a PNG
  // may have (png_reader.h), in RGB; not the 1 GB PAPPL allows.
  papplSystemSetMaxImageSize(system, 3 * printerapp::kImageMaxPixels, printerapp::kPngMaxSide,
                             printerapp::kPngMaxSide);
  printerapp::PublishLoadedTapes(system);
  papplSystemSetSaveCallback(system, SaveState, &state_file);
  return system;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The server's PDF drawing child (pdf_drawing.h): this program again,
  // started by the server itself, never a subcommand of PAPPL's.
  if (argc == 3 && std::strcmp(argv[1], printerapp::kDrawPdfArgument) == 0) {
    return printerapp::DrawPdfPagesToStdout(argv[2]);
  }
  // A client that hangs up while the server writes its answer must cost
  // that connection, not the server. libcups ignores SIGPIPE too once its
  // networking starts; the program does not rely on that.
  if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
    std::fprintf(stderr, "%s: cannot ignore SIGPIPE: %s\n", kName, std::strerror(errno));
    return 1;
  }
  const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
  BaseName() = slash != nullptr ? slash + 1 : (argc > 0 ? argv[0] : kName);
  const auto drivers = printerapp::Drivers();
  return papplMainloop(argc, argv, kVersion, kFooter, static_cast<int>(drivers.size()), drivers.data(), nullptr,
                       printerapp::DriverCallback, nullptr, nullptr, MakeSystem, nullptr, nullptr);
}

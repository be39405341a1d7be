// The server's state file, written line for line as papplSystemLoadState
// reads it, without PAPPL's system-then-printer lock order (state_save.h).
#include "printerapp/state_save.h"

#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace printerapp {
namespace {

// PAPPL's keywords for its one-bit values, bit 0 first.
constexpr const char* kColorModes[] = {"auto",       "auto-monochrome", "bi-level",
                                       "color",      "monochrome",      "process-monochrome"};
// A word's place in its table is its bit, which is how Keyword finds it: "photo", at index 2,
// stands for the value 4. A word put in the middle would shift the meaning of those after it, so
// the order must stay that of PAPPL's bits.
constexpr const char* kContents[] = {"auto", "graphic", "photo", "text", "text-and-graphic"};
constexpr const char* kIdentifyActions[] = {"display", "flash", "sound", "speak"};
constexpr const char* kLabelModes[] = {"applicator", "cutter", "cutter-delayed", "kiosk",   "peel-off",
                                       "peel-off-prepeel", "rewind", "rfid",           "tear-off"};
constexpr const char* kMediaTrackings[] = {"continuous", "gap", "mark", "web"};
constexpr const char* kScalings[] = {"auto", "auto-fit", "fill", "fit", "none"};
constexpr const char* kSides[] = {"one-sided", "two-sided-long-edge", "two-sided-short-edge"};

// Null for none or more than one bit, as PAPPL writes it (a bare name).
template <size_t N>
const char* Keyword(unsigned bit, const char* const (&keywords)[N]) {
  // Compares the whole value with one bit at a time, so only an exact single bit matches: in
  // kMediaTrackings 4 gives "mark" (1u << 2), while 6 has two bits set and falls through to null,
  // as 0 does.
  for (size_t i = 0; i < N; ++i) {
    if (bit == 1u << i) return keywords[i];
  }
  return nullptr;
}

// The writer of one state file; the first failing write is remembered.
class StateWriter {
 public:
  // The file is borrowed: SaveServerState opens it, flushes it and closes it, and the writer must
  // not be used after that.
  explicit StateWriter(cups_file_t* file) : file_(file) {}

  // Goes false at the first failed write and never back to true, so the callers write line after
  // line unchecked and SaveServerState asks once at the end.
  bool ok() const { return ok_; }

  // Ends the line itself, unlike Line, whose callers bring their own "\n". A null value gives the
  // name alone.
  void Conf(const char* name, const char* value) {
    if (cupsFilePutConf(file_, name, value) < 0) ok_ = false;
  }
  // Only when set: the getters give "" or null for none.
  void ConfIfSet(const char* name, const char* value) {
    if (value != nullptr && *value) Conf(name, value);
  }
  void Line(const std::string& text) {
    if (cupsFilePuts(file_, text.c_str()) < 0) ok_ = false;
  }
  // NAME key="value" ... with \ and " escaped; "<NAME" lines end with ">".
  void Options(const char* name, int num_options, cups_option_t* options) {
    // Takes over the options: they are freed here once the line is built, so a caller must not
    // touch them afterwards. With no options the name still goes out, as a line of its own.
    std::string line = name;
    for (int i = 0; i < num_options; ++i) {
      line += ' ';
      line += options[i].name;
      line += "=\"";
      for (const char* c = options[i].value; *c; ++c) {
        // A value holding 12" tape is written as 12\" tape; unescaped, its quote would end the
        // value early for the reader.
        if (*c == '\\' || *c == '"') line += '\\';
        line += *c;
      }
      line += '"';
    }
    // The name's first character decides the ending: "<Printer" opens a block that WritePrinter
    // closes later with "</Printer>", while "Job" or "Contact" is complete on its one line.
    line += name[0] == '<' ? ">\n" : "\n";
    Line(line);
    cupsFreeOptions(num_options, options);
  }
  void Contact(const pappl_contact_t& contact) {
    cups_option_t* options = nullptr;
    int n = 0;
    // Empty fields are left out one by one; a contact with none set still yields a bare "Contact"
    // line, because Options writes even with n at 0.
    if (contact.name[0]) n = cupsAddOption("name", contact.name, n, &options);
    if (contact.email[0]) n = cupsAddOption("email", contact.email, n, &options);
    if (contact.telephone[0]) n = cupsAddOption("telephone", contact.telephone, n, &options);
    Options("Contact", n, options);
  }
  // Serves both the default media and the loaded ones; the name passed in becomes the first word
  // of the line. Zero numbers and empty strings are left out, so a borderless medium has no margin
  // keys at all.
  void MediaCol(const char* name, const pappl_media_col_t& media) {
    cups_option_t* options = nullptr;
    int n = 0;
    if (media.bottom_margin) n = cupsAddIntegerOption("bottom", media.bottom_margin, n, &options);
    if (media.left_margin) n = cupsAddIntegerOption("left", media.left_margin, n, &options);
    if (media.left_offset) n = cupsAddIntegerOption("left-offset", media.left_offset, n, &options);
    if (media.right_margin) n = cupsAddIntegerOption("right", media.right_margin, n, &options);
    if (media.size_name[0]) n = cupsAddOption("name", media.size_name, n, &options);
    if (media.size_width) n = cupsAddIntegerOption("width", media.size_width, n, &options);
    if (media.size_length) n = cupsAddIntegerOption("length", media.size_length, n, &options);
    if (media.source[0]) n = cupsAddOption("source", media.source, n, &options);
    if (media.top_margin) n = cupsAddIntegerOption("top", media.top_margin, n, &options);
    if (media.top_offset) n = cupsAddIntegerOption("top-offset", media.top_offset, n, &options);
    if (media.tracking) {
      n = cupsAddOption("tracking", Keyword(media.tracking, kMediaTrackings), n, &options);
    }
    if (media.type[0]) n = cupsAddOption("type", media.type, n, &options);
    Options(name, n, options);
  }

 private:
  cups_file_t* file_;
  bool ok_ = true;
};

void WriteSystem(pappl_system_t* system, StateWriter& out) {
  // One buffer serves all the getters in turn: each value is written out before the next call
  // overwrites it, so no returned pointer may be kept past its own line.
  char text[1024];
  out.ConfIfSet("DNSSDName", papplSystemGetDNSSDName(system, text, sizeof text));
  out.ConfIfSet("Location", papplSystemGetLocation(system, text, sizeof text));
  out.ConfIfSet("Geolocation", papplSystemGetGeoLocation(system, text, sizeof text));
  out.ConfIfSet("Organization", papplSystemGetOrganization(system, text, sizeof text));
  out.ConfIfSet("OrganizationalUnit", papplSystemGetOrganizationalUnit(system, text, sizeof text));
  pappl_contact_t contact{};
  out.Contact(*papplSystemGetContact(system, &contact));
  out.ConfIfSet("AdminGroup", papplSystemGetAdminGroup(system, text, sizeof text));
  out.ConfIfSet("DefaultPrintGroup", papplSystemGetDefaultPrintGroup(system, text, sizeof text));
  out.ConfIfSet("Password", papplSystemGetPassword(system, text, sizeof text));
  out.Line("DefaultPrinterID " + std::to_string(papplSystemGetDefaultPrinterID(system)) + "\n");
  int width = 0, height = 0;
  // The getter returns the byte limit and fills in the width and height, so it has to run before
  // the line is put together: size, width, height, parted by spaces.
  const size_t size = papplSystemGetMaxImageSize(system, &width, &height);
  out.Line("MaxImageSize " + std::to_string(static_cast<long>(size)) + " " + std::to_string(width) + " " +
           std::to_string(height) + "\n");
  out.Line("NextPrinterID " + std::to_string(papplSystemGetNextPrinterID(system)) + "\n");
  out.Conf("UUID", papplSystemGetUUID(system));
}

// Called with the printer's read lock held: only job getters (each takes
// the job's lock alone) may be used here.
void WriteJob(pappl_job_t* job, void* data) {
  // The pointer is the StateWriter that WritePrinter hands to the job iteration, so the job lines
  // land inside that printer's block.
  StateWriter& out = *static_cast<StateWriter*>(data);
  cups_option_t* options = nullptr;
  int n = 0;
  n = cupsAddIntegerOption("id", papplJobGetID(job), n, &options);
  n = cupsAddOption("name", papplJobGetName(job), n, &options);
  n = cupsAddOption("username", papplJobGetUsername(job), n, &options);
  n = cupsAddOption("format", papplJobGetFormat(job), n, &options);
  // A job without a file name simply has no "filename" key.
  if (const char* filename = papplJobGetFilename(job)) n = cupsAddOption("filename", filename, n, &options);
  ipp_jstate_t state = papplJobGetState(job);
  time_t completed = papplJobGetTimeCompleted(job);
  // Its attributes are not at hand: a job that has not ended comes back
  // as aborted rather than queued without them.
  if (papplJobIsCanceled(job)) {
    // Tested before the state number, so that a job cancelled while still processing is kept as
    // cancelled and not turned into an aborted one.
    state = IPP_JSTATE_CANCELED;
  } else if (state < IPP_JSTATE_STOPPED) {
    // In IPP's numbering pending is 3, held 4 and processing 5, all below stopped (6); a job in
    // one of these is written as 8, aborted.
    state = IPP_JSTATE_ABORTED;
  }
  // A job given its end state just above has no completion time yet, so the time of this save
  // stands in for it. This must come after the state is settled and before add_time writes
  // "completed".
  if (state >= IPP_JSTATE_STOPPED && !completed) completed = std::time(nullptr);
  if (state) n = cupsAddIntegerOption("state", static_cast<int>(state), n, &options);
  if (const pappl_jreason_t reasons = papplJobGetReasons(job)) {
    n = cupsAddIntegerOption("state_reasons", static_cast<int>(reasons), n, &options);
  }
  // Works on n and options by reference, so that each added time is counted. The temporary string
  // may die at the end of the statement because cupsAddOption copies the value. A time of 0 means
  // the event has not happened and gives no key.
  const auto add_time = [&](const char* name, time_t value) {
    if (value) n = cupsAddOption(name, std::to_string(static_cast<long>(value)).c_str(), n, &options);
  };
  add_time("created", papplJobGetTimeCreated(job));
  add_time("processing", papplJobGetTimeProcessed(job));
  add_time("completed", completed);
  if (const int count = papplJobGetImpressions(job)) n = cupsAddIntegerOption("impressions", count, n, &options);
  if (const int count = papplJobGetImpressionsCompleted(job)) {
    n = cupsAddIntegerOption("imcompleted", count, n, &options);
  }
  out.Options("Job", n, options);
}

// The "<Printer ...>" line and the printer's own settings.
void WritePrinterSettings(pappl_printer_t* printer, StateWriter& out) {
  cups_option_t* options = nullptr;
  int n = 0;
  n = cupsAddIntegerOption("id", papplPrinterGetID(printer), n, &options);
  n = cupsAddOption("name", papplPrinterGetName(printer), n, &options);
  const char* device_id = papplPrinterGetDeviceID(printer);
  // A missing device ID becomes an empty string so that the "did" key is still written;
  // cupsAddOption would drop a null value.
  n = cupsAddOption("did", device_id != nullptr ? device_id : "", n, &options);
  n = cupsAddOption("uri", papplPrinterGetDeviceURI(printer), n, &options);
  n = cupsAddOption("driver", papplPrinterGetDriverName(printer), n, &options);
  // Opens the printer's block. What follows, up to the "</Printer>" line, belongs to this printer,
  // so no other printer may be started in between.
  out.Options("<Printer", n, options);

  char text[1024];
  out.ConfIfSet("DNSSDName", papplPrinterGetDNSSDName(printer, text, sizeof text));
  out.ConfIfSet("Location", papplPrinterGetLocation(printer, text, sizeof text));
  out.ConfIfSet("Geolocation", papplPrinterGetGeoLocation(printer, text, sizeof text));
  out.ConfIfSet("Organization", papplPrinterGetOrganization(printer, text, sizeof text));
  out.ConfIfSet("OrganizationalUnit", papplPrinterGetOrganizationalUnit(printer, text, sizeof text));
  pappl_contact_t contact{};
  out.Contact(*papplPrinterGetContact(printer, &contact));
  // A flag without a value: the line's presence says that new jobs are held, its absence that they
  // are not.
  if (papplPrinterIsHoldingNewJobs(printer)) out.Line("HoldNewJobs\n");
  out.ConfIfSet("PrintGroup", papplPrinterGetPrintGroup(printer, text, sizeof text));
  out.Line("MaxActiveJobs " + std::to_string(papplPrinterGetMaxActiveJobs(printer)) + "\n");
  out.Line("MaxCompletedJobs " + std::to_string(papplPrinterGetMaxCompletedJobs(printer)) + "\n");
  out.Line("NextJobId " + std::to_string(papplPrinterGetNextJobID(printer)) + "\n");
  out.Line("ImpressionsCompleted " + std::to_string(papplPrinterGetImpressionsCompleted(printer)) + "\n");
}

// The defaults and loaded media of the driver data, the vendor defaults of
// the driver attributes.
void WriteDriverDefaults(pappl_printer_t* printer, StateWriter& out) {
  // Filled as a copy of the driver data, so the values below come from one reading. In most of the
  // tests that follow, zero means "not set" and writes no line.
  pappl_pr_driver_data_t d{};
  papplPrinterGetDriverData(printer, &d);
  if (d.identify_default) out.Conf("identify-actions-default", Keyword(d.identify_default, kIdentifyActions));
  if (d.mode_configured) out.Conf("label-mode-configured", Keyword(d.mode_configured, kLabelModes));
  if (d.tear_offset_configured) {
    out.Line("label-tear-offset-configured " + std::to_string(d.tear_offset_configured) + "\n");
  }
  out.MediaCol("media-col-default", d.media_default);
  for (int i = 0; i < d.num_source; ++i) {
    // The number in the name is the source's index, not a running count: with source 0 empty and
    // source 1 loaded, only "media-col-ready1" is written, and the medium stays with its source.
    if (d.media_ready[i].size_name[0]) out.MediaCol(("media-col-ready" + std::to_string(i)).c_str(), d.media_ready[i]);
  }
  if (d.orient_default) {
    // Orientation and quality are IPP enums, not bits, so their words come from CUPS and not from
    // the tables above: orientation 4 is "landscape", quality 4 is "normal".
    out.Conf("orientation-requested-default", ippEnumString("orientation-requested", static_cast<int>(d.orient_default)));
  }
  // The default is an index into the bins; index 0, the first bin, writes no line.
  if (d.bin_default && d.num_bin > 0) out.Conf("output-bin-default", d.bin[d.bin_default]);
  if (d.color_default) out.Conf("print-color-mode-default", Keyword(d.color_default, kColorModes));
  if (d.content_default) out.Conf("print-content-optimize-default", Keyword(d.content_default, kContents));
  if (d.darkness_default) out.Line("print-darkness-default " + std::to_string(d.darkness_default) + "\n");
  if (d.quality_default) {
    out.Conf("print-quality-default", ippEnumString("print-quality", static_cast<int>(d.quality_default)));
  }
  if (d.scaling_default) out.Conf("print-scaling-default", Keyword(d.scaling_default, kScalings));
  if (d.darkness_configured) out.Line("printer-darkness-configured " + std::to_string(d.darkness_configured) + "\n");
  if (d.sides_default) out.Conf("sides-default", Keyword(d.sides_default, kSides));
  if (d.x_default) {
    // Both directions are written even when equal: 180 by 180 gives "180x180dpi".
    out.Line("printer-resolution-default " + std::to_string(d.x_default) + "x" + std::to_string(d.y_default) +
             "dpi\n");
  }
  // This set of attributes is the caller's to free, hence the ippDelete after the loop; the names
  // and values are used up before that.
  ipp_t* attrs = papplPrinterGetDriverAttributes(printer);
  for (int i = 0; i < d.num_vendor; ++i) {
    const std::string name = std::string(d.vendor[i]) + "-default";
    char value[1024];
    // IPP_TAG_ZERO matches an attribute of any value type, since vendor options may be numbers,
    // keywords or text; each is turned into its text form here.
    ippAttributeString(ippFindAttribute(attrs, name.c_str(), IPP_TAG_ZERO), value, sizeof value);
    out.Conf(name.c_str(), value);
  }
  ippDelete(attrs);
}

void WritePrinter(pappl_printer_t* printer, StateWriter& out) {
  WritePrinterSettings(printer, out);
  WriteDriverDefaults(printer, out);
  // Starts at the first job (1) with no limit on the number (0), so finished jobs are written
  // along with the active ones. It must come before the closing line.
  papplPrinterIterateAllJobs(printer, WriteJob, &out, 1, 0);
  out.Line("</Printer>\n");
}

}  // namespace

bool SaveServerState(pappl_system_t* system, const std::string& path) {
  // Beside the final path, hence on the same file system, which lets the rename below swap the
  // files in one step.
  const std::string temporary = path + ".new";
  cups_file_t* file = cupsFileOpen(temporary.c_str(), "w");
  if (file == nullptr) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "Unable to create system state file '%s': %s", temporary.c_str(),
             std::strerror(errno));
    return false;
  }
  StateWriter out(file);
  WriteSystem(system, out);
  // By id rather than papplSystemIteratePrinters, which calls back with
  // the system lock held. Without it, nothing keeps a printer that a
  // client deletes at this moment from being freed while it is read: the
  // same exposure every request on a printer has in PAPPL 1.3.1.
  const int next_id = papplSystemGetNextPrinterID(system);
  // The next ID is the first one not yet given, so the loop stops before it: with 4 it tries 1, 2
  // and 3. IDs of printers removed earlier find nothing and are skipped.
  for (int id = 1; id < next_id; ++id) {
    pappl_printer_t* printer = papplSystemFindPrinter(system, nullptr, id, nullptr);
    if (printer == nullptr || papplPrinterIsDeleted(printer)) continue;
    WritePrinter(printer, out);
  }
  // On the disk before it replaces the last state.
  bool ok = out.ok() && cupsFileFlush(file) == 0 && fsync(cupsFileNumber(file)) == 0;
  // Kept at once, because closing the file may change errno before it reaches the log.
  int error = ok ? 0 : errno;
  // The file is closed whatever happened before, but a failed close sets the error only when there
  // was none, so the first cause is the one reported.
  if (cupsFileClose(file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // Reached only with a fully written, synced and closed file. Until this call succeeds the old
  // state file is untouched, so every failure leaves it in place and only the temporary file has
  // to be removed.
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "Unable to write system state file '%s': %s", path.c_str(),
             std::strerror(error));
    (void)unlink(temporary.c_str());
    return false;
  }
  papplLog(system, PAPPL_LOGLEVEL_INFO, "Saved system state to '%s'.", path.c_str());
  return true;
}

}  // namespace printerapp

// The leak checker's suppressions, in the sanitizer builds only. fontconfig
// (started by Poppler for the fonts a PDF does not embed, and by Pango for
// every label's text) keeps its configuration for the life of the process,
// and Poppler keeps some of what it read of a damaged file. Their memory,
// not this program's. Pango and cairo are not listed: what they hold past
// the end is this program's references. PAPPL 1.3.1 keeps, to the end of
// the process, the footer it was given, the document name of a job still
// queued when the server stops (the job is saved to print after the
// restart) and the options of its main loop; a leak kept for the process's
// life, not one that grows.
#if defined(__SANITIZE_ADDRESS__)
#define LABEL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LABEL_LEAK_CHECKED 1
#endif
#endif
#ifdef LABEL_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libpoppler\n"
         "leak:papplSystemSetFooterHTML\nleak:_papplJobSubmitFile\nleak:cupsAddOption\n";
}
#endif

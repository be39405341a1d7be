// Names of the system's fixed files, formed from the fixed roots. Only the
// programs' main functions call these; every operation takes its paths as
// parameters so that tests can run it on files of their own.
#pragma once

#include <string>
#include <string_view>

namespace fixedpaths {

std::string FuncFilePath(std::string_view model);       // ".../%s/bin/inf/tz%sfunc"
std::string RcFilePath(std::string_view model);         // ".../%s/bin/inf/tz%src"
std::string PaperInfPath(std::string_view model);       // ".../%s/bin/inf/paperinf%s"
std::string ImagingAreaPath(std::string_view model);    // ".../%s/bin/inf/ImagingArea"
std::string CupsToolPath(std::string_view model);       // ".../%s/bin/lpd/tzpapertoolcups_%s"
std::string RcNameFilePath(std::string_view name);      // "/var/tmp/lprng_%s_rcname"
std::string PpdFilePath(std::string_view printer);      // "/etc/cups/ppd/%s.ppd"
std::string DebugLogPath();                             // "/tmp/tzlw_lprng_debuglog.txt"
std::string SharedStatePath();                          // "/var/tmp/Stdsharedlw4100dx2006060601"
std::string TmpPpdCopyPath();                           // "/tmp/pTmpPPD"
std::string SpoolDir();                                 // "/var/tmp"
std::string DefaultTempDir();                           // "/tmp", when TMPDIR is not set

}  // namespace fixedpaths

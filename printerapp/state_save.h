// Saving the server's state (printers, their loaded tapes and defaults, the
// job history) in the file papplSystemLoadState reads at the next start.
//
// PAPPL 1.3.1's own papplSystemSaveState holds the system lock while it
// takes each printer's lock and each job's. A client whose document upload
// ends badly (a PWG raster job refused as busy, a printer holding new jobs,
// a client that hangs up or sends a short body, a spool file that cannot
// be made) aborts its job holding the printer's and the job's write locks
// and then asks for the system's write lock: the opposite order. Meeting a
// save, each waits for the other and the whole server hangs; and PAPPL's
// main loop saves after every change, every finished job being one.
//
// So the state is written here through PAPPL's public getters: each takes
// the system lock, or one printer's, or one job's, and lets it go before
// returning; the jobs are read while their printer's read lock is held,
// printer before job as PAPPL takes them itself. No system lock is ever
// held while a printer or job lock is awaited, which is what an aborting
// upload waits on.
//
// A job's attributes are not reachable that way, and they are what brings
// a job that has not ended back to the queue; such a job is written as
// aborted (its document is removed with the history). The file is written
// beside the old one and renamed over it, so that a save cut short leaves
// the last whole state.
#pragma once

#include <pappl/pappl.h>

#include <string>

namespace printerapp {

// False when the file could not be written (logged to the system's log);
// the previous state file is then left as it was.
bool SaveServerState(pappl_system_t* system, const std::string& path);

}  // namespace printerapp

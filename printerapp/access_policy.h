// Who may do what on label-printer-app: printing is open to whoever
// reaches the server, changing printers, defaults, media or the server
// needs an administrator. Kept apart from PAPPL so the table can be read
// and tested on its own.
#pragma once

#include <cups/ipp.h>

#include <string_view>

namespace printerapp {

enum class Access {
  kAnyone,    // printing, validating, asking
  kJobOwner,  // acting on one's own job; someone else's needs kAdmin
  kAdmin,     // changes of printers, defaults, media or the server
};

// The access an IPP operation needs. Operations not named here, whatever
// they are, need an administrator.
Access AccessOf(ipp_op_t operation);

// Whether the operation brings a job: on a printer with a print group only
// its members may (the other kAnyone operations stay open to anyone).
bool SubmitsJob(ipp_op_t operation);

// "anyone", "job owner", "administrator": for log lines.
std::string_view AccessText(Access access);

}  // namespace printerapp

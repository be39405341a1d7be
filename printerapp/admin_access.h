// The access rules of access_policy.h on a PAPPL system: PAPPL's auth
// callback lets everyone print (the members of its print group, on a
// printer that has one) and asks HTTP Basic credentials, checked by PAM,
// for every change; and the local socket of the subcommands, which
// PAPPL lets do everything, is kept to the server's own user (and root).
#pragma once

#include <pappl/pappl.h>

#include <string>

namespace printerapp {

// Sets the rules on `system`; `pam_service` ("login") checks the
// administrators' logins. The string must live as long as the system.
void SetAdminAccess(pappl_system_t* system, const std::string* pam_service);

// Whether the client may print on the printer, for the web pages that
// print: HTTP_STATUS_CONTINUE, or the status to answer (401 asks for a
// login, 403 refuses it). Anyone may, as over IPP, unless logins are
// checked and the printer has a print group: then its members may, with
// a login PAM accepts.
http_status_t PrintAccess(pappl_client_t* client, pappl_printer_t* printer);

// Narrows the local socket at `socket_path` to its owner once the server
// runs (PAPPL's main loop makes it after the system is set up, open to
// every user).
void KeepSocketPrivate(pappl_system_t* system, const std::string* socket_path);

// The local socket PAPPL's main loop uses for the program named
// `base_name`, run by the current user.
std::string LocalSocketPath(const char* base_name);

}  // namespace printerapp

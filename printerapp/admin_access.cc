// PAPPL's auth callback and PAM login for label-printer-app.
#include "printerapp/admin_access.h"

#include <grp.h>
#include <netdb.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "printerapp/access_policy.h"

namespace printerapp {
namespace {

struct Credentials {
  const char* user;
  const char* password;
};

// Answers PAM's prompts with the user name and the password; the answers
// are PAM's to free.
int Converse(int count, const pam_message** messages, pam_response** responses, void* data) {
  if (count <= 0) return PAM_CONV_ERR;
  const auto* credentials = static_cast<const Credentials*>(data);
  auto* replies = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
  if (replies == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    const char* answer = nullptr;
    if (messages[i]->msg_style == PAM_PROMPT_ECHO_ON) answer = credentials->user;
    if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) answer = credentials->password;
    if (answer == nullptr) continue;
    replies[i].resp = strdup(answer);
    if (replies[i].resp == nullptr) {
      for (int j = 0; j < i; ++j) {
        if (replies[j].resp != nullptr) {
          explicit_bzero(replies[j].resp, std::strlen(replies[j].resp));
          std::free(replies[j].resp);
        }
      }
      std::free(replies);
      return PAM_BUF_ERR;
    }
  }
  *responses = replies;
  return PAM_SUCCESS;
}

// The numeric address of the client's end of the connection ("localhost"
// on the local socket), "" when it cannot be had. PAM modules decide on
// PAM_RHOST (pam_access, say): it is the peer's address, never the Host:
// header, which the client writes as it likes.
std::string PeerAddress(pappl_client_t* client) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(httpGetFd(papplClientGetHTTP(client)), reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    papplLogClient(client, PAPPL_LOGLEVEL_ERROR, "Cannot get the client's address: %s", std::strerror(errno));
    return "";
  }
  if (peer.ss_family == AF_LOCAL) return "localhost";
  char host[NI_MAXHOST];
  const int error =
      getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
  if (error != 0) {
    papplLogClient(client, PAPPL_LOGLEVEL_ERROR, "Cannot write the client's address: %s", gai_strerror(error));
    return "";
  }
  return host;
}

// The PAM service's verdict on the login; the reason of a refusal is
// logged (never the password). A client whose address is unknown is
// refused.
bool PamAccepts(pappl_client_t* client, const std::string& service, const char* user, const char* password) {
  const std::string host = PeerAddress(client);
  if (host.empty()) return false;
  Credentials credentials{user, password};
  const pam_conv conversation{Converse, &credentials};
  pam_handle_t* pam = nullptr;
  int result = pam_start(service.c_str(), user, &conversation, &pam);
  if (result == PAM_SUCCESS) result = pam_set_item(pam, PAM_RHOST, host.c_str());
  if (result == PAM_SUCCESS) result = pam_authenticate(pam, PAM_SILENT);
  if (result == PAM_SUCCESS) result = pam_acct_mgmt(pam, PAM_SILENT);
  if (result != PAM_SUCCESS) {
    papplLogClient(client, PAPPL_LOGLEVEL_WARN, "Login of \"%s\" refused: %s", user, pam_strerror(pam, result));
  }
  if (pam != nullptr) pam_end(pam, result);
  return result == PAM_SUCCESS;
}

// Whether `user` is in the group named `group_name`.
bool InGroup(pappl_client_t* client, const char* user, const char* group_name) {
  std::vector<char> buffer(16384);
  group group_entry{};
  group* found_group = nullptr;
  passwd user_entry{};
  passwd* found_user = nullptr;
  if (getgrnam_r(group_name, &group_entry, buffer.data(), buffer.size() / 2, &found_group) != 0 ||
      found_group == nullptr ||
      getpwnam_r(user, &user_entry, buffer.data() + buffer.size() / 2, buffer.size() / 2, &found_user) != 0 ||
      found_user == nullptr) {
    papplLogClient(client, PAPPL_LOGLEVEL_WARN, "\"%s\" is not in the group \"%s\".", user, group_name);
    return false;
  }
  std::vector<gid_t> groups(64);
  int count = static_cast<int>(groups.size());
  if (getgrouplist(user, found_user->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<size_t>(count));
    if (getgrouplist(user, found_user->pw_gid, groups.data(), &count) < 0) count = 0;
  }
  for (int i = 0; i < count; ++i) {
    if (groups[static_cast<size_t>(i)] == found_group->gr_gid) return true;
  }
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "\"%s\" is not in the group \"%s\".", user, group_name);
  return false;
}

// Whether `user` is in the administrators' group the server has, if any.
bool InAdminGroup(pappl_client_t* client, const char* user) {
  char group_name[256];
  if (papplSystemGetAdminGroup(papplClientGetSystem(client), group_name, sizeof group_name) == nullptr ||
      group_name[0] == '\0') {
    return true;
  }
  return InGroup(client, user, group_name);
}

// An HTTP Basic login checked by PAM, of a member of `print_group` when
// given, else of an administrator.
http_status_t Login(pappl_client_t* client, const std::string& service, const char* print_group) {
  const char* header = httpGetField(papplClientGetHTTP(client), HTTP_FIELD_AUTHORIZATION);
  if (header == nullptr || *header == '\0') return HTTP_STATUS_UNAUTHORIZED;
  if (std::strncmp(header, "Basic ", 6) != 0) {
    papplLogClient(client, PAPPL_LOGLEVEL_WARN, "Only Basic logins are taken.");
    return HTTP_STATUS_UNAUTHORIZED;
  }
  header += 6;
  while (*header == ' ') ++header;
  char decoded[512];
  int length = sizeof decoded - 1;
  httpDecode64_2(decoded, &length, header);
  decoded[length >= 0 && length < static_cast<int>(sizeof decoded) ? length : 0] = '\0';
  char* colon = std::strchr(decoded, ':');
  http_status_t status = HTTP_STATUS_UNAUTHORIZED;
  if (colon == nullptr || colon == decoded) {
    papplLogClient(client, PAPPL_LOGLEVEL_WARN, "A login without user name.");
  } else {
    *colon = '\0';
    if (PamAccepts(client, service, decoded, colon + 1)) {
      if (print_group != nullptr ? InGroup(client, decoded, print_group) : InAdminGroup(client, decoded)) {
        papplClientSetUsername(client, decoded);
        papplLogClient(client, PAPPL_LOGLEVEL_INFO, "%s \"%s\" logged in.",
                       print_group != nullptr ? "User" : "Administrator", decoded);
        status = HTTP_STATUS_CONTINUE;
      } else {
        status = HTTP_STATUS_FORBIDDEN;
      }
    }
  }
  explicit_bzero(decoded, sizeof decoded);
  return status;
}

// The print group a printer's jobs are kept to; null when anyone may print.
const char* PrintGroupOf(const char* group, gid_t group_id) {
  if (group == nullptr || *group == '\0' || std::strcmp(group, "none") == 0 || group_id == static_cast<gid_t>(-1)) {
    return nullptr;
  }
  return group;
}

// The PAM service SetAdminAccess set; null when logins are not checked.
const std::string* g_pam_service = nullptr;

// The job the request names is the requester's own: its owner is the
// requesting-user-name (or the login) it comes with. Without a job the
// operation acts on the requester's own jobs only.
bool IsOwnJob(pappl_client_t* client, ipp_t* request) {
  pappl_job_t* job = papplClientGetJob(client);
  if (job == nullptr) return true;
  const char* owner = papplJobGetUsername(job);
  const char* requester = papplClientGetUsername(client);
  if (requester == nullptr) {
    ipp_attribute_t* name = ippFindAttribute(request, "requesting-user-name", IPP_TAG_NAME);
    requester = name != nullptr ? ippGetString(name, 0, nullptr) : "guest";
  }
  return owner != nullptr && requester != nullptr && std::strcmp(owner, requester) == 0;
}

http_status_t Authorize(pappl_client_t* client, const char* group, gid_t group_id, void* data) {
  const std::string& service = *static_cast<const std::string*>(data);
  ipp_t* request = papplClientGetRequest(client);
  // A request that is no IPP is a page or form of the web interface.
  const Access access = request != nullptr ? AccessOf(ippGetOperation(request)) : Access::kAdmin;
  if (access == Access::kAnyone) {
    // PAPPL asks with the printer's print group for its printers' operations.
    const char* print_group = SubmitsJob(ippGetOperation(request)) ? PrintGroupOf(group, group_id) : nullptr;
    return print_group != nullptr ? Login(client, service, print_group) : HTTP_STATUS_CONTINUE;
  }
  if (access == Access::kJobOwner && IsOwnJob(client, request)) return HTTP_STATUS_CONTINUE;
  return Login(client, service, nullptr);
}

bool NarrowSocket(pappl_system_t* system, void* data) {
  const std::string& path = *static_cast<const std::string*>(data);
  if (chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "Cannot keep the local socket \"%s\" to its owner: %s", path.c_str(),
             std::strerror(errno));
  }
  // Kept as a repeating timer: PAPPL 1.3.1 drops a timer that has run out
  // without freeing it. Narrowing again is harmless.
  return true;
}

}  // namespace

void SetAdminAccess(pappl_system_t* system, const std::string* pam_service) {
  g_pam_service = pam_service;
  papplSystemSetAuthCallback(system, "Basic", Authorize, const_cast<std::string*>(pam_service));
}

http_status_t PrintAccess(pappl_client_t* client, pappl_printer_t* printer) {
  if (g_pam_service == nullptr) return HTTP_STATUS_CONTINUE;
  char group[256];
  if (papplPrinterGetPrintGroup(printer, group, sizeof group) == nullptr) return HTTP_STATUS_CONTINUE;
  // The group's id as PAPPL found it when the group was set: a group the
  // system does not know keeps no one out, as it does for IPP jobs.
  struct group entry {};
  struct group* found = nullptr;
  std::vector<char> buffer(16384);
  const gid_t group_id =
      getgrnam_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr ? found->gr_gid
                                                                                               : static_cast<gid_t>(-1);
  const char* print_group = PrintGroupOf(group, group_id);
  return print_group != nullptr ? Login(client, *g_pam_service, print_group) : HTTP_STATUS_CONTINUE;
}

void KeepSocketPrivate(pappl_system_t* system, const std::string* socket_path) {
  // The first turn now: with a start of 0 PAPPL would wait an interval.
  papplSystemAddTimerCallback(system, std::time(nullptr), 3600, NarrowSocket, const_cast<std::string*>(socket_path));
}

std::string LocalSocketPath(const char* base_name) {
  const uid_t uid = getuid();
  if (uid != 0) return std::string(papplGetTempDir()) + "/" + base_name + std::to_string(uid) + ".sock";
  return std::string("/run/") + base_name + ".sock";
}

}  // namespace printerapp

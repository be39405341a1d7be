// One bounded connection attempt per address of the host: a non-blocking
// connect and a poll, so that a host that never answers costs seconds, not
// the system's connect timeout.
#include "labelprint/connect_failure.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_util.h"

namespace labelprint {
namespace {

// Opens a stream connection and puts the resulting errno into words. ConnectFailure takes a host
// that begins with a slash as a local socket's path; other hosts are looked up and their addresses
// tried in turn until one accepts. Reason then words the last attempt's result, success included.
// The wait applies to each address, so three silent ones take about 15 seconds.
constexpr int kWaitSeconds = 5;

// The errno of a connection to `address`, 0 when it succeeds, ETIMEDOUT
// when nothing answers in time.
int TryConnect(const sockaddr* address, socklen_t length, int family) {
  fileutil::UniqueFd fd(socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return errno;
  if (connect(fd.get(), address, length) == 0) return 0;
  // EINPROGRESS is the normal start of a non-blocking connect; other errors are final.
  if (errno != EINPROGRESS) return errno;
  pollfd wait{fd.get(), POLLOUT, 0};
  int ready;
  // A signal restarts the poll with the full wait.
  do {
    ready = poll(&wait, 1, kWaitSeconds * 1000);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return errno;
  if (ready == 0) return ETIMEDOUT;
  // A ready socket means only that the attempt has ended; SO_ERROR tells whether it succeeded.
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

std::string Reason(int error, const std::string& where) {
  if (error == ECONNREFUSED) return "the connection to " + where + " was refused";
  if (error == ETIMEDOUT) return "no answer from " + where + " within " + std::to_string(kWaitSeconds) + " seconds";
  if (error == 0) return where + " answers now, but did not answer the request";
  return "cannot connect to " + where + ": " + std::strerror(error);
}

}  // namespace

std::string ConnectFailure(const std::string& host, int port) {
  if (!host.empty() && host[0] == '/') {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, since the copy below includes the terminating
    // zero.
    if (host.size() >= sizeof address.sun_path) return "the socket path " + host + " is too long";
    std::memcpy(address.sun_path, host.c_str(), host.size() + 1);
    return Reason(TryConnect(reinterpret_cast<const sockaddr*>(&address), sizeof address, AF_UNIX), host);
  }
  const std::string where = host + " port " + std::to_string(port);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  const int lookup = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses);
  if (lookup != 0) return "no address for the host \"" + host + "\": " + gai_strerror(lookup);
  // Stands only if the list holds no address; each attempt overwrites it.
  int error = EHOSTUNREACH;
  for (const addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
    error = TryConnect(a->ai_addr, a->ai_addrlen, a->ai_family);
    if (error == 0) break;
  }
  freeaddrinfo(addresses);
  return Reason(error, where);
}

}  // namespace labelprint

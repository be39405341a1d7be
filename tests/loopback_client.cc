// Requests from another loopback address.
#include "tests/loopback_client.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace testutil {
namespace {

// Sends a hand-written HTTP request from a chosen loopback address and collects the raw answer,
// with IPP carried on top of that exchange. The IPP side serialises a message into a string, puts
// an HTTP header before it, and parses the body of a 200 answer back into a message. Two callbacks
// let libcups write to and read from strings in place of a connection.
ssize_t AppendTo(void* context, ipp_uchar_t* buffer, size_t bytes) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), bytes);
  return static_cast<ssize_t>(bytes);
}

struct Reader {
  const std::string* data;
  size_t at;
};

// Gives 0 bytes once the string is used up, which libcups takes as the end of input, so a cut-off
// message fails to parse.
ssize_t ReadFrom(void* context, ipp_uchar_t* buffer, size_t bytes) {
  auto* reader = static_cast<Reader*>(context);
  const size_t n = std::min(bytes, reader->data->size() - reader->at);
  std::memcpy(buffer, reader->data->data() + reader->at, n);
  reader->at += n;
  return static_cast<ssize_t>(n);
}

// Loops because a write may take only part of the bytes. Failure after some went out still counts
// as success, so the caller goes on to read the answer.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // The server may answer and close before it has read a document.
    if (n <= 0) return done > 0;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The Content-Length of an answer's header, npos when it has none.
size_t FindLength(std::string head) {
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = head.find("\r\ncontent-length:");
  if (at == std::string::npos) return std::string::npos;
  // 17 is the length of the search text with its line break, so parsing starts after the colon;
  // strtoul skips the blank.
  return static_cast<size_t>(std::strtoul(head.c_str() + at + 17, nullptr, 10));
}

}  // namespace

std::string HttpFrom(const std::string& source, int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  sockaddr_in from{};
  from.sin_family = AF_INET;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // An answer without a length that is never closed ends the read here.
  const timeval wait{20, 0};
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  // Binding before connecting fixes the source address; the source port stays 0, so the kernel
  // picks a free one.
  if (inet_pton(AF_INET, source.c_str(), &from.sin_addr) == 1 &&
      ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 && WriteAll(fd, request)) {
    // PAPPL keeps the connection open after its answer: the answer ends
    // where its Content-Length says.
    char buffer[4096];
    // npos exceeds the size of any answer, so until a length is known only a break ends the loop.
    size_t whole = std::string::npos;
    while (answer.size() < whole) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      answer.append(buffer, static_cast<size_t>(n));
      const size_t head_end = answer.find("\r\n\r\n");
      if (whole != std::string::npos || head_end == std::string::npos) continue;
      const size_t length = FindLength(answer.substr(0, head_end));
      // The length counts the body alone: a header ending at 100 with length 50 makes 100 + 4 + 50
      // = 154 bytes, the 4 being the blank line's.
      if (length != std::string::npos) whole = head_end + 4 + length;
      // A web page has no length (HTTP/1.0): it ends with its html element.
      if (length == std::string::npos && answer.find("</html>", head_end) != std::string::npos) break;
    }
  }
  ::close(fd);
  return answer;
}

IppAnswer IppFrom(const std::string& source, int port, const std::string& resource, ipp_t* request,
                  const std::string& document, const std::string& login, const std::string& host) {
  std::string body;
  // libcups resumes writing from the state a message is in; the reset makes a request that was
  // sent before go out again from its start.
  ippSetState(request, IPP_STATE_IDLE);
  (void)ippWriteIO(&body, AppendTo, 1, nullptr, request);
  const std::string host_field = host.empty() ? "localhost:" + std::to_string(port) : host;
  std::string head = "POST " + resource + " HTTP/1.0\r\nHost: " + host_field +
                     "\r\nContent-Type: application/ipp\r\nContent-Length: " +
                     std::to_string(body.size() + document.size()) + "\r\n";
  if (!login.empty()) {
    char encoded[1024];
    httpEncode64_2(encoded, sizeof encoded, login.data(), static_cast<int>(login.size()));
    head += std::string("Authorization: Basic ") + encoded + "\r\n";
  }
  const std::string text = HttpFrom(source, port, head + "\r\n" + body + document);
  IppAnswer answer;
  // "HTTP/1.1 200" is 12 characters long, with the status code at index 9.
  if (text.size() < 12 || !text.starts_with("HTTP/1.")) return answer;
  answer.http_status = std::atoi(text.c_str() + 9);
  const size_t end = text.find("\r\n\r\n");
  if (answer.http_status != 200 || end == std::string::npos) return answer;
  const std::string payload = text.substr(end + 4);
  Reader reader{&payload, 0};
  ipp_t* response = ippNew();
  // IPP_STATE_DATA means all attributes were read; otherwise the message is freed here and
  // status() reports an internal error.
  if (ippReadIO(&reader, ReadFrom, 1, nullptr, response) == IPP_STATE_DATA) {
    answer.ipp.reset(response);
  } else {
    ippDelete(response);
  }
  return answer;
}

}  // namespace testutil

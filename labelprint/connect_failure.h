// Why a connection to a printer or a scheduler failed, in words: libcups
// leaves errno at what its clean-up did ("Bad file descriptor"), so the
// reason is found by trying the connection once more without it.
#pragma once

#include <string>

namespace labelprint {

// "the connection to 127.0.0.1 port 631 was refused", "no answer from
// printer.example port 631 within 5 seconds", "no address for the host
// \"printer.example\"": the reason a TCP connection to `host` and `port`
// (or to the local socket `host`, a path) fails now.
std::string ConnectFailure(const std::string& host, int port);

}  // namespace labelprint

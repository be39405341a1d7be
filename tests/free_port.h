// A loopback TCP port for a private server of a test to listen on.
#pragma once

namespace testutil {

// A port on 127.0.0.1 nobody listens on now (the kernel's pick for port 0),
// or 0 when none could be had. Another program may take it before the
// server does; the server's start then fails and says so.
int FreeLoopbackPort();

}  // namespace testutil

// Ports of 127.0.0.1 for the tests' own servers and the peers they start.
#pragma once

#include <sys/types.h>

#include <string>

namespace pel::testing {

// A TCP port nothing listens on just now; 0 when none can be had.
int FreePort();
// Whether the port accepts a connection now.
bool Listens(int port);
// Whether it accepts one within `ms` milliseconds (tried every 50 ms).
bool WaitListening(int port, int ms = 10000);
// A TCP socket listening on a free port of 127.0.0.1 (`*port`), for a test's own peer to
// accept on; -1 when none can be had. The caller closes it.
int ListenLoopback(int backlog, int* port);

// python3's HTTP server over `folder` on a free port of 127.0.0.1, its log (a line for each
// request) written to `logPath`: its port, 0 when python3 is missing or no port was logged
// within 20 s. `*pid` is its process (0 when none was started); the caller ends it.
int StartPythonHttpServer(const std::string& folder, const std::string& logPath, pid_t* pid);

}  // namespace pel::testing

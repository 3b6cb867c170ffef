// Ports of 127.0.0.1 for the tests' own servers and the peers they start.
#pragma once

namespace pel::testing {

// A TCP port nothing listens on just now; 0 when none can be had.
int FreePort();
// Whether the port accepts a connection now.
bool Listens(int port);
// Whether it accepts one within `ms` milliseconds (tried every 50 ms).
bool WaitListening(int port, int ms = 10000);

}  // namespace pel::testing

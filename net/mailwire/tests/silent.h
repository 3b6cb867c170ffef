// A peer of the cancel and time-out cases: a server that stopped answering.
#pragma once

#include "winsock/winsock.h"

namespace mailtests {

// A listening socket that never accepts: connections complete in its backlog and nothing is
// ever said on them.
class SilentListener {
 public:
  SilentListener() {
    WSADATA data;
    WSAStartup(0x0101, &data);
    s_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s_, reinterpret_cast<sockaddr*>(&in), sizeof in);
    listen(s_, 8);
    int length = sizeof in;
    getsockname(s_, reinterpret_cast<sockaddr*>(&in), &length);
    port_ = ntohs(in.sin_port);
  }
  ~SilentListener() {
    closesocket(s_);
    WSACleanup();
  }
  int Port() const { return port_; }

 private:
  SOCKET s_;
  int port_ = 0;
};

}  // namespace mailtests

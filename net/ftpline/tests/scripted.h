// A scripted FTP peer on 127.0.0.1 for the cases a real server does not show (replies in
// pieces, silence, a PASV reply naming someone else): one connection, served on a thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "winsock/winsock.h"

namespace ftptest {

// A listening socket on 127.0.0.1 (or another loopback address) and its port.
inline SOCKET ListenOn(const char* address, u_short* port, u_short wanted = 0) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = static_cast<uint32_t>(inet_addr(address));
  a.sin_port = htons(wanted);
  int len = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  *port = ntohs(a.sin_port);
  return s;
}

class Peer {
 public:
  // The script runs once the client has connected; Send and ReadLine work on that connection.
  explicit Peer(std::function<void(Peer&)> script) : script_(std::move(script)) {
    listener_ = ListenOn("127.0.0.1", &port_);
    thread_ = std::thread([this] {
      SOCKET c = accept(listener_, nullptr, nullptr);
      if (c == INVALID_SOCKET) return;
      conn_ = c;
      script_(*this);
      closesocket(c);
    });
  }
  ~Peer() {
    thread_.join();
    closesocket(listener_);
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

  void Send(const std::string& text) { send(conn_, text.data(), static_cast<int>(text.size()), 0); }
  // One line from the client ("" when it closed); every byte read is kept in Received().
  std::string ReadLine() {
    std::string line;
    char c;
    while (recv(conn_, &c, 1, 0) == 1) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_ += c;
      }
      line += c;
      if (c == '\n') break;
    }
    return line;
  }
  std::string ReadBytes(size_t n) {
    std::string got;
    char c;
    while (got.size() < n && recv(conn_, &c, 1, 0) == 1) got += c;
    std::lock_guard<std::mutex> lock(mutex_);
    received_ += got;
    return got;
  }
  // Answers the client's PASV with a listener of its own and gives back the data connection
  // the client opens to it (the listener is closed once it is taken).
  SOCKET AnswerPassive() {
    ReadLine();  // PASV
    u_short dp;
    SOCKET l = ListenOn("127.0.0.1", &dp);
    Send("227 ok (127,0,0,1," + std::to_string(dp >> 8) + "," + std::to_string(dp & 255) + ")\r\n");
    SOCKET d = accept(l, nullptr, nullptr);
    closesocket(l);
    return d;
  }
  // Reads until the client closes.
  void Drain() {
    while (!ReadLine().empty()) {
    }
  }
  std::string Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  SOCKET Connection() const { return conn_; }

 private:
  std::function<void(Peer&)> script_;
  SOCKET listener_ = INVALID_SOCKET, conn_ = INVALID_SOCKET;
  u_short port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string received_;
};

}  // namespace ftptest

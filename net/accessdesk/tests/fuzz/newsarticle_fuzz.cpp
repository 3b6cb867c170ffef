// The NNTP article stream as the news session reads it from a server that sends anything: a
// peer on 127.0.0.1 greets, takes the ARTICLE command and answers with the input (after its first
// byte, which sets the pieces it is sent in), then answers QUIT or hangs up. Whatever comes, the
// session ends its reply without a hang, and what it hands on is what the server sent, in order.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "accessdesk/accessdesk.h"

namespace {

int Listener(int* port) {
  static int fd = -1, bound = 0;
  if (fd < 0) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      std::abort();
    bound = ntohs(a.sin_port);
  }
  *port = bound;
  return fd;
}

bool SendAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
    if (k <= 0) return false;
    p += k, n -= size_t(k);
  }
  return true;
}

// Reads up to the end of one command line (or 2 s of nothing, or the client's hang-up).
void ReadLine(int fd) {
  timeval wait{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char c;
  while (recv(fd, &c, 1, 0) == 1 && c != '\n') {
  }
}

// Whether the session, reading the whole reply at once, would take it as complete and go on to
// QUIT: a multi-line reply (a 2xx answer to ARTICLE) when it ends with its terminating line, any
// other when it ends a line.
bool Complete(const std::string& reply) {
  if (reply.empty()) return false;
  if (reply[0] == '2') return FindNewsTerminator(reply.data(), static_cast<int>(reply.size())) > 0;
  return reply.back() == '\n';
}

void Serve(int listener, const std::string& reply, size_t piece) {
  int fd = accept(listener, nullptr, nullptr);
  if (fd < 0) return;
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  static const char kGreeting[] = "200 news.test ready\r\n";
  if (SendAll(fd, kGreeting, sizeof kGreeting - 1)) {
    ReadLine(fd);
    bool sent = true;
    for (size_t at = 0; sent && at < reply.size(); at += piece)
      sent = SendAll(fd, reply.data() + at, std::min(piece, reply.size() - at));
    if (sent && Complete(reply)) {
      ReadLine(fd);
      SendAll(fd, "205 bye\r\n", 9);
    }
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  // On a network, not dialling up (the dial-up library is not built beside the target).
  static const bool lan = (SetSilentMode(TRUE), SetAutoDialup(FALSE), true);
  (void)lan;
  const size_t piece = 1 + size_t(data[0] & 0x3F) * 23;
  const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
  int port = 0;
  const int listener = Listener(&port);
  std::thread server(Serve, listener, reply, piece);
  std::string got;
  {
    CAccNewsSession session;
    if (!session.Connect("127.0.0.1", port)) std::abort();
    char buffer[1024];
    std::string greeting;
    int n;
    while ((n = session.ReadResponse(buffer, sizeof buffer)) > 0) greeting.append(buffer, size_t(n));
    if (n < 0 || greeting != "200 news.test ready\r\n") std::abort();
    if (!session.SendCommand(0, "<1@news.test>")) std::abort();
    const int room = 1 + data[0] % 97;
    while ((n = session.ReadResponse(buffer, room)) > 0) got.append(buffer, size_t(n));
    session.Disconnect();
  }
  server.join();
  // In order and nothing made up: the bytes handed on begin what the server sent.
  if (got.size() > reply.size() || reply.compare(0, got.size(), got) != 0) std::abort();
  return 0;
}

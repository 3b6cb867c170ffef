// The asynchronous socket: events reach the handlers of the right objects through the
// thread's socket window, and closed sockets hear nothing more.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "mfc/afxsock.h"
#include "user/user.h"

namespace {

// Logs socket events as text: the handler's name, its error code and a space, so "accept0" means
// an accept without error. Handlers run only while messages are dispatched, so a test acts, pumps
// with PumpUntil, then searches the log. Each socket has its own log, which shows that an event
// reached the right object.
struct Recorder : CAsyncSocket {
  std::string events;
  void OnAccept(int e) override { events += "accept" + std::to_string(e) + " "; }
  void OnConnect(int e) override { events += "connect" + std::to_string(e) + " "; }
  void OnSend(int e) override { events += "send" + std::to_string(e) + " "; }
  void OnReceive(int e) override { events += "receive" + std::to_string(e) + " "; }
  void OnClose(int e) override { events += "close" + std::to_string(e) + " "; }
};

// Dispatches the thread's messages until `done` or about five seconds passed.
template <class Done>
bool PumpUntil(Done done) {
  // At most 500 rounds with waits of up to 10 ms give the five seconds; `done` is asked first, so
  // a condition already met dispatches nothing.
  for (int i = 0; i < 500 && !done(); ++i) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    // Asked again after dispatching, because a handler may just have met the condition and the
    // wait would then be wasted.
    if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return done();
}

bool Has(const std::string& events, const std::string& what) { return events.find(what) != std::string::npos; }

TEST(AsyncSocket, EventsReachTheirSocketsHandlers) {
  ASSERT_TRUE(AfxSocketInit());
  Recorder server;
  // Port 0 lets the system pick a free port, which GetSockName reads back below for the client to
  // use.
  ASSERT_TRUE(server.Create(0, SOCK_STREAM, FD_ACCEPT, "127.0.0.1"));
  ASSERT_TRUE(server.Listen());
  CString address;
  UINT port = 0;
  ASSERT_TRUE(server.GetSockName(address, port));
  EXPECT_EQ(address.str(), "127.0.0.1");
  EXPECT_EQ(CAsyncSocket::FromHandle(server.m_hSocket), &server);

  Recorder client;
  ASSERT_TRUE(client.Create());
  EXPECT_FALSE(client.Connect("127.0.0.1", port));  // non-blocking: it completes later
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
  // Both events are awaited together because their order is not fixed.
  ASSERT_TRUE(PumpUntil([&] { return Has(server.events, "accept0") && Has(client.events, "connect0"); }))
      << server.events << "/" << client.events;
  EXPECT_TRUE(PumpUntil([&] { return Has(client.events, "send0"); })) << client.events;

  // Left without Create: Accept gives it the new connection's socket.
  Recorder accepted;
  ASSERT_TRUE(server.Accept(accepted));
  ASSERT_EQ(client.Send("ping", 4), 4);
  ASSERT_TRUE(PumpUntil([&] { return Has(accepted.events, "receive0"); })) << accepted.events;
  char buffer[16] = {};
  EXPECT_EQ(accepted.Receive(buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");

  client.Close();
  EXPECT_EQ(client.m_hSocket, INVALID_SOCKET);
  ASSERT_TRUE(PumpUntil([&] { return Has(accepted.events, "close0"); })) << accepted.events;
  // The server side sent no data, so a "receive" here would be an event meant for another socket.
  EXPECT_TRUE(client.events.find("receive") == std::string::npos);
  EXPECT_FALSE(client.Connect("no-such-host.invalid", 1));
  WSACleanup();
}

}  // namespace

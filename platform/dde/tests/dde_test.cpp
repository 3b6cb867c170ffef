// The channel between programs: a server on its own thread answering a client's requests,
// refused topics, answers that come too late, the browsers that have no server, and the
// frames a peer may send.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "dde/ddeml.h"
#include "dde/ddewire.h"
#include "user/user.h"
#include "win32/filesystem.h"
#include "win32/stateroot.h"
#include "win32/system.h"
#include "win32/thread.h"

namespace {

// Set on the server's thread and read by Answer on that same thread. Being global, it allows one
// ServerThread at a time.
DWORD g_server = 0;
// Atomic because the test's thread sets it while the server's thread may be reading it.
std::atomic<int> g_delayMs{0};

// The server's callback. It accepts the topics "Echo" and "Slow" and answers the item "x" with
// "got:x"; the item "none" gets no data. On a connect the fifth argument is the service name,
// which it ignores.
HDDEDATA Answer(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  // The item buffer must hold the longest item and its NUL, or DdeQueryStringA would cut it short
  // and the long-item check would fail.
  char t[300] = {}, i[5000] = {};
  DdeQueryStringA(g_server, topic, t, sizeof t, CP_WINANSI);
  // The comparison becomes a handle of 0 or 1, and null refuses the topic.
  if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(std::string(t) == "Echo" || std::string(t) == "Slow");
  if (type != XTYP_REQUEST || format != CF_TEXT) return nullptr;
  DdeQueryStringA(g_server, item, i, sizeof i, CP_WINANSI);
  if (std::string(t) == "Slow") Sleep(static_cast<DWORD>(g_delayMs.load()));
  std::string reply = std::string("got:") + i;
  if (std::string(i) == "none") return nullptr;
  // The bytes are copied into the data table, so the local string may end here.
  return DdeCreateDataHandle(g_server, reinterpret_cast<LPBYTE>(reply.data()), static_cast<DWORD>(reply.size()), 0,
                             item, CF_TEXT, 0);
}

// A server thread that registers the service and serves until told to stop.
class ServerThread {
 public:
  explicit ServerThread(const char* service) {
    // The instance is made on the thread that runs the message loop, because its callback is
    // called there. The plain members are written before the atomic ready_, which the constructor
    // waits for, so the test's thread can read them afterwards.
    thread_ = std::thread([this, service] {
      ASSERT_EQ(DdeInitializeA(&g_server, Answer, APPCLASS_STANDARD, 0), DMLERR_NO_ERROR);
      HSZ name = DdeCreateStringHandleA(g_server, service, CP_WINANSI);
      registered_ = DdeNameService(g_server, name, nullptr, DNS_REGISTER) != nullptr;
      threadId_ = GetCurrentThreadId();
      ready_ = true;
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
      // A null service unregisters everything this instance has registered.
      DdeNameService(g_server, nullptr, nullptr, DNS_UNREGISTER);
      DdeFreeStringHandle(g_server, name);
      DdeUninitialize(g_server);
    });
    while (!ready_) Sleep(5);
  }
  ~ServerThread() {
    // WM_QUIT makes GetMessageA return 0, so the loop ends and the thread cleans up after itself.
    // The join keeps the members alive until it has.
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  bool registered() const { return registered_; }

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false};
  bool registered_ = false;
  DWORD threadId_ = 0;
};

// A client without window or callback. Its destructor also closes conversations that a test left
// open.
struct Client {
  Client() { EXPECT_EQ(DdeInitializeA(&id, nullptr, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR); }
  ~Client() { DdeUninitialize(id); }
  HCONV Connect(const char* service, const char* topic) {
    HSZ s = DdeCreateStringHandleA(id, service, CP_WINANSI), t = DdeCreateStringHandleA(id, topic, CP_WINANSI);
    HCONV c = DdeConnect(id, s, t, nullptr);
    // DdeConnect has copied both texts, so the handles aren't needed for the life of the
    // conversation.
    DdeFreeStringHandle(id, s);
    DdeFreeStringHandle(id, t);
    return c;
  }
  // The answer's bytes; false when none came.
  bool Request(HCONV conv, const std::string& item, std::string* answer, DWORD timeoutMs = 3000) {
    HSZ i = DdeCreateStringHandleA(id, item.c_str(), CP_WINANSI);
    HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, i, CF_TEXT, XTYP_REQUEST, timeoutMs, nullptr);
    DdeFreeStringHandle(id, i);
    if (!data) return false;
    // The first call, without a buffer, gives the size; the second fills the string made to that
    // size.
    answer->assign(DdeGetData(data, nullptr, 0, 0), 0);
    DdeGetData(data, reinterpret_cast<LPBYTE>(answer->data()), static_cast<DWORD>(answer->size()), 0);
    DdeFreeDataHandle(data);
    return true;
  }
  DWORD id = 0;
};

TEST(Channel, ServesRequestsOfAConnectedTopicAndRefusesOthers) {
  ServerThread server("Lookwell");
  ASSERT_TRUE(server.registered());
  Client client;
  // Service names compare without case.
  HCONV conv = client.Connect("LOOKWELL", "Echo");
  ASSERT_NE(conv, nullptr);
  std::string answer;
  ASSERT_TRUE(client.Request(conv, "\"http://a/\",,-1,0,,,,", &answer));
  EXPECT_EQ(answer, "got:\"http://a/\",,-1,0,,,,");
  ASSERT_TRUE(client.Request(conv, "second", &answer));
  EXPECT_EQ(answer, "got:second");
  // An item as long as the bound: a long URL reaches the server whole.
  const std::string longItem(kDdeMaxItem, 'u');
  ASSERT_TRUE(client.Request(conv, longItem, &answer));
  EXPECT_EQ(answer, "got:" + longItem);
  // No data: the request fails as not processed, and the conversation goes on.
  EXPECT_FALSE(client.Request(conv, "none", &answer));
  EXPECT_EQ(DdeGetLastError(client.id), static_cast<UINT>(DMLERR_NOTPROCESSED));
  EXPECT_TRUE(client.Request(conv, "third", &answer));
  EXPECT_TRUE(DdeDisconnect(conv));

  // A refused topic and an unknown service look the same to the caller: a null conversation.
  EXPECT_EQ(client.Connect("Lookwell", "Other"), nullptr);
  EXPECT_EQ(DdeGetLastError(client.id), static_cast<UINT>(DMLERR_NO_CONV_ESTABLISHED));
  EXPECT_EQ(client.Connect("Nobody", "Echo"), nullptr);
}

// The names are refused in both directions and in either case. The client side reports that no
// conversation was established, not a wrong parameter.
TEST(Channel, OtherBrowsersHaveNoServerAndCannotBeRegistered) {
  DWORD id = 0;
  ASSERT_EQ(DdeInitializeA(&id, Answer, APPCLASS_STANDARD, 0), DMLERR_NO_ERROR);
  for (const char* name : {"NETSCAPE", "IEXPLORE", "iexplore"}) {
    HSZ s = DdeCreateStringHandleA(id, name, CP_WINANSI);
    EXPECT_EQ(DdeNameService(id, s, nullptr, DNS_REGISTER), nullptr) << name;
    HSZ t = DdeCreateStringHandleA(id, "WWW_ListWindows", CP_WINANSI);
    EXPECT_EQ(DdeConnect(id, s, t, nullptr), nullptr) << name;
    EXPECT_EQ(DdeGetLastError(id), static_cast<UINT>(DMLERR_NO_CONV_ESTABLISHED));
    DdeFreeStringHandle(id, s);
    DdeFreeStringHandle(id, t);
  }
  // String handles are ANSI only and bounded.
  EXPECT_EQ(DdeCreateStringHandleA(id, "x", CP_WINUNICODE), nullptr);
  EXPECT_EQ(DdeCreateStringHandleA(id, std::string(kDdeMaxItem + 1, 'a').c_str(), CP_WINANSI), nullptr);
  // Accepted as a string, since strings may be as long as an item, but too long for a service
  // name.
  HSZ longName = DdeCreateStringHandleA(id, std::string(kDdeMaxName + 1, 'a').c_str(), CP_WINANSI);
  ASSERT_NE(longName, nullptr);
  EXPECT_EQ(DdeNameService(id, longName, nullptr, DNS_REGISTER), nullptr) << "a service name above the bound";
  // Code page 0 is taken as ANSI, and the comparison ignores case.
  HSZ a = DdeCreateStringHandleA(id, "WWW_Activate", CP_WINANSI), b = DdeCreateStringHandleA(id, "www_activate", 0);
  EXPECT_EQ(DdeCmpStringHandles(a, b), 0);
  DdeUninitialize(id);
}

// The server sleeps 600 ms and the client waits 100, so the request times out while the callback
// is still running. The next request on that conversation must fail even though its 2000 ms would
// be enough to receive the late answer.
TEST(Channel, ALateAnswerTimesOutAndEndsTheConversation) {
  ServerThread server("Slowpoke");
  Client client;
  HCONV conv = client.Connect("Slowpoke", "Slow");
  ASSERT_NE(conv, nullptr);
  g_delayMs = 600;
  std::string answer;
  EXPECT_FALSE(client.Request(conv, "late", &answer, 100));
  EXPECT_EQ(DdeGetLastError(client.id), static_cast<UINT>(DMLERR_TIMEOUT));
  // The late answer is not taken for the next request's.
  EXPECT_FALSE(client.Request(conv, "next", &answer, 2000));
  DdeDisconnect(conv);
  g_delayMs = 0;
  // The server's thread may still be in the first sleep of 600 ms; the connect waits up to 3000 ms
  // for its reply, which covers that.
  HCONV again = client.Connect("Slowpoke", "Slow");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(client.Request(again, "next", &answer));
  EXPECT_EQ(answer, "got:next");
}

TEST(Channel, AServerThatWentAwayLeavesNoConversationAndItsSocketIsCleared) {
  {
    // The server stops at the end of this block and removes its socket file, so the client finds
    // no candidate.
    ServerThread server("Gone");
  }
  Client client;
  EXPECT_EQ(client.Connect("Gone", "Echo"), nullptr);
  // A socket left by a process that died is removed by the first client that finds it dead.
  const std::string folder = (pel::StateRoot() + "/dde");
  // The name a server of "Gone" would use: the lowered name in hex, then a process id and a
  // counter. Without that prefix the client wouldn't try the file.
  const std::string stale = folder + "/" + std::string("676f6e65") + ".99999.0.sock";
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", stale.c_str());
  // Bound but not listening. Closing the descriptor leaves the file behind, as a dead process
  // does, and a connect to it is refused.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  EXPECT_EQ(client.Connect("Gone", "Echo"), nullptr);
  EXPECT_FALSE(pel::win32::fs::Look(stale).has_value());
}

TEST(Channel, APeerSendingNonsenseIsDroppedAndOthersAreStillServed) {
  ServerThread server("Sturdy");
  auto list = pel::win32::fs::ListFolder((pel::StateRoot() + "/dde"));
  ASSERT_TRUE(list && !list->empty());
  // Takes the first entry listed, so the folder must hold no socket but this server's.
  const std::string path = (pel::StateRoot() + "/dde") + "/" + list->front().name;
  // Sends bytes on a new connection and returns what recv gave: 0 when the server closed without
  // answering, 1 when a reply began, -1 when nothing happened for 5 seconds.
  auto raw = [&](const std::string& bytes) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    char c;
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const ssize_t n = recv(fd, &c, 1, 0);
    close(fd);
    return n;
  };
  // A request before a connect, a huge announced length, a wrong magic: closed without answer.
  EXPECT_EQ(raw(pel::dde::WriteFrame(pel::dde::FrameKind::Request, CF_TEXT, "x")), 0);
  std::string huge = pel::dde::WriteFrame(pel::dde::FrameKind::Connect, 0, "Echo");
  // Bytes 12 to 14 are the low three bytes of the length, which becomes 0x7F7F7F, or 8355711. That
  // is refused from the header alone, without waiting for a payload.
  huge[12] = huge[13] = huge[14] = static_cast<char>(0x7F);
  EXPECT_EQ(raw(huge), 0);
  EXPECT_EQ(raw("GET / HTTP/1.0\r\n\r\n"), 0);
  Client client;
  // A well-behaved client is served after the three bad ones, so dropping a peer ends its own
  // conversation and not the server.
  HCONV conv = client.Connect("Sturdy", "Echo");
  ASSERT_NE(conv, nullptr);
  std::string answer;
  EXPECT_TRUE(client.Request(conv, "ok", &answer));
}

TEST(ChannelFrames, BoundsAndShapes) {
  using pel::dde::FrameKind;
  using pel::dde::ParseResult;
  const std::string connect = pel::dde::WriteFrame(FrameKind::Connect, 0, "WWW_OpenURL");
  // Bytes and the expected verdict. The connect frame has 16 bytes of header and 11 of name: cut
  // to 20 it lacks 7 name bytes, and cut to 3 it is a correct start, so both need more. A wrong
  // first letter is bad even when it comes alone.
  struct Case {
    std::string bytes;
    ParseResult want;
  } cases[] = {
      {connect, ParseResult::Complete},
      {connect.substr(0, 20), ParseResult::NeedMore},
      {connect.substr(0, 3), ParseResult::NeedMore},
      {"PDXE" + connect.substr(4), ParseResult::Bad},
      {"X", ParseResult::Bad},
      {pel::dde::WriteFrame(FrameKind::Connect, 0, ""), ParseResult::Bad},
      {pel::dde::WriteFrame(FrameKind::Connect, 0, std::string(kDdeMaxName + 1, 'a')), ParseResult::Bad},
      {pel::dde::WriteFrame(FrameKind::Request, 1, std::string(kDdeMaxItem, 'a')), ParseResult::Complete},
      {pel::dde::WriteFrame(FrameKind::Request, 1, std::string(kDdeMaxItem + 1, 'a')), ParseResult::Bad},
      {pel::dde::WriteFrame(FrameKind::Request, 1, std::string("a\0b", 3)), ParseResult::Bad},
      {pel::dde::WriteFrame(FrameKind::Reply, 0, ""), ParseResult::Complete},
      {pel::dde::WriteFrame(FrameKind::Reply, 2, ""), ParseResult::Bad},
      {pel::dde::WriteFrame(static_cast<FrameKind>(9), 0, "a"), ParseResult::Bad},
  };
  for (const Case& c : cases) {
    pel::dde::Frame f;
    size_t used = 0;
    EXPECT_EQ(pel::dde::ParseFrame(c.bytes.data(), c.bytes.size(), &f, &used), c.want) << c.bytes.size();
    // The count of used bytes is set only for a complete frame, and here it must cover the whole
    // input.
    if (c.want == ParseResult::Complete) {
      EXPECT_EQ(used, c.bytes.size());
    }
  }
}

}  // namespace

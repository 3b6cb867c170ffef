// The news session: an NNTP connection whose traffic runs on a worker thread while the caller's
// thread waits with its messages flowing; and the news loader that fetches one article with it.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "access_internal.h"
#include "accessdesk/accessdesk.h"
#include "accessdesk/dialup.h"
#include "internal.h"
#include "user/messages.h"
#include "user/user.h"
#include "win32/thread.h"
#include "win32/windows.h"
#include "winsock/winsock.h"

using accessdesk::detail::StartsNoCase;

namespace {

enum : uint32_t {
  kConnected = 0x01,
  kCommandDone = 0x02,
  kReplyComplete = 0x04,
  kMultiLine = 0x08,
  kCancelled = 0x10,
  kClosing = 0x20,
};

struct Command {
  const char* word;
  bool multiLine;
};

const Command kCommands[16] = {
    {"ARTICLE", true},  {"BODY", true},  {"GROUP", false}, {"HEAD", true},   {"HELP", true},  {"IHAVE", false},
    {"LAST", false},    {"LIST", true},  {"NEWGROUPS", true}, {"NEWNEWS", true}, {"NEXT", false}, {"POST", false},
    {"QUIT", false},    {"SLAVE", false}, {"STAT", false}, {"XOVER", true},
};

bool LineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

int FindNewsTerminator(const char* data, int length) {
  if (!data || length < 3) return -1;
  const char* e = data + length;
  if (length >= 4 && LineEnd(e[-4]) && e[-3] == '.' && LineEnd(e[-2]) && LineEnd(e[-1])) return length;
  if (LineEnd(e[-3]) && e[-2] == '.' && LineEnd(e[-1])) return length;
  return -1;
}

struct NewsSessionImpl {
  std::atomic<uint32_t> state{0};
  std::thread worker;
  std::atomic<bool> workerAlive{false};
  std::atomic<bool> stop{false};
  std::atomic<int> error{0};
  std::string errorText;  // under responseLock
  CAccHeapBuffer queue;   // under responseLock
  std::string server;
  int port = 0;
  std::mutex commandLock;
  std::condition_variable commandReady;
  std::condition_variable workerEnded;
  bool hasPending = false;
  std::string pending;
  std::mutex responseLock;
  std::atomic<ACC_SOCKET> socket{INVALID_SOCKET};
  std::atomic<DWORD> caller{0};

  void Set(uint32_t bits) { state.fetch_or(bits); }
  void Clear(uint32_t bits) { state.fetch_and(~bits); }
  bool Has(uint32_t bits) const { return (state.load() & bits) != 0; }
  void Wake() {
    DWORD t = caller.load();
    if (t) PostThreadMessageA(t, WM_NULL, 0, 0);
  }
  void Fail(int code, const char* text) {
    std::lock_guard<std::mutex> hold(responseLock);
    errorText = text ? text : "";
    error = code;
  }
  void EmptyQueue() {
    std::lock_guard<std::mutex> hold(responseLock);
    queue.RemoveFront(queue.GetLength());
  }

  // One reply into the queue; false when receiving failed.
  bool ReadReply() {
    EmptyQueue();
    std::string local;
    bool reading = true, first = true;
    char block[1024];
    for (;;) {
      if (reading) {
        int code = 0;
        CAccString text;
        int n = RecvSocket(socket.load(), block, sizeof block, &code, text);
        if (n < 0) {
          Fail(code, text);
          Set(kReplyComplete);
          Wake();
          return false;
        }
        if (first) {
          first = false;
          if (Has(kMultiLine) && (n == 0 || block[0] != '2')) Clear(kMultiLine);  // error replies are one line
        }
        if (n == 0) {
          reading = false;
        } else {
          local.append(block, static_cast<size_t>(n));
          if (Has(kCancelled) && local.size() > 4) local.erase(0, local.size() - 4);  // dropped; the tail finds the end
          if (Has(kMultiLine) ? FindNewsTerminator(local.data(), static_cast<int>(local.size())) > 0
                              : local.back() == '\n')
            reading = false;
        }
      }
      if (Has(kCancelled) && reading) continue;
      if (Has(kCancelled)) local.clear();
      const size_t hold = reading && Has(kMultiLine) ? 4 : 0;
      if (!reading && local.empty()) {
        Set(kReplyComplete);
        Wake();
        return true;
      }
      if (local.size() > hold) {
        size_t move = local.size() - hold;
        {
          std::lock_guard<std::mutex> lock(responseLock);
          queue.Append(local.data(), static_cast<int>(move));
        }
        local.erase(0, move);
        Wake();
      }
    }
  }

  void Run() {
    ACC_SOCKET s = INVALID_SOCKET;
    int code = 0;
    CAccString text;
    if (ConnectSocket(server.c_str(), port, &s, &code, text)) {
      socket = s;
      Set(kConnected);
      Wake();
      if (!stop && ReadReply()) {
        for (;;) {
          std::string command;
          {
            std::unique_lock<std::mutex> lock(commandLock);
            commandReady.wait(lock, [this] { return hasPending || stop.load(); });
            if (stop) break;
            command = pending;
            pending.clear();
            hasPending = false;
          }
          const bool quitting = command.size() >= 6 && StartsNoCase(command.c_str(), "QUIT\r\n");
          EmptyQueue();
          const std::string out = StartsNoCase(command.c_str(), "POSTNEWS ") ? command.substr(9) : command;
          int sent = SendSocket(socket.load(), out.data(), static_cast<int>(out.size()), &code, text);
          if (sent != static_cast<int>(out.size())) {
            if (sent < 0) Fail(code, text);
            else Fail(9999, "データを送信できませんでした。");
            Set(kCommandDone);
            Wake();
            break;
          }
          bool ok = ReadReply();
          if (quitting) Clear(kConnected);
          Set(kCommandDone);
          Wake();
          if (!ok || quitting) break;
        }
      }
      Clear(kConnected);
      socket = INVALID_SOCKET;
      CloseSocket(s, &code, text);
    } else {
      Fail(code, text);
    }
    {
      std::lock_guard<std::mutex> lock(commandLock);
      workerAlive = false;
    }
    workerEnded.notify_all();
    Wake();
  }

  // Cooperative end of the worker: its socket is shut down and it is waited for.
  void StopWorker() {
    {
      std::lock_guard<std::mutex> lock(commandLock);
      stop = true;
    }
    commandReady.notify_all();
    ACC_SOCKET s = socket.load();
    if (s != INVALID_SOCKET) shutdown(static_cast<SOCKET>(s), SD_BOTH);
    if (worker.joinable()) worker.join();
    workerAlive = false;
  }

  void JoinEnded() {
    if (!workerAlive && worker.joinable()) worker.join();
  }
};

namespace {

enum class Waited { kDone, kQuit, kTimedOut };

// Waits until done() holds, handling the thread's messages meanwhile; with a limit of 5 s
// while the session is closing.
template <typename F>
Waited WaitFor(NewsSessionImpl* s, F done) {
  s->caller = GetCurrentThreadId();
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return Waited::kDone;
    if (s->Has(kClosing) && GetTickCount() - start > 5000) return Waited::kTimedOut;
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return Waited::kQuit;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

}  // namespace

CAccNewsSession::CAccNewsSession() : impl_(new NewsSessionImpl) {}

CAccNewsSession::~CAccNewsSession() {
  Disconnect();
  impl_->StopWorker();
  delete impl_;
}

void CAccNewsSession::SetMode(int m) {
  static const int kModes[] = {0, 2, 4, 3, 1};
  if (m >= 0 && m <= 4) mode = kModes[m];
}

namespace {
void TakeError(NewsSessionImpl* s, CAccNewsSession* owner) {
  std::lock_guard<std::mutex> hold(s->responseLock);
  owner->errorCode = s->error;
  owner->errorText = s->errorText.c_str();
}
void SetError(NewsSessionImpl* s, CAccNewsSession* owner, int code, const char* text) {
  s->Fail(code, text);
  owner->errorCode = code;
  owner->errorText = text ? text : "";
}
}  // namespace

BOOL CAccNewsSession::Connect(const char* server, int port) {
  if (ConnectDialupIfNeeded(0) != 0) {
    SetError(impl_, this, 9999, "ダイヤルアップ接続できませんでした。");
    return FALSE;
  }
  Disconnect();
  NewsSessionImpl* s = impl_;
  s->StopWorker();
  s->stop = false;
  s->server = server ? server : "";
  s->port = port;
  s->workerAlive = true;
  try {
    s->worker = std::thread([s] { s->Run(); });
  } catch (...) {
    s->workerAlive = false;
    SetError(s, this, 9999, "スレッドを生成できませんでした。");
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> hold(s->commandLock);
    s->Clear(kCancelled);
  }
  Waited w = WaitFor(s, [s] { return s->error != 0 || s->Has(kConnected | kCancelled) || !s->workerAlive; });
  if (w == Waited::kTimedOut) SetError(s, this, 10060, "接続が時間切れしました。");
  if (s->Has(kConnected)) {
    TakeError(s, this);
    return TRUE;
  }
  s->StopWorker();
  TakeError(s, this);
  return FALSE;
}

namespace {
BOOL WaitForCommand(NewsSessionImpl* s, CAccNewsSession* owner) {
  BOOL result = FALSE;
  Waited w = WaitFor(s, [&] {
    if (s->error != 0 || s->Has(kCancelled)) return true;
    if (s->Has(kCommandDone) || !s->workerAlive) {
      result = TRUE;
      return true;
    }
    return false;
  });
  if (w == Waited::kTimedOut) {
    SetError(s, owner, 10060, "接続が時間切れしました。");
    return FALSE;
  }
  TakeError(s, owner);
  return w == Waited::kDone && result && s->error == 0 && !s->Has(kCancelled);
}

bool HandOver(NewsSessionImpl* s, const std::string& command, uint32_t multi) {
  std::lock_guard<std::mutex> hold(s->commandLock);
  s->pending = command;
  s->hasPending = true;
  s->Clear(kCommandDone | kCancelled | kMultiLine);
  if (multi) s->Set(kMultiLine);
  s->commandReady.notify_all();
  return true;
}
}  // namespace

BOOL CAccNewsSession::SendCommand(int index, const char* argument) {
  NewsSessionImpl* s = impl_;
  if (ConnectDialupIfNeeded(0) != 0) {
    SetError(s, this, 9999, "ダイヤルアップ接続できませんでした。");
    return FALSE;
  }
  if (index < 0 || index > 15) {
    SetError(s, this, 9999, "コマンド番号が不適切です。");
    return FALSE;
  }
  if (!s->Has(kConnected)) {
    SetError(s, this, 9999, "コネクトしていません。");
    return FALSE;
  }
  // The argument is one line of the command: a line end in it would be a second command.
  if (argument && std::strpbrk(argument, "\r\n")) {
    SetError(s, this, 9999, "コマンドの引数が不適切です。");
    return FALSE;
  }
  SetError(s, this, 0, "");
  s->Clear(kReplyComplete);
  s->EmptyQueue();
  std::string command = kCommands[index].word;
  if (argument) command += std::string(" ") + argument;
  command += "\r\n";
  HandOver(s, command, kCommands[index].multiLine ? uint32_t{kMultiLine} : uint32_t{0});
  return WaitForCommand(s, this);
}

BOOL CAccNewsSession::Post(const char* article) {
  NewsSessionImpl* s = impl_;
  if (ConnectDialupIfNeeded(0) != 0) {
    SetError(s, this, 9999, "ダイヤルアップ接続できませんでした。");
    return FALSE;
  }
  SetError(s, this, 0, "");
  if (!article) return FALSE;
  const size_t n = std::strlen(article);
  const bool ends = (n >= 5 && !std::strcmp(article + n - 5, "\r\n.\r\n")) || (n >= 3 && !std::strcmp(article + n - 3, "\n.\n"));
  if (!ends) return FALSE;
  if (!s->Has(kConnected)) {
    SetError(s, this, 9999, "コネクトしていません。");
    return FALSE;
  }
  s->Clear(kReplyComplete);
  s->EmptyQueue();
  HandOver(s, std::string("POSTNEWS ") + article, 0);
  return WaitForCommand(s, this);
}

int CAccNewsSession::ReadResponse(char* buffer, int size) {
  NewsSessionImpl* s = impl_;
  int result = 0;
  bool disconnect = false;
  Waited w = WaitFor(s, [&] {
    if (s->error != 0) {
      s->EmptyQueue();
      result = -1;
      return true;
    }
    if (s->Has(kCancelled)) {
      s->EmptyQueue();
      disconnect = !s->Has(kClosing);
      result = -1;
      return true;
    }
    {
      std::lock_guard<std::mutex> hold(s->responseLock);
      if (s->queue.GetLength() > 0) {
        int n = s->queue.GetLength() < size ? s->queue.GetLength() : size;
        if (n > 0 && buffer) std::memcpy(buffer, s->queue.GetData(), static_cast<size_t>(n));
        s->queue.RemoveFront(n);
        result = n;
        return true;
      }
    }
    if (s->Has(kReplyComplete) || !s->workerAlive) {
      result = 0;
      return true;
    }
    return false;
  });
  if (w == Waited::kTimedOut) {
    SetError(s, this, 10060, "接続が時間切れしました。");
    s->EmptyQueue();
    return -1;
  }
  if (w == Waited::kQuit) {
    s->EmptyQueue();
    return 0;
  }
  if (result < 0) TakeError(s, this);
  if (disconnect) Disconnect();
  return result;
}

void CAccNewsSession::Cancel() { impl_->Set(kCancelled); }

void CAccNewsSession::Disconnect() {
  NewsSessionImpl* s = impl_;
  if (s->Has(kConnected)) {
    s->Set(kClosing);
    s->Clear(kCancelled);
    if (SendCommand(12, nullptr)) {
      char reply[256];
      int n;
      while ((n = ReadResponse(reply, sizeof reply)) > 0) {
      }
      if (n < 0) s->StopWorker();
    }
  }
  s->state = 0;
  if (s->workerAlive) {
    std::unique_lock<std::mutex> lock(s->commandLock);
    s->workerEnded.wait_for(lock, std::chrono::milliseconds(10000), [s] { return !s->workerAlive.load(); });
  }
  s->StopWorker();
  {
    std::lock_guard<std::mutex> hold(s->commandLock);
    s->pending.clear();
    s->hasPending = false;
  }
  s->EmptyQueue();
  SetError(s, this, 0, "");
  mode = 0;
}

// ---- the news loader

namespace {

int NewsRead(CAccessObject* a, char* buffer, int size, void* context) {
  auto* session = static_cast<CAccNewsSession*>(context);
  int n = session->ReadResponse(buffer, size);
  if (n < 0 && !a->Has(0x80)) a->SetError(session->errorCode, session->errorText);
  return n;
}

void NewsLoader(CAccessObject* a) {
  if (!(a->requestFlags & ACC_NO_DELAY)) Sleep(200);
  WaitWhileSuspended(a);
  CAccString server;
  if (!RegLoadNewsServer(server) || server.IsEmpty()) {
    a->SetError(9999, "ニュースサーバーが設定されていません。");
    AccessNotify(a, nullptr, -1);
    EndLoader(a);
    return;
  }
  const int port = static_cast<int>(RegLoadNewsPort());
  std::vector<char> buffer(24576);
  {
    CAccNewsSession session;
    if (!session.Connect(server, port)) {
      a->SetError(session.errorCode, session.errorText);
      AccessNotify(a, nullptr, -1);
    } else {
      char greeting[1024];
      int n;
      while ((n = session.ReadResponse(greeting, sizeof greeting)) > 0) {
      }
      if (n < 0) {
        a->SetError(session.errorCode, session.errorText);
        AccessNotify(a, nullptr, -1);
      } else if (!session.SendCommand(0, a->requestTarget)) {
        a->SetError(session.errorCode, session.errorText);
        AccessNotify(a, nullptr, -1);
      } else {
        ReadLoop(a, buffer.data(), static_cast<int>(buffer.size()), &NewsRead, &session);
      }
      session.Disconnect();
    }
  }
  EndLoader(a);
}

}  // namespace

LoaderProc NewsLoaderProc() { return &NewsLoader; }

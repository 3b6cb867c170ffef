/*
 * Carries DDE conversations between processes over Unix stream sockets kept in one folder under
 * the state root. A registered service gets a listening socket and an accepting thread, and an
 * accepted connection gets its own thread, which reads frames and sends them as calls to the
 * instance's window, where the application's callback runs. So a server answers only while the
 * thread that initialized it handles messages. A client finds sockets by file name, connects, and
 * then trades one request for one reply at a time. Handles are numbers into process-wide tables,
 * whose locks are not held while a socket, a callback or a thread is waited for.
 */
#include "dde/ddeml.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dde/ddewire.h"
#include "user/user.h"
#include "win32/filesystem.h"
#include "win32/stateroot.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/thread.h"
#include "win32/time.h"

using pel::dde::Frame;
using pel::dde::FrameKind;
using pel::dde::ParseFrame;
using pel::dde::ParseResult;
using pel::dde::WriteFrame;

namespace {

// wParam carries the instance's id and lParam the number of a pending call. Numbers are sent
// instead of pointers, so a message handled too late finds nothing rather than freed memory.
constexpr UINT kCallMessage = WM_USER + 1;
// DdeConnect's wait for one candidate's reply. It starts anew for the next candidate, so two
// silent servers cost about 6 seconds.
constexpr DWORD kConnectTimeoutMs = 3000;
// How long a server waits for the next frame of an open conversation, and for its own thread.
constexpr int kIdleLimitMs = 60000;
constexpr DWORD kServeLimitMs = 30000;
// Counted per server. A connection above the limit is closed without a reply, and the client goes
// on to the next candidate.
constexpr int kMaxConversations = 16;
const char kWindowClass[] = "PelDdeServerWindow";

// Changes ASCII letters only, whatever the locale, so client and server processes derive the same
// file name from a service name.
std::string Lowered(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// DdeNameService refuses these names, and DdeConnect fails for them without looking into the
// folder.
bool IsForeignBrowser(const std::string& service) {
  const std::string l = Lowered(service);
  return l == "netscape" || l == "iexplore";
}

// Makes a file name from arbitrary bytes, a slash included: "gone" becomes 676f6e65. The digits
// contain no dot, so a dot can mark where the service name ends.
std::string Hex(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Unsigned, because a negative char would index before the digits.
  for (unsigned char c : s) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Throws when the state root cannot be made.
std::string Folder() {
  const std::string folder = pel::StatePath("dde");
  // Both sides come through here, so a client may run before a server has made the folder. Mode
  // 0700 keeps other users out.
  if (!pel::win32::fs::IsFolder(folder)) pel::win32::fs::MakeFolder(folder, 0700);
  return folder;
}

// sun_path is short: a long state root is reached through the folder's descriptor.
bool Address(const std::string& folder, const std::string& name, sockaddr_un* addr, int* dirFd) {
  // The zeroes also end the path: both length checks below keep at least one byte of sun_path free
  // after the copy.
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::string path = folder + "/" + name;
  *dirFd = -1;
  if (path.size() >= sizeof addr->sun_path) {
    *dirFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (*dirFd < 0) return false;
    // The path now leads through the descriptor, so the caller must keep *dirFd open until bind or
    // connect is done, and close it afterwards, also when this function returns false.
    path = "/proc/self/fd/" + std::to_string(*dirFd) + "/" + name;
    if (path.size() >= sizeof addr->sun_path) return false;
  }
  std::memcpy(addr->sun_path, path.c_str(), path.size());
  return true;
}

// send may accept part of the bytes, so the loop goes on from where it stopped. Empty input
// succeeds at once.
bool WriteAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left) {
    // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE and by default end
    // the process.
    const ssize_t n = send(fd, p, left, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Closed covers the end of the stream as well as poll and recv errors. Bad means that ParseFrame
// rejected the bytes, after which the start of a next frame can't be found.
enum class ReadEnd { Frame, Timeout, Closed, Bad };

// One frame within the time; the bytes of a frame not yet whole stay in *buffer.
ReadEnd ReadFrame(int fd, DWORD timeoutMs, std::string* buffer, Frame* frame) {
  // Fixed once, so a peer that sends byte by byte can't stretch the wait: with 3000 ms and a byte
  // arriving after 2900, the next poll lasts at most 100.
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    size_t used = 0;
    // Parsing comes before waiting, because the buffer may already hold a whole frame that arrived
    // together with the last one.
    switch (ParseFrame(buffer->data(), buffer->size(), frame, &used)) {
      case ParseResult::Complete: buffer->erase(0, used); return ReadEnd::Frame;
      case ParseResult::Bad: return ReadEnd::Bad;
      case ParseResult::NeedMore: break;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return ReadEnd::Timeout;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(deadline - now));
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return ReadEnd::Timeout;
    if (r < 0) return ReadEnd::Closed;
    char chunk[8192];
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero means that the peer closed its end. An unfinished frame is given up.
    if (n <= 0) return ReadEnd::Closed;
    buffer->append(chunk, static_cast<size_t>(n));
  }
}

// ---- handles: strings and data blocks, process-wide

struct Tables {
  // Guards the counter and both maps.
  std::mutex lock;
  // Starts at 1 so that no handle is null. Strings and data share the counter, so a string's
  // handle doesn't find a data block.
  uintptr_t next = 1;
  std::map<uintptr_t, std::string> strings;
  std::map<uintptr_t, std::string> data;
};

Tables& T() {
  static Tables* t = new Tables;  // outlives the detached server threads at exit
  return *t;
}

// Equal texts get different handles, so compare them with DdeCmpStringHandles, and free one handle
// per call.
HSZ NewString(const std::string& text) {
  Tables& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  const uintptr_t id = t.next++;
  t.strings[id] = text;
  return reinterpret_cast<HSZ>(id);
}

// Copies the text under the lock, so another thread may free the handle right afterwards. For an
// unknown or null handle, *out keeps its old value.
bool StringOf(HSZ hsz, std::string* out) {
  Tables& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.strings.find(reinterpret_cast<uintptr_t>(hsz));
  if (it == t.strings.end()) return false;
  *out = it->second;
  return true;
}

void FreeString(HSZ hsz) {
  Tables& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  t.strings.erase(reinterpret_cast<uintptr_t>(hsz));
}

// An empty block gets a handle too, which keeps an empty answer apart from no answer.
HDDEDATA NewData(std::string bytes) {
  Tables& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  const uintptr_t id = t.next++;
  t.data[id] = std::move(bytes);
  return reinterpret_cast<HDDEDATA>(id);
}

// Takes the block out of the table: the server hands it over with the answer.
bool TakeData(HDDEDATA h, std::string* out) {
  Tables& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.data.find(reinterpret_cast<uintptr_t>(h));
  // A callback that returned something other than a live data handle ends here and counts as not
  // having answered.
  if (it == t.data.end()) return false;
  *out = std::move(it->second);
  t.data.erase(it);
  return true;
}

// ---- instances

// One call handed from a conversation's thread to the instance's thread.
struct Call {
  // The conversation's thread fills in the fields up to item before Marshal. The instance's thread
  // writes the last three, which may be read only after Marshal returned true.
  UINT type = 0;
  UINT format = 0;
  std::string topic, service, item;
  bool accepted = false;
  bool answered = false;
  std::string answer;
};

struct Server;

// Held by shared pointers, so a thread that has looked one up keeps it alive after
// DdeUninitialize. The list of servers is changed under the registry's lock; the plain fields are
// set before the instance is registered.
struct Instance {
  DWORD id = 0;
  PFNCALLBACK callback = nullptr;
  DWORD flags = 0;
  DWORD thread = 0;
  // Null in a client-only instance, which therefore can't register a service.
  HWND window = nullptr;
  std::atomic<UINT> lastError{DMLERR_NO_ERROR};
  std::vector<std::shared_ptr<Server>> servers;
};

// One registered service: its socket, the thread that accepts, the conversations' threads.
struct Server {
  std::string service;
  std::string path;
  int listenFd = -1;
  // A pipe: a byte written to wake[1] ends the acceptor's poll, which otherwise has no time limit.
  int wake[2] = {-1, -1};
  HWND window = nullptr;
  std::atomic<bool> stopping{false};
  // Raised before a conversation's thread starts and lowered as that thread's last step, so zero
  // tells StopServer that their sockets are closed.
  std::atomic<int> conversations{0};
  std::mutex lock;
  std::vector<int> open;  // the conversations' sockets, shut down on stop
  std::thread acceptor;
};

// The client's end. The buffer keeps bytes read beyond the last whole reply, and the instance's id
// says where errors are noted and who closes the socket on DdeUninitialize.
struct Conversation {
  int fd = -1;
  DWORD instance = 0;
  std::string buffer;
};

// One lock for both maps lets DdeUninitialize remove an instance and its conversations in a single
// step.
struct Registry {
  std::mutex lock;
  DWORD nextInstance = 1;
  std::map<DWORD, std::shared_ptr<Instance>> instances;
  uintptr_t nextConv = 1;
  std::map<uintptr_t, std::shared_ptr<Conversation>> conversations;
};

Registry& R() {
  static Registry* r = new Registry;
  return *r;
}

std::shared_ptr<Instance> FindInstance(DWORD id) {
  Registry& r = R();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.instances.find(id);
  return it == r.instances.end() ? nullptr : it->second;
}

// The error is dropped when the instance is already gone.
void Fail(DWORD instance, UINT error) {
  if (auto i = FindInstance(instance)) i->lastError = error;
}

// Calls on their way to an instance's thread, by number: one that the sender gave up on is
// taken out by whichever side comes first.
struct Pending {
  std::mutex lock;
  uintptr_t next = 1;
  std::map<uintptr_t, std::shared_ptr<Call>> calls;
};

Pending& P() {
  static Pending* p = new Pending;
  return *p;
}

// Finding and erasing under one lock means that either the window procedure or Marshal gets the
// call, not both.
std::shared_ptr<Call> TakePending(uintptr_t id) {
  Pending& p = P();
  std::lock_guard<std::mutex> g(p.lock);
  auto it = p.calls.find(id);
  if (it == p.calls.end()) return nullptr;
  auto call = it->second;
  p.calls.erase(it);
  return call;
}

// Runs on the instance's thread: the application's callback with handles made for the call.
LRESULT CALLBACK ServerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kCallMessage) return DefWindowProcA(hwnd, msg, wParam, lParam);
  std::shared_ptr<Call> call = TakePending(static_cast<uintptr_t>(lParam));
  // The sender has withdrawn the call. Marshal reads a result of 0 as not run.
  if (!call) return 0;
  auto instance = FindInstance(static_cast<DWORD>(wParam));
  if (!instance || !instance->callback) return 0;
  HSZ topic = NewString(call->topic);
  HSZ second = NewString(call->type == XTYP_CONNECT ? call->service : call->item);
  // No table lock is held here, so the callback may itself create strings and data blocks.
  HDDEDATA r = instance->callback(call->type, call->format, nullptr, topic, second, nullptr, 0, 0);
  // The handles end with the call: a callback that needs a text later must copy it.
  FreeString(topic);
  FreeString(second);
  if (call->type == XTYP_CONNECT) {
    // For a connect the returned value is a plain yes or no and isn't looked up as a data block.
    call->accepted = r != nullptr;
  } else if (call->type == XTYP_REQUEST && r) {
    // The block leaves the table even when it is too large. It then counts as no answer, because
    // the client's ParseFrame would reject the frame.
    call->answered = TakeData(r, &call->answer) && call->answer.size() <= kDdeMaxData;
  }
  return 1;
}

// Blocks a conversation's thread until the callback has run or the time is up. If the time ends
// before the message is handled, TakePending still finds the call and it is withdrawn; if it ends
// during the callback, the call is gone but sent is false. Both give false, so a half-written
// answer is not read.
bool Marshal(const std::shared_ptr<Server>& server, DWORD instance, const std::shared_ptr<Call>& call) {
  if (server->stopping) return false;
  uintptr_t id = 0;
  {
    Pending& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    id = p.next++;
    // Entered before sending, since the window procedure looks it up while the send is still
    // waiting.
    p.calls[id] = call;
  }
  DWORD_PTR result = 0;
  const bool sent = SendMessageTimeoutA(server->window, kCallMessage, instance, static_cast<LPARAM>(id), SMTO_BLOCK,
                                        kServeLimitMs, &result) != 0;
  // Not delivered or too late: a call still pending is withdrawn, so it never runs.
  if (TakePending(id)) return false;
  return sent && result != 0;
}

// One conversation's thread: a Connect first, then Requests, with one Reply sent before the next
// frame is read. In a Reply the format field is the status, 0 for success and 1 for refusal. The
// server is held by value because this detached thread may outlast StopServer's wait.
void Serve(std::shared_ptr<Server> server, DWORD instance, int fd) {
  std::string buffer, topic;
  bool connected = false;
  for (;;) {
    Frame frame;
    if (ReadFrame(fd, kIdleLimitMs, &buffer, &frame) != ReadEnd::Frame) break;
    // A new call for each frame: a callback that finishes after its time limit then writes into an
    // abandoned call, not into the next one.
    auto call = std::make_shared<Call>();
    call->service = server->service;
    if (frame.kind == FrameKind::Connect && !connected) {
      call->type = XTYP_CONNECT;
      call->topic = frame.payload;
      const bool accepted = Marshal(server, instance, call) && call->accepted;
      if (!WriteAll(fd, WriteFrame(FrameKind::Reply, accepted ? 0 : 1, ""))) break;
      // A refused topic ends the connection, whereas a request without an answer gets status 1 and
      // the loop goes on.
      if (!accepted) break;
      connected = true;
      topic = frame.payload;
    } else if (frame.kind == FrameKind::Request && connected) {
      call->type = XTYP_REQUEST;
      call->format = frame.format;
      call->topic = topic;
      call->item = frame.payload;
      const bool answered = Marshal(server, instance, call) && call->answered;
      if (!WriteAll(fd, WriteFrame(FrameKind::Reply, answered ? 0 : 1, answered ? call->answer : ""))) break;
    } else {
      break;  // out of order: the peer does not speak the channel
    }
  }
  {
    // Taken off the list before closing. Once closed, the number may be given to another file,
    // which StopServer would then shut down.
    std::lock_guard<std::mutex> g(server->lock);
    std::erase(server->open, fd);
  }
  close(fd);
  --server->conversations;
}

// The only place where the count goes up, so the limit can be checked without a lock.
void Accept(std::shared_ptr<Server> server, DWORD instance) {
  for (;;) {
    pollfd p[2] = {{server->listenFd, POLLIN, 0}, {server->wake[0], POLLIN, 0}};
    const int r = poll(p, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || server->stopping || (p[1].revents & POLLIN)) break;
    const int fd = accept4(server->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (server->conversations >= kMaxConversations) {
      close(fd);
      continue;
    }
    {
      std::lock_guard<std::mutex> g(server->lock);
      // Listed before its thread starts, so that Serve finds the entry to erase and StopServer can
      // reach the socket.
      server->open.push_back(fd);
    }
    ++server->conversations;
    std::thread(Serve, server, instance, fd).detach();
  }
}

// The flag comes first, so that Marshal starts no more calls. The wait at the end lasts about 2
// seconds at most, 200 sleeps of 10 ms.
void StopServer(const std::shared_ptr<Server>& server) {
  server->stopping = true;
  if (server->wake[1] >= 0 && write(server->wake[1], "x", 1) < 0) {
    // The acceptor also ends when its socket closes below.
  }
  // After the join no conversation can be added, so the list below is complete, and nobody polls
  // the listening socket when it is closed.
  if (server->acceptor.joinable()) server->acceptor.join();
  unlink(server->path.c_str());
  close(server->listenFd);
  close(server->wake[0]);
  close(server->wake[1]);
  {
    std::lock_guard<std::mutex> g(server->lock);
    // Shut down, not closed: Serve owns the descriptor, and the shutdown wakes its poll and makes
    // its read end.
    for (int fd : server->open) shutdown(fd, SHUT_RDWR);
  }
  // The conversations end once their sockets are shut; a bounded wait keeps a stuck one apart.
  for (int i = 0; i < 200 && server->conversations > 0; ++i) Sleep(10);
}

std::shared_ptr<Server> StartServer(const std::shared_ptr<Instance>& instance, const std::string& service) {
  // Tells apart several registrations within one process, as the process id does between
  // processes.
  static std::atomic<unsigned> counter{0};
  auto server = std::make_shared<Server>();
  server->service = service;
  server->window = instance->window;
  std::string folder;
  try {
    folder = Folder();
  } catch (...) {
    return nullptr;
  }
  // For "Gone" in process 4711, as the first registration: 676f6e65.4711.0.sock.
  const std::string name =
      Hex(Lowered(service)) + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".sock";
  server->path = folder + "/" + name;
  sockaddr_un addr;
  int dirFd = -1;
  const bool named = Address(folder, name, &addr, &dirFd);
  server->listenFd = named ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  // bind fails when the file exists, as it may when an earlier process had the same id.
  unlink(server->path.c_str());
  // The chain stops at the first failure. Access is narrowed before listen admits clients, and the
  // pipe comes last, so the failure branch has no pipe ends to close.
  const bool ok = server->listenFd >= 0 &&
                  bind(server->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  chmod(server->path.c_str(), 0600) == 0 && listen(server->listenFd, 16) == 0 &&
                  pipe2(server->wake, O_CLOEXEC) == 0;
  if (dirFd >= 0) close(dirFd);
  if (!ok) {
    if (server->listenFd >= 0) close(server->listenFd);
    unlink(server->path.c_str());
    return nullptr;
  }
  // Started last, when the fields it reads are set. It gets the id, not the instance, which is
  // looked up anew for every call.
  server->acceptor = std::thread(Accept, server, instance->id);
  return server;
}

// The sockets of the service's servers, oldest registration of a process first.
std::vector<std::string> Candidates(const std::string& service) {
  std::vector<std::string> out;
  std::string folder;
  try {
    folder = Folder();
  } catch (...) {
    return out;
  }
  // The dot keeps a shorter name from matching: "go" gives "676f.", which doesn't begin 676f6e65.
  const std::string prefix = Hex(Lowered(service)) + ".";
  auto list = pel::win32::fs::ListFolder(folder);
  if (!list) return out;
  for (const auto& e : *list)
    if (e.name.compare(0, prefix.size(), prefix) == 0) out.push_back(e.name);
  return out;
}

// Returns a connected, still non-blocking socket that the caller must close, or -1.
int ConnectTo(const std::string& name) {
  std::string folder;
  try {
    folder = Folder();
  } catch (...) {
    return -1;
  }
  sockaddr_un addr;
  int dirFd = -1;
  if (!Address(folder, name, &addr, &dirFd)) {
    if (dirFd >= 0) close(dirFd);
    return -1;
  }
  // Non-blocking, so a server whose queue is full makes connect fail at once instead of holding up
  // the caller.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // No one listens: the socket of a process that died.
    if (errno == ECONNREFUSED) unlink((folder + "/" + name).c_str());
    close(fd);
    fd = -1;
  }
  if (dirFd >= 0) close(dirFd);
  return fd;
}

}  // namespace

UINT DdeInitializeA(LPDWORD instance, PFNCALLBACK callback, DWORD flags, DWORD) {
  if (!instance) return DMLERR_INVALIDPARAMETER;
  auto inst = std::make_shared<Instance>();
  inst->callback = callback;
  inst->flags = flags;
  inst->thread = GetCurrentThreadId();
  if (!(flags & APPCMD_CLIENTONLY)) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ServerWindowProc;
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);  // once per process; a second registration fails harmlessly
    // A message-only window of the calling thread, which is what brings the callback onto that
    // thread.
    inst->window = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!inst->window) return DMLERR_SYS_ERROR;
  }
  Registry& r = R();
  // Registered as the last step, so FindInstance doesn't return a half-built instance. On failure
  // *instance is not written.
  std::lock_guard<std::mutex> g(r.lock);
  inst->id = r.nextInstance++;
  r.instances[inst->id] = inst;
  *instance = inst->id;
  return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD instance) {
  std::shared_ptr<Instance> inst;
  std::vector<std::shared_ptr<Conversation>> convs;
  {
    Registry& r = R();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.instances.find(instance);
    if (it == r.instances.end()) return FALSE;
    inst = it->second;
    r.instances.erase(it);
    for (auto c = r.conversations.begin(); c != r.conversations.end();) {
      // These are conversations the instance opened as a client. Those it serves end in
      // StopServer, called after the lock is released because it may wait.
      if (c->second->instance == instance) {
        convs.push_back(c->second);
        c = r.conversations.erase(c);
      } else {
        ++c;
      }
    }
  }
  for (auto& c : convs) close(c->fd);
  if (inst->window) DestroyWindow(inst->window);
  for (auto& s : inst->servers) StopServer(s);
  return TRUE;
}

// Reading clears the error. A successful call doesn't, so an older error stays until it is read.
UINT DdeGetLastError(DWORD instance) {
  auto inst = FindInstance(instance);
  if (!inst) return DMLERR_DLL_NOT_INITIALIZED;
  return inst->lastError.exchange(DMLERR_NO_ERROR);
}

HSZ DdeCreateStringHandleA(DWORD instance, LPCSTR text, int codePage) {
  if (!FindInstance(instance)) return nullptr;
  // Code page 0 counts as ANSI. The bound here is the one for items; service and topic names are
  // held to kDdeMaxName where they are used.
  if (!text || (codePage != 0 && codePage != CP_WINANSI) || std::strlen(text) > kDdeMaxItem) {
    Fail(instance, DMLERR_INVALIDPARAMETER);
    return nullptr;
  }
  return NewString(text);
}

BOOL DdeFreeStringHandle(DWORD, HSZ hsz) {
  std::string s;
  if (!StringOf(hsz, &s)) return FALSE;
  FreeString(hsz);
  return TRUE;
}

// Without a buffer it returns the full length without the NUL; with one, the number of characters
// copied. "Echo" into 3 bytes gives "Ec" and 2.
DWORD DdeQueryStringA(DWORD, HSZ hsz, LPSTR buffer, DWORD size, int codePage) {
  std::string s;
  if ((codePage != 0 && codePage != CP_WINANSI) || !StringOf(hsz, &s)) return 0;
  if (buffer && size) {
    const size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
  }
  return static_cast<DWORD>(s.size());
}

// Ignores case. An unknown or null handle compares as an empty text.
int DdeCmpStringHandles(HSZ a, HSZ b) {
  std::string x, y;
  StringOf(a, &x);
  StringOf(b, &y);
  const int c = lstrcmpiA(x.c_str(), y.c_str());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ, UINT command) {
  auto inst = FindInstance(instance);
  if (!inst) return nullptr;
  if (command & DNS_UNREGISTER) {
    std::string name;
    const bool all = service == nullptr;
    if (!all && !StringOf(service, &name)) return nullptr;
    // Moved out under the lock and stopped after it, since stopping may take seconds. A null
    // service selects all of the instance's servers, and finding none is still a success.
    std::vector<std::shared_ptr<Server>> stopping;
    {
      Registry& r = R();
      std::lock_guard<std::mutex> g(r.lock);
      auto& list = inst->servers;
      for (auto it = list.begin(); it != list.end();) {
        if (all || Lowered((*it)->service) == Lowered(name)) {
          stopping.push_back(*it);
          it = list.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& s : stopping) StopServer(s);
    return reinterpret_cast<HDDEDATA>(1);
  }
  std::string name;
  if (!(command & DNS_REGISTER) || !StringOf(service, &name) || name.empty() || name.size() > kDdeMaxName ||
      !inst->window ||
      IsForeignBrowser(name)) {
    inst->lastError = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  auto server = StartServer(inst, name);
  if (!server) {
    inst->lastError = DMLERR_SYS_ERROR;
    return nullptr;
  }
  Registry& r = R();
  std::lock_guard<std::mutex> g(r.lock);
  inst->servers.push_back(server);
  // A non-null mark of success, not a handle from the data table.
  return reinterpret_cast<HDDEDATA>(1);
}

// Tries the service's sockets in turn and keeps the first whose server accepts the topic. The
// calling thread handles no messages meanwhile, so a server on that same thread can't accept.
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, void*) {
  auto inst = FindInstance(instance);
  if (!inst) return nullptr;
  std::string serviceName, topicName;
  if (!StringOf(service, &serviceName) || !StringOf(topic, &topicName) || topicName.empty() ||
      serviceName.size() > kDdeMaxName || topicName.size() > kDdeMaxName) {
    inst->lastError = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  if (!IsForeignBrowser(serviceName)) {
    for (const std::string& name : Candidates(serviceName)) {
      const int fd = ConnectTo(name);
      if (fd < 0) continue;
      // Blocking again, so that a full socket makes WriteAll wait instead of fail.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      auto conv = std::make_shared<Conversation>();
      conv->fd = fd;
      conv->instance = instance;
      Frame reply;
      if (WriteAll(fd, WriteFrame(FrameKind::Connect, 0, topicName)) &&
          ReadFrame(fd, kConnectTimeoutMs, &conv->buffer, &reply) == ReadEnd::Frame &&
          reply.kind == FrameKind::Reply && reply.format == 0) {
        Registry& r = R();
        std::lock_guard<std::mutex> g(r.lock);
        const uintptr_t id = r.nextConv++;
        r.conversations[id] = conv;
        return reinterpret_cast<HCONV>(id);
      }
      // A Conversation doesn't close its socket when destroyed, so a refused one is closed here.
      close(fd);
    }
  }
  inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
  return nullptr;
}

// Removing the entry first makes a second call return FALSE instead of closing a descriptor number
// that may be in use again.
BOOL DdeDisconnect(HCONV conv) {
  std::shared_ptr<Conversation> c;
  {
    Registry& r = R();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.conversations.find(reinterpret_cast<uintptr_t>(conv));
    if (it == r.conversations.end()) return FALSE;
    c = it->second;
    r.conversations.erase(it);
  }
  close(c->fd);
  return TRUE;
}

HDDEDATA DdeClientTransaction(LPBYTE, DWORD, HCONV conv, HSZ item, UINT format, UINT type, DWORD timeoutMs,
                              LPDWORD result) {
  if (result) *result = 0;
  std::shared_ptr<Conversation> c;
  {
    Registry& r = R();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.conversations.find(reinterpret_cast<uintptr_t>(conv));
    if (it != r.conversations.end()) c = it->second;
  }
  // Without a conversation there is no instance to note an error on.
  if (!c) return nullptr;
  std::string itemName;
  if (type != XTYP_REQUEST || !StringOf(item, &itemName) || itemName.empty() || itemName.size() > kDdeMaxItem ||
      c->fd < 0) {
    Fail(c->instance, c->fd < 0 ? DMLERR_SERVER_DIED : DMLERR_INVALIDPARAMETER);
    return nullptr;
  }
  if (!WriteAll(c->fd, WriteFrame(FrameKind::Request, format, itemName))) {
    Fail(c->instance, DMLERR_SERVER_DIED);
    return nullptr;
  }
  Frame reply;
  // Replies carry no number and are matched to requests by order alone, so a conversation can have
  // one request under way.
  const ReadEnd end = ReadFrame(c->fd, timeoutMs, &c->buffer, &reply);
  if (end != ReadEnd::Frame || reply.kind != FrameKind::Reply) {
    // A late answer would be taken for the next request's: the conversation ends here.
    shutdown(c->fd, SHUT_RDWR);
    // The entry stays in the table: later requests fail with DMLERR_SERVER_DIED, and DdeDisconnect
    // is still needed to close the socket.
    Fail(c->instance, end == ReadEnd::Timeout ? DMLERR_TIMEOUT : DMLERR_SERVER_DIED);
    return nullptr;
  }
  if (reply.format != 0) {
    Fail(c->instance, DMLERR_NOTPROCESSED);
    return nullptr;
  }
  if (result) *result = 1;
  // The caller owns the block and frees it with DdeFreeDataHandle.
  return NewData(std::move(reply.payload));
}

// Copies size bytes from source + offset, so the source must hold offset + size bytes. A null
// source is accepted when size is 0.
HDDEDATA DdeCreateDataHandle(DWORD instance, LPBYTE source, DWORD size, DWORD offset, HSZ, UINT, UINT) {
  if (!FindInstance(instance) || size > kDdeMaxData || (size && !source)) return nullptr;
  return NewData(size ? std::string(reinterpret_cast<const char*>(source) + offset, size) : std::string());
}

DWORD DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD size, DWORD offset) {
  Tables& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.data.find(reinterpret_cast<uintptr_t>(data));
  if (it == t.data.end()) return 0;
  const std::string& bytes = it->second;
  // A null buffer asks for the whole size, whatever the offset.
  if (!buffer) return static_cast<DWORD>(bytes.size());
  if (offset >= bytes.size()) return 0;
  // From a 10-byte block, offset 8 and size 5 copy 2 bytes. The check above keeps the subtraction
  // from wrapping.
  const size_t n = bytes.size() - offset < size ? bytes.size() - offset : size;
  std::memcpy(buffer, bytes.data() + offset, n);
  return static_cast<DWORD>(n);
}

// Gives FALSE for a block that already went out as an answer, since TakeData removed it.
BOOL DdeFreeDataHandle(HDDEDATA data) {
  Tables& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  return t.data.erase(reinterpret_cast<uintptr_t>(data)) ? TRUE : FALSE;
}

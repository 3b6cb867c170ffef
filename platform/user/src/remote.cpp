// Windows of other processes: every process with windows listens on a Unix-domain socket in
// the state root's folder "user" and keeps a record there of the window handles it owns and of
// its top-level windows. Records of processes that are gone are removed by whoever finds them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "state.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/stateroot.h"
#include "win32/system.h"
#include "win32/thread.h"
#include "win32/time.h"

namespace pel::user {

// A false result is treated by Exchange as a timeout; on true it goes on to read the reply.
bool WaitServing(int fd, UINT timeoutMs);  // queue.cpp

namespace {

constexpr uint32_t kMagic = 0x57504C50;  // "PLPW"
// Handles reserved per visit to the shared "handles" file, and the largest block size accepted
// from a record.
constexpr uint32_t kBlock = 256;
// In bytes before hex coding, which doubles the length in a record.
constexpr size_t kMaxText = 4096;
constexpr int kIoTimeoutMs = 5000;

enum Kind : uint32_t { kSend = 1, kPost = 2, kInfo = 3 };
enum Status : uint32_t { kOk = 0, kNoWindow = 1, kRefused = 2 };

// Sent as raw memory, so both processes must agree on this layout: four 32-bit fields, then two
// 64-bit ones, 32 bytes without padding.
struct Request {
  uint32_t magic, kind, hwnd, msg;
  uint64_t wParam;
  int64_t lParam;
};

// Raw memory as well. For kInfo, classLen bytes of class name and titleLen bytes of title follow
// it on the stream, without terminators.
struct Reply {
  uint32_t magic, status;
  int64_t result;
  uint32_t pid, tid, classLen, titleLen;
};

struct Record {
  std::string name;  // "p<pid>-<start>"
  DWORD pid = 0;
  std::vector<std::pair<uint32_t, uint32_t>> blocks;  // first, count
  std::vector<RemoteWindow> windows;
};

// WriteRecordLocked takes G().lock while this is held; taking the two in the opposite order could
// deadlock.
std::mutex g_mutex;  // handle blocks, the record, the listener
uint32_t g_next = 0, g_end = 0;
std::vector<std::pair<uint32_t, uint32_t>> g_blocks;
bool g_listening = false;
std::string g_dir, g_self;

// Tells a process from a later one that got the same pid. The command name in the stat line may
// itself hold spaces and parentheses, so counting begins after the last ')': index 0 is then field
// 3, the state, and index 19 is field 22, the start time. A process that is gone gives 0.
unsigned long long StartTimeOf(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return 0;
  size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  for (int i = 0; i < 20 && rest >> field; ++i) {
    if (i == 19) return strtoull(field.c_str(), nullptr, 10);
  }
  return 0;
}

std::string Dir() {
  std::string dir = StateRoot() + "/user";
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return dir;
  return dir;
}

std::string SelfName() {
  return std::string("p").append(std::to_string(getpid())).append("-").append(std::to_string(StartTimeOf(getpid())));
}

// Accepts only finished records: "p12-345.rec" gives 12 and 345, while "p12-345.sock" leaves the
// tail "sock" and "p12-345.rec.tmp" the tail "rec.", so both are refused. The outputs are set only
// on success.
bool ParseName(const std::string& file, DWORD* pid, unsigned long long* start) {
  unsigned p;
  unsigned long long s;
  char tail[8] = {0};
  if (sscanf(file.c_str(), "p%u-%llu.%4s", &p, &s, tail) != 3 || strcmp(tail, "rec") != 0) return false;
  *pid = p;
  *start = s;
  return true;
}

// Record fields are split at white space, so names and titles with blanks or line breaks go in as
// hex: "Hi" becomes "4869". An empty string becomes "-", as an empty field would shift those after
// it.
std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) out += digits[c >> 4], out += digits[c & 15];
  return out.empty() ? "-" : out;
}

// Reverses Hex and takes only its lower-case digits. On failure the output may hold the part
// decoded so far.
bool Unhex(const std::string& s, std::string* out) {
  out->clear();
  if (s == "-") return true;
  if (s.size() % 2 || s.size() > kMaxText * 2) return false;
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = digit(s[i]), lo = digit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

// A record's text; malformed lines are skipped.
void ParseRecordText(const std::string& text, Record* r) {
  std::istringstream in(text);
  std::string line;
  size_t lines = 0;
  while (std::getline(in, line) && ++lines < 100000) {
    if (line.size() > 3 * kMaxText * 2) continue;
    std::istringstream fields(line);
    std::string tag;
    fields >> tag;
    if (tag == "B") {
      unsigned long long first, count;
      // Bounds the block as well as its start, so a damaged record cannot claim a huge range of
      // handles.
      if (fields >> first >> count && first >= kFirstWindowHandle && first <= kLastWindowHandle && count <= kBlock)
        r->blocks.emplace_back(static_cast<uint32_t>(first), static_cast<uint32_t>(count));
    } else if (tag == "W") {
      unsigned long long h, tid;
      std::string cls, title;
      RemoteWindow w;
      if (fields >> h >> tid >> cls >> title && h >= kFirstWindowHandle && h <= kLastWindowHandle &&
          Unhex(cls, &w.cls) && Unhex(title, &w.title)) {
        w.hwnd = HandleOf(static_cast<uint32_t>(h));
        // The pid comes from the record's file name, so the caller must set it before parsing.
        w.pid = r->pid;
        w.tid = static_cast<DWORD>(tid);
        r->windows.push_back(std::move(w));
      }
    } else if (tag == "P") {
      // A property of the window listed last.
      unsigned long long h, value;
      std::string name, key;
      // The handle must match the last accepted window; otherwise the properties of a skipped "W"
      // line would land on the window before it.
      if (fields >> h >> name >> value && !r->windows.empty() && HandleValue(r->windows.back().hwnd) == h &&
          Unhex(name, &key) && r->windows.back().props.size() < 256)
        r->windows.back().props.emplace_back(key, static_cast<uintptr_t>(value));
    }
  }
}

bool ReadRecord(const std::string& path, Record* r) {
  std::ifstream in(path);
  if (!in) return false;
  std::string text;
  char buf[8192];
  // The last, shorter read sets the stream's fail state but still delivers bytes, which gcount
  // reveals.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    if (text.size() > (1u << 24)) return false;  // no process lists that much
  }
  ParseRecordText(text, r);
  return true;
}

// The records of the other live processes; those of dead ones are removed.
std::vector<Record> OtherRecords() {
  std::vector<Record> out;
  std::string dir = Dir();
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  std::string self;
  {
    // g_mutex is not recursive, so no caller of this function or of FindOwner may hold it. It is
    // released before the slow walk through the folder.
    std::lock_guard<std::mutex> guard(g_mutex);
    self = g_listening ? g_self : SelfName();
  }
  while (dirent* e = readdir(d)) {
    std::string file = e->d_name;
    DWORD pid;
    unsigned long long start;
    if (!ParseName(file, &pid, &start)) continue;
    // Drops the four characters of ".rec", leaving the name shared by the record and its socket.
    std::string base = file.substr(0, file.size() - 4);
    if (base == self) continue;
    // A vanished process yields 0 and a reused pid yields another start time; either way the files
    // belong to nobody alive.
    if (StartTimeOf(static_cast<pid_t>(pid)) != start) {
      unlink((dir + "/" + file).c_str());
      unlink((dir + "/" + base + ".sock").c_str());
      continue;
    }
    Record r;
    r.name = base;
    r.pid = pid;
    // A record that cannot be read is left out but not deleted, since its process is alive.
    if (ReadRecord(dir + "/" + file, &r)) out.push_back(std::move(r));
  }
  closedir(d);
  return out;
}

// Goes by reserved blocks, not by listed windows, so child windows are found too, and so are
// handles not yet given out. A block with first 1000 and count 256 covers 1000 to 1255. This
// process's own handles are not found, as OtherRecords skips its record.
bool FindOwner(HWND hwnd, Record* owner) {
  uint32_t v = HandleValue(hwnd);
  if (v < kFirstWindowHandle || v > kLastWindowHandle) return false;
  for (auto& r : OtherRecords())
    for (auto& [first, count] : r.blocks)
      if (v >= first && v - first < count) {
        *owner = std::move(r);
        return true;
      }
  return false;
}

// sun_path is short: a long state root is reached through the folder's descriptor.
bool SocketAddress(const std::string& dir, const std::string& name, sockaddr_un* addr) {
  memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::string path = dir + "/" + name;
  // Equality is too long already: one byte must remain for the terminating zero that memset left.
  if (path.size() >= sizeof addr->sun_path) {
    // Stays open after the return, because the address names it as "/proc/self/fd/<n>/<name>" and
    // the kernel resolves that only at bind or connect. It is reopened when the folder changes.
    static int dirFd = -1;
    static std::string dirFdPath;
    static std::mutex m;
    std::lock_guard<std::mutex> guard(m);
    if (dirFd < 0 || dirFdPath != dir) {
      if (dirFd >= 0) close(dirFd);
      dirFd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      dirFdPath = dir;
    }
    if (dirFd < 0) return false;
    path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
    if (path.size() >= sizeof addr->sun_path) return false;
  }
  memcpy(addr->sun_path, path.c_str(), path.size());
  return true;
}

// MSG_NOSIGNAL turns a write to a closed peer into an error; without it SIGPIPE would by default
// end the process. An expired send timeout also gives false.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// End of stream before size bytes counts as failure. A size of 0 succeeds without a read, which
// lets an empty title pass.
bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size) {
    ssize_t n = recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The limit holds for each send or recv call, not for a whole message: 5000 ms becomes 5 s and 0
// µs.
void SetIoTimeout(int fd) {
  timeval tv{kIoTimeoutMs / 1000, (kIoTimeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The caller owns the returned descriptor and must close it.
int Connect(const Record& owner) {
  sockaddr_un addr;
  if (!SocketAddress(Dir(), owner.name + ".sock", &addr)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // Non-blocking, so that a full backlog of a stopped process fails instead of waiting.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  // Blocking again, because the I/O timeouts have no effect on a non-blocking socket.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  SetIoTimeout(fd);
  return fd;
}

// One exchange: the request, then (after waiting while serving, for a send) the reply.
bool Exchange(HWND hwnd, const Request& req, UINT waitMs, Reply* reply, std::string* cls = nullptr,
              std::string* title = nullptr) {
  Record owner;
  if (!FindOwner(hwnd, &owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  int fd = Connect(owner);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  bool ok = WriteAll(fd, &req, sizeof req);
  // The reply to a send comes only when the target has handled the message, which may take longer
  // than the I/O timeout, so that wait has its own limit. Giving up drops only the reply: the
  // request is already out and may still be handled.
  if (ok && req.kind == kSend && !WaitServing(fd, waitMs)) {
    close(fd);
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  ok = ok && ReadAll(fd, reply, sizeof *reply) && reply->magic == kMagic;
  if (ok && reply->status == kOk && req.kind == kInfo) {
    // Lengths are checked before the strings are resized, so a bad reply cannot ask for a huge
    // allocation.
    if (reply->classLen > kMaxText || reply->titleLen > kMaxText) {
      ok = false;
    } else {
      cls->resize(reply->classLen);
      title->resize(reply->titleLen);
      ok = ReadAll(fd, cls->data(), cls->size()) && ReadAll(fd, title->data(), title->size());
    }
  }
  close(fd);
  if (!ok) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // the process went away
    return false;
  }
  if (reply->status != kOk) {
    SetLastError(reply->status == kRefused ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

// Closes the descriptor whether or not the write succeeds, so the caller must not touch it
// afterwards.
void Answer(int fd, uint32_t status, int64_t result = 0) {
  Reply r{kMagic, status, result, 0, 0, 0, 0};
  WriteAll(fd, &r, sizeof r);
  close(fd);
}

// Owns fd: each path closes it, except a queued send, which hands it to the SentItem so that the
// reply can be written later.
void Serve(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // Only processes of the same user are answered; others are cut off without a reply.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
    close(fd);
    return;
  }
  SetIoTimeout(fd);
  Request req;
  if (!ReadAll(fd, &req, sizeof req) || req.magic != kMagic) {
    close(fd);
    return;
  }
  HWND hwnd = HandleOf(req.hwnd);
  auto w = FindLocal(hwnd);
  if (!w || w->dead) return Answer(fd, kNoWindow);
  if (req.kind == kInfo) {
    std::string cls, title;
    {
      // Copies the strings under the lock and writes them after its release, so a slow peer does
      // not hold up the window tables.
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      cls = w->cls ? w->cls->name.substr(0, kMaxText) : "";
      title = w->text.substr(0, kMaxText);
    }
    Reply r{kMagic, kOk, 0, static_cast<uint32_t>(getpid()), w->threadId, static_cast<uint32_t>(cls.size()),
            static_cast<uint32_t>(title.size())};
    if (WriteAll(fd, &r, sizeof r) && WriteAll(fd, cls.data(), cls.size())) WriteAll(fd, title.data(), title.size());
    close(fd);
    return;
  }
  // The receiver checks the message number itself and does not rely on the sender having done so.
  if (!CrossesProcesses(req.msg) || (req.kind != kSend && req.kind != kPost)) return Answer(fd, kRefused);
  // A timer message from outside never names a procedure to call.
  LPARAM lParam = req.msg == WM_TIMER ? 0 : static_cast<LPARAM>(req.lParam);
  auto& q = w->queue;
  if (req.kind == kPost) {
    MSG m{hwnd, req.msg, static_cast<WPARAM>(req.wParam), lParam, GetTickCount(), {0, 0}};
    bool queued;
    {
      // The test of closed and the push share one hold of the mutex, so the answer states whether
      // the message really entered the queue.
      std::lock_guard<std::mutex> guard(q->m);
      queued = !q->closed;
      if (queued) q->posted.push_back(m);
    }
    q->Wake();
    return Answer(fd, queued ? kOk : kNoWindow);
  }
  auto item = std::make_shared<SentItem>();
  item->hwnd = hwnd;
  item->msg = req.msg;
  item->wParam = static_cast<WPARAM>(req.wParam);
  item->lParam = lParam;
  // From here the open connection stands for the waiting sender.
  item->replyFd = fd;
  {
    std::lock_guard<std::mutex> guard(q->m);
    if (q->closed) return Answer(fd, kNoWindow);
    q->sent.push_back(item);
  }
  q->Wake();
}

// Requests are taken one after another on this single thread. A send costs it only the queueing,
// not the time the window procedure takes.
void Listen(int listenFd) {
  for (;;) {
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Shortage of descriptors or memory may pass. The connection stays pending, so retrying
      // without the pause would spin.
      if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      return;
    }
    Serve(fd);
  }
}

// The caller holds g_mutex, which guards the blocks and keeps two writers off the one temporary
// file. The whole record is rebuilt each time.
void WriteRecordLocked() {
  std::string text;
  for (auto& [first, count] : g_blocks) text += "B " + std::to_string(first) + " " + std::to_string(count) + "\n";
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    for (HWND h : G().topLevel) {
      auto it = G().windows.find(HandleValue(h));
      if (it == G().windows.end() || !it->second->created || it->second->dead) continue;
      const Window& w = *it->second;
      // Class "Edit" with an empty title, handle 70000 and thread 42 reads "W 70000 42 45646974
      // -". Its "P" lines must follow directly, as the parser ties them to the last window.
      text += "W " + std::to_string(HandleValue(h)) + " " + std::to_string(w.threadId) + " " +
              Hex(w.cls ? w.cls->name : "") + " " + Hex(w.text.substr(0, kMaxText)) + "\n";
      for (auto& [key, value] : w.props)
        if (key.size() <= kMaxText)
          text += "P " + std::to_string(HandleValue(h)) + " " + Hex(key) + " " +
                  std::to_string(reinterpret_cast<uintptr_t>(value)) + "\n";
    }
  }
  // Written beside the record and renamed over it, so a reader sees the old or the new text, never
  // half of one. After a failed write the old record stays.
  std::string path = g_dir + "/" + g_self + ".rec";
  std::string tmp = path + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (ok) rename(tmp.c_str(), path.c_str());
  else unlink(tmp.c_str());
}

// Removes the files at normal exit. The pid is 0 until listening starts, so a process that never
// listened deletes nothing, and a forked child, whose pid differs, leaves its parent's files
// alone. A killed process leaves its files to OtherRecords.
struct Cleanup {
  pid_t pid = 0;
  std::string rec, sock;
  ~Cleanup() {
    if (pid != getpid()) return;
    unlink(rec.c_str());
    unlink(sock.c_str());
  }
};
Cleanup g_cleanup;

}  // namespace

size_t ParseRecordForTest(const std::string& text, std::vector<RemoteWindow>* windows) {
  Record r;
  ParseRecordText(text, &r);
  *windows = r.windows;
  return r.blocks.size();
}

// Numbers from WM_USER up all pass. Below that only listed messages do; one whose parameter is a
// pointer, such as WM_SETTEXT, yields false, since the address means nothing in another process.
bool CrossesProcesses(UINT msg) {
  if (msg >= WM_USER) return true;
  switch (msg) {
    case WM_NULL: case WM_CLOSE: case WM_QUIT: case WM_QUERYENDSESSION: case WM_ENDSESSION: case WM_ACTIVATEAPP:
    case WM_COMMAND: case WM_SYSCOMMAND: case WM_TIMER: case WM_SHOWWINDOW: case WM_ENABLE: case WM_SETREDRAW:
    case WM_CANCELMODE: case WM_GETTEXTLENGTH: case WM_SYSCOLORCHANGE: case WM_FONTCHANGE: case WM_TIMECHANGE:
    case WM_HSCROLL: case WM_VSCROLL: case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR: case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: case WM_SYSCHAR: case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: case WM_MOUSEWHEEL: case WM_PALETTECHANGED: case WM_QUERYNEWPALETTE:
    case WM_DRAWCLIPBOARD: case WM_DESTROYCLIPBOARD: case WM_CHANGECBCHAIN:
      return true;
  }
  return false;
}

// Ends a send whose descriptor was kept open; it closes fd, so call it once for each.
void SendReply(int fd, bool ok, LRESULT result) { Answer(fd, ok ? kOk : kNoWindow, result); }

// Hands out handles from a reserved block and visits the shared file only when that is used up.
// Returns null when the file cannot be opened or written.
HWND NewWindowHandle() {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (g_next == 0 || g_next >= g_end) {
    std::string path = Dir() + "/handles";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    flock(fd, LOCK_EX);
    uint32_t next = 0;
    // A new, short or out-of-range file starts the numbering from the first handle.
    if (pread(fd, &next, sizeof next, 0) != sizeof next || next < kFirstWindowHandle || next > kLastWindowHandle)
      next = kFirstWindowHandle;
    // Near the end the block shrinks: with 10 handles left, count is 10, and the stored next value
    // wraps to kFirstWindowHandle.
    uint32_t count = std::min<uint32_t>(kBlock, kLastWindowHandle - next + 1);
    uint32_t after = next + count > kLastWindowHandle ? kFirstWindowHandle : next + count;
    // Stored under the file lock before any handle is used, so two processes cannot draw the same
    // block. Handles left over when a process ends are skipped.
    bool ok = pwrite(fd, &after, sizeof after, 0) == sizeof after;
    flock(fd, LOCK_UN);
    close(fd);
    if (!ok) return nullptr;
    g_next = next;
    g_end = next + count;
    g_blocks.emplace_back(next, count);
    // Published before the first handle of the block is returned, so other processes can find its
    // owner. Before listening starts the block just waits in g_blocks.
    if (g_listening) WriteRecordLocked();
  }
  return HandleOf(g_next++);
}

// May be called repeatedly: it does nothing once listening, and after a failure the next call
// tries again.
void EnsureListening() {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (g_listening) return;
  g_dir = Dir();
  g_self = SelfName();
  sockaddr_un addr;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string sock = g_dir + "/" + g_self + ".sock";
  // bind fails if the path already exists.
  unlink(sock.c_str());
  if (fd < 0 || !SocketAddress(g_dir, g_self + ".sock", &addr) ||
      bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0) {
    if (fd >= 0) close(fd);
    return;  // windows still work inside the process
  }
  chmod(sock.c_str(), 0600);
  g_cleanup.pid = getpid();
  g_cleanup.rec = g_dir + "/" + g_self + ".rec";
  g_cleanup.sock = sock;
  g_listening = true;
  // The record appears only after listen has succeeded, so whoever finds it can connect; early
  // connections wait in the backlog until the thread accepts them.
  WriteRecordLocked();
  std::thread(Listen, fd).detach();
}

// Other processes see changed titles, properties or top-level windows in the record only after
// this runs. Before listening it does nothing, as EnsureListening writes the first record.
void PublishWindows() {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (g_listening) WriteRecordLocked();
}

bool IsRemoteWindow(HWND hwnd, DWORD* pid, DWORD* tid) {
  Record owner;
  if (!FindOwner(hwnd, &owner)) return false;
  if (pid) *pid = owner.pid;
  if (tid) {
    *tid = 0;
    // Only top-level windows are listed, so a child window is reported as remote with thread 0.
    for (auto& w : owner.windows)
      if (w.hwnd == hwnd) *tid = w.tid;
  }
  return true;
}

// Returns after the target has handled the message, or false with the last error set and the
// result 0.
bool RemoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result) {
  Request req{kMagic, kSend, HandleValue(hwnd), msg, static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam)};
  Reply reply{};
  *result = 0;
  if (!Exchange(hwnd, req, timeoutMs, &reply)) return false;
  *result = static_cast<LRESULT>(reply.result);
  return true;
}

// True means the message was queued, not handled. The wait of 0 is unused, since Exchange waits
// only for sends.
bool RemotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Request req{kMagic, kPost, HandleValue(hwnd), msg, static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam)};
  Reply reply{};
  return Exchange(hwnd, req, 0, &reply);
}

std::vector<RemoteWindow> RemoteTopLevel() {
  std::vector<RemoteWindow> out;
  for (auto& r : OtherRecords())
    for (auto& w : r.windows) out.push_back(w);
  return out;
}

// Read from the owner's record without contacting it, so only properties of top-level windows are
// found. The value is untouched when nothing matches.
bool RemoteProp(HWND hwnd, const std::string& name, HANDLE* value) {
  Record owner;
  if (!FindOwner(hwnd, &owner)) return false;
  for (auto& w : owner.windows)
    if (w.hwnd == hwnd)
      for (auto& [key, v] : w.props)
        if (EqualNoCase(key, name)) {
          *value = reinterpret_cast<HANDLE>(v);
          return true;
        }
  return false;
}

// Asks the owner over the socket, so unlike the record this also covers child windows and gives
// the current title, cut at kMaxText bytes.
bool RemoteInfo(HWND hwnd, RemoteWindow* info) {
  Request req{kMagic, kInfo, HandleValue(hwnd), 0, 0, 0};
  Reply reply{};
  if (!Exchange(hwnd, req, 0, &reply, &info->cls, &info->title)) return false;
  info->hwnd = hwnd;
  info->pid = reply.pid;
  info->tid = reply.tid;
  return true;
}

}  // namespace pel::user

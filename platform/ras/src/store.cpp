// The stand-in's state under the state root: connections, dial scripts and the call record.
// Each change takes the root's lock file, so processes of the same user see one state.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ras/ras.h"
#include "ras_internal.h"
#include "win32/stateroot.h"

namespace pel::ras {
namespace {

// Maps the shared state to line-based text files that are read anew on each use; nothing is cached
// in the process. A change takes a StateLock, reads the file, edits the text and replaces the
// file, while the call record is only appended to. LoadConnections, SaveConnections and NextHandle
// leave the lock to their caller, so that a dial can use all three as one step. A file that is not
// there reads as empty text, so the first use needs no setup.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whole-file replacement, so a reader never sees half a state.
bool WriteText(const std::string& path, const std::string& text) {
  // The temporary file lies in the same folder, which lets the rename replace the target in one
  // step. Its name is fixed, so callers must hold the StateLock or two writers would share it.
  std::string temp = path + ".new";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close stands first so that it runs even after a failed write; the other order would leak the
  // descriptor.
  ok = close(fd) == 0 && ok;
  return ok && rename(temp.c_str(), path.c_str()) == 0;
}

// Tabs and line breaks would split a record: names keep them out.
std::string Clean(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

}  // namespace

StateLock::StateLock() {
  fd_ = open(StatePath("ras/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Waits until the holder lets go. Each StateLock opens the file for itself, so a second one on
  // the same thread would block for good instead of nesting.
  if (fd_ >= 0) flock(fd_, LOCK_EX);
}
StateLock::~StateLock() {
  // Closing the descriptor is what releases the lock.
  if (fd_ >= 0) close(fd_);
}

std::vector<Connection> LoadConnections() {
  std::vector<Connection> out;
  std::istringstream lines(ReadText(StatePath("ras/connections")));
  std::string line;
  while (std::getline(lines, line)) {
    size_t a = line.find('\t');
    // A record is handle, tab, state, tab, entry, such as 7, 8192, Office. A missing first tab
    // carries over into b, so one test below skips any incomplete line.
    size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) continue;
    Connection c;
    c.handle = static_cast<DWORD>(strtoul(line.c_str(), nullptr, 10));
    c.state = static_cast<DWORD>(strtoul(line.c_str() + a + 1, nullptr, 10));
    c.entry = line.substr(b + 1);
    // Handle 0 would be the null HRASCONN that stands for no connection, and it is also what
    // unreadable digits turn into.
    if (c.handle != 0 && c.entry.size() <= RAS_MaxEntryName) out.push_back(std::move(c));
  }
  return out;
}

bool SaveConnections(const std::vector<Connection>& connections) {
  std::string text;
  for (const auto& c : connections)
    text += std::to_string(c.handle) + "\t" + std::to_string(c.state) + "\t" + Clean(c.entry) + "\n";
  return WriteText(StatePath("ras/connections"), text);
}

DWORD NextHandle() {
  // The last number has a file of its own, so a handle is not given out again as soon as its line
  // is hung up. With no file yet, the first handle is 0 + 1 = 1.
  std::string path = StatePath("ras/last-handle");
  unsigned long last = strtoul(ReadText(path).c_str(), nullptr, 10);
  DWORD next = static_cast<DWORD>(last + 1);
  // After 0x7FFFFFF0 the count starts again at 1, which keeps 0 out.
  if (next == 0 || next > 0x7FFFFFF0) next = 1;
  WriteText(path, std::to_string(next));
  return next;
}

std::vector<Connection> Connections() {
  StateLock lock;
  return LoadConnections();
}

bool ParseDialScript(const std::string& text, DialScript* out) {
  DialScript script;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    if (word == "drop") {
      // Becomes state 8193 with error 668 and removes the connection. Words after it are not even
      // checked, as the dial ends here.
      script.steps.push_back(DialStep{RASCS_Disconnected, ERROR_NO_CONNECTION, true});
      break;
    }
    char* end = nullptr;
    unsigned long state = strtoul(word.c_str(), &end, 10);
    if (end == word.c_str() || state > 0xFFFF) return false;
    DialStep step{static_cast<DWORD>(state), 0};
    if (*end == ':') {
      char* errEnd = nullptr;
      unsigned long error = strtoul(end + 1, &errEnd, 10);
      // An error of 0 is refused because Walk takes 0 as "go on", so "5:0" could not end the dial.
      if (errEnd == end + 1 || *errEnd || error == 0 || error > 0xFFFF) return false;
      step.error = static_cast<DWORD>(error);
    } else if (*end) {
      return false;
    }
    script.steps.push_back(step);
    if (step.error) break;
  }
  *out = std::move(script);
  return true;
}

bool SetDialScript(const std::string& entry, const std::string& text) {
  DialScript check;
  if (!ParseDialScript(text, &check)) return false;
  StateLock lock;
  std::string path = StatePath("ras/scripts");
  std::istringstream lines(ReadText(path));
  std::string line, kept;
  while (std::getline(lines, line)) {
    size_t tab = line.find('\t');
    // Leaves out the entry's earlier line, so an entry has one script at most. The name is cleaned
    // before comparing because it was stored cleaned.
    if (tab != std::string::npos && line.substr(0, tab) != Clean(entry)) kept += line + "\n";
  }
  if (!text.empty()) kept += Clean(entry) + "\t" + Clean(text) + "\n";
  return WriteText(path, kept);
}

DialScript ScriptFor(const std::string& entry) {
  // Read without the lock: the file is replaced by a rename, so this sees either the old scripts
  // or the new ones in full.
  std::istringstream lines(ReadText(StatePath("ras/scripts")));
  std::string line;
  DialScript script;
  while (std::getline(lines, line)) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos && line.substr(0, tab) == Clean(entry)) ParseDialScript(line.substr(tab + 1), &script);
  }
  // Reached with no steps when the entry has no stored script; the dial then passes through these
  // states without an error and ends connected.
  if (script.steps.empty())
    script.steps = {{0, 0}, {2, 0}, {3, 0}, {5, 0}, {14, 0}, {RASCS_Connected, 0}};
  return script;
}

void RecordCall(const std::string& line) {
  StateLock lock;
  int fd = open(StatePath("ras/calls").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // Cleaning keeps a call on one line even if an argument holds line breaks, so RecordedCalls
  // gives back one string per call.
  std::string text = Clean(line) + "\n";
  if (write(fd, text.data(), text.size()) < 0) {
    // a lost record line does not fail the call it records
  }
  close(fd);
}

std::vector<std::string> RecordedCalls() {
  StateLock lock;
  std::vector<std::string> out;
  std::istringstream lines(ReadText(StatePath("ras/calls")));
  std::string line;
  while (std::getline(lines, line)) out.push_back(line);
  return out;
}

}  // namespace pel::ras

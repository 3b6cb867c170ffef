// The builder process's run state: switches, paths, limits, title settings and the words that
// the main thread shares with the progress, file-counting and stop-watcher threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "win32/types.h"

namespace lwdbbld {

class ProgressSink;

// A command word's position in the command table is its command number.
enum Command : int {
  kBuild2 = 0,
  kUpdate2 = 1,
  kSource = 2,
  kFile = 3,
  kBuildOnly = 4,
  kBackup = 5,
  kMergeOnly = 6,
  kBuild = 7,
  kUpdate = 8,
  kUpdateSource = 9,
  kSwap = 10,
  kManipulate = 11,
  kManipulateSource = 12,
  kManipulate2 = 13,
  kMBuild = 14,
  kMSource = 15,
  kMBuildOnly = 16,
  kMerge = 17,
  kNobody = 18,
  kUpdateEx = 19,
  kUpdateExSource = 20,
  kCommandCount = 21,
  // The progress dialog's counting pass; never given on the command line.
  kCountPass = 32767,
};

// The null-ended command table, in command-number order.
extern const char* const kCommandWords[kCommandCount + 1];

// The command number of a word (letter case ignored), or -1.
int FindCommand(const char* word);

inline constexpr int kRemarkDone = 100;
// A run that would take every document away from a box that holds some leaves it as it is.
inline constexpr int kEmptyingRefused = -8;
// The scheduler's limit: a box grown by updates past a smaller one would lose documents at a rebuild.
inline constexpr uint64_t kDefaultSizeLimit = 314572800;

// The status line's text: written by the extraction, read by the file-counting thread. A text,
// not a word, so it is copied under a lock rather than shared by pointer.
class StatusText {
 public:
  void Set(const std::string& text);
  void Clear();
  // False while no text is set (between documents).
  bool Get(std::string* text) const;

 private:
  mutable std::mutex lock_;
  std::string text_;
  bool set_ = false;
};

struct RunState {
  // Switches.
  std::atomic<int> silent{0};
  std::atomic<int> noBackup{0};
  std::atomic<int> nobody{0};
  std::atomic<int> noServiceCheck{0};
  std::atomic<int> preferencesGiven{0};
  std::string preferencesFile;  // the p switch, else the default preferences file, else empty
  std::string commandListPath;  // the t switch; empty means the temporary folder's "Source.lst"
  uint64_t totalSizeLimit = kDefaultSizeLimit;

  // Settings read at start.
  uint64_t oneSourceSize = 0;
  int titleSize = 1024;
  int titleCount = 8;
  int bodyDelimit = 0;
  int checkTag = 0;

  // Shared with the side threads.
  std::atomic<int> command{-1};
  std::atomic<int> stop{0};
  std::atomic<int> remark{kRemarkDone};
  std::atomic<uint32_t> processed{0};
  std::atomic<uint32_t> total{0};
  std::atomic<uint32_t> progress{0};
  std::atomic<HWND> dialog{nullptr};
  std::atomic<DWORD> childProcessId{0};
  // The running child's process handle, under childLock: the stop watcher ends the child by
  // its handle, never by an id that another process may have taken over.
  std::mutex childLock;
  HANDLE childProcess = nullptr;
  StatusText status;
  // Set when the process ends its run: the side threads finish instead of waiting on.
  std::atomic<int> quitting{0};

  // The progress dialog's outlet; set before the side threads start.
  ProgressSink* progressSink = nullptr;

  // The argument vector (CP932), kept for the file-counting thread.
  std::vector<std::string> arguments;

  bool Stopped() const { return stop.load() != 0; }
  // Loops of a side pass end on a stop and when the process is ending.
  bool StoppedOrQuitting() const { return stop.load() != 0 || quitting.load() != 0; }
};

// The process's run state.
RunState& Run();

}  // namespace lwdbbld

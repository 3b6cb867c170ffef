#include "lwdbbld/runstate.h"

#include "win32/windows.h"

namespace lwdbbld {

const char* const kCommandWords[kCommandCount + 1] = {
    "build2",     "update2",      "source", "file",       "buildonly",        "backup",      "mergeonly",
    "build",      "update",       "updatesource", "swap", "manipulate",       "manipulatesource", "manipulate2",
    "mbuild",     "msource",      "mbuildonly",   "merge", "nobody",          "updateex",    "updateexsource",
    nullptr,
};

int FindCommand(const char* word) {
  for (int i = 0; kCommandWords[i]; ++i)
    if (lstrcmpiA(word, kCommandWords[i]) == 0) return i;
  return -1;
}

void StatusText::Set(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  text_ = text;
  set_ = true;
}

void StatusText::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  text_.clear();
  set_ = false;
}

bool StatusText::Get(std::string* text) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (set_) *text = text_;
  return set_;
}

RunState& Run() {
  static RunState* run = new RunState;  // never destroyed: side threads may read it to the end
  return *run;
}

}  // namespace lwdbbld

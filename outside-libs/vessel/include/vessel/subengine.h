// The frame of a search sub-engine's entry: the command switch, the set of contexts it handed
// out, and the failure helper. Each engine writes only its commands.
#pragma once

#include <cstdint>
#include <mutex>
#include <new>
#include <set>

#include "vessel/vare.h"

namespace vessel {

// Sets the status block (class and code) and returns `result`.
inline int32_t VareRefuse(VareStatus* status, int32_t code, int32_t result = -1, int32_t cls = VARE_CLASS_ENGINE) {
  VareFail(status, cls, code);
  return result;
}

// The contexts an engine handed out and has not closed: a parameter record that names anything
// else (closed twice, never opened, overwritten) is refused rather than followed.
template <class Context>
class LiveContexts {
 public:
  void Add(Context* c) {
    std::lock_guard<std::mutex> lock(mutex_);
    live_.insert(c);
  }
  // The live context the record names; null for anything else.
  Context* Find(void* p) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto* c = static_cast<Context*>(p);
    return live_.count(c) ? c : nullptr;
  }
  // Takes the context out of the set for closing; null when it is not live.
  Context* Take(void* p) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto* c = static_cast<Context*>(p);
    return live_.erase(c) ? c : nullptr;
  }

 private:
  std::mutex mutex_;
  std::set<Context*> live_;
};

// An engine's commands; a null one is a command the engine does not take.
struct SubEngineCommands {
  using Command = int32_t (*)(VareParams*, VareStatus*);
  Command listFormats = nullptr, open = nullptr, next = nullptr, close = nullptr, searchOnce = nullptr;
  // What a command that runs out of memory returns (with VARE_E_MEMORY).
  int32_t outOfMemory = -1;
};

// The entry's switch: a missing record, an unknown command and one the engine does not take
// are refused with VARE_E_STATE; running out of memory is a failure, never an exception
// through the entry. Other exceptions are the engine's own.
inline int32_t RunCommand(const SubEngineCommands& engine, int32_t command, VareParams* p, VareStatus* status) {
  if (!p) return VareRefuse(status, VARE_E_STATE);
  SubEngineCommands::Command run = nullptr;
  switch (command) {
    case VARE_LIST_FORMATS:
      run = engine.listFormats;
      break;
    case VARE_OPEN:
      run = engine.open;
      break;
    case VARE_NEXT_BLOCK:
      run = engine.next;
      break;
    case VARE_CLOSE:
      run = engine.close;
      break;
    case VARE_SEARCH_ONCE:
      run = engine.searchOnce;
      break;
    default:
      break;
  }
  if (!run) return VareRefuse(status, VARE_E_STATE);
  try {
    return run(p, status);
  } catch (const std::bad_alloc&) {
    return VareRefuse(status, VARE_E_MEMORY, engine.outOfMemory);
  }
}

}  // namespace vessel

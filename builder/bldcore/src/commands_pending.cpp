// Work of the command words whose code is still to come, in one place.
#include <atomic>

#include "lwdbbld/changelist.h"
#include "lwdbbld/commands.h"
#include "lwdbbld/sourcegen.h"
#include "lwdbbld/text.h"

namespace lwdbbld {

namespace {

std::atomic<bool> gUnavailable{false};

int NotAvailable() {
  if (!gUnavailable.exchange(true)) {
    int command = Run().command.load();
    const char* word = command >= 0 && command < kCommandCount ? kCommandWords[command] : "command";
    WriteStdErr(std::string("LWDBBLD: ") + word + ": not available yet\n");
  }
  return -1;
}

}  // namespace


void StartStorageLibrary() {}
void EndStorageLibrary() {}

bool RanUnavailableWork() { return gUnavailable.load(); }

}  // namespace lwdbbld

// Work of the command words whose code is still to come, in one place.
#include "lwdbbld/changelist.h"
#include "lwdbbld/commands.h"
#include "lwdbbld/sourcegen.h"
#include "lwdbbld/text.h"

namespace lwdbbld {

void StartStorageLibrary() {}
void EndStorageLibrary() {}

// Every command word has its work now.
bool RanUnavailableWork() { return false; }

}  // namespace lwdbbld

// Automatic proxy configuration: the script named by URL, its saved copy, the record that
// shares it between processes and the script engine that answers for each URL.
#pragma once

#include "accessdesk/accessdesk.h"

namespace accessdesk::autoproxy {

// 0 failure, 1 unchanged, 2 the saved copy, 3 a new script (in out).
int LoadScript(const char* url, BOOL force, BOOL savedCopy, CAccString& out);
BOOL Query(const char* url, const char* host, BOOL warnOnce, char* answer, int size);
// The saved copy's path.
std::string SavedCopyPath();
// At library unload: the shared record unmapped, its mutex closed, the script engine ended and
// its library released.
void Close();

}  // namespace accessdesk::autoproxy

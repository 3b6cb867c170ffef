// The library's three locks. The API lock is held by every export for its whole run; a table
// lock only inside it, never two at once.
#pragma once

#include <mutex>

namespace mailface {
std::recursive_mutex& ApiLock();
std::recursive_mutex& ObjectTableLock();
std::recursive_mutex& MemoryTableLock();
using Guard = std::lock_guard<std::recursive_mutex>;
}  // namespace mailface

// After a failed start: the tables are never made, so every export answers its failure value.
void MailfaceMarkStartFailed();

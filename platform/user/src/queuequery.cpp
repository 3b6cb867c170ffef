/*
 * Looks into a thread's queue without removing anything: one function scans the posted messages
 * for a window and number range, the other measures idle time, and both read the lists under the
 * queue's mutex.
 */
#include "user/queuequery.h"

#include <algorithm>
#include <mutex>

#include "state.h"

namespace pel::user {

bool HasPostedMessage(HWND hwnd, UINT first, UINT last) {
  auto w = FindLocal(hwnd);
  if (!w || w->dead || !w->queue) return false;
  std::shared_ptr<ThreadQueue> q = w->queue;
  std::lock_guard<std::mutex> guard(q->m);
  for (const MSG& m : q->posted)
    if (m.hwnd == hwnd && m.message >= first && m.message <= last) return true;
  return false;
}

DWORD ThreadIdleFor(DWORD threadId) {
  auto q = QueueOfThread(threadId);
  if (!q) return 0;
  const uint64_t since = q->idleSince;
  {
    std::lock_guard<std::mutex> guard(q->m);
    if (!q->posted.empty() || !q->sent.empty()) return 0;
  }
  const uint64_t now = NowMs();
  // An idle time past 32 bits is capped at 0xFFFFFFFF.
  return since && now > since ? static_cast<DWORD>(std::min<uint64_t>(now - since, 0xFFFFFFFFu)) : 0;
}

}  // namespace pel::user

#include "user/queuequery.h"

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

}  // namespace pel::user

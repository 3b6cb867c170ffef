// Stopping a page, emptying the image cache and closing the control. Decoder threads run
// inside this module (the access manager calls back into it, animations have threads of their
// own): while any may still run, the module pins itself so that an unload cannot unmap code
// they are in.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

#include "pagepane/htmanimate.h"
#include "pagepane/htmcommands.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmview.h"
#include "win32/thread.h"

namespace {

std::atomic<bool> pinned{false};

void PinModule() {
  if (pinned.exchange(true)) return;
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&PinModule), &info) || !info.dli_fname) return;
  // The reference is kept on purpose: with it and the no-delete mark the module stays mapped.
  (void)dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void EachFrame(CHtmFrameNode* node, const std::function<void(CHtmFrameNode*)>& f) {
  if (!node) return;
  f(node);
  const std::vector<CHtmFrameNode*> children = node->m_children;
  for (CHtmFrameNode* child : children) EachFrame(child, f);
}

// 1 when the image was let go (it may live on while a decoder thread holds it).
int ReleaseImage(CHtmImageData* image) {
  long left;
  {
    EnterCriticalSection(&image->m_lock);
    if (!image->m_users.empty()) {
      LeaveCriticalSection(&image->m_lock);
      return 0;
    }
    image->m_removed = true;
    image->m_cancel = true;  // a decoder still feeding it stops at its next block
    left = --image->m_refs;
    LeaveCriticalSection(&image->m_lock);
  }
  if (left <= 0) delete image;
  return 1;
}

}  // namespace

bool HtmModulePinned() { return pinned.load(); }

size_t CHtmImageCache::Purge() {
  EnterCriticalSection(&m_lock);
  for (size_t i = m_images.size(); i-- > 0;) {
    CHtmImageData* image = m_images[i];
    size_t counted = 0;
    {
      EnterCriticalSection(&image->m_lock);
      counted = image->m_counted;
      if (!image->m_users.empty()) image->m_flags = (image->m_flags | kHtmImageStale) & ~kHtmImageStaleSeen;
      LeaveCriticalSection(&image->m_lock);
    }
    if (!ReleaseImage(image)) continue;
    m_images.erase(m_images.begin() + std::ptrdiff_t(i));
    m_memoryUsed -= std::min(m_memoryUsed, counted);
  }
  const size_t left = m_images.size();
  LeaveCriticalSection(&m_lock);
  return left;
}

void CRURUrizareCtrl::StopPage(BOOL abort) {
  ClearDrawRequests();
  DWORD& word = HtmRefreshWord();
  word |= 2;
  std::lock_guard<std::recursive_mutex> hold(m_eventLock);
  // The events owed are settled before the loads stop: an aborted loader's end would announce
  // DrawFinish without a view change.
  const bool owed = m_bDrawStarted && !m_bDrawFinishFired;
  if (m_bDrawStarted && !m_bViewChanged) {
    m_bViewChanged = true;
    if (m_pHost) m_pHost->ViewChanged();
  }
  m_bDrawFinishFired = true;
  if (m_pTop) {
    EachFrame(&m_pTop->m_node, [](CHtmFrameNode* n) {
      if (n->m_pWnd && n->m_pWnd->GetSafeHwnd()) KillTimer(n->m_pWnd->GetSafeHwnd(), kHtmRefreshTimer);
    });
    word |= 4;
    if (m_pTop->m_node.CountLoadsRecursive() > 0 || m_pTop->m_pPageStream) {
      HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
      (void)before;
      if (m_pTop->m_pPageStream) {
        m_pTop->m_pPageStream->Close(abort ? 2 : 3);
        m_pTop->m_pPageStream.reset();
      }
      const int code = abort ? 2 : 3;
      EachFrame(&m_pTop->m_node, [code](CHtmFrameNode* n) { n->m_loadList.AbortAll(code); });
      // Without abort every frame shows what has arrived.
      if (!abort) m_pTop->m_node.FinishPages();
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      m_pTop->m_document.ReleaseContent();
    }
  }
  m_bLoadingFinished = true;
  m_bDrawInProgress = false;
  if (owed && m_pHost) m_pHost->DrawFinish(0);
  word &= ~2u;
}

int CRURUrizareCtrl::CloseControl() {
  m_bClosing = true;
  if (m_pTop) {
    m_pTop->m_document.ReleaseContent();
    m_pTop->m_node.NotifyTree(2);
  }
  if (HtmControlCount() > 1) return 1;
  CHtmImageCache& cache = CHtmImageCache::Get();
  cache.SetLimits(0, 0);
  HtmSetBitmapLimit(0);
  // Images still shown stay (an animation thread may run for them); so does the module.
  if (cache.Purge() > 0) {
    PinModule();
    return 0;
  }
  for (int i = 0; i < 20 && HtmLiveImageCount() > 0; ++i) Sleep(100);
  if (HtmLiveImageCount() == 0) return 1;
  PinModule();
  return 0;
}

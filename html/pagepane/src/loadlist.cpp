// Load lists with their counters and the loader base.
#include <algorithm>
#include <cstring>
#include <set>

#include "pagekit/genfunc.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmload.h"
#include "trailbook/history.h"
#include "win32/time.h"

// ---- counters

void CHtmLoadCounter::AddReceived(LONG expectedSize, LONG bytes, LONG elapsedMs) {
  ++requests;
  requestsAtData = requests;
  expected += expectedSize;
  received += bytes;
  elapsed = std::max(elapsed, elapsedMs);
}

void CHtmLoadCounter::AddProgress(LONG lastBlock, LONG elapsedMs) {
  received += lastBlock;
  elapsed = std::max(elapsed, elapsedMs);
}

// ---- loaders

namespace {

// Loaders and lists not yet destroyed: a notification's user values are looked up here before
// anything is read through them.
std::mutex& LiveLock() {
  static std::mutex m;
  return m;
}
// Taken before a list's own lock; never while one is held.
std::mutex& ListLock() {
  static std::mutex m;
  return m;
}
std::set<const CHtmLoader*>& LiveLoaders() {
  static std::set<const CHtmLoader*> s;
  return s;
}
std::set<const CHtmLoadList*>& LiveLists() {
  static std::set<const CHtmLoadList*> s;
  return s;
}
std::atomic<DWORD> g_serial{0};

}  // namespace

DWORD CHtmLoader::NextSerial() {
  DWORD v = g_serial.load();
  for (;;) {
    DWORD next = v == 0xFFFFFFFFu ? 1 : v + 1;
    if (g_serial.compare_exchange_weak(v, next)) return next;
  }
}

CHtmLoader::CHtmLoader(CHtmFrameNode* node, CHtmLoadList* list)
    : m_pNode(node), m_pList(list), m_dwSerial(NextSerial()) {
  std::lock_guard<std::mutex> hold(LiveLock());
  LiveLoaders().insert(this);
}

CHtmLoader::~CHtmLoader() {
  std::lock_guard<std::mutex> hold(LiveLock());
  LiveLoaders().erase(this);
}

void CHtmLoader::Release() {
  if (--m_nRefs == 0) delete this;
}

bool CHtmLoader::IsLive(const CHtmLoader* loader) {
  std::lock_guard<std::mutex> hold(LiveLock());
  return LiveLoaders().count(loader) != 0;
}

// ---- load list

CHtmLoadList::CHtmLoadList(CHtmFrameNode* owner) : m_pOwner(owner) {
  std::lock_guard<std::mutex> hold(ListLock());
  LiveLists().insert(this);
}

CHtmLoadList::~CHtmLoadList() {
  {
    std::lock_guard<std::mutex> hold(ListLock());
    LiveLists().erase(this);
  }
  std::vector<CHtmLoader*> left;
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    left.swap(m_loaders);
  }
  for (CHtmLoader* l : left) l->Release();
}

void CHtmLoadList::Add(CHtmLoader* loader) {
  loader->AddRef();
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_loaders.size() == m_loaders.capacity()) {
    // The automatic growth: an eighth of the count, 4 to 1024.
    const size_t step = std::clamp<size_t>(m_loaders.size() / 8, 4, 1024);
    m_loaders.reserve(m_loaders.size() + step);
  }
  m_loaders.push_back(loader);
  ++m_counter.requests;
}

int CHtmLoadList::Remove(CHtmLoader* loader) {
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto it = std::find(m_loaders.begin(), m_loaders.end(), loader);
    if (it == m_loaders.end()) return 0;
    m_loaders.erase(it);
    m_counter.requests = static_cast<LONG>(m_loaders.size());
  }
  loader->Release();
  return 1;
}

CHtmLoader* CHtmLoadList::FindByRequest(DWORD serial) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (CHtmLoader* l : m_loaders)
    if (l && l->m_dwSerial == serial) {
      l->AddRef();
      return l;
    }
  return nullptr;
}

CHtmLoader* CHtmLoadList::FindLive(LPARAM list, DWORD serial) {
  std::lock_guard<std::mutex> hold(ListLock());
  auto* l = reinterpret_cast<CHtmLoadList*>(list);
  if (!LiveLists().count(l)) return nullptr;
  return l->FindByRequest(serial);
}

void CHtmLoadList::AbortAll(int endCode) {
  // The aborts run outside the lock: an abort waits for notifications still inside its loader,
  // and those count their blocks in this list.
  std::vector<CHtmLoader*> loaders;
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    loaders = m_loaders;
    for (CHtmLoader* l : loaders) l->AddRef();
  }
  for (auto it = loaders.rbegin(); it != loaders.rend(); ++it) {
    (*it)->Abort(endCode);
    Remove(*it);  // a loader whose abort left it listed
    (*it)->Release();
  }
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_counter = CHtmLoadCounter();
}

void CHtmLoadList::SetPercent(LONG percent) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_counter.percent = percent;
}

void CHtmLoadList::AddTotals(LONG* sums) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  sums[0] += m_counter.requests;
  sums[1] += m_counter.requestsAtData;
  sums[2] += m_counter.expected;
  sums[3] += m_counter.received;
  sums[4] = std::max(sums[4], m_counter.elapsed);
  if (sums[5] == 0 || sums[5] > m_counter.percent) sums[5] = m_counter.percent;
}

int CHtmLoadList::GetCount() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return static_cast<int>(m_loaders.size());
}

CHtmLoadCounter CHtmLoadList::GetCounters() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_counter;
}

void CHtmLoadList::CountReceived(CHtmLoader* loader) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_counter.AddReceived(loader->m_nExpected, loader->m_nReceived, loader->m_nElapsed);
}

void CHtmLoadList::CountProgress(CHtmLoader* loader) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_counter.AddProgress(loader->m_nLastBlock, loader->m_nElapsed);
}

CHtmPageLoader* CHtmLoadList::StartPageLoad(const HtmPageRequest& r, CHtmDocument* document) {
  auto* loader = new CHtmPageLoader(m_pOwner, this);
  loader->m_strURL = r.url;
  loader->m_dwFlags = r.flags;
  loader->m_strPost = r.post;
  loader->m_nPostLength = r.postLength;
  loader->m_strTarget = r.target;
  loader->m_strLocation = r.location;
  loader->m_nPosX = r.posX;
  loader->m_nPosY = r.posY;
  loader->m_strAnchor = r.anchor;
  Add(loader);
  if (!loader->Start(document, r.access)) {
    Remove(loader);
    loader->Release();
    return nullptr;
  }
  return loader;  // the creator's reference goes to the frame window
}

// The process-wide image cache and the image records it shares. The cache lock is taken before
// an image lock, never the other way round.
#include <algorithm>
#include <mutex>
#include <new>
#include <set>

#include "pagepane/htmanimate.h"
#include "pagepane/htmcommands.h"
#include "pagepane/htmimage.h"
#include "win32/globalmem.h"

namespace {

constexpr int kMaxFrames = 20;

class Hold {
 public:
  explicit Hold(CRITICAL_SECTION* s) : s_(s) { EnterCriticalSection(s_); }
  ~Hold() { LeaveCriticalSection(s_); }
  // A copy would leave the critical section a second time when destroyed.
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  CRITICAL_SECTION* s_;
};

std::mutex liveLock;
std::set<const void*>& Live() {
  static auto* live = new std::set<const void*>;  // lives as long as the process
  return *live;
}

}  // namespace

// Looks up the address without reading the object, so a pointer to a deleted image may be asked
// about. The answer does not keep the image alive.
bool HtmIsLiveImage(const void* image) {
  std::lock_guard<std::mutex> g(liveLock);
  return image && Live().count(image) != 0;
}

CHtmImageData::CHtmImageData(const char* url) : m_url(url ? url : "") {
  InitializeCriticalSection(&m_lock);
  std::lock_guard<std::mutex> g(liveLock);
  Live().insert(this);
}

CHtmImageData::~CHtmImageData() {
  {
    std::lock_guard<std::mutex> g(liveLock);
    Live().erase(this);
  }
  // The animation stops first: its thread is waited for.
  delete m_animator;
  m_animator = nullptr;
  DestroyDecoder();
  DropPicture();
  // References can outlive the image, so each one still registered loses its pointer here and is
  // no longer marked as animated.
  for (auto& [key, reference] : m_users) {
    reference->image = nullptr;
    reference->flags &= ~kHtmReferenceAnimated;
  }
  DeleteCriticalSection(&m_lock);
}

bool CHtmImageData::IsUsable() {
  Hold h(&m_lock);
  // A stale image stays with its present users but is not handed out again by GetImage.
  return !(m_state & 8) && !(m_flags & (kHtmImageStale | kHtmImageStaleSeen));
}

bool CHtmImageData::GetSize(int32_t* width, int32_t* height) {
  Hold h(&m_lock);
  if (width) *width = m_width;
  if (height) *height = m_height;
  return m_width != 0 && m_height != 0;
}

bool CHtmImageData::IsReady() {
  Hold h(&m_lock);
  return !m_frames.empty() && bool(m_frames[0].dib);
}

void CHtmImageData::PostIfReady(HWND window) {
  Hold h(&m_lock);
  const bool ready = !m_frames.empty() && bool(m_frames[0].dib);
  // PostMessageA only queues the message, so the window's procedure does not run inside this call
  // while the lock is held.
  if ((m_flags & 0xC) || ready) PostMessageA(window, kHtmImageReadyMessage, 0, 0);
}

HtmImageFrame* CHtmImageData::GetFrame(int index) {
  if (index < 0 || index >= kMaxFrames) return nullptr;
  try {
    // Skipped indexes are filled with empty frames: index 3 on an empty list makes four. Do not
    // keep a frame pointer across a call that may grow the list.
    if (m_frames.size() <= size_t(index)) m_frames.resize(size_t(index) + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return &m_frames[size_t(index)];
}

void CHtmImageData::DropPicture() {
  m_frames.clear();
  m_currentFrame = 0;
  m_width = m_height = 0;
  m_sizeKnown = false;
}

void CHtmImageData::AddRef() {
  Hold h(&m_lock);
  ++m_refs;
}

bool CHtmImageData::Release() {
  long left;
  {
    Hold h(&m_lock);
    // The count drops under the lock, but the deletion waits until Hold is gone, because the
    // destructor deletes that same critical section.
    left = --m_refs;
  }
  if (left > 0) return false;
  delete this;
  return true;
}

void CHtmImageData::ReleaseFromCache() {
  {
    Hold h(&m_lock);
    // Set before the cache gives up its reference: an image that others still hold lives on, but
    // AddUser ignores new users from then on.
    m_removed = true;
  }
  Release();
}

void CHtmImageData::AddUser(CHtmImageReference* reference) {
  Hold h(&m_lock);
  if (m_removed || !reference) return;
  auto [first, last] = m_users.equal_range(reference->key);
  // The same reference is entered once, however often it is added; different references may share
  // a key.
  if (std::find_if(first, last, [&](const auto& u) { return u.second == reference; }) == last)
    m_users.emplace(reference->key, reference);
  reference->image = this;
  // An image that animates already animates for the new window too.
  if (m_animator) StartAnimation();
}

void CHtmImageData::RemoveUser(CHtmImageReference* reference) {
  Hold h(&m_lock);
  // Only this reference: another element of the same window still shows the image.
  auto [first, last] = m_users.equal_range(reference->key);
  for (auto it = first; it != last; ++it)
    if (it->second == reference) {
      m_users.erase(it);
      break;
    }
  // Only a reference that was animating gives up its share of the animator. The entry is erased
  // first, so Windows() no longer counts it.
  if (reference->flags & kHtmReferenceAnimated) {
    reference->flags &= ~kHtmReferenceAnimated;
    if (m_animator) {
      m_animator->SetWindows(Windows());
      m_animator->RemoveUser();
    }
  }
}

size_t CHtmImageData::UserCount() {
  Hold h(&m_lock);
  return m_users.size();
}

size_t CHtmImageData::DecodedBytes() {
  Hold h(&m_lock);
  size_t n = 0;
  for (const HtmImageFrame& f : m_frames)
    n += (f.dib ? GlobalSize(f.dib.get()) : 0) + (f.mask ? GlobalSize(f.mask.get()) : 0);
  return n;
}

// ---- the cache

CHtmImageCache& CHtmImageCache::Get() {
  static auto* cache = new CHtmImageCache;  // lives as long as the process
  return *cache;
}

CHtmImageCache::CHtmImageCache() { InitializeCriticalSection(&m_lock); }

CHtmImageCache::~CHtmImageCache() {
  Clear();
  DeleteCriticalSection(&m_lock);
}

CHtmImageData* CHtmImageCache::GetImage(CHtmImageReference* reference, const char* url, bool noReuse, bool reload,
                                        bool* created) {
  if (created) *created = false;
  if (!url) return nullptr;
  Hold h(&m_lock);
  // Both flags skip the search and leave the old entry in place, so one URL can be listed twice;
  // searching from the back finds the newer one first.
  if (!noReuse && !reload) {
    for (size_t i = m_images.size(); i-- > 0;) {
      CHtmImageData* image = m_images[i];
      if (image->m_url != url || !image->IsUsable()) continue;
      // Moving the image to the back keeps the list in order of last use, with the longest unused
      // at the front, where Trim starts.
      m_images.erase(m_images.begin() + std::ptrdiff_t(i));
      m_images.push_back(image);
      image->AddUser(reference);
      return image;
    }
  }
  auto* image = new (std::nothrow) CHtmImageData(url);
  if (!image) return nullptr;
  try {
    m_images.push_back(image);
  } catch (const std::bad_alloc&) {
    delete image;
    return nullptr;
  }
  image->AddUser(reference);
  if (created) *created = true;
  return image;
}

void CHtmImageCache::MarkStale() {
  Hold h(&m_lock);
  for (size_t i = m_images.size(); i-- > 0;) {
    CHtmImageData* image = m_images[i];
    Hold ih(&image->m_lock);
    image->m_flags = (image->m_flags | kHtmImageStale) & ~kHtmImageStaleSeen;
  }
}

void CHtmImageCache::Trim(CHtmImageData* keep) {
  Hold h(&m_lock);
  while (!m_images.empty() && (m_images.size() > m_countLimit || m_memoryUsed > m_memoryLimit)) {
    CHtmImageData* oldest = m_images.front();
    // Trimming stops at an image that is in use or to be kept; it does not look past it. With a
    // limit of 2 and three images, a front image with users means that nothing is removed.
    if (oldest == keep || oldest->UserCount() > 0) break;
    // Read before the release, which may delete the image.
    const size_t counted = oldest->m_counted;
    m_images.erase(m_images.begin());
    // The sizes are unsigned, so the subtraction is held at 0 instead of wrapping round.
    m_memoryUsed -= std::min(m_memoryUsed, counted);
    oldest->ReleaseFromCache();
  }
}

void CHtmImageCache::CountMemory(CHtmImageData* image) {
  Hold h(&m_lock);
  // An image is counted once, and Trim later takes off this same figure. One that had no decoded
  // bytes yet keeps 0 and can be counted by a later call.
  if (!image || image->m_counted) return;
  image->m_counted = image->DecodedBytes();
  m_memoryUsed += image->m_counted;
}

size_t CHtmImageCache::Count() {
  Hold h(&m_lock);
  return m_images.size();
}

size_t CHtmImageCache::MemoryUsed() {
  Hold h(&m_lock);
  return m_memoryUsed;
}

void CHtmImageCache::SetLimits(size_t memoryLimit, size_t countLimit) {
  Hold h(&m_lock);
  m_memoryLimit = memoryLimit;
  m_countLimit = countLimit;
}

void CHtmImageCache::Clear() {
  Hold h(&m_lock);
  std::vector<CHtmImageData*> all;
  // The list is emptied before the releases, so the cache no longer lists an image that is being
  // deleted.
  all.swap(m_images);
  m_memoryUsed = 0;
  for (CHtmImageData* image : all) image->ReleaseFromCache();
}

size_t HtmLiveImageCount() {
  std::lock_guard<std::mutex> g(liveLock);
  return Live().size();
}

void CHtmImageCache::GetLimits(size_t* memoryLimit, size_t* countLimit) {
  Hold h(&m_lock);
  if (memoryLimit) *memoryLimit = m_memoryLimit;
  if (countLimit) *countLimit = m_countLimit;
}

// The image-cache dialog's clear button: the same release as the control's purge.
void CHtmImageCache::ClearUnused() { Purge(); }

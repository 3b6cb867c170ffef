// Loading an image through the access manager: the request with its Referer, the take-over of a
// page access, and the notification procedure that buffers the blocks and feeds the decoder.
//
// The procedure throttles itself on purpose (10 ms before every block, 100 ms after buffering
// one): an image arrives at about one block per 110 ms, so images never crowd out the page.
#include <algorithm>
#include <new>

#include "accessdesk/accessdesk.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmload.h"
#include "win32/system.h"

namespace {

// The display depth handed to the decoder: 8 on a palette display, otherwise 24.
int DisplayMode() { return HtmIsPaletteDisplay() ? 8 : 24; }

const char* ContentTypeOf(CAccessObject* access) {
  CAccessObject* object = access ? GetAccessObject(access) : nullptr;
  return object ? object->contentType : nullptr;
}

}  // namespace

// Called with m_lock held and m_state already final. It posts messages instead of sending them, so
// no window procedure runs under the lock. Clearing the serial makes the loader's message go out
// once.
void CHtmImageData::Announce() {
  m_flags |= 0x8;
  // The frame that counts the image as a load lets that load go.
  if (m_loaderSerial && m_loaderWindow)
    PostMessageA(m_loaderWindow, HTM_WM_PRIVATE, 12, static_cast<LPARAM>(m_loaderSerial));
  m_loaderSerial = 0;
  m_loaderWindow = nullptr;
  if (m_state == kHtmImageDecoded) {
    NotifyReady();
    StartAnimation();
    // Forced, so the final frame count gets past the limit on progress messages.
    NotifyProgress(WPARAM(DecodedFrames()), true);
  } else if (m_state & 8) {
    NotifyFailed();
  }
}

std::vector<HWND> CHtmImageData::Windows() {
  std::vector<HWND> out;
  for (const auto& [key, reference] : m_users) {
    if (!reference || !key) continue;
    HWND w = reinterpret_cast<HWND>(static_cast<uintptr_t>(key));
    // Several elements of one page share a key, so each window is taken once, and windows that are
    // gone are dropped.
    if (IsWindow(w) && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
  }
  return out;
}

void CHtmImageData::NotifyReady() {
  if (!(m_flags & (kHtmImageAnnounced | 0x2))) {
    m_flags |= kHtmImageAnnounced;
    for (HWND w : Windows()) PostMessageA(w, kHtmImageStateMessage, 2, Handle());
  }
  NotifyProgress(0, false);
}

void CHtmImageData::NotifyFailed() {
  for (HWND w : Windows()) PostMessageA(w, kHtmImageStateMessage, 4, Handle());
}

void CHtmImageData::NotifyProgress(WPARAM count, bool force) {
  const std::vector<HWND> windows = Windows();
  // A single window gets a few unforced messages only: counts 0, 1 and 2 pass, and at 3 this
  // returns. With several windows there is no such limit.
  if (windows.size() == 1 && !force && m_progressPosts > 2) return;
  for (HWND w : windows)
    if (PostMessageA(w, kHtmImageProgressMessage, count, Handle()) && windows.size() == 1) ++m_progressPosts;
}

int CHtmImageData::DecodedFrames() {
  int n = 0;
  for (const HtmImageFrame& f : m_frames) {
    // Counting stops at the first frame without a picture, so frames behind a gap do not count.
    if (!f.dib) break;
    ++n;
  }
  return n;
}

HtmLoadProgress CHtmImageData::Progress() {
  EnterCriticalSection(&m_lock);
  HtmLoadProgress p;
  p.current = m_received;
  p.total = m_expectedSize;
  p.elapsedMs = m_startTick ? GetTickCount() - m_startTick : 0;
  // The product needs 64 bits: 50,000,000 bytes times 100 is past the 32-bit range. 1500 of 6000
  // gives 25, and an unknown total gives 0.
  p.percent = p.total ? uint32_t(uint64_t(p.current) * 100 / p.total) : 0;
  LeaveCriticalSection(&m_lock);
  return p;
}

// Can be called again as users join: the animator and its delays are made once, and the flag on
// each reference keeps it from being counted twice.
void CHtmImageData::StartAnimation() {
  const int frames = DecodedFrames();
  if (frames < 2) return;
  if (!m_animator) {
    std::vector<int> delays;
    for (int i = 0; i < frames; ++i) delays.push_back(int(m_frames[size_t(i)].delay) * 10);
    m_animator = new (std::nothrow) CHtmAnimator(std::move(delays));
    if (!m_animator) return;
    m_animator->m_lParam = Handle();
  }
  for (HWND w : Windows()) m_animator->AddWindow(w);
  for (const auto& [key, reference] : m_users) {
    if (!reference || (reference->flags & kHtmReferenceAnimated)) continue;
    reference->flags |= kHtmReferenceAnimated;
    m_animator->AddUser();
  }
}

void CHtmImageData::FrameDrawn() {
  EnterCriticalSection(&m_lock);
  if (m_animator) m_animator->FrameDrawn();
  LeaveCriticalSection(&m_lock);
}

// A started load holds one reference on the record, which OnBlock releases when the access ends.
// On failure the state is set and announced here, and no reference is kept.
int CHtmImageData::Request(const char* url, DWORD flags, const char* post, int postLength, CAccessObject* access,
                           const char* referer) {
  EnterCriticalSection(&m_lock);
  if (access) {
    // No data has arrived yet, so the content type alone decides. On the other path OnBlock judges
    // by type and first bytes together.
    const uint16_t format = HtmSniffImageFormat(ContentTypeOf(access), nullptr, 0);
    if (format < kHtmImageGif || format > kHtmImageXbm) {
      m_state = kHtmImageFailed;
      Announce();
      LeaveCriticalSection(&m_lock);
      return 0;
    }
    ++m_refs;
    m_startTick = GetTickCount();
    // Set before loading resumes, because OnBlock ignores an access other than m_access.
    m_access = access;
    LeaveCriticalSection(&m_lock);
    ResumeLoading(access, HtmImageNotifyProc, reinterpret_cast<LPARAM>(this), 0);
    return 1;
  }
  m_startTick = GetTickCount();
  const char* headers[2] = {"Referer", referer};
  const int pairs = referer && *referer ? 1 : 0;
  // The lock is held across the request, so that its first notification finds the handle set.
  ++m_refs;
  CAccessObject* started = RequestURL(url, flags | ACC_NO_REDIAL, post, postLength, pairs ? headers : nullptr, pairs,
                                      HtmImageNotifyProc, reinterpret_cast<LPARAM>(this), 0);
  if (!started) {
    // Without a started access there is no end of load to drop this reference, so it is taken back
    // here.
    --m_refs;
    m_state = kHtmImageFailed;
    Announce();
    LeaveCriticalSection(&m_lock);
    return 0;
  }
  m_access = started;
  LeaveCriticalSection(&m_lock);
  return 1;
}

// ---- the image loader of a frame

CHtmImageLoader::CHtmImageLoader(CHtmFrameNode* node, CHtmLoadList* list, CHtmImageData* image)
    : CHtmLoader(node, list), m_pImage(image) {
  m_pImage->AddRef();
}

CHtmImageLoader::~CHtmImageLoader() { m_pImage->Release(); }

void CHtmImageLoader::Abort(int endCode) {
  // Keeps the loader alive until the last line, since removal from the list may drop the list's
  // reference. Only a state of kLoading changes, so an earlier result stands. The image itself
  // goes on loading.
  AddRef();
  int loading = kLoading;
  m_nState.compare_exchange_strong(loading, endCode == 1 ? kFinished : kCancelled);
  {
    EnterCriticalSection(&m_pImage->m_lock);
    // The entry is cleared only if it is still this loader's own.
    if (m_pImage->m_loaderSerial == m_dwSerial) {
      m_pImage->m_loaderSerial = 0;
      m_pImage->m_loaderWindow = nullptr;
    }
    LeaveCriticalSection(&m_pImage->m_lock);
  }
  m_pList->Remove(this);
  if (m_pNode && m_pNode->GetControl()) m_pNode->GetControl()->FinishLoading(0);
  Release();
}

CHtmImageLoader* CHtmLoadList::AddImageLoader(CHtmImageReference* reference) {
  CHtmImageData* image = reference ? reference->image : nullptr;
  if (!image || !HtmIsLiveImage(image)) return nullptr;
  auto* loader = new CHtmImageLoader(m_pOwner, this, image);
  EnterCriticalSection(&image->m_lock);
  // An image counts as a load for one frame at a time, and not at all once complete. Check and
  // entry share the lock, so two frames cannot both claim it.
  const bool taken = image->m_loaderSerial != 0 || (image->m_state & 2);
  if (!taken) {
    image->m_loaderSerial = loader->m_dwSerial;
    image->m_loaderWindow = m_pOwner && m_pOwner->m_pWnd ? m_pOwner->m_pWnd->GetSafeHwnd() : nullptr;
  }
  LeaveCriticalSection(&image->m_lock);
  if (taken) {
    loader->Release();
    return nullptr;
  }
  Add(loader);
  loader->Release();  // the list holds it
  return loader;
}

// Adds a reference for the access, which OnBlock releases at its end, even if the image was
// complete before.
int CHtmImageData::TakeOverAccess(CAccessObject* access) {
  if (!access) return 1;
  {
    EnterCriticalSection(&m_lock);
    ++m_refs;
    m_access = access;
    LeaveCriticalSection(&m_lock);
  }
  ResumeLoading(access, HtmImageNotifyProc, reinterpret_cast<LPARAM>(this), 0);
  return 1;
}

// A positive count is a block, zero the end and a negative count a failure. Early returns keep the
// load's reference; only the path through the common end releases it, so it must be reached once
// per access.
BOOL CHtmImageData::OnBlock(CAccessObject* access, const char* data, int count) {
  EnterCriticalSection(&m_lock);
  bool end = false;  // the access is done with the image: step out through the common end
  auto fail = [&] {
    m_access = nullptr;
    if (m_state != kHtmImageKeptFailed) m_state = kHtmImageFailed;
    DropPicture();
    Announce();
    end = true;
  };
  if (m_cancelledAccess && access == m_cancelledAccess) {
    // Blocks still arriving from a cancelled access are thrown away until its end or failure
    // comes.
    if (m_state != kHtmImageDecoded && count > 0) {
      LeaveCriticalSection(&m_lock);
      return TRUE;
    }
    if (m_state != kHtmImageDecoded && count < 0) {
      m_cancelledAccess = nullptr;
      if (m_state != kHtmImageKeptFailed) m_state = kHtmImageFailed;
      Announce();
    } else {
      m_cancelledAccess = nullptr;
    }
    end = true;
  } else if (!m_access || access != m_access || ((m_state & 2) && count > 0)) {
    LeaveCriticalSection(&m_lock);
    return TRUE;
  } else if (m_state & 2) {
    // An access taken over for an image that is already complete: its end lets the image go.
    m_access = nullptr;
    end = true;
  } else if (count < 0) {
    fail();
  } else if (count > 0) {
    if (!m_decoder) {
      m_expectedSize = uint32_t(std::max(GetAccessDataSize(access), 0));
      m_format = HtmSniffImageFormat(ContentTypeOf(access), data, size_t(count));
      if (m_format >= kHtmImageGif && m_format <= kHtmImageXbm) m_decoder = HtmBindImageDecoder(this, DisplayMode());
      if (!m_decoder) fail();
    }
    // Decodes what earlier blocks left before adding this one. With blocks of 1500 bytes, the
    // third finds 3000 buffered, feeds them and leaves its own 1500. So some data remains for the
    // final call.
    if (!end && m_buffer.size() >= 2048) {
      if (m_cancel || !FeedDecoder(m_buffer.data(), m_buffer.size(), false)) {
        fail();
      } else {
        m_buffer.clear();
        // Each frame that came out is a step of the decoding the windows show.
        const int frames = DecodedFrames();
        if (frames > m_notifiedFrames) {
          m_notifiedFrames = frames;
          NotifyProgress(WPARAM(frames), false);
        }
      }
    }
    if (!end) {
      try {
        if (m_buffer.capacity() == 0) m_buffer.reserve(std::max<size_t>(size_t(count), 2048));
        m_buffer.insert(m_buffer.end(), data, data + count);
        m_received += uint32_t(count);
        m_flags |= 0x4;  // the image has data
      } catch (const std::bad_alloc&) {
        fail();
      }
    }
    if (!end) {
      // The lock is released before the pause, so other threads do not wait 100 ms for the image.
      LeaveCriticalSection(&m_lock);
      Sleep(100);
      return TRUE;
    }
  } else if (m_buffer.empty()) {
    // Every stored block leaves bytes behind, so an empty buffer at the end means no data came.
    fail();
  } else {
    const bool ok = !m_cancel && FeedDecoder(m_buffer.data(), m_buffer.size(), true);
    m_state = ok ? kHtmImageDecoded : kHtmImageFailed;
    if (!ok) DropPicture();
    // The swap frees the memory, which clear would keep.
    std::vector<uint8_t>().swap(m_buffer);
    m_loadDate = GetAccessLoadDate(access);
    m_modifiedDate = GetAccessModifiedDate(access);
    m_cacheState = GetAccessCacheState(access);
    if (CAccessObject* object = GetAccessObject(access)) {
      m_finalUrl = object->url ? object->url : "";
      m_contentType = object->contentType ? object->contentType : "";
    }
    m_access = nullptr;
    Announce();
    end = true;
  }
  DestroyDecoder();
  const bool count_memory = m_state == kHtmImageDecoded && !m_removed;
  LeaveCriticalSection(&m_lock);
  // Runs after the lock is left but before Release, which may drop the last reference to this
  // record.
  if (count_memory) CHtmImageCache::Get().CountMemory(this);
  Release();
  return TRUE;
}

BOOL CALLBACK HtmImageNotifyProc(CAccessObject* access, const char* data, int count, LPARAM image, LPARAM) {
  Sleep(10);
  auto* record = reinterpret_cast<CHtmImageData*>(image);
  // The parameter is a bare pointer and the record may be gone by now, so this check comes before
  // its members are touched.
  if (!HtmIsLiveImage(record)) return TRUE;
  return record->OnBlock(access, data, count);
}

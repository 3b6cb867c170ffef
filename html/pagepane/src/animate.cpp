// Frame composition, the element bitmap caches and the animation thread.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pagepane/htmanimate.h"
#include "pagepane/htmimage.h"
#include "win32/thread.h"
#include "win32/windows.h"
#include "gdi/owned.h"

namespace {

// Both counters span the whole process. Lowering the limit frees nothing already held;
// CHtmElementBitmapCache::Keep just refuses new bitmaps until the count has fallen below it.
std::atomic<int> g_bitmapLimit{50};
std::atomic<int> g_cachedBitmaps{0};

constexpr DWORD kStepMs = 200;
// Set in flags_ while a posted frame message still waits for FrameDrawn; Run posts no new frame
// while a bit of the mask is set.
constexpr uint32_t kOutstanding = 0x100;
constexpr uint32_t kOutstandingMask = 0x300;

// A packed DIB locked for reading: its header and its bits, checked against the block's size.
class LockedDib {
 public:
  // info and bits stay null unless the header and the pixel rows pass the size check, so callers
  // test info alone. Both point into the locked block and must not outlive this object.
  explicit LockedDib(HGLOBAL block) : block_(block) {
    if (!block_) return;
    const SIZE_T size = GlobalSize(block_);
    auto* p = static_cast<const uint8_t*>(GlobalLock(block_));
    if (!p) return;
    locked_ = true;
    if (size < sizeof(BITMAPINFOHEADER)) return;
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(p);
    if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > size || h->biWidth <= 0 || h->biHeight == 0) return;
    uint64_t colours = h->biClrUsed;
    if (!colours && h->biBitCount <= 8) colours = uint64_t(1) << h->biBitCount;
    const uint64_t bitsAt = uint64_t(h->biSize) + colours * 4;
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which take 8 words
    // or 32 bytes.
    const uint64_t stride = (uint64_t(h->biWidth) * h->biBitCount + 31) / 32 * 4;
    // A negative height marks a top-down picture. It is widened before the sign changes, since the
    // lowest 32-bit value has no positive counterpart.
    const uint64_t rows = static_cast<uint64_t>(h->biHeight < 0 ? -int64_t(h->biHeight) : h->biHeight);
    if (bitsAt + stride * rows > size) return;
    info = reinterpret_cast<const BITMAPINFO*>(p);
    bits = p + bitsAt;
  }
  ~LockedDib() {
    if (locked_) GlobalUnlock(block_);
  }
  LockedDib(const LockedDib&) = delete;
  LockedDib& operator=(const LockedDib&) = delete;
  const BITMAPINFO* info = nullptr;
  const void* bits = nullptr;

 private:
  HGLOBAL block_;
  bool locked_ = false;
};

// A memory DC with a bitmap of its own compatible with dc, selected while the surface lives
// (the bitmap, declared after the DC, goes first, once it is selected out).
struct WorkSurface {
  WorkSurface(HDC dc, int w, int h) : mem(CreateCompatibleDC(dc)) {
    if (mem) bitmap.reset(CreateCompatibleBitmap(dc, w, h));
    if (bitmap) old = SelectObject(mem.get(), bitmap.get());
  }
  ~WorkSurface() {
    if (old) SelectObject(mem.get(), old);
  }
  WorkSurface(const WorkSurface&) = delete;
  WorkSurface& operator=(const WorkSurface&) = delete;
  // The caller must delete the bitmap. It is selected out first because a bitmap can be in just
  // one DC at a time, and HtmComposeFrame selects it again through HtmBlitBitmap.
  HBITMAP Take() {
    SelectObject(mem.get(), old);
    old = nullptr;
    return bitmap.release();
  }
  HDC Dc() const { return mem.get(); }
  pel::gdi::MemoryDC mem;
  pel::gdi::UniqueBitmap bitmap;
  HGDIOBJ old = nullptr;
};

// Draws one frame into the work surface at r (its offsets scaled); masked frames over what the
// surface already shows.
bool DrawOneFrame(HDC work, const RECT& r, const HtmAnimFrame& f, bool scaled) {
  LockedDib dib(f.dib);
  if (!dib.info) return false;
  LockedDib mask(f.mask);
  HBITMAP made = nullptr;
  // With a null background the masked calls start from what work already shows, which lets earlier
  // frames show through. A mask that fails the checks of LockedDib leaves the frame opaque.
  if (f.mask && mask.info)
    made = scaled ? HtmDrawStretchedImage(work, &r, dib.info, dib.bits, mask.info, mask.bits, nullptr)
                  : HtmDrawImage(work, &r, dib.info, dib.bits, mask.info, mask.bits, nullptr, nullptr);
  else
    made = scaled ? HtmDrawImageStretchedPlain(work, &r, dib.info, dib.bits) : HtmDrawImagePlain(work, &r, dib.info, dib.bits);
  const pel::gdi::UniqueBitmap drawnCopy(made);  // drawing is what counts; its copy is not kept
  return bool(drawnCopy);
}

bool CoversScreen(const HtmAnimFrame& f, int w, int h) { return f.x <= 0 && f.y <= 0 && f.x + f.width >= w && f.y + f.height >= h; }

}  // namespace

// The handles are borrowed, so the result is usable only while the image keeps its frames.
std::vector<HtmAnimFrame> HtmFramesOfImage(CHtmImageData* image) {
  std::vector<HtmAnimFrame> out;
  if (!image) return out;
  EnterCriticalSection(&image->m_lock);
  for (const HtmImageFrame& f : image->m_frames) {
    // Stopping here, not skipping, keeps the indexes equal to those of m_frames.
    if (!f.dib) break;
    HtmAnimFrame a;
    a.dib = f.dib.get();
    a.mask = f.mask.get();
    a.width = image->m_width;
    a.height = image->m_height;
    a.delay = f.delay * 10;
    // Makes HtmComposeFrame put the background back over this frame before it draws a later one.
    a.disposal = 2;
    out.push_back(a);
  }
  LeaveCriticalSection(&image->m_lock);
  return out;
}

BOOL HtmBlitBitmap(HDC dc, const RECT& dest, const RECT* clip, HBITMAP bitmap) {
  if (!bitmap) return FALSE;
  RECT part = dest;
  if (clip && !IntersectRect(&part, &dest, clip)) return FALSE;
  pel::gdi::MemoryDC mem(CreateCompatibleDC(dc));
  if (!mem) return FALSE;
  HGDIOBJ old = SelectObject(mem.get(), bitmap);
  // The source start follows the clipped corner: with dest.left 10 and part.left 30, copying
  // begins at column 20 of the bitmap.
  const BOOL ok = BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, mem.get(),
                         part.left - dest.left, part.top - dest.top, SRCCOPY);
  SelectObject(mem.get(), old);
  return ok;
}

bool HtmPlaceIcon(const RECT& rect, SIZE icon, RECT* out) {
  // The margins must be exceeded, not just met: an icon 16 wide needs a rect at least 21 wide. On
  // false, *out is left as it was.
  if (rect.right - rect.left <= icon.cx + 4 || rect.bottom - rect.top <= icon.cy + 4) return false;
  *out = {rect.left + 2, rect.top + 2, rect.left + 2 + icon.cx, rect.top + 2 + icon.cy};
  return true;
}

// Frame n is rebuilt by replaying from the nearest frame that hides everything before it. The
// caller owns the returned bitmap, which holds all of dest even when clip let only a part reach
// dc. A bad index or size gives null and draws nothing.
HBITMAP HtmComposeFrame(HDC dc, const RECT& dest, const RECT* clip, const HtmAnimFrame* frames, int count, int n,
                        int screenWidth, int screenHeight, const HtmBackground* background, uint32_t* drawn) {
  if (drawn) *drawn = 0;
  const int w = dest.right - dest.left, h = dest.bottom - dest.top;
  if (!frames || n < 0 || n >= count || w <= 0 || h <= 0 || screenWidth <= 0 || screenHeight <= 0) return nullptr;
  // Where composition starts: an opaque full frame, or the frame after a full-screen one that
  // restores to background; else frame 0 on the background.
  int start = 0;
  bool onBackground = true;
  for (int i = n; i >= 0; --i) {
    if (!frames[i].mask && CoversScreen(frames[i], screenWidth, screenHeight)) {
      start = i;
      onBackground = false;
      break;
    }
    // Disposal matters only for frames before n, as frame n is shown before its own takes effect.
    // With n 3 and a full-screen frame 1 of disposal 2, replay starts at frame 2 unless frame 2 or
    // 3 is itself opaque and full.
    if (i < n && frames[i].disposal == 2 && CoversScreen(frames[i], screenWidth, screenHeight)) {
      start = i + 1;
      break;
    }
  }
  WorkSurface work(dc, w, h), back(dc, w, h);
  if (!work.bitmap || !back.bitmap) return nullptr;
  // back stays untouched during the replay, so disposal can restore any part from it. Without a
  // callback it is what dc shows now, so it must be read before the result is copied there.
  if (background && background->draw) background->draw(back.Dc(), &dest, background->user);
  else BitBlt(back.Dc(), 0, 0, w, h, dc, dest.left, dest.top, SRCCOPY);
  if (onBackground) BitBlt(work.Dc(), 0, 0, w, h, back.Dc(), 0, 0, SRCCOPY);
  const bool scaled = w != screenWidth || h != screenHeight;
  // Both edges are scaled, not the width, so frames that touch stay touching. For a 100-wide
  // screen drawn 50 wide, x 10 and width 20 give the edges 5 and 15.
  auto place = [&](const HtmAnimFrame& f) {
    return RECT{static_cast<LONG>(int64_t(f.x) * w / screenWidth), static_cast<LONG>(int64_t(f.y) * h / screenHeight),
                static_cast<LONG>(int64_t(f.x + f.width) * w / screenWidth),
                static_cast<LONG>(int64_t(f.y + f.height) * h / screenHeight)};
  };
  for (int i = start; i <= n; ++i) {
    const RECT r = place(frames[i]);
    // A disposed earlier frame leaves nothing to see, so its place is restored without drawing it,
    // and its bit in *drawn stays clear.
    if (i < n && frames[i].disposal == 2) {
      BitBlt(work.Dc(), r.left, r.top, r.right - r.left, r.bottom - r.top, back.Dc(), r.left, r.top, SRCCOPY);
      continue;
    }
    if (DrawOneFrame(work.Dc(), r, frames[i], scaled) && drawn && i < 32) *drawn |= 1u << i;
  }
  HBITMAP result = work.Take();
  HtmSelectSharedPalette(dc);
  HtmBlitBitmap(dc, dest, clip, result);
  return result;
}

BOOL HtmTileBitmap(HDC dc, const RECT& origin, int originX, int originY, const RECT& rect, HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return FALSE;
  const int w = bm.bmWidth, h = bm.bmHeight;
  // The C++ remainder keeps the sign of v, hence the second step: -7 with a tile of 10 gives 3,
  // the tile column that falls on the left edge.
  auto phase = [](int64_t v, int n) { return static_cast<int>(((v % n) + n) % n); };
  const int px = phase(int64_t(rect.left) - origin.left + originX, w);
  const int py = phase(int64_t(rect.top) - origin.top + originY, h);
  pel::gdi::MemoryDC mem(CreateCompatibleDC(dc));
  if (!mem) return FALSE;
  HGDIOBJ old = SelectObject(mem.get(), bitmap);
  HtmSelectSharedPalette(dc);
  // The step must use sy before it is reset. A tile 10 high with phase 3 gives a first band of 7
  // rows, then bands of 10.
  for (int y = rect.top, sy = py; y < rect.bottom; y += h - sy, sy = 0) {
    const int rows = std::min(h - sy, int(rect.bottom - y));
    for (int x = rect.left, sx = px; x < rect.right; x += w - sx, sx = 0)
      BitBlt(dc, x, y, std::min(w - sx, int(rect.right - x)), rows, mem.get(), sx, sy, SRCCOPY);
  }
  SelectObject(mem.get(), old);
  return TRUE;
}

// A non-null result is a newly built tile worth keeping; it belongs to the caller, who can pass it
// back as cached. Null does not mean that drawing failed.
HBITMAP HtmDrawTiled(CHtmImageData* image, HDC dc, const RECT& origin, int originX, int originY, const RECT& rect,
                     HBITMAP cached) {
  if (!image) return nullptr;
  if (cached) {
    HtmTileBitmap(dc, origin, originX, originY, rect, cached);
    return nullptr;
  }
  const bool ready = image->IsReady();
  EnterCriticalSection(&image->m_lock);
  HBITMAP tile = nullptr;
  int w = 0, h = 0;
  if (!image->m_frames.empty()) {
    LockedDib dib(image->m_frames[0].dib.get());
    if (dib.info) {
      // The section holds its own copy of the pixels, so the tiling can run after the lock is
      // released.
      tile = HtmCreateDIBSection(dc, dib.info, dib.bits);
      w = dib.info->bmiHeader.biWidth;
      h = std::abs(dib.info->bmiHeader.biHeight);
    }
  }
  LeaveCriticalSection(&image->m_lock);
  if (!tile) return nullptr;
  pel::gdi::UniqueBitmap owned(tile);
  HtmTileBitmap(dc, origin, originX, originY, rect, tile);
  return HtmKeepsTile(ready ? 1u : 0u, w, h) ? owned.release() : nullptr;
}

// ---- caches

void HtmSetBitmapLimit(int limit) { g_bitmapLimit = std::clamp(limit, 0, 1000); }
int HtmBitmapLimit() { return g_bitmapLimit.load(); }
int HtmCachedBitmaps() { return g_cachedBitmaps.load(); }

bool HtmKeepsTile(uint32_t imageFlags, int width, int height) {
  return (imageFlags & 3) != 0 && width >= 100 && height >= 100;
}

// Kept bitmaps have the size and background composed into them, so a changed key makes them all
// useless.
void CHtmElementBitmapCache::UseKey(const HtmBitmapKey& key) {
  if (key == key_) return;
  Clear();
  key_ = key;
}

// The cache still owns the handle, which is good until Clear or a Keep for the same frame.
HBITMAP CHtmElementBitmapCache::Get(int frame) const {
  return frame >= 0 && frame < static_cast<int>(bitmaps_.size()) ? bitmaps_[static_cast<size_t>(frame)].get()
                                                                  : nullptr;
}

// On true the cache owns the bitmap; on false it stays with the caller. The cap on frame bounds
// the growth of the vector.
bool CHtmElementBitmapCache::Keep(int frame, HBITMAP bitmap) {
  if (frame < 0 || !bitmap || frame > 4096) return false;
  // Reserve a place under the process limit first, so that two threads cannot both pass it.
  int held = g_cachedBitmaps.load();
  do {
    // A failed exchange reloads held, so the limit is tested again against the new count.
    if (held >= g_bitmapLimit.load()) return false;
  } while (!g_cachedBitmaps.compare_exchange_weak(held, held + 1));
  if (static_cast<size_t>(frame) >= bitmaps_.size()) bitmaps_.resize(static_cast<size_t>(frame) + 1);
  pel::gdi::UniqueBitmap& slot = bitmaps_[static_cast<size_t>(frame)];
  // The new bitmap is already counted, so the one it replaces comes off: 7 held goes to 8 and back
  // to 7.
  if (slot) --g_cachedBitmaps;
  slot.reset(bitmap);
  return true;
}

void CHtmElementBitmapCache::Clear() {
  for (const pel::gdi::UniqueBitmap& b : bitmaps_)
    if (b) --g_cachedBitmaps;
  bitmaps_.clear();
}

int CHtmElementBitmapCache::Size() const {
  // Slots can be empty: keeping frames 0 and 5 makes six slots but a size of 2.
  return static_cast<int>(
      std::count_if(bitmaps_.begin(), bitmaps_.end(), [](const pel::gdi::UniqueBitmap& b) { return bool(b); }));
}

bool HtmAnimatedElement::Draw(HDC dc, const RECT& dest, const RECT* clip, const std::vector<HtmAnimFrame>& frames,
                              int n, int screenWidth, int screenHeight, COLORREF background,
                              const HtmBackground* paint) {
  if (n < 0 || n >= static_cast<int>(frames.size())) return false;
  cache.UseKey({dest.right - dest.left, dest.bottom - dest.top, background, paint ? paint->user : nullptr, 0, 0});
  bool ok;
  if (HBITMAP kept = cache.Get(n)) {
    ok = HtmBlitBitmap(dc, dest, clip, kept) != FALSE;
  } else {
    pel::gdi::UniqueBitmap made(HtmComposeFrame(dc, dest, clip, frames.data(), static_cast<int>(frames.size()), n,
                                                screenWidth, screenHeight, paint, nullptr));
    ok = bool(made);
    // HtmComposeFrame has already drawn the frame on dc. If Keep refuses the bitmap, made deletes
    // it at the end of the block.
    if (made && cache.Keep(n, made.get())) made.release();
  }
  if (ok && n == static_cast<int>(frames.size()) - 1) ++loops;
  return ok;
}

// ---- the animation thread

CHtmAnimator::CHtmAnimator(std::vector<int> delaysMs) : delays_(std::move(delaysMs)) {
  // Run divides by the number of delays, so the list must not be empty.
  if (delays_.empty()) delays_.push_back(0);
  // Manual reset and set from the start: no thread is running yet, so a wait would return at once.
  ended_.reset(CreateEventA(nullptr, TRUE, TRUE, nullptr));
}

CHtmAnimator::~CHtmAnimator() {
  // Zero users ends Run. The thread works on this object, so the members may go only after it has
  // finished.
  users_ = 0;
  if (thread_) {
    WaitForSingleObject(ended_.get(), INFINITE);
    WaitForSingleObject(thread_.get(), INFINITE);
  }
}

void CHtmAnimator::AddWindow(HWND window) {
  std::lock_guard<std::mutex> hold(lock_);
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
  // Lets Run post again without waiting for an earlier message to be answered.
  flags_ &= ~kOutstandingMask;
}

void CHtmAnimator::SetWindows(std::vector<HWND> windows) {
  std::lock_guard<std::mutex> hold(lock_);
  windows_ = std::move(windows);
}

void CHtmAnimator::AddUser() {
  // Only the step from no user to one starts a thread; later users share it.
  if (++users_ != 1) return;
  if (thread_) {
    WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
  }
  // Must come before the thread starts, or the signal of a thread that ends quickly would be wiped
  // out.
  ResetEvent(ended_.get());
  thread_.reset(CreateThread(
      nullptr, 0,
      [](LPVOID self) -> DWORD {
        static_cast<CHtmAnimator*>(self)->Run();
        return 0;
      },
      this, 0, nullptr));
  if (thread_) SetThreadPriority(thread_.get(), THREAD_PRIORITY_BELOW_NORMAL);
  else SetEvent(ended_.get());
}

// Does not wait: the thread finds the zero count by itself in WaitTicks or at the head of its
// loop.
void CHtmAnimator::RemoveUser() {
  if (users_ > 0) --users_;
}

// The answer to a posted frame message. Until it comes, Run only looks again every 200 ms and the
// frame number stands still.
void CHtmAnimator::FrameDrawn() { flags_ &= ~kOutstandingMask; }

// Waits ms by the tick count in short real slices, leaving early once no user remains.
static bool WaitTicks(DWORD ms, const std::atomic<int>& users) {
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms.
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    if (users.load() == 0) return false;
    Sleep(2);
  }
  return users.load() != 0;
}

void CHtmAnimator::Run() {
  while (users_.load() != 0) {
    if ((flags_.load() & kOutstandingMask) == 0) {
      std::vector<HWND> windows;
      {
        std::lock_guard<std::mutex> hold(lock_);
        // Posting works on a copy, so the lock is not held during the calls.
        windows = windows_;
      }
      for (HWND w : windows) {
        // Set before posting, since the window may answer before PostMessageA returns.
        flags_ = (flags_.load() & ~kOutstandingMask) | kOutstanding;
        if (!PostMessageA(w, kHtmImageFrameMessage, static_cast<WPARAM>(current_.load() & 0xFFFF), m_lParam))
          flags_ &= ~kOutstandingMask;
      }
      // Delays are rounded up to whole steps, with one step at least: 0 waits 200 ms and 250 waits
      // 400 ms.
      const int delay = delays_[static_cast<size_t>(current_.load()) % delays_.size()];
      // Whole steps of 200 ms until the delay has passed.
      DWORD wait = kStepMs;
      while (wait < static_cast<DWORD>(std::max(delay, 0))) wait += kStepMs;
      if (!WaitTicks(wait, users_)) break;
      current_ = (current_.load() + 1) % static_cast<int>(delays_.size());
    } else if (!WaitTicks(kStepMs, users_)) {
      break;
    }
  }
  SetEvent(ended_.get());
}

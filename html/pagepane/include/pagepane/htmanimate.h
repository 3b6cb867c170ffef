// Drawing of decoded images with their bitmap caches: frame composition of animated images,
// the per-element cache of converted bitmaps under one process-wide bitmap limit, and the
// animation thread that tells the windows showing an image when its next frame is due.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "pagepane/api.h"
#include "pagepane/htmdraw.h"
#include "user/user.h"

class CHtmImageData;

// The messages the image posts to its windows; lParam names the image.
constexpr UINT kHtmImageStateMessage = WM_USER + 150;  // wParam 2 ready, 4 failed
constexpr UINT kHtmImageProgressMessage = WM_USER + 151;
constexpr UINT kHtmImageFrameMessage = WM_USER + 152;  // wParam: the new frame index

// One frame as composition sees it: packed DIBs (the mask 1-bit, 1 where the frame shows), the
// frame's place in the logical screen, its delay in milliseconds and disposal (2: restore to
// background).
struct HtmAnimFrame {
  HGLOBAL dib = nullptr;
  HGLOBAL mask = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  int delay = 0;
  int disposal = 0;
};

// The frames of a decoded image. gifkit hands each frame already composed on the logical
// screen, so every frame covers the screen and restores to background: frame n alone is drawn.
PAGEPANE_API std::vector<HtmAnimFrame> HtmFramesOfImage(CHtmImageData* image);

// Composes frame n into a bitmap of dest's size, blits it to dest within clip (null: none) and
// returns it (the caller keeps or deletes it); null when nothing could be drawn. `drawn`, when
// given, gets bit i set for every frame i that was drawn.
PAGEPANE_API HBITMAP HtmComposeFrame(HDC dc, const RECT& dest, const RECT* clip, const HtmAnimFrame* frames,
                                     int count, int n, int screenWidth, int screenHeight,
                                     const HtmBackground* background, uint32_t* drawn);

// Copies the part of bitmap inside dest ∩ clip, the source offset from dest's origin.
PAGEPANE_API BOOL HtmBlitBitmap(HDC dc, const RECT& dest, const RECT* clip, HBITMAP bitmap);
// An icon 2 pixels inside the rectangle's top-left corner when the rectangle is more than 4
// pixels wider and higher than it.
PAGEPANE_API bool HtmPlaceIcon(const RECT& rect, SIZE icon, RECT* out);

// Tiles the bitmap over rect, one blit per tile; the phase is rect's place from origin's
// top-left plus the offsets (the scroll position).
PAGEPANE_API BOOL HtmTileBitmap(HDC dc, const RECT& origin, int originX, int originY, const RECT& rect, HBITMAP bitmap);
// Tiles frame 0 of the image over rect: with `cached` that tile, else frame 0 converted. Returns
// the converted tile when it may be kept (the caller's then), else null (it was deleted).
PAGEPANE_API HBITMAP HtmDrawTiled(CHtmImageData* image, HDC dc, const RECT& origin, int originX, int originY,
                                  const RECT& rect, HBITMAP cached);

// The process-wide count of cached converted bitmaps and its limit (50 at start, 0..1000).
PAGEPANE_API void HtmSetBitmapLimit(int limit);
PAGEPANE_API int HtmBitmapLimit();
PAGEPANE_API int HtmCachedBitmaps();
// Whether a converted background tile is kept: for a ready image of at least 100 x 100.
PAGEPANE_API bool HtmKeepsTile(uint32_t imageFlags, int width, int height);

// One element's converted bitmaps: one for a still image, one per frame for an animated one,
// all dropped when the key (size, background, offsets) changes.
struct HtmBitmapKey {
  int width = 0, height = 0;
  COLORREF background = 0;
  const void* backgroundImage = nullptr;
  int offsetX = 0, offsetY = 0;
  bool operator==(const HtmBitmapKey&) const = default;
};

class PAGEPANE_API CHtmElementBitmapCache {
 public:
  CHtmElementBitmapCache() = default;
  ~CHtmElementBitmapCache() { Clear(); }
  CHtmElementBitmapCache(const CHtmElementBitmapCache&) = delete;
  CHtmElementBitmapCache& operator=(const CHtmElementBitmapCache&) = delete;

  // Drops everything when the key differs from the cached one.
  void UseKey(const HtmBitmapKey& key);
  HBITMAP Get(int frame) const;
  // Keeps the bitmap while the process limit allows; false when it was not kept (the caller
  // deletes it after drawing).
  bool Keep(int frame, HBITMAP bitmap);
  void Clear();
  int Size() const;

 private:
  HtmBitmapKey key_;
  std::vector<pel::gdi::UniqueBitmap> bitmaps_;
};

// Draws frame n of the frames through the element's cache: a cached bitmap is blitted, else the
// frame is composed and kept or deleted. Counts the element's loops. False when nothing was drawn.
struct PAGEPANE_API HtmAnimatedElement {
  CHtmElementBitmapCache cache;
  int loops = 0;
  bool Draw(HDC dc, const RECT& dest, const RECT* clip, const std::vector<HtmAnimFrame>& frames, int n,
            int screenWidth, int screenHeight, COLORREF background, const HtmBackground* paint);
  // Whether the animation still redraws it (loopCount 0: for ever).
  bool Animating(int loopCount) const { return loopCount == 0 || loops < loopCount; }
};

// The animation of one image: while users remain, a thread posts the frame message to every
// window, waits the frame's delay (at least 200 ms, in 200 ms steps of the tick count) and
// moves on; while a window has not drawn the last frame it waits 200 ms without advancing.
class PAGEPANE_API CHtmAnimator {
 public:
  explicit CHtmAnimator(std::vector<int> delaysMs);
  ~CHtmAnimator();
  CHtmAnimator(const CHtmAnimator&) = delete;
  CHtmAnimator& operator=(const CHtmAnimator&) = delete;

  void AddWindow(HWND window);
  // The windows that show the image now (one went away).
  void SetWindows(std::vector<HWND> windows);
  // An element started the animation: the first user starts the thread.
  void AddUser();
  // The last user leaving stops the thread (within about one step).
  void RemoveUser();
  // A window drew the frame it was sent: the next may come.
  void FrameDrawn();
  int CurrentFrame() const { return current_.load(); }
  uint32_t Flags() const { return flags_.load(); }
  LPARAM m_lParam = 0;  // what the posts carry (the image's handle)

 private:
  void Run();
  std::vector<int> delays_;
  std::mutex lock_;
  std::vector<HWND> windows_;
  std::atomic<int> users_{0};
  std::atomic<int> current_{0};
  std::atomic<uint32_t> flags_{0};  // bits 8 and 9: a frame message is outstanding
  pel::win32::UniqueHandle thread_;
  pel::win32::UniqueHandle ended_;
};

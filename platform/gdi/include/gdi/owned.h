// Owning types for GDI objects, icons and device contexts, with the rules of win32/owned.h:
// released once, at scope end, on reset or when another owner is moved onto them.
#pragma once

#include <utility>

#include "gdi/gdi.h"
#include "gdi/metafile.h"
#include "win32/owned.h"

namespace pel::gdi {

// Number of live GDI objects, DCs and icons of this process, stock ones included (for tests).
size_t ObjectCount();

// A pen, brush, font, bitmap, region or palette; deleting a stock object does nothing, so an
// owner may hold one. An object must be selected out of every DC before its owner goes.
template <class H>
struct ObjectTraits {
  using Value = H;
  static bool Valid(H h) noexcept { return h != nullptr; }
  static void Close(H h) noexcept { ::DeleteObject(h); }
};
template <class H>
using OwnedObject = pel::win32::Owned<ObjectTraits<H>>;
using UniqueBrush = OwnedObject<HBRUSH>;
using UniquePen = OwnedObject<HPEN>;
using UniqueFont = OwnedObject<HFONT>;
using UniqueBitmap = OwnedObject<HBITMAP>;
using UniqueRegion = OwnedObject<HRGN>;

struct IconTraits {
  using Value = HICON;
  static bool Valid(HICON h) noexcept { return h != nullptr; }
  static void Close(HICON h) noexcept { ::DestroyIcon(h); }
};
using UniqueIcon = pel::win32::Owned<IconTraits>;

// A Windows metafile (CloseMetaFile, SetMetaFileBitsEx) and an enhanced one. A metafile given
// to a METAFILEPICT that goes on to the clipboard or a data object passes on with it: release().
struct MetafileTraits {
  using Value = HMETAFILE;
  static bool Valid(HMETAFILE h) noexcept { return h != nullptr; }
  static void Close(HMETAFILE h) noexcept { ::DeleteMetaFile(h); }
};
using UniqueMetafile = pel::win32::Owned<MetafileTraits>;
struct EnhMetafileTraits {
  using Value = HENHMETAFILE;
  static bool Valid(HENHMETAFILE h) noexcept { return h != nullptr; }
  static void Close(HENHMETAFILE h) noexcept { ::DeleteEnhMetaFile(h); }
};
using UniqueEnhMetafile = pel::win32::Owned<EnhMetafileTraits>;

// A DC of CreateCompatibleDC, deleted with DeleteDC.
struct MemoryDCTraits {
  using Value = HDC;
  static bool Valid(HDC h) noexcept { return h != nullptr; }
  static void Close(HDC h) noexcept { ::DeleteDC(h); }
};
using MemoryDC = pel::win32::Owned<MemoryDCTraits>;

// A DC of GetDC or GetWindowDC, given back with ReleaseDC to the window it came from.
class WindowDC {
 public:
  WindowDC() noexcept = default;
  // GetDC(window); null window: the screen.
  explicit WindowDC(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
  // Takes a DC already got for the window.
  WindowDC(HWND window, HDC dc) noexcept : window_(window), dc_(dc) {}
  ~WindowDC() { reset(); }
  WindowDC(WindowDC&& other) noexcept : window_(other.window_), dc_(other.release()) {}
  WindowDC& operator=(WindowDC&& other) noexcept {
    if (this != &other) {
      HWND window = other.window_;
      reset(window, other.release());
    }
    return *this;
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;

  HDC get() const noexcept { return dc_; }
  HWND window() const noexcept { return window_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }

  // The DC, no longer owned (its window stays known through window() until the next reset).
  HDC release() noexcept { return std::exchange(dc_, nullptr); }
  void reset(HWND window = nullptr, HDC dc = nullptr) noexcept {
    HWND oldWindow = std::exchange(window_, window);
    HDC old = std::exchange(dc_, dc);
    if (old && old != dc) ::ReleaseDC(oldWindow, old);
  }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

}  // namespace pel::gdi

// framekit's picture holder: nothing, a bitmap or an icon, owned or borrowed, drawn into a
// rectangle.
#pragma once

#include "framekit/framekit.h"
#include "gdi/gdi.h"

namespace framekit {

class FRAMEKIT_API PictureHolder {
 public:
  enum Kind { kNone = 0, kBitmap = 1, kIcon = 3 };

  PictureHolder() = default;
  ~PictureHolder() { Empty(); }
  PictureHolder(const PictureHolder&) = delete;
  PictureHolder& operator=(const PictureHolder&) = delete;

  // Frees an owned picture; the holder then holds nothing.
  void Empty();
  // A null handle leaves the holder empty and answers false.
  bool SetBitmap(HBITMAP bitmap, bool own) { return Hold(kBitmap, bitmap, own); }
  bool SetIcon(HICON icon, bool own) { return Hold(kIcon, icon, own); }

  Kind kind() const { return kind_; }
  HBITMAP bitmap() const { return kind_ == kBitmap ? static_cast<HBITMAP>(handle_) : nullptr; }
  HICON icon() const { return kind_ == kIcon ? static_cast<HICON>(handle_) : nullptr; }
  // The picture's size in pixels ({0, 0} when empty).
  SIZE Size() const;
  // Draws the picture stretched to the rectangle; false when empty or the drawing fails.
  bool Render(HDC dc, const RECT& into) const;

 private:
  Kind kind_ = kNone;
  bool own_ = false;
  void* handle_ = nullptr;
  bool Hold(Kind kind, void* handle, bool own);
};

}  // namespace framekit

// The picture holder.
#include "framekit/picture.h"
#include "gdi/owned.h"

namespace framekit {

// Holds one picture handle with its kind and an ownership flag, and measures or draws it. Hold
// empties the holder before taking a different picture, so an owned one is freed exactly then or
// at destruction.
void PictureHolder::Empty() {
  if (own_) {
    if (kind_ == kBitmap) DeleteObject(bitmap());
    if (kind_ == kIcon) DestroyIcon(icon());
  }
  kind_ = kNone;
  own_ = false;
  handle_ = nullptr;
}

bool PictureHolder::Hold(Kind kind, void* handle, bool own) {
  // Without this case, Empty would free an owned handle that is about to be held again. Ownership
  // can be gained here but not given up.
  if (handle && kind_ == kind && handle == handle_) {
    // The same picture again: still held, owned if either says so.
    own_ = own_ || own;
    return true;
  }
  Empty();
  if (!handle) return false;
  kind_ = kind;
  handle_ = handle;
  own_ = own;
  return true;
}

SIZE PictureHolder::Size() const {
  if (kind_ == kBitmap) {
    BITMAP bm{};
    if (GetObjectA(bitmap(), sizeof bm, &bm)) return SIZE{bm.bmWidth, bm.bmHeight};
  }
  if (kind_ == kIcon) {
    ICONINFO info{};
    if (GetIconInfo(icon(), &info)) {
      pel::gdi::UniqueBitmap color(info.hbmColor), mask(info.hbmMask);  // the copies GetIconInfo made
      BITMAP bm{};
      HBITMAP shape = info.hbmColor ? info.hbmColor : info.hbmMask;
      SIZE s{0, 0};
      if (shape && GetObjectA(shape, sizeof bm, &bm))
        s = SIZE{bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
      return s;
    }
  }
  return SIZE{0, 0};
}

bool PictureHolder::Render(HDC dc, const RECT& into) const {
  int cx = into.right - into.left, cy = into.bottom - into.top;
  if (!dc || cx <= 0 || cy <= 0) return false;
  if (kind_ == kIcon) return DrawIconEx(dc, into.left, into.top, icon(), cx, cy, 0, nullptr, DI_NORMAL);
  if (kind_ != kBitmap) return false;
  SIZE s = Size();
  if (s.cx <= 0 || s.cy <= 0) return false;
  pel::gdi::MemoryDC source(CreateCompatibleDC(dc));
  if (!source) return false;
  HGDIOBJ old = SelectObject(source.get(), bitmap());
  BOOL ok = StretchBlt(dc, into.left, into.top, cx, cy, source.get(), 0, 0, s.cx, s.cy, SRCCOPY);
  // Takes the bitmap out of the memory DC before the DC goes, leaving it free to be selected or
  // deleted elsewhere.
  SelectObject(source.get(), old);
  return ok;
}

}  // namespace framekit

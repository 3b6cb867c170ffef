// framekit's GDI object wrappers: a wrapper owns the handle it made or was given and deletes it
// when it goes; a selection puts the DC's previous object back when it ends.
#pragma once

#include "gdi/gdi.h"
#include "gdi/owned.h"

namespace framekit {

template <typename Handle>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(Handle h) : owned_(h) {}

  Handle handle() const { return owned_.get(); }
  operator Handle() const { return owned_.get(); }
  // Takes a handle (deleting the one held); false for null.
  bool Attach(Handle h) {
    owned_.reset(h);
    return h != nullptr;
  }
  // Gives the handle up without deleting it.
  Handle Detach() { return owned_.release(); }
  // Deletes the handle now; false when none was held or the layer refused it.
  bool DeleteObject() { return owned_ && ::DeleteObject(owned_.release()); }

 protected:
  pel::gdi::OwnedObject<Handle> owned_;
};

class Pen : public GdiObject<HPEN> {
 public:
  Pen() = default;
  Pen(int style, int width, COLORREF colour) { Create(style, width, colour); }
  bool Create(int style, int width, COLORREF colour) { return Attach(::CreatePen(style, width, colour)); }
};

class Brush : public GdiObject<HBRUSH> {
 public:
  Brush() = default;
  explicit Brush(COLORREF colour) { Create(colour); }
  bool Create(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
};

class Font : public GdiObject<HFONT> {
 public:
  bool Create(const LOGFONTA& lf) { return Attach(::CreateFontIndirectA(&lf)); }
};

class Bitmap : public GdiObject<HBITMAP> {
 public:
  bool CreateCompatible(HDC dc, int cx, int cy) { return Attach(::CreateCompatibleBitmap(dc, cx, cy)); }
};

// Selects an object into a DC for the selection's life.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? ::SelectObject(dc, object) : nullptr) {}
  ~Selection() {
    if (old_) ::SelectObject(dc_, old_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  explicit operator bool() const { return old_ != nullptr; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace framekit

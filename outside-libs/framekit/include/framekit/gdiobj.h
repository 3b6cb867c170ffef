// framekit's GDI object wrappers: a wrapper owns the handle it made or was given and deletes it
// when it goes; a selection puts the DC's previous object back when it ends.
#pragma once

#include "gdi/gdi.h"

namespace framekit {

template <typename Handle>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(Handle h) : handle_(h) {}
  ~GdiObject() { DeleteObject(); }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  Handle handle() const { return handle_; }
  operator Handle() const { return handle_; }
  // Takes a handle (deleting the one held); false for null.
  bool Attach(Handle h) {
    DeleteObject();
    handle_ = h;
    return h != nullptr;
  }
  // Gives the handle up without deleting it.
  Handle Detach() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }
  bool DeleteObject() {
    if (!handle_) return false;
    BOOL ok = ::DeleteObject(handle_);
    handle_ = nullptr;
    return ok;
  }

 protected:
  Handle handle_ = nullptr;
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

// The font holder of a kit control: keeps the stock Font's description and realises a GDI font
// for a drawing height on demand.
#pragma once

#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "qvkit/qvpersist.h"

class CQvFontHolder {
 public:
  // The default description: the system's proportional Gothic face, 9 points.
  CQvFontHolder();

  void SetDescription(const QvFontStream& desc);
  const QvFontStream& Description() const { return desc_; }
  // The LOGFONT for a control `clientHeight` pixels high whose extent is `extentHimetric`
  // (the font scales with the control; either 0: unscaled, at 96 pixels an inch).
  LOGFONTA LogFont(long clientHeight, long extentHimetric) const;
  // The realised font for that height; the holder keeps it until ReleaseFont or a new height.
  HFONT GetFontHandle(long clientHeight, long extentHimetric);
  bool HasRealizedFont() const { return bool(font_); }
  HFONT RealizedFont() const { return font_.get(); }
  // Forgets the realised font; owned: deletes it as well.
  void ReleaseFont(bool owned = true);

 private:
  QvFontStream desc_;
  pel::gdi::UniqueFont font_;
};

// Realising the stock Font for a control's height.
#include "qvkit/qvfont.h"

#include <cstring>

CQvFontHolder::CQvFontHolder() {
  desc_.version = 1;
  desc_.charset = 128;
  desc_.weight = 400;
  desc_.size = 90000;
  desc_.name = "ＭＳ Ｐゴシック";
}

void CQvFontHolder::SetDescription(const QvFontStream& desc) {
  ReleaseFont();
  desc_ = desc;
}

LOGFONTA CQvFontHolder::LogFont(long clientHeight, long extentHimetric) const {
  LOGFONTA lf{};
  // Points to pixels at 96 per inch, scaled by the control's drawn height over its extent.
  double px = double(desc_.size) / 10000.0 * 96.0 / 72.0;
  if (clientHeight > 0 && extentHimetric > 0) {
    double extentPx = double(extentHimetric) * 96.0 / 2540.0;
    px = px * double(clientHeight) / extentPx;
  }
  lf.lfHeight = -LONG(px + 0.5);
  if (lf.lfHeight == 0) lf.lfHeight = -1;
  lf.lfWeight = desc_.weight;
  lf.lfItalic = (desc_.style & 0x02) ? 1 : 0;
  lf.lfUnderline = (desc_.style & 0x04) ? 1 : 0;
  lf.lfStrikeOut = (desc_.style & 0x08) ? 1 : 0;
  lf.lfCharSet = BYTE(desc_.charset);
  size_t n = desc_.name.size() < LF_FACESIZE - 1 ? desc_.name.size() : LF_FACESIZE - 1;
  std::memcpy(lf.lfFaceName, desc_.name.data(), n);
  lf.lfFaceName[n] = 0;
  return lf;
}

HFONT CQvFontHolder::GetFontHandle(long clientHeight, long extentHimetric) {
  LOGFONTA lf = LogFont(clientHeight, extentHimetric);
  if (font_) {
    LOGFONTA have{};
    if (GetObjectA(font_.get(), sizeof have, &have) && have.lfHeight == lf.lfHeight) return font_.get();
    ReleaseFont();
  }
  font_.reset(CreateFontIndirectA(&lf));
  return font_.get();
}

void CQvFontHolder::ReleaseFont(bool owned) {
  if (owned) font_.reset();
  else font_.release();
}

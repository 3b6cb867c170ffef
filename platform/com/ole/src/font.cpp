// The font and picture objects.
#include "com/font.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "com/com.h"
#include "win32/codepage.h"

namespace pel::com {

namespace {

DEFINE_GUID(kIidFontObject, 0x3A8E56C1, 0x0F2B, 0x4D77, 0xA1, 0x5C, 0x2B, 0x90, 0x6E, 0x13, 0xD8, 0x44);
DEFINE_GUID(kIidPictureObject, 0x3A8E56C2, 0x0F2B, 0x4D77, 0xA1, 0x5C, 0x2B, 0x90, 0x6E, 0x13, 0xD8, 0x44);

class FontObject final : public DispatchObject<FontObject> {
 public:
  explicit FontObject(const FONTDESC& d) : DispatchObject(ProcessModule()) {
    if (d.lpstrName) name_ = reinterpret_cast<const char16_t*>(d.lpstrName);
    points_ = double(d.cySize.int64) / 10000;
    weight_ = d.sWeight ? d.sWeight : FW_NORMAL;
    charset_ = d.sCharset;
    italic_ = d.fItalic;
    underline_ = d.fUnderline;
    strike_ = d.fStrikethrough;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == kIidFontObject) {
      *ppv = this;  // an identity check, no reference
      return S_OK;
    }
    return DispatchObject::QueryInterface(riid, ppv);
  }
  std::u16string Name() { return name_; }
  void SetName(std::u16string v) { name_ = std::move(v); }
  double Size() { return points_; }
  void SetSize(double v) {
    if (v > 0 && v < 2000) points_ = v;
  }
  bool Bold() { return weight_ >= FW_BOLD; }
  void SetBold(bool v) { weight_ = v ? FW_BOLD : FW_NORMAL; }
  bool Italic() { return italic_; }
  void SetItalic(bool v) { italic_ = v; }
  bool Underline() { return underline_; }
  void SetUnderline(bool v) { underline_ = v; }
  bool Strike() { return strike_; }
  void SetStrike(bool v) { strike_ = v; }
  int16_t Weight() { return weight_; }
  void SetWeight(int16_t v) {
    if (v >= 0 && v <= 1000) weight_ = v;
  }
  int16_t Charset() { return charset_; }
  void SetCharset(int16_t v) { charset_ = v; }

  static std::span<const DispatchEntry> DispatchEntries() {
    static const DispatchEntry table[] = {
        DispProperty<&FontObject::Name, &FontObject::SetName>(u"Name", DISPID_FONT_NAME),
        DispProperty<&FontObject::Size, &FontObject::SetSize>(u"Size", DISPID_FONT_SIZE),
        DispProperty<&FontObject::Bold, &FontObject::SetBold>(u"Bold", DISPID_FONT_BOLD),
        DispProperty<&FontObject::Italic, &FontObject::SetItalic>(u"Italic", DISPID_FONT_ITALIC),
        DispProperty<&FontObject::Underline, &FontObject::SetUnderline>(u"Underline", DISPID_FONT_UNDER),
        DispProperty<&FontObject::Strike, &FontObject::SetStrike>(u"Strikethrough", DISPID_FONT_STRIKE),
        DispProperty<&FontObject::Weight, &FontObject::SetWeight>(u"Weight", DISPID_FONT_WEIGHT),
        DispProperty<&FontObject::Charset, &FontObject::SetCharset>(u"Charset", DISPID_FONT_CHARSET),
    };
    return table;
  }

 protected:
  bool AnswersIid(REFIID riid) override { return riid == IID_IFontDisp; }

 private:
  std::u16string name_;
  double points_ = 9;
  int16_t weight_ = FW_NORMAL;
  int16_t charset_ = 0;
  bool italic_ = false, underline_ = false, strike_ = false;
};

class PictureObject final : public DispatchObject<PictureObject> {
 public:
  PictureObject(HBITMAP bitmap, bool own) : DispatchObject(ProcessModule()), bitmap_(bitmap), own_(own) {
    BITMAP bm{};
    if (bitmap_ && GetObjectA(bitmap_, sizeof bm, &bm)) size_ = SIZE{bm.bmWidth, bm.bmHeight};
  }
  ~PictureObject() {
    if (own_ && bitmap_) DeleteObject(bitmap_);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == kIidPictureObject) {
      *ppv = this;
      return S_OK;
    }
    return DispatchObject::QueryInterface(riid, ppv);
  }
  int16_t Type() { return bitmap_ ? PICTYPE_BITMAP : PICTYPE_NONE; }
  // Sizes in HIMETRIC at 96 pixels an inch, as the standard object reports them.
  int32_t Width() { return int32_t(std::lround(size_.cx * 2540.0 / 96)); }
  int32_t Height() { return int32_t(std::lround(size_.cy * 2540.0 / 96)); }
  static std::span<const DispatchEntry> DispatchEntries() {
    static const DispatchEntry table[] = {
        DispProperty<&PictureObject::Type>(u"Type", DISPID_PICT_TYPE),
        DispProperty<&PictureObject::Width>(u"Width", DISPID_PICT_WIDTH),
        DispProperty<&PictureObject::Height>(u"Height", DISPID_PICT_HEIGHT),
    };
    return table;
  }
  HBITMAP bitmap() const { return bitmap_; }
  SIZE size() const { return size_; }

 protected:
  bool AnswersIid(REFIID riid) override { return riid == IID_IPictureDisp; }

 private:
  HBITMAP bitmap_;
  bool own_;
  SIZE size_{0, 0};
};

template <class T>
T* Identify(IDispatch* d, REFIID iid) {
  void* p = nullptr;
  if (!d || FAILED(d->QueryInterface(iid, &p))) return nullptr;
  return static_cast<T*>(p);
}

}  // namespace

bool FontLogFont(IDispatch* font, LOGFONTA* out) {
  auto* f = Identify<FontObject>(font, kIidFontObject);
  if (!f || !out) return false;
  *out = LOGFONTA{};
  out->lfHeight = -LONG(std::lround(f->Size() * GetDeviceCaps(nullptr, LOGPIXELSY) / 72));
  out->lfWeight = f->Weight();
  out->lfItalic = f->Italic();
  out->lfUnderline = f->Underline();
  out->lfStrikeOut = f->Strike();
  out->lfCharSet = BYTE(f->Charset());
  std::string face = pel::cp932::FromUtf16(f->Name()).value_or(std::string());
  std::snprintf(out->lfFaceName, sizeof out->lfFaceName, "%s", face.c_str());
  return true;
}

HBITMAP PictureBitmap(IDispatch* picture) {
  auto* p = Identify<PictureObject>(picture, kIidPictureObject);
  return p ? p->bitmap() : nullptr;
}

bool RenderPicture(IDispatch* picture, HDC dc, const RECT& into) {
  auto* p = Identify<PictureObject>(picture, kIidPictureObject);
  if (!p || !p->bitmap() || !dc) return false;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, p->bitmap());
  BOOL ok = StretchBlt(dc, into.left, into.top, into.right - into.left, into.bottom - into.top, mem, 0, 0,
                       p->size().cx, p->size().cy, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  return ok != 0;
}

IDispatch* PictureFromDrawing(int cx, int cy, void (*draw)(HDC dc, const RECT& bounds)) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096 || !draw) return nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, cx, cy);
  HDC mem = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (!bm || !mem) {
    if (bm) DeleteObject(bm);
    if (mem) DeleteDC(mem);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(mem, bm);
  draw(mem, RECT{0, 0, cx, cy});
  SelectObject(mem, old);
  DeleteDC(mem);
  return new (std::nothrow) PictureObject(bm, true);
}

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
uint32_t Get32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

constexpr size_t kFileHeader = 14, kInfoHeader = 40;

// A 32-bit top-down section of the size, its pixels in *bits.
HBITMAP Section(int cx, int cy, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = cx;
  info.bmiHeader.biHeight = -cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

std::vector<uint8_t> SavePicture(IDispatch* picture) {
  std::vector<uint8_t> out;
  auto* p = Identify<PictureObject>(picture, kIidPictureObject);
  if (!p || !p->bitmap()) return out;
  const int cx = p->size().cx, cy = p->size().cy;
  if (cx <= 0 || cy <= 0 || cx > kMaxPersistedPicture || cy > kMaxPersistedPicture) return out;
  void* bits = nullptr;
  HBITMAP copy = Section(cx, cy, &bits);
  if (!copy || !bits) {
    if (copy) DeleteObject(copy);
    return out;
  }
  HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFrom = SelectObject(from, p->bitmap()), oldTo = SelectObject(to, copy);
  BitBlt(to, 0, 0, cx, cy, from, 0, 0, SRCCOPY);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  const uint32_t row = uint32_t(cx) * 4, pixels = row * uint32_t(cy);
  out.reserve(kFileHeader + kInfoHeader + pixels);
  out.push_back('B');
  out.push_back('M');
  Put32(out, uint32_t(kFileHeader + kInfoHeader) + pixels);
  Put32(out, 0);
  Put32(out, uint32_t(kFileHeader + kInfoHeader));
  Put32(out, kInfoHeader);
  Put32(out, uint32_t(cx));
  Put32(out, uint32_t(cy));  // bottom-up
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, BI_RGB);
  Put32(out, pixels);
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  const auto* top = static_cast<const uint8_t*>(bits);
  for (int y = cy - 1; y >= 0; --y) {
    const uint8_t* r = top + size_t(y) * row;
    for (uint32_t x = 0; x < row; x += 4) {
      out.insert(out.end(), r + x, r + x + 3);
      out.push_back(0);
    }
  }
  DeleteObject(copy);
  return out;
}

IDispatch* LoadPicture(std::span<const uint8_t> b) {
  if (b.size() < kFileHeader + kInfoHeader || b[0] != 'B' || b[1] != 'M') return nullptr;
  const uint32_t offset = Get32(b, 10), header = Get32(b, 14);
  const int32_t cx = int32_t(Get32(b, 18)), cy = int32_t(Get32(b, 22));
  const uint32_t planes = uint32_t(b[26]) | uint32_t(b[27]) << 8, depth = uint32_t(b[28]) | uint32_t(b[29]) << 8;
  if (header != kInfoHeader || planes != 1 || depth != 32 || Get32(b, 30) != BI_RGB) return nullptr;
  if (cx <= 0 || cy <= 0 || cx > kMaxPersistedPicture || cy > kMaxPersistedPicture) return nullptr;
  const size_t row = size_t(cx) * 4, pixels = row * size_t(cy);
  if (offset < kFileHeader + kInfoHeader || offset > b.size() || b.size() - offset < pixels) return nullptr;
  void* bits = nullptr;
  HBITMAP bm = Section(cx, cy, &bits);
  if (!bm || !bits) {
    if (bm) DeleteObject(bm);
    return nullptr;
  }
  auto* top = static_cast<uint8_t*>(bits);
  for (int32_t y = 0; y < cy; ++y) {
    const uint8_t* from = b.data() + offset + size_t(cy - 1 - y) * row;
    uint8_t* to = top + size_t(y) * row;
    for (size_t x = 0; x < row; x += 4) {
      to[x] = from[x], to[x + 1] = from[x + 1], to[x + 2] = from[x + 2], to[x + 3] = 0;
    }
  }
  IDispatch* picture = new (std::nothrow) PictureObject(bm, true);
  if (!picture) DeleteObject(bm);
  return picture;
}

}  // namespace pel::com

STDAPI OleCreateFontIndirect(LPFONTDESC desc, REFIID riid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!desc || desc->cbSizeofstruct != sizeof(FONTDESC)) return E_INVALIDARG;
  return pel::com::QueryNewObject(static_cast<IDispatch*>(new (std::nothrow) pel::com::FontObject(*desc)), riid, out);
}

STDAPI OleCreatePictureIndirect(LPPICTDESC desc, REFIID riid, BOOL own, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  HBITMAP bm = nullptr;
  if (desc) {
    if (desc->cbSizeofstruct != sizeof(PICTDESC)) return E_INVALIDARG;
    if (desc->picType == PICTYPE_BITMAP) bm = desc->bmp.hbitmap;
    else if (desc->picType != PICTYPE_NONE) return E_INVALIDARG;
  }
  return pel::com::QueryNewObject(static_cast<IDispatch*>(new (std::nothrow) pel::com::PictureObject(bm, own != 0)),
                                  riid, out);
}

// Reading persisted stock properties, bounded by the record.
#include "qvkit/qvpersist.h"

#include <cstring>

#include "com/control.h"

namespace {

// {0BE35203-8F91-11CE-9DE3-00AA004BB851} as stored (GUID layout, little-endian fields).
const uint8_t kStdFontClsid[16] = {0x03, 0x52, 0xE3, 0x0B, 0x91, 0x8F, 0xCE, 0x11,
                                   0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51};

// One length byte, then that many characters, so at most 255. out is set only on success.
bool ReadString(CQvPropReader& in, std::string* out) {
  uint8_t n = 0;
  if (!in.U8(&n)) return false;
  std::string s(n, '\0');
  if (!in.Bytes(s.data(), n)) return false;
  *out = std::move(s);
  return true;
}

// Turns a system colour into the RGB value it has at the time of reading. A value that cannot be
// translated is kept as it is.
uint32_t Translate(uint32_t color) {
  COLORREF rgb = color;
  if (FAILED(OleTranslateColor(OLE_COLOR(color), nullptr, &rgb))) return color;
  return rgb;
}

}  // namespace

// Reads all n bytes or none: on failure the position does not move. The other reads are built on
// this check.
bool CQvPropReader::Bytes(void* out, size_t n) {
  if (n > left()) return false;
  if (n) std::memcpy(out, data_.data() + pos_, n);
  pos_ += n;
  return true;
}

bool CQvPropReader::Skip(size_t n) {
  if (n > left()) return false;
  pos_ += n;
  return true;
}

bool CQvPropReader::U8(uint8_t* out) { return Bytes(out, 1); }

// Put together byte by byte, low byte first, so the host's byte order does not matter: 0x90 0x01
// gives 400.
bool CQvPropReader::U16(uint16_t* out) {
  uint8_t b[2];
  if (!Bytes(b, 2)) return false;
  *out = uint16_t(b[0] | b[1] << 8);
  return true;
}

bool CQvPropReader::U32(uint32_t* out) {
  uint8_t b[4];
  if (!Bytes(b, 4)) return false;
  *out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

// Accepts only a standard font of version 1, at least 28 bytes with an empty name. out changes
// only on success, though the reader may already have moved on.
bool QvReadFontProperty(CQvPropReader& in, QvFontStream* out) {
  uint8_t flag = 0, clsid[16];
  if (!in.U8(&flag) || flag != 0 || !in.Bytes(clsid, 16) ||
      std::memcmp(clsid, kStdFontClsid, 16) != 0)
    return false;
  QvFontStream f;
  if (!in.U8(&f.version) || f.version != 1 || !in.U16(&f.charset) || !in.U8(&f.style) ||
      !in.U16(&f.weight) || !in.U32(&f.size) || !ReadString(in, &f.name))
    return false;
  *out = std::move(f);
  return true;
}

HRESULT QvReadStockProps(CQvPropReader& in, bool withVersion, QvStockProps* out) {
  if (!out) return E_POINTER;
  // Filled in locally and handed over at the end, so a record that breaks off leaves the caller's
  // structure unchanged.
  QvStockProps p;
  uint32_t x = 0, y = 0;
  if ((withVersion && !in.U32(&p.version)) || !in.U32(&x) || !in.U32(&y) || !in.U32(&p.mask))
    return E_INVALIDARG;
  p.extentX = int32_t(x);
  p.extentY = int32_t(y);
  // The fields follow in this fixed order, each present only if its mask bit is set, so the tests
  // must not be rearranged. Caption and text share one member; with both bits set, the later text
  // wins.
  if ((p.mask & QV_STOCK_CAPTION) && !ReadString(in, &p.text)) return E_INVALIDARG;
  if ((p.mask & QV_STOCK_TEXT) && !ReadString(in, &p.text)) return E_INVALIDARG;
  if (p.mask & QV_STOCK_FORECOLOR) {
    if (!in.U32(&p.foreColor)) return E_INVALIDARG;
    p.foreColor = Translate(p.foreColor);
  }
  if (p.mask & QV_STOCK_BACKCOLOR) {
    if (!in.U32(&p.backColor)) return E_INVALIDARG;
    p.backColor = Translate(p.backColor);
  }
  if ((p.mask & QV_STOCK_FONT) && !QvReadFontProperty(in, &p.font)) return E_INVALIDARG;
  if ((p.mask & QV_STOCK_BORDERSTYLE) && !in.U16(&p.borderStyle)) return E_INVALIDARG;
  if ((p.mask & QV_STOCK_ENABLED) && !in.U8(&p.enabled)) return E_INVALIDARG;
  if ((p.mask & QV_STOCK_APPEARANCE) && !in.U16(&p.appearance)) return E_INVALIDARG;
  *out = std::move(p);
  return S_OK;
}

bool QvSkipLicence(CQvPropReader& in) {
  uint32_t licence = 0;
  // licence counts two-byte units. Comparing it with half of what is left keeps the product within
  // the data: with 10 bytes left, 5 passes and 6 fails.
  return in.U32(&licence) && licence <= in.left() / 2 && in.Skip(size_t(licence) * 2);
}

// Reads a record that begins with the licence block. Bytes after the stock properties are ignored.
HRESULT QvReadCtrlRecord(std::span<const uint8_t> data, bool withVersion, QvStockProps* out) {
  CQvPropReader in(data);
  if (!QvSkipLicence(in)) return E_INVALIDARG;
  return QvReadStockProps(in, withVersion, out);
}

// ---- writing

void CQvPropWriter::U16(uint16_t v) {
  // Low byte first, as the reader expects.
  U8(uint8_t(v));
  U8(uint8_t(v >> 8));
}

void CQvPropWriter::U32(uint32_t v) {
  U16(uint16_t(v));
  U16(uint16_t(v >> 16));
}

void CQvPropWriter::Bytes(const void* p, size_t n) {
  auto* b = static_cast<const uint8_t*>(p);
  data_.insert(data_.end(), b, b + n);
}

namespace {
bool WriteString(CQvPropWriter& out, const std::string& s) {
  // The length must fit in one byte. A longer string writes nothing.
  if (s.size() > 255) return false;
  out.U8(uint8_t(s.size()));
  out.Bytes(s.data(), s.size());
  return true;
}
}  // namespace

HRESULT QvWriteFontProperty(CQvPropWriter& out, const QvFontStream& f) {
  // Tested before the first byte goes out, so a refused font leaves no partial record and
  // WriteString below cannot fail.
  if (f.name.size() > 255) return E_INVALIDARG;
  out.U8(0);
  out.Bytes(kStdFontClsid, 16);
  out.U8(1);
  out.U16(f.charset);
  out.U8(f.style);
  out.U16(f.weight);
  out.U32(f.size);
  WriteString(out, f.name);
  return S_OK;
}

// The counterpart of QvReadStockProps, with the same order and the same withVersion on both sides.
// It writes no licence block, which QvReadCtrlRecord expects in front.
HRESULT QvWriteStockProps(CQvPropWriter& out, bool withVersion, const QvStockProps& p) {
  // Both lengths are checked first, so that an error leaves the output unchanged.
  if ((p.mask & (QV_STOCK_CAPTION | QV_STOCK_TEXT)) && p.text.size() > 255) return E_INVALIDARG;
  if ((p.mask & QV_STOCK_FONT) && p.font.name.size() > 255) return E_INVALIDARG;
  if (withVersion) out.U32(p.version);
  out.U32(uint32_t(p.extentX));
  out.U32(uint32_t(p.extentY));
  out.U32(p.mask);
  if (p.mask & QV_STOCK_CAPTION) WriteString(out, p.text);
  if (p.mask & QV_STOCK_TEXT) WriteString(out, p.text);
  // Colours are written as held. One that was read as a system colour goes out as its RGB value.
  if (p.mask & QV_STOCK_FORECOLOR) out.U32(p.foreColor);
  if (p.mask & QV_STOCK_BACKCOLOR) out.U32(p.backColor);
  if (p.mask & QV_STOCK_FONT) QvWriteFontProperty(out, p.font);
  if (p.mask & QV_STOCK_BORDERSTYLE) out.U16(p.borderStyle);
  if (p.mask & QV_STOCK_ENABLED) out.U8(p.enabled);
  if (p.mask & QV_STOCK_APPEARANCE) out.U16(p.appearance);
  return S_OK;
}

// The persisted stock properties of a kit control as a dialog's initialisation data carries
// them: extent, stock-property mask and the selected stock properties, with the standard font
// object's stream. Every read is checked against the record's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "win32/types.h"

// Stock property bits of the mask.
#define QV_STOCK_BACKCOLOR 0x01
#define QV_STOCK_CAPTION 0x02
#define QV_STOCK_FONT 0x04
#define QV_STOCK_FORECOLOR 0x08
#define QV_STOCK_TEXT 0x10
#define QV_STOCK_BORDERSTYLE 0x20
#define QV_STOCK_ENABLED 0x40
#define QV_STOCK_APPEARANCE 0x80

// A bounded little-endian reader; a read past the end fails and leaves the position.
class CQvPropReader {
 public:
  explicit CQvPropReader(std::span<const uint8_t> data) : data_(data) {}
  bool U8(uint8_t* out);
  bool U16(uint16_t* out);
  bool U32(uint32_t* out);
  bool Bytes(void* out, size_t n);
  bool Skip(size_t n);
  size_t offset() const { return pos_; }
  size_t left() const { return data_.size() - pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// The standard font object's stream (version 1).
struct QvFontStream {
  uint8_t version = 0;
  uint16_t charset = 0;
  uint8_t style = 0;  // 0x02 italic, 0x04 underline, 0x08 strikeout
  uint16_t weight = 0;
  uint32_t size = 0;  // ten-thousandths of a point
  std::string name;   // system code page
};

// The font property: flag byte 0, the standard font object's class id, its stream. false for
// another flag, class or version, or a stream cut short.
bool QvReadFontProperty(CQvPropReader& in, QvFontStream* out);

struct QvStockProps {
  uint32_t version = 0;
  int32_t extentX = 0, extentY = 0;
  uint32_t mask = 0;
  std::string text;  // Caption or Text (one member; Text wins when both come)
  uint32_t foreColor = 0, backColor = 0;  // translated to RGB
  QvFontStream font;
  uint16_t borderStyle = 0;
  uint8_t enabled = 0;
  uint16_t appearance = 0;
};

// Reads the stock exchange of a control (its version first when it exchanges one).
// E_INVALIDARG when the stream is cut short or malformed; nothing past the span is read.
HRESULT QvReadStockProps(CQvPropReader& in, bool withVersion, QvStockProps* out);

// Reads past a record's licence count and its 16-bit characters; false when they do not fit.
bool QvSkipLicence(CQvPropReader& in);

// A DLGINIT record's data for a kit control: the licence count and that many 16-bit
// characters, then the stock exchange.
HRESULT QvReadCtrlRecord(std::span<const uint8_t> data, bool withVersion, QvStockProps* out);

// The writing half: the stock exchange as a control stores it, the inverse of the readers
// above (colours are written as held). A text or font name past the 255 bytes its length byte
// can count is refused with E_INVALIDARG, never cut.
class CQvPropWriter {
 public:
  void U8(uint8_t v) { data_.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void Bytes(const void* p, size_t n);
  const std::vector<uint8_t>& data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

HRESULT QvWriteFontProperty(CQvPropWriter& out, const QvFontStream& font);
HRESULT QvWriteStockProps(CQvPropWriter& out, bool withVersion, const QvStockProps& props);


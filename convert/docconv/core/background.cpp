// The page background: its gradient record with the preset colour stops, the background
// stream, and the set-up step that turns the document's background into it.
#include "background.h"

#include <cstring>
#include <iterator>
#include <memory>

#include "drawing.h"
#include "frames.h"
#include "pictures.h"
#include "values.h"
#include "wordconverter.h"

namespace docconv {

namespace {

// Big-endian whatever the host's byte order: PutBe16 writes 23 as 00 17, and PutBe32 is two such
// halves, high half first.
void PutBe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }
void PutBe32(uint8_t* p, uint32_t v) { PutBe16(p, uint16_t(v >> 16)), PutBe16(p + 2, uint16_t(v)); }

// Stops as "position:colour" items; a colour is six hex digits (0x00BBGGRR), F the fill colour
// or K the back colour. Columns: focus 0, 100, 50, any other.
struct Preset {
  // Matched against the reader's presetGradient_. The numbers 2, 3 and 7 have no row, so they are
  // handled like a gradient without a preset.
  int32_t number;
  const char* stops[4];
};
// Stops go out in the order written here, since ParseStops does not sort. The columns for focus
// 100 therefore may run downwards, as in row 12 from 90 to 15.
constexpr Preset kPresets[] = {
    {0, {"95:0000FF", "5:0000FF", "5:0000FF 50:F 95:0000FF", "45:0000FF 50:K 55:0000FF"}},
    {1, {"80:500AAA", "20:500AAA", "20:500AAA 50:F 80:500AAA", "30:500AAA 50:K 70:500AAA"}},
    {4, {"70:CDEBF5", "30:CDEBF5", "30:CDEBF5 50:F 70:CDEBF5", "20:CDEBF5 50:K 80:CDEBF5"}},
    {5, {"70:144696", "30:144696", "10:144696 50:F 90:144696", "40:144696 50:K 60:144696"}},
    {6, {"70:E6C6C6", "30:E6C6C6", "15:E6C6C6 50:F 85:E6C6C6", "35:E6C6C6 50:K 65:E6C6C6"}},
    {8, {"20:C8C80A", "80:C8C80A", "40:C8C80A 50:F 60:C8C80A", "10:C8C80A 50:K 90:C8C80A"}},
    {9, {"70:0000FF", "30:0000FF", "15:0000FF 50:F 85:0000FF", "35:0000FF 50:K 65:0000FF"}},
    {10, {"20:B49628 55:2DE6DC 80:2364C8", "80:B49628 45:2DE6DC 20:2364C8",
          "15:2364C8 25:2DE6DC 35:B49628 50:F 65:B49628 75:2DE6DC 85:2364C8",
          "15:B49628 25:2DE6DC 35:2364C8 50:K 65:2364C8 75:2DE6DC 85:B49628"}},
    {11, {"30:50A0BE 50:8CD2D2 70:50A0BE", "20:50A0BE 50:8CD2D2 80:50A0BE",
          "15:50A0BE 20:8CD2D2 35:50A0BE 50:F 65:50A0BE 80:8CD2D2 85:50A0BE",
          "15:50A0BE 25:8CD2D2 35:50A0BE 50:K 65:50A0BE 75:8CD2D2 85:50A0BE"}},
    {12, {"15:28AAE6 30:14508C 45:28AAE6 60:14508C 75:28AAE6 90:14508C",
          "90:28AAE6 75:14508C 60:28AAE6 45:14508C 30:28AAE6 15:14508C",
          "7:F 14:00A8FF 21:F 28:00A8FF 35:F 42:00A8FF 49:F 56:00A8FF 63:F 70:00A8FF 78:F 85:00A8FF 92:F 99:00A8FF",
          "7:K 14:14508C 21:K 28:14508C 35:K 42:14508C 49:K 56:14508C 63:K 70:14508C 78:K 85:14508C 92:K 99:14508C"}},
    {13, {"20:323232 25:F0F0F0 45:828282 52:C8C8C8 65:C8C8C8 75:323232 80:F0F0F0",
          "80:323232 75:F0F0F0 65:828282 52:C8C8C8 45:C8C8C8 25:323232 20:F0F0F0",
          "10:F0F0F0 12:323232 22:C8C8C8 26:C8C8C8 32:828282 37:F0F0F0 45:323232 50:F 55:323232 65:F0F0F0 "
          "72:828282 76:C8C8C8 82:C8C8C8 87:323232 90:F0F0F0",
          "10:323232 12:F0F0F0 22:828282 26:C8C8C8 32:C8C8C8 37:323232 40:F0F0F0 50:K 60:F0F0F0 65:323232 "
          "72:C8C8C8 76:C8C8C8 82:828282 87:F0F0F0 90:323232"}},
    {14, {"30:968989 45:E0DCDC 80:968989", "80:968989 45:E0DCDC 30:968989",
          "15:968989 22:E0DCDC 40:968989 50:F 60:968989 72:E0DCDC 85:968989",
          "15:968989 22:E0DCDC 40:968989 50:F 60:968989 72:E0DCDC 85:968989"}},
    {15, {"15:FF2B2B 30:8C0000 45:FF2B2B 60:8C0000 75:FF2B2B 90:8C0000",
          "90:FF2B2B 75:8C0000 60:FF2B2B 45:8C0000 30:FF2B2B 15:8C0000",
          "7:8C0000 14:FF2B2B 21:8C0000 28:FF2B2B 35:8C0000 42:FF2B2B 49:F 56:FF2B2B 63:8C0000 70:FF2B2B "
          "77:8C0000 84:FF2B2B 91:8C0000",
          "7:FF2B2B 14:8C0000 21:FF2B2B 28:8C0000 35:FF2B2B 42:8C0000 49:K 56:8C0000 63:FF2B2B 70:8C0000 "
          "77:FF2B2B 84:8C0000 91:FF2B2B"}},
    {16, {"70:FF0000", "30:FF0000", "35:FF0000 50:F 65:FF0000", "15:FF0000 50:K 85:FF0000"}},
    {17, {"10:B98F76 52:FEFEFE 58:283180 70:4F53C0 95:D3D9EA 98:212B59",
          "90:B98F76 48:FEFEFE 42:283180 30:4F53C0 5:D3D9EA 2:212B59",
          "1:212B59 3:D3D9EA 15:4F53C0 21:283180 24:FEFEFE 45:B98F76 50:F 55:B98F76 76:FEFEFE 79:283180 "
          "85:4F53C0 97:D3D9EA 99:212B59",
          "5:B98F76 26:FEFEFE 29:283180 35:4F53C0 47:D3D9EA 49:212B59 50:K 51:212B59 53:D3D9EA 65:4F53C0 "
          "71:283180 74:FEFEFE 95:B98F76"}},
    {18, {"20:4AAFF8 63:F0E6FD 70:4A09C4 82:843DB4", "80:4AAFF8 37:F0E6FD 30:4A09C4 18:843DB4",
          "9:843DB4 15:4A09C4 19:F0E6FD 40:4AAFF8 50:F 60:F0E6FD 81:4AAFF8 85:4A09C4 91:843DB4",
          "10:4AAFF8 31:F0E6FD 35:4A09C4 41:843DB4 50:K 59:843DB4 65:4A09C4 69:F0E6FD 90:4AAFF8"}},
    {19, {"20:FFCC99 38:FF6699 60:FF98CB 80:FFCC99", "80:FFCC99 62:FF6699 40:FF98CB 20:FFCC99",
          "10:FFCC99 20:FF98CB 31:FF6699 40:FFCC99 50:F 60:FFCC99 69:FF6699 80:FF98CB 90:FFCC99",
          "10:FFCC99 19:FF6699 30:FF98CB 40:FFCC99 50:K 60:FFCC99 70:FF98CB 81:FF6699 90:FFCC99"}},
    {20, {"15:CCCB00 48:F09693 60:92662E 70:C93532 82:FD6E12", "85:CCCB00 52:F09693 40:92662E 30:C93532 18:FD6E12",
          "9:FD6E12 15:C93532 20:92662E 26:F09693 43:CCCB00 50:F 57:CCCB00 74:F09693 80:92662E 85:C93532 91:FD6E12",
          "7:CCCB00 24:F09693 30:92662E 35:C93532 41:FD6E12 50:K 59:FD6E12 65:C93532 70:92662E 76:F09693 "
          "93:CCCB00"}},
    {21, {"20:EFE6FD 35:7DC5FA 62:7DA9FA 85:9CD4FB", "80:EFE6FD 65:7DC5FA 38:7DA9FA 15:9CD4FB",
          "8:9CD4FB 19:7DA9FA 23:7DC5FA 40:EFE6FD 50:F 60:EFE6FD 77:7DC5FA 81:7DA9FA 92:9CD4FB",
          "10:EFE6FD 17:7DC5FA 31:7DA9FA 42:9CD4FB 50:K 58:9CD4FB 69:7DA9FA 83:7DC5FA 90:EFE6FD"}},
    {22, {"25:306CFF 50:00FCFF 80:8FA301", "75:306CFF 50:00FCFF 20:8FA301",
          "10:8FA301 25:00FCFF 38:306CFF 50:F 62:306CFF 75:00FCFF 90:8FA301",
          "12:306CFF 25:00FCFF 40:8FA301 50:K 60:8FA301 75:00FCFF 88:306CFF"}},
    {23, {"20:2B92BD 62:A5DEF7 70:175E83", "80:2B92BD 38:A5DEF7 30:175E83",
          "15:175E83 19:A5DEF7 40:2B92BD 50:F 60:2B92BD 81:A5DEF7 85:175E83",
          "10:2B92BD 31:A5DEF7 35:175E83 50:K 65:175E83 69:A5DEF7 90:2B92BD"}},
    {24, {"20:646464 45:C8C8C8 63:FFFFFF 68:B4B4B4 70:323232", "80:646464 55:C8C8C8 37:FFFFFF 32:B4B4B4 30:323232",
          "15:323232 16:B4B4B4 19:FFFFFF 28:C8C8C8 40:646464 50:F 60:646464 72:C8C8C8 81:FFFFFF 84:B4B4B4 85:323232",
          "10:646464 22:C8C8C8 31:FFFFFF 34:B4B4B4 35:323232 50:K 65:323232 66:B4B4B4 69:FFFFFF 78:C8C8C8 "
          "90:646464"}},
};

// Size of the stack arrays that ParseStops fills. The longest cells, in row 13, hold 15 stops; a
// longer table cell would be cut at 32 without an error.
constexpr uint32_t kMaxStops = 32;

// The stops of one table cell; n is 0 for a cell that does not read.
uint32_t ParseStops(const char* text, uint32_t fill, uint32_t back, uint32_t* colours, uint8_t* positions) {
  uint32_t n = 0;
  for (const char* p = text; *p && n < kMaxStops;) {
    while (*p == ' ') ++p;
    uint32_t position = 0;
    while (*p >= '0' && *p <= '9') position = position * 10 + uint32_t(*p++ - '0');
    // The test also steps past the colon, so p stands on the colour's first character afterwards.
    if (*p++ != ':') return 0;
    uint32_t colour = 0;
    // F is also a hex digit, so it means the fill colour only when a space or the end of the text
    // follows: "50:F" takes fill, while "25:F0F0F0" falls through to the digits.
    if (*p == 'F' && (p[1] == ' ' || !p[1])) {
      colour = fill, ++p;
    } else if (*p == 'K' && (p[1] == ' ' || !p[1])) {
      colour = back, ++p;
    } else {
      for (int i = 0; i < 6; ++i, ++p) {
        const char c = *p;
        // 16 marks a character that is no hex digit. The terminating zero gives 16 too, so a
        // colour cut short returns before p can run past the text. Lower-case digits are refused.
        const uint32_t digit = c >= '0' && c <= '9' ? uint32_t(c - '0') : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10) : 16;
        if (digit == 16) return 0;
        colour = colour << 4 | digit;
      }
    }
    colours[n] = colour;
    positions[n] = uint8_t(position);
    ++n;
  }
  return n;
}

}  // namespace

// Writes three attributes, each a 16-bit tag and a 32-bit payload length: 23 with the count, 24
// with one position byte per stop, 25 with four colour bytes per stop. Returns the bytes written,
// or 0 with nothing written when they do not fit.
uint32_t WriteColourStops(uint8_t* out, uint32_t room, const uint32_t* colours, const uint8_t* positions, uint32_t n) {
  // 10 bytes for the count, 6 + n for the positions and 6 + 4n for the colours: two stops need 32
  // bytes. The 64-bit sum cannot wrap for a large n.
  const uint64_t need = 22 + 5 * uint64_t(n);
  if (need > room) return 0;
  uint8_t* p = out;
  PutBe16(p, 23), PutBe32(p + 2, 4), PutBe32(p + 6, n);
  p += 10;
  PutBe16(p, 24), PutBe32(p + 2, n);
  p += 6;
  std::memcpy(p, positions, n);
  p += n;
  PutBe16(p, 25), PutBe32(p + 2, 4 * n);
  p += 6;
  for (uint32_t i = 0; i < n; ++i, p += 4) PutBe32(p, colours[i]);
  return uint32_t(need);
}

// Takes the stops from the preset's row if there is one. Otherwise only a focus of 50 or -50 needs
// a stop, the one in the middle. It reads the focus as BuildGradientRecord has rewritten it, so it
// must run after that step.
uint32_t CShapeReader::BuildColourStops(uint8_t* out, uint32_t room, const PictureDescriptor& d) const {
  uint32_t colours[kMaxStops];
  uint8_t positions[kMaxStops];
  uint32_t n = 0;
  const uint32_t fill = uint32_t(d.fillColour), back = uint32_t(d.fillBackColour);
  const Preset* preset = nullptr;
  for (const Preset& p : kPresets)
    if (p.number == presetGradient_) preset = &p;
  if (preset) {
    // The last column also serves -50, which BuildGradientRecord makes out of a focus of 50 in its
    // default angle case.
    const int column = d.fillFocus == 0 ? 0 : d.fillFocus == 100 ? 1 : d.fillFocus == 50 ? 2 : 3;
    n = ParseStops(preset->stops[column], fill, back, colours, positions);
  } else if (d.fillFocus == 50 || d.fillFocus == -50) {
    // The middle takes the colour that the two ends do not have: BuildGradientRecord gives both
    // ends the back colour for 50 and the fill colour for -50.
    colours[0] = d.fillFocus == 50 ? fill : back;
    positions[0] = 50;
    n = 1;
  }
  return n ? WriteColourStops(out, room, colours, positions, n) : 0;
}

// Turns the fill description into tagged attributes in out->gradient and the used length in
// gradientLength. It changes d->fillFocus on the way, so a second call with the same descriptor
// can turn the focus round again, for example 0 to 100 and back to 0.
void CShapeReader::BuildGradientRecord(PictureDescriptor* d, PageBackground* out) {
  uint32_t used = 0;
  // Appends one attribute of 10 bytes: tag, payload length 4, value. One that no longer fits is
  // dropped whole, so used never exceeds the buffer and the room passed to BuildColourStops cannot
  // wrap below zero.
  auto attr = [&](uint16_t tag, uint32_t value) {
    if (used + 10 > sizeof out->gradient) return;
    PutBe16(out->gradient + used, tag);
    PutBe32(out->gradient + used + 2, 4);
    PutBe32(out->gradient + used + 6, value);
    used += 10;
  };
  int32_t focus = d->fillFocus;
  if (d->fillType == 5) {
    attr(17, 5);
    // 15 combines the bits of 5 and 10, so it gets both attributes, while 5 gets only 19 and 10
    // only 20.
    if (d->fillToBits == 5 || d->fillToBits == 15) attr(19, 100);
    if (d->fillToBits == 10 || d->fillToBits == 15) attr(20, 100);
    focus = 0;
  } else if (d->fillType == 6) {
    attr(17, 5), attr(18, 90), attr(19, 50), attr(20, 50);
    // Swapping 0 and 100 swaps the two end colours chosen below; any other focus becomes 0.
    focus = focus == 0 ? 100 : 0;
  } else {
    // The angle is 16.16 fixed point: the high half 0xFFA6 is -90 as a signed 16-bit number. The
    // cast to unsigned lets the negative angles match the case labels.
    switch (uint32_t(d->fillAngle)) {
      case 0xFFA60000u: attr(19, 100); break;                              // -90 degrees
      case 0xFFD30000u: attr(18, 45), attr(19, 100); break;                // -45 degrees
      case 0xFF790000u: attr(18, 135), attr(19, 100), attr(20, 100); break;  // -135 degrees
      default:
        attr(18, 90);
        // The direction is turned round here: 0 becomes 100, 50 and -50 change places, and
        // everything else becomes 0.
        focus = focus == 0 ? 100 : focus == 50 ? -50 : focus == -50 ? 50 : 0;
        break;
    }
  }
  // Must be stored before BuildColourStops runs, which picks its column or middle stop from this
  // value.
  d->fillFocus = focus;
  const uint32_t fill = uint32_t(d->fillColour), back = uint32_t(d->fillBackColour);
  // Focus 0 gives back then fill, 100 gives fill then back, 50 gives back at both ends, and any
  // other value, such as -50, gives fill at both ends.
  const uint32_t first = focus == 0 || focus == 50 ? back : fill;
  const uint32_t second = focus == 100 || focus == 50 ? back : fill;
  attr(21, first);
  attr(22, second);
  used += BuildColourStops(out->gradient + used, uint32_t(sizeof out->gradient) - used, *d);
  out->gradientLength = int32_t(used);
}

void CBackgroundInfo::SetName(const char16_t* name) {
  name_.clear();
  if (name) name_ = name;
}

// Collects the whole stream in memory first and opens the output stream only when the bytes are
// complete, so a refusal for size leaves no stream behind. Kind 0 succeeds without creating one.
int32_t CBackgroundInfo::Write(VesselHandle output) {
  if (kind_ == 0) return 0;
  std::string bytes;
  AppendBe32(&bytes, 2);
  AppendBe32(&bytes, 1);
  if (!name_.empty()) {
    AppendBe16(&bytes, 1);
    // The length counts UTF-16 units, not bytes: a name of 5 units has length 5 and takes 10
    // bytes.
    AppendBe32(&bytes, uint32_t(name_.size()));
    for (char16_t c : name_) AppendBe16(&bytes, uint16_t(c));
  }
  // 0xFFFF and 0xFFFE, both with length 0, enclose the attributes that describe the background;
  // the name stays in front of them.
  AppendBe16(&bytes, 0xFFFF);
  AppendBe32(&bytes, 0);
  AppendBe16(&bytes, 12);
  AppendBe32(&bytes, 4);
  AppendBe32(&bytes, kind_);
  if (kind_ == 1) {
    AppendBe16(&bytes, 16);
    AppendBe32(&bytes, 4);
    AppendBe32(&bytes, uint32_t(colour_));
  } else if (kind_ == 3) {
    AppendBe16(&bytes, 13);
    AppendBe32(&bytes, uint32_t(picture_.size()));
    bytes += picture_;
  } else {
    // The gradient is already a run of tagged attributes, so it goes in without a tag and length
    // of its own.
    bytes += gradient_;
  }
  AppendBe16(&bytes, 0xFFFE);
  AppendBe32(&bytes, 0);
  if (bytes.size() > 0xFFFFFFFFu) return E_FAIL;
  VesselHandle stream = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode1(output, u"HtmlAdditionalData", &stream); r < 0) return r;
  int32_t r = Stg_Write(stream, bytes.data(), uint32_t(bytes.size()));
  // Released whether or not the write succeeded; the write's status is kept in r until then.
  Stg_ReleaseStream(stream);
  return r < 0 ? r : 0;
}

// size counts char16_t units, including room for the terminating zero. The scan for the end stops
// at size, so a name that fills the buffer without a zero is not read beyond it.
void ReplaceNameExtension(char16_t* name, size_t size, const char16_t* extension) {
  size_t n = 0;
  while (n < size && name[n]) ++n;
  std::u16string s(name, n);
  const size_t slash = s.find_last_of(u"\\/:");
  const size_t dot = s.find_last_of(u'.');
  // A dot before the last separator belongs to a folder: "a.b/c" becomes "a.b/c.bmp", not "a.bmp".
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) s.resize(dot);
  s.push_back(u'.');
  s.append(extension);
  if (s.size() + 1 > size) return;  // the name stays as it was
  std::memcpy(name, s.c_str(), (s.size() + 1) * sizeof(char16_t));
}

bool DibToBitmapFile(std::string* bytes) {
  if (bytes->size() >= 2 && bytes->compare(0, 2, "BM") == 0) return true;
  // 40 bytes cover each header field read below. The upper limit keeps the file size, 14 bytes
  // more, within its 32-bit field.
  if (bytes->size() < 40 || bytes->size() > 0xFFFFFFFFu - 14) return false;
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes->data() + at, 4);
    return v;
  };
  const uint32_t header = u32(0);
  if (header < 40 || header > bytes->size()) return false;
  const uint16_t bits = uint16_t(uint8_t((*bytes)[14]) | uint8_t((*bytes)[15]) << 8);
  uint64_t entries = u32(32);
  // A colour count of 0 means a full table at 8 bits or less: 256 entries for 8 bits. Above 8 bits
  // it means no table.
  if (entries == 0 && bits <= 8) entries = uint64_t(1) << bits;
  uint64_t masks = header == 40 && u32(16) == 3 ? 12 : 0;  // BI_BITFIELDS keeps its masks after the header
  // The pixels follow file header, DIB header, masks and four-byte colour entries. With a 40-byte
  // header, 24 bits and no table that is 54; with 8 bits and a full table it is 14 + 40 + 1024 =
  // 1078.
  const uint64_t offset = 14 + uint64_t(header) + masks + 4 * entries;
  if (offset > 14 + bytes->size()) return false;
  std::string file;
  file.reserve(bytes->size() + 14);
  file.append("BM");
  uint8_t head[12];
  const uint32_t size = uint32_t(bytes->size() + 14), pixels = uint32_t(offset);
  std::memcpy(head, &size, 4);
  std::memset(head + 4, 0, 4);
  std::memcpy(head + 8, &pixels, 4);
  file.append(reinterpret_cast<const char*>(head), sizeof head);
  file += *bytes;
  *bytes = std::move(file);
  return true;
}

// Maps the drawing's kinds to those of CBackgroundInfo, which are numbered differently: 2 becomes
// 1 (colour), 3 becomes 2 (gradient), and the rest is treated as a picture. A document without a
// background returns 0 and writes nothing.
int32_t CWordConverter::ConvertPageBackground(VesselHandle destination) {
  auto found = std::make_unique<PageBackground>();
  if (!m_drawing.GetPageBackground(found.get())) return 0;
  PageBackground& b = *found;
  CBackgroundInfo info;
  if (b.kind == 2) {
    info.SetKind(1);
    info.SetColour(b.colour);
    return info.Write(destination);
  }
  if (b.kind == 3) {
    info.SetKind(2);
    info.SetGradient(b.gradient, uint32_t(b.gradientLength));
    return info.Write(destination);
  }
  return WritePictureBackground(&b, destination);
}

// Takes over the picture data: copies it, frees it and clears the pointer, so the caller must not
// use b.data afterwards. Metafiles are first rendered to a DIB, and a DIB then gets its file
// header; other formats are written as they are.
int32_t CWordConverter::WritePictureBackground(PageBackground* background, VesselHandle destination) {
  PageBackground& b = *background;
  CBackgroundInfo info;
  std::string picture(static_cast<const char*>(b.data), size_t(b.dataSize));
  if (b.data) Val_Free(b.data);
  b.data = nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(picture.data());
  void* dib = nullptr;
  uint32_t dibSize = 0;
  int32_t r = 0;
  if (b.format == 3 || b.format == 2) {
    r = b.format == 3 ? WmfToDib(bytes, uint32_t(picture.size()), &dib, &dibSize)
                      : EmfToDib(bytes, uint32_t(picture.size()), &dib, &dibSize);
    // A picture that does not render is skipped as every other object is (logged, or the
    // conversion's failure when the setting asks for that).
    if (r < 0) return ObjectFailure(r, 0);
    picture.assign(static_cast<const char*>(dib), dibSize);
    Val_Free(dib);
    // The format now says DIB, which sends the rendered picture through the bitmap step below. Its
    // name may change twice, as from "x.wmf" to "x.dib" to "x.bmp".
    b.format = 7;
    ReplaceNameExtension(b.name, std::size(b.name), u"dib");
  }
  if (b.format == 7 && picture.compare(0, 2, "BM") != 0) {
    if (!DibToBitmapFile(&picture)) return 0;  // not a bitmap: no background
    ReplaceNameExtension(b.name, std::size(b.name), u"bmp");
  }
  info.SetKind(3);
  info.SetPicture(picture.data(), uint32_t(picture.size()));
  info.SetName(b.name);
  return info.Write(destination);
}

}  // namespace docconv

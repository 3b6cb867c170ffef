// The font list of the output document: font descriptions under 16-bit numbers (four per face:
// regular, bold, italic, bold italic), written as the stream "Font".
#pragma once

#include <cstdint>
#include <string>

#include "arrays.h"

namespace docconv {

// A font description without its number (the watermark record carries two).
struct FontBody {
  int32_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  uint8_t lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
      lfPitchAndFamily;
  char16_t lfFaceName[32];
  int32_t values[3];  // what the text library keeps behind the description, carried through
  char16_t styleName[32];
};
static_assert(sizeof(FontBody) == 168);

// The number is followed by two bytes of padding, as in memory.
struct FontEntry {
  uint16_t number;
  FontBody body;
};
static_assert(sizeof(FontEntry) == 172);

// The body as it is written, big-endian: the LOGFONT integers and bytes, the face name (at most
// 31 characters and a NUL), the three values and the style name alike.
void AppendFontBody(std::string* out, const FontBody& body);

// The record's numbers into big-endian order, and each name's characters up to its zero; the
// single bytes stay. Applied twice it gives the record back.
void SwapFontRecord(FontBody* record);
// The entry's description as the watermark takes it: the names up to their zero, the rest
// cleared.
void CopyFontRecord(const FontEntry& entry, FontBody* record);

class CFontTable {
 public:
  // An entry under a number already there replaces its fields; the number stored is always
  // `number`. A failed growth leaves the table unchanged.
  int32_t Add(const FontEntry& entry, uint16_t number);
  // The whole entry; the buffer is left alone when the number is absent.
  bool Find(uint16_t number, FontEntry* out) const;
  uint32_t Count() const { return entries_.count; }
  // Nothing (and 0) for an empty table.
  int32_t Write(VesselHandle storage) const;

 private:
  CSortedPairArray<FontEntry, uint16_t> entries_;
};

}  // namespace docconv

/*
 * Keeps the output's fonts in an array keyed by their 16-bit number and writes them to the stream
 * "Font": a signature, a count, then number and body for each entry. Everything wider than a byte
 * goes out high byte first, field by field, so the padding in memory does not reach the stream.
 */
#include "fonttable.h"

#include <string>

#include "values.h"

namespace docconv {

namespace {

void Be16(std::string* out, uint16_t v) {
  out->push_back(char(v >> 8));
  out->push_back(char(v));
}
void Be32(std::string* out, int32_t value) {
  uint32_t v = uint32_t(value);
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char(v >> shift));
}
// At most 31 characters before the NUL.
void Name(std::string* out, const char16_t* name) {
  uint32_t n = 0;
  while (n < 31 && name[n]) ++n;
  for (uint32_t i = 0; i < n; ++i) Be16(out, name[i]);
  Be16(out, 0);
}

}  // namespace

void AppendFontBody(std::string* out, const FontBody& e) {
  for (int32_t v : {e.lfHeight, e.lfWidth, e.lfEscapement, e.lfOrientation, e.lfWeight}) Be32(out, v);
  for (uint8_t v : {e.lfItalic, e.lfUnderline, e.lfStrikeOut, e.lfCharSet, e.lfOutPrecision, e.lfClipPrecision,
                    e.lfQuality, e.lfPitchAndFamily})
    out->push_back(char(v));
  Name(out, e.lfFaceName);
  for (int32_t v : e.values) Be32(out, v);
  Name(out, e.styleName);
}

int32_t CFontTable::Add(const FontEntry& entry, uint16_t number) {
  // Changes a copy, so the caller's entry keeps its own number.
  FontEntry e = entry;
  e.number = number;
  return entries_.InsertOrReplace(e);
}

bool CFontTable::Find(uint16_t number, FontEntry* out) const {
  uint32_t i = 0;
  if (!entries_.Find(number, &i)) return false;
  *out = entries_[i];
  return true;
}

int32_t CFontTable::Write(VesselHandle storage) const {
  // The stream's count has 16 bits, so this test, the header and the loop all use the same
  // shortened count.
  if (uint16_t(entries_.count) == 0) return 0;
  VesselHandle stream = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode1(storage, u"Font", &stream); r < 0) return r;
  std::string head = "FontV.01";
  Be16(&head, uint16_t(entries_.count));
  int32_t r = Stg_Write(stream, head.data(), uint32_t(head.size()));
  for (uint32_t i = 0; r >= 0 && i < uint16_t(entries_.count); ++i) {
    std::string b;
    Be16(&b, entries_[i].number);
    AppendFontBody(&b, entries_[i].body);
    r = Stg_Write(stream, b.data(), uint32_t(b.size()));
  }
  // Reached after a failed write too, so the stream is released either way.
  Stg_ReleaseStream(stream);
  return r < 0 ? r : 0;
}

}  // namespace docconv

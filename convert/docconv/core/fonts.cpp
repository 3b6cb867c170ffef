// The Word97 font table as the output's font list: four faces (regular, bold, italic, bold
// italic) per font, described by the text library's lookup of the face name.
#include <cstring>

#include "docconv/docconv.h"
#include "textkit/fontdesc.h"
#include "wordconverter.h"

namespace docconv {

namespace {

static_assert(sizeof(TKFONTDESC) == sizeof(FontBody), "the description is the entry's body");

// The first FFN bytes before the name; byte 34 is the font signature's Asian code-page byte.
constexpr uint32_t kFfnHead = 40, kFfnCodePages = 34;
constexpr uint32_t kFaceChars = 31;

const char16_t* const kFaceStyles[4] = {u"標準", u"太字", u"斜体", u"太字 斜体"};

bool Lookup(const char16_t* face, TKFONTDESC* out) {
  return TkLookupFontDescription(TK_FONT_BYNAME, reinterpret_cast<const WCHAR*>(face), out) != FALSE;
}

}  // namespace

void FillFontEntry(const FontBody& description, FontEntry* entry, uint16_t number) {
  std::memset(entry, 0, sizeof *entry);
  entry->number = number;
  entry->body = description;
  // The face of the font's four: the number's low two bits.
  const uint32_t face = number & 3;
  entry->body.lfWeight = (face & 1) ? 600 : 400;
  entry->body.lfItalic = (face & 2) ? 255 : 0;
  std::memset(entry->body.styleName, 0, sizeof entry->body.styleName);
  const char16_t* style = kFaceStyles[face];
  for (uint32_t i = 0; style[i] && i < kFaceChars; ++i) entry->body.styleName[i] = style[i];
}

int32_t CWordConverter::RegisterFaces(const FontBody& description, uint16_t first) {
  for (uint16_t k = 0; k < 4; ++k) {
    FontEntry entry;
    FillFontEntry(description, &entry, k);
    entry.number = uint16_t(first + k);
    if (int32_t r = m_fonts.Add(entry, uint16_t(first + k)); r < 0) return r;
  }
  return 0;
}

int32_t CWordConverter::ConvertFontTable(const SetUpStreams& s) {
  uint32_t fc = 0, lcb = 0;
  if (!s.fib.U32(274, &fc) || !s.fib.U32(278, &lcb) || lcb == 0) return 0;
  Span table;
  if (!s.table.Sub(fc, lcb, &table)) return DOCCONV_E_INCONSISTENT;
  uint16_t count = 0;
  if (!table.U16(0, &count)) return DOCCONV_E_INCONSISTENT;
  uint64_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t cbFfnM1 = 0;
    // Each FFN lies whole within the table, its name too.
    if (!table.U8(at, &cbFfnM1) || !table.Has(at, uint64_t(cbFfnM1) + 1)) return DOCCONV_E_INCONSISTENT;
    const uint32_t length = uint32_t(cbFfnM1) + 1;
    const uint8_t* ffn = table.p + at;
    char16_t name[kFaceChars + 1] = {};
    for (uint32_t k = 0; k < kFaceChars && kFfnHead + 2 * k + 2 <= length; ++k) {
      const char16_t c = char16_t(ffn[kFfnHead + 2 * k] | ffn[kFfnHead + 2 * k + 1] << 8);
      if (!c) break;
      name[k] = c;
    }
    TKFONTDESC description;
    std::memset(&description, 0, sizeof description);
    if (!Lookup(name, &description)) {
      const bool asian = length > kFfnCodePages && ffn[kFfnCodePages] != 0;
      Lookup(asian ? u"ＭＳ 明朝" : u"Times New Roman", &description);
    }
    FontBody body;
    std::memcpy(&body, &description, sizeof body);
    if (i > 0x3FFF) return DOCCONV_E_INCONSISTENT;  // the font numbers are 16-bit
    if (int32_t r = RegisterFaces(body, uint16_t(4 * i)); r < 0) return r;
    at += length;
  }
  return 0;
}

int32_t CWordConverter::AddFontFamily(const char16_t* face, uint8_t* found, uint16_t* first) {
  *found = 0;
  *first = 0;
  TKFONTDESC description;
  std::memset(&description, 0, sizeof description);
  FontBody body;
  std::memset(&body, 0, sizeof body);
  if (!face) return 0;
  if (m_faceLookup) {
    if (!m_faceLookup(face, &body)) return 0;
  } else {
    if (!Lookup(face, &description)) return 0;
    std::memcpy(&body, &description, sizeof body);
  }
  *found = 1;
  *first = uint16_t(m_fonts.Count());
  return RegisterFaces(body, *first);
}

}  // namespace docconv

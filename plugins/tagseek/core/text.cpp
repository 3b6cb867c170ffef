// Character level of the engine: the byte scanner, Shift-JIS to UTF-16 and the markup
// conversion of body text and attribute values.
#include <cstring>

#include "tables.h"
#include "tagseek.h"
#include "win32/codepage.h"

namespace tagseek {

namespace {

// The engine's own lead-byte ranges, wider than the code page's: pages written by old tools
// use the whole upper rows.
bool IsLead(uint8_t c) { return (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFE); }

bool Space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

}  // namespace

// With `final` set, an escape cut short at the end of the input counts as no escape, so the result
// is never 99 and the caller goes on with the 0x1B byte itself.
int JisEscape(const uint8_t* b, size_t n, bool final) {
  if (n < 1 || b[0] != 0x1B) return 0;
  if (n < 2) return final ? 0 : 99;
  // Two-byte forms: ESC K enters a run and ESC H leaves it, so they can be told without a third
  // byte.
  if (b[1] == 0x4B) return 2;
  if (b[1] == 0x48) return -2;
  if (b[1] != 0x24 && b[1] != 0x28) return 0;
  if (n < 3) return final ? 0 : 99;
  if (b[1] == 0x24 && (b[2] == 0x42 || b[2] == 0x40)) return 3;
  if (b[1] == 0x28 && (b[2] == 0x42 || b[2] == 0x4A)) return -3;
  return 0;
}

// Starts after the "<" and stops at white space, ">" or 64 characters. "<br/>" gives BR, while
// "</xmp>" gives /XMP because only a trailing slash is cut. The size check keeps a name that is
// nothing but "/".
std::u16string TagName(std::u16string_view tag) {
  std::u16string name;
  for (size_t k = 1; k < tag.size() && !Space(tag[k]) && tag[k] != u'>' && name.size() < 64; ++k)
    name.push_back(Upper(tag[k]));
  if (name.size() > 1 && name.back() == u'/') name.pop_back();
  return name;
}

uint16_t JisToSjis(uint16_t jis) {
  unsigned j1 = (jis >> 8) & 0x7F, j2 = jis & 0x7F;
  if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return 0x8145;  // a middle dot for a bad code
  // Two JIS rows share one lead byte, and the larger offset skips from 0x9F to 0xE0: row 0x5E
  // gives 0x2F + 0x70 = 0x9F, row 0x5F gives 0x30 + 0xB0 = 0xE0.
  unsigned s1 = (j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0);
  // Odd rows take the lower half of the trail bytes and step over 0x7F (0x5F gives 0x7E, 0x60
  // gives 0x80); even rows take the upper half. Thus 0x467C becomes 0x93FA and 0x4B5C becomes
  // 0x967B.
  unsigned s2 = (j1 & 1) ? j2 + (j2 >= 0x60 ? 0x20 : 0x1F) : j2 + 0x7E;
  return uint16_t(s1 << 8 | s2);
}

// Escapes are tested before anything else, since their bytes would otherwise be paired as
// characters inside a run. With `final` set and n above 0 at least one byte is used, so a caller's
// loop always moves on.
size_t ByteScanner::Step(const uint8_t* b, size_t n, bool final, char16_t* ch) {
  *ch = 0;
  if (n == 0) return 0;
  int e = JisEscape(b, n, final);
  if (e == 99) return 0;
  if (e > 0) {
    jis = true;
    return size_t(e);
  }
  if (e < 0) {
    jis = false;
    return size_t(-e);
  }
  uint8_t c = b[0];
  // Spaces and control bytes inside a run fall through to the single-byte branches below.
  if (jis && c > 0x20) {
    if (n < 2) return final ? 1 : 0;
    uint16_t s = JisToSjis(uint16_t(c << 8 | b[1]));
    char bytes[2] = {char(s >> 8), char(s & 0xFF)};
    WCHAR w = 0;
    *ch = MultiByteToWideChar(932, 0, bytes, 2, &w, 1) == 1 ? char16_t(w) : u'\uFFFD';
    return 2;
  }
  // Line ends, then single and double-byte characters.
  if (c == 0x0D || c == 0x0C) {
    if (n < 2 && !final) return 0;
    bool pair = n >= 2 && ((c == 0x0D && (b[1] == 0x0A || b[1] == 0x00)) || (c == 0x0C && b[1] == 0x0A));
    if (pair || c == 0x0C) *ch = u'\n';
    return pair ? 2 : 1;
  }
  if (c == 0x0A) {
    *ch = u'\n';
    return 1;
  }
  if (IsLead(c)) {
    if (n < 2) return final ? 1 : 0;
    WCHAR w = 0;
    *ch = MultiByteToWideChar(932, 0, reinterpret_cast<const char*>(b), 2, &w, 1) == 1 ? char16_t(w) : u'\uFFFD';
    return 2;
  }
  if (c == 0x09 || (c >= 0x20 && c <= 0x7F)) {
    *ch = char16_t(c);
    return 1;
  }
  // Lead bytes are gone by now, so this is 0xA0 to 0xDF or 0xFF, converted as a single byte.
  if (c >= 0x80) {
    WCHAR w = 0;
    *ch = MultiByteToWideChar(932, 0, reinterpret_cast<const char*>(b), 1, &w, 1) == 1 ? char16_t(w) : u'\uFFFD';
    return 1;
  }
  return 1;  // other control bytes
}

std::u16string Widen(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  ByteScanner scan;
  auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t i = 0;
  while (i < bytes.size()) {
    uint8_t c = b[i];
    // Attribute values keep their own line ends; only the markup conversion drops them.
    if (!scan.jis && (c == 0x0D || c == 0x0A || c == 0x09)) {
      // Bypasses Step, which would fold CR LF into one LF and drop a lone CR.
      out.push_back(char16_t(c));
      ++i;
      continue;
    }
    char16_t ch = 0;
    size_t used = scan.Step(b + i, bytes.size() - i, true, &ch);
    if (ch) out.push_back(ch);
    i += used ? used : 1;
  }
  return out;
}

void ConvertMarkup(std::u16string_view in, std::u16string& out, int* xmp) {
  size_t n = in.size();
  size_t i = 0;
  while (i < n) {
    char16_t c = in[i];
    // A "<" before white space, at the end of the input or without a later ">" is plain text and
    // is copied as such.
    if (c == u'<' && i + 1 < n && !Space(in[i + 1])) {
      size_t close = in.find(u'>', i + 1);
      if (close != std::u16string_view::npos) {
        std::u16string name = TagName(in.substr(i, close + 1 - i));
        if (name == u"XMP") {
          ++*xmp;
        } else if (name == u"/XMP" && *xmp > 0) {
          --*xmp;
        } else if (*xmp > 0) {
          for (size_t k = i; k <= close; ++k)
            if (in[k] != u'\r') out.push_back(in[k]);
        } else if (int kind = BlockKind(name); kind >= 0) {
          if (kind >= 1) out.push_back(u'\n');
          if (kind != 1) out.push_back(u'\x1B');
        }
        i = close + 1;
        continue;
      }
    }
    if (*xmp > 0) {
      if (c != u'\r') out.push_back(c);
      ++i;
      continue;
    }
    if (c == u'\t' || c == u'\n' || c == u'\r') {
      ++i;
      continue;
    }
    if (c == u'&') {
      size_t j = i + 1;
      if (j < n && in[j] == u'#') {
        uint32_t v = 0;
        size_t k = j + 1;
        while (k < n && k - j <= 7 && in[k] >= u'0' && in[k] <= u'9') v = v * 10 + uint32_t(in[k++] - u'0');
        // At most seven digits are read, so v cannot overflow. Numbers outside the accepted set
        // stay as written: "&#65;" becomes A, "&#7;" is copied unchanged. "&#10;" yields a LF
        // although raw ones are dropped.
        if (k > j + 1 && k < n && in[k] == u';' && (v == 9 || v == 10 || (v >= 32 && v <= 126))) {
          out.push_back(char16_t(v));
          i = k + 1;
          continue;
        }
      } else {
        std::u16string name;
        size_t k = j;
        while (k < n && k - j < 32 &&
               ((in[k] >= u'a' && in[k] <= u'z') || (in[k] >= u'A' && in[k] <= u'Z') || (in[k] >= u'0' && in[k] <= u'9')))
          name.push_back(Upper(in[k++]));
        // The semicolon is required, so "&x" stays text; a complete name that EntityChar does not
        // know becomes a space.
        if (!name.empty() && k < n && in[k] == u';') {
          char16_t e = EntityChar(name);
          out.push_back(e ? e : u' ');
          i = k + 1;
          continue;
        }
      }
    }
    out.push_back(c);
    ++i;
  }
}

}  // namespace tagseek

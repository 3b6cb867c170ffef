// Format detection: compound files by their signature, text by its encoding (a byte-order
// mark, ISO-2022-JP escapes, valid UTF-8, or whichever of Shift-JIS and EUC-JP reads with
// fewer faults), HTML by its opening tags or extension; the rest is binary.
#include "detect.h"

#include <algorithm>
#include <cstring>

#include "com/storage.h"
#include "win32/codepage.h"

namespace vessel {
namespace {

// DetectContent compares all eight bytes, so a shorter input is never taken for a compound file.
constexpr unsigned char kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The cast matters because char may be signed: without it a byte such as 0x82 would compare as
// negative and fail each test against 0x80. There is no bounds check here; callers test the index
// first.
unsigned char At(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }

constexpr uint64_t kHighBits = 0x8080808080808080ull;
// Multiplied by a byte value it repeats that value in all eight bytes; as a multiplier of a word
// it sums the word's bytes into the top byte.
constexpr uint64_t kOnes = 0x0101010101010101ull;

// Callers guarantee i + 8 <= b.size(). memcpy allows any alignment, and the byte order of the
// result does not matter because callers only test or count bytes.
uint64_t Word(std::string_view b, size_t i) {
  uint64_t w;
  std::memcpy(&w, b.data() + i, sizeof w);
  return w;
}

// The first position from i on that holds a byte of 0x80 or above, or lies within the last
// eight bytes (the readings pass over ASCII eight bytes at a time).
size_t SkipAscii(std::string_view b, size_t i) {
  while (i + 8 <= b.size() && (Word(b, i) & kHighBits) == 0) i += 8;
  // This is the start of the eight-byte step that holds the high byte, not the high byte itself:
  // starting at 0 with the first high byte at 5, it returns 0. Callers therefore still test each
  // byte.
  return i;
}

bool IsControl(unsigned char c) {
  // Escape, SO and SI belong to ISO-2022-JP, so counting them would push such text towards binary.
  // NUL is not exempt and counts as a control.
  if (c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0x1B || c == 0x0E || c == 0x0F) return false;
  return c < 0x20 || c == 0x7F;
}

// Faults and half-width katakana of a reading as Shift-JIS.
struct Reading {
  size_t faults = 0;
  // Breaks the tie in DetectEncoding when both readings have equally many faults.
  size_t kana = 0;
};

// `complete` tells whether b is the whole content. If it is only a prefix, a lead byte at the very
// end is a character cut in two and no fault.
Reading ReadAsShiftJis(std::string_view b, bool complete) {
  Reading r;
  for (size_t i = SkipAscii(b, 0); i < b.size(); ++i) {
    unsigned char c = At(b, i);
    if (c < 0x80) {
      // One less, because the loop's ++i follows. The search starts at i + 1, so the loop moves on
      // even when it returns at once.
      i = SkipAscii(b, i + 1) - 1;
      continue;
    }
    if (c >= 0xA1 && c <= 0xDF) {
      ++r.kana;
    } else if (pel::cp932::IsLeadByte(c)) {
      if (i + 1 >= b.size()) {
        if (complete) ++r.faults;
        break;
      }
      // A bad trail byte is not consumed, so it is read again as the start of a character: 0x81
      // followed by a line feed costs one fault and the line feed still counts as ASCII.
      unsigned char t = At(b, i + 1);
      if (pel::cp932::IsTrailByte(t))
        ++i;
      else
        ++r.faults;
    } else {
      ++r.faults;
    }
  }
  return r;
}

// firstFault: stop at the first fault (whether there is one is all the caller needs).
Reading ReadAsEuc(std::string_view b, bool complete, bool firstFault) {
  Reading r;
  auto high = [](unsigned char c) { return c >= 0xA1 && c <= 0xFE; };
  for (size_t i = SkipAscii(b, 0); i < b.size(); ++i) {
    unsigned char c = At(b, i);
    if (c < 0x80) {
      i = SkipAscii(b, i + 1) - 1;
      continue;
    }
    // Bytes that follow the lead: two after 0x8F, one after 0x8E or an ordinary lead byte.
    size_t need = c == 0x8F ? 2 : 1;
    if (c != 0x8E && c != 0x8F && !high(c)) {
      ++r.faults;
      if (firstFault) break;
      continue;
    }
    // Must come before the reads at i + 1 and i + 2 below, which rely on it.
    if (i + need >= b.size()) {
      if (complete) ++r.faults;
      break;
    }
    unsigned char t = At(b, i + 1);
    // After 0x8E comes one half-width katakana byte; otherwise each following byte must be 0xA1 to
    // 0xFE.
    bool ok = c == 0x8E ? (t >= 0xA1 && t <= 0xDF) : high(t) && (need == 1 || high(At(b, i + 2)));
    if (!ok) {
      ++r.faults;
      if (firstFault) break;
      continue;
    }
    if (c == 0x8E) ++r.kana;
    i += need;
  }
  return r;
}

bool IsUtf8(std::string_view b, bool complete) {
  for (size_t i = 0; i < b.size();) {
    unsigned char c = At(b, i);
    if (c < 0x80) {
      i = SkipAscii(b, i + 1);
      continue;
    }
    // 0xC0 and 0xC1 could only start overlong forms and 0xF5 up would exceed U+10FFFF, so they get
    // 0 like stray continuation bytes.
    size_t n = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    if (n == 0) return false;
    if (i + n >= b.size()) return !complete;  // cut off by the end of the prefix
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for n = 1, 2, 3. E3 81 82 starts
    // with 3, becomes 0xC1 and ends as 0x3042.
    uint32_t cp = c & (0x3F >> n);
    for (size_t k = 1; k <= n; ++k) {
      unsigned char t = At(b, i + k);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    // Refuses overlong forms, values above U+10FFFF and surrogates, which have the right bit
    // patterns but are not valid UTF-8.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

// FromJis also understands ESC ( B and ESC ( H, but those alone do not mark a text as ISO-2022-JP
// here.
bool HasJisEscape(std::string_view b) {
  for (size_t i = 0; i + 2 < b.size(); ++i)
    if (b[i] == 0x1B && ((b[i + 1] == '$' && (b[i + 2] == 'B' || b[i + 2] == '@')) ||
                         (b[i + 1] == '(' && (b[i + 2] == 'I' || b[i + 2] == 'J'))))
      return true;
  return false;
}

// UTF-16 without a byte-order mark: one byte of nearly every character is zero.
Encoding Utf16ByZeros(std::string_view b) {
  size_t pairs = b.size() / 2, even = 0, odd = 0;
  // Under 16 bytes the proportions below would mean too little.
  if (pairs < 8) return Encoding::kBinary;
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    even += b[i] == 0;
    odd += b[i + 1] == 0;
  }
  // Zeros in the second byte of a pair mean little-endian. At least 30% of those bytes must be
  // zero and under 5% of the others: with 100 pairs, 30 or more against at most 4.
  if (odd * 10 >= pairs * 3 && even * 20 < pairs) return Encoding::kUtf16Le;
  if (even * 10 >= pairs * 3 && odd * 20 < pairs) return Encoding::kUtf16Be;
  return Encoding::kBinary;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // Only ASCII letters change, and the trail byte of a Shift-JIS character may be one of them, so
  // the result is fit for comparing but not for output.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string_view Extension(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  // Drops the folders first, so that a dot in a folder name is not taken for the extension:
  // "a.b/readme" has none.
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

bool LooksLikeHtml(std::string_view sjis) {
  std::string head = Lower(sjis.substr(0, 1024));
  size_t start = head.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return false;
  std::string_view h(head);
  h.remove_prefix(start);
  // The doctype must open the text, while "<html" may stand anywhere in the first 1024 bytes, for
  // instance after a comment.
  return h.starts_with("<!doctype html") || h.starts_with("<html") || head.find("<html") != std::string::npos;
}

// JIS X 0208 row and cell (0x21-0x7E each) to Shift-JIS.
void JisPairToShiftJis(unsigned char j1, unsigned char j2, std::string& out) {
  // A pair outside the table becomes a single "?"; past this test row lies between 0 and 93.
  if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) {
    out += '?';
    return;
  }
  int row = j1 - 0x21;
  // Two rows share one lead byte, and the step of 0x40 jumps over the half-width katakana. Odd
  // rows take the upper trail bytes, even rows the lower ones, which skip 0x7F. 0x24 0x22 has row
  // 3, so it gives 0x82 0xA0; 0x21 0x60 has row 0 and gives 0x81 0x80.
  int s1 = (row >> 1) + 0x81;
  if (s1 > 0x9F) s1 += 0x40;
  int s2 = (row & 1) ? j2 + 0x7E : j2 + 0x1F + (j2 + 0x1F >= 0x7F ? 1 : 0);
  out += char(s1);
  out += char(s2);
}

std::string FromEuc(std::string_view b) {
  std::string out;
  out.reserve(b.size());
  for (size_t i = 0; i < b.size(); ++i) {
    unsigned char c = At(b, i);
    if (c < 0x80) {
      out += char(c);
    } else if (c == 0x8E && i + 1 < b.size()) {
      // The 0x8E prefix is dropped; the katakana byte has the same value in Shift-JIS.
      out += b[++i];
    } else if (c == 0x8F && i + 2 < b.size()) {
      out += '?';  // JIS X 0212 has no Shift-JIS form
      i += 2;
    } else if (c >= 0xA1 && c <= 0xFE && i + 1 < b.size()) {
      // EUC-JP is the JIS pair with both high bits set, so clearing them gives row and cell.
      JisPairToShiftJis(c & 0x7F, At(b, i + 1) & 0x7F, out);
      ++i;
    } else {
      out += '?';
    }
  }
  return out;
}

std::string FromJis(std::string_view b) {
  enum { kRoman, kDouble, kKana } mode = kRoman;
  // Kept apart from mode: SI ends the shift and the set chosen by the last escape applies again.
  bool shifted = false;  // SO ... SI
  std::string out;
  out.reserve(b.size());
  for (size_t i = 0; i < b.size(); ++i) {
    unsigned char c = At(b, i);
    // An escape that matches none of the forms below falls through and is copied as an ordinary
    // byte, leaving the mode as it was.
    if (c == 0x1B && i + 2 < b.size() && (b[i + 1] == '$' || b[i + 1] == '(')) {
      char kind = b[i + 1], f = b[i + 2];
      if (kind == '$' && (f == 'B' || f == '@')) {
        mode = kDouble;
        i += 2;
        continue;
      }
      if (kind == '(' && (f == 'B' || f == 'J' || f == 'H')) {
        mode = kRoman;
        i += 2;
        continue;
      }
      if (kind == '(' && f == 'I') {
        mode = kKana;
        i += 2;
        continue;
      }
    }
    if (c == 0x0E) {
      shifted = true;
      continue;
    }
    if (c == 0x0F) {
      shifted = false;
      continue;
    }
    // Line ends are copied in any mode and do not reset it.
    if (c == '\r' || c == '\n') {
      out += char(c);
      continue;
    }
    if ((mode == kKana || shifted) && c >= 0x21 && c <= 0x5F) {
      // Seven-bit katakana 0x21 to 0x5F becomes 0xA1 to 0xDF by setting the high bit.
      out += char(c | 0x80);
    } else if (mode == kDouble && c >= 0x21 && c <= 0x7E) {
      // A first byte with nothing after it yields no output.
      if (i + 1 < b.size()) JisPairToShiftJis(c, At(b, ++i), out);
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string FromUtf16(std::string_view b, bool bigEndian) {
  std::u16string text;
  text.reserve(b.size() / 2);
  // An odd byte at the end is ignored.
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    char16_t u = bigEndian ? char16_t(At(b, i) << 8 | At(b, i + 1)) : char16_t(At(b, i + 1) << 8 | At(b, i));
    text += u;
  }
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  if (text.empty()) return std::string();
  // The first call only measures and the second fills the buffer. Characters without a Shift-JIS
  // form become "?", and a failed measurement gives an empty string.
  int n = WideCharToMultiByte(932, 0, text.data(), int(text.size()), nullptr, 0, "?", nullptr);
  std::string out(size_t(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(932, 0, text.data(), int(text.size()), out.data(), n, "?", nullptr);
  return out;
}

std::string FromUtf8(std::string_view b) {
  if (b.starts_with("\xEF\xBB\xBF")) b.remove_prefix(3);
  if (b.empty()) return std::string();
  int n = MultiByteToWideChar(CP_UTF8, 0, b.data(), int(b.size()), nullptr, 0);
  if (n <= 0) return std::string();
  std::u16string wide(size_t(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, b.data(), int(b.size()), wide.data(), n);
  // Written out low byte first, so the call below reads it correctly whatever the machine's byte
  // order.
  std::string le(wide.size() * 2, '\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    le[2 * i] = char(wide[i] & 0xFF);
    le[2 * i + 1] = char(wide[i] >> 8);
  }
  return FromUtf16(le, false);
}

void SetName(ConvFileKind& k, const char16_t* name) {
  size_t n = std::char_traits<char16_t>::length(name);
  // Keeps at most 31 units, leaving room for the NUL.
  n = std::min(n, std::size(k.name) - 1);
  std::copy(name, name + n, k.name);
  k.name[n] = u'\0';
}

struct EngineRow {
  const char16_t* format;
  const char* engine;
};

// Names must match exactly what FormatRecord and NameCompound write. "Binary" and "Compound
// Document" have no row, so EngineOf returns null for them.
constexpr EngineRow kEngines[] = {
    {u"Text", "filtertext.dll"},          {u"CSV", "filtertext.dll"},
    {u"HTML", "tagseek.dll"},             {u"PL Gridlore", "sheetseek.dll"},
    {u"DI Vozuzud", "sheetseek.dll"},     {u"DU RededevAdorez", "sheetseek.dll"},
    {u"RU RavavivEvurudev", "sheetseek.dll"}, {u"ZU ZarevivUreruvadez", "sheetseek.dll"},
    {u"PL Scrivlet", "scrivseek.dll"},    {u"PL Ledgerwick", "scrivseek.dll"},
};

bool NameIs(const ConvFileKind& k, const char16_t* name) {
  size_t i = 0;
  for (; i < std::size(k.name) && k.name[i] && name[i]; ++i)
    if (k.name[i] != name[i]) return false;
  // Equal only if both names end at the same place: "Text" against "Text2" stops at index 4 and
  // fails. A record name without a NUL in its 32 units never matches.
  return i < std::size(k.name) && k.name[i] == name[i];
}

// The order is part of the format: an entry's position plus one is the low byte of the class id's
// first field.
constexpr const char16_t* kDocumentKinds[] = {u"PL Gridlore",        u"DI Vozuzud",  u"DU RededevAdorez",
                                              u"RU RavavivEvurudev", u"ZU ZarevivUreruvadez",
                                              u"PL Scrivlet",        u"PL Ledgerwick"};
constexpr uint32_t kDocumentMark = 0x7E1D0000;
constexpr uint16_t kDocumentMark3 = 0x11D1;
constexpr unsigned char kDocumentMark4[8] = {0x9A, 0x3C, 0x00, 0xC0, 0x4F, 0xA5, 0xE0, 0xD7};

}  // namespace

// Fills d->document only when every check passes; on any failure it stays untouched and
// FormatRecord falls back to its general name. DetectContent does not call this, so the caller
// must.
void NameCompound(const std::string& path, Detection* d) {
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(path);
  IStorage* storage = nullptr;
  if (!wide || FAILED(StgOpenStorage(reinterpret_cast<const WCHAR*>(wide->c_str()), nullptr,
                                     STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &storage)))
    return;
  // STATFLAG_NONAME leaves no name string to free.
  STATSTG st{};
  HRESULT hr = storage->Stat(&st, STATFLAG_NONAME);
  // Released before the result is tested, so no return below can leak it.
  storage->Release();
  if (FAILED(hr)) return;
  const GUID& id = st.clsid;
  // Wraps to a large number for an id below the mark, which the tests below refuse. 0x7E1D0003
  // gives 3, hence the third name.
  uint32_t n = id.Data1 - kDocumentMark;
  if ((id.Data1 & 0xFFFFFF00u) != kDocumentMark || n < 1 || n > std::size(kDocumentKinds) ||
      id.Data3 != kDocumentMark3 || std::memcmp(id.Data4, kDocumentMark4, 8) != 0)
    return;
  ConvFileKind& k = d->document;
  // The non-zero kind is also what tells FormatRecord that a document was recognised.
  k.kind = CONV_KIND_FILE;
  // The class id's second field holds the version: 0x0500 is major 5, minor 0.
  k.major = uint16_t(id.Data2 >> 8);
  k.minor = uint16_t(id.Data2 & 0xFF);
  // The old version 1 spreadsheet is of its own class.
  k.cls = n == 1 && k.major == 1 ? 2 : CONV_CLASS_DOCUMENT;
  SetName(k, kDocumentKinds[n - 1]);
}

// The order of the tests matters: marks and zeros first, then controls, and strict UTF-8 before
// the two looser Japanese readings. Empty input passes them all and comes out as ASCII.
Encoding DetectEncoding(std::string_view b, bool complete) {
  if (b.starts_with("\xFF\xFE")) return Encoding::kUtf16Le;
  if (b.starts_with("\xFE\xFF")) return Encoding::kUtf16Be;
  if (b.starts_with("\xEF\xBB\xBF")) return Encoding::kUtf8;
  // Zeros in nearly every other byte are UTF-16; a few stray ones in text count as controls.
  if (b.find('\0') != std::string_view::npos)
    if (Encoding wide = Utf16ByZeros(b); wide != Encoding::kBinary) return wide;
  size_t controls = 0, high = 0, i = 0;
  // Eight bytes at a time: the high bits summed, and the bytes looked at one by one only in a
  // word that may hold a control (a byte below 0x20, or 0x7F).
  for (; i + 8 <= b.size(); i += 8) {
    const uint64_t w = Word(b, i);
    // Each high bit becomes a 1 in its byte, and the product's top byte is their sum, at most 8,
    // so it cannot overflow.
    high += (((w & kHighBits) >> 7) * kOnes) >> 56;
    // Turns a 0x7F byte into zero, which the subtraction below can detect.
    const uint64_t del = w ^ (kOnes * 0x7F);
    if ((((w - kOnes * 0x20) & ~w) | ((del - kOnes) & ~del)) & kHighBits)
      for (size_t k = i; k < i + 8; ++k) controls += IsControl(At(b, k));
  }
  // The last bytes, fewer than eight, are counted one at a time.
  for (; i < b.size(); ++i) {
    controls += IsControl(At(b, i));
    high += At(b, i) >= 0x80;
  }
  // More than 5% controls is binary: in 100 bytes, 5 still pass and 6 do not.
  if (controls * 20 > b.size()) return Encoding::kBinary;
  if (high == 0) return HasJisEscape(b) ? Encoding::kJis : Encoding::kAscii;
  if (IsUtf8(b, complete)) return Encoding::kUtf8;
  // With no fault as Shift-JIS, the EUC-JP reading only decides whether it has one.
  Reading sjis = ReadAsShiftJis(b, complete), euc = ReadAsEuc(b, complete, sjis.faults == 0);
  size_t faults = std::min(sjis.faults, euc.faults);
  // Over one fault per eight high bytes in the better reading is binary: with 80 high bytes, 10
  // faults pass and 11 do not.
  if (faults * 8 > high) return Encoding::kBinary;
  if (euc.faults < sjis.faults) return Encoding::kEucJp;
  if (sjis.faults < euc.faults) return Encoding::kShiftJis;
  // Both read: EUC-JP text read as Shift-JIS is full of half-width katakana.
  return sjis.kana > euc.kana ? Encoding::kEucJp : Encoding::kShiftJis;
}

Detection DetectContent(std::string_view bytes, bool complete, std::string_view name) {
  Detection d;
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kCompoundSignature, 8) == 0) {
    d.kind = FormatKind::kCompound;
    return d;
  }
  d.encoding = DetectEncoding(bytes, complete);
  // Leaves before the extension is looked at, so a name ending in .csv or .html cannot turn binary
  // content into text.
  if (d.encoding == Encoding::kBinary) return d;
  std::string ext = Lower(Extension(name));
  // Converted first so that the tag search also works on UTF-16. A character cut at byte 4096 does
  // no harm, since at most the first 1024 converted bytes are searched.
  std::string head = ToShiftJis(bytes.substr(0, 4096), d.encoding);
  if (ext == "htm" || ext == "html" || ext == "shtml" || LooksLikeHtml(head))
    d.kind = FormatKind::kHtml;
  else if (ext == "csv")
    d.kind = FormatKind::kCsv;
  else
    d.kind = FormatKind::kText;
  return d;
}

std::string ToShiftJis(std::string_view raw, Encoding encoding) {
  switch (encoding) {
    case Encoding::kEucJp:
      return FromEuc(raw);
    case Encoding::kJis:
      return FromJis(raw);
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be:
      // Either mark is dropped, but the byte order comes from `encoding`, not from the mark.
      if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) raw.remove_prefix(2);
      return FromUtf16(raw, encoding == Encoding::kUtf16Be);
    case Encoding::kUtf8:
      return FromUtf8(raw);
    default:
      // Every other encoding, binary included, is returned as an unchanged copy.
      return std::string(raw);
  }
}

ConvFileKind FormatRecord(const Detection& d) {
  ConvFileKind k{};
  switch (d.kind) {
    case FormatKind::kText:
    case FormatKind::kCsv:
    case FormatKind::kHtml:
      k.kind = CONV_KIND_TEXT | CONV_KIND_TEXT_BIT;
      k.cls = CONV_CLASS_TEXT;
      SetName(k, d.kind == FormatKind::kText ? u"Text" : d.kind == FormatKind::kCsv ? u"CSV" : u"HTML");
      k.major = 1;
      // The encoding's number goes into the record, so renumbering the enumerators would change
      // the records.
      k.minor = uint16_t(d.encoding);
      break;
    case FormatKind::kCompound:
      // Set only if the class id was recognised; otherwise the general record below is used.
      if (d.document.kind) return d.document;
      k.kind = CONV_KIND_FILE;
      k.cls = CONV_CLASS_DOCUMENT;
      SetName(k, u"Compound Document");
      break;
    case FormatKind::kBinary:
      k.kind = CONV_KIND_FILE;
      SetName(k, u"Binary");
      break;
  }
  return k;
}

// Looks at the name alone, not at kind, class or version. The string returned is a literal and
// need not be freed.
const char* EngineOf(const ConvFileKind& format) {
  for (const EngineRow& row : kEngines)
    if (NameIs(format, row.format)) return row.engine;
  return nullptr;
}

bool IsPlainText(const ConvFileKind& format) {
  // The mask ignores the low nibble, so 0x20 and 0x22 both count as text. HTML shares the kind but
  // is left out by its name.
  return (format.kind & 0xF0) == CONV_KIND_TEXT && (NameIs(format, u"Text") || NameIs(format, u"CSV"));
}

}  // namespace vessel

#include "codes.h"

#include <vector>

#include "mailwire/codec.h"
#include "settings.h"
#include "win32/codepage.h"
#include "win32/jiscode.h"

namespace nwr {
namespace {

constexpr unsigned char kEsc = 0x1B, kSo = 0x0E, kSi = 0x0F;

bool IsTrail(unsigned char c) { return pel::cp932::IsTrailByte(c); }
bool IsEucByte(unsigned char c) { return c >= 0xA1 && c <= 0xFE; }
bool IsKana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }
bool IsJisKana(unsigned char c) { return c >= 0x21 && c <= 0x5F; }
bool IsJisByte(unsigned char c) { return c >= 0x21 && c <= 0x7E; }
bool IsSjisLead(unsigned char c) { return pel::cp932::IsLeadByte(c); }

// The length of a JIS shift sequence at p (ESC first), 0 when it is none.
size_t JisSequence(std::string_view t, size_t i) {
  if (i + 1 >= t.size()) return 0;
  unsigned char a = static_cast<unsigned char>(t[i + 1]);
  if (a == 'K' || a == 'H') return 2;
  if (i + 2 >= t.size()) return 0;
  unsigned char b = static_cast<unsigned char>(t[i + 2]);
  if (a == '$' && (b == 'B' || b == '@')) return 3;
  if (a == '(' && (b == 'B' || b == 'J' || b == 'H' || b == 'I')) return 3;
  return 0;
}

// Little-endian 16-bit units (a byte-order mark FE FF swaps them); U+FEFF dropped.
std::u16string Utf16Units(std::string_view t, size_t maxUnits) {
  bool swap = t.size() >= 2 && static_cast<unsigned char>(t[0]) == 0xFE && static_cast<unsigned char>(t[1]) == 0xFF;
  std::u16string units;
  for (size_t i = 0; i + 1 < t.size() && units.size() < maxUnits; i += 2) {
    unsigned lo = static_cast<unsigned char>(t[i]), hi = static_cast<unsigned char>(t[i + 1]);
    char16_t u = static_cast<char16_t>(swap ? (lo << 8 | hi) : (hi << 8 | lo));
    if (u != 0xFEFF) units.push_back(u);
  }
  return units;
}

bool LooksUtf16(std::string_view t) {
  std::u16string units = Utf16Units(t, 512);
  if (units.empty()) return false;
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(units.data()), static_cast<int>(units.size()),
                              nullptr, 0, nullptr, &usedDefault);
  return n > 0 && !usedDefault;
}

std::string FromUtf16(std::string_view t) {
  std::u16string units = Utf16Units(t, t.size() / 2);
  std::string out;
  for (char16_t u : units) {
    char buf[8];
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(&u), 1, buf, sizeof buf, nullptr, &usedDefault);
    if (n <= 0 || usedDefault)
      out += ' ';
    else
      out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Appends one byte, turning CR LF, a lone CR and a lone LF into CR LF.
struct LineEnds {
  std::string& out;
  bool afterCr = false;
  void Put(unsigned char c) {
    if (c == '\n') {
      if (!afterCr) out += "\r\n";
      afterCr = false;
      return;
    }
    afterCr = c == '\r';
    if (afterCr)
      out += "\r\n";
    else
      out += static_cast<char>(c);
  }
};

}  // namespace

Code DetectCode(std::string_view t) {
  enum { kNone, kFoundSjis, kFoundEuc, kFoundJis } found = kNone;
  bool undecided = false, sawFf = false;
  size_t odd = 0, n = t.size(), i = 0;
  auto at = [&](size_t k) { return static_cast<unsigned char>(t[k]); };
  while (i < n && !undecided) {
    unsigned char c = at(i);
    if ((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n' || c == '\t') {
      ++i;
      continue;
    }
    bool last = i + 1 >= n;
    if (c == kEsc) {
      if (size_t len = JisSequence(t, i)) {
        if (found == kFoundSjis || found == kFoundEuc) undecided = true;
        found = kFoundJis;
        i += len;
      } else {
        if (last) break;
        ++i;
      }
      continue;
    }
    if (c == kSo || c == kSi) {
      if (last) break;
      unsigned char d = at(i + 1);
      if (c == kSi && d == kEsc) {
        ++i;
        continue;
      }
      bool jis = c == kSo ? IsJisKana(d) : (i + 2 < n && IsJisByte(d) && IsJisByte(at(i + 2)));
      if (!jis || found == kFoundSjis || found == kFoundEuc) {
        undecided = true;
        break;
      }
      found = kFoundJis;
      i += c == kSo ? 2 : 3;
      continue;
    }
    if (c >= 0x81 && c <= 0x9F) {
      if (last) break;
      unsigned char d = at(i + 1);
      if ((c == 0x8E || c == 0x8F) && IsKana(d)) {
        i += 2;
        continue;
      }
      if (!IsTrail(d) || (sawFf && found != kFoundEuc && found != kFoundJis)) {
        undecided = true;
        break;
      }
      if (found == kNone) found = kFoundSjis;
      i += 2;
      continue;
    }
    if (IsEucByte(c)) {
      if (last) break;
      unsigned char d = at(i + 1);
      if (IsKana(c) && IsKana(d)) {
        i += 2;
        continue;
      }
      if (IsKana(c) && d >= 0x81 && d <= 0x9F && i + 2 < n && IsTrail(at(i + 2))) {
        if (found == kFoundEuc || found == kFoundJis) {
          undecided = true;
          break;
        }
        found = kFoundSjis;
        i += 3;
        continue;
      }
      if (IsEucByte(d)) {
        if (found == kFoundSjis || found == kFoundJis) {
          undecided = true;
          break;
        }
        found = kFoundEuc;
        i += 2;
        continue;
      }
      if (IsKana(c)) {
        ++i;
        continue;
      }
      if (c <= 0xFC) {
        i += 2;
        continue;
      }
      undecided = true;  // 0xFD or 0xFE before a byte that is no EUC byte
      break;
    }
    if (c == 0xFF) {
      if (found == kFoundSjis) {
        undecided = true;
        break;
      }
      sawFf = true;
    }
    ++odd;
    ++i;
  }
  if (!undecided && odd > 0 && odd * 2 >= n) undecided = true;
  if (undecided) return n >= 2 && LooksUtf16(t) ? kUtf16 : kCopy;
  switch (found) {
    case kFoundSjis: return kSjis;
    case kFoundEuc: return kEuc;
    case kFoundJis: return kJis;
    default: return kDetect;
  }
}

Code CodeForMode(int mode, bool charsetJis) {
  switch (mode) {
    case 0: return charsetJis ? kJis : kDetect;
    case 1: return kSjis;
    case 2: return kJis;
    case 3: return kEuc;
    case 4: return kCopy;
    case 5: return kUtf16;
    default: return kDetect;
  }
}

std::string ToSjis(std::string_view t, Code code) {
  if (code == kDetect) code = DetectCode(t);
  if (code == kCopy) return std::string(t);
  if (code == kUtf16) return FromUtf16(t);
  std::string out;
  out.reserve(t.size() + t.size() / 8);
  LineEnds put{out};
  size_t n = t.size();
  auto at = [&](size_t k) { return static_cast<unsigned char>(t[k]); };
  bool kanji = false, kana = false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = at(i);
    if (code == kSjis && IsSjisLead(c) && i + 1 < n && IsTrail(at(i + 1))) {
      out += static_cast<char>(c);
      out += static_cast<char>(at(++i));
    } else if (code == kEuc && IsEucByte(c) && i + 1 < n && IsEucByte(at(i + 1))) {
      uint8_t lead, trail;
      pel::jis::EucPairToSjis(c, at(i + 1), &lead, &trail);
      out += static_cast<char>(lead);
      out += static_cast<char>(trail);
      ++i;
    } else if (code == kEuc && c == 0x8E && i + 1 < n) {
      out += static_cast<char>(at(++i));
    } else if (code == kJis && c == kEsc && JisSequence(t, i)) {
      size_t len = JisSequence(t, i);
      unsigned char a = at(i + 1), b = len == 3 ? at(i + 2) : 0;
      if (a == '$' || a == 'K') {
        kanji = true;
      } else if (a == 'H') {
        kanji = false;
      } else if (b == 'I') {
        kana = true;
        kanji = false;
      } else {
        kanji = kana = false;
      }
      i += len - 1;
    } else if (code == kJis && (c == kSo || c == kSi)) {
      kana = c == kSo;
    } else if (code == kJis && kana && IsJisKana(c)) {
      out += static_cast<char>(c + 0x80);
    } else if (code == kJis && kanji && IsJisByte(c) && i + 1 < n && IsJisByte(at(i + 1))) {
      uint8_t lead, trail;
      pel::jis::JisToSjisPair(c, at(i + 1), &lead, &trail);
      out += static_cast<char>(lead);
      out += static_cast<char>(trail);
      ++i;
    } else {
      put.Put(c);
      continue;
    }
    put.afterCr = false;
  }
  return out;
}

std::string DecodeQpLine(std::string_view line) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  size_t end = line.find('\0');
  if (end != std::string_view::npos) line = line.substr(0, end);
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '=') {
      out += line[i];
      continue;
    }
    if (i + 2 < line.size()) {
      int h = hex(line[i + 1]), l = hex(line[i + 2]);
      if (h >= 0 && l >= 0) out += static_cast<char>(h << 4 | l);
      i += 2;
    } else {
      i = line.size();
    }
  }
  if (!out.empty() && (line.empty() || line.back() != '=')) out += '\n';
  return out;
}

std::string DecodeHeaderValue(std::string_view v, int mode) {
  std::string out;
  bool converted = false;
  size_t i = 0;
  while (i < v.size()) {
    if (v[i] != '=' || i + 1 >= v.size() || v[i + 1] != '?') {
      out += v[i++];
      continue;
    }
    size_t q1 = v.find('?', i + 2);
    size_t q2 = q1 == std::string_view::npos ? q1 : v.find('?', q1 + 1);
    size_t close = q2 == std::string_view::npos ? q2 : v.find("?=", q2 + 1);
    if (close == std::string_view::npos) {
      out += v[i++];
      continue;
    }
    std::string_view encoding = v.substr(q1 + 1, q2 - q1 - 1);
    if (encoding.size() != 1 || (encoding[0] != 'B' && encoding[0] != 'b' && encoding[0] != 'Q' && encoding[0] != 'q')) {
      out.append(v.substr(i));
      break;
    }
    std::string charset(v.substr(i + 2, q1 - i - 2));
    for (char& c : charset)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    std::string text(v.substr(q2 + 1, close - q2 - 1));
    std::string decoded;
    if (encoding[0] == 'B' || encoding[0] == 'b') {
      std::vector<unsigned char> bytes(text.size() + 4);
      int k = Base64DecodeBuffer(text.c_str(), bytes.data(), 0);
      decoded.assign(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(k));
    } else {
      // A word is no line: its underscores are blanks and it takes no line break.
      for (char& c : text)
        if (c == '_') c = ' ';
      decoded = DecodeQpLine(text);
      if (!decoded.empty() && (text.empty() || text.back() != '=')) decoded.pop_back();
    }
    out += ToSjisMode(decoded, mode, charset == "iso-2022-jp");
    converted = true;
    i = close + 2;
  }
  return converted ? out : ToSjisMode(v, mode, false);
}

std::string SjisToJis(std::string_view t) {
  enum { kAscii, kKanji, kKanaMode } state = kAscii;
  std::string out;
  auto leave = [&]() {
    if (state == kKanji) out += "\x1B(B";
    if (state == kKanaMode) out += static_cast<char>(kSi);
    state = kAscii;
  };
  for (size_t i = 0; i < t.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (IsKana(c)) {
      if (state != kKanaMode) {
        leave();
        out += static_cast<char>(kSo);
        state = kKanaMode;
      }
      out += static_cast<char>(c & 0x7F);
    } else if (IsSjisLead(c) && i + 1 < t.size()) {
      if (state != kKanji) {
        leave();
        out += "\x1B$B";
        state = kKanji;
      }
      uint8_t row, cell;
      pel::jis::SjisPairToJis(c, static_cast<unsigned char>(t[++i]), &row, &cell);
      out += static_cast<char>(row);
      out += static_cast<char>(cell);
    } else {
      leave();
      out += static_cast<char>(c);
    }
  }
  leave();
  return out;
}

std::string EncodeWordJis(std::string_view value) {
  std::string jis = SjisToJis(value);
  if (jis == value) return std::string(value);
  size_t p = jis.find_first_of("\x1B\x0E");
  if (p == std::string::npos) p = 0;
  return jis.substr(0, p) + "=?ISO-2022-JP?B?" + Base64(std::string_view(jis).substr(p)) + "?=";
}

std::string Base64(std::string_view data) {
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  int n = Base64EncodeBuffer(reinterpret_cast<const unsigned char*>(data.data()), out.data(),
                             static_cast<int>(data.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Base64Lines(std::string_view data) {
  std::string out;
  for (size_t i = 0;; i += 54) {
    size_t len = std::min<size_t>(54, data.size() - i);
    out += Base64(data.substr(i, len));
    out += "\r\n";
    if (len < 54) break;
  }
  return out;
}

int ReadKanjiConvMode() { return ReadDwordSetting(nullptr, "KanjiConvMode", -1); }

}  // namespace nwr

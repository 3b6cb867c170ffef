// Base64, quoted-printable and uuencode over caller-sized buffers, and their string front.
#include "mailwire/codec.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "mailwire/dataope.h"

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each byte in the Base64 alphabet, -1 for a byte outside it; '=' is 0 in the
// table of the careful walk and -1 in the table of the four-at-a-time walk.
struct Base64Values {
  signed char v[256];
  constexpr explicit Base64Values(signed char pad) : v() {
    for (int c = 0; c < 256; ++c) v[c] = -1;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    v[static_cast<unsigned char>('=')] = pad;
  }
};
constexpr Base64Values kBase64Values(0), kBase64Plain(-1);

int Base64Value(unsigned char c) { return kBase64Values.v[c]; }

// Decodes Base64 from [p, end) up to a NUL, passing over bytes outside the alphabet, and over
// line breaks as well when breaks is set; a break ends the text otherwise. Whole groups of
// four plain alphabet bytes go the quick way; the careful walk takes everything else.
int DecodeBase64Span(const unsigned char* p, const unsigned char* end, unsigned char* destination, bool breaks) {
  int out = 0, n = 0;
  unsigned char group[4];
  int values[4];
  for (;;) {
    if (n == 0) {
      while (end - p >= 4) {
        const signed char a = kBase64Plain.v[p[0]], b = kBase64Plain.v[p[1]], c = kBase64Plain.v[p[2]],
                          d = kBase64Plain.v[p[3]];
        if ((a | b | c | d) < 0) break;
        destination[out++] = static_cast<unsigned char>(a << 2 | b >> 4);
        destination[out++] = static_cast<unsigned char>(b << 4 | c >> 2);
        destination[out++] = static_cast<unsigned char>(c << 6 | d);
        p += 4;
      }
    }
    if (p == end || !*p) break;
    const unsigned char ch = *p++;
    if (ch == '\n' && !breaks) break;
    int v = Base64Value(ch);
    if (v < 0) continue;
    group[n] = ch;
    values[n++] = v;
    if (n < 4) continue;
    n = 0;
    if (group[0] == '=' || group[1] == '=') break;
    destination[out++] = static_cast<unsigned char>(values[0] << 2 | values[1] >> 4);
    if (group[2] == '=') break;
    destination[out++] = static_cast<unsigned char>(values[1] << 4 | values[2] >> 2);
    if (group[3] == '=') break;
    destination[out++] = static_cast<unsigned char>(values[2] << 6 | values[3]);
  }
  return out;
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

char UUChar(int v) { return v == 0 ? '`' : static_cast<char>(v + 32); }
// Six bits of a character; the back-quote (and a space) is 0.
int UUValue(unsigned char c) { return (c - 32) & 0x3F; }

}  // namespace

int Base64EncodedSize(int n) { return n <= 0 ? 0 : (n + 2) / 3 * 4; }

int Base64EncodeBuffer(const unsigned char* source, char* destination, int length) {
  int out = 0;
  for (int i = 0; i < length; i += 3) {
    int left = std::min(3, length - i);
    unsigned v = unsigned{source[i]} << 16;
    if (left > 1) v |= unsigned{source[i + 1]} << 8;
    if (left > 2) v |= source[i + 2];
    destination[out++] = kAlphabet[(v >> 18) & 63];
    destination[out++] = kAlphabet[(v >> 12) & 63];
    destination[out++] = left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    destination[out++] = left > 2 ? kAlphabet[v & 63] : '=';
  }
  destination[out] = '\0';
  return out;
}

int Base64DecodeBuffer(const char* source, unsigned char* destination, int) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(source);
  return DecodeBase64Span(p, p + std::strlen(source), destination, false);
}

int QuotedPrintableEncodedSize(int n) { return n <= 0 ? 1 : 4 * n + 1; }

int QuotedPrintableEncodeBuffer(const unsigned char* source, char* destination, int length) {
  static const char kHex[] = "0123456789ABCDEF";
  int out = 0, column = 0;
  auto softBreak = [&]() {
    destination[out++] = '=';
    destination[out++] = '\r';
    destination[out++] = '\n';
    column = 0;
  };
  for (int i = 0; i < length; ++i) {
    unsigned char c = source[i];
    if ((c >= '!' && c <= '<') || (c >= '>' && c <= '~')) {
      if (column + 1 >= 75) softBreak();
      destination[out++] = static_cast<char>(c);
      column += 1;
    } else {
      if (column + 3 >= 75) softBreak();
      destination[out++] = '=';
      destination[out++] = kHex[c >> 4];
      destination[out++] = kHex[c & 15];
      column += 3;
    }
  }
  destination[out] = '\0';
  return out;
}

int QuotedPrintableDecodeBuffer(const char* source, unsigned char* destination, int size) {
  if (!source || !destination || size == 0) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(source);
  int out = 0, runStart = -1;
  auto put = [&](unsigned char c, bool copiedBlank) {
    if (out >= size) return false;
    if (copiedBlank) {
      if (runStart < 0) runStart = out;
    } else {
      runStart = -1;
    }
    destination[out++] = c;
    return true;
  };
  while (*p) {
    if (*p != '=') {
      if (!put(*p, *p == ' ' || *p == '\t')) break;
      ++p;
      continue;
    }
    unsigned char a = p[1];
    if (a == '\0') break;
    if (a == '\n' || a == '\r' || a == '\t' || a == ' ') {
      p += 1;
      while (*p == ' ' || *p == '\t') ++p;
      if (*p == '\r') {
        ++p;
        if (*p == '\n') ++p;
      } else if (*p == '\n') {
        ++p;
      }
      continue;
    }
    unsigned char b = p[2];
    if (b == '\0') break;
    int hi = HexValue(a), lo = HexValue(b);
    p += 3;
    if (hi >= 0 && lo >= 0 && !put(static_cast<unsigned char>(hi << 4 | lo), false)) break;
  }
  if (runStart >= 0) out = runStart;
  return out;
}

int UUEncodedSize(int n) {
  if (n <= 0) return 3;
  int c = (n * 4 + 2) / 3;
  return c + 9 * ((c + 59) / 60) + 3;
}

int UUEncodeLine(const unsigned char* source, char* destination, int length) {
  int out = 0;
  destination[out++] = static_cast<char>(length % 64 + 32);
  for (int i = 0; i < length; i += 3) {
    unsigned char b0 = source[i], b1 = i + 1 < length ? source[i + 1] : 0, b2 = i + 2 < length ? source[i + 2] : 0;
    destination[out++] = UUChar(b0 >> 2);
    destination[out++] = UUChar(((b0 & 3) << 4) | (b1 >> 4));
    destination[out++] = UUChar(((b1 & 15) << 2) | (b2 >> 6));
    destination[out++] = UUChar(b2 & 63);
  }
  destination[out] = '\0';
  return out;
}

int UUDecodeLine(const char* source, unsigned char* destination, int) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(source);
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return 0;
  int count = UUValue(*p++);
  int groups = (count * 4 / 3 + 3) / 4;
  int out = 0;
  for (int g = 0; g < groups; ++g) {
    int v[4];
    for (int& x : v) {
      x = *p ? UUValue(*p) : 0;  // a line cut short reads as zeros, never past its end
      if (*p) ++p;
    }
    // The last group goes through a scratch, so nothing is written beyond the count.
    unsigned char bytes[3] = {static_cast<unsigned char>(v[0] << 2 | v[1] >> 4),
                              static_cast<unsigned char>(v[1] << 4 | v[2] >> 2),
                              static_cast<unsigned char>(v[2] << 6 | v[3])};
    for (unsigned char b : bytes)
      if (out < count) destination[out++] = b;
  }
  return count;
}

int DecodedSize(int n) { return n; }
int NullEntry() { return 0; }

// ---- the string front

const AFX_MSGMAP* CCodec::GetMessageMap() const { return GetThisMessageMap(); }
const AFX_MSGMAP* CCodec::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, &entries[0]};
  return &map;
}

CCodec::CCodec() = default;
CCodec::~CCodec() = default;

namespace {
// Sizes out, lets fill write into it, then cuts it to what fill reports.
template <class Fill>
void Produce(CString& out, int size, Fill fill) {
  std::string buffer(static_cast<size_t>(std::max(size, 0)) + 1, '\0');
  int n = fill(buffer.data());
  buffer.resize(static_cast<size_t>(std::clamp(n, 0, size)));
  out = CString(std::string_view(buffer));
}
const unsigned char* Bytes(const CString& s) { return reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(s)); }
}  // namespace

void CCodec::EncodeBase64(const CString& in, CString& out) {
  Produce(out, Base64EncodedSize(in.GetLength()),
          [&](char* d) { return Base64EncodeBuffer(Bytes(in), d, in.GetLength()); });
}

// The line breaks are passed over in the one walk (a copy without them cost as much as the decoding).
void CCodec::DecodeBase64(const CString& in, CString& out) {
  const std::string& text = in.str();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  Produce(out, DecodedSize(in.GetLength()), [&](char* d) {
    return DecodeBase64Span(p, p + text.size(), reinterpret_cast<unsigned char*>(d), true);
  });
}

void CCodec::EncodeQuotedPrintable(const CString& in, CString& out) {
  Produce(out, QuotedPrintableEncodedSize(in.GetLength()),
          [&](char* d) { return QuotedPrintableEncodeBuffer(Bytes(in), d, in.GetLength()); });
}

void CCodec::DecodeQuotedPrintable(const CString& in, CString& out) {
  int size = DecodedSize(in.GetLength());
  Produce(out, size, [&](char* d) {
    return QuotedPrintableDecodeBuffer(in, reinterpret_cast<unsigned char*>(d), size);
  });
}

void CCodec::EncodeUU(const CString& in, CString& out) {
  const unsigned char* p = Bytes(in);
  int n = in.GetLength();
  Produce(out, UUEncodedSize(n), [&](char* d) {
    int at = 0;
    for (int i = 0; i < n; i += 45) {
      at += UUEncodeLine(p + i, d + at, std::min(45, n - i));
      d[at++] = '\r';
      d[at++] = '\n';
    }
    d[at++] = '`';
    d[at++] = '\r';
    d[at++] = '\n';
    return at;
  });
}

void CCodec::DecodeUU(const CString& in, CString& out) {
  const std::string& text = in.str();
  int size = DecodedSize(in.GetLength());
  Produce(out, size, [&](char* d) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    int at = 0;
    while (i < text.size() && at < size) {
      size_t end = text.find_first_of("\r\n", i);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(i, end - i);  // NUL-terminated, so the line decodes alone
      unsigned char bytes[64];
      int count = UUDecodeLine(line.c_str(), bytes, 0);
      // A malformed line may claim more bytes than the text could hold: keep within the output.
      int keep = std::min(count, size - at);
      std::memcpy(d + at, bytes, static_cast<size_t>(keep));
      at += keep;
      i = end;
      while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
    }
    return at;
  });
}

BOOL CCodec::IsBinary(const CString& text) {
  for (unsigned char c : text.str())
    if (c == 0 || c == 0x1A || c >= 0x80) return TRUE;
  return FALSE;
}

BOOL CCodec::IsText(const CString& text) { return !IsBinary(text); }

bool CCodec::DetectorReads(const std::string& charset) {
  return charset.empty() || charset.rfind("iso-2022-jp", 0) == 0 || charset == "shift_jis" || charset == "shift-jis" ||
         charset == "sjis" || charset == "cp932" || charset == "windows-31j" || charset == "x-sjis" ||
         charset == "euc-jp" || charset == "x-euc-jp" || charset == "us-ascii";
}

std::string CCodec::CharsetToCp932(const std::string& charset, const std::string& bytes) {
  std::string name = charset.substr(0, charset.find('*'));  // an RFC 2231 language tag
  iconv_t cd = iconv_open("CP932", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return bytes;
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size(), outLeft = out.size();
  char* at = out.data();
  size_t r = iconv(cd, &in, &inLeft, &at, &outLeft);
  if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &at, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft) return bytes;
  out.resize(out.size() - outLeft);
  return out;
}

std::string CCodec::TextToCp932(const std::string& charset, const std::string& bytes) {
  std::string lower(charset);
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  if (!DetectorReads(lower)) return CharsetToCp932(lower, bytes);
  CCodec codec;
  CString out;
  codec.ConvertToShiftJis(CString(std::string_view(bytes)), out);
  return out.str();
}

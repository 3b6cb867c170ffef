#include <iconv.h>

#include <string>
#include <string_view>

#include "mailwire/codec.h"
#include "mailwire/mimeheader.h"

namespace {

std::string LowerOf(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// Charsets whose bytes the code detector reads as they are.
bool DetectorReads(const std::string& charset) {
  return charset.empty() || charset.rfind("iso-2022-jp", 0) == 0 || charset == "shift_jis" || charset == "shift-jis" ||
         charset == "sjis" || charset == "cp932" || charset == "windows-31j" || charset == "x-sjis" ||
         charset == "euc-jp" || charset == "x-euc-jp" || charset == "us-ascii";
}

// The bytes in CP932 when iconv knows the charset and every byte converts; else unchanged.
std::string ToCp932(const std::string& charset, const std::string& bytes) {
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

}  // namespace

BOOL CMimeHeader::DecodeWords(const CString& value, CString& out) {
  std::string_view v(value.str());
  std::string raw;
  CCodec codec;
  size_t i = 0;
  while (i < v.size()) {
    size_t open = v.find("=?", i);
    if (open == std::string_view::npos) break;
    raw.append(v.substr(i, open - i));
    // The charset runs to the first '?' that has one byte and another '?' behind it.
    size_t q = open + 2;
    for (; q + 2 < v.size(); ++q)
      if (v[q] == '?' && v[q + 2] == '?') break;
    char kind = q + 2 < v.size() ? v[q + 1] : 0;
    if (!(kind == 'B' || kind == 'b' || kind == 'Q' || kind == 'q')) {
      raw.append("=?");
      i = open + 2;
      continue;
    }
    size_t textAt = q + 3, close = v.find("?=", textAt);
    if (close == std::string_view::npos) {
      raw.append(v.substr(open));  // an unclosed word stays as it stands
      i = v.size();
      break;
    }
    std::string charset = LowerOf(v.substr(open + 2, q - open - 2));
    std::string encoded(v.substr(textAt, close - textAt));
    CString decoded;
    if (kind == 'B' || kind == 'b') {
      codec.DecodeBase64(CString(std::string_view(encoded)), decoded);
    } else {
      // Outside the Japanese charsets an underscore is the space of the Q form.
      if (!DetectorReads(charset))
        for (char& c : encoded)
          if (c == '_') c = ' ';
      codec.DecodeQuotedPrintable(CString(std::string_view(encoded)), decoded);
    }
    raw += DetectorReads(charset) ? decoded.str() : ToCp932(charset, decoded.str());
    i = close + 2;
  }
  if (i < v.size()) raw.append(v.substr(i));
  codec.ConvertToShiftJis(CString(std::string_view(raw)), out);
  return TRUE;
}

BOOL CMimeHeader::DecodeFields(CMimeHeader& destination) const {
  for (POSITION p = GetHeadPosition(); p;) {
    CString name, value, decoded;
    GetNext(p, name, value);
    DecodeWords(value, decoded);
    destination.AddTail(name, decoded);
  }
  return TRUE;
}

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>

#include "mailwire/codec.h"
#include "mailwire/dataope.h"
#include "mailwire/mimeheader.h"
#include "mailwire/tokenizer.h"
#include "mailwire/uuparser.h"
#include "win32/codepage.h"

namespace {

std::string LowerOf(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

}  // namespace

BOOL CMimeHeader::DecodeWords(const CString& value, CString& out) {
  std::string_view v(value.str());
  std::string raw;
  CCodec codec;
  size_t i = 0;
  bool afterWord = false;
  while (i < v.size()) {
    size_t open = v.find("=?", i);
    if (open == std::string_view::npos) break;
    std::string_view gap = v.substr(i, open - i);
    // The charset runs to the first '?' that has one byte and another '?' behind it.
    size_t q = open + 2;
    for (; q + 2 < v.size(); ++q)
      if (v[q] == '?' && v[q + 2] == '?') break;
    char kind = q + 2 < v.size() ? v[q + 1] : 0;
    if (!(kind == 'B' || kind == 'b' || kind == 'Q' || kind == 'q')) {
      raw.append(gap);
      raw.append("=?");
      afterWord = false;
      i = open + 2;
      continue;
    }
    size_t textAt = q + 3, close = v.find("?=", textAt);
    if (close == std::string_view::npos) {
      raw.append(gap);
      raw.append(v.substr(open));  // an unclosed word stays as it stands
      i = v.size();
      break;
    }
    // White space between two encoded-words is no part of the text (it is where lines fold).
    if (!afterWord || gap.find_first_not_of(" \t\r\n") != std::string_view::npos) raw.append(gap);
    afterWord = true;
    std::string charset = LowerOf(v.substr(open + 2, q - open - 2));
    std::string encoded(v.substr(textAt, close - textAt));
    CString decoded;
    if (kind == 'B' || kind == 'b') {
      codec.DecodeBase64(CString(std::string_view(encoded)), decoded);
    } else {
      // Outside the Japanese charsets an underscore is the space of the Q form.
      if (!CCodec::DetectorReads(charset))
        for (char& c : encoded)
          if (c == '_') c = ' ';
      codec.DecodeQuotedPrintable(CString(std::string_view(encoded)), decoded);
    }
    raw += CCodec::DetectorReads(charset) ? decoded.str() : CCodec::CharsetToCp932(charset, decoded.str());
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

namespace {

std::atomic<bool> g_longLines{false};

bool Plain(const CString& text) {
  for (unsigned char c : text.str())
    if (c == 0 || c == 26 || c >= 128) return false;
  return true;
}

CString Jis(const CString& sjis) {
  CCodec codec;
  CString out;
  codec.ToJis(sjis, out);
  return out;
}

// One encoded-word of Shift-JIS text.
std::string Word(int mode, const CString& sjis) {
  CCodec codec;
  CString body;
  if (mode == 6) {
    codec.EncodeQuotedPrintable(Jis(sjis), body);
    return "=?ISO-2022-JP?Q?" + body.str() + "?=";
  }
  codec.EncodeBase64(Jis(sjis), body);
  std::string b = body.str();
  while (!b.empty() && (b.back() == ' ' || b.back() == '\t' || b.back() == '\r' || b.back() == '\n')) b.pop_back();
  return "=?ISO-2022-JP?B?" + b + "?=";
}

bool Lead(unsigned char c) { return pel::cp932::IsLeadByte(c); }

// Encoded-words of at most 75 characters, split between characters, separated by blanks.
std::string Words(int mode, const CString& sjis) {
  if (g_longLines) return Word(mode, sjis);
  const std::string& s = sjis.str();
  std::string out, chunk;
  for (size_t i = 0; i < s.size();) {
    size_t n = Lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    std::string longer = chunk + s.substr(i, n);
    if (!chunk.empty() && Word(mode, CString(std::string_view(longer))).size() > 75) {
      if (!out.empty()) out += ' ';
      out += Word(mode, CString(std::string_view(chunk)));
      chunk = s.substr(i, n);
    } else {
      chunk = longer;
    }
    i += n;
  }
  if (!chunk.empty()) {
    if (!out.empty()) out += ' ';
    out += Word(mode, CString(std::string_view(chunk)));
  }
  return out;
}

}  // namespace

void CMimeHeader::SetLongHeaderLines(BOOL on) { g_longLines = on != FALSE; }
BOOL CMimeHeader::GetLongHeaderLines() { return g_longLines ? TRUE : FALSE; }

BOOL CMimeHeader::EncodeWord(BOOL whole, int mode, const CString& text, CString& out) {
  if (Plain(text)) {
    out = text;
    return TRUE;
  }
  CCodec codec;
  if (mode == 1) {
    codec.EncodeUU(text, out);
  } else if (mode == 2) {
    out = Jis(text);
  } else if ((mode == 5 || mode == 6) && whole) {
    out = CString(std::string_view(Words(mode, text)));
  } else if (mode == 5 || mode == 6) {
    std::string result;
    const std::string& s = text.str();
    CDataOpe ope;
    int position = 0, start = 0, copied = 0;
    CString run;
    while (ope.FindDoubleByteRun(position, start, s.data(), static_cast<int>(s.size()), run)) {
      result.append(s, static_cast<size_t>(copied), static_cast<size_t>(start - copied));
      result += Words(mode, run);
      copied = position;
    }
    result.append(s, static_cast<size_t>(copied), std::string::npos);
    out = CString(std::string_view(result));
  } else {
    out = text;
  }
  return TRUE;
}

BOOL CMimeHeader::EncodeValue(BOOL whole, int mode, const CString& value, CString& out) {
  out = value;
  if (Plain(value)) return TRUE;
  CMailTokenizer tokenizer;
  tokenizer.Tokenize(value);
  std::string text = value.str();
  for (POSITION p = tokenizer.GetTailPosition(); p;) {
    CMailToken* token = tokenizer.GetPrev(p);
    if (token->m_nKind != 2 && token->m_nKind != 3 && token->m_nKind != 4) continue;
    CString encoded;
    EncodeWord(whole, mode, token->m_strText, encoded);
    if (encoded.str() == token->m_strText.str()) continue;
    size_t at = text.find(token->m_strText.str(), static_cast<size_t>(std::max(token->m_nOffset, 0)));
    if (at != std::string::npos) text.replace(at, token->m_strText.str().size(), encoded.str());
  }
  out = CString(std::string_view(text));
  return TRUE;
}

BOOL CMimeHeader::EncodeFields(int mode, CMimeHeader& destination) const {
  destination.RemoveAll();
  for (POSITION p = GetHeadPosition(); p;) {
    CString name, value, encoded;
    GetNext(p, name, value);
    BOOL whole = name.CompareNoCase("Content-Type") != 0 && name.CompareNoCase("Content-Disposition") != 0;
    EncodeValue(whole, mode, value, encoded);
    destination.AddTail(name, encoded);
  }
  return TRUE;
}

void CMimeHeader::DotStuff(const CString& in, CString& out) {
  std::string s = in.str();
  for (size_t at = s.find("\r\n."); at != std::string::npos; at = s.find("\r\n.", at + 4)) s.insert(at + 2, 1, '.');
  out = CString(std::string_view(s));
}

void CMimeHeader::DotUnstuff(const CString& in, CString& out) {
  std::string s = in.str();
  for (size_t at = s.find("\r\n.."); at != std::string::npos; at = s.find("\r\n..", at + 3)) s.erase(at + 2, 1);
  out = CString(std::string_view(s));
}

BOOL CMimeHeader::EncodeBody(int kind, const CString& source, CString& out) {
  if (kind < 1 || kind > 6) return TRUE;
  out.Empty();
  if (source.IsEmpty()) return TRUE;
  CCodec codec;
  CString t;
  switch (kind) {
    case 1:
      codec.EncodeUU(source, t);
      // A name on the begin line, so the block is found again (by the scanner and by uudecode).
      out = "begin 666 data\r\n" + t + "end\r\n";
      break;
    case 2: {
      int code = codec.GetKanjiCode(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(source)), source.GetLength());
      if (code == 2) t = Jis(source);
      else if (code == 3 || code == 5) {
        CString sjis;
        codec.ConvertCode(code, source, sjis);
        t = Jis(sjis);
      } else {
        t = source;
      }
      DotStuff(t, out);
      break;
    }
    case 3:
      DotStuff(source, out);
      break;
    case 4:
      out = source;
      break;
    case 5: {
      codec.EncodeBase64(source, t);
      std::string b = t.str(), lines;
      b.erase(std::remove_if(b.begin(), b.end(), [](char c) { return c == '\r' || c == '\n'; }), b.end());
      for (size_t i = 0; i < b.size(); i += 72) lines += b.substr(i, 72) + "\r\n";
      out = CString(std::string_view(lines));
      break;
    }
    case 6:
      codec.EncodeQuotedPrintable(source, t);
      DotStuff(t, out);
      break;
  }
  return TRUE;
}

BOOL CMimeHeader::DecodeBody(int kind, const CString& source, CString& out) {
  CCodec codec;
  CString t;
  switch (kind) {
    case 1: {
      CUUEncodeParser scanner;
      scanner.Parse(source);
      t = scanner.GetCount() > 1 ? scanner.GetDecodedData(1) : scanner.GetDecodedData(0);
      codec.ConvertToShiftJis(t, out);
      break;
    }
    case 2: {
      DotUnstuff(source, t);
      int code = codec.GetKanjiCode(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(t)), t.GetLength());
      if (code == 0 || code == 1) code = 4;
      if (code == 2) out = t;
      else codec.ConvertCode(code, t, out);
      break;
    }
    case 3:
      DotUnstuff(source, t);
      codec.ConvertToShiftJis(t, out);
      break;
    case 5:
      codec.DecodeBase64(source, t);
      codec.ConvertToShiftJis(t, out);
      break;
    case 6: {
      CString u;
      DotUnstuff(source, u);
      codec.DecodeQuotedPrintable(u, t);
      codec.ConvertToShiftJis(t, out);
      break;
    }
    default:
      out = source;
  }
  return TRUE;
}

BOOL CMimeHeader::DecodeText(int kind, const CString& source, CString& out) {
  CCodec codec;
  CString t, sjis;
  switch (kind) {
    case 1:
      codec.DecodeUU(source, t);
      break;
    case 2:
    case 3:
      DotUnstuff(source, t);
      break;
    case 5:
      codec.DecodeBase64(source, t);
      break;
    case 6:
      codec.DecodeQuotedPrintable(source, t);
      break;
    default:
      out = source;
      return TRUE;
  }
  codec.ConvertToShiftJis(t, sjis);
  out = Jis(sjis);
  return TRUE;
}

void CMimeHeader::FoldLines(const CString& header, CString& out) {
  if (g_longLines) {
    out = header;
    return;
  }
  const std::string& s = header.str();
  std::string result;
  for (size_t at = 0; at < s.size();) {
    size_t lf = s.find("\r\n", at);
    size_t end = lf == std::string::npos ? s.size() : lf;
    std::string line = s.substr(at, end - at);
    // Break before the last blank within the first 76 characters (or the first one after),
    // never before the first word of the value.
    size_t colon = line.find(':');
    size_t floor = colon == std::string::npos ? 0 : line.find_first_not_of(" \t", colon + 1);
    if (floor == std::string::npos) floor = line.size();
    while (line.size() > 76) {
      size_t cut = line.find_last_of(" \t", 76);
      if (cut == std::string::npos || cut <= floor) cut = line.find_first_of(" \t", std::max<size_t>(77, floor));
      if (cut == std::string::npos) break;
      size_t rest = line.find_first_not_of(" \t", cut);
      if (rest == std::string::npos) break;
      result += line.substr(0, cut) + "\r\n ";
      line = line.substr(rest);
      floor = 0;
    }
    result += line;
    if (lf != std::string::npos) result += "\r\n";
    at = lf == std::string::npos ? s.size() : lf + 2;
  }
  out = CString(std::string_view(result));
}

#include "charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "win32/codepage.h"

namespace accessdesk::charset {
namespace {

struct Converter {
  iconv_t cd;
  bool afterCr = false;  // a CR ended the last call: an LF at the start of the next belongs to it
};

void Step(Converter* c, char** in, size_t* inLeft, std::u16string* wide, std::u16string* text);

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool StartsNoCase(std::string_view text, std::string_view head) {
  if (text.size() < head.size()) return false;
  for (size_t i = 0; i < head.size(); ++i)
    if (Lower(text[i]) != Lower(head[i])) return false;
  return true;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// A charset name as pages write it: letters, digits and a few marks, quotes and blanks around
// it dropped. Anything else (a "/" would give the system converter options) names nothing.
std::string CleanName(std::string_view name) {
  while (!name.empty() && (Blank(name.front()) || name.front() == '"' || name.front() == '\'')) name.remove_prefix(1);
  while (!name.empty() && (Blank(name.back()) || name.back() == '"' || name.back() == '\'' || name.back() == ';'))
    name.remove_suffix(1);
  if (name.empty() || name.size() > 40) return {};
  std::string out;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == ':' || c == '+';
    if (!ok) return {};
    out += Lower(c);
  }
  return out;
}

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// The value of charset= in a Content-Type text, empty when none.
std::string_view CharsetParameter(std::string_view content) {
  for (size_t at = 0; at + 7 <= content.size(); ++at) {
    if (!StartsNoCase(content.substr(at), "charset")) continue;
    size_t p = at + 7;
    while (p < content.size() && Blank(content[p])) ++p;
    if (p >= content.size() || content[p] != '=') continue;
    ++p;
    while (p < content.size() && (Blank(content[p]) || content[p] == '"' || content[p] == '\'')) ++p;
    size_t end = p;
    while (end < content.size() && !Blank(content[end]) && content[end] != ';' && content[end] != '"' &&
           content[end] != '\'')
      ++end;
    return content.substr(p, end - p);
  }
  return {};
}

// The attributes of a tag from `p` (after its name) to its ">": name and value pairs, values in
// quotes or bare. Calls take(name, value) for each; returns the position after the tag.
template <typename Take>
size_t ReadAttributes(std::string_view t, size_t p, Take take) {
  while (p < t.size() && t[p] != '>') {
    while (p < t.size() && (Blank(t[p]) || t[p] == '/')) ++p;
    const size_t nameStart = p;
    while (p < t.size() && !Blank(t[p]) && t[p] != '=' && t[p] != '>' && t[p] != '/') ++p;
    const std::string_view name = t.substr(nameStart, p - nameStart);
    while (p < t.size() && Blank(t[p])) ++p;
    std::string_view value;
    if (p < t.size() && t[p] == '=') {
      ++p;
      while (p < t.size() && Blank(t[p])) ++p;
      if (p < t.size() && (t[p] == '"' || t[p] == '\'')) {
        const char quote = t[p++];
        const size_t close = t.find(quote, p);
        if (close == std::string_view::npos) return t.size();
        value = t.substr(p, close - p);
        p = close + 1;
      } else {
        const size_t start = p;
        while (p < t.size() && !Blank(t[p]) && t[p] != '>') ++p;
        value = t.substr(start, p - start);
      }
    }
    if (name.empty() && p < t.size() && t[p] != '>') ++p;  // a stray mark
    else if (!name.empty()) take(name, value);
  }
  return p;
}

}  // namespace

int CodeOfName(const std::string& raw, void** converter) {
  if (converter) *converter = nullptr;
  const std::string name = CleanName(raw);
  if (name.empty()) return kKanjiUndecided;
  if (StartsNoCase(name, "iso-2022-jp")) return kKanjiJis;
  if (StartsNoCase(name, "iso-10646") || StartsNoCase(name, "unicode-") ||
      OneOf(name, {"utf-16", "utf16", "utf-16le", "ucs-2", "unicode"}))
    return kKanjiUtf16;
  if (OneOf(name, {"utf-8", "utf8"})) return kKanjiUtf8;
  if (OneOf(name, {"shift_jis", "shift-jis", "sjis", "x-sjis", "windows-31j", "cp932", "ms932", "ms_kanji",
                   "csshiftjis", "x-ms-cp932", "cswindows31j"}))
    return kKanjiSjis;
  if (OneOf(name, {"euc-jp", "x-euc-jp", "eucjp", "euc_jp", "cseucpkdfmtjapanese", "ujis"})) return kKanjiEuc;
  if (OneOf(name, {"us-ascii", "ascii", "iso646-us", "ansi_x3.4-1968", "x-user-defined"})) return kKanjiUndecided;
  if (!converter) return kKanjiUndecided;
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return kKanjiUndecided;
  *converter = new Converter{cd};
  return kKanjiDeclared;
}

std::string NamedInPage(const char* data, int length) {
  if (!data || length <= 0) return {};
  const std::string_view t(data, static_cast<size_t>(length));
  size_t p = 0;
  if (t.compare(0, 3, "\xEF\xBB\xBF") == 0) p = 3;
  if (StartsNoCase(t.substr(p), "<?xml")) {
    const size_t end = t.find("?>", p);
    if (end == std::string_view::npos) return {};
    std::string found;
    ReadAttributes(t.substr(0, end), p + 5, [&](std::string_view name, std::string_view value) {
      if (found.empty() && StartsNoCase(name, "encoding") && name.size() == 8) found = value;
    });
    if (!found.empty()) return found;
    p = end + 2;
  }
  while ((p = t.find('<', p)) != std::string_view::npos) {
    if (t.compare(p, 4, "<!--") == 0) {
      const size_t end = t.find("-->", p + 4);
      if (end == std::string_view::npos) break;
      p = end + 3;
      continue;
    }
    if (!StartsNoCase(t.substr(p), "<meta") || p + 5 >= t.size() || !(Blank(t[p + 5]) || t[p + 5] == '/')) {
      ++p;
      continue;
    }
    std::string charset, content;
    bool contentType = false;
    p = ReadAttributes(t, p + 5, [&](std::string_view name, std::string_view value) {
      if (name.size() == 7 && StartsNoCase(name, "charset")) charset = value;
      if (name.size() == 10 && StartsNoCase(name, "http-equiv"))
        contentType = value.size() == 12 && StartsNoCase(value, "content-type");
      if (name.size() == 7 && StartsNoCase(name, "content")) content = value;
    });
    if (!charset.empty()) return charset;
    if (contentType) {
      const std::string_view named = CharsetParameter(content);
      if (!named.empty()) return std::string(named);
    }
  }
  return {};
}

void Convert(void* converter, const unsigned char* source, uint32_t length, uint32_t* used, unsigned char* dest,
             uint32_t size, uint32_t* written) {
  *used = *written = 0;
  auto* c = static_cast<Converter*>(converter);
  if (!c || !source || !dest) return;
  // Every unit gives at most two bytes, a line end's CR LF included.
  const size_t units = size / 2;
  if (units == 0) return;
  std::u16string wide(units, u'\0');
  char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(source));
  size_t inLeft = length;
  std::u16string text;
  // Again while what was taken gave nothing (the LF of a CR LF cut by the blocks, a mark):
  // a call that takes bytes and writes none would end the data for its caller.
  for (size_t before = inLeft + 1; text.empty() && inLeft > 0 && inLeft < before;) {
    before = inLeft;
    Step(c, &in, &inLeft, &wide, &text);
  }
  *used = static_cast<uint32_t>(length - inLeft);
  if (text.empty()) return;
  BOOL usedDefault = FALSE;
  const int r = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(text.size()),
                                    reinterpret_cast<char*>(dest), static_cast<int>(size), " ", &usedDefault);
  *written = r > 0 ? static_cast<uint32_t>(r) : 0;
}

namespace {

// One conversion into as many units as `wide` holds, line ends made CR LF into `text`.
void Step(Converter* c, char** in, size_t* inLeft, std::u16string* wide, std::u16string* text) {
  const size_t units = wide->size();
  char* out = reinterpret_cast<char*>(wide->data());
  size_t outLeft = units * 2;
  while (*inLeft > 0 && outLeft >= 2) {
    if (iconv(c->cd, in, inLeft, &out, &outLeft) != static_cast<size_t>(-1)) break;
    // The destination is full, or a character waits for its rest.
    if (errno != EILSEQ || outLeft < 2) break;
    const char16_t replacement = 0xFFFD;
    std::memcpy(out, &replacement, 2);
    out += 2;
    outLeft -= 2;
    ++*in;
    --*inLeft;
  }
  const size_t n = (units * 2 - outLeft) / 2;
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = (*wide)[i];
    if (u == u'\n' && c->afterCr) {
      c->afterCr = false;
      continue;
    }
    c->afterCr = u == u'\r';
    if (u == u'\r' || u == u'\n') {
      *text += u"\r\n";
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && (*wide)[i + 1] >= 0xDC00 && (*wide)[i + 1] <= 0xDFFF) {
      *text += u'\xFFFD';  // past the first plane: one blank
      ++i;
    } else if (u != 0xFEFF) {
      *text += u;
    }
  }
}

}  // namespace

void FreeConverter(void** converter) {
  if (!converter || !*converter) return;
  auto* c = static_cast<Converter*>(*converter);
  iconv_close(c->cd);
  delete c;
  *converter = nullptr;
}

}  // namespace accessdesk::charset

#include "mime.h"

#include "codes.h"
#include "html.h"

namespace nwr {

bool Reader::Next(std::string_view* line, size_t* start, bool* last) {
  if (pos >= length) return false;
  *start = pos;
  size_t e = pos;
  while (e < length && data[e] != '\r' && data[e] != '\n') ++e;
  *line = std::string_view(data + pos, e - pos);
  if (e < length) {
    char c = data[e++];
    if (e < length && (data[e] == '\r' || data[e] == '\n') && data[e] != c) ++e;
  }
  pos = e;
  *last = pos >= length;
  return true;
}

bool NextHeaderLine(Reader& in, std::string* line, bool* empty) {
  std::string_view l;
  size_t start = 0;
  bool last = false;
  *empty = false;
  for (;;) {
    if (!in.Next(&l, &start, &last)) return false;
    bool store = (!l.empty() && l[0] == 'V' && StartsNoCase(l, "VornNews Cache Data Format")) ||
                 (!l.empty() && l[0] == '2' && StartsNoCase(l, "220 0 article"));
    if (!store) break;
  }
  if (l.empty()) {
    *empty = true;
    return false;
  }
  *line = std::string(l);
  std::string_view next;
  while (!in.AtEnd()) {
    size_t save = in.pos;
    if (!in.Next(&next, &start, &last) || next.empty() || (next[0] != ' ' && next[0] != '\t')) {
      in.pos = save;
      break;
    }
    *line += next;
  }
  return true;
}

void ReadParameters(std::string_view v, bool disposition, int mode, Parameters* p) {
  size_t i = 0, n = v.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < n) {
    while (i < n && (blank(v[i]) || v[i] == ';')) ++i;
    size_t s = i;
    while (i < n && !blank(v[i]) && v[i] != ';' && v[i] != '=') ++i;
    std::string word(v.substr(s, i - s));
    size_t j = i;
    while (j < n && blank(v[j])) ++j;
    if (j < n && v[j] == '=') {
      i = j + 1;
      while (i < n && blank(v[i])) ++i;
      std::string value;
      if (i < n && (v[i] == '"' || v[i] == '\'')) {
        char q = v[i++];
        size_t e = v.find(q, i);
        if (e == std::string_view::npos) e = n;
        value = std::string(v.substr(i, e - i));
        i = e < n ? e + 1 : n;
      } else {
        // An unquoted value ends at a ';' as at a blank, so the next parameter stays apart.
        size_t e = i;
        while (e < n && !blank(v[e]) && v[e] != ';') ++e;
        value = std::string(v.substr(i, e - i));
        i = e;
      }
      std::string name = Lower(word);
      if (name == "boundary" && !disposition) {
        p->boundaryLine = "--" + value;
      } else if ((name == "name" && !disposition) || name == "filename") {
        if (p->fileName.empty()) p->fileName = DecodeHeaderValue(value, mode);
      } else if (name == "charset" && !disposition) {
        p->charsetJis = Lower(value) == "iso-2022-jp";
      }
      continue;
    }
    if (word.empty()) {
      if (i < n && v[i] == '=') ++i;
      continue;
    }
    std::string lower = Lower(word);
    if (disposition) {
      if (lower == "inline") p->inlineFlag = 1;
      if (lower == "attachment") p->inlineFlag = 0;
    } else if (p->type.empty() && word.find('/') != std::string::npos) {
      p->type = word;
    }
  }
}

std::string SniffType(std::string_view data) {
  if (data.starts_with("BM")) return "image/x-bitmap";
  if (data.starts_with("GIF")) return "image/gif";
  if (data.size() >= 10 && data.substr(6, 4) == "JFIF") return "image/jpeg";
  if (data.starts_with("#define")) return "image/x-xbitmap";
  return {};
}

bool IsTextType(std::string_view t) {
  return t.empty() || StartsNoCase(t, "text/plain") || StartsNoCase(t, "text/html");
}

int TransferEncoding(std::string_view value) {
  static const char* const names[] = {"base64", "x-uue", "7bit", "8bit", "quoted-printable", "binary"};
  std::string lastWord;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == ';')) ++i;
    size_t s = i;
    while (i < value.size() && value[i] != ' ' && value[i] != '\t' && value[i] != ';') ++i;
    if (i > s) lastWord = Lower(value.substr(s, i - s));
  }
  for (int k = 0; k < 6; ++k)
    if (lastWord == names[k]) return k + 1;
  return 0;
}

}  // namespace nwr

/*
 * Splits writable attribute text in place and turns the values into numbers, alignment codes,
 * lengths and colours. HtmParseAttribute and HtmNextListItem write terminators into the caller's
 * buffer and move a cursor on, so names, values and items live only as long as that buffer. The
 * converters take one such value, and some of them change it too.
 */
#include <climits>
#include <cstring>

#include "pagekit/genfunc.h"
#include "pagepane/htmattr.h"

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

LONG HtmAtoi(const char* text) {
  if (!text) return 0;
  while (IsSpace(*text)) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  long long v = 0;
  while (*text >= '0' && *text <= '9') {
    v = v * 10 + (*text++ - '0');
    // Capping one above INT_MAX stops overflow yet lets a minus sign reach -2147483648; a positive
    // value is cut to 2147483647 below.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<LONG>(v);
}

// Returns 0 when the text runs out, even if this call found something: a final "width=5" sets name
// and value and still gives 0. A name without "=" leaves value null.
int HtmParseAttribute(char*& cursor, char*& name, char*& value) {
  name = value = nullptr;
  if (!cursor) return 0;
  while (IsSpace(*cursor)) ++cursor;
  if (!*cursor) return 0;
  name = cursor;
  for (;;) {
    if (*cursor == '=') break;
    if (!*cursor) return 0;
    if (IsSpace(*cursor)) {
      *cursor++ = 0;
      while (IsSpace(*cursor)) ++cursor;
      if (!*cursor) return 0;
      if (*cursor == '=') break;
      return 1;
    }
    ++cursor;
  }
  *cursor++ = 0;
  while (IsSpace(*cursor)) ++cursor;
  if (*cursor == '"' || *cursor == '\'') {
    char quote = *cursor++;
    value = cursor;
    while (*cursor && *cursor != quote) ++cursor;
    if (!*cursor) return 0;
    *cursor++ = 0;
    return 1;
  }
  value = cursor;
  while (*cursor && !IsSpace(*cursor)) ++cursor;
  if (!*cursor) return 0;
  *cursor++ = 0;
  return 1;
}

int HtmAlignFromValue(char* text) {
  if (!text) return HTM_ALIGN_NONE;
  for (char* p = text; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
  static const struct {
    const char* word;
    int code;
  } kAligns[] = {{"bottom", 1}, {"top", 2},     {"middle", 3},    {"baseline", 4},   {"left", 5},
                 {"right", 6},  {"center", 7}, {"texttop", 10}, {"absmiddle", 11}, {"absbottom", 12}};
  for (const auto& a : kAligns)
    if (!std::strcmp(text, a.word)) return a.code;
  return HTM_ALIGN_NONE;
}

int HtmParseLength(char* text, LONG& value, int& percent) {
  if (!text || !*text) return 0;
  char* sign = std::strrchr(text, '%');
  percent = 0;
  if (sign) {
    *sign = 0;
    percent = 1;
  }
  value = HtmAtoi(text);
  // Zero counts as no length, so "0" and "abc" both give 0, while "50%" gives 50 with percent 1.
  return value != 0 ? 1 : 0;
}

COLORREF HtmColorFromValue(char* text, int plain) {
  COLORREF c = GENMakeColorRef(text);
  // The added high byte 2 is the PALETTERGB form of a COLORREF.
  return plain == 1 ? c : c + 0x2000000;
}

int HtmNextListItem(char*& rest, char*& item) {
  item = nullptr;
  if (!rest) return 0;
  while (*rest == ' ') ++rest;
  if (!*rest) return 0;
  char* p = rest;
  while (*p && !IsSpace(*p) && *p != ',') ++p;
  item = rest;
  if (!*p) {
    char* end = p;
    while (end > rest && end[-1] == ' ') --end;
    *end = 0;
    rest = p;
    return 1;
  }
  if (*p == ',') {
    *p = 0;
    rest = p + 1;
    return 1;
  }
  // At a blank: a comma after the blanks is the separator, else the last blank is.
  char* q = p;
  while (IsSpace(*q)) ++q;
  *p = 0;
  // "10 , 20" leaves " 20" and "10 20" leaves "20".
  rest = *q == ',' ? q + 1 : q;
  return 1;
}

/*
 * Cuts the page's bytes into text and markup and turns the text into text elements. ReadTextRun
 * gathers text into the shared token up to the next "<" and leaves the kind of markup that follows
 * in m_nTagState; ReadTagText reads on by that state, so the two must run in this order. Ordinary
 * text is decoded in place by AddTextRuns, raw text is searched for addresses by AddRawText, and
 * both end in AddTextElement, which expands script entities where flagged. m_nContinue drops to 0
 * at the end of the input and is passed back to the caller.
 */
#include <cstdlib>
#include <cstring>

#include "pagekit/genfunc.h"
#include "markup.h"
#include "pagepane/htmparser.h"
#include "win32/codepage.h"

namespace {

using htm::IsSpace;
bool IsLetter(BYTE c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsLead(BYTE c) { return pel::cp932::IsLeadByte(c); }

// Control bytes other than TAB, LF and CR become blanks as they leave the stream.
struct ControlCharMap {
  // Byte 0 is mapped to a blank as well, so a zero in the stream cannot cut short a token that
  // later code walks as a C string.
  BYTE map[256];
  constexpr ControlCharMap() : map() {
    for (int i = 0; i < 256; ++i) map[i] = static_cast<BYTE>(i);
    for (int i = 0; i < 0x20; ++i)
      if (i != '\t' && i != '\n' && i != '\r') map[i] = ' ';
  }
};
constexpr ControlCharMap HtmControlCharMap;

const char* const HtmAutoLinkPrefixes[] = {"http://", "https://", "file://", "ftp://", "gopher://",
                                           "news:",   "mailto:",  "\\\\"};

// Indexed by Raw() of the top stack entry. A null marker means the raw text has no end tag to look
// for. The markers start at the "/" because the "<" has been consumed by the time they are
// compared.
const char* const kRawMarkers[] = {nullptr, "/PLAINTEXT", "/XMP", "/LISTING", nullptr};

// Script results too long for their entity's place are left as this byte and an index of four
// bytes, each with its top bit set so that no zero byte cuts the text.
constexpr BYTE kMarker = 1;
// Four bytes of seven usable bits hold 28 bits, which is the bound for an index.
constexpr size_t kMaxResults = 0x0FFFFFFF;

}  // namespace

// ---- token buffer

bool CHtmParser::Reserve(int n) {
  // Takes one byte more than asked for. Failure leaves by the exception, so callers need not look
  // at the result.
  if (!m_token.GetBuffer(n + 1)) AfxThrowMemoryException();
  return true;
}

// Moves the terminator with the length; the caller must have reserved at least n + 1 bytes.
void CHtmParser::SetTokenLength(int n) {
  m_nTokenLen = n;
  if (BYTE* b = m_token.GetBuffer()) b[n] = 0;
}

// Callers pass m_nTokenLen to append and 0 to start the token over. With n of 0 the source is not
// touched, so it may be null.
void CHtmParser::CopyMapped(int offset, const BYTE* src, int n) {
  Reserve(offset + n + 1);
  BYTE* dst = m_token.GetBuffer() + offset;
  for (int i = 0; i < n; ++i) dst[i] = HtmControlCharMap.map[src[i]];
  dst[n] = 0;
  m_nTokenLen = offset + n;
}

// The length from the stream includes the delimiter, which is left out of the token: for "abc<" a
// length of 4 gives a count of 3.
int CHtmParser::ReadUntil(int offset, int& count, BYTE d, int quote) {
  BYTE* start = nullptr;
  int len = 0;
  int r = m_pInput->GetUntil(d, start, len, quote);
  count = len > 0 ? len - 1 : 0;
  CopyMapped(offset, start, count);
  return r;
}

// A piece can end at the delimiter or earlier at the limit, so `last` reports the byte it ended on
// and only a real delimiter is dropped. With d of "<", "abc<" gives count 3, while a piece ending
// in a line feed after "abc" gives count 4.
int CHtmParser::ReadUntilPlain(int offset, int& count, BYTE d, BYTE& last, int limit) {
  BYTE* start = nullptr;
  int len = 0;
  int r = m_pInput->GetUntilPlain(d, start, len, limit);
  int consumed = r ? len : len - 1;
  if (consumed < 0) consumed = 0;
  last = consumed > 0 ? start[consumed - 1] : 0;
  count = (consumed > 0 && last == d) ? consumed - 1 : consumed;
  CopyMapped(offset, start, count);
  return r;
}

// ---- steps

int CHtmParser::ReadText() {
  SetTokenLength(0);
  if (m_stack.Top()->Raw()) {
    m_nTagState = 0;
    // Each piece is turned into elements and discarded before the next is read, so the token does
    // not grow to the whole listing. Raw() is asked again every round because ReadRawText closes
    // the element when it meets the end marker.
    do {
      m_nContinue = ReadRawText(kRawPiece);
      if (m_nTokenLen > 0) {
        HtmNormalizeLineEnds(Token());
        AddRawText(Token());
      }
      SetTokenLength(0);
      m_pInput->Discard();
      CheckAbort();
    } while (m_nContinue && m_stack.Top()->Raw());
  } else {
    ReadTextRun();
    if (m_nTokenLen > 0) {
      // A block that keeps white space takes precedence over the line-start state.
      int options = (m_stack.Top()->block & HTM_BLOCK_KEEPWS) ? 60 : m_line.atLineStart ? 59 : 57;
      char* rest = nullptr;
      // AddTextRuns adds the runs it finishes itself; the last one comes back in `rest`, and
      // without the call below it would be lost.
      int script = AddTextRuns(Token(), options, rest);
      AddTextElement(rest, 0, script);
    }
  }
  CheckAbort();
  if (!m_nContinue) ReportEnd();
  return m_nContinue;
}

// The input may be discarded only after the dispatch, which still reads from it.
int CHtmParser::ReadTag() {
  SetTokenLength(0);
  int r = DispatchTag();
  SetTokenLength(0);
  m_pInput->Discard();
  if (!r) ReportEnd();
  return r;
}

// Returns 1 with m_nTagState set: 1 for a letter, 2 for "/", 3 for a comment, 4 for a declaration
// or processing instruction. On 0 the input has ended, but text gathered so far stays in the token
// and ReadText still adds it. For "a < b<p" the first "<" is followed by a blank, so the loop goes
// on and the token becomes "a < b" with state 1.
int CHtmParser::ReadTextRun() {
  for (;;) {
    int n = 0;
    m_nContinue = ReadUntil(m_nTokenLen, n, '<', 0);
    if (!m_nContinue) return 0;
    BYTE c = 0;
    if (!m_pInput->GetByte(c)) return m_nContinue = 0;
    if (IsLetter(c)) {
      m_pInput->UngetByte(1);
      m_nTagState = 1;
      return 1;
    }
    if (c == '/') {
      m_nTagState = 2;
      return 1;
    }
    if (c == '!') {
      BYTE a = 0, b = 0;
      if (!m_pInput->GetByte(a) || !m_pInput->GetByte(b)) return m_nContinue = 0;
      if (a == '-' && b == '-') {
        m_nTagState = 3;
      } else {
        // Only "--" makes a comment; the two bytes looked at go back so that the skip of the
        // declaration sees them.
        m_pInput->UngetByte(2);
        m_nTagState = 4;
      }
      return 1;
    }
    // A processing instruction ("<?xml version=...?>" before an XHTML page) is no content:
    // skipped up to its ">" like a declaration.
    if (c == '?') {
      m_nTagState = 4;
      return 1;
    }
    // Not a tag: the "<" is text.
    m_pInput->UngetByte(1);
    Reserve(m_nTokenLen + 1);
    Token()[m_nTokenLen] = '<';
    SetTokenLength(m_nTokenLen + 1);
  }
}

// In states 1 and 2 the tag's text replaces the token; in 3 and 4 the markup is skipped and the
// token is left alone. Any other state reads nothing and repeats the last result.
int CHtmParser::ReadTagText() {
  switch (m_nTagState) {
    case 1:
    case 2: {
      int n = 0;
      return m_nContinue = ReadUntil(0, n, '>', 1);
    }
    case 3: {
      int r = htm::SkipCommentBody(m_pInput);
      m_nTagState = 0;
      return m_nContinue = r;
    }
    case 4:
      return m_nContinue = SkipDeclaration(m_pInput);
    default:
      return m_nContinue;
  }
}

// Gathers everything before one of `endTags` into the token, with `index` telling which was met.
// If the input ends before a match, the result is 0, `index` stays -1 and the text read so far
// remains in the token. A null list matches nothing, so the text runs to the end of the input.
int CHtmParser::ReadToEndTag(const char* const* endTags, int& index, int commentFlag) {
  index = -1;
  if (!m_nContinue) return 0;
  for (;;) {
    int n = 0;
    if (!ReadUntil(m_nTokenLen, n, '<', 0)) return 0;
    BYTE c = 0;
    if (!m_pInput->GetByte(c)) return 0;
    if (IsLetter(c) || c == '/') {
      // The byte goes back so that the comparison starts right after the "<"; the names in the
      // list are therefore written without it.
      m_pInput->UngetByte(1);
      for (int i = 0; endTags && endTags[i]; ++i) {
        int cmp = m_pInput->CompareStringA(endTags[i], static_cast<int>(std::strlen(endTags[i])));
        if (cmp != 0) continue;
        index = i;
        // The first entry is consumed through its ">". The others only end the text.
        if (i == 0) {
          if (!m_pInput->SkipUntil('>')) return 0;
          m_pInput->SkipByte(1);
        } else {
          m_pInput->UngetByte(1);  // back to the "<": the tag is read again
        }
        return 1;
      }
    } else if (c == '!' && !commentFlag) {
      m_nTagState = 0;
      if (!htm::SkipMarkup(m_pInput)) return 0;
      continue;
    } else {
      m_pInput->UngetByte(1);
    }
    // A "<" that ended nothing belongs to the text. Skipped markup does not get here, so its "<"
    // leaves no trace.
    Reserve(m_nTokenLen + 1);
    Token()[m_nTokenLen] = '<';
    SetTokenLength(m_nTokenLen + 1);
  }
}

// Returns 1 when a piece is ready or the element has ended, 0 when the stream stops. A "<" that
// does not start the marker is put back into the token and the reading goes on.
int CHtmParser::ReadRawText(int limit) {
  DWORD raw = m_stack.Top()->Raw();
  const char* marker = raw < 4 ? kRawMarkers[raw] : nullptr;
  int n = 0;
  BYTE last = 0;
  if (!marker) return ReadUntilPlain(m_nTokenLen, n, 0, last, limit);
  const int markerLen = static_cast<int>(std::strlen(marker));
  for (;;) {
    if (!ReadUntilPlain(m_nTokenLen, n, '<', last, limit)) return 0;
    if (last != '<') return 1;  // a piece that ended at a line end
    if (m_pInput->CompareStringA(marker, markerLen) == 0) {
      // The text before the marker is added while the raw element is still on top of the stack,
      // and only then is the element closed. The token is emptied so that ReadText does not add
      // the same text again.
      HtmNormalizeLineEnds(Token());
      AddRawText(Token());
      SetTokenLength(0);
      m_stack.CloseTop();
      m_nTagState = 1;  // "/XMP>" is read next as a tag that names nothing
      return 1;
    }
    Reserve(m_nTokenLen + 1);
    Token()[m_nTokenLen] = '<';
    SetTokenLength(m_nTokenLen + 1);
  }
}

// ---- text

void CHtmParser::AddTextElement(const char* text, int entity, int script) {
  // Empty text makes no element, so callers can hand over a last run without testing it.
  if (!text || !*text) return;
  char* copy = script ? ExpandMacroString(text) : GENAllocStrcpy(text);
  if (!copy) AfxThrowMemoryException();
  if (!*copy) {  // a script entity that gave the empty string
    GENFreeString(&copy);
    return;
  }
  auto* e = new CHtmElement(HTM_KIND_TEXT);
  e->SetText(copy);
  AddNode(e, entity);
}

// Rewrites `text` in place, adds every finished run as an element and returns the last one in
// `rest`, which points into `text`. The result says whether "&{" was seen; once set it also holds
// for the runs that follow.
int CHtmParser::AddTextRuns(char* text, int options, char*& rest) {
  const bool collapse = options & TEXT_COLLAPSE;
  const bool verbatim = options & TEXT_VERBATIM;
  const bool keepTrailing = options & TEXT_KEEP_TRAILING;
  const bool high = (options & TEXT_HIGH) == TEXT_HIGH;
  int script = 0;
  char* r = text;
  if ((options & TEXT_SKIP_LEADING) && m_line.atLineStart)
    while (IsSpace(static_cast<BYTE>(*r))) ++r;
  // The current run is [run, w); w never passes r, so the text is rewritten in place.
  char* run = text;
  char* w = text;
  BYTE lineEnd = 0;
  while (*r) {
    const BYTE c = static_cast<BYTE>(*r);
    if (verbatim && (c == '\r' || c == '\n')) {
      ++r;
      // The first line end met decides which byte counts as the break. In "a", CR, LF, "b" the CR
      // ends the run "a" and the LF is passed over; two LF in a row are two breaks, the second
      // without a text element.
      if (!lineEnd) lineEnd = c;
      if (c != lineEnd) continue;  // the other half of a CR LF or LF CR pair
      *w = 0;
      if (w > run) AddTextElement(run, 0, script);
      m_line.Set(0, 1);
      run = w = r;
      continue;
    }
    if (collapse && IsSpace(c)) {
      char* q = r;
      while (IsSpace(static_cast<BYTE>(*q))) ++q;
      // Trailing blanks vanish unless they are to be kept. Kept blanks become one blank after the
      // run's text, or are counted in pendingSpaces when the run is empty, so that no element of a
      // lone blank arises.
      if (!*q) {
        if (keepTrailing) {
          if (w > run)
            *w++ = ' ';
          else
            ++m_line.pendingSpaces;
        }
        r = q;
        break;
      }
      *w++ = ' ';
      r = q;
      continue;
    }
    if (c == '&') {
      if (r[1] == '{') {
        *w++ = *r++;
        *w++ = *r++;
        // The opener is copied unchanged, since expansion happens later in AddTextElement.
        script = 1;
        continue;
      }
      const char* cursor = r;
      BYTE b = 0;
      if (HtmDecodeCharRef(cursor, b) > 0) {
        r = const_cast<char*>(cursor);
        // A decoded high byte gets an element of its own, marked as an entity, apart from the
        // bytes around it. "a&#169;b" gives "a", the byte 0xA9 and, as the rest, "b".
        if (high && b >= 0x80) {
          *w = 0;
          if (w > run) AddTextElement(run, 0, script);
          const char one[2] = {static_cast<char>(b), 0};
          AddTextElement(one, 1, 0);
          run = w = r;
          continue;
        }
        *w++ = static_cast<char>(b);
        continue;
      }
      *w++ = *r++;
      continue;
    }
    *w++ = *r++;
  }
  *w = 0;
  rest = run;
  return script;
}

// The in-place rewriting of AddTextRuns for a single value: no elements are made, and the result
// tells whether the value holds a script entity.
int CHtmParser::CleanValueText(char* text, int options) {
  if (!text) return 0;
  char* r = text;
  if (options & VALUE_SKIP_LEADING) {
    while (IsSpace(static_cast<BYTE>(*r))) ++r;
    // A value of blanks alone returns before the copying starts and keeps its blanks.
    if (!*r) return 0;
  }
  char* w = text;
  int script = 0;
  while (*r) {
    const BYTE c = static_cast<BYTE>(*r);
    if ((options & VALUE_DROP_LINE_ENDS) && (c == '\r' || c == '\n')) {
      ++r;
      continue;
    }
    if ((options & VALUE_COLLAPSE) && IsSpace(c)) {
      char* q = r;
      while (IsSpace(static_cast<BYTE>(*q))) ++q;
      // A blank is written only if something follows, so trailing blanks disappear.
      if (*q) *w++ = ' ';
      r = q;
      continue;
    }
    if ((options & VALUE_REMOVE_COMMENTS) && c == '<' && r[1] == '!') {
      if (r[2] == '-' && r[3] == '-') {
        char* end = nullptr;
        // Blanks may stand between "--" and ">". The search moves on by one byte, so that "--->"
        // is found at its second dash. Without an end the "<" is copied as text.
        for (char* h = r + 4; (h = std::strstr(h, "--")) != nullptr; ++h) {
          char* q = h + 2;
          while (IsSpace(static_cast<BYTE>(*q))) ++q;
          if (*q == '>') {
            end = q + 1;
            break;
          }
        }
        if (end) {
          r = end;
          continue;
        }
      } else if (char* gt = std::strchr(r, '>')) {
        r = gt + 1;
        continue;
      }
    }
    if (c == '&') {
      if (r[1] == '{') {
        *w++ = *r++;
        *w++ = *r++;
        script = 1;
        continue;
      }
      if (options & VALUE_REFERENCES) {
        const char* cursor = r;
        BYTE b = 0;
        if (HtmDecodeCharRef(cursor, b) > 0) {
          r = const_cast<char*>(cursor);
          *w++ = static_cast<char>(b);
          continue;
        }
      }
    }
    *w++ = *r++;
  }
  *w = 0;
  return script;
}

void CHtmParser::AddRawText(char* text) {
  char* cur = text;
  while (cur && *cur) {
    char* found = nullptr;
    size_t prefixLen = 0;
    for (char* p = cur; *p && !found;) {
      for (const char* prefix : HtmAutoLinkPrefixes) {
        size_t n = std::strlen(prefix);
        if (*p == prefix[0] && std::strncmp(p, prefix, n) == 0) {
          found = p;
          prefixLen = n;
          break;
        }
      }
      // A trail byte of a double-byte character never starts a prefix.
      if (!found) p += (IsLead(static_cast<BYTE>(*p)) && p[1]) ? 2 : 1;
    }
    if (!found) {
      AddTextElement(cur, 0, 0);
      EndLink();
      return;
    }
    if (found > cur) {
      char* head = GENAllocStrncpy(cur, static_cast<unsigned long>(found - cur));
      if (!head) AfxThrowMemoryException();
      AddTextElement(head, 0, 0);
      GENFreeString(&head);
      EndLink();
    }
    char* q = found + prefixLen;
    while (static_cast<BYTE>(*q) > 0x20 && static_cast<BYTE>(*q) < 0x80 && *q != '"') ++q;
    char* url = GENAllocStrncpy(found, static_cast<unsigned long>(q - found));
    if (!url) AfxThrowMemoryException();
    // A prefix with nothing after it is added as plain text.
    if (q != found + prefixLen) SetAutoLink(url);
    try {
      AddTextElement(url, 0, 0);
    } catch (...) {
      // The link is closed before the exception goes on, so that it does not stay open for later
      // text.
      GENFreeString(&url);
      EndLink();
      throw;
    }
    GENFreeString(&url);
    EndLink();
    cur = q;
  }
}

// ---- script entities

int CHtmParser::ExpandScriptEntities(char* text, int& length) {
  // Results belong to one call: the markers left in the text must be resolved by ExpandEntities
  // before the next call clears the list. `length` counts each long result in full, not its
  // marker.
  m_scriptResults.clear();
  length = 0;
  if (!text) return 0;
  int markers = 0;
  char* r = text;
  char* w = text;
  while (*r) {
    if (r[0] == '&' && r[1] == '{') {
      char* close = std::strstr(r + 2, "};");
      if (!close) {
        size_t rest = std::strlen(r);
        std::memmove(w, r, rest);
        w += rest;
        length += static_cast<int>(rest);
        break;
      }
      std::string expression(r + 2, close);
      std::string value;
      if (!expression.empty() && m_pDoc->EvalScript(expression.c_str(), value)) {
        // A zero would cut the text and a marker byte could be taken for an index, so both become
        // blanks.
        for (char& ch : value)
          if (ch == 0 || ch == static_cast<char>(kMarker)) ch = ' ';
        // The shortest entity with an expression, "&{a};", has five bytes, exactly what a marker
        // needs, so writing never overtakes reading. A value of up to five bytes fits there
        // directly.
        const size_t room = static_cast<size_t>(close + 2 - r);
        r = close + 2;
        if (value.size() <= room) {
          std::memcpy(w, value.data(), value.size());
          w += value.size();
        } else if (m_scriptResults.size() < kMaxResults) {
          size_t index = m_scriptResults.size();
          m_scriptResults.push_back(value);
          *w++ = static_cast<char>(kMarker);
          // Lowest seven bits first: index 200 becomes C8 81 80 80.
          for (int k = 0; k < 4; ++k) *w++ = static_cast<char>(0x80 | ((index >> (7 * k)) & 0x7F));
          markers = 1;
        }
        length += static_cast<int>(value.size());
        continue;
      }
      // The engine gave nothing: the opener and the first byte of the expression stay.
      for (int k = 0; k < 3 && *r; ++k) {
        *w++ = *r++;
        ++length;
      }
      continue;
    }
    *w++ = *r++;
    ++length;
  }
  *w = 0;
  return markers;
}

// The destination must hold the length from ExpandScriptEntities plus the terminator. A marker
// whose index is out of range is dropped.
int CHtmParser::ExpandEntities(const char* source, char* destination) {
  const char* r = source;
  char* w = destination;
  while (*r) {
    if (static_cast<BYTE>(*r) == kMarker && (r[1] & 0x80) && (r[2] & 0x80) && (r[3] & 0x80) && (r[4] & 0x80)) {
      size_t index = 0;
      for (int k = 0; k < 4; ++k) index |= static_cast<size_t>(static_cast<BYTE>(r[1 + k]) & 0x7F) << (7 * k);
      if (index < m_scriptResults.size()) {
        const std::string& v = m_scriptResults[index];
        std::memcpy(w, v.data(), v.size());
        w += v.size();
      }
      r += 5;
      continue;
    }
    *w++ = *r++;
  }
  *w = 0;
  return 1;
}

char* CHtmParser::ExpandMacroString(const char* text) {
  char* copy = GENAllocStrcpy(text);
  if (!copy) return nullptr;
  int length = 0;
  // Without markers the text was completed in place and the copy itself is the result, which the
  // caller frees.
  if (!ExpandScriptEntities(copy, length)) return copy;
  char* out = GENAllocStrncpy("", static_cast<unsigned long>(length) + 10);
  if (out) ExpandEntities(copy, out);
  GENFreeString(&copy);
  return out;
}

// ---- helpers

int HtmDecodeCharRef(const char*& cursor, BYTE& out) {
  // The cursor must stand on the "&". Success returns the length of the whole reference, 5 for
  // "&amp;", and moves the cursor past it; failure returns 0 and moves it by one. Callers pass a
  // copy of their position, so a failure leaves theirs alone.
  const char* amp = cursor;
  const char* name = amp + 1;
  // At most 63 bytes, so that the name and its terminator fit in `word`.
  int n = 0;
  while (name[n] && name[n] != ';' && n < 63) ++n;
  if (name[n] != ';') {
    out = '&';
    cursor = amp + 1;
    return 0;
  }
  char word[64];
  std::memcpy(word, name, static_cast<size_t>(n));
  word[n] = 0;
  DWORD v = 0;
  if (word[0] == '#') {
    // atoi's reading, wrapping instead of overflowing: only the low byte counts.
    const char* d = word + 1;
    while (*d == ' ' || *d == '\t') ++d;
    bool negative = *d == '-';
    if (*d == '-' || *d == '+') ++d;
    while (*d >= '0' && *d <= '9') v = v * 10 + static_cast<DWORD>(*d++ - '0');
    if (negative) v = 0u - v;
  } else {
    v = GENConvEscape(word);
  }
  // "&#321;" leaves 65, an "A"; "&#256;" leaves 0 and counts as no reference.
  v &= 0xFF;
  if (v == 0) {
    out = '&';
    cursor = amp + 1;
    return 0;
  }
  out = static_cast<BYTE>(v < 31 ? ' ' : v);
  cursor = name + n + 1;
  return n + 2;
}

// Cuts the name off in place: from " IMG SRC=x" it returns "IMG" and leaves the cursor at "SRC=x".
// At the end of the text the cursor stays on the terminator.
char* HtmSplitTagName(char*& cursor) {
  while (IsSpace(static_cast<BYTE>(*cursor))) ++cursor;
  char* name = cursor;
  while (*cursor && !IsSpace(static_cast<BYTE>(*cursor))) ++cursor;
  if (*cursor) *cursor++ = 0;
  return name;
}


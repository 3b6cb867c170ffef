// The attribute rules of the text-level and block tags, TITLE, SCRIPT and the skipped bodies.
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "pagekit/genfunc.h"
#include "pagepane/htmattr.h"
#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmformobj.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmlayer.h"
#include "pagepane/htmmarquee.h"
#include "pagepane/htmmulticol.h"
#include "pagepane/htmparser.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmtable.h"

namespace {

// GENConvAttr's result is compared directly with these codes, so each value has to equal the code
// it returns for that attribute. Attributes without a code here are matched by name in the
// handlers instead.
enum : DWORD {
  kAttrBackground = 22, kAttrBgColor = 23, kAttrText = 24, kAttrLink = 25, kAttrVLink = 26, kAttrALink = 27,
  kAttrStart = 38, kAttrNoShade = 49, kAttrSeqNum = 53, kAttrPlain = 54, kAttrOnUnload = 81, kAttrOnLoad = 82,
  kAttrVAlign = 31, kAttrHSpace = 50, kAttrVSpace = 51, kAttrBehavior = 64, kAttrDirection = 65, kAttrLoop = 66,
  kAttrScrollAmount = 67, kAttrScrollDelay = 68,
};

// Takes a 64-bit value so that a caller can add a page's number to a base before limiting it. With
// a base of 3 and an input of 2147483647 the sum still fits, and the result for the range 1 to 7
// is 7.
int Clamp(long long v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : static_cast<int>(v); }

// Walks the attribute text: f(code, name, value) for each attribute (value null without "=").
template <class F>
void ForEachAttribute(char* text, F f) {
  // A tag without attributes may be passed on as null; f is then never called and the handler
  // works with its defaults.
  if (!text) return;
  char* cursor = text;
  int more = 1;
  while (more) {
    char *name, *value;
    // An attribute can arrive together with more equal to 0, so it is handed to f before the loop
    // tests more. A null name ends the walk at once.
    more = HtmParseAttribute(cursor, name, value);
    if (!name) break;
    // The copy keeps the page's spelling of the name for f and lives just for that one call, so f
    // must not store the pointer. If the allocation fails, f gets the converted word, which still
    // matches because names are compared without regard to case.
    char* original = GENAllocStrcpy(name);  // GENConvAttr lower-cases its word
    DWORD code = GENConvAttr(name);
    f(code, original ? original : name, value);
    GENFreeString(&original);
  }
}

}  // namespace

// Returns 10 to 12 for the bullet words, 0 to 4 for the numbering styles and -1 for anything else,
// which callers take as "keep the style you have". The words ignore case, but for numbering the
// first character alone decides and its case matters: "i" gives 1, "I" gives 2, and "iv" also
// gives 1.
int HtmListStyleFromType(const char* type) {
  if (!type || !*type) return -1;
  if (!strcasecmp(type, "disc")) return 10;
  if (!strcasecmp(type, "circle")) return 11;
  if (!strcasecmp(type, "square")) return 12;
  switch (type[0]) {
    case '1': return 0;
    case 'i': return 1;
    case 'I': return 2;
    case 'a': return 3;
    case 'A': return 4;
    default: return -1;
  }
}

// Maps an icon source name to an icon id by the word at its end. Byte 8 tells the two forms apart:
// with '_' the word starts at offset 14, otherwise at 16. In "internal-gopher-text" byte 8 is '-',
// so the word is "text" and the id 220.
int HtmListingIconId(const char* source) {
  enum Form { kBoth, kIconOnly, kGopherOnly };
  static const struct {
    const char* word;
    Form form;
    int id;
  } kIcons[] = {{"directory", kIconOnly, 216}, {"menu", kGopherOnly, 216}, {"text", kBoth, 220},
                {"binary", kBoth, 219},        {"image", kBoth, 230},        {"html", kIconOnly, 224},
                {"parentdir", kIconOnly, 232}, {"movie", kBoth, 231},        {"sound", kBoth, 222},
                {"Scrivlet", kIconOnly, 227},  {"Drawen", kIconOnly, 228},   {"qel", kIconOnly, 229},
                {"compress", kIconOnly, 218},  {"index", kBoth, 221}};
  // The length is checked before byte 8 is read and before the word offset is applied, so neither
  // can go past the terminator. A source of exactly 14 characters with '_' leaves an empty word,
  // matches nothing and ends at 223 as well.
  if (!source || std::strlen(source) < 14) return 223;
  const bool icon = source[8] == '_';
  if (!icon && std::strlen(source) < 16) return 223;
  const char* word = source + (icon ? 14 : 16);
  for (const auto& i : kIcons) {
    // Skips entries that belong to the other form. "menu" is therefore found just at offset 16,
    // and "directory" just at offset 14, although both lead to 216.
    if (i.form == (icon ? kGopherOnly : kIconOnly)) continue;
    if (!strcasecmp(word, i.word)) return i.id;
  }
  return 223;
}

void CHtmParser::ReadTitle() {
  // ReadToEndTag collects the body in the token, so what the token still holds has to be dropped
  // first.
  SetTokenLength(0);
  // /HEAD is accepted as an end too, so a TITLE that is never closed stops there and does not take
  // the rest of the page into the title.
  static const char* const kEnds[] = {"/TITLE", "/HEAD", nullptr};
  int index = -1;
  m_nContinue = ReadToEndTag(kEnds, index, 0);
  char* text = Token();
  if (!text || !*text) return;
  // CleanValueText changes the token in place and returns nonzero when the text holds script
  // entities. Then ExpandMacroString builds the title; otherwise a plain copy is enough. Either
  // way the title no longer depends on the token, which is cleared below.
  int script = CleanValueText(text, 147);
  char* title = script ? ExpandMacroString(text) : GENAllocStrcpy(text);
  if (!title) AfxThrowMemoryException();
  m_pDoc->SetTitle(title);
  SetTokenLength(0);
}

// Reads up to endTag and throws the text away. The token is emptied afterwards too, so the skipped
// body cannot turn up as page text. The read's result is returned, and storing it is left to the
// caller.
int CHtmParser::SkipBody(const char* endTag) {
  SetTokenLength(0);
  const char* const ends[] = {endTag, nullptr};
  int index = -1;
  int r = ReadToEndTag(ends, index, 0);
  SetTokenLength(0);
  return r;
}

int CHtmParser::RunScriptTag(char* attributes) {
  // Without a LANGUAGE attribute the script runs. With one, the first ten characters decide, so
  // "JavaScript1.2" runs and "VBScript" does not; if LANGUAGE is repeated, the last one counts.
  bool run = true;
  std::string src;
  ForEachAttribute(attributes, [&](DWORD code, const char* name, char* value) {
    if (!value) return;
    if (!strcasecmp(name, "language"))
      run = !strncasecmp(value, "JavaScript", 10) || !strncasecmp(value, "LiveScript", 10);
    else if (code == HTM_ATTR_SRC)
      src = value;
  });
  // The SRC file runs before the inline body, and the parser waits here for it, so code in the
  // body can use what the file defined.
  if (run && !src.empty() && m_pDoc->ScriptingEnabled()) RunScriptFile(src.c_str());
  SetTokenLength(0);
  static const char* const kEnds[] = {"/SCRIPT", nullptr};
  int index = -1;
  // The body is read even when the script is not to be run. Otherwise its source would be parsed
  // as page content.
  int r = ReadToEndTag(kEnds, index, 1);
  char* body = Token();
  if (run && body && *body && m_pDoc->ScriptingEnabled()) m_pDoc->GetMainDocument()->RunScript(body);
  SetTokenLength(0);
  return r;
}

// The window thread fills the file; a file that is not closed in time runs nothing, and the
// request keeps the file alive for as long as it needs it.
void CHtmParser::RunScriptFile(const char* src) {
  CHtmDocContext* main = m_pDoc->GetMainDocument();
  // A relative SRC is resolved against the base address when the main document has one, and
  // against the page's own address otherwise.
  const std::string& base = main->GetBaseURL().empty() ? main->GetPageURL() : main->GetBaseURL();
  CAccString url;
  if (!GetEntireURL(base.c_str(), src, url) || url.IsEmpty()) return;
  auto file = std::make_shared<CGenSyncTmpFile>();
  if (!file->Open(CFile::modeCreate | CFile::modeWrite, "js")) return;
  if (!main->RequestToFile(url, file)) return;
  // The file is opened twice: first created for the request to write into, then, once the wait
  // reports it closed, opened again for reading. Reading earlier could pick up half a script.
  if (!file->WaitForClose(m_nScriptFileWaitMs)) return;
  if (!file->Open(CFile::modeRead, "js")) return;
  std::string text;
  try {
    ULONGLONG length = file->GetLength();
    // Limiting the length first keeps the casts to size_t and UINT within range. A longer file is
    // not rejected: its first kMaxScriptFile bytes are run.
    if (length > kMaxScriptFile) length = kMaxScriptFile;
    text.resize(static_cast<size_t>(length));
    // The string is cut to the number of bytes really read, so a short read leaves no zero bytes
    // at its end.
    if (length) text.resize(file->Read(text.data(), static_cast<UINT>(length)));
  } catch (CException* e) {
    e->Delete();
    // The buffer may already have been sized or partly filled when the exception came; emptying it
    // makes a failed read run nothing.
    text.clear();
  }
  file->Close();
  if (!text.empty()) main->RunScript(text.c_str());
}

// Starts from the alignment of the enclosing block found on the stack, or left when there is none,
// and lets ALIGN override it. Values other than left, right and center are ignored, so the
// inherited alignment stays.
void CHtmParser::SetBlockAlign(char* attributes, HtmInlineEntry* entry) {
  static const DWORD kEnclosing[] = {HTM_TAG_DIV, HTM_TAG_CENTER, HTM_TAG_TH, HTM_TAG_TD, HTM_TAG_TR, HTM_TAG_CAPTION, 0};
  HtmInlineEntry* outer = m_stack.FindEnclosing(kEnclosing);
  DWORD align = outer ? (outer->block & HTM_BLOCK_ALIGN) >> 12 : static_cast<DWORD>(HTM_ALIGN_LEFT);
  ForEachAttribute(attributes, [&](DWORD code, const char*, char* value) {
    if (code != HTM_ATTR_ALIGN || !value) return;
    int a = HtmAlignFromValue(value);
    if (a == HTM_ALIGN_LEFT || a == HTM_ALIGN_RIGHT || a == HTM_ALIGN_CENTER) align = static_cast<DWORD>(a);
  });
  // The alignment occupies four bits from bit 12 of block: a value of 2 is stored as 0x2000. The
  // other block flags are kept.
  entry->block = (entry->block & ~HTM_BLOCK_ALIGN) | ((align & 0xF) << 12);
}

// Size, colour and face begin with what the entry already has, so an attribute that is not given
// leaves its property unchanged. The results go into a new shared record, because the old one may
// also be used by other entries.
void CHtmParser::ParseFont(char* attributes, HtmInlineEntry* entry) {
  long long size = entry->chars & HTM_CHAR_SIZE;
  // A size of 0 in the entry means that none has been set, and the base font size stands in for
  // it.
  if (!size) size = m_nBaseFontSize;
  COLORREF color = entry->font ? entry->font->color : 0xFFFFFFFF;
  char* face = entry->font && entry->font->face ? GENAllocStrcpy(entry->font->face) : nullptr;
  ForEachAttribute(attributes, [&](DWORD code, const char*, char* value) {
    if (!value) return;
    if (code == HTM_ATTR_SIZE) {
      // A signed size counts from the base font size, not from the surrounding FONT. With a base
      // of 3, "+2" gives 5, and a "+2" nested inside it gives 5 again; "-5" gives -2, which is
      // raised to 1 below.
      size = (value[0] == '+' || value[0] == '-') ? m_nBaseFontSize + static_cast<long long>(HtmAtoi(value)) : HtmAtoi(value);
    } else if (code == HTM_ATTR_COLOR) {
      color = HtmColorFromValue(value, 1);
    } else if (code == HTM_ATTR_FACE) {
      char* copy = GENAllocStrcpy(value);
      // The earlier face is freed only after the new copy exists, so a failed allocation leaves it
      // in force.
      if (!copy) return;
      char* rest = nullptr;
      AddTextRuns(copy, TEXT_COLLAPSE | TEXT_SKIP_LEADING, rest);
      GENFreeString(&face);
      face = copy;
    }
  });
  entry->chars = (entry->chars & ~HTM_CHAR_SIZE) | static_cast<DWORD>(Clamp(size, 1, 7));
  auto* record = new HtmSharedString;
  record->color = color;
  record->face = face;
  // SetString gives the entry its reference to the record, and Release then drops the one held
  // here. The face string belongs to the record from the assignment on, so it is not freed in this
  // method.
  HtmInlineEntry::SetString(*entry, record);
  HtmSharedString::Release(record);
}

void CHtmParser::ParseBaseFont(char* attributes) {
  char* p = attributes;
  while (p && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  if (!p || !*p) {
    // A BASEFONT without any attributes resets the base size to 3. One that has attributes but no
    // SIZE leaves it as it is.
    m_nBaseFontSize = 3;
    return;
  }
  ForEachAttribute(attributes, [&](DWORD code, const char*, char* value) {
    if (code != HTM_ATTR_SIZE || !value) return;
    long long v = HtmAtoi(value);
    // A signed size is added to the current base, so repeated tags add up until the limit: from 3,
    // "+2" gives 5, the next "+2" gives 7, and a third stays at 7.
    m_nBaseFontSize = Clamp((value[0] == '+' || value[0] == '-') ? m_nBaseFontSize + v : v, 1, 7);
  });
}

// CLEAR picks the kind of break: 3 for both sides, 2 for left, 1 for right. CLEAR without a value
// counts as both; an unknown word leaves the plain break, kind 0. AddIsIndex passes null to get a
// plain break.
void CHtmParser::AddLineBreak(char* attributes) {
  int kind = 0;
  ForEachAttribute(attributes, [&](DWORD code, const char*, char* value) {
    if (code != HTM_ATTR_CLEAR) return;
    if (!value || !strcasecmp(value, "all") || !strcasecmp(value, "both"))
      kind = 3;
    else if (!strcasecmp(value, "left"))
      kind = 2;
    else if (!strcasecmp(value, "right"))
      kind = 1;
  });
  m_line.Set(kind, 1);
}

void CHtmParser::AddRule(char* attributes) {
  auto* rule = new CHtmRuleElement;
  // A rule stands on a line of its own, so a break is requested first unless the line is already
  // at its start.
  if (!m_line.atLineStart) m_line.Set(0, 1);
  // Until AddNode takes the rule, this method is its sole owner; an exception from the attribute
  // walk has to free it before going on.
  try {
    ForEachAttribute(attributes, [&](DWORD code, const char*, char* value) {
      // NOSHADE normally comes without a value and is tested before the null check, which would
      // otherwise discard it.
      if (code == kAttrNoShade) {
        rule->m_bNoShade = 1;
      } else if (!value) {
        return;
      } else if (code == HTM_ATTR_ALIGN) {
        rule->m_nAlign = HtmAlignFromValue(value);
      } else if (code == HTM_ATTR_WIDTH) {
        // Starts from the current width, so that is what remains if HtmParseLength stores nothing.
        // A negative result becomes 0.
        LONG v = rule->m_nWidth;
        int percent = 0;
        if (*value) {
          HtmParseLength(value, v, percent);
          rule->m_nWidth = v < 0 ? 0 : v;
          rule->m_nWidthUnit = percent;
        }
      } else if (code == HTM_ATTR_SIZE) {
        LONG v = HtmAtoi(value);
        // A size of 0, which is also what text without a number reads as, is replaced by 1.
        rule->m_nSize = v == 0 ? 1 : v;
      } else if (code == HTM_ATTR_COLOR) {
        rule->m_color = HtmColorFromValue(value, 0);
      }
    });
  } catch (...) {
    delete rule;
    throw;
  }
  rule->m_pDocument = m_pDoc;
  AddNode(rule, 0);
  m_line.Reset();
}

// HTTP-EQUIV and CONTENT may come in either order, so both are collected first and acted on after
// the walk. CONTENT="5; url=next.htm" gives a delay of 5 and the address next.htm; CONTENT="5"
// gives the delay alone and reloads the page itself.
void CHtmParser::ParseMeta(char* attributes) {
  bool refresh = false;
  long long delay = -1;
  std::string url;
  bool urlTaken = false;
  ForEachAttribute(attributes, [&](DWORD, const char* name, char* value) {
    if (!value) return;
    if (!strcasecmp(name, "http-equiv")) {
      if (!strcasecmp(value, "refresh")) refresh = true;
      return;
    }
    if (strcasecmp(name, "content")) return;
    char* semi = std::strchr(value, ';');
    delay = HtmAtoi(value);
    // The delay is taken from the last CONTENT, but the address from the first one that has a
    // usable address. Without a semicolon there is no address to look for.
    if (!semi || urlTaken) return;
    char* p = semi + 1;
    auto skip = [&p] {
      while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    };
    skip();
    // When the part after the semicolon is not "url" followed by "=", the lambda leaves url empty,
    // but the delay read above stays valid.
    if (strncasecmp(p, "url", 3)) return;
    p += 3;
    skip();
    if (*p != '=') return;
    ++p;
    skip();
    // An opening quote is skipped and the closing one cut off if it is there, so an unclosed quote
    // does not spoil the address. In the single-quote case trailing blanks are trimmed first, so
    // that a quote followed by blanks is still found.
    if (*p == '\'') {
      ++p;
      skip();
      char* end = p + std::strlen(p);
      while (end > p && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n')) --end;
      if (end > p && end[-1] == '\'') end[-1] = 0;
    } else if (*p == '"') {
      ++p;
      skip();
      size_t n = std::strlen(p);
      if (n && p[n - 1] == '"') p[n - 1] = 0;
    }
    if (*p) {
      url = p;
      urlTaken = true;
    }
  });
  // The delay is still -1 when there was no CONTENT. A CONTENT that belongs to some other
  // HTTP-EQUIV is stopped by refresh.
  if (!refresh || delay < 0) return;
  CHtmLink* link = m_pDoc->MakeLink(url.empty() ? m_pDoc->GetPageURL().c_str() : url.c_str());
  if (link) m_pDoc->SetRefresh(link, static_cast<int>(delay));
}

namespace {
// A cleaned and normalised HREF of BASE or SKIFFBASE; false without one.
bool BaseHref(CHtmParser* parser, char* attributes, CAccString& out, std::string* target) {
  bool found = false;
  ForEachAttribute(attributes, [&](DWORD, const char* name, char* value) {
    if (!value) return;
    if (!strcasecmp(name, "href") && *value) {
      parser->CleanValueText(value, 82);
      // An address that cannot be normalised empties out but still counts as found. The callers
      // then pass on the empty address instead of keeping an earlier one.
      if (!GetCorrectURL(value, out)) out.Empty();
      found = true;
    } else if (target && !strcasecmp(name, "target")) {
      while (*value == ' ' || *value == '\t' || *value == '\r' || *value == '\n') ++value;
      // A TARGET made up of blanks alone is ignored, so it does not replace a target already
      // taken.
      if (*value) *target = value;
    }
  });
  return found;
}
}  // namespace

void CHtmParser::ParseBase(char* attributes) {
  CAccString url;
  std::string target;
  // HREF and TARGET are independent: a BASE that has just a TARGET leaves the base address alone,
  // and the other way round.
  if (BaseHref(this, attributes, url, &target)) m_pDoc->SetBaseURL(url);
  if (!target.empty()) m_pDoc->SetBaseTarget(target.c_str());
}

void CHtmParser::ParseSkiffBase(char* attributes) {
  // The collector writes this tag into the pages it saves; a page from the network must not
  // choose what its file: links reach.
  if (strncasecmp(m_pDoc->GetPageURL().c_str(), "file:", 5) != 0) return;
  CAccString url;
  if (BaseHref(this, attributes, url, nullptr)) m_pDoc->SetLocalBase(url);
}

void CHtmParser::ParseBody(char* attributes) {
  // The colours are changed directly in the document through this reference. The document is told
  // once after the walk, and not at all when no recognised attribute had a value.
  CHtmDocContext::PageColors& c = m_pDoc->Colors();
  bool given = false;
  ForEachAttribute(attributes, [&](DWORD code, const char*, char* value) {
    if (!value) return;
    switch (code) {
      case kAttrBackground: {
        const char* v = value;
        while (*v == ' ' || *v == '\t') ++v;
        // v serves just to detect a blank address; the value itself is passed on with its leading
        // blanks.
        if (*v) m_pDoc->Deferred("background", value);
        break;
      }
      case kAttrBgColor: c.background = HtmColorFromValue(value, 0); break;
      case kAttrText: c.text = HtmColorFromValue(value, 1); break;
      case kAttrLink: c.link = HtmColorFromValue(value, 1); break;
      case kAttrVLink: c.visited = HtmColorFromValue(value, 1); break;
      case kAttrALink: c.active = HtmColorFromValue(value, 1); break;
      case kAttrOnLoad: c.onLoad = value; break;
      case kAttrOnUnload: c.onUnload = value; break;
      default: return;
    }
    given = true;
  });
  if (given) m_pDoc->OnColorsChanged();
}

// Kinds 0 and 1 are horizontal and vertical and use SIZE; kind 2 is a block and uses WIDTH, HEIGHT
// and ALIGN. Everything is collected first because TYPE, which decides what counts, may come last.
void CHtmParser::AddSpacer(char* attributes) {
  int kind = 0;
  HtmLength size, width, height;
  int align = HTM_ALIGN_BOTTOM;
  auto length = [](char* value, HtmLength& out) {
    if (out.unit) return;  // the first one wins
    LONG v = 0;
    int percent = 0;
    if (HtmParseLength(value, v, percent)) {
      out.value = v;
      // The high bit makes unit nonzero even for pixels, where percent is 0. A nonzero unit
      // therefore also marks the length as given, which the test at the top of this lambda and the
      // check after the walk rely on.
      out.unit = 0x100000u | static_cast<DWORD>(percent);
    }
  };
  ForEachAttribute(attributes, [&](DWORD code, const char*, char* value) {
    if (!value) return;
    if (code == HTM_ATTR_TYPE) {
      if (!strcasecmp(value, "vertical") || !strcasecmp(value, "vert"))
        kind = 1;
      else if (!strcasecmp(value, "horizontal") || !strcasecmp(value, "horz"))
        kind = 0;
      else if (!strcasecmp(value, "block"))
        kind = 2;
    } else if (code == HTM_ATTR_SIZE) {
      length(value, size);
    } else if (code == HTM_ATTR_WIDTH) {
      length(value, width);
    } else if (code == HTM_ATTR_HEIGHT) {
      length(value, height);
    } else if (code == HTM_ATTR_ALIGN) {
      int a = HtmAlignFromValue(value);
      if (a) align = a;
    }
  });
  // A spacer without the length its kind needs adds nothing. For a block either dimension is
  // enough.
  if (kind < 2 ? !size.unit : !(width.unit || height.unit)) return;
  auto* spacer = new CHtmSpacerElement;
  spacer->m_nSpacerKind = kind;
  if (kind < 2) {
    spacer->m_size = size;
  } else {
    spacer->m_width = width;
    spacer->m_height = height;
    spacer->m_nAlign = align;
  }
  AddNode(spacer, 0);
  if (kind == 1 && m_line.Count() == 0) m_line.Set(0, 1);
}

void CHtmParser::AddMarquee(char* attributes) {
  const std::string attrs = attributes ? attributes : "";  // the body read reuses the token
  // From here on the attributes pointer must not be used, since reading the body overwrites the
  // token; the copy in attrs is parsed further down.
  SetTokenLength(0);
  static const char* const kEnds[] = {"/MARQUEE", nullptr};
  int index = -1;
  m_nContinue = ReadToEndTag(kEnds, index, 0);
  char* text = Token();
  if (!text) return;
  // Tags inside are dropped; any other "<" stays with the byte after it.
  char* w = text;
  // Packs the text in place. Writing never overtakes reading, because each step writes at most as
  // many bytes as it reads. "a<b>c</b> < d" becomes "ac < d".
  for (char* r = text; *r;) {
    if (r[0] == '<' && (r[1] == '/' || (r[1] >= 'a' && r[1] <= 'z') || (r[1] >= 'A' && r[1] <= 'Z'))) {
      char* gt = std::strchr(r, '>');
      // A tag without its '>' takes the rest of the text with it.
      r = gt ? gt + 1 : r + std::strlen(r);
      continue;
    }
    // The byte after a kept '<' is copied along with it and is not looked at as the start of a
    // tag, so "<<b>" stays whole.
    if (r[0] == '<' && r[1]) *w++ = *r++;
    *w++ = *r++;
  }
  *w = 0;
  bool blank = true;
  // Text that is blank once the tags are gone produces no marquee at all.
  for (char* p = text; *p && blank; ++p) blank = *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
  if (!blank) {
    int script = CleanValueText(text, 147);
    char* shown = script ? ExpandMacroString(text) : GENAllocStrcpy(text);
    if (!shown) AfxThrowMemoryException();
    auto* marquee = new CHtmMarqueeElement;
    marquee->SetText(shown);
    // ForEachAttribute changes the text it walks and needs a terminated, writable buffer, so the
    // const copy cannot be used directly.
    std::vector<char> attrText(attrs.begin(), attrs.end());
    attrText.push_back(0);
    auto length = [](char* value, int& v, DWORD& unit) {
      if (unit) return;  // the first one wins
      LONG n = 0;
      int percent = 0;
      if (HtmParseLength(value, n, percent)) {
        v = n;
        unit = 0x100000u | static_cast<DWORD>(percent);
      }
    };
    ForEachAttribute(attrText.data(), [&](DWORD code, const char*, char* value) {
      if (!value) return;
      switch (code) {
        case HTM_ATTR_ALIGN: marquee->m_nAlign = HtmAlignFromValue(value); break;
        case kAttrVAlign: marquee->m_nVAlign = HtmAlignFromValue(value); break;
        case HTM_ATTR_WIDTH: length(value, marquee->m_nWidth, marquee->m_dwWidthUnit); break;
        case HTM_ATTR_HEIGHT: length(value, marquee->m_nHeight, marquee->m_dwHeightUnit); break;
        case kAttrBgColor: marquee->m_bgColor = HtmColorFromValue(value, 0); break;
        case HTM_ATTR_COLOR: marquee->m_color = HtmColorFromValue(value, 0); break;
        case kAttrHSpace: marquee->m_nHSpace = HtmAtoi(value); break;
        case kAttrVSpace: marquee->m_nVSpace = HtmAtoi(value); break;
        case kAttrBehavior:
          if (!strcasecmp(value, "scroll")) marquee->m_nBehavior = 0;
          else if (!strcasecmp(value, "slide")) marquee->m_nBehavior = 1;
          else if (!strcasecmp(value, "alternate")) marquee->m_nBehavior = 2;
          break;
        case kAttrDirection:
          if (!strcasecmp(value, "left")) marquee->m_nDirection = -1;
          else if (!strcasecmp(value, "right")) marquee->m_nDirection = 1;
          break;
        // A loop count of 0 stands for endless: "infinite" is stored as 0, and so is LOOP=0.
        case kAttrLoop: marquee->m_nLoop = strncasecmp(value, "infinite", 8) == 0 ? 0 : HtmAtoi(value); break;
        case kAttrScrollAmount: marquee->m_nScrollAmount = HtmAtoi(value); break;
        case kAttrScrollDelay: marquee->m_nScrollDelay = HtmAtoi(value); break;
        default: break;
      }
    });
    // Init runs after the attributes are applied, so it sees their values, and before the marquee
    // becomes part of the page.
    marquee->Init(m_pDoc);
    AddNode(marquee, 0);
  }
  // Empties the token so that the marquee's text does not also appear as ordinary page text.
  SetTokenLength(0);
}

// The flag is cleared as well as set, so a list without COMPACT is not compact even if its entry
// came with the flag. Any value of the attribute is ignored.
void CHtmParser::SetCompact(char* attributes, HtmInlineEntry* entry) {
  bool compact = false;
  ForEachAttribute(attributes, [&](DWORD code, const char*, char*) { compact |= code == HTM_ATTR_COMPACT; });
  entry->block = compact ? entry->block | HTM_BLOCK_COMPACT : entry->block & ~HTM_BLOCK_COMPACT;
}

void CHtmParser::AddIndent(int level) { AddNode(new CHtmIndentNode(level), 0); }

void CHtmParser::StartList(char* attributes, int kind) {
  auto* holder = new HtmListHolder;
  holder->kind = kind;
  // The starting styles follow HtmListStyleFromType: 0 is the style of type "1" and 10 that of
  // "disc". PLAIN replaces them with 100, and a valid TYPE after it replaces that again.
  holder->style = kind == 0 ? 0 : 10;
  ForEachAttribute(attributes, [&](DWORD code, const char*, char* value) {
    if (code == kAttrPlain) {
      holder->style = 100;
    } else if (!value) {
      return;
    } else if (code == HTM_ATTR_TYPE) {
      int style = HtmListStyleFromType(value);
      if (style >= 0) holder->style = style;
    } else if (code == kAttrStart || code == HTM_ATTR_VALUE || code == kAttrSeqNum) {
      // The first number is taken as given, including zero and negative ones. AddListItem, by
      // contrast, accepts a VALUE from 1 up.
      holder->next = HtmAtoi(value);
    }
  });
  // Open lists form a chain with the innermost at m_pListHolder. The links run both ways, and
  // EndList has to undo both.
  holder->outer = m_pListHolder;
  if (m_pListHolder) m_pListHolder->inner = holder;
  m_pListHolder = holder;
}

// TYPE and VALUE on an item also change the list, so the items after it go on from there. With
// next at 3, an item with VALUE=7 shows 7 and the following one shows 8. Outside a list no marker
// is added.
void CHtmParser::AddListItem(char* attributes) {
  HtmListHolder* holder = m_pListHolder;
  if (!holder) return;
  int style = holder->style;
  int number = holder->next;
  ForEachAttribute(attributes, [&](DWORD code, const char*, char* value) {
    if (!value) return;
    if (code == HTM_ATTR_TYPE) {
      int s = HtmListStyleFromType(value);
      if (s >= 0) style = holder->style = s;
    } else if (code == HTM_ATTR_VALUE) {
      LONG v = HtmAtoi(value);
      if (v >= 1) number = holder->next = v;
    }
  });
  // The item's own number was taken before this step. At INT_MAX the count stays put, since going
  // on would overflow.
  if (holder->next < INT_MAX) ++holder->next;
  AddNode(new CHtmListMarker(style, number), 0);
}

void CHtmParser::EndList() {
  HtmListHolder* h = m_pListHolder;
  if (!h) return;
  m_pListHolder = h->outer;
  // The outer list must not keep pointing to the holder deleted below. An end tag without an open
  // list has already returned.
  if (m_pListHolder) m_pListHolder->inner = nullptr;
  delete h;
}

// ---- forms

namespace {

// Forms and maps belong to the main document. The result is null when that is not a CHtmDocument,
// so callers test it before use.
CHtmDocument* FormDocument(CHtmDocContext* doc) { return dynamic_cast<CHtmDocument*>(doc->GetMainDocument()); }

// A page's value text cleaned with the options; its script entities expanded.
std::string CleanedValue(CHtmParser* parser, const char* value, int options) {
  // The cleaning is done on a copy, so the caller's text stays unchanged. An empty value returns
  // at once and is not cleaned.
  std::string text = value ? value : "";
  if (text.empty()) return text;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  if (parser->CleanValueText(buffer.data(), options)) {
    char* expanded = parser->ExpandMacroString(buffer.data());
    if (!expanded) AfxThrowMemoryException();
    text = expanded;
    GENFreeString(&expanded);
    return text;
  }
  return buffer.data();
}

std::string SkipBlanks(const char* value) {
  std::string v = value ? value : "";
  const size_t start = v.find_first_not_of(" \t\r\n");
  return start == std::string::npos ? std::string() : v.substr(start);
}

// Cuts the address at a '?', the last or the first one. For "p?a?b", last gives "p?a" and
// otherwise the result is "p"; without a '?' the address comes back whole.
std::string AddressWithout(const std::string& address, bool last) {
  const size_t q = last ? address.rfind('?') : address.find('?');
  return q == std::string::npos ? address : address.substr(0, q);
}

}  // namespace

// ---- multi-column blocks

bool CHtmParser::ParseNested(CHtmContainer* container) {
  CHtmParser* child = nullptr;
  {
    CSingleLock lock(&m_childLock, TRUE);
    // The stop state is tested and m_pChild set under one lock. Code holding that lock thus sees
    // either no child or one it can reach through m_pChild, never a child in between.
    if (m_nStopState.load() == 0) {
      child = new CHtmParser(m_pDoc, m_pInput);
      // Tables, multi-column blocks and layers share this depth, so kMaxTableDepth bounds any
      // mixture of them nested in each other.
      child->m_nTableDepth = m_nTableDepth + 1;
      // The child starts with the current base font size. It is not copied back, so a BASEFONT
      // inside the container does not affect what follows it.
      child->m_nBaseFontSize = m_nBaseFontSize;
      m_pChild = child;
    }
  }
  if (!child) return false;
  // Runs outside the lock, because parsing a whole container can take long and m_pChild must stay
  // reachable meanwhile. The child has read from the shared input, so its result is now this
  // parser's own.
  m_nContinue = child->RunNested(container, m_pDoc);
  {
    CSingleLock lock(&m_childLock, TRUE);
    // The pointer is cleared under the lock before the child is released, so that nobody holding
    // the lock can reach a parser that is gone.
    m_pChild = nullptr;
  }
  child->Release();
  CheckAbort();
  return true;
}

CHtmMultiColumn* CHtmParser::CurrentMultiColumn() {
  return m_pContainer && m_pContainer->m_nKind == CHtmMultiColumn::kKind ? dynamic_cast<CHtmMultiColumn*>(m_pContainer)
                                                                        : nullptr;
}

int CHtmParser::StartMultiColumn(char* attributes) {
  // Past the depth limit the tag is ignored: 1 lets parsing go on, and the content lands in the
  // current container.
  if (m_nTableDepth >= kMaxTableDepth) return 1;
  auto block = std::make_unique<CHtmMultiColumn>();
  // A length in pixels or a percentage; the pixels are converted when the block is laid out.
  auto length = [](char* value, CHtmMultiColumn::Length& l, int32_t& pixels) {
    LONG v = 0;
    int percent = 0;
    // Empty, unreadable, zero and negative lengths are ignored, and of several valid ones the last
    // counts. "200" stores 200 with unit 0x100000 and sets pixels to 200; "50%" stores 50 with
    // unit 1 and leaves pixels unchanged.
    if (!value || !*value || !HtmParseLength(value, v, percent) || v <= 0) return;
    l.value = v;
    l.unit = percent ? 1u : 0x100000u;
    if (!percent) pixels = v;
  };
  ForEachAttribute(attributes, [&](DWORD code, const char* name, char* value) {
    CHtmMultiColumn& m = *block;
    if (strcasecmp(name, "auto") == 0) {
      m.automatic = true;
    } else if (!value) {
      return;
    } else if (strcasecmp(name, "cols") == 0) {
      // Limits the columns a page can ask for: COLS=0 gives 1 and COLS=500 gives 100.
      m.columns = std::clamp<LONG>(HtmAtoi(value), 1, 100);
    } else if (strcasecmp(name, "gutter") == 0) {
      if (HtmAtoi(value) >= 0) m.SetGutter(std::min<LONG>(HtmAtoi(value), 1 << 16), 0);
    } else if (code == HTM_ATTR_WIDTH) {
      length(value, m.width, m.widthPixels);
    } else if (code == HTM_ATTR_HEIGHT) {
      length(value, m.height, m.heightPixels);
    } else if (strcasecmp(name, "colwidth") == 0) {
      length(value, m.colWidth, m.colWidthPixels);
    } else if (strcasecmp(name, "colheight") == 0) {
      length(value, m.colHeight, m.colHeightPixels);
    } else if (strcasecmp(name, "chars") == 0) {
      m.chars = std::clamp<LONG>(HtmAtoi(value), 0, 1 << 16);
    } else if (strcasecmp(name, "lines") == 0) {
      m.lines = std::clamp<LONG>(HtmAtoi(value), 0, 1 << 16);
    } else if (strcasecmp(name, "baseline") == 0) {
      m.vertical = strncasecmp(value, "vert", 4) == 0;
    }
  });
  // Breaks still waiting belong before the block, so they go into the current container before the
  // child parser starts.
  FlushBreaks();
  if (!ParseNested(block.get())) return m_nContinue;
  // Closed, what follows is the block's sibling, not its child.
  block->Close();
  AddNode(block.release(), 0);
  m_line.BlockBreak(2);
  return m_nContinue;
}

// ---- client-side image maps

void CHtmParser::StartMap(char* attributes) {
  CHtmDocument* doc = FormDocument(m_pDoc);
  if (!doc) return;
  std::string text = attributes ? attributes : "";
  std::string name;
  // The walk changes its text, so it gets the copy. Without a NAME the map is started under an
  // empty name.
  ForEachAttribute(attributes ? text.data() : nullptr, [&](DWORD code, const char* attr, char* value) {
    if (value && (code == HTM_ATTR_NAME || strcasecmp(attr, "name") == 0)) name = value;
  });
  doc->StartMap(name);
}

void CHtmParser::AddArea(char* attributes) {
  if (CHtmDocument* doc = FormDocument(m_pDoc)) doc->AddArea(this, attributes);
}

void CHtmParser::EndMap() {
  if (CHtmDocument* doc = FormDocument(m_pDoc)) doc->EndMap();
}

// Chooses the form handler by name and gives it a private copy of the attributes, which it may
// change. Just OPTION and TEXTAREA set m_nContinue, because they read further input themselves.
void CHtmParser::FormTag(const char* handler, const char* attributes) {
  std::string text = attributes ? attributes : "";
  char* a = attributes ? text.data() : nullptr;
  if (!std::strcmp(handler, "form")) StartForm(a);
  else if (!std::strcmp(handler, "input")) AddInput(a);
  else if (!std::strcmp(handler, "select")) AddSelect(a);
  else if (!std::strcmp(handler, "option")) m_nContinue = AddOption(a);
  else if (!std::strcmp(handler, "textarea")) m_nContinue = AddTextArea(a);
  else if (!std::strcmp(handler, "isindex")) AddIsIndex(a);
  else if (!std::strcmp(handler, "form end") || !std::strcmp(handler, "select end")) {
    CHtmDocument* doc = FormDocument(m_pDoc);
    CHtmForm* form = doc ? doc->GetCurrentForm() : nullptr;
    if (!form) return;
    // A select is kept by its form while its options arrive and enters the page here. The end of
    // the form does this too, so a SELECT that was never closed is not lost. It has to happen
    // before CloseForm.
    if (CHtmFormControl* select = form->FlushPendingSelect()) AddNode(select, 0);
    if (!std::strcmp(handler, "form end")) doc->CloseForm();
  }
}

void CHtmParser::StartForm(char* attributes) {
  CHtmDocument* doc = FormDocument(m_pDoc);
  if (!doc) return;
  std::string name, action, target, onSubmit, onReset;
  bool hasAction = false;
  int method = 0, encoding = HTM_ENC_URLENCODED;
  ForEachAttribute(attributes, [&](DWORD, const char* attr, char* value) {
    if (!value) return;
    if (!strcasecmp(attr, "name")) name = value;
    else if (!strcasecmp(attr, "method")) method = strcasecmp(value, "post") == 0 ? 1 : 0;
    else if (!strcasecmp(attr, "action")) action = value, hasAction = true;
    else if (!strcasecmp(attr, "enctype")) {
      if (!strcasecmp(value, "application/x-vorn-form")) encoding = HTM_ENC_VORN;
      else if (!strcasecmp(value, "text/plain")) encoding = HTM_ENC_TEXT;
      else if (!strcasecmp(value, "multipart/form-data")) encoding = HTM_ENC_MULTIPART;
      else encoding = HTM_ENC_URLENCODED;
    } else if (!strcasecmp(attr, "target")) target = SkipBlanks(value);
    else if (!strcasecmp(attr, "onsubmit")) onSubmit = value;
    else if (!strcasecmp(attr, "onreset")) onReset = value;
  });
  // Without ACTION the form goes to the page's own address, cut at its last '?'. An ACTION that is
  // present but empty stays empty, which is why hasAction is kept apart from the string.
  if (!hasAction) action = AddressWithout(m_pDoc->GetPageURL(), true);
  auto form = std::make_unique<CHtmForm>();
  if (!name.empty()) form->SetName(name.c_str());
  if (m_pDoc->ScriptingEnabled()) {
    form->SetOnSubmit(onSubmit.c_str());
    form->SetOnReset(onReset.c_str());
  }
  // When SetAction refuses, the form is destroyed here and never becomes part of the document.
  if (!form->SetAction(action.c_str(), target.empty() ? nullptr : target.c_str(), method, encoding, doc)) return;
  doc->AddForm(form.release());
}

// The attributes are collected first and the control is created afterwards, because TYPE decides
// its class and may stand anywhere in the tag. An unknown TYPE gives a line edit, as does a
// missing one.
void CHtmParser::AddInput(char* attributes) {
  CHtmDocument* doc = FormDocument(m_pDoc);
  CHtmForm* form = doc ? doc->GetCurrentForm() : nullptr;
  if (!form) return;
  std::string name, type = "text", value, src, width, height, align, click, focus, blur, change;
  // An empty VALUE does not set hasValue, so the control keeps its own default, just as if the
  // attribute were missing.
  bool hasValue = false, checked = false;
  int size = 0, maxLength = 0;
  ForEachAttribute(attributes, [&](DWORD, const char* attr, char* v) {
    if (!strcasecmp(attr, "checked")) checked = true;
    if (!v) return;
    if (!strcasecmp(attr, "name")) name = v;
    else if (!strcasecmp(attr, "type")) type = v;
    else if (!strcasecmp(attr, "value") && *v) value = v, hasValue = true;
    else if (!strcasecmp(attr, "size")) size = std::atoi(v);
    else if (!strcasecmp(attr, "maxlength")) maxLength = std::atoi(v);
    else if (!strcasecmp(attr, "src") && *v) src = v;
    else if (!strcasecmp(attr, "width")) width = v;
    else if (!strcasecmp(attr, "height")) height = v;
    else if (!strcasecmp(attr, "align")) align = v;
    else if (!strcasecmp(attr, "onclick")) click = v;
    else if (!strcasecmp(attr, "onfocus")) focus = v;
    else if (!strcasecmp(attr, "onblur")) blur = v;
    else if (!strcasecmp(attr, "onchange")) change = v;
  });
  const char* t = type.c_str();
  std::unique_ptr<CHtmFormControl> c;
  if (!strcasecmp(t, "password")) {
    c = std::make_unique<CHtmLineEditElement>();
    c->m_nType = 0;
  } else if (!strcasecmp(t, "checkbox")) {
    c = std::make_unique<CHtmCheckBoxElement>();
  } else if (!strcasecmp(t, "radio")) {
    c = std::make_unique<CHtmRadioElement>();
  } else if (!strcasecmp(t, "submit")) {
    c = std::make_unique<CHtmSubmitElement>();
  } else if (!strcasecmp(t, "reset")) {
    c = std::make_unique<CHtmResetElement>();
  } else if (!strcasecmp(t, "hidden")) {
    c = std::make_unique<CHtmHiddenElement>();
  } else if (!strcasecmp(t, "image")) {
    auto image = std::make_unique<CHtmImageInputElement>();
    if (!src.empty()) image->m_strSource = CleanedValue(this, src.c_str(), 210);
    image->m_nAlign = align.empty() ? 0 : HtmAlignFromValue(align.data());
    if (image->m_nAlign == 5 || image->m_nAlign == 6) m_line.pendingSpaces = 0;
    image->BindImage(doc, form, width.c_str(), height.c_str());
    c = std::move(image);
  } else if (!strcasecmp(t, "button")) {
    c = std::make_unique<CHtmButtonElement>();
  } else if (!strcasecmp(t, "file")) {
    c = std::make_unique<CHtmFileElement>();
  } else {
    c = std::make_unique<CHtmLineEditElement>();
  }
  c->m_nSize = size;
  c->m_nMaxLength = maxLength;
  c->m_nChecked = checked ? 1 : 0;
  // The default state exists just in controls derived from CHtmPlainControl, hence the cast. It
  // records what the page asked for, apart from the current state in m_nChecked.
  if (auto* plain = dynamic_cast<CHtmPlainControl*>(c.get())) plain->m_nDefaultChecked = c->m_nChecked;
  if (m_pDoc->ScriptingEnabled()) {
    if (!click.empty()) c->SetOnClick(click.c_str());
    if (!focus.empty()) c->SetOnFocus(focus.c_str());
    if (!blur.empty()) c->SetOnBlur(blur.c_str());
    if (!change.empty()) c->SetOnChange(change.c_str());
  }
  c->SetName(name.c_str());
  if (hasValue) {
    const bool hidden = c->IsKindOf(HTM_KIND_HIDDEN);
    c->SetDefaultValue(CleanedValue(this, value.c_str(), hidden ? VALUE_REFERENCES | VALUE_REMOVE_COMMENTS : 147).c_str());
    // The current value is copied from the stored default, so the two start out equal whatever
    // SetDefaultValue made of the text.
    c->m_strValue = c->m_strDefault;
  }
  // Accepts is asked after the control has been filled in. One that is refused is still owned by c
  // and is destroyed on return; neither form nor page has seen it.
  if (!c->Accepts()) return;
  CHtmFormControl* control = c.release();
  form->AddElement(control, nullptr);
  AddNode(control, 0);
}

void CHtmParser::AddSelect(char* attributes) {
  CHtmDocument* doc = FormDocument(m_pDoc);
  CHtmForm* form = doc ? doc->GetCurrentForm() : nullptr;
  if (!form) return;
  auto select = std::make_unique<CHtmSelectElement>();
  std::string focus, blur, change;
  ForEachAttribute(attributes, [&](DWORD, const char* attr, char* v) {
    if (!strcasecmp(attr, "multiple")) select->m_bMultiple = 1;
    if (!v) return;
    if (!strcasecmp(attr, "name")) select->SetName(v);
    else if (!strcasecmp(attr, "size")) select->m_nSize = std::atoi(v);
    else if (!strcasecmp(attr, "onfocus")) focus = v;
    else if (!strcasecmp(attr, "onblur")) blur = v;
    else if (!strcasecmp(attr, "onchange")) change = v;
  });
  // A negative SIZE is treated as if none had been given.
  if (select->m_nSize < 0) select->m_nSize = 0;
  if (m_pDoc->ScriptingEnabled()) {
    if (!focus.empty()) select->SetOnFocus(focus.c_str());
    if (!blur.empty()) select->SetOnBlur(blur.c_str());
    if (!change.empty()) select->SetOnChange(change.c_str());
  }
  CHtmFormControl* control = select.release();
  // The new select usually has to wait for its options, so the page gets what AddElement returns,
  // if anything, and not the new control itself. AddOption finds the waiting one in
  // m_pPendingSelect, and FormTag puts it into the page at the end tag.
  if (CHtmFormControl* ready = form->AddElement(control, nullptr)) AddNode(ready, 0);
}

int CHtmParser::AddOption(char* attributes) {
  const std::string attrs = attributes ? attributes : "";  // the body read reuses the token
  SetTokenLength(0);
  // The end tag of an option may be left out, so the next OPTION or the end of the select also
  // ends its text.
  static const char* const kEnds[] = {"/OPTION", "OPTION", "/SELECT", nullptr};
  int index = -1;
  const int more = ReadToEndTag(kEnds, index, 0);
  std::string text = Token() && TokenLength() ? Token() : "";
  SetTokenLength(0);
  CHtmDocument* doc = FormDocument(m_pDoc);
  CHtmForm* form = doc ? doc->GetCurrentForm() : nullptr;
  auto* select = form ? dynamic_cast<CHtmPlainControl*>(form->m_pPendingSelect) : nullptr;
  // The text has been read by now, so an OPTION outside a select loses its text and does not show
  // it on the page.
  if (!select) return more;
  CHtmPlainControl::Option option;
  option.text = CleanedValue(this, text.c_str(), 147);
  std::string copy = attrs;
  ForEachAttribute(copy.data(), [&](DWORD, const char* attr, char* v) {
    if (!strcasecmp(attr, "selected")) option.selected = option.defaultSelected = true;
    if (!v) return;
    // Focus, blur and change handlers given on an OPTION are set on the select itself, so a later
    // option's handler replaces an earlier one.
    if (!strcasecmp(attr, "value")) option.value = v, option.hasValue = true;
    else if (m_pDoc->ScriptingEnabled() && !strcasecmp(attr, "onfocus")) select->SetOnFocus(v);
    else if (m_pDoc->ScriptingEnabled() && !strcasecmp(attr, "onblur")) select->SetOnBlur(v);
    else if (m_pDoc->ScriptingEnabled() && !strcasecmp(attr, "onchange")) select->SetOnChange(v);
  });
  select->m_options.push_back(option);
  // The option must already be in the list, since its index is the size minus one: 0 for the
  // first.
  HtmRegisterScriptOption(select, static_cast<LONG>(select->m_options.size()) - 1, option.text.c_str());
  return more;
}

int CHtmParser::AddTextArea(char* attributes) {
  const std::string attrs = attributes ? attributes : "";
  SetTokenLength(0);
  // /FORM also ends the text, so an area without its end tag does not take in the page beyond the
  // form.
  static const char* const kEnds[] = {"/TEXTAREA", "/FORM", nullptr};
  int index = -1;
  const int more = ReadToEndTag(kEnds, index, 0);
  std::string body = Token() && TokenLength() ? Token() : "";
  SetTokenLength(0);
  // When the read returns 0 no control is made and the text collected so far is dropped.
  if (!more) return more;
  CHtmDocument* doc = FormDocument(m_pDoc);
  CHtmForm* form = doc ? doc->GetCurrentForm() : nullptr;
  if (!form) return more;
  auto area = std::make_unique<CHtmTextAreaElement>();
  std::string text = CleanedValue(this, body.c_str(), VALUE_SKIP_LEADING | VALUE_REFERENCES | VALUE_REMOVE_COMMENTS);
  std::string crlf;
  crlf.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    // Gives each bare line feed a carriage return and leaves existing pairs alone: "a\nb" becomes
    // "a\r\nb", while "a\r\nb" stays the same. At worst the text doubles, which is what the
    // reserve above allows for.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
    crlf += text[i];
  }
  area->SetDefaultValue(crlf.c_str());
  area->m_strValue = crlf;
  std::string copy = attrs;
  ForEachAttribute(copy.data(), [&](DWORD, const char* attr, char* v) {
    if (!v) return;
    if (!strcasecmp(attr, "name")) area->SetName(v);
    else if (!strcasecmp(attr, "rows")) area->m_nRows = std::atoi(v);
    else if (!strcasecmp(attr, "cols")) area->m_nCols = std::atoi(v);
    else if (!strcasecmp(attr, "maxlength")) area->m_nMaxLength = std::atoi(v);
    else if (!strcasecmp(attr, "wrap")) area->m_nWrap = !strcasecmp(v, "virtual") ? 1 : !strcasecmp(v, "physical") ? 2 : 0;
    else if (m_pDoc->ScriptingEnabled() && !strcasecmp(attr, "onfocus")) area->SetOnFocus(v);
    else if (m_pDoc->ScriptingEnabled() && !strcasecmp(attr, "onblur")) area->SetOnBlur(v);
    else if (m_pDoc->ScriptingEnabled() && !strcasecmp(attr, "onchange")) area->SetOnChange(v);
  });
  CHtmFormControl* control = area.release();
  form->AddElement(control, nullptr);
  AddNode(control, 0);
  return more;
}

// Builds a small form of its own, with a search field and a submit button between two rules. HREF
// or ACTION gives its address; otherwise the page's address is used, cut at the first '?'.
void CHtmParser::AddIsIndex(char* attributes) {
  CHtmDocument* doc = FormDocument(m_pDoc);
  if (!doc) return;
  std::string name, action, prompt, target;
  bool hasPrompt = false;
  ForEachAttribute(attributes, [&](DWORD, const char* attr, char* v) {
    if (!v) return;
    if (!strcasecmp(attr, "name")) name = v;
    else if ((!strcasecmp(attr, "href") || !strcasecmp(attr, "action")) && *v) action = CleanedValue(this, v, 147);
    else if (!strcasecmp(attr, "prompt")) prompt = v, hasPrompt = true;
    else if (!strcasecmp(attr, "target")) target = SkipBlanks(v);
  });
  if (action.empty()) action = AddressWithout(m_pDoc->GetPageURL(), false);
  auto form = std::make_unique<CHtmForm>();
  if (!form->SetAction(action.c_str(), target.c_str(), 0, HTM_ENC_URLENCODED, doc)) return;
  // The pointer is kept because the form is handed to the document before its two controls are
  // added.
  CHtmForm* f = form.release();
  doc->AddForm(f);
  // The implicit form ends with its tag.
  f->m_dwState |= 1;
  auto* field = new CHtmIsIndexField;
  auto* button = new CHtmSubmitElement;
  button->SetName(name.c_str());
  f->AddElement(field, nullptr);
  f->AddElement(button, nullptr);
  AddLineBreak(nullptr);
  AddRule(nullptr);
  // An empty PROMPT is respected and shows no default text; just a missing one does.
  if (!hasPrompt) prompt = "検索可能なインデックスです。 ";
  AddTextElement(prompt.c_str(), 0, 0);
  AddNode(field, 0);
  AddNode(button, 0);
  AddLineBreak(nullptr);
  AddRule(nullptr);
}

// ---- tables

namespace {

// WIDTH and HEIGHT: value and unit the first time only (an empty or zero value counts as
// none); every pixel value replaces the absolute size.
template <class Absolute>
void TakeTableLength(char* value, HtmTableLength& length, Absolute& absolute) {
  LONG v = 0;
  int percent = 0;
  if (!value || !*value || !HtmParseLength(value, v, percent) || v == 0) return;
  if (!(length.kind & kHtmLengthGiven)) {
    length.value = v;
    length.kind = kHtmLengthGiven | (percent ? kHtmLengthPercent : kHtmLengthPixels);
  }
  // The limit depends on the field's type, so a large value cannot wrap in a narrow one: 40000
  // would become 32767 in a 16-bit field, and a negative value becomes 0. With WIDTH=50% followed
  // by WIDTH=200, length stays at 50 percent while absolute becomes 200.
  if (!percent) absolute = Absolute(std::clamp<LONG>(v, 0, LONG(std::numeric_limits<Absolute>::max())));
}

bool Named(const char* name, const char* want) { return strcasecmp(name, want) == 0; }

// The five colours a table, a row or a cell takes: BGCOLOR palette-relative, the rest plain.
bool TakeColor(const char* name, char* value, COLORREF colors[5]) {
  // A name's position here is its index in colors, so the order has to match the kHtmTable
  // constants that StartTable uses on the same array.
  static const char* const kNames[5] = {"bgcolor", "text", "link", "vlink", "alink"};
  for (int i = 0; i < 5; ++i)
    if (Named(name, kNames[i])) {
      colors[i] = HtmColorFromValue(value, i == 0 ? 0 : 1);
      return true;
    }
  return false;
}

}  // namespace

CHtmTable* CHtmParser::CurrentTable() {
  // Looks at this parser's own container and not at outer ones. Row, cell and caption tags that
  // are not directly inside a table get null and are ignored.
  return m_pContainer && m_pContainer->m_nKind == HTM_KIND_TABLE ? dynamic_cast<CHtmTable*>(m_pContainer) : nullptr;
}

int CHtmParser::StartTable(char* attributes) {
  CHtmDocContext* main = m_pDoc->GetMainDocument();
  if (main->HasFrameset()) return 1;
  CHtmBlockStore* store = m_pDoc->TableStore();
  // Without a store, or nested past the bound, the tag is ignored and its content flows on.
  if (!store || m_nTableDepth >= kMaxTableDepth) return 1;
  EndLink();
  // The page's own text before the table is shown while the table is still arriving.
  if (auto* own = m_pContainer ? nullptr : dynamic_cast<CHtmDocument*>(m_pDoc)) own->FlushToLastBreak();
  auto table = std::make_unique<CHtmTable>(*store);
  // The table starts with the page's text and link colours, and TakeColor replaces those the tag
  // names. The background is not taken over from the page.
  const CHtmDocContext::PageColors& page = main->Colors();
  table->colors[kHtmTableText] = page.text;
  table->colors[kHtmTableLink] = page.link;
  table->colors[kHtmTableVisited] = page.visited;
  table->colors[kHtmTableActive] = page.active;
  ForEachAttribute(attributes, [&](DWORD code, const char* name, char* value) {
    CHtmTable& t = *table;
    if (Named(name, "border")) {
      // BORDER without a value turns the border on at its preset width. BORDER=3 makes it 3
      // pixels; BORDER=0, or a value without a number, turns it off.
      t.bordered = true;
      if (value && *value) {
        t.borderPixels = std::max<LONG>(0, HtmAtoi(value));
        t.bordered = t.borderPixels != 0;
      }
      return;
    }
    if (Named(name, "direction")) {
      if (value && (strcasecmp(value, "vert") == 0 || strcasecmp(value, "vertical") == 0)) t.vertical = true;
      return;
    }
    if (!value) return;
    // ALIGN and VALIGN share one field here, and the first that yields a nonzero alignment is
    // kept.
    if ((code == HTM_ATTR_ALIGN || Named(name, "valign")) && t.align == 0) {
      t.align = HtmAlignFromValue(value);
    } else if (code == HTM_ATTR_WIDTH) {
      // A table keeps just the length with its unit; the absolute size that TakeTableLength also
      // delivers is not needed.
      int32_t ignored = 0;
      TakeTableLength(value, t.width, ignored);
    } else if (code == HTM_ATTR_HEIGHT) {
      int32_t ignored = 0;
      TakeTableLength(value, t.height, ignored);
    } else if (Named(name, "bordercolor")) {
      t.borderColor = HtmColorFromValue(value, 0);
    } else if (Named(name, "bordercolorlight")) {
      t.borderLight = HtmColorFromValue(value, 0);
    } else if (Named(name, "bordercolordark")) {
      t.borderDark = HtmColorFromValue(value, 0);
    } else if (Named(name, "cellspacing")) {
      t.spacingPixels = std::max<LONG>(0, HtmAtoi(value));
    } else if (Named(name, "cellpadding")) {
      t.paddingPixels = std::max<LONG>(0, HtmAtoi(value));
    } else if (Named(name, "hspace")) {
      if (HtmAtoi(value) >= 1) t.hspacePixels = HtmAtoi(value);
    } else if (Named(name, "vspace")) {
      if (HtmAtoi(value) >= 1) t.vspacePixels = HtmAtoi(value);
    } else {
      TakeColor(name, value, t.colors);
    }
  });
  if (!table->bordered) table->borderPixels = 0;
  // BORDERCOLOR fills in whichever of the light and dark colours was not given, with 0xFFFFFFFF
  // meaning none. Doing this after the walk makes the order of the three attributes irrelevant. It
  // is then cleared, as its colour now lives in the other two.
  if (table->borderColor != 0xFFFFFFFF) {
    if (table->borderLight == 0xFFFFFFFF) table->borderLight = table->borderColor;
    if (table->borderDark == 0xFFFFFFFF) table->borderDark = table->borderColor;
    table->borderColor = 0xFFFFFFFF;
  }
  if (!m_line.atLineStart) m_line.Set(0, 1);
  FlushBreaks();
  // The rows and cells are read inside this call: the child parser has the table as its container,
  // and CurrentTable finds it there.
  if (!ParseNested(table.get())) return m_nContinue;
  table->Close();
  // Read before release, after which the unique_ptr no longer points to the table.
  const int32_t align = table->align;
  AddNode(table.release(), 0);
  // Beside a table aligned left or right the text goes on, so no break is requested and waiting
  // spaces are dropped. After any other table a new line starts.
  if (align == HTM_ALIGN_LEFT || align == HTM_ALIGN_RIGHT) {
    m_line.pendingSpaces = 0;
    m_line.MarkBlockStart();
  } else {
    m_line.Set(0, 1);
  }
  return m_nContinue;
}

void CHtmParser::StartTableRow(char* attributes) {
  CHtmTable* table = CurrentTable();
  if (!table) return;
  // A row closes whatever the previous row left open on the table's own stack.
  while (m_stack.Depth() > 1) m_stack.CloseTop();
  HtmTableRowDefaults* row = table->NewRow();
  if (!row) return;
  ForEachAttribute(attributes, [&](DWORD code, const char* name, char* value) {
    if (Named(name, "nowrap")) {
      row->noWrap = 1;
    } else if (!value) {
    } else if (code == HTM_ATTR_ALIGN) {
      row->align = HtmAlignFromValue(value);
    } else if (Named(name, "valign")) {
      row->valign = HtmAlignFromValue(value);
    } else {
      TakeColor(name, value, row->colors);
    }
  });
  // Pushed after the old entries are closed, this entry is where StartTableCell stops when it
  // clears away the previous cell.
  m_stack.Push(HTM_TAG_TR);
}

void CHtmParser::StartTableCell(char* attributes, DWORD code) {
  CHtmTable* table = CurrentTable();
  if (!table) return;
  // A cell closes what the previous cell left open, down to its row.
  while (m_stack.Depth() > 1 && (m_stack.Top()->tag & ~HTM_ENDED) != HTM_TAG_TR) m_stack.CloseTop();
  // The code may carry the HTM_ENDED bit, so it is masked off before the comparison, as in the
  // loop above.
  const bool header = (code & ~HTM_ENDED) == HTM_TAG_TH;
  CHtmTableCell* cell = table->AddCell(header);
  if (!cell) return;  // past the grid's bound: the content is kept with the table, unshown
  int colspan = 1, rowspan = 1;
  ForEachAttribute(attributes, [&](DWORD attr, const char* name, char* value) {
    if (Named(name, "nowrap")) {
      cell->flags |= 8;
    } else if (!value) {
    } else if (attr == HTM_ATTR_ALIGN) {
      cell->align = HtmAlignFromValue(value);
    } else if (Named(name, "valign")) {
      cell->valign = HtmAlignFromValue(value);
    } else if (attr == HTM_ATTR_WIDTH) {
      TakeTableLength(value, cell->width, cell->widthPixels);
    } else if (attr == HTM_ATTR_HEIGHT) {
      TakeTableLength(value, cell->height, cell->heightPixels);
    } else if (Named(name, "colspan")) {
      // Starting from 1 and taking the larger value turns zero and negative spans into 1. Spans of
      // 1 are not reported to the table at all.
      colspan = std::max<LONG>(colspan, HtmAtoi(value));
    } else if (Named(name, "rowspan")) {
      rowspan = std::max<LONG>(rowspan, HtmAtoi(value));
    } else {
      TakeColor(name, value, cell->colors);
    }
  });
  if (colspan >= 2) table->SetColumnSpan(colspan);
  if (rowspan >= 2) table->SetRowSpan(rowspan);
  // A cell with a given WIDTH loses its no-wrap bit. This comes after the walk, so the order of
  // the attributes does not matter, and before the bit is passed on to the stack entry below.
  if (cell->width.kind & kHtmLengthGiven) cell->flags &= ~8;
  if (HtmInlineEntry* e = m_stack.Push(code)) {
    // Puts the cell's alignment where SetBlockAlign looks for it, so paragraphs in the cell
    // inherit it.
    e->block = (e->block & ~HTM_BLOCK_ALIGN) | ((DWORD(cell->align) & 0xF) << 12);
    if (cell->flags & 8) e->block |= HTM_BLOCK_NOBREAK;
    if (header) e->chars |= HTM_CHAR_BOLD;
  }
  // Each cell begins with a fresh line, so spaces and breaks waiting from the previous cell do not
  // carry over.
  m_line.Reset();
}

void CHtmParser::StartCaption(char* attributes) {
  CHtmTable* table = CurrentTable();
  // A caption is taken just while no cell is current and the table is still open; elsewhere the
  // tag is ignored.
  if (!table || table->CurrentCell() || table->m_bClosed) return;
  CHtmCaption* caption = table->OpenCaption();
  if (!caption) return;
  ForEachAttribute(attributes, [&](DWORD code, const char* name, char* value) {
    if (value && code == HTM_ATTR_ALIGN) caption->align = HtmAlignFromValue(value);
    else if (value && Named(name, "valign")) caption->valign = HtmAlignFromValue(value);
  });
  m_stack.Push(HTM_TAG_CAPTION);
}

void CHtmParser::EndCaption() {
  CHtmTable* table = CurrentTable();
  if (!table) return;
  // Whatever the caption left open on the stack is closed while the table still has its caption
  // open.
  m_stack.CloseCaption();
  table->EndCaption();
}

// ---- layers

CHtmLayerElement* CHtmParser::CurrentLayer() {
  return m_pContainer && m_pContainer->m_nKind == CHtmLayerElement::kKind ? dynamic_cast<CHtmLayerElement*>(m_pContainer)
                                                                         : nullptr;
}

int CHtmParser::StartLayer(char* attributes, bool inLine) {
  if (m_nTableDepth >= kMaxTableDepth) return 1;
  auto layer = std::make_unique<CHtmLayerElement>(inLine);
  // The layer interprets its attributes itself. It gets the name as the page spelled it, and a
  // null value when there was no "=".
  ForEachAttribute(attributes, [&](DWORD, const char* name, char* value) { layer->SetAttribute(name, value); });
  if (!layer->backgroundImage.empty()) layer->StartBackground(FormDocument(m_pDoc));
  // A positioned layer takes no room in the text: the line stays as it was, so the blanks and
  // breaks after it at a line's start go as they would without it.
  const int atStart = m_line.atLineStart, requested = m_line.breakRequested;
  // The line state was saved above because this call and AddNode can change it. It is put back
  // just for a positioned layer that began at a line's start.
  FlushBreaks();
  if (!ParseNested(layer.get())) return m_nContinue;
  // Closed, what follows is the layer's sibling, not its child.
  layer->Close();
  AddNode(layer.release(), 0);
  if (!inLine && atStart != 0) {
    m_line.atLineStart = atStart;
    m_line.breakRequested = requested;
  }
  return m_nContinue;
}

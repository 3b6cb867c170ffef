// The tag step: the action of each tag code. The elements that other parts of the control
// make (links, images, forms, tables, maps, embedded objects, marquees, multi-column
// blocks) are asked for through the document's Deferred handler, after the breaks
// and link ends the tags give here.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pagekit/genfunc.h"
#include "pagepane/htmattr.h"
#include "pagepane/htmparser.h"

namespace {
// Lets a unique_ptr own a string from the GEN allocator, which has its own release function and
// must not meet delete.
struct FreeText {
  void operator()(char* p) const { GENFreeString(&p); }
};
}  // namespace

// Reads one tag and carries it out. The return value drives the parse: normally what ReadTagText
// gave, but 0 when the tag's action asks this parse to end.
int CHtmParser::DispatchTag() {
  int result = ReadTagText();
  const int state = m_nTagState;
  // The state is copied and cleared before any action, because a table, layer or column block can
  // start a nested parse that reads tags of its own.
  m_nTagState = 0;
  if (m_nTokenLen == 0) return result;
  char* text = Token();
  std::unique_ptr<char, FreeText> expanded;
  // A cheap search first, so the expansion and its allocation happen only for tags that contain a
  // script entity.
  if (std::strstr(text, "&{")) {
    int length = 0;
    if (ExpandScriptEntities(text, length)) {
      expanded.reset(GENAllocStrncpy("", static_cast<unsigned long>(length) + 10));
      if (!expanded) AfxThrowMemoryException();
      ExpandEntities(text, expanded.get());
      // From here on the name and attributes point into the expanded copy, which expanded keeps
      // alive until the tag has been carried out.
      text = expanded.get();
    }
  }
  char* cursor = text;
  char* name = HtmSplitTagName(cursor);
  if (!*name) return result;
  const DWORD code = GENConvTag(name);
  CheckAbort();
  int go = 1;
  // These first tests ignore the state, so the end tag acts like the start tag. The codes tested
  // together with state 1 or 2 tell them apart.
  if (code == 0x1002B) {  // BR, WBR: the end tag acts as the start tag
    AddLineBreak(cursor);
  } else if (code == 0x10050) {
    // Where white space is kept, the tag has no effect.
    if (!(m_stack.Top()->block & HTM_BLOCK_KEEPWS)) m_line.AddWordBreak();
  } else if (code == 0x1002C) {  // BASE and SKIFFBASE, alike too
    ParseBase(cursor);
  } else if (code == 0x10064) {
    ParseSkiffBase(cursor);
  } else if (code == 0x10039 && state == 1) {
    ParseMeta(cursor);
  } else if (code == 0x1002A) {  // HR, alike too
    // The entry exists only for the rule: it sets left alignment in the field at bit 12, and
    // CloseTag removes it right after AddRule so the text that follows keeps its own alignment.
    if (HtmInlineEntry* e = m_stack.Push(code)) e->block = (e->block & ~HTM_BLOCK_ALIGN) | (HTM_ALIGN_LEFT << 12);
    AddRule(cursor);
    m_stack.CloseTag(code);
  } else if (state == 1)
    go = StartTag(code, cursor);
  else if (state == 2)
    go = EndTag(code, cursor);
  // A 0 from StartTag or EndTag overrides the reading result and stops the parse.
  return go ? result : 0;
}

namespace {

// The values must equal what GENConvTag returns. They are compared whole, upper bits included.
enum : DWORD {
  kTitle = 0x1, kA = 0x8, kAddress = 0x8000A, kUl = 0x8000C, kOl = 0x8000D, kLi = 0x4000E,
  kMenu = 0x80016, kDir = 0x80017, kTt = 0x1A, kDfn = 0x1C, kEm = 0x1E, kStrong = 0x1F, kCode = 0x20,
  kSamp = 0x21, kKbd = 0x22, kVar = 0x23, kCite = 0x24, kBlockquote = 0x80025, kStrike = 0x26, kS = 0x27,
  kU = 0x30, kBody = 0x32, kNobr = 0x38, kFont = 0x3A, kBaseFont = 0x1003A, kBq = 0x8003D,
  kApplet = 0x45, kSub = 0x46, kSup = 0x47, kBlink = 0x48, kBig = 0x49, kSmall = 0x4A, kNoEmbed = 0x4D,
  kScript = 0x4E, kStyle = 0x53, kNoScript = 0x54, kComment = 0x55,
  kImg = 0x10018, kImage = 0x19, kFig = 0x10044, kNote = 0x43, kInput = 0x10028, kForm = 0x29,
  kSelect = 0x2D, kOption = 0x4002E, kTextarea = 0x2F, kIsIndex = 0x10015, kMap = 0x3B, kArea = 0x4003C,
  kTable = 0x33, kCaption = 0x37, kTr = 0x40036, kTd = 0x40035, kTh = 0x40034, kMulticol = 0x41,
  kFrameset = 0x3F, kFrame = 0x1003E, kMarquee = 0x42, kEmbed = 0x1004C, kSpacer = 0x1004F,
  kLayer = 0x51, kIlayer = 0x52,
};

struct CharTag {
  DWORD code;
  DWORD bit;
};

// Tags that only set a character bit, and the mask their end tag restores.
constexpr CharTag kCharTags[] = {
    {kTt, HTM_CHAR_FIXED},      {kCode, HTM_CHAR_FIXED},   {kSamp, HTM_CHAR_FIXED},  {kKbd, HTM_CHAR_FIXED},
    {HTM_TAG_B, HTM_CHAR_BOLD}, {kDfn, HTM_CHAR_BOLD},     {kStrong, HTM_CHAR_BOLD}, {HTM_TAG_I, HTM_CHAR_ITALIC},
    {kEm, HTM_CHAR_ITALIC},     {kVar, HTM_CHAR_ITALIC},   {kCite, HTM_CHAR_ITALIC}, {kU, HTM_CHAR_UNDERLINE},
    {kStrike, HTM_CHAR_STRIKE}, {kS, HTM_CHAR_STRIKE},     {kBlink, HTM_CHAR_BLINK},
};

// 0 means "not a character tag". StartTag and EndTag both use the answer as their first test, so a
// row in the table with an empty bit would never take effect.
DWORD CharBitOf(DWORD code) {
  for (const CharTag& t : kCharTags)
    if (t.code == code) return t.bit;
  return 0;
}

bool IsHeading(DWORD code) { return code >= 2 && code <= 7; }

// Anything that is not one of the first three gives 3, which for the caller's four codes means
// kDir.
int ListKindOf(DWORD code) { return code == kOl ? 0 : code == kUl ? 1 : code == kMenu ? 2 : 3; }

}  // namespace

// Makes the gap before or after a definition. In mid-line a compact list gets an indent and other
// lists a new line. Returns 1 inside a definition list; outside one it indents and returns 0, so
// the caller leaves the stack alone.
int CHtmParser::DefinitionGap() {
  if (!m_line.atLineStart) {
    if (m_stack.Top()->block & HTM_BLOCK_COMPACT)
      AddIndent(2);
    else
      m_line.LineBreaks(1);
  }
  if (m_stack.Top()->block & HTM_BLOCK_IN_DL) return 1;
  AddIndent(2);
  return 0;
}

// Character tags and headings are settled first. Then each helper is asked in turn and returns
// true if the code was its own, which ends the search. The result stays 1 unless StartLayoutTag
// changes it.
int CHtmParser::StartTag(DWORD code, char* attributes) {
  if (DWORD bit = CharBitOf(code)) {
    if (HtmInlineEntry* e = m_stack.Push(code)) e->chars |= bit;
    return 1;
  }
  if (IsHeading(code)) {
    m_line.BlockBreak(2);
    if (HtmInlineEntry* e = m_stack.Push(code)) {
      // The old size is cleared before the new one is merged in. 8 - code turns the heading codes
      // 2 to 7 into sizes 6 down to 1.
      e->chars = (e->chars & ~HTM_CHAR_SIZE) | HTM_CHAR_BOLD | (8 - code);
      SetBlockAlign(attributes, e);
    }
    return 1;
  }
  int result = 1;
  if (StartListTag(code, attributes) || StartBlockTag(code, attributes) || SkipTagBody(code, attributes) ||
      StartObjectTag(code, attributes) || StartLayoutTag(code, attributes, &result))
    return result;
  switch (code) {
    case kTitle:
      if (m_nContinue) ReadTitle();
      break;
    case kA:
      // An open link ends before the next begins, so links never nest.
      EndLink();
      m_pDoc->Deferred("anchor", attributes);
      break;
    default:
      break;
  }
  return 1;
}

bool CHtmParser::StartListTag(DWORD code, char* attributes) {
  HtmInlineEntry* top = m_stack.Top();
  switch (code) {
    case HTM_TAG_DL:
      // A nested list that opens at the start of a line needs no further break.
      if (!(m_nListDepth > 0 && m_line.atLineStart)) ListBreak();
      ++m_nListDepth;
      if (HtmInlineEntry* e = m_stack.Push(code)) {
        // Being inside a term or definition belongs to the outer list, so both flags are cleared
        // for the new one.
        e->block = (e->block | HTM_BLOCK_IN_DL) & ~(HTM_BLOCK_IN_DT | HTM_BLOCK_IN_DD);
        SetCompact(attributes, e);
      }
      return true;
    case HTM_TAG_DT:
      if (!m_line.atLineStart) m_line.LineBreaks(1);
      if (top->block & HTM_BLOCK_IN_DL) {
        if (top->block & HTM_BLOCK_IN_DD) m_stack.CloseDefinitionPart(HTM_TAG_DD);
        // The top is read again because closing the definition may have changed it. A second term
        // while one is open pushes nothing.
        if (!(m_stack.Top()->block & HTM_BLOCK_IN_DT))
          if (HtmInlineEntry* e = m_stack.Push(code)) e->block = (e->block | HTM_BLOCK_IN_DT) & ~HTM_BLOCK_IN_DD;
      }
      return true;
    case HTM_TAG_DD:
      // Outside a definition list only the gap is made. Inside one, an open term is closed before
      // the definition is pushed.
      if (DefinitionGap()) {
        if (m_stack.Top()->block & HTM_BLOCK_IN_DT) m_stack.CloseDefinitionPart(HTM_TAG_DT);
        if (!(m_stack.Top()->block & HTM_BLOCK_IN_DD))
          if (HtmInlineEntry* e = m_stack.Push(code)) {
            e->block = (e->block | HTM_BLOCK_IN_DD) & ~HTM_BLOCK_IN_DT;
            // Adds one within the level field only; the mask keeps a carry from spilling into the
            // flags beside it.
            e->block = (e->block & ~HTM_BLOCK_LEVEL) | ((e->block + 1) & HTM_BLOCK_LEVEL);
          }
      }
      return true;
    case kUl:
    case kOl:
    case kMenu:
    case kDir:
      // The break comes before the depth goes up, and EndTag lowers the depth before its break, so
      // both are made at the depth of the surrounding list.
      ListBreak();
      ++m_nListDepth;
      if (HtmInlineEntry* e = m_stack.Push(code)) e->block = (e->block & ~HTM_BLOCK_LEVEL) | ((e->block + 1) & HTM_BLOCK_LEVEL);
      StartList(attributes, ListKindOf(code));
      return true;
    case kLi:
      m_line.LineBreaks(1);
      // An item outside any list gets one of kind 1, the kind ListKindOf gives kUl.
      if (!m_pListHolder) StartList(nullptr, 1);
      AddListItem(attributes);
      return true;
    default:
      return false;
  }
}

bool CHtmParser::StartBlockTag(DWORD code, char* attributes) {
  switch (code) {
    case HTM_TAG_XMP:
    case HTM_TAG_PLAINTEXT:
    case HTM_TAG_LISTING: {
      EndLink();
      m_line.BlockBreak(2);
      if (HtmInlineEntry* e = m_stack.Push(code)) {
        // Raw text starts from a cleared entry, so no surrounding font or alignment shows in it.
        // The raw kind is stored from bit 16 up.
        HtmInlineEntry::Clear(*e);
        DWORD raw = code == HTM_TAG_XMP ? HTM_RAW_XMP : code == HTM_TAG_PLAINTEXT ? HTM_RAW_PLAINTEXT : HTM_RAW_LISTING;
        e->chars = HTM_CHAR_FIXED;
        e->block = HTM_BLOCK_KEEPWS | HTM_BLOCK_NOBREAK | (raw << 16);
      }
      return true;
    }
    case kAddress:
      m_line.BlockBreak(2);
      if (HtmInlineEntry* e = m_stack.Push(code)) {
        e->chars |= HTM_CHAR_ITALIC;
        e->block = (e->block & ~HTM_BLOCK_LEVEL) | ((e->block + 1) & HTM_BLOCK_LEVEL);
      }
      return true;
    case kBlockquote:
    case kBq:
      m_line.BlockBreak(2);
      if (HtmInlineEntry* e = m_stack.Push(code)) {
        e->block = (e->block & ~HTM_BLOCK_LEVEL) | ((e->block + 1) & HTM_BLOCK_LEVEL);
        HtmInlineEntry::NextQuoteLevel(*e);
      }
      return true;
    case HTM_TAG_P:
      // The previous paragraph is closed first, so paragraphs follow one another on the stack
      // instead of nesting.
      m_stack.CloseParagraph();
      m_line.BlockBreak(2);
      if (HtmInlineEntry* e = m_stack.Push(code)) SetBlockAlign(attributes, e);
      return true;
    case HTM_TAG_CENTER:
      m_line.BlockBreak(1);
      if (HtmInlineEntry* e = m_stack.Push(code)) e->block = (e->block & ~HTM_BLOCK_ALIGN) | (HTM_ALIGN_CENTER << 12);
      return true;
    case HTM_TAG_DIV:
      m_line.BlockBreak(1);
      if (HtmInlineEntry* e = m_stack.Push(code)) SetBlockAlign(attributes, e);
      return true;
    case HTM_TAG_PRE:
      m_line.BlockBreak(2);
      if (HtmInlineEntry* e = m_stack.Push(code)) {
        e->chars |= HTM_CHAR_FIXED;
        e->block |= HTM_BLOCK_KEEPWS | HTM_BLOCK_NOBREAK;
      }
      return true;
    case kNobr:
      if (HtmInlineEntry* e = m_stack.Push(code)) e->block |= HTM_BLOCK_NOBREAK;
      return true;
    case kSub:
    case kSup:
      // Both bits are cleared before one is set, so text is never subscript and superscript at
      // once, even when the tags are nested.
      if (HtmInlineEntry* e = m_stack.Push(code))
        e->chars = (e->chars & ~(HTM_CHAR_SUB | HTM_CHAR_SUP)) | (code == kSub ? HTM_CHAR_SUB : HTM_CHAR_SUP);
      return true;
    case kBig:
    case kSmall:
      if (HtmInlineEntry* e = m_stack.Push(code)) {
        int size = static_cast<int>(e->chars & HTM_CHAR_SIZE);
        // A size of 0 means none was set, so the step starts from the base size. The result stays
        // within 1 to 7: from base 3, kBig gives 4 and kSmall gives 2, while kBig at 7 stays 7.
        if (!size) size = m_nBaseFontSize;
        size = code == kBig ? (size < 7 ? size + 1 : 7) : (size > 1 ? size - 1 : 1);
        e->chars = (e->chars & ~HTM_CHAR_SIZE) | static_cast<DWORD>(size);
      }
      return true;
    case kFont:
      if (HtmInlineEntry* e = m_stack.Push(code)) ParseFont(attributes, e);
      return true;
    case kBaseFont:
      // Nothing is pushed, so there is no entry for an end tag to close.
      ParseBaseFont(attributes);
      return true;
    case kBody:
      m_stack.Push(code);
      ParseBody(attributes);
      // In a frameset document the body tag is still parsed but does not count as seen.
      if (!m_pDoc->GetMainDocument()->HasFrameset()) m_bBodySeen = 1;
      return true;
    default:
      return false;
  }
}

// Handles elements whose content is not laid out as ordinary text. What SkipBody or RunScriptTag
// returns becomes m_nContinue.
bool CHtmParser::SkipTagBody(DWORD code, char* attributes) {
  switch (code) {
    case kApplet:
      m_nContinue = SkipBody("/APPLET");
      return true;
    case kNoEmbed:
      // The content is skipped only when plug-ins are enabled. Otherwise the tag counts as handled
      // and its content is parsed like any other text; kNoScript works the same way with
      // scripting.
      if (m_pDoc->PluginsEnabled()) m_nContinue = SkipBody("/NOEMBED");
      return true;
    case kNoScript:
      if (m_pDoc->ScriptingEnabled()) m_nContinue = SkipBody("/NOSCRIPT");
      return true;
    case kStyle:
      m_nContinue = SkipBody("/STYLE");
      return true;
    case kComment:
      m_nContinue = SkipBody("/COMMENT");
      return true;
    case kScript:
      m_nContinue = RunScriptTag(attributes);
      return true;
    default:
      return false;
  }
}

bool CHtmParser::StartObjectTag(DWORD code, char* attributes) {
  switch (code) {
    case kImg:
    case kImage:
    case kFig:
    case kNote:
      m_pDoc->Deferred("image", attributes);
      return true;
    case kForm:
      // Link and block are finished before the handler is called, so the form starts on ground of
      // its own.
      EndLink();
      m_line.BlockBreak(2);
      m_stack.Push(code);
      m_pDoc->Deferred("form", attributes);
      return true;
    case kInput:
    case kSelect:
    case kOption:
    case kTextarea:
    case kIsIndex:
      EndLink();
      m_pDoc->Deferred(code == kInput ? "input" : code == kSelect ? "select" : code == kOption ? "option"
                       : code == kTextarea ? "textarea" : "isindex",
                       attributes);
      return true;
    case kMap:
      // Opens the gate for kArea, which is ignored while this is 0; the map's end tag closes it
      // again.
      m_bInMap = 1;
      m_pDoc->Deferred("map", attributes);
      StartMap(attributes);
      return true;
    case kArea:
      if (m_bInMap) {
        m_pDoc->Deferred("area", attributes);
        AddArea(attributes);
      }
      return true;
    case kMarquee:
      AddMarquee(attributes);
      return true;
    case kEmbed:
      if (m_pDoc->PluginsEnabled()) m_pDoc->Deferred("embed", attributes);
      return true;
    case kSpacer:
      AddSpacer(attributes);
      return true;
    default:
      return false;
  }
}

// Returns whether the code was one of these; what the parse should do next goes out through
// result. The cases that don't write it leave the 1 set by StartTag.
bool CHtmParser::StartLayoutTag(DWORD code, char* attributes, int* result) {
  switch (code) {
    case kTable:
      if (!m_line.atLineStart) m_line.Set(0, 1);
      m_pDoc->Deferred("table", attributes);
      *result = StartTable(attributes);
      return true;
    case kCaption:
      EndLink();
      StartCaption(attributes);
      return true;
    case kTr:
      EndLink();
      StartTableRow(attributes);
      return true;
    case kTd:
    case kTh:
      EndLink();
      StartTableCell(attributes, code);
      return true;
    case kMulticol:
      EndLink();
      m_line.BlockBreak(2);
      // In a frameset document the tag counts as handled but no column block is started; its
      // content goes on in the current parse.
      if (m_pDoc->GetMainDocument()->HasFrameset()) return true;
      m_pDoc->Deferred("multicol", attributes);
      *result = StartMultiColumn(attributes);
      return true;
    case kFrameset:
      *result = StartFrameset(attributes);
      return true;
    case kFrame:
      *result = AddFrame(attributes);
      return true;
    case kLayer:
    case kIlayer:
      EndLink();
      if (m_pDoc->GetMainDocument()->HasFrameset()) return true;
      *result = StartLayer(attributes, code == kIlayer);
      return true;
    default:
      return false;
  }
}

// Undoes what StartTag pushed. It returns 0 when the tag closes the block that a nested parse was
// started for, or when EndFrameset says so, and 1 otherwise.
int CHtmParser::EndTag(DWORD code, char*) {
  if (DWORD bit = CharBitOf(code)) {
    m_stack.CloseAndRestoreChar(code, bit);
    return 1;
  }
  if (IsHeading(code)) {
    m_line.BlockBreak(2);
    // Size and bold go back to their earlier values together, along with the alignment the heading
    // may have set.
    m_stack.CloseAndRestore(code, HTM_CHAR_SIZE | HTM_CHAR_BOLD, HTM_BLOCK_ALIGN, 1);
    return 1;
  }
  HtmInlineEntry* top = m_stack.Top();
  switch (code) {
    case kA:
      EndLink();
      break;
    case HTM_TAG_XMP:
    case HTM_TAG_PLAINTEXT:
    case HTM_TAG_LISTING:
      EndLink();
      m_line.BlockBreak(2);
      break;
    case HTM_TAG_DL:
      m_stack.CloseDefinitionList();
      if (m_nListDepth > 0) --m_nListDepth;
      ListBreak();
      break;
    case HTM_TAG_DT:
      if (!m_line.atLineStart) m_line.LineBreaks(1);
      // Both flags are needed, so a stray end tag closes nothing.
      if ((top->block & HTM_BLOCK_IN_DL) && (top->block & HTM_BLOCK_IN_DT)) m_stack.CloseDefinitionPart(HTM_TAG_DT);
      break;
    case HTM_TAG_DD:
      if (DefinitionGap() && (m_stack.Top()->block & HTM_BLOCK_IN_DD))
        m_stack.CloseDefinitionPart(HTM_TAG_DD);
      break;
    case kUl:
    case kOl:
    case kMenu:
    case kDir:
      // Without an open list the end tag is ignored, which keeps the depth and the stack from
      // being lowered for nothing.
      if (m_pListHolder) {
        if (m_nListDepth > 0) --m_nListDepth;
        m_stack.CloseList(code);
        EndList();
        ListBreak();
      }
      break;
    case kAddress:
    case kBlockquote:
    case kBq:
      m_line.BlockBreak(2);
      m_stack.CloseList(code);
      break;
    case HTM_TAG_P:
      m_stack.CloseParagraph();
      m_line.BlockBreak(2);
      break;
    case HTM_TAG_CENTER:
    case HTM_TAG_DIV:
      m_line.BlockBreak(1);
      m_stack.CloseDivision(code);
      break;
    case HTM_TAG_PRE:
      m_line.BlockBreak(2);
      // Restores just the fixed font bit and the two white space flags that the start tag set.
      m_stack.CloseAndRestore(code, HTM_CHAR_FIXED, HTM_BLOCK_KEEPWS | HTM_BLOCK_NOBREAK, 0);
      break;
    case kNobr:
      m_stack.CloseAndRestore(code, 0, HTM_BLOCK_NOBREAK, 0);
      break;
    case kSub:
      m_stack.CloseAndRestoreChar(code, HTM_CHAR_SUB);
      break;
    case kSup:
      m_stack.CloseAndRestoreChar(code, HTM_CHAR_SUP);
      break;
    case kBig:
    case kSmall:
      m_stack.CloseAndRestoreChar(code, HTM_CHAR_SIZE);
      break;
    case kFont:
      m_stack.CloseAndRestore(code, HTM_CHAR_SIZE, 0, 1);
      break;
    case kBody:
      m_stack.CloseTag(code);
      if (!m_pDoc->GetMainDocument()->HasFrameset()) m_bBodySeen = 1;
      break;
    case kForm:
      EndLink();
      m_line.BlockBreak(2);
      // The handler hears of the end while the form's entry is still on the stack.
      m_pDoc->Deferred("form end", nullptr);
      m_stack.CloseTag(code);
      break;
    case kSelect:
      EndLink();
      m_pDoc->Deferred("select end", nullptr);
      break;
    case kInput:
    case kOption:
    case kTextarea:
      EndLink();
      break;
    case kMulticol:
      EndLink();
      // The end of the block this nested parse fills ends the parse.
      if (CurrentMultiColumn()) return 0;
      break;
    case kCaption:
      EndLink();
      EndCaption();
      break;
    case kTr:
    case kTd:
    case kTh:
      EndLink();
      // Row and cell ends count only inside a table; a stray one ends the link and does nothing
      // more.
      if (CurrentTable()) (code == kTr ? m_stack.CloseRow(code) : m_stack.CloseCell(code));
      break;
    case kTable:
      EndLink();
      // The end of the table this nested parse fills ends the parse.
      if (CurrentTable()) return 0;
      break;
    case kMap:
      // Any kArea after this point is ignored until another map starts.
      m_bInMap = 0;
      m_pDoc->Deferred("map end", nullptr);
      EndMap();
      break;
    case kFrameset:
      // EndFrameset decides itself whether the parse goes on.
      return EndFrameset();
    case kLayer:
    case kIlayer:
      EndLink();
      // The end of the layer this nested parse fills ends the parse.
      if (CurrentLayer()) return 0;
      break;
    // End tags without an action here are dropped, and the parse continues.
    default:
      break;
  }
  return 1;
}

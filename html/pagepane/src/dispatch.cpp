// The tag step. Only the tags the tokenizer itself depends on act here: the raw-text blocks,
// PRE, and B and I; every other tag is read and changes nothing.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pagekit/genfunc.h"
#include "pagepane/htmparser.h"

namespace {
struct FreeText {
  void operator()(char* p) const { GENFreeString(&p); }
};
}  // namespace

int CHtmParser::DispatchTag() {
  int result = ReadTagText();
  const int state = m_nTagState;
  m_nTagState = 0;
  if (m_nTokenLen == 0) return result;
  char* text = Token();
  std::unique_ptr<char, FreeText> expanded;
  if (std::strstr(text, "&{")) {
    int length = 0;
    if (ExpandScriptEntities(text, length)) {
      expanded.reset(GENAllocStrncpy("", static_cast<unsigned long>(length) + 10));
      if (!expanded) AfxThrowMemoryException();
      ExpandEntities(text, expanded.get());
      text = expanded.get();
    }
  }
  char* cursor = text;
  char* name = HtmSplitTagName(cursor);
  if (!*name) return result;
  const DWORD code = GENConvTag(name);
  CheckAbort();
  int go = 1;
  if (state == 1)
    go = StartTag(code, cursor);
  else if (state == 2)
    go = EndTag(code, cursor);
  return go ? result : 0;
}

int CHtmParser::StartTag(DWORD code, char*) {
  switch (code) {
    case HTM_TAG_XMP:
    case HTM_TAG_PLAINTEXT:
    case HTM_TAG_LISTING: {
      EndLink();
      m_line.BlockBreak(2);
      if (HtmInlineEntry* e = m_stack.Push(code)) {
        HtmInlineEntry::Clear(*e);
        DWORD raw = code == HTM_TAG_XMP ? HTM_RAW_XMP : code == HTM_TAG_PLAINTEXT ? HTM_RAW_PLAINTEXT : HTM_RAW_LISTING;
        e->chars = HTM_CHAR_FIXED;
        e->block = HTM_BLOCK_KEEPWS | HTM_BLOCK_NOBREAK | (raw << 16);
      }
      break;
    }
    case HTM_TAG_PRE:
      m_line.BlockBreak(2);
      if (HtmInlineEntry* e = m_stack.Push(code)) {
        e->chars |= HTM_CHAR_FIXED;
        e->block |= HTM_BLOCK_KEEPWS | HTM_BLOCK_NOBREAK;
      }
      break;
    case HTM_TAG_B:
      if (HtmInlineEntry* e = m_stack.Push(code)) e->chars |= HTM_CHAR_BOLD;
      break;
    case HTM_TAG_I:
      if (HtmInlineEntry* e = m_stack.Push(code)) e->chars |= HTM_CHAR_ITALIC;
      break;
    default:
      break;
  }
  return 1;
}

int CHtmParser::EndTag(DWORD code, char*) {
  switch (code) {
    case HTM_TAG_XMP:
    case HTM_TAG_PLAINTEXT:
    case HTM_TAG_LISTING:
      EndLink();
      m_line.BlockBreak(2);
      break;
    case HTM_TAG_PRE:
      m_line.BlockBreak(2);
      m_stack.CloseAndRestore(code, HTM_CHAR_FIXED, HTM_BLOCK_KEEPWS | HTM_BLOCK_NOBREAK, 0);
      break;
    case HTM_TAG_B:
      m_stack.CloseAndRestoreChar(code, HTM_CHAR_BOLD);
      break;
    case HTM_TAG_I:
      m_stack.CloseAndRestoreChar(code, HTM_CHAR_ITALIC);
      break;
    default:
      break;
  }
  return 1;
}

#include <cctype>
#include <cstring>
#include <thread>

#include "pagekit/genfunc.h"
#include "markup.h"
#include "pagepane/htmparser.h"
#include "win32/handles.h"
#include "win32/time.h"

namespace {

constexpr DWORD kStopWaitMs = 3000;

// Tags whose content a script-written text must hold whole before it is parsed.
constexpr DWORD kWrittenOpeners[] = {0x2D, 0x2F, 0x33, 0x41, 0x42, 0x45, 0x4D, 0x4E, 0x51, 0x53};
constexpr DWORD kTagForm = 0x29, kTagSelect = 0x2D, kTagTextarea = 0x2F;

using htm::IsSpace;

}  // namespace

// ---- document context

CHtmLink* CHtmDocContext::MakeLink(const char* url) { return new CHtmLink(url); }

bool CHtmDocContext::EvalScript(const char*, std::string&) { return false; }

CHtmDocContext::~CHtmDocContext() {
  GENFreeString(&m_pszTitle);
  if (m_pRefreshLink) m_pRefreshLink->Release();
}

void CHtmDocContext::SetRefresh(CHtmLink* link, int delay) {
  CHtmDocContext* main = GetMainDocument();
  if (main->m_pRefreshLink) main->m_pRefreshLink->Release();
  main->m_pRefreshLink = link;
  main->m_nRefreshDelay = delay;
}

void CHtmDocContext::SetTitle(char* title) {
  CHtmDocContext* main = GetMainDocument();
  // A nested parse's title is the page's: its document hears of it.
  if (main != this) {
    main->SetTitle(title);
    return;
  }
  if (main->m_pszTitle || !title) {
    GENFreeString(&title);
    return;
  }
  main->m_pszTitle = title;
}

void CHtmDocContext::FoundEOF(int reason) {
  if (GetMainDocument()->m_nWriteDepth.load() != 0) return;
  int none = 0;
  if (!m_nEndReason.compare_exchange_strong(none, reason)) return;
  OnEndOfData(reason);
}

void CHtmParserException::Throw() {
  static CHtmParserException instance;
  throw &instance;
}

// ---- parser object

CHtmParser::CHtmParser(CHtmDocContext* doc, CGenByteStream* input)
    : m_pDoc(doc), m_pInput(input), m_token(0), m_evEnd(FALSE, FALSE) {}

CHtmParser::~CHtmParser() {
  EndLink();
  while (m_pListHolder) EndList();
}

void CHtmParser::Release() {
  if (--m_nRefs < 1) delete this;
}

int CHtmParser::Start() {
  if (m_hThread) return 0;
  if (m_bPlainText) {
    HtmInlineEntry* base = m_stack.Base();
    base->chars |= HTM_CHAR_FIXED;
    base->block = (base->block & ~HTM_BLOCK_RAW) | HTM_BLOCK_KEEPWS | HTM_BLOCK_NOBREAK |
                  (static_cast<DWORD>(HTM_RAW_DOCUMENT) << 16);
  }
  // The thread's reference is taken before it can run, so the creator's release after Stop
  // never frees a parser whose thread has not yet started.
  AddRef();
  m_evEnd.ResetEvent();
  m_hThread.reset(CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr));
  if (!m_hThread) {
    Release();
    return 0;
  }
  return 1;
}

int CHtmParser::StartPluginDocument() {
  AddRef();
  m_bPluginDocument = 1;
  int r = Start();
  Release();
  return r;
}

DWORD WINAPI CHtmParser::ThreadMain(LPVOID p) {
  auto* self = static_cast<CHtmParser*>(p);
  self->Run();
  self->m_token.Decommit();
  self->m_nTokenLen = 0;
  if (!self->m_pContainer) self->m_evEnd.SetEvent();
  self->Release();
  return 1;
}

namespace {
// The parser whose tags this thread reads now: a nested parse of a table cell or a block runs
// inside its outer parser's run.
thread_local CHtmParser* t_running = nullptr;
}  // namespace

CHtmParser* CHtmParser::Running() { return t_running; }

int CHtmParser::Run() {
  struct Running {
    CHtmParser* saved;
    explicit Running(CHtmParser* self) : saved(t_running) { t_running = self; }
    ~Running() { t_running = saved; }
  } running(this);
  try {
    for (;;) {
      if (!ReadText()) return 1;
      if (!ReadTag()) return 1;
      if (m_nStopState.load() != 0) {
        m_pDoc->FoundEOF(1);
        return 1;
      }
      std::this_thread::yield();
    }
  } catch (CHtmParserException* e) {
    e->Delete();
    m_pDoc->FoundEOF(1);
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  return 1;
}

int CHtmParser::Stop(int mode, const std::function<void()>& whileWaiting) {
  if (mode == 0) mode = 1;
  // The abort's reason is recorded before the thread can see the stop or the data end, so it
  // never reports a normal end first.
  if (mode != 1) {
    m_pDoc->FoundEOF(m_pContainer && mode == 2 ? 3 : mode);
    m_nStopState = mode;
    CSingleLock lock(&m_childLock, TRUE);
    if (m_pChild) m_pChild->Stop(mode);
  }
  if (m_pInput) m_pInput->SetEOF();
  int result = 1;
  if (!m_pContainer && m_hThread) {
    if (!whileWaiting) {
      result = WaitForSingleObject(m_evEnd, kStopWaitMs) == WAIT_OBJECT_0 ? 1 : 0;
    } else {
      const DWORD start = GetTickCount();
      for (;;) {
        whileWaiting();
        if (WaitForSingleObject(m_evEnd, 5) == WAIT_OBJECT_0) break;
        if (GetTickCount() - start >= kStopWaitMs) {
          result = 0;
          break;
        }
      }
    }
  }
  m_nStopState = 2;
  return result;
}

int CHtmParser::RunNested(CHtmContainer* container, CHtmDocContext* containerDoc) {
  AddRef();
  m_pContainer = container;
  m_pContainerDoc = containerDoc;
  Run();
  int flag = m_nContinue;
  Release();
  return flag;
}

int CHtmParser::ParseWritten(CGenByteStream* stream) {
  AddRef();
  CGenByteStream* savedInput = m_pInput;
  int savedContinue = m_nContinue;
  m_pInput = stream;
  m_nContinue = 1;
  CHtmDocContext* main = m_pDoc->GetMainDocument();
  ++main->m_nWriteDepth;
  Run();
  --main->m_nWriteDepth;
  m_pInput = savedInput;
  m_nContinue = savedContinue;
  Release();
  return savedContinue;
}

namespace {

// The tag code of a tag text at the stream (after "<" or "</"); 0 for no name, -1 at the end
// of the data inside the tag.
long long ReadWrittenTag(CGenByteStream* s, CGenBuffer* buffer) {
  BYTE* start = nullptr;
  int len = 0;
  if (!s->GetUntil('>', start, len, 1)) return -1;
  int n = len - 1;
  int i = 0;
  while (i < n && IsSpace(start[i])) ++i;
  int j = i;
  while (j < n && !IsSpace(start[j])) ++j;
  if (j == i) return 0;
  char* name = reinterpret_cast<char*>(buffer->GetBuffer(j - i + 1));
  if (!name) AfxThrowMemoryException();
  std::memcpy(name, start + i, static_cast<size_t>(j - i));
  name[j - i] = 0;
  DWORD code = GENConvTag(name);
  return code ? code : 0x7FFFFFFF;  // a name outside the table still is a name
}

int ScanWritten(CGenByteStream* s, CGenBuffer* buffer, DWORD open, int depth) {
  if (depth > CHtmParser::kWrittenDepth) return 0;
  const int atEnd = open == 0 ? 1 : 0;
  for (;;) {
    BYTE* start = nullptr;
    int len = 0;
    if (!s->GetUntil('<', start, len)) return atEnd;
    BYTE c = 0;
    if (!s->GetByte(c)) return atEnd;
    if (std::isalpha(c)) {
      s->UngetByte(1);
      long long code = ReadWrittenTag(s, buffer);
      if (code < 0) return 0;
      for (DWORD o : kWrittenOpeners)
        if (static_cast<DWORD>(code) == o) {
          if (!ScanWritten(s, buffer, o, depth + 1)) return 0;
          break;
        }
    } else if (c == '/' && open != 0) {
      long long code = ReadWrittenTag(s, buffer);
      if (code <= 0) return 0;
      if (static_cast<DWORD>(code) == open) return 1;
      if (code == kTagForm && (open == kTagSelect || open == kTagTextarea)) return 1;
    } else if (c == '!') {
      if (!htm::SkipMarkup(s)) return 0;
    }
  }
}

}  // namespace

int CHtmParser::IsWrittenTextComplete(CGenByteStream* stream, CGenBuffer* buffer, DWORD openCode) {
  if (!stream || !buffer) return 0;
  return ScanWritten(stream, buffer, openCode, 0);
}

int CHtmParser::SkipDeclaration(CGenByteStream* stream) {
  m_nTagState = 0;
  return htm::SkipToClose(stream);
}

// ---- nodes

void CHtmParser::CheckAbort() {
  if (m_nStopState.load() == 2) CHtmParserException::Throw();
}

void CHtmParser::ReportEnd() {
  if (!(m_pContainer && m_pContainerDoc == m_pDoc)) m_pDoc->FoundEOF(1);
}

void CHtmParser::AppendNode(CHtmNode* node) {
  if (!m_pContainer) {
    if (!m_bVisibleSeen && CountsAsVisible(node)) m_bVisibleSeen = 1;
    m_pDoc->AppendNode(node);
  } else if (node != m_pContainer) {
    m_pContainer->AddChild(node);
  }
}

void CHtmParser::AddNode(CHtmNode* node, int entity) {
  if (!node) return;
  if (m_pDoc->GetMainDocument()->HasFrameset()) {
    try {
      delete node;
    } catch (...) {
    }
    return;
  }
  if (m_nStopState.load() == 2) {
    delete node;
    CHtmParserException::Throw();
  }
  try {
    PrepareNode(node, entity);
    AppendNode(node);
  } catch (...) {
    delete node;
    throw;
  }
}

void CHtmParser::AddPendingSpace() {
  AppendNode(new CHtmPlainNode(HTM_KIND_SPACE));
  m_line.pendingSpaces = 0;
}

void CHtmParser::PrepareNode(CHtmNode* node, int entity) {
  const HtmInlineEntry& top = *m_stack.Top();
  DWORD chars = top.chars;
  DWORD block = top.block;
  const DWORD kind = node->m_nKind;
  if (kind & 0x8000) {
    if (m_line.atLineStart != 0) {
      if ((kind & 0x4000) && kind != HTM_KIND_NAMED_ANCHOR) {
        block |= HTM_BLOCK_LINESTART;
        m_line.atLineStart = -1;
      } else if (kind != HTM_KIND_NAMED_ANCHOR) {
        if (m_line.atLineStart == 1) block |= HTM_BLOCK_LINESTART;
        m_line.atLineStart = 0;
        m_line.breakRequested = 0;
      }
    }
    FlushBreaks();
    if (m_line.pendingSpaces) AddPendingSpace();
  }
  if (entity) chars |= HTM_CHAR_ENTITY;
  if (m_pLink) node->SetAnchorLink(m_pLink);
  if ((top.chars & HTM_CHAR_FONT) && top.font) node->SetFontRecord(top.font);
  if ((chars & HTM_CHAR_SIZE) == 0) chars |= static_cast<DWORD>(m_nBaseFontSize) & HTM_CHAR_SIZE;
  node->SetCharWord(chars);
  node->SetPackedWord(block);
}

void CHtmParser::FlushBreaks() {
  for (int i = 0; m_line.breaks[i]; ++i) {
    DWORD w = m_line.breaks[i];
    DWORD count = w & 0xFFFF;
    if (count > 0xFF) count = 0xFF;  // the node's count field is 8 bits wide
    AppendNode(new CHtmPlainNode(HTM_KIND_BREAK, count | (((w >> 16) & 0xF) << 8)));
  }
  m_line.breaks[0] = 0;
  if (m_line.atLineStart != -1) m_line.breakRequested = 0;
}

void CHtmParser::ListBreak() { m_line.LineBreaks(m_nListDepth > 0 ? 1 : 2); }

void CHtmParser::SetAutoLink(const char* url) {
  EndLink();
  m_pLink = m_pDoc->MakeLink(url);
  if (m_pLink) m_pLink->m_dwState &= 0x80000000u;
}

void CHtmParser::EndLink() {
  if (m_pLink) {
    m_pLink->Release();
    m_pLink = nullptr;
  }
}

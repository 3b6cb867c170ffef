// The parser of one page (or of one nested block of it): a thread of its own reads the page's
// byte stream, tokenizes it, keeps the open inline elements and the pending line breaks, and
// hands every node it makes to its document context.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mfc/sync.h"
#include "pagekit/genbuffer.h"
#include "pagekit/tmpfile.h"
#include "pagepane/htmframeset.h"
#include "pagepane/htmnode.h"
#include "pagepane/htmstack.h"
#include "win32/owned.h"

class CHtmBlockStore;
class CHtmTable;
class CHtmMultiColumn;
class CHtmLayerElement;

// What the parser needs of the document it fills: the node queue, the end of the data, the
// link factory and the script engine. The frame's document implements it; tools and tests give
// sinks of their own.
class PAGEPANE_API CHtmDocContext {
 public:
  virtual ~CHtmDocContext();
  // Takes the node.
  virtual void AppendNode(CHtmNode* node) = 0;
  // A link with one reference for the caller; null when none can be made.
  virtual CHtmLink* MakeLink(const char* url);
  // True with the value in `out` when the engine gave a string; false when scripting is off.
  virtual bool EvalScript(const char* expression, std::string& out);
  // Whether the page is a frameset (nodes are then dropped).
  virtual bool HasFrameset() { return GetMainDocument()->m_pFrameset != nullptr; }
  // The outermost frameset record; the first one made stays.
  HtmFramesetRecord* GetFrameset() { return GetMainDocument()->m_pFrameset.get(); }
  void SetFrameset(std::unique_ptr<HtmFramesetRecord> record);
  // A new page: the last page's frameset records, frame names and announcement go.
  void ClearFrameset();
  // Frames by name (the last of a name wins); the items belong to their records.
  std::map<std::string, HtmFrameItem*>& FrameNames() { return GetMainDocument()->m_frameNames; }
  // Set once the frames were announced to the window thread.
  int m_bFramesetAnnounced = 0;
  // The module's settings as the parser reads them. Without a script engine nothing runs, so
  // the base answers that scripting is off (NOSCRIPT content is then shown).
  virtual bool PluginsEnabled() { return true; }
  // The block store that tables made by the parse lay their cells out in; without one TABLE
  // tags are ignored and their content flows as text.
  virtual CHtmBlockStore* TableStore() { return GetMainDocument() != this ? GetMainDocument()->TableStore() : nullptr; }
  virtual bool ScriptingEnabled() { return false; }
  // Takes a GEN heap text; only the first title of a page counts.
  virtual void SetTitle(char* title);
  const char* GetTitle() const { return m_pszTitle; }
  // The page's own address, its base address and default target, the local base that file:
  // links resolve against, and the refresh it asks for; all kept by the main document.
  void SetPageURL(const char* url) { GetMainDocument()->m_strPageURL = url ? url : ""; }
  const std::string& GetPageURL() { return GetMainDocument()->m_strPageURL; }
  void SetBaseURL(const char* url) { GetMainDocument()->m_strBaseURL = url ? url : ""; }
  const std::string& GetBaseURL() { return GetMainDocument()->m_strBaseURL; }
  void SetBaseTarget(const char* target) { GetMainDocument()->m_strBaseTarget = target ? target : ""; }
  const std::string& GetBaseTarget() { return GetMainDocument()->m_strBaseTarget; }
  void SetLocalBase(const char* base) { GetMainDocument()->m_strLocalBase = base ? base : ""; }
  const std::string& GetLocalBase() { return GetMainDocument()->m_strLocalBase; }
  // Takes the link's reference.
  void SetRefresh(CHtmLink* link, int delay);
  CHtmLink* GetRefreshLink() { return GetMainDocument()->m_pRefreshLink; }
  int GetRefreshDelay() { return GetMainDocument()->m_nRefreshDelay; }
  // The one way to the element handlers that other parts of the control supply (anchors,
  // images, forms, tables, frames, maps, embedded objects, marquees, multi-column blocks,
  // BODY's background image): the handler's name, the tag's attribute text and the body text
  // the parser read for it (a marquee's). The base records nothing; tools and tests record the
  // calls.
  virtual void Deferred(const char* handler, const char* attributes, const char* text = nullptr) {
    (void)handler;
    (void)attributes;
    (void)text;
  }
  // BODY's colours (-1 none; the background palette-relative) and handler texts.
  struct PageColors {
    COLORREF background = 0xFFFFFFFF, text = 0xFFFFFFFF, link = 0xFFFFFFFF, visited = 0xFFFFFFFF,
             active = 0xFFFFFFFF;
    std::string onLoad, onUnload;
  };
  PageColors& Colors() { return GetMainDocument()->m_colors; }
  // The frame window repaints with new colours.
  virtual void OnColorsChanged() {}
  // Asks the window thread to load the address into the file, which it closes when done; the
  // request keeps its own reference. False when nothing was asked.
  virtual bool RequestToFile(const char* url, std::shared_ptr<CGenSyncTmpFile> file) {
    (void)url;
    (void)file;
    return false;
  }
  // Hands a script text to the engine; false when nothing ran.
  virtual bool RunScript(const char* text) { (void)text; return false; }
  virtual CHtmDocContext* GetMainDocument() { return this; }

  // Reason 1 normal end, 2 abort, 3 abort of a nested parse. Recorded once, and only while no
  // script-written text is parsed; then OnEndOfData runs.
  void FoundEOF(int reason);
  int GetEndReason() const { return m_nEndReason; }
  // A document cleaned up for a new page takes its end again.
  void ResetEndReason() { m_nEndReason = 0; }

  std::atomic<int> m_nWriteDepth{0};

 protected:
  char* m_pszTitle = nullptr;
  std::string m_strPageURL, m_strBaseURL, m_strBaseTarget, m_strLocalBase;
  CHtmLink* m_pRefreshLink = nullptr;
  PageColors m_colors;
  int m_nRefreshDelay = -1;
  std::unique_ptr<HtmFramesetRecord> m_pFrameset;
  std::map<std::string, HtmFrameItem*> m_frameNames;
  virtual void OnEndOfData(int reason) { (void)reason; }

 private:
  std::atomic<int> m_nEndReason{0};
};

// One open list: the next number, the marker kind and the list kind (0 OL, 1 UL, 2 MENU, 3 DIR).
struct HtmListHolder {
  int next = 1;
  int style = 10;
  int kind = 1;
  HtmListHolder* outer = nullptr;
  HtmListHolder* inner = nullptr;
};

// The marker kind a TYPE value gives; -1 keeps the inherited kind.
PAGEPANE_API int HtmListStyleFromType(const char* type);
// The bitmap resource of a directory-listing icon source ("internal_icon_" or
// "internal-gopher-" and a type word); the unknown icon (223) for any other word.
PAGEPANE_API int HtmListingIconId(const char* source);

class PAGEPANE_API CHtmParserException : public CException {
 public:
  CHtmParserException() : CException(FALSE) {}
  [[noreturn]] static void Throw();
};

class PAGEPANE_API CHtmParser {
 public:
  // Options of AddTextRuns and CleanValueText.
  enum : int {
    TEXT_COLLAPSE = 1,
    TEXT_SKIP_LEADING = 2,
    TEXT_VERBATIM = 4,
    TEXT_KEEP_TRAILING = 8,
    TEXT_HIGH = 48,
    VALUE_SKIP_LEADING = 2,
    VALUE_COLLAPSE = 1,
    VALUE_REFERENCES = 16,
    VALUE_DROP_LINE_ENDS = 64,
    VALUE_REMOVE_COMMENTS = 128,
  };
  enum { kRawPiece = 2048, kWrittenDepth = 64, kScriptFileWaitMs = 30000, kMaxScriptFile = 0x400000 };
  // Framesets nested deeper than a frame window can split into cells are ignored.
  enum { kMaxFramesetDepth = 100 };

  CHtmParser(CHtmDocContext* doc, CGenByteStream* input);
  CHtmParser(const CHtmParser&) = delete;
  CHtmParser& operator=(const CHtmParser&) = delete;

  int Start();
  int StartPluginDocument();
  int Run();
  // The parser running on this thread (the innermost of nested parses), or null.
  static CHtmParser* Running();
  // Mode 0 or 1 ends normally, 2 aborts. 1 when the thread ended in time (or none ran), 0 on
  // the time-out. `whileWaiting`, when given, runs between short waits for the thread (the
  // window thread takes the script calls the parser hands it meanwhile).
  int Stop(int mode, const std::function<void()>& whileWaiting = {});
  int RunNested(CHtmContainer* container, CHtmDocContext* containerDoc = nullptr);
  int ParseWritten(CGenByteStream* stream);
  // 1 when script-written text can be parsed as it stands.
  static int IsWrittenTextComplete(CGenByteStream* stream, CGenBuffer* buffer, DWORD openCode);
  void AddNode(CHtmNode* node, int entity);
  void AddRef() { ++m_nRefs; }
  void Release();

  // ---- tokenizer
  int ReadText();
  int ReadTag();
  int ReadTextRun();
  int ReadTagText();
  int ReadToEndTag(const char* const* endTags, int& index, int commentFlag);
  int ReadRawText(int limit);
  int SkipDeclaration(CGenByteStream* stream);
  // Runs the rules in place and appends every run but the last, which `rest` points to.
  int AddTextRuns(char* text, int options, char*& rest);
  int CleanValueText(char* text, int options);
  void AddTextElement(const char* text, int entity, int script);
  void AddRawText(char* text);
  int ExpandScriptEntities(char* text, int& length);
  // Copies source into destination, the markers of ExpandScriptEntities replaced.
  int ExpandEntities(const char* source, char* destination);
  // A heap copy of text with its script entities expanded; null when memory is short.
  char* ExpandMacroString(const char* text);
  void SetAutoLink(const char* url);
  void EndLink();

  // ---- tag handlers
  void ReadTitle();
  int SkipBody(const char* endTag);
  int RunScriptTag(char* attributes);
  void RunScriptFile(const char* src);
  void SetBlockAlign(char* attributes, HtmInlineEntry* entry);
  void ParseFont(char* attributes, HtmInlineEntry* entry);
  void ParseBaseFont(char* attributes);
  void AddLineBreak(char* attributes);
  void AddRule(char* attributes);
  void ParseBody(char* attributes);
  void AddSpacer(char* attributes);
  void AddMarquee(char* attributes);
  void ParseMeta(char* attributes);
  void ParseBase(char* attributes);
  void ParseSkiffBase(char* attributes);
  void SetCompact(char* attributes, HtmInlineEntry* entry);
  void AddIndent(int level);
  void StartList(char* attributes, int kind);
  void AddListItem(char* attributes);
  void EndList();
  // The gap before and after a DD: 1 inside a DL, else an indent was added and 0.
  int DefinitionGap();
  // StartTag's steps by the kind of tag; each says whether the tag was its kind. The layout
  // tags (tables, columns, frames, layers) leave StartTag's answer in *result.
  bool StartListTag(DWORD code, char* attributes);
  bool StartBlockTag(DWORD code, char* attributes);
  bool SkipTagBody(DWORD code, char* attributes);
  bool StartObjectTag(DWORD code, char* attributes);
  bool StartLayoutTag(DWORD code, char* attributes, int* result);
  // Whether the page showed anything a frameset would hide; a hidden form field does not count.
  int HasVisibleContent();
  static bool CountsAsVisible(CHtmNode* node);
  // The frameset tags; each gives the continue flag.
  int StartFrameset(char* attributes);
  int EndFrameset();
  int AddFrame(char* attributes);
  // The form tags (FORM, INPUT, SELECT, OPTION, TEXTAREA, ISINDEX and the FORM and SELECT end
  // tags) as the document hands them over; OPTION and TEXTAREA set the continue flag.
  void FormTag(const char* handler, const char* attributes);
  void StartForm(char* attributes);
  void AddInput(char* attributes);
  void AddSelect(char* attributes);
  int AddOption(char* attributes);
  int AddTextArea(char* attributes);
  void AddIsIndex(char* attributes);
  // The table tags. StartTable parses the table's content with a nested parser and gives the
  // continue flag; tables nested deeper than kMaxTableDepth are ignored.
  enum { kMaxTableDepth = 32 };
  int StartTable(char* attributes);
  void StartTableRow(char* attributes);
  void StartTableCell(char* attributes, DWORD code);
  void StartCaption(char* attributes);
  void EndCaption();
  // The table the parse fills, or null.
  CHtmTable* CurrentTable();
  // MAP, AREA and the MAP end tag; the maps are the main document's, so a map in a table cell
  // serves the whole page.
  void StartMap(char* attributes);
  void AddArea(char* attributes);
  void EndMap();
  // MULTICOL: its content up to the end tag parsed into the block by a nested parser; gives
  // the continue flag. Blocks nested deeper than kMaxTableDepth are ignored.
  int StartMultiColumn(char* attributes);
  CHtmMultiColumn* CurrentMultiColumn();
  // A child parser fills the container up to its end tag (sets the continue flag); false when
  // the parse is stopping and none ran.
  bool ParseNested(CHtmContainer* container);
  int m_nTableDepth = 0;
  // LAYER and ILAYER: the content up to the end tag parsed into the layer by a nested parser;
  // gives the continue flag. Nested as deep as tables may be.
  int StartLayer(char* attributes, bool inLine);
  CHtmLayerElement* CurrentLayer();

  // ---- stack and line state
  void PrepareNode(CHtmNode* node, int entity);
  void FlushBreaks();
  void ListBreak();

  // The token buffer's text (valid while its length is not 0).
  char* Token() { return reinterpret_cast<char*>(m_token.GetBuffer()); }
  int TokenLength() const { return m_nTokenLen; }

  CHtmDocContext* m_pDoc;
  CGenByteStream* m_pInput;
  std::atomic<int> m_nStopState{0};
  int m_bPluginDocument = 0;
  CHtmContainer* m_pContainer = nullptr;
  CHtmDocContext* m_pContainerDoc = nullptr;
  CHtmParser* m_pChild = nullptr;
  CCriticalSection m_childLock;
  int m_nContinue = 1;
  HtmInlineStack m_stack;
  HtmLineState m_line;
  CHtmLink* m_pLink = nullptr;
  int m_nListDepth = 0;
  int m_bPlainText = 0;
  int m_nTagState = 0;
  int m_nBaseFontSize = 3;
  int m_bBodySeen = 0;
  HtmListHolder* m_pListHolder = nullptr;  // the innermost open list
  int m_bInMap = 0;                         // a MAP is being filled
  int m_bVisibleSeen = 0;                   // a node that counts as visible was appended
  HtmFramesetRecord* m_pFrameset = nullptr;  // the frameset being filled
  std::vector<HtmFramesetRecord*> m_framesetStack;
  DWORD m_nScriptFileWaitMs = kScriptFileWaitMs;

 protected:
  virtual ~CHtmParser();
  // One tag: read, name, action. 0 ends the (nested) parse.
  virtual int DispatchTag();
  // The action of one tag; 0 ends a nested parse.
  virtual int StartTag(DWORD code, char* attributes);
  virtual int EndTag(DWORD code, char* attributes);

 private:
  static DWORD WINAPI ThreadMain(LPVOID parser);
  void AppendNode(CHtmNode* node);
  void ReportEnd();
  void CheckAbort();
  // The frame set of the current record is complete or its enclosing one goes on.
  int PopFrameset();
  int FramesetDone();
  // Bytes before d appended at offset through the control map; the stream's result.
  int ReadUntil(int offset, int& count, BYTE d, int quote);
  int ReadUntilPlain(int offset, int& count, BYTE d, BYTE& last, int limit);
  void CopyMapped(int offset, const BYTE* src, int n);
  bool Reserve(int n);
  void SetTokenLength(int n);
  void AddPendingSpace();

  CGenBuffer m_token;
  int m_nTokenLen = 0;
  std::atomic<LONG> m_nRefs{1};
  pel::win32::UniqueHandle m_hThread;
  CEvent m_evEnd;
  std::vector<std::string> m_scriptResults;
};

// Decodes the reference at cursor ("&..."): the bytes consumed (0 when it is none, the byte
// then "&" and the cursor one past it).
PAGEPANE_API int HtmDecodeCharRef(const char*& cursor, BYTE& out);
// Skips blanks, cuts the name at the next blank (with a zero byte), leaves cursor after it.
PAGEPANE_API char* HtmSplitTagName(char*& cursor);
PAGEPANE_API void HtmNormalizeLineEnds(char* text);

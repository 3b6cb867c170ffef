// The text viewer: text, its sentences and the terms' occurrences, laid out in rows of the
// window's width and drawn in the control's colours and fonts.
#include "textviewer/textviewer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/dispatch.h"
#include "com/dataobject.h"
#include "com/server.h"
#include "docmodel/docmodel.h"
#include "docpeek/viewerifaces.h"
#include "gdi/owned.h"
#include "user/clipboard.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/globalmem.h"
#include "win32/owned.h"

namespace {

// Draws CP932 text in a child window of a host control and serves it through three COM interfaces
// on one object. Text arrives through SetDocument, LoadFile or ShowDocumentSet and goes through
// SetText, which cuts it into sentences; the last two also read the query terms to look for. The
// display mode decides which text is shown and which parts are marked; Layout breaks that text
// into rows and Paint draws them from top_ down. Rows and marks are byte offsets into the string
// Shown returns, so a change of text, mode or font clears laidOut_ and the rows are built again.
// CreateTextViewer registers the window class, which Initialize needs to create the window.
pel::com::ServerModule g_module;

// The window class points into this library: it goes when the library is unloaded.
struct ClassRemoval {
  // Runs as a static destructor. The null instance matches the registration, which leaves
  // hInstance at zero; if the class was never registered the call just fails and the result is
  // ignored.
  ~ClassRemoval() { UnregisterClassA(kTextViewerWindowClass, nullptr); }
} g_classRemoval;

void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  pel::gdi::UniqueBrush brush(CreateSolidBrush(colour));
  FillRect(dc, &r, brush.get());
}

bool Lead(unsigned char c) { return pel::cp932::IsLeadByte(c); }
// Bytes taken by the character at i, which must lie inside s. A lead byte that ends the string
// counts as 1, so a loop stepping by CharLen stops exactly at the end: 82 A0 41 steps 2 then 1,
// and a lone 82 steps 1.
size_t CharLen(const std::string& s, size_t i) { return Lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1; }

// A string property of an automation object read by DISPID, or by name when id is unknown.
bool ReadString(IDispatch* object, DISPID id, const char16_t* name, std::string* out) {
  if (!object) return false;
  // A given name wins over the id passed in, which is then overwritten by the looked-up one; a
  // null name uses the id as it stands. *out is written only on success.
  if (name && FAILED(pel::com::DispatchIdOf(object, name, &id))) return false;
  pel::com::Variant r;
  if (FAILED(pel::com::InvokeByDispid(object, id, DISPATCH_PROPERTYGET, nullptr, 0, &r)) ||
      FAILED(VariantChangeType(&r, &r, 0, VT_BSTR)))
    return false;
  *out = pel::com::Cp932FromBstr(r.bstrVal);
  return true;
}

// The text with its terminator in a global memory block; null without memory.
pel::win32::UniqueGlobal TextBlock(const std::string& text) {
  pel::win32::UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, text.size() + 1));
  // Declared after the block so that it is destroyed first: on the early return the memory is
  // unlocked before its owner frees it. A failed allocation shows up here as a null pointer.
  pel::win32::GlobalLockGuard lock(block.get());
  char* p = lock.as<char>();
  if (!p) return {};
  std::copy(text.begin(), text.end(), p);
  p[text.size()] = 0;
  return block;
}

// ---- the selection handed to the control: its text as CF_TEXT (CP932) in global memory.
class Selection final : public IDataObject {
 public:
  // The reference count starts at 1 and belongs to whoever called new. The module's object count
  // goes up here and down in the destructor, which is private so that Release is the one way to
  // delete the object.
  explicit Selection(std::string text) : text_(std::move(text)) { g_module.AddObject(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = riid == IID_IUnknown || riid == IID_IDataObject ? static_cast<IDataObject*>(this) : nullptr;
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!medium) return E_POINTER;
    // The same test as QueryGetData answers for a null format, another clipboard format or another
    // medium, so the two cannot disagree; the medium is left untouched on failure.
    if (HRESULT hr = QueryGetData(format); hr != S_OK) return hr;
    HGLOBAL block = TextBlock(text_).release();
    if (!block) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // With no release object, the receiver of the medium owns the block and frees it, which is why
    // each call makes a new block.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (!format) return E_POINTER;
    if (format->cfFormat != CF_TEXT) return DV_E_FORMATETC;
    // tymed is a set of bits: a caller offering HGLOBAL together with other media is accepted.
    return format->tymed & TYMED_HGLOBAL ? S_OK : DV_E_TYMED;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~Selection() { g_module.ReleaseObject(); }
  std::string text_;
  ULONG refs_ = 1;
};

// ---- the term collection handed to the control: Count, Item(i), and each item's Term.
class Term final : public pel::com::DispatchObject<Term> {
 public:
  Term(pel::com::ServerModule& m, std::string t) : DispatchObject(m), term_(std::move(t)) {}
  std::string GetTerm() { return term_; }
  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    static const pel::com::DispatchEntry t[] = {pel::com::DispProperty<&Term::GetTerm>(u"Term", DISPID_VALUE)};
    return t;
  }

 private:
  std::string term_;
};

class Terms final : public pel::com::DispatchObject<Terms> {
 public:
  // Holds its own copy of the terms, so a collection already handed out keeps its contents when
  // the viewer reads another text's terms.
  Terms(pel::com::ServerModule& m, std::vector<std::string> t) : DispatchObject(m), terms_(std::move(t)) {}
  int32_t Count() { return int32_t(terms_.size()); }
  IDispatch* Item(int32_t i) {
    // Numbers start at 1: Item(1) is terms_[0], and with three terms 0 and 4 raise the exception.
    // The new Term starts with a reference that goes to the caller.
    if (i < 1 || i > Count()) throw pel::com::DispatchException(u"TextViewer", u"語句の番号が範囲外です");
    return new Term(module(), terms_[size_t(i - 1)]);
  }
  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    static const pel::com::DispatchEntry t[] = {pel::com::DispMethod<&Terms::Item>(u"Item", DISPID_VALUE),
                                                pel::com::DispProperty<&Terms::Count>(u"Count", 1)};
    return t;
  }

 private:
  std::vector<std::string> terms_;
};

// A half-open range of byte offsets, used for sentences, rows and occurrences alike. begin == end
// is an empty row.
struct Span {
  size_t begin, end;
};

class TextViewer final : public IViewerObject, public IViewerOptions, public IViewerHighlight {
 public:
  TextViewer() { g_module.AddObject(); }

  // ---- IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // The three interfaces each bring their own IUnknown, so IUnknown is answered through
    // IViewerObject every time: COM compares that pointer to tell whether two interfaces belong to
    // one object.
    if (riid == IID_IUnknown || riid == IID_IViewerObject)
      *ppv = static_cast<IViewerObject*>(this);
    else if (riid == IID_IViewerOptions)
      *ppv = static_cast<IViewerOptions*>(this);
    else if (riid == IID_IViewerHighlight)
      *ppv = static_cast<IViewerHighlight*>(this);
    else
      return *ppv = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }

  // ---- IViewerObject
  HRESULT STDMETHODCALLTYPE Initialize(ViewerInitInfo* info) override {
    // The size must match exactly, so a caller built with another layout of the structure is
    // refused before its other fields are read.
    if (!info || info->size != sizeof(ViewerInitInfo) || !info->owner) return E_INVALIDARG;
    // Kept as a plain pointer without AddRef, and the fonts are likewise the caller's handles:
    // they have to stay valid while the viewer uses them.
    site_ = info->site;
    text_ = info->textColor;
    back_ = info->backColor;
    font_ = info->fontHandle;
    enabled_ = info->enabled != 0;
    RECT r{};
    GetClientRect(info->owner, &r);
    // Passes this as the creation parameter; Proc stores it on WM_NCCREATE, so messages already
    // reach the object before this call returns.
    window_ = CreateWindowExA(0, kTextViewerWindowClass, "", WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom,
                              info->owner, nullptr, nullptr, this);
    if (!window_) return E_FAIL;
    info->viewerWindow = window_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDocument(IUnknown* document) override {
    IPlDocument* doc = nullptr;
    if (!document || FAILED(document->QueryInterface(IID_IPlDocument, reinterpret_cast<void**>(&doc)))) return E_INVALIDARG;
    const char* text = nullptr;
    uint32_t size = 0;
    int32_t ok = DocModelText(doc->DocumentHandle(), &text, &size);
    doc->Release();
    if (!ok) return E_FAIL;
    SetText(std::string(text, size));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetBackColor(COLORREF c) override { return back_ = c, Redraw(); }
  HRESULT STDMETHODCALLTYPE GetBackColor(COLORREF* c) override { return c ? (*c = back_, S_OK) : E_POINTER; }
  HRESULT STDMETHODCALLTYPE SetFont(const FONTDESC*, HFONT handle) override { return font_ = handle, Redraw(); }
  HRESULT STDMETHODCALLTYPE GetFont(FONTDESC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTextColor(COLORREF c) override { return text_ = c, Redraw(); }
  HRESULT STDMETHODCALLTYPE GetTextColor(COLORREF* c) override { return c ? (*c = text_, S_OK) : E_POINTER; }
  HRESULT STDMETHODCALLTYPE SetEnabled(BOOL e) override { return enabled_ = e != 0, S_OK; }
  HRESULT STDMETHODCALLTYPE SetRates(LONG, LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetRates(LONG*, LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Redraw() override {
    // Rows are measured with the current font and text, so they are dropped before the repaint.
    // UpdateWindow then paints at once rather than when the queue is next idle, so a setter ending
    // here returns with the change drawn.
    laidOut_ = false;
    if (window_) {
      InvalidateRect(window_, nullptr, TRUE);
      UpdateWindow(window_);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE KeyMessage(UINT msg, WPARAM wp, LPARAM) override {
    // S_FALSE tells the caller that the key was not used here; the arrows move one row and the
    // page keys as many rows as fit in the window.
    if (msg != WM_KEYDOWN) return S_FALSE;
    if (wp == VK_DOWN) Scroll(1);
    else if (wp == VK_UP) Scroll(-1);
    else if (wp == VK_NEXT) Scroll(VisibleRows());
    else if (wp == VK_PRIOR) Scroll(-VisibleRows());
    else return S_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Resize(LONG w, LONG h) override {
    if (window_) MoveWindow(window_, 0, 0, w, h, TRUE);
    laidOut_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LoadFile(LPCOLESTR path, LPCOLESTR) override {
    if (!path) return E_INVALIDARG;
    VesselHandle file = VESSEL_NONE;
    if (VesselOpenFile(VESSEL_NONE, 0x10006, path, &file) < 0) return E_FAIL;
    int32_t doc = DocModelCreate();
    const char* text = nullptr;
    uint32_t size = 0;
    bool ok = DocModelLoad(doc, file) && DocModelText(doc, &text, &size);
    // Copies the text before DocModelClose, since the pointer comes from the model that is closed
    // next. The model and the file are closed whether or not loading succeeded.
    if (ok) SetText(std::string(text, size));
    DocModelClose(doc);
    VesselCloseFile(file);
    // The file brings no terms of its own, so those of the attached set are used; with none
    // attached the list becomes empty.
    if (ok) ReadTerms(attached_);
    return ok ? S_OK : E_FAIL;
  }

  // ---- IViewerOptions
  // The whole text, or the selection (nothing or everything here); S_FALSE with nothing to copy.
  HRESULT STDMETHODCALLTYPE CopyToClipboard(BOOL all) override {
    // The copy is of raw_, the full text, even when mode 2 shows just the summary.
    if (raw_.empty() || (!all && !all_)) return S_FALSE;
    return PutOnClipboard(window_, raw_);
  }
  // Nothing or the whole text.
  HRESULT STDMETHODCALLTYPE SetContentSelected(LONG s) override {
    if (s != 0 && s != 1) return E_INVALIDARG;
    all_ = s == 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetContentSelected(LONG* s) override {
    // An empty text reads as unselected even after SetContentSelected(1).
    return s ? (*s = all_ && !raw_.empty() ? 1 : 0, S_OK) : E_POINTER;
  }
  HRESULT STDMETHODCALLTYPE SetSelectionEnabled(BOOL e) override { return selection_ = e != 0, S_OK; }
  HRESULT STDMETHODCALLTYPE GetSelectionEnabled(BOOL* e) override { return e ? (*e = selection_, S_OK) : E_POINTER; }
  HRESULT STDMETHODCALLTYPE GetSelection(IDataObject** d) override {
    if (!d) return E_POINTER;
    *d = all_ && !raw_.empty() ? new Selection(raw_) : nullptr;
    return *d ? S_OK : S_FALSE;
  }

  // ---- IViewerHighlight
  HRESULT STDMETHODCALLTYPE SetDisplayMode(LONG mode) override {
    if (mode < 0 || mode > 3) return E_INVALIDARG;
    // Mode 0 shows the plain text, 1 marks the summary sentences, 2 shows those sentences alone
    // and 3 marks the term occurrences. current_ and top_ are reset because an occurrence number
    // or a row number of one mode means nothing in another.
    mode_ = mode;
    current_ = npos;
    top_ = 0;
    return Redraw();
  }
  HRESULT STDMETHODCALLTYPE SetSummaryCutoff(double c) override { return cutoff_ = c, S_OK; }
  HRESULT STDMETHODCALLTYPE AttachDocumentSet(IDispatch* set) override {
    // AddRef comes before Release so that attaching the set already held cannot destroy it in
    // between. A null set detaches the old one.
    if (set) set->AddRef();
    if (attached_) attached_->Release();
    attached_ = set;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHighlightColor(COLORREF c) override { return highlight_ = c, Redraw(); }
  HRESULT STDMETHODCALLTYPE GetHighlightColor(COLORREF* c) override { return c ? (*c = highlight_, S_OK) : E_POINTER; }
  HRESULT STDMETHODCALLTYPE SetHighlightFont(const FONTDESC*, HFONT handle) override {
    return highlightFont_ = handle, Redraw();
  }
  HRESULT STDMETHODCALLTYPE GetSummaryCutoff(double* c) override { return c ? (*c = cutoff_, S_OK) : E_POINTER; }
  HRESULT STDMETHODCALLTYPE SetSummaryCount(LONG n) override {
    count_ = n;
    return Redraw();
  }
  // Gives the number of sentences the summary has now, not the count that was set: asking for 50
  // of 12 sentences reads back 12.
  HRESULT STDMETHODCALLTYPE GetSummaryCount(LONG* n) override { return n ? (*n = LONG(Summary().size()), S_OK) : E_POINTER; }
  HRESULT STDMETHODCALLTYPE GetTotalCount(LONG* n) override { return n ? (*n = LONG(sentences_.size()), S_OK) : E_POINTER; }
  HRESULT STDMETHODCALLTYPE ShowDocumentSet(IDispatch* set) override {
    std::string text;
    // DISPID 6 is read as the text; a set that does not answer it leaves the current text and
    // terms as they were. The set itself is not kept.
    if (!set || !ReadString(set, 6, nullptr, &text)) return E_FAIL;
    SetText(text);
    ReadTerms(set);
    return Redraw();
  }
  HRESULT STDMETHODCALLTYPE SetSummaryRatio(double r) override {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(r >= 0.0 && r <= 1.0)) return E_INVALIDARG;
    ratio_ = r;
    return Redraw();
  }
  HRESULT STDMETHODCALLTYPE GetSummaryRatio(double* r) override { return r ? (*r = ratio_, S_OK) : E_POINTER; }
  HRESULT STDMETHODCALLTYPE GetTerms(IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = new Terms(g_module, terms_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsMovableTerm(IDispatch* term, LONG direction, BOOL* can) override {
    if (!can) return E_POINTER;
    *can = Next(term, direction) != npos;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveToTerm(IDispatch* term, LONG direction) override {
    // Next gives an index into Occurrences, which is empty outside mode 3, so there the answer is
    // S_FALSE. Its begin is an offset into the shown text, as ShowOffset expects.
    size_t next = Next(term, direction);
    if (next == npos) return S_FALSE;
    current_ = next;
    ShowOffset(Occurrences()[next].begin);
    return Redraw();
  }

  // ---- the window
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages sent before WM_NCCREATE find an empty slot and go to DefWindowProc below. The slot
    // is the extra window memory asked for with cbWndExtra.
    if (msg == WM_NCCREATE)
      SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<TextViewer*>(GetWindowLongPtrA(hwnd, 0));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    if (msg == WM_DESTROY) {
      // Once the slot is empty, later messages no longer reach the object, and window_ becomes
      // null so the destructor does not destroy the window again.
      SetWindowLongPtrA(hwnd, 0, 0);
      self->window_ = nullptr;
      return 0;
    }
    if (msg == WM_PAINT) {
      self->Paint(hwnd);
      return 0;
    }
    // Paint fills the whole client area itself; claiming the erase is done avoids a flash of
    // background first.
    if (msg == WM_ERASEBKGND) return 1;
    // The control turns the viewer's input into its own events.
    if (((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) ||
         msg == WM_SETFOCUS || msg == WM_KILLFOCUS) && self->site_) {
      self->site_->ForwardMessage(msg, wp, lp);
      // The site hears of the key first, then the viewer scrolls. Without a site, input falls
      // through to DefWindowProc and keys scroll nothing from here.
      if (msg == WM_KEYDOWN) self->KeyMessage(msg, wp, lp);
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }

 private:
  static constexpr size_t npos = size_t(-1);

  // The text as CF_TEXT with the line ends other programs expect.
  static HRESULT PutOnClipboard(HWND owner, const std::string& text) {
    std::string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (char c : text) {
      // SetText has removed every '\r', so adding one before each '\n' cannot double it: "a\nb"
      // becomes "a\r\nb".
      if (c == '\n') lines += '\r';
      lines += c;
    }
    // Made before the clipboard is opened and emptied, so running out of memory leaves the user's
    // clipboard contents alone.
    pel::win32::UniqueGlobal block = TextBlock(lines);
    if (!block) return E_OUTOFMEMORY;
    if (!OpenClipboard(owner)) return E_ACCESSDENIED;
    const bool put = EmptyClipboard() && SetClipboardData(CF_TEXT, block.get());
    // SetClipboardData takes ownership only when it succeeds; after a failure the block is still
    // ours and is freed on return.
    if (put) block.release();  // the clipboard's now
    CloseClipboard();
    return put ? S_OK : E_FAIL;
  }

  ~TextViewer() {
    if (window_) {
      // Empties the slot first: DestroyWindow sends messages synchronously, and Proc must not
      // reach an object that is being destroyed.
      SetWindowLongPtrA(window_, 0, 0);
      DestroyWindow(window_);
    }
    if (attached_) attached_->Release();
    g_module.ReleaseObject();
  }

  void SetText(std::string text) {
    std::erase(text, '\r');
    raw_ = std::move(text);
    all_ = false;  // a new text starts unselected
    sentences_.clear();
    size_t start = 0;
    // Ends the sentence running from start to end, skipping leading blanks and dropping it if
    // nothing is left. For "A\nB" the newline closes {0,1}; the last close starts at 1, skips the
    // newline and adds {2,3}.
    auto close = [&](size_t end) {
      size_t b = start;
      while (b < end && (raw_[b] == ' ' || raw_[b] == '\n' || raw_[b] == '\t')) ++b;
      if (b < end) sentences_.push_back({b, end});
      start = end;
    };
    for (size_t i = 0; i < raw_.size(); i += CharLen(raw_, i)) {
      if (raw_[i] == '\n') {
        close(i);
        continue;
      }
      // 81 42, 81 44, 81 49 and 81 48 are the CP932 full-width full stop, period, exclamation mark
      // and question mark. The mark stays with its sentence, hence i + 2. An ASCII full stop ends
      // nothing.
      if (CharLen(raw_, i) == 2 && raw_[i] == '\x81' &&
          (raw_[i + 1] == '\x42' || raw_[i + 1] == '\x44' || raw_[i + 1] == '\x49' || raw_[i + 1] == '\x48'))
        close(i + 2);
    }
    close(raw_.size());
    current_ = npos;
    top_ = 0;
    laidOut_ = false;
  }

  void ReadTerms(IDispatch* set) {
    terms_.clear();
    std::string joined;
    if (set && ReadString(set, 0, u"QueryTerms", &joined)) {
      size_t at = 0;
      while (at <= joined.size()) {
        size_t tab = joined.find('\t', at);
        std::string t = joined.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
        // Keeps the order of the terms while dropping empty and repeated ones: "a\t\tb\ta" gives
        // a, b. The order matters to Find, where the first matching term wins.
        if (!t.empty() && std::find(terms_.begin(), terms_.end(), t) == terms_.end()) terms_.push_back(t);
        if (tab == std::string::npos) break;
        at = tab + 1;
      }
    }
  }

  // Occurrences of one term (or of all with an empty term) in `text`, on character bounds.
  std::vector<Span> Find(const std::string& text, const std::vector<std::string>& terms) const {
    std::vector<Span> out;
    // Steps by whole characters, so a term cannot match from the second byte of one. At each
    // position the first matching term in the list gives the span, and the scan moves on one
    // character rather than past the match, so spans may overlap: "aa" in "aaa" gives {0,2} and
    // {1,3}.
    for (size_t i = 0; i < text.size(); i += CharLen(text, i))
      for (const std::string& t : terms)
        if (!t.empty() && text.compare(i, t.size(), t) == 0) {
          out.push_back({i, i + t.size()});
          break;
        }
    return out;
  }

  // The summary sentences, in text order.
  std::vector<Span> Summary() const {
    if (sentences_.empty()) return {};
    // A positive count wins over the ratio; the initial -1 leaves the choice to the ratio. At 0.2,
    // 12 sentences give 2.4, rounded to 2, while 2 sentences give 0.4, rounded to 0 and raised to
    // 1 by the clamp.
    size_t n = count_ > 0 ? size_t(count_) : size_t(std::lround(ratio_ * double(sentences_.size())));
    n = std::clamp<size_t>(n, 1, sentences_.size());
    std::vector<std::pair<size_t, size_t>> scored;  // (hits, index)
    for (size_t i = 0; i < sentences_.size(); ++i)
      scored.push_back({Find(raw_.substr(sentences_[i].begin, sentences_[i].end - sentences_[i].begin), terms_).size(), i});
    // The stable sort leaves equal scores in text order, so with no terms, where all score 0, the
    // summary is the first n sentences.
    std::stable_sort(scored.begin(), scored.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::vector<size_t> chosen;
    for (size_t i = 0; i < n; ++i) chosen.push_back(scored[i].second);
    std::sort(chosen.begin(), chosen.end());
    std::vector<Span> out;
    for (size_t i : chosen) out.push_back(sentences_[i]);
    return out;
  }

  // What is shown: the text, or only its summary sentences one a line in mode 2.
  const std::string& Shown() {
    if (mode_ != 2) return raw_;
    // Rebuilt on each call in mode 2, so a reference held from an earlier call sees its string
    // rewritten; callers keep one only across code that does not call Shown again in that mode.
    shown_.clear();
    for (const Span& s : Summary()) shown_.append(raw_, s.begin, s.end - s.begin).append("\n");
    return shown_;
  }

  std::vector<Span> Occurrences() { return mode_ == 3 ? Find(Shown(), terms_) : std::vector<Span>(); }
  std::vector<Span> Highlights() {
    if (mode_ == 3) return Occurrences();
    if (mode_ == 1) return Summary();
    return {};
  }

  size_t Next(IDispatch* term, LONG direction) {
    std::vector<Span> all = Occurrences();
    std::string wanted;
    // A null term means any term. One whose text cannot be read matches nothing, rather than
    // everything as an empty text would.
    if (term && !ReadString(term, 0, u"Term", &wanted)) return npos;
    std::vector<size_t> fit;
    for (size_t i = 0; i < all.size(); ++i)
      if (wanted.empty() || Shown().compare(all[i].begin, all[i].end - all[i].begin, wanted) == 0) fit.push_back(i);
    if (fit.empty()) return npos;
    // Before the first jump, forward starts at the first match and backward at the last. After
    // that there is no wrapping: with matches 0, 3, 5 and current_ 3, forward gives 5 and backward
    // 0, and forward from 5 gives npos.
    if (current_ == npos) return direction >= 0 ? fit.front() : fit.back();
    if (direction >= 0) {
      for (size_t i : fit)
        if (i > current_) return i;
    } else {
      for (auto it = fit.rbegin(); it != fit.rend(); ++it)
        if (*it < current_) return *it;
    }
    return npos;
  }

  // ---- layout and drawing
  void Layout(HDC dc) {
    // The caller must have selected font_ into dc, since the row breaks and the row height are
    // taken from it.
    rows_.clear();
    RECT r{};
    GetClientRect(window_, &r);
    const LONG width = std::max<LONG>(r.right - 2 * kMargin, 16);
    const std::string& text = Shown();
    size_t start = 0;
    LONG x = 0;
    for (size_t i = 0; i < text.size();) {
      if (text[i] == '\n') {
        // The newline belongs to no row, and a blank line becomes an empty row that still takes up
        // height.
        rows_.push_back({start, i});
        start = ++i;
        x = 0;
        continue;
      }
      size_t n = CharLen(text, i);
      SIZE s{};
      GetTextExtentPoint32A(dc, text.data() + i, int(n), &s);
      // i > start keeps at least one character in a row, however narrow the window, so no empty
      // row is made by wrapping. With width 16 and characters 8 wide, "abc" breaks into {0,2} and
      // {2,3}.
      if (x + s.cx > width && i > start) {
        rows_.push_back({start, i});
        start = i;
        x = 0;
      }
      x += s.cx;
      i += n;
    }
    if (start < text.size()) rows_.push_back({start, text.size()});
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    rowHeight_ = std::max<LONG>(tm.tmHeight + tm.tmExternalLeading, 1);
    laidOut_ = true;
  }

  int VisibleRows() const {
    RECT r{};
    if (window_) GetClientRect(window_, &r);
    // At least 1, so that a page key still moves in a tiny window. A height of 100 with rows of 16
    // gives (100 - 4) / 16 = 6.
    return std::max<int>(1, int((r.bottom - kMargin) / std::max<LONG>(rowHeight_, 1)));
  }
  void Scroll(int by) {
    // The last row may be scrolled up to the top but not beyond; with no rows the result is 0.
    top_ = size_t(std::clamp<long>(long(top_) + by, 0, std::max<long>(0, long(rows_.size()) - 1)));
    if (window_) InvalidateRect(window_, nullptr, TRUE);
  }
  void ShowOffset(size_t offset) {
    if (!window_) return;
    pel::gdi::WindowDC dc(window_);
    HGDIOBJ old = font_ ? SelectObject(dc.get(), font_) : nullptr;
    // The row search needs rows that match the shown text, so they are built here if the window
    // has not been painted since the last change.
    if (!laidOut_) Layout(dc.get());
    if (old) SelectObject(dc.get(), old);
    size_t row = 0;
    while (row + 1 < rows_.size() && rows_[row + 1].begin <= offset) ++row;
    // Scrolls only when the row is out of view, and then leaves one row of context above it: row
    // 20 puts row 19 at the top.
    if (row < top_ || row >= top_ + size_t(VisibleRows())) top_ = row > 0 ? row - 1 : 0;
  }

  void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r{};
    GetClientRect(hwnd, &r);
    FillSolid(dc, r, back_);
    HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
    if (!laidOut_) Layout(dc);
    const std::string& text = Shown();
    const std::vector<Span> marks = Highlights();
    std::vector<Span> all = Occurrences();
    // With no current occurrence the span starts at npos, beyond any offset, so kindAt never
    // answers 2.
    const Span current = current_ < all.size() ? all[current_] : Span{npos, npos};
    SetBkMode(dc, TRANSPARENT);
    LONG y = kMargin;
    for (size_t row = top_; row < rows_.size() && y < r.bottom; ++row, y += rowHeight_) {
      LONG x = kMargin;
      size_t i = rows_[row].begin;
      while (i < rows_[row].end) {
        // A run of one kind: plain, highlighted, or the occurrence the last jump reached.
        auto kindAt = [&](size_t at) {
          // Tested before the marks, since the current occurrence is also one of them and has to
          // stand out from the rest.
          if (at >= current.begin && at < current.end) return 2;
          for (const Span& m : marks)
            if (at >= m.begin && at < m.end) return 1;
          return 0;
        };
        const int kind = kindAt(i);
        size_t j = i;
        while (j < rows_[row].end && kindAt(j) == kind) j += CharLen(text, j);
        SIZE s{};
        // Selected before measuring, so that the run's width, and with it the start of the next
        // run, fits the font it is drawn in.
        HGDIOBJ prior = kind && highlightFont_ ? SelectObject(dc, highlightFont_) : nullptr;
        GetTextExtentPoint32A(dc, text.data() + i, int(j - i), &s);
        if (kind == 2) {
          // The current occurrence is drawn inverted: a box in the highlight colour with its text
          // in the background colour. Other marks have just their text in the highlight colour.
          FillSolid(dc, RECT{x, y, x + s.cx, y + rowHeight_}, highlight_);
        }
        ::SetTextColor(dc, kind == 1 ? highlight_ : kind == 2 ? back_ : text_);
        TextOutA(dc, x, y, text.data() + i, int(j - i));
        if (prior) SelectObject(dc, prior);
        x += s.cx;
        i = j;
      }
    }
    if (old) SelectObject(dc, old);
    EndPaint(hwnd, &ps);
  }

  static constexpr LONG kMargin = 4;
  // A plain counter, relying on the "Apartment" registration below: COM keeps calls to one object
  // on its own thread. It starts at 1 for the creator.
  ULONG refs_ = 1;
  IViewerSite* site_ = nullptr;
  HWND window_ = nullptr;
  HFONT font_ = nullptr, highlightFont_ = nullptr;
  COLORREF text_ = 0, back_ = RGB(255, 255, 255), highlight_ = RGB(255, 0, 0);
  bool enabled_ = true, selection_ = false, all_ = false;
  IDispatch* attached_ = nullptr;
  std::string raw_, shown_;
  std::vector<Span> sentences_, rows_;
  std::vector<std::string> terms_;
  LONG mode_ = 0, count_ = -1;
  double ratio_ = 0.2, cutoff_ = 0.0;
  size_t current_ = npos, top_ = 0;
  LONG rowHeight_ = 16;
  bool laidOut_ = false;
};

HRESULT CreateTextViewer(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = TextViewer::Proc;
  // Room for the object pointer that Proc keeps at offset 0 of the window.
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kTextViewerWindowClass;
  RegisterClassA(&wc);  // registered once per process; a second call changes nothing
  TextViewer* v = nullptr;
  try {
    v = new TextViewer();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return pel::com::QueryNewObject(static_cast<IViewerObject*>(v), riid, ppv);
}

const pel::com::ServerClass kClasses[] = {
    {CLSID_TextViewer, kTextViewerProgId, "PL Text Viewer", "Apartment", &CreateTextViewer, "PL.TextViewer"},
};

}  // namespace

PEL_COM_CLASS_ENTRIES(g_module, kClasses)
PEL_COM_REGISTRATION_ENTRIES(kClasses)

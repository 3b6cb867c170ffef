// One control driven directly with a test viewer: the ViewerInitInfo block, the site's
// callbacks (hyperlinks, menu requests, forwarded messages, the pinned window), the address
// methods, the error reporter's paths and the calls by name.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "callbyname.h"
#include "ctrl.h"
#include "docpeek/viewerifaces.h"
#include "docpresent/docpresent.h"
#include "framekit/olectl.h"
#include "module.h"
#include "pel/testing.h"
#include "site.h"
#include "support.h"
#include "win32/eventlog.h"

namespace docpeektest {
namespace {

using pel::com::ComPtr;
using pel::com::Variant;
using namespace docpeek;

// Differs from CLSID_PlainTestViewer in the last digit of the first field (01 against 02). The
// tests pass it to AttachViewer together with a ready object, and GetKindOfViewer must give it
// back.
const CLSID kViewerClass{0x5D0C1E01, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// A viewer with IViewerObject and IViewerOptions that records what the control hands it.
class TestViewer final : public IViewerObject, public IViewerOptions {
 public:
  // The two interfaces are separate base subobjects with different addresses, so the static_cast
  // picks the right one. IUnknown goes through IViewerObject every time, which keeps the COM
  // identity stable.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IViewerObject)
      *ppv = static_cast<IViewerObject*>(this);
    else if (riid == IID_IViewerOptions)
      *ppv = static_cast<IViewerOptions*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // Counts without ever deleting, because the tests keep the viewer on the stack. The count starts
  // at 0, so a final 0 means that every reference taken was given back.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // IViewerObject
  HRESULT STDMETHODCALLTYPE Initialize(ViewerInitInfo* info) override {
    ++initialised;
    // Keeps both the address and a copy: the copy freezes what this one call was handed, while the
    // address lets a test see what the control writes into the block later.
    block = info;
    copy = *info;
    // Written after the copy is taken, so the copy holds the control's values and the block
    // carries the viewer's window back to the control.
    info->viewerWindow = ownWindow;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDocument(IUnknown*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetBackColor(COLORREF c) override {
    back = c;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBackColor(COLORREF*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFont(const FONTDESC*, HFONT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFont(FONTDESC* fd) override {
    // Without a name the viewer offers no font. A test switches the answer on by setting fontName.
    if (!fontName) return E_NOTIMPL;
    fd->lpstrName = const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(fontName));
    // CY values are scaled by 10000, so 120000 is 12 points.
    fd->cySize.int64 = 120000;
    fd->sWeight = FW_BOLD;
    fd->sCharset = SHIFTJIS_CHARSET;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTextColor(COLORREF) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTextColor(COLORREF*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetEnabled(BOOL e) override {
    enabled = e;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetRates(LONG x, LONG) override {
    rate = x;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRates(LONG*, LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Redraw() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE KeyMessage(UINT msg, WPARAM, LPARAM) override {
    keyMessage = msg;
    // A key-down counts as handled. The DispatchMessage test expects this 1 to come back as a true
    // result.
    return msg == WM_KEYDOWN ? 1 : 0;
  }
  HRESULT STDMETHODCALLTYPE Resize(LONG, LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LoadFile(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  // IViewerOptions
  HRESULT STDMETHODCALLTYPE CopyToClipboard(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetContentSelected(LONG s) override {
    selected = s;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetContentSelected(LONG* s) override {
    *s = selected;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSelectionEnabled(BOOL e) override {
    selection = e;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSelectionEnabled(BOOL* e) override {
    *e = selection;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSelection(IDataObject** d) override {
    *d = nullptr;
    return E_NOTIMPL;
  }

  ULONG refs = 0;
  int initialised = 0;
  ViewerInitInfo* block = nullptr;
  ViewerInitInfo copy{};
  HWND ownWindow = reinterpret_cast<HWND>(uintptr_t(0x4242));
  COLORREF back = 0;
  // selection starts at -1, which is neither TRUE nor FALSE, so a later FALSE proves that
  // SetSelectionEnabled was called.
  BOOL enabled = TRUE, selection = -1;
  LONG rate = 0, selected = 0;
  UINT keyMessage = 0;
  const char16_t* fontName = nullptr;
};

class Site : public Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    // The handler is installed before the control is attached, so events raised during attachment
    // are recorded too. It captures this, and writes the host's answer from cancel_ at the moment
    // of the event.
    site_.SetEventHandler([this](DISPID id, std::span<VARIANT> args) {
      events_.emplace_back(id);
      // Both events carry their cancel flag by reference in the first argument; writing through
      // the pointer is how the host's decision gets back to the control.
      if (id == kEventHyperlinkClicked || id == kEventRequestMenuDropDown)
        *args[0].pboolVal = cancel_ ? VARIANT_TRUE : VARIANT_FALSE;
      if (id == kEventInnerError) {
        // The count is checked before indexing up to args[5]. A failed ASSERT leaves the handler
        // without recording the error.
        ASSERT_EQ(args.size(), 7u);
        inner_.push_back({args[0].lVal, std::u16string(pel::com::BstrView(*args[1].pbstrVal)), args[2].lVal,
                          std::u16string(pel::com::BstrView(args[4].bstrVal)), args[5].lVal});
      }
    });
    control_ = new CDOCPEEKCtrl(Module());
    ASSERT_EQ(S_OK, site_.Attach(static_cast<IDispatch*>(control_), host_, pos_));
    // control_ is a borrowed pointer from here on. It stays usable until TearDown destroys the
    // site.
    static_cast<IDispatch*>(control_)->Release();  // the site holds it
  }
  // Calls an address method with pointer-sized integer arguments.
  bool AddressCall(DISPID id, std::initializer_list<const void*> addresses) {
    // Room for two addresses, the most that the tests pass; a longer list needs a larger array.
    VARIANT args[2];
    UINT n = 0;
    for (const void* a : addresses) {
      args[n].vt = VT_I8;
      // The address travels as a plain integer and the control reads or writes through it, so the
      // variable behind it must outlive the call. A null address goes as 0.
      args[n].llVal = LONGLONG(reinterpret_cast<uintptr_t>(a));
      ++n;
    }
    Variant result;
    EXPECT_EQ(S_OK, pel::com::InvokeByDispid(site_.Dispatch(), id, DISPATCH_METHOD, args, n, &result));
    // A result of another type than VT_BOOL counts as false, so true means that the method really
    // answered TRUE.
    return result.vt == VT_BOOL && result.boolVal;
  }
  struct Inner {
    int32_t code;
    std::u16string description;
    HRESULT scode;
    std::u16string helpFile;
    int32_t help;
  };
  CDOCPEEKCtrl* control_ = nullptr;
  std::deque<DISPID> events_;
  std::vector<Inner> inner_;
  bool cancel_ = false;
};

TEST_F(Site, TheViewerIsInitialisedOnceWithTheBlockAndCallsBackThroughTheSite) {
  // The viewer lives on the stack and is gone before TearDown destroys the control, so the control
  // must let go of it within the test. Here the Load near the end does that.
  TestViewer viewer;
  GUID kind;
  // Filled with a non-zero pattern so that the comparison with an empty GUID shows that the method
  // wrote to it, not that it was empty already.
  std::memset(&kind, 0xAB, sizeof kind);
  EXPECT_FALSE(AddressCall(kGetKindOfViewer, {&kind}));
  EXPECT_EQ(kind, GUID{});  // cleared, and FALSE before any viewer
  // Set before the viewer is attached, so the first block must already carry 1500. The other rate
  // is left alone and shows its default of 1000.
  ASSERT_EQ(S_OK, PutInt(kXRate, 1500));
  ASSERT_TRUE(control_->AttachViewer(static_cast<IViewerObject*>(&viewer), kViewerClass, 1));
  ASSERT_TRUE(control_->InitialiseViewer());
  ASSERT_EQ(viewer.initialised, 1);
  const ViewerInitInfo& info = viewer.copy;
  EXPECT_EQ(info.size, sizeof(ViewerInitInfo));
  EXPECT_EQ(info.owner, control_->ViewWindow());
  EXPECT_EQ(info.xRate, 1500);
  EXPECT_EQ(info.yRate, 1000);
  EXPECT_EQ(info.enabled, 1);
  EXPECT_EQ(info.backColor, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(info.font.cbSizeofstruct, sizeof(FONTDESC));
  EXPECT_TRUE(info.fontHandle);
  ASSERT_TRUE(info.site);
  EXPECT_EQ(viewer.selection, FALSE);  // SelectionEnabled handed over
  EXPECT_EQ(Int(kViewerCaps), xplViewerCapClipboard);

  // A second document for the same viewer: no second initialisation, the block refilled.
  ASSERT_EQ(S_OK, PutInt(kBackColor, 0x00FF00));
  EXPECT_EQ(viewer.back, RGB(0, 255, 0));  // the current viewer is told
  ASSERT_TRUE(control_->InitialiseViewer());
  EXPECT_EQ(viewer.initialised, 1);
  // Read through the block's address, not the copy: the copy dates from the single Initialize call
  // and still has the old colour.
  EXPECT_EQ(viewer.block->backColor, RGB(0, 255, 0));

  // The pinned window is the control's view window, not the viewer's.
  ComPtr<IFileViewerSite> files;
  ASSERT_EQ(S_OK, info.site->QueryInterface(IID_IFileViewerSite, files.OutVoid()));
  HWND pinned = nullptr;
  ASSERT_EQ(S_OK, files->GetPinnedWindow(&pinned));
  EXPECT_EQ(pinned, control_->ViewWindow());
  // The viewer wrote its own window into the block during Initialize; this shows that the site
  // does not answer with that one.
  EXPECT_NE(pinned, viewer.ownWindow);
  EXPECT_EQ(S_OK, files->SetPinnedWindow(viewer.ownWindow));

  // Hyperlinks: MiscOptions bit 0 clear cancels them without an event.
  ComPtr<IViewerLinkSite> links;
  ASSERT_EQ(S_OK, info.site->QueryInterface(IID_IViewerLinkSite, links.OutVoid()));
  BOOL cancelled = FALSE;
  ASSERT_EQ(S_OK, links->Hyperlink(reinterpret_cast<LPCOLESTR>(u"http://a/"), &cancelled));
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(events_.empty());
  ASSERT_EQ(S_OK, PutInt(kMiscOptions, 1));
  LONG misc = 0;
  ASSERT_EQ(S_OK, links->GetMiscOptions(&misc));
  EXPECT_EQ(misc, 1);
  // cancelled is still TRUE from the refused link above, so the first pass, where the host does
  // not cancel, also proves that the site writes FALSE back.
  for (bool hostCancels : {false, true}) {
    cancel_ = hostCancels;
    events_.clear();
    ASSERT_EQ(S_OK, links->Hyperlink(reinterpret_cast<LPCOLESTR>(u"http://a/"), &cancelled));
    EXPECT_EQ(bool(cancelled), hostCancels);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0], kEventHyperlinkClicked);
  }

  // The context-menu request goes to the host as RequestMenuDropDown.
  ComPtr<IViewerSite> viewerSite;
  ASSERT_EQ(S_OK, info.site->QueryInterface(IID_IViewerSite, viewerSite.OutVoid()));
  events_.clear();
  cancel_ = true;
  EXPECT_EQ(viewerSite->MenuRequest(1), 1);
  cancel_ = false;
  EXPECT_EQ(viewerSite->MenuRequest(1), 0);
  EXPECT_EQ(viewerSite->MenuRequest(0), 0);
  // Three requests but two events: MenuRequest(0) answers 0 without asking the host, while
  // MenuRequest(1) returns 1 if the host cancels and 0 if not.
  EXPECT_EQ(events_.size(), 2u);
  // A forwarded button-down and -up become MouseDown, MouseUp and Click.
  events_.clear();
  // MAKELPARAM(3, 4) puts x = 3 in the low word and y = 4 in the high word. The flags are
  // MK_RBUTTON while the button is down and 0 once it is up.
  EXPECT_EQ(S_OK, viewerSite->ForwardMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 4)));
  EXPECT_EQ(S_OK, viewerSite->ForwardMessage(WM_RBUTTONUP, 0, MAKELPARAM(3, 4)));
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[0], kEventMouseDown);
  EXPECT_EQ(events_[2], kEventClick);
  // DispatchMessage goes to the viewer with event translation suspended.
  VARIANT args[3];
  // Each argument becomes an integer 0 first; then just the message is filled in, so the other two
  // go to the viewer's KeyMessage as 0.
  for (VARIANT& a : args) a.vt = VT_I4, a.lVal = 0;
  args[0].lVal = WM_KEYDOWN;
  Variant result;
  ASSERT_EQ(S_OK, pel::com::InvokeByDispid(site_.Dispatch(), kDispatchMessage, DISPATCH_METHOD, args, 3, &result));
  EXPECT_TRUE(result.boolVal);
  EXPECT_EQ(viewer.keyMessage, UINT(WM_KEYDOWN));

  // The address methods with pointer-sized integers.
  EXPECT_TRUE(AddressCall(kGetKindOfViewer, {&kind}));
  EXPECT_EQ(kind, kViewerClass);
  IViewerOptions* options = nullptr;
  EXPECT_TRUE(AddressCall(kGetSpecialInterface, {&IID_IViewerOptions, &options}));
  EXPECT_EQ(options, static_cast<IViewerOptions*>(&viewer));
  // The viewer's QueryInterface counted a reference for this pointer. Without the release, the
  // check for 0 references at the end would fail.
  options->Release();
  IUnknown* none = nullptr;
  // TestViewer does not answer IViewerHighlight, so the method returns FALSE. A null address for
  // the interface id is answered with FALSE as well.
  EXPECT_FALSE(AddressCall(kGetSpecialInterface, {&IID_IViewerHighlight, &none}));
  EXPECT_FALSE(AddressCall(kGetSpecialInterface, {nullptr, &none}));

  // The viewer's font, when it gives one, is the control's.
  viewer.fontName = u"ＭＳ 明朝";
  Variant font;
  Get(kFont, VT_DISPATCH, &font);
  LOGFONTA lf{};
  ASSERT_TRUE(pel::com::FontLogFont(font.pdispVal, &lf));
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(viewer.block->font.lpstrName)), u"ＭＳ 明朝");
  EXPECT_EQ(viewer.block->font.cySize.int64, 120000);

  // Enabled reaches the viewer; a load leaves no viewer current.
  VARIANT off;
  off.vt = VT_BOOL;
  off.boolVal = VARIANT_FALSE;
  ASSERT_EQ(S_OK, Put(kEnabled, off));
  // enabled starts as TRUE in TestViewer, so FALSE can only have come from this put.
  EXPECT_FALSE(viewer.enabled);
  ComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(S_OK, site_.Dispatch()->QueryInterface(IID_IPersistStreamInit, persist.OutVoid()));
  ComPtr<IStream> stream;
  ASSERT_EQ(S_OK, pel::com::CreateMemoryStream(nullptr, 0, stream.Out()));
  ASSERT_EQ(S_OK, persist->Save(stream.Get(), TRUE));
  // The saved bytes go into a second stream because writing moved the first stream's position past
  // them; Load has to read from the start.
  const std::vector<uint8_t> bytes = *pel::com::MemoryStreamBytes(stream.Get());
  ComPtr<IStream> again;
  ASSERT_EQ(S_OK, pel::com::CreateMemoryStream(bytes.data(), bytes.size(), again.Out()));
  ASSERT_EQ(S_OK, persist->Load(again.Get()));
  EXPECT_FALSE(AddressCall(kGetKindOfViewer, {&kind}));
  EXPECT_EQ(Int(kViewerCaps), 0);
  // The site interfaces in files, links and viewerSite are still held here, so they must not keep
  // the viewer referenced.
  EXPECT_EQ(viewer.refs, 0u);
}

TEST_F(Site, AnAmbientChangeReachesAnOwnViewerOnlyInAmbientMode) {
  TestViewer viewer;
  ASSERT_TRUE(control_->AttachViewer(static_cast<IViewerObject*>(&viewer), kViewerClass, 1));
  ASSERT_TRUE(control_->InitialiseViewer());
  // A marker value: if it is still 1 after the ambient change, SetBackColor was not called.
  viewer.back = 1;
  ASSERT_EQ(S_OK, site_.AmbientChanged(DISPID_AMBIENT_BACKCOLOR));
  EXPECT_EQ(viewer.back, 1u);  // Ambient FALSE: not for the viewer
  VARIANT on;
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  ASSERT_EQ(S_OK, Put(kAmbient, on));
  ASSERT_EQ(S_OK, site_.AmbientChanged(DISPID_AMBIENT_BACKCOLOR));
  EXPECT_EQ(viewer.back, GetSysColor(COLOR_WINDOW));
  // Needed because the viewer on the stack disappears before TearDown destroys the control, which
  // would otherwise still hold a pointer to it.
  control_->ReleaseViewer();
}

TEST(ViewerSite, AViewerPathLongerThanTheBlockHoldsIsRefused) {
  CDocpeekSite* site = CDocpeekSite::Create(nullptr);
  ASSERT_TRUE(site);
  // The path field has 260 places including the closing zero. 259 characters fill indexes 0 to 258
  // and the zero lands at 259; 260 characters would leave no room for it.
  EXPECT_TRUE(site->SetViewerPath(std::u16string(259, u'x')));
  EXPECT_EQ(site->Info().viewerPath[258], u'x');
  EXPECT_EQ(site->Info().viewerPath[259], 0);
  EXPECT_FALSE(site->SetViewerPath(std::u16string(260, u'y')));
  // A refused path also empties the field, so the earlier path of x characters does not survive.
  EXPECT_EQ(site->Info().viewerPath[0], 0);
  // Without a control the callbacks answer as the contract says.
  HWND pinned = reinterpret_cast<HWND>(uintptr_t(1));
  EXPECT_EQ(E_FAIL, site->FileViewerSite()->GetPinnedWindow(&pinned));
  EXPECT_EQ(E_FAIL, site->ViewerSite()->ForwardMessage(WM_LBUTTONDOWN, 0, 0));
  EXPECT_EQ(0, site->ViewerSite()->MenuRequest(1));
  // Starts as FALSE so that TRUE must have been written by the site: with no control to ask, a
  // link is cancelled although the call itself succeeds.
  BOOL cancel = FALSE;
  EXPECT_EQ(S_OK, site->LinkSite()->Hyperlink(reinterpret_cast<LPCOLESTR>(u"x"), &cancel));
  EXPECT_TRUE(cancel);
  // The site is held by a raw pointer, so its reference is given back by hand; the pointer must
  // not be used afterwards.
  site->ExternalRelease();
}

TEST_F(Site, TheReporterHandsEachKindOfErrorToTheHost) {
  // An OLE exception's message is cut to 127 bytes, whole characters only.
  std::string longMessage(300, 'x');
  std::string wide = "ab";
  for (int i = 0; i < 70; ++i) wide += "文";
  // ReportCurrent takes no argument and works on the exception being handled, so it has to be
  // called inside the catch block. The order of the five throws fixes the indexes 0 to 4 in inner_
  // below.
  try {
    throw framekit::OleException(E_INVALIDARG, longMessage);
  } catch (...) {
    control_->Errors().ReportCurrent();
  }
  try {
    throw framekit::OleException(DISP_E_MEMBERNOTFOUND, wide);
  } catch (...) {
    control_->Errors().ReportCurrent();
  }
  try {
    throw std::bad_alloc();
  } catch (...) {
    control_->Errors().ReportCurrent();
  }
  try {
    throw std::runtime_error("something else");
  } catch (...) {
    control_->Errors().ReportCurrent();
  }
  try {
    control_->Errors().RaiseError(kErrorMemory);
  } catch (...) {
    control_->Errors().ReportCurrent();
  }
  ASSERT_EQ(inner_.size(), 5u);
  EXPECT_EQ(inner_[0].description, std::u16string(127, u'x'));
  EXPECT_EQ(inner_[0].scode, E_INVALIDARG);
  EXPECT_EQ(inner_[0].code, docpresent::InnerCodeOf(E_INVALIDARG));
  EXPECT_EQ(inner_[0].helpFile, u"");
  EXPECT_EQ(inner_[0].help, 0);
  // Counted at two bytes for each of these characters: 2 for "ab" plus 62 times 2 makes 126. One
  // byte is left of the 127, which would split the next character, so it is dropped.
  EXPECT_EQ(inner_[1].description, u"ab" + std::u16string(62, u'文'));
  // A bad_alloc is reported with a fixed code, result and text, whereas the runtime_error below
  // keeps its own message and gets E_FAIL.
  EXPECT_EQ(inner_[2].code, 2);
  EXPECT_EQ(inner_[2].scode, E_OUTOFMEMORY);
  EXPECT_EQ(inner_[2].description, u"メモリーがありません");
  EXPECT_EQ(inner_[3].scode, E_FAIL);
  EXPECT_EQ(inner_[3].description, u"something else");
  EXPECT_EQ(inner_[4].code, 0x340002);
  EXPECT_EQ(inner_[4].helpFile, u"DOCPEEK.HLP");
  EXPECT_EQ(docpresent::CurrentError(), nullptr);  // every report ends the error's handling
  // Neither of the two memory errors marks the control dead. This has to be checked before the
  // resource error below, which does.
  EXPECT_FALSE(control_->Dead());
  // A resource shortage marks the control dead.
  try {
    control_->Errors().RaiseError(kErrorResources);
  } catch (...) {
    control_->Errors().ReportCurrent();
  }
  EXPECT_TRUE(control_->Dead());
  EXPECT_EQ(inner_.back().description, u"リソースがありません");
}

// An automation object for the calls by name: Count answers, Broken fails.
class Target final : public pel::com::DispatchObject<Target> {
 public:
  Target() : DispatchObject(pel::com::ProcessModule()) {}
  int32_t Count() { return 7; }
  int32_t Twice(int32_t v) { return 2 * v; }
  std::u16string ProgID() { return u"PL.Target.1"; }
  // The failure shows up differently by caller: CallByName turns it into FALSE, CallMemberTolerant
  // into a framekit::OleException.
  void Broken() { throw pel::com::DispatchException(u"t", u"broken", E_FAIL); }
  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    // Static, because the returned span points into the table and must stay valid after the
    // function returns.
    static const pel::com::DispatchEntry table[] = {
        pel::com::DispProperty<&Target::Count>(u"Count"),
        pel::com::DispMethod<&Target::Twice>(u"Twice"),
        pel::com::DispProperty<&Target::ProgID>(u"ProgID"),
        pel::com::DispMethod<&Target::Broken>(u"Broken"),
    };
    return table;
  }
};

std::string EventLog() {
  std::string path = pel::win32::EventLogPath();
  FILE* f = std::fopen(path.c_str(), "rb");
  // A log that does not exist yet reads as empty text; the open is just a probe, and ReadFile is
  // called once the file is known to be there.
  if (!f) return {};
  std::fclose(f);
  return pel::testing::ReadFile(path);
}

TEST(CallByName, AnUnknownMemberIsTracedToTheEventLogNotToStandardOutput) {
  Target* target = new Target;
  Variant result;
  // Captures standard output around this one call, so that a trace line written there would be
  // caught.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(CallByName(target, "NoSuchMember", VT_NULL, nullptr, DISPATCH_METHOD, &result));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Failed!!"), std::string::npos);
  std::string log = EventLog();
  EXPECT_NE(log.find("docpeek"), std::string::npos);
  // -2147352570 is 0x80020006, DISP_E_UNKNOWNNAME, and -1 is DISPID_UNKNOWN: the name lookup
  // failed, so there was no member to invoke.
  EXPECT_NE(log.find("Failed!! hr = -2147352570 dispID = -1"), std::string::npos) << log;
  // A member that exists but fails: FALSE, without a trace line.
  EXPECT_FALSE(CallByName(target, "Broken", VT_NULL, nullptr, DISPATCH_METHOD, &result));
  // The whole log is compared with the text read before, so a single added line of any kind would
  // fail the test.
  EXPECT_EQ(EventLog(), log);
  // Members that answer, with and without an argument.
  Variant count;
  // The member is declared as "Count"; the lower-case spelling must find it because names are
  // matched without regard to case.
  ASSERT_TRUE(CallByName(target, "count", VT_NULL, nullptr, DISPATCH_PROPERTYGET, &count));
  int32_t n = 0;
  ASSERT_TRUE(VariantValue(count, &n));
  EXPECT_EQ(n, 7);
  int32_t three = 3;
  Variant twice;
  // The type tells the call how to read the address: VT_I4 goes with a pointer to an int32_t.
  // Twice then gives 2 * 3 = 6.
  ASSERT_TRUE(CallByName(target, "Twice", VT_I4, &three, DISPATCH_METHOD, &twice));
  EXPECT_EQ(twice.lVal, 6);
  EXPECT_EQ(GetProgIdOf(target), std::u16string(u"PL.Target.1"));
  EXPECT_EQ(GetProgIdOf(nullptr), std::nullopt);
  // The tolerant call passes over a missing member and passes a failure on.
  EXPECT_NO_THROW(CallMemberTolerant(target, "ReleaseAll"));
  EXPECT_THROW(CallMemberTolerant(target, "Broken"), framekit::OleException);
  target->Release();
}

TEST(CallByName, VariantValueCopiesByType) {
  VARIANT v;
  v.vt = VT_BOOL;
  v.boolVal = VARIANT_TRUE;
  int32_t b = 0;
  ASSERT_TRUE(VariantValue(v, &b));
  // VARIANT_TRUE is a 16-bit -1, and widening it to 32 bits keeps the sign. The variant's type
  // decides how much is written, so the destination must match: an int32_t here, a double for
  // VT_R8.
  EXPECT_EQ(b, -1);  // sign-extended
  v.vt = VT_R8;
  v.dblVal = 2.5;
  double d = 0;
  ASSERT_TRUE(VariantValue(v, &d));
  EXPECT_EQ(d, 2.5);
  v.vt = VT_EMPTY;
  int32_t untouched = 9;
  // An empty variant succeeds without writing, so a caller has to preset its variable to the
  // default it wants.
  ASSERT_TRUE(VariantValue(v, &untouched));
  EXPECT_EQ(untouched, 9);
  v.vt = VT_DATE;
  // A date is refused although a VARIANT stores it as a double too: the decision goes by the type
  // tag, not by the storage.
  EXPECT_FALSE(VariantValue(v, &d));
}

}  // namespace
}  // namespace docpeektest

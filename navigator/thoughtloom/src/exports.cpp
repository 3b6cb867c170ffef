// The library's exports for hosts, its in-process server with the class factories, and its
// start and end.
#include <dlfcn.h>

#include <algorithm>
#include <new>
#include <span>

#include "com/dispatch.h"
#include "com/runtime.h"
#include "com/server.h"
#include "mfc/string.h"
#include "querydialog.h"
#include "summarizer.h"
#include "qvkit/qvmsgbox.h"
#include "websearch.h"
#include "qvkit/qvregistry.h"
#include "thoughtloom/thoughtloom.h"
#include "win32/codepage.h"
#include "win32/exports.h"

namespace {

// Defined ahead of g_library, so it is constructed before it and destroyed after it. The three
// automation classes below pass it to their base and lock it in their constructors.
pel::com::ServerModule g_module;

// The dialog a host reaches through the exports while ThlmDoModal runs it.
CQueryDialog* g_open = nullptr;

// The library's resources while one of its dialogs runs, whichever module called it.
class OwnResources {
 public:
  // The previous handle is kept and put back by the destructor, so nested uses unwind in order and
  // every return path, early ones included, restores the caller's resources.
  OwnResources() : saved_(AfxGetResourceHandle()) { AfxSetResourceHandle(thlm::Module()); }
  ~OwnResources() { AfxSetResourceHandle(saved_); }
  // A copy would restore the saved handle a second time, possibly in the middle of another
  // dialog's run.
  OwnResources(const OwnResources&) = delete;
  OwnResources& operator=(const OwnResources&) = delete;

 private:
  HINSTANCE saved_;
};

// The library's start (COM, the kit for this module, its dialog options and input-method state)
// and its end.
struct Library {
  bool com = false;
  Library() {
    // S_FALSE, for a thread where COM was already initialized, counts as success and needs its own
    // CoUninitialize. A real failure must not be balanced, hence the flag.
    com = SUCCEEDED(CoInitialize(nullptr));
    QvKitInitialize(thlm::Module());
    QvSetDialogDefaults(0x30);
    QvSetDefaultImeState(4);
  }
  // Undone in reverse order: the kit ends while COM is still initialized.
  ~Library() {
    QvKitTerminate();
    if (com) CoUninitialize();
  }
};
// As a static object it starts the kit when the library is loaded and ends it when the library is
// unloaded.
Library g_library;

// The automation object of the query dialog: it holds the library while it lives; members by
// position, ConnectDB 1 and ThlmDoModal 2.
class CqvTlCmdTarget : public pel::com::DispatchObject<CqvTlCmdTarget> {
 public:
  CqvTlCmdTarget() : DispatchObject(g_module) { g_module.Lock(true); }
  ~CqvTlCmdTarget() override { g_module.Lock(false); }

  // Opens the session of the same dialog_ that RunDialog later shows, so a host can connect first
  // and run the dialog afterwards.
  void ConnectDB() {
    OwnResources own;
    // A checked count above zero means there is nothing to open, so a repeated call returns here.
    if (dialog_.session.GetCheckedCount() > 0) return;
    try {
      dialog_.session.OpenSession(-1, 1);
    } catch (const std::exception&) {
      // the dialog shows its query disabled
    }
  }
  // Published to automation as ThlmDoModal. Unlike the exported function of that name it leaves
  // g_open alone, so SetQueryText and the other exports do not reach this dialog.
  int32_t RunDialog(std::u16string query, std::string host, int32_t grayOut) {
    OwnResources own;
    dialog_.queryText = std::move(query);
    dialog_.hostName = std::move(host);
    dialog_.grayOut = grayOut;
    return static_cast<int32_t>(dialog_.DoModal());
  }

  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    // The order of the entries is the interface: a new method goes at the end, because inserting
    // one earlier would shift the numbers that clients have bound to. The table is static because
    // the returned span only points at it.
    static const pel::com::DispatchEntry table[] = {
        pel::com::DispMethod<&CqvTlCmdTarget::ConnectDB>(u"ConnectDB"),
        pel::com::DispMethod<&CqvTlCmdTarget::RunDialog>(u"ThlmDoModal"),
    };
    return table;
  }

 private:
  CQueryDialog dialog_;
};


// The web search object's read positions belong to the library, not to an object.
size_t g_urlPosition = 0, g_url2Position = 0;

// {7E006375-9CCC-11D2-A725-0000F824226E}
constexpr GUID kWebSearchClsid = {0x7E006375, 0x9CCC, 0x11D2, {0xA7, 0x25, 0x00, 0x00, 0xF8, 0x24, 0x22, 0x6E}};
// {7E006374-9CCC-11D2-A725-0000F824226E}
constexpr GUID kWebSearchDispatchIid = {0x7E006374, 0x9CCC, 0x11D2, {0xA7, 0x25, 0x00, 0x00, 0xF8, 0x24, 0x22, 0x6E}};

// A string handed back in an out argument: into the caller's VARIANT when passed by reference.
void PutString(VARIANT* arg, const std::string& text) {
  if (!arg) return;
  // A by-reference VARIANT is followed one level to the caller's own variable; in the other cases
  // the argument itself is overwritten.
  VARIANT* target = arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal ? arg->pvarVal : arg;
  // Releases whatever the target held, such as the string from the previous read, so the caller
  // must pass an initialized VARIANT.
  VariantClear(target);
  // Text that cannot be converted is handed back as an empty string, not as an error.
  std::u16string wide = pel::cp932::ToUtf16(text).value_or(u"");
  target->vt = VT_BSTR;
  // The length is passed explicitly, so an embedded null does not cut the text. The string then
  // belongs to the caller's VARIANT.
  target->bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<UINT>(wide.size()));
}

// The automation object of the web search dialog: DoModal 1, GetURL 2, GetURL2 3.
class CqvWSCmdTarget : public pel::com::DispatchObject<CqvWSCmdTarget> {
 public:
  CqvWSCmdTarget() : DispatchObject(g_module) { g_module.Lock(true); }
  ~CqvWSCmdTarget() override { g_module.Lock(false); }

  // The dialog object stays alive after it closes, and GetURL and GetURL2 read the chosen pages
  // from it. The read positions are not reset here, so the first read after a new search should
  // pass restart.
  int32_t DoModal(std::u16string query, std::string caption, int32_t /*reserved*/, int32_t dialup, int32_t loginGiven,
                  int32_t disconnect, std::string user, std::string password, std::string entry) {
    OwnResources own;
    dialog_.initialQuery = std::move(query);
    dialog_.caption = std::move(caption);
    dialog_.dialupEnabled = dialup != 0;
    dialog_.loginGiven = loginGiven != 0;
    dialog_.disconnectOnClose = disconnect != 0;
    dialog_.user = std::move(user);
    dialog_.password = std::move(password);
    dialog_.entry = std::move(entry);
    int32_t result = static_cast<int32_t>(dialog_.DoModal());
    dialog_.ClearLogin();
    return result;
  }
  // The result says whether another page follows, not whether this one was written. With two pages
  // chosen, a call with restart writes page 0 and returns TRUE; the next writes page 1 and returns
  // FALSE. A call after that also returns FALSE but leaves both arguments untouched.
  int32_t GetURL(VARIANT* url, VARIANT* title, int32_t restart) {
    if (restart) g_urlPosition = 0;
    if (!Valid(g_urlPosition)) return FALSE;
    PutString(url, dialog_.chosenUrls[g_urlPosition]);
    PutString(title, dialog_.chosenTitles[g_urlPosition]);
    ++g_urlPosition;
    return Valid(g_urlPosition) ? TRUE : FALSE;
  }
  // Works like GetURL but on its own position, so a host may mix the two calls without one
  // skipping pages of the other.
  int32_t GetURL2(VARIANT* url, VARIANT* title, VARIANT* summary, int32_t restart) {
    if (restart) g_url2Position = 0;
    if (!Valid(g_url2Position)) return FALSE;
    PutString(url, dialog_.chosenUrls[g_url2Position]);
    PutString(title, dialog_.chosenTitles[g_url2Position]);
    PutString(summary, dialog_.chosenSummaries[g_url2Position]);
    ++g_url2Position;
    return Valid(g_url2Position) ? TRUE : FALSE;
  }

  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    static const pel::com::DispatchEntry table[] = {
        pel::com::DispMethod<&CqvWSCmdTarget::DoModal>(u"DoModal"),
        pel::com::DispMethod<&CqvWSCmdTarget::GetURL>(u"GetURL"),
        pel::com::DispMethod<&CqvWSCmdTarget::GetURL2>(u"GetURL2"),
    };
    return table;
  }

 protected:
  bool AnswersIid(REFIID riid) override { return riid == kWebSearchDispatchIid; }

 private:
  // The shared position is checked against this object's pages before any is read.
  bool Valid(size_t position) const {
    // A negative count is raised to 0 before the cast; otherwise -1 would become a huge unsigned
    // number and pass the test.
    return position < static_cast<size_t>(std::max(dialog_.chosenCount, 0)) && position < dialog_.chosenUrls.size() &&
           position < dialog_.chosenTitles.size() && position < dialog_.chosenSummaries.size();
  }
  CWebSearchDialog dialog_;
};

// One instance per class goes into kClasses as the creation function.
template <class T>
HRESULT CreateObject(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  T* object = new (std::nothrow) T();
  if (!object) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(riid, ppv);
  // Drops the creating reference. After a successful query the caller's reference keeps the object
  // alive; after a failed one this call destroys it.
  object->Release();
  return hr;
}

// The summarizer object: documents as files or texts, summarized and shown.
class CQvLWSumCmdTarget : public pel::com::DispatchObject<CQvLWSumCmdTarget> {
 public:
  CQvLWSumCmdTarget() : DispatchObject(g_module) { g_module.Lock(true); }
  ~CQvLWSumCmdTarget() override { g_module.Lock(false); }

  // Only before the first document: the arrays are made once.
  void SetCount(int32_t count) {
    // Zero and negative counts are ignored and the earlier capacity stays.
    if (!records_ && count > 0) capacity_ = count;
  }
  bool SetInfoByFile(std::string path, std::u16string title, std::u16string author, std::u16string date) {
    // Room comes first and makes the arrays, so even a file refused here fixes the capacity: a
    // later SetCount has no effect.
    if (!Room() || !CQuerySession::IsDirectlyReadable(path)) return false;
    Add(path, title, author, date, 0);
    return true;
  }
  bool SetInfoByContents(std::string text, std::u16string title, std::u16string author, std::u16string date) {
    // Checked before the text is written, so a full list leaves no temporary file behind.
    if (!Room()) return false;
    OwnResources own;
    std::string path;
    // A text that could not be written is no document: nothing is added.
    if (!model_.WriteTemporaryText(text, path)) return false;
    // The flag 1 marks a path that this object wrote itself; files named by the caller get 0.
    Add(path, title, author, date, 1);
    return true;
  }
  bool Summarize() {
    OwnResources own;
    dialog_.settings = &model_;
    dialog_.ratioText = "10 20 50";
    // Has to match the number of ratios in the text above, here three.
    dialog_.ratioCount = 3;
    int n = used_;
    // The batch is closed before the run, so the next document goes to index 0 again. The arrays
    // and their capacity are kept and old records are overwritten.
    used_ = 0;
    SummaryDocRecord none{};
    int32_t noFlag = 0;
    // With no document ever offered the arrays do not exist; the two locals then stand in, so that
    // the dialog gets valid pointers along with a count of 0.
    BOOL r = dialog_.Summarize(records_ ? records_.get() : &none, flags_ ? flags_.get() : &noFlag, n);
    return r != FALSE;
  }
  int32_t LWSumDoModal() {
    OwnResources own;
    dialog_.helpMode = 1;
    // Set again here because a host may call this without Summarize before it.
    dialog_.settings = &model_;
    return static_cast<int32_t>(dialog_.DoModal());
  }

  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    static const pel::com::DispatchEntry table[] = {
        pel::com::DispMethod<&CQvLWSumCmdTarget::SetCount>(u"SetCount"),
        pel::com::DispMethod<&CQvLWSumCmdTarget::SetInfoByFile>(u"SetInfoByFile"),
        pel::com::DispMethod<&CQvLWSumCmdTarget::SetInfoByContents>(u"SetInfoByContents"),
        pel::com::DispMethod<&CQvLWSumCmdTarget::Summarize>(u"Summarize"),
        pel::com::DispMethod<&CQvLWSumCmdTarget::LWSumDoModal>(u"LWSumDoModal"),
    };
    return table;
  }

 private:
  // The arrays on first use; a document past the capacity is refused.
  bool Room() {
    if (!records_) {
      records_ = std::make_unique<SummaryDocRecord[]>(static_cast<size_t>(capacity_));
      flags_ = std::make_unique<int32_t[]>(static_cast<size_t>(capacity_));
    }
    // With a capacity of 2, documents are accepted at used_ 0 and 1 and the third is refused.
    return used_ < capacity_;
  }
  // Makes no bounds check of its own: call it only after Room has returned true.
  void Add(const std::string& path, const std::u16string& title, const std::u16string& author,
           const std::u16string& date, int32_t flag) {
    CQuerySession::FillSummaryRecord(&records_[static_cast<size_t>(used_)], path, title, author, date);
    flags_[static_cast<size_t>(used_)] = flag;
    ++used_;
  }
  // Declared before dialog_, which keeps a pointer to it in settings, and is therefore destroyed
  // after it.
  CQuerySession model_;
  std::unique_ptr<SummaryDocRecord[]> records_;
  std::unique_ptr<int32_t[]> flags_;
  int used_ = 0;
  CQvLWSumDialog dialog_;
  int capacity_ = thlm::kSummaryCapacity;
};

// {FA2DAD24-8864-11D2-A71B-0000F824226E}
constexpr GUID kSummarizerClsid = {0xFA2DAD24, 0x8864, 0x11D2, {0xA7, 0x1B, 0x00, 0x00, 0xF8, 0x24, 0x22, 0x6E}};

// This table feeds both the class entries and the registration below, so a class added here
// reaches both.
const pel::com::ServerClass kClasses[] = {
    {CLSID_Thoughtloom, "PL.Thoughtloom.1", "Thoughtloom Query", "Apartment", &CreateObject<CqvTlCmdTarget>, nullptr},
    {kSummarizerClsid, "PL.ThoughtloomLWSummarizer.1", "Thoughtloom LW Summarizer", "Apartment",
     &CreateObject<CQvLWSumCmdTarget>, nullptr},
    {kWebSearchClsid, "DA.DovIzivazOvidid.1", "Thoughtloom Web Search", "Apartment", &CreateObject<CqvWSCmdTarget>,
     nullptr},
};

}  // namespace

HINSTANCE thlm::Module() {
  static HINSTANCE module = [] {
    // The library is found by the address of one of its own functions, which gives this module and
    // not the host program. The lookup runs once; null is kept if it fails.
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(&thlm::Module), &info) ? static_cast<HINSTANCE>(info.dli_fbase) : nullptr;
  }();
  return module;
}

extern "C" {

PEL_EXPORT long ThlmDoModal(const CString& hostName, long grayOut, int copyMode) {
  // One dialog at a time: a call while one runs is refused.
  if (g_open) return -1;
  OwnResources own;
  CQueryDialog* dialog = new (std::nothrow) CQueryDialog();
  if (!dialog) return -1;
  // Set before DoModal, because the other exports are called while its message loop runs.
  g_open = dialog;
  dialog->copyMode = copyMode;
  dialog->hostName = static_cast<const char*>(hostName);
  dialog->grayOut = grayOut;
  long result = static_cast<long>(dialog->DoModal());
  // Cleared before the delete, so no export can find a pointer to a destroyed dialog.
  g_open = nullptr;
  delete dialog;
  return result;
}

PEL_EXPORT int SetQueryText(const CString& text) {
  // The dialog must already have its window, since the text is announced by a posted message.
  if (!g_open || !g_open->m_hWnd) return 0;
  // There is one slot: a second call before the message is handled replaces the first text.
  g_open->pendingQuery = static_cast<const char*>(text);
  ::PostMessageA(g_open->m_hWnd, WM_COMMAND, thlm::kPendingQueryCommand, 0);
  return 1;
}

PEL_EXPORT int SetGrayoutInfo(long bits) {
  if (!g_open) return 0;
  g_open->grayOut = bits;
  // Before the window exists the value is only stored.
  if (g_open->m_hWnd) g_open->UpdateQuote();
  return 1;
}

PEL_EXPORT int SetAutoProxy(CPLTHLIVDlgAutoProxy* proxy) {
  // Each ThlmDoModal makes a new dialog, so this has to be set again for every run, while that run
  // is under way.
  if (!g_open) return 0;
  g_open->autoProxy = proxy;
  return 1;
}

PEL_EXPORT int SetIvraWindowHandle(HWND window) {
  if (!g_open) return 0;
  g_open->hostWindow = window;
  return 1;
}

// Without an open dialog there is nothing to report or change.
PEL_EXPORT long GetOrskQuit() { return g_open ? g_open->orskQuit : 0; }

PEL_EXPORT void SetOrskQuit(long value) {
  if (g_open) g_open->orskQuit = value;
}

}  // extern "C"

PEL_COM_CLASS_ENTRIES(g_module, kClasses)

// Registration failures are reported to the caller (regsvr says so), not hidden.
extern "C" PEL_EXPORT HRESULT DllRegisterServer() {
  return pel::com::RegisterServerClasses(kClasses, std::size(kClasses),
                                         pel::com::ModulePath(reinterpret_cast<void*>(&DllGetClassObject)));
}

// Each function is listed with its name and ordinal; a host that imports by number depends on the
// ordinal staying the same.
PEL_EXPORT_TABLE({"ThlmDoModal", kThlmDoModalOrdinal, PEL_EXPORT_FN(ThlmDoModal)},
                 {"GetOrskQuit", kGetOrskQuitOrdinal, PEL_EXPORT_FN(GetOrskQuit)},
                 {"SetAutoProxy", kSetAutoProxyOrdinal, PEL_EXPORT_FN(SetAutoProxy)},
                 {"SetGrayoutInfo", kSetGrayoutInfoOrdinal, PEL_EXPORT_FN(SetGrayoutInfo)},
                 {"SetIvraWindowHandle", kSetIvraWindowHandleOrdinal, PEL_EXPORT_FN(SetIvraWindowHandle)},
                 {"SetOrskQuit", kSetOrskQuitOrdinal, PEL_EXPORT_FN(SetOrskQuit)},
                 {"SetQueryText", kSetQueryTextOrdinal, PEL_EXPORT_FN(SetQueryText)},
                 {"DllCanUnloadNow", kDllCanUnloadNowOrdinal, PEL_EXPORT_FN(DllCanUnloadNow)},
                 {"DllGetClassObject", kDllGetClassObjectOrdinal, PEL_EXPORT_FN(DllGetClassObject)},
                 {"DllRegisterServer", kDllRegisterServerOrdinal, PEL_EXPORT_FN(DllRegisterServer)})

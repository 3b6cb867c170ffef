// The shell's Quick View viewer of plain text ("PL.QuickView.1"): a file viewer (IFileViewer,
// IPersistFile) that the viewer control creates for an extension registered under
// HKEY_CLASSES_ROOT "QuickView\.<ext>\{class}". It opens a window of its own, owned by the
// window it is given and placed at the rectangle it is given, that shows the file's text and
// lives on after the viewer object is released, until the user closes it.
#include <algorithm>
#include <string>

#include "com/com.h"
#include "com/multi.h"
#include "com/persist.h"
#include "com/server.h"
#include "docpeek/viewerifaces.h"
#include "gdi/gdi.h"
#include "user/controls.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/registry.h"

namespace {

// {6A3F0C41-5B8E-4D2A-9E61-0C7B5D21A9F3}
DEFINE_GUID(CLSID_QuickViewText, 0x6A3F0C41, 0x5B8E, 0x4D2A, 0x9E, 0x61, 0x0C, 0x7B, 0x5D, 0x21, 0xA9, 0xF3);
// The same class id as CLSID_QuickViewText, in the text form that registry keys use. The two must
// be changed together.
constexpr char kClassKey[] = "{6A3F0C41-5B8E-4D2A-9E61-0C7B5D21A9F3}";
constexpr const char* kExtensions[] = {".txt", ".log", ".csv"};
constexpr char kWindowClass[] = "PlQuickViewWindow";
// 4 MB. Of a longer file only the beginning is read and shown.
constexpr uint64_t kShownBytes = 4u << 20;

pel::com::ServerModule g_module;

// The window class is shared by all viewers and holds a pointer to WindowProc in this module. It
// is therefore removed with the module's static objects and not by a viewer's destructor.
struct ClassRemoval {
  ~ClassRemoval() { UnregisterClassA(kWindowClass, nullptr); }
} g_classRemoval;

// Keeps the edit control as large as the client area. It uses only the window handle and no viewer
// object, which lets the window outlive its viewer. A WM_SIZE that comes before the edit control
// exists finds no child and does nothing.
LRESULT CALLBACK WindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SIZE) {
    if (HWND edit = GetWindow(w, GW_CHILD)) MoveWindow(edit, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// The text as the window shows it: CR LF line ends, read as the system's text.
std::string ShownText(const std::string& bytes) {
  std::string out;
  // The sixteenth on top leaves room for added CRs. It is only a guess, and the string grows if
  // there are more.
  out.reserve(bytes.size() + bytes.size() / 16);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Only a bare LF gets a CR, so "a\nb\r\nc" becomes "a\r\nb\r\nc" and existing pairs are not
    // doubled.
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
    // The text is later passed as a C string, which a zero byte would cut short, so a space takes
    // its place.
    out += bytes[i] ? bytes[i] : ' ';
  }
  return out;
}

class QuickViewer final
    : public pel::com::MultiInterface<QuickViewer, pel::com::Serves<IFileViewer, IID_IFileViewerA>,
                                      pel::com::Serves<IPersistFile, IID_IPersistFile, IID_IPersist>> {
 public:
  QuickViewer() : MultiInterface(g_module) {}
  ~QuickViewer() {
    if (site_) site_->Release();
  }

  // ---- IPersistFile: the file is read here, so that Show draws what was loaded.
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    if (!id) return E_POINTER;
    *id = CLSID_QuickViewText;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  // The members change only after the name is converted and the file is read. A failed Load thus
  // leaves an earlier file in place. Every read failure is reported as file not found.
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR name, DWORD) override {
    if (!name) return E_POINTER;
    std::optional<std::string> path = pel::cp932::FromUtf16(reinterpret_cast<const char16_t*>(name));
    if (!path) return E_INVALIDARG;
    std::optional<std::string> bytes = pel::win32::fs::ReadFileHead(*path, kShownBytes);
    if (!bytes) return STG_E_FILENOTFOUND;
    path_ = *path;
    text_ = ShownText(*bytes);
    loaded_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }

  // ---- IFileViewer
  HRESULT STDMETHODCALLTYPE ShowInitialize(IFileViewerSite* site) override {
    // Load has to come first, here and in Show. Show does not need this call: without a site it
    // just skips the pinned window.
    if (!loaded_) return E_UNEXPECTED;
    // The new site is held before the old one is released, so passing the same site twice is
    // harmless. A null site just drops the old one.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Show(FVSHOWINFO* info) override {
    if (!loaded_ || !info || info->cbSize != sizeof(FVSHOWINFO)) return E_INVALIDARG;
    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = kWindowClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // From the second Show on this fails because the class already exists, and the window is made
    // from the existing one. Hence the result is not checked.
    RegisterClassA(&wc);
    RECT r = info->rect;
    // The caller's rectangle counts only if bit 1 of the flags is set and it is not empty.
    // Otherwise the window is 480 by 360 at (80, 80).
    if ((info->dwFlags & 1) == 0 || r.right <= r.left || r.bottom <= r.top) r = RECT{80, 80, 560, 440};
    std::string caption = "クイックビュー - " + path_;
    HWND window = CreateWindowExA(0, kWindowClass, caption.c_str(), WS_OVERLAPPEDWINDOW, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, info->hwndOwner, nullptr, nullptr, nullptr);
    if (!window) return E_FAIL;
    RECT client{};
    GetClientRect(window, &client);
    // The edit control keeps its own copy of the text, so the window needs nothing from the viewer
    // afterwards.
    CreateWindowExA(0, "EDIT", text_.c_str(),
                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
                    client.right, client.bottom, window, nullptr, nullptr, nullptr);
    // An iShow of 0 would mean hidden. It is taken as not given, and the window is shown.
    ShowWindow(window, info->iShow ? info->iShow : SW_SHOW);
    // Bit 2 of the flags asks for a pinned window, so the site is told which window that now is.
    if (site_ && (info->dwFlags & 2)) site_->SetPinnedWindow(window);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PrintTo(LPSTR, BOOL) override { return E_NOTIMPL; }

 private:
  IFileViewerSite* site_ = nullptr;
  std::string path_, text_;
  bool loaded_ = false;
};

HRESULT CreateQuickViewer(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  // The viewer has more than one COM interface as a base, so the cast chooses the one through
  // which its IUnknown is reached.
  return pel::com::QueryNewObject(static_cast<IFileViewer*>(new (std::nothrow) QuickViewer()), riid, ppv);
}

const pel::com::ServerClass kClasses[] = {
    {CLSID_QuickViewText, "PL.QuickView.1", "Quick View text viewer", "Apartment", &CreateQuickViewer},
};

}  // namespace

PEL_COM_CLASS_ENTRIES(g_module, kClasses)

// The class, and the extensions it views under "QuickView".
extern "C" PEL_EXPORT HRESULT DllRegisterServer() {
  // The path is looked up from the address of a function in this module, so that the DLL is
  // registered and not the program that loaded it.
  HRESULT hr = pel::com::RegisterServerClasses(kClasses, std::size(kClasses),
                                               pel::com::ModulePath(reinterpret_cast<void*>(&DllGetClassObject)));
  if (FAILED(hr)) return hr;
  for (const char* ext : kExtensions) {
    const std::string key = std::string("QuickView\\") + ext + "\\" + kClassKey;
    pel::win32::UniqueKey k;
    // Opens the key if it is already there, so registering twice works.
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, k.put(), nullptr) !=
        ERROR_SUCCESS)
      return SELFREG_E_CLASS;
    static const char kName[] = "Quick View text viewer";
    // A null value name sets the key's default value, and sizeof counts the closing zero that
    // REG_SZ data needs.
    RegSetValueExA(k.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kName), sizeof kName);
  }
  return S_OK;
}

extern "C" PEL_EXPORT HRESULT DllUnregisterServer() {
  // The results are ignored, so an extension key that is already gone does not keep the class from
  // being unregistered.
  for (const char* ext : kExtensions) RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("QuickView\\") + ext).c_str());
  return pel::com::UnregisterServerClasses(kClasses, std::size(kClasses));
}

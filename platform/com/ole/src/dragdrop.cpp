// OLE drag and drop over the layer's own windows and messages.
#include "com/dragdrop.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "formatlist.h"
#include "gdi/gdi.h"
#include "user/dialogs.h"
#include "user/messages.h"

using pel::com::RefCounted;

namespace {

// A size of zero still allocates one zeroed byte, so an empty format has a real block that can be
// locked. The caller owns the result.
HGLOBAL CopyBlock(const void* bytes, size_t size) {
  HGLOBAL h = GlobalAlloc(GHND, size ? size : 1);
  if (!h) return nullptr;
  if (size) {
    void* p = GlobalLock(h);
    if (!p) {
      GlobalFree(h);
      return nullptr;
    }
    std::memcpy(p, bytes, size);
    GlobalUnlock(h);
  }
  return h;
}

// The source stays locked until its bytes have been copied and is unlocked whether or not the copy
// succeeded. An empty source gives the one-byte block described above.
HGLOBAL CopyBlock(HGLOBAL from) {
  const SIZE_T size = GlobalSize(from);
  const void* p = size ? GlobalLock(from) : nullptr;
  if (size && !p) return nullptr;
  HGLOBAL h = CopyBlock(p, size);
  if (p) GlobalUnlock(from);
  return h;
}

// ---- a data object of global-memory formats

class DataStore final : public RefCounted<DataStore, IDataObject, IID_IDataObject> {
 public:
  // The store owns every block in its list; GetData hands out only copies, so nothing outside
  // still refers to these.
  ~DataStore() {
    for (auto& [format, block] : formats_) GlobalFree(block);
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (!f || !m) return E_INVALIDARG;
    *m = STGMEDIUM{};
    // This check also guarantees that the Find below hits an entry, so its result can be used
    // without comparing it to the end.
    HRESULT hr = QueryGetData(f);
    if (hr != S_OK) return hr;
    HGLOBAL copy = CopyBlock(Find(f->cfFormat)->second);
    if (!copy) return E_OUTOFMEMORY;
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = copy;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
    if (!f) return E_INVALIDARG;
    if (f->dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
    if (Find(f->cfFormat) == formats_.end()) return DV_E_FORMATETC;
    if (!(f->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC_;
  }
  // Only global memory; with fRelease the object takes the block, else it keeps a copy.
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* f, STGMEDIUM* m, BOOL release) override {
    if (!f || !m) return E_INVALIDARG;
    if (m->tymed != TYMED_HGLOBAL || !m->hGlobal) return DV_E_TYMED;
    HGLOBAL block = release ? m->hGlobal : CopyBlock(m->hGlobal);
    if (!block) return E_OUTOFMEMORY;
    if (release && m->pUnkForRelease) {
      // The medium belongs to its releaser: keep a copy and let the releaser go.
      block = CopyBlock(m->hGlobal);
      m->pUnkForRelease->Release();
      if (!block) return E_OUTOFMEMORY;
    }
    // There is at most one entry per format. The new block is already in hand before the old one
    // is freed, so running out of memory does not lose the stored data.
    auto at = Find(f->cfFormat);
    if (at != formats_.end()) {
      GlobalFree(at->second);
      at->second = block;
    } else {
      formats_.emplace_back(f->cfFormat, block);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> list;
    // The enumerator gets its own list, in the order the formats were first set, and is not
    // affected by later SetData calls.
    for (auto& [format, block] : formats_) list.push_back({format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    *out = new pel::ole::FormatList(std::move(list));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED_; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED_; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED_; }

 private:
  using Entry = std::pair<CLIPFORMAT, HGLOBAL>;
  std::vector<Entry>::iterator Find(CLIPFORMAT format) {
    for (auto it = formats_.begin(); it != formats_.end(); ++it)
      if (it->first == format) return it;
    return formats_.end();
  }
  static constexpr HRESULT DATA_S_SAMEFORMATETC_ = 0x00040130L;
  static constexpr HRESULT OLE_E_ADVISENOTSUPPORTED_ = HRESULT(0x80040003L);
  std::vector<Entry> formats_;
};

// ---- the layer's drop source

class DefaultSource final : public RefCounted<DefaultSource, IDropSource, IID_IDropSource> {
 public:
  // The first call settles which button carries the drag: right before middle, and left otherwise.
  // Escape is tested first, so it cancels even when the button is released at the same moment.
  // Starting with MK_LBUTTON, a later state without it drops, and one with MK_RBUTTON added
  // cancels.
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    const DWORD buttons = keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    if (escape) return DRAGDROP_S_CANCEL;
    if (!button_) button_ = buttons & MK_RBUTTON ? MK_RBUTTON : buttons & MK_MBUTTON ? MK_MBUTTON : MK_LBUTTON;
    if (!(buttons & button_)) return DRAGDROP_S_DROP;
    if (buttons & ~button_) return DRAGDROP_S_CANCEL;  // a second button gives the drag up
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  DWORD button_ = 0;
};

// ---- the windows that take dropped files without a target of their own

class FileDropTarget final : public RefCounted<FileDropTarget, IDropTarget, IID_IDropTarget> {
 public:
  explicit FileDropTarget(HWND window) : window_(window) {}
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // The answer is remembered because DragOver is not given the data object.
    offered_ = data && data->QueryGetData(&f) == S_OK;
    return DragOver(0, POINTL{}, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    // On entry the value holds the effects the source allows, so copying is offered only if it is
    // among them.
    if (effect) *effect = offered_ && (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  // The names are read out and a new drop handle made, so that a damaged block reaches the
  // window as no names rather than as itself.
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL pt, DWORD* effect) override {
    if (effect) *effect = DROPEFFECT_NONE;
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (!data || data->GetData(&f, &m) != S_OK) return S_OK;
    std::vector<std::string> names;
    if (m.tymed == TYMED_HGLOBAL) {
      // The index 0xFFFFFFFF asks for the number of names instead of a name.
      const UINT count = DragQueryFileA(m.hGlobal, 0xFFFFFFFFu, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        // The first query returns the length without the terminator, so one more byte is reserved,
        // and the second result trims it off again: "a.txt" reports 5, is read into 6 and ends as
        // 5.
        std::string name(DragQueryFileA(m.hGlobal, i, nullptr, 0) + size_t(1), '\0');
        name.resize(DragQueryFileA(m.hGlobal, i, name.data(), static_cast<UINT>(name.size())));
        names.push_back(std::move(name));
      }
    }
    ReleaseStgMedium(&m);
    if (names.empty() || !IsWindow(window_)) return S_OK;
    std::vector<const char*> list;
    // These pointers refer into the strings in names, which must not change until the drop handle
    // has been built.
    for (const std::string& n : names) list.push_back(n.c_str());
    POINT at{pt.x, pt.y};
    ScreenToClient(window_, &at);
    RECT client;
    GetClientRect(window_, &client);
    // The point is given in client coordinates, and the last argument tells whether it fell
    // outside the client area.
    HDROP drop = PelMakeDrop(list.data(), static_cast<UINT>(list.size()), at, !PtInRect(&client, at));
    if (!drop) return E_OUTOFMEMORY;
    // Once posted, the handle belongs to the window, which ends it with DragFinish. If posting
    // fails nobody else will, so it is ended here.
    if (!PostMessageA(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
      DragFinish(drop);
      return S_OK;
    }
    if (effect) *effect = DROPEFFECT_COPY;
    return S_OK;
  }

 private:
  HWND window_;
  bool offered_ = false;
};

// ---- registered targets

std::mutex g_lock;
// Guarded by g_lock, and each entry holds one reference to its target. The map itself is never
// destroyed, so it can still be used while other static objects go away at exit.
std::map<HWND, IDropTarget*>& Targets() {
  static auto* targets = new std::map<HWND, IDropTarget*>;  // lives as long as the process
  return *targets;
}

// The target for the window under the pointer: its own or its nearest ancestor's, else a
// files target for the nearest that accepts dropped files. `owner` is the window it belongs to.
IDropTarget* TargetAt(POINT screen, HWND* owner) {
  *owner = nullptr;
  // The climb goes on only from child windows, because for other windows GetParent may return an
  // owner, which does not contain the point. Both kinds of target come back with a reference that
  // the caller must release.
  for (HWND w = WindowFromPoint(screen); w; w = (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr) {
    if (IDropTarget* t = pel::ole::DropTargetOf(w)) {
      *owner = w;
      return t;
    }
    if (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) {
      *owner = w;
      return new FileDropTarget(w);
    }
  }
  return nullptr;
}

// ---- the modal loop

LRESULT CALLBACK TrackerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

class DragLoop {
 public:
  // The data object and the source are not referenced here; DoDragDrop holds them for as long as
  // the loop exists. target_ carries a reference of the loop's own.
  DragLoop(IDataObject* data, IDropSource* source, DWORD ok) : data_(data), source_(source), ok_(ok) {}
  ~DragLoop() {
    if (target_) target_->Release();
  }

  HRESULT Run(DWORD* effect) {
    keys_ = StartKeys();
    // The first target is found at the first pointer or key message: the point where the drag
    // began is the source's, and input already queued carries the points that follow it.
    POINT at{};
    GetCursorPos(&at);
    HWND tracker = Tracker();
    if (tracker) {
      // Set before the capture is taken, so that TrackerProc can reach the loop from the first
      // capture message on.
      SetWindowLongPtrA(tracker, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      SetCapture(tracker);
    }
    HRESULT result = S_OK;
    MSG m;
    for (;;) {
      if (captureLost_) {
        result = DRAGDROP_S_CANCEL;
        break;
      }
      const BOOL got = GetMessageA(&m, nullptr, 0, 0);
      if (got <= 0) {
        // The quit message has been consumed here, so it is posted again for the message loop
        // outside the drag.
        if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));
        result = DRAGDROP_S_CANCEL;
        break;
      }
      bool escape = false;
      if (!Input(m, &at, &escape)) {
        DispatchMessageA(&m);
        continue;
      }
      // The source decides before the pointer is tracked, so once the drag has ended the target
      // gets no further DragOver.
      result = source_->QueryContinueDrag(escape, keys_);
      if (result != S_OK) break;
      Track(at);
    }
    if (tracker) {
      // Cleared before the capture is released, so the loop's own release is not taken for a loss,
      // and no pointer to this object stays behind in the window.
      SetWindowLongPtrA(tracker, GWLP_USERDATA, 0);
      if (GetCapture() == tracker) ReleaseCapture();
      DestroyWindow(tracker);
    }
    if (result == DRAGDROP_S_DROP) return Drop(at, effect);
    if (target_) target_->DragLeave();
    // Every success code other than a drop is reported as a cancel; a failure from the source is
    // passed on as it is.
    return result == S_OK || SUCCEEDED(result) ? DRAGDROP_S_CANCEL : result;
  }

  void CaptureLost() { captureLost_ = true; }

 private:
  // A negative key state means that the key is down.
  static DWORD StartKeys() {
    DWORD keys = 0;
    if (GetKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
    if (GetKeyState(0x04 /* VK_MBUTTON */) < 0) keys |= MK_MBUTTON;
    if (!keys) keys = MK_LBUTTON;  // the drag begins with a button held; the layer tracks none
    if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
    if (GetKeyState(VK_MENU) < 0) keys |= MK_ALT;
    return keys;
  }

  static DWORD ButtonOf(UINT msg) {
    switch (msg) {
      case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
      case WM_NCLBUTTONDOWN: case WM_NCLBUTTONUP: case WM_NCLBUTTONDBLCLK:
        return MK_LBUTTON;
      case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
      case WM_NCRBUTTONDOWN: case WM_NCRBUTTONUP: case WM_NCRBUTTONDBLCLK:
        return MK_RBUTTON;
      case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
      case WM_NCMBUTTONDOWN: case WM_NCMBUTTONUP: case WM_NCMBUTTONDBLCLK:
        return MK_MBUTTON;
    }
    return 0;
  }
  static bool IsUp(UINT msg) {
    return msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP || msg == WM_NCLBUTTONUP ||
           msg == WM_NCRBUTTONUP || msg == WM_NCMBUTTONUP;
  }

  // A pointer or key message taken by the drag: the point and the keys after it. False for
  // every other message, which is dispatched as usual.
  bool Input(const MSG& m, POINT* at, bool* escape) {
    // The range ends at the middle button's double click, so the wheel message is not part of it
    // and is handled separately below.
    const bool client = m.message >= WM_MOUSEFIRST && m.message <= WM_MBUTTONDBLCLK;
    const bool nonClient = m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK;
    if (client || nonClient) {
      POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      // Client messages carry window coordinates and must be converted, while non-client ones are
      // in screen coordinates already. If the window has gone, the cursor's present place is used.
      if (client && !(IsWindow(m.hwnd) && ClientToScreen(m.hwnd, &p))) GetCursorPos(&p);
      *at = p;
      // Alt is not among the keys a mouse message reports, so its bit is carried over. The wParam
      // of non-client messages is a hit-test code, so for those the earlier keys are kept.
      if (client) keys_ = (keys_ & MK_ALT) | (static_cast<DWORD>(m.wParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL));
      // Applies the button change itself, which non-client messages report only by their number.
      // With left and Shift held, a left-up leaves just MK_SHIFT.
      if (DWORD b = ButtonOf(m.message)) keys_ = IsUp(m.message) ? keys_ & ~b : keys_ | b;
      return true;
    }
    if (m.message == WM_MOUSEWHEEL) return true;  // the drag holds the pointer: nothing scrolls
    if (m.message < WM_KEYFIRST || m.message > WM_KEYLAST) return false;
    if (m.message != WM_KEYDOWN && m.message != WM_KEYUP && m.message != WM_SYSKEYDOWN && m.message != WM_SYSKEYUP)
      return true;  // keys steer the drag; they type nothing meanwhile
    const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    const int vk = static_cast<int>(m.wParam & 0xFF);
    DWORD bit = vk == VK_SHIFT ? MK_SHIFT : vk == VK_CONTROL ? MK_CONTROL : vk == VK_MENU ? MK_ALT : 0;
    if (bit) keys_ = down ? keys_ | bit : keys_ & ~bit;
    *escape = down && vk == VK_ESCAPE;
    return true;  // at the last point the pointer reported
  }

  // Tells the target what the pointer did: enter and leave when the owning window changes,
  // otherwise over. The effect is then limited to what the source allows. If only copy is allowed
  // and the target answers move with scroll, just the scroll bit is left and the cursor shows no
  // drop.
  void Track(POINT screen) {
    HWND owner = nullptr;
    IDropTarget* found = TargetAt(screen, &owner);
    const POINTL pt{screen.x, screen.y};
    if (owner != owner_) {
      if (target_) {
        target_->DragLeave();
        target_->Release();
      }
      target_ = found;
      // Recorded even if the target refuses below, so the same window is not entered again at
      // every move.
      owner_ = owner;
      effect_ = DROPEFFECT_NONE;
      if (target_) {
        DWORD e = ok_;
        if (FAILED(target_->DragEnter(data_, keys_, pt, &e))) {
          target_->Release();  // refused: nothing more for it until the pointer leaves
          target_ = nullptr;
        } else {
          effect_ = e;
        }
      }
    } else {
      // The target kept from the first entry goes on being used. For file windows TargetAt makes a
      // new object each time, and that one has not seen the data in a DragEnter.
      if (found) found->Release();
      if (target_) {
        DWORD e = ok_;
        effect_ = SUCCEEDED(target_->DragOver(keys_, pt, &e)) ? e : DROPEFFECT_NONE;
      }
    }
    effect_ &= ok_ | DROPEFFECT_SCROLL;
    if (source_->GiveFeedback(effect_) == DRAGDROP_S_USEDEFAULTCURSORS)
      SetCursor(LoadCursorA(nullptr, (effect_ & ~DROPEFFECT_SCROLL) ? IDC_ARROW : IDC_NO));
  }

  HRESULT Drop(POINT screen, DWORD* effect) {
    *effect = DROPEFFECT_NONE;
    if (!target_) return DRAGDROP_S_DROP;
    // The scroll bit alone is no agreement to a drop, so the target is told that the pointer left.
    // A target that does receive Drop gets no DragLeave as well.
    if (!(effect_ & ~DROPEFFECT_SCROLL)) {
      target_->DragLeave();
      return DRAGDROP_S_DROP;
    }
    DWORD e = ok_;
    HRESULT hr = target_->Drop(data_, keys_, POINTL{screen.x, screen.y}, &e);
    if (FAILED(hr)) return hr;
    *effect = e & ok_;
    return DRAGDROP_S_DROP;
  }

  static HWND Tracker() {
    // The class is registered once, on first use. If that fails, every drag runs without a tracker
    // window and without capture.
    static ATOM cls = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = TrackerProc;
      wc.lpszClassName = "PelDragTracker";
      return RegisterClassA(&wc);
    }();
    if (!cls) return nullptr;
    return CreateWindowExA(0, "PelDragTracker", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }

  IDataObject* data_;
  IDropSource* source_;
  DWORD ok_;
  DWORD keys_ = 0;
  IDropTarget* target_ = nullptr;
  HWND owner_ = nullptr;
  DWORD effect_ = DROPEFFECT_NONE;
  bool captureLost_ = false;
};

LRESULT CALLBACK TrackerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The stored pointer is null before Run sets it and after Run clears it, and messages in those
  // times change nothing.
  if (msg == WM_CAPTURECHANGED || msg == WM_CANCELMODE)
    if (auto* loop = reinterpret_cast<DragLoop*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA))) loop->CaptureLost();
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Kept per thread, so a drag on one thread does not block one on another.
thread_local bool t_dragging = false;

}  // namespace

STDAPI RegisterDragDrop(HWND hwnd, IDropTarget* target) {
  if (!target) return E_INVALIDARG;
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  std::vector<IDropTarget*> stale;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto& targets = Targets();
    // Targets of windows destroyed without revoking are let go here, before their handle can
    // come back for a new window.
    for (auto it = targets.begin(); it != targets.end();) {
      if (!IsWindow(it->first)) {
        stale.push_back(it->second);
        it = targets.erase(it);
      } else {
        ++it;
      }
    }
    if (targets.count(hwnd)) return DRAGDROP_E_ALREADYREGISTERED;
    // The map keeps this reference until RevokeDragDrop or a later clean-up takes the entry out.
    target->AddRef();
    targets[hwnd] = target;
  }
  for (IDropTarget* t : stale) t->Release();
  return S_OK;
}

STDAPI RevokeDragDrop(HWND hwnd) {
  IDropTarget* target = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto at = Targets().find(hwnd);
    if (at == Targets().end()) return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
    target = at->second;
    Targets().erase(at);
  }
  // Released after the lock is gone, because the last release runs the target's own code. If that
  // code called back into these functions, it would wait for a mutex its own thread holds.
  target->Release();
  return S_OK;
}

STDAPI DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  if (t_dragging) return E_UNEXPECTED;  // one drag at a time
  t_dragging = true;
  // Messages are dispatched during the drag and may run code that drops the caller's references,
  // so both objects are held until the end.
  data->AddRef();
  source->AddRef();
  HRESULT hr;
  {
    // The inner scope ends the loop, and with it the hold on the last target, before the data
    // object and the source are released.
    DragLoop loop(data, source, okEffects);
    hr = loop.Run(effect);
  }
  source->Release();
  data->Release();
  t_dragging = false;
  return hr;
}

namespace pel::ole {

HRESULT CreateDataObject(IDataObject** out) {
  if (!out) return E_POINTER;
  *out = new DataStore;
  return S_OK;
}

bool SetDataBytes(IDataObject* data, UINT format, const void* bytes, size_t size) {
  HGLOBAL block = CopyBlock(bytes, size);
  if (!block) return false;
  FORMATETC f{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = block;
  // TRUE passes the block to the object, so it must not be touched after success. On failure it
  // was not taken and is freed here.
  if (data->SetData(&f, &m, TRUE) == S_OK) return true;
  GlobalFree(block);
  return false;
}

HRESULT CreateTextDataObject(const std::string& text, bool url, IDataObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IDataObject* data = nullptr;
  CreateDataObject(&data);
  // Text stops at the first zero, and without one the whole string is kept. "ab", a zero and "cd"
  // are stored as "ab" in 3 bytes, since the terminator is added to the size.
  const std::string bytes = text.substr(0, text.find('\0'));
  bool stored = SetDataBytes(data, CF_TEXT, bytes.c_str(), bytes.size() + 1);
  if (stored && url) stored = SetDataBytes(data, RegisterClipboardFormatA(CFSTR_SHELLURL), bytes.c_str(), bytes.size() + 1);
  if (!stored) {
    data->Release();
    return E_OUTOFMEMORY;
  }
  *out = data;
  return S_OK;
}

// The drop handle is a global block that the data object takes over; only when SetData refuses it
// is it freed here.
HRESULT CreateFileDataObject(const char* const* names, UINT count, IDataObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  HDROP drop = PelMakeDrop(names, count, POINT{0, 0}, FALSE);
  if (!drop) return E_OUTOFMEMORY;
  IDataObject* data = nullptr;
  CreateDataObject(&data);
  FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = drop;
  if (data->SetData(&f, &m, TRUE) != S_OK) {
    GlobalFree(drop);
    data->Release();
    return E_OUTOFMEMORY;
  }
  *out = data;
  return S_OK;
}

// Returns at most limit bytes and stops at the first zero. The block need not be terminated,
// because the search stays within its size: "abc" with a limit of 2 gives "ab". An empty block
// counts as success with empty text.
bool GetDataText(IDataObject* data, UINT format, std::string* text, size_t limit) {
  if (!data || !text) return false;
  text->clear();
  FORMATETC f{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  if (data->GetData(&f, &m) != S_OK) return false;
  bool ok = false;
  if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
    const SIZE_T size = GlobalSize(m.hGlobal);
    const auto* p = static_cast<const char*>(size ? GlobalLock(m.hGlobal) : nullptr);
    ok = true;
    if (p) {
      const size_t span = size < limit ? size : limit;
      const void* nul = std::memchr(p, 0, span);
      text->assign(p, nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : span);
      GlobalUnlock(m.hGlobal);
    }
  }
  ReleaseStgMedium(&m);
  return ok;
}

HRESULT CreateDropSource(IDropSource** out) {
  if (!out) return E_POINTER;
  *out = new DefaultSource;
  return S_OK;
}

IDropTarget* DropTargetOf(HWND hwnd) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto at = Targets().find(hwnd);
  if (at == Targets().end() || !IsWindow(hwnd)) return nullptr;
  // The reference is taken while the lock is held; otherwise a revoke on another thread could
  // release the target before the caller has it. The caller must release it.
  at->second->AddRef();
  return at->second;
}

}  // namespace pel::ole

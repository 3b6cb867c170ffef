// Control hosting: colours and extents, memory streams, property exchange, the control window,
// connection points and the container's site.
#include "com/control.h"

#include <cstring>
#include <new>

#include "com/com.h"
#include "com/typelibreg.h"
#include "win32/codepage.h"

// The top byte of an OLE_COLOR says how to read the rest: 0x00 is a plain RGB value, 0x80 a system
// colour index, 0x01 a palette index and 0x02 an RGB value whose tag byte must be stripped.
// Another tag is refused, and on refusal `out` is left untouched. `out` may be null, which makes
// the call a pure validity check.
STDAPI OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* out) {
  COLORREF c = 0;
  switch (color >> 24) {
    case 0x00:
      c = color;
      break;
    case 0x80:
      // The index must stand alone in the low byte: 0x80000005 asks for system colour 5, while
      // 0x80000105 is refused, as is an index above COLOR_INFOBK.
      if ((color & 0xFFFF00) != 0 || (color & 0xFF) > COLOR_INFOBK) return E_INVALIDARG;
      c = GetSysColor(int(color & 0xFF));
      break;
    case 0x01: {
      // A palette index has 16 bits, so bits 16 to 23 must be zero; 0x01000003 reads entry 3 of
      // the given palette.
      if (!palette || (color & 0xFF0000)) return E_INVALIDARG;
      PALETTEENTRY e{};
      if (GetPaletteEntries(palette, color & 0xFFFF, 1, &e) != 1) return E_INVALIDARG;
      c = RGB(e.peRed, e.peGreen, e.peBlue);
      break;
    }
    case 0x02:
      c = color & 0xFFFFFF;
      break;
    default:
      return E_INVALIDARG;
  }
  if (out) *out = c;
  return S_OK;
}

namespace pel::com {

namespace {
// A HIMETRIC unit is 0.01 mm and an inch is 25.4 mm.
constexpr LONG kHimetricPerInch = 2540;

// Multiplies in 64 bits so the product cannot overflow, then rounds to nearest with halves away
// from zero. At 96 dpi, 10 pixels give (25400 + 48) / 96 = 265, and 265 back gives (25440 + 1270)
// / 2540 = 10. The half takes the sign of `v` because integer division truncates towards zero.
LONG Scale(LONG v, LONG num, LONG den) { return LONG((int64_t(v) * num + (v < 0 ? -den : den) / 2) / den); }

int ScreenCaps(int index) {
  HDC dc = GetDC(nullptr);
  int v = GetDeviceCaps(dc, index);
  ReleaseDC(nullptr, dc);
  // The fallback also keeps the result from being zero, since PixelsToHimetric divides by it.
  return v > 0 ? v : 96;
}
}  // namespace

SIZE PixelsToHimetric(SIZE px) {
  return SIZE{Scale(px.cx, kHimetricPerInch, ScreenCaps(LOGPIXELSX)),
              Scale(px.cy, kHimetricPerInch, ScreenCaps(LOGPIXELSY))};
}
SIZE HimetricToPixels(SIZE hm) {
  return SIZE{Scale(hm.cx, ScreenCaps(LOGPIXELSX), kHimetricPerInch),
              Scale(hm.cy, ScreenCaps(LOGPIXELSY), kHimetricPerInch)};
}

// ---- memory streams

namespace {

// A private identity that only MemoryStream answers; MemoryStreamBytes uses it to tell this class
// from other IStream implementations before casting.
DEFINE_GUID(kIidMemoryStream, 0x5E1C0D21, 0x7A43, 0x4B1F, 0x9C, 0x2E, 0x61, 0x0B, 0x8D, 0x3F, 0x47, 0xA5);

// A growable byte buffer behind IStream. Reads and writes share one position, which may lie beyond
// the end after a Seek or a shrinking SetSize.
class MemoryStream final : public RefCounted<MemoryStream, IStream, IID_IStream, IID_ISequentialStream> {
 public:
  MemoryStream(const void* data, size_t size)
      : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == kIidMemoryStream) {
      *ppv = this;  // no reference: an identity check for MemoryStreamBytes
      return S_OK;
    }
    return RefCounted::QueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* read) override {
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    // Testing the position first keeps the subtraction from wrapping when it is past the end.
    // Reading there succeeds with a count of 0, so callers detect the end by the count and not by
    // the result.
    size_t n = pos_ < bytes_.size() ? std::min<size_t>(cb, bytes_.size() - pos_) : 0;
    if (n) std::memcpy(pv, bytes_.data() + pos_, n);
    pos_ += n;
    if (read) *read = ULONG(n);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* wrote) override {
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    // Overwrites in place and grows only when needed. After a seek past the end the gap is
    // zero-filled: 4 bytes, a seek to 10 and a write of 2 give 12 bytes, with 4 to 9 zero.
    if (pos_ + cb > bytes_.size()) bytes_.resize(pos_ + cb);
    if (cb) std::memcpy(bytes_.data() + pos_, pv, cb);
    pos_ += cb;
    if (wrote) *wrote = cb;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override {
    int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? int64_t(pos_) : int64_t(bytes_.size());
    if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    int64_t to = base + move.QuadPart;
    // A position before the start is refused and the old one kept; one past the end is accepted
    // and does not change the size.
    if (to < 0) return STG_E_INVALIDFUNCTION;
    pos_ = size_t(to);
    if (at) at->QuadPart = pos_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
    // Sizes up to and including 1 GiB are accepted. The position is not moved, even when the
    // stream becomes shorter than it.
    if (size.QuadPart > (1u << 30)) return STG_E_MEDIUMFULL;
    bytes_.resize(size_t(size.QuadPart));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  // Writes change the buffer at once, so there is nothing to commit, and Revert undoes nothing.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD) override {
    if (!st) return STG_E_INVALIDPOINTER;
    // Zeroing leaves the name null whatever the flag asks for, so the caller has no name to free.
    std::memset(st, 0, sizeof *st);
    st->type = STGTY_STREAM;
    st->cbSize.QuadPart = bytes_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace

// The bytes are copied, so the caller's buffer may go afterwards. Null data gives an empty stream
// whatever `size` says.
HRESULT CreateMemoryStream(const void* data, size_t size, IStream** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) MemoryStream(data, data ? size : 0);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Gives a view of the stream's own buffer, or null for a stream of another class. No reference is
// taken: the vector lives only as long as the stream, and later writes change it.
const std::vector<uint8_t>* MemoryStreamBytes(IStream* stream) {
  void* p = nullptr;
  if (!stream || FAILED(stream->QueryInterface(kIidMemoryStream, &p)) || !p) return nullptr;
  // The cast is valid because QueryInterface stored the MemoryStream pointer itself, not one of
  // its interface bases, in the void pointer.
  return &static_cast<MemoryStream*>(p)->bytes();
}

// ---- property exchange

PropertyExchange PropertyExchange::Reader(std::span<const uint8_t> bytes) {
  // Only a span is kept, so the bytes must outlive the exchange. Values carry no names or tags: a
  // control must exchange its properties in the same order when loading as when saving.
  PropertyExchange px(true);
  px.in_ = bytes;
  return px;
}
PropertyExchange PropertyExchange::Writer() { return PropertyExchange(false); }

// Copies all `n` bytes or none, leaving the position alone on failure. It does not clear `ok_`
// itself; the callers do, and from then on every Take fails.
bool PropertyExchange::Take(void* out, size_t n) {
  if (!ok_ || pos_ + n > in_.size()) return false;
  std::memcpy(out, in_.data() + pos_, n);
  pos_ += n;
  return true;
}

// Saving writes the number in four bytes, low byte first; loading returns the number found so the
// caller can adapt to older layouts. A block of 1 to 3 bytes marks the exchange as failed and
// gives 0.
DWORD PropertyExchange::Version(DWORD current) {
  if (!loading_) {
    for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(current >> (8 * i)));
    return current;
  }
  uint8_t b[4];
  if (in_.empty()) return current;  // nothing persisted: every property takes its default
  if (!Take(b, 4)) {
    ok_ = false;
    return 0;
  }
  return DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
}

void PropertyExchange::Int(int32_t& value, int32_t fallback) {
  if (!loading_) {
    for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(uint32_t(value) >> (8 * i)));
    return;
  }
  uint8_t b[4];
  value = fallback;
  // A block that ends exactly before this value is not an error: the property keeps its fallback,
  // so a shorter block still loads. A block that ends inside the value is an error: after a 4-byte
  // version, 2 left-over bytes clear `ok_`, and the value is still the fallback.
  if (pos_ >= in_.size()) return;
  if (!Take(b, 4)) {
    ok_ = false;
    return;
  }
  value = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void PropertyExchange::Double(double& value, double fallback) {
  uint64_t bits = 0;
  if (!loading_) {
    // The bit pattern is moved through an integer so the stored order is low byte first and the
    // value round-trips exactly.
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) out_.push_back(uint8_t(bits >> (8 * i)));
    return;
  }
  value = fallback;
  if (pos_ >= in_.size()) return;
  uint8_t b[8];
  if (!Take(b, 8)) {
    ok_ = false;
    return;
  }
  for (int i = 0; i < 8; ++i) bits |= uint64_t(b[i]) << (8 * i);
  std::memcpy(&value, &bits, sizeof value);
}

void PropertyExchange::Bool(bool& value, bool fallback) {
  if (!loading_) {
    // True is stored as two 0xFF bytes, the 16-bit form of VARIANT_TRUE; loading accepts any
    // nonzero byte as true.
    out_.push_back(value ? 0xFF : 0);
    out_.push_back(value ? 0xFF : 0);
    return;
  }
  uint8_t b[2];
  value = fallback;
  if (pos_ >= in_.size()) return;
  if (!Take(b, 2)) {
    ok_ = false;
    return;
  }
  value = b[0] || b[1];
}

void PropertyExchange::Text(std::u16string& value, const std::u16string& fallback) {
  if (!loading_) {
    // The prefix counts bytes, not characters: "AB" is stored as 04 00 00 00 41 00 42 00, without
    // an ending NUL.
    uint32_t n = uint32_t(value.size() * 2);
    for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(n >> (8 * i)));
    for (char16_t c : value) {
      out_.push_back(uint8_t(c));
      out_.push_back(uint8_t(c >> 8));
    }
    return;
  }
  value = fallback;
  if (pos_ >= in_.size()) return;
  uint8_t b[4];
  if (!Take(b, 4)) {
    ok_ = false;
    return;
  }
  uint32_t n = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  // An odd count cannot be UTF-16. The count is compared with what remains, not added to the
  // position, so a huge one cannot wrap; it is checked before the resize, so it cannot cause a
  // large allocation either.
  if ((n & 1) || n > in_.size() - pos_) {
    ok_ = false;
    return;
  }
  value.resize(n / 2);
  for (uint32_t i = 0; i < n / 2; ++i) value[i] = char16_t(in_[pos_ + 2 * i] | in_[pos_ + 2 * i + 1] << 8);
  pos_ += n;
}

void PropertyExchange::Blob(std::vector<uint8_t>& value) {
  if (!loading_) {
    const uint32_t n = uint32_t(value.size());
    for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(n >> (8 * i)));
    out_.insert(out_.end(), value.begin(), value.end());
    return;
  }
  // There is no fallback here: a missing or damaged blob loads as empty, and only the damaged one
  // clears `ok_`.
  value.clear();
  if (pos_ >= in_.size()) return;
  uint8_t b[4];
  if (!Take(b, 4)) {
    ok_ = false;
    return;
  }
  const uint32_t n = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  if (n > in_.size() - pos_) {
    ok_ = false;
    return;
  }
  value.assign(in_.begin() + std::ptrdiff_t(pos_), in_.begin() + std::ptrdiff_t(pos_ + n));
  pos_ += n;
}

// ---- the control window

LRESULT ControlWindowSink::OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(hwnd, msg, wp, lp);
}

namespace {

constexpr char kControlClass[] = "PelControlWindow";

// Routes the window's messages to its sink, whose pointer is kept in the window's user data. The
// sink is not owned and must live until WM_NCDESTROY.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    // The last argument of CreateWindowExA arrives here. WM_NCCREATE then goes on to the sink's
    // OnMessage, and an override that answers 0 to it makes the creation fail.
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* sink = reinterpret_cast<ControlWindowSink*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE, and others after the
  // pointer is cleared.
  if (!sink) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      // The sink gets the whole client rectangle, even when only part of it is invalid; BeginPaint
      // clips the drawing to that part.
      sink->OnDraw(dc, r);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // Draw paints every pixel
    case WM_SETFOCUS:
      sink->OnFocusChange(true);
      return 0;
    case WM_KILLFOCUS:
      sink->OnFocusChange(false);
      return 0;
    case WM_NCDESTROY:
      // Detaches the sink, which is not told of this message, so nothing arriving later can reach
      // it.
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      return DefWindowProcA(hwnd, msg, wp, lp);
    default:
      return sink->OnMessage(hwnd, msg, wp, lp);
  }
}

}  // namespace

HWND CreateControlWindow(HWND parent, const RECT& pos, ControlWindowSink* sink) {
  // The class is registered once, on the first call; a failed registration is remembered too, and
  // every later call then returns null.
  static const ATOM atom = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ControlProc;
    wc.lpszClassName = kControlClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    return RegisterClassA(&wc);
  }();
  if (!atom || !parent) return nullptr;
  return CreateWindowExA(0, kControlClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, pos.left, pos.top,
                         pos.right - pos.left, pos.bottom - pos.top, parent, nullptr, nullptr, sink);
}

// ---- events

EventSource::~EventSource() {
  for (auto& s : sinks_) s.second->Release();
}

HRESULT EventSource::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  IDispatch* d = nullptr;
  // The sink may answer the event interface itself or only IDispatch. Either way the pointer is
  // used as an IDispatch, so `iid_` must name an interface derived from it. The reference gained
  // here belongs to `sinks_` until Unadvise or the destructor releases it.
  if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&d))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))))
    return CONNECT_E_CANNOTCONNECT;
  *cookie = next_++;
  sinks_.emplace_back(*cookie, d);
  return S_OK;
}

HRESULT EventSource::Unadvise(DWORD cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
    if (it->first == cookie) {
      IDispatch* d = it->second;
      // The entry leaves the list before the release, because releasing a sink can run code that
      // comes back into this object.
      sinks_.erase(it);
      d->Release();
      return S_OK;
    }
  return CONNECT_E_NOCONNECTION;
}

void EventSource::Deliver(DISPID id, VARIANT* args, UINT count) {
  std::vector<VARIANT> reversed(count);
  // IDispatch takes arguments last first: (a, b, c) is passed as c, b, a. These are plain copies
  // of the VARIANT structures, so the caller still owns and clears the contents.
  for (UINT i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
  DISPPARAMS dp{reversed.data(), nullptr, count, 0};
  // A handler may unadvise: deliver to the sinks as they were when the event began.
  std::vector<IDispatch*> now;
  for (auto& s : sinks_) {
    // The extra reference keeps a sink alive if a handler unadvises it; it still gets this event,
    // while a sink added meanwhile starts with the next one.
    s.second->AddRef();
    now.push_back(s.second);
  }
  for (IDispatch* d : now) {
    d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
    d->Release();
  }
}

// Delivers an event, and those its handlers fire in turn, strictly one after another. S_OK means
// delivered; S_FALSE means dropped because events are frozen, or queued because another event is
// under way.
HRESULT EventSource::Fire(DISPID id, VARIANT* args, UINT count) {
  if (count && !args) return E_POINTER;
  if (frozen_) return S_FALSE;
  if (delivering_) {
    std::vector<Variant> copy(count);
    // The queued event outlives the caller's arguments, so it needs deep copies. By-reference
    // arguments are resolved to values here, so what a handler writes to them does not reach the
    // caller.
    for (UINT i = 0; i < count; ++i) VariantCopyInd(&copy[i], &args[i]);
    pending_.emplace_back(id, std::move(copy));
    return S_FALSE;
  }
  if (owner_) owner_->AddRef();  // a handler may release the control
  delivering_ = true;
  Deliver(id, args, count);
  // Handlers may add to the queue while it drains, so the loop runs until it is empty. With A's
  // handler firing B, every sink sees A before any sees B.
  while (!pending_.empty()) {
    auto next = std::move(pending_.front());
    pending_.pop_front();
    Deliver(next.first, next.second.data(), UINT(next.second.size()));
  }
  delivering_ = false;
  // This may be the last reference and destroy the control together with this source, so no member
  // may be touched after it.
  if (owner_) owner_->Release();
  return S_OK;
}

namespace {

// A thin connection point that forwards to the control's EventSource. It holds a reference on the
// container but only a plain pointer to the source, which must therefore live as long as the
// container does.
class ConnectionPoint final : public RefCounted<ConnectionPoint, IConnectionPoint, IID_IConnectionPoint> {
 public:
  ConnectionPoint(IConnectionPointContainer* owner, EventSource* source) : owner_(owner), source_(source) {
    owner_->AddRef();
  }
  ~ConnectionPoint() { owner_->Release(); }
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
    if (!iid) return E_POINTER;
    *iid = source_->Iid();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** cpc) override {
    if (!cpc) return E_POINTER;
    *cpc = owner_;
    owner_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override { return source_->Advise(sink, cookie); }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override { return source_->Unadvise(cookie); }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }

 private:
  IConnectionPointContainer* owner_;
  EventSource* source_;
};

}  // namespace

IConnectionPoint* NewConnectionPoint(IConnectionPointContainer* owner, EventSource* source) {
  return new (std::nothrow) ConnectionPoint(owner, source);
}

// Builds the type library from the control's description and returns the type information of its
// class, with a reference for the caller.
HRESULT ControlClassTypeInfo(const ControlClassInfo& info, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<ITypeLib> lib;
  HRESULT hr = TypeLibFromDescription(info.library, lib.Out());
  if (FAILED(hr)) return hr;
  return lib->GetTypeInfoOfGuid(info.clsid, out);
}

HRESULT RegisterControlServer(const ServerClass* classes, size_t count, const std::string& modulePath) {
  HRESULT hr = RegisterServerClasses(classes, count, modulePath);
  // The type library is registered only once all the classes are.
  if (FAILED(hr)) return hr;
  return RegisterModuleTypeLib(modulePath);
}

HRESULT UnregisterControlServer(const ServerClass* classes, size_t count, const TypeLibDescription& lib) {
  // The result is not looked at, so a library that is already unregistered does not keep the
  // classes from being removed.
  UnRegisterTypeLib(lib.libid, lib.major, lib.minor, lib.lcid, SYS_WIN32);
  return UnregisterServerClasses(classes, count);
}

// Finds the interface a control fires its events through: the one its coclass marks as both
// default and source. IID_NULL means the control gives no class information or has no such
// interface.
IID DefaultEventInterface(IUnknown* control) {
  ComPtr<IProvideClassInfo> pci;
  ComPtr<ITypeInfo> cls;
  if (!control || FAILED(control->QueryInterface(IID_IProvideClassInfo, pci.OutVoid())) ||
      FAILED(pci->GetClassInfo(cls.Out())))
    return IID_NULL;
  TYPEATTR* ta = nullptr;
  if (FAILED(cls->GetTypeAttr(&ta))) return IID_NULL;
  // A type that is not a coclass counts as having no interfaces, so the loop is skipped. The count
  // is copied out because the attributes are released before the loop reuses `ta`.
  WORD impls = ta->typekind == TKIND_COCLASS ? ta->cImplTypes : 0;
  cls->ReleaseTypeAttr(ta);
  for (UINT i = 0; i < impls; ++i) {
    INT flags = 0;
    HREFTYPE ref = 0;
    ComPtr<ITypeInfo> iface;
    // Both flags must be set: the default incoming interface has only FDEFAULT, and a secondary
    // event interface only FSOURCE. GetTypeAttr comes last in the chain, so `continue` never
    // leaves attributes unreleased.
    if (FAILED(cls->GetImplTypeFlags(i, &flags)) ||
        (flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) != (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE) ||
        FAILED(cls->GetRefTypeOfImplType(i, &ref)) || FAILED(cls->GetRefTypeInfo(ref, iface.Out())) ||
        FAILED(iface->GetTypeAttr(&ta)))
      continue;
    IID iid = ta->guid;
    iface->ReleaseTypeAttr(ta);
    return iid;
  }
  return IID_NULL;
}

}  // namespace pel::com

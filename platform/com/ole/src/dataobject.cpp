// OLE data transfer over the system clipboard and global memory.
#include "com/dataobject.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "com/runtime.h"
#include "formatlist.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/registry.h"

using pel::com::RefCounted;

namespace {

// Copies the block's bytes out so that no lock outlives the call. A size of zero and a failed lock
// both give an empty vector, so the result alone does not tell a missing block from an empty one;
// GetData tests the handle itself for that.
std::vector<uint8_t> BlockBytes(HGLOBAL h) {
  std::vector<uint8_t> out;
  SIZE_T n = GlobalSize(h);
  const void* p = n ? GlobalLock(h) : nullptr;
  if (p) {
    out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    GlobalUnlock(h);
  }
  return out;
}

// The caller owns the returned handle and must free it or pass it on. A null data pointer with a
// non-zero size gives a block of zeros, because the memory starts zeroed and the copy is skipped.
// The block is movable because the clipboard takes movable memory.
HGLOBAL NewBlock(const void* data, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!h) return nullptr;
  if (size && data) {
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
  }
  return h;
}

// ---- a memory stream over a global block

class HGlobalStream final : public RefCounted<HGlobalStream, IStream, IID_ISequentialStream, IID_IStream> {
 public:
  // With owns true the block is freed when the stream goes; with false it stays the caller's to
  // free.
  HGlobalStream(HGLOBAL block, bool owns) : block_(block), owns_(owns) {}
  ~HGlobalStream() {
    if (owns_) GlobalFree(block_);
  }
  // Returns what is left, and S_FALSE when that is less than was asked. With a 10-byte block and
  // the position at 8, a request for 5 copies 2 bytes, returns S_FALSE and leaves the position at
  // 10; the next read copies none.
  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* read) override {
    SIZE_T size = GlobalSize(block_);
    // The position may lie past the end after Seek or SetSize, so that case is taken first;
    // otherwise size - pos_ would wrap. The minimum is taken in 64 bits and never exceeds cb, so
    // narrowing it to ULONG loses nothing.
    ULONG n = pos_ >= size ? 0 : ULONG(std::min<uint64_t>(cb, size - pos_));
    if (n) {
      std::memcpy(pv, static_cast<uint8_t*>(GlobalLock(block_)) + pos_, n);
      GlobalUnlock(block_);
    }
    pos_ += n;
    if (read) *read = n;
    return n < cb ? S_FALSE : S_OK;
  }
  // Grows the block to exactly the end of the write when needed. With 10 bytes and the position at
  // 12, writing 4 gives a 16-byte block whose bytes 10 and 11 are zero through GMEM_ZEROINIT. If
  // growing fails, nothing is written and the position stays.
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* written) override {
    uint64_t end = pos_ + cb;
    if (end > GlobalSize(block_)) {
      HGLOBAL grown = GlobalReAlloc(block_, SIZE_T(end), GMEM_MOVEABLE | GMEM_ZEROINIT);
      if (!grown) return STG_E_MEDIUMFULL;
      // Reallocation may return another handle, so the member has to follow it; every later size,
      // lock and free goes through block_.
      block_ = grown;
    }
    if (cb) {
      std::memcpy(static_cast<uint8_t*>(GlobalLock(block_)) + pos_, pv, cb);
      GlobalUnlock(block_);
    }
    pos_ = end;
    if (written) *written = cb;
    return S_OK;
  }
  // Moving past the end is allowed and does not change the block; only a later Write grows it.
  // With 10 bytes, STREAM_SEEK_END and -3 give position 7. A target below zero or an unknown
  // origin fails before pos_ is touched.
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* out) override {
    int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? int64_t(pos_) : int64_t(GlobalSize(block_));
    int64_t to = base + move.QuadPart;
    if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    if (to < 0) return STG_E_INVALIDFUNCTION;
    pos_ = uint64_t(to);
    if (out) out->QuadPart = pos_;
    return S_OK;
  }
  // The position is left alone, so after shrinking it may lie past the end. Read then returns no
  // bytes, and Write fills the gap with zeros.
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
    HGLOBAL grown = GlobalReAlloc(block_, SIZE_T(size.QuadPart), GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) return STG_E_MEDIUMFULL;
    block_ = grown;
    return S_OK;
  }
  // Copies the smaller of cb and the bytes left, in one piece through a buffer, so a very large cb
  // simply means the rest. Going through Read moves this stream's own position forward by the
  // amount read.
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* dest, ULARGE_INTEGER cb, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override {
    // The comparison comes before the subtraction because a position past the end would make the
    // unsigned difference wrap to a huge buffer size.
    std::vector<uint8_t> buf(size_t(std::min<uint64_t>(cb.QuadPart, GlobalSize(block_) > pos_ ? GlobalSize(block_) - pos_ : 0)));
    ULONG got = 0, put = 0;
    Read(buf.data(), ULONG(buf.size()), &got);
    HRESULT hr = dest->Write(buf.data(), got, &put);
    if (read) read->QuadPart = got;
    if (written) written->QuadPart = put;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  // The name pointer stays null whatever the flag says, so the caller has no name to free.
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD) override {
    if (!st) return STG_E_INVALIDPOINTER;
    *st = STATSTG{};
    st->type = STGTY_STREAM;
    st->cbSize.QuadPart = GlobalSize(block_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
  // The handle still belongs to the stream. A later Write or SetSize may replace it, so fetch it
  // after the last write, not before.
  HGLOBAL Block() const { return block_; }

 private:
  HGLOBAL block_;
  bool owns_;
  uint64_t pos_ = 0;
};

// Registering a name that already exists returns the same id, so this serves as a lookup and its
// results can be compared.
UINT Registered(const char* name) { return RegisterClipboardFormatA(name); }

// The medium a format travels in on the system clipboard's side.
DWORD TymedOf(UINT format) {
  if (format == Registered("Embed Source") || format == Registered("Embedded Object")) return TYMED_ISTORAGE;
  if (format == Registered("Link Source")) return TYMED_ISTREAM;
  return TYMED_HGLOBAL;
}

// ---- the data object over the system clipboard

class ClipboardData final : public RefCounted<ClipboardData, IDataObject, IID_IDataObject> {
 public:
  // The clipboard is held open only while the bytes are copied; the medium is then built from the
  // copy, so the caller owns it outright. When several media are accepted the order of the tests
  // decides: TYMED_HGLOBAL | TYMED_ISTORAGE yields a global block.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (!f || !m) return E_INVALIDARG;
    *m = STGMEDIUM{};
    if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
    // This handle belongs to the clipboard and must not be used once it is closed, nor freed here.
    // That is why the bytes are taken on the next line.
    HGLOBAL h = GetClipboardData(f->cfFormat);
    std::vector<uint8_t> bytes = h ? BlockBytes(h) : std::vector<uint8_t>{};
    CloseClipboard();
    // Tested only after CloseClipboard, so that the failing path does not leave the clipboard open
    // for everyone else.
    if (!h) return DV_E_FORMATETC;
    if (f->tymed & TYMED_HGLOBAL) {
      m->tymed = TYMED_HGLOBAL;
      m->hGlobal = NewBlock(bytes.data(), bytes.size());
      return m->hGlobal ? S_OK : E_OUTOFMEMORY;
    }
    if (f->tymed & TYMED_ISTREAM) {
      HGLOBAL copy = NewBlock(bytes.data(), bytes.size());
      if (!copy) return E_OUTOFMEMORY;
      // TRUE hands the copy to the stream, which frees it on its last release. If no stream was
      // made, the copy is still owned here and has to be freed.
      HRESULT hr = CreateStreamOnHGlobal(copy, TRUE, &m->pstm);
      if (FAILED(hr)) {
        GlobalFree(copy);
        return hr;
      }
      m->tymed = TYMED_ISTREAM;
      return S_OK;
    }
    if (f->tymed & TYMED_ISTORAGE) {
      // The bytes must be a complete compound file image, as StorageBytes produces it; it is
      // opened in memory, without a file on disk.
      ILockBytes* lb = nullptr;
      HRESULT hr = pel::com::CreateMemoryLockBytes(bytes.data(), bytes.size(), &lb);
      if (FAILED(hr)) return hr;
      hr = StgOpenStorageOnILockBytes(lb, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &m->pstg);
      // An opened storage keeps its own reference to the lock bytes, so the local one is dropped
      // on success and failure alike.
      lb->Release();
      if (FAILED(hr)) return hr;
      m->tymed = TYMED_ISTORAGE;
      return S_OK;
    }
    return DV_E_TYMED;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
    if (!f) return E_INVALIDARG;
    if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
    BOOL there = IsClipboardFormatAvailable(f->cfFormat);
    CloseClipboard();
    return there ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC_;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  // The list is a snapshot: clipboard changes made after this call do not show in the enumerator.
  // Each format is paired with the single medium that TymedOf picks for it.
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> list;
    if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
    // Zero starts the walk, each id asks for the one after it, and zero ends it. The walk is valid
    // only while the clipboard is open.
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
      list.push_back({CLIPFORMAT(f), nullptr, DVASPECT_CONTENT, -1, TymedOf(f)});
    CloseClipboard();
    *out = new pel::ole::FormatList(std::move(list));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED_; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED_; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED_; }

 private:
  static constexpr HRESULT DATA_S_SAMEFORMATETC_ = 0x00040130L;
  static constexpr HRESULT OLE_E_ADVISENOTSUPPORTED_ = HRESULT(0x80040003L);
};

// A storage's bytes: copied into a new compound file in memory, read back whole.
HGLOBAL StorageBytes(IStorage* source) {
  ILockBytes* lb = nullptr;
  if (FAILED(pel::com::CreateMemoryLockBytes(nullptr, 0, &lb))) return nullptr;
  IStorage* copy = nullptr;
  HGLOBAL out = nullptr;
  if (SUCCEEDED(StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &copy))) {
    // The commit is what puts the copied contents into the lock bytes; they are read back directly
    // below, past the storage.
    if (SUCCEEDED(source->CopyTo(0, nullptr, nullptr, copy)) && SUCCEEDED(copy->Commit(STGC_DEFAULT))) {
      // The storage is let go before its bytes are measured and read, so the image is finished by
      // then. The pointer is cleared so that the clean-up at the end does not release it twice.
      copy->Release();
      copy = nullptr;
      STATSTG st{};
      // The bound of 2 GiB keeps the size within the ULONG count that ReadAt takes. A short read
      // gives no block at all rather than a truncated file.
      if (SUCCEEDED(lb->Stat(&st, STATFLAG_NONAME)) && st.cbSize.QuadPart < (uint64_t(1) << 31)) {
        std::vector<uint8_t> bytes(size_t(st.cbSize.QuadPart));
        ULONG got = 0;
        ULARGE_INTEGER zero{};
        if (SUCCEEDED(lb->ReadAt(zero, bytes.data(), ULONG(bytes.size()), &got)) && got == bytes.size())
          out = NewBlock(bytes.data(), bytes.size());
      }
    }
    if (copy) copy->Release();
  }
  lb->Release();
  return out;
}

// Reads from the beginning whatever the stream's position was, and leaves it after the last byte
// read. An empty stream leads to a block of size zero.
HGLOBAL StreamBytes(IStream* s) {
  LARGE_INTEGER zero{};
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::vector<uint8_t> bytes;
  uint8_t buf[4096];
  ULONG got = 0;
  while (SUCCEEDED(s->Read(buf, sizeof buf, &got)) && got) {
    bytes.insert(bytes.end(), buf, buf + got);
    // Tested after each append, so the buffer holds at most 1 GiB and one further 4096-byte piece
    // before the stream is given up. OleSetClipboard leaves a format out when it gets null here.
    if (bytes.size() > (size_t(1) << 30)) return nullptr;
  }
  return NewBlock(bytes.data(), bytes.size());
}

bool Offers(IDataObject* data, const char* name, DWORD tymed) {
  FORMATETC f{CLIPFORMAT(Registered(name)), nullptr, DVASPECT_CONTENT, -1, tymed};
  // Compared with S_OK rather than tested with SUCCEEDED, because S_FALSE is a success code too
  // and does not mean yes.
  return data->QueryGetData(&f) == S_OK;
}
bool Offers(IDataObject* data, UINT format, DWORD tymed) {
  FORMATETC f{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, tymed};
  return data->QueryGetData(&f) == S_OK;
}

// ---- bind contexts and file monikers

class BindContext final : public RefCounted<BindContext, IBindCtx, IID_IBindCtx> {
 public:
  // The context keeps no state. Registering is accepted without storing or referencing the object,
  // so it does not keep a bound object alive.
  HRESULT STDMETHODCALLTYPE RegisterObjectBound(IUnknown*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RevokeObjectBound(IUnknown*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ReleaseBoundObjects() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetBindOptions(void*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBindOptions(void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetRunningObjectTable(void** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RegisterObjectParam(LPOLESTR, IUnknown*) override { return E_NOTIMPL; }
  // Since RegisterObjectParam takes nothing in, a lookup fails for any key.
  HRESULT STDMETHODCALLTYPE GetObjectParam(LPOLESTR, IUnknown** out) override {
    if (out) *out = nullptr;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE EnumObjectParam(IEnumString** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RevokeObjectParam(LPOLESTR) override { return E_FAIL; }
};

// Persisted as a 32-bit count of UTF-16 units and the path (the project's own form).
class FileMoniker final : public RefCounted<FileMoniker, IMoniker, IID_IPersist, IID_IPersistStream, IID_IMoniker> {
 public:
  // The path is kept exactly as given, with no change of case or separators; IsEqual and Hash
  // depend on that spelling.
  explicit FileMoniker(std::u16string path) : path_(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* out) override {
    if (!out) return E_POINTER;
    *out = CLSID_FileMoniker;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  // Reads the form that Save writes and accepts at most 32768 units, so a damaged count cannot ask
  // for a huge string. The path is replaced only once it has been read in full; a failed load
  // leaves the old one in place.
  HRESULT STDMETHODCALLTYPE Load(IStream* s) override {
    uint32_t n = 0;
    ULONG got = 0;
    if (!s || FAILED(s->Read(&n, 4, &got)) || got != 4 || n > 32768) return STG_E_READFAULT;
    std::u16string p(n, u'\0');
    if (n && (FAILED(s->Read(p.data(), n * 2, &got)) || got != n * 2)) return STG_E_READFAULT;
    path_ = std::move(p);
    return S_OK;
  }
  // A four-unit path is written as the count 4 and 8 bytes of text, 12 bytes in all, which is what
  // GetSizeMax reports. An empty path is the count alone.
  HRESULT STDMETHODCALLTYPE Save(IStream* s, BOOL) override {
    uint32_t n = uint32_t(path_.size());
    HRESULT hr = s->Write(&n, 4, nullptr);
    return SUCCEEDED(hr) && n ? s->Write(path_.data(), n * 2, nullptr) : hr;
  }
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* out) override {
    if (out) out->QuadPart = 4 + 2 * path_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx*, IMoniker*, REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx*, IMoniker*, REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** reduced) override {
    if (reduced) *reduced = nullptr;
    return MK_S_REDUCED_TO_SELF_;
  }
  HRESULT STDMETHODCALLTYPE ComposeWith(IMoniker*, BOOL, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Enum(BOOL, IEnumMoniker** out) override {
    if (out) *out = nullptr;
    return S_OK;
  }
  // Compares display names, so it works against any moniker that can give one. The match is exact
  // by UTF-16 unit: "A.txt" and "a.txt" are different. The name is task memory that this method
  // has to free.
  HRESULT STDMETHODCALLTYPE IsEqual(IMoniker* other) override {
    LPOLESTR name = nullptr;
    if (!other || FAILED(other->GetDisplayName(nullptr, nullptr, &name))) return S_FALSE;
    bool same = path_ == name;
    CoTaskMemFree(name);
    return same ? S_OK : S_FALSE;
  }
  // Each unit is added to 31 times the sum so far, wrapping at 32 bits: "ab" gives 97 * 31 + 98 =
  // 3105. Paths that compare equal therefore hash equal.
  HRESULT STDMETHODCALLTYPE Hash(DWORD* out) override {
    DWORD h = 0;
    for (char16_t c : path_) h = h * 31 + c;
    if (out) *out = h;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Inverse(IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CommonPrefixWith(IMoniker*, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RelativePathTo(IMoniker*, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // The caller gets a copy in task memory and frees it with CoTaskMemFree. The bind context is not
  // used, which lets IsEqual pass null for it when the other moniker is of this class.
  HRESULT STDMETHODCALLTYPE GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* out) override {
    if (!out) return E_POINTER;
    *out = pel::com::CoTaskStrDup(path_.data(), path_.size());
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE IsSystemMoniker(DWORD* out) override {
    if (out) *out = 2;  // MKSYS_FILEMONIKER
    return S_OK;
  }

 private:
  static constexpr HRESULT MK_S_REDUCED_TO_SELF_ = 0x000401E2L;
  std::u16string path_;
};

// Converts in two passes, the first to learn the length and the second to fill the string. The
// length is passed explicitly, so no terminator is converted or counted. A failed measurement
// gives an empty string.
std::u16string Widen(const std::string& cp932) {
  if (cp932.empty()) return {};
  int n = MultiByteToWideChar(932, 0, cp932.data(), int(cp932.size()), nullptr, 0);
  std::u16string w(size_t(std::max(n, 0)), u'\0');
  if (n > 0) MultiByteToWideChar(932, 0, cp932.data(), int(cp932.size()), reinterpret_cast<LPWSTR>(w.data()), n);
  return w;
}

// Takes a zero-terminated string; null and empty both give an empty result. Characters that code
// page 932 lacks are replaced, so the conversion is not always reversible.
std::string Narrow(const char16_t* w) {
  if (!w || !*w) return {};
  int len = 0;
  while (w[len]) ++len;
  int n = WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(w), len, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(w), len, out.data(), n, nullptr, nullptr);
  return out;
}

// The name starts with the character U+0001. The four-digit escape matters: after \x01 the letter
// C would be read as one more hexadecimal digit.
const char16_t kCompObj[] = u"\u0001CompObj";

}  // namespace

// ---- the OLE clipboard

STDAPI OleGetClipboard(IDataObject** out) {
  if (!out) return E_INVALIDARG;
  *out = new ClipboardData;
  return S_OK;
}

STDAPI OleSetClipboard(IDataObject* data) {
  // Everything is rendered first: the object may be the clipboard's own.
  std::vector<std::pair<CLIPFORMAT, HGLOBAL>> blocks;
  IEnumFORMATETC* formats = nullptr;
  // Null data skips the rendering, and the call then only empties the clipboard.
  if (data && SUCCEEDED(data->EnumFormatEtc(DATADIR_GET, &formats)) && formats) {
    FORMATETC f;
    ULONG got = 0;
    while (formats->Next(1, &f, &got) == S_OK && got == 1) {
      STGMEDIUM m{};
      // A format that cannot be rendered is left out, and the others still go on the clipboard.
      if (FAILED(data->GetData(&f, &m))) continue;
      HGLOBAL block = nullptr;
      if (m.tymed == TYMED_HGLOBAL) {
        // The block is copied rather than handed on, because ReleaseStgMedium below frees the
        // original or returns it to its releaser.
        std::vector<uint8_t> b = BlockBytes(m.hGlobal);
        block = NewBlock(b.data(), b.size());
      } else if (m.tymed == TYMED_ISTREAM) {
        block = StreamBytes(m.pstm);
      } else if (m.tymed == TYMED_ISTORAGE) {
        block = StorageBytes(m.pstg);
      }
      // Runs for every medium obtained, including kinds not converted above, for which block stays
      // null and nothing is added.
      ReleaseStgMedium(&m);
      if (block) blocks.emplace_back(f.cfFormat, block);
    }
    formats->Release();
  }
  // Until SetClipboardData accepts them the rendered blocks are owned here, so this exit has to
  // free them.
  if (!OpenClipboard(nullptr)) {
    for (auto& b : blocks) GlobalFree(b.second);
    return CLIPBRD_E_CANT_OPEN;
  }
  EmptyClipboard();
  // A block that is accepted belongs to the system and must not be freed or used here; only a
  // refused one is freed.
  for (auto& b : blocks)
    if (!SetClipboardData(b.first, b.second)) GlobalFree(b.second);
  CloseClipboard();
  return S_OK;
}

STDAPI OleQueryCreateFromData(IDataObject* data) {
  if (!data) return E_INVALIDARG;
  // Embedding is tested before pictures, so an object that offers both is reported as embeddable
  // and not as static.
  if (Offers(data, "Embedded Object", TYMED_ISTORAGE) || Offers(data, "Embed Source", TYMED_ISTORAGE)) return S_OK;
  for (UINT f : {UINT(CF_METAFILEPICT), UINT(CF_ENHMETAFILE), UINT(CF_DIB), UINT(CF_BITMAP)})
    if (Offers(data, f, TYMED_HGLOBAL)) return OLE_S_STATIC;
  return S_FALSE;
}

STDAPI OleQueryLinkFromData(IDataObject* data) {
  if (!data) return E_INVALIDARG;
  return Offers(data, "Link Source", TYMED_ISTREAM) ? S_OK : S_FALSE;
}

// When pUnkForRelease is set, the contents belong to that object and only it is released;
// otherwise the medium is freed by its kind. The structure is cleared at the end, so a second call
// finds no kind set and frees nothing.
STDAPI_(void) ReleaseStgMedium(STGMEDIUM* m) {
  if (!m) return;
  if (m->pUnkForRelease) {
    m->pUnkForRelease->Release();
  } else {
    switch (m->tymed) {
      case TYMED_HGLOBAL: if (m->hGlobal) GlobalFree(m->hGlobal); break;
      case TYMED_ISTREAM: if (m->pstm) m->pstm->Release(); break;
      case TYMED_ISTORAGE: if (m->pstg) m->pstg->Release(); break;
      case TYMED_GDI: if (m->hBitmap) DeleteObject(m->hBitmap); break;
      case TYMED_ENHMF: if (m->hEnhMetaFile) DeleteEnhMetaFile(m->hEnhMetaFile); break;
      case TYMED_FILE: if (m->lpszFileName) CoTaskMemFree(m->lpszFileName); break;
      case TYMED_MFPICT:
        if (m->hMetaFilePict) {
          if (auto* p = static_cast<METAFILEPICT*>(GlobalLock(m->hMetaFilePict))) {
            // The metafile's handle is stored inside the block, so it is deleted while the block
            // is still locked and before the block is freed. The size test keeps a block too short
            // for the structure from being read as one.
            if (GlobalSize(m->hMetaFilePict) >= sizeof(METAFILEPICT)) DeleteMetaFile(p->hMF);
            GlobalUnlock(m->hMetaFilePict);
          }
          GlobalFree(m->hMetaFilePict);
        }
        break;
    }
  }
  *m = STGMEDIUM{};
}

// ---- memory streams

STDAPI CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // Without a block the stream starts on a new one of size zero, which Write enlarges as needed.
  if (!block) {
    block = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!block) return E_OUTOFMEMORY;
  } else if (GlobalFlags(block) == GMEM_INVALID_HANDLE) {
    return E_INVALIDARG;
  }
  *out = new HGlobalStream(block, deleteOnRelease);
  return S_OK;
}

STDAPI GetHGlobalFromStream(IStream* stream, HGLOBAL* out) {
  // The cast gives null both for a null stream and for a stream of another class, so either is
  // answered with E_INVALIDARG.
  auto* s = dynamic_cast<HGlobalStream*>(stream);
  if (!s || !out) return E_INVALIDARG;
  *out = s->Block();
  return S_OK;
}

// ---- "\1CompObj"

// Layout: a 28-byte header (0xFFFE0001 byte-order mark and version, 4 bytes of the system,
// the class id), the user type as a length-prefixed ANSI string, the clipboard format (0: none;
// 0xFFFFFFFE then a standard format; else a length-prefixed registered name), a program id
// string (empty here).
STDAPI WriteFmtUserTypeStg(IStorage* stg, CLIPFORMAT cf, LPOLESTR userType) {
  if (!stg) return E_INVALIDARG;
  IStream* s = nullptr;
  HRESULT hr = stg->CreateStream(kCompObj, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
  if (FAILED(hr)) return hr;
  std::vector<uint8_t> out;
  // Writes the low byte first whatever the machine's order: 0xFFFE0001 becomes 01 00 FE FF.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  // The stored length counts the terminating zero. "Doc" becomes 04 00 00 00 44 6F 63 00, and an
  // empty string is the length 1 and a single zero byte.
  auto putString = [&](const std::string& text) {
    put32(uint32_t(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
  };
  // These three words and the 16 bytes of the class id make up the 28 bytes that
  // ReadFmtUserTypeStg skips.
  put32(0xFFFE0001);
  put32(0x00000A03);
  put32(0xFFFFFFFF);
  CLSID clsid{};
  ReadClassStg(stg, &clsid);
  const uint8_t* c = reinterpret_cast<const uint8_t*>(&clsid);
  out.insert(out.end(), c, c + 16);
  putString(Narrow(userType));
  // Ids from 0xC000 up are given out at run time and may differ in the next session, so those
  // formats are stored by name. Lower ids are fixed and stored as numbers.
  if (cf == 0) {
    put32(0);
  } else if (cf < 0xC000) {
    put32(0xFFFFFFFE);
    put32(cf);
  } else {
    char name[256] = {};
    GetClipboardFormatNameA(cf, name, sizeof name);
    putString(name);
  }
  put32(0);  // program id: none
  hr = s->Write(out.data(), ULONG(out.size()), nullptr);
  s->Release();
  return hr;
}

STDAPI ReadFmtUserTypeStg(IStorage* stg, CLIPFORMAT* pcf, LPOLESTR* userType) {
  // The outputs are reset before anything can fail, so a caller that ignores the result sees no
  // format and no string.
  if (pcf) *pcf = 0;
  if (userType) *userType = nullptr;
  if (!stg) return E_INVALIDARG;
  IStream* s = nullptr;
  HRESULT hr = stg->OpenStream(kCompObj, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
  if (FAILED(hr)) return hr;
  std::vector<uint8_t> bytes;
  uint8_t buf[512];
  ULONG got = 0;
  while (SUCCEEDED(s->Read(buf, sizeof buf, &got)) && got && bytes.size() < 65536) bytes.insert(bytes.end(), buf, buf + got);
  s->Release();
  // Parsing begins after the header, whose contents are not checked; only its presence is, by the
  // size test below.
  size_t at = 28;
  auto get32 = [&](uint32_t* v) {
    // The first test keeps size() - 4 from wrapping. With 40 bytes, offset 36 can still be read
    // and 37 cannot. The offset moves only on success.
    if (bytes.size() < 4 || at > bytes.size() - 4) return false;
    std::memcpy(v, bytes.data() + at, 4);
    at += 4;
    return true;
  };
  auto getString = [&](std::string* text) {
    uint32_t n = 0;
    // A successful get32 leaves the offset at or before the end, so the subtraction cannot wrap
    // and the stored length is held to the bytes that remain.
    if (!get32(&n) || n > bytes.size() - at) return false;
    text->assign(reinterpret_cast<const char*>(bytes.data() + at), n ? n - 1 : 0);
    // Cuts the text at a zero inside it. The offset still advances by the stored length, so the
    // next field is found in its place.
    text->resize(std::strlen(text->c_str()));
    at += n;
    return true;
  };
  std::string type;
  uint32_t mark = 0;
  if (bytes.size() < 28 || !getString(&type) || !get32(&mark)) return STG_E_READFAULT;
  CLIPFORMAT cf = 0;
  if (mark == 0xFFFFFFFE || mark == 0xFFFFFFFF) {
    uint32_t v = 0;
    if (!get32(&v)) return STG_E_READFAULT;
    cf = CLIPFORMAT(v);
  } else if (mark != 0) {
    // Any other non-zero value was the length of a format name, so the offset goes back over it
    // and getString reads it as a length. Registering the name gives the id valid in this session.
    at -= 4;
    std::string name;
    if (!getString(&name)) return STG_E_READFAULT;
    cf = CLIPFORMAT(RegisterClipboardFormatA(name.c_str()));
  }
  if (pcf) *pcf = cf;
  if (userType) {
    std::u16string w = Widen(type);
    *userType = pel::com::CoTaskStrDup(w.data(), w.size());
    if (!*userType) return E_OUTOFMEMORY;
  }
  return S_OK;
}

// The full name is the default value of the class's own key. Other forms are read from a subkey:
// form 2 uses CLSID\{...}\AuxUserType\2. The caller frees the returned string with CoTaskMemFree.
STDAPI OleRegGetUserType(REFCLSID clsid, DWORD form, LPOLESTR* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  LPOLESTR text = nullptr;
  if (FAILED(StringFromCLSID(clsid, &text))) return E_OUTOFMEMORY;
  std::string key = "CLSID\\" + Narrow(text);
  CoTaskMemFree(text);
  if (form != USERCLASSTYPE_FULL) key += "\\AuxUserType\\" + std::to_string(form);
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return REGDB_E_CLASSNOTREG;
  char value[512] = {};
  // One byte is held back in a zeroed buffer, so the value ends in a zero even if it was stored
  // without one. A value too long for the rest makes the query fail and counts as not registered.
  DWORD size = sizeof value - 1, type = 0;
  LONG r = RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS || type != REG_SZ || !value[0]) return REGDB_E_CLASSNOTREG;
  std::u16string w = Widen(value);
  *out = pel::com::CoTaskStrDup(w.data(), w.size());
  return *out ? S_OK : E_OUTOFMEMORY;
}

// ---- monikers

STDAPI CreateBindCtx(DWORD, IBindCtx** out) {
  if (!out) return E_INVALIDARG;
  *out = new BindContext;
  return S_OK;
}

STDAPI CreateFileMoniker(LPCOLESTR path, IMoniker** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!path) return E_INVALIDARG;
  *out = new FileMoniker(path);
  return S_OK;
}

// The class id goes first so that OleLoadFromStream knows what to create before it passes the rest
// to Load. A failure stops the sequence but does not undo what has already been written.
STDAPI OleSaveToStream(IPersistStream* object, IStream* stream) {
  if (!object || !stream) return E_INVALIDARG;
  CLSID clsid{};
  HRESULT hr = object->GetClassID(&clsid);
  if (SUCCEEDED(hr)) hr = WriteClassStm(stream, clsid);
  if (SUCCEEDED(hr)) hr = object->Save(stream, TRUE);
  return hr;
}

STDAPI OleLoadFromStream(IStream* stream, REFIID iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!stream) return E_INVALIDARG;
  CLSID clsid{};
  HRESULT hr = ReadClassStm(stream, &clsid);
  if (FAILED(hr)) return hr;
  IPersistStream* object = nullptr;
  // File monikers are made here directly, so loading one needs no registered class. The empty path
  // is a placeholder that Load replaces.
  if (clsid == CLSID_FileMoniker) {
    object = new FileMoniker(u"");
  } else {
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistStream, reinterpret_cast<void**>(&object));
    if (FAILED(hr)) return hr;
  }
  hr = object->Load(stream);
  // QueryInterface gives the caller a reference of its own, so the one from creation is dropped in
  // either case; after a failure that drop lets the object go.
  if (SUCCEEDED(hr)) hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

// The shell-link object and the shortcut file form it reads and writes.
#include "com/shelllink.h"

#include <atomic>
#include <cstring>

#include "com/refcounted.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"

namespace pel::com {

namespace {

constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint64_t kFileLimit = 1u << 20;
enum : uint32_t {
  kHasIdList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kHasRelativePath = 0x8, kHasWorkingDir = 0x10,
  kHasArguments = 0x20, kHasIconLocation = 0x40, kIsUnicode = 0x80,
};
constexpr uint8_t kClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Little-endian reads that refuse to run past the end.
struct Reader {
  std::string_view b;
  size_t at = 0;
  bool ok = true;
  uint32_t U(size_t n) {
    if (!ok || at + n > b.size()) {
      ok = false;
      return 0;
    }
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    at += n;
    return v;
  }
  void Skip(size_t n) {
    if (!ok || n > b.size() - at) ok = false;
    else at += n;
  }
};

void Put(std::string& out, uint32_t v, size_t n) {
  for (size_t i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A NUL-terminated narrow text at `offset` of a block, within the block.
std::optional<std::string> BlockText(std::string_view block, uint32_t offset) {
  if (offset >= block.size()) return std::nullopt;
  size_t end = block.find('\0', offset);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(block.substr(offset, end - offset));
}

void Copy(const std::string& text, LPSTR out, int cch) {
  if (!out || cch <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(cch - 1));
  // Never split a double-byte character.
  size_t cut = 0;
  while (cut < n) {
    size_t step = pel::cp932::IsLeadByte(static_cast<unsigned char>(text[cut])) ? 2 : 1;
    if (cut + step > n) break;
    cut += step;
  }
  std::memcpy(out, text.data(), cut);
  out[cut] = '\0';
}

class ShellLink final : public pel::com::MultiRefCounted<ShellLink, IShellLinkA, IPersistFile> {
 public:
  // IUnknown (IPersistFile's are the same through the thunks below).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IShellLinkA) {
      *ppv = static_cast<IShellLinkA*>(this);
    } else if (riid == IID_IPersistFile || riid == IID_IPersist) {
      *ppv = static_cast<IPersistFile*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

  // IShellLinkA
  HRESULT STDMETHODCALLTYPE GetPath(LPSTR file, int cch, void*, DWORD) override {
    if (!file) return E_POINTER;
    const std::string& path = f_.localPath.empty() ? f_.relativePath : f_.localPath;
    Copy(path, file, cch);
    return path.empty() ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDList(void** p) override {
    if (p) *p = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetIDList(const void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDescription(LPSTR out, int cch) override { return Get(f_.name, out, cch); }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR s) override { return Set(&f_.name, s); }
  HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR out, int cch) override { return Get(f_.workingDir, out, cch); }
  HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR s) override { return Set(&f_.workingDir, s); }
  HRESULT STDMETHODCALLTYPE GetArguments(LPSTR out, int cch) override { return Get(f_.arguments, out, cch); }
  HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR s) override { return Set(&f_.arguments, s); }
  HRESULT STDMETHODCALLTYPE GetHotkey(WORD* out) override {
    if (!out) return E_POINTER;
    *out = f_.hotkey;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHotkey(WORD key) override {
    f_.hotkey = key;
    dirty_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetShowCmd(int* out) override {
    if (!out) return E_POINTER;
    *out = f_.showCommand;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetShowCmd(int show) override {
    f_.showCommand = show;
    dirty_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR out, int cch, int* index) override {
    if (!index) return E_POINTER;
    *index = f_.iconIndex;
    return Get(f_.iconLocation, out, cch);
  }
  HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR s, int index) override {
    f_.iconIndex = index;
    return Set(&f_.iconLocation, s);
  }
  HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR s, DWORD) override { return Set(&f_.relativePath, s); }
  HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetPath(LPCSTR s) override { return Set(&f_.localPath, s); }

  // IPersistFile
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR name, DWORD) override {
    auto path = Narrow(name);
    if (!path) return E_INVALIDARG;
    auto bytes = pel::win32::fs::ReadWholeFile(*path, kFileLimit);
    if (!bytes) return STG_E_FILENOTFOUND;
    auto fields = ParseShellLink(*bytes);
    if (!fields) return E_FAIL;
    f_ = std::move(*fields);
    file_ = *path;
    dirty_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(LPCOLESTR name, BOOL remember) override {
    std::optional<std::string> path = name ? Narrow(name) : std::optional<std::string>(file_);
    if (!path || path->empty()) return E_INVALIDARG;
    if (!pel::win32::fs::WriteWholeFile(*path, WriteShellLink(f_))) return STG_E_WRITEFAULT;
    if (remember || !name) {
      file_ = *path;
      dirty_ = false;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (file_.empty()) return S_FALSE;
    auto wide = pel::cp932::ToUtf16(file_);
    if (!wide) return E_FAIL;
    *out = CoTaskStrDup(wide->c_str(), wide->size());
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  static std::optional<std::string> Narrow(LPCOLESTR name) {
    if (!name) return std::nullopt;
    return pel::cp932::FromUtf16(std::u16string_view(name));
  }
  static HRESULT Get(const std::string& text, LPSTR out, int cch) {
    if (!out) return E_POINTER;
    Copy(text, out, cch);
    return S_OK;
  }
  HRESULT Set(std::string* field, LPCSTR s) {
    if (!s) return E_POINTER;
    *field = s;
    dirty_ = true;
    return S_OK;
  }

  ShellLinkFields f_;
  std::string file_;
  bool dirty_ = false;
};

}  // namespace

std::optional<ShellLinkFields> ParseShellLink(std::string_view bytes) {
  Reader r{bytes};
  if (r.U(4) != kHeaderSize || bytes.size() < kHeaderSize || std::memcmp(bytes.data() + 4, kClsid, 16) != 0)
    return std::nullopt;
  r.Skip(16);
  const uint32_t flags = r.U(4);
  ShellLinkFields f;
  r.Skip(4 + 8 * 3 + 4);  // attributes, times, size
  f.iconIndex = static_cast<int>(r.U(4));
  f.showCommand = static_cast<int>(r.U(4));
  f.hotkey = static_cast<WORD>(r.U(2));
  r.Skip(10);
  if (flags & kHasIdList) r.Skip(r.U(2));
  if (flags & kHasLinkInfo) {
    const size_t start = r.at;
    const uint32_t size = r.U(4);
    if (!r.ok || size < 28 || size > bytes.size() - start) return std::nullopt;
    std::string_view block = bytes.substr(start, size);
    Reader info{block, 4};
    info.U(4);  // header size
    const uint32_t infoFlags = info.U(4);
    info.U(4);  // volume id offset
    const uint32_t local = info.U(4);
    if ((infoFlags & 1) && info.ok)
      if (auto text = BlockText(block, local)) f.localPath = *text;
    r.at = start + size;
  }
  // The counted strings, in their fixed order.
  const std::pair<uint32_t, std::string*> strings[] = {{kHasName, &f.name},
                                                       {kHasRelativePath, &f.relativePath},
                                                       {kHasWorkingDir, &f.workingDir},
                                                       {kHasArguments, &f.arguments},
                                                       {kHasIconLocation, &f.iconLocation}};
  for (const auto& [bit, field] : strings) {
    if (!(flags & bit)) continue;
    const size_t count = r.U(2);
    const size_t bytesOf = flags & kIsUnicode ? count * 2 : count;
    if (!r.ok || bytesOf > bytes.size() - r.at) return std::nullopt;
    std::string_view raw = bytes.substr(r.at, bytesOf);
    r.at += bytesOf;
    if (flags & kIsUnicode) {
      std::u16string wide(count, u'\0');
      for (size_t i = 0; i < count; ++i)
        wide[i] = static_cast<char16_t>(uint8_t(raw[2 * i]) | (uint16_t(uint8_t(raw[2 * i + 1])) << 8));
      auto narrow = pel::cp932::FromUtf16(wide);
      if (!narrow) return std::nullopt;
      *field = *narrow;
    } else {
      *field = std::string(raw);
    }
  }
  if (!r.ok) return std::nullopt;
  return f;
}

std::string WriteShellLink(const ShellLinkFields& f) {
  uint32_t flags = kIsUnicode;
  if (!f.localPath.empty()) flags |= kHasLinkInfo;
  if (!f.name.empty()) flags |= kHasName;
  if (!f.relativePath.empty()) flags |= kHasRelativePath;
  if (!f.workingDir.empty()) flags |= kHasWorkingDir;
  if (!f.arguments.empty()) flags |= kHasArguments;
  if (!f.iconLocation.empty()) flags |= kHasIconLocation;
  std::string out;
  Put(out, kHeaderSize, 4);
  out.append(reinterpret_cast<const char*>(kClsid), 16);
  Put(out, flags, 4);
  Put(out, 0x20, 4);            // an archive file
  out.append(8 * 3 + 4, '\0');  // times and size
  Put(out, static_cast<uint32_t>(f.iconIndex), 4);
  Put(out, static_cast<uint32_t>(f.showCommand), 4);
  Put(out, f.hotkey, 2);
  out.append(10, '\0');
  if (flags & kHasLinkInfo) {
    // A fixed local drive without a label, the base path, an empty suffix.
    std::string volume;
    Put(volume, 17, 4);
    Put(volume, 3, 4);
    Put(volume, 0, 4);
    Put(volume, 16, 4);
    volume += '\0';
    const uint32_t header = 28, local = header + static_cast<uint32_t>(volume.size());
    const uint32_t suffix = local + static_cast<uint32_t>(f.localPath.size()) + 1;
    std::string info;
    Put(info, suffix + 1, 4);
    Put(info, header, 4);
    Put(info, 1, 4);
    Put(info, header, 4);
    Put(info, local, 4);
    Put(info, 0, 4);
    Put(info, suffix, 4);
    info += volume;
    info += f.localPath;
    info += '\0';
    info += '\0';
    out += info;
  }
  for (const std::string* s : {&f.name, &f.relativePath, &f.workingDir, &f.arguments, &f.iconLocation}) {
    if (s->empty()) continue;
    std::u16string wide = pel::cp932::ToUtf16(*s).value_or(u"?");
    Put(out, static_cast<uint32_t>(wide.size()), 2);
    for (char16_t c : wide) Put(out, c, 2);
  }
  Put(out, 0, 4);  // no extra data
  return out;
}

HRESULT CreateShellLink(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto* link = new (std::nothrow) ShellLink;
  if (!link) return E_OUTOFMEMORY;
  HRESULT hr = link->QueryInterface(riid, ppv);
  link->Release();
  return hr;
}

}  // namespace pel::com

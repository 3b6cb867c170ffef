// Streams: reading, seeking, writing, properties, element information, copies, compound
// storages and the conversion to Shift-JIS.

#include <cstring>

#include "com/owned.h"
#include "internal.h"
#include "win32/codepage.h"

using namespace vessel;

namespace {

std::shared_ptr<StreamObject> StreamOf(VesselHandle h) { return Handles::Get().Find<StreamObject>(h); }

// The key is the first four bytes of an information record, the place NewInfo writes it to.
uint32_t KeyOf(const void* key) {
  uint32_t k = 0;
  std::memcpy(&k, key, sizeof k);
  return k;
}

void Put32(void* record, size_t offset, uint32_t v) { std::memcpy(static_cast<char*>(record) + offset, &v, 4); }

// A new information record holding `key`, or null.
void* NewInfo(uint32_t key) {
  // The caller owns the record and frees it with VesselFreeValue if it is not handed on.
  void* info = nullptr;
  if (VesselCreateValue(1, VESSEL_VII, 0, &info) < 0) return nullptr;
  Put32(info, 0, key);
  return info;
}

// The text of a code-page setting value.
enum class CodePage { kAuto, kShiftJis, kEucJp, kJis, kUtf8, kUtf16 };

struct CodePageName {
  const char* name;
  CodePage page;
};

constexpr CodePageName kCodePages[] = {{"Auto", CodePage::kAuto},  {"ShiftJis", CodePage::kShiftJis},
                                       {"EucJp", CodePage::kEucJp}, {"Jis", CodePage::kJis},
                                       {"Utf8", CodePage::kUtf8},   {"Utf16", CodePage::kUtf16}};

// Leaves `page` alone when the value is not a code-page setting, so a caller's default survives.
bool PageOf(const void* value, CodePage* page) {
  if (!IsValue(value, VESSEL_VCP)) return false;
  std::memcpy(page, value, sizeof *page);
  return true;
}

// The file's path is Shift-JIS, and one that cannot be converted gives STG_E_INVALIDNAME. `code`
// is written only on failure. The reference obtained from StgOpenStorage passes to the returned
// object.
std::shared_ptr<StorageObject> OpenRootStorage(const std::shared_ptr<FileObject>& file, int32_t* code) {
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(file->path);
  IStorage* storage = nullptr;
  HRESULT hr = wide ? StgOpenStorage(reinterpret_cast<const WCHAR*>(wide->c_str()), nullptr,
                                     STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &storage)
                    : STG_E_INVALIDNAME;
  if (FAILED(hr)) {
    *code = hr;
    return nullptr;
  }
  auto object = std::make_shared<StorageObject>();
  object->storage = storage;
  return object;
}

// The storage behind a file, storage or stream handle (with a reference), or null.
IStorage* StorageBehind(VesselHandle handle, int32_t* code) {
  *code = VESSEL_E_HANDLE;
  if (auto s = Handles::Get().Find<StorageObject>(handle)) {
    *code = 0;
    s->storage->AddRef();
    return s->storage;
  }
  std::shared_ptr<FileObject> file = FileOf(handle);
  if (!file) return nullptr;
  std::shared_ptr<StorageObject> root = OpenRootStorage(file, code);
  if (!root) return nullptr;
  *code = 0;
  // The root object is local, so the caller's own reference has to be taken before it goes out of
  // scope.
  root->storage->AddRef();
  return root->storage;
}

// Turns a VFI or VEI value into the name of an element in the storage. Within a VFI, kind 26 is a
// pair of numbers and kind 3 a name, and other kinds give nothing. For a VEI the kind is not
// looked at.
std::optional<std::u16string> ElementName(const void* name) {
  if (!IsValue(name, VESSEL_VFI) && !IsValue(name, VESSEL_VEI)) return std::nullopt;
  const auto* e = static_cast<const VesselElementName*>(name);
  if (IsValue(name, VESSEL_VFI) && e->kind == 26) {
    // The pair {5, 12} becomes the character U+0002 followed by "5.12".
    std::string pair = std::string(1, '\x02').append(std::to_string(e->pair[0])).append(1, '.').append(std::to_string(e->pair[1]));
    return std::u16string(pair.begin(), pair.end());
  }
  if (IsValue(name, VESSEL_VFI) && e->kind != 3) return std::nullopt;  // only references by name or number
  // Stops one unit before the end of the array, so a name without a terminator is cut there and
  // not read past.
  size_t n = 0;
  while (n < std::size(e->name) - 1 && e->name[n]) ++n;
  if (n == 0) return std::nullopt;
  return std::u16string(e->name, n);
}

}  // namespace

int32_t VesselCloseStream(VesselHandle stream) {
  // Removes the handle's hold on the object. A stream bound by VesselBindStream still keeps its
  // source alive after this.
  return Handles::Get().Remove<StreamObject>(stream) ? 0 : VESSEL_E_HANDLE;
}

int32_t VesselReleaseStream(VesselHandle stream) { return VesselCloseStream(stream); }

int32_t VesselSeek(VesselHandle h, uint32_t origin, int64_t offset, int64_t* position) {
  std::shared_ptr<StreamObject> s = StreamOf(h);
  if (!s) return VESSEL_E_HANDLE;
  // An unknown origin gives -1 and ends in the same seek error as a negative size.
  int64_t base = origin == VESSEL_SEEK_SET ? 0 : origin == VESSEL_SEEK_CUR ? s->position
                 : origin == VESSEL_SEEK_END ? s->Size()
                                             : -1;
  // With a base of 10, an offset of -10 reaches 0 and -11 is refused. A position past the end is
  // allowed; a read there from converted text returns 0 bytes.
  if (base < 0 || (offset < 0 && -offset > base)) return STG_E_SEEKERROR;
  s->position = base + offset;
  if (position) *position = s->position;
  return 0;
}

// Returns the number of bytes read, 0 at the end, or a negative code.
int32_t VesselRead(VesselHandle h, uint32_t flags, void* buffer, uint32_t count, int64_t position, uint32_t* read) {
  if (read) *read = 0;
  std::shared_ptr<StreamObject> s = StreamOf(h);
  if (!s) return VESSEL_E_HANDLE;
  if (!buffer && count) return VESSEL_E_ARGUMENT;
  // The count is also the return value, where negative means failure, so it is capped at the
  // largest positive int32_t.
  if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
  int64_t at = (flags & VESSEL_AT_CURRENT) ? s->position : position;
  if (at < 0) return STG_E_SEEKERROR;
  int64_t n;
  // Once a stream has converted text, reads are served from that text and no longer from the raw
  // bytes.
  if (s->converted) {
    int64_t size = int64_t(s->converted->size());
    // With 100 bytes of text, a read of 64 at 90 gives 10, and a read at 100 gives 0.
    n = at >= size ? 0 : std::min<int64_t>(count, size - at);
    if (n > 0) std::memcpy(buffer, s->converted->data() + at, size_t(n));
  } else {
    n = s->RawReadAt(at, buffer, count);
    if (n < 0) return STG_E_READFAULT;
  }
  // A read at an explicit position moves the current position too, so a following
  // VESSEL_AT_CURRENT read continues from there.
  s->position = at + n;
  if (read) *read = uint32_t(n);
  return int32_t(n);
}

int32_t VesselReadBlock(VesselHandle h, uint32_t flags, void* buffer, uint32_t count, int64_t position,
                        uint32_t* read) {
  return VesselRead(h, flags, buffer, count, position, read);
}

int32_t VesselWrite(VesselHandle h, uint32_t flags, const void* data, uint32_t count, int64_t position,
                    uint32_t* written) {
  if (written) *written = 0;
  std::shared_ptr<StreamObject> s = StreamOf(h);
  if (!s) return VESSEL_E_HANDLE;
  // Converted text is read only, whatever lies behind it. An element stream goes by its own
  // canWrite, any other stream by its file.
  if (s->converted || (s->sub ? !s->canWrite : !s->file || !s->file->writable)) return STG_E_ACCESSDENIED;
  // Unlike VesselRead, an oversized count is refused and not capped, so a caller is not left with
  // a silently shortened write.
  if ((!data && count) || count > 0x7FFFFFFFu) return VESSEL_E_ARGUMENT;
  int64_t at = (flags & VESSEL_AT_CURRENT) ? s->position : position;
  if (at < 0) return STG_E_SEEKERROR;
  if (s->sub) {
    // The compound file fills a gap left by a forward seek with zeros.
    LARGE_INTEGER to{};
    to.QuadPart = at;
    ULONG put = 0;
    // The element's IStream has a pointer of its own, so it is placed before each write instead of
    // being relied on to match `position`.
    HRESULT hr = s->sub->Seek(to, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr)) hr = s->sub->Write(data, count, &put);
    if (FAILED(hr)) return hr;
    if (put != count) return STG_E_WRITEFAULT;
    // Reached only after a complete write; a failed or short one leaves `position` where it was.
    s->position = at + count;
    if (written) *written = count;
    return int32_t(count);
  }
  if (!pel::win32::WriteAt(s->file->file.get(), at, data, count)) return STG_E_WRITEFAULT;
  s->position = at + int64_t(count);
  if (written) *written = uint32_t(count);
  return int32_t(count);
}

namespace {

// Also taken while a file's password is set. It is never held together with the lock in
// properties.cpp: LoadAt drops it before LoadProperty, and VesselSetProperty calls StoreProperty
// before taking it.
std::mutex g_memoryProperties;  // the in-memory property maps of every object

// Where an element's properties are: in memory, in the compound file, or (for an element of
// a read-only storage that vessel wrote earlier) read from the file behind the memory.
struct PropertyPlace {
  // Borrowed from the object, like `storage`. The shared pointers that PlaceOf fills keep both
  // valid, so they must live as long as the place is used.
  std::map<uint32_t, std::string>* memory = nullptr;
  IStorage* storage = nullptr;  // the storage whose property stream holds them
  std::u16string owner;
  bool persist = false;  // set into the file
};

// Fills `place` for a stream or storage handle and returns false for others, plain file handles
// included.
bool PlaceOf(VesselHandle h, PropertyPlace* place, std::shared_ptr<StreamObject>* keepStream,
             std::shared_ptr<StorageObject>* keepStorage) {
  if (auto s = StreamOf(h)) {
    *keepStream = s;
    place->memory = &s->properties;
    // A stream has a holder when it was opened through a storage handle. One opened through a file
    // handle has none, so its properties live in memory only.
    if (s->holder) {
      place->storage = s->holder->storage;
      place->owner = s->name;
      place->persist = s->canWrite;
    }
    return true;
  }
  // The owner stays empty here, which marks the properties of the storage itself as distinct from
  // those of its elements.
  if (auto st = Handles::Get().Find<StorageObject>(h)) {
    *keepStorage = st;
    place->memory = &st->properties;
    place->storage = st->storage;
    place->persist = st->writable;
    return true;
  }
  return false;
}

// With `persist`, sets go straight to the file, so the map is not consulted. Otherwise a value set
// in memory hides the one stored in the file.
int32_t LoadAt(const PropertyPlace& place, uint32_t key, std::string* out) {
  if (!place.persist) {
    std::lock_guard<std::mutex> lock(g_memoryProperties);
    auto it = place.memory->find(key);
    if (it != place.memory->end()) {
      *out = it->second;
      return 0;
    }
  }
  if (!place.storage) return STG_E_FILENOTFOUND;
  return LoadProperty(place.storage, place.owner, key, out);
}

// `out` and `count` are written only on success, and the count is in bytes. The caller owns the
// block.
int32_t NewBlock(const std::string& bytes, void** out, uint32_t* count) {
  void* block = nullptr;
  if (int32_t r = VesselCreateValue(1, VESSEL_BIN, uint32_t(bytes.size()), &block); r < 0) return r;
  std::memcpy(block, bytes.data(), bytes.size());
  *out = block;
  if (count) *count = uint32_t(bytes.size());
  return 0;
}

}  // namespace

// Size and extension are worked out from the object itself. Other keys are looked up where PlaceOf
// says the properties are, with a fallback for a missing title.
int32_t VesselGetProperty(VesselHandle h, uint32_t, const void* key, void** out, uint32_t* count) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = nullptr;
  if (count) *count = 0;
  if (!IsValue(key, VESSEL_VII)) return VESSEL_E_VALUE;
  std::shared_ptr<StreamObject> s = StreamOf(h);
  std::shared_ptr<FileObject> f = s ? s->file : FileOf(h);
  uint32_t k = KeyOf(key);
  if (k == VESSEL_KEY_SIZE) {
    if (!s && !f) return Handles::Get().Find<StorageObject>(h) ? STG_E_INVALIDFUNCTION : VESSEL_E_HANDLE;
    void* info = NewInfo(k);
    if (!info) return VESSEL_E_MEMORY;
    // This asks for the raw size even when the stream has converted text; VesselQueryInfo asks for
    // Size() instead.
    int64_t size = s ? s->RawSize() : f->Size();
    if (size < 0) {
      // An unknown size is not a failure: the call succeeds with a 1 at offset 12 and no size
      // written at 16.
      Put32(info, 12, 1);
    } else {
      uint64_t u = uint64_t(size);
      std::memcpy(static_cast<char*>(info) + 16, &u, 8);
    }
    *out = info;
    if (count) *count = VESSEL_INFO_BYTES;
    return 0;
  }
  // Answered for file handles only; a stream falls through to the stored properties even if it has
  // a file.
  if (k == VESSEL_KEY_EXTENSION && f && !s) {
    std::string_view path = f->path;
    // The folder part is cut off first, so a dot in it is not taken for an extension:
    // "C:\a.b\readme" gives an empty one, "C:\a.tar.gz" gives "gz".
    size_t cut = path.find_last_of("\\/");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    size_t dot = name.rfind('.');
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    std::optional<std::u16string> wide = pel::cp932::ToUtf16(ext);
    if (!wide) return STG_E_INVALIDNAME;
    void* value = nullptr;
    if (int32_t r = VesselCreateValue(1, VESSEL_STR, uint32_t(wide->size()), &value); r < 0) return r;
    std::memcpy(value, wide->data(), wide->size() * sizeof(char16_t));
    *out = value;
    // The count is in UTF-16 units here, whereas property blocks report bytes.
    if (count) *count = uint32_t(wide->size());
    return 0;
  }
  PropertyPlace place;
  std::shared_ptr<StreamObject> keepStream;
  std::shared_ptr<StorageObject> keepStorage;
  if (!PlaceOf(h, &place, &keepStream, &keepStorage)) return f ? STG_E_INVALIDFUNCTION : VESSEL_E_HANDLE;
  std::string bytes;
  int32_t r = LoadAt(place, k, &bytes);
  if (r == STG_E_FILENOTFOUND && k == VESSEL_KEY_TITLE) {
    // No title of its own: the one of the summary section, if any.
    std::string section;
    // With no section either, its STG_E_FILENOTFOUND is what the caller gets for the title.
    if ((r = LoadAt(place, VESSEL_KEY_DOCUMENT_INFO, &section)) < 0) return r;
    std::optional<std::u16string> title = SectionTitle(section);
    if (!title) return STG_E_FILENOTFOUND;
    // The terminator is part of the block, so a title of three units takes 8 bytes.
    bytes.assign(reinterpret_cast<const char*>(title->c_str()), (title->size() + 1) * sizeof(char16_t));
    r = 0;
  }
  if (r < 0) return r;
  return NewBlock(bytes, out, count);
}

int32_t VesselSetProperty(VesselHandle h, uint32_t, const void* key, const void* data, uint32_t size) {
  if (!IsValue(key, VESSEL_VII) || (!data && size)) return VESSEL_E_ARGUMENT;
  // The password belongs to the file object, so it is handled before PlaceOf, which would refuse a
  // plain file handle.
  if (std::shared_ptr<FileObject> f = FileOf(h); f && KeyOf(key) == VESSEL_KEY_PASSWORD) {
    std::lock_guard<std::mutex> lock(g_memoryProperties);
    // The size is in bytes and is halved to units. Trailing nulls are then stripped, so a password
    // passed with its terminator is stored the same as one without.
    f->password.assign(static_cast<const char16_t*>(data), size / sizeof(char16_t));
    while (!f->password.empty() && f->password.back() == u'\0') f->password.pop_back();
    return 0;
  }
  PropertyPlace place;
  std::shared_ptr<StreamObject> keepStream;
  std::shared_ptr<StorageObject> keepStorage;
  if (!PlaceOf(h, &place, &keepStream, &keepStorage)) return VESSEL_E_HANDLE;
  uint32_t k = KeyOf(key);
  std::string_view bytes(static_cast<const char*>(data), size);
  // Properties of a writable element go directly into the compound file and leave the memory map
  // alone.
  if (place.persist) return StoreProperty(place.storage, place.owner, k, bytes);
  std::lock_guard<std::mutex> lock(g_memoryProperties);
  (*place.memory)[k] = std::string(bytes);
  // Follows the rule StoreProperty keeps in the file: a new section removes a title set before it,
  // so the title is derived from the section again.
  if (k == VESSEL_KEY_DOCUMENT_INFO) place.memory->erase(VESSEL_KEY_TITLE);
  return 0;
}

// With `out`, the answer is a new record that the caller owns. Without it, the caller's key record
// is filled in place and must be large enough for the fields written below.
int32_t VesselQueryInfo(VesselHandle h, uint32_t, void* key, void** out, int32_t) {
  if (out) *out = nullptr;
  if (!IsValue(key, VESSEL_VII)) return VESSEL_E_VALUE;
  uint32_t k = KeyOf(key);
  void* info = out ? NewInfo(k) : key;
  if (!info) return VESSEL_E_MEMORY;
  int32_t result = 0;
  if (k == VESSEL_KEY_ELEMENT) {
    std::shared_ptr<StreamObject> s = StreamOf(h);
    std::shared_ptr<FileObject> f = s ? nullptr : FileOf(h);
    int64_t size = s ? s->Size() : f ? f->Size() : -1;
    if (!s && !f)
      result = VESSEL_E_HANDLE;
    else if (size < 0)
      result = STG_E_READFAULT;
    else {
      // The size is split: a flag at 84 for more than 32 bits, the low half at 88, the high half
      // at 92. A size of 0x100000005 gives 1, 5 and 1.
      Put32(info, 84, size > 0xFFFFFFFFll ? 1 : 0);
      Put32(info, 88, uint32_t(size));
      Put32(info, 92, uint32_t(uint64_t(size) >> 32));
      // For a stream this is the value VesselOpenStream took from its parent storage's state bits;
      // a plain file reports 0.
      uint16_t version = s ? s->version : 0;
      std::memcpy(static_cast<char*>(info) + 152, &version, 2);
    }
  } else if (k == VESSEL_KEY_STORAGE) {
    // On failure StorageBehind puts its code into `result`. On success the reference is released
    // as soon as Stat is done.
    IStorage* storage = StorageBehind(h, &result);
    if (storage) {
      STATSTG st{};
      HRESULT hr = storage->Stat(&st, STATFLAG_NONAME);
      storage->Release();
      if (FAILED(hr))
        result = hr;
      else
        std::memcpy(static_cast<char*>(info) + 132, &st.clsid, sizeof st.clsid);
    }
  } else {
    result = STG_E_INVALIDFUNCTION;
  }
  if (result < 0 || !out) {
    // Frees the record made above; a key record filled in place still belongs to the caller.
    if (out) VesselFreeValue(info);
    return result;
  }
  *out = info;
  return 0;
}

int32_t VesselStorageInfo(VesselHandle h, uint32_t flags, void* key, void** out, int32_t reserved) {
  return VesselQueryInfo(h, flags, key, out, reserved);
}

// Creates a stream on the target file that remembers its source. Nothing is copied until
// VesselCopyStream is called with the new handle.
int32_t VesselBindStream(VesselHandle source, uint32_t, VesselHandle file, VesselHandle* out) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = VESSEL_NONE;
  std::shared_ptr<StreamObject> s = StreamOf(source);
  std::shared_ptr<FileObject> f = Handles::Get().Find<FileObject>(file);
  if (!s || !f) return VESSEL_E_HANDLE;
  if (!f->writable) return STG_E_ACCESSDENIED;
  auto bound = std::make_shared<StreamObject>();
  bound->file = f;
  // The shared pointer keeps the source usable even if its own handle is closed before the copy.
  bound->copySource = s;
  *out = Handles::Get().Add(std::move(bound));
  return 0;
}

int32_t VesselCopyStream(VesselHandle h, int64_t offset, int64_t count, int32_t) {
  std::shared_ptr<StreamObject> bound = StreamOf(h);
  if (!bound || !bound->copySource) return VESSEL_E_HANDLE;
  std::shared_ptr<StreamObject> src = bound->copySource;
  // A negative count means up to the end of the source. Otherwise the end is absolute: offset 100
  // and count 50 copy up to 150.
  int64_t end = count < 0 ? src->Size() : offset + count;
  char buffer[65536];
  for (int64_t at = offset; at < end;) {
    uint32_t want = uint32_t(std::min<int64_t>(sizeof buffer, end - at));
    uint32_t got = 0;
    // The source is read by position and not through VesselRead, which would move its current
    // position.
    if (src->converted) {
      int64_t left = int64_t(src->converted->size()) - at;
      if (left <= 0) break;
      got = uint32_t(std::min<int64_t>(want, left));
      std::memcpy(buffer, src->converted->data() + at, got);
    } else {
      int64_t n = src->RawReadAt(at, buffer, want);
      if (n < 0) return STG_E_READFAULT;
      got = uint32_t(n);
    }
    // A source that ends before the requested count stops the copy, and the call still returns 0.
    if (got == 0) break;
    uint32_t written = 0;
    // Each block goes to the bound stream's current position, which VesselWrite advances, so
    // blocks and repeated copies follow one another.
    if (int32_t w = VesselWrite(h, VESSEL_AT_CURRENT, buffer, got, 0, &written); w < 0) return w;
    at += got;
  }
  return 0;
}

int32_t VesselStorageInterface(VesselHandle handle, uint32_t, IStorage** out) {
  if (!out) return VESSEL_E_ARGUMENT;
  // On success the caller receives a reference of its own and must release it.
  int32_t code = 0;
  *out = StorageBehind(handle, &code);
  return *out ? 0 : code;
}

namespace {

enum class Access { kRead, kReadWrite, kCreate };

// A mode not listed here opens for reading.
Access AccessOf(uint32_t mode) {
  switch (mode) {
    case 1:
    case 0x10000:
    case 0x10001:
    case 0x10002:
      return Access::kCreate;
    case VESSEL_MODE_READWRITE:
      return Access::kReadWrite;
    default:
      return Access::kRead;
  }
}

// The storage an element is opened in: a storage handle's object, or the root of the file
// behind a file or stream handle (read only).
struct Parent {
  IStorage* storage = nullptr;  // with a reference
  std::shared_ptr<StorageObject> object;
  bool writable = false;
  // Releases the reference taken by ParentOf. A copied Parent would release it twice, so it is
  // passed by pointer or reference.
  ~Parent() {
    if (storage) storage->Release();
  }
};

// For a file or stream handle, `object` stays null and `writable` false, so nothing can be created
// there and a stream opened there gets no holder.
int32_t ParentOf(VesselHandle handle, Parent* p) {
  if (auto s = Handles::Get().Find<StorageObject>(handle)) {
    p->object = s;
    p->writable = s->writable;
    p->storage = s->storage;
    p->storage->AddRef();
    return 0;
  }
  int32_t code = 0;
  p->storage = StorageBehind(handle, &code);
  return p->storage ? 0 : code;
}

// The element's name as the storage holds it (the caller's may differ in case).
std::u16string StoredName(IStream* stream, const std::u16string& asked) {
  // Properties are filed under this name and matched exactly, so using the stored spelling lets
  // differently cased opens find the same ones. If Stat fails, the caller's spelling is used.
  STATSTG st{};
  if (FAILED(stream->Stat(&st, STATFLAG_DEFAULT)) || !st.pwcsName) return asked;
  pel::com::UniqueTaskMem<OLECHAR> held(st.pwcsName);
  return std::u16string(reinterpret_cast<const char16_t*>(held.get()));
}

// Compound files require elements inside a storage to be opened with exclusive sharing.
constexpr DWORD kShare = STGM_SHARE_EXCLUSIVE;

// The checks every open of an element makes first.
struct Opening {
  Parent parent;
  std::u16string name;
  Access access = Access::kRead;
  bool write = false;  // the element opens writable
  const WCHAR* Element() const { return reinterpret_cast<const WCHAR*>(name.c_str()); }
};

// Clears `out` before anything else can fail, then resolves the name, the parent and the access.
// When it returns 0, `o` holds a reference to the parent storage until it is destroyed.
int32_t BeginOpening(VesselHandle parentHandle, uint32_t mode, const void* name, VesselHandle* out, Opening* o) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = VESSEL_NONE;
  std::optional<std::u16string> n = ElementName(name);
  if (!n) return VESSEL_E_VALUE;
  if (int32_t r = ParentOf(parentHandle, &o->parent); r < 0) return r;
  o->name = std::move(*n);
  o->access = AccessOf(mode);
  // Creating in a read-only parent is an error, but asking for read-write access there is quietly
  // lowered to reading by the next line.
  if (o->access == Access::kCreate && !o->parent.writable) return STG_E_ACCESSDENIED;
  o->write = o->parent.writable && o->access != Access::kRead;
  return 0;
}

// Takes over the caller's reference to the storage; there is no AddRef here, so callers must not
// release it afterwards.
VesselHandle AddStorage(IStorage* storage, bool writable, bool root) {
  auto object = std::make_shared<StorageObject>();
  object->storage = storage;
  object->writable = writable;
  object->root = root;
  return Handles::Get().Add(std::move(object));
}

}  // namespace

int32_t VesselOpenStorage(VesselHandle parentHandle, uint32_t mode, const void* name, VesselHandle* out) {
  Opening o;
  if (int32_t r = BeginOpening(parentHandle, mode, name, out, &o); r < 0) return r;
  IStorage* sub = nullptr;
  // Create access opens an existing storage first and makes a new one only when none is found, so
  // its contents are kept. VesselOpenStream differs: there, creating replaces an existing stream.
  HRESULT hr = o.parent.storage->OpenStorage(o.Element(), nullptr, (o.write ? STGM_READWRITE : STGM_READ) | kShare,
                                             nullptr, 0, &sub);
  if (hr == STG_E_FILENOTFOUND && o.access == Access::kCreate)
    hr = o.parent.storage->CreateStorage(o.Element(), STGM_READWRITE | kShare, 0, 0, &sub);
  if (FAILED(hr)) return hr;
  *out = AddStorage(sub, o.write, false);
  return 0;
}

int32_t VesselReleaseStorage(VesselHandle storage) {
  std::shared_ptr<StorageObject> s = Handles::Get().Find<StorageObject>(storage);
  if (!s) return VESSEL_E_HANDLE;
  // The commit has to come before the handle is removed. It is made for a writable root only, and
  // the handle goes away even when it fails, with the failure still returned.
  int32_t result = s->root && s->writable ? s->storage->Commit(STGC_DEFAULT) : 0;
  Handles::Get().Remove<StorageObject>(storage);
  return FAILED(result) ? result : 0;
}

// An existing file at this path is replaced. The new storage is marked as a writable root, so
// VesselReleaseStorage commits it.
int32_t VesselCreateStorageFile(const WCHAR* path, uint32_t, VesselHandle* out) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = VESSEL_NONE;
  if (!path || !*path) return VESSEL_E_ARGUMENT;
  IStorage* root = nullptr;
  HRESULT hr = StgCreateDocfile(path, STGM_CREATE | STGM_READWRITE | kShare, 0, &root);
  if (FAILED(hr)) return hr;
  *out = AddStorage(root, true, true);
  return 0;
}

int32_t VesselOpenStorageFile(const WCHAR* path, uint32_t mode, VesselHandle* out) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = VESSEL_NONE;
  if (!path || !*path) return VESSEL_E_ARGUMENT;
  // Creation modes count as reading here; VesselCreateStorageFile is the call that makes a file.
  bool write = AccessOf(mode) == Access::kReadWrite;
  IStorage* root = nullptr;
  // Writing takes the file exclusively, while reading still lets others read it.
  HRESULT hr = StgOpenStorage(path, nullptr, write ? STGM_READWRITE | kShare : STGM_READ | STGM_SHARE_DENY_WRITE,
                              nullptr, 0, &root);
  if (FAILED(hr)) return hr;
  *out = AddStorage(root, write, true);
  return 0;
}

int32_t VesselOpenStream(VesselHandle parentHandle, uint32_t mode, const void* name, VesselHandle* out) {
  Opening o;
  if (int32_t r = BeginOpening(parentHandle, mode, name, out, &o); r < 0) return r;
  Parent& parent = o.parent;
  bool write = o.write;
  IStream* sub = nullptr;
  // STGM_CREATE replaces a stream of the same name, so create access starts empty.
  HRESULT hr = o.access == Access::kCreate
                   ? parent.storage->CreateStream(o.Element(), STGM_CREATE | STGM_READWRITE | kShare, 0, 0, &sub)
                   : parent.storage->OpenStream(o.Element(), nullptr, (write ? STGM_READWRITE : STGM_READ) | kShare,
                                                0, &sub);
  if (FAILED(hr)) return hr;
  STATSTG held{};
  // The version comes from the low 16 bits of the parent storage's state bits. If Stat fails it is
  // 0 and the open still succeeds.
  if (FAILED(parent.storage->Stat(&held, STATFLAG_NONAME))) held.grfStateBits = 0;
  auto object = std::make_shared<StreamObject>();
  object->sub = sub;
  object->version = uint16_t(held.grfStateBits & 0xFFFF);
  object->file = FileOf(parentHandle);
  object->canWrite = write;
  // Holding the parent object keeps its storage alive for property access after the parent's
  // handle is released. It is null when the parent was a file or stream handle.
  object->holder = parent.object;
  object->name = StoredName(sub, o.name);
  *out = Handles::Get().Add(std::move(object));
  return 0;
}

int32_t VesselCreateConversion(const char* name, uint32_t, int32_t, void** out) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = nullptr;
  for (const CodePageName& c : kCodePages) {
    // Names are matched exactly, case included. A null name matches none and ends in
    // VESSEL_E_ARGUMENT.
    if (!name || std::strcmp(name, c.name) != 0) continue;
    void* value = NewValue(VESSEL_VCP, 64);
    if (!value) return VESSEL_E_MEMORY;
    // The page is stored at the start of the value, where PageOf reads it.
    std::memcpy(value, &c.page, sizeof c.page);
    *out = value;
    return 0;
  }
  return VESSEL_E_ARGUMENT;
}

int32_t VesselCreateClient(uint32_t, const char* name, void** out) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = nullptr;
  void* value = NewValue(VESSEL_VCC, 64);
  if (!value) return VESSEL_E_MEMORY;
  if (name) std::strncpy(static_cast<char*>(value), name, 63);
  *out = value;
  return 0;
}

// Converts the whole stream in memory at once, so later reads only copy from the result. Errors
// return before the stream is changed.
int32_t VesselAttachConversion(VesselHandle h, uint32_t, void* source, void* target, void** out, int32_t) {
  if (out) *out = nullptr;
  std::shared_ptr<StreamObject> s = StreamOf(h);
  if (!s) return VESSEL_E_HANDLE;
  CodePage from = CodePage::kAuto;
  // No source setting means automatic detection, but a source of another value type is refused.
  if (source && !PageOf(source, &from)) return VESSEL_E_VALUE;
  // The one target is Shift-JIS: a list must hold it, a setting must be it.
  void* targetPage = nullptr;
  CodePage to = CodePage::kShiftJis;
  if (target && IsValue(target, VESSEL_LST)) {
    auto* list = static_cast<VesselList*>(target);
    // The slots are counted from the value's real size, and the loop takes the smaller of that and
    // the list's own count, so an overstated count is not followed past the value.
    size_t slots = (ValueBytes(target) - sizeof(VesselList)) / sizeof(void*);
    for (size_t i = 0; i < std::min<size_t>(list->count, slots) && !targetPage; ++i)
      if (PageOf(VesselListItems(list)[i], &to) && to == CodePage::kShiftJis) targetPage = VesselListItems(list)[i];
    if (!targetPage) return VESSEL_E_ARGUMENT;
  } else if (target && PageOf(target, &to)) {
    if (to != CodePage::kShiftJis) return VESSEL_E_ARGUMENT;
    targetPage = target;
  } else if (target && !IsValue(target, VESSEL_VCC)) {
    return VESSEL_E_VALUE;
  }
  // Works from the raw content and not from an earlier conversion, so attaching again with another
  // source page starts afresh.
  std::optional<std::string> raw = s->RawContent();
  if (!raw) return s->RawSize() > kMaxInMemory ? VESSEL_E_TOOLARGE : STG_E_READFAULT;
  Encoding encoding = s->encoding;
  switch (from) {
    case CodePage::kAuto:
      // A stream on a whole file keeps the encoding already recorded in it. An element stream, or
      // one without a file, has its encoding detected from the content.
      if (!s->file || s->sub) encoding = DetectEncoding(*raw, true);
      break;
    case CodePage::kShiftJis:
      encoding = Encoding::kShiftJis;
      break;
    case CodePage::kEucJp:
      encoding = Encoding::kEucJp;
      break;
    case CodePage::kJis:
      encoding = Encoding::kJis;
      break;
    case CodePage::kUtf8:
      encoding = Encoding::kUtf8;
      break;
    case CodePage::kUtf16:
      // The byte order mark FE FF selects big-endian; anything else, including no mark, is read as
      // little-endian.
      encoding = raw->starts_with("\xFE\xFF") ? Encoding::kUtf16Be : Encoding::kUtf16Le;
      break;
  }
  s->converted = ToShiftJis(*raw, encoding);
  // The old position counted raw bytes and has no meaning in the converted text.
  s->position = 0;
  // The caller gets the matched setting with an added reference. For a client value or no target,
  // `out` stays null.
  if (out && targetPage && VesselAddRef(targetPage) == 0) *out = targetPage;
  return 0;
}

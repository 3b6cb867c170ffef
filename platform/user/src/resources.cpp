// Resource tables: registration by module, look-up, string tables and the dialog template
// reader.
#include "user/resources.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/library.h"
#include "win32/strings.h"

namespace {

// Keeps the resource tables that modules register, tied to the load address of the module holding
// each table, and answers look-ups from them. A found resource is a pointer to its table entry,
// and the same pointer then serves as loaded handle, as way to the bytes and size, and as key of a
// loaded accelerator table. String blocks are walked directly, while dialog, menu and accelerator
// data go through one bounds-checked reader whose failure flag stays set. The table list, the help
// calls and the accelerator tables each have their own lock.
struct Registered {
  uintptr_t module;
  const PelResourceTable* table;
};

// The mutex and the list are allocated on first use and not freed, so a module can register or
// unregister while static objects are still being built or torn down.
std::mutex& Lock() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<Registered>& Tables() {
  static auto* t = new std::vector<Registered>;
  return *t;
}

// A wanted value is a number when it is a small integer in pointer form or a text such as "#12",
// which matches id 12; the entry must then have no text name. Otherwise the entry's text must
// match without regard to case.
bool SameName(const char* want, WORD wantId, const char* have, WORD haveId) {
  // This test has to come first, because the next line reads through the pointer.
  if (IS_INTRESOURCE(want)) return !have && haveId == static_cast<WORD>(reinterpret_cast<uintptr_t>(want));
  if (want[0] == '#') return !have && haveId == static_cast<WORD>(atoi(want + 1));
  (void)wantId;
  return have && lstrcmpiA(have, want) == 0;
}

// The result points into the registered table and outlives the lock, so it is good as long as that
// table stays in memory. Among duplicates the earliest registered table wins, then its first
// entry.
const PelResource* Find(uintptr_t module, LPCSTR name, LPCSTR type) {
  std::lock_guard<std::mutex> guard(Lock());
  for (auto& r : Tables()) {
    if (r.module != module) continue;
    for (size_t i = 0; i < r.table->count; ++i) {
      const PelResource& e = r.table->entries[i];
      if (SameName(type, 0, e.typeName, e.type) && SameName(name, 0, e.name, e.id)) return &e;
    }
  }
  return nullptr;
}

// Null stands for the main program. The value is compared with the load address noted at
// registration, so a module handle must be that address for anything to be found.
uintptr_t ModuleOf(HMODULE module) {
  if (!module) module = GetModuleHandleA(nullptr);
  return reinterpret_cast<uintptr_t>(module);
}

// The string `id` in a string block, bounds-checked.
LPCSTR StringInBlock(const PelResource& block, UINT id, int* length) {
  // Sixteen strings lie in a row, each a 2-byte length, the text and one more byte. Id 35 has
  // index 35 % 16 = 3, so the loop steps over strings 0 to 2, moving 2 + len + 1 bytes each time.
  size_t pos = 0;
  for (UINT i = 0; i < 16; ++i) {
    if (pos + 2 > block.size) return nullptr;
    WORD len;
    // Copied rather than read in place, since texts of any length leave later lengths at odd
    // addresses.
    memcpy(&len, block.data + pos, 2);
    pos += 2;
    if (pos + len + 1 > block.size) return nullptr;
    if (i == id % 16) {
      // An empty slot counts as no string, so callers report it as not found.
      if (len == 0) return nullptr;
      *length = len;
      return reinterpret_cast<LPCSTR>(block.data + pos);
    }
    pos += len + 1;
  }
  return nullptr;
}

}  // namespace

extern "C" void PelRegisterResourceTable(const PelResourceTable* table) {
  Dl_info info;
  // The module is found from the address of the table itself, so the table must lie in that
  // module's own image. One that belongs to no loaded module is left out without an error.
  if (!table || dladdr(table, &info) == 0) return;
  std::lock_guard<std::mutex> guard(Lock());
  Tables().push_back({reinterpret_cast<uintptr_t>(info.dli_fbase), table});
}

extern "C" void PelUnregisterResourceTable(const PelResourceTable* table) {
  std::lock_guard<std::mutex> guard(Lock());
  auto& t = Tables();
  // Goes by the table's address, so a table registered twice is dropped completely.
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Registered& r) { return r.table == table; }), t.end());
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const PelResource* r = Find(ModuleOf(module), name, type);
  if (!r) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return const_cast<PelResource*>(r);
}

// The data is already in memory, so the resource handle itself becomes the loaded handle, and
// LockResource casts it back to the entry.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return resource;
}

LPVOID LockResource(HGLOBAL data) {
  return data ? const_cast<BYTE*>(static_cast<const PelResource*>(data)->data) : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource ? static_cast<const PelResource*>(resource)->size : 0;
}

// Nothing was allocated, so nothing is freed; FALSE is this call's answer for success.
BOOL FreeResource(HGLOBAL) { return FALSE; }

namespace pel::user {

std::vector<ResourceBytes> ResourcesOfType(HMODULE module, LPCSTR type) {
  std::vector<ResourceBytes> out;
  if (!type) return out;
  uintptr_t m = ModuleOf(module);
  std::lock_guard<std::mutex> guard(Lock());
  for (auto& r : Tables()) {
    if (r.module != m) continue;
    for (size_t i = 0; i < r.table->count; ++i) {
      const PelResource& e = r.table->entries[i];
      if (SameName(type, 0, e.typeName, e.type)) out.push_back({e.data, e.size});
    }
  }
  return out;
}

// Searches the one table it is given, so neither the lock nor a registration is needed.
LPCSTR TableString(const PelResourceTable* table, UINT id, int* length) {
  if (!table || id > 0xFFFF) return nullptr;
  // Blocks count from 1: ids 0 to 15 are in block 1, and id 35 is in block 35 / 16 + 1 = 3.
  WORD block = static_cast<WORD>(id / 16 + 1);
  for (size_t i = 0; i < table->count; ++i) {
    const PelResource& e = table->entries[i];
    if (!e.typeName && e.type == 6 && !e.name && e.id == block) return StringInBlock(e, id, length);
  }
  return nullptr;
}

}  // namespace pel::user

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (!buffer || size < 0 || id > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const PelResource* block =
      Find(ModuleOf(reinterpret_cast<HMODULE>(instance)), MAKEINTRESOURCEA(id / 16 + 1), RT_STRING);
  int length = 0;
  LPCSTR text = block ? StringInBlock(*block, id, &length) : nullptr;
  if (!text) {
    if (size > 0) buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // With size 0 the buffer receives a pointer to the text inside the resource instead of a copy,
  // so it must have room for a pointer.
  if (size == 0) {
    *reinterpret_cast<LPCSTR*>(buffer) = text;
    return length;
  }
  lstrcpynA(buffer, text, size);
  // Counts what was stored: a 10-character string read with size 5 gives 4.
  return lstrlenA(buffer);
}

namespace {
std::mutex& HelpLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<pel::user::WinHelpCall>& HelpCalls() {
  static auto* v = new std::vector<pel::user::WinHelpCall>;
  return *v;
}
}  // namespace

BOOL WinHelpA(HWND hwnd, LPCSTR file, UINT command, ULONG_PTR data) {
  std::lock_guard<std::mutex> guard(HelpLock());
  auto& calls = HelpCalls();
  // Keeps the last 64 calls; a further one pushes out the oldest.
  if (calls.size() >= 64) calls.erase(calls.begin());
  calls.push_back({hwnd, file ? file : "", command, data});
  return TRUE;
}

std::vector<pel::user::WinHelpCall> pel::user::WinHelpCalls() {
  std::lock_guard<std::mutex> guard(HelpLock());
  return HelpCalls();
}

void pel::user::ClearWinHelpCalls() {
  std::lock_guard<std::mutex> guard(HelpLock());
  HelpCalls().clear();
}

// ---- dialog templates

namespace {

// Reads values one after another from a block it does not own. Once a read fails, ok stays false,
// so a caller can read a run of fields and test ok at the end.
struct Reader {
  const BYTE* p;
  size_t size, pos = 0;
  bool ok = true;
  template <class T>
  T Get() {
    T v{};
    // A failed read gives zero and leaves pos where it was.
    if (pos + sizeof v > size) {
      ok = false;
      return v;
    }
    memcpy(&v, p + pos, sizeof v);
    pos += sizeof v;
    return v;
  }
  std::u16string Text() {
    std::u16string s;
    for (;;) {
      char16_t c = Get<char16_t>();
      if (!ok || c == 0) return s;
      // Limits a text to 4097 units, so data without an ending zero cannot grow the string without
      // end.
      if (s.size() > 4096) {
        ok = false;
        return s;
      }
      s.push_back(c);
    }
  }
  // A text, or 0xFFFF and a number.
  void NameOrNumber(std::u16string* text, WORD* number) {
    size_t at = pos;
    char16_t first = Get<char16_t>();
    if (!ok) return;
    if (first == 0xFFFF) {
      *number = Get<WORD>();
      return;
    }
    // The unit just read was the first of the text, so it is read again from there; a zero gives
    // an empty text.
    pos = at;
    *text = Text();
  }
  // Rounds up from the start of the template: 5 becomes 8, and 8 stays. This can step past the
  // end, after which the next Get fails.
  void Align4() { pos = (pos + 3) & ~size_t{3}; }
};

}  // namespace

// Everything is gathered in a local template and moved out at the end, so on failure *out is
// untouched.
bool pel::user::ReadDialogTemplate(const void* data, size_t size, DialogTemplate* out) {
  if (!data || !out) return false;
  Reader r{static_cast<const BYTE*>(data), size};
  DialogTemplate t;
  // The extended form begins with version 1 and the signature 0xFFFF.
  if (size >= 4 && r.p[2] == 0xFF && r.p[3] == 0xFF) {
    t.extended = true;
    t.version = r.Get<WORD>();
    r.Get<WORD>();
    t.helpId = r.Get<DWORD>();
    t.exStyle = r.Get<DWORD>();
    t.style = r.Get<DWORD>();
    if (t.version != 1) return false;
  } else {
    // The older form has the style before the extended style, the reverse of the extended form;
    // the same holds for items below.
    t.style = r.Get<DWORD>();
    t.exStyle = r.Get<DWORD>();
  }
  WORD count = r.Get<WORD>();
  t.x = r.Get<short>();
  t.y = r.Get<short>();
  t.cx = r.Get<short>();
  t.cy = r.Get<short>();
  r.NameOrNumber(&t.menu, &t.menuId);
  r.NameOrNumber(&t.className, &t.classId);
  t.title = r.Text();
  if (t.style & DS_SETFONT) {
    t.pointSize = r.Get<WORD>();
    if (t.extended) {
      t.weight = r.Get<WORD>();
      t.italic = r.Get<BYTE>();
      t.charset = r.Get<BYTE>();
    }
    t.fontName = r.Text();
  }
  // The count comes from the data, so the loop also ends at the first failed read.
  for (WORD i = 0; i < count && r.ok; ++i) {
    r.Align4();
    DialogItem item;
    if (t.extended) {
      item.helpId = r.Get<DWORD>();
      item.exStyle = r.Get<DWORD>();
      item.style = r.Get<DWORD>();
    } else {
      item.style = r.Get<DWORD>();
      item.exStyle = r.Get<DWORD>();
    }
    item.x = r.Get<short>();
    item.y = r.Get<short>();
    item.cx = r.Get<short>();
    item.cy = r.Get<short>();
    // The extended form keeps a 32-bit id; the window id is its low word either way.
    item.id = t.extended ? static_cast<WORD>(r.Get<DWORD>()) : r.Get<WORD>();
    r.NameOrNumber(&item.className, &item.classId);
    r.NameOrNumber(&item.title, &item.titleId);
    WORD extra = r.Get<WORD>();
    // The min keeps the subtraction from wrapping round when pos is past the end.
    if (extra > r.size - std::min(r.size, r.pos)) r.ok = false;
    if (r.ok) {
      item.extra.assign(r.p + r.pos, r.p + r.pos + extra);
      r.pos += extra;
    }
    t.items.push_back(std::move(item));
  }
  if (!r.ok) return false;
  *out = std::move(t);
  return true;
}

// ---- menus and accelerators

namespace {

// Reads items until one carries MF_END, and calls itself for each popup. The depth limit bounds
// the recursion and the item limit bounds one level, whatever the data says.
bool MenuLevel(Reader& r, std::vector<pel::user::MenuItem>* out, int depth) {
  if (depth > 16) return false;
  for (;;) {
    pel::user::MenuItem item;
    WORD flags = r.Get<WORD>();
    if (!r.ok) return false;
    // MF_END marks the last item in the layout and says nothing of the item itself, so it is not
    // passed on.
    item.flags = flags & ~MF_END;
    if (flags & MF_POPUP) {
      // A popup has no id; its text is followed directly by its own items.
      item.text = r.Text();
      if (!r.ok || !MenuLevel(r, &item.items, depth + 1)) return false;
    } else {
      item.id = r.Get<WORD>();
      item.text = r.Text();
      if (!r.ok) return false;
    }
    out->push_back(std::move(item));
    if (out->size() > 4096) return false;
    if (flags & MF_END) return true;
  }
}

std::mutex& AccelLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<uintptr_t, std::vector<ACCEL>>& AccelTables() {
  static auto* t = new std::map<uintptr_t, std::vector<ACCEL>>;
  return *t;
}

}  // namespace

bool pel::user::ReadMenuTemplate(const void* data, size_t size, std::vector<MenuItem>* out) {
  if (!data || !out) return false;
  Reader r{static_cast<const BYTE*>(data), size};
  WORD version = r.Get<WORD>(), headerSize = r.Get<WORD>();
  // Testing ok first ensures that size is at least 4, so size - r.pos cannot wrap.
  if (!r.ok || version != 0 || headerSize > size - r.pos) return false;
  r.pos += headerSize;
  std::vector<MenuItem> items;
  if (!MenuLevel(r, &items, 0)) return false;
  *out = std::move(items);
  return true;
}

bool pel::user::ReadAcceleratorTable(const void* data, size_t size, std::vector<ACCEL>* out) {
  if (!data || !out || size < 8) return false;
  Reader r{static_cast<const BYTE*>(data), size};
  std::vector<ACCEL> entries;
  for (;;) {
    WORD flags = r.Get<WORD>(), key = r.Get<WORD>(), cmd = r.Get<WORD>();
    // The fourth word is dropped, which brings the reader to the next 8-byte entry.
    r.Get<WORD>();
    if (!r.ok) return false;
    // Bit 0x80 ends the table and is not stored: flags 0x89 are kept as 0x09 and stop the loop.
    entries.push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), key, cmd});
    if (flags & 0x80) break;
  }
  *out = std::move(entries);
  return true;
}

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
  HRSRC r = FindResourceA(reinterpret_cast<HMODULE>(instance), name, RT_ACCELERATOR);
  std::vector<ACCEL> entries;
  if (!r || !pel::user::ReadAcceleratorTable(LockResource(LoadResource(nullptr, r)), SizeofResource(nullptr, r),
                                             &entries))
    return nullptr;
  // Kept per resource, so loading it again gives the same table.
  std::lock_guard<std::mutex> guard(AccelLock());
  AccelTables()[reinterpret_cast<uintptr_t>(r)] = entries;
  return reinterpret_cast<HACCEL>(r);
}

int CopyAcceleratorTableA(HACCEL table, LPACCEL entries, int count) {
  std::lock_guard<std::mutex> guard(AccelLock());
  auto it = AccelTables().find(reinterpret_cast<uintptr_t>(table));
  if (it == AccelTables().end()) return 0;
  // Without a buffer the call answers how many entries there are.
  if (!entries) return static_cast<int>(it->second.size());
  int n = std::min<int>(count, static_cast<int>(it->second.size()));
  for (int i = 0; i < n; ++i) entries[i] = it->second[static_cast<size_t>(i)];
  return n;
}

// Made tables take odd handles above any resource's, so destroying one never drops a loaded one.
constexpr uintptr_t kMadeAccelBit = uintptr_t{1} << 62;

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  static uintptr_t next = kMadeAccelBit | 1;
  std::lock_guard<std::mutex> guard(AccelLock());
  uintptr_t h = next;
  // Steps by two so that the handles stay odd.
  next += 2;
  AccelTables()[h] = std::vector<ACCEL>(entries, entries + count);
  return reinterpret_cast<HACCEL>(h);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  std::lock_guard<std::mutex> guard(AccelLock());
  auto key = reinterpret_cast<uintptr_t>(table);
  if (!AccelTables().count(key)) return FALSE;
  // A loaded table stays in the map, since its handle is shared by every load of that resource;
  // the call still reports success.
  if (key & kMadeAccelBit) AccelTables().erase(key);
  return TRUE;
}

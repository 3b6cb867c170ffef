// The control table, the machine-wide counters and the shared list of browser windows.
#include <cstdio>
#include <cstring>
#include <atomic>
#include <mutex>
#include <vector>

#include "gdi/owned.h"
#include "pagekit/genfunc.h"
#include "pagekit/genshared.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmsettings.h"
#include "win32/owned.h"

// RegisterWindowClasses registers this name with DefWindowProcA as its procedure; the control's
// own window has a separate class name.
const char* const kHtmWindowClassName = "PlkHTMLBrowserWndClass";

namespace {

constexpr unsigned long kMaxEntries = 1000;
// The browser count lives in the low 24 bits of a shared value; the top eight bits are carried
// through every update unchanged.
constexpr DWORD kCountBits = 0x00FFFFFF;

// Holds the registered controls in fixed slots. A null slot is free, and count moves together with
// the slots under the lock, so HtmControlCount needs no scan.
struct ControlTable {
  std::mutex lock;
  CRURUrizareCtrl* slots[kHtmMaxControls] = {};
  int count = 0;
};
// A function-local static is built on first use, so a control registered during static
// initialisation still finds a constructed table.
ControlTable& Table() {
  static ControlTable table;
  return table;
}

}  // namespace

// Takes the lowest free slot and returns false when all are taken. There is no check for
// duplicates: a control registered twice holds two slots, and each unregister frees one of them.
bool HtmRegisterControl(CRURUrizareCtrl* control) {
  ControlTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  for (auto& slot : t.slots)
    if (!slot) {
      slot = control;
      ++t.count;
      return true;
    }
  return false;
}

void HtmUnregisterControl(CRURUrizareCtrl* control) {
  ControlTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  // The test on control matters: a null argument would otherwise match a free slot and lower count
  // for nothing.
  for (auto& slot : t.slots)
    if (slot == control && control) {
      slot = nullptr;
      --t.count;
      return;
    }
}

// Finds the occupied slot with the highest index, which need not be the newest control. With A, B
// and C in slots 0 to 2, removing A and adding D puts D in slot 0, and C is still returned.
CRURUrizareCtrl* HtmGetLastControl() {
  ControlTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  for (int i = kHtmMaxControls - 1; i >= 0; --i)
    if (t.slots[i]) return t.slots[i];
  return nullptr;
}

CRURUrizareCtrl* HtmGetControlAt(int slot) {
  ControlTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  // An index out of range gives null, the same answer as a free slot. The lock covers the lookup
  // only, not the later use of the pointer.
  return slot >= 0 && slot < kHtmMaxControls ? t.slots[slot] : nullptr;
}

int HtmControlCount() {
  ControlTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.count;
}

LONG HtmMakeFrameId() {
  static CGenSharedID ids(0, 0x7FFFFFF0, 1);
  // The id starts at 0, which RootFrameId reads as "no id yet".
  unsigned long id = 0;
  ids.MakeID(id);
  return static_cast<LONG>(id);
}

LONG HtmMakeCommandId() {
  static CGenSharedID ids(3, 0x7FFFFFFF, 1);
  unsigned long id = 0;
  ids.MakeID(id);
  return static_cast<LONG>(id);
}

static CGenSharedValue& BrowserCounter() {
  static CGenSharedValue value(4);
  return value;
}

DWORD HtmBrowserWindowCount() {
  unsigned long v = 0;
  BrowserCounter().GetValue(v);
  return static_cast<DWORD>(v & kCountBits);
}

// Only the sign of delta counts: a positive value adds one, anything else takes one away.
void HtmAddBrowserWindow(int delta) {
  if (delta > 0)
    BrowserCounter().CalcValue([](unsigned long v) -> unsigned long {
      const unsigned long n = v & kCountBits;
      // The count stops at its maximum instead of carrying into the top byte: 0x05000001 becomes
      // 0x05000002, but 0x05FFFFFF stays as it is.
      return (v & ~static_cast<unsigned long>(kCountBits)) | (n < kCountBits ? n + 1 : n);
    });
  else
    BrowserCounter().CalcValue([](unsigned long v) -> unsigned long {
      const unsigned long n = v & kCountBits;
      // The count stops at zero, so 0x05000000 stays unchanged and no borrow reaches the top byte.
      return (v & ~static_cast<unsigned long>(kCountBits)) | (n ? n - 1 : 0);
    });
}

// ---- the shared palette

namespace {

// One palette shared by the controls of this process. Mode -1 means undecided, 0 means the display
// needs no palette, and 8 or 256 mean one was requested. The flag changed gathers realize results
// until HtmResetPaletteFlag clears it.
struct SharedPalette {
  std::mutex lock;
  pel::gdi::OwnedObject<HPALETTE> palette;
  int mode = -1;
  std::atomic<UINT> changed{0};
};
// Decides the palette while its mode is -1 (at first use, and again after a rebuild).
void DecidePalette(SharedPalette& p) {
  // Both callers hold the lock here. The early return lets Palette() call this on each access at
  // no cost once a mode is set.
  if (p.mode != -1) return;
  // Bits per pixel times planes; the layer's surfaces have one plane.
  const int depth = [] {
    pel::gdi::WindowDC screen(nullptr);
    // If no screen context can be had, a depth of 24 is assumed, which leads to mode 0 and no
    // palette.
    return screen ? GetDeviceCaps(screen.get(), BITSPIXEL) : 24;
  }();
  // From 15 bits per pixel upwards colours are written directly. A depth of 16 ends here with mode
  // 0, a depth of 8 goes on to mode 256, and a depth of 1 to mode 8.
  if (depth >= 15) {
    p.mode = 0;
    return;
  }
  p.mode = depth == 1 ? 8 : 256;
  // LOGPALETTE already contains one entry, so the block has room for the 256 entries filled below
  // and one spare.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  GENGetPaletteEntry(lp->palPalEntry);
  p.palette.reset(CreatePalette(lp));
}
// The lock is held only while the palette is decided and is released on return, which lets
// HtmRedecideSharedPalette take it again.
SharedPalette& Palette() {
  static SharedPalette p;
  std::lock_guard<std::mutex> hold(p.lock);
  DecidePalette(p);
  return p;
}

}  // namespace

HPALETTE HtmGetSharedPalette() { return Palette().palette.get(); }
int HtmPaletteMode() { return Palette().mode; }

UINT HtmRealizeSharedPalette(HDC dc, BOOL background) {
  SharedPalette& p = Palette();
  if (!p.palette || !dc) return 0;
  // RealizePalette works on the palette selected into the context, so the selection has to come
  // first.
  SelectPalette(dc, p.palette.get(), background);
  const UINT n = RealizePalette(dc);
  // Results are combined by OR, not added: after a realize that returned 3, one that returns 0
  // still yields 3. Read the result as "something changed since the last reset", not as a number
  // of entries.
  p.changed |= n;
  return p.changed.load();
}

void HtmResetPaletteFlag() { Palette().changed = 0; }

void HtmRedecideSharedPalette() {
  // Palette() must have let go of the lock before the next line, because a std::mutex can't be
  // locked twice by one thread.
  SharedPalette& p = Palette();
  std::lock_guard<std::mutex> hold(p.lock);
  // The old palette goes first, since DecidePalette creates none for a deep display and would
  // otherwise leave the old one in place. Mode must be -1 again or DecidePalette returns at once.
  p.palette.reset();
  p.mode = -1;
  DecidePalette(p);
}

// ---- the window list

uint32_t HtmParseHex8(const char* text) {
  // Reads exactly eight digits of either case, so "0000001F" gives 31. A shorter string stops at
  // its terminator, which is no hex digit, and gives 0. A result of 0 therefore means either bad
  // text or a true zero.
  uint32_t v = 0;
  for (int i = 0; i < 8; ++i) {
    const char c = text[i];
    uint32_t d;
    if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
    else return 0;
    v = v << 4 | d;
  }
  return v;
}

// Keeps the low 32 bits of the handle, the width in which list ids and entries store it.
uint32_t HtmWindowWord(HWND hwnd) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd)); }

CHtmWindowList::CHtmWindowList() { m_guard.reset(CreateSemaphoreA(nullptr, 1, 1, nullptr)); }

// Withdraws the window from the list: its entries are removed under the array's lock, then the
// event is signalled, so whoever wakes on it no longer finds them. The array is released last.
CHtmWindowList::~CHtmWindowList() {
  if (m_pArray) {
    // Only a window that attached to an opener's chain was counted.
    if (m_openerId != 0 && m_openerId != -1) HtmAddBrowserWindow(-1);
    m_pArray->Lock();
    // Runs from the end so that a removal can't shift an entry that is still to be visited.
    for (long i = static_cast<long>(m_pArray->GetSize()) - 1; i >= 0; --i) {
      HtmWindowEntry e{};
      if (m_pArray->GetAt(static_cast<unsigned long>(i), reinterpret_cast<unsigned char*>(&e)) &&
          e.windowId == m_windowId)
        m_pArray->RemoveAt(static_cast<unsigned long>(i));
    }
    m_pArray->Unlock();
    SetEvent("_pkTerm");
    m_pArray.reset();
  }
}

// Expects eight hex digits, a separator, eight hex digits, a separator and an optional name.
// "000a01f4,00000003,main" gives list 0xa01f4, opener 3 and the name "main". The outputs are
// written only on success, and each may be null.
bool CHtmWindowList::ParseOpenerArgument(const char* text, uint32_t* listId, uint32_t* openerId, std::string* name) {
  if (!text || !*text) return false;
  // Each group is read only when the text reaches that far; the separators are not checked.
  const size_t n = std::strlen(text);
  const uint32_t list = n >= 8 ? HtmParseHex8(text) : 0;
  const uint32_t opener = n >= 17 ? HtmParseHex8(text + 9) : 0;
  // Zero is never accepted as an id, so malformed digits and missing groups are refused by the
  // same test.
  if (!list || !opener) return false;
  if (listId) *listId = list;
  if (openerId) *openerId = opener;
  if (name) *name = n > 18 ? std::string(text + 18) : std::string();
  return true;
}

// Joins the opener's list when the argument parses, otherwise starts a new one. A second call with
// the array already open changes nothing and returns 1.
int CHtmWindowList::Init(const char* argument, CHtmFrameWnd* root, CHtmScriptHost* host) {
  if (m_pArray) return 1;
  uint32_t list = 0, opener = 0;
  std::string name;
  if (ParseOpenerArgument(argument, &list, &opener, &name)) {
    if (!name.empty() && root) root->SetTargetName(name.c_str());
    return Attach(list, opener, root, host);
  }
  return Create(root, host);
}

// The array's name is built from m_listId, so that must be set first. A window that attaches with
// the same id arrives at the same name.
bool CHtmWindowList::OpenArray() {
  std::string name;
  if (!FormatName(&name)) return false;
  m_pArray = std::make_unique<CGenSharedArray>(kMaxEntries, sizeof(HtmWindowEntry), name.c_str());
  return true;
}

static int32_t RootFrameId(CHtmFrameWnd* root) {
  if (!root) return 0;
  // The id is made on first need and kept in the frame's node, so later calls return the same one.
  if (root->m_node.m_nFrameId == 0) root->m_node.m_nFrameId = HtmMakeFrameId();
  return root->m_node.m_nFrameId;
}

static CHtmDocument* RootDocument(CHtmFrameWnd* root) { return root ? &root->m_document : nullptr; }

// Starts a list with this window as its first member. The window's handle word doubles as the list
// id, and the opener id of -1 tells the destructor that this window was never added to the browser
// count.
int CHtmWindowList::Create(CHtmFrameWnd* root, CHtmScriptHost* host) {
  if (m_listId || m_pArray || !root) return 0;
  m_window = HtmWindowWord(root->GetSafeHwnd());
  m_listId = m_window;
  m_windowId = RootFrameId(root);
  m_openerId = -1;
  m_pRoot = root;
  if (!m_listId || !OpenArray()) {
    // Clearing the id lets Create be tried again, since a nonzero one is refused at the top.
    m_listId = 0;
    return 0;
  }
  m_pArray->Lock();
  const int added = AddEntry({m_window, 0, m_windowId, -1, m_windowId, -1});
  m_pArray->Unlock();
  if (HtmModule().javaScript && host) host->EntryWindow(m_windowId, -1, RootDocument(root));
  return added;
}

// Joins the list named by listId under the opener's id. Unlike Create it hands its window id over,
// signals "_pkStart" and raises the browser count.
int CHtmWindowList::Attach(uint32_t listId, uint32_t openerId, CHtmFrameWnd* root, CHtmScriptHost* host) {
  if (m_pArray || !listId || !root) return 0;
  m_listId = listId;
  m_window = HtmWindowWord(root->GetSafeHwnd());
  m_windowId = RootFrameId(root);
  m_openerId = static_cast<int32_t>(openerId);
  m_pRoot = root;
  if (!OpenArray()) return 0;
  m_pArray->Lock();
  const int added = AddEntry({m_window, 0, m_windowId, -1, m_windowId, m_openerId});
  m_pArray->Unlock();
  CGenSharedValue handOver(2);
  // The window id is stored before the event is set, so a waiter that wakes on the event can read
  // it.
  handOver.SetValue(static_cast<unsigned long>(static_cast<uint32_t>(m_windowId)));
  SetEvent("_pkStart");
  if (HtmModule().javaScript && host) host->EntryWindow(m_windowId, -1, RootDocument(root));
  HtmAddBrowserWindow(1);
  return added;
}

// Takes no lock itself; Create and Attach hold the array's lock around the call.
int CHtmWindowList::AddEntry(const HtmWindowEntry& entry) {
  if (!m_pArray) return 0;
  return m_pArray->Add(&entry) ? 1 : 0;
}

// Stops at the first entry whose frame id matches. When none does, index is -1 and copy is left
// untouched.
bool CHtmWindowList::FindById(int32_t frameId, int* index, HtmWindowEntry* copy) {
  if (index) *index = -1;
  if (!m_pArray) return false;
  m_pArray->Lock();
  bool found = false;
  for (unsigned long i = 0; i < m_pArray->GetSize() && !found; ++i) {
    HtmWindowEntry e{};
    if (!m_pArray->GetAt(i, reinterpret_cast<unsigned char*>(&e)) || e.frameId != frameId) continue;
    found = true;
    if (index) *index = static_cast<int>(i);
    if (copy) *copy = e;
  }
  m_pArray->Unlock();
  return found;
}

void CHtmWindowList::RemoveFrame(int32_t frameId) {
  if (!m_pArray) return;
  m_pArray->Lock();
  for (long i = static_cast<long>(m_pArray->GetSize()) - 1; i >= 0; --i) {
    HtmWindowEntry e{};
    if (!m_pArray->GetAt(static_cast<unsigned long>(i), reinterpret_cast<unsigned char*>(&e))) continue;
    // Drops the frame's own entry, those of its direct children, and everything in the window when
    // frameId is a window id. Deeper descendants in the same window need calls of their own.
    if (e.frameId == frameId || e.parentId == frameId || e.windowId == frameId)
      m_pArray->RemoveAt(static_cast<unsigned long>(i));
  }
  m_pArray->Unlock();
}

int CHtmWindowList::ReadEntries(HtmWindowEntry* out, int max) {
  if (!m_pArray) return 0;
  m_pArray->Lock();
  int n = 0;
  for (unsigned long i = 0; i < m_pArray->GetSize() && n < max; ++i)
    if (m_pArray->GetAt(i, reinterpret_cast<unsigned char*>(&out[n]))) ++n;
  m_pArray->Unlock();
  return n;
}

// Appends the list id as eight hex digits: list 0x1a2b gives "_PLHTMWinArray00001a2b", or
// "_pkTerm00001a2b" with that base. Without a list id there is no name, and out stays unchanged.
bool CHtmWindowList::FormatName(std::string* out, const char* base) const {
  if (!m_listId) return false;
  char name[96];
  std::snprintf(name, sizeof name, "%s%08x", base ? base : "_PLHTMWinArray", static_cast<unsigned>(m_listId));
  *out = name;
  return true;
}

void CHtmWindowList::SetEvent(const char* base) {
  std::string name;
  if (!FormatName(&name, base)) return;
  // CreateEventA opens the event if the name already exists. It is a manual-reset event, so it
  // stays signalled, but the object lasts only while some handle to it is open; this one closes on
  // return.
  pel::win32::UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
  if (event) ::SetEvent(event.get());
}

// Catalogued message boxes: the catalog module list, message records, placeholders, button
// sets, the standard box, the timed notice and the entry QvMessageBox.
#include "qvkit/qvmsgbox.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "gdi/gdi.h"
#include "mfc/afxapp.h"
#include "qvkit/qvappstate.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvprofile.h"
#include "qvkit/qvregistry.h"
#include "qvkit/qvutil.h"
#include "user/dialogs.h"
#include "user/resources.h"
#include "win32/file.h"
#include "win32/handles.h"
#include "win32/library.h"
#include "win32/owned.h"
#include "win32/strings.h"
#include "win32/codepage.h"

const PelResourceTable* QvKitResourceTable();

const PelResourceTable* QvKitResources() { return QvKitResourceTable(); }

namespace {

constexpr char kCatalogName[] = "PLCDLGJ.TBL";
constexpr WORD kHeaderWords[4] = {6503, 808, 2050, 0};

struct CatalogEntry {
  std::string path;
  HMODULE module = nullptr;
  bool headerRead = false;
  std::vector<WORD> groups;
};

struct CatalogState {
  bool initialised = false;
  bool firstSearched = false;
  std::vector<CatalogEntry> entries;
  // The current message and the module it came from.
  bool haveCurrent = false;
  QvCatalogMessage current;
  HMODULE currentModule = nullptr;
};

// Never destroyed: the kit's terminate frees the modules from a static destructor of its host,
// which may run after this state would have been destroyed.
CatalogState& S() {
  static CatalogState* s = new CatalogState;
  return *s;
}

bool g_busy = false;
bool g_autoAnswer = false;
QvMessageBoxWatcher g_watcher = nullptr;


// A resource's bytes, or null; *size gets its size.
const BYTE* Resource(HMODULE module, LPCSTR name, LPCSTR type, DWORD* size) {
  *size = 0;
  HRSRC r = ::FindResourceA(module, name, type);
  if (!r) return nullptr;
  *size = ::SizeofResource(module, r);
  return static_cast<const BYTE*>(::LockResource(::LoadResource(module, r)));
}

WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Dword(const BYTE* p) { return Word(p) | (static_cast<DWORD>(Word(p + 2)) << 16); }

bool ReadHeader(CatalogEntry& e) {
  DWORD size = 0;
  const BYTE* h = Resource(e.module, MAKEINTRESOURCEA(1), RT_RCDATA, &size);
  if (!h || size < 18) return false;
  for (int i = 0; i < 4; ++i)
    if (Word(h + 2 * i) != kHeaderWords[i]) return false;
  if (Word(h + 12) != 1 || Word(h + 14) != 1) return false;
  int count = std::min<int>(Word(h + 16), 10);
  if (size < 18u + 2u * count) return false;
  e.groups.clear();
  for (int i = 0; i < count; ++i) e.groups.push_back(Word(h + 18 + 2 * i));
  e.headerRead = true;
  return true;
}

std::string LoadString(HMODULE module, UINT id, int size) {
  if (!id) return {};
  std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
  int n = ::LoadStringA(module, id, buffer.data(), size + 1);
  return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

std::string KitString(UINT id) {
  int length = 0;
  LPCSTR s = pel::user::TableString(QvKitResources(), id, &length);
  return s ? std::string(s, static_cast<size_t>(length)) : std::string();
}

bool IsLead(unsigned char c) { return pel::cp932::IsLeadByte(c); }

// One button set (16 bytes) of a message's button sets (48 bytes), or null.
const BYTE* SetOf(HMODULE module, WORD setsId, int set) {
  if (!module || !setsId || set < 1 || set > 3) return nullptr;
  DWORD size = 0;
  const BYTE* b = Resource(module, MAKEINTRESOURCEA(setsId), RT_RCDATA, &size);
  return b && size >= 48 ? b + 16 * (set - 1) : nullptr;
}

const BYTE* SetOf(int set) {
  if (!S().haveCurrent) return nullptr;
  return SetOf(S().currentModule, S().current.buttonSetsId, set);
}

int ResultOf(HMODULE module, WORD setsId, int position, int set) {
  if (position == -1 || set == -1) return 1;
  const BYTE* s = SetOf(module, setsId, set);
  if (!s || position < 1 || position > std::min<int>(Word(s + 4), 5)) return 0;
  WORD label = Word(s + 6 + 2 * (position - 1));
  DWORD size = 0;
  const BYTE* results = Resource(module, MAKEINTRESOURCEA(2), RT_RCDATA, &size);
  if (!results || !label || static_cast<DWORD>(label) * 2 > size) return 0;
  return Word(results + 2 * (label - 1));
}

// Case-insensitive comparison that keeps double-byte characters whole.
bool SameName(const char* a, const char* b) {
  while (*a && *b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (IsLead(x) || IsLead(y)) {
      if (x != y || !a[1] || a[1] != b[1]) return false;
      a += 2, b += 2;
      continue;
    }
    if (std::tolower(x) != std::tolower(y)) return false;
    ++a, ++b;
  }
  return *a == *b;
}

}  // namespace

void QvReleaseCatalogs() {
  QvFreeCatalogModules();
  S().haveCurrent = false;
  S().current = QvCatalogMessage{};
  S().currentModule = nullptr;
  S().initialised = false;
  S().firstSearched = false;
}

void QvInitCatalogList() {
  QvFreeCatalogModules();
  S().initialised = true;
  S().firstSearched = false;
  char folder[260] = {};
  CQvProfile profile;
  profile.Open("Common\\SETUP\\Folder");
  int got = profile.GetString(nullptr, "Pllib32", folder, sizeof folder, "");
  folder[sizeof folder - 1] = 0;
  std::string path = folder;
  if (got > 0 && !path.empty()) path += "\\";
  path += kCatalogName;
  QvAddCatalogModule(path.c_str());
}

int QvAddCatalogModule(const char* path) {
  if (!S().initialised) QvInitCatalogList();
  if (!path || !*path) return -10;
  for (auto& e : S().entries)
    if (e.path == path) return 1;
  if (static_cast<int>(S().entries.size()) >= kQvMaxCatalogModules) return -1;
  CatalogEntry e;
  e.path = path;
  S().entries.push_back(std::move(e));
  return 0;
}

int QvCatalogModuleCount() { return static_cast<int>(S().entries.size()); }
std::string QvCatalogModulePath(int index) {
  return index >= 0 && index < QvCatalogModuleCount() ? S().entries[static_cast<size_t>(index)].path : std::string();
}

HMODULE QvFindCatalogModule(DWORD messageId) {
  auto& entries = S().entries;
  if (!S().firstSearched && !entries.empty()) {
    S().firstSearched = true;
    pel::win32::UniqueHandle f(
        ::CreateFileA(entries[0].path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!f) entries[0].path = kCatalogName;  // the library search applies to a plain name
  }
  WORD group = HIWORD(messageId);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->path.empty()) continue;
    if (!it->module) it->module = ::LoadLibraryExA(it->path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!it->module) continue;
    if (!it->headerRead && !ReadHeader(*it)) continue;
    if (std::find(it->groups.begin(), it->groups.end(), group) != it->groups.end()) return it->module;
  }
  return nullptr;
}

void QvFreeCatalogModules() {
  for (auto& e : S().entries)
    if (e.module) ::FreeLibrary(e.module);
  S().entries.clear();
  S().currentModule = nullptr;
}

BOOL QvLoadCatalogMessage(DWORD messageId, QvCatalogMessage* out) {
  HMODULE module = QvFindCatalogModule(messageId);
  WORD group = HIWORD(messageId), number = LOWORD(messageId);
  if (!module || !number || group > 0xFFFF - 256) return FALSE;
  DWORD size = 0;
  const BYTE* r = Resource(module, MAKEINTRESOURCEA(number), MAKEINTRESOURCEA(group + 256), &size);
  if (!r || size < 30) return FALSE;
  QvCatalogMessage m;
  m.textId = Word(r + 4);
  m.helpFileId = Word(r + 6);
  m.helpWindowId = Word(r + 10);
  m.buttonSetsId = Word(r + 12);
  m.type = Word(r + 14);
  m.placeholderCount = Word(r + 16);
  WORD placeholdersId = Word(r + 18);
  m.helpContext = Dword(r + 20);
  S().haveCurrent = true;
  S().current = m;
  S().currentModule = module;
  if (m.placeholderCount > 4) return FALSE;  // a record that names more than the message can hold
  if (placeholdersId) {
    const BYTE* p = Resource(module, MAKEINTRESOURCEA(placeholdersId), RT_RCDATA, &size);
    if (!p || size < 16) return FALSE;
    for (int i = 0; i < 4; ++i) {
      m.nameIds[i] = Word(p + 2 * i);
      m.positions[i] = Word(p + 8 + 2 * i);
    }
  } else {
    m.placeholderCount = 0;
  }
  S().current = m;
  if (out) *out = m;
  return TRUE;
}

namespace {

// The message's lines, its placeholders put in (byte offsets into the CP932 text; an offset
// inside a double-byte character goes before the next character; offsets past the text's
// end + 1 are dropped).
std::vector<std::string> FormatLines(HMODULE module, QvCatalogMessage& m, const QvPlaceholder* pairs) {
  std::string text = LoadString(module, m.textId, 1024);
  std::string names[4], values[4];
  // The caller's list is read no further than its end or the message's placeholder count.
  int given = 0;
  while (pairs && given < m.placeholderCount && pairs[given].name) ++given;
  for (int i = 0; i < m.placeholderCount; ++i) {
    names[i] = LoadString(module, m.nameIds[i], 32);
    values[i] = names[i];
    for (int j = 0; j < given; ++j) {
      if (SameName(pairs[j].name, names[i].c_str())) {
        values[i] = pairs[j].value ? pairs[j].value : "";
        break;
      }
    }
    m.values[i] = values[i];
  }
  std::string out;
  size_t previous = 0;
  auto insert = [&](size_t from, size_t upTo, bool first) {
    for (int i = 0; i < m.placeholderCount; ++i) {
      size_t p = m.positions[i];
      if ((first ? p <= upTo : (p > from && p <= upTo))) out += values[i].empty() ? "<" + names[i] + ">" : values[i];
    }
  };
  size_t k = 0;
  bool first = true;
  while (k < text.size()) {
    insert(previous, k, first);
    first = false;
    previous = k;
    size_t n = IsLead(static_cast<unsigned char>(text[k])) && k + 1 < text.size() ? 2 : 1;
    out.append(text, k, n);
    k += n;
  }
  insert(previous, text.size() + 1, first);
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i <= out.size(); ++i) {
    if (i == out.size() || out[i] == '\n') {
      if (line.empty() || lines.size() == 8) break;
      lines.push_back(line);
      line.clear();
      if (i == out.size()) break;
      continue;
    }
    if (out[i] != '\r') line += out[i];
    if (IsLead(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) line += out[++i];
  }
  return lines;
}

CString Caption() {
  if (const char* title = QvGetAppTitle()) return CString(title);
  if (auto* app = dynamic_cast<CQvWinApp*>(AfxGetApp())) {
    char buffer[260] = {};
    app->GetAppTitle(buffer, sizeof buffer);
    return CString(buffer);
  }
  LPCSTR name = AfxGetAppName();
  return CString(name ? name : "");
}

}  // namespace

void QvPrepareMessageBox(DWORD messageId, const QvPlaceholder* pairs, int* buttonSet, QvMessageBoxInfo* info,
                         QvCatalogMessage* out, DWORD helpContext, const char* helpPath) {
  if (!info) return;
  *info = QvMessageBoxInfo{};
  QvCatalogMessage m;
  if (!QvLoadCatalogMessage(messageId, &m)) return;
  HMODULE module = S().currentModule;
  std::vector<std::string> lines = FormatLines(module, m, pairs);
  S().current = m;
  if (out) *out = m;
  if (lines.empty()) return;
  info->notFound = false;
  for (size_t i = 0; i < lines.size(); ++i) info->lines[i] = lines[i].c_str();
  info->lineCount = static_cast<int>(lines.size());
  info->caption = Caption();
  info->type = m.type;
  info->helpContext = helpContext ? helpContext : m.helpContext;
  info->helpCommand = info->helpContext ? HELP_CONTEXT : 0;
  if (m.helpContext) {
    std::string path = LoadString(module, m.helpFileId, 260);
    std::string window = LoadString(module, m.helpWindowId, 260);
    if (!window.empty()) path += ">" + window;
    info->helpPath = path.c_str();
  }
  if (helpPath && *helpPath) info->helpPath = helpPath;

  int set = buttonSet ? *buttonSet : 1;
  auto split = [&](const std::string& label, int at) {
    size_t keyLength = !label.empty() && IsLead(static_cast<unsigned char>(label[0])) && label.size() > 1 ? 2 : 1;
    info->buttons[at].key = label.substr(0, keyLength).c_str();
    info->buttons[at].label = label.size() > keyLength ? label.substr(keyLength).c_str() : "";
  };
  if (set == -1) {
    split(KitString(65323), 0);
    info->buttonCount = 1;
    info->defaultButton = 1;
  } else {
    if (set < 1 || set > 3) set = 1;
    if (buttonSet) *buttonSet = set;
    const BYTE* s = SetOf(set);
    int n = 0;
    if (s) {
      int declared = std::min<int>(Word(s + 4), 5);
      for (; n < declared; ++n) {
        std::string label = LoadString(module, Word(s + 6 + 2 * n), 31);
        if (label.empty()) break;
        split(label, n);
      }
      info->defaultButton = Word(s);
    }
    info->buttonCount = n;
  }
  if (info->defaultButton < 1 || info->defaultButton > std::max(info->buttonCount, 1)) info->defaultButton = 1;
  if (info->helpContext) {
    info->buttons[info->buttonCount].label = KitString(65324).c_str();
    info->buttons[info->buttonCount].key = "H";
    ++info->buttonCount;
  }
  // A message whose set names no usable button still gets one way out.
  if (info->buttonCount == 0) {
    split(KitString(65323), 0);
    info->buttonCount = 1;
  }
}

int QvGetButtonResult(int position, int set) {
  if (position == -1 || set == -1) return 1;
  if (!S().haveCurrent) return 0;
  return ResultOf(S().currentModule, S().current.buttonSetsId, position, set);
}

int QvGetDefaultButton(int set) {
  if (set == -1) return 1;
  const BYTE* s = SetOf(set);
  return s ? Word(s) : 0;
}

int QvGetAnswerButton(int set) {
  if (set == -1) return 1;
  const BYTE* s = SetOf(set);
  return s ? Word(s + 2) : 0;
}

QvMessageBoxWatcher QvSetMessageBoxWatcher(QvMessageBoxWatcher watcher) {
  QvMessageBoxWatcher old = g_watcher;
  g_watcher = watcher;
  return old;
}

BOOL QvMessageBoxShowing() { return g_busy; }

BOOL QvSetMessageBoxAutoAnswer(BOOL on) {
  BOOL old = g_autoAnswer;
  g_autoAnswer = on != FALSE;
  return old;
}

// ---- the dialogs

namespace {

const void* KitTemplate(UINT id) {
  const PelResourceTable* t = QvKitResources();
  for (size_t i = 0; t && i < t->count; ++i)
    if (t->entries[i].type == 5 && !t->entries[i].typeName && t->entries[i].id == id) return t->entries[i].data;
  return nullptr;
}

struct Layout {
  int w, h, ch;
  int width, height;
  int widest;
};

Layout BaseLayout(HWND dialog, const QvMessageBoxInfo& info) {
  Layout l{};
  SIZE a = QvMeasureWindowText(dialog, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  l.w = std::max<LONG>(1, a.cx / 26);
  l.h = std::max<LONG>(1, a.cy);
  l.ch = ::GetSystemMetrics(SM_CYSIZE) + 4;
  l.width = 29 * l.w;
  l.height = 5 * l.h + l.ch;
  for (int i = 0; i < info.lineCount; ++i)
    l.widest = std::max<int>(l.widest, QvMeasureWindowText(dialog, info.lines[i]).cx);
  return l;
}

// The window's place: over the main window, or on the screen when there is none or the box
// would leave it.
POINT Centre(int width, int height, int ch) {
  int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
  CWnd* main = AfxGetMainWnd();
  if (main && main->m_hWnd && ::IsWindow(main->m_hWnd)) {
    RECT r;
    ::GetWindowRect(main->m_hWnd, &r);
    int x = r.left + ((r.right - r.left) - width) / 2, y = r.top + ((r.bottom - r.top) - height - ch) / 2;
    if (x >= 0 && y >= 0 && x + width <= sw && y + height <= sh) return POINT{x, y};
  }
  return POINT{(sw - width) / 2, (sh - height - ch) / 2};
}

int FontHeight(HFONT font) {
  LOGFONTA lf{};
  if (font && ::GetObjectA(font, sizeof lf, &lf) && lf.lfHeight) return std::abs(lf.lfHeight);
  return 1;
}

// The template's items start hidden; only those in use are shown as they are placed.
void HideItems(CQvDialog* box, int first, int last) {
  for (int id = first; id <= last; ++id)
    if (CQvDlgItem* item = box->FindItem(id)) item->ShowWindow(SW_HIDE);
}

void Notify(CQvDialog* box) {
  if (g_watcher) g_watcher(box);
}

}  // namespace

CQvMessageBoxDialog::CQvMessageBoxDialog(const QvMessageBoxInfo& info, CWnd* owner) : info_(info) {
  m_pParentWnd = owner;
  indirect_ = KitTemplate(kQvMessageBoxTemplate);
}

int CQvMessageBoxDialog::Run() {
  chosen_ = -1;
  if (DoModal() == -1) return -1;
  return chosen_;
}

BOOL CQvMessageBoxDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  HideItems(this, 1000, 1014);
  Layout l = BaseLayout(m_hWnd, info_);
  unit_ = SIZE{l.w, l.h};
  l.height += 32;
  const int x = 2 * l.w + 2 * l.w + 32;
  if (info_.lineCount * l.h > 32) l.height += info_.lineCount * l.h - 32;
  l.width = std::max(l.width, l.widest + x + 2 * l.w);
  const int n = std::min(info_.buttonCount, 6);
  int widths[6] = {}, total = 0;
  for (int j = 0; j < n; ++j) {
    CString probe = info_.buttons[j].label + "(A)";
    int units = QvMeasureWindowText(m_hWnd, probe).cx / l.w + 4;
    widths[j] = std::max(12, units) * l.w;
    total += widths[j];
  }
  if (n > 0) l.width = std::max(l.width, total + (n - 1) * l.w + 4 * l.w);
  const int top = l.height - 3 * l.h - l.ch;
  POINT at = Centre(l.width, l.height, l.ch);
  // The window's size first, so that the row of buttons is centred in its client area.
  ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, l.width, l.height, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  ::GetClientRect(m_hWnd, &client);

  int y = info_.lineCount == 1 ? top / 2 - l.h / 2 : FontHeight(font_ ? font_ : GetFont());
  for (int i = 0; i < 8; ++i) {
    CQvDlgItem* line = FindItem(1000 + i);
    if (!line) continue;
    if (i < info_.lineCount) {
      line->SetWindowText(info_.lines[i]);
      line->SetWindowPos(nullptr, x, y, l.widest, l.h, SWP_NOZORDER | SWP_SHOWWINDOW);
      y += l.h;
    }
  }
  int bx = ((client.right - client.left) - (total + (n - 1) * l.w)) / 2;
  for (int j = 0; j < n; ++j) {
    CQvDlgItem* button = FindItem(1008 + j);
    if (!button) continue;
    CString caption = info_.buttons[j].label + "(&" + info_.buttons[j].key + ")";
    button->SetWindowText(caption);
    button->SetWindowPos(nullptr, bx, top, widths[j], 2 * l.h, SWP_NOZORDER | SWP_SHOWWINDOW);
    bx += widths[j] + l.w;
  }
  LPCSTR icon = IDI_HAND;
  UINT sound = 0xFFFFFFFF;
  switch (info_.type) {
    case 1: icon = IDI_HAND, sound = MB_ICONHAND; break;
    case 2: icon = IDI_EXCLAMATION, sound = MB_ICONEXCLAMATION; break;
    case 3: icon = IDI_EXCLAMATION, sound = MB_ICONQUESTION; break;
    case 4: icon = IDI_ASTERISK, sound = MB_ICONASTERISK; break;
    default: break;
  }
  ::MessageBeep(sound);
  if (CQvDlgItem* item = FindItem(1014)) {
    item->SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconA(nullptr, icon)), 0);
    item->SetWindowPos(nullptr, 2 * l.w, l.h, 32, 32, SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  int def = info_.defaultButton >= 1 && info_.defaultButton <= n ? info_.defaultButton : 1;
  ::SendMessageA(m_hWnd, DM_SETDEFID, 1007 + def, 0);
  if (CQvDlgItem* d = FindItem(1007 + def)) QvGotoDlgCtrl(d);
  ::SetWindowTextA(m_hWnd, info_.caption);
  ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, l.width, l.height, SWP_NOZORDER | SWP_SHOWWINDOW);
  chosen_ = -1;
  Notify(this);
  return FALSE;
}

BOOL CQvMessageBoxDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam);
  if (id >= 1008 && id <= 1013 && HIWORD(wParam) == BN_CLICKED) {
    int position = id - 1007;
    if (position > info_.buttonCount) return TRUE;
    if (info_.helpContext && position == info_.buttonCount) {
      HWND parent = ::GetParent(m_hWnd);
      ::WinHelpA(parent ? parent : m_hWnd, info_.helpPath, info_.helpCommand, info_.helpContext);
      chosen_ = -1;
      return TRUE;
    }
    chosen_ = position;
    EndDialog(1);
    return TRUE;
  }
  return CQvDialog::OnCommand(wParam, lParam);
}

CQvTimedMessageDialog::CQvTimedMessageDialog(const QvMessageBoxInfo& info, CWnd* owner) : info_(info) {
  m_pParentWnd = owner;
  indirect_ = KitTemplate(kQvTimedMessageTemplate);
}

BOOL CQvTimedMessageDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  HideItems(this, 1000, 1007);
  Layout l = BaseLayout(m_hWnd, info_);
  l.width = std::max(l.width, l.widest + 4 * l.w);
  if (info_.lineCount > 1) l.height += (info_.lineCount - 1) * l.h;
  POINT at = Centre(l.width, l.height, l.ch);
  ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, l.width, l.height, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int y = ((client.bottom - client.top) - info_.lineCount * l.h) / 2;
  for (int i = 0; i < info_.lineCount && i < 8; ++i) {
    CQvDlgItem* line = FindItem(1000 + i);
    if (!line) continue;
    int lw = QvMeasureWindowText(m_hWnd, info_.lines[i]).cx;
    line->SetWindowText(info_.lines[i]);
    line->SetWindowPos(nullptr, ((client.right - client.left) - lw) / 2, y, lw, l.h, SWP_NOZORDER | SWP_SHOWWINDOW);
    y += l.h;
  }
  if (!::SetTimer(m_hWnd, 1, 2000, nullptr)) {
    EndDialog(2);
    return TRUE;
  }
  ::MessageBeep(0);
  ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, l.width, l.height, SWP_NOZORDER | SWP_SHOWWINDOW);
  Notify(this);
  return TRUE;
}

BOOL CQvTimedMessageDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) return TRUE;  // only the timer closes it
  return CQvDialog::OnCommand(wParam, lParam);
}

LRESULT CQvTimedMessageDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == 1) {
    ::KillTimer(m_hWnd, 1);
    EndDialog(2);
    return 0;
  }
  return CQvDialog::WindowProc(msg, wParam, lParam);
}

// ---- the entry

int QvMessageBox(DWORD messageId, const QvPlaceholder* pairs, int buttonSet, DWORD, DWORD helpContext,
                 const char* helpPath) {
  if (!S().initialised) QvInitCatalogList();
  try {
    QvMessageBoxInfo info;
    QvCatalogMessage message;
    QvPrepareMessageBox(messageId, pairs, &buttonSet, &info, &message, helpContext, helpPath);
    if (info.notFound) return -1;
    if (g_busy) {
      // Nothing is shown over an open box; no answer of a box that was never seen may read
      // as the user's consent.
      return info.type == 4 ? 1 : -1;
    }
    struct Busy {
      Busy() { g_busy = true; }
      ~Busy() { g_busy = false; }
    } busy;
    HMODULE module = S().currentModule;
    if (g_autoAnswer && info.type != 1 && info.type != 2) {
      if (info.type == 5) return -1;
      int answer = buttonSet == -1 ? 1 : QvGetAnswerButton(buttonSet);
      return answer > 0 ? ResultOf(module, message.buttonSetsId, answer, buttonSet) : 1;
    }
    if (info.type == 5) {
      CQvTimedMessageDialog notice(info);
      notice.DoModal();
      return -1;
    }
    // The answer comes from the message shown, even when a handler loaded another meanwhile.
    CQvMessageBoxDialog box(info);
    int position = box.Run();
    return position > 0 ? ResultOf(module, message.buttonSetsId, position, buttonSet) : -1;
  } catch (CException* e) {
    e->Delete();
  } catch (std::bad_alloc&) {
  }
  ::MessageBeep(0);
  return -1;
}

// The kit dialog: template preparation, creation, initialisation and the modal run.
#include "qvkit/qvdialog.h"

#include <algorithm>
#include <cstring>

#include "qvkit/qvctrl.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvmap.h"
#include "qvkit/qvwindowless.h"
#include "win32/codepage.h"
#include "win32/system.h"

namespace pel::qvkit {
void SetDialogInputContext(HIMC context);
HIMC DialogInputContext();
}  // namespace pel::qvkit

namespace {

DWORD g_options = 0x73;
thread_local CQvDialog* t_creating = nullptr;

using DialogMap = CQvHashMap<HWND, CQvDialog*, CQvHandleTraits<HWND>>;
DialogMap& KitDialogMap() {
  static DialogMap map;
  return map;
}

// A template given by address alone is read within this bound, as its caller vouches for it.
constexpr size_t kIndirectBound = 0x10000;

size_t EntryChars(const BYTE* entry) { return QvTemplateEntryOrdinal(entry) || !entry ? 2 : QvTemplateEntryText(entry).size() + 1; }

bool Windows9x() { return (GetVersion() & 0x80000000) != 0; }

const BYTE* FindData(HINSTANCE module, LPCSTR name, LPCSTR type, size_t* size) {
  HRSRC r = FindResourceA(module, name, type);
  if (!r) r = FindResourceA(module = nullptr, name, type);
  if (!r) return nullptr;
  *size = SizeofResource(module, r);
  return static_cast<const BYTE*>(LockResource(LoadResource(module, r)));
}

}  // namespace

DWORD QvSetDialogDefaults(DWORD bits) {
  DWORD old = g_options & 0x70;
  g_options = (g_options & ~DWORD(0x70)) | (bits & 0x70);
  return old;
}

DWORD QvGetDialogDefaults() { return g_options; }

void QvForgetKitDialog(HWND hwnd) {
  if (CQvDialog* d = CQvDialog::FromWindow(hwnd)) d->ForgetWindow();
  KitDialogMap().RemoveKey(hwnd);
}

int QvKitDialogCount() { return KitDialogMap().GetCount(); }

void QvWalkDialogExtension(const BYTE* ext, size_t size,
                           const std::function<DWORD(WORD, WORD, DWORD, const BYTE*, DWORD)>& apply) {
  const BYTE* end = ext ? ext + size : nullptr;
  // Each record: control id, kind, data length, data; every length is checked first.
  while (ext && end - ext >= 8) {
    WORD id, kind;
    DWORD length;
    memcpy(&id, ext, 2), memcpy(&kind, ext + 2, 2), memcpy(&length, ext + 4, 4);
    if (id == 0) return;
    const BYTE* data = ext + 8;
    if (static_cast<size_t>(end - data) < length) return;
    // A terminated text with no length says itself how far it goes, within the resource.
    DWORD bound = length ? length : static_cast<DWORD>(end - data);
    DWORD used = std::min(apply(id, kind, length, data, bound), bound);
    ext = data + used;
  }
}

// ---- window classes

BOOL QvEnsureWindowClass(const BYTE* classEntry, HINSTANCE module) {
  if (!classEntry || QvTemplateEntryOrdinal(classEntry)) return TRUE;
  std::u16string wide = QvTemplateEntryText(classEntry);
  if (!wide.empty() && wide[0] == u'{') return TRUE;
  std::string name = pel::cp932::FromUtf16(wide).value_or(std::string());
  if (name.empty()) return FALSE;
  WNDCLASSA wc{};
  if (GetClassInfoA(module, name.c_str(), &wc)) return TRUE;
  CQvCtrlClass* record = nullptr;
  if (QvCtrlClassByName().Lookup(reinterpret_cast<const WCHAR*>(wide.c_str()), record))
    return record->RegisterWindowClass(module);
  if (name.compare(0, 6, "Trelk:") != 0) return FALSE;
  // Exactly two or five hexadecimal numbers, each after a colon, and nothing after them.
  unsigned long long v[5] = {};
  int count = 0;
  size_t at = 5;
  while (at < name.size() && name[at] == ':' && count < 5) {
    size_t start = ++at;
    while (at < name.size() && isxdigit(static_cast<unsigned char>(name[at]))) ++at;
    if (at == start || at - start > 16) return FALSE;
    v[count++] = strtoull(name.substr(start, at - start).c_str(), nullptr, 16);
  }
  if (at != name.size() || (count != 2 && count != 5)) return FALSE;
  WCHAR* made = nullptr;
  try {
    made = QvRegisterKitWindowClass(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(v[0])),
                                    static_cast<UINT>(v[1]), reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(v[2])),
                                    reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(v[3])),
                                    reinterpret_cast<HICON>(static_cast<uintptr_t>(v[4])));
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  bool same = made && std::u16string(reinterpret_cast<const char16_t*>(made)) == wide;
  QvFreeKitName(made);
  return same;
}

// ---- construction

CQvDialog::CQvDialog() : options_(g_options) {}

CQvDialog::CQvDialog(UINT templateId, CWnd* owner) : CDialog(templateId, owner), options_(g_options) {}

CQvDialog::~CQvDialog() {
  // Items of a template prepared for a window that was never made.
  while (first_ && !m_hWnd) delete first_;
}

CQvDialog* CQvDialog::FromWindow(HWND hwnd) {
  CQvDialog* d = nullptr;
  return hwnd && KitDialogMap().Lookup(hwnd, d) ? d : nullptr;
}

void CQvDialog::Enter(HWND hwnd) {
  if (entered_) return;
  entered_ = true;
  KitDialogMap().SetAt(hwnd, this);
}

void CQvDialog::AppendItem(CQvDlgItem* item) {
  item->prev_ = last_;
  item->next_ = nullptr;
  if (last_) last_->next_ = item;
  else first_ = item;
  last_ = item;
}

// ---- template preparation

void CQvDialog::PrepareItem(QvDlgTemplateItem* item, HINSTANCE module) {
  CQvDlgItem* made = QvCreateWindowlessItem(this, item);
  CWnd* created = nullptr;
  if (!made) {
    std::u16string cls = QvTemplateEntryText(item->cls);
    if (!cls.empty() && cls[0] == u'{') {
      QvCtrlCreateRequest request{reinterpret_cast<const WCHAR*>(cls.c_str()), module, item->style, item->exStyle};
      if (QvResolveCtrlClsid(&request, &created)) {
        size_t oldChars = EntryChars(item->cls);
        item->ownClass.assign(reinterpret_cast<const char16_t*>(request.className));
        item->ownClass.push_back(u'\0');
        item->cls = reinterpret_cast<const BYTE*>(item->ownClass.data());
        item->style = request.style;
        item->exStyle = request.exStyle;
        size_t newChars = item->ownClass.size();
        size_t bare = item->size - item->padding - 2 * (oldChars - newChars);
        item->size = static_cast<DWORD>((bare + 3) & ~size_t(3));
        item->padding = static_cast<DWORD>(item->size - bare);
      }
    }
    QvEnsureWindowClass(item->cls, module);
    DWORD id = item->id;
    if (static_cast<WORD>(id) == 0xFFFF && !item->extended) id = Windows9x() ? 0xFFFF : static_cast<DWORD>(-1);
    auto* windowed = new CQvDlgItemWindow(this, id, 0, created);
    windowed->flags_ = 1;
    switch (QvTemplateEntryOrdinal(item->cls)) {
      case 0x82: item->style |= SS_CENTERIMAGE; break;
      case 0x83: windowed->imeMode_ = 3; break;
      case 0x85: if ((item->style & 3) == 3) windowed->imeMode_ = 3; break;
    }
    made = windowed;
  }
  if (QvTemplateEntryOrdinal(item->cls) == 0x80 && (item->style & 0xF) == BS_DEFPUSHBUTTON)
    defaultId_ = static_cast<int>(item->id);
  AppendItem(made);
}

const void* CQvDialog::PrepareTemplate(const void* tmpl, size_t size, HINSTANCE module) {
  QvDlgTemplateHeader header;
  std::vector<QvDlgTemplateItem> items;
  if (!QvReadTemplateHeader(tmpl, size, &header) || !QvReadTemplateItems(header, &items)) return tmpl;
  if (!(g_options & QVDLG_CAPTIONHELP)) exStyleRemove_ |= WS_EX_CONTEXTHELP;
  else if (header.exStyle & WS_EX_CONTEXTHELP) exStyleAdd_ |= WS_EX_CONTEXTHELP;
  auto off = [](DWORD s, DWORD add, DWORD remove) { return (s & add) != add || (s & remove); };
  bool changed = off(header.style, styleAdd_, styleRemove_) || off(header.exStyle, exStyleAdd_, exStyleRemove_);
  if (!changed && items.empty()) return tmpl;
  header.style = (header.style & ~styleRemove_) | styleAdd_;
  header.exStyle = (header.exStyle & ~exStyleRemove_) | exStyleAdd_;
  for (auto& it : items) {
    DWORD read = it.size;
    PrepareItem(&it, module);
    if (!it.size) --header.count;
    if (it.size != read) changed = true;
  }
  if (!changed) return tmpl;
  preparedBytes_.clear();
  QvWriteTemplateHeader(header, &preparedBytes_);
  for (auto& it : items) QvWriteTemplateItem(it, &preparedBytes_);
  prepared_.reset(GlobalAlloc(GMEM_FIXED, preparedBytes_.size()));
  if (!prepared_) return tmpl;
  // A fixed block's lock is its address and needs no unlock.
  memcpy(GlobalLock(prepared_.get()), preparedBytes_.data(), preparedBytes_.size());
  return GlobalLock(prepared_.get());
}

// ---- creation

INT_PTR CALLBACK CQvDialog::KitDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CQvDialog* dlg = FromWindow(hwnd);
  if (!dlg) {
    dlg = t_creating;
    if (!dlg) return FALSE;
    t_creating = nullptr;
    dlg->SubclassWindow(hwnd);
    dlg->Enter(hwnd);
    // The first message of the procedure: WM_INITDIALOG when the template sets no font.
    if (msg == WM_INITDIALOG) return dlg->HandleInitDialog(wParam, lParam);
    if (msg == WM_SETFONT) dlg->font_ = reinterpret_cast<HFONT>(wParam);
    return FALSE;
  }
  return FALSE;
}

BOOL CQvDialog::CreateIndirect(const void* tmpl, CWnd* owner, HINSTANCE module) {
  if (!module) module = AfxGetInstanceHandle();
  module_ = module;
  size_t bound = kIndirectBound;
  if (m_lpszTemplateName) {
    size_t size = 0;
    if (FindData(module, m_lpszTemplateName, RT_DIALOG, &size) == tmpl) bound = size;
  }
  const void* use = PrepareTemplate(tmpl, bound, module);
  size_t useSize = use == tmpl ? bound : preparedBytes_.size();
  // The font rule: on a double-byte system the old sans faces give way to the system font,
  // 8 points then meaning the system's own size.
  std::vector<BYTE> withFont;
  QvDlgTemplateHeader header;
  std::vector<QvDlgTemplateItem> items;
  if (QvReadTemplateHeader(use, useSize, &header) && QvReadTemplateItems(header, &items)) {
    std::u16string face = header.face ? QvTemplateEntryText(header.face) : u"";
    WORD points = 0;
    if (header.font) memcpy(&points, header.font, 2);
    bool system = !(header.style & DS_SETFONT);
    if (GetSystemMetrics(SM_DBCSENABLED) && (face == u"MS Sans Serif" || face == u"Helv")) {
      system = true;
      if (points == 8) points = 0;
    }
    if (system && (header.style & DS_SETFONT)) {
      LOGFONTA lf{};
      GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
      std::u16string systemFace = pel::cp932::ToUtf16(lf.lfFaceName).value_or(u"");
      withFont = QvTemplateWithFont(header, items, systemFace, points);
      use = withFont.data();
    }
  }
  result_ = -1;
  continueModal_ = true;
  CQvDialog* outer = t_creating;
  t_creating = this;
  HWND h = nullptr;
  creatingTemplate_ = use;
  creatingTemplateSize_ = use == withFont.data() ? withFont.size() : useSize;
  try {
    h = CreateDialogIndirectParamA(module, use, owner ? owner->m_hWnd : nullptr, &KitDlgProc, 0);
  } catch (CException* e) {
    e->Delete();
    h = nullptr;
  }
  creatingTemplate_ = nullptr;
  creatingTemplateSize_ = 0;
  t_creating = outer;
  ApplyTemplateStyles();
  INT_PTR ended = 0;
  if (h && IsWindow(h) && pel::user::DialogEnded(h, &ended)) {
    // EndDialog from OnInitDialog: the window goes at once and the result stays.
    result_ = ended;
    ::DestroyWindow(h);
    return FALSE;
  }
  return h && IsWindow(h);
}

void CQvDialog::ApplyTemplateStyles() {
  prepared_.reset();
  if (!m_hWnd) return;
  DWORD s = static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE));
  if ((s & styleAdd_) != styleAdd_ || (s & styleRemove_)) ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>((s & ~styleRemove_) | styleAdd_));
  DWORD x = static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE));
  if ((x & exStyleAdd_) != exStyleAdd_ || (x & exStyleRemove_))
    ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>((x & ~exStyleRemove_) | exStyleAdd_));
}

INT_PTR CQvDialog::DoModal() {
  HINSTANCE module = AfxGetResourceHandle();
  const void* tmpl = nullptr;
  if (m_lpszTemplateName) {
    size_t size = 0;
    HRSRC r = FindResourceA(module, m_lpszTemplateName, RT_DIALOG);
    if (!r) r = FindResourceA(module = AfxGetInstanceHandle(), m_lpszTemplateName, RT_DIALOG);
    if (!r) r = FindResourceA(module = nullptr, m_lpszTemplateName, RT_DIALOG);
    if (r) size = SizeofResource(module, r), tmpl = LockResource(LoadResource(module, r));
    (void)size;
  } else {
    tmpl = indirect_;
  }
  if (!tmpl) return -1;
  CWnd* ownerWnd = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  HWND owner = ownerWnd ? ::GetAncestor(ownerWnd->m_hWnd, GA_ROOT) : nullptr;
  bool reenable = false;
  if (owner && ::IsWindowEnabled(owner)) {
    ::EnableWindow(owner, FALSE);
    reenable = true;
  }
  result_ = -1;
  try {
    if (CreateIndirect(tmpl, owner ? CWnd::FromHandle(owner) : nullptr, module) && continueModal_) {
      ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
      ::UpdateWindow(m_hWnd);
      MSG m;
      INT_PTR ended = 0;
      while (m_hWnd && IsWindow(m_hWnd) && !pel::user::DialogEnded(m_hWnd, &ended)) {
        BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got == 0) {
          PostQuitMessage(static_cast<int>(m.wParam));
          break;
        }
        if (got < 0) break;
        if (!WalkPreTranslate(&m)) {
          TranslateMessage(&m);
          DispatchMessageA(&m);
        }
      }
      if (m_hWnd && pel::user::DialogEnded(m_hWnd, &ended)) result_ = ended;
      if (m_hWnd && IsWindow(m_hWnd)) {
        if (HIMC saved = pel::qvkit::DialogInputContext()) ImmNotifyIME(saved, 0, 0, 0);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, 0x97);
      }
    }
  } catch (CException* e) {
    e->Delete();
    result_ = -1;
  }
  if (reenable) ::EnableWindow(owner, TRUE);
  if (owner && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
  if (m_hWnd) Detach();
  return result_;
}

BOOL CQvDialog::OnInitDialog() { return CDialog::OnInitDialog(); }

BOOL CQvDialog::WalkPreTranslate(MSG* msg) {
  // From the target up to this dialog, so a page inside it sees its keys first.
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* w = CWnd::FromHandlePermanent(h); w && w->PreTranslateMessage(msg)) return TRUE;
    if (h == m_hWnd) return FALSE;
  }
  return PreTranslateMessage(msg);
}

// ---- initialisation

LRESULT CQvDialog::HandleInitDialog(WPARAM, LPARAM) {
  for (CQvDlgItem* it = first_; it;) {
    CQvDlgItem* next = it->next_;
    it->AttachWindow();
    it = next;
  }
  // Items whose window was not found are marked and go after the init data ran.
  size_t size = initSize_;
  const BYTE* init = initData_;
  if (!init && m_lpszTemplateName) init = FindData(module_, m_lpszTemplateName, RT_DLGINIT, &size);
  static const BYTE kNoRecords[2] = {0, 0};
  bool initFailed = init ? !ExecuteDlgInit(init, size) : !QvCreateContainerControls(m_hWnd, creatingTemplate_, creatingTemplateSize_, kNoRecords, sizeof kNoRecords);
  // The container's controls came after the first attach: their items take them now.
  for (CQvDlgItem* it = first_; it; it = it->next_)
    if (it->setup_ & 0x80) {
      it->setup_ &= static_cast<BYTE>(~0x80);
      it->AttachWindow();
    }
  for (CQvDlgItem* it = last_; it;) {
    CQvDlgItem* prev = it->prev_;
    if (it->setup_ & 0x80) delete it;
    it = prev;
  }
  if (initFailed) {
    EndDialog(-1);
    continueModal_ = false;
    return FALSE;
  }
  ::SetWindowContextHelpId(m_hWnd, static_cast<DWORD>(-1));
  if (m_lpszTemplateName) {
    size_t extSize = 0;
    const BYTE* ext = FindData(module_, m_lpszTemplateName, RT_QVDLGEXT, &extSize);
    QvWalkDialogExtension(ext, extSize, [&](WORD id, WORD kind, DWORD length, const BYTE* data, DWORD bound) -> DWORD {
      if (kind == 0xC001) {
        DWORD help = 0;
        if (length >= 4) memcpy(&help, data, 4);
        SetItemContextHelpId(id, help);
        return length;
      }
      if (kind != 0xC000 && (kind < 0xC002 || kind > 0xC009)) return length;
      CQvDlgItem* item = FindItem(static_cast<short>(id) == -1 ? -1 : id);
      return item ? std::min(item->ApplyExtension(kind, length, data, bound), bound) : length;
    });
  }
  HIMC context = ImmGetContext(m_hWnd);
  if (context) {
    pel::qvkit::SetDialogInputContext(context);
    ImmReleaseContext(m_hWnd, context);
  }
  ImmAssociateContext(m_hWnd, nullptr);
  for (CQvDlgItem* it = first_; it; it = it->next_)
    if (it->imeMode_ == 3 && it->GetSafeHwnd()) ImmAssociateContext(it->GetSafeHwnd(), nullptr);
  BOOL r = OnInitDialog();
  if (r && continueModal_) {
    if (CQvDlgItem* first = GetNextTabItem(nullptr, FALSE)) {
      QvGotoDlgCtrl(first);
      return FALSE;
    }
  }
  return r;
}

BOOL CQvDialog::ExecuteDlgInit(const BYTE* data, size_t size) {
  std::vector<BYTE> kept;
  const BYTE* end = data + size;
  const BYTE* p = data;
  bool rewritten = !preparedBytes_.empty();
  while (end - p >= 2) {
    WORD id;
    memcpy(&id, p, 2);
    if (id == 0) break;
    if (end - p < 8) return FALSE;
    WORD msg;
    DWORD length;
    memcpy(&msg, p + 2, 2), memcpy(&length, p + 4, 4);
    if (static_cast<size_t>(end - p - 8) < length) return FALSE;
    const BYTE* record = p + 8;
    IQvCtrl* ctrl = nullptr;
    if (rewritten && (msg == 0x0376 || msg == 0x0377 || msg == 0x0378)) ctrl = QvFindCtrlByHwnd(::GetDlgItem(m_hWnd, id));
    if (ctrl) {
      // A stream the control refuses leaves it at its defaults; the dialog still runs.
      if (length > 3) QvSerializeFromRecord(ctrl, std::span<const uint8_t>(record, length));
    } else {
      kept.insert(kept.end(), p, record + length);
    }
    p = record + length;
  }
  kept.push_back(0), kept.push_back(0);
  // The container creates the dialog's other controls from the kept records.
  return QvCreateContainerControls(m_hWnd, creatingTemplate_, creatingTemplateSize_, kept.data(), kept.size());
}

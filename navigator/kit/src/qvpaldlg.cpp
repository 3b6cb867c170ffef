// The colour palette dialog, the palette name dialog and the auto-width combo of palette names.
#include "qvkit/qvpaldlg.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qvkit/qvcolordlg.h"
#include "qvkit/qvedittext.h"
#include "qvkit/qvmsgbox.h"
#include "qvkit/qvpalstore.h"
#include "qvkit/qvselectgrid.h"
#include "qvkit/qvutil.h"

namespace {

enum : int {
  kNameLabel = 1218, kNames = 1200, kRegister = 1201, kDelete = 1202, kColors = 1203, kEditColor = 1205,
  kAddColor = 1206, kDeleteColor = 1207, kNameEdit = 1217,
};

constexpr DWORD kPaletteHelpId = 0xB2D0851A;
// A name holds at most 32 UTF-16 characters or 64 bytes.
constexpr int kNameChars = 33, kNameBytes = 65;

// The multibyte form of a typed name, cut to 64 bytes on a character boundary.
CString ToMultiByte(const WCHAR* text) {
  const int n = text && *text ? ::WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(text), -1, nullptr, 0,
                                                      nullptr, nullptr)
                              : 0;
  if (n <= 1) return CString();
  std::vector<char> bytes(static_cast<size_t>(n));
  ::WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(text), -1, bytes.data(), n, nullptr, nullptr);
  size_t cut = 0;
  while (cut < bytes.size() && bytes[cut]) {
    const size_t step = ::IsDBCSLeadByteEx(932, static_cast<BYTE>(bytes[cut])) && bytes[cut + 1] ? 2 : 1;
    if (cut + step > kNameBytes - 1) break;
    cut += step;
  }
  return CString(std::string(bytes.data(), cut).c_str());
}

// The proposal in UTF-16, at most 32 characters.
std::vector<WCHAR> ToWide(const char* text) {
  const int n = text && *text ? ::MultiByteToWideChar(932, 0, text, -1, nullptr, 0) : 0;
  std::vector<WCHAR> wide(static_cast<size_t>(std::max(n, 1)), 0);
  if (n > 0) ::MultiByteToWideChar(932, 0, text, -1, reinterpret_cast<LPWSTR>(wide.data()), n);
  if (wide.size() > kNameChars) wide.resize(kNameChars);
  wide.back() = 0;
  return wide;
}

int WideLength(const WCHAR* text) {
  int n = 0;
  while (text && text[n]) ++n;
  return n;
}

// The combo entry that is `name` byte for byte; -1 when none is.
int FindName(CComboBox& combo, const char* name) {
  const std::string wanted = name ? name : "";
  for (int i = 0; i < combo.GetCount(); ++i) {
    CString text;
    combo.GetLBText(i, text);
    if (wanted == static_cast<LPCSTR>(text)) return i;
  }
  return -1;
}

}  // namespace

// ------------------------------------------------------------------------------ the combo

int CQvAutoWidthCombo::Margin() { return 2 * ::GetSystemMetrics(SM_CXFRAME) + ::GetSystemMetrics(SM_CXHSCROLL); }

int CQvAutoWidthCombo::TextWidth(LPCSTR text) { return QvMeasureWindowText(this, text ? text : "").cx; }

int CQvAutoWidthCombo::AddString(LPCSTR text) {
  const int index = CComboBox::AddString(text);
  if (index >= 0) {
    const int width = TextWidth(text);
    const int dropped = static_cast<int>(SendMessage(CB_GETDROPPEDWIDTH));
    if (width > dropped - Margin()) SendMessage(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width + Margin()));
  }
  return index;
}

int CQvAutoWidthCombo::DeleteString(UINT index) {
  const int left = CComboBox::DeleteString(index);
  if (left >= 0) {
    int widest = 0;
    for (int i = 0; i < left; ++i) {
      CString text;
      GetLBText(i, text);
      widest = std::max(widest, TextWidth(text));
    }
    SendMessage(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest + Margin()));
  }
  return left;
}

// ------------------------------------------------------------------------------ the palette dialog

CQvColorPaletteDialog::CQvColorPaletteDialog(CWnd* owner) {
  m_pParentWnd = owner;
  indirect_ = QvKitDialogTemplate(QV_IDD_COLORPALETTE);
}

CQvColorPaletteDialog::~CQvColorPaletteDialog() {
  if (names_.m_hWnd) names_.Detach();
}

PLColorSelect10* CQvColorPaletteDialog::Colors() {
  HWND h = ::GetDlgItem(m_hWnd, kColors);
  return h ? dynamic_cast<PLColorSelect10*>(CWnd::FromHandlePermanent(h)) : nullptr;
}

void CQvColorPaletteDialog::Enable(int id, bool on) {
  if (CQvDlgItem* item = FindItem(id)) item->EnableWindow(on);
}

void CQvColorPaletteDialog::Focus(int id) { QvGotoDlgCtrl(FindItem(id)); }

void CQvColorPaletteDialog::EnableColorButtons(bool on) {
  for (int id : {kRegister, kEditColor, kDeleteColor}) Enable(id, on);
}

void CQvColorPaletteDialog::ShowPalette(int cell) {
  PLColorSelect10* colors = Colors();
  CQvColorPalette* palette = QvCurrentPalette();
  if (!colors) return;
  CQvColorPalette empty;
  colors->SetPalette(palette ? palette : &empty);
  colors->SetCurCell(std::clamp(cell, 0, colors->GetCellCount()));
  colors->Refresh();
}

BOOL CQvColorPaletteDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  if (HWND combo = ::GetDlgItem(m_hWnd, kNames)) names_.Attach(combo);
  CQvColorPalette* current = nullptr;
  const int colours = QvLoadColorPalettes(&current);
  // The records are dense from 1: a count beyond the last one is a damaged count.
  const int count = QvGetPaletteCount();
  for (int n = 1; n <= count; ++n) {
    CQvColorPalette stored;
    if (!stored.Load(QvPaletteKey(n))) break;
    CString name;
    stored.GetName(name);
    if (names_.m_hWnd) names_.AddString(name);
  }
  CString currentName;
  if (current) current->GetName(currentName);
  if (names_.m_hWnd) names_.SetCurSel(std::max(FindName(names_, currentName), 0));
  ShowPalette(1);
  if (names_.GetCount() <= 1) Enable(kDelete, false);
  if (colours == 0) EnableColorButtons(false);
  ::SetWindowContextHelpId(m_hWnd, kPaletteHelpId);
  return TRUE;
}

void CQvColorPaletteDialog::NameChosen() {
  const int chosen = names_.GetCurSel();
  if (chosen < 0) return;
  CString name;
  names_.GetLBText(chosen, name);
  QvSetCurrentPaletteName(name);
  const int colours = QvLoadColorPalettes(nullptr);
  ShowPalette(1);
  EnableColorButtons(colours > 0);
}

void CQvColorPaletteDialog::Register() {
  const int entries = names_.GetCount();
  std::vector<CString> existing(static_cast<size_t>(std::max(entries, 0)));
  for (int i = 0; i < entries; ++i) names_.GetLBText(i, existing[static_cast<size_t>(i)]);
  CQvPaletteNameDialog ask(this);
  const int chosen = names_.GetCurSel();
  if (chosen >= 0) names_.GetLBText(chosen, ask.name);
  ask.existingCount = entries;
  ask.existing = existing.data();
  if (ask.DoModal() == IDOK) {
    names_.SetCurSel(names_.AddString(ask.name));
    QvRegisterPalette(ask.name);
    QvSetCurrentPaletteKey(QvPaletteKey(entries + 1));
  }
  // A cancelled name leaves a single palette single: it stays undeletable.
  Enable(kDelete, names_.GetCount() > 1);
}

void CQvColorPaletteDialog::DeletePalette() {
  const int chosen = names_.GetCurSel();
  if (chosen < 0) return;
  CString name;
  names_.GetLBText(chosen, name);
  const QvPlaceholder pairs[] = {{"PLACE01", name}, {nullptr, nullptr}};
  if (QvMessageBox(QV_MSG_DELETEPALETTE, pairs) != 5) return;
  QvDeletePalette(name);
  names_.DeleteString(static_cast<UINT>(chosen));
  ShowPalette(1);
  CString current;
  QvGetCurrentPaletteName(current);
  const int found = FindName(names_, current);
  if (found >= 0) names_.SetCurSel(found);
  if (names_.GetCount() <= 1) Enable(kDelete, false);
  EnableColorButtons(true);
  Focus(kDelete);
}

void CQvColorPaletteDialog::EditColor(bool add) {
  PLColorSelect10* colors = Colors();
  if (!colors) return;
  CQvColorEditDialog edit(this);
  const int32_t selected = colors->GetSelColor();
  edit.color = selected < 0 ? RGB(0, 0, 0) : static_cast<COLORREF>(selected);
  const int cell = colors->Current() + 1;
  if (edit.DoModal() == IDOK) {
    if (add) {
      QvAddPaletteColor(edit.color);
      const CQvColorPalette* palette = QvCurrentPalette();
      ShowPalette(palette ? palette->GetCount() : 0);
      EnableColorButtons(true);
    } else if (cell > 0) {
      QvSetPaletteColor(cell, edit.color);
      ShowPalette(cell);
    }
  }
  Focus(add ? kAddColor : kEditColor);
}

void CQvColorPaletteDialog::DeleteColor() {
  PLColorSelect10* colors = Colors();
  const int cell = colors ? colors->Current() + 1 : 0;
  if (cell <= 0) return;
  if (QvMessageBox(0x04010278) != 5) return;
  QvRemovePaletteColor(cell);
  const CQvColorPalette* palette = QvCurrentPalette();
  const int left = palette ? palette->GetCount() : 0;
  ShowPalette(std::min(cell, left));
  if (left == 0) EnableColorButtons(false);
  Focus(kDeleteColor);
}

LRESULT CQvColorPaletteDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The combo object lets go of its window with the dialog, so a second run attaches anew.
  if (msg == WM_DESTROY && names_.m_hWnd) names_.Detach();
  return CQvDialog::WindowProc(msg, wParam, lParam);
}

BOOL CQvColorPaletteDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kNames && code == CBN_SELCHANGE) {
    NameChosen();
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case kRegister: Register(); return TRUE;
      case kDelete: DeletePalette(); return TRUE;
      case kEditColor: EditColor(false); return TRUE;
      case kAddColor: EditColor(true); return TRUE;
      case kDeleteColor: DeleteColor(); return TRUE;
      default: break;
    }
  }
  return CQvDialog::OnCommand(wParam, lParam);
}

// ------------------------------------------------------------------------------ the name dialog

CQvPaletteNameDialog::CQvPaletteNameDialog(CWnd* owner) {
  m_pParentWnd = owner;
  indirect_ = QvKitDialogTemplate(QV_IDD_PALETTENAME);
}

BOOL CQvPaletteNameDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  std::vector<WCHAR> wide = ToWide(name);
  HWND h = ::GetDlgItem(m_hWnd, kNameEdit);
  if (auto* edit = h ? dynamic_cast<PLEditText10*>(CWnd::FromHandlePermanent(h)) : nullptr) {
    edit->SetTextOrPending(wide.data());
    edit->SetSel(0, -1);
  }
  return TRUE;
}

void CQvPaletteNameDialog::Refuse() {
  HWND h = ::GetDlgItem(m_hWnd, kNameEdit);
  if (auto* edit = h ? dynamic_cast<PLEditText10*>(CWnd::FromHandlePermanent(h)) : nullptr) {
    edit->SetSel(0, -1);
  }
  QvGotoDlgCtrl(FindItem(kNameEdit));
}

void CQvPaletteNameDialog::OnOK() {
  HWND h = ::GetDlgItem(m_hWnd, kNameEdit);
  auto* edit = h ? dynamic_cast<PLEditText10*>(CWnd::FromHandlePermanent(h)) : nullptr;
  std::unique_ptr<WCHAR[]> text(edit ? edit->GetTextCopy() : nullptr);
  const int length = WideLength(text.get());
  const CString typed = ToMultiByte(text.get());
  if (typed.IsEmpty()) {
    QvMessageBox(QV_MSG_EMPTYNAME);
    Refuse();
    return;
  }
  if (length >= kNameChars) {
    Refuse();
    return;
  }
  for (int i = 0; existing && i < existingCount; ++i) {
    if (std::string(static_cast<LPCSTR>(existing[i])) == static_cast<LPCSTR>(typed)) {
      QvMessageBox(QV_MSG_DUPLICATENAME);
      Refuse();
      return;
    }
  }
  name = typed;
  CQvDialog::OnOK();
}

/*
 * Lets the user name the new box, pick its folder and choose its language, and keeps the answers
 * in the sheet's WizState. Both ways off the page go through Store, so a half-finished entry is
 * there again when the user returns. Next then checks the stored name, also against the registered
 * boxes, while a folder is checked at the moment it is chosen. The text checks step over
 * double-byte characters, whose second byte can look like a forbidden one.
 */
#include "namepage.h"

#include <cstring>

#include "boxregistry/boxregistry.h"
#include "boxwidgets/text.h"
#include "boxmodel/settings.h"
#include "win32/errors.h"
#include "win32/owned.h"
#include "win32/registry.h"

using pel::win32::UniqueKey;

namespace boxguide {
namespace {

constexpr char kBoxListKey[] = "SOFTWARE\\Pellucrane\\boxclock\\Database";

// Whether a registered box has this name, letter case aside.
bool BoxNameRegistered(const std::string& name) {
  UniqueKey list;
  // Without a readable list no box counts as registered, and the name is free.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBoxListKey, 0, KEY_READ, list.put()) != ERROR_SUCCESS) return false;
  const std::string wanted = boxmodel::UpperForCompare(name);
  bool found = false;
  for (DWORD i = 0; !found; ++i) {
    char sub[12];
    // RegEnumKeyExA replaces len with the length of the name it found, so the buffer size has to
    // be set again on every round.
    DWORD len = sizeof sub;
    if (RegEnumKeyExA(list.get(), i, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    UniqueKey box;
    // An entry that cannot be opened is passed over, and the search goes on with the next one.
    if (RegOpenKeyExA(list.get(), sub, 0, KEY_READ, box.put()) != ERROR_SUCCESS) continue;
    char value[261] = {};
    // One byte is held back, so the zeroed last byte ends the text even when the stored value has
    // no terminator.
    DWORD type = 0, size = sizeof value - 1;
    if (RegQueryValueExA(box.get(), "Name", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      found = boxmodel::UpperForCompare(value) == wanted;
  }
  return found;
}

// Whether the text holds one of the characters, double-byte characters skipped whole.
bool HoldsAnyOf(const std::string& text, const char* characters) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // In Shift-JIS 表 is the bytes 95 5C, and 5C alone is a backslash. Skipping both bytes keeps
    // such a name from being refused.
    if (boxmodel::IsLeadByte(c)) {
      ++i;
      continue;
    }
    if (strchr(characters, c)) return true;
  }
  return false;
}

}  // namespace

// Does no trimming itself; Store has run the name through TrimEx by then. The registry is searched
// last, only for a name that passed the other tests.
UINT CheckBoxName(const std::string& name) {
  if (name.empty()) return 3207;
  if (HoldsAnyOf(name, "\\/.*?:;\"<>|")) return 3204;
  if (BoxNameRegistered(name)) return 3201;
  return 0;
}

UINT CheckChosenFolder(const std::string& folder) {
  // The size counts bytes, so a double-byte character takes two: 171 bytes pass, 172 are refused.
  if (folder.size() >= 172) return 3203;
  if (HoldsAnyOf(folder, ";")) return 3212;
  return 0;
}

BEGIN_MESSAGE_MAP(CHFWizNamePage, CHFWizBoxPage)
  ON_EN_CHANGE(1021, OnNameChange)
  ON_EN_SETFOCUS(1021, OnNameFocus)
  ON_EN_KILLFOCUS(1021, OnNameLeave)
  ON_BN_CLICKED(1023, OnChangeFolder)
  ON_BN_CLICKED(1001, OnNext)
  ON_BN_CLICKED(1002, OnBack)
  ON_BN_CLICKED(1000, OnHelp)
END_MESSAGE_MAP()

BOOL CHFWizNamePage::OnInitDialog() {
  CHFWizBoxPage::OnInitDialog();
  SetPicture(152, 1083);
  WizState& s = sheet->state;
  SetDlgItemText(1021, s.boxName.c_str());
  CheckRadioButton(1024, 1025, s.language == 1 ? 1025 : 1024);
  // The default is used only while no folder is stored, so a choice made earlier survives Back and
  // Next.
  if (s.boxFolder.empty()) s.boxFolder = s.defaultDataFolder;
  folder_.SubclassDlgItem(1022, this);
  folder_.SetWindowTextA(s.boxFolder.c_str());
  SendDlgItemMessage(1021, EM_LIMITTEXT, 64, 0);
  // Name and folder are both in place only now, so the state of Next is settled here.
  UpdateNext();
  sheet->MoveOutOfSight();
  return TRUE;
}

void CHFWizNamePage::UpdateNext() {
  if (CWnd* next = GetDlgItem(1001))
    next->EnableWindow(GetDlgItem(1021)->GetWindowTextLength() > 0 && folder_.GetWindowTextLengthA() > 0);
}

void CHFWizNamePage::OnNameChange() { UpdateNext(); }
void CHFWizNamePage::OnNameFocus() { SetImeOpen(GetDlgItem(1021), TRUE); }
void CHFWizNamePage::OnNameLeave() { SetImeOpen(GetDlgItem(1021), FALSE); }

// A refused or cancelled choice leaves the folder shown as it was.
void CHFWizNamePage::OnChangeFolder() {
  std::string chosen;
  if (ChooseFolder(this, folder_.Path(), &chosen)) {
    if (UINT refused = CheckChosenFolder(chosen))
      WizMessageBox(refused, MB_ICONEXCLAMATION | MB_OK);
    else
      folder_.SetWindowTextA(chosen.c_str());
  }
  UpdateNext();
}

// Shows the trimmed name again, so the user sees exactly the text that is checked and stored.
void CHFWizNamePage::Store() {
  WizState& s = sheet->state;
  CString text;
  GetDlgItem(1021)->GetWindowText(text);
  TrimEx(text);
  SetDlgItemText(1021, text);
  s.boxName = static_cast<LPCSTR>(text);
  s.boxFolder = folder_.Path();
  s.language = static_cast<short>(IsDlgButtonChecked(1025) == BST_CHECKED ? 1 : 0);
}

void CHFWizNamePage::OnBack() {
  Store();
  // Back does not check the name. If there is no page to go to, the user stays here.
  if (CHFWizPage* page = MakeCreationPage(BoxNameBack(sheet->state))) GoTo(page);
}

void CHFWizNamePage::OnNext() {
  Store();
  if (UINT refused = CheckBoxName(sheet->state.boxName)) {
    WizMessageBox(refused, MB_ICONEXCLAMATION | MB_OK);
    if (CWnd* name = GetDlgItem(1021)) name->SetFocus();
    return;
  }
  if (CHFWizPage* page = MakeCreationPage(Page::Schedule)) GoTo(page);
}

void CHFWizNamePage::OnHelp() { ShowHelp(3048); }

}  // namespace boxguide

/*
 * Runs the modal dialogs in which a source item's collection method is edited. The creator fills a
 * dialog's public fields, OnInitDialog copies them into the controls, and OnOK copies the controls
 * back before CDialog::OnOK closes the window. Derived dialogs call their base's OnInitDialog
 * first, so the title and subfolder box are set before their own controls. The web dialogs share
 * the crawl controls through CrawlSettings, which converts to and from the item's option flags.
 * Passwords pass through the credential helpers, which overwrite old copies and empty the edit
 * before the window closes.
 */
#include "methods.h"

#include <cstring>

#include "boxwidgets/text.h"
#include "pagecutter/newscut.h"
#include "pages.h"
#include "urlcheck/urlcheck.h"
#include "user/commctrl.h"
#include "win32/registry.h"

#ifndef HELP_CONTEXT
#define HELP_CONTEXT 0x0001
#endif

namespace boxguide {

namespace {

constexpr int kSubFolderId = 1017;
// The level edit and its spin share the bounds 1 to 99; the clamping handlers use these constants
// and do not ask the spin.
constexpr int kLevelEdit = 1098, kLevelSpin = 1099, kLevelLower = 1, kLevelUpper = 99;
constexpr int kCrawlChecks[5] = {1100, 1101, 1102, 1103, 1104};  // same site, image, background, meta, frame
constexpr int kSiteNameEdit = 1105, kUrlEdit = 1106;
constexpr int kUseCutterId = 1096, kCutterList = 1097, kCutterLabel = 1111;
constexpr int kUserEdit = 1112, kPasswordEdit = 1113;
constexpr UINT kNoCutterText = 24;

// Writes through a volatile pointer, because plain stores to a buffer about to be freed may be
// optimised away.
void Wipe(std::vector<char>& buffer) {
  volatile char* p = buffer.data();
  for (size_t i = 0; i < buffer.size(); ++i) p[i] = 0;
}

// The text of a dialog item, read whole.
std::string ItemText(CWnd* dialog, int id) {
  HWND item = ::GetDlgItem(dialog->m_hWnd, id);
  if (!item) return {};
  // One byte more than the reported length leaves room for the terminator; an empty edit gives a
  // one-byte buffer and an empty string.
  std::vector<char> buffer(static_cast<size_t>(::GetWindowTextLengthA(item)) + 1, 0);
  ::GetWindowTextA(item, buffer.data(), static_cast<int>(buffer.size()));
  std::string text(buffer.data());
  // Password edits are read through this function too, so the temporary copy is cleared. The
  // returned string is the caller's to wipe.
  Wipe(buffer);
  return text;
}

int Checked(CWnd* dialog, int id) { return dialog->IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0; }
void Check(CWnd* dialog, int id, int on) { dialog->CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); }

void FocusAndSelect(CDialog* dialog, int id) {
  if (CWnd* edit = dialog->GetDlgItem(id)) {
    dialog->GotoDlgCtrl(edit);
    edit->SendMessage(EM_SETSEL, 0, -1);
    edit->SendMessage(EM_SCROLLCARET);
  }
}

// The twelve characters the web-site dialog refuses in a URL.
constexpr char kRefusedInUrl[] = "<>\"{}|\\^[]`?";

// Leaves no copy of the password in the window that is about to close.
void ForgetPassword(CWnd* dialog) { dialog->SetDlgItemText(kPasswordEdit, ""); }

void LoadCredentials(CWnd* dialog, const Credentials& c) {
  dialog->SetDlgItemText(kUserEdit, c.userName.c_str());
  dialog->SetDlgItemText(kPasswordEdit, c.password.c_str());
  if (CWnd* password = dialog->GetDlgItem(kPasswordEdit)) password->SendMessage(EM_SETPASSWORDCHAR, '*');
}

// The old strings are wiped before the assignment, which could otherwise release their memory with
// the text still in it. The password edit is empty afterwards, so call this once, when the dialog
// is certain to close.
void ReadCredentials(CWnd* dialog, Credentials* c) {
  WipeSecret(c->userName);
  WipeSecret(c->password);
  c->userName = ItemText(dialog, kUserEdit);
  c->password = ItemText(dialog, kPasswordEdit);
  ForgetPassword(dialog);
}

}  // namespace

// The dialog asks "same site only" while the option stores "search all", so this flag is inverted
// here and again in StoreIn: kSearchAll set gives sameSite 0.
CrawlSettings CrawlSettings::Of(const CWebSourceOptions& o) {
  CrawlSettings c;
  c.level = o.level;
  c.sameSite = o.Has(CWebSourceOptions::kSearchAll) ? 0 : 1;
  c.image = o.Has(CWebSourceOptions::kImage);
  c.background = o.Has(CWebSourceOptions::kBackGround);
  c.meta = o.Has(CWebSourceOptions::kMeta);
  c.frame = o.Has(CWebSourceOptions::kFrame);
  return c;
}

void CrawlSettings::StoreIn(CWebSourceOptions& o) const {
  o.SetLevel(level);
  o.SetFlag(CWebSourceOptions::kSearchAll, !sameSite);
  o.SetFlag(CWebSourceOptions::kImage, image != 0);
  o.SetFlag(CWebSourceOptions::kBackGround, background != 0);
  o.SetFlag(CWebSourceOptions::kFrame, frame != 0);
  o.SetFlag(CWebSourceOptions::kMeta, meta != 0);
}

// The argument must already be trimmed, since no blanks are removed here. The first failing test
// decides the message; an address with a query part, for instance, is refused for its '?'.
UINT UrlProblem(const std::string& url) {
  if (url.empty()) return kMsgNoUrl;
  if (url.find_first_of(kRefusedInUrl) != std::string::npos) return kMsgBadUrl;
  // The URL goes to the collector's line-oriented job file: its schemes only, no line breaks.
  if (!urlcheck::IsFetchableUrl(url)) return kMsgBadUrl;
  return 0;
}

std::vector<std::string> LoadCutterNames() {
  // The 5 is the length of "NEWS ", so a section "NEWS abc" is offered as "abc". Prefix and number
  // must change together.
  std::vector<std::string> names = CutterSections("NEWS ", 5);
  // The result holds at least one entry, so the combo box has something to select even without a
  // definition file.
  if (names.empty()) {
    CString none;
    if (!none.LoadString(kNoCutterText)) none = "指定なし";
    names.emplace_back(static_cast<LPCSTR>(none));
  }
  return names;
}

Credentials::~Credentials() {
  WipeSecret(userName);
  WipeSecret(password);
}

// ---- the family's base

BEGIN_MESSAGE_MAP(CHFWizMethodDlg, CDialog)
  ON_BN_CLICKED(9, OnHelp)
END_MESSAGE_MAP()

BOOL CHFWizMethodDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CString suffix;
  if (!suffix.LoadString(23)) suffix = "の収集方法の変更";
  // itemName has to be set before the dialog runs, as it is read only here for the title.
  SetWindowText((itemName + static_cast<LPCSTR>(suffix)).c_str());
  // Not every template in the family has the subfolder box; where it is missing, subFolder keeps
  // the creator's value.
  if (GetDlgItem(kSubFolderId)) Check(this, kSubFolderId, subFolder);
  return TRUE;
}

void CHFWizMethodDlg::OnHelp() { ::WinHelpA(m_hWnd, "boxkeeper.hlp>Proc1", HELP_CONTEXT, help_); }

// ---- crawl settings

BEGIN_MESSAGE_MAP(CHFWizCrawlDlg, CHFWizMethodDlg)
  ON_EN_CHANGE(kLevelEdit, OnLevelChange)
  ON_EN_KILLFOCUS(kLevelEdit, OnLevelLeave)
END_MESSAGE_MAP()

BOOL CHFWizCrawlDlg::OnInitDialog() {
  CHFWizMethodDlg::OnInitDialog();
  if (CWnd* spin = GetDlgItem(kLevelSpin)) spin->SendMessage(UDM_SETRANGE32, kLevelLower, kLevelUpper);
  SetEditInt(GetDlgItem(kLevelEdit), crawl.level);
  // The order here must match kCrawlChecks, and so must the pointer table in ReadCrawl, or a tick
  // ends up in the wrong setting.
  const int values[5] = {crawl.sameSite, crawl.image, crawl.background, crawl.meta, crawl.frame};
  for (int i = 0; i < 5; ++i) Check(this, kCrawlChecks[i], values[i]);
  // Filling the level edit above already raises EN_CHANGE. The handlers ignore it until this flag
  // is set, so the initial value is not rewritten halfway through the setup.
  ready_ = true;
  return TRUE;
}

// When the clamp rewrites the text, the edit raises EN_CHANGE again and this handler is entered a
// second time with the corrected value.
void CHFWizCrawlDlg::OnLevelChange() {
  if (ready_) ClampSpinEdit(GetDlgItem(kLevelEdit), kLevelLower, kLevelUpper, FALSE);
}

void CHFWizCrawlDlg::OnLevelLeave() {
  if (ready_) ClampSpinEdit(GetDlgItem(kLevelEdit), kLevelLower, kLevelUpper, TRUE);
}

// Enter can press OK while the level edit still has the focus, so no EN_KILLFOCUS has come. The
// leaving clamp is therefore repeated before the level is read.
void CHFWizCrawlDlg::ReadCrawl() {
  ClampSpinEdit(GetDlgItem(kLevelEdit), kLevelLower, kLevelUpper, TRUE);
  crawl.level = GetEditInt(GetDlgItem(kLevelEdit));
  int* fields[5] = {&crawl.sameSite, &crawl.image, &crawl.background, &crawl.meta, &crawl.frame};
  for (int i = 0; i < 5; ++i) *fields[i] = Checked(this, kCrawlChecks[i]);
}

// ---- web site

BEGIN_MESSAGE_MAP(CHFWizWebSiteDlg, CHFWizCrawlDlg)
  ON_EN_CHANGE(kSiteNameEdit, OnTextChange)
  ON_EN_CHANGE(kUrlEdit, OnTextChange)
  ON_EN_SETFOCUS(kSiteNameEdit, OnNameFocus)
  ON_EN_KILLFOCUS(kSiteNameEdit, OnNameLeave)
END_MESSAGE_MAP()

BOOL CHFWizWebSiteDlg::OnInitDialog() {
  CHFWizCrawlDlg::OnInitDialog();
  SetDlgItemText(kSiteNameEdit, siteName.c_str());
  SetDlgItemText(kUrlEdit, url.c_str());
  // Sets the first state of OK from the two texts just filled in.
  OnTextChange();
  return TRUE;
}

// Tests the untrimmed texts, so this only steers the button; OnOK repeats the tests after
// trimming.
void CHFWizWebSiteDlg::OnTextChange() {
  if (CWnd* ok = GetDlgItem(IDOK))
    ok->EnableWindow(!ItemText(this, kSiteNameEdit).empty() && !ItemText(this, kUrlEdit).empty());
}

void CHFWizWebSiteDlg::OnNameFocus() { SetImeOpen(GetDlgItem(kSiteNameEdit), TRUE); }
void CHFWizWebSiteDlg::OnNameLeave() { SetImeOpen(GetDlgItem(kSiteNameEdit), FALSE); }

// Both texts are trimmed, shown again and checked before a field is changed. A refusal returns
// without CDialog::OnOK, which keeps the dialog open and the creator's values as they were.
void CHFWizWebSiteDlg::OnOK() {
  std::string name = ItemText(this, kSiteNameEdit);
  TrimEx(name);
  SetDlgItemText(kSiteNameEdit, name.c_str());
  if (name.empty()) {
    WizMessageBox(kMsgNoSiteName, MB_ICONEXCLAMATION | MB_OK);
    if (CWnd* edit = GetDlgItem(kSiteNameEdit)) GotoDlgCtrl(edit);
    return;
  }
  std::string address = ItemText(this, kUrlEdit);
  TrimEx(address);
  SetDlgItemText(kUrlEdit, address.c_str());
  if (UINT problem = UrlProblem(address)) {
    WizMessageBox(problem, MB_ICONEXCLAMATION | MB_OK);
    FocusAndSelect(this, kUrlEdit);
    return;
  }
  ReadCrawl();
  siteName = name;
  url = address;
  CDialog::OnOK();
}

// ---- web folder, folder

BOOL CHFWizWebFolderDlg::OnInitDialog() { return CHFWizCrawlDlg::OnInitDialog(); }

void CHFWizWebFolderDlg::OnOK() {
  subFolder = Checked(this, kSubFolderId);
  ReadCrawl();
  CDialog::OnOK();
}

BOOL CHFWizFolderDlg::OnInitDialog() { return CHFWizMethodDlg::OnInitDialog(); }

void CHFWizFolderDlg::OnOK() {
  subFolder = Checked(this, kSubFolderId);
  CDialog::OnOK();
}

// ---- network folder

BOOL CHFWizNetFolderDlg::OnInitDialog() {
  CHFWizMethodDlg::OnInitDialog();
  LoadCredentials(this, credentials);
  return TRUE;
}

void CHFWizNetFolderDlg::OnOK() {
  ReadCredentials(this, &credentials);
  subFolder = Checked(this, kSubFolderId);
  CDialog::OnOK();
}

// Only the window's copy is emptied; the credentials field still holds what the creator put in,
// until its destructor wipes it.
void CHFWizNetFolderDlg::OnCancel() {
  ForgetPassword(this);
  CDialog::OnCancel();
}

// ---- mail, mail account

BEGIN_MESSAGE_MAP(CHFWizMailDlg, CHFWizMethodDlg)
  ON_BN_CLICKED(kUseCutterId, OnUseCutter)
END_MESSAGE_MAP()

BOOL CHFWizMailDlg::OnInitDialog() {
  CHFWizMethodDlg::OnInitDialog();
  HWND list = ::GetDlgItem(m_hWnd, kCutterList);
  if (list) {
    ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : LoadCutterNames())
      ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  LRESULT found = CB_ERR;
  // The search starts at the top and accepts an entry that begins with the stored name. If none
  // does, found stays CB_ERR, which shows the first entry and leaves the check box off.
  if (list && !cutterName.empty())
    found = ::SendMessageA(list, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(cutterName.c_str()));
  if (list) ::SendMessageA(list, CB_SETCURSEL, found == CB_ERR ? 0 : static_cast<WPARAM>(found), 0);
  Check(this, kUseCutterId, found != CB_ERR);
  EnableCutter();
  return TRUE;
}

void CHFWizMailDlg::EnableCutter() {
  BOOL on = Checked(this, kUseCutterId);
  if (CWnd* w = GetDlgItem(kCutterLabel)) w->EnableWindow(on);
  if (CWnd* w = GetDlgItem(kCutterList)) w->EnableWindow(on);
}

void CHFWizMailDlg::OnUseCutter() { EnableCutter(); }

// An empty cutterName means that no cutter is used. It results from a cleared check box, from a
// list without a selection and from picking the placeholder entry.
void CHFWizMailDlg::OnOK() {
  subFolder = Checked(this, kSubFolderId);
  cutterName.clear();
  if (Checked(this, kUseCutterId)) {
    HWND list = ::GetDlgItem(m_hWnd, kCutterList);
    LRESULT index = list ? ::SendMessageA(list, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (index != CB_ERR) {
      std::vector<char> text(static_cast<size_t>(::SendMessageA(list, CB_GETLBTEXTLEN, index, 0)) + 1, 0);
      ::SendMessageA(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
      cutterName = text.data();
    }
    // Loads the same string, with the same fallback, as LoadCutterNames. If the two differed, the
    // placeholder would be stored as a cutter's name.
    CString none;
    if (!none.LoadString(kNoCutterText)) none = "指定なし";
    if (cutterName == static_cast<LPCSTR>(none)) cutterName.clear();
  }
  CDialog::OnOK();
}

BOOL CHFWizMailAccountDlg::OnInitDialog() {
  CHFWizMailDlg::OnInitDialog();
  LoadCredentials(this, credentials);
  return TRUE;
}

void CHFWizMailAccountDlg::OnOK() {
  // Has to run before the base's OnOK, which closes the dialog, so that the password edit is
  // already empty by then.
  ReadCredentials(this, &credentials);
  CHFWizMailDlg::OnOK();
}

void CHFWizMailAccountDlg::OnCancel() {
  ForgetPassword(this);
  CDialog::OnCancel();
}

}  // namespace boxguide

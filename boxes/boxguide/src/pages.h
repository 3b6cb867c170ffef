// The invisible sheet that runs the wizard's pages one after another from a timer, the page
// bases and the pages of the start and of the welcome tour.
#pragma once

#include <string>
#include <vector>

#include "gdi/owned.h"
#include "mfc/afxwin.h"
#include "wizstate.h"

namespace boxguide {

class CHFWizPage;

class CHFWizSheet : public CDialog {
 public:
  explicit CHFWizSheet(CWnd* parent = nullptr);
  ~CHFWizSheet() override;

  WizState state;
  CHFWizPage* currentPage = nullptr;
  CHFWizPage* pageToDelete = nullptr;
  // Icons of the kinds (WWW, mail, files, logs, link collection) and of an item.
  CImageList kindIcons, itemIcon;

  // Puts the sheet to the right of the screen. The sheet is never mapped: an empty window
  // between two pages would only flicker, and window managers pull off-screen windows back.
  void MoveOutOfSight();

  BOOL OnInitDialog() override;
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  HINSTANCE savedResources_ = nullptr;
  pel::win32::UniqueLibrary ownModule_;
};

// The picture on the left of a page: a device-independent bitmap resource drawn stretched over
// the window through paintkit.
class CHFBitmapStatic : public CWnd {
 public:
  CHFBitmapStatic(const BYTE* data, DWORD size) : data_(data), size_(size) {}
  ~CHFBitmapStatic() override;
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  const BYTE* data_;
  DWORD size_;
  void* device_ = nullptr;  // the paintkit context, made on the first paint
};

class CHFWizPage : public CDialog {
 public:
  explicit CHFWizPage(UINT templateId) : CDialog(templateId) {}
  ~CHFWizPage() override;

  CHFWizSheet* sheet = nullptr;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // 0 when the bitmap resource is missing: the page then has no picture.
  virtual BOOL SetPicture(UINT bitmapId, UINT frameId);
  // The sheet's item icon in an icon static of the page.
  void ShowItemIcon(UINT staticId);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);

 protected:
  // The navigation steps: remember where this page stood, hand the sheet the next page and
  // end this page's run.
  void GoTo(CHFWizPage* next);
  void ShowHelp(DWORD context);
  DECLARE_MESSAGE_MAP()

 private:
  CHFBitmapStatic* picture_ = nullptr;
  pel::gdi::UniqueIcon itemIcon_;
};

// A box-creation page: it carries the box model's context (boxes and schedules made by the page
// and the message of its last failed box operation), used by the finish page.
class CHFWizBoxPage : public CHFWizPage {
 public:
  using CHFWizPage::CHFWizPage;
  boxmodel::BoxModelContext context;
};

// The page that Page names (null for the ends of the wizard).
CHFWizPage* MakeCreationPage(Page page);

class CHFWizStartPage : public CHFWizBoxPage {
 public:
  CHFWizStartPage() : CHFWizBoxPage(133) {}
  BOOL OnInitDialog() override;
  afx_msg void OnSources();
  afx_msg void OnLinkCollection();
  afx_msg void OnKindClicked();
  afx_msg void OnNext();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void EnableKinds(BOOL enable);
  void UpdateNext();
};

class CHFWizSchedulePage : public CHFWizBoxPage {
 public:
  CHFWizSchedulePage() : CHFWizBoxPage(137) {}
  BOOL OnInitDialog() override;
  afx_msg void OnProcessing(UINT id);
  afx_msg void OnTiming(UINT id);
  afx_msg void OnEditChange(UINT id);
  afx_msg void OnEditLeave(UINT id);
  afx_msg void OnNext();
  afx_msg void OnBack();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

  // The range that the spin beside an edit allows (the day's follows the month).
  struct Range {
    int lower, upper;
  };
  Range RangeOf(UINT editId) const;
  static Range InitialRange(UINT editId);

 private:
  void EnableByProcessing(int processing);
  void EnableRows(int timing);
  void Store();
  void UpdateDayRange();
  bool ready_ = false;
};

class CHFWizWelcomeBase : public CHFWizPage {
 public:
  using CHFWizPage::CHFWizPage;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  virtual void EndPage(int result);
};

class CHFWizWelcomePage1 : public CHFWizWelcomeBase {
 public:
  CHFWizWelcomePage1() : CHFWizWelcomeBase(129) {}
  BOOL OnInitDialog() override;
  afx_msg void OnNext();
  DECLARE_MESSAGE_MAP()
};

class CHFWizWelcomePage2 : public CHFWizWelcomeBase {
 public:
  CHFWizWelcomePage2() : CHFWizWelcomeBase(130) {}
  BOOL OnInitDialog() override;
  afx_msg void OnNext();
  afx_msg void OnBack();
  DECLARE_MESSAGE_MAP()
};

class CHFWizWelcomePage3 : public CHFWizPage {
 public:
  CHFWizWelcomePage3() : CHFWizPage(131) {}
  BOOL OnInitDialog() override;
  void OnOK() override;  // Exit, also Enter
  afx_msg void OnTutorial();
  afx_msg void OnTips();
  afx_msg void OnToCreation();
  afx_msg void OnBack();
  DECLARE_MESSAGE_MAP()

 private:
  void TakeShowWelcome();
};

class CHFWizTipsDlg : public CDialog {
 public:
  CHFWizTipsDlg() : CDialog(139) {}
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnTip(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  UINT checked_ = 1071;
};

// The text of an edit (at most 12 characters) as a decimal integer, and back.
int GetEditInt(CWnd* edit);
void SetEditInt(CWnd* edit, int value);
// Keeps an edit inside the range of the spin beside it: called with leaving FALSE on each
// change of its text and TRUE when it loses the focus.
void ClampSpinEdit(CWnd* edit, CWnd* spin, BOOL leaving);
// The same with the range given.
void ClampSpinEdit(CWnd* edit, int lower, int upper, BOOL leaving);
// Opens or closes the input method of a name or title edit: 0, or the last error when the
// window has no input context.
DWORD SetImeOpen(CWnd* edit, BOOL open);

// The shell's folder picker with that title and flags, opened at `initial` (or none): 1 and
// the chosen path in `out` (MAX_PATH bytes), 0 when nothing was chosen.
BOOL BrowseForFolder(LPSTR out, LPCSTR title, UINT flags, CWnd* owner, LPCSTR initial);
// The pages' "変更(&R)...": the picker titled "ﾌｫﾙﾀﾞの参照(&L)" over file-system folders, opened
// at the shown folder (read as 260 bytes); false when nothing was chosen.
bool ChooseFolder(CWnd* owner, const std::string& current, std::string* chosen);

// The cutter sections of the page cutter's definition file (HKLM ...\Common\pagecutter value
// "DefinitionFile", 260 bytes) whose names begin with `prefix`, each without its first `cut`
// bytes, in the file's order; none without a definition file.
std::vector<std::string> CutterSections(const char* prefix, size_t cut);

// The wizard's message box: a string of the wizard's table under the caption "対話作成".
int WizMessageBox(UINT messageId, UINT style);

}  // namespace boxguide

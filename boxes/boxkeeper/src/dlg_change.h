// How a source is collected: the web site (125), link-collection folder (31022), local folder
// (31024), network folder (165), mail folder (31023, 31029 with an account) and
// communication-log folder (118) dialogs, the log settings list (117), and the change command
// that picks one of them for the current source.
#pragma once

#include <string>
#include <vector>

#include "dlg_checks.h"
#include "document.h"
#include "mfc/afxwin.h"
#include "boxmodel/settings.h"

namespace boxkeeper {

// The manager works on the box model throughout.
using namespace boxmodel;

inline constexpr char kCutterKey[] = "SOFTWARE\\pellucrane\\Common\\pagecutter";
inline constexpr char kNoCutter[] = "登録なし";
inline constexpr char kAutoCutter[] = "自動選択";

// The sections of the page cutter's definition file whose names begin with `prefix`, without
// their first `cut` bytes, in file order.
std::vector<std::string> CutterSections(const std::string& prefix, size_t cut);

// Which item of the mail dialog's cutter list is shown for a stored cutter name.
struct CutterChoice {
  bool ticked = false;  // the use-cutter box, and the list enabled
  int selected = -1;
  std::string name;     // the remembered name (emptied when it is not offered)
};
CutterChoice ChooseCutter(const std::vector<std::string>& items, const std::string& name);

// The mail program's storage provider can be created: it is installed.
bool MailProviderInstalled(const std::string& mailer);

// The title of a change dialog: the source's name before the template's title.
void PrefixTitle(CDialog& dlg, const std::string& sourceName);

struct CrawlOptions {
  int level = 1, sameSite = 1, image = 1, background = 1, meta = 1, frame = 1;
};

class CWebSiteSourceDlg : public CDialog {
 public:
  CWebSiteSourceDlg(const std::string& sourceName, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;
  CString name, url;
  CrawlOptions options;

 protected:
  afx_msg void OnFieldChanged();
  afx_msg void OnNameFocus();
  afx_msg void OnNameBlur();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  std::string source_;
};

class CLinkFolderSourceDlg : public CDialog {
 public:
  CLinkFolderSourceDlg(const std::string& sourceName, CWnd* parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  int subfolders = 1;
  CrawlOptions options;

 protected:
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  std::string source_;
};

// 31024, or 165 with an account.
class CFileSourceDlg : public CDialog {
 public:
  CFileSourceDlg(const std::string& sourceName, bool remote, CWnd* parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  int subfolders = 1;
  CString userName, password;

 protected:
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  std::string source_;
  bool remote_;
};

// 31023, or 31029 with an account.
class CMailSourceDlg : public CDialog {
 public:
  CMailSourceDlg(const std::string& sourceName, bool logon, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  int subfolders = 1;
  std::string cutter;  // in: the stored name; out: empty when none is used
  CString userName, password;
  std::vector<std::string> offered;  // filled from the definition file when empty

 protected:
  afx_msg void OnUseCutter();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void EnableCutter(bool on);
  std::string source_;
  bool logon_;
};

class CLogFolderDlg : public CDialog {
 public:
  // mode 0 add, 1 change from the settings list, 2 change of a log source.
  CLogFolderDlg(int mode, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  LogFolderFields fields;  // title, stored title and folder in and out
  std::string extension = "log", cutter = kAutoCutter;
  std::vector<std::string> listTitles, storedTitles;  // for the duplicate tests
  int listSelected = -1;
  std::vector<std::string> offered;  // after "自動選択"; filled from the definition file when empty

 protected:
  afx_msg void OnBrowse();
  afx_msg void OnFieldChanged();
  afx_msg void OnTitleFocus();
  afx_msg void OnTitleBlur();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
};

// One row of the log settings list.
struct LogFolderEntry {
  int id = -1;
  std::string title, folder, extension = "log", cutter = kAutoCutter;
  bool changed = false;
};

class CLogSettingsDlg : public CDialog {
 public:
  explicit CLogSettingsDlg(CWnd* parent);
  BOOL OnInitDialog() override;
  std::vector<LogFolderEntry> rows;
  std::vector<int> deletedIds;

 protected:
  afx_msg void OnAdd();
  afx_msg void OnChange();
  afx_msg void OnDelete();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  std::vector<std::string> Titles() const;
  void EnableButtons();
  CListBox list_;
};

// A definition's stored cutter as shown, and back.
std::string ShownCutter(const std::string& stored);
std::string StoredCutter(const std::string& shown);

// What the log settings list's rows do to the store and the boxes.
void ApplyLogSettings(CKVTLDBDoc& doc, const std::vector<LogFolderEntry>& rows, const std::vector<int>& deletedIds);

void RunChangeCollection(CKVTLDBDoc& doc);
void RunLogSettings(CKVTLDBDoc& doc);

}  // namespace boxkeeper

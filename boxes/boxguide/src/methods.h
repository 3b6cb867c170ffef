// The collection-method dialogs of the source page: crawl depth and tags of web items,
// subfolders of folders, the news-mail cutter of mail folders, and the account of network
// folders and mail accounts. The creator fills the fields before the run and takes them
// back after OK.
#pragma once

#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "wizstate.h"

namespace boxguide {

// Messages of the web-site dialog.
constexpr UINT kMsgNoSiteName = 3206, kMsgNoUrl = 3210, kMsgBadUrl = 3211;

// The crawl settings of a web item, as the dialogs show them.
struct CrawlSettings {
  int level = 1, sameSite = 1, image = 1, background = 1, meta = 1, frame = 1;
  static CrawlSettings Of(const CWebSourceOptions& options);
  void StoreIn(CWebSourceOptions& options) const;
};

// The URL message the web-site dialog shows for a trimmed URL, 0 when it is accepted: empty,
// one of the characters a URL may not hold, or not one the web collector fetches (its
// schemes only, no line breaks).
UINT UrlProblem(const std::string& url);

// The cutter names offered by the mail dialogs: the "NEWS " sections of the page cutter's
// definition file without that prefix, or "指定なし" alone.
std::vector<std::string> LoadCutterNames();

// The account of a network folder or mail account: kept only as long as needed and wiped.
struct Credentials {
  std::string userName, password;
  ~Credentials();
};

class CHFWizMethodDlg : public CDialog {
 public:
  CHFWizMethodDlg(UINT templateId, DWORD help) : CDialog(templateId), help_(help) {}
  std::string itemName;
  int subFolder = 1;

  BOOL OnInitDialog() override;
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 protected:
  DWORD help_;
};

// The level, same-site and tag controls of the web dialogs.
class CHFWizCrawlDlg : public CHFWizMethodDlg {
 public:
  using CHFWizMethodDlg::CHFWizMethodDlg;
  CrawlSettings crawl;

  BOOL OnInitDialog() override;
  afx_msg void OnLevelChange();
  afx_msg void OnLevelLeave();
  DECLARE_MESSAGE_MAP()

 protected:
  void ReadCrawl();
  bool ready_ = false;
};

class CHFWizWebSiteDlg : public CHFWizCrawlDlg {
 public:
  CHFWizWebSiteDlg() : CHFWizCrawlDlg(154, 3008) {}
  std::string siteName, url;

  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnTextChange();
  afx_msg void OnNameFocus();
  afx_msg void OnNameLeave();
  DECLARE_MESSAGE_MAP()
};

class CHFWizWebFolderDlg : public CHFWizCrawlDlg {
 public:
  CHFWizWebFolderDlg() : CHFWizCrawlDlg(155, 3010) {}
  BOOL OnInitDialog() override;
  void OnOK() override;
};

class CHFWizFolderDlg : public CHFWizMethodDlg {
 public:
  CHFWizFolderDlg() : CHFWizMethodDlg(157, 3012) {}
  BOOL OnInitDialog() override;
  void OnOK() override;
};

class CHFWizNetFolderDlg : public CHFWizMethodDlg {
 public:
  CHFWizNetFolderDlg() : CHFWizMethodDlg(165, 3056) {}
  Credentials credentials;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
};

class CHFWizMailDlg : public CHFWizMethodDlg {
 public:
  CHFWizMailDlg() : CHFWizMailDlg(156, 3011) {}
  std::string cutterName;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnUseCutter();
  DECLARE_MESSAGE_MAP()

 protected:
  CHFWizMailDlg(UINT templateId, DWORD help) : CHFWizMethodDlg(templateId, help) {}
  void EnableCutter();
};

class CHFWizMailAccountDlg : public CHFWizMailDlg {
 public:
  CHFWizMailAccountDlg() : CHFWizMailDlg(166, 3057) {}
  Credentials credentials;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
};

}  // namespace boxguide

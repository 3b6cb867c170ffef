// The options sheet "設定": eight pages over the collector's settings (the debug page only
// while the unlock value is set), the manual proxy box and the folder chooser. Each page reads
// its values when first shown and writes them when the sheet is confirmed; pages never shown
// write nothing. Cancelling writes only the index of the active page ("PropatyPage").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace deepskiff {

class CKeelPage {
 public:
  CKeelPage(int dialogId, DWORD helpContext) : dialogId_(dialogId), help_(helpContext) {}
  virtual ~CKeelPage();
  int DialogId() const { return dialogId_; }
  DWORD HelpContext() const { return help_; }
  HWND Window() const { return hwnd_; }
  // The page as a child dialog of `parent` outside a sheet (tests and pictures); its values read.
  HWND CreateStandalone(HWND parent);
  // What the sheet calls.
  virtual void Init() = 0;
  virtual void Command(int id, int code) { (void)id, (void)code; }
  virtual void Write() = 0;
  // A control changed: the page counts as modified (the sheet's Apply lights up).
  void Modified();
  bool IsModified() const { return modified_; }
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 protected:
  HWND hwnd_ = nullptr;
  bool ready_ = false;  // set after Init: changes made by Init mark nothing

 private:
  int dialogId_;
  DWORD help_;
  bool modified_ = false;
};

class CPropPageHouhou : public CKeelPage {
 public:
  CPropPageHouhou() : CKeelPage(103, 1111) {}
  void Init() override;
  void Command(int id, int code) override;
  void Write() override;
};

class CPropPageSpool : public CKeelPage {
 public:
  CPropPageSpool() : CKeelPage(105, 1115) {}
  void Init() override;
  void Command(int id, int code) override;
  void Write() override;
};

class CPropPageCache : public CKeelPage {
 public:
  CPropPageCache() : CKeelPage(106, 1117) {}
  void Init() override;
  void Command(int id, int code) override;
  void Write() override;
};

struct ProxyRow {
  std::string host;
  DWORD port = 0;
};

class CPropPageProxy : public CKeelPage {
 public:
  CPropPageProxy() : CKeelPage(141, 1132) {}
  void Init() override;
  void Command(int id, int code) override;
  void Write() override;
  // http, https, gopher, ftp.
  ProxyRow rows[4];
  std::string bypass;
};

class CPropPageServer : public CKeelPage {
 public:
  CPropPageServer() : CKeelPage(201, 1144) {}
  void Init() override;
  void Command(int id, int code) override;
  void Write() override;
  std::string entry;

 private:
  bool FillEntries();
  void EnableDial(bool on);
  void ShowCredentials();
};

class CPropPageTimer : public CKeelPage {
 public:
  CPropPageTimer() : CKeelPage(163, 1149) {}
  void Init() override;
  void Command(int id, int code) override;
  void Write() override;
};

class CPropPageEtc : public CKeelPage {
 public:
  CPropPageEtc() : CKeelPage(142, 1130) {}
  void Init() override;
  void Command(int id, int code) override;
  void Write() override;
  // Adds an excluded URL unless it is listed already (compared exactly); false when not added.
  bool AddExcluded(const std::string& url);
};

class CPropPageDebug : public CKeelPage {
 public:
  CPropPageDebug() : CKeelPage(130, 0) {}
  void Init() override;
  void Command(int id, int code) override;
  void Write() override;
};

// Dialog 252: the four proxies and the bypass list; OK copies the texts back.
bool EditManualProxy(HWND owner, ProxyRow rows[4], std::string* bypass);

class CKeelSheet {
 public:
  CKeelSheet();
  // Runs modally without owner; IDOK or IDCANCEL. `shown` runs once the sheet stands (tests).
  INT_PTR DoModal(HWND owner = nullptr);
  std::function<void(HWND sheet)> shown;
  size_t PageCount() const { return pages_.size(); }
  CKeelPage* Page(size_t i) const { return pages_[i].get(); }
  // The page the sheet opens on: "PropatyPage" when it names a present page, else 0.
  int StartPage() const;
  void NoteActive(CKeelPage* page);

 private:
  std::vector<std::unique_ptr<CKeelPage>> pages_;
  int active_ = 0;
};

// The folder chooser "ﾃﾞｨﾚｸﾄﾘの指定": true with the chosen folder. `shown` runs once it stands.
class COpenDirDlg {
 public:
  COpenDirDlg(std::string start, HWND owner) : start_(std::move(start)), owner_(owner) {}
  INT_PTR DoModal();
  const std::string& Path() const { return path_; }
  std::function<void(HWND)> shown;
  // The rows of the folder list for `folder`: its levels from the root, then its subfolders
  // sorted without regard to case. *current: the row of the folder itself.
  static std::vector<std::string> FolderRows(const std::string& folder, int* current);
  // The folder a start path becomes: the current folder when empty, made absolute, shortened
  // until it names an existing folder.
  static std::string StartFolder(const std::string& start);

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Fill(HWND dlg, const std::string& folder);
  std::string start_, path_, folder_;
  HWND owner_;
  int current_ = 0;
};

// The options command of the view: the sheet, then what needs more than a registry write.
// `proxyPort`: the local proxy's port before; *restart set when it changed.
bool RunOptionsSheet(HWND owner, DWORD proxyPort, DWORD* newPort);

}  // namespace deepskiff

// The merge program: it brings the user's link collection up to the form the collector's
// automatic patrol needs, once, by merging the recommended collection beside the program.
#pragma once

#include "linkcollection/linkcollection.h"
#include "mfc/afxdlg.h"

// Whether the first site line of the file carries the crawl attributes.
bool IsCollectionUpdated(LPCSTR path);
// The backup of a collection file: its name with the extension replaced by "bak" (added when
// it has none), in the same folder.
CString MakeBackupName(LPCSTR path);
// The recommended collection: "LWHFMARKNEW.htm" in the program's folder.
CString RecommendedCollectionPath();

class CShelfjoinDlg : public CDialog {
 public:
  enum { IDD = 102 };
  static constexpr UINT kExecute = 1008, kExplanation = 1000, kDetails = 1009, kBoundary = 1010, kPicture = 1011;
  static constexpr INT_PTR kDone = 1002;

  CShelfjoinDlg();
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnExecute();
  void OnDetails();
  void ShowDetails(UINT boundary, BOOL expand);
  void EnableVisibleControls();
  CLinkCollection& Collection() { return links_; }

 private:
  CLinkCollection links_;
  CStatic picture_;
  CImageList images_;
};

class CShelfjoinApp : public CWinApp {
 public:
  BOOL InitInstance() override;

 private:
  CLinkCollection links_;
};

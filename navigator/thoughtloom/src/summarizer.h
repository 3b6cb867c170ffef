// The summarizer dialog (template 138) over digestcall, and its automation object.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "digestcall/digestcall.h"
#include "qvkit/qvdialog.h"
#include "qvquery/querysession.h"
#include "qvquery/qvwrappers.h"

namespace thlm {
inline constexpr UINT kSummarizerTemplate = 138;
// Deletes the documents of the first n records that the session wrote as temporary files.
void DeleteTemporaryDocuments(const SummaryDocRecord* records, const int32_t* flags, int n);
// The most documents one automation object collects unless SetCount says otherwise.
inline constexpr int kSummaryCapacity = 1000;
}  // namespace thlm

class CQvLWSumDialog : public CQvDialog {
 public:
  CQvLWSumDialog();
  ~CQvLWSumDialog() override;

  BOOL Summarize(SummaryDocRecord* records, const int32_t* flags, int n);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  CPLVIEW viewer;
  CQuerySession* settings = nullptr;
  std::string ratioText;
  int ratioCount = 0;
  std::vector<std::string> resultFiles;
  int currentIndex = 0;
  int helpMode = 0;
  int minWidth = 0, minHeight = 0;
  int unitX = 0, unitY = 0;
  int oldSystem = 0;
  int layoutBusy = 0;
  HWND sizeGrip = nullptr;

 private:
  void Layout();
  void ShowCurrent();
  void DeleteResultFiles();
  // The summary folder's files before the run: only files this run added are deleted.
  std::string folder_;
  std::set<std::string> before_;
};

// The box name page: the box's name, the folder it is created in and its language.
#pragma once

#include <string>

#include "boxwidgets/controls.h"
#include "pages.h"

namespace boxguide {

// The checks of Next, in order: 0 when the name passes, else the message to show (3207 empty,
// 3204 a character a box name cannot hold, 3201 the name of a registered box but for case).
UINT CheckBoxName(const std::string& name);
// A folder chosen with Change: 0 when it may be used, 3203 when it is 172 bytes or longer,
// 3212 when it holds a semicolon.
UINT CheckChosenFolder(const std::string& folder);

class CHFWizNamePage : public CHFWizBoxPage {
 public:
  CHFWizNamePage() : CHFWizBoxPage(136) {}
  BOOL OnInitDialog() override;
  afx_msg void OnNameChange();
  afx_msg void OnNameFocus();
  afx_msg void OnNameLeave();
  afx_msg void OnChangeFolder();
  afx_msg void OnNext();
  afx_msg void OnBack();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void Store();
  void UpdateNext();
  CHFFileStatic folder_;
};

}  // namespace boxguide

// The application object of the window-class tests: message boxes are answered from a script
// and recorded, so no test waits on a box.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "mfc/afxwin.h"

class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp("MfcTest") {}
  int DoMessageBox(LPCSTR text, UINT type, UINT helpId) override;
  BOOL OnIdle(LONG count) override {
    ++idleCalls;
    return CWinApp::OnIdle(count);
  }
  int idleCalls = 0;
  std::deque<int> answers;          // empty: the real message box
  std::vector<std::string> shown;   // texts of the scripted boxes
};

CTestApp& TestApp();

#include "testapp.h"

namespace {
CTestApp theApp;
}

CTestApp& TestApp() { return theApp; }

int CTestApp::DoMessageBox(LPCSTR text, UINT type, UINT helpId) {
  if (answers.empty()) return CWinApp::DoMessageBox(text, type, helpId);
  shown.emplace_back(text);
  int a = answers.front();
  answers.pop_front();
  return a;
}

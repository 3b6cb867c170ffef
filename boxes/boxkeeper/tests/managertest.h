// The manager as the program makes it from the command line `line`, for the tests that drive
// its frame: the first show's offer to start the scheduler refused, the poll that would reload
// the boxes from the registry stopped, and the program's exit after the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app.h"
#include "boxlist.h"
#include "document.h"
#include "frame.h"
#include "support.h"
#include "view.h"

namespace boxkeeper::testing {

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.m_lpCmdLine = line.data();
    recorder.answers[3211] = IDNO;  // the offer to start the scheduler at the first show
    ASSERT_TRUE(app.InitApplication());
    ASSERT_TRUE(app.InitInstance());
    recorder.shown.clear();
    recorder.texts.clear();
    recorder.styles.clear();
    frame = DYNAMIC_DOWNCAST(CMainFrame, app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    frame->BoxView()->KillTimer(kPollTimer);
    doc = static_cast<CKVTLDBDoc*>(frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    // Without views the exit asks nothing: the prompt for a box never built would wait for a user.
    if (doc) doc->views = nullptr;
    if (app.m_pMainWnd) app.m_pMainWnd->SendMessage(WM_CLOSE);
    app.ExitInstance();
  }

  std::string line;  // read by the parser
  Recorder recorder;
  CKVTLDBApp app;
  CMainFrame* frame = nullptr;
  CKVTLDBDoc* doc = nullptr;
};

}  // namespace boxkeeper::testing

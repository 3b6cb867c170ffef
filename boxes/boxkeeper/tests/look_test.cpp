// Every dialog of the manager opened through its command, as a user opens it: dumped, its
// ground, caption band and frame checked on the picture, and the frame active again once it
// has closed.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dialogsteps.h"
#include "document.h"
#include "frame.h"
#include "gdi/gdi.h"
#include "support.h"
#include "view.h"

namespace boxkeeper {
namespace {

using testing::DialogSteps;
using testing::Recorder;

// Empties the queue without waiting, because PeekMessageA returns at once when nothing is left.
// Called after teardown as well, so no message of a closed frame is still queued on this thread
// for a later test.
void Drain() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Members are destroyed in reverse order, so the app goes before the recorder and before the
// command line buffer it points into.
class Look : public ::testing::Test {
 protected:
  void SetUp() override {
    app.m_lpCmdLine = line;
    // Must be set before InitInstance, which shows the frame and so raises the question.
    recorder.answers[3211] = IDNO;  // the offer to start the scheduler at the first show
    ASSERT_TRUE(app.InitApplication());
    ASSERT_TRUE(app.InitInstance());
    frame = DYNAMIC_DOWNCAST(CMainFrame, app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    doc = static_cast<CKVTLDBDoc*>(frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    // The poll reloads the boxes from the registry, and box 7 exists only in memory.
    frame->BoxView()->KillTimer(kPollTimer);
    auto box = std::make_unique<CInfoBox>();
    box->id = 7;
    box->SetNew("Box7", "D:\\P", 1);
    box->record.Status = 3;
    // With no pending changes and the saved language equal to the one given to SetNew, the box
    // passes for a stored one.
    box->savedLanguage = 1;
    box->changes = 0;
    auto src = std::make_unique<CBoxSource>();
    src->kind = sourcepath::kKindFolder;
    src->url = "file:///D:/docs/";
    box->AddSource(std::move(src));
    doc->SelectBox(doc->AddBox(std::move(box))->id);
    Drain();
  }
  void TearDown() override {
    // Runs even when SetUp failed half way, hence the null checks. Detaching the views first keeps
    // the close from asking about the box, a prompt nobody would answer.
    if (doc) doc->views = nullptr;
    if (app.m_pMainWnd) app.m_pMainWnd->SendMessage(WM_CLOSE);
    app.ExitInstance();
    Drain();
  }

  char line[8] = "";
  Recorder recorder;
  CKVTLDBApp app;
  CMainFrame* frame = nullptr;
  CKVTLDBDoc* doc = nullptr;
};

TEST_F(Look, EveryDialogOfTheManagerLooksLikeADialogAndHandsTheFrameBack) {
  const struct {
    UINT command;
    // An empty caption makes the later prefix comparison cover zero characters, so any title
    // passes and only a missing or untitled dialog fails.
    const char* caption;  // the start of the dialog's title
  } cases[] = {
      {kNewBox, "情報ﾎﾞｯｸｽの新規作成"},
      {kProperties, "Box7のﾌﾟﾛﾊﾟﾃｨ"},
      {kSwitch, "情報ﾎﾞｯｸｽの切り替え"},
      {kBrowsers, "ブラウザの選択"},
      {kMailPrograms, "メールの情報取得の設定"},
      {kLogDefinitions, "通信ﾛｸﾞの情報取得の設定"},
      {kInternetOptions, ""},
      {kOptions, "ｵﾌﾟｼｮﾝ"},
      {kAbout, "ﾊﾞｰｼﾞｮﾝ情報"},
      {kAddExisting, "更新対象の追加"},
      {kFromRegistration, ""},
      {kImportRegistration, ""},
      {kExportRegistration, ""},
  };
  ASSERT_EQ(GetActiveWindow(), frame->m_hWnd);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::string seen, faults;
    bool dumped = false;
    {
      // The script has to exist before the command is sent: a modal dialog keeps SendMessage from
      // returning until the script clicks Cancel.
      DialogSteps steps({[&] {
        HWND d = DialogSteps::FindDialog(c.caption);
        // Leaves the title empty, which is reported below as "no dialog".
        if (!d) return;
        char title[128] = {};
        GetWindowTextA(d, title, sizeof title);
        seen = title;
        // Title, faults and picture are taken while the window still exists; the checks follow
        // after it has closed.
        faults = pel::gdi::LookFaults(d);
        const std::string png = ::testing::TempDir() + "look-" + std::to_string(c.command) + ".png";
        dumped = pel::gdi::SaveWindowPng(d, png);
        remove(png.c_str());
        DialogSteps::Click(d, IDCANCEL);
      }});
      frame->SendMessage(WM_COMMAND, c.command, 0);
      Drain();
    }
    EXPECT_FALSE(seen.empty()) << "no dialog";
    EXPECT_EQ(seen.compare(0, strlen(c.caption), c.caption), 0) << seen;
    EXPECT_EQ(faults, "") << seen;
    EXPECT_TRUE(dumped);
    EXPECT_EQ(GetActiveWindow(), frame->m_hWnd) << seen;
  }
}

}  // namespace
}  // namespace boxkeeper

// The single-document set: a new document in a frame with its view, commands routed from the
// frame to the document, save and open through the archive with a .bak of the old file, and
// closing with the save prompt; and the application's profile settings in the registry.
#include <gtest/gtest.h>

#include <fstream>

#include "user/menus.h"
#include "pel/testing.h"
#include "testapp.h"

// A document template ties a note document, its frame and its view together, and the framework
// creates all three from their runtime classes. A command sent to the frame is routed to the
// document, which changes its lines and then notifies the view. The tests share one application
// object, so templates, scripted message box answers and a pending quit message can outlast a
// test; several steps exist only to reset them. Boxes take their replies from answers and leave
// their texts in shown.
#define ID_NOTE_ADD 0x8001

class CNoteDoc : public CDocument {
  DECLARE_DYNCREATE(CNoteDoc)
 public:
  CStringArray lines;
  // Counts live documents, so a test can tell that closing the frame really destroyed the document
  // and did not just hide it.
  static int alive;
  CNoteDoc() { ++alive; }
  ~CNoteDoc() override { --alive; }
  // A single-document template reuses one document object for New and Open, so the old lines must
  // be cleared here and not in the destructor.
  void DeleteContents() override { lines.RemoveAll(); }
  // Loading must read in the order of storing: lines first, then the time. The fixed time works as
  // an end mark, because a wrong number of bytes read for the lines would make it come out
  // different.
  void Serialize(CArchive& ar) override {
    lines.Serialize(ar);
    if (ar.IsStoring()) ar << CTime(1700000000);
    else {
      CTime t;
      ar >> t;
      EXPECT_EQ(t.GetTime(), 1700000000);
    }
  }
  afx_msg void OnAdd() {
    lines.Add("追加");
    SetModifiedFlag();
    // A null sender leaves no view out, so each command raises the view's update count by one.
    UpdateAllViews(nullptr);
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CNoteDoc, CDocument)
int CNoteDoc::alive = 0;
BEGIN_MESSAGE_MAP(CNoteDoc, CDocument)
  ON_COMMAND(ID_NOTE_ADD, OnAdd)
END_MESSAGE_MAP()

class CNoteView : public CView {
  DECLARE_DYNCREATE(CNoteView)
 public:
  // Static because the framework creates the view itself; the test can read the counts without
  // holding the object.
  static int updates, draws;
  void OnDraw(CDC* dc) override {
    ++draws;
    auto* doc = static_cast<CNoteDoc*>(GetDocument());
    for (int i = 0; i < doc->lines.GetSize(); ++i) dc->TextOut(2, 2 + 14 * i, doc->lines[i]);
  }
  void OnUpdate(CView* sender, LPARAM hint, CObject* o) override {
    ++updates;
    // The base class invalidates the window, and that is what later leads to OnDraw.
    CView::OnUpdate(sender, hint, o);
  }
};
IMPLEMENT_DYNCREATE(CNoteView, CView)
int CNoteView::updates = 0;
int CNoteView::draws = 0;

class CNoteFrame : public CFrameWnd {
  // Lets the template create the frame by its runtime class and lets DYNAMIC_DOWNCAST recognise
  // it.
  DECLARE_DYNCREATE(CNoteFrame)
};
IMPLEMENT_DYNCREATE(CNoteFrame, CFrameWnd)

namespace {

TEST(DocViewTest, SingleDocumentLifeCycle) {
  pel::testing::ScratchDir dir;
  CTestApp& app = TestApp();
  // The application takes ownership of the template, so the test does not delete it.
  app.AddDocTemplate(new CSingleDocTemplate(300, RUNTIME_CLASS(CNoteDoc), RUNTIME_CLASS(CNoteFrame),
                                            RUNTIME_CLASS(CNoteView)));
  app.OnFileNew();
  auto* frame = DYNAMIC_DOWNCAST(CNoteFrame, app.m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  auto* doc = DYNAMIC_DOWNCAST(CNoteDoc, frame->GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(frame->GetActiveView(), nullptr);
  EXPECT_EQ(frame->GetActiveView()->GetDocument(), doc);
  EXPECT_STREQ(doc->GetTitle(), "メモ");
  CString title;
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "メモ - メモ");
  // Taken after the frame is up, since showing a new document already updates its view.
  int updatesBefore = CNoteView::updates;

  // The frame carries the menu of its resource id, and its accelerator key gives the command.
  HMENU menu = ::GetMenu(frame->m_hWnd);
  ASSERT_NE(menu, nullptr);
  char text[32] = {};
  GetMenuStringA(GetSubMenu(menu, 0), ID_NOTE_ADD, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "行を足す(&A)");
  MSG key{frame->m_hWnd, WM_KEYDOWN, 0x74, 0, 0, {}};
  EXPECT_TRUE(app.PreTranslateMessage(&key));
  EXPECT_EQ(doc->lines.GetSize(), 1);
  // A command posted to the frame reaches the document through the view.
  frame->SendMessage(WM_COMMAND, ID_NOTE_ADD);
  EXPECT_EQ(doc->lines.GetSize(), 2);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(CNoteView::updates, updatesBefore + 2);
  // Painting normally waits for a message loop, and none runs here; this sends the pending paint
  // at once.
  frame->GetActiveView()->UpdateWindow();
  EXPECT_GT(CNoteView::draws, 0);

  std::string path = dir / "notes.dat";
  ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
  EXPECT_FALSE(doc->IsModified());
  // Added without SetModifiedFlag, so the document still counts as unmodified and the open below
  // has no save prompt to answer. The second save writes three lines and moves the two-line file
  // to .bak, hence the size of 2 after opening that.
  doc->lines.Add("三行目");
  ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
  std::ifstream bak(path + ".bak", std::ios::binary);
  EXPECT_TRUE(bak.good());  // the first version

  // Opening reuses the one document and frame.
  CDocument* opened = app.OpenDocumentFile((path + ".bak").c_str());
  ASSERT_EQ(opened, doc);
  EXPECT_EQ(doc->lines.GetSize(), 2);
  EXPECT_STREQ(doc->GetTitle(), "notes.dat.bak");
  EXPECT_EQ(app.m_pMainWnd, frame);

  // A damaged file is refused with a message, and the document is kept.
  std::ofstream(dir / "bad.dat", std::ios::binary) << "\x05\x00";
  app.answers = {IDOK};
  app.shown.clear();
  // Streaming a string literal stops at its null, so the file is the single byte 05, and loading
  // runs out of data within the lines. The temporary stream has already closed the file at the end
  // of its statement.
  EXPECT_EQ(app.OpenDocumentFile((dir / "bad.dat").c_str()), nullptr);
  EXPECT_EQ(app.shown.size(), 1u);

  // Closing a modified document asks first: Cancel keeps the frame, No closes it.
  doc->SetModifiedFlag();
  app.answers = {IDCANCEL};
  frame->SendMessage(WM_CLOSE);
  EXPECT_EQ(app.m_pMainWnd, frame);
  app.answers = {IDNO};
  frame->SendMessage(WM_CLOSE);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(CNoteDoc::alive, 0);
  // Left in the queue, this quit message would end the next message loop on this thread at once.
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the main window's end
}

TEST(DocViewTest, WinMainRunsTheLoopWithIdleTimeUntilQuit) {
  struct Quitter {
    static void CALLBACK Later(HWND hwnd, UINT, UINT_PTR id, DWORD) {
      KillTimer(hwnd, id);
      PostQuitMessage(3);
    }
  };
  CTestApp& app = TestApp();
  HWND helper = CreateWindowExA(0, WC_STATICA, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // The timer procedure is called only when a loop dispatches WM_TIMER, so the quit proves that
  // AfxWinMain was pumping messages. The 30 ms of waiting leave the loop time to go idle.
  SetTimer(helper, 1, 30, &Quitter::Later);
  app.idleCalls = 0;
  // The default InitInstance succeeds, so the loop runs until WM_QUIT and gives its code.
  EXPECT_EQ(AfxWinMain(nullptr, nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL), 3);
  EXPECT_GE(app.idleCalls, 2);  // the first idle call asks for another
  DestroyWindow(helper);
}

TEST(DocViewTest, ProfileSettingsLiveInTheRegistry) {
  CTestApp& app = TestApp();
  app.SetRegistryKey("Pellucrane");
  // Expects no value from an earlier run; the deletion of the section at the end of this test
  // keeps that true.
  EXPECT_EQ(app.GetProfileInt("設定", "Count", 5), 5u);
  EXPECT_TRUE(app.WriteProfileInt("設定", "Count", 9));
  EXPECT_TRUE(app.WriteProfileString("設定", "Name", "表示"));
  // The zero in the middle shows that the data are kept by length and not cut as a string would
  // be.
  BYTE blob[3] = {1, 0, 2};
  EXPECT_TRUE(app.WriteProfileBinary("設定", "Blob", blob, 3));
  EXPECT_EQ(app.GetProfileInt("設定", "Count", 5), 9u);
  EXPECT_STREQ(app.GetProfileString("設定", "Name"), "表示");
  BYTE* got = nullptr;
  UINT n = 0;
  ASSERT_TRUE(app.GetProfileBinary("設定", "Blob", &got, &n));
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(got[2], 2);
  // GetProfileBinary allocates the buffer with new[], and the caller must free it.
  delete[] got;

  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pellucrane\\MfcTest\\設定", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // A null value deletes the entry, so the next read falls back to its default. A null entry name,
  // further down, deletes the whole section.
  EXPECT_TRUE(app.WriteProfileString("設定", "Name", nullptr));
  EXPECT_STREQ(app.GetProfileString("設定", "Name", "既定"), "既定");
  EXPECT_TRUE(app.WriteProfileString("設定", nullptr, nullptr));
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pellucrane\\MfcTest\\設定", 0, KEY_READ, &key), ERROR_SUCCESS);
}

}  // namespace

namespace {

TEST(DocViewTest, CommandLineParsedAndCarriedOut) {
  struct Case {
    const char* line;
    int command;
    const char* file;
    BOOL embedded;
  };
  const Case cases[] = {
      {"", CCommandLineInfo::FileNew, "", FALSE},
      {"\"C:\\箱\\メモ.dat\"", CCommandLineInfo::FileOpen, "C:\\箱\\メモ.dat", FALSE},
      {"/p a.dat", CCommandLineInfo::FilePrint, "a.dat", FALSE},
      {"-Embedding", CCommandLineInfo::FileNew, "", TRUE},
      {"/dde", CCommandLineInfo::FileDDE, "", FALSE},
      {"/Unregserver", CCommandLineInfo::AppUnregister, "", FALSE},
      {"/unknown b.dat", CCommandLineInfo::FileOpen, "b.dat", FALSE},
  };
  CTestApp& app = TestApp();
  for (const Case& c : cases) {
    app.m_lpCmdLine = const_cast<LPSTR>(c.line);
    // A new object each round, so that flags and the file name from one line cannot carry over to
    // the next.
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ(static_cast<int>(info.m_nShellCommand), c.command) << c.line;
    EXPECT_STREQ(info.m_strFileName, c.file) << c.line;
    EXPECT_EQ(info.m_bRunEmbedded, c.embedded) << c.line;
  }
  app.m_lpCmdLine = nullptr;

  // An earlier test may have registered the template already. A second one would make a new
  // document ask which type to create.
  if (!app.GetFirstDocTemplatePosition())
    app.AddDocTemplate(new CSingleDocTemplate(300, RUNTIME_CLASS(CNoteDoc), RUNTIME_CLASS(CNoteFrame),
                                              RUNTIME_CLASS(CNoteView)));
  CCommandLineInfo nothing;
  nothing.m_nShellCommand = CCommandLineInfo::FileNothing;
  EXPECT_TRUE(app.ProcessShellCommand(nothing));
  CCommandLineInfo unregister;
  unregister.m_nShellCommand = CCommandLineInfo::AppUnregister;
  // FALSE tells the caller to end the program without entering its message loop.
  EXPECT_FALSE(app.ProcessShellCommand(unregister));
  // A file that cannot be opened: reported, and the program is told to end.
  pel::testing::ScratchDir dir;
  CCommandLineInfo open;
  open.m_nShellCommand = CCommandLineInfo::FileOpen;
  open.m_strFileName = (dir / "missing.dat").c_str();
  app.answers = {IDOK, IDOK};
  EXPECT_FALSE(app.ProcessShellCommand(open));
  // Drops any reply not used up, so that a later box cannot take it.
  app.answers.clear();
  CCommandLineInfo fresh;
  ASSERT_TRUE(app.ProcessShellCommand(fresh));
  ASSERT_NE(app.m_pMainWnd, nullptr);
  // The new document is unmodified, so closing asks nothing.
  app.m_pMainWnd->SendMessage(WM_CLOSE);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  MSG m;
  PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  AfxEnableControlContainer();
  EXPECT_TRUE(app.Enable3dControls());
}

}  // namespace

// boxkeeper: the information-box manager, a single-document program: the application object
// with the start-up rules, the main frame of class "boxkeeper" and the document's view. The
// command line is never read: the shell command is always a new document.
#include "app.h"
#include "document.h"
#include "gdi/gdi.h"
#include "messages.h"
#include "mfc/afxwin.h"

namespace boxkeeper {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMs = 3200;
constexpr UINT kVersionDialog = 31027;

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    cs.lpszClass = kWindowClass;
    return CFrameWnd::PreCreateWindow(cs);
  }

 protected:
  afx_msg LRESULT OnComeForward(WPARAM, LPARAM) {
    ComeForward(m_hWnd);
    return 0;
  }
  afx_msg void OnTimer(UINT_PTR id) {
    // The box list's poll: the scheduler's progress is seen only through the registry.
    auto* doc = static_cast<CKVTLDBDoc*>(GetActiveDocument());
    if (id != kPollTimer || !doc) return;
    doc->ReloadBoxes(true);
    doc->ReloadSchedules();
    doc->UpdateTitle();
  }
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    SetTimer(kPollTimer, kPollMs, nullptr);
    return 0;
  }
  afx_msg void OnDestroy() {
    KillTimer(kPollTimer);
    CFrameWnd::OnDestroy();
  }
  afx_msg void OnAbout() {
    CDialog about(kVersionDialog, this);
    about.DoModal();
  }
  afx_msg void OnExit() { SendMessage(WM_CLOSE); }
  DECLARE_MESSAGE_MAP()

 private:
  static UINT forward_;
};

UINT CMainFrame::forward_ = ForwardMessage();

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_REGISTERED_MESSAGE(forward_, OnComeForward)
  ON_COMMAND(kAbout, OnAbout)
  ON_COMMAND(kExit, OnExit)
END_MESSAGE_MAP()

// The box list and source views of the frame come with the main-frame work; until then the
// one view shows nothing.
class CKVTLDBView : public CView {
  DECLARE_DYNCREATE(CKVTLDBView)

 public:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CKVTLDBView, CView)

class FrameViews : public DocumentViews {
 public:
  void TitleChanged(const std::string&) override {}
};

class CKVTLDBApp : public CWinApp {
 public:
  CKVTLDBApp() : CWinApp("boxkeeper") {}

  BOOL InitInstance() override {
    if (StartupRefusal()) return FALSE;
    WNDCLASSA wc = {};
    wc.style = kWindowClassStyle;
    wc.lpfnWndProc = AfxWndProc;  // the library's procedure, so the frame gets its creation messages
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCEA(128));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);  // a failure is ignored
    SetRegistryRoots();
    AddDocTemplate(new CSingleDocTemplate(128, RUNTIME_CLASS(CKVTLDBDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CKVTLDBView)));
    OnFileNew();
    if (!m_pMainWnd) return FALSE;
    SetMessageOwner(m_pMainWnd->m_hWnd);
    if (auto* doc = static_cast<CKVTLDBDoc*>(static_cast<CFrameWnd*>(m_pMainWnd)->GetActiveDocument()))
      doc->views = &views_;
    m_pMainWnd->ShowWindow(SW_SHOW);
    return TRUE;
  }

  int ExitInstance() override {
    SetMessageOwner(nullptr);
    UnregisterClassA(kWindowClass, AfxGetInstanceHandle());
    return CWinApp::ExitInstance();
  }

 private:
  FrameViews views_;
};

}  // namespace boxkeeper

boxkeeper::CKVTLDBApp theApp;

int main() { return AfxWinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL); }

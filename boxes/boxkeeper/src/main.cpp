// boxkeeper: the information-box manager. The frame is a plain window of class "boxkeeper"
// that hands its commands to the document; the command-line is ignored.
#include <memory>

#include "app.h"
#include "document.h"
#include "gdi/gdi.h"
#include "messages.h"
#include "user/dialogs.h"
#include "user/user.h"

namespace {

using namespace boxkeeper;

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMs = 3200;

CKVTLDBDoc* g_doc = nullptr;

class FrameViews : public DocumentViews {
 public:
  HWND frame = nullptr;
  void TitleChanged(const std::string& title) override {
    if (frame) SetWindowTextA(frame, (title + " - " + kProgramTitle).c_str());
  }
};

FrameViews g_views;

INT_PTR CALLBACK AboutProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

void RunCommand(UINT id) {
  CKVTLDBDoc& doc = *g_doc;
  switch (id) {
    case kUpdateNow: doc.UpdateNow(); break;
    case kRebuildNow: doc.RebuildNow(); break;
    case kRelease: doc.ReleaseOrDelete(false); break;
    case kDelete: doc.ReleaseOrDelete(true); break;
    case kStartScheduler: doc.StartScheduler(); break;
    case kStopScheduler: doc.StopScheduler(); break;
    case kRefresh: doc.Refresh(); break;
    case kExit: PostMessageA(g_views.frame, WM_CLOSE, 0, 0); break;
    case kAbout: DialogBoxParamA(nullptr, MAKEINTRESOURCEA(31027), g_views.frame, AboutProc, 0); break;
    default: break;
  }
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == ForwardMessage() && msg != 0) {
    ComeForward(hwnd);
    return 0;
  }
  switch (msg) {
    case WM_COMMAND:
      if (g_doc) RunCommand(LOWORD(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kPollTimer && g_doc) {
        g_doc->ReloadBoxes(true);
        g_doc->ReloadSchedules();
        g_doc->UpdateTitle();
      }
      return 0;
    case WM_CLOSE:
      if (g_doc && !g_doc->SaveModified()) return 0;
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, kPollTimer);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int main() {
  if (int refused = StartupRefusal()) return refused == 1 ? 0 : refused;
  WNDCLASSA wc = {};
  wc.style = kWindowClassStyle;
  wc.lpfnWndProc = FrameProc;
  wc.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(128));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);  // a failure is ignored, as the frame still comes up
  SetRegistryRoots();

  auto doc = std::make_unique<CKVTLDBDoc>();
  g_doc = doc.get();
  doc->views = &g_views;
  HWND frame = CreateWindowExA(0, kWindowClass, kProgramTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640,
                               480, nullptr, nullptr, nullptr, nullptr);
  if (!frame) return 1;
  g_views.frame = frame;
  SetMessageOwner(frame);
  if (!doc->OnNewDocument()) {
    DestroyWindow(frame);
    return 1;
  }
  SetTimer(frame, kPollTimer, kPollMs, nullptr);
  ShowWindow(frame, SW_SHOW);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  SetMessageOwner(nullptr);
  g_doc = nullptr;
  doc.reset();
  UnregisterClassA(kWindowClass, nullptr);
  return 0;
}

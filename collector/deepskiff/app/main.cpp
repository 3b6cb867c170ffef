// deepskiff: the web collector. One copy runs per desktop: a second start hands its command
// line to the running one (or, for a crawl job, writes "NG" into the job's flag file) and ends.
// The first copy shows its main frame with the URL bar and runs the crawl job of "/AJAM/"
// unattended, closing itself when the flag file is written.
#include <cstdio>
#include <ctime>
#include <cstring>
#include <memory>
#include <string>

#include "gdi/gdi.h"
#include "indicator.h"
#include "jobfile.h"
#include "askdialog.h"
#include "browser.h"
#include "cachecommands.h"
#include "cacheconv.h"
#include "menus.h"
#include "optionsheet.h"
#include "prompts.h"
#include "schedule.h"
#include "panes.h"
#include "settings.h"
#include "toolbar.h"
#include "urltools.h"
#include "user/commctrl.h"
#include "user/commdlg.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/ownedimagelist.h"
#include "user/ownedmenu.h"
#include "user/user.h"
#include "view.h"
#include "win32/mapping.h"
#include "win32/process.h"
#include "win32/stateroot.h"
#include "accessdesk/accessdesk.h"
#include "accessdesk/dialup.h"
#include "win32/owned.h"

namespace {

using namespace deepskiff;

constexpr char kFrameClass[] = "Keelby32ClassName";
constexpr char kUrlBarClass[] = "DeepskiffUrlBar";
constexpr char kViewClass[] = "DeepskiffView";
constexpr char kCaption[] = "Deepskiff";
constexpr int kUrlBox = 1041;
constexpr int kUrlBarId = 2012;
constexpr UINT_PTR kIndicatorTimer = 4;
constexpr UINT_PTR kClockTimer = 4096;

struct App {
  CVornKeelView view;
  HWND frame = nullptr, urlBar = nullptr, urlBox = nullptr, statusBar = nullptr, viewWnd = nullptr, toolBar = nullptr;
  pel::user::UniqueImageList toolImages;  // the bar does not own the list it was given
  CCollectorPanes panes;
  bool splitDrag = false;
  pel::win32::UniqueHandle map;
  bool automatic = false;
  std::string commandLine;
  std::string flyBy;  // the status text of the command under the mouse
  // The indicator.
  CIndicatorBitmap bitmap;
  int frames = 32, interval = 400, startFrame = 11, current = 0, frameW = 0, frameH = 0;
  std::mutex indicatorLock;
  std::unique_ptr<CTimerSchedule> schedule;
};
App* g_app = nullptr;

void SetupIndicator(App& app) {
  CollectorSettings s;
  LoadSettings(s);
  std::string error;
  if (s.UserIndicator && !s.UserBmpPath.empty() && s.FrameNumber && s.IntervalTimer &&
      app.bitmap.LoadFile(s.UserBmpPath, &error)) {
    app.frames = static_cast<int>(s.FrameNumber);
    app.interval = static_cast<int>(s.IntervalTimer);
    app.startFrame = 1;
  } else {
    if (!error.empty() && !app.automatic) MessageBoxA(app.frame, error.c_str(), kCaption, MB_OK | MB_ICONWARNING);
    app.bitmap.LoadBuiltIn();
    app.frames = 32;
    app.interval = 400;
    app.startFrame = 11;
  }
  app.frameW = FrameSide(app.bitmap.Width(), app.frames);
  app.frameH = app.bitmap.Height() > kMaxFrameSide ? kMaxFrameSide : app.bitmap.Height();
  app.bitmap.ReduceToColorCube();
  app.current = 0;
}

void Indicate(bool on) {
  App& app = *g_app;
  std::lock_guard<std::mutex> hold(app.indicatorLock);
  if (on) {
    app.current = app.startFrame;
    SetTimer(app.urlBar, kIndicatorTimer, static_cast<UINT>(app.interval), nullptr);
  } else {
    KillTimer(app.urlBar, kIndicatorTimer);
    app.current = 0;
  }
  InvalidateRect(app.urlBar, nullptr, TRUE);
}

void LayoutUrlBar(App& app) {
  RECT r;
  GetClientRect(app.urlBar, &r);
  int right = r.right - 10 - app.frameW - 60;
  int height = r.bottom - r.top;
  MoveWindow(app.urlBox, 40, (height - 22) / 2, right > 41 ? right - 40 : 1, 200, TRUE);
  InvalidateRect(app.urlBar, nullptr, TRUE);
}

LRESULT CALLBACK UrlBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  App& app = *g_app;
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kUrlBox && HIWORD(wParam) == CBN_EDITUPDATE) {
        char text[kMaxItemText + 2] = {};
        GetWindowTextA(app.urlBox, text, sizeof text);
        std::string t = text;
        if (UrlBoxTypingAid(&t)) {
          SetWindowTextA(app.urlBox, t.c_str());
          const int end = static_cast<int>(t.size());
          SendMessageA(app.urlBox, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
        }
        return 0;
      }
      break;
    case WM_SIZE:
      if (app.urlBox) LayoutUrlBar(app);
      return 0;
    case WM_TIMER:
      if (wParam == kIndicatorTimer) {
        std::lock_guard<std::mutex> hold(app.indicatorLock);
        if (app.current > 0) app.current = app.current + 1 >= app.frames ? 1 : app.current + 1;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      TextOutA(dc, 8, (r.bottom - 12) / 2, "URL", 3);
      RECT shadow = {r.left, r.top, r.right, r.top + 1};
      FillRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
      RECT white = {r.left, r.top + 1, r.right, r.top + 2};
      FillRect(dc, &white, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
      RECT bottom = {r.left, r.bottom - 1, r.right, r.bottom};
      FillRect(dc, &bottom, GetSysColorBrush(COLOR_WINDOWFRAME));
      int x = r.right - 10 - app.frameW, y = 8 - 2;
      RECT edge = {x - 2, y - 2 + 2, x + app.frameW + 2, y + app.frameH + 4};
      DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
      int frame;
      {
        std::lock_guard<std::mutex> hold(app.indicatorLock);
        frame = app.current;
      }
      BITMAPINFO bi = {};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = app.bitmap.Width();
      bi.bmiHeader.biHeight = -app.bitmap.Height();
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      StretchDIBits(dc, x, 8, app.frameW, app.frameH, frame * FrameSide(app.bitmap.Width(), app.frames), 0, app.frameW,
                    app.frameH, app.bitmap.Pixels().data(), &bi, DIB_RGB_COLORS, SRCCOPY);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The view's status bar takes the view's three texts; the frame's status bar shows the message
// pane (the highlighted command's text), the four key indicators, the date and the time.
void RefreshStatus(App& app) {
  std::string texts[3];
  for (int pane = 0; pane < 3; ++pane) texts[pane] = app.view.StatusText(pane);
  app.panes.ShowStatus(texts);
  if (!app.statusBar) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[64] = {}, clock[64] = {};
  std::strftime(date, sizeof date, "%x", &local);
  std::strftime(clock, sizeof clock, "%X", &local);
  RECT r;
  GetClientRect(app.frame, &r);
  const int dateWidth = 8 * static_cast<int>(std::strlen(date)) + 12, timeWidth = 8 * static_cast<int>(std::strlen(clock)) + 12;
  int right = r.right - timeWidth - dateWidth;
  int parts[7];
  const int keys[4] = {36, 40, 40, 44};
  int edge = right - keys[0] - keys[1] - keys[2] - keys[3];
  parts[0] = edge > 0 ? edge : 0;
  for (int i = 0; i < 4; ++i) parts[i + 1] = (edge += keys[i]);
  parts[5] = right + dateWidth;
  parts[6] = -1;
  SendMessageA(app.statusBar, SB_SETPARTS, 7, reinterpret_cast<LPARAM>(parts));
  static const char* const kKeys[] = {"ｶﾅ", "CAP", "NUM", "SCRL"};
  static const int kToggles[] = {VK_KANA, VK_CAPITAL, 0x90, 0x91};  // Kana, Caps, Num and Scroll Lock
  SendMessageA(app.statusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(app.flyBy.c_str()));
  for (int key = 0; key < 4; ++key)
    SendMessageA(app.statusBar, SB_SETTEXTA, static_cast<WPARAM>(key + 1),
                 reinterpret_cast<LPARAM>(GetKeyState(kToggles[key]) & 1 ? kKeys[key] : ""));
  SendMessageA(app.statusBar, SB_SETTEXTA, 5, reinterpret_cast<LPARAM>(date));
  SendMessageA(app.statusBar, SB_SETTEXTA, 6, reinterpret_cast<LPARAM>(clock));
}

void LayoutFrame(App& app) {
  RECT r;
  GetClientRect(app.frame, &r);
  // The URL bar stands below the toolbar, moved 2 pixels up and 2 taller.
  if (app.toolBar) SendMessageA(app.toolBar, TB_AUTOSIZE, 0, 0);
  const int tools = ToolbarHeight(app.toolBar);
  MoveWindow(app.urlBar, 0, tools - 2, r.right, app.frameH + 12 + 2, TRUE);
  if (app.viewWnd) {
    RECT bar{};
    // The bar's own style, not IsWindowVisible: the first layout runs before the frame is shown.
    if (app.statusBar && (GetWindowLongA(app.statusBar, GWL_STYLE) & WS_VISIBLE)) {
      SendMessageA(app.statusBar, WM_SIZE, 0, 0);
      GetWindowRect(app.statusBar, &bar);
    }
    const int top = tools + app.frameH + 12, statusH = bar.bottom - bar.top;
    MoveWindow(app.viewWnd, 0, top, r.right, r.bottom - top - statusH > 0 ? r.bottom - top - statusH : 0, TRUE);
  }
  if (app.statusBar) {
    SendMessageA(app.statusBar, WM_SIZE, 0, 0);
    RefreshStatus(app);
  }
}

// The finish notice: "巡回が終了しました。" with an OK button centred on the frame, kept while
// messages flow until OK is pressed, 5 seconds have passed or WM_QUIT comes.
bool g_noticePressed = false;

LRESULT CALLBACK NoticeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    g_noticePressed = true;
    return 0;
  }
  if (msg == WM_CLOSE) {
    g_noticePressed = true;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void ShowFinishNotice(App& app, bool cancelled) {
  if (cancelled) {
    MessageBoxA(app.frame, "巡回を中止しました。", kCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  WNDCLASSA wc = {};
  wc.lpfnWndProc = NoticeProc;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = "DeepskiffFinishNotice";
  RegisterClassA(&wc);
  RECT f;
  GetWindowRect(app.frame, &f);
  const int w = 240, h = 110;
  HWND notice = CreateWindowExA(0, wc.lpszClassName, kCaption, WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                (f.left + f.right - w) / 2, (f.top + f.bottom - h) / 2, w, h, app.frame, nullptr,
                                nullptr, nullptr);
  if (!notice) return;
  CreateWindowExA(0, "STATIC", "巡回が終了しました。", WS_CHILD | WS_VISIBLE | SS_CENTER, 10, 14, w - 20, 20, notice,
                  nullptr, nullptr, nullptr);
  CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, (w - 80) / 2, 44, 80, 24, notice,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
  g_noticePressed = false;
  DWORD start = GetTickCount();
  while (!g_noticePressed && GetTickCount() - start < 5000) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        g_noticePressed = true;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(20);
  }
  DestroyWindow(notice);
}

// Closing with a dial-up line up while the access manager dials by itself: hang up first?
// False keeps the program running (Cancel).
bool AskHangUp(HWND hwnd, bool closing);
bool AskDialupHangUp(HWND hwnd) {
  if (RegLoadDialupConnect() != 0 || !IsDialupConnecting()) return true;
  return AskHangUp(hwnd, true);
}

// Hangs up after the question; closing also offers Cancel, which answers false.
bool AskHangUp(HWND hwnd, bool closing) {
  CAccString entry;
  GetDialupEntryName(entry);
  if (!IsDialupConnecting()) {
    MessageBoxA(hwnd, "現在、ダイヤルアップ接続されていません。", kCaption, MB_OK | MB_ICONINFORMATION);
    return true;
  }
  std::string question = static_cast<const char*>(entry);
  question += "を切断してもいいですか？";
  int answer = MessageBoxA(hwnd, question.c_str(), kCaption, (closing ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  if (answer != IDYES) return true;
  const char* text = nullptr;
  switch (DialupDisConnect()) {
    case 0: break;
    case -2: text = "ダイヤルアップモジュール（phoneline.DLL）の初期化エラーです。"; break;
    case -1: text = "現在、ダイヤルアップ接続されていません。"; break;
    case 8: text = "メモリを取得できませんでした。\n手動で回線を切断してください。"; break;
    default: text = "リモートアクセスサービスのエラーです。\n手動で回線を切断してください。"; break;
  }
  if (text) MessageBoxA(hwnd, text, kCaption, MB_OK | MB_ICONWARNING);
  return true;
}

void OnCommand(App& app, int id);

// Whether a command can run now: the panes' rules and the dial-up switch.
bool CommandEnabled(App& app, int id) {
  switch (id) {
    case kCmdBrowserUrls:
    case kCmdStartViewer:
    case kCmdStartVisitList:
      return true;
    case kCmdSaveAllCache:
      return !app.view.Crawling();
    case kCmdDialConnect:
      return RegLoadDialupConnect() == 0;
    case kCmdDialDisconnect:
      return RegLoadDialupConnect() == 0 && IsDialupConnecting();
    default:
      return app.panes.Enabled(id, GetFocus(), app.view.Crawling());
  }
}

void RefreshToolbar(App& app) {
  if (!app.toolBar) return;
  UpdateToolbar(app.toolBar, [&app](int id) { return CommandEnabled(app, id); }, app.panes.TreeMode());
  const bool armed = app.schedule && app.schedule->Armed();
  SendMessageA(app.toolBar, TB_CHECKBUTTON, kCmdTimer, MAKELONG(armed ? TRUE : FALSE, 0));
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  App& app = *g_app;
  switch (msg) {
    case WM_SIZE:
      if (app.urlBar) LayoutFrame(app);
      return 0;
    case WM_ERASEBKGND: {
      // The class has no brush: the view's place below the URL bar shows the window colour.
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_WINDOW));
      return 1;
    }
    case WM_COMMAND:
      // The menu's, the keys' and the toolbar's commands.
      if (lParam == 0 || reinterpret_cast<HWND>(lParam) == app.toolBar) {
        OnCommand(app, LOWORD(wParam));
        RefreshToolbar(app);
        return 0;
      }
      break;
    case WM_INITMENUPOPUP:
      if (HMENU bar = GetMenu(hwnd)) {
        UpdateMainMenu(bar, app.panes, GetFocus(), app.view.Crawling(), app.panes.TreeMode());
        for (int id : {static_cast<int>(kCmdOptions), static_cast<int>(kCmdSaveAllCache), static_cast<int>(kCmdDialConnect),
                       static_cast<int>(kCmdDialDisconnect)})
          EnableMenuItem(bar, id, MF_BYCOMMAND | (CommandEnabled(app, id) ? MF_ENABLED : MF_GRAYED));
        CheckMenuItem(bar, kCmdToolBar, MF_BYCOMMAND | (ToolbarHeight(app.toolBar) ? MF_CHECKED : MF_UNCHECKED));
        CheckMenuItem(bar, kCmdStatusBar, MF_BYCOMMAND | (GetWindowLongA(app.statusBar, GWL_STYLE) & WS_VISIBLE ? MF_CHECKED : MF_UNCHECKED));
      }
      return 0;
    case WM_NOTIFY: {
      if (AnswerToolTip(lParam)) return 0;
      // A button's tip shown or gone: the message pane shows its command's status text meanwhile.
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      if (h && (h->code == TTN_SHOW || h->code == TTN_POP)) {
        app.flyBy = h->code == TTN_SHOW ? CommandStatusText(static_cast<int>(h->idFrom)) : std::string();
        RefreshStatus(app);
        return 0;
      }
      break;
    }
    case WM_MENUSELECT: {
      app.flyBy = HIWORD(wParam) == 0xFFFF && !lParam ? std::string() : CommandStatusText(LOWORD(wParam));
      RefreshStatus(app);
      return 0;
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.x = 200;
      info->ptMinTrackSize.y = 150;
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) app.view.OnActivateView();
      return 0;
    case WM_TIMER:
      if (wParam == kClockTimer) {
        RefreshStatus(app);
        RefreshToolbar(app);
      } else if (wParam == kStartCheckTimer || wParam == kEndCheckTimer) {
        if (wParam == kStartCheckTimer) app.schedule->StartCheck(std::time(nullptr));
        else app.schedule->EndCheck(std::time(nullptr));
        RefreshStatus(app);
        RefreshToolbar(app);
      } else {
        app.view.OnTimer(wParam);
        app.panes.ReceivedTree().Sync(app.view.Engine());
        RefreshStatus(app);
      }
      return 0;
    case WM_CLOSE: {
      if (!app.view.CanClose()) return 0;  // a crawl or a job is running
      if (!app.automatic && !AskDialupHangUp(hwnd)) return 0;
      RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, "ToolBar", ToolbarHeight(app.toolBar) ? 1 : 0);
      RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, "StatusBar", app.statusBar && IsWindowVisible(app.statusBar) ? 1 : 0);
      if (!app.automatic && !IsIconic(hwnd) && !IsZoomed(hwnd)) {
        RECT w;
        GetWindowRect(hwnd, &w);
        SaveWindowPosition(HKEY_CURRENT_USER, kSettingsKey, "Position", w);
      }
      DestroyWindow(hwnd);
      return 0;
    }
    case WM_DESTROY:
      if (app.viewWnd) {
        if (!app.automatic) app.panes.SavePlaces();
        SaveOrDeleteUrlList(app.panes.SiteTree(), UrlListPath());
        app.panes.SaveUrlHistory();
      }
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The start command: the site tree's taken URLs, the list saved first.
void StartFromSiteTree(App& app) {
  HWND tree = app.panes.SiteTree();
  const char* status = nullptr;
  const char* box = nullptr;
  std::vector<std::string> urls;
  CollectCheckedUrls(tree, &urls);
  if (!TreeNext(tree, TVGN_ROOT, nullptr)) {
    status = "訪れるｻｲﾄの URL が登録されていません";
    box = "訪れるサイトの URL が登録されていません。";
  } else if (urls.empty()) {
    status = "訪れるｻｲﾄの URL にﾁｪｯｸがありません";
    box = "訪れるサイトの URL にチェックがありません。";
  }
  if (status) {
    app.view.ShowStatus(0, status);
    MessageBoxA(app.frame, box, kCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  SaveOrDeleteUrlList(tree, UrlListPath());
  if (!app.view.Engine().Loading()) {
    app.panes.Received().Clear();
    app.panes.ReceivedTree().Clear();
    CollectorSettings s;
    LoadSettings(s);
    app.panes.ReceivedTree().SetExpandOnAdd(s.TreeOpen != 0);
  }
  app.view.StartCrawl(urls);
}

// A list file chosen in the system's dialog; empty when cancelled.
std::string ChooseListFile(App& app, bool save) {
  char file[MAX_PATH + 1] = {};
  CAccString dir;
  RegLoadSZ(HKEY_CURRENT_USER, kSettingsKey, "LoadDir", dir);
  const std::string start = static_cast<const char*>(dir);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = app.frame;
  ofn.lpstrFilter = "HTMLﾌｧｲﾙ(*.htm;*.html)\0*.htm; *.html\0すべてのﾌｧｲﾙ(*.*)\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
  ofn.Flags = OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : 0);
  if (!(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return "";
  return file;
}

constexpr UINT kHelpCommand = 0x0102, kHelpPartialKey = 0x0105;

// The dial-up library's dialog result as the user is told it.
void ReportLogin(App& app, int result) {
  const char* text = nullptr;
  if (result == -6) text = "ダイヤルアップモジュール（phoneline.DLL）の初期化エラーです。";
  else if (result == -5) text = "既に起動中です。";
  else if (result == -1) text = "パラメータエラー";
  else if (result < -6) text = "リモートアクセスサービスのエラーです。";
  else if (result == 3) text = "ダイヤルアップモジュール（phoneline.DLL）を読み込めませんでした。";
  else if (result == 8) text = "メモリを取得できませんでした。";
  else if (result > 2) text = "リモートアクセスサービスのエラーです。";
  if (text) MessageBoxA(app.frame, text, kCaption, MB_OK | MB_ICONWARNING);
}

void Tell(App& app, const char* status, const char* box) {
  if (status) app.view.ShowStatus(0, status);
  RefreshStatus(app);
  MessageBoxA(app.frame, box, kCaption, MB_OK | MB_ICONINFORMATION);
}

void CopyToClipboard(App& app, const std::string& text) {
  if (const char* failed = PutClipboardText(app.frame, text)) MessageBoxA(app.frame, failed, kCaption, MB_OK | MB_ICONWARNING);
}

void PasteIntoSiteTree(App& app) {
  std::string text;
  const char* failed = nullptr;
  if (!GetClipboardText(app.frame, &text, &failed)) MessageBoxA(app.frame, failed, kCaption, MB_OK | MB_ICONWARNING);
  else AddPastedUrls(app.panes.SiteTree(), text);
}

HWND UrlBoxEdit(App& app) {
  HWND edit = GetWindow(app.urlBox, GW_CHILD);
  return edit ? edit : app.urlBox;
}

// ---- the cache and file commands, the options sheet and the timer

void ShowPane(App& app, int pane, const std::string& text) {
  app.view.ShowStatus(pane, text);
  RefreshStatus(app);
}

void RunCacheJob(App& app, CacheJob job) {
  CacheCommandContext c;
  c.owner = app.frame;
  c.view = app.viewWnd;
  c.panes = &app.panes;
  c.engine = &app.view.Engine();
  c.status = [&app](int pane, const std::string& text) { ShowPane(app, pane, text); };
  RunCacheCommand(c, job);
}

void RebuildToolbar(App& app, bool large) {
  if (app.toolBar) DestroyWindow(app.toolBar);
  app.toolImages.reset();
  app.toolBar = CreateCollectorToolbar(app.frame, large);
  app.toolImages.reset(app.toolBar ? reinterpret_cast<HIMAGELIST>(SendMessageA(app.toolBar, TB_GETIMAGELIST, 0, 0)) : nullptr);
  if (app.toolBar) ShowWindow(app.toolBar, SW_SHOW);
  LayoutFrame(app);
}

void RunOptions(App& app) {
  DWORD large = 1;
  RegLoadDWord(HKEY_CURRENT_USER, kSettingsKey, "IconSize", &large);
  DWORD port = 8000;
  if (RunOptionsSheet(nullptr, static_cast<DWORD>(app.view.ProxyPort()), &port)) app.view.ApplyProxyPort(port);
  CollectorSettings s;
  LoadSettings(s);
  if ((s.IconSize != 0) != (large != 0)) RebuildToolbar(app, s.IconSize != 0);
  SetupIndicator(app);
  LayoutUrlBar(app);
  app.schedule->Reload(s, std::time(nullptr));
  RefreshStatus(app);
}

void HangUpEntry(const std::string& entry) {
  using HangUp = int (*)(const char*);
  HMODULE lib = LoadLibraryA("phoneline.dll");
  if (auto fn = lib ? reinterpret_cast<HangUp>(GetProcAddress(lib, "DMustDisConnect")) : nullptr) fn(entry.c_str());
}

void StartFromSiteTree(App& app);

ScheduleHost MakeScheduleHost(App& app) {
  ScheduleHost h;
  h.crawling = [&app] { return app.view.Crawling(); };
  h.siteUrls = [&app] {
    HWND tree = app.panes.SiteTree();
    if (!TreeNext(tree, TVGN_ROOT, nullptr)) return 0;
    std::vector<std::string> urls;
    CollectCheckedUrls(tree, &urls);
    return urls.empty() ? 1 : 2;
  };
  h.resetForCrawl = [&app] {
    app.panes.Received().Clear();
    app.panes.ReceivedTree().Clear();
    return true;
  };
  h.startCrawl = [&app] { StartFromSiteTree(app); };
  h.stopCrawl = [&app] {
    app.view.ShowStatus(0, "中止処理中...");
    app.view.StopCrawl();
  };
  h.endCrawl = [&app] { app.view.StopCrawl(); };
  h.button = [&app](bool) {
    RefreshToolbar(app);
    LayoutFrame(app);
  };
  h.timer = [&app](UINT_PTR id, bool run) {
    if (run) SetTimer(app.frame, id, 1000, nullptr);
    else KillTimer(app.frame, id);
  };
  h.status = [&app](int pane, const std::string& text) { ShowPane(app, pane, text); };
  h.message = [&app](const std::string& text) { Prompt(app.frame, text, MB_OK | MB_ICONINFORMATION); };
  h.hangUp = [] {
    CollectorSettings s;
    LoadSettings(s);
    HangUpEntry(s.DialEntry);
  };
  h.connectionUp = [] { return IsDialupConnecting() != FALSE; };
  return h;
}

void OnCommand(App& app, int id) {
  HWND focus = GetFocus();
  HWND tree = app.panes.SiteTree();
  HTREEITEM sel = TreeNext(tree, TVGN_CARET, nullptr);
  const bool crawling = app.view.Crawling();
  if (!app.panes.Enabled(id, focus, crawling) && id != kCmdPaste && id != kCmdCopy && id != kCmdCut) return;
  switch (id) {
    case kCmdOpenList: {
      const std::string file = ChooseListFile(app, false);
      if (!file.empty()) LoadUrlList(tree, file);
      break;
    }
    case kCmdSaveList: {
      if (!TreeNext(tree, TVGN_ROOT, nullptr)) {
        Tell(app, "訪れるｻｲﾄの URL が登録されていません。", "訪れるサイトの URL が登録されていません。");
        break;
      }
      const std::string file = ChooseListFile(app, true);
      if (!file.empty() && !SaveUrlList(tree, file))
        MessageBoxA(app.frame, "ファイルに書き込めませんでした。", kCaption, MB_OK | MB_ICONWARNING);
      break;
    }
    case 57665:
      PostMessageA(app.frame, WM_CLOSE, 0, 0);
      break;
    case kCmdToolBar:
    case kCmdStatusBar: {
      HWND bar = id == kCmdToolBar ? app.toolBar : app.statusBar;
      if (bar) ShowWindow(bar, GetWindowLongA(bar, GWL_STYLE) & WS_VISIBLE ? SW_HIDE : SW_SHOW);
      LayoutFrame(app);
      break;
    }
    case kCmdDialConnect:
      if (CommandEnabled(app, id)) ReportLogin(app, SetLogin());
      break;
    case kCmdDialDisconnect:
      if (RegLoadDialupConnect() == 0) AskHangUp(app.frame, false);
      break;
    // Help goes through the layer's help call; its file is found on the search path.
    case kCmdHelpContents:
      WinHelpA(app.frame, "deepskiff.HLP", kHelpCommand, reinterpret_cast<ULONG_PTR>("NS()"));
      WinHelpA(app.frame, "deepskiff.HLP", HELP_CONTEXT, 1519);
      break;
    case kCmdHelpKeyword:
      WinHelpA(app.frame, "deepskiff.HLP", kHelpPartialKey, reinterpret_cast<ULONG_PTR>(""));
      break;
    case kCmdHelpCommands:
      WinHelpA(app.frame, "deepskiff.HLP>proc1", HELP_CONTEXT, 1007);
      break;
    case kCmdAbout:
      MessageBoxA(app.frame, "Deepskiff Version 1.0", "バージョン情報", MB_OK | MB_ICONINFORMATION);
      break;
    case kCmdCut:
      if (app.panes.Enabled(id, focus, crawling)) SendMessageA(UrlBoxEdit(app), WM_CUT, 0, 0);
      break;
    case kCmdCopy:
      if (focus == tree || focus == app.panes.Received().Window() || focus == app.panes.ReceivedTreeWindow()) {
        const std::string text = app.panes.CopyText(focus);
        if (!text.empty()) CopyToClipboard(app, text);
      } else {
        SendMessageA(UrlBoxEdit(app), WM_COPY, 0, 0);
      }
      break;
    case kCmdPaste:
      if (focus == tree) PasteIntoSiteTree(app);
      else if (focus != app.panes.Received().Window() && focus != app.panes.ReceivedTreeWindow())
        SendMessageA(UrlBoxEdit(app), WM_PASTE, 0, 0);
      break;
    case kCmdStart:
      StartFromSiteTree(app);
      break;
    case kCmdStop:
      app.view.ShowStatus(0, "中止処理中...");
      app.view.StopCrawl();
      break;
    case kCmdAdd:
    case kCmdUrlBoxAdd:
      app.panes.AddFromUrlBox();
      break;
    case kCmdDelete:
    case kCmdTreeDelete:
      if (sel) SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(sel));
      break;
    case kCmdDeleteAll:
      if (MessageBoxA(app.frame, "登録してあるﾌｫﾙﾀﾞや URL を全て削除してもいいですか？", kCaption,
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
        SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
      break;
    case kCmdReceivedToSend:
    case kCmdListToTree: {
      std::vector<std::string> urls = app.panes.Received().SelectedUrls();
      if (focus == app.panes.ReceivedTreeWindow() || id == kCmdRTreeToTree) urls.clear();
      if (urls.empty()) {
        Tell(app, "URL が選択されていません。", "URL が選択されていません。");
        break;
      }
      for (const std::string& u : urls) AddUrlToSiteTree(tree, u);
      break;
    }
    case kCmdRTreeToTree: {
      HTREEITEM r = TreeNext(app.panes.ReceivedTreeWindow(), TVGN_CARET, nullptr);
      if (!r) Tell(app, "URL が選択されていません。", "URL が選択されていません。");
      else AddUrlToSiteTree(tree, TreeItemText(app.panes.ReceivedTreeWindow(), r));
      break;
    }
    case kCmdTreeView:
      app.panes.SetTreeMode(!app.panes.TreeMode());
      break;
    case kCmdTreeToRoot:
      if (sel) MoveToRoot(tree, sel);
      break;
    case kCmdNewFolder:
    case kCmdTreeNewFolder: {
      std::string name;
      bool atRoot = false;
      if (AskText(app.frame, "ﾌｫﾙﾀﾞｰ作成", &name, "ﾙｰﾄに作成する(&R)", &atRoot) && !name.empty())
        NewSiteFolder(tree, name, atRoot);
      break;
    }
    case kCmdTreeRename: {
      if (!sel) break;
      std::string text = TreeItemText(tree, sel);
      if (AskText(app.frame, "ﾌｫﾙﾀﾞｰ名、URL の変更", &text, nullptr, nullptr) && !text.empty()) {
        TVITEMA it{};
        it.mask = TVIF_TEXT | TVIF_HANDLE;
        it.hItem = sel;
        it.pszText = text.data();
        SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
      }
      break;
    }
    case kCmdTreeFolderOn:
    case kCmdTreeFolderOff:
      if (sel) SetFolderChildren(tree, sel, id == kCmdTreeFolderOn);
      break;
    case kCmdTreeDeleteUrls:
      if (sel) DeleteFolderUrls(tree, sel);
      break;
    case kCmdTreeCopy:
      if (sel) CopyToClipboard(app, SiteTreeCopyText(tree, sel));
      break;
    case kCmdTreePaste:
      PasteIntoSiteTree(app);
      break;
    case kCmdListCopy:
      CopyToClipboard(app, app.panes.Received().CopyText());
      break;
    case kCmdRTreeCopy:
      CopyToClipboard(app, app.panes.CopyText(app.panes.ReceivedTreeWindow()));
      break;
    case kCmdSaveAllCache:
      if (!crawling) RunCacheJob(app, CacheJob::All);
      break;
    case kCmdSaveSelected:
      RunCacheJob(app, focus == app.panes.ReceivedTreeWindow() ? CacheJob::TreeItem : CacheJob::ListRows);
      break;
    case kCmdListSave:
      RunCacheJob(app, CacheJob::ListRows);
      break;
    case kCmdRTreeSave:
      RunCacheJob(app, CacheJob::TreeItem);
      break;
    case kCmdListDeleteCache:
      RunCacheJob(app, CacheJob::DeleteRows);
      break;
    case kCmdOptions:
      RunOptions(app);
      break;
    case kCmdTimer: {
      CollectorSettings s;
      LoadSettings(s);
      app.schedule->Toggle(s, std::time(nullptr));
      break;
    }
    case kCmdStartViewer:
      StartViewer(app.frame);
      break;
    case kCmdStartVisitList:
      StartVisitList(app.frame);
      break;
    case kCmdBrowserUrls:
      TakeBrowserUrls(tree);
      break;
  }
}

// A pane's context menu at a screen point; the chosen command runs.
void ShowContextMenu(App& app, HWND pane, POINT at) {
  pel::user::UniqueMenu menu;
  if (pane == app.panes.SiteTree()) {
    menu.reset(BuildSiteTreeMenu());
    UpdateSiteTreeMenu(menu.get(), pane);
  } else if (pane == app.panes.Received().Window()) {
    menu.reset(BuildReceivedListMenu());
  } else if (pane == app.panes.ReceivedTreeWindow()) {
    menu.reset(BuildReceivedTreeMenu());
  }
  if (!menu) return;
  const int id =
      TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x + 10, at.y + 10, 0, app.frame, nullptr);
  menu.reset();
  if (id) OnCommand(app, id);
}

LRESULT CALLBACK ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  App& app = *g_app;
  switch (msg) {
    case WM_SIZE:
      app.panes.Layout();
      return 0;
    case WM_DROPFILES:
      if (IsIconic(app.frame)) ShowWindow(app.frame, SW_RESTORE);
      SetForegroundWindow(app.frame);
      app.panes.OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (item->CtlID == kReceivedListId) app.panes.Received().DrawRow(*item, app.panes.ReceivedListImages());
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (h->idFrom == kReceivedListId && h->code == LVN_COLUMNCLICK)
        app.panes.Received().Sort(reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem, app.view.Crawling());
      if (h->code == TVN_BEGINDRAG) app.panes.OnBeginDrag(h);
      if (OpenFromReceivedPane(app.frame, app.panes, *h)) return h->code == NM_DBLCLK ? 1 : 0;
      if (h->idFrom == kSiteTreeId && h->code == NM_CLICK) {
        TVHITTESTINFO hit{};
        GetCursorPos(&hit.pt);
        ScreenToClient(h->hwndFrom, &hit.pt);
        SendMessageA(h->hwndFrom, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.hItem && (hit.flags & TVHT_ONITEMICON)) ClickItemIcon(h->hwndFrom, hit.hItem);
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      app.panes.OnWheel(GetFocus(), static_cast<short>(HIWORD(wParam)));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      app.panes.PaintSplitter(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETCURSOR: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      if (reinterpret_cast<HWND>(wParam) == hwnd && (app.splitDrag || app.panes.InSplitZone(p.x))) {
        SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
        return TRUE;
      }
      break;
    }
    case WM_LBUTTONDOWN:
      if (app.panes.InSplitZone(static_cast<short>(LOWORD(lParam)))) {
        SetCapture(hwnd);
        app.splitDrag = true;
      }
      return 0;
    case WM_MOUSEMOVE:
      if (app.splitDrag) {
        {
          std::lock_guard<std::recursive_mutex> hold(CollectorLock());
          app.panes.SetSplit(static_cast<short>(LOWORD(lParam)));
        }
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (app.splitDrag) {
        app.splitDrag = false;
        if (msg == WM_LBUTTONUP) ReleaseCapture();
      }
      return 0;
    case WM_CONTEXTMENU: {
      POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      HWND pane = reinterpret_cast<HWND>(wParam);
      if (at.x == -1 && at.y == -1) {  // from the keyboard: the pane's corner
        RECT r;
        GetWindowRect(pane, &r);
        at = {r.left + 5, r.top + 5};
      }
      ShowContextMenu(app, pane, at);
      return 0;
    }
    case WM_COMMAND:
      OnCommand(app, LOWORD(wParam));
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The flag file of a job refused because another copy runs: "NG" into it.
void RefuseSecondJob(const std::string& commandLine) {
  std::string upper = Upper(commandLine);
  for (const std::string& word : SplitCommandWords(upper)) {
    if (word.find("JAM") == std::string::npos) continue;
    // The path keeps its letters as written: take it from the original at the same place.
    size_t at = upper.find(word);
    std::string original = at == std::string::npos ? word : commandLine.substr(at, word.size());
    std::string text;
    if (!OpenJobFileWithRetry(JobPathOfWord(original), &text, [] { Sleep(1000); return true; })) return;
    JobHeader h;
    ParseJobHeader(text, &h);
    if (!h.flagFile.empty()) WriteFlagFile(h.flagFile, false);
    return;
  }
}

// A second start gives its command line to the running collector through the shared block
// (a second job is refused) and brings that window forward.
void HandOverToRunning(HWND running, const std::string& commandLine) {
  if (Upper(commandLine).find("JAM") != std::string::npos) {
    RefuseSecondJob(commandLine);
    return;
  }
  if (pel::win32::UniqueHandle map(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kMapName)); map) {
    if (pel::win32::UniqueView mapped(MapViewOfFile(map.get(), FILE_MAP_ALL_ACCESS, 0, 0, kMapSize)); mapped) {
      auto* view = static_cast<char*>(mapped.get());
      size_t n = commandLine.size() < kMapSize - 1 ? commandLine.size() : kMapSize - 1;
      std::memcpy(view, commandLine.data(), n);
      view[n] = 0;
    }
  }
  if (IsIconic(running)) SendMessageA(running, WM_SYSCOMMAND, SC_RESTORE, 0);
  else SetForegroundWindow(running);
}

void RegisterWindowClasses() {
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = FrameProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kFrameClass;
  RegisterClassA(&wc);
  WNDCLASSA bar = {};
  bar.lpfnWndProc = UrlBarProc;
  bar.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  bar.lpszClassName = kUrlBarClass;
  RegisterClassA(&bar);
  WNDCLASSA viewClass = {};
  viewClass.lpfnWndProc = ViewProc;
  viewClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  viewClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  viewClass.lpszClassName = kViewClass;
  RegisterClassA(&viewClass);
}

// The frame at its stored place with its menu, bars and panes; false when one could not be made.
bool CreateFrameWindows(App& app) {
  RECT pos = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
  bool placed = LoadWindowPosition(HKEY_CURRENT_USER, kSettingsKey, "Position", &pos) == ERROR_SUCCESS &&
                pos.right > pos.left && pos.bottom > pos.top;
  app.frame = CreateWindowExA(0, kFrameClass, kCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              placed ? pos.left : CW_USEDEFAULT, placed ? pos.top : CW_USEDEFAULT,
                              placed ? pos.right - pos.left : 640, placed ? pos.bottom - pos.top : 480, nullptr, nullptr,
                              nullptr, nullptr);
  if (!app.frame) return false;
  SetMenu(app.frame, BuildMainMenu());
  SetupIndicator(app);
  DWORD iconSize = 1, showTools = 1;
  RegLoadDWord(HKEY_CURRENT_USER, kSettingsKey, "IconSize", &iconSize);
  RegLoadDWord(HKEY_CURRENT_USER, kSettingsKey, "ToolBar", &showTools);
  app.toolBar = CreateCollectorToolbar(app.frame, iconSize != 0);
  if (!app.toolBar) return false;
  app.toolImages.reset(reinterpret_cast<HIMAGELIST>(SendMessageA(app.toolBar, TB_GETIMAGELIST, 0, 0)));
  if (showTools) ShowWindow(app.toolBar, SW_SHOW);
  app.urlBar = CreateWindowExA(0, kUrlBarClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, app.frameH + 14,
                               app.frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kUrlBarId)), nullptr, nullptr);
  app.urlBox = CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | WS_VSCROLL, 40, 4, 400, 200,
                               app.urlBar, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kUrlBox)), nullptr, nullptr);
  DWORD showStatus = 1;
  RegLoadDWord(HKEY_CURRENT_USER, kSettingsKey, "StatusBar", &showStatus);
  app.statusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | (showStatus ? WS_VISIBLE : 0), 0, 0, 0, 0,
                                  app.frame, nullptr, nullptr, nullptr);
  app.viewWnd = CreateWindowExA(0, kViewClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, 300, app.frame,
                                nullptr, nullptr, nullptr);
  if (!app.viewWnd || !app.panes.Create(app.viewWnd, app.urlBox)) return false;
  return true;
}

// --png: the frame drawn once, after a crawl of `crawl` if one is given, then closed.
int TakePicture(App& app, const std::string& png, const std::string& crawl) {
  SetWindowTextA(app.urlBox, "http://127.0.0.1/");
  bool crawled = false;
  if (!crawl.empty()) {
    app.view.InitialUpdate("deepskiff");
    InsertTreeItem(app.panes.SiteTree(), nullptr, crawl, 0);
    app.view.finishNotice = [&crawled](bool) { crawled = true; };
    StartFromSiteTree(app);
    for (int i = 0; i < 120 && !crawled; ++i) app.view.PumpMessagesFor(1);
    RefreshStatus(app);
  }
  if (!TreeNext(app.panes.SiteTree(), TVGN_ROOT, nullptr)) {
    HTREEITEM news = InsertTreeItem(app.panes.SiteTree(), nullptr, "news", kImageFolder);
    InsertTreeItem(app.panes.SiteTree(), news, "http://127.0.0.1/news/", 0);
    InsertTreeItem(app.panes.SiteTree(), news, "http://127.0.0.1/old/", kImageOwnOff);
    InsertTreeItem(app.panes.SiteTree(), nullptr, "http://127.0.0.1/", 0);
    SendMessageA(app.panes.SiteTree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(news));
    CrawlResultRecord r;
    r.type = 1026;
    r.text = "A page whose title is far too wide for the title column";
    r.url = "http://127.0.0.1/news/";
    r.contentType = "text/html";
    r.bytes = 10240;
    app.panes.Received().saveCacheIndex = [] {};
    app.panes.Received().AppendNotice(r);
    r.kind = kArriving;
    r.type = 1030;
    r.text = "Loading";
    r.url = "http://127.0.0.1/big.zip";
    r.bytes = 1234567;
    r.size = 2000000;
    app.panes.Received().AddResult(r);
  }
  UpdateWindow(app.frame);
  Indicate(true);
  app.current = 5;
  RefreshToolbar(app);
  UpdateWindow(app.frame);
  bool saved = pel::gdi::SaveWindowPng(app.frame, png);
  app.viewWnd = nullptr;  // a picture run leaves the stored list alone
  DestroyWindow(app.frame);
  app.toolImages.reset();
  return saved ? 0 : 1;
}

// The collector's own keys, before the focused window sees them; true when one was used.
bool HandleKey(App& app, const MSG& msg) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  const bool inBox = msg.hwnd == app.urlBox || GetParent(msg.hwnd) == app.urlBox;
  // Enter in the URL box adds its URL to the site tree; Ctrl+G starts, Esc stops, Tab
  // and Shift+Tab walk the panes. Ctrl+S is left unbound (no document to save).
  if (msg.wParam == VK_RETURN && inBox) {
    app.panes.AddFromUrlBox();
    return true;
  }
  if (msg.wParam == VK_TAB && !ctrl) {
    SetFocus(app.panes.NextFocus(inBox ? app.urlBox : GetFocus(), shift));
    return true;
  }
  if (msg.wParam == 'G' && ctrl) {
    if (!app.view.Engine().Loading()) StartFromSiteTree(app);
    return true;
  }
  if (msg.wParam == VK_ESCAPE && app.view.Crawling()) {
    OnCommand(app, kCmdStop);
    return true;
  }
  // The key table; Home and Del are the site tree's only outside the URL box's own editing.
  int command = 0;
  const bool inTree = msg.hwnd == app.panes.SiteTree();
  const bool inList = msg.hwnd == app.panes.Received().Window() || msg.hwnd == app.panes.ReceivedTreeWindow();
  if (ctrl && msg.wParam == 'O') command = kCmdOpenList;
  else if (ctrl && msg.wParam == 'A') command = kCmdAdd;
  else if (!inBox && ((ctrl && msg.wParam == 'C') || (ctrl && msg.wParam == VK_INSERT))) command = kCmdCopy;
  else if (!inBox && ((ctrl && msg.wParam == 'V') || (shift && msg.wParam == VK_INSERT))) command = kCmdPaste;
  else if ((inTree || inList) && !ctrl && msg.wParam == 'C') command = inTree ? static_cast<int>(kCmdTreeCopy) : static_cast<int>(kCmdCopy);
  else if (inTree && msg.wParam == VK_DELETE) command = kCmdDelete;
  else if (!inBox && msg.wParam == VK_HOME) command = kCmdDeleteAll;
  if (command) {
    OnCommand(app, command);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // URLs and the job switch are its words; a long option it does not know is refused.
    if (!std::strncmp(argv[i], "--", 2) && std::strcmp(argv[i], "--help") != 0 && std::strcmp(argv[i], "--png") != 0 &&
        std::strcmp(argv[i], "--crawl") != 0) {
      std::fprintf(stderr, "deepskiff: unknown option %s (deepskiff --help tells its use)\n", argv[i]);
      return 2;
    }
    if (!std::strcmp(argv[i], "--help")) {
      std::fputs("usage: deepskiff [URL...] [/AJAM/\"JOBFILE\"]\n"
                 "The web collector. URLs go into its URL box; /AJAM/ runs the crawl job of the job file\n"
                 "unattended and closes when its flag file is written. Settings live under\n"
                 "HKCU\\Software\\Pellucrane\\Deepskiff in the state root ($PELLUCRANE_HOME).\n",
                 stdout);
      return 0;
    }
  }
  // --png FILE: the main frame drawn once with its indicator running, for review (tests, gallery).
  // With --crawl URL the picture is taken after a crawl of that URL has ended.
  std::string png, crawl;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--png")) png = argv[i + 1];
    if (!std::strcmp(argv[i], "--crawl")) crawl = argv[i + 1];
  }
  pel::RequireStateRoot("deepskiff");
  const std::string commandLine = GetCommandLineA();

  if (HWND running = FindWindowA(kFrameClass, nullptr)) {
    HandOverToRunning(running, commandLine);
    return 0;
  }

  App app;
  g_app = &app;
  app.commandLine = commandLine;
  app.automatic = IsJobSwitch(commandLine);
  app.map.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMapSize, kMapName));
  InitCommonControls();

  RegisterWindowClasses();

  if (!CreateFrameWindows(app)) return 1;
  app.view.result = [&app](const CrawlResultRecord& r) {
    if (r.type == 1026) app.panes.Received().AppendNotice(r);
    else app.panes.Received().AddResult(r);
  };
  SetTimer(app.frame, kClockTimer, 1000, nullptr);
  LayoutFrame(app);
  app.panes.LoadPlaces();
  app.panes.LoadUrlHistory();
  LayoutUrlBar(app);
  SetMainFrameWnd(app.frame);
  ShowWindow(app.frame, app.automatic ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);

  app.view.SetWindow(app.frame);
  app.view.indicator = Indicate;
  app.schedule = std::make_unique<CTimerSchedule>(MakeScheduleHost(app));
  app.view.finishNotice = [&app](bool cancelled) {
    CollectorSettings s;
    LoadSettings(s);
    app.schedule->CrawlEnded(s);
    RefreshToolbar(app);
    ShowFinishNotice(app, cancelled);
  };
  app.view.addUrl = [&app](const std::string& url) {
    SendMessageA(app.urlBox, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(url.c_str()));
    SetWindowTextA(app.urlBox, url.c_str());
  };
  if (GetFileAttributesA(UrlListPath().c_str()) != INVALID_FILE_ATTRIBUTES) LoadUrlList(app.panes.SiteTree(), UrlListPath());
  if (!png.empty()) return TakePicture(app, png, crawl);
  app.view.InitialUpdate(commandLine);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_KEYDOWN && HandleKey(app, msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  app.map.reset();
  app.toolImages.reset();
  TerminateCacheData();
  g_app = nullptr;
  return 0;
}

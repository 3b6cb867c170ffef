// The dialing dialogs: a modal dialog starts the dial and follows RAS's notifications.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogs.h"
#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/owned.h"
#include "win32/process.h"
#include "win32/profile.h"

namespace pel::phoneline {
namespace {

// Runs a RAS dial from a modal dialog and returns one result code. Dial refuses an entry that is
// unregistered, already connected or without a login, then RunDial opens the dialog with a DialRun
// on its own stack. Init starts the dial; after that notifications and timers drive Notified and
// Watch until one of them, Retry or Cancel ends the dialog. Dial mode 2 is the unattended path:
// Dial shows no message, and a failed dial closes by itself.
constexpr int kAnimation = 1013, kDialling = 206, kState = 207, kRetry = 4;
// kWatch looks for a lost line and kAnimate swaps the pictures, both at 500 ms; kGiveUp fails the
// dial after DialTimeoutMs.
constexpr UINT_PTR kWatch = 1, kAnimate = 1000, kGiveUp = 1001;

// A dial that has neither connected nor failed after this long has failed (718, no answer in
// time): the line gives no word of its own. "DIALTIMEOUT" of the login tool key, in seconds.
UINT DialTimeoutMs() {
  char value[257] = {};
  unsigned long seconds = 120;
  if (ReadLoginValue(nullptr, "DIALTIMEOUT", value) == ERROR_SUCCESS) {
    char* end = nullptr;
    const unsigned long v = strtoul(value, &end, 10);
    // Zero, text that does not start with a number and values above one hour leave the default:
    // "90" gives 90000 ms, "0" and "4000" both give 120000.
    if (end != value && v > 0 && v <= 3600) seconds = v;
  }
  return static_cast<UINT>(seconds * 1000);
}
const char kEnterLogin[] = "ユーザー名またはパスワードを入力してください。";
// Cancel searches for this in the text DiallingText built, so the formats there have to keep these
// exact characters.
const char kDialingSuffix[] = "へﾀﾞｲﾔﾙ中";

// The telephone: two pictures shown in turn.
struct CAnimateTEL {
  HWND owner = nullptr;
  pel::gdi::UniqueBitmap a, b;
  unsigned frame = 0;
  void Create(HWND w) {
    owner = w;
    a.reset(LoadBitmapA(OwnModule(), MAKEINTRESOURCEA(170)));
    b.reset(LoadBitmapA(OwnModule(), MAKEINTRESOURCEA(169)));
  }
  void Destroy() {
    a.reset();
    b.reset();
  }
  // The parity of the frame count picks the picture: it starts at 0, so the first advancing call
  // shows b and the next one a. The count moves on even when nothing can be drawn.
  void Draw(HDC dc, bool advance) {
    if (advance) ++frame;
    HBITMAP picture = frame % 2 == 0 ? a.get() : b.get();
    HWND area = GetDlgItem(owner, kAnimation);
    if (!picture || !area) return;
    RECT r;
    GetWindowRect(area, &r);
    MapWindowPoints(nullptr, owner, reinterpret_cast<POINT*>(&r), 2);
    HPALETTE palette = GetDialupPalette(false);
    // The palette has to be selected and realized before the blit for its colours to apply; the
    // old one goes back at the end.
    HPALETTE old = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
    if (palette) RealizePalette(dc);
    pel::gdi::MemoryDC memory(CreateCompatibleDC(dc));
    HGDIOBJ was = SelectObject(memory.get(), picture);
    BITMAP info{};
    GetObjectA(picture, sizeof info, &info);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory.get(), 0, 0, info.bmWidth,
               info.bmHeight, SRCCOPY);
    // The bitmap must leave the memory DC first, because a bitmap still selected in a DC cannot be
    // deleted by Destroy.
    SelectObject(memory.get(), was);
    if (old) SelectPalette(dc, old, FALSE);
  }
  void Tick() {
    pel::gdi::WindowDC dc(owner);
    Draw(dc.get(), true);
  }
};

// Lives on RunDial's stack while the modal dialog runs; the dialog keeps a bare pointer to it in
// DWLP_USER.
struct DialRun {
  bool process = false;  // dialog 224 with the telephone; else 158
  HWND loginDialog = nullptr;
  bool hidden = false;
  std::string user, password, entry;
  CAnimateTEL tel;
  bool animating = false;
  int dialled = 0;
};

// Null until Init has stored the pointer, since some messages reach a dialog before WM_INITDIALOG;
// DialProc leaves those to the default handling.
DialRun* RunOf(HWND dlg) { return reinterpret_cast<DialRun*>(GetWindowLongPtrA(dlg, DWLP_USER)); }

RECT ChildRect(HWND dlg, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dlg, id), &r);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void MoveChild(HWND dlg, int id, int x, int y) {
  RECT r = ChildRect(dlg, id);
  MoveWindow(GetDlgItem(dlg, id), x, y, r.right - r.left, r.bottom - r.top, TRUE);
}

// The caption doubles as state: once TurnRetryIntoOk has run, the next press closes the dialog
// instead of redialling.
bool ButtonReadsOk(HWND dlg) {
  char text[32] = {};
  GetDlgItemTextA(dlg, kRetry, text, sizeof text);
  return strcmp(text, "OK") == 0;
}

// The flag matters as well as the timer, because a WM_TIMER already queued survives KillTimer;
// DialProc checks the flag before it draws.
void StopAnimation(HWND dlg, DialRun* run) {
  if (run->process && run->animating) KillTimer(dlg, kAnimate);
  run->animating = false;
}

void TurnRetryIntoOk(HWND dlg, DialRun* run) {
  SetDlgItemTextA(dlg, kRetry, "OK");
  ShowWindow(GetDlgItem(dlg, IDCANCEL), SW_HIDE);
  ShowWindow(GetDlgItem(dlg, kRetry), SW_SHOW);
  if (run->process) {
    // Cancel is hidden by now, but a hidden window keeps its rectangle, so OK can take its place.
    RECT cancel = ChildRect(dlg, IDCANCEL);
    MoveChild(dlg, kRetry, cancel.left, cancel.top);
    StopAnimation(dlg, run);
  } else {
    RECT r = ChildRect(dlg, kRetry);
    // The new left edge is four times the old one plus 5: 30 becomes 125.
    MoveChild(dlg, kRetry, r.left + 3 * r.left + 5, r.top);
  }
}

std::string ProfileValue(const std::string& entry, const char* key) {
  char value[256] = {};
  GetPrivateProfileStringA(entry.c_str(), key, "", value, sizeof value, PhonebookPath().c_str());
  return value;
}

// Kind 1 shows the name alone, kind 2 adds the number, and the rest add the area code if the entry
// uses one. Ampersands are doubled because a static control takes a single one as a shortcut mark.
std::string DiallingText(const std::string& entry) {
  std::string name = DoubleAmpersands(entry);
  char text[1024];
  int kind = OsKind();
  if (kind == 1) {
    snprintf(text, sizeof text, "%s へﾀﾞｲﾔﾙ中...", name.c_str());
    return text;
  }
  std::string number = ProfileValue(entry, "PhoneNumber");
  if (kind == 2) {
    snprintf(text, sizeof text, "%s：%s\nへﾀﾞｲﾔﾙ中...", name.c_str(), number.c_str());
    return text;
  }
  // Area code 03 joins 1234-5678 as 03-1234-5678 but 12345678 as 0312345678: the hyphen is added
  // when the number itself has one.
  std::string area = ProfileValue(entry, "AreaCode");
  if (ProfileValue(entry, "UsecountryAndAreaCodes") != "1")
    snprintf(text, sizeof text, "%s:%s\nへﾀﾞｲﾔﾙ中...", name.c_str(), number.c_str());
  else if (!area.empty() && number.find('-') != std::string::npos)
    snprintf(text, sizeof text, "%s:%s-%s\nへﾀﾞｲﾔﾙ中...", name.c_str(), area.c_str(), number.c_str());
  else
    snprintf(text, sizeof text, "%s：%s%s\nへﾀﾞｲﾔﾙ中...", name.c_str(), area.c_str(), number.c_str());
  return text;
}

BOOL Init(HWND dlg, DialRun* run) {
  SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
  if (run->process) run->tel.Create(dlg);
  int mode = CurrentDialMode();
  // Mode 2 offers no retry. The small dialog also moves Cancel to about half its left edge plus
  // 10: 100 becomes 100 - (50 - 10) = 60.
  if (mode == 2) {
    ShowWindow(GetDlgItem(dlg, kRetry), SW_HIDE);
    if (!run->process) {
      RECT r = ChildRect(dlg, IDCANCEL);
      MoveChild(dlg, IDCANCEL, r.left - (r.left / 2 - 10), r.top);
    }
  }
  // Must come before StartRasDial, or the first notifications would have no window to go to.
  SetNotifyWindow(dlg);
  int r = StartRasDial(run->user.c_str(), run->password.c_str(), run->entry.c_str());
  // -1 is reported as a missing login and becomes -3, the code Dial also gives for that. Other
  // nonzero values are shown as RAS errors and returned unchanged.
  if (r == -1) {
    Message(dlg, kEnterLogin, MB_OK);
    EndDialog(dlg, -3);
    return TRUE;
  }
  if (r != 0) {
    Message(dlg, RasErrorText(static_cast<DWORD>(r)).c_str(), MB_OK);
    EndDialog(dlg, r);
    return TRUE;
  }
  SetDlgItemTextA(dlg, kDialling, DiallingText(run->entry).c_str());
  SetTimer(dlg, kWatch, 500, nullptr);
  SetTimer(dlg, kGiveUp, DialTimeoutMs(), nullptr);
  char title[400];
  snprintf(title, sizeof title, "%sへﾀﾞｲﾔﾙ中...", run->entry.c_str());
  SetWindowTextA(dlg, title);
  if (run->process) {
    SetTimer(dlg, kAnimate, 500, nullptr);
    run->animating = true;
  }
  return TRUE;
}

// Takes one notification, from RAS or made by the give-up timer. Success ends the dialog, as does
// a failure nobody can answer; otherwise the text is shown and the watch timer goes back on.
void Notified(HWND dlg, DialRun* run, DWORD state, DWORD error) {
  KillTimer(dlg, kWatch);
  int mode = CurrentDialMode();
  std::string text;
  if (error != 0) {
    // These codes borrow the text of 691 but keep their own number: error 5 on kind 2 shows that
    // text followed by (5).
    if (error == 635 || (error == 5 && OsKind() >= 2)) {
      char both[400];
      snprintf(both, sizeof both, "%s(%ld)", RasErrorText(691).c_str(), static_cast<long>(error));
      text = both;
    } else {
      text = RasErrorText(error);
    }
    // Error 676 leaves the retry button as it is. The caption check keeps a second failure from
    // moving the button again.
    if (error != 676 && mode != 2 && !ButtonReadsOk(dlg)) TurnRetryIntoOk(dlg, run);
  } else {
    text = GetConnStateText(state);
  }
  SetDlgItemTextA(dlg, kState, text.c_str());
  // Where no one can press OK (no display, no driver), a failed dial ends as in mode 2.
  if (error != 0 && (mode == 2 || !DialogsAnswerable())) {
    Sleep(1000);
    HangUpEntry(run->entry.c_str());
    EndDialog(dlg, static_cast<INT_PTR>(error));
    return;
  }
  // The dial is decided either way, so the time limit is lifted; intermediate states leave it
  // running.
  if (error != 0 || state == RASCS_Connected) KillTimer(dlg, kGiveUp);
  if (state == RASCS_Connected && error == 0) {
    char wav[257] = {};
    if (ReadLoginValue(nullptr, "LOGINWAV", wav) == ERROR_SUCCESS) PlayDialupSound(wav);
    Sleep(1000);
    if (OsKind() == 1) RestoreProfileUser(run->entry.c_str());
    if (run->process && OsKind() == 3) StartRasMonitor();
    EndDialog(dlg, 0);
    return;
  }
  SetTimer(dlg, kWatch, 500, nullptr);
}

// -1 from FindConnection means the entry has no connection; other results, a failed query among
// them, do not count as lost. Kind 3 just stops polling, mode 2 ends with -2, and otherwise the
// user gets an OK button.
void Watch(HWND dlg, DialRun* run) {
  if (FindConnection(run->entry.c_str(), nullptr, false) != -1) return;
  KillTimer(dlg, kWatch);
  if (OsKind() == 3) return;
  if (CurrentDialMode() == 2) {
    EndDialog(dlg, -2);
    return;
  }
  // A failure already on screen keeps its own text.
  if (ButtonReadsOk(dlg)) return;
  SetDlgItemTextA(dlg, kState, "回線が切断されました。");
  TurnRetryIntoOk(dlg, run);
}

void Retry(HWND dlg, DialRun* run) {
  KillTimer(dlg, kWatch);
  HangUpEntry(run->entry.c_str());
  if (ButtonReadsOk(dlg)) {
    EndDialog(dlg, IDCANCEL);
    return;
  }
  StartRasDial(run->user.c_str(), run->password.c_str(), run->entry.c_str());
  SetTimer(dlg, kWatch, 500, nullptr);
  // Setting a timer that still runs replaces it, so a redial gets the full time again.
  SetTimer(dlg, kGiveUp, DialTimeoutMs(), nullptr);
}

void Cancel(HWND dlg, DialRun* run) {
  if (run->process) {
    StopAnimation(dlg, run);
    EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
    char text[1024] = {};
    GetDlgItemTextA(dlg, kDialling, text, sizeof text);
    std::string s = text;
    size_t at = s.find(kDialingSuffix);
    if (at != std::string::npos) s.replace(at, strlen(kDialingSuffix), "の切断");
    SetDlgItemTextA(dlg, kDialling, s.c_str());
    SetDlgItemTextA(dlg, kState, "切断中");
  }
  KillTimer(dlg, kWatch);
  HangUpEntry(run->entry.c_str());
  EndDialog(dlg, IDCANCEL);
}

INT_PTR CALLBACK DialProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) return Init(dlg, reinterpret_cast<DialRun*>(lp));
  DialRun* run = RunOf(dlg);
  if (!run) return FALSE;
  switch (msg) {
    case WM_USER + 1:
      Notified(dlg, run, static_cast<DWORD>(wp), static_cast<DWORD>(lp));
      return TRUE;
    case WM_TIMER:
      // The login dialog stays visible until the first timer message. Init sets timers after a
      // successful start, so a dial that fails to start leaves it on screen.
      if (run->process && run->loginDialog && !run->hidden) {
        ShowWindow(run->loginDialog, SW_HIDE);
        run->hidden = true;
      }
      if (wp == kWatch) Watch(dlg, run);
      if (wp == kGiveUp) {
        // A timer repeats until killed. The limit then takes the same path as a real error, with
        // 718.
        KillTimer(dlg, kGiveUp);
        HangUpEntry(run->entry.c_str());
        Notified(dlg, run, RASCS_Disconnected, 718);
      }
      if (wp == kAnimate && run->process && run->animating) run->tel.Tick();
      return TRUE;
    case WM_PAINT:
      if (run->process) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dlg, &ps);
        run->tel.Draw(dc, true);
        EndPaint(dlg, &ps);
        return TRUE;
      }
      return FALSE;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
      // Realizing a palette sends WM_PALETTECHANGED in turn, so the dialog ignores its own change
      // to avoid an endless round of redraws.
      if (run->process && (msg == WM_QUERYNEWPALETTE || reinterpret_cast<HWND>(wp) != dlg)) run->tel.Tick();
      return run->process;
    case WM_COMMAND:
      if (LOWORD(wp) == kRetry) Retry(dlg, run);
      if (LOWORD(wp) == IDCANCEL) Cancel(dlg, run);
      return TRUE;
    case WM_DESTROY:
      KillTimer(dlg, kWatch);
      KillTimer(dlg, kGiveUp);
      if (run->process) {
        KillTimer(dlg, kAnimate);
        run->tel.Destroy();
      }
      // Notifications must not go to a window that is being destroyed.
      SetNotifyWindow(nullptr);
      return FALSE;
  }
  return FALSE;
}

int RunDial(bool process, const char* user, const char* password, const char* entry, HWND owner, HWND login) {
  DialRun run;
  run.process = process;
  run.loginDialog = login;
  run.user = user;
  run.password = password;
  run.entry = entry;
  INT_PTR r = DialogBoxParamA(OwnModule(), MAKEINTRESOURCEA(process ? 224 : 158), process ? owner : nullptr, DialProc,
                              reinterpret_cast<LPARAM>(&run));
  // The modal loop is over here, so no redial can need this copy of the password.
  Wipe(run.password.data(), run.password.size());
  if (r == -1 && !OwnModule()) return 8;
  return static_cast<int>(r);
}

// Returns -1 for an unregistered entry, -2 for one already connected, -3 without a login,
// FindConnection's code when the state cannot be read, and otherwise what RunDial returns.
int Dial(bool process, char* user, char* password, const char* entry, HWND owner, HWND login) {
  int mode = CurrentDialMode();
  if (!entry || IsEntryRegistered(entry) != 0) {
    if (mode != 2) {
      std::string text = std::string(entry ? entry : "") + " が接続先に登録されていません。";
      Message(owner, text.c_str(), MB_OK);
    }
    return -1;
  }
  int found = FindConnection(entry, nullptr, false);
  if (found == 0) {
    if (mode != 2) Message(owner, "すでに接続中です。", MB_OK);
    return -2;
  }
  if (found != -1) {
    if (mode != 2) Message(owner, "接続状態が取得できません。", kStop);
    return found;
  }
  if (user && *user && password && *password) return RunDial(process, user, password, entry, owner, login);
  if (mode == 2) {
    char su[257] = {}, sp[257] = {};
    int keep = 0;
    int r = -3;
    // A stored login without a password counts as none and gives -3.
    if (DGetDefaultUser(entry, su, sp, &keep) == 0 && sp[0]) {
      if (user) {
        // The caller's buffer must hold 64 bytes: it is zeroed, then takes at most 63, which keeps
        // the terminator.
        memset(user, 0, 64);
        memcpy(user, su, strnlen(su, 63));
      }
      r = RunDial(process, su, sp, entry, owner, login);
    }
    Wipe(sp, sizeof sp);
    return r;
  }
  Message(owner, kEnterLogin, MB_OK);
  return -3;
}

}  // namespace

std::string RasErrorText(DWORD error, DWORD size) {
  std::string text(size, '\0');
  // Bound is tested first so that Ras() is not called without a binding; an empty text counts as
  // none.
  if (!Bound() || Ras().errorString(static_cast<UINT>(error), text.data(), size) != 0 || !text[0]) {
    char undefined[64];
    snprintf(undefined, sizeof undefined, "Undefined RAS Dial Error (%ld).", static_cast<long>(error));
    return undefined;
  }
  text.resize(strnlen(text.c_str(), size));
  return text;
}

std::string DoubleAmpersands(const std::string& s) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

int DialEntry(char* user, char* password, const char* entry, HWND owner, HWND loginDialog) {
  return Dial(true, user, password, entry, owner, loginDialog);
}

int DialWithSimpleDialog(char* user, char* password, const char* entry) {
  return Dial(false, user, password, entry, nullptr, nullptr);
}

void StartRasMonitor() {
  if (FindWindowA("RasmonWndClass", "ﾀﾞｲﾔﾙｱｯﾌﾟ ﾈｯﾄﾜｰｸ ﾓﾆﾀ")) return;
  char path[260] = {};
  char* part = nullptr;
  if (!SearchPathA(nullptr, "Rasmon.exe", nullptr, sizeof path, path, &part)) return;
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(path, nullptr, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &start, &info))
    return;
  pel::win32::ProcessHandles started(info);
  // Holds up the caller for at most ten seconds; after a successful dial that is Notified, before
  // it closes the dialog.
  WaitForInputIdle(started.process.get(), 10000);
}

}  // namespace pel::phoneline

// The login dialog, the waiting dialog, the sound settings and the module palette.
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs.h"
#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "user/commdlg.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/filesystem.h"
#include "win32/owned.h"

#ifndef RASTERCAPS
#define RASTERCAPS 38
#endif
#ifndef RC_PALETTE
#define RC_PALETTE 0x0100
#endif
#ifndef PLANES
#define PLANES 14
#endif

namespace pel::phoneline {
namespace {

constexpr int kPicture = 1014, kEntries = 201, kUser = 1060, kPassword = 1059, kKeep = 1058, kConnect = 1061,
              kSettings = 5, kHelp = 9;
const char kConnectText[] = "接続(&C)";
const char kEnterLogin[] = "ユーザー名またはパスワードを入力してください。";
const char kNoMemory[] = "空きメモリ不足のため、実行できません。";
const char kRegistryFailed[] = "レジストリを登録できませんでした。";
const char kNotListed[] = "が接続先に登録されていません。";

struct MainRun {
  HWND owner = nullptr;
  pel::gdi::UniqueBitmap picture;
  bool focusDue = true;
  char modeByte = 0;
};

MainRun* MainOf(HWND dlg) { return reinterpret_cast<MainRun*>(GetWindowLongPtrA(dlg, DWLP_USER)); }

std::string Text(HWND dlg, int id, int limit = 1024) {
  std::string s(static_cast<size_t>(limit) + 1, '\0');
  GetDlgItemTextA(dlg, id, s.data(), limit + 1);
  s.resize(strlen(s.c_str()));
  return s;
}

void SetConnectButton(HWND dlg) {
  HWND button = GetDlgItem(dlg, kConnect);
  if (!CurrentEntry()[0]) {
    SetWindowTextA(button, kConnectText);
    EnableWindow(button, FALSE);
    return;
  }
  int state = FindConnection(CurrentEntry(), nullptr, false);
  if (state == -1) SetWindowTextA(button, kConnectText);
  if (state == 0) SetWindowTextA(button, "切断(&D)");
  if (state == -1 || state == 0) EnableWindow(button, TRUE);
}

void Fill(HWND dlg, MainRun* run) {
  HWND combo = GetDlgItem(dlg, kEntries);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  if (RebuildModuleEntries() == 0) {
    const EntryList& list = ModuleEntries();
    for (int i = 0; i < list.count; ++i)
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list.items[i].name));
    if (list.count > 0) {
      int chosen = -1;
      size_t n = strlen(CurrentEntry());
      for (int i = 0; i < list.count && chosen < 0; ++i)
        if (strncasecmp(list.items[i].name, CurrentEntry(), n) == 0) chosen = i;
      if (chosen < 0) chosen = 0;
      // The entry shown is the one connected: an empty or partial name would match no entry.
      SetCurrentEntry(list.items[chosen].name);
      SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    } else {
      SetCurrentEntry("");
    }
  } else {
    SetCurrentEntry("");
  }
  char user[64] = {}, password[64] = {};
  int keep = 0;
  if (CurrentEntry()[0] && DGetDefaultUser(CurrentEntry(), user, password, &keep) == 0) {
    SetDlgItemTextA(dlg, kUser, user);
    SetDlgItemTextA(dlg, kPassword, password);
    CheckDlgButton(dlg, kKeep, keep == 1 ? BST_CHECKED : BST_UNCHECKED);
  } else {
    SetDlgItemTextA(dlg, kUser, "");
    SetDlgItemTextA(dlg, kPassword, "");
    CheckDlgButton(dlg, kKeep, BST_UNCHECKED);
  }
  Wipe(password, sizeof password);
  if (OsKind() >= 2) run->modeByte = PhonebookModeByte();
  SetConnectButton(dlg);
}

void SetFocusRule(HWND dlg) {
  HWND focus;
  if (SendDlgItemMessageA(dlg, kEntries, CB_GETCOUNT, 0, 0) > 0) {
    if (Text(dlg, kUser).empty())
      focus = GetDlgItem(dlg, kUser);
    else if (Text(dlg, kPassword).empty())
      focus = GetDlgItem(dlg, kPassword);
    else if (IsWindowEnabled(GetDlgItem(dlg, kConnect)))
      focus = GetDlgItem(dlg, kConnect);
    else
      focus = GetDlgItem(dlg, IDCANCEL);
  } else {
    focus = GetDlgItem(dlg, kSettings);
  }
  SetFocus(focus);
}

void StoreTypedLogin(HWND dlg) {
  std::string user = Text(dlg, kUser, 63), password = Text(dlg, kPassword, 63);
  DSetDefaultUser(CurrentEntry(), user.c_str(), password.c_str(), IsDlgButtonChecked(dlg, kKeep) == BST_CHECKED);
  Wipe(password.data(), password.size());
}

void NotListed(HWND dlg) {
  std::string text = std::string(CurrentEntry()) + " " + kNotListed;
  Message(dlg, text.c_str(), MB_OK);
}

// True when connected (the dialog then ends).
bool Login(HWND dlg, MainRun* run) {
  std::string entry = CurrentEntry();
  std::string user = Text(dlg, kUser, 63), password = Text(dlg, kPassword, 63);
  bool keep = IsDlgButtonChecked(dlg, kKeep) == BST_CHECKED;
  bool connected = false;
  if (user.empty() || password.empty()) {
    Message(dlg, kEnterLogin, MB_OK);
    SetFocus(GetDlgItem(dlg, user.empty() ? kUser : kPassword));
  } else {
    char u[64] = {}, p[64] = {};
    snprintf(u, sizeof u, "%s", user.c_str());
    snprintf(p, sizeof p, "%s", password.c_str());
    int r = DialEntry(u, p, entry.c_str(), run->owner, dlg);
    Wipe(p, sizeof p);
    if (r != 0) {
      ShowWindow(dlg, SW_SHOW);
    } else {
      connected = true;
      SetCurrentEntry(entry.c_str());
      KeepLastLogin(user.c_str(), password.c_str());
      SetDialCredentials(user.c_str(), password.c_str());
      KeepBlockPassword(password.c_str());
      bool ok = WriteLoginValue(entry.c_str(), "STATUS", "0", 1) == ERROR_SUCCESS &&
                DSetDefaultUser(entry.c_str(), user.c_str(), password.c_str(), keep ? 1 : 0) == 0 &&
                WriteLoginValue(nullptr, "FORCONNECT", entry.c_str(), static_cast<DWORD>(entry.size())) ==
                    ERROR_SUCCESS;
      if (!ok) Message(dlg, kRegistryFailed, kStop);
    }
  }
  Wipe(password.data(), password.size());
  return connected;
}

void ConnectOrDisconnect(HWND dlg, MainRun* run) {
  run->focusDue = true;
  bool connect = strcasecmp(Text(dlg, kConnect).c_str(), kConnectText) == 0;
  const char* entry = CurrentEntry();
  if (connect) {
    if (!entry[0]) {
      Message(dlg, "接続先が登録されていません。\n「新規作成」ﾎﾞﾀﾝで登録してください。", MB_OK);
      return;
    }
    if (IsEntryRegistered(entry) != 0) {
      NotListed(dlg);
      return;
    }
    int state = FindConnection(entry, nullptr, false);
    if (state == 8) Message(dlg, kNoMemory, MB_OK);
    if (state == 0) Message(dlg, "すでに接続中です。", MB_OK);
    if (state != -1) return;
    KillTimer(dlg, 1);
    bool connected = Login(dlg, run);
    if (connected) {
      EndDialog(dlg, 0);
      return;
    }
    SetTimer(dlg, 1, 500, nullptr);
    return;
  }
  int state = FindConnection(entry, nullptr, false);
  if (state == -1) Message(dlg, "接続していません。", MB_OK);
  if (state == 8) Message(dlg, kNoMemory, MB_OK);
  if (state == 0) {
    int r = HangUpEntry(entry);
    if (r != 0) {
      Message(dlg, RasErrorText(static_cast<DWORD>(r), 256).c_str(), MB_OK);
    } else {
      SetConnectButton(dlg);
      char wav[257] = {};
      if (ReadLoginValue(nullptr, "LOGOUTWAV", wav) == ERROR_SUCCESS) PlayDialupSound(wav);
    }
  }
  StoreTypedLogin(dlg);
}

void PaintPicture(HWND dlg, MainRun* run) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dlg, &ps);
  if (run->picture) {
    HPALETTE palette = GetDialupPalette(false);
    HPALETTE old = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
    if (palette) RealizePalette(dc);
    RECT r;
    GetWindowRect(GetDlgItem(dlg, kPicture), &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    BITMAP info{};
    GetObjectA(run->picture.get(), sizeof info, &info);
    pel::gdi::MemoryDC memoryDC(CreateCompatibleDC(dc));
    HDC memory = memoryDC.get();
    HGDIOBJ was = SelectObject(memory, run->picture.get());
    SetStretchBltMode(dc, COLORONCOLOR);
    if (GetWindowsKind() == 5) {
      StretchBlt(dc, r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2, memory, 1, 1,
                 info.bmWidth - 2, info.bmHeight - 2, SRCCOPY);
      pel::gdi::UniquePen shadow(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
      pel::gdi::UniquePen light(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
      HGDIOBJ pen = SelectObject(dc, shadow.get());
      MoveToEx(dc, r.left, r.bottom - 1, nullptr);
      LineTo(dc, r.left, r.top);
      LineTo(dc, r.right - 1, r.top);
      SelectObject(dc, light.get());
      LineTo(dc, r.right - 1, r.bottom - 1);
      LineTo(dc, r.left, r.bottom - 1);
      SelectObject(dc, pen);
    } else {
      StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, info.bmWidth, info.bmHeight,
                 SRCCOPY);
    }
    SelectObject(memory, was);
    if (old) SelectPalette(dc, old, FALSE);
  }
  EndPaint(dlg, &ps);
}

INT_PTR CALLBACK MainProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* run = reinterpret_cast<MainRun*>(lp);
    SetWindowLongPtrA(dlg, DWLP_USER, lp);
    if (!run->picture) run->picture.reset(LoadBitmapA(OwnModule(), MAKEINTRESOURCEA(148)));
    Fill(dlg, run);
    SetTimer(dlg, 1, 500, nullptr);
    char wav[257] = {};
    if (ReadLoginValue(nullptr, "WELCOMWAV", wav) == ERROR_SUCCESS) PlayDialupSound(wav);
    return FALSE;
  }
  MainRun* run = MainOf(dlg);
  if (!run) return FALSE;
  switch (msg) {
    case WM_TIMER:
      if (wp != 1) return FALSE;
      if (OsKind() >= 2) {
        char now = PhonebookModeByte();
        if (now != run->modeByte) {
          LocatePhonebook();
          run->modeByte = now;
        }
      }
      if (run->focusDue) {
        run->focusDue = false;
        SetFocusRule(dlg);
      }
      return TRUE;
    case WM_PAINT:
      PaintPicture(dlg, run);
      return TRUE;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
      if (msg == WM_QUERYNEWPALETTE || reinterpret_cast<HWND>(wp) != dlg) InvalidateRect(dlg, nullptr, TRUE);
      return msg == WM_QUERYNEWPALETTE;
    case WM_HELP:
      Help(dlg, 115);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kEntries:
          if (HIWORD(wp) == CBN_DROPDOWN) Fill(dlg, run);
          if (HIWORD(wp) == CBN_SELCHANGE) {
            LRESULT at = SendDlgItemMessageA(dlg, kEntries, CB_GETCURSEL, 0, 0);
            char name[257] = {};
            if (at >= 0 && SendDlgItemMessageA(dlg, kEntries, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) < 256)
              SendDlgItemMessageA(dlg, kEntries, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
            SetCurrentEntry(name);
            Fill(dlg, run);
          }
          return TRUE;
        case kConnect:
          ConnectOrDisconnect(dlg, run);
          return TRUE;
        case kSettings:
          StoreTypedLogin(dlg);
          KillTimer(dlg, 1);
          RunSetupDialog(false, dlg);
          SetTimer(dlg, 1, 500, nullptr);
          Fill(dlg, run);
          run->focusDue = true;
          return TRUE;
        case kHelp:
          Help(dlg, 115);
          return TRUE;
        case IDCANCEL: {
          StoreTypedLogin(dlg);
          const char* entry = CurrentEntry();
          bool ok = WriteLoginValue(nullptr, "FORCONNECT", entry, static_cast<DWORD>(strlen(entry))) == ERROR_SUCCESS &&
                    WriteLoginValue(entry, "STATUS", "1", 1) == ERROR_SUCCESS;
          if (!ok) Message(dlg, kRegistryFailed, kStop);
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        }
      }
      return FALSE;
    case WM_DESTROY:
      KillTimer(dlg, 1);
      SetDlgItemTextA(dlg, kPassword, "");
      run->picture.reset();
      return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK WaitProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      if (lp) SetForegroundWindow(reinterpret_cast<HWND>(lp));
      SetTimer(dlg, 2, 500, nullptr);
      return TRUE;
    case WM_TIMER:
      if (wp == 2 && !FindWindowA(nullptr, "ﾀﾞｲﾔﾙｱｯﾌﾟ接続")) {
        KillTimer(dlg, 2);
        EndDialog(dlg, 0);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDCANCEL) {
        KillTimer(dlg, 2);
        EndDialog(dlg, IDCANCEL);
      }
      return TRUE;
  }
  return FALSE;
}

// ---- sounds

constexpr int kSoundOn = 1049, kSoundOff = 1050;
const struct {
  int edit, browse, label;
  const char* value;
} kSounds[] = {{202, 204, 1051, "WELCOMWAV"}, {203, 205, 1052, "LOGINWAV"}, {206, 207, 1053, "LOGOUTWAV"}};

void ApplySoundRule(HWND dlg) {
  BOOL on = IsDlgButtonChecked(dlg, kSoundOn) == BST_CHECKED;
  for (const auto& s : kSounds) {
    EnableWindow(GetDlgItem(dlg, s.edit), on);
    EnableWindow(GetDlgItem(dlg, s.browse), on);
    EnableWindow(GetDlgItem(dlg, s.label), on);
  }
}

void BrowseSoundFile(HWND dlg, int edit) {
  char was[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof was, was);
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\Setup\\Folder", 0, KEY_READ, key.put()) ==
      ERROR_SUCCESS) {
    char folder[MAX_PATH] = {};
    DWORD size = sizeof folder - 1;
    if (RegQueryValueExA(key.get(), "Pllib32", nullptr, nullptr, reinterpret_cast<BYTE*>(folder), &size) == ERROR_SUCCESS)
      SetCurrentDirectoryA(folder);
  }
  char file[MAX_PATH] = {};
  GetDlgItemTextA(dlg, edit, file, sizeof file);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dlg;
  ofn.lpstrFilter = "ｻｳﾝﾄﾞﾌｧｲﾙ(*.wav)\0*.wav\0全てのﾌｧｲﾙ(*.*)\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = "wav";
  ofn.Flags = OFN_HIDEREADONLY;
  if (GetOpenFileNameA(&ofn)) {
    SetDlgItemTextA(dlg, edit, file);
    PlayDialupSound(file);
  }
  SetCurrentDirectoryA(was);
}

INT_PTR CALLBACK SoundProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    char flag[257] = {};
    int index = 1;
    if (ReadLoginValue(nullptr, "WAVFLAG", flag) == ERROR_SUCCESS) index = atoi(flag) == 0 ? 0 : 1;
    CheckRadioButton(dlg, kSoundOn, kSoundOff, index == 0 ? kSoundOn : kSoundOff);
    for (const auto& s : kSounds) {
      char value[257] = {};
      ReadLoginValue(nullptr, s.value, value);
      SetDlgItemTextA(dlg, s.edit, value);
      SendDlgItemMessageA(dlg, s.edit, EM_LIMITTEXT, 255, 0);
    }
    ApplySoundRule(dlg);
    return TRUE;
  }
  if (msg == WM_HELP) {
    Help(dlg, 103);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wp);
  if (id == kSoundOn || id == kSoundOff) {
    ApplySoundRule(dlg);
    return TRUE;
  }
  for (const auto& s : kSounds) {
    if (id == s.browse) {
      BrowseSoundFile(dlg, s.edit);
      return TRUE;
    }
  }
  if (id == kHelp) {
    Help(dlg, 103);
    return TRUE;
  }
  if (id == IDOK) {
    const char* flag = IsDlgButtonChecked(dlg, kSoundOn) == BST_CHECKED ? "0" : "1";
    if (WriteLoginValue(nullptr, "WAVFLAG", flag, 1) == ERROR_SUCCESS) {
      for (const auto& s : kSounds) {
        std::string value = Text(dlg, s.edit, 255);
        if (WriteLoginValue(nullptr, s.value, value.c_str(), static_cast<DWORD>(value.size())) != ERROR_SUCCESS) break;
      }
    }
    EndDialog(dlg, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

// The fixed colours of the module palette: the eight primaries and white first, a colour cube,
// a grey ramp and black at the end; the last eight make room for the system's colours.
void FixedColour(int i, BYTE* r, BYTE* g, BYTE* b) {
  static const BYTE first[9][3] = {{0, 0, 0},     {0, 0, 0},     {0, 0, 255},   {255, 0, 0},    {255, 0, 255},
                                   {0, 255, 0},   {0, 255, 255}, {255, 255, 0}, {255, 255, 255}};
  if (i < 9) {
    *r = first[i][0], *g = first[i][1], *b = first[i][2];
  } else if (i < 9 + 216) {
    int c = i - 9;
    *r = static_cast<BYTE>(c / 36 * 51), *g = static_cast<BYTE>(c / 6 % 6 * 51), *b = static_cast<BYTE>(c % 6 * 51);
  } else if (i < 249) {
    BYTE v = static_cast<BYTE>((i - 225) * 255 / 24);
    *r = *g = *b = v;
  } else {
    *r = *g = *b = 0;
  }
}

struct PaletteState {
  pel::gdi::OwnedObject<HPALETTE> palette;
  bool tried = false;
  bool known = false, uses = false;
} g_palette;

bool DisplayUsesPalette(HDC dc, bool force) {
  if (g_palette.known && !force) return g_palette.uses;
  pel::gdi::WindowDC own;
  if (!dc) own.reset(nullptr, GetDC(nullptr));
  HDC screen = dc ? dc : own.get();
  int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  g_palette.uses = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) && bits >= 8 && bits <= 14;
  g_palette.known = true;
  return g_palette.uses;
}

}  // namespace

HPALETTE GetDialupPalette(bool force) {
  if (g_palette.tried && !force) return g_palette.palette.get();
  g_palette.tried = true;
  g_palette.palette.reset();
  if (!DisplayUsesPalette(nullptr, force)) return nullptr;
  std::string block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY), '\0');
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    PALETTEENTRY& e = lp->palPalEntry[i];
    FixedColour(i, &e.peRed, &e.peGreen, &e.peBlue);
  }
  static const int system[] = {COLOR_APPWORKSPACE, COLOR_WINDOW,        COLOR_MENU,          COLOR_SCROLLBAR,
                               COLOR_WINDOWTEXT,   COLOR_GRAYTEXT,      COLOR_MENUTEXT,      COLOR_BTNTEXT,
                               COLOR_HIGHLIGHT,    COLOR_HIGHLIGHTTEXT, COLOR_ACTIVEBORDER,  COLOR_ACTIVECAPTION,
                               COLOR_BACKGROUND,   COLOR_BTNFACE,       COLOR_BTNSHADOW,     COLOR_CAPTIONTEXT,
                               COLOR_INACTIVEBORDER, COLOR_INACTIVECAPTION, COLOR_INACTIVECAPTIONTEXT,
                               COLOR_WINDOWFRAME};
  int slot = 248;
  DWORD taken[8];
  int count = 0;
  for (int index : system) {
    if (slot > 255) break;
    DWORD c = GetSysColor(index);
    bool seen = false;
    for (int k = 0; k < count; ++k) seen = seen || taken[k] == c;
    if (seen) continue;
    taken[count++] = c;
    PALETTEENTRY& e = lp->palPalEntry[slot++];
    e.peRed = GetRValue(c), e.peGreen = GetGValue(c), e.peBlue = GetBValue(c);
  }
  g_palette.palette.reset(CreatePalette(lp));
  return g_palette.palette.get();
}

int RunLoginDialog(HWND owner) {
  if (!DialogsAnswerable()) return IDCANCEL;
  MainRun run;
  run.owner = owner;
  INT_PTR r = DialogBoxParamA(OwnModule(), MAKEINTRESOURCEA(167), owner, MainProc, reinterpret_cast<LPARAM>(&run));
  return r == 0 ? 0 : IDCANCEL;
}

int RunWaitDialog(HWND otherWindow) {
  INT_PTR r = DialogBoxParamA(OwnModule(), MAKEINTRESOURCEA(159), nullptr, WaitProc,
                              reinterpret_cast<LPARAM>(otherWindow));
  return static_cast<int>(r);
}

int RunSoundDialog(HWND owner) {
  return static_cast<int>(DialogBoxParamA(OwnModule(), MAKEINTRESOURCEA(214), owner, SoundProc, 0));
}

}  // namespace pel::phoneline

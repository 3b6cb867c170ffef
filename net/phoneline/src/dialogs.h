// The dial-up library's dialogs and what they share.
#pragma once

#include <string>

#include "binding.h"
#include "gdi/gdi.h"
#include "user/dialogs.h"
#include "win32/windows.h"

namespace pel::phoneline {

HMODULE OwnModule();

// The library's message box: the installed hook, else a real box where a display shows it,
// else standard error (a question is then answered no).
int Message(HWND owner, const char* text, UINT style);
constexpr UINT kStop = MB_OK | MB_ICONSTOP;

// Interactive dialogs open where someone can answer them: on a display, or when a caller
// drives them (tests); otherwise they end as cancelled at once.
bool DialogsAnswerable();

void StartRasMonitor();

// The RAS text of an error, or "Undefined RAS Dial Error (%ld)." when RAS has none.
std::string RasErrorText(DWORD error, DWORD size = 320);

// Login values shared by the dialogs.
const char* LastUser();
const char* LastPassword();
void KeepLastLogin(const char* user, const char* password);
void KeepBlockPassword(const char* password);
const char* HandedUser();      // what DLoginMng3 was given (mode 0)
const char* HandedPassword();

int RunLoginDialog(HWND owner);          // CMainDlg: 0 connected, 2 cancelled
int RunWaitDialog(HWND otherWindow);     // CWaitLoginDlg: 0 when the other window went
int RunSoundDialog(HWND owner);          // CSoundSettingsDlg
int RunSetupDialog(bool compact, HWND owner);  // CDialupSetupDlg: 0 connected, 1 closed, 2 cancelled
HPALETTE GetDialupPalette(bool force);
int GetWindowsKind();

// The first character of the phonebook mode value of the system (0 when missing).
char PhonebookModeByte();
// "1" when the setting reads so; any program's process of that name.
int IsProcessRunning(const char* name);

// Doubles every "&" so a name shows as it is.
std::string DoubleAmpersands(const std::string& s);

// Help: "Phoneline.hlp>proc1" at a context.
void Help(HWND owner, DWORD context);

}  // namespace pel::phoneline

// phoneline: brings up a dial-up connection before a program goes on line and takes it down
// afterwards. Callers load the library by name and bind its functions by name or ordinal.
#pragma once

#include <cstdint>

#include "win32/types.h"

#pragma pack(push, 4)
struct EntryListItem {
  int32_t connected;  // 1 connected, 0 not
  char name[256];
};
#pragma pack(pop)
static_assert(sizeof(EntryListItem) == 260, "entry list item");

struct EntryList {
  int32_t count;
  EntryListItem* items;  // malloc'd; the caller frees a list filled for it
};

extern "C" {
PEL_EXPORT int DLoginMng(char* user, char* password, char* entry, int flags);
PEL_EXPORT int DLoginMng2(char* user, char* password, char* entry, int flags, HWND owner);
PEL_EXPORT int DLoginMng3(char* user, char* password, char* entry, int flags, HWND owner);
PEL_EXPORT int DDisConnect();
PEL_EXPORT int DMustDisConnect(const char* entry);
PEL_EXPORT int DGetConnectStatus(const char* entry);
PEL_EXPORT int DConnectEntry(char* entry);
PEL_EXPORT int DGetEntryAll(EntryList* list);
PEL_EXPORT int DGetRASError(int error, char* text, int size, int* retry);
PEL_EXPORT int DGetDefaultUser(const char* entry, char* user, char* password, int* keep);
PEL_EXPORT int DSetDefaultUser(const char* entry, const char* user, const char* password, int keep);
PEL_EXPORT int DConfig(HWND owner);
PEL_EXPORT int DConfig2(HWND owner, char* entry);
}

namespace pel::phoneline {

// Where the library's messages go instead of a message box (tests, console tools): the text,
// the caption and the box's style; the answer is the button (IDOK, IDYES, IDNO). Null: a box on
// a display, else standard error with a question answered no.
typedef int (*MessageHook)(HWND owner, const char* text, const char* caption, UINT style);
PEL_EXPORT void SetMessageHook(MessageHook hook);
// The login and settings dialogs wait for a user; without a display they end as cancelled at
// once unless a caller drives them (a test's script).
PEL_EXPORT void SetDialogsDriven(bool driven);

// What the dialogs read and set: the entry being worked on and the credentials of the dial.
PEL_EXPORT void SetCurrentEntry(const char* entry);
PEL_EXPORT const char* CurrentEntry();
PEL_EXPORT void SetDialCredentials(const char* user, const char* password);
PEL_EXPORT int CurrentDialMode();

// Dials the entry inside the dialing dialog with the telephone (owned by `owner`; the login
// dialog, when given, hides while it dials). Without both credentials, mode 2 takes the stored
// ones (the user name also lands in `user`, 64 bytes). 0 connected; −1 not registered; −2
// already connected or the line went; −3 no credentials; 2 cancelled; 8 out of memory; a RAS
// error.
PEL_EXPORT int DialEntry(char* user, char* password, const char* entry, HWND owner, HWND loginDialog);
// The same in the plain dialing dialog (no owner, nothing hidden).
PEL_EXPORT int DialWithSimpleDialog(char* user, char* password, const char* entry);

}  // namespace pel::phoneline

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

// The dialogs the dial-up library shows: the settings dialog (compact or full), the login
// dialog and the waiting dialog. Until the real dialogs are built, programs and tests install a
// form that answers them; without one, every dialog ends as cancelled (2).
class DialForms {
 public:
  virtual ~DialForms() = default;
  // Mode 0's entry list and the settings dialog; 0 connected, 1 closed, 2 cancelled.
  virtual int Settings(bool compact, HWND owner) = 0;
  // The login dialog; 0 connected, 1 closed, 2 cancelled.
  virtual int Login(HWND owner) = 0;
  // Waits while another process shows its login window; 0 when it closed.
  virtual int Wait(HWND otherWindow) = 0;
  // Asks a yes/no question (hang-up confirmation); IDYES or IDNO.
  virtual int Ask(const char* text) = 0;
  // A message box of the library (never blocks a headless run).
  virtual void Message(HWND owner, const char* text, const char* caption) = 0;
};
// Installs the forms (null: the built-in headless ones). The library does not own them.
PEL_EXPORT void SetDialForms(DialForms* forms);

// What the dialogs read and set: the entry being worked on and the credentials of the dial.
PEL_EXPORT void SetCurrentEntry(const char* entry);
PEL_EXPORT const char* CurrentEntry();
PEL_EXPORT void SetDialCredentials(const char* user, const char* password);
PEL_EXPORT int CurrentDialMode();

// A dial of the entry with the given credentials (stored ones when empty), ending when RAS
// reports connected, a dropped line or an error. 0 connected; −1 not registered; −2 already
// connected or dropped; −3 no credentials; a RAS error.
PEL_EXPORT int DialEntry(const char* user, const char* password, const char* entry, HWND owner);

}  // namespace pel::phoneline

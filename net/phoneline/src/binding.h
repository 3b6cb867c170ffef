// Remote Access binding, phonebook location and connection services of the dial-up library.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "phoneline/phoneline.h"
#include "ras/ras.h"

namespace pel::phoneline {

// 0 undetermined, 1 Windows 95/98, 2 Windows NT 3.x, 3 Windows NT 4.0 or later.
int GetOsKind();
int OsKind();  // as the application object's start decided it
void SetOsKind(int kind);
bool Bound();  // whether Remote Access is bound (bound again when it was released)
// Binds Remote Access (once until released); whether every function was found.
bool BindRasApi();
void ReleaseRasApi();
// The library's application object is started once, at the library's first use: the version
// the layer reports belongs to the state root, which a program may set after loading.
void EnsureApplication();

struct RasApi {
  decltype(&RasDialA) dial = nullptr;
  decltype(&RasHangUpA) hangUp = nullptr;
  decltype(&RasEnumEntriesA) enumEntries = nullptr;
  decltype(&RasEnumConnectionsA) enumConnections = nullptr;
  decltype(&RasGetErrorStringA) errorString = nullptr;
  decltype(&RasGetEntryDialParamsA) entryDialParams = nullptr;
  decltype(&RasGetConnectStatusA) connectStatus = nullptr;
  decltype(&RasEditPhonebookEntryA) editEntry = nullptr;
  decltype(&RasCreatePhonebookEntryA) createEntry = nullptr;
  decltype(&RasDeleteEntryA) deleteEntry = nullptr;
};
const RasApi& Ras();

// Sets the phonebook path (empty on Windows 95/98); false when a required value is missing.
bool LocatePhonebook();
const std::string& PhonebookPath();

void FreeEntryList(EntryList* list);
int EnumRasEntries(EntryList* list);
int EnumPhonebookSections(const std::string& path, EntryList* list);
int CountRasEntries(int* count);
// The library's own list.
EntryList& ModuleEntries();
int RebuildModuleEntries();
int IsEntryRegistered(const char* name);

int FindConnection(const char* name, HRASCONN* handle, bool wantHandle);
int ActiveConnectionNames(std::vector<std::string>* names);
int HangUpEntry(const char* name);
int StartRasDial(const char* user, const char* password, const char* entry);
// Windows 95/98: the entry profile's user name as it was before the dial, and its write-back.
void KeepProfileUser(const char* entry);
void RestoreProfileUser(const char* entry);
void SetNotifyWindow(HWND window);
std::string GetConnStateText(DWORD state);

// 1 ready; 0 not ready after a message.
int CheckDialupReady();
int OpenLoginPassBlock();
uint8_t* LoginPassBlock();  // null until opened
void ShowStop(HWND owner, const char* text, const char* caption);

void PlayDialupSound(const char* path);

// Clears a buffer that held a credential; the compiler may not drop it.
inline void Wipe(void* p, size_t n) { explicit_bzero(p, n); }

// The login tool's registry values (a subkey of the entry when subKey is non-empty).
LONG WriteLoginValue(const char* subKey, const char* name, const void* data, DWORD size);
LONG ReadLoginValue(const char* subKey, const char* name, char* out /* 257 bytes */);
LONG DeleteLoginValue(const char* subKey, const char* name);

}  // namespace pel::phoneline

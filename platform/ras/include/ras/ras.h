// Remote Access stand-in ("rasapi32"): phonebook entries, connections and dials without a modem.
// Connections live under the state root, so every process of the user sees the same lines. A
// dial walks a scripted list of states (by default straight to connected) on a thread of its
// own; every call is recorded, passwords never in clear.
#pragma once

#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/types.h"

#define RAS_MaxEntryName 256
#define RAS_MaxPhoneNumber 128
#define RAS_MaxCallbackNumber 128
#define RAS_MaxDeviceType 16
#define RAS_MaxDeviceName 128
#define UNLEN 256
#define PWLEN 256
#define DNLEN 15

#define ERROR_BUFFER_TOO_SMALL 603
#define ERROR_CANNOT_FIND_PHONEBOOK_ENTRY 623
#define ERROR_CANNOT_OPEN_PHONEBOOK 621
#define ERROR_INVALID_SIZE 632
#define ERROR_UNKNOWN 635
#define ERROR_NO_CONNECTION 668
#define ERROR_LINE_BUSY 676
#define ERROR_AUTHENTICATION_FAILURE 691

#define RASCS_OpenPort 0
#define RASCS_Interactive 4096
#define RASCS_Connected 8192
#define RASCS_Disconnected 8193

#define RDEOPT_UsePrefixSuffix 0x00000001

DECLARE_HANDLE(HRASCONN);
typedef HRASCONN* LPHRASCONN;

#pragma pack(push, 4)
typedef struct tagRASENTRYNAMEA {
  DWORD dwSize;
  CHAR szEntryName[RAS_MaxEntryName + 1];
} RASENTRYNAMEA, *LPRASENTRYNAMEA;

typedef struct tagRASCONNA {
  DWORD dwSize;
  HRASCONN hrasconn;
  CHAR szEntryName[RAS_MaxEntryName + 1];
  CHAR szDeviceType[RAS_MaxDeviceType + 1];
  CHAR szDeviceName[RAS_MaxDeviceName + 1];
} RASCONNA, *LPRASCONNA;

typedef struct tagRASDIALPARAMSA {
  DWORD dwSize;
  CHAR szEntryName[RAS_MaxEntryName + 1];
  CHAR szPhoneNumber[RAS_MaxPhoneNumber + 1];
  CHAR szCallbackNumber[RAS_MaxCallbackNumber + 1];
  CHAR szUserName[UNLEN + 1];
  CHAR szPassword[PWLEN + 1];
  CHAR szDomain[DNLEN + 1];
} RASDIALPARAMSA, *LPRASDIALPARAMSA;

typedef struct tagRASDIALEXTENSIONS {
  DWORD dwSize;
  DWORD dwfOptions;
  HWND hwndParent;
  ULONG_PTR reserved;
} RASDIALEXTENSIONS, *LPRASDIALEXTENSIONS;

typedef struct tagRASCONNSTATUSA {
  DWORD dwSize;
  DWORD rasconnstate;
  DWORD dwError;
  CHAR szDeviceType[RAS_MaxDeviceType + 1];
  CHAR szDeviceName[RAS_MaxDeviceName + 1];
} RASCONNSTATUSA, *LPRASCONNSTATUSA;
#pragma pack(pop)

static_assert(sizeof(RASENTRYNAMEA) == 264, "entry-name record");
static_assert(sizeof(RASDIALPARAMSA) == 1052, "dial record");

// Notifier of type 0: message, state, error.
typedef void (*RASDIALFUNC)(UINT message, DWORD state, DWORD error);
#define WM_RASDIALEVENT 0xCCCD

extern "C" {
PEL_EXPORT DWORD RasDialA(LPRASDIALEXTENSIONS extensions, LPCSTR phonebook, LPRASDIALPARAMSA params,
                          DWORD notifierType, LPVOID notifier, LPHRASCONN connection);
PEL_EXPORT DWORD RasHangUpA(HRASCONN connection);
PEL_EXPORT DWORD RasEnumEntriesA(LPCSTR reserved, LPCSTR phonebook, LPRASENTRYNAMEA entries, LPDWORD bytes,
                                 LPDWORD count);
PEL_EXPORT DWORD RasEnumConnectionsA(LPRASCONNA connections, LPDWORD bytes, LPDWORD count);
PEL_EXPORT DWORD RasGetErrorStringA(UINT error, LPSTR text, DWORD size);
PEL_EXPORT DWORD RasGetEntryDialParamsA(LPCSTR phonebook, LPRASDIALPARAMSA params, LPBOOL passwordKept);
PEL_EXPORT DWORD RasGetConnectStatusA(HRASCONN connection, LPRASCONNSTATUSA status);
PEL_EXPORT DWORD RasEditPhonebookEntryA(HWND owner, LPCSTR phonebook, LPCSTR entry);
PEL_EXPORT DWORD RasCreatePhonebookEntryA(HWND owner, LPCSTR phonebook);
PEL_EXPORT DWORD RasDeleteEntryA(LPCSTR phonebook, LPCSTR entry);
// The multimedia sound call: recorded, nothing is played.
PEL_EXPORT BOOL sndPlaySoundA(LPCSTR sound, UINT flags);
}

#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002

namespace pel::ras {

// How a dial of one entry goes: states notified in order; an error stops at a state; a dropped
// line ends the dial (disconnected) and leaves no connection.
struct DialStep {
  DWORD state = 0;
  DWORD error = 0;
  bool drop = false;
};
struct DialScript {
  std::vector<DialStep> steps;  // empty: the default walk to connected
};

// Script text: states separated by spaces; "state:error" ends the dial with that error; "drop"
// drops the line where it stands (after 8192: once connected). Example: "0 2 5:691". False on
// a malformed text.
bool ParseDialScript(const std::string& text, DialScript* out);
// Stores the script for the entry (all processes of the root see it); an empty text removes it.
bool SetDialScript(const std::string& entry, const std::string& text);

// The recorded calls of every process of the root, one line each, oldest first.
std::vector<std::string> RecordedCalls();
void RecordCall(const std::string& line);

// The section names of a phonebook text that are entries ("[.]" and "[.Prefix]" are settings).
// Lines longer than the limit are skipped whole; at most maxEntries names are taken.
std::vector<std::string> PhonebookSections(const std::string& text, size_t maxEntries = 4096);

// The default phonebook file in the system's form (from HKLM Software\microsoft\RAS\currentversion
// PathName); empty when it is not registered.
std::string DefaultPhonebook();

// Entries for the reported system: the default phonebook on Windows NT, the values of HKCU
// RemoteAccess\Addresses on Windows 95/98. `phonebook` non-empty names the file to read.
bool ListEntries(const std::string& phonebook, std::vector<std::string>* out);

// The connections of the root (entry names, in the order they were made).
struct Connection {
  DWORD handle = 0;
  std::string entry;
  DWORD state = RASCS_Connected;
};
std::vector<Connection> Connections();

// Registers an entry as a provider's setup program does: a section with the body's lines (LF
// line ends) in the phonebook on Windows NT, an address value on Windows 95/98. An entry that
// exists is kept as it is. 0, or a RAS error.
DWORD AddEntry(const std::string& phonebook, const std::string& entry, const std::string& body);

// Entry editing through the dialogs of the dial-up library: a form that creates or edits an
// entry. The stand-in's own form only records the call and keeps an existing entry.
typedef DWORD (*EntryFormProc)(HWND owner, const char* phonebook, const char* entry, bool create);
void SetEntryForm(EntryFormProc form);

}  // namespace pel::ras

// thoughtloom: the navigator's query dialog for a host program, as flat exports and as the
// automation object "PL.Thoughtloom.1". Hosts load the library and find the exports by name or
// by ordinal (ThlmDoModal 1 ... SetQueryText 7, the COM entry points after them).
#pragma once

#include "com/guid.h"
#include "mfc/string.h"
#include "win32/types.h"

class CQueryDialog;

// The host's automation proxy of the dialog: the library only tests the pointer for null and
// clears the proxy's pointer back to the dialog when the dialog goes.
class CPLTHLIVDlgAutoProxy {
 public:
  virtual ~CPLTHLIVDlgAutoProxy() = default;
  CQueryDialog* dialog = nullptr;
};

// {5EC874F2-7770-11D2-A70B-0000F824226E}
DEFINE_GUID(CLSID_Thoughtloom, 0x5EC874F2, 0x7770, 0x11D2, 0xA7, 0x0B, 0x00, 0x00, 0xF8, 0x24, 0x22, 0x6E);

// The two registered messages a host with a proxy and a window hears.
#define THLM_NOTIFY_MESSAGE "ORSK_NOTIFY_MESSAGE for ORSK Ver.2.x"
#define THLM_QUIT_MESSAGE "ORSK_QUIT_MESSAGE for ORSK Ver.2.x"

typedef long (*ThlmDoModalProc)(const CString& hostName, long grayOut, int copyMode);
typedef int (*SetQueryTextProc)(const CString& text);
typedef int (*SetGrayoutInfoProc)(long bits);
typedef int (*SetAutoProxyProc)(CPLTHLIVDlgAutoProxy* proxy);
typedef int (*SetIvraWindowHandleProc)(HWND window);
typedef long (*GetOrskQuitProc)();
typedef void (*SetOrskQuitProc)(long value);

// Ordinals of the export table.
enum ThlmOrdinal : unsigned short {
  kThlmDoModalOrdinal = 1,
  kGetOrskQuitOrdinal = 2,
  kSetAutoProxyOrdinal = 3,
  kSetGrayoutInfoOrdinal = 4,
  kSetIvraWindowHandleOrdinal = 5,
  kSetOrskQuitOrdinal = 6,
  kSetQueryTextOrdinal = 7,
  kDllCanUnloadNowOrdinal = 8,
  kDllGetClassObjectOrdinal = 9,
  kDllRegisterServerOrdinal = 10,
};

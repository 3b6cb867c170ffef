// The Internet options without their property sheet: the sheet's own registry values, the
// rules of its numeric and credential edits, the access manager bound by name, the dial-up
// entry list of the dial-up library, and the connection page's stored dial-up credentials
// (HKCU "SOFTWARE\Pellucrane\Deepskiff"), sealed with the credential cipher.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/owned.h"
#include "win32/windows.h"

namespace keeperdata {

// HKLM "SOFTWARE\Pellucrane\boxkeeper\Dialogs\INetOption" "ActivePage": 1..4, else 1.
int ReadActivePage();
bool WriteActivePage(int page);

struct SpinRange {
  long min, max;
};
constexpr SpinRange kCacheDaysRange{1, 1000};
constexpr SpinRange kMaxCacheSizeRange{1, 1000};
constexpr SpinRange kMinFreeSpaceRange{0, 1000};

// While typing: a value above the maximum becomes the maximum, below 0 the minimum (numbers
// read from at most five characters). Returns the text the edit should hold.
std::string ClampWhileTyping(const std::string& text, SpinRange range);
// On leaving the edit: empty becomes 0, then a value outside the range the nearer bound.
std::string ClampOnLeave(const std::string& text, SpinRange range);
// The user-name and password edits keep 31 and 16 bytes.
std::string CutUserName(const std::string& text);
std::string CutPassword(const std::string& text);

// The access manager library "accessdesk.DLL", loaded by the first call and looked up by name
// at each call; released by Release or the destructor. A missing library or entry point makes
// the call answer `failed()` true and return 0 (an empty text).
class AccessDesk {
 public:
  AccessDesk() = default;
  ~AccessDesk();
  AccessDesk(const AccessDesk&) = delete;
  AccessDesk& operator=(const AccessDesk&) = delete;

  BOOL InitCacheData();
  int TerminateCacheData();
  DWORD RegLoadUseProxyEx();
  LONG RegSaveUseProxyEx(DWORD mode);
  std::string RegLoadAutoProxyURL();
  LONG RegSaveAutoProxyURL(const std::string& url);
  BOOL EntryAutoProxy(const std::string& url);
  std::string RegLoadProtocolData(const std::string& protocol, DWORD* port);
  LONG RegSaveProtocolData(const std::string& protocol, const std::string& server, DWORD port);
  std::string RegLoadNoProxy();
  LONG RegSaveNoProxy(const std::string& list);
  DWORD RegLoadCacheMode();
  LONG RegSaveCacheMode(DWORD mode);
  DWORD RegLoadCacheDays();
  LONG RegSaveCacheDays(DWORD days);
  std::string RegLoadCacheDir();
  BOOL ChangeCacheDir(const std::string& folder);
  DWORD RegLoadMaxCacheSize();
  LONG RegSaveMaxCacheSize(DWORD mb);
  DWORD RegLoadMinCacheFreeSpace();
  LONG RegSaveMinCacheFreeSpace(DWORD mb);
  BOOL DeleteAllCacheData();
  BOOL RestoreCacheData();
  std::string RegLoadMailAddress();
  BOOL RegSaveMailAddress(const std::string& text);
  DWORD RegLoadDialupConnect();
  BOOL RegSaveDialupConnect(DWORD mode);
  BOOL LoadDialup();

  void Release();
  bool failed() const { return failed_; }

 private:
  FARPROC Entry(const char* name);

  pel::win32::UniqueLibrary module_;
  bool failed_ = false;
};

// The entry names of the dial-up library "phoneline.dll" (loaded for the call and released);
// empty when the library or DGetEntryAll is missing or fails.
std::vector<std::string> DialupEntries();

// The connection page as stored.
struct ConnectionSettings {
  bool dial = false;             // "する(&D)" (mode 0 or 1), else "しない(&N)" (mode 2)
  bool timerDialup = false;      // "TimerDialup"
  bool timerDisconnect = false;  // "TimerDisconnect"
  std::string entry;             // "DialEntry"
};

ConnectionSettings LoadConnectionSettings(AccessDesk* desk);

// The user name and password stored for an entry: ID and PW opened as one pair. False (and
// both empty) when they are missing or do not open.
bool LoadEntryCredentials(const std::string& entry, std::string* user, std::string* password);

// What the page saves, with the enabling of its controls at that moment.
struct ConnectionSave {
  ConnectionSettings settings;
  bool timerDialupEnabled = false;      // 1025 enabled (1121 chosen)
  bool entryControlsEnabled = false;    // 1026, the combo box and the edits (1121 and 1025)
  bool hasSelection = false;            // the combo box has a selection
  std::string user, password;
};

// Step 5 of saving: RegSaveDialupConnect (0 for "する", 2 for "しない"), the timers when
// their check boxes are enabled, and with a selected entry "DialEntry" and its sealed ID (96
// bytes) and PW (88 bytes), bound by `number` (the tick count). False when an entry name
// cannot name a key of its own or a value cannot be written.
bool SaveConnectionSettings(AccessDesk* desk, const ConnectionSave& save, uint32_t number);

}  // namespace keeperdata

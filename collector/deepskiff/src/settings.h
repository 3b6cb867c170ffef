// The collector's settings: values of HKCU "Software\Pellucrane\Deepskiff", one subkey per
// dial-up entry with its sealed user name and password.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "user/types.h"
#include "win32/windows.h"

namespace deepskiff {

extern const char kSettingsKey[];  // "Software\Pellucrane\Deepskiff"
// Unlocks the debug page and lifts the connection limit while it holds kUnlockValue. The
// collector only reads it (its name and value are documented in the README).
extern const char kUnlockName[];
constexpr DWORD kUnlockValue = 0x5E7F9163;
constexpr DWORD kSealedSize = 256;  // ID and PW are written zero-filled to this size

struct CollectorSettings {
  DWORD Layer = 1, DomainCheck = 1, Password = 0, TagType = 3;
  std::string SpoolDir;
  DWORD WriteMode = 1, ConvCache = 0, NoParam = 1, MakeDir = 0;
  DWORD Connect = 5;
  DWORD UnderLink = 0, NoScroll = 0, TreeOpen = 0, NoCache = 0, Cookie = 0, LimitSize = 0;
  DWORD LastModify = 0, SyncDate = 0, TimerDialup = 0, TimerDisconnect = 0;
  std::string DialEntry, DialUser, DialPassword;
  DWORD NoExtImage = 0;
  DWORD Robots = 1;  // each site's robots.txt is honoured
  std::vector<std::string> UnLoadList;
  bool DialupUnavailable = true;
  // The schedule.
  DWORD Week = 0, SetConnect = 0, SetDisconnect = 0;
  std::time_t StartTime = 0, EndTime = 0;
  // Read by the frame and the proxy.
  DWORD LocalProxyPort = 8000, IconSize = 1, UserIndicator = 0, FrameNumber = 20, IntervalTimer = 400;
  std::string UserBmpPath;
};

// Fills the record; missing values take their defaults. Always true.
bool LoadSettings(CollectorSettings& s);
bool LoadSchedule(CollectorSettings& s);

// The UnLoad text split at every ',' into trimmed entries (empty pieces dropped).
std::vector<std::string> SplitUnloadList(const std::string& text);

LONG ReadBinaryValue(HKEY root, const char* keyPath, const char* name, BYTE* buffer, DWORD size);
LONG WriteBinaryValue(HKEY root, const char* keyPath, const char* name, const BYTE* data, DWORD length);
LONG LoadWindowPosition(HKEY root, const char* keyPath, const char* name, RECT* rect);
LONG SaveWindowPosition(HKEY root, const char* keyPath, const char* name, const RECT& rect);

// The connect page's save: the pair sealed under `number` and written as "ID" and "PW" of the
// entry's subkey, each zero-filled to 256 bytes. False (nothing written) when the pair cannot be
// sealed (a name over 31 bytes, a password over 16).
bool SaveDialCredentials(const std::string& entry, const std::string& user, const std::string& password,
                         uint32_t number);
// The pair of the entry's subkey opened; both empty when missing, not binary or not a pair.
// Blobs of the manager's sizes (96 and 88 bytes) read as well as the 256-byte ones.
void LoadDialCredentials(const std::string& entry, std::string* user, std::string* password);

}  // namespace deepskiff

#include "settings.h"

#include <cstdio>
#include <cstring>

#include "accessdesk/accessdesk.h"
#include "accessdesk/dialup.h"
#include "credcipher/credcipher.h"
#include "urltools.h"
#include "win32/registry.h"
#include "win32/owned.h"

namespace deepskiff {

const char kSettingsKey[] = "Software\\Pellucrane\\Deepskiff";
const char kUnlockName[] = "k4wzr2tb6pn3x";

namespace {

DWORD Dword(const char* name, DWORD fallback) {
  DWORD v = fallback;
  RegLoadDWord(HKEY_CURRENT_USER, kSettingsKey, name, &v);
  return v;
}
// Check boxes: on only when 1.
DWORD Check(const char* name, DWORD fallback) { return Dword(name, fallback) == 1 ? 1 : 0; }
// Those that count as on when not 0.
DWORD Flag(const char* name, DWORD fallback) { return Dword(name, fallback) != 0 ? 1 : 0; }

bool Text(const char* name, std::string* out) {
  CAccString s;
  LONG r = RegLoadSZ(HKEY_CURRENT_USER, kSettingsKey, name, s);
  *out = static_cast<const char*>(s);
  return r == ERROR_SUCCESS;
}

std::string SubKey(const std::string& entry) { return std::string(kSettingsKey).append("\\").append(entry); }

// "%2d:%2d": hours from the first two characters, minutes from the last two.
bool ParseClock(const std::string& text, int* hour, int* minute) {
  if (text.size() < 2) return false;
  *hour = std::atoi(text.substr(0, 2).c_str());
  *minute = std::atoi(text.substr(text.size() - 2).c_str());
  return true;
}

}  // namespace

std::vector<std::string> SplitUnloadList(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string piece = Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!piece.empty()) out.push_back(piece);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

bool LoadSettings(CollectorSettings& s) {
  s.Layer = Dword("Layer", 1);
  s.DomainCheck = Dword("DomainCheck", 1);
  if (s.DomainCheck != 1 && s.DomainCheck != 2) s.DomainCheck = 3;
  s.Password = Check("Password", 0);
  s.TagType = Dword("TagType", 3);
  Text("SpoolDir", &s.SpoolDir);
  s.SpoolDir = Trim(s.SpoolDir);
  s.WriteMode = Dword("WriteMode", 1);
  if (s.WriteMode != 1 && s.WriteMode != 2) s.WriteMode = 3;
  s.ConvCache = Check("ConvCache", 0);
  s.NoParam = Check("NoParam", 1);
  s.MakeDir = Check("MakeDir", 0);
  s.Connect = Dword("Connect", 5);
  if (s.Connect > 10 && Dword(kUnlockName, 0) != kUnlockValue) s.Connect = 10;
  s.UnderLink = Check("UnderLink", 0);
  std::string unload;
  Text("UnLoad", &unload);
  s.UnLoadList = SplitUnloadList(unload);
  s.NoScroll = Check("NoScroll", 0);
  s.TreeOpen = Check("TreeOpen", 0);
  s.NoCache = Check("NoCache", 0);
  if (RegLoadDialupConnect() != 0) {
    s.DialupUnavailable = true;
  } else if (LoadDialup()) {
    IsDialupConnecting();
    s.DialupUnavailable = false;
  } else {
    s.DialupUnavailable = true;
  }
  s.Cookie = Check("Cookie", 0);
  s.LimitSize = Dword("LimitSize", 0);
  s.LastModify = Check("LastModify", 0);
  if (s.NoCache) s.LastModify = 0;  // NoCache wins when both are stored
  s.SyncDate = Check("SyncDate", 0);
  s.TimerDialup = Flag("TimerDialup", 0);
  s.TimerDisconnect = Flag("TimerDisconnect", 0);
  Text("DialEntry", &s.DialEntry);
  LoadDialCredentials(s.DialEntry, &s.DialUser, &s.DialPassword);
  LoadSchedule(s);
  s.NoExtImage = Check("NoExtImage", 0);
  s.Robots = Check("Robots", 1);
  s.LocalProxyPort = Dword("LocalProxyPort", 8000);
  s.IconSize = Dword("IconSize", 1);
  s.UserIndicator = Flag("UserIndicator", 0);
  Text("UserBmpPath", &s.UserBmpPath);
  s.FrameNumber = Dword("FrameNumber", 20);
  s.IntervalTimer = Dword("IntervalTimer", 400);
  return true;
}

bool LoadSchedule(CollectorSettings& s) {
  s.Week = Dword("Week", 0);
  s.SetConnect = Flag("SetConnect", 0);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) {
    s.SetConnect = s.SetDisconnect = s.Week = 0;
    return false;
  }
  s.StartTime = now;
  std::string text;
  int h = 0, m = 0;
  if (Text("ConnectTime", &text) && s.SetConnect && ParseClock(text, &h, &m)) {
    std::tm t = local;
    t.tm_hour = h;
    t.tm_min = m;
    s.StartTime = std::mktime(&t);
  }
  s.SetDisconnect = Flag("SetDisconnect", 0);
  std::tm end = local;
  end.tm_sec = 3;
  s.EndTime = std::mktime(&end);
  if (Text("DisconnectTime", &text) && s.SetDisconnect && ParseClock(text, &h, &m)) {
    std::tm t = local;
    std::tm start{};
    localtime_r(&s.StartTime, &start);
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = start.tm_sec;
    s.EndTime = std::mktime(&t);
  }
  return true;
}

LONG ReadBinaryValue(HKEY root, const char* keyPath, const char* name, BYTE* buffer, DWORD size) {
  if (buffer && size) buffer[0] = 0;
  pel::win32::UniqueKey key;
  LONG r = RegOpenKeyExA(root, keyPath, 0, KEY_READ, key.put());
  if (r != ERROR_SUCCESS) return r;
  DWORD type = 0, length = size;
  r = RegQueryValueExA(key.get(), name, nullptr, &type, buffer, &length);
  if (r == ERROR_SUCCESS && type != REG_BINARY) {
    if (buffer) std::memset(buffer, 0, size);
    return ERROR_INVALID_DATA;
  }
  return r;
}

LONG WriteBinaryValue(HKEY root, const char* keyPath, const char* name, const BYTE* data, DWORD length) {
  pel::win32::UniqueKey key;
  LONG r = RegCreateKeyExA(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.put(), nullptr);
  if (r != ERROR_SUCCESS) return r;
  return RegSetValueExA(key.get(), name, 0, REG_BINARY, data, length);
}

LONG LoadWindowPosition(HKEY root, const char* keyPath, const char* name, RECT* rect) {
  CAccString s;
  LONG r = RegLoadSZ(root, keyPath, name, s);
  if (r != ERROR_SUCCESS) return r;
  long v[4];
  char tail = 0;
  if (std::sscanf(static_cast<const char*>(s), "%ld,%ld,%ld,%ld%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4)
    return ERROR_INVALID_DATA;
  rect->left = v[0];
  rect->top = v[1];
  rect->right = v[2];
  rect->bottom = v[3];
  return ERROR_SUCCESS;
}

LONG SaveWindowPosition(HKEY root, const char* keyPath, const char* name, const RECT& rect) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", static_cast<int>(rect.left), static_cast<int>(rect.top),
                static_cast<int>(rect.right), static_cast<int>(rect.bottom));
  return RegSaveSZ(root, keyPath, name, text);
}

bool SaveDialCredentials(const std::string& entry, const std::string& user, const std::string& password,
                         uint32_t number) {
  if (entry.empty()) return false;
  BYTE id[kSealedSize] = {}, pw[kSealedSize] = {};
  if (!credcipher::SealCredentialPair(user.c_str(), password.c_str(), number, id, pw)) return false;
  const std::string key = SubKey(entry);
  bool ok = WriteBinaryValue(HKEY_CURRENT_USER, key.c_str(), "ID", id, kSealedSize) == ERROR_SUCCESS &&
            WriteBinaryValue(HKEY_CURRENT_USER, key.c_str(), "PW", pw, kSealedSize) == ERROR_SUCCESS;
  std::memset(pw, 0, sizeof pw);
  return ok;
}

void LoadDialCredentials(const std::string& entry, std::string* user, std::string* password) {
  user->clear();
  password->clear();
  if (entry.empty()) return;
  // Zero-filled buffers: a shorter blob (the manager's 96 and 88 bytes) reads as the long one.
  BYTE id[kSealedSize] = {}, pw[kSealedSize] = {};
  const std::string key = SubKey(entry);
  if (ReadBinaryValue(HKEY_CURRENT_USER, key.c_str(), "ID", id, kSealedSize) != ERROR_SUCCESS ||
      ReadBinaryValue(HKEY_CURRENT_USER, key.c_str(), "PW", pw, kSealedSize) != ERROR_SUCCESS)
    return;
  char u[64] = {}, p[64] = {};
  uint32_t number = 0;
  if (credcipher::OpenCredentialPair(id, pw, u, p, &number)) {
    *user = u;
    *password = p;
  }
  std::memset(p, 0, sizeof p);
  std::memset(pw, 0, sizeof pw);
}

}  // namespace deepskiff

// Builder and search-service settings, and the data-path list of each language.
#include <cstring>
#include <vector>

#include "internal.h"

namespace boxreg {
namespace {

const char kSetupFolder[] = "SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder";

std::string LangKey(int language) { return BelowRoot(language == 2 ? "\\OVPREFS\\EG" : "\\OVPREFS\\JP"); }
const char* ListKeyName(int language) { return language == 2 ? "DPEG" : "DPJP"; }

DWORD PriorityClass(DWORD v) {
  switch (v) {
    case 1: return IDLE_PRIORITY_CLASS;
    case 3: return HIGH_PRIORITY_CLASS;
    case 4: return REALTIME_PRIORITY_CLASS;
    default: return NORMAL_PRIORITY_CLASS;
  }
}

int ReadPriority(const char* name, DWORD* out) {
  UniqueKey key(OpenPath(BelowRoot("\\SvcPrefs"), KEY_READ, false));
  DWORD v = 2;
  if (key) ReadDword(key.get(), name, &v);
  *out = PriorityClass(v);
  return 0;
}

// A string value of a key into a cleared 260-byte buffer: 0, or the system error.
LONG ReadInto(const std::string& path, const char* name, char* buf) {
  std::memset(buf, 0, kPathBuffer);
  UniqueKey key;
  LONG r = PlLWSL_OpenRegistrySubkey(path.c_str(), KEY_READ, key.put(), 0);
  if (r != ERROR_SUCCESS) return r;
  std::string text;
  DWORD type = 0, size = kPathBuffer;
  char tmp[kPathBuffer + 1] = {};
  r = RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(tmp), &size);
  if (r != ERROR_SUCCESS) return r;
  CopyOut(buf, kPathBuffer, tmp);
  return 0;
}

LONG ReadPref(char* buf, int language, const char* name) {
  if (!buf) return -1;
  return ReadInto(LangKey(language), name, buf);
}

// The joined list, or false.
bool JoinedList(int language, std::string* out) {
  UniqueKey key(OpenPath(LangKey(language), KEY_READ, false));
  std::string first;
  if (!key || !ReadString(key.get(), "DataPath", &first)) return false;
  std::string rest;
  UniqueKey listKey;
  LONG r =
      PlLWSL_OpenRegistrySubkey((BelowRoot("\\OVPREFS\\") + ListKeyName(language)).c_str(), KEY_READ, listKey.put(), 0);
  if (r == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      char name[256];
      DWORD nameSize = sizeof name, type = 0, size = 0;
      if (RegEnumValueA(listKey.get(), i, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
      std::vector<char> data(size + 1, '\0');
      nameSize = sizeof name;
      if (RegEnumValueA(listKey.get(), i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
          ERROR_SUCCESS)
        break;
      std::string value = data.data();
      if (!rest.empty() && rest.back() != ';' && (value.empty() || value[0] != ';')) rest += ';';
      rest += value;
    }
  } else if (r != ERROR_FILE_NOT_FOUND) {
    return false;
  }
  std::string list = first;
  if (!rest.empty() && (first.empty() || first.back() != ';') && rest[0] != ';') list += ';';
  *out = list + rest;
  return true;
}

DWORD Deliver(const std::string& text, char* buf, DWORD size) {
  DWORD whole = static_cast<DWORD>(text.size() + 1);
  if (buf && size) {
    DWORD n = size < whole ? size : whole;
    std::memcpy(buf, text.c_str(), n);
    buf[n - 1] = '\0';  // a cut list stays terminated
  }
  return whole;
}

}  // namespace
}  // namespace boxreg

using namespace boxreg;

PLLWSL_API int PlLWSL_ReadPldbbldName(int language, char* buf) {
  ReadInto(BelowRoot("\\SvcPrefs"), language == 1 ? "BuildExecFileJP" : "BuildExecFileEG", buf);
  return 0;
}

PLLWSL_API int PlLWSL_ReadPldbbldPriority(int language, DWORD* out) {
  return ReadPriority(language == 2 ? "BuildPriorityEG" : "BuildPriorityJP", out);
}

PLLWSL_API int PlLWSL_ReadClserverPriority(int language, DWORD* out) {
  return ReadPriority(language == 2 ? "ServerPriorityEG" : "ServerPriorityJP", out);
}

PLLWSL_API int PlLWSL_ReadPllib32(char* buf) {
  UniqueKey key(OpenPath(BelowRoot("\\SvcPrefs"), KEY_READ, false));
  if (!key) return -1;
  ReadInto(BelowRoot("\\SvcPrefs"), "Pllib32", buf);
  return 0;
}

PLLWSL_API int PlLWSL_PlLWSvcLogFileName(char* buf) {
  char folder[kPathBuffer];
  if (ReadInto(kSetupFolder, "Pllib32", folder) != ERROR_SUCCESS) {
    std::memset(buf, 0, kPathBuffer);
    return -1;
  }
  std::memset(buf, 0, kPathBuffer);
  CopyOut(buf, kPathBuffer, std::string(folder) + "\\" + "boxclock" + ".LOG");
  return 0;
}

PLLWSL_API int PlLWSL_BLDPrefOriginalFileName(char* buf, int language) {
  if (!buf) return -1;
  char exe[kPathBuffer], folder[kPathBuffer];
  PlLWSL_ReadPldbbldName(language, exe);
  PlLWSL_splitPath(exe, folder);
  std::string name = folder;
  if (!name.empty()) name += "\\";
  name += language == 2 ? "lwsprefe.tpl" : "lwsprefj.tpl";
  std::memset(buf, 0, kPathBuffer);
  CopyOut(buf, kPathBuffer, name);
  return 0;
}

PLLWSL_API LONG PlLWSL_ReadBindingFileName(char* buf, int language) { return ReadPref(buf, language, "BindingFile"); }
PLLWSL_API LONG PlLWSL_ReadPrefDefaultDataPath(char* buf, int language) { return ReadPref(buf, language, "DataPath"); }
PLLWSL_API LONG PlLWSL_ReadPrefLanguage(char* buf, int language) { return ReadPref(buf, language, "Language"); }
PLLWSL_API LONG PlLWSL_ReadPrefLexicons(char* buf, int language) { return ReadPref(buf, language, "Lexicons"); }
PLLWSL_API LONG PlLWSL_ReadPrefJMorphDic(char* buf, int language) {
  if (!buf) return -1;
  if (language != 1) {
    std::memset(buf, 0, kPathBuffer);
    return 0;
  }
  return ReadPref(buf, 1, "JMorphDic");
}
PLLWSL_API LONG PlLWSL_ReadPrefTempDir(char* buf, int) {
  if (!buf) return -1;
  return ReadInto(BelowRoot("\\OVPREFS"), "TempDir", buf);
}

PLLWSL_API DWORD PlLWSL_ReadDataPathList(char* buf, int language, DWORD size) {
  std::string list;
  if (!JoinedList(language, &list)) return 0;
  return Deliver(list, buf, size);
}

PLLWSL_API LONG PlLWSL_StoreDataPathList(const char* list, int language) {
  if (!list) return ERROR_INVALID_PARAMETER;
  UniqueKey key;
  LONG r = PlLWSL_OpenRegistrySubkey(LangKey(language).c_str(), KEY_WRITE | KEY_READ, key.put(), 0);
  if (r != ERROR_SUCCESS) return r;
  const char* semi = std::strchr(list, ';');
  std::string first = semi ? std::string(list, semi) : std::string(list);
  r = RegSetValueExA(key.get(), "DataPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(first.c_str()),
                     static_cast<DWORD>(first.size() + 1));
  if (r != ERROR_SUCCESS) return r;
  std::string prefs = BelowRoot("\\OVPREFS");
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, (prefs + "\\" + ListKeyName(language)).c_str());
  if (!semi) return r;
  UniqueKey sub(OpenPath(prefs + "\\" + ListKeyName(language), KEY_WRITE | KEY_READ, true));
  if (!sub) return ERROR_CANTWRITE;
  const char* p = semi + 1;
  for (int n = 1; *p; ++n) {
    const char* end = std::strchr(p, ';');
    std::string element = end ? std::string(p, end) : std::string(p);
    std::string name = std::to_string(n);
    r = RegSetValueExA(sub.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(element.c_str()),
                       static_cast<DWORD>(element.size() + 1));
    if (r != ERROR_SUCCESS || !end) break;
    p = end + 1;
  }
  return r;
}

PLLWSL_API DWORD PlLWSL_ReadPrefDataPath(char* buf, int language, DWORD size) {
  std::string list;
  if (!JoinedList(language, &list)) return 0;
  std::string form = "\"";
  for (size_t i = 0; i < list.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(list[i]);
    if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF)) && i + 1 < list.size()) {
      form += list[i];
      form += list[++i];
      continue;
    }
    form += c == '\\' ? '/' : list[i];
  }
  form += '"';
  std::vector<char> doubled(form.size() * 2 + 1, '\0');
  std::memcpy(doubled.data(), form.c_str(), form.size());
  PlLWSL_Insert5Ccode(doubled.data());
  return Deliver(doubled.data(), buf, size);
}

PLLWSL_API int PlLWSL_StorePrefDataPath(const char* list, int language) {
  if (!list) return 0;
  std::string s = list;
  if (!s.empty() && s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (IsLeadByte(c) && i + 1 < s.size()) {
      out += s[i];
      out += s[++i];
      if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') ++i;
      continue;
    }
    out += c == '/' ? '\\' : s[i];
  }
  return PlLWSL_StoreDataPathList(out.c_str(), language) == ERROR_SUCCESS ? 1 : 0;
}

PLLWSL_API char* PlLWSL_Insert5Ccode(char* text) {
  if (!text) return text;
  std::string out;
  for (size_t i = 0; text[i]; ++i) {
    out += text[i];
    if (IsLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1]) {
      out += text[++i];
      if (text[i] == '\\') out += '\\';
    }
  }
  std::memcpy(text, out.c_str(), out.size() + 1);
  return text;
}

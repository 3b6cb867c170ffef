// URL, menu and list texts; browser associations under the classes root.
#include <cstdlib>
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "accessdesk/accstring.h"
#include "trailbook/trailbook.h"
#include "win32/codepage.h"
#include "win32/library.h"
#include "win32/owned.h"
#include "win32/registry.h"

using pel::cp932::IsLeadByte;

namespace {

const char kFileClass[] = "LOOKWELL.HTMLFILE";
const char kProgram[] = "LOOKWELL.EXE";
const char* const kProtocols[] = {"http", "ftp", "gopher", "news"};

bool EqualNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
    if (!x) return true;
  }
  return true;
}

bool LoadDefault(const std::string& key, CAccString& out) {
  return RegLoadSZ(HKEY_CLASSES_ROOT, key.c_str(), nullptr, out) == 0;
}

// The command's program (after its last backslash) is the viewer.
bool CommandIsViewer(const std::string& key) {
  CAccString cmd;
  if (!LoadDefault(key + "\\shell\\open\\command", cmd)) return false;
  const char* text = cmd;
  const char* last = text;
  for (const char* p = text; *p; ++p) {
    if (IsLeadByte(static_cast<unsigned char>(*p)) && p[1])
      ++p;
    else if (*p == '\\')
      last = p + 1;
  }
  return std::strlen(last) >= std::strlen(kProgram) && EqualNoCase(last, kProgram, std::strlen(kProgram));
}

int ProtocolCount() { return LoadUseNewsBrowser() ? 4 : 3; }

std::string ProgramPath() {
  char path[MAX_PATH] = {};
  return GetModuleFileNameA(nullptr, path, sizeof path) ? path : "";
}

}  // namespace

BOOL IsDefaultBrowser() {
  CAccString v;
  for (const char* ext : {".html", ".htm"})
    if (!LoadDefault(ext, v) || !EqualNoCase(v, kFileClass, sizeof kFileClass)) return FALSE;
  if (!CommandIsViewer(kFileClass)) return FALSE;
  for (int i = 0; i < ProtocolCount(); ++i) {
    const std::string key = kProtocols[i];
    if (!LoadDefault(key, v) || RegLoadSZ(HKEY_CLASSES_ROOT, key.c_str(), "URL Protocol", v) != 0) return FALSE;
    if (!CommandIsViewer(key)) return FALSE;
  }
  return TRUE;
}

// Only the project's own classes root (in the state root) is written; nothing of the desktop's.
BOOL SetDefaultBrowser() {
  bool ok = RegSaveSZ(HKEY_CLASSES_ROOT, ".html", nullptr, kFileClass) == 0;
  ok = RegSaveSZ(HKEY_CLASSES_ROOT, ".htm", nullptr, kFileClass) == 0 && ok;
  const std::string program = ProgramPath();
  if (!program.empty())
    ok = RegSaveSZ(HKEY_CLASSES_ROOT, (std::string(kFileClass) + "\\DefaultIcon").c_str(), nullptr,
                   (program + ",1").c_str()) == 0 && ok;
  for (int i = 0; i < ProtocolCount(); ++i) {
    const std::string key = kProtocols[i];
    std::string name = key;
    name[0] = static_cast<char>(name[0] - 32);
    ok = RegSaveSZ(HKEY_CLASSES_ROOT, key.c_str(), nullptr, ("URL:" + name + " Protocol").c_str()) == 0 && ok;
    ok = RegSaveSZ(HKEY_CLASSES_ROOT, key.c_str(), "URL Protocol", "") == 0 && ok;
    if (!program.empty()) {
      ok = RegSaveSZ(HKEY_CLASSES_ROOT, (key + "\\DefaultIcon").c_str(), nullptr, (program + ",1").c_str()) == 0 && ok;
      ok = RegSaveSZ(HKEY_CLASSES_ROOT, (key + "\\shell\\open\\command").c_str(), nullptr,
                     (program + " \"%1\"").c_str()) == 0 && ok;
    }
    RegDeleteAllKeys(HKEY_CLASSES_ROOT, (key + "\\shell\\open\\ddeexec").c_str());
  }
  return ok ? TRUE : FALSE;
}

BOOL IsControlType(LPCSTR url) {
  CAccString ext;
  if (!url || !GetExtFromURL(url, ext) || ext.IsEmpty()) return FALSE;
  const char kTypes[] = "Software\\Pellucrane\\ZadezaVoriviz\\2.0\\Types";
  pel::win32::UniqueKey types;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kTypes, 0, KEY_READ, types.put()) != ERROR_SUCCESS) return FALSE;
  BOOL result = FALSE;
  char name[101];
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof name;
    if (RegEnumKeyExA(types.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::string sub = std::string(kTypes) + "\\" + name;
    CAccString list;
    if (RegLoadSZ(HKEY_CURRENT_USER, sub.c_str(), "Extensions", list) != 0) continue;
    std::string all(static_cast<const char*>(list));
    bool found = false;
    for (size_t at = 0; at <= all.size() && !found;) {
      size_t comma = all.find(',', at);
      if (comma == std::string::npos) comma = all.size();
      const std::string entry = all.substr(at, comma - at);
      found = entry.size() == std::strlen(ext) && EqualNoCase(entry.c_str(), ext, entry.size() + 1);
      at = comma + 1;
    }
    if (!found) continue;
    DWORD action = 1;
    result = RegLoadDWord(HKEY_CURRENT_USER, sub.c_str(), "Action", &action) == 0 && action == 0;
    break;
  }
  return result;
}

BOOL GetOpenCommand(LPCSTR extension, CString& out) {
  out.Empty();
  CAccString cls, cmd;
  if (!extension || !LoadDefault(extension, cls) || cls.IsEmpty()) return FALSE;
  if (!LoadDefault(std::string(cls) + "\\Shell\\Open\\Command", cmd) || cmd.IsEmpty()) return FALSE;
  std::string c(static_cast<const char*>(cmd));
  size_t at = c.find("\"%1\"");
  if (at != std::string::npos)
    c.erase(at, 4);
  else if ((at = c.find("%1")) != std::string::npos)
    c.erase(at, 2);
  out = c.c_str();
  return TRUE;
}

void GetFileNameFromURL(LPCSTR url, CString& name) {
  name.Empty();
  if (!url || !*url) return;
  std::string u(url);
  if (!EqualNoCase(url, "news:", 5) || u.size() < 5) {
    size_t cut = u.find_first_of("#?");
    if (cut != std::string::npos) u.resize(cut);
    size_t slash = u.rfind('/');
    if (slash != std::string::npos) u = u.substr(slash + 1);
    size_t colon = u.rfind(':');
    if (colon != std::string::npos) u = u.substr(colon + 1);
    name = u.c_str();
    return;
  }
  CAccString original;
  if (NwrGetOriginalFileName(url, original) && !original.IsEmpty()) {
    name = static_cast<const char*>(original);
    return;
  }
  size_t at = u.find('@');
  if (at != std::string::npos) u.resize(at);
  u = (u.size() > 5 && u[5] == '<') ? u.substr(6) : u.substr(5);
  CAccString ext;
  if (GetExtFromType("application/x-pl-news", ext) && !ext.IsEmpty()) {
    u += '.';
    u += static_cast<LPCSTR>(ext);
  }
  name = u.c_str();
}

void MakeRecentMenuText(int number, LPCSTR text, CString& out) {
  out.Empty();
  if (number > 0) out.Format("&%d ", number);
  const int prefix = out.GetLength();
  std::string body;
  const std::string t(text ? text : "");
  if (t.empty()) {
    body = "(文書なし)";
  } else if (t.size() < 35) {
    body = t;
  } else {
    // The head: whole characters up to at least 16 bytes.
    size_t head = 0;
    while (head < 16 && head < t.size()) head += IsLeadByte(static_cast<unsigned char>(t[head])) ? 2 : 1;
    // The tail: from the first character boundary at or after 16 bytes before the end.
    size_t tail = 0;
    while (tail < t.size() && tail < t.size() - 16) tail += IsLeadByte(static_cast<unsigned char>(t[tail])) ? 2 : 1;
    if (head > t.size()) head = t.size();
    if (tail < head) tail = head;
    body = t.substr(0, head) + "..." + t.substr(tail < t.size() ? tail : t.size());
  }
  std::string doubled;
  for (char c : body) {
    doubled += c;
    if (c == '&') doubled += '&';
  }
  (void)prefix;
  out += doubled.c_str();
}

int CompleteURL(LPCSTR text, CString& out) {
  if (!text) return 0;
  const unsigned char c0 = static_cast<unsigned char>(text[0]);
  const bool letter = (c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z');
  if (letter && text[1] == ':' && !(text[2] == '/' && text[3] == '/')) {
    out = CString("file:///") + text;
    return 8;
  }
  static const struct {
    const char* start;
    const char* scheme;
  } table[] = {{"www", "http://"}, {"ftp.", "ftp://"}, {"gopher.", "gopher://"}};
  for (const auto& t : table) {
    if (std::strncmp(text, t.start, std::strlen(t.start)) == 0) {
      out = CString(t.scheme) + text;
      return static_cast<int>(std::strlen(t.scheme));
    }
  }
  return 0;
}

void StripBlanks(LPCSTR text, CString& out) {
  std::string r;
  bool inside = false;
  const char* t = text ? text : "";
  for (size_t i = 0; t[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (IsLeadByte(c) && t[i + 1]) {
      if (!inside) r.append(t + i, 2);
      ++i;
      continue;
    }
    if (!inside && c != ' ') r += static_cast<char>(c);
    if (c == '"' && i > 0 && t[i - 1] != '\\') inside = !inside;
  }
  out = r.c_str();
}

LPCSTR ParseListField(LPCSTR pos, BOOL quotesAllowed, CString& out) {
  out.Empty();
  if (!pos || !*pos) return nullptr;
  const char* p = pos;
  while (*p && IsSpace(static_cast<unsigned char>(*p))) ++p;
  if (!*p) return nullptr;
  if (*p == ',') return p + 1;
  const char* start;
  const char* end;
  if (quotesAllowed && *p == '"') {
    start = ++p;
    while (*p && *p != '"') ++p;
    end = p;
    if (*p) ++p;
  } else {
    start = p;
    while (*p && *p != ',' && !IsSpace(static_cast<unsigned char>(*p))) {
      if (IsLeadByte(static_cast<unsigned char>(*p)) && p[1]) ++p;
      ++p;
    }
    end = p;
  }
  out = CString(start, static_cast<int>(end - start));
  while (*p && IsSpace(static_cast<unsigned char>(*p))) ++p;
  if (*p == ',') return p + 1;
  if (*p) return nullptr;
  return p;
}

LONG ParseNumber(LPCSTR text) {
  if (!text || !*text) return 0;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return static_cast<LONG>(std::strtoul(text + 2, nullptr, 16));
  return static_cast<LONG>(std::strtol(text, nullptr, 10));
}

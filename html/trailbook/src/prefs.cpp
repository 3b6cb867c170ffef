// Viewer preferences in the registry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "accessdesk/accstring.h"
#include "trailbook/trailbook.h"
#include "user/user.h"
#include "win32/path.h"
#include "win32/owned.h"
#include "win32/registry.h"

using accflat::Compare;

namespace {

const char kViewer[] = "Software\\Pellucrane\\Lookwell\\2.0";
const char kVisit[] = "Software\\Pellucrane\\Trailmark\\2.0";
const char kBrowsers[] = "Software\\Pellucrane\\Lookwell\\2.0\\Browsers";

BOOL LoadString(const char* key, const char* name, CString& out) {
  out.Empty();
  CAccString v;
  if (RegLoadSZ(HKEY_CURRENT_USER, key, name, v) != 0) return FALSE;
  out = static_cast<const char*>(v);
  return TRUE;
}

BOOL SaveString(const char* key, const char* name, LPCSTR text) {
  return RegSaveSZ(HKEY_CURRENT_USER, key, name, text ? text : "") == 0;
}

DWORD LoadNumber(const char* key, const char* name, DWORD missing) {
  DWORD v = 0;
  return RegLoadDWord(HKEY_CURRENT_USER, key, name, &v) == 0 ? v : missing;
}

DWORD ClampTo2(DWORD v) { return v > 2 ? 1 : v; }

// "l,t,r,b": split at the first commas, each part read as a decimal integer.
bool ParseInts(const char* text, LONG* out, int n) {
  const char* p = text;
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      p = std::strchr(p, ',');
      if (!p) return false;
      ++p;
    }
    out[i] = static_cast<LONG>(std::strtol(p, nullptr, 10));
  }
  return true;
}

BOOL LoadRect(const char* key, const char* name, RECT& r, bool onScreen) {
  CString text;
  LONG v[4];
  if (!LoadString(key, name, text) || !ParseInts(text, v, 4)) return FALSE;
  r = {v[0], v[1], v[2], v[3]};
  if (onScreen) KeepRectOnScreen(r, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  return TRUE;
}

BOOL SaveRect(const char* key, const char* name, const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", static_cast<int>(r.left), static_cast<int>(r.top),
                static_cast<int>(r.right), static_cast<int>(r.bottom));
  return SaveString(key, name, text);
}

BOOL LoadList(const char* name, CStringArray& list) {
  list.RemoveAll();
  CString text;
  if (!LoadString(kViewer, name, text)) return FALSE;
  const std::string& s = text.str();
  size_t at = 0;
  for (size_t lf; (lf = s.find('\n', at)) != std::string::npos; at = lf + 1)
    if (lf > at) list.Add(CString(s.substr(at, lf - at).c_str()));
  return TRUE;
}

BOOL SaveList(const char* name, const CStringArray& list) {
  CString text;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) {
    text += list[i];
    text += "\n";
  }
  return SaveString(kViewer, name, text);
}

// The front-of-list rule shared by the typed URLs and the recent mark files.
BOOL AddToFront(CStringArray& list, const CString& entry, BOOL move, INT_PTR limit, const char* name) {
  INT_PTR found = -1;
  for (INT_PTR i = 0; i < list.GetSize() && found < 0; ++i)
    if (Compare(list[i], entry) == 0) found = i;
  if (found < 0) {
    list.InsertAt(0, entry);
    while (list.GetSize() > limit) list.RemoveAt(list.GetSize() - 1);
  } else if (move) {
    if (found == 0) return TRUE;
    list.RemoveAt(found);
    list.InsertAt(0, entry);
  } else {
    list.RemoveAt(found);
  }
  SaveList(name, list);
  return TRUE;
}

const char* const kBarNames[6][3] = {
    {"ToolBarID", "ToolBarRect", "ToolBarDisp"},    {"VelloryBarID", "VelloryBarRect", "VelloryBarDisp"},
    {"ToolBarID2", "ToolBarRect2", "ToolBarDisp2"}, {"NewsBarID", "NewsBarRect", "NewsBarDisp"},
    {"ToolBarID3", "ToolBarRect3", "ToolBarDisp3"}, {"FtpBarID", "FtpBarRect", "FtpBarDisp"},
};

bool IsBar(int bar) { return bar >= 0 && bar <= 5; }

bool EqualNoCase(const std::string& a, const std::string& b) { return CString(a.c_str()).CompareNoCase(b.c_str()) == 0; }

// Whether one token of a control's type list accepts the requested type.
bool TokenMatches(const std::string& token, const std::string& major, const std::string& minor, bool hasMinor,
                  const std::string& whole) {
  if (!hasMinor) return whole == "*" || token == "*" || token == "*/*" || EqualNoCase(token, whole);
  const size_t slash = token.find('/');
  if (slash == std::string::npos) return false;
  const std::string tMajor = token.substr(0, slash), tMinor = token.substr(slash + 1);
  const bool majors = tMajor == "*" || major == "*" || EqualNoCase(tMajor, major);
  const bool minors = tMinor == "*" || minor == "*" || EqualNoCase(tMinor, minor);
  return majors && minors;
}

}  // namespace

#include "prefs_table.inc"

void KeepRectOnScreen(RECT& r, int w, int h) {
  const LONG width = r.right - r.left, height = r.bottom - r.top;
  if (r.left > w - 40) {
    r.left = w - 40;
    r.right = r.left + width;
  } else if (r.right < 40) {
    r.right = 40;
    r.left = r.right - width;
  }
  if (r.top > h - 20) {
    r.top = h - 20;
    r.bottom = r.top + height;
  } else if (r.bottom < 20) {
    r.bottom = 20;
    r.top = r.bottom - height;
  }
}

BOOL LoadInputURLs(CStringArray& list) { return LoadList("InputURL", list); }
BOOL SaveInputURLs(const CStringArray& list) { return SaveList("InputURL", list); }
BOOL LoadRecentMarkFiles(CStringArray& list) { return LoadList("RecentMarkFiles", list); }
BOOL SaveRecentMarkFiles(const CStringArray& list) { return SaveList("RecentMarkFiles", list); }

BOOL AddInputURL(CStringArray& list, LPCSTR url, BOOL move) {
  if (!url || !*url) return FALSE;
  CAccString normal;
  const CString entry = GetCorrectURL(url, normal) ? CString(static_cast<const char*>(normal)) : CString(url);
  return AddToFront(list, entry, move, 24, "InputURL");
}

BOOL AddRecentMarkFile(CStringArray& list, LPCSTR path, BOOL move) {
  if (!path || !*path) return FALSE;
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
  const CString entry = n > 0 && n < sizeof full ? CString(full) : CString(path);
  return AddToFront(list, entry, move, 4, "RecentMarkFiles");
}

BOOL LoadHistDlgColWidth(LONG* first, LONG* second) {
  CString text;
  LONG v[2];
  if (!LoadString(kViewer, "HistDlgColWidth", text) || !ParseInts(text, v, 2)) return FALSE;
  if (first) *first = v[0];
  if (second) *second = v[1];
  return TRUE;
}

BOOL SaveHistDlgColWidth(LONG first, LONG second) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d", static_cast<int>(first), static_cast<int>(second));
  return SaveString(kViewer, "HistDlgColWidth", text);
}

BOOL LoadHomePage(CString& out) {
  if (!LoadString(kViewer, "HomePage", out)) out = TRAILBOOK_SERVICE_TOP_PAGE;
  return TRUE;
}
BOOL SaveHomePage(LPCSTR text) { return SaveString(kViewer, "HomePage", text); }

BOOL LoadServiceTopMenu(CString& out) {
  if (!LoadString(kViewer, "VelloryTopMenu", out)) out = TRAILBOOK_SERVICE_TOP_PAGE;
  return TRUE;
}

BOOL LoadWindowArrangeMargin(RECT& r) {
  if (!LoadRect(kViewer, "WindowArrangeMargin", r, false)) r = {0, 0, 0, 0};
  return TRUE;
}
BOOL SaveWindowArrangeMargin(const RECT& r) { return SaveRect(kViewer, "WindowArrangeMargin", r); }

BOOL LoadPrintMargin(RECT& r) {
  if (!LoadRect(kViewer, "PrintMargin", r, false)) r = {10, 10, 10, 10};
  return TRUE;
}
BOOL SavePrintMargin(const RECT& r) { return SaveRect(kViewer, "PrintMargin", r); }

BOOL LoadFavoritesFolder(CString& out) {
  return LoadString("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Favorites", out);
}

DWORD LoadUseNewsBrowser() { return ClampTo2(LoadNumber(kViewer, "UseNewsBrowser", 1)); }

BOOL LoadBarID(int bar, DWORD* id) {
  if (!id) return FALSE;
  if (IsBar(bar) && RegLoadDWord(HKEY_CURRENT_USER, kViewer, kBarNames[bar][0], id) == 0) return TRUE;
  *id = 1;
  return FALSE;
}
BOOL SaveBarID(int bar, DWORD id) {
  return IsBar(bar) && RegSaveDWord(HKEY_CURRENT_USER, kViewer, kBarNames[bar][0], id) == 0;
}
BOOL LoadBarRect(int bar, RECT& r) { return IsBar(bar) && LoadRect(kViewer, kBarNames[bar][1], r, false); }
BOOL SaveBarRect(int bar, const RECT& r) { return IsBar(bar) && SaveRect(kViewer, kBarNames[bar][1], r); }
DWORD LoadBarDisp(int bar) { return IsBar(bar) ? LoadNumber(kViewer, kBarNames[bar][2], 1) : 0; }
BOOL SaveBarDisp(int bar, DWORD value) {
  return IsBar(bar) && RegSaveDWord(HKEY_CURRENT_USER, kViewer, kBarNames[bar][2], value) == 0;
}

namespace {
template <typename Keep>
void VisitBrowsers(CStringArray& out, Keep keep) {
  out.RemoveAll();
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kBrowsers, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
  char name[129];
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof name;
    if (RegEnumKeyExA(key.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::string sub = std::string(kBrowsers) + "\\" + name;
    CString display, types;
    if (!LoadString(sub.c_str(), "Name", display) || !LoadString(sub.c_str(), "Type", types) || display.IsEmpty() ||
        types.IsEmpty() || !keep(name, types))
      continue;
    out.Add(CString(name));
    out.Add(display);
    out.Add(types);
  }
}
}  // namespace

void EnumBrowsers(CStringArray& out) {
  VisitBrowsers(out, [](const char*, const CString&) { return true; });
}

void FindBrowsersForType(LPCSTR type, CStringArray& out) {
  const std::string whole(type ? type : "");
  const size_t slash = whole.find('/');
  const bool hasMinor = slash != std::string::npos;
  const std::string major = hasMinor ? whole.substr(0, slash) : whole;
  const std::string minor = hasMinor ? whole.substr(slash + 1) : "";
  VisitBrowsers(out, [&](const char* progId, const CString& types) {
    if (EqualNoCase(progId, "PL.NewsBrowserCtrl.1") || EqualNoCase(progId, "PL.FtpBrowserCtrl.1")) return false;
    const std::string& list = types.str();
    size_t at = 0;
    while (at < list.size()) {
      const size_t end = list.find_first_of(", ", at);
      const std::string token = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (!token.empty() && TokenMatches(token, major, minor, hasMinor, whole)) return true;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return false;
  });
}

BOOL RegisterBrowser(LPCSTR progId, LPCSTR name, LPCSTR types) {
  if (!progId || !*progId) return FALSE;
  const std::string sub = std::string(kBrowsers) + "\\" + progId;
  const bool a = SaveString(sub.c_str(), "Name", name);
  const bool b = SaveString(sub.c_str(), "Type", types);
  return a && b;
}

DWORD ReservedZero() { return 0; }
void ReservedNothing() {}

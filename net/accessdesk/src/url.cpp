// URL parsing and resolution on CP932 text, with the local-file forms of drive letters and UNC
// paths. File paths stay in the system's form: the platform layer maps them to Linux paths.
#include <cstdio>
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "internal.h"
#include "win32/owned.h"

using accessdesk::detail::EqualNoCase;
using accessdesk::detail::Lead;
using accessdesk::detail::StartsNoCase;

namespace {

// Splits URLs and local paths into pieces and joins a relative reference to a base. Split does the
// parsing; Entire runs it over base and reference, merges the folders with JoinPaths and rebuilds
// one URL. GetCorrectURL first decides what kind of address a typed text is, then mostly hands it
// to GetEntireURL with the current folder as base. The functions with a Ptr ending run the same
// work and copy the result to a caller's buffer. Nothing is kept between calls, so the order of
// calls does not matter.
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool DriveMark(char c) { return c == ':' || c == '|'; }

// Leading spaces skipped, trailing ones dropped, then every CR, LF and TAB removed.
std::string Trim(const char* text) {
  if (!text) return {};
  const char* b = text;
  while (*b && IsSpace(static_cast<unsigned char>(*b))) ++b;
  size_t n = std::strlen(b);
  while (n && IsSpace(static_cast<unsigned char>(b[n - 1]))) --n;
  std::string out;
  for (size_t i = 0; i < n; ++i)
    if (b[i] != '\r' && b[i] != '\n' && b[i] != '\t') out += b[i];
  return out;
}

// '\' becomes '/', except where the byte is the trail byte of a double-byte character.
void Slashes(std::string* s) {
  for (size_t i = 0; i < s->size(); ++i) {
    // In CP932 the second byte of a character can be 0x5C, the code of '\'. The pair 0x83 0x5C is
    // stepped over whole; changing its second byte would turn it into another character. A lead
    // byte at the very end has no partner and is left alone.
    if (Lead(static_cast<unsigned char>((*s)[i])) && i + 1 < s->size())
      ++i;
    else if ((*s)[i] == '\\')
      (*s)[i] = '/';
  }
}

struct Pieces {
  std::string scheme, host, drive, dir, file, extra;
};

// Fails only for a null or empty text, and then leaves each piece empty. Any other text is divided
// somehow, so true does not mean that the URL is complete.
bool Split(const char* url, Pieces* p) {
  *p = Pieces();
  if (!url || !*url) return false;
  std::string rest = url;
  // The query or fragment goes first, so that slashes, colons and backslashes inside it are
  // neither taken for structure nor changed.
  size_t q = rest.find_first_of("?#");
  if (q != std::string::npos) {
    p->extra = rest.substr(q);
    rest.erase(q);
  }
  Slashes(&rest);
  size_t colon = rest.find(':');
  if (colon != std::string::npos && colon >= 2 && rest.find_first_of("/.") > colon) {
    p->scheme = rest.substr(0, colon);
    rest.erase(0, colon + 1);
  }
  if (rest.compare(0, 2, "//") == 0) {
    // "//D:/..." is a drive path; "//u:p@host" is a server with a login.
    if (rest.size() >= 4 && Letter(rest[2]) && DriveMark(rest[3]) && (rest.size() == 4 || rest[4] == '/')) {
      rest.erase(0, 2);
    } else {
      size_t slash = rest.find('/', 2);
      if (slash == std::string::npos) {
        p->host = rest.substr(2);
        p->dir.assign(1, '/');  // not = "/": GCC 12 misreads it as an overlapping copy
        return true;
      }
      p->host = rest.substr(2, slash - 2);
      rest.erase(0, slash);
      if (rest.compare(0, 3, "///") == 0) rest.erase(0, 1);
    }
  }
  if (rest.size() >= 3 && rest[0] == '/' && Letter(rest[1]) && DriveMark(rest[2])) {
    p->drive = rest.substr(1, 1);
    rest.erase(0, 3);
  } else if (rest.size() >= 2 && Letter(rest[0]) && DriveMark(rest[1])) {
    p->drive = rest.substr(0, 1);
    rest.erase(0, 2);
  }
  size_t last = rest.rfind('/');
  if (last == std::string::npos) {
    p->file = rest;
  } else {
    p->dir = rest.substr(0, last + 1);
    p->file = rest.substr(last + 1);
  }
  // A final ".." names a folder, not a file, so it is applied to dir at once: "/a/b/.." has dir
  // "/a/b/", which becomes "/a/". At the root "/" there is nothing to go up from and dir stays.
  if (p->file == "..") {
    p->file.clear();
    if (p->dir.size() > 1) {
      p->dir.pop_back();
      size_t up = p->dir.rfind('/');
      p->dir = up == std::string::npos ? "/" : p->dir.substr(0, up + 1);
    }
  } else if (p->file == ".") {
    p->file.clear();
  }
  return true;
}

// Removes "./" segments (at the start or after a '/') and a final "." that stands so.
void DropDots(std::string* s) {
  std::string out;
  for (size_t i = 0; i < s->size();) {
    // The test looks at the source and not at what was copied, so several "./" in a row all go,
    // while the dots of "../" and "a./" stay. "./a/./b/." becomes "a/b/".
    const bool segmentStart = i == 0 || (*s)[i - 1] == '/';
    if (segmentStart && (*s)[i] == '.' && i + 1 < s->size() && (*s)[i + 1] == '/') {
      i += 2;
      continue;
    }
    if (segmentStart && (*s)[i] == '.' && i + 1 == s->size()) break;
    out += (*s)[i++];
  }
  *s = out;
}

// An empty dir keeps the base folder and a rooted one replaces it. Only a relative dir is really
// joined, and that needs a rooted base; without one the join fails and out is not touched.
bool JoinPaths(std::string base, std::string dir, std::string* out) {
  if (dir.empty()) {
    *out = base;
    return true;
  }
  if (dir[0] == '/') {
    *out = dir;
    return true;
  }
  if (base.empty() || base[0] != '/') return false;
  DropDots(&base);
  DropDots(&dir);
  // Without its last slash the base loses exactly one folder per "../": "/a/b/" with "../c/" goes
  // "/a/b", "/a", then "/a/c/". When the base has run empty, further "../" are swallowed, so
  // "../../../c/" gives "/c/". Only leading "../" are resolved.
  if (!base.empty() && base.back() == '/') base.pop_back();
  while (dir.compare(0, 3, "../") == 0) {
    dir.erase(0, 3);
    size_t cut = base.rfind('/');
    if (cut != std::string::npos) base.erase(cut);
  }
  *out = base + "/" + dir;
  return true;
}

// These two schemes have no host and folder structure to resolve, so both callers pass such a text
// through unchanged apart from the trimming.
bool NewsOrMail(const std::string& s) { return StartsNoCase(s.c_str(), "news:") || StartsNoCase(s.c_str(), "mailto:"); }

// Resolves url against base. Some failures are found only after the scheme has been written to
// out, so a caller must go by the result and not by whether out is empty.
bool Entire(const char* base, const char* url, std::string* out) {
  out->clear();
  std::string text = Trim(url);
  if (text.empty()) return false;
  if (NewsOrMail(text)) {
    *out = text;
    return true;
  }
  Pieces b, u;
  Split(base, &b);
  if ((b.scheme.empty() || EqualNoCase(b.scheme.c_str(), "file")) && b.host.empty()) b.host = "localhost";
  if (!Split(text.c_str(), &u)) return false;
  std::string path;
  if (!JoinPaths(b.dir, u.dir, &path)) return false;
  const bool unc = path.size() >= 2 && path[1] == '/';
  if (unc && u.scheme.empty()) u.scheme = "file";
  if (u.host.empty() && !u.drive.empty()) u.host = "localhost";
  if (u.scheme.empty() && EqualNoCase(u.host.c_str(), "localhost")) u.scheme = "file";
  const std::string& scheme = u.scheme.empty() ? b.scheme : u.scheme;
  if (scheme.empty()) return false;
  *out = scheme + "://";
  if (!(StartsNoCase(out->c_str(), "file") && unc)) {
    std::string host;
    if (u.host.empty()) {
      host = b.host;
      if (host.empty()) return false;
      if (!EqualNoCase(host.c_str(), "localhost")) *out += host;
    } else {
      host = u.host;
      if (!EqualNoCase(host.c_str(), "localhost")) {
        if (StartsNoCase(out->c_str(), "file:")) *out += "//";
        *out += host;
      }
    }
    if (EqualNoCase(host.c_str(), "localhost")) {
      const std::string& drive = u.drive.empty() ? b.drive : u.drive;
      // A local file without a drive is a Linux path ("file:///usr/share/doc/..."): its links
      // stay on it.
      if (drive.empty() && !(StartsNoCase(out->c_str(), "file:") && !path.empty() && path[0] == '/')) return false;
      if (!drive.empty()) *out += "/" + drive + ":";
    }
  }
  *out += path;
  if (!u.file.empty())
    *out += u.file;
  else if (u.scheme.empty() && u.host.empty() && u.drive.empty() && u.dir.empty())
    *out += b.file;
  *out += u.extra;
  return true;
}

// The current folder of a drive ('\0': the current drive) as the base of a file URL.
bool CurrentFolderBase(char drive, std::string* base) {
  char folder[MAX_PATH + 1];
  DWORD n;
  if (drive) {
    // "C:." asks for the folder that is current on that drive, which need not be its root.
    const char driveHere[] = {drive, ':', '.', 0};
    n = GetFullPathNameA(driveHere, sizeof folder, folder, nullptr);
  } else {
    n = GetCurrentDirectoryA(sizeof folder, folder);
  }
  // A count of the buffer's size or more is the length that would have been needed, so the buffer
  // holds no usable path.
  if (n == 0 || n >= sizeof folder) return false;
  std::string f = folder;
  Slashes(&f);
  if (f.empty() || f.back() != '/') f += '/';
  *base = "file:///" + f;
  return true;
}

// GetCorrectURL relies on "file:" being at index 0, and the loop in SchemeIndex on there being
// eight entries.
const char* const kSchemes[] = {"file:", "http:", "https:", "ftp:", "gopher:", "news:", "mailto:", "telnet:"};

int SchemeIndex(const std::string& s) {
  for (int i = 0; i < 8; ++i)
    if (StartsNoCase(s.c_str(), kSchemes[i])) return i;
  return -1;
}

std::string FileName(const char* url) {
  if (!url) return {};
  std::string s = url;
  size_t q = s.find_first_of("?#");
  if (q != std::string::npos) s.erase(q);
  size_t sep = s.find("://");
  if (sep != std::string::npos && s.find('/', sep + 3) == std::string::npos) return {};
  size_t last = s.rfind('/');
  return last == std::string::npos ? s : s.substr(last + 1);
}

// Decodes in one pass, so "%2541" gives "%41" and is not decoded again. A '%' with a single hex
// digit after it still counts: "%4g" gives the byte 4 and then "g". A '%' without any hex digit
// stays as it is.
std::string Unescape(const std::string& s, bool* changed) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string out;
  *changed = false;
  for (size_t i = 0; i < s.size(); ++i) {
    int h1 = s[i] == '%' && i + 1 < s.size() ? hex(s[i + 1]) : -1;
    if (h1 < 0) {
      out += s[i];
      continue;
    }
    int h2 = i + 2 < s.size() ? hex(s[i + 2]) : -1;
    if (h2 >= 0) {
      out += static_cast<char>(h1 * 16 + h2);
      i += 2;
    } else {
      out += static_cast<char>(h1);
      i += 1;
    }
    *changed = true;
  }
  return out;
}

}  // namespace

BOOL SplitURL(const char* url, CAccString& scheme, CAccString& host, CAccString& drive, CAccString& directory,
              CAccString& file, CAccString& extra) {
  Pieces p;
  // The splitting is finished in separate strings before the outputs are emptied, so url may point
  // into the text of one of them.
  bool ok = Split(url, &p);
  scheme.Empty(), host.Empty(), drive.Empty(), directory.Empty(), file.Empty(), extra.Empty();
  scheme = p.scheme.c_str();
  host = p.host.c_str();
  drive = p.drive.c_str();
  directory = p.dir.c_str();
  file = p.file.c_str();
  extra = p.extra.c_str();
  return ok;
}

BOOL GetEntireURL(const char* base, const char* url, CAccString& out) {
  std::string r;
  bool ok = Entire(base, url, &r);
  out.Empty();
  out = r.c_str();
  return ok;
}

// Turns typed text into a full URL. The result is emptied before url is read, so unlike in
// GetEntireURL, url must not point into out.
BOOL GetCorrectURL(const char* url, CAccString& out) {
  out.Empty();
  std::string text = Trim(url);
  if (text.empty()) return FALSE;
  if (NewsOrMail(text)) {
    out = text.c_str();
    return TRUE;
  }
  // "ftp:" with no more than two slashes names the current folder.
  if (StartsNoCase(text.c_str(), "ftp:")) {
    std::string tail = text.substr(4);
    Slashes(&tail);
    if (tail.empty() || tail == "/" || tail == "//") text = "file:" + tail;
  }
  // "file:///tmp/x" and "file://localhost/tmp/x" (no drive after the slashes) name a Linux
  // path, whatever the current folder: what this function makes of "/tmp/x" it keeps as it is.
  for (const char* form : {"file:///", "file://localhost/"}) {
    const size_t n = std::strlen(form);
    if (!StartsNoCase(text.c_str(), form) || text.size() <= n || text[n] == '/' || text[n] == '\\') continue;
    if (text.size() >= n + 2 && Letter(text[n]) && DriveMark(text[n + 1])) break;
    std::string path = text.substr(n);
    Slashes(&path);
    out = ("file:///" + path).c_str();
    return TRUE;
  }
  Pieces p;
  Split(text.c_str(), &p);
  if (p.scheme.empty() && p.host.empty() && p.drive.empty()) {
    const bool rooted = (text[0] == '/' || text[0] == '\\') && text.size() > 1 && text[1] != '/' && text[1] != '\\';
    text = (rooted ? "file:" : "http://") + text;
  }
  const bool drivePath = text.size() >= 2 && Letter(text[0]) && text[1] == ':';
  std::string base;
  // Only local forms and text without a colon need the current folder; other URLs are resolved
  // against an empty base. The drive comes from the split made above, so "C:x" is looked up in the
  // current folder of C.
  if (SchemeIndex(text) == 0 || drivePath || text.find(':') == std::string::npos) {
    if (!CurrentFolderBase(p.drive.empty() ? '\0' : p.drive[0], &base)) return FALSE;
    // Outside every drive (the current folder is a Linux one) a rooted path is a Linux path,
    // and so is the URL made of one ("file:///tmp/x", corrected again when it is requested).
    if (base.compare(0, 9, "file:////") == 0 && base.size() > 9 && base[9] != '/' && !drivePath &&
        StartsNoCase(text.c_str(), "file:/")) {
      std::string path = text.substr(5);
      Slashes(&path);
      const bool single = path.size() > 1 && path[1] != '/';
      const bool full = path.size() > 3 && path.compare(0, 3, "///") == 0 && path[3] != '/' &&
                        !(path.size() >= 5 && Letter(path[3]) && DriveMark(path[4]));
      if (single || full) {
        out = (single ? "file://" + path : "file:" + path).c_str();
        return TRUE;
      }
    }
  }
  return GetEntireURL(base.c_str(), text.c_str(), out);
}

BOOL GetFileNameFromURL(const char* url, CAccString& out) {
  out.Empty();
  out = FileName(url).c_str();
  return TRUE;
}

// Takes what follows the last dot of the file name, so "a.tar.gz" gives "gz". The result is TRUE
// even when there is no extension, and out is then empty.
BOOL GetExtFromURL(const char* url, CAccString& out) {
  out.Empty();
  std::string name = FileName(url);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) out = name.substr(dot + 1).c_str();
  return TRUE;
}

BOOL GetPathFromURL(const char* url, CAccString& out) {
  out.Empty();
  if (!url || !StartsNoCase(url, "file:")) return FALSE;
  std::string s = url + 5;
  if (s.compare(0, 4, "////") == 0)
    s.erase(0, 2);
  else if (s.compare(0, 3, "///") == 0)
    s.erase(0, 3);
  else
    return FALSE;
  size_t q = s.find_first_of("?#");
  if (q != std::string::npos) s.erase(q);
  const bool drive = s.size() >= 2 && Letter(s[0]) && (s[1] == ':' || s[1] == '|');
  // At least three slashes were found after the scheme, so url[8] is at worst the final NUL.
  const bool linux = url[5] == '/' && url[6] == '/' && url[7] == '/' && url[8] != '/' && !drive;
  bool changed;
  if (linux) {  // file:///tmp/x: a Linux path, kept with its slashes
    out = Unescape("/" + s, &changed).c_str();
    return TRUE;
  }
  // This runs before the unescaping, so a slash written as %2F stays '/'. No lead-byte test is
  // needed, since '/' is never a trail byte in CP932.
  for (char& c : s)
    if (c == '/') c = '\\';
  out = Unescape(s, &changed).c_str();
  return TRUE;
}

// An '@' marks the ID of a single article, as in "news:id@host"; a group name has none.
BOOL IsNewsGroup(const char* url) { return url && StartsNoCase(url, "news:") && !std::strchr(url, '@'); }

// Makes each missing folder along the path: "C:\a\b" is tried as "C:\", "C:\a\" and "C:\a\b".
// Folders made before a failure remain.
BOOL CreatePluralDirectorys(const char* path, LPSECURITY_ATTRIBUTES attributes) {
  if (!path || !*path) return TRUE;
  const size_t n = std::strlen(path);
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (Lead(c) && i + 1 < n) {
      ++i;
      // After a double-byte character the walk goes on, unless the path ends with it; then the
      // whole path is the last folder to make.
      if (i + 1 < n) continue;
    } else if (c != '\\' && c != '/' && i + 1 < n) {
      continue;
    }
    std::string partial(path, i + 1);
    DWORD a = GetFileAttributesA(partial.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
      if (!CreateDirectoryA(partial.c_str(), attributes)) return FALSE;
    } else if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
      return FALSE;
    }
  }
  return TRUE;
}

// Creates the file as well as choosing its name, so that the name is taken when the function
// returns. The empty file is left to the caller.
BOOL GetTempFileFromURL(const char* url, CAccString& out) {
  out.Empty();
  char temp[MAX_PATH + 1];
  std::string folder;
  DWORD n = GetTempPathA(sizeof temp, temp);
  if (n > 0 && n < sizeof temp) {
    folder = temp;
    DWORD a = GetFileAttributesA(folder.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
      SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, FALSE};
      if (!CreatePluralDirectorys(folder.c_str(), &sa)) folder.clear();
    } else if (!(a & FILE_ATTRIBUTE_DIRECTORY) || (a & FILE_ATTRIBUTE_READONLY)) {
      folder.clear();
    }
  }
  if (folder.empty()) folder = ".\\";
  // CREATE_NEW fails when the file exists, which makes the test and the creation one step; two
  // processes cannot get the same name.
  auto tryCreate = [](const std::string& path) {
    return bool(pel::win32::UniqueHandle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
  };
  std::string name = FileName(url), ext;
  if (!name.empty()) {
    // FileName cuts at '/' only, so the name may still hold a backslash or a drive colon and point
    // to another folder. Such a name is not used, and its extension only if that is free of these
    // characters.
    const bool plain = name.find_first_of("\\/:") == std::string::npos && name != "." && name != "..";
    if (plain && tryCreate(folder + name)) {
      out = (folder + name).c_str();
      return TRUE;
    }
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) ext = name.substr(dot + 1);
    if (ext.find_first_of("\\/:") != std::string::npos) ext.clear();
  }
  DWORD count = GetTickCount();
  for (int i = 0; i < 1000; ++i, ++count) {
    char tail[32];
    // The low 20 bits of the tick count make five hex digits: 0x12ABCDE gives "TMPABCDE.". Each
    // failed try moves on by one, and after 1000 the function gives up.
    std::snprintf(tail, sizeof tail, "TMP%05X.", static_cast<unsigned>(count & 0xFFFFF));
    std::string path = folder + tail + ext;
    if (tryCreate(path)) {
      out = path.c_str();
      return TRUE;
    }
  }
  return FALSE;
}

// Compares the address only and reads nothing there. Windows keeps the lowest 64 KB unmapped, so
// smaller values are numbers passed in place of a pointer.
BOOL IsValidPointer(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer) >= 0x10000; }

BOOL IsEmptyString(const char* text) { return !IsValidPointer(text) || !*text; }

BOOL IsSpace(int c) { return c == ' ' || (c >= 9 && c <= 13); }

char GetLastChar(const char* text) {
  if (!text || !*text) return 0;
  char last = 0;
  // The walk starts at the front because a last byte of 0x5C may be half of a character. For a
  // double-byte character its lead byte is returned, so text ending in 0x83 0x5C does not seem to
  // end in '\'.
  for (auto p = reinterpret_cast<const unsigned char*>(text); *p;) {
    last = static_cast<char>(*p);
    p += Lead(*p) && p[1] ? 2 : 1;
  }
  return last;
}

// ---- caller-buffer twins

BOOL SplitURLPtr(const char* url, char* scheme, DWORD schemeSize, DWORD* schemeLength, char* host, DWORD hostSize,
                 DWORD* hostLength, char* drive, DWORD driveSize, DWORD* driveLength, char* directory,
                 DWORD directorySize, DWORD* directoryLength, char* file, DWORD fileSize, DWORD* fileLength,
                 char* extra, DWORD extraSize, DWORD* extraLength) {
  Pieces p;
  const bool ok = Split(url, &p);
  BOOL all = ok;
  // The copy is tried for each piece even after one has failed; the result is TRUE only if the
  // split and all the copies succeed.
  auto put = [&](const std::string& s, char* b, DWORD size, DWORD* length) {
    all &= accessdesk::detail::CopyFlagShape(ok, s.c_str(), b, size, length);
  };
  put(p.scheme, scheme, schemeSize, schemeLength);
  put(p.host, host, hostSize, hostLength);
  put(p.drive, drive, driveSize, driveLength);
  put(p.dir, directory, directorySize, directoryLength);
  put(p.file, file, fileSize, fileLength);
  put(p.extra, extra, extraSize, extraLength);
  return all;
}

BOOL GetCorrectURLPtr(const char* url, char* buffer, DWORD size, DWORD* length) {
  CAccString out;
  BOOL ok = GetCorrectURL(url, out);
  return accessdesk::detail::CopyFlagShape(ok, out, buffer, size, length);
}

BOOL GetEntireURLPtr(const char* base, const char* url, char* buffer, DWORD size, DWORD* length) {
  CAccString out;
  BOOL ok = GetEntireURL(base, url, out);
  return accessdesk::detail::CopyFlagShape(ok, out, buffer, size, length);
}

DWORD GetFileNameFromURLPtr(const char* url, char* buffer, DWORD size) {
  return accessdesk::detail::LengthShapeOf([&](CAccString& s) { GetFileNameFromURL(url, s); }, buffer, size);
}

DWORD GetExtFromURLPtr(const char* url, char* buffer, DWORD size) {
  return accessdesk::detail::LengthShapeOf([&](CAccString& s) { GetExtFromURL(url, s); }, buffer, size);
}

// ---- internal

BOOL SplitServerURL(const char* url, CAccString& host, int* port, CAccString& rest, CAccString& user,
                    CAccString& password) {
  host.Empty(), rest.Empty(), user.Empty(), password.Empty();
  if (!url) return FALSE;
  std::string s = url;
  size_t sep = s.find("://");
  if (sep == std::string::npos) return FALSE;
  std::string scheme = s.substr(0, sep);
  size_t slash = s.find('/', sep + 3);
  if (slash == std::string::npos) return FALSE;
  std::string part = s.substr(sep + 3, slash - sep - 3);
  rest = s.substr(slash).c_str();
  std::string u = "@EMPTY@", pw = "@EMPTY@";
  // The last '@' ends the login, so a password may contain one: "u:a@b@h" gives "u", "a@b" and
  // host "h". Unescaping waits until after the split, so that an encoded ':' or '@' does not
  // divide anything.
  size_t at = part.rfind('@');
  if (at != std::string::npos) {
    std::string info = part.substr(0, at);
    part.erase(0, at + 1);
    size_t c = info.find(':');
    u = info.substr(0, c);
    pw = c == std::string::npos ? std::string() : info.substr(c + 1);
    bool changed;
    std::string d = Unescape(u, &changed);
    if (changed) u = d;
    d = Unescape(pw, &changed);
    if (changed) pw = d;
  }
  // The login is already gone from part, so a colon here can only introduce the port.
  size_t c = part.find(':');
  if (c != std::string::npos) {
    *port = static_cast<int>(latoi(part.c_str() + c + 1));
    part.erase(c);
  } else {
    *port = DefaultPortOfScheme(scheme.c_str());
  }
  host = part.c_str();
  user = u.c_str();
  password = pw.c_str();
  return TRUE;
}

BOOL GetHostFromURL(const char* url, CAccString& out) {
  out.Empty();
  if (!url) return FALSE;
  const char* sep = std::strstr(url, "://");
  if (!sep) return FALSE;
  std::string h = sep + 3;
  size_t slash = h.find('/');
  if (slash != std::string::npos) h.erase(slash);
  size_t at = h.find('@');
  if (at != std::string::npos) h.erase(0, at + 1);
  out = h.c_str();
  return TRUE;
}

// FALSE means that there was nothing to decode; out holds the text in either case.
BOOL UnescapeURL(const char* text, CAccString& out) {
  out.Empty();
  bool changed = false;
  out = Unescape(text ? text : "", &changed).c_str();
  return changed;
}

int DefaultPortOfScheme(const char* scheme) {
  static const struct {
    const char* name;
    int port;
  } kPorts[] = {{"http", 80}, {"ftp", 21}, {"gopher", 70}, {"news", 119}, {"nntp", 119}, {"telnet", 23}, {"wais", 210}};
  for (const auto& p : kPorts)
    if (scheme && EqualNoCase(scheme, p.name)) return p.port;
  return -1;
}

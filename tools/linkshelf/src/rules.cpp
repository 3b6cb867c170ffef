/*
 * Judges the names, URLs and level numbers a user types, and cuts a browser command or collection
 * path down to the part the editor needs. The refusal functions only return message text, empty or
 * null for acceptance; the two Validate functions put that text in a message box and reduce it to
 * a yes or no. Trimming and lower-casing step over whole double-byte characters, because a trail
 * byte can have the value of an ASCII character.
 */
#include "rules.h"

#include <cstring>

#include "mfc/afxwin.h"
#include "win32/codepage.h"

void TrimName(CString& text) {
  std::string s(static_cast<LPCSTR>(text));
  size_t begin = 0, end = s.size();
  for (;;) {
    if (begin < end && s[begin] == ' ') {
      ++begin;
    } else if (end - begin >= 2 && static_cast<unsigned char>(s[begin]) == 0x81 && s[begin + 1] == 0x40) {
      begin += 2;
    } else {
      break;
    }
  }
  for (;;) {
    if (end > begin && s[end - 1] == ' ') {
      --end;
    } else if (end - begin >= 2 && static_cast<unsigned char>(s[end - 2]) == 0x81 && s[end - 1] == 0x40) {
      // The pair must start a character: the byte before it must not be a lead byte left over.
      size_t i = begin;
      while (i < end - 2) i += IsDBCSLeadByte(static_cast<BYTE>(s[i])) ? 2 : 1;
      // In Shift-JIS the bytes 83 81 40 make the walk go from 0 to 2 and miss position 1, so 81 is
      // a trail byte there and the text is left alone.
      if (i != end - 2) break;
      end -= 2;
    } else {
      break;
    }
  }
  text = s.substr(begin, end - begin).c_str();
}

LPCSTR FolderNameRefusal(LPCSTR name) {
  CString n(name ? name : "");
  TrimName(n);
  return n.IsEmpty() ? "フォルダ名を入力してください" : nullptr;
}

bool UrlHasForbiddenCharacter(LPCSTR url) {
  static const char kForbidden[] = " <>\"{}|\\^[]`?";
  for (const char* p = url; p && *p; ++p)
    if (std::strchr(kForbidden, *p)) return true;
  return false;
}

CString SiteRefusal(CString& title, LPCSTR url) {
  TrimName(title);
  if (title.IsEmpty()) return "サイト名を設定してください。";
  if (!url || !*url || UrlHasForbiddenCharacter(url)) {
    CString text("サイト\"");
    text += title;
    text += "\"は、URLに使用できない文字を使用しました。";
    return text;
  }
  return "";
}

bool ParseLevel(LPCSTR text, int* level) {
  if (!text || !*text) return false;
  int value = 0;
  for (const char* p = text; *p; ++p) {
    // The bound is tested before the multiplication, so value never passes 1000 * 10 + 9 = 10009
    // and cannot overflow. The range 1 to 99 is left to LevelInRange.
    if (*p < '0' || *p > '9' || value > 1000) return false;
    value = value * 10 + (*p - '0');
  }
  *level = value;
  return true;
}

BOOL ValidateFolderName(CString& name) {
  TrimName(name);
  if (LPCSTR refusal = FolderNameRefusal(name)) {
    AfxMessageBox(refusal, MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}

BOOL ValidateSite(CString& title, LPCSTR url) {
  CString refusal = SiteRefusal(title, url);
  if (refusal.IsEmpty()) return TRUE;
  AfxMessageBox(refusal, MB_ICONEXCLAMATION);
  return FALSE;
}

CString BrowserCommandFrom(LPCSTR value) {
  std::string text = value ? value : "";
  if (!text.empty() && text[0] == '"') text.erase(0, 1);
  // Lower case byte by byte, the trail bytes of double-byte characters left alone.
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsDBCSLeadByte(c) && i + 1 < text.size()) {
      ++i;
      continue;
    }
    if (c >= 'A' && c <= 'Z') text[i] = static_cast<char>(c - 'A' + 'a');
  }
  const size_t exe = text.find(".exe");
  // The four characters of ".exe" stay and the rest goes: "C:\App\B.EXE" %1 becomes c:\app\b.exe,
  // without its closing quote and argument.
  if (exe != std::string::npos) text.resize(exe + 4);
  return CString(text.c_str());
}

bool BrowsableUrl(LPCSTR url) {
  if (!url) return false;
  for (const char* p = url; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return false;
  return _strnicmp(url, "http://", 7) == 0 || _strnicmp(url, "https://", 8) == 0 ||
         _strnicmp(url, "ftp://", 6) == 0;
}

CString CollectionFolder(LPCSTR path) {
  std::string text = path ? path : "";
  const size_t at = text.find_last_of("\\/");
  return CString(at == std::string::npos ? "" : text.substr(0, at).c_str());
}

// The site, folder and find dialogs' rules, apart from the dialogs so they can be checked alone.
#pragma once

#include "mfc/afx.h"

// Removes ASCII blanks and full-width blanks (0x81 0x40) from both ends, repeatedly.
void TrimName(CString& text);
// The message a folder name is refused with, or none (nullptr) when it is accepted.
LPCSTR FolderNameRefusal(LPCSTR name);
// The message a site is refused with (empty when accepted); the title is trimmed in place.
CString SiteRefusal(CString& title, LPCSTR url);
// Whether a URL holds a character a URL must not carry here ("?" included).
bool UrlHasForbiddenCharacter(LPCSTR url);
// The site dialog's OK: enabled once title and URL hold text.
inline bool SiteOkEnabled(LPCSTR title, LPCSTR url) { return title && *title && url && *url; }
// The crawl level the site dialog accepts.
inline bool LevelInRange(int level) { return level >= 1 && level <= 99; }
// The level field's text as a level; false for an empty or non-numeric field.
bool ParseLevel(LPCSTR text, int* level);

// The dialogs' wrappers: they show the refusal with the exclamation icon.
BOOL ValidateFolderName(CString& name);
BOOL ValidateSite(CString& title, LPCSTR url);

// The browser command from HKCR "http\shell\open\command": lower case, without a leading
// double quote, cut after the first ".exe".
CString BrowserCommandFrom(LPCSTR value);
// Whether the browser command may open a URL: http, https and ftp only (scheme without case).
bool BrowsableUrl(LPCSTR url);
// The folder of a collection path, up to its last separator (empty when it has none).
CString CollectionFolder(LPCSTR path);

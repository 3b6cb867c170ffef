// Text helpers of the manager's dialogs: pixel sizes, paths shortened to fit a label, and
// trimming of ASCII and full-width blanks.
#pragma once

#include <functional>
#include <string>

#include "mfc/string.h"
#include "user/user.h"

// Width and height of the text in the window's current font.
PEL_EXPORT SIZE GetPixelSize(LPCSTR text, HWND window);
// Sets the window's text to the path, shortened until it is narrower than the client area.
PEL_EXPORT void ShortenPath(HWND window, LPCSTR path);
// The shortening itself, with the width of a text given by `measure`.
PEL_EXPORT std::string ShortenPathToWidth(const std::string& path, int width,
                                          const std::function<int(const std::string&)>& measure);
// Removes leading and trailing ASCII spaces and full-width spaces (0x81 0x40), in place.
PEL_EXPORT void TrimEx(CString& text);
PEL_EXPORT void TrimEx(std::string& text);

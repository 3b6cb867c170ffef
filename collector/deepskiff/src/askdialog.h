// The small modal boxes of the site tree: a name field (1012), optionally a check box (1001),
// OK and Cancel; the new-folder box "ﾌｫﾙﾀﾞｰ作成" and the rename box "ﾌｫﾙﾀﾞｰ名、URL の変更".
#pragma once

#include <functional>
#include <string>

#include "win32/windows.h"

namespace deepskiff {

constexpr int kAskNameId = 1012, kAskCheckId = 1001;

// True for OK with the field's text in `text` (it starts with the text given); `check` shows the
// box when not null. `shown` runs once the box stands (tests fill and press it from there).
bool AskText(HWND owner, const char* caption, std::string* text, const char* checkText, bool* check,
             const std::function<void(HWND)>& shown = nullptr);

}  // namespace deepskiff

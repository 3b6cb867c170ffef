// A script that drives the wizard's pages from a timer of the host: each step waits for a
// window with its caption and acts on it, as a user clicking through would.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "user/dialogs.h"
#include "user/user.h"

namespace {

// One step of the script: wait for a window with this caption, then act on it. A caption
// that starts with "*" names the active window whose caption ends with the rest.
struct Step {
  const char* caption;
  std::function<void(HWND)> act;
};

std::vector<Step> g_script;
size_t g_next = 0;
int g_idleTicks = 0;

inline void Click(HWND page, int id) {
  PostMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

inline std::function<void(HWND)> ClickOn(int id) {
  return [id](HWND page) { Click(page, id); };
}

inline HWND FindStepWindow(const char* caption) {
  if (caption[0] != '*') return FindWindowA(nullptr, caption);
  HWND active = GetActiveWindow();
  char text[512] = {};
  if (!active) return nullptr;
  GetWindowTextA(active, text, sizeof text);
  std::string title = text, end = caption + 1;
  return title.size() >= end.size() && title.compare(title.size() - end.size(), end.size(), end) == 0 ? active
                                                                                                     : nullptr;
}

inline void CALLBACK Drive(HWND, UINT, UINT_PTR, DWORD) {
  if (g_next < g_script.size()) {
    HWND page = FindStepWindow(g_script[g_next].caption);
    if (page && IsWindowVisible(page)) {
      g_idleTicks = 0;
      g_script[g_next++].act(page);
      return;
    }
  }
  // A page that never comes (or never goes) would hang the test run.
  if (++g_idleTicks > 400) {
    fprintf(stderr, "wizard script stuck at step %zu\n", g_next);
    std::abort();
  }
}

// Runs `call` with the script driving the pages; true when every step ran.
inline bool RunScript(std::vector<Step> script, const std::function<void()>& call) {
  g_script = std::move(script);
  g_next = 0;
  g_idleTicks = 0;
  UINT_PTR timer = SetTimer(nullptr, 0, 20, &Drive);
  call();
  KillTimer(nullptr, timer);
  return g_next == g_script.size();
}

inline std::string ItemText(HWND page, int id) {
  char text[256] = {};
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

// Types into an edit: the text and the change notice that typing gives.
inline void Type(HWND page, int id, const char* text) {
  SetDlgItemTextA(page, id, text);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

inline void Leave(HWND page, int id) {
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

}  // namespace

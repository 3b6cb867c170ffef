// A window class whose procedure writes down what it is sent, as "name:MESSAGE" lines.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "user/user.h"

namespace rec {

// Records the messages that windows of one class receive into a single shared list, so that a test
// can compare their exact order. Make passes the window's name as creation data, Proc picks it up
// at WM_NCCREATE and files it by handle, and Take hands over the lines and leaves the list empty.
// Register has to run before Make, which creates windows of class "Recorder".
inline std::vector<std::string> log;
// Entries stay after a window dies, so its last lines still carry its name; a reused handle is
// renamed at its own WM_NCCREATE.
inline std::map<HWND, std::string> names;
// Per window name: what WM_NCCREATE and WM_CREATE answer.
inline std::map<std::string, LRESULT> ncCreateAnswer, createAnswer;

inline std::string MessageName(UINT m) {
  static const std::map<UINT, std::string> known = {
      {WM_GETMINMAXINFO, "GETMINMAXINFO"}, {WM_NCCREATE, "NCCREATE"}, {WM_NCCALCSIZE, "NCCALCSIZE"},
      {WM_CREATE, "CREATE"}, {WM_SIZE, "SIZE"}, {WM_MOVE, "MOVE"}, {WM_PARENTNOTIFY, "PARENTNOTIFY"},
      {WM_DESTROY, "DESTROY"}, {WM_NCDESTROY, "NCDESTROY"}, {WM_SHOWWINDOW, "SHOWWINDOW"},
      {WM_ACTIVATE, "ACTIVATE"}, {WM_NCACTIVATE, "NCACTIVATE"}, {WM_SETFOCUS, "SETFOCUS"},
      {WM_KILLFOCUS, "KILLFOCUS"}, {WM_CAPTURECHANGED, "CAPTURECHANGED"}, {WM_ENABLE, "ENABLE"},
      {WM_WINDOWPOSCHANGING, "POSCHANGING"}, {WM_WINDOWPOSCHANGED, "POSCHANGED"}, {WM_STYLECHANGING, "STYLECHANGING"},
      {WM_STYLECHANGED, "STYLECHANGED"}, {WM_CLOSE, "CLOSE"}, {WM_TIMER, "TIMER"}, {WM_USER, "USER"}};
  auto it = known.find(m);
  // A message not in the table appears as its decimal number: WM_USER + 1 gives "1025".
  return it == known.end() ? std::to_string(m) : it->second;
}

inline std::string NameOf(HWND h) {
  auto it = names.find(h);
  return it == names.end() ? "new" : it->second;
}

inline LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    names[hwnd] = cs->lpCreateParams ? static_cast<const char*>(cs->lpCreateParams) : "?";
  }
  std::string line = NameOf(hwnd) + ":" + MessageName(msg);
  if (msg == WM_PARENTNOTIFY) line += "(" + MessageName(LOWORD(wParam)) + "," + NameOf(reinterpret_cast<HWND>(lParam)) + ")";
  // Logged before any answer is given, so a refused creation still leaves its line.
  log.push_back(line);
  std::string name = NameOf(hwnd);
  // count is asked first because operator[] alone would insert a 0, and 0 here refuses the window.
  if (msg == WM_NCCREATE && ncCreateAnswer.count(name)) return ncCreateAnswer[name];
  if (msg == WM_CREATE && createAnswer.count(name)) return createAnswer[name];
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline void Register(const char* cls = "Recorder") {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = cls;
  wc.cbWndExtra = 16;
  RegisterClassA(&wc);
}

inline HWND Make(const char* name, DWORD style, HWND parent, int id = 0, DWORD exStyle = 0) {
  return CreateWindowExA(exStyle, "Recorder", name, style, 10, 20, 200, 100, parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, const_cast<char*>(name));
}

inline std::vector<std::string> Take() {
  std::vector<std::string> out;
  out.swap(log);
  return out;
}

}  // namespace rec

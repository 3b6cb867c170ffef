// A display driver for the tests: real X key and pointer events (XTest) sent to the windows the
// layer shows, and what they did read back through the layer. It runs on a thread of its own
// while the window's thread serves its messages as the program does (a modal loop, the
// program's own loop), so that every key and click takes the road a person's does.
//
// DriveWindow puts one top-level window through every check that applies to it and gives one
// row per check: every enabled edit takes typed ASCII and Japanese (through the input-method
// server XMODIFIERS names) and shows it; every enabled button, check box and radio button
// answers a click at its centre (its state changed or its command sent: commands of push
// buttons are held back, so that nothing is done); Tab visits every tab stop in order; every
// mnemonic reaches its control; the menu bar opens each menu by pointer; a page change of a
// sheet or wizard leaves the window where it was; the X window shows what the layer drew.
#pragma once

#include <string>
#include <vector>

#include "user/user.h"

namespace pel::testing {

class ScreenDriver {
 public:
  ScreenDriver();
  ~ScreenDriver();
  ScreenDriver(const ScreenDriver&) = delete;
  ScreenDriver& operator=(const ScreenDriver&) = delete;
  // False without a display or without the XTest extension.
  bool ok() const { return display_ != nullptr; }

  void Move(POINT screen);
  void Click(POINT screen, int button = 1);
  // A key by its X name ("Tab", "Return", "a", "Zenkaku_Hankaku"), with Shift, Control or Alt
  // (Mod1) held; a symbol the keyboard lacks is put on a spare key first, as xdotool does.
  enum Mods : unsigned { kShift = 1, kControl = 4, kAlt = 8 };
  void Key(const std::string& name, unsigned mods = 0);
  // ASCII text, key by key (Shift held where the symbol needs it).
  void Type(const std::string& ascii);

  // Where the X window showing a top-level window lies on the root window (empty when none).
  RECT Placed(HWND top);
  // Whether the X window shows what the layer's surface holds under it, waited for up to
  // `waitMs`; `why` says where they differ.
  bool ShowsSurface(HWND top, std::string* why, int waitMs = 3000);
  // The pixels of a screen rectangle as the X screen shows them (0x00RRGGBB).
  std::vector<uint32_t> Grab(const RECT& screen);
  // Whether another window the X server shows is stacked over a part of the top-level window
  // (its manager's frame compared with the root's other shown windows); `by` names the first.
  bool Covered(HWND top, std::string* by = nullptr);

 private:
  unsigned KeycodeOf(unsigned long keysym, bool* shifted);
  void* display_ = nullptr;
  unsigned spare_ = 0;  // a keycode with no symbol, for symbols the keyboard lacks
};

struct DriveRow {
  std::string window;  // the window's title (CP932)
  std::string check;   // "raised", "type", "japanese", "click", "tab", "mnemonic", "menu", "creep", "screen"
  int tried = 0;       // controls (or menus, pages) the check was put to
  std::vector<std::string> faults;
};

struct DriveOptions {
  // Japanese typed through the input-method server the display has (the tests' own); without
  // one the check reports the fault.
  bool japanese = true;
};

// Whether a dialog that draws some controls itself (no window of their own) and describes them
// when asked (the registered message "PelDialogItem", as the navigator's kit dialog does) has a
// visible, enabled one of the id.
bool HasWindowlessItem(HWND dialog, int id);

// Puts `top` (a top-level window of another thread of this process) through the checks.
std::vector<DriveRow> DriveWindow(HWND top, const DriveOptions& options = {});

// One line a row: window, check, tried, faults ("-" for none), tab-separated, UTF-8.
std::string FormatRows(const std::vector<DriveRow>& rows);

}  // namespace pel::testing

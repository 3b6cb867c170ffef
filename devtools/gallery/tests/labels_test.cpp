// No label of any dialog of the suite is cut off: every dialog template of every program's
// resource table is made by the layer's dialog manager, and each control that shows its text
// must hold that text, measured in the control's own font as the control lays it out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "tables.h"
#include "user/commctrl.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/codepage.h"

namespace {

INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::string Utf8(const std::string& cp932) { return pel::cp932::ToUtf8(cp932).value_or(cp932); }

// The template with DS_NOFAILCREATE: controls of classes only their program registers are
// left out, the rest are made as the program makes them.
std::vector<BYTE> WithoutFailure(const PelResource& r) {
  std::vector<BYTE> bytes(r.data, r.data + r.size);
  const bool extended = r.size >= 16 && bytes[2] == 0xFF && bytes[3] == 0xFF;
  const size_t at = extended ? 12 : 0;
  DWORD style;
  memcpy(&style, bytes.data() + at, sizeof style);
  style |= DS_NOFAILCREATE;
  style &= ~WS_VISIBLE;
  memcpy(bytes.data() + at, &style, sizeof style);
  return bytes;
}

// What the control's text needs beside the room it has, or "" when it fits.
std::string Clipped(HWND c) {
  char cls[64] = {};
  GetClassNameA(c, cls, sizeof cls);
  const std::string name = cls;
  const DWORD style = GetWindowLongA(c, GWL_STYLE);
  char buffer[512] = {};
  GetWindowTextA(c, buffer, sizeof buffer);
  const std::string text = buffer;
  if (text.empty() || !(style & WS_VISIBLE)) return "";
  RECT client{};
  GetClientRect(c, &client);
  const int width = client.right, height = client.bottom;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(c, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  auto measure = [&](UINT format, int room) {
    RECT r{0, 0, room, 0};
    DrawTextA(dc, text.c_str(), -1, &r, format | DT_CALCRECT);
    return SIZE{r.right, r.bottom};
  };
  SIZE need{0, 0};
  int roomX = width, roomY = height;
  bool check = false;
  if (name == WC_STATICA) {
    const DWORD type = style & SS_TYPEMASK;
    const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
      need = measure(DT_WORDBREAK | prefix, width), check = true;
    } else if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) {
      need = measure(DT_SINGLELINE | prefix, width), check = true;
    }
  } else if (name == WC_BUTTONA) {
    const DWORD type = style & BS_TYPEMASK;
    if (!(style & (BS_BITMAP | BS_ICON)) && type != BS_OWNERDRAW && type != BS_USERBUTTON) {
      const UINT lines = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
      check = true;
      if (type == BS_GROUPBOX) {
        roomX = width - 10;  // the caption stands 10 pixels in, over the frame
        need = measure(DT_SINGLELINE, roomX);
        roomY = need.cy;
      } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE)) {
        roomX = width - 8, roomY = height - 4;  // inside the focus rectangle, 3 pixels in, and clear of it
        need = measure(lines, roomX);
      } else {
        roomX = width - 18;  // beside the 13-pixel box and its gap, with the focus rectangle's column
        need = measure(lines, roomX);
      }
    }
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  if (!check || (need.cx <= roomX && need.cy <= roomY)) return "";
  return "needs " + std::to_string(need.cx) + "x" + std::to_string(need.cy) + ", has " + std::to_string(roomX) +
         "x" + std::to_string(roomY);
}

TEST(Labels, EveryTemplateOfEveryProgramHoldsItsTexts) {
  // Pages and other child templates need a parent; pop-ups take it as their owner.
  HWND host = CreateWindowExA(0, WC_STATICA, "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  int dialogs = 0;
  std::vector<std::string> faults;
  for (const TableEntry* entry : kTables) {
    const PelResourceTable* table = entry->table();
    for (size_t i = 0; i < table->count; ++i) {
      const PelResource& r = table->entries[i];
      if (r.type != 5) continue;  // RT_DIALOG
      const std::string where = std::string(entry->file) + " dialog " + std::to_string(r.id);
      std::vector<BYTE> bytes = WithoutFailure(r);
      HWND d = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), host, Quiet, 0);
      if (!d) {
        faults.push_back(where + ": not made");
        continue;
      }
      ++dialogs;
      for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const std::string fault = Clipped(c);
        if (fault.empty()) continue;
        char text[512] = {};
        GetWindowTextA(c, text, sizeof text);
        faults.push_back(where + " control " + std::to_string(GetDlgCtrlID(c)) + " \"" + Utf8(text) + "\" " + fault);
      }
      DestroyWindow(d);
    }
  }
  DestroyWindow(host);
  EXPECT_GT(dialogs, 100);  // the programs' tables were all found (an empty list would pass)
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " labels do not fit:\n" << all;
}

}  // namespace

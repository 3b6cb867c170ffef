#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "com/oleauto.h"
#include "framekit/occ.h"
#include "gdi/gdi.h"
#include "ivralib/ivralib.h"
#include "pel/pngread.h"
#include "pel/screendriver.h"
#include "pel/testing.h"
#include "pump.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvregistry.h"
#include "qvkit/qvwindowless.h"
#include "user/resources.h"
#include "win32/codepage.h"

namespace {

std::vector<BYTE> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// The dialog templates of a .res file by name.
std::map<int, std::vector<BYTE>> ResDialogs(const std::vector<BYTE>& res) {
  std::map<int, std::vector<BYTE>> out;
  size_t at = 0;
  auto u32 = [&](size_t p) { uint32_t v; memcpy(&v, res.data() + p, 4); return v; };
  auto u16 = [&](size_t p) { uint16_t v; memcpy(&v, res.data() + p, 2); return v; };
  while (at + 8 <= res.size()) {
    uint32_t dataSize = u32(at), headerSize = u32(at + 4);
    if (headerSize < 16 || at + headerSize + dataSize > res.size()) break;
    size_t p = at + 8;
    int type = u16(p) == 0xFFFF ? u16(p + 2) : -1;
    p += 4;
    int name = u16(p) == 0xFFFF ? u16(p + 2) : -1;
    if (type == 5) out[name].assign(res.begin() + at + headerSize, res.begin() + at + headerSize + dataSize);
    at = (at + headerSize + dataSize + 3) & ~size_t(3);
  }
  return out;
}

// The built-in registrations as loading makes them (other tests replace and remove records).
void FreshRegistrations() {
  QvUnregisterBuiltinCtrlClasses();
  QvRegisterBuiltinCtrlClasses();
}

std::string Narrow(const std::u16string& s) { return pel::cp932::FromUtf16(s).value_or(""); }

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string ClassName(const BYTE* entry) {
  switch (QvTemplateEntryOrdinal(entry)) {
    case 0x80: return "BUTTON";
    case 0x81: return "EDIT";
    case 0x82: return "STATIC";
    case 0x83: return "LISTBOX";
  }
  return Upper(Narrow(QvTemplateEntryText(entry)));
}

}  // namespace

#if defined(QV_WINDRES_RES)
TEST(QvDlgTemplate, ReadsWhatWindresWritesAndWritesItBackByteForByte) {
  FreshRegistrations();
  auto dialogs = ResDialogs(ReadAll(QV_WINDRES_RES));
  ASSERT_EQ(dialogs.size(), 2u);
  std::ifstream back(QV_WINDRES_BACK);
  std::string text((std::istreambuf_iterator<char>(back)), {});
  // Every CONTROL line windres decompiled, in order, per dialog: text, id, class, style, x, y,
  // cx, cy.
  std::map<int, std::vector<std::vector<std::string>>> expect;
  std::istringstream in(text);
  std::string line;
  int current = -1;
  while (std::getline(in, line)) {
    if (line.find(" DIALOG") != std::string::npos && isdigit(static_cast<unsigned char>(line[0]))) {
      current = std::stoi(line);
      continue;
    }
    // CONTROL "text", id, class, style, x, y, cx, cy; or a keyword form: KEYWORD ["text",] id,
    // x, y, cx, cy, style.
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    static const std::map<std::string, std::string> kinds = {
        {"LTEXT", "STATIC"}, {"EDITTEXT", "EDIT"}, {"GROUPBOX", "BUTTON"}, {"AUTORADIOBUTTON", "BUTTON"},
        {"AUTO3STATE", "BUTTON"}, {"LISTBOX", "LISTBOX"}, {"DEFPUSHBUTTON", "BUTTON"}, {"PUSHBUTTON", "BUTTON"}};
    if (current < 0 || (keyword != "CONTROL" && !kinds.count(keyword))) continue;
    std::vector<std::string> raw;
    std::string field;
    bool quoted = false;
    for (size_t i = line.find(keyword) + keyword.size(); i < line.size(); ++i) {
      char c = line[i];
      if (c == '"') quoted = !quoted;
      else if (c == ',' && !quoted) raw.push_back(field), field.clear();
      else if (c != ' ' || quoted) field.push_back(c);
    }
    raw.push_back(field);
    std::vector<std::string> fields;
    if (keyword == "CONTROL") {
      fields = raw;
    } else {
      bool textless = keyword == "EDITTEXT" || keyword == "LISTBOX";
      if (textless) raw.insert(raw.begin(), "");
      raw.resize(7);
      fields = {raw[0], raw[1], kinds.at(keyword), raw[6], raw[2], raw[3], raw[4], raw[5]};
    }
    fields.resize(8);
    expect[current].push_back(fields);
  }
  for (auto& [name, bytes] : dialogs) {
    SCOPED_TRACE(name);
    QvDlgTemplateHeader h;
    std::vector<QvDlgTemplateItem> items;
    ASSERT_TRUE(QvReadTemplateHeader(bytes.data(), bytes.size(), &h));
    ASSERT_TRUE(QvReadTemplateItems(h, &items));
    EXPECT_EQ(h.extended, name == 300);
    EXPECT_EQ(h.style, 0x80C800C8u);
    EXPECT_EQ(h.cx, name == 300 ? 220 : 100);
    EXPECT_EQ(Narrow(QvTemplateEntryText(h.face)), name == 300 ? "MS UI Gothic" : "MS Sans Serif");
    ASSERT_EQ(items.size(), expect[name].size());
    for (size_t i = 0; i < items.size(); ++i) {
      auto& e = expect[name][i];
      EXPECT_EQ(Narrow(QvTemplateEntryText(items[i].title)), e[0]);
      EXPECT_EQ(static_cast<int>(items[i].extended ? items[i].id : static_cast<short>(items[i].id)), std::stoi(e[1]));
      EXPECT_EQ(ClassName(items[i].cls), Upper(e[2]));
      EXPECT_EQ(items[i].style, static_cast<DWORD>(std::stoul(e[3], nullptr, 0)));
      EXPECT_EQ(items[i].x, std::stoi(e[4]));
      EXPECT_EQ(items[i].y, std::stoi(e[5]));
      EXPECT_EQ(items[i].cx, std::stoi(e[6]));
      EXPECT_EQ(items[i].cy, std::stoi(e[7]));
    }
    // The layer's reader agrees.
    pel::user::DialogTemplate t;
    ASSERT_TRUE(pel::user::ReadDialogTemplate(bytes.data(), bytes.size(), &t));
    ASSERT_EQ(t.items.size(), items.size());
    if (name == 300) {
      EXPECT_EQ(t.items[1].helpId, 0x5001u);
      // And the layer's dialog gives the control the help id of its extended item.
      HWND plain = CreateDialogIndirectParamA(nullptr, bytes.data(), nullptr, nullptr, 0);
      ASSERT_TRUE(plain);
      EXPECT_EQ(GetWindowContextHelpId(GetDlgItem(plain, 1001)), 0x5001u);
      DestroyWindow(plain);
    }
    // Written back unchanged: the same bytes.
    std::vector<BYTE> out;
    QvWriteTemplateHeader(h, &out);
    for (auto& it : items) QvWriteTemplateItem(it, &out);
    // The resource ends without the last item's padding.
    ASSERT_EQ(out.size(), (bytes.size() + 3) & ~size_t(3));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin()));
    EXPECT_EQ(out.size(), QvTemplateSize(h, items));
    // Prepared: only the windowed items stay (edit, list, the CLSID control). With the help
    // options the navigator starts with, the caption help button goes.
    DWORD options = QvSetDialogDefaults(0x30);
    CQvDialog dlg;
    const void* prepared = dlg.PrepareTemplate(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(prepared, bytes.data());
    QvDlgTemplateHeader ph;
    std::vector<QvDlgTemplateItem> pitems;
    ASSERT_TRUE(QvReadTemplateHeader(prepared, 0x10000, &ph));
    ASSERT_TRUE(QvReadTemplateItems(ph, &pitems));
    EXPECT_EQ(ph.extended, h.extended);
    EXPECT_EQ(ph.count, name == 300 ? 3 : 1);
    EXPECT_EQ(Narrow(QvTemplateEntryText(ph.face)), Narrow(QvTemplateEntryText(h.face)));
    if (name == 300) {
      EXPECT_EQ(Narrow(QvTemplateEntryText(pitems[2].cls)), "PLDropDownColorSelect10");
      EXPECT_EQ(pitems[2].style & WS_BORDER, static_cast<DWORD>(WS_BORDER));
      EXPECT_EQ(ph.exStyle & WS_EX_CONTEXTHELP, 0u);  // the caption help button is off by default
      EXPECT_EQ(dlg.defaultId_, 1);
    }
    QvSetDialogDefaults(options);
  }
}
#endif

TEST(QvDlgTemplate, CutTemplatesAreRefusedWithoutReadingPastThem) {
  HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(7300), RT_DIALOG);
  ASSERT_TRUE(r);
  auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, r)));
  size_t size = SizeofResource(nullptr, r);
  for (size_t cut = 0; cut < size; ++cut) {
    std::vector<BYTE> part(data, data + cut);
    QvDlgTemplateHeader h;
    std::vector<QvDlgTemplateItem> items;
    bool ok = QvReadTemplateHeader(part.data(), part.size(), &h) && QvReadTemplateItems(h, &items);
    // The last item's padding may be cut without loss; anything else fails.
    if (ok) {
      EXPECT_GE(cut + 3, size) << cut;
    }
  }
}

TEST(QvEnsureWindowClass, TrelkNamesWithTwoOrFiveNumbersOnly) {
  WCHAR* two = QvRegisterKitWindowClass(nullptr, 0x8, nullptr, nullptr, nullptr);
  std::string twoName = Narrow(reinterpret_cast<const char16_t*>(two));
  QvFreeKitName(two);
  auto entry = [](const std::string& name) {
    std::u16string w = pel::cp932::ToUtf16(name).value_or(u"");
    std::vector<BYTE> b((w.size() + 1) * 2, 0);
    memcpy(b.data(), w.data(), w.size() * 2);
    return b;
  };
  struct Case {
    std::string name;
    BOOL accepted;
  } cases[] = {
      {twoName, TRUE},
      {"Trelk:0:20", TRUE},
      {"Trelk:0:20:0:6:0", TRUE},
      {"Trelk:0:20:0:0:0", FALSE},  // made with zeros, the name has two numbers
      {"Trelk:0:20:0", FALSE},
      {"Trelk:0:20x", FALSE},
      {"Trelk:0:20:", FALSE},
      {"Trelk:", FALSE},
      {"NoSuchClass", FALSE},
  };
  for (auto& c : cases) {
    auto e = entry(c.name);
    EXPECT_EQ(QvEnsureWindowClass(e.data(), nullptr), c.accepted) << c.name;
  }
  WNDCLASSA wc{};
  EXPECT_TRUE(GetClassInfoA(nullptr, "Trelk:0:20", &wc));
  EXPECT_FALSE(GetClassInfoA(nullptr, "Trelk:0:20:0", &wc));
}

namespace {

// A kit dialog driven by a script: each step runs from the queue, after the keys and clicks the
// steps before it posted have been handled.
class ScriptedDialog : public CQvDialog {
 public:
  explicit ScriptedDialog(UINT id) : CQvDialog(id) {}
  std::vector<std::function<void(ScriptedDialog&)>> steps;
  std::vector<std::pair<int, int>> commands;
  LRESULT initResult = -5;

  static constexpr UINT kStep = WM_APP + 7;
  void Next() { PostMessage(kStep); }
  HWND Focus() { return ::GetFocus(); }
  void Key(WPARAM vk) {
    HWND to = Focus() ? Focus() : m_hWnd;
    ::PostMessageA(to, WM_KEYDOWN, vk, 0);
    ::PostMessageA(to, WM_KEYUP, vk, 0);
  }
  POINT Centre(int id) {
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    FindItem(id)->GetWindowPlacement(&p);
    return POINT{(p.rcNormalPosition.left + p.rcNormalPosition.right) / 2,
                 (p.rcNormalPosition.top + p.rcNormalPosition.bottom) / 2};
  }
  void Mouse(UINT msg, POINT p) { ::PostMessageA(m_hWnd, msg, 0, MAKELPARAM(p.x, p.y)); }
  int FocusId() { return QvGetFocusItem() ? QvGetFocusItem()->GetDlgCtrlID() : 0; }

  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back({LOWORD(wParam), HIWORD(wParam)});
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_INITDIALOG) {
      initResult = CQvDialog::WindowProc(msg, wParam, lParam);
      Next();
      return initResult;
    }
    if (msg == kStep) {
      if (next_ < steps.size()) steps[next_++](*this);
      if (next_ < steps.size()) Next();
      return 0;
    }
    return CQvDialog::WindowProc(msg, wParam, lParam);
  }

 private:
  size_t next_ = 0;
};

}  // namespace

TEST(QvDialogModal, KeysClicksAndHelpReachTheItemsAsInADialogBox) {
  FreshRegistrations();
  ScriptedDialog dlg(7300);
  std::vector<int> tabs, checks;
  size_t commandsBefore = 0;
  int enterOnList = 0, listCount = 0;
  std::string firstString, tipText;
  pel::user::ClearWinHelpCalls();
  auto& s = dlg.steps;
  s.push_back([&](ScriptedDialog& d) {
    tabs.push_back(d.FocusId());
    listCount = static_cast<int>(::SendMessageA(::GetDlgItem(d.m_hWnd, 1005), LB_GETCOUNT, 0, 0));
    char buffer[32] = {};
    ::SendMessageA(::GetDlgItem(d.m_hWnd, 1005), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer));
    firstString = buffer;
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = d.m_hWnd;
    info.uId = 1004;
    char tip[64] = {};
    info.lpszText = tip;
    if (d.tooltip_ && ::SendMessageA(d.tooltip_, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info))) tipText = tip;
    pel::gdi::SaveWindowPng(d.m_hWnd, std::string(PEL_BIN_DIR) + "/../qvkit_dialog.png");
  });
  for (int i = 0; i < 8; ++i) {
    s.push_back([&](ScriptedDialog& d) { d.Key(VK_TAB); });
    s.push_back([&](ScriptedDialog& d) { tabs.push_back(d.FocusId()); });
  }
  // Space on the Cancel button: one click.
  s.push_back([&](ScriptedDialog& d) {
    QvGotoDlgCtrl(d.FindItem(2));
    commandsBefore = d.commands.size();
    d.Key(VK_SPACE);
  });
  s.push_back([&](ScriptedDialog& d) {
    EXPECT_EQ(d.commands.size(), commandsBefore + 1);
    if (d.commands.size() > commandsBefore) {
      EXPECT_EQ(d.commands.back(), std::make_pair(2, 0));
    }
    commandsBefore = d.commands.size();
    POINT c = d.Centre(2);
    d.Mouse(WM_LBUTTONDOWN, c);
    d.Mouse(WM_MOUSEMOVE, POINT{c.x, c.y - 200});
    d.Mouse(WM_LBUTTONUP, POINT{c.x, c.y - 200});
  });
  s.push_back([&](ScriptedDialog& d) { EXPECT_EQ(d.commands.size(), commandsBefore); });
  for (int i = 0; i < 3; ++i) {
    s.push_back([&](ScriptedDialog& d) {
      POINT c = d.Centre(1004);
      d.Mouse(WM_LBUTTONDOWN, c);
      d.Mouse(WM_LBUTTONUP, c);
    });
    s.push_back([&](ScriptedDialog& d) { checks.push_back(static_cast<int>(d.FindItem(1004)->SendMessage(BM_GETCHECK, 0, 0))); });
  }
  s.push_back([&](ScriptedDialog& d) {
    QvGotoDlgCtrl(d.FindItem(1005));
    commandsBefore = d.commands.size();
    d.Key(VK_RETURN);
  });
  s.push_back([&](ScriptedDialog& d) {
    if (d.commands.size() > commandsBefore) enterOnList = d.commands[commandsBefore].first;
    commandsBefore = d.commands.size();
    d.Key(VK_ESCAPE);
  });
  s.push_back([&](ScriptedDialog& d) {
    ASSERT_GT(d.commands.size(), commandsBefore);
    EXPECT_EQ(d.commands[commandsBefore].first, IDCANCEL);
    QvGotoDlgCtrl(d.FindItem(1002));
    d.Key(VK_F1);
  });
  // F1 comes back through the queue as its own message (posted when the key is translated).
  s.push_back([&](ScriptedDialog&) {});
  // Access keys: a radio button's key focuses and clicks it (it unchecks the other of its
  // group), an arrow moves back in the group and clicks, a label's key focuses what follows.
  std::vector<int> radio;
  int afterLabel = 0;
  auto post = [](ScriptedDialog& d, UINT msg, WPARAM w) {
    HWND to = d.Focus() ? d.Focus() : d.m_hWnd;
    ::PostMessageA(to, msg, w, 0);
  };
  auto checked = [&](ScriptedDialog& d) {
    radio.push_back(static_cast<int>(d.FindItem(1002)->SendMessage(BM_GETCHECK, 0, 0)) * 10 +
                    static_cast<int>(d.FindItem(1003)->SendMessage(BM_GETCHECK, 0, 0)));
  };
  s.push_back([&](ScriptedDialog& d) { post(d, WM_CHAR, 'a'); });
  s.push_back([&](ScriptedDialog& d) { checked(d); post(d, WM_CHAR, 'b'); });
  s.push_back([&](ScriptedDialog& d) {
    checked(d);
    radio.push_back(d.FocusId());
    post(d, WM_KEYDOWN, VK_UP);
  });
  s.push_back([&](ScriptedDialog& d) {
    checked(d);
    radio.push_back(d.FocusId());
    post(d, WM_CHAR, 'n');
  });
  s.push_back([&](ScriptedDialog& d) { afterLabel = d.FocusId(); });
  // A right click on the edit asks for its popup help (on a radio button it would find the
  // group box first, which has none); a window made later gets an item of the dialog.
  size_t helpBefore = 0;
  bool laterHasItem = false;
  s.push_back([&](ScriptedDialog& d) {
    helpBefore = pel::user::WinHelpCalls().size();
    HWND edit = ::GetDlgItem(d.m_hWnd, 1001);
    ::PostMessageA(edit, WM_RBUTTONDOWN, 0, MAKELPARAM(3, 3));
    ::PostMessageA(edit, WM_RBUTTONUP, 0, MAKELPARAM(3, 3));
    CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, d.m_hWnd, reinterpret_cast<HMENU>(1200),
                    nullptr, nullptr);
    laterHasItem = d.FindItem(1200) && d.FindItem(1200)->GetSafeHwnd() == ::GetDlgItem(d.m_hWnd, 1200);
  });
  s.push_back([&](ScriptedDialog&) {
    auto calls = pel::user::WinHelpCalls();
    ASSERT_EQ(calls.size(), helpBefore + 1);
    EXPECT_EQ(calls.back().command, static_cast<UINT>(HELP_CONTEXTPOPUP));
    EXPECT_EQ(calls.back().data, 0x5001u);
  });
  s.push_back([&](ScriptedDialog& d) { d.EndDialog(77); });

  EXPECT_EQ(dlg.DoModal(), 77);
  EXPECT_EQ(dlg.initResult, FALSE);  // the kit set the focus itself
  // The tab stops in template order, round to the first again.
  EXPECT_EQ(tabs, (std::vector<int>{1001, 1002, 1004, 1005, 1006, 1, 2, 9, 1001}));
  EXPECT_EQ(checks, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(enterOnList, IDOK);
  EXPECT_EQ(listCount, 2);
  EXPECT_EQ(firstString, "alpha");
  EXPECT_EQ(tipText, "Three states");
  EXPECT_EQ(radio, (std::vector<int>{10, 1, 1003, 10, 1002}));  // Alpha, Beta; focus
  EXPECT_EQ(afterLabel, 1001);
  EXPECT_TRUE(laterHasItem);
  auto help = pel::user::WinHelpCalls();
  // F1 on the focused radio button first, the right click on the edit after it.
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0].command, static_cast<UINT>(HELP_CONTEXTPOPUP));
  EXPECT_EQ(help[0].data, 0x5002u);
  EXPECT_EQ(help[1].data, 0x5001u);
  EXPECT_EQ(QvKitDialogCount(), 0);
}

TEST(QvDialogModal, ContextHelpModeAsksForTheItemUnderThePointer) {
  FreshRegistrations();
  ScriptedDialog dlg(7300);
  pel::user::ClearWinHelpCalls();
  std::vector<DWORD> asked;
  auto helpAt = [&](ScriptedDialog& d, POINT client) {
    size_t before = pel::user::WinHelpCalls().size();
    ::ClientToScreen(d.m_hWnd, &client);
    pel::user::MouseInput(WM_MOUSEMOVE, client, 0);
    d.contextHelpMode_ = TRUE;
    ::SendMessageA(d.m_hWnd, WM_HELP, 0, 0);
    d.contextHelpMode_ = FALSE;
    auto calls = pel::user::WinHelpCalls();
    asked.push_back(calls.size() > before ? static_cast<DWORD>(calls.back().data) : 0);
    if (calls.size() > before) {
      EXPECT_EQ(calls.back().command, static_cast<UINT>(HELP_CONTEXTPOPUP));
    }
  };
  dlg.steps.push_back([&](ScriptedDialog& d) {
    d.options_ |= QVDLG_CAPTIONHELP;
    QvGotoDlgCtrl(d.FindItem(1002));  // the focus is elsewhere: the pointer decides
    helpAt(d, d.Centre(1001));
    helpAt(d, POINT{-50, -50});  // outside every item: no help
    d.options_ &= ~static_cast<DWORD>(QVDLG_CAPTIONHELP);
    helpAt(d, d.Centre(1001));  // without the option nothing is asked for
    d.EndDialog(5);
  });
  EXPECT_EQ(dlg.DoModal(), 5);
  EXPECT_EQ(asked, (std::vector<DWORD>{0x5001, 0, 0}));
}

TEST(QvDialogModal, OldSansFacesGiveTheSystemFontAndEightPointsItsOwnSize) {
  struct Case {
    UINT id;
    bool stock;
  } cases[] = {{7301, true}, {7302, false}};
  for (auto& c : cases) {
    ScriptedDialog dlg(c.id);
    HFONT font = nullptr;
    std::string face;
    dlg.steps.push_back([&](ScriptedDialog& d) {
      font = reinterpret_cast<HFONT>(d.SendMessage(WM_GETFONT));
      LOGFONTA lf{};
      GetObjectA(font, sizeof lf, &lf);
      face = lf.lfFaceName;
      d.EndDialog(1);
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    LOGFONTA system{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof system, &system);
    EXPECT_EQ(font == GetStockObject(DEFAULT_GUI_FONT), c.stock) << c.id;
    EXPECT_EQ(face, system.lfFaceName) << c.id;
  }
}

TEST(QvDialogModal, NoTemplateAnswersMinusOne) {
  CQvDialog dlg(7999);
  EXPECT_EQ(dlg.DoModal(), -1);
}

namespace {
struct PersistedCtrl : CQvCtrlWnd {
  PersistedCtrl() { Core().SetPersistsVersion(true); }
};
}  // namespace

TEST(QvDialogInit, KitControlsLoadTheirPropertiesAndBadInitDataEndsTheDialog) {
  CQvCtrlClass record;
  record.Register(u"{CCCCCCCC-0000-1111-2222-333333333333}", u"KitDialogCtrl10", &QvMakeCtrl<PersistedCtrl>, 0x88, 0, 0);
  {
    ScriptedDialog dlg(7100);
    COLORREF back = 0;
    uint32_t mask = 0;
    dlg.steps.push_back([&](ScriptedDialog& d) {
      auto* wnd = dynamic_cast<PersistedCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(d.m_hWnd, 1001)));
      ASSERT_NE(wnd, nullptr);
      back = wnd->Core().backColor;
      mask = wnd->Core().stockMask;
      d.EndDialog(5);
    });
    EXPECT_EQ(dlg.DoModal(), 5);
    EXPECT_EQ(back, 0xFFFFFFu);
    EXPECT_EQ(mask, 0x4Du);
  }
  {
    // A record whose length runs past the data: the dialog cannot start.
    static const BYTE cut[] = {0xE9, 0x03, 0x76, 0x03, 0x40, 0, 0, 0, 1, 2, 3};
    ScriptedDialog dlg(7100);
    dlg.initData_ = cut;
    dlg.initSize_ = sizeof cut;
    EXPECT_EQ(dlg.DoModal(), -1);
  }
  record.Unregister();
  EXPECT_EQ(QvKitDialogCount(), 0);
}

TEST(QvDialogInit, OutsideControlsComeFromTheContainerWithTheirRecordsAndGoWithTheDialog) {
  ASSERT_EQ(0, pel::testing::RunProgram(
                   {pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("ole_testcontrol.so")}));
  ASSERT_EQ(S_OK, CoInitialize(nullptr));
  HWND dialog = nullptr, control = nullptr;
  {
    ScriptedDialog dlg(7110);
    int32_t value = 0;
    int strings = 0;
    bool itemHeld = false, tabReaches = false;
    dlg.steps.push_back([&](ScriptedDialog& d) {
      dialog = d.m_hWnd;
      control = ::GetDlgItem(d.m_hWnd, 1001);
      pel::com::ControlSite* site = framekit::ContainerSiteOf(control);
      ASSERT_NE(site, nullptr);
      pel::com::Variant v;
      EXPECT_EQ(S_OK, site->GetProperty(2, VT_I4, &v));
      value = v.lVal;
      strings = static_cast<int>(::SendDlgItemMessageA(d.m_hWnd, 1002, CB_GETCOUNT, 0, 0));
      // The control is one of the dialog's items, in template order.
      CQvDlgItem* item = CQvDlgItem::FromHandle(control);
      itemHeld = item && item->dialog_ == &d;
      tabReaches = item && d.GetNextTabItem(item, FALSE) == d.FindItem(1002);
      pel::gdi::SaveWindowPng(d.m_hWnd, std::string(PEL_BIN_DIR) + "/../qvkit_outside.png");
      d.EndDialog(3);
    });
    EXPECT_EQ(dlg.DoModal(), 3);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(strings, 2);
    EXPECT_TRUE(itemHeld);
    EXPECT_TRUE(tabReaches);
  }
  EXPECT_TRUE(control);
  EXPECT_EQ(framekit::ContainerSiteCount(dialog), 0u);
  EXPECT_EQ(framekit::ContainerSiteOf(control), nullptr);
  {
    // A class no server provides: the dialog cannot start.
    ScriptedDialog dlg(7111);
    EXPECT_EQ(dlg.DoModal(), -1);
  }
  {
    // A list string whose text runs past its record is refused with the rest.
    static const BYTE unended[] = {0xEA, 0x03, 0x43, 0x01, 0x03, 0, 0, 0, 'o', 'n', 'e', 0, 0};
    ScriptedDialog dlg(7110);
    dlg.initData_ = unended;
    dlg.initSize_ = sizeof unended;
    EXPECT_EQ(dlg.DoModal(), -1);
  }
  EXPECT_EQ(QvKitDialogCount(), 0);
  CoUninitialize();
}

// On the display: a screenshot of the dialog's client area (ImageMagick's import) is the client
// area of the window's dump, windowless statics and the etched group box included.
TEST(QvDialogDisplay, OnTheDisplayTheScreenShowsTheDialogsDump) {
  if (!pel::user::DisplayConnected()) FAIL() << "no X display: the display tests run under xvfb-run";
  if (system("command -v import >/dev/null") != 0) FAIL() << "ImageMagick's import is not installed";
  FreshRegistrations();
  pel::testing::ScratchDir scratch("kitshots");
  const std::string dir = scratch.path();
  int differ = -1, width = 0, height = 0;
  RECT client{};
  bool mapped = false;
  ScriptedDialog dlg(7300);
  dlg.steps.push_back([&](ScriptedDialog& d) {
    ::SetWindowPos(d.m_hWnd, nullptr, 30, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    unsigned long xw = 0;
    mapped = PumpUntil([&] { return (xw = pel::user::DisplayWindowOf(d.m_hWnd)) != 0; });
    if (!mapped) return d.EndDialog(1);
    ::GetClientRect(d.m_hWnd, &client);
    RECT window{};
    ::GetWindowRect(d.m_hWnd, &window);
    POINT origin{0, 0};
    ::ClientToScreen(d.m_hWnd, &origin);
    const std::string shot = dir + "/shot.png", dump = dir + "/dump.png";
    // The display paints when it has been told to: compare until the picture is there.
    PumpUntil([&] {
      pel::testing::Picture a, b;
      if (!pel::gdi::SaveWindowPng(d.m_hWnd, dump)) return false;
      pel::user::DisplaySync();
      if (system(("import -window " + std::to_string(xw) + " " + shot + " 2>/dev/null").c_str()) != 0) return false;
      if (!pel::testing::ReadPng(dump, &a) || !pel::testing::ReadPng(shot, &b)) return false;
      width = b.width, height = b.height;
      if (b.width != client.right || b.height != client.bottom) return false;
      differ = 0;
      for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
          differ += b.At(x, y) != a.At(x + origin.x - window.left, y + origin.y - window.top);
      return differ == 0;
    });
    if (const char* keep = getenv("PEL_KEEP_SHOTS")) (void)system(("cp " + dir + "/*.png " + keep).c_str());
    d.EndDialog(1);
  });
  EXPECT_EQ(dlg.DoModal(), 1);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(width, client.right);
  EXPECT_EQ(height, client.bottom);
  EXPECT_EQ(differ, 0);
}

// A screen driver outside the dialog follows Tab over its windowless items, which it learns of
// by asking the dialog: with the kit's own order no fault; with a Tab that skips the windowless
// Cancel button, the fault names the items as they are.
class TabDialog : public CQvDialog {
 public:
  explicit TabDialog(bool skipCancel) : CQvDialog(7300), skipCancel_(skipCancel) {}
  static constexpr UINT kEnd = WM_APP + 9;
  std::vector<pel::testing::DriveRow> rows;

  BOOL OnTabKey(MSG* msg) override {
    CQvDlgItem* focus = QvGetFocusItem();
    if (skipCancel_ && focus && focus->GetDlgCtrlID() == IDOK && GetKeyState(VK_SHIFT) >= 0) {
      QvGotoDlgCtrl(FindItem(9));
      return TRUE;
    }
    return CQvDialog::OnTabKey(msg);
  }
  BOOL OnCommand(WPARAM, LPARAM) override { return TRUE; }  // nothing ends it but the drive
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_INITDIALOG) {
      LRESULT r = CQvDialog::WindowProc(msg, wParam, lParam);
      HWND self = m_hWnd;
      driver_ = std::thread([this, self] {
        rows = pel::testing::DriveWindow(self, {.japanese = false});
        ::PostMessageA(self, kEnd, 0, 0);
      });
      return r;
    }
    if (msg == kEnd) {
      driver_.join();
      EndDialog(1);
      return 0;
    }
    return CQvDialog::WindowProc(msg, wParam, lParam);
  }

 private:
  bool skipCancel_;
  std::thread driver_;
};

TEST(QvDialogDisplay, OnTheDisplayTheDriverFollowsTabOverWindowlessItems) {
  if (!pel::user::DisplayConnected()) FAIL() << "no X display: the display tests run under xvfb-run";
  FreshRegistrations();
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "Tab skipping Cancel" : "the kit's Tab");
    TabDialog dlg(skip);
    ASSERT_EQ(dlg.DoModal(), 1);
    const pel::testing::DriveRow* tab = nullptr;
    for (const auto& r : dlg.rows)
      if (r.check == "tab") tab = &r;
    ASSERT_TRUE(tab) << pel::testing::FormatRows(dlg.rows);
    EXPECT_EQ(tab->tried, 1);
    if (!skip) {
      EXPECT_TRUE(tab->faults.empty()) << pel::testing::FormatRows(dlg.rows);
    } else {
      ASSERT_EQ(tab->faults.size(), 1u) << pel::testing::FormatRows(dlg.rows);
      const std::string& f = tab->faults[0];
      EXPECT_EQ(f.rfind("Tab from the windowless item 1 of ", 0), 0u) << f;
      EXPECT_NE(f.find("went to the windowless item 9 of "), std::string::npos) << f;
      EXPECT_NE(f.find("not the windowless item 2 of "), std::string::npos) << f;
    }
  }
}

TEST(QvDialogIme, EveryInputModeNumberOfAnItemNamesItsOwnForm) {
  struct Case {
    WORD kitMode;
    const char* form;
  } cases[] = {
      {4, "hiragana"},
      {5, "full-width katakana"},
      {6, "half-width katakana"},
      {7, "full-width alphanumeric"},
      {8, "half-width alphanumeric"},
      {104, "hiragana, kana typing"},
      {105, "full-width katakana, kana typing"},
      {106, "half-width katakana, kana typing"},
      {107, "full-width alphanumeric, kana typing"},
      {108, "half-width alphanumeric, kana typing"},
  };
  std::vector<std::string> forms;
  std::vector<DWORD> conversions;
  ScriptedDialog dlg(7300);
  dlg.steps.push_back([&](ScriptedDialog& d) {
    HWND edit = ::GetDlgItem(d.m_hWnd, 1001);
    CQvDlgItem* item = d.FindItem(1001);
    WORD saved = item->imeMode_;
    for (const auto& c : cases) {
      item->imeMode_ = c.kitMode;
      item->ApplyImeMode(edit);
      HIMC context = IvrGetContext(edit);
      const IVRCONVERSIONFORM* f = IvrConversionForm(IvrGetConversionMode(context));
      forms.push_back(f ? f->name : "?");
      if (f) conversions.push_back(f->conversion);
      EXPECT_TRUE(IvrGetOpenStatus(context)) << c.kitMode;
      IvrReleaseContext(edit, context);
    }
    item->imeMode_ = saved;
    d.EndDialog(1);
  });
  EXPECT_EQ(dlg.DoModal(), 1);
  std::vector<std::string> expected;
  for (const auto& c : cases) expected.push_back(c.form);
  EXPECT_EQ(forms, expected);
  // Ten forms, each with bits of its own; the kana-typed ones differ from the others only there.
  ASSERT_EQ(conversions.size(), 10u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(conversions[i], conversions[i + 5] | IME_CMODE_ROMAN) << i;
  EXPECT_EQ(std::set<DWORD>(conversions.begin(), conversions.end()).size(), 10u);
  EXPECT_EQ(conversions[0] & (IME_CMODE_NATIVE | IME_CMODE_KATAKANA | IME_CMODE_FULLSHAPE),
            static_cast<DWORD>(IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE));
  EXPECT_EQ(conversions[4] & ~static_cast<DWORD>(IME_CMODE_ROMAN), 0u);
  EXPECT_EQ(IvrConversionForm(0x10000), nullptr);
  EXPECT_EQ(IvrConversionForm(0xB0001), nullptr);
  EXPECT_EQ(IvrConversionForm(IME_CMODE_NATIVE), nullptr);
}

TEST(QvDialogIme, AnEditFollowsTheRememberedStateAndRecordsTheUsersOnLeaving) {
  DWORD before = QvGetImeState();
  QvSetDefaultImeState(4);
  EXPECT_EQ(QvGetImeState(), 0x80010001u);
  ScriptedDialog dlg(7300);
  DWORD conversion = 0, sentence = 0;
  BOOL open = FALSE;
  WORD editMode = 9, listMode = 9;
  dlg.steps.push_back([&](ScriptedDialog& d) {
    editMode = d.FindItem(1001)->imeMode_;
    listMode = d.FindItem(1005)->imeMode_;
    HWND edit = ::GetDlgItem(d.m_hWnd, 1001);
    QvGotoDlgCtrl(d.FindItem(1001));
    HIMC c = ImmGetContext(edit);
    ImmGetConversionStatus(c, &conversion, &sentence);
    open = ImmGetOpenStatus(c);
    // The user turns the input method off and picks another mode, then leaves the edit.
    ImmSetOpenStatus(c, FALSE);
    ImmSetConversionStatus(c, 0x20001, 0);
    ImmReleaseContext(edit, c);
    QvGotoDlgCtrl(d.FindItem(1004));
    d.EndDialog(1);
  });
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_EQ(editMode, 0);  // text input follows the remembered state
  EXPECT_EQ(listMode, 3);  // a system list box takes no text
  EXPECT_EQ(conversion, 0x10001u);
  EXPECT_TRUE(open);
  EXPECT_EQ(QvGetImeState(), 0x20001u);  // closed, the user's mode
  QvSetDefaultImeState(104);
  EXPECT_EQ(QvGetImeState(), 0x80060001u);
  QvSetDefaultImeState(9);
  EXPECT_EQ(QvGetImeState(), 1u);
  (void)before;
}

TEST(QvDialogModal, ContextHelpUnderThePointerLooksInsideAPage) {
  ScriptedDialog dlg(7302);
  CQvDialog page(7303);
  pel::user::ClearWinHelpCalls();
  DWORD asked = 0;
  dlg.steps.push_back([&](ScriptedDialog& d) {
    HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(7303), RT_DIALOG);
    ASSERT_TRUE(page.CreateIndirect(LockResource(LoadResource(nullptr, r)), &d, nullptr));
    // Below the parent's own items, so that only the page is under its edit.
    ::SetWindowPos(page.m_hWnd, nullptr, 0, 52, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(page.SetItemContextHelpId(2001, 0x7201));
    d.options_ |= QVDLG_CAPTIONHELP;
    RECT item{};
    ::GetWindowRect(page.FindItem(2001)->GetSafeHwnd(), &item);
    pel::user::MouseInput(WM_MOUSEMOVE, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}, 0);
    d.contextHelpMode_ = TRUE;
    ::SendMessageA(d.m_hWnd, WM_HELP, 0, 0);
    d.contextHelpMode_ = FALSE;
    auto calls = pel::user::WinHelpCalls();
    if (!calls.empty()) asked = static_cast<DWORD>(calls.back().data);
    d.EndDialog(1);
  });
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_EQ(asked, 0x7201u);
}

// The help command and the help button are the dialog's own: they ask for help and reach no
// command handler; any other command does.
TEST(QvDialogModal, HelpCommandsAreTakenByTheDialog) {
  ScriptedDialog dlg(7302);
  pel::user::ClearWinHelpCalls();
  std::vector<std::pair<int, int>> commands;
  std::vector<pel::user::WinHelpCall> help;
  dlg.steps.push_back([&](ScriptedDialog& d) {
    ::SetWindowContextHelpId(d.m_hWnd, 0x7311);
    const size_t before = d.commands.size();
    ::SendMessageA(d.m_hWnd, WM_COMMAND, IDHELP, 0);
    ::SendMessageA(d.m_hWnd, WM_COMMAND, 0xE146, 0);
    ::SendMessageA(d.m_hWnd, WM_COMMAND, 1234, 0);
    commands.assign(d.commands.begin() + static_cast<std::ptrdiff_t>(before), d.commands.end());
    help = pel::user::WinHelpCalls();
    d.EndDialog(1);
  });
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{1234, 0}}));
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(help[0].data, 0x7311u);
}

TEST(QvDialogModal, TabGoesThroughAPageAndBackToItsParent) {
  ScriptedDialog dlg(7302);
  CQvDialog page(7303);
  std::vector<int> order;
  dlg.steps.push_back([&](ScriptedDialog& d) {
    HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(7303), RT_DIALOG);
    ASSERT_TRUE(page.CreateIndirect(LockResource(LoadResource(nullptr, r)), &d, nullptr));
    QvGotoDlgCtrl(d.FindItem(1001));
    order.push_back(d.FocusId());
  });
  for (int i = 0; i < 3; ++i) {
    dlg.steps.push_back([&](ScriptedDialog& d) { d.Key(VK_TAB); });
    dlg.steps.push_back([&](ScriptedDialog& d) { order.push_back(d.FocusId()); });
  }
  dlg.steps.push_back([&](ScriptedDialog& d) { d.EndDialog(1); });
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_EQ(order, (std::vector<int>{1001, 2001, 2002, 1001}));
}

// A windowless push button keeps the focus it is given however it comes (the dialog's first
// step, QvGotoDlgCtrl after the dialog had lost and regained activation, Tab, reactivation):
// the real focus stays on the dialog, Enter and Space press the button, the combo is left alone.
TEST(QvDialogModal, AWindowlessButtonKeepsTheFocusBesideACombo) {
  ScriptedDialog dlg(7304);
  HWND other = nullptr;
  std::vector<std::pair<int, bool>> seen;  // focus item, real focus on the dialog
  std::vector<std::pair<int, int>> pressed;
  auto look = [&](ScriptedDialog& d) { seen.push_back({d.FocusId(), ::GetFocus() == d.m_hWnd}); };
  auto away = [&](ScriptedDialog& d) {
    other = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ::SetActiveWindow(other);
    ::SetActiveWindow(d.m_hWnd);
    ::DestroyWindow(other);
  };
  auto& s = dlg.steps;
  s.push_back(look);
  s.push_back([&](ScriptedDialog& d) {
    QvGotoDlgCtrl(d.FindItem(1011));
    away(d);
    QvGotoDlgCtrl(d.FindItem(1010));
    look(d);
    d.Key(VK_TAB);
  });
  s.push_back([&](ScriptedDialog& d) { look(d); d.Key(VK_TAB); });
  s.push_back([&](ScriptedDialog& d) { look(d); d.Key(VK_TAB); });
  s.push_back([&](ScriptedDialog& d) {
    look(d);
    d.commands.clear();
    d.Key(VK_RETURN);
  });
  s.push_back([&](ScriptedDialog& d) { d.Key(VK_SPACE); });
  s.push_back([&](ScriptedDialog& d) {
    pressed = d.commands;
    away(d);
    look(d);
    d.EndDialog(1);
  });
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{
                      {1010, true}, {1010, true}, {1011, false}, {1, true}, {1010, true}, {1010, true}}));
  EXPECT_EQ(pressed, (std::vector<std::pair<int, int>>{{1010, 0}, {1010, BN_CLICKED}}));
}

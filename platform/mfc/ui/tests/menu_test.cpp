// A frame's menu kept up to date through the command route: the update handlers decide each
// item's state as its pop-up opens, and commands they disable are refused from menus and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "user/dialogs.h"

namespace {

constexpr UINT kSave = 500, kWrap = 501, kNobody = 502, kPlain = 503, kDeep = 504;

class CRuleFrame : public CFrameWnd {
 public:
  BOOL canSave = FALSE, wrap = TRUE, deepOn = FALSE;
  std::vector<std::string> ran;

 protected:
  afx_msg void OnSave() { ran.push_back("save"); }
  afx_msg void OnWrap() { ran.push_back("wrap"); }
  afx_msg void OnPlain() { ran.push_back("plain"); }
  afx_msg void OnDeep() { ran.push_back("deep"); }
  afx_msg void OnUpdateSave(CCmdUI* ui) { ui->Enable(canSave); }
  afx_msg void OnUpdateWrap(CCmdUI* ui) {
    ui->SetCheck(wrap);
    ui->SetText(wrap ? "折り返す(&W)\tCtrl+W" : "折り返さない(&W)\tCtrl+W");
  }
  afx_msg void OnUpdateDeep(CCmdUI* ui) { ui->Enable(deepOn); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRuleFrame, CFrameWnd)
  ON_COMMAND(kSave, OnSave)
  ON_COMMAND(kWrap, OnWrap)
  ON_COMMAND(kPlain, OnPlain)
  ON_COMMAND(kDeep, OnDeep)
  ON_UPDATE_COMMAND_UI(kSave, OnUpdateSave)
  ON_UPDATE_COMMAND_UI(kWrap, OnUpdateWrap)
  ON_UPDATE_COMMAND_UI(kDeep, OnUpdateDeep)
END_MESSAGE_MAP()

// ファイル: 保存 500, 折り返す 501 (checked), 誰も 502, 普通 503, その他 ▶ {奥 504}
struct Frame {
  Frame() {
    frame = new CRuleFrame;
    EXPECT_TRUE(frame->Create(nullptr, "規則"));
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, kDeep, "奥");
    file.CreatePopupMenu();
    file.AppendMenu(MF_STRING, kSave, "保存(&S)");
    file.AppendMenu(MF_STRING | MF_CHECKED, kWrap, "折り返す(&W)");
    file.AppendMenu(MF_SEPARATOR);
    file.AppendMenu(MF_STRING, kNobody, "誰も(&N)");
    file.AppendMenu(MF_STRING, kPlain, "普通(&P)");
    file.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "その他(&O)");
    bar.CreateMenu();
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(file.m_hMenu), "ファイル(&F)");
    file.Detach();  // the bar holds it now
    frame->SetMenu(&bar);
    bar.Detach();   // the frame destroys its menu
  }
  ~Frame() {
    if (::IsWindow(hwnd())) frame->DestroyWindow();
  }
  HWND hwnd() const { return frame->m_hWnd; }
  HMENU popup() const { return ::GetSubMenu(::GetMenu(hwnd()), 0); }
  UINT State(UINT id) const { return ::GetMenuState(popup(), id, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED); }
  std::string Text(UINT id) const {
    char text[64] = {};
    ::GetMenuStringA(popup(), id, text, sizeof text, MF_BYCOMMAND);
    return text;
  }
  CRuleFrame* frame;
  CMenu bar, file, sub;
};

TEST(MenuCmdUITest, APopupAsksTheRouteForEachItemsState) {
  Frame f;
  f.frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(f.popup()), 0);
  EXPECT_EQ(f.State(kSave), static_cast<UINT>(MF_GRAYED));    // its rule says no
  EXPECT_EQ(f.State(kWrap), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(f.Text(kWrap), "折り返す(&W)\tCtrl+W");
  EXPECT_EQ(f.State(kNobody), static_cast<UINT>(MF_GRAYED));  // no handler anywhere on the route
  EXPECT_EQ(f.State(kPlain), 0u);
  // The pop-up item follows its first command.
  EXPECT_EQ(::GetMenuState(f.popup(), 5, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));

  f.frame->canSave = TRUE;
  f.frame->wrap = FALSE;
  f.frame->deepOn = TRUE;
  f.frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(f.popup()), 0);
  EXPECT_EQ(f.State(kSave), 0u);
  EXPECT_EQ(f.State(kWrap), 0u);
  EXPECT_EQ(f.Text(kWrap), "折り返さない(&W)\tCtrl+W");
  EXPECT_EQ(::GetMenuItemID(f.popup(), 1), kWrap);  // the text changed in place
  EXPECT_EQ(::GetMenuState(f.popup(), 5, MF_BYPOSITION) & MF_GRAYED, 0u);

  // Without automatic enabling an item nobody handles stays as it was.
  ::EnableMenuItem(f.popup(), kNobody, MF_ENABLED);
  f.frame->m_bAutoMenuEnable = FALSE;
  f.frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(f.popup()), 0);
  EXPECT_EQ(f.State(kNobody), 0u);
}

TEST(MenuCmdUITest, DisabledCommandsAreDroppedFromMenusAndKeysOnly) {
  Frame f;
  f.frame->SendMessage(WM_COMMAND, MAKEWPARAM(kSave, 0), 0);  // as a menu sends it
  f.frame->SendMessage(WM_COMMAND, MAKEWPARAM(kSave, 1), 0);  // as an accelerator does
  EXPECT_TRUE(f.frame->ran.empty());
  f.frame->SendMessage(WM_COMMAND, MAKEWPARAM(kPlain, 0), 0);  // no rule: carried out
  EXPECT_EQ(f.frame->ran, (std::vector<std::string>{"plain"}));
  f.frame->canSave = TRUE;
  f.frame->SendMessage(WM_COMMAND, MAKEWPARAM(kSave, 0), 0);
  EXPECT_EQ(f.frame->ran, (std::vector<std::string>{"plain", "save"}));

  // A key: the layer prepares the menu before it reads the item, so the rule decides at once.
  ACCEL keys[] = {{FVIRTKEY, VK_F5, static_cast<WORD>(kDeep)}};
  f.frame->m_hAccelTable = ::CreateAcceleratorTableA(keys, 1);
  f.frame->ran.clear();
  MSG key{f.hwnd(), WM_KEYDOWN, VK_F5, 0, 0, {}};
  EXPECT_TRUE(f.frame->PreTranslateMessage(&key));  // taken either way
  EXPECT_TRUE(f.frame->ran.empty());
  f.frame->deepOn = TRUE;
  EXPECT_TRUE(f.frame->PreTranslateMessage(&key));
  EXPECT_EQ(f.frame->ran, (std::vector<std::string>{"deep"}));
  ::DestroyAcceleratorTable(f.frame->m_hAccelTable);
  f.frame->m_hAccelTable = nullptr;
}

TEST(MenuCmdUITest, MenuObjectsOwnOrWrapTheirHandles) {
  HMENU kept;
  {
    CMenu owned;
    ASSERT_TRUE(owned.CreatePopupMenu());
    owned.AppendMenu(MF_STRING, 7, "七");
    CString text;
    EXPECT_EQ(owned.GetMenuString(7, text, MF_BYCOMMAND), 2);
    EXPECT_STREQ(text, "七");
    kept = owned.m_hMenu;
    CMenu* wrapper = CMenu::FromHandle(kept);
    EXPECT_EQ(CMenu::FromHandle(kept), wrapper);
    EXPECT_EQ(wrapper->GetMenuItemID(0), 7u);
  }
  EXPECT_FALSE(::IsMenu(kept));  // the owner destroyed it; its wrapper goes at the next sweep
  CWnd::DeleteTempMap();
  HMENU other = ::CreatePopupMenu();
  CMenu::FromHandle(other);
  CWnd::DeleteTempMap();
  EXPECT_TRUE(::IsMenu(other));  // a wrapper never destroys its menu
  ::DestroyMenu(other);
}

}  // namespace

#include "host.h"

#include <functional>

#include "pel/regfixture.h"
#include "user/commdlg.h"

namespace linkshelf_test {

using pel::testing::DialogStep;

namespace {

// The newest visible top-level window of this thread that `fits`.
HWND Newest(const std::function<bool(HWND)>& fits) {
  struct Seek {
    const std::function<bool(HWND)>* fits;
    HWND found = nullptr;
  } seek{&fits};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Seek*>(p);
        if (IsWindowVisible(h) && !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD) && (*s->fits)(h)) s->found = h;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seek));
  return seek.found;
}

}  // namespace

DialogStep Answer(int button, std::string* text) {
  return {"*", [button, text](HWND) {
            HWND box = Newest([](HWND h) { return !GetDlgItem(h, 1027) && !GetDlgItem(h, edt1); });
            if (!box) return false;
            if (text) {
              char buf[512] = {};
              GetDlgItemTextA(box, 0xFFFF, buf, sizeof buf);
              *text = buf;
            }
            PostMessageA(box, WM_COMMAND, button, 0);
            return true;
          }};
}

DialogStep Pick(const std::string& title, const std::string& path) {
  return {title, [path](HWND d) {
            if (!GetDlgItem(d, edt1)) return false;
            SetDlgItemTextA(d, edt1, path.c_str());
            pel::testing::DialogScript::Click(d, IDOK);
            return true;
          }};
}

BEGIN_MESSAGE_MAP(MenuFrame, CFrameWnd)
  ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

void MenuFrame::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
  items.clear();
  for (int i = 0; popup && i < static_cast<int>(popup->GetMenuItemCount()); ++i) {
    const UINT id = popup->GetMenuItemID(i);
    const UINT state = popup->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
    items.emplace_back(id, id != 0 && !(state & (MF_GRAYED | MF_DISABLED)));
  }
}

Host::Host(const std::string& collection) {
  if (!collection.empty()) path = collection;
  pel::testing::SetRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\pellucrane\\boxkeeper\\User\\InternetLinks", "Path", path);
  frame = new MenuFrame;
  frame->Create(nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300));
  view = static_cast<CLinkshelfView*>(RUNTIME_CLASS(CLinkshelfView)->CreateObject());
  RECT client{};
  frame->GetClientRect(&client);
  view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, client, frame, AFX_IDW_PANE_FIRST, nullptr);
  frame->SetActiveView(view);
}

Host::~Host() { frame->DestroyWindow(); }  // the frame and the view delete themselves

void Host::AddFolderAndSite() {
  HTREEITEM a = Tree().AddFolder(Tree().GetRootItem(), "A");
  CSiteInfo info;
  info.url = "http://x/";
  Tree().AddSite(a, "t", info);
  view->SetModified(TRUE);
}

std::string Host::Caption() const {
  char text[512] = {};
  GetWindowTextA(frame->m_hWnd, text, sizeof text);
  return text;
}

namespace {

void Walk(CLinkCollection& tree, HTREEITEM first, int depth, std::vector<std::string>& out) {
  for (HTREEITEM at = first; at; at = tree.GetNextSiblingItem(at)) {
    out.push_back(std::string(static_cast<size_t>(depth), ' ') + static_cast<LPCSTR>(tree.GetItemText(at)));
    Walk(tree, tree.GetChildItem(at), depth + 1, out);
  }
}

}  // namespace

std::vector<std::string> Outline(CLinkCollection& tree) {
  std::vector<std::string> out;
  Walk(tree, tree.GetRootItem(), 0, out);
  return out;
}

HTREEITEM ItemNamed(CLinkCollection& tree, const std::string& text) {
  std::function<HTREEITEM(HTREEITEM)> seek = [&](HTREEITEM first) -> HTREEITEM {
    for (HTREEITEM at = first; at; at = tree.GetNextSiblingItem(at)) {
      if (text == static_cast<LPCSTR>(tree.GetItemText(at))) return at;
      if (HTREEITEM found = seek(tree.GetChildItem(at))) return found;
    }
    return nullptr;
  };
  return seek(tree.GetRootItem());
}

}  // namespace linkshelf_test

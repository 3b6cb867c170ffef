// CMenu: menu handles as objects, and the temporary wrappers FromHandle gives.
#include <memory>
#include <mutex>
#include <unordered_map>

#include "mfc/afxwin.h"

IMPLEMENT_DYNAMIC(CMenu, CObject)

namespace {

std::mutex& TempLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::unordered_map<HMENU, std::unique_ptr<CMenu>>& Temporary() {
  static auto* map = new std::unordered_map<HMENU, std::unique_ptr<CMenu>>;
  return *map;
}

}  // namespace

CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandle(HMENU menu) {
  if (!menu) return nullptr;
  std::lock_guard<std::mutex> guard(TempLock());
  auto& temp = Temporary();
  auto it = temp.find(menu);
  if (it != temp.end()) return it->second.get();
  auto wrapper = std::make_unique<CMenu>();
  wrapper->m_hMenu = menu;
  CMenu* out = wrapper.get();
  temp[menu] = std::move(wrapper);
  return out;
}

void CMenu::DeleteTempMap() {
  std::lock_guard<std::mutex> guard(TempLock());
  auto& temp = Temporary();
  for (auto it = temp.begin(); it != temp.end();) {
    if (!::IsMenu(it->first)) {
      it->second->m_hMenu = nullptr;  // a wrapper never destroys the menu
      it = temp.erase(it);
    } else {
      ++it;
    }
  }
}

BOOL CMenu::Attach(HMENU menu) {
  if (!menu || m_hMenu) return FALSE;
  m_hMenu = menu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::LoadMenu(UINT id) { return Attach(::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id))); }

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  HMENU h = Detach();
  return ::DestroyMenu(h);
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
  int n = ::GetMenuStringA(m_hMenu, item, nullptr, 0, flags);
  char* buffer = text.GetBuffer(n + 1);
  int got = ::GetMenuStringA(m_hMenu, item, buffer, n + 1, flags);
  text.ReleaseBuffer(got);
  return got;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

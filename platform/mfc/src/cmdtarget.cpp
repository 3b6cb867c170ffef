/*
 * Finds the handler for a message by walking a chain of static tables from the most derived class
 * to the base, then calls it. OnCmdMsg turns a command or notification into a search key for
 * FindEntry.
 */
#include "mfc/msgmap.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    // A null pfn ends each table. The first match wins, so a derived class overrides its base.
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      if (e->pRegistered) {
        if (message != 0 && *e->pRegistered == message) return e;
        continue;
      }
      if (e->nMessage != message) continue;
      if (message == WM_COMMAND || message == WM_NOTIFY) {
        // The id range includes both ends: 100 to 110 accepts 110 but not 111.
        if (e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
      } else {
        return e;
      }
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) {
  UINT message = WM_COMMAND;
  UINT code = static_cast<UINT>(nCode);
  if (HIWORD(code) == WM_NOTIFY && static_cast<UINT>(nCode) != CN_UPDATE_COMMAND_UI) {
    message = WM_NOTIFY;
    code = LOWORD(code);
  }
  const AFX_MSGMAP_ENTRY* e = FindEntry(message, code, nID);
  if (!e) return FALSE;
  // With handlerInfo the caller only asks who would handle the command; the handler is not run.
  if (handlerInfo) {
    handlerInfo->pTarget = this;
    return TRUE;
  }
  AfxCall call{message, MAKEWPARAM(nID, code), 0, pExtra, 0};
  e->pfn(this, call);
  return TRUE;
}

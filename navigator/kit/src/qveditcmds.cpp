// The edit commands that the text entry hosts share: which apply, running one, their menu.
#include "qvkit/qvedittext.h"

#include "user/clipboard.h"
#include "user/menus.h"
#include "user/ownedmenu.h"
#include "user/user.h"

UINT QvEditCommandMask(const CQvEditEngine* engine, bool selectionEnabled) {
  UINT mask = 0;
  if (engine->GetUndoKind()) mask |= QV_EDITMASK_UNDO;
  if (IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_UNICODETEXT)) mask |= QV_EDITMASK_PASTE;
  if (engine->HasSelection()) mask |= QV_EDITMASK_CUT | QV_EDITMASK_COPY | QV_EDITMASK_DELETE;
  if (!engine->IsEmpty() && selectionEnabled && !engine->IsAllSelected()) mask |= QV_EDITMASK_SELECTALL;
  return mask;
}

int QvRunEditCommand(CQvEditEngine* engine, UINT id) {
  int result = 0;
  switch (id) {
    case QV_EDITCMD_UNDO: result = engine->Undo(); break;
    case QV_EDITCMD_CUT: result = engine->Cut(); break;
    case QV_EDITCMD_COPY:
      engine->CopyToClipboard();
      engine->CancelSelection();
      break;
    case QV_EDITCMD_PASTE: result = engine->Paste(); break;
    case QV_EDITCMD_DELETE: result = engine->DeleteSelection(); break;
    case QV_EDITCMD_SELECTALL: engine->SelectAll(); break;
    default: return -1;
  }
  if (result != 1) return 0;
  engine->UpdateScrollRanges();
  engine->SetModify(1);
  return 1;
}

void QvTrackEditMenu(HWND owner, POINT screen, UINT mask) {
  pel::user::UniqueMenu menu(LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(QV_EDITMENU_ID)));
  if (!menu) return;  // no menu without its resource
  if (HMENU popup = GetSubMenu(menu.get(), 0)) {
    for (int i = 0; i < 6; ++i)
      EnableMenuItem(popup, QV_EDITCMD_UNDO + i, MF_BYCOMMAND | ((mask >> i) & 1 ? MF_ENABLED : MF_GRAYED));
    ::SetForegroundWindow(owner);
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr);
  }
}

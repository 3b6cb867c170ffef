// The kit's popup menu button notices, read apart from the dialog: the kit's button header and
// the navigator's wrappers each declare a class named CQvImageButton.
#include "menunotify.h"

#include "qvkit/qvmenubutton.h"

namespace thlm {

bool ReadMenuNotice(LPARAM lParam, MenuNotice* out) {
  auto* n = reinterpret_cast<const QvMenuButtonNotify*>(lParam);
  if (!n || !out) return false;
  if (n->hdr.code != QV_MENUBTN_INIT && n->hdr.code != QV_MENUBTN_COMMAND) return false;
  out->opening = n->hdr.code == QV_MENUBTN_INIT;
  out->menu = n->menu;
  out->item = n->item;
  return true;
}

}  // namespace thlm

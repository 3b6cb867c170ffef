// Classes of the kit that exist as run-time classes only: the tabbed dialog with its pages and
// tab control, and the tray icon. Nothing in the kit gives them behaviour of their own, so they
// are their bases under the kit's names, for code that finds them by name in the class list.
#pragma once

#include "mfc/afxctl.h"
#include "mfc/msgmap.h"
#include "qvkit/qvdialog.h"

class CQvTabbedPage : public CQvDialog {
  DECLARE_DYNAMIC(CQvTabbedPage)

 public:
  using CQvDialog::CQvDialog;
};

class CQvTabControl : public CTabCtrl {
  DECLARE_DYNAMIC(CQvTabControl)
};

class CQvTabbedDialog : public CQvDialog {
  DECLARE_DYNAMIC(CQvTabbedDialog)

 public:
  using CQvDialog::CQvDialog;
};

class CQvTrayIcon : public CCmdTarget {
  DECLARE_DYNCREATE(CQvTrayIcon)
};

// The kit's run-time classes in the order they join the class list when the kit's module
// loads; for tests.
int QvKitClassCount();
const CRuntimeClass* QvKitClass(int index);

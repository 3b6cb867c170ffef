// The window classes of the class library: the application object, windows with message
// maps, dialogs with data exchange, the control wrappers, frames, and the document/view set
// of a single-document program.
//
// Message maps name handlers bare, as the 4.2 library did (ON_COMMAND(IDOK, OnOK)); each
// ON_WM_ entry calls the handler of that name with the message's arguments unpacked, and the
// base versions of CWnd pass the message on to the default procedure. A window object is
// found from its handle while it lives (CWnd::FromHandlePermanent); FromHandle gives a
// temporary wrapper for handles that have none, freed once their window is gone. A temporary
// wrapper of a control is of the control's class (CButton for a button, CComboBox for a combo
// box, ...), so the usual cast of GetDlgItem's answer to that class is sound.
//
// The classes are declared in one header per concept; programs include this one.
#pragma once

#include "mfc/afxfwd.h"
#include "mfc/afxgdi.h"
#include "mfc/afxmsg.h"
#include "mfc/afxmenu.h"
#include "mfc/afxwnd.h"
#include "mfc/afxdd.h"
#include "mfc/afxdlg.h"
#include "mfc/afxpsh.h"
#include "mfc/afxfdlg.h"
#include "mfc/afxctl.h"
#include "mfc/afxframe.h"
#include "mfc/afxbars.h"
#include "mfc/afxdocv.h"
#include "mfc/afxapp.h"

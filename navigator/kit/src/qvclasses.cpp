// The kit's run-time class records, registered with the class list in one fixed order when the
// library loads (and taken off it again, in reverse, when it unloads). Classes that are not
// built yet take their place in the order when they come.
#include "qvkit/qvcolortable.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvgradtable.h"
#include "qvkit/qvoledata.h"
#include "qvkit/qvwindowless.h"

PEL_IMPLEMENT_DYNAMIC_RECORD(CQvDialog, CDialog)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvDlgItem, CObject)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvDlgItemWindow, CQvDlgItem)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvWindowlessStatic, CQvDlgItemWindowless)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvDlgItemWindowless, CQvDlgItem)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvWindowlessButton, CQvDlgItemWindowless)
PEL_IMPLEMENT_DYNCREATE_RECORD(CQvOleDataObject, CCmdTarget)
PEL_IMPLEMENT_DYNCREATE_RECORD(CQvOleClipboard, CQvOleDataObject)
PEL_IMPLEMENT_DYNCREATE_RECORD(CQvOleRegistry, CCmdTarget)

namespace {

// The order: CQvDialog, CQvDlgItem, CQvAliasWnd, CQvDlgItemWindow, CQvTabbedPage,
// CQvTabControl, CQvTabbedDialog, CQvWindowlessStatic, CQvDlgItemWindowless,
// CQvWindowlessButton, CQvWinApp, the data classes (CQvTransitionColorTable,
// CQvTransitionColor, CQvColorPalette, CxplGradationTable, CxplGradation,
// CxplHatchingPatternTable, CxplHatchingPattern, CQvListBoxItem, CqvBitmapListItem,
// CqvDropListTextItem, CQvImageListItem, CQvOleDataObject, CQvOleClipboard, CQvOleRegistry,
// CqvListItem), then CQvMDIFrame and CQvTrayIcon.
pel::mfc::ClassRegistration g_kitClasses[] = {
    pel::mfc::ClassRegistration(&CQvDialog::classCQvDialog),
    pel::mfc::ClassRegistration(&CQvDlgItem::classCQvDlgItem),
    pel::mfc::ClassRegistration(&CQvDlgItemWindow::classCQvDlgItemWindow),
    pel::mfc::ClassRegistration(&CQvWindowlessStatic::classCQvWindowlessStatic),
    pel::mfc::ClassRegistration(&CQvDlgItemWindowless::classCQvDlgItemWindowless),
    pel::mfc::ClassRegistration(&CQvWindowlessButton::classCQvWindowlessButton),
    pel::mfc::ClassRegistration(&CQvTransitionColorTable::classCQvTransitionColorTable),
    pel::mfc::ClassRegistration(&CQvTransitionColor::classCQvTransitionColor),
    pel::mfc::ClassRegistration(&CQvColorPalette::classCQvColorPalette),
    pel::mfc::ClassRegistration(&CxplGradationTable::classCxplGradationTable),
    pel::mfc::ClassRegistration(&CxplGradation::classCxplGradation),
    pel::mfc::ClassRegistration(&CxplHatchingPatternTable::classCxplHatchingPatternTable),
    pel::mfc::ClassRegistration(&CxplHatchingPattern::classCxplHatchingPattern),
    pel::mfc::ClassRegistration(&CQvOleDataObject::classCQvOleDataObject),
    pel::mfc::ClassRegistration(&CQvOleClipboard::classCQvOleClipboard),
    pel::mfc::ClassRegistration(&CQvOleRegistry::classCQvOleRegistry),
};

}  // namespace

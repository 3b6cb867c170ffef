// The kit's run-time class records, registered with the class list in one fixed order when the
// library loads (and taken off it again, in reverse, when it unloads).
#include "qvkit/qvclasses.h"

#include <iterator>
#include <utility>

#include "qvkit/qvalias.h"
#include "qvkit/qvappstate.h"
#include "qvkit/qvbitmaplist.h"
#include "qvkit/qvcolortable.h"
#include "qvkit/qvdroplist.h"
#include "qvkit/qvgradtable.h"
#include "qvkit/qvlistbox.h"
#include "qvkit/qvoledata.h"
#include "qvkit/qvpicture.h"
#include "qvkit/qvwindowless.h"

PEL_IMPLEMENT_DYNAMIC_RECORD(CQvDialog, CDialog)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvDlgItem, CObject)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvAliasWnd, CWnd)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvDlgItemWindow, CQvDlgItem)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvTabbedPage, CQvDialog)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvTabControl, CTabCtrl)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvTabbedDialog, CQvDialog)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvWindowlessStatic, CQvDlgItemWindowless)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvDlgItemWindowless, CQvDlgItem)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvWindowlessButton, CQvDlgItemWindowless)
PEL_IMPLEMENT_DYNAMIC_RECORD(CQvWinApp, CWinApp)
PEL_IMPLEMENT_DYNCREATE_RECORD(CQvListBoxItem, CqvListItem)
PEL_IMPLEMENT_DYNCREATE_RECORD(CqvBitmapListItem, CqvListItem)
PEL_IMPLEMENT_DYNCREATE_RECORD(CqvDropListTextItem, CqvListItem)
PEL_IMPLEMENT_DYNCREATE_RECORD(CQvImageListItem, CqvListItem)
PEL_IMPLEMENT_DYNCREATE_RECORD(CQvOleDataObject, CCmdTarget)
PEL_IMPLEMENT_DYNCREATE_RECORD(CQvOleClipboard, CQvOleDataObject)
PEL_IMPLEMENT_DYNCREATE_RECORD(CQvOleRegistry, CCmdTarget)
PEL_IMPLEMENT_DYNCREATE_RECORD(CqvListItem, CObject)
PEL_IMPLEMENT_DYNCREATE_RECORD(CQvMDIFrame, CFrameWnd)
PEL_IMPLEMENT_DYNCREATE_RECORD(CQvTrayIcon, CCmdTarget)

namespace {

// The dialog classes, the application class, the data classes (dynamically creatable), then
// the frame and the tray icon. The base list item is named among the data classes and again
// after the frame; a class joins the list once, so it stands at its first place.
CRuntimeClass* const kOrder[] = {
    &CQvDialog::classCQvDialog,
    &CQvDlgItem::classCQvDlgItem,
    &CQvAliasWnd::classCQvAliasWnd,
    &CQvDlgItemWindow::classCQvDlgItemWindow,
    &CQvTabbedPage::classCQvTabbedPage,
    &CQvTabControl::classCQvTabControl,
    &CQvTabbedDialog::classCQvTabbedDialog,
    &CQvWindowlessStatic::classCQvWindowlessStatic,
    &CQvDlgItemWindowless::classCQvDlgItemWindowless,
    &CQvWindowlessButton::classCQvWindowlessButton,
    &CQvWinApp::classCQvWinApp,
    &CQvTransitionColorTable::classCQvTransitionColorTable,
    &CQvTransitionColor::classCQvTransitionColor,
    &CQvColorPalette::classCQvColorPalette,
    &CxplGradationTable::classCxplGradationTable,
    &CxplGradation::classCxplGradation,
    &CxplHatchingPatternTable::classCxplHatchingPatternTable,
    &CxplHatchingPattern::classCxplHatchingPattern,
    &CQvListBoxItem::classCQvListBoxItem,
    &CqvBitmapListItem::classCqvBitmapListItem,
    &CqvDropListTextItem::classCqvDropListTextItem,
    &CQvImageListItem::classCQvImageListItem,
    &CQvOleDataObject::classCQvOleDataObject,
    &CQvOleClipboard::classCQvOleClipboard,
    &CQvOleRegistry::classCQvOleRegistry,
    &CqvListItem::classCqvListItem,
    &CQvMDIFrame::classCQvMDIFrame,
    &CQvTrayIcon::classCQvTrayIcon,
};

// One registration per record, made in the table's order (and undone in reverse).
template <size_t... I>
struct Registrations {
  pel::mfc::ClassRegistration at[sizeof...(I)] = {pel::mfc::ClassRegistration(kOrder[I])...};
};
template <size_t... I>
Registrations<I...> RegistrationsFor(std::index_sequence<I...>);
decltype(RegistrationsFor(std::make_index_sequence<std::size(kOrder)>())) g_kitClasses;

}  // namespace

int QvKitClassCount() { return int(std::size(kOrder)); }
const CRuntimeClass* QvKitClass(int index) {
  return index >= 0 && index < QvKitClassCount() ? kOrder[index] : nullptr;
}

// The built-in control table, the registered messages and the kit's start and end.
#include "qvkit/qvregistry.h"

#include <string>
#include <vector>

#include "com/unknown.h"
#include "qvkit/qvcoloredit.h"
#include "qvkit/qvarrowstyle.h"
#include "qvkit/qvbitmaplist10.h"
#include "qvkit/qvbutton.h"
#include "qvkit/qvcombo.h"
#include "qvkit/qvdashstyle.h"
#include "qvkit/qvdropselect.h"
#include "qvkit/qvselectgrid.h"
#include "qvkit/qvedittext.h"
#include "qvkit/qviconlist.h"
#include "qvkit/qviconpic.h"
#include "qvkit/qveditvalue.h"
#include "qvkit/qvgradbar.h"
#include "qvkit/qvgradedit.h"
#include "qvkit/qvhatchedit.h"
#include "qvkit/qvlinestyle.h"
#include "qvkit/qvimagelist.h"
#include "qvkit/qvlabel.h"
#include "qvkit/qvlistbox10.h"
#include "qvkit/qvmarkedtext.h"
#include "qvkit/qvmenubutton.h"
#include "qvkit/qvmsgbox.h"
#include "qvkit/qvpalstore.h"
#include "qvkit/qvstdcombo10.h"
#include "qvkit/qvstyleentry.h"
#include "win32/file.h"

namespace {

// Controls that are not built yet make no object.
CWnd* NoObject(HWND) { return nullptr; }

const WCHAR kListBoxOrdinal[] = {0xFFFF, 0x0083, 0};
const WCHAR kComboBoxOrdinal[] = {0xFFFF, 0x0085, 0};

struct Row {
  const WCHAR* clsid;
  const WCHAR* className;
  UINT classStyle;
  DWORD style;
  DWORD exStyle;
  CWnd* (*make)(HWND) = nullptr;  // none yet: the control makes no object
};

const Row kRows[] = {
    {nullptr, u"PLBitmapButton10", 0x88, 0, 0, &QvMakeCtrl<PLBitmapButton10>},
    {nullptr, u"PLPictureOptionButton10", 0x88, 0, 0, &QvMakeCtrl<PLPictureOptionButton10>},
    {nullptr, u"PLPopupMenuButton10", 0x80, 0, 0, &QvMakeCtrl<PLPopupMenuButton10>},
    {nullptr, u"PLBitmapLabel10", 0x88, 0, 0, &QvMakeCtrl<PLBitmapLabel10>},
    {nullptr, u"PLMultiBitmapLabel10", 0x88, 0, 0, &QvMakeCtrl<PLMultiBitmapLabel10>},
    {nullptr, u"PLDIBButton10", 0x88, 0, 0, &QvMakeCtrl<PLDIBButton10>},
    {nullptr, u"PLDIBLabel10", 0x88, 0, 0, &QvMakeCtrl<PLDIBLabel10>},
    {nullptr, u"PLStandardCombo10", 0x88, 0, 0, &QvMakeCtrl<PLStandardCombo10>},
    {u"{145E2333-03D5-11CF-96D6-0020AFD806F4}", u"PLDispIcon10", 0x80, 0, 0, &QvMakeCtrl<PLDispIcon10>},
    {u"{8661A143-5F2C-11D1-9014-0060089D0D31}", u"PLLineStyleView10", 0x80, 0, 0, &QvMakeCtrl<PLLineStyleView10>},
    {u"{467DAC83-5AA5-11D1-B562-0060089D0D31}", u"PLLineStyleEdit10", 0x80, 0, 0, &QvMakeCtrl<PLLineStyleEdit10>},
    {u"{C1D68A33-0852-11CF-96E0-0020AFD806F4}", u"PLGradationBar10", 0x80, 0, 0, &QvMakeCtrl<PLGradationBar10>},
    {u"{DA8AE987-4EE1-11D1-BE74-0020AF9CADDB}", u"PLHatchingPatternView10", 0x80, 0, 0,
     &QvMakeCtrl<PLHatchingPatternView10>},
    {u"{DA8AE983-4EE1-11D1-BE74-0020AF9CADDB}", u"PLHatchingPatternEdit10", 0x80, 0, 0,
     &QvMakeCtrl<PLHatchingPatternEdit10>},
    {u"{9C55C987-AEB0-11D1-BE74-0020AF9CADDB}", u"PLDropDownColorSelect10", 0x80, 0x00800000, 0x200,
     &QvMakeCtrl<PLDropDownColorSelect10>},
    {u"{001EAA83-98B4-11D1-BE74-0020AF9CADDB}", u"PLDropDownGradationSelect10", 0x80, 0x00800000, 0x200,
     &QvMakeCtrl<PLDropDownGradationSelect10>},
    {u"{C4A314E7-707D-11D1-BE74-0020AF9CADDB}", u"PLDropDownHatchingPatternSelect10", 0x80, 0x00800000, 0x200,
     &QvMakeCtrl<PLDropDownHatchingPatternSelect10>},
    {u"{145E2023-03D5-11CF-96D6-0020AFD806F4}", u"PLEditValue10", 0x88, 0, 0, &QvMakeCtrl<PLEditValue10>},
    {u"{9D1E8628-ACF6-11D0-8930-00C04FDD6BD4}", u"PLEditText10", 0x88, 0, 0, &QvMakeCtrl<PLEditText10>},
    {u"{C1D68B33-0852-11CF-96E0-0020AFD806F4}", u"PLColorEdit10", 0x88, 0, 0, &QvMakeCtrl<PLColorEdit10>},
    {u"{C1D68C33-0852-11CF-96E0-0020AFD806F4}", u"PLColorBar10", 0x88, 0, 0, &QvMakeCtrl<PLColorBar10>},
    {u"{30B6FFE3-27E8-11D0-A8E8-0020AFD8084B}", u"PLListBox10", 0x88, 0, 0, &QvMakeCtrl<PLListBox10>},
    {u"{C1D68D33-0852-11CF-96E0-0020AFD806F4}", u"PLGradationEdit10", 0x88, 0, 0, &QvMakeCtrl<PLGradationEdit10>},
    {u"{212D42E3-C6E1-11D0-9D57-00C04F00081A}", u"PLBitmapList10", 0x88, 0, 0, &QvMakeCtrl<PLBitmapList10>},
    {u"{145E23F3-03D5-11CF-96D6-0020AFD806F4}", u"PLCombo10", 0x88, 0, 0, &QvMakeCtrl<PLCombo10>},
    {u"{BFA613E3-7437-11D0-954E-0020AFD8084B}", u"PLImageList10", 0x88, 0, 0, &QvMakeCtrl<PLImageList10>},
    {u"{18F4C063-B2AB-11D1-8D49-0060089D09A4}", u"PLDropDownList10", 0x88, 0, 0, &QvMakeCtrl<PLDropDownList10>},
    {u"{9C55C983-AEB0-11D1-BE74-0020AF9CADDB}", u"PLColorSelect10", 0x88, 0x00800000, 0x200,
     &QvMakeCtrl<PLColorSelect10>},
    {u"{641CB623-AD05-11D1-BE74-0020AF9CADDB}", u"PLGradationSelect10", 0x88, 0x00800000, 0x200,
     &QvMakeCtrl<PLGradationSelect10>},
    {u"{C4A314E3-707D-11D1-BE74-0020AF9CADDB}", u"PLHatchingPatternSelect10", 0x88, 0x00800000, 0x200,
     &QvMakeCtrl<PLHatchingPatternSelect10>},
    {u"{245E20A3-03D5-11CF-96D6-0020AFD806F4}", kListBoxOrdinal, 0, 0x00901310, 0, &QvMakeCtrl<CQvIconListCtrl>},
    {u"{388FF919-B467-11CF-9DD7-00A0240CEBEF}", kListBoxOrdinal, 0, 0x00A00111, 0, &QvMakeCtrl<CQvArrowStyleList>},
    {u"{BD2E0703-0852-11CF-9715-0020AFD806F4}", kListBoxOrdinal, 0, 0x00A00111, 0, &QvMakeCtrl<CQvStyleEntryList>},
    {u"{245E2113-03D5-11CF-96D6-0020AFD806F4}", kListBoxOrdinal, 0, 0x00A00151, 0, &QvMakeCtrl<CQvMarkedTextList>},
    {u"{7F03EF2D-6E1D-11D1-A6EA-0000F878E5C6}", kListBoxOrdinal, 0, 0x00A00111, 0, &QvMakeCtrl<CQvDashStyleList>},
    {u"{BD2E06A3-0852-11CF-9715-0020AFD806F4}", kComboBoxOrdinal, 0, 0x00200013, 0, &QvMakeCtrl<CQvStyleEntryCombo>},
    {u"{CF991517-871D-11D1-A715-0000F878E5C6}", kComboBoxOrdinal, 0, 0x00200013, 0, &QvMakeCtrl<CQvDashStyleCombo>},
    {u"{245E2133-03D5-11CF-96D6-0020AFD806F4}", kComboBoxOrdinal, 0, 0x00200213, 0, &QvMakeCtrl<CQvMarkedTextCombo>},
    {u"{245E2123-03D5-11CF-96D6-0020AFD806F4}", kComboBoxOrdinal, 0, 0x00200252, 0, &QvMakeCtrl<CQvHistoryCombo>},
};
constexpr int kRowCount = int(sizeof kRows / sizeof kRows[0]);
static_assert(kRowCount == 39);

// The maps must exist before the records enter them and outlive their removal: touching them
// here constructs them first, so they are destroyed after the table.
struct BuiltinTable {
  CQvCtrlClass records[kRowCount];
  bool registered = false;
  BuiltinTable() {
    QvCtrlClassByClsid();
    QvCtrlClassByName();
    QvCtrlClassByAtom();
    Register();
  }
  void Register() {
    if (registered) return;
    for (int i = 0; i < kRowCount; ++i)
      records[i].Register(kRows[i].clsid, kRows[i].className, kRows[i].make ? kRows[i].make : &NoObject,
                          kRows[i].classStyle,
                          kRows[i].style, kRows[i].exStyle);
    registered = true;
  }
  ~BuiltinTable() { Unregister(); }
  void Unregister() {
    if (!registered) return;
    for (int i = kRowCount; i-- > 0;) records[i].Unregister();
    registered = false;
  }
};

BuiltinTable& Table() {
  static BuiltinTable table;
  return table;
}
// Registration at load, not at first use.
const bool g_loaded = (Table(), true);

}  // namespace

int QvBuiltinCtrlClassCount() { return kRowCount; }
CQvCtrlClass* QvBuiltinCtrlClass(int index) {
  return index >= 0 && index < kRowCount ? &Table().records[index] : nullptr;
}
void QvUnregisterBuiltinCtrlClasses() { Table().Unregister(); }
void QvRegisterBuiltinCtrlClasses() { Table().Register(); }

// ---- registered messages, in registration order

UINT QV_WM_GETIQVCTRL = RegisterWindowMessageA("Trelk Window Message for Getting IQvCtrl");
UINT QV_WM_QUERYMULTIEXEC = RegisterWindowMessageA("WM_QUERYMULTIEXEC");
UINT QV_WM_MULTIEXEC = RegisterWindowMessageA("WM_MULTIEXEC");
UINT QV_WM_CSTMRESDLL = RegisterWindowMessageA("WM_CSTMRESDLL");
UINT QV_WM_TCT_COLORINFOCHANGED = RegisterWindowMessageA("WM_TCT_COLORINFOCHANGED");
UINT QV_WM_TCT_ADDCOLOR = RegisterWindowMessageA("WM_TCT_ADDCOLOR");
UINT QV_WM_TCT_REMOVECOLOR = RegisterWindowMessageA("WM_TCT_REMOVECOLOR");
UINT QV_WM_TCT_COPY = RegisterWindowMessageA("WM_TCT_COPY");
UINT QV_WM_TCT_REMOVEALL = RegisterWindowMessageA("WM_TCT_REMOVEALL");
UINT QV_WM_TSR_PROCESS = RegisterWindowMessageA("TRK_WM_TSR_PROCESS");
UINT QV_WM_TSR_MANAGER = RegisterWindowMessageA("TRK_WM_TSR_MANAGER");
UINT QV_WM_TSR_TRAYICON = RegisterWindowMessageA("TRK_WM_TSR_TRAYICON");

// ---- start and end

namespace {
bool g_initialized = false;
std::vector<IUnknown*>* g_held = nullptr;
std::vector<std::string>* g_tempFiles = nullptr;
}  // namespace

int QvKitInitialize(HINSTANCE module) {
  QvSetKitModule(module);
  g_initialized = true;
  return 1;
}

BOOL QvKitIsInitialized() { return g_initialized; }

void QvHoldInterface(IUnknown* object) {
  if (!object) return;
  if (!g_held) g_held = new std::vector<IUnknown*>;
  object->AddRef();
  g_held->push_back(object);
}

void QvAddTempFile(const char* path) {
  if (!path || !*path) return;
  if (!g_tempFiles) g_tempFiles = new std::vector<std::string>;
  g_tempFiles->push_back(path);
}

void QvReleaseHeldObjects() {
  if (g_held) {
    std::vector<IUnknown*>* held = g_held;
    g_held = nullptr;  // a Release that holds again starts a new list
    for (IUnknown* u : *held) u->Release();
    delete held;
  }
  if (g_tempFiles) {
    for (const std::string& path : *g_tempFiles)
      if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteFileA(path.c_str());
    delete g_tempFiles;
    g_tempFiles = nullptr;
  }
}

namespace {
IUnknown* g_cachedInterface = nullptr;
std::vector<void (*)()>* g_caches = nullptr;
CQvSharedSettings* g_shared[kQvSharedSettingsCount] = {};
}  // namespace

void QvSetCachedInterface(IUnknown* object) {
  if (object) object->AddRef();
  QvReleaseCachedInterface();
  g_cachedInterface = object;
}

IUnknown* QvCachedInterface() { return g_cachedInterface; }

void QvReleaseCachedInterface() {
  IUnknown* u = g_cachedInterface;
  g_cachedInterface = nullptr;
  if (u) u->Release();
}

void QvAddKitCache(void (*release)()) {
  if (!release) return;
  if (!g_caches) g_caches = new std::vector<void (*)()>;
  g_caches->push_back(release);
}

void QvFreeKitCaches() {
  std::vector<void (*)()>* caches = g_caches;
  g_caches = nullptr;
  if (!caches) return;
  for (auto release : *caches) release();
  delete caches;
}

CQvSharedSettings* QvSharedSettings(int index) {
  if (index < 0 || index >= kQvSharedSettingsCount) return nullptr;
  if (!g_shared[index]) g_shared[index] = new CQvSharedSettings;
  return g_shared[index];
}

void QvFreeSharedSettings() {
  // The colour palette set first, as its loader frees it before loading again.
  QvFreeCurrentPalette();
  for (auto& slot : g_shared) {
    if (!slot) continue;
    slot->text.clear();
    delete slot;
    slot = nullptr;
  }
}

void QvKitTerminate() {
  if (!g_initialized) return;
  QvReleaseCachedInterface();
  QvFreeKitCaches();
  QvReleaseHeldObjects();
  QvFreeSharedSettings();
  QvReleaseCatalogs();
  QvSetAppTitle(nullptr);
  g_initialized = false;
}

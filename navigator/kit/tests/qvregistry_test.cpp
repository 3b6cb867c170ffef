// The built-in registrations, the registered messages, and the kit's start and end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "com/unknown.h"
#include "pel/testing.h"
#include "qvkit/qvclasses.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvmarkedtext.h"
#include "qvkit/qvregistry.h"
#include "win32/file.h"
#include "win32/library.h"

namespace {

std::u16string Text(const WCHAR* w) { return w ? std::u16string(w) : std::u16string(); }

bool ClassExists(const char* name) {
  WNDCLASSA wc{};
  return GetClassInfoA(nullptr, name, &wc);
}

TEST(QvRegistry, TableInOrderAndLookups) {
  ASSERT_EQ(QvBuiltinCtrlClassCount(), 39);
  struct Row {
    int index;
    const char16_t* clsid;
    const char16_t* name;
  } rows[] = {{0, u"", u"PLBitmapButton10"},
              {8, u"{145E2333-03D5-11CF-96D6-0020AFD806F4}", u"PLDispIcon10"},
              {14, u"{9C55C987-AEB0-11D1-BE74-0020AF9CADDB}", u"PLDropDownColorSelect10"},
              {29, u"{C4A314E3-707D-11D1-BE74-0020AF9CADDB}", u"PLHatchingPatternSelect10"},
              {38, u"{245E2123-03D5-11CF-96D6-0020AFD806F4}", u"\xFFFF\x0085"}};
  for (const auto& r : rows) {
    CQvCtrlClass* c = QvBuiltinCtrlClass(r.index);
    EXPECT_EQ(Text(c->clsid), r.clsid) << r.index;
    EXPECT_EQ(Text(c->className), r.name) << r.index;
  }
  CQvCtrlClass* found = nullptr;
  EXPECT_TRUE(QvCtrlClassByName().Lookup(u"plbitmapbutton10", found));
  EXPECT_EQ(found, QvBuiltinCtrlClass(0));
  EXPECT_EQ(QvCtrlClassByClsid().GetCount(), 31);
  EXPECT_EQ(QvCtrlClassByName().GetCount(), 30);  // ordinal rows stay out

  QvCtrlCreateRequest req{u"{9c55c987-aeb0-11d1-be74-0020af9caddb}", nullptr, WS_CHILD | WS_TABSTOP, 0};
  CWnd* created = nullptr;
  ASSERT_TRUE(QvResolveCtrlClsid(&req, &created));
  EXPECT_EQ(Text(req.className), u"PLDropDownColorSelect10");
  EXPECT_EQ(req.style, DWORD(WS_CHILD | WS_TABSTOP | WS_BORDER));
  EXPECT_EQ(req.exStyle, DWORD(WS_EX_CLIENTEDGE));
  ATOM atom = QvBuiltinCtrlClass(14)->atom;
  EXPECT_NE(atom, 0);
  EXPECT_TRUE(ClassExists("PLDropDownColorSelect10"));
  QvCtrlCreateRequest again{u"{9C55C987-AEB0-11D1-BE74-0020AF9CADDB}", nullptr, 0, 0};
  ASSERT_TRUE(QvResolveCtrlClsid(&again, &created));
  EXPECT_EQ(QvBuiltinCtrlClass(14)->atom, atom);
  EXPECT_EQ(QvCtrlClassByAtom().GetCount(), 1);

  QvCtrlCreateRequest history{u"{245E2123-03D5-11CF-96D6-0020AFD806F4}", nullptr, WS_CHILD, 0};
  ASSERT_TRUE(QvResolveCtrlClsid(&history, &created));
  EXPECT_EQ(Text(history.className), u"\xFFFF\x0085");
  EXPECT_EQ(history.style, DWORD(WS_CHILD | 0x00200252));
  EXPECT_EQ(QvCtrlClassByAtom().GetCount(), 1);  // a standard class: nothing registered
  // The object is made before the window, for the dialog to bind.
  EXPECT_NE(dynamic_cast<CQvHistoryCombo*>(created), nullptr);
  EXPECT_EQ(created->m_hWnd, nullptr);
  delete created;

  // Unload: no class stays, no map holds storage; a second unregistration does nothing.
  QvUnregisterBuiltinCtrlClasses();
  QvUnregisterBuiltinCtrlClasses();
  EXPECT_FALSE(ClassExists("PLDropDownColorSelect10"));
  EXPECT_FALSE(QvCtrlClassByClsid().HoldsStorage());
  EXPECT_FALSE(QvCtrlClassByName().HoldsStorage());
  EXPECT_FALSE(QvCtrlClassByAtom().HoldsStorage());
}

TEST(QvRegistry, ModuleLoadRegistersAndUnloadRemovesItsClasses) {
  std::string path = std::string(PEL_BIN_DIR) + "/qvkit_probe.so";
  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, nullptr) << path;
  auto resolve = reinterpret_cast<int (*)(const WCHAR*, DWORD*)>(GetProcAddress(module, "KitProbeResolve"));
  ASSERT_NE(resolve, nullptr);
  DWORD style = 0;
  EXPECT_EQ(resolve(u"{c1d68a33-0852-11cf-96e0-0020afd806f4}", &style), 1);
  EXPECT_TRUE(ClassExists("PLGradationBar10"));
  EXPECT_EQ(resolve(u"{00000000-0852-11cf-96e0-0020afd806f4}", &style), 0);
  FreeLibrary(module);
  EXPECT_FALSE(ClassExists("PLGradationBar10"));
}

// The kit's run-time classes join the class list in one fixed order when its module loads and
// leave it when the module goes.
TEST(QvRegistry, ModuleLoadRegistersTheRunTimeClassesInOrder) {
  HMODULE module = LoadLibraryA((std::string(PEL_BIN_DIR) + "/qvkit_probe.so").c_str());
  ASSERT_NE(module, nullptr);
  auto first = reinterpret_cast<const CRuntimeClass* (*)()>(GetProcAddress(module, "KitProbeDialogClass"));
  ASSERT_NE(first, nullptr);
  const CRuntimeClass* dialog = first();
  std::vector<const CRuntimeClass*> all = pel::mfc::RegisteredClasses();
  auto at = std::find(all.begin(), all.end(), dialog);
  ASSERT_NE(at, all.end());
  const char* order[] = {"CQvDialog",
                         "CQvDlgItem",
                         "CQvAliasWnd",
                         "CQvDlgItemWindow",
                         "CQvTabbedPage",
                         "CQvTabControl",
                         "CQvTabbedDialog",
                         "CQvWindowlessStatic",
                         "CQvDlgItemWindowless",
                         "CQvWindowlessButton",
                         "CQvWinApp",
                         "CQvTransitionColorTable",
                         "CQvTransitionColor",
                         "CQvColorPalette",
                         "CxplGradationTable",
                         "CxplGradation",
                         "CxplHatchingPatternTable",
                         "CxplHatchingPattern",
                         "CQvListBoxItem",
                         "CqvBitmapListItem",
                         "CqvDropListTextItem",
                         "CQvImageListItem",
                         "CQvOleDataObject",
                         "CQvOleClipboard",
                         "CQvOleRegistry",
                         "CqvListItem",
                         "CQvMDIFrame",
                         "CQvTrayIcon"};
  const size_t n = std::size(order);
  ASSERT_GE(size_t(all.end() - at), n);
  for (size_t i = 0; i < n; ++i) EXPECT_STREQ(at[i]->m_lpszClassName, order[i]) << i;
  EXPECT_TRUE(at[7]->IsDerivedFrom(at[8]));
  EXPECT_TRUE(at[8]->IsDerivedFrom(at[1]));
  EXPECT_TRUE(at[21]->IsDerivedFrom(at[25]));  // the image list item is a list item
  EXPECT_EQ(CRuntimeClass::FromName("CQvWindowlessButton"), at[9]);  // the newest of that name
  FreeLibrary(module);
  all = pel::mfc::RegisteredClasses();
  for (const CRuntimeClass* c : all) EXPECT_NE(c, dialog);
  // The test's own kit records stay.
  EXPECT_EQ(CRuntimeClass::FromName("CQvDialog"), RUNTIME_CLASS(CQvDialog));
}

// The data classes come from the framework's dynamic creation, each as an object of its own
// class; the dialog classes are records only.
TEST(QvRegistry, TheDataClassesAreMadeByName) {
  ASSERT_EQ(QvKitClassCount(), 28);
  for (int i = 0; i < QvKitClassCount(); ++i) {
    const CRuntimeClass* cls = QvKitClass(i);
    const bool data = i >= 11 && i <= 25;
    ASSERT_EQ(cls->m_pfnCreateObject != nullptr, data || i == 26 || i == 27) << cls->m_lpszClassName;
    if (!cls->m_pfnCreateObject) continue;
    CObject* made = const_cast<CRuntimeClass*>(cls)->CreateObject();
    ASSERT_NE(made, nullptr) << cls->m_lpszClassName;
    EXPECT_EQ(made->GetRuntimeClass(), cls) << cls->m_lpszClassName;
    delete made;
  }
}

// The built text controls are made by their registrations: a window of the class a CLSID resolves
// to answers the query for its control.
TEST(QvRegistry, TheTextControlsRegistrationsMakeTheirObjects) {
  for (const WCHAR* clsid : {u"{9D1E8628-ACF6-11D0-8930-00C04FDD6BD4}", u"{145E2023-03D5-11CF-96D6-0020AFD806F4}"}) {
    QvCtrlCreateRequest req{clsid, nullptr, WS_POPUP, 0};
    CWnd* created = nullptr;
    ASSERT_TRUE(QvResolveCtrlClsid(&req, &created));
    std::string name;
    for (const WCHAR* c = req.className; *c; ++c) name += char(*c);
    HWND w = CreateWindowExA(0, name.c_str(), "", WS_POPUP, 0, 0, 80, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_NE(SendMessageA(w, QV_WM_GETIQVCTRL, 0, 0), 0) << name;
    DestroyWindow(w);
  }
}

TEST(QvRegistry, MessagesAreSharedByName) {
  UINT numbers[] = {QV_WM_GETIQVCTRL,   QV_WM_QUERYMULTIEXEC,       QV_WM_MULTIEXEC,
                    QV_WM_CSTMRESDLL,   QV_WM_TCT_COLORINFOCHANGED, QV_WM_TCT_ADDCOLOR,
                    QV_WM_TCT_REMOVECOLOR, QV_WM_TCT_COPY,          QV_WM_TCT_REMOVEALL,
                    QV_WM_TSR_PROCESS,  QV_WM_TSR_MANAGER,          QV_WM_TSR_TRAYICON};
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_GE(numbers[i], 0xC000u) << i;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(numbers[i], numbers[j]);
  }
}

// A host module of the same process gets the kit's number for the query by its name (the
// module is loaded under this test's state root, where the table of numbers lives).
TEST(QvRegistry, HostModuleSharesTheQueryMessage) {
  HMODULE module = LoadLibraryA((std::string(PEL_BIN_DIR) + "/qvkit_probe.so").c_str());
  ASSERT_NE(module, nullptr);
  auto query = reinterpret_cast<UINT (*)()>(GetProcAddress(module, "KitProbeQueryMessage"));
  ASSERT_NE(query, nullptr);
  EXPECT_NE(query(), 0u);
  EXPECT_EQ(RegisterWindowMessageA("Trelk Window Message for Getting IQvCtrl"), query());
  FreeLibrary(module);
}

struct Counted : IUnknown {
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};

TEST(QvRegistry, TerminationReleasesOnce) {
  pel::testing::ScratchDir dir("kit");
  std::string kept = dir / "a.tmp", gone = dir / "b.tmp";
  for (const std::string& p : {kept, gone}) std::fclose(std::fopen(p.c_str(), "w"));
  Counted object;
  QvKitTerminate();  // not initialised: nothing
  EXPECT_EQ(QvKitInitialize(nullptr), 1);
  QvSetAppTitle("Title");
  QvHoldInterface(&object);
  EXPECT_EQ(object.refs, 2u);
  QvAddTempFile(kept.c_str());
  QvAddTempFile(gone.c_str());
  DeleteFileA(gone.c_str());  // someone else removed it
  Counted cached;
  QvSetCachedInterface(&cached);
  QvSetCachedInterface(&cached);  // replacing it releases the one held before
  EXPECT_EQ(cached.refs, 2u);
  static int cacheFrees;
  cacheFrees = 0;
  QvAddKitCache([] { ++cacheFrees; });
  QvSharedSettings(0)->text = "palettes";
  ASSERT_NE(QvSharedSettings(2), nullptr);
  EXPECT_EQ(QvSharedSettings(3), nullptr);
  QvKitTerminate();
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(cached.refs, 1u);
  EXPECT_EQ(QvCachedInterface(), nullptr);
  EXPECT_EQ(cacheFrees, 1);
  EXPECT_EQ(QvSharedSettings(0)->text, "");  // a fresh object after the free
  QvFreeSharedSettings();
  EXPECT_EQ(GetFileAttributesA(kept.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(QvGetAppTitle(), nullptr);
  EXPECT_FALSE(QvKitIsInitialized());
  QvKitTerminate();
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(cacheFrees, 1);
}

}  // namespace

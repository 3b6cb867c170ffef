// The document display with the real components: text files through vessel, docmodel and the
// text viewer, and a document of the search-session server found in a box that LWDBBLDJ built
// from the bundled samples, shown with the query's terms in the highlight colour.
#include <sys/stat.h>

#include "ctrl.h"
#include "docfixture/docfixture.h"
#include "module.h"
#include "pel/pixels.h"
#include "pel/testing.h"
#include "support.h"
#include "textviewer/textviewer.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace docpeektest {
namespace {

using docpeek::CDOCPEEKCtrl;
using docpeek::Module;
using pel::com::Variant;

// The same class id is spelled as text in the registry key that PrepareReshow creates. A change to
// one has to be made in the other, or ".bin" files would name a class other than the one the tests
// compare with.
const CLSID kPlainViewer{0x5D0C1E02, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// Each test gets its own control, attached to the host's site. The helpers drive it as a container
// would, through the dispatch interface of the site, while control_ is used to look at what lies
// behind that interface: the view window and the class of the current viewer. A test therefore
// checks the value a host would read as well as the windows and pixels that result from it.
class Display : public Host {
 protected:
  void SetUp() override {
    // The control creates its viewer and document model as registered COM classes, so both
    // libraries are registered by the separate regsvr program before a file is shown. Exit code 0
    // is demanded here because a failed registration would otherwise only appear later as a
    // missing viewer.
    for (const char* server : {"textviewer.so", "libdocmodel.so"})
      ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath(server)}), 0);
    Host::SetUp();
    control_ = new CDOCPEEKCtrl(Module());
    ASSERT_EQ(S_OK, site_.Attach(static_cast<IDispatch*>(control_), host_, pos_));
    static_cast<IDispatch*>(control_)->Release();  // the site holds it
  }
  // Calls one method of the control and brings its answer to a plain integer. The arguments are
  // copied as bare VARIANT structures and are not cleared here, so a string or object in them
  // still belongs to the caller. A call that fails as a COM call is reported here, which means the
  // tests need to compare only the returned value.
  int32_t Call(DISPID id, std::initializer_list<VARIANT> given) {
    std::vector<VARIANT> args(given);
    Variant result;
    EXPECT_EQ(S_OK, pel::com::InvokeByDispid(site_.Dispatch(), id, DISPATCH_METHOD, args.data(), UINT(args.size()),
                                            &result));
    // VARIANT_TRUE is -1, and the conversion below would return it as -1. Taking booleans first
    // lets a test compare with 1 for TRUE and 0 for FALSE.
    if (result.vt == VT_BOOL) return result.boolVal ? 1 : 0;
    VariantChangeType(&result, &result, 0, VT_I4);
    return result.lVal;
  }
  // Returns the control's own result code, 0 when the file is shown. The path is taken as code
  // page 932 text and has to be convertible, since the optional result is dereferenced without a
  // test.
  int32_t Show(const std::string& path) {
    Variant p;
    p.vt = VT_BSTR;
    // The converted string is a temporary that lives until the end of this full expression.
    // SysAllocString copies it before then, so p holds a string of its own.
    p.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(pel::cp932::ToUtf16(path)->c_str()));
    return Call(docpeek::kShowFile, {p});
  }
  // Takes its path the same way as Show, but the answer is a kind of viewer, such as xplViewerPL
  // or xplViewerNone, and not an error code.
  int32_t Check(const std::string& path) {
    Variant p;
    p.vt = VT_BSTR;
    p.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(pel::cp932::ToUtf16(path)->c_str()));
    return Call(docpeek::kCheckFile, {p});
  }
  // Collects the text viewer's windows that are direct children of the view window; each search
  // starts after the window found last and the loop ends at the first null. Handles are returned
  // instead of a count so that comparing two results also shows whether a window was replaced by a
  // new one. A viewer with another window class, such as the plain one, does not appear here.
  std::vector<HWND> ViewerWindows() {
    std::vector<HWND> out;
    for (HWND w = FindWindowExA(control_->ViewWindow(), nullptr, kTextViewerWindowClass, nullptr); w;
         w = FindWindowExA(control_->ViewWindow(), w, kTextViewerWindowClass, nullptr))
      out.push_back(w);
    return out;
  }
  // The plain viewer (no highlights) registered for ".bin", a file of it, a document set held
  // whose summary sentence holds the term, and red as the highlight colour.
  void PrepareReshow(pel::com::ComPtr<IDispatch>* set) {
    ASSERT_EQ(pel::testing::RunProgram(
                  {pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("docpeek_plainviewer.so")}),
              0);
    HKEY k = nullptr;
    // The mere existence of the key registers the class for the extension, so no value is written
    // and the handle is closed at once. The last eight bytes of kPlainViewer, 1 to 8, appear in
    // the key's name as 0102-030405060708.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "QuickView\\.bin\\{5D0C1E02-1111-2222-0102-030405060708}", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
    // The length is given because the content begins with a zero byte. Built from the literal
    // alone, the string would end there and the file would be empty instead of six bytes long.
    pel::testing::WriteFile(dir_ / "a.bin", std::string("\x00\x01\x02\x03\xff\xfe", 6));
    *set->Out() = new HostDocumentSet("雨の日の午後。\n晴れの日の天気は良い。晴れの空。\n", "晴れ");
    // A plain VARIANT only borrows the pointer: nothing is added to the reference count and
    // nothing is released. The caller's ComPtr, filled through the parameter, has to keep the set
    // alive.
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = set->Get();
    ASSERT_EQ(S_OK, Put(docpeek::kDocumentSet, v));
    // A COLORREF keeps red in its lowest byte, so this red is the integer 255.
    ASSERT_EQ(S_OK, PutInt(docpeek::kHighlightTextColor, int32_t(RGB(255, 0, 0))));
  }
  // Borrowed, not owned: the creating reference is given up in SetUp, and the pointer is good only
  // as long as the site has the control attached.
  CDOCPEEKCtrl* control_ = nullptr;
  pel::testing::ScratchDir dir_;
};

// Follows one control through a failed show, two good ones and two refusals, since each step
// depends on what the step before left behind. The missing file comes first, while there is no
// viewer, so the empty path and the absence of windows cannot be leftovers of an earlier document.
TEST_F(Display, TextFilesShareOneViewerAndMissingFilesAreSaidSo) {
  EXPECT_EQ(Show(dir_ / "missing.txt"), docpeek::xplViewerErrNoFile);
  EXPECT_EQ(ViewerWindows().size(), 0u);
  EXPECT_EQ(Text(docpeek::kFilePath), u"");
  // The status is painted in the view: text pixels other than the ground.
  EXPECT_GT(pel::testing::CountClientPixels(control_->ViewWindow(), RGB(0, 0, 0)), 10);

  pel::testing::WriteFile(dir_ / "a.txt", "晴れの日の天気。\n雨の日。\n");
  pel::testing::WriteFile(dir_ / "b.txt", "雪の日。\n");
  EXPECT_EQ(Show(dir_ / "a.txt"), 0);
  std::vector<HWND> first = ViewerWindows();
  // Fatal on purpose, because first[0] is read further down and the vector must not be empty
  // there.
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(Show(dir_ / "b.txt"), 0);
  // The same viewer object, initialised once: still its one window.
  EXPECT_EQ(ViewerWindows(), first);
  EXPECT_EQ(Text(docpeek::kFilePath), *pel::cp932::ToUtf16(dir_ / "b.txt"));
  EXPECT_EQ(Text(docpeek::kFileType), u".txt");
  EXPECT_NE(Text(docpeek::kViewerPath).find(u"textviewer.so"), std::u16string::npos);
  EXPECT_EQ(Int(docpeek::kViewerCaps), 3) << "options and highlight";
  EXPECT_GT(pel::testing::CountClientPixels(first[0], RGB(0, 0, 0)), 10) << "the text is drawn";
  pel::gdi::SaveWindowPng(host_, pel::testing::BinPath("../review-docpeek-textfile.png"));

  // A document set that is no object: FALSE, and the file stays shown.
  Variant number;
  // An integer where an object is expected. Call still demands S_OK, so the refusal has to arrive
  // as the method's FALSE result and not as a failed HRESULT.
  number.vt = VT_I4;
  number.lVal = 7;
  EXPECT_EQ(Call(docpeek::kShowFromDatabase, {number}), 0);
  EXPECT_EQ(ViewerWindows(), first);
  // A path longer than vessel's path value is refused.
  EXPECT_EQ(Show("/" + std::string(1100, 'a')), docpeek::xplViewerErrFile);
  EXPECT_EQ(ViewerWindows().size(), 0u);
}

// Reads one selection in two ways, as a string property and as a data object, and demands the same
// text from both. The cases run from no viewer, through a viewer with nothing selected, to a full
// selection, and then to a change of document.
TEST_F(Display, TheSelectionOfTheViewerReadsAsTextAndAsADataObject) {
  EXPECT_EQ(Text(docpeek::kSelectedText), u"") << "no viewer";
  // The two lines end differently, the first with CR LF and the second with LF alone. The
  // selection is expected with a bare LF after both, so the text read back is not byte for byte
  // the file.
  pel::testing::WriteFile(dir_ / "a.txt", "晴れの日の天気。\r\n雨の日。\n");
  ASSERT_EQ(Show(dir_ / "a.txt"), 0);
  EXPECT_EQ(Text(docpeek::kSelectedText), u"") << "nothing selected";
  Variant object;
  Get(docpeek::kSelectedObject, VT_VARIANT, &object);
  // With nothing selected the property answers an empty variant, not an object variant holding
  // null, so a host can tell the cases apart by the type alone.
  EXPECT_EQ(object.vt, VT_EMPTY);
  VARIANT on;
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  ASSERT_EQ(S_OK, Put(docpeek::kSelectionEnabled, on));
  ASSERT_EQ(S_OK, PutInt(docpeek::kContentSelected, 1));
  EXPECT_EQ(Int(docpeek::kContentSelected), 1);
  EXPECT_EQ(Text(docpeek::kSelectedText), u"晴れの日の天気。\n雨の日。\n");
  Variant data;
  Get(docpeek::kSelectedObject, VT_VARIANT, &data);
  // The type is settled first because punkVal is a member of a union. Under any other type its
  // bits would not be an interface pointer, and CfTextOf below would be given garbage.
  ASSERT_EQ(data.vt, VT_UNKNOWN);
  ASSERT_TRUE(data.punkVal);
  // What a host does with it: the selection's text asked for as CF_TEXT in global memory.
  EXPECT_EQ(CfTextOf(data.punkVal), "晴れの日の天気。\n雨の日。\n") << "the same text as SelectedText";
  // Another document starts unselected.
  pel::testing::WriteFile(dir_ / "b.txt", "雪。\n");
  // kSelectionEnabled is not put again for this file. The later selection still works, so the
  // setting outlasts a change of document while the selection itself does not.
  ASSERT_EQ(Show(dir_ / "b.txt"), 0);
  EXPECT_EQ(Text(docpeek::kSelectedText), u"");
  ASSERT_EQ(S_OK, PutInt(docpeek::kContentSelected, 1));
  EXPECT_EQ(Text(docpeek::kSelectedText), u"雪。\n");
  ASSERT_EQ(S_OK, PutInt(docpeek::kContentSelected, 0));
  EXPECT_EQ(Text(docpeek::kSelectedText), u"");
}

// Call expects S_OK each time, so for files that cannot be shown the answer has to be
// xplViewerNone and never a failed call. The order matters: the first two checks must leave no
// viewer behind before the third one finds a.txt a viewer, which the control then keeps.
TEST_F(Display, CheckFileNeverFailsAndKeepsAViewerOnlyWhenThereWasNone) {
  pel::testing::WriteFile(dir_ / "a.txt", "晴れ\n");
  EXPECT_EQ(Check(dir_ / "missing.txt"), docpeek::xplViewerNone);
  // A directory exists but is no file, so it takes another path than the missing name above and
  // has to end in the same answer.
  EXPECT_EQ(Check(dir_.path()), docpeek::xplViewerNone);
  GUID kind{};
  EXPECT_FALSE(control_->GetKindOfViewer(&kind));
  EXPECT_EQ(Check(dir_ / "a.txt"), docpeek::xplViewerPL);
  ASSERT_TRUE(control_->GetKindOfViewer(&kind));
  EXPECT_TRUE(kind == CLSID_TextViewer);
  // Asked a second time, now with a viewer already held, the answer has to stay the same.
  EXPECT_EQ(Check(dir_ / "a.txt"), docpeek::xplViewerPL);
  EXPECT_EQ(ViewerWindows().size(), 0u) << "checking initialises nothing";
}

// Moves one binary file from normal display to a summary mode and back. The plain viewer cannot
// highlight, so in mode 1 the held set appears in the text viewer, while the path, type, viewer
// path and capabilities go on describing the file. Mode 0 has to bring the plain viewer back.
TEST_F(Display, ASummaryModeMeetingAViewerWithoutHighlightsShowsTheSetThroughTheTextViewer) {
  pel::com::ComPtr<IDispatch> set;
  PrepareReshow(&set);
  const COLORREF red = RGB(255, 0, 0);
  // The set is already held at this point, yet in the initial mode the file itself is shown, by
  // the viewer registered for its extension.
  EXPECT_EQ(Show(dir_ / "a.bin"), 0);
  GUID kind{};
  ASSERT_TRUE(control_->GetKindOfViewer(&kind));
  EXPECT_TRUE(kind == kPlainViewer);
  EXPECT_EQ(Int(docpeek::kViewerCaps), 0);
  // Both texts are taken while the plain viewer is current, as the values to compare with once
  // another viewer stands in its place.
  const std::u16string file = *pel::cp932::ToUtf16(dir_ / "a.bin");
  const std::u16string plainPath = Text(docpeek::kViewerPath);

  ASSERT_EQ(S_OK, PutInt(docpeek::kDisplayMode, 1));
  ASSERT_TRUE(control_->GetKindOfViewer(&kind));
  EXPECT_TRUE(kind == CLSID_TextViewer);
  std::vector<HWND> viewer = ViewerWindows();
  ASSERT_EQ(viewer.size(), 1u);
  // The file's figures stay readable while the set is shown.
  EXPECT_EQ(Text(docpeek::kFilePath), file);
  EXPECT_EQ(Text(docpeek::kViewerPath), plainPath);
  EXPECT_EQ(Text(docpeek::kFileType), u".bin");
  EXPECT_EQ(Int(docpeek::kViewerCaps), 0);
  EXPECT_GT(pel::testing::CountClientPixels(viewer[0], red), 20) << "the summary sentence in the highlight colour";
  pel::gdi::SaveWindowPng(host_, pel::testing::BinPath("../review-docpeek-reshow.png"));
  // The same mode again changes nothing.
  ASSERT_EQ(S_OK, PutInt(docpeek::kDisplayMode, 1));
  // Comparing handles, not only their number, also catches a viewer that was torn down and built
  // again for an unchanged mode.
  EXPECT_EQ(ViewerWindows(), viewer);

  ASSERT_EQ(S_OK, PutInt(docpeek::kDisplayMode, 0));
  ASSERT_TRUE(control_->GetKindOfViewer(&kind));
  EXPECT_TRUE(kind == kPlainViewer);
  EXPECT_EQ(ViewerWindows().size(), 0u);
  EXPECT_EQ(Text(docpeek::kFilePath), file);
}

// Starts from the state the previous test examines, a plain file re-shown as text, and then opens
// a file whose own viewer can highlight. That must end the re-show without leaving the summary
// mode, so the new file's viewer displays the set until the mode goes back to 0.
TEST_F(Display, AFileWhoseViewerHighlightsEndsATextReshowAndTakesTheSetInTheMode) {
  pel::com::ComPtr<IDispatch> set;
  PrepareReshow(&set);
  const COLORREF red = RGB(255, 0, 0);
  ASSERT_EQ(Show(dir_ / "a.bin"), 0);
  ASSERT_EQ(S_OK, PutInt(docpeek::kDisplayMode, 1));
  // The text viewer is on the screen, but the capabilities still are those of the viewer of a.bin.
  // This 0 is what tells a re-show from a text file shown by its own viewer, which reports 3
  // below.
  ASSERT_EQ(Int(docpeek::kViewerCaps), 0) << "the text re-show of the plain file";
  pel::testing::WriteFile(dir_ / "c.txt", "雪の日。\n");
  EXPECT_EQ(Show(dir_ / "c.txt"), 0);
  // The re-show is over: the file's own figures, and its viewer holds the set in mode 1.
  EXPECT_EQ(Text(docpeek::kFilePath), *pel::cp932::ToUtf16(dir_ / "c.txt"));
  EXPECT_EQ(Int(docpeek::kViewerCaps), 3);
  std::vector<HWND> viewer = ViewerWindows();
  ASSERT_EQ(viewer.size(), 1u);
  EXPECT_GT(pel::testing::CountClientPixels(viewer[0], red), 20) << "the summary sentence in the highlight colour";
  // The set reads "雨の日の午後。", "晴れの日の天気は良い。" and "晴れの空。", which is three sentences, while c.txt
  // holds only "雪の日。". The count thus tells which of the two texts the viewer has loaded.
  EXPECT_EQ(Int(docpeek::kTotalSentenceCount), 3) << "the set's three sentences, not the file's one";
  // Normal display shows the file itself.
  ASSERT_EQ(S_OK, PutInt(docpeek::kDisplayMode, 0));
  EXPECT_EQ(Int(docpeek::kTotalSentenceCount), 1);
  // The windows are looked up again so that the pixel checks do not rely on the handle from before
  // the mode change.
  viewer = ViewerWindows();
  ASSERT_EQ(viewer.size(), 1u);
  EXPECT_EQ(pel::testing::CountClientPixels(viewer[0], red), 0);
  EXPECT_GT(pel::testing::CountClientPixels(viewer[0], RGB(0, 0, 0)), 10);
}

// A box built by LWDBBLDJ from the samples, searched through the server created by ProgID.
class DisplayFromDatabase : public Display {
 protected:
  // Builds a real box for each test: a working directory with the builder's three input files,
  // then one run of the builder in it. Everything lies under the scratch directory, so tests do
  // not share a box.
  void SetUp() override {
    Display::SetUp();
    struct stat st;
    // The dictionary is looked for before anything is built. Skipping inside SetUp also keeps the
    // test body from running, so a machine without it reports a skip and not a failure.
    if (::stat(pel::testing::BinPath("korimo.dic").c_str(), &st) != 0)
      GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
    ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("vixsession.so")}), 0);
    ASSERT_TRUE(pel::testing::RegisterBoxBuildPlugins());
    const std::string work = dir_ / "work";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    // Gives the builder its fields: each name is tied to the tag that opens it, and those marked
    // /INTEGER hold numbers.
    pel::testing::WriteFile(work + "/stdfscan.def",
                            "DEFINE \"<!DOCTYPE PLDATA>\" {\n  StartDocument \"<doc>\" EndDocument \"</doc>\"\n"
                            "  Title \"<title>\" Body \"<body>\" au \"<au>\"\n  _url \"<_url>\" /ATOMIZEDSTRING\n"
                            "  _size \"<_size>\" /INTEGER\n  _lastsavedtm \"<_lastsavedtm>\" /INTEGER\n"
                            "  protocol \"<protocol>\" host \"<host>\" file \"<file>\" createddate \"<createddate>\" "
                            "dt \"<dt>\"\n}\n");
    // Two directories joined by a semicolon: the working directory, and the one in which
    // korimo.dic was looked for above.
    pel::testing::WriteFile(work + "/ovprefs",
                            "DataPath \"" + work + ";" + pel::testing::BinPath("") + "\"\nLexicons ovbuild\n");
    // The first line names the box and has to agree with the last part of box_. The second names
    // the samples folder as a file URL, with its flag after a tab.
    pel::testing::WriteFile(work + "/list", std::string("box\nfile:///") + PEL_SAMPLES_DIR + "\tTRUE\n");
    const std::string capture = dir_ / "capture";
    ASSERT_EQ(mkdir(capture.c_str(), 0700), 0);
    pel::testing::RunOptions options;
    options.workDir = work;
    pel::testing::ProgramRun built = pel::testing::RunCaptured(
        {pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", "build", "list"}, capture, options);
    // This program ends with 100, not 0, when the build went well. Its captured output is added to
    // the failure message because a bad definition or list would be hard to find from the code
    // alone.
    ASSERT_EQ(built.code, 100) << built.out << built.err;
    box_ = work + "/box";
  }
  // The result set of a query over the box.
  IDispatch* Search(const std::string& query) {
    CLSID clsid{};
    EXPECT_EQ(S_OK, CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"PL.Vix.RunSession.1"), &clsid));
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, rs_.OutVoid()));
    if (!rs_) return nullptr;
    // The returned VARIANT is plain and never frees its string, so every use below is followed by
    // SysFreeString.
    auto text = [](const std::string& s) {
      VARIANT v;
      v.vt = VT_BSTR;
      v.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(pel::cp932::ToUtf16(s)->c_str()));
      return v;
    };
    VARIANT name = text("Work");
    Variant ss;
    EXPECT_EQ(S_OK, pel::com::InvokeByDispid(rs_.Get(), 15, DISPATCH_METHOD, &name, 1, &ss));
    SysFreeString(name.bstrVal);
    VARIANT folder = text(box_);
    Variant db;
    EXPECT_EQ(S_OK, pel::com::InvokeByDispid(ss.pdispVal, 35, DISPATCH_METHOD, &folder, 1, &db));
    SysFreeString(folder.bstrVal);
    VARIANT q = text(query);
    EXPECT_EQ(S_OK, pel::com::InvokeByDispid(ss.pdispVal, 19, DISPATCH_PROPERTYPUT, &q, 1, nullptr));
    SysFreeString(q.bstrVal);
    Variant found, set;
    EXPECT_EQ(S_OK, pel::com::InvokeByDispid(ss.pdispVal, 26, DISPATCH_METHOD, nullptr, 0, &found));
    EXPECT_EQ(S_OK, pel::com::InvokeByDispid(ss.pdispVal, 6, DISPATCH_PROPERTYGET, nullptr, 0, &set));
    if (set.vt != VT_DISPATCH || !set.pdispVal) return nullptr;
    IDispatch* d = set.pdispVal;
    // The local variant gives up its reference when the function returns. This extra one is what
    // the caller takes over.
    d->AddRef();
    return d;
  }
  std::string box_;
  // A member and not a local of Search, so that the object the set was reached from lives on while
  // the test displays the set.
  pel::com::ComPtr<IDispatch> rs_;
};

TEST_F(DisplayFromDatabase, TheFoundDocumentShowsTheQueryTermsInTheHighlightColour) {
  pel::com::ComPtr<IDispatch> set;
  *set.Out() = Search("晴れの日の天気");
  ASSERT_TRUE(set);
  const COLORREF red = RGB(255, 0, 0);
  ASSERT_EQ(S_OK, PutInt(docpeek::kHighlightTextColor, int32_t(red)));
  ASSERT_EQ(S_OK, PutInt(docpeek::kDisplayMode, 3));
  VARIANT arg;
  arg.vt = VT_DISPATCH;
  arg.pdispVal = set.Get();
  // The server's sets have neither "AddRef" nor "ReleaseAll": accepted all the same.
  EXPECT_EQ(Call(docpeek::kShowFromDatabase, {arg}), 1);
  std::vector<HWND> viewer = ViewerWindows();
  ASSERT_EQ(viewer.size(), 1u);
  pel::gdi::SaveWindowPng(host_, pel::testing::BinPath("../review-docpeek-fromdatabase.png"));
  EXPECT_GT(pel::testing::CountClientPixels(viewer[0], red), 20) << "the terms in the highlight colour";
  EXPECT_GT(pel::testing::CountClientPixels(viewer[0], RGB(0, 0, 0)), 20) << "the rest in the text colour";
  Variant held;
  Get(docpeek::kDocumentSet, VT_DISPATCH, &held);
  // The very pointer is compared: the control has to hand back the object it was given and not a
  // wrapper around it.
  EXPECT_EQ(held.pdispVal, set.Get());
  // Back to normal display: the same text without highlights.
  ASSERT_EQ(S_OK, PutInt(docpeek::kDisplayMode, 0));
  // The handle from before the mode change is used again, so the viewer's window has to survive
  // the switch and only be redrawn.
  EXPECT_EQ(pel::testing::CountClientPixels(viewer[0], red), 0);
  EXPECT_GT(pel::testing::CountClientPixels(viewer[0], RGB(0, 0, 0)), 20);
}

// A format without a viewer of its own (CSV) is shown with UseQuickView by the shell's viewer
// registered for its extension, in a window of its own over the control; the control keeps no
// viewer then, only what it was asked to show. Without UseQuickView it has no viewer.
TEST_F(Display, WithQuickViewTheShellsViewerOpensItsOwnWindowAndTheControlKeepsNoViewer) {
  ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("quickview.so")}));
  pel::testing::WriteFile(dir_ / "q.csv", "天気,晴れ\n明日,雨\n");
  // The shell's viewer is registered by now, so the refusal comes from UseQuickView still being
  // off and not from a missing class.
  EXPECT_EQ(Show(dir_ / "q.csv"), docpeek::xplViewerErrNoViewer);
  VARIANT on;
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  ASSERT_EQ(S_OK, Put(docpeek::kUseQuickView, on));
  ASSERT_EQ(Show(dir_ / "q.csv"), 0);
  // The window does not belong to the control, so its caption is the only way to find it.
  // FindWindowA compares the whole title, which means the prefix and the full path must both
  // match.
  const std::string caption = "クイックビュー - " + (dir_ / "q.csv");
  HWND window = FindWindowA(nullptr, caption.c_str());
  ASSERT_TRUE(window) << "the shell viewer's own window";
  EXPECT_TRUE(IsWindowVisible(window));
  char text[256] = "";
  GetWindowTextA(GetWindow(window, GW_CHILD), text, sizeof text);
  // The file was written with LF alone; the child window holds the text with CR LF line ends.
  EXPECT_STREQ(text, "天気,晴れ\r\n明日,雨\r\n");
  RECT placed{}, control{};
  GetWindowRect(window, &placed);
  GetWindowRect(GetParent(control_->ViewWindow()), &control);
  EXPECT_EQ(placed.left, control.left) << "over the control when no Quick View rectangle is set";
  EXPECT_EQ(placed.top, control.top);
  GUID kind{};
  EXPECT_FALSE(control_->GetKindOfViewer(&kind)) << "no viewer stays current";
  EXPECT_EQ(ViewerWindows().size(), 0u);
  EXPECT_EQ(Text(docpeek::kFilePath), pel::cp932::ToUtf16(dir_ / "q.csv").value_or(u""));
  // The control keeps nothing of this viewer, so the test closes the window itself. Left open, it
  // would also be found by the second search, which looks for the same caption, and hide a second
  // show that opened nothing.
  DestroyWindow(window);
  // A second show through the same class makes a new viewer: none was kept.
  ASSERT_EQ(Show(dir_ / "q.csv"), 0);
  window = FindWindowA(nullptr, caption.c_str());
  ASSERT_TRUE(window);
  DestroyWindow(window);
}

// A word-processor document of version 3 goes through the word processor's view library, which
// hands the viewer the document's text; other versions have no viewer.
TEST_F(Display, AWordProcessorDocumentOfVersionThreeIsShownThroughItsViewLibrary) {
  for (const char* server : {"filterdesk.so"})
    ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath(server)}));
  docfixture::Document v3;
  v3.major = 3;
  v3.minor = 0;
  v3.sheets.push_back(docfixture::TextSheet(u"晴れの日の天気と過ごし方"));
  ASSERT_TRUE(docfixture::WriteDocument(dir_ / "v3.wpd", v3));
  ASSERT_EQ(Show(dir_ / "v3.wpd"), 0);
  ASSERT_EQ(ViewerWindows().size(), 1u);
  VARIANT on;
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  ASSERT_EQ(S_OK, Put(docpeek::kSelectionEnabled, on));
  ASSERT_EQ(S_OK, PutInt(docpeek::kContentSelected, 1));
  // Searched for and not compared whole, so that line ends or other text around the sheet's
  // sentence do not matter.
  EXPECT_NE(Text(docpeek::kSelectedText).find(u"晴れの日の天気と過ごし方"), std::u16string::npos)
      << pel::cp932::ToUtf8Lossy(pel::cp932::FromUtf16(Text(docpeek::kSelectedText)).value_or("?"));
  docfixture::Document v8;
  v8.sheets.push_back(docfixture::TextSheet(u"雨"));
  ASSERT_TRUE(docfixture::WriteDocument(dir_ / "v8.wpd", v8));
  EXPECT_EQ(Show(dir_ / "v8.wpd"), docpeek::xplViewerErrNoViewer) << "no viewer is named for other versions";
}

}  // namespace
}  // namespace docpeektest

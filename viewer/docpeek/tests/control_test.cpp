// The viewer control as a host meets it: registered with regsvr, created by ProgID in a test
// container, its properties, persistence by property-set version, extent, type library and
// events, and the errors of its creation.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "com/font.h"
#include "gdi/gdi.h"
#include "pel/testing.h"
#include "support.h"
#include "win32/windows.h"

namespace docpeektest {
namespace {

using pel::com::ComPtr;
using pel::com::Variant;
using namespace docpeek;

// Runs the registry tool with args in a directory of its own and returns what it printed. A
// nonzero exit code gives "<failed>" instead, so a test can check a missing key by comparing text.
// Printed values keep their final newline, which is why the expected strings below end in \n.
std::string Regtool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{pel::testing::BinPath("regtool")};
  argv.insert(argv.end(), args.begin(), args.end());
  pel::testing::ScratchDir dir("regtool");
  pel::testing::ProgramRun run = pel::testing::RunCaptured(argv, dir.path());
  return run.code == 0 ? run.out : "<failed>";
}

// Fixture that registers the module before each test but leaves creation to the test, because some
// tests must write system readings or choose the persisted bytes first. Every event that reaches
// the container is recorded in events_ in the order of its arrival.
class Control : public Host {
 protected:
  void SetUp() override {
    // Registration comes first because Create looks the class up by its ProgID. A failure here
    // ends SetUp, and the test body is then not run.
    ASSERT_EQ(0, pel::testing::RunProgram(
                     {pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("docpeek.so")}));
    Host::SetUp();
    // The handler is in place before any control exists, so events raised during creation are
    // recorded too. The shortage tests at the end depend on that.
    site_.SetEventHandler([this](DISPID id, std::span<VARIANT> args) { OnEvent(id, args); });
  }
  // Creates the control from persisted, or as a new one with its defaults when the span is empty.
  // It returns the error instead of asserting, since some tests expect creation to fail for
  // refused data or a missing registration.
  HRESULT Create(std::span<const uint8_t> persisted = {}) {
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"PL.ViewerCtrl.1"), &clsid);
    if (FAILED(hr)) return hr;
    return site_.Create(clsid, host_, pos_, persisted);
  }
  // Saves the control through its stream persistence and returns a copy of the bytes, taken before
  // the stream is released at the end of the function. The result can be passed straight back to
  // Create.
  std::vector<uint8_t> Saved() {
    ComPtr<IPersistStreamInit> persist;
    EXPECT_EQ(S_OK, site_.Dispatch()->QueryInterface(IID_IPersistStreamInit, persist.OutVoid()));
    ComPtr<IStream> stream;
    EXPECT_EQ(S_OK, pel::com::CreateMemoryStream(nullptr, 0, stream.Out()));
    EXPECT_EQ(S_OK, persist->Save(stream.Get(), TRUE));
    return *pel::com::MemoryStreamBytes(stream.Get());
  }
  // One recorded event. A deque does not move its elements when it grows at the end, so the
  // Variants stay where they were built.
  struct Event {
    DISPID id;
    std::deque<Variant> args;
  };
  // Records an event, then answers it. The arguments come in declared order: for a mouse event,
  // args[0] is the button and args[2] the x position.
  void OnEvent(DISPID id, std::span<VARIANT> args) {
    events_.emplace_back();
    events_.back().id = id;
    // VariantCopyInd follows by-reference arguments, so the record holds the values at the moment
    // of the event and stays valid after the control's own variables are gone.
    for (VARIANT& a : args) VariantCopyInd(&events_.back().args.emplace_back(), &a);
    // The answer is written through the reference after the copy was made, so the recorded args[0]
    // still shows what the control passed in, not what the handler decided.
    if (id == kEventHyperlinkClicked) *args[0].pboolVal = cancelLinks_ ? VARIANT_TRUE : VARIANT_FALSE;
  }
  std::deque<Event> events_;
  bool cancelLinks_ = false;
};

TEST_F(Control, CreatedByProgIdItsDispatchMatchesNamesAndRefusesBadValues) {
  ASSERT_EQ(S_OK, Create());
  IDispatch* d = site_.Dispatch();
  DISPID id = 0;
  LPOLESTR name = reinterpret_cast<LPOLESTR>(const_cast<char16_t*>(u"sHoWfIlE"));
  // The mixed case of the name shows that the lookup ignores case, as Automation clients expect.
  ASSERT_EQ(S_OK, d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id));
  EXPECT_EQ(id, 2);
  // The control answers its dispinterface and the presentation object interface with one
  // dispatch implementation.
  ComPtr<IDispatch> byIid, byPresent;
  ASSERT_EQ(S_OK, d->QueryInterface(DIID_IDOCPEEK, byIid.OutVoid()));
  const GUID present{0x22E5FCA0, 0x03B6, 0x11CF, {0x96, 0xD6, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4}};
  ASSERT_EQ(S_OK, d->QueryInterface(present, byPresent.OutVoid()));
  EXPECT_EQ(byIid.Get(), byPresent.Get());

  // Invalid values raise CTL_E_INVALIDPROPERTYVALUE with its help topic and keep the value.
  struct Bad {
    // A put that must be refused: the property, the value tried, and the value that must still be
    // read afterwards, which is the default since nothing else was set.
    DISPID id;
    double value;
    int32_t kept;
  };
  // For the caption position, 10 and 0 lie just outside the accepted range on either side, and 9
  // is accepted further down.
  for (const Bad& b : {Bad{kCaptionPos, 10, 5}, Bad{kCaptionPos, 0, 5}, Bad{kBorderStyle, 2, 0},
                       Bad{kContentSelected, 2, 0}}) {
    EXCEPINFO info{};
    EXPECT_EQ(DISP_E_EXCEPTION, PutInt(b.id, int32_t(b.value), &info)) << b.id;
    EXPECT_EQ(info.scode, kInvalidPropertyValue) << b.id;
    EXPECT_EQ(info.dwHelpContext, kInvalidValueHelp);
    EXPECT_EQ(std::u16string(pel::com::BstrView(info.bstrHelpFile)), u"DOCPEEK.HLP");
    // The strings in an EXCEPINFO belong to the caller, so they are freed here. info is declared
    // inside the loop, so each round starts with null strings.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    EXPECT_EQ(Int(b.id), b.kept) << b.id;
  }
  EXCEPINFO info{};
  EXPECT_EQ(DISP_E_EXCEPTION, PutDouble(kSummarizedSentenceRatio, 1.5, &info));
  EXPECT_EQ(info.scode, kInvalidPropertyValue);
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  EXPECT_DOUBLE_EQ(Double(kSummarizedSentenceRatio), 0.2);
  // Both ends of the ratio's range, 0 and 1, are valid values; the 1.5 above was refused and left
  // the default of 0.2.
  for (double ok : {0.0, 1.0}) {
    EXPECT_EQ(S_OK, PutDouble(kSummarizedSentenceRatio, ok));
    EXPECT_DOUBLE_EQ(Double(kSummarizedSentenceRatio), ok);
  }
  EXPECT_EQ(S_OK, PutInt(kCaptionPos, 9));
  EXPECT_EQ(Int(kCaptionPos), 9);

  // Read-only properties refuse a put.
  for (DISPID ro : {kFilePath, kViewerPath, kFileType, kViewerCaps, kHwnd, kSelectedObject, kSelectedText,
                    kTotalSentenceCount, kTerms, kCurrentTerm})
    EXPECT_TRUE(FAILED(PutInt(ro, 1))) << ro;
  // The property is 32 bits wide, so the window handle is narrowed in the same way before the
  // comparison.
  EXPECT_EQ(Int(kHwnd), int32_t(reinterpret_cast<intptr_t>(site_.ControlWindow())));

  // A border style that does not fit 16 bits is reported, not raised, and becomes none.
  ASSERT_EQ(S_OK, PutInt(kBorderStyle, 1));
  // Cleared so that the count below covers only the put of 70000.
  events_.clear();
  // 70000 is above 65535 and so cannot be held in 16 bits, unlike the 2 refused above. The put
  // succeeds, the style drops from 1 to 0, and the only sign of trouble is an InnerError event.
  EXPECT_EQ(S_OK, PutInt(kBorderStyle, 70000));
  EXPECT_EQ(Int(kBorderStyle), 0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].id, kEventInnerError);
}

TEST_F(Control, ANewControlHasTheDefaultsOfEveryProperty) {
  ASSERT_EQ(S_OK, Create());
  struct Default {
    DISPID id;
    int32_t value;
  };
  // In the two colours the top bit marks a system colour index: 0x80000005 is COLOR_WINDOW and
  // 0x80000008 is COLOR_WINDOWTEXT. The properties return this form, not the resolved colour.
  for (const Default& d : {Default{kXRate, 1000}, Default{kYRate, 1000}, Default{kCaptionPos, 5},
                           Default{kDisplayMode, 0}, Default{kMiscOptions, 0}, Default{kSelfControls, 0},
                           Default{kPaletteX, 0x7FFFFFFF}, Default{kPaletteY, 0x7FFFFFFF}, Default{kExMode, 0},
                           Default{kViewerCaps, 0}, Default{kSummarizedSentenceCount, -1},
                           Default{kTotalSentenceCount, 0}, Default{kContentSelected, 0},
                           Default{kBorderStyle, 0}, Default{kBackColor, int32_t(0x80000005)},
                           Default{kForeColor, int32_t(0x80000008)}, Default{61, 0}})
    EXPECT_EQ(Int(d.id), d.value) << d.id;
  EXPECT_TRUE(Bool(kPaletteEnabled));
  EXPECT_TRUE(Bool(kEnabled));
  EXPECT_FALSE(Bool(kAmbient));
  EXPECT_FALSE(Bool(kCaptionEnabled));
  EXPECT_FALSE(Bool(kSelectionEnabled));
  EXPECT_EQ(Text(kCaption), u"");
  EXPECT_EQ(Text(kFilePath), u"");
  EXPECT_DOUBLE_EQ(Double(kSummaryCutoff), 0.0);
  const char16_t* tips[11] = {u"前の文書",     u"次の文書",     u"通常表示",         u"抽出語句を強調表示",
                              u"要約文を強調表示", u"要約文のみ表示", u"前の強調語句",     u"次の強調語句",
                              u"強調抽出語句一覧", u"要約抽出の割合", u"要約抽出の単位"};
  // The eleven tips have consecutive ids from 80 to 90, so the index is simply added to the first
  // one. Reordering the array would pair tips with the wrong buttons.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(Text(kBackDocumentButtonTips + i), tips[i]) << i;
  // The stock font is the container's ambient font.
  Variant font;
  Get(kFont, VT_DISPATCH, &font);
  ASSERT_TRUE(font.pdispVal);
  LOGFONTA lf{};
  ASSERT_TRUE(pel::com::FontLogFont(font.pdispVal, &lf));
  EXPECT_STREQ(lf.lfFaceName, "MS UI Gothic");
}

// Writes a property set of `version` in the control's layout, with recognisable values.
std::vector<uint8_t> OldSet(DWORD version, bool tips) {
  // The set is a plain sequence of fields without names, so the order of the calls below is the
  // format itself. Moving or adding one shifts everything that is read after it.
  pel::com::PropertyExchange px = pel::com::PropertyExchange::Writer();
  const WORD major = WORD(version >> 16), minor = WORD(version);
  // True when the set's version is at least M.m. The major number decides first: for 2.0, from(1,
  // 3) holds because 2 > 1, although the minor 0 is less than 3.
  auto from = [&](WORD M, WORD m) { return major > M || (major == M && minor >= m); };
  px.Version(version);
  // Values chosen here differ from the defaults where the tests need to tell them apart: a stored
  // rate of 1200 against 1000, a border of 1 against 0.
  int32_t border = 1, i0 = 0, size = 90000, weight = 400, charset = 128, rate = 1200, back = 0xFF, fore = 0;
  bool on = true, off = false;
  std::u16string face = u"MS Sans Serif", caption = u"Old caption";
  // A font is written as face, size, weight, character set and three flags. Every version has one
  // such record, and sets from 2.0 on have a second one.
  auto font = [&] {
    px.Text(face, u"");
    px.Int(size, 0);
    px.Int(weight, 0);
    px.Int(charset, 0);
    for (int i = 0; i < 3; ++i) px.Bool(off, false);  // italic, underline, strikethrough
  };
  px.Int(border, 0);
  px.Bool(on, true);
  font();
  px.Text(caption, u"");
  px.Bool(off, false);  // Ambient
  px.Int(back, 0);
  px.Int(fore, 0);
  px.Int(rate, 0);
  px.Int(rate, 0);
  px.Bool(on, false);  // UseQuickView
  for (int i = 0; i < 4; ++i) px.Int(i0, 0);
  // From here on each version appends its fields to those of the versions before it. A 1.0 set
  // ends at this point, and a 2.1 set passes through all the groups.
  if (from(1, 1)) {
    int32_t pos = 7;
    px.Int(pos, 0);
    px.Bool(on, false);
  }
  if (from(1, 2)) px.Bool(on, false);
  if (from(1, 3)) {
    int32_t misc = 1;
    px.Int(misc, 0);
  }
  if (from(2, 0)) {
    int32_t mode = 3, self = 1;
    double cutoff = 0.5, ratio = 0.4;
    px.Int(mode, 0);
    font();
    px.Int(fore, 0);
    px.Int(self, 0);
    px.Double(cutoff, 0);
    px.Double(ratio, 0);
    // Four user buttons with four fields each, matching the ids 50 to 65 in steps of four; the
    // text of the first one is read back as property 52.
    for (int n = 0; n < 4; ++n) {
      int32_t picture = 0, state = 1, type = 2;
      std::u16string t = u"button";
      px.Int(picture, 0);
      px.Int(state, 0);
      px.Text(t, u"");
      px.Int(type, 0);
    }
    int32_t x = 40, y = 50;
    px.Bool(on, false);
    px.Int(x, 0);
    px.Int(y, 0);
    // Tips exist only from 2.1 on, so asking for them in a 2.0 set writes none.
    if (tips && from(2, 1))
      for (int n = 0; n < 11; ++n) {
        // The tips are told apart by their last letter: n = 0 gives "tipa" for id 80 and n = 10
        // gives "tipk" for id 90. Each has four characters, a length the cut-short test relies on.
        std::u16string t = u"tip" + std::u16string(1, char16_t(u'a' + n));
        px.Text(t, u"");
      }
  }
  return px.Bytes();
}

// Sets properties, saves, destroys the control, creates another from the bytes and compares. The
// second save must give identical bytes, which also covers stored fields that are not read back
// one by one.
TEST_F(Control, APropertySetOfVersion22ComesBackEqual) {
  ASSERT_EQ(S_OK, Create());
  ASSERT_EQ(S_OK, PutText(kCaption, u"表題"));
  ASSERT_EQ(S_OK, PutInt(kCaptionPos, 3));
  VARIANT on;
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  ASSERT_EQ(S_OK, Put(kCaptionEnabled, on));
  ASSERT_EQ(S_OK, Put(kSelectionEnabled, on));
  ASSERT_EQ(S_OK, Put(kUseQuickView, on));
  struct Value {
    DISPID id;
    int32_t v;
  };
  // Where the test of defaults lists one of these properties, the value here is a different one,
  // so a field lost in saving cannot pass unnoticed. By number, 51 is Button1State and 57 is
  // Button2Type.
  const Value values[] = {{kBorderStyle, 1}, {kBackColor, 0x0000FF}, {kForeColor, 0x00FF00}, {kXRate, 1500},
                          {kYRate, 800},     {kQVLeft, 1},           {kQVTop, 2},            {kQVRight, 3},
                          {kQVBottom, 4},    {kMiscOptions, 1},      {kDisplayMode, 2},      {kSelfControls, 5},
                          {kHighlightTextColor, 0x123456},           {kPaletteX, 10},        {kPaletteY, 20},
                          {51, 1},           {57, 2},                {kExMode, 7}};
  for (const Value& v : values) ASSERT_EQ(S_OK, PutInt(v.id, v.v)) << v.id;
  ASSERT_EQ(S_OK, PutDouble(kSummarizedSentenceRatio, 0.35));
  ASSERT_EQ(S_OK, PutText(56, u"二番"));
  ASSERT_EQ(S_OK, PutText(89, u"割合"));
  VARIANT off;
  off.vt = VT_BOOL;
  off.boolVal = VARIANT_FALSE;
  // The palette is enabled by default, so FALSE is the value that proves it was stored.
  ASSERT_EQ(S_OK, Put(kPaletteEnabled, off));
  // A user button's picture: two colours, so that a row turned over or a channel swapped shows.
  ComPtr<IDispatch> picture(pel::com::PictureFromDrawing(6, 4, [](HDC dc, const RECT& r) {
    HBRUSH red = CreateSolidBrush(RGB(200, 10, 20)), blue = CreateSolidBrush(RGB(5, 30, 220));
    FillRect(dc, &r, red);
    // Only the top row of the four is blue; the other three stay red.
    RECT top{0, 0, 6, 1};
    FillRect(dc, &top, blue);
    DeleteObject(red);
    DeleteObject(blue);
  }), false);
  VARIANT pictured;
  pictured.vt = VT_DISPATCH;
  pictured.pdispVal = picture.Get();
  // Each button takes four ids, so adding 8 to the first picture's id 50 gives 58, the picture of
  // button 3. Button 1 is left without one and is checked for that below.
  ASSERT_EQ(S_OK, Put(kButton1Picture + 8, pictured));
  std::vector<uint8_t> bytes = Saved();
  // The first control is gone before the second is made, so whatever is read from now on can only
  // have come from the bytes.
  site_.Destroy();
  ASSERT_EQ(S_OK, Create(bytes));
  Variant back;
  Get(kButton1Picture + 8, VT_VARIANT, &back);
  ASSERT_EQ(back.vt, VT_DISPATCH);
  ASSERT_TRUE(back.pdispVal);
  HDC screen = GetDC(nullptr), dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen's DC, not from the new memory DC, which starts with a
  // monochrome bitmap and would yield another without colours.
  HBITMAP target = CreateCompatibleBitmap(screen, 6, 4);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, target);
  ASSERT_TRUE(pel::com::RenderPicture(back.pdispVal, dc, RECT{0, 0, 6, 4}));
  // Row 0 must be blue and row 3 red. A picture turned over would swap the two, and exchanged red
  // and blue channels would give RGB(220, 30, 5) here.
  EXPECT_EQ(GetPixel(dc, 3, 0), RGB(5, 30, 220));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(200, 10, 20));
  // The bitmap has to be selected out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  Variant none;
  Get(kButton1Picture, VT_VARIANT, &none);
  // A property without a picture may come back either as an empty variant or as a null object;
  // both count as none.
  EXPECT_TRUE(none.vt == VT_EMPTY || (none.vt == VT_DISPATCH && !none.pdispVal)) << "button 1 had no picture";
  EXPECT_EQ(Text(kCaption), u"表題");
  EXPECT_EQ(Int(kCaptionPos), 3);
  EXPECT_TRUE(Bool(kCaptionEnabled));
  EXPECT_TRUE(Bool(kSelectionEnabled));
  EXPECT_TRUE(Bool(kUseQuickView));
  EXPECT_FALSE(Bool(kPaletteEnabled));
  for (const Value& v : values) EXPECT_EQ(Int(v.id), v.v) << v.id;
  EXPECT_DOUBLE_EQ(Double(kSummarizedSentenceRatio), 0.35);
  EXPECT_EQ(Text(56), u"二番");
  EXPECT_EQ(Text(89), u"割合");
  EXPECT_EQ(Text(kBackDocumentButtonTips), u"前の文書");
  // And the bytes saved again are the same.
  EXPECT_EQ(Saved(), bytes);
}

// Loads sets of several versions in turn. Fields that a version lacks must get a fixed value,
// fields it has must keep what was stored, and damaged or newer data must make creation fail.
TEST_F(Control, OlderPropertySetsTakeTheDefaultsOfWhatTheyLack) {
  ASSERT_EQ(S_OK, Create(OldSet(0x00010000, false)));
  EXPECT_EQ(Text(kCaption), u"");  // cleared for data older than 1.1
  EXPECT_EQ(Int(kCaptionPos), 5);
  EXPECT_FALSE(Bool(kCaptionEnabled));
  EXPECT_FALSE(Bool(kSelectionEnabled));
  EXPECT_EQ(Int(kMiscOptions), 0);
  EXPECT_EQ(Int(kDisplayMode), 0);
  EXPECT_EQ(Int(kSelfControls), 0);
  EXPECT_DOUBLE_EQ(Double(kSummarizedSentenceRatio), 0.2);
  // This differs from a new control, where the palette is enabled: data from before 2.0 loads with
  // it disabled.
  EXPECT_FALSE(Bool(kPaletteEnabled));
  EXPECT_EQ(Int(kPaletteX), 0x7FFFFFFF);
  EXPECT_EQ(Int(kExMode), 0);
  EXPECT_EQ(Int(kXRate), 1200);  // what 1.0 stored is kept
  EXPECT_EQ(Int(kBorderStyle), 1);
  EXPECT_TRUE(Bool(kUseQuickView));
  site_.Destroy();

  ASSERT_EQ(S_OK, Create(OldSet(0x00020000, true)));
  EXPECT_EQ(Text(kCaption), u"Old caption");
  EXPECT_EQ(Int(kCaptionPos), 7);
  EXPECT_TRUE(Bool(kSelectionEnabled));
  EXPECT_EQ(Int(kMiscOptions), 1);
  EXPECT_EQ(Int(kDisplayMode), 3);
  EXPECT_DOUBLE_EQ(Double(kSummarizedSentenceRatio), 0.4);
  EXPECT_TRUE(Bool(kPaletteEnabled));
  EXPECT_EQ(Int(kPaletteX), 40);
  EXPECT_EQ(Text(52), u"button");
  EXPECT_EQ(Text(kBackDocumentButtonTips), u"前の文書");  // a 2.0 set takes the tips from the resources
  EXPECT_EQ(Text(90), u"要約抽出の単位");
  EXPECT_EQ(Int(kExMode), 0);
  site_.Destroy();

  ASSERT_EQ(S_OK, Create(OldSet(0x00020001, true)));
  EXPECT_EQ(Text(kBackDocumentButtonTips), u"tipa");  // a 2.1 set from the data
  EXPECT_EQ(Text(90), u"tipk");
  EXPECT_EQ(Int(kExMode), 0);
  site_.Destroy();

  // A 2.1 set cut short after its first tip: the missing ones are empty.
  std::vector<uint8_t> cut = OldSet(0x00020001, true);
  // Each tip takes 4 bytes of length and 8 bytes for four UTF-16 characters. Dropping ten of them,
  // 120 bytes, ends the data exactly after "tipa".
  cut.resize(cut.size() - 10 * (4 + 8));
  ASSERT_EQ(S_OK, Create(cut));
  EXPECT_EQ(Text(kBackDocumentButtonTips), u"tipa");
  // The second tip is empty and not the resource text, because the version says 2.1; only sets
  // older than that take their tips from the resources.
  EXPECT_EQ(Text(81), u"");
  site_.Destroy();

  // A set of a newer control, or a length past the end, is refused.
  std::vector<uint8_t> newer = OldSet(0x00030000, false);
  EXPECT_TRUE(FAILED(Create(newer)));
  site_.Destroy();
  std::vector<uint8_t> broken = OldSet(0x00020002, true);
  // Unlike the cut above, this one falls inside a field. The face name "MS Sans Serif" needs 26
  // bytes after its length, and with the fields before it that goes past byte 30.
  broken.resize(30);
  EXPECT_TRUE(FAILED(Create(broken)));
}

TEST_F(Control, AmbientModeTakesTheSystemColoursAndTheExtentHasAMinimum) {
  ASSERT_EQ(S_OK, Create());
  VARIANT on;
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  ASSERT_EQ(S_OK, Put(kAmbient, on));
  ASSERT_EQ(S_OK, PutInt(kBackColor, 0x0000FF));
  // The put of 0x0000FF succeeded, yet in ambient mode the property returns the system's window
  // colour, here as a resolved colour and not as an index with the top bit set.
  EXPECT_EQ(uint32_t(Int(kBackColor)), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(uint32_t(Int(kForeColor)), GetSysColor(COLOR_WINDOWTEXT));

  ComPtr<IOleObject> ole;
  ASSERT_EQ(S_OK, site_.Dispatch()->QueryInterface(IID_IOleObject, ole.OutVoid()));
  // Both dimensions are below the minimum of 100 by 50 pixels. SetExtent still succeeds, and the
  // extent read back is the enlarged one.
  SIZEL small = pel::com::PixelsToHimetric(SIZE{80, 40});
  ASSERT_EQ(S_OK, ole->SetExtent(DVASPECT_CONTENT, &small));
  SIZEL got{};
  ASSERT_EQ(S_OK, ole->GetExtent(DVASPECT_CONTENT, &got));
  SIZE px = pel::com::HimetricToPixels(got);
  EXPECT_EQ(px.cx, 100);
  EXPECT_EQ(px.cy, 50);
  RECT r{};
  GetClientRect(site_.ControlWindow(), &r);  // the container laid it out anew
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 50);
  // Width and height are limited separately: 250 is kept while 30 is raised to 50.
  SIZEL wide = pel::com::PixelsToHimetric(SIZE{250, 30});
  ASSERT_EQ(S_OK, ole->SetExtent(DVASPECT_CONTENT, &wide));
  ASSERT_EQ(S_OK, ole->GetExtent(DVASPECT_CONTENT, &got));
  EXPECT_EQ(pel::com::HimetricToPixels(got).cx, 250);
  EXPECT_EQ(pel::com::HimetricToPixels(got).cy, 50);
  DWORD misc = 0;
  ASSERT_EQ(S_OK, ole->GetMiscStatus(DVASPECT_CONTENT, &misc));
  // The same value is registered under MiscStatus\1, where the registration test reads it in
  // decimal as 393617. The two must be changed together.
  EXPECT_EQ(misc, 0x60191u);
}

TEST_F(Control, DrawsItsBorderAndTheCaptionInItsViewWindow) {
  ASSERT_EQ(S_OK, Create());
  ASSERT_EQ(S_OK, PutInt(kBackColor, 0xFFFFFF));
  ASSERT_EQ(S_OK, PutInt(kForeColor, 0x000000));
  ASSERT_EQ(S_OK, PutInt(kBorderStyle, 1));
  ASSERT_EQ(S_OK, PutText(kCaption, u"検索結果の文書"));
  VARIANT on;
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  ASSERT_EQ(S_OK, Put(kCaptionEnabled, on));
  pel::testing::ScratchDir dir("docpeek");
  std::string png = dir.path() + "/caption.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host_, png));
  // Setting this variable moves the picture out of the scratch directory so that it can be looked
  // at after the run.
  if (const char* keep = getenv("DOCPEEK_TEST_KEEP_PNG")) std::rename(png.c_str(), keep);
  HWND control = site_.ControlWindow();
  EXPECT_EQ(Pixel(control, 0, 100), RGB(0, 0, 0));        // the left edge
  EXPECT_EQ(Pixel(control, 1, 100), RGB(192, 192, 192));  // its inner line
  EXPECT_EQ(Pixel(control, 299, 199), RGB(0, 0, 0));      // right and bottom
  HWND view = GetWindow(control, GW_CHILD);
  HDC dc = GetDC(view);
  // Counts black pixels inside the band of rows 85 to 114 and outside it. Despite its name, above
  // also takes the rows below the band. The area of 296 by 196 is the control's 300 by 200 less
  // two border pixels on each side.
  int above = 0, middle = 0;
  for (int y = 0; y < 196; ++y)
    for (int x = 0; x < 296; ++x) {
      bool ink = GetPixel(dc, x, y) == RGB(0, 0, 0);
      (y >= 85 && y < 115 ? middle : above) += ink;
    }
  ReleaseDC(view, dc);
  EXPECT_GT(middle, 30) << "the caption, centred";
  EXPECT_EQ(above, 0);
  // Style 0 erases the border in the back colour.
  ASSERT_EQ(S_OK, PutInt(kBorderStyle, 0));
  // White is the back colour set at the start, so both border lines must be gone without the test
  // asking for a repaint.
  EXPECT_EQ(Pixel(control, 0, 100), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(control, 1, 100), RGB(255, 255, 255));
}

TEST_F(Control, TheSystemWindowColourIsFollowedOnlyWhenSetAsOne) {
  ASSERT_EQ(S_OK, Create());
  HWND view = GetWindow(site_.ControlWindow(), GW_CHILD);
  ASSERT_TRUE(view);
  auto ground = [&] {
    // Forces a fresh paint, since the pixel would otherwise show the colour used before the system
    // colour changed.
    InvalidateRect(view, nullptr, TRUE);
    return Pixel(view, 10, 10);
  };
  const COLORREF original = GetSysColor(COLOR_WINDOW);
  const INT index = COLOR_WINDOW;
  ASSERT_EQ(S_OK, PutInt(kBackColor, int32_t(0x80000005)));
  EXPECT_EQ(ground(), original);
  const COLORREF green = RGB(0, 200, 0);
  ASSERT_TRUE(SetSysColors(1, &index, &green));
  EXPECT_EQ(ground(), green);
  // System colours are shared beyond this control, so the original is put back after each change
  // and before the next step.
  ASSERT_TRUE(SetSysColors(1, &index, &original));
  // Without the top bit this is a fixed colour. It looks the same as before, but the view must
  // keep it when the system's window colour turns green.
  ASSERT_EQ(S_OK, PutInt(kBackColor, int32_t(original)));  // the same colour as a value
  ASSERT_TRUE(SetSysColors(1, &index, &green));
  EXPECT_EQ(ground(), original);
  ASSERT_TRUE(SetSysColors(1, &index, &original));
}

TEST_F(Control, RegistrationWritesAndRemovesItsKeys) {
  const std::string cls = R"(HKCR\CLSID\{102DBEB3-0A95-11CF-96E7-0020AFD806F4})";
  EXPECT_EQ(Regtool({"get", cls + R"(\ProgID)"}), "PL.ViewerCtrl.1\n");
  EXPECT_EQ(Regtool({"get", R"(HKCR\PL.ViewerCtrl.1\CLSID)"}), "{102DBEB3-0A95-11CF-96E7-0020AFD806F4}\n");
  EXPECT_EQ(Regtool({"get", cls + R"(\TypeLib)"}), "{102DBEB0-0A95-11CF-96E7-0020AFD806F4}\n");
  EXPECT_EQ(Regtool({"get", cls + R"(\Version)"}), "2.2\n");
  EXPECT_EQ(Regtool({"get", cls + R"(\MiscStatus\1)"}), "393617\n");
  EXPECT_NE(Regtool({"get", cls + R"(\InprocServer32)"}).find("docpeek.so"), std::string::npos);
  EXPECT_NE(Regtool({"list", R"(HKCR\TypeLib\{102DBEB0-0A95-11CF-96E7-0020AFD806F4}\2.2)"}), "<failed>");
  // Unregistering is safe for the other tests, because SetUp registers the module again before
  // each of them.
  ASSERT_EQ(0, pel::testing::RunProgram(
                   {pel::testing::BinPath("regsvr"), "/u", "/s", pel::testing::BinPath("docpeek.so")}));
  EXPECT_EQ(Regtool({"get", cls + R"(\ProgID)"}), "<failed>");
  EXPECT_EQ(Regtool({"get", R"(HKCR\PL.ViewerCtrl.1\CLSID)"}), "<failed>");
  EXPECT_EQ(Regtool({"list", R"(HKCR\TypeLib\{102DBEB0-0A95-11CF-96E7-0020AFD806F4}\2.2)"}), "<failed>");
  // With the ProgID's key removed, the lookup of the class fails and Create returns that error
  // before the container is involved.
  EXPECT_TRUE(FAILED(Create()));
  // The module is also found under the name its hosts give it.
  HMODULE m = LoadLibraryA(pel::testing::BinPath("docpeek.ocx").c_str());
  ASSERT_TRUE(m);
  EXPECT_TRUE(GetProcAddress(m, "DllRegisterServer"));
  FreeLibrary(m);
}

// A name and the dispatch id it must resolve to, used for both members and events.
struct Member {
  const char16_t* name;
  DISPID id;
};
// The ids are a contract with hosts that bind to them early, and the names with those that look
// them up at run time, so both must stay as they are. The negative ids are the standard ones for
// stock properties and methods.
const Member kMembers[] = {
    {u"BackColor", -501}, {u"BorderStyle", -504}, {u"Font", -512}, {u"ForeColor", -513}, {u"Enabled", -514},
    {u"hWnd", -515}, {u"Caption", -518}, {u"FilePath", 4}, {u"ViewerPath", 5}, {u"XRate", 6}, {u"YRate", 7},
    {u"UseQuickView", 8}, {u"QVLeft", 9}, {u"QVTop", 10}, {u"QVRight", 11}, {u"QVBottom", 12}, {u"FileType", 13},
    {u"Ambient", 14}, {u"CaptionPos", 15}, {u"CaptionEnabled", 16}, {u"ContentSelected", 18}, {u"ViewerCaps", 19},
    {u"SelectionEnabled", 20}, {u"DisplayMode", 21}, {u"DocumentSet", 22}, {u"HighlightFont", 23},
    {u"HighlightTextColor", 24}, {u"SelectedObject", 25}, {u"SelectedText", 26}, {u"SelfControls", 27},
    {u"SummaryCutoff", 28}, {u"SummarizedSentenceCount", 29}, {u"TotalSentenceCount", 30}, {u"MiscOptions", 32},
    {u"SummarizedSentenceRatio", 33}, {u"Terms", 34}, {u"PaletteEnabled", 35}, {u"PaletteX", 36},
    {u"PaletteY", 37}, {u"CurrentTerm", 38}, {u"Button1Picture", 50}, {u"Button1State", 51},
    {u"Button1Tips", 52}, {u"Button1Type", 53}, {u"Button2Picture", 54}, {u"Button2State", 55},
    {u"Button2Tips", 56}, {u"Button2Type", 57}, {u"Button3Picture", 58}, {u"Button3State", 59},
    {u"Button3Tips", 60}, {u"Button3Type", 61}, {u"Button4Picture", 62}, {u"Button4State", 63},
    {u"Button4Tips", 64}, {u"Button4Type", 65}, {u"BackDocumentButtonTips", 80}, {u"NextDocumetButtonTips", 81},
    {u"NormalDisplayButtonTips", 82}, {u"HighlightButtonTips", 83}, {u"SummarizeHighlightButtonTips", 84},
    {u"SummarizeButtonTips", 85}, {u"BackHighlightButtonTips", 86}, {u"NextHighlightButtonTips", 87},
    {u"ListComboControlTips", 88}, {u"RatioEditControlTips", 89}, {u"UnitComboControlTips", 90},
    {u"ExMode", 91}, {u"DoClick", -551}, {u"Refresh", -550}, {u"DispatchMessage", 1}, {u"ShowFile", 2},
    {u"CheckFile", 3}, {u"CopyToClipboard", 17}, {u"ShowFromDatabase", 31}, {u"IsMovableTerm", 40},
    {u"MoveToTerm", 41}, {u"SetFocusOnSelfControl", 42}, {u"MoveToHighlight", 43},
    {u"GetSpecialInterface", 44}, {u"GetKindOfViewer", 45}};
// Events form an interface of their own, so their ids may repeat those of members: 2 is
// HyperlinkClicked here and ShowFile above.
const Member kEvents[] = {
    {u"Click", -600}, {u"DblClick", -601}, {u"KeyDown", -602}, {u"KeyUp", -604}, {u"MouseDown", -605},
    {u"MouseMove", -606}, {u"MouseUp", -607}, {u"RequestMenuDropDown", 1}, {u"HyperlinkClicked", 2},
    {u"ChangeDisplayMode", 70}, {u"ChangeDocument", 71}, {u"ChangeSummarizeRatio", 72}, {u"ClickButton", 73},
    {u"JumpToTerm", 74}, {u"PaletteClosed", 75}, {u"ChangeTerm", 76}, {u"InnerError", 77},
    {u"DisplayModeChanged", 78}};

// Looks a name up in one type description. An unknown name gives 99999, an id that neither table
// uses, so the caller's comparison fails and the loop goes on to the next name.
DISPID IdIn(ITypeInfo* info, const char16_t* name) {
  LPOLESTR n = reinterpret_cast<LPOLESTR>(const_cast<char16_t*>(name));
  MEMBERID id = 0;
  return SUCCEEDED(info->GetIDsOfNames(&n, 1, &id)) ? id : 99999;
}

TEST_F(Control, TheRegisteredTypeLibraryAnswersEveryMemberAndEvent) {
  ComPtr<ITypeLib> lib;
  // Loaded by its id and version through the registry, so this also depends on the registration
  // done in SetUp.
  ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_DOCPEEKLib, 2, 2, 0x0409, lib.Out()));
  TLIBATTR* la = nullptr;
  ASSERT_EQ(S_OK, lib->GetLibAttr(&la));
  EXPECT_EQ(la->wMajorVerNum, 2);
  EXPECT_EQ(la->wMinorVerNum, 2);
  lib->ReleaseTLibAttr(la);
  ComPtr<ITypeInfo> iface, events, constants;
  ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(DIID_IDOCPEEK, iface.Out()));
  ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(DIID_IDOCPEEKEvents, events.Out()));
  ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(GUID_DOCPEEKConstants, constants.Out()));
  ASSERT_EQ(S_OK, Create());
  for (const Member& m : kMembers) {
    // The message shows the first four characters, as many as the shortest names, Font and hWnd,
    // have.
    EXPECT_EQ(IdIn(iface.Get(), m.name), m.id) << std::string(m.name, m.name + 4);
    // The control's own dispatch agrees with its library.
    DISPID id = 0;
    LPOLESTR n = reinterpret_cast<LPOLESTR>(const_cast<char16_t*>(m.name));
    EXPECT_EQ(S_OK, site_.Dispatch()->GetIDsOfNames(IID_NULL, &n, 1, 0, &id));
    EXPECT_EQ(id, m.id);
  }
  for (const Member& e : kEvents) EXPECT_EQ(IdIn(events.Get(), e.name), e.id);
  EXPECT_EQ(pel::com::DefaultEventInterface(site_.Dispatch()), DIID_IDOCPEEKEvents);
  // InnerError's by-reference arguments.
  TYPEATTR* ta = nullptr;
  ASSERT_EQ(S_OK, events->GetTypeAttr(&ta));
  // Copied out because the attributes must not be read after they are released.
  WORD count = ta->cFuncs;
  events->ReleaseTypeAttr(ta);
  bool seen = false;
  for (UINT i = 0; i < count; ++i) {
    FUNCDESC* fd = nullptr;
    ASSERT_EQ(S_OK, events->GetFuncDesc(i, &fd));
    if (fd->memid == kEventInnerError) {
      // Without this flag the loop would also pass if the library did not describe InnerError at
      // all.
      seen = true;
      ASSERT_EQ(fd->cParams, 7);
      EXPECT_EQ(fd->lprgelemdescParam[1].tdesc.vt, VT_BYREF | VT_BSTR);
      EXPECT_EQ(fd->lprgelemdescParam[6].tdesc.vt, VT_BYREF | VT_BOOL);
    }
    events->ReleaseFuncDesc(fd);
  }
  EXPECT_TRUE(seen);
  // Constants, among them the capability bits (clipboard 1, summarize 2).
  struct Constant {
    const char16_t* name;
    int32_t value;
  };
  ASSERT_EQ(S_OK, constants->GetTypeAttr(&ta));
  WORD vars = ta->cVars;
  constants->ReleaseTypeAttr(ta);
  // An exact count, so adding a constant to the library means changing this number as well.
  EXPECT_EQ(vars, 29);
  for (const Constant& c : {Constant{u"xplViewerErrNoViewer", -5}, Constant{u"xplViewerCapClipboard", 1},
                            Constant{u"xplViewerCapSummarize", 2}, Constant{u"xplViewerDModeHighlight", 3},
                            Constant{u"xplViewerRightBot", 9}}) {
    // Descriptions are fetched by index, not by name, so the name is first turned into an id and
    // then searched for. A missing constant matches no entry and leaves found false.
    MEMBERID id = IdIn(constants.Get(), c.name);
    bool found = false;
    for (UINT i = 0; i < vars; ++i) {
      VARDESC* vd = nullptr;
      ASSERT_EQ(S_OK, constants->GetVarDesc(i, &vd));
      if (vd->memid == id) {
        found = true;
        EXPECT_EQ(vd->lpvarValue->lVal, c.value);
      }
      constants->ReleaseVarDesc(vd);
    }
    EXPECT_TRUE(found);
  }
}

TEST_F(Control, EventsReachTheContainerWithByReferenceArgumentsReadBack) {
  ASSERT_EQ(S_OK, Create());
  ASSERT_EQ(S_OK, site_.InvokeHelper(kDoClick, DISPATCH_METHOD, VT_EMPTY, nullptr, "", {}));
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].id, kEventClick);
  HWND view = GetWindow(site_.ControlWindow(), GW_CHILD);
  ASSERT_TRUE(view);
  char cls[32] = {};
  GetClassNameA(view, cls, sizeof cls);
  EXPECT_STREQ(cls, "DocpeekClass");
  EXPECT_EQ(GetDlgCtrlID(view), 1100);
  // The view window's hyperlink message: without MiscOptions bit 0 cancelled and silent.
  static const char url[] = "http://example.org/文書";
  events_.clear();
  // The message carries a pointer to the narrow text of the link, and its result tells whether to
  // cancel: 1 stops the link, 0 lets it go on.
  EXPECT_EQ(SendMessageA(view, WM_USER + 50, WPARAM(url), 0), 1);
  EXPECT_TRUE(events_.empty());
  ASSERT_EQ(S_OK, PutInt(kMiscOptions, 1));
  cancelLinks_ = false;
  // With the bit set, the container decides. The handler wrote FALSE into the event's first
  // argument, and the control read it back as 0.
  EXPECT_EQ(SendMessageA(view, WM_USER + 50, WPARAM(url), 0), 0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].id, kEventHyperlinkClicked);
  EXPECT_EQ(std::u16string(pel::com::BstrView(events_[0].args[1].bstrVal)), u"http://example.org/文書");
  cancelLinks_ = true;
  EXPECT_EQ(SendMessageA(view, WM_USER + 50, WPARAM(url), 0), 1);
  // A null link gives 0 although the handler is still set to cancel.
  EXPECT_EQ(SendMessageA(view, WM_USER + 50, 0, 0), 0);
  // Mouse input in the view window: down, up, then Click.
  events_.clear();
  // SendMessage returns only after the window has handled the message, so the events are already
  // recorded when they are counted.
  SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
  SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[0].id, kEventMouseDown);
  EXPECT_EQ(events_[0].args[0].iVal, 1);
  EXPECT_EQ(events_[0].args[2].lVal, 5);
  EXPECT_EQ(events_[1].id, kEventMouseUp);
  EXPECT_EQ(events_[2].id, kEventClick);
}

// The InnerError arguments of a report.
void ExpectInnerError(const std::deque<Variant>& a, int32_t inner, const char16_t* description, HRESULT scode,
                      DWORD help) {
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(a[0].lVal, inner);
  EXPECT_EQ(std::u16string(pel::com::BstrView(a[1].bstrVal)), description);
  EXPECT_EQ(a[2].lVal, scode);
  EXPECT_EQ(std::u16string(pel::com::BstrView(a[3].bstrVal)), u"Docpeek");
  EXPECT_EQ(std::u16string(pel::com::BstrView(a[4].bstrVal)), u"DOCPEEK.HLP");
  EXPECT_EQ(DWORD(a[5].lVal), help);
  EXPECT_EQ(a[6].boolVal, VARIANT_TRUE);  // CancelDisplay preset
}

TEST_F(Control, AMemoryShortageAtCreationIsReportedAndLeavesTheControlWithoutAView) {
  // The readings must be written before Create, since the shortage is found during creation.
  WriteReadings("memory 4096\n");
  // Creation itself succeeds; the shortage is reported only through the event, and the host keeps
  // a control without a view window.
  ASSERT_EQ(S_OK, Create());
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].id, kEventInnerError);
  ExpectInnerError(events_[0].args, 0x340002, u"メモリーがありません", E_OUTOFMEMORY, 0x30002);
  EXPECT_FALSE(GetWindow(site_.ControlWindow(), GW_CHILD));
  // Alive: properties and methods still work, and it paints.
  ASSERT_EQ(S_OK, PutInt(kBackColor, 0x0000FF));
  EXPECT_EQ(Int(kBackColor), 0x0000FF);
  // A colour value has red in its lowest byte, so 0x0000FF must appear as RGB(255, 0, 0).
  EXPECT_EQ(Pixel(site_.ControlWindow(), 50, 50), RGB(255, 0, 0));
}

TEST_F(Control, AResourceShortageAtCreationIsReportedAndTheControlPaintsNoMore) {
  // Enough memory, too few resources on a system that counts them.
  WriteOsVersion("win95");
  WriteReadings("memory 100000000\nresources 3\n");
  ASSERT_EQ(S_OK, Create());
  ASSERT_EQ(events_.size(), 1u);
  ExpectInnerError(events_[0].args, 0x340001, u"リソースがありません", HRESULT(0x80010101L), 0x30001);
  EXPECT_FALSE(GetWindow(site_.ControlWindow(), GW_CHILD));
  ASSERT_EQ(S_OK, PutInt(kBackColor, 0x0000FF));
  // The repaint is forced so that the missing red shows a control that no longer paints, not one
  // that was never asked to. After a memory shortage, by contrast, the control does paint.
  InvalidateRect(site_.ControlWindow(), nullptr, TRUE);
  EXPECT_NE(Pixel(site_.ControlWindow(), 50, 50), RGB(255, 0, 0));
}

TEST_F(Control, TheResourceCountsAreNotCheckedOnNt) {
  // The same readings as in the test before, but without setting the system version to win95: no
  // event is raised and the view window exists.
  WriteReadings("memory 100000000\nresources 3\n");
  ASSERT_EQ(S_OK, Create());
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(GetWindow(site_.ControlWindow(), GW_CHILD));
}

}  // namespace
}  // namespace docpeektest

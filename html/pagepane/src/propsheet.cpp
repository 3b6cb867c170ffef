// The four property pages of the control (general, font, colour, extension) and the frame that
// shows them. Each page reads the last live control when it is first shown and, on apply,
// hands its values to every live control.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "gdi/owned.h"
#include "mfc/afxpsh.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmsettings.h"
#include "textkit/fontlist.h"
#include "user/colordlg.h"
#include "user/resources.h"
#include "win32/codepage.h"

namespace {

// Builds the settings dialog as a property sheet that holds its pages as members and runs either
// modally or as a window of its own. A page fills its controls in OnInitDialog and sets m_bLive
// there; its command and apply handlers add their own work only while that flag is set. Edits wait
// in the page's controls, or in the colour page's record, until OnApply passes them to an HtmApply
// function, except that the image radio buttons write to the module at once. Strings and templates
// come from the module OwnModule returns, so both entry points give up without it.
constexpr char kHelpFile[] = "pagepane.hlp";
constexpr int kSheetHelp = 9, kSheetCancel = 2;

HMODULE OwnModule() { return CRURUrizareCtrl::ResourceModule(); }

std::string LoadOwnString(UINT id) {
  // A string longer than 255 bytes is cut to fit the buffer, and a missing one gives n = 0 and so
  // an empty result.
  char buf[256] = {};
  const int n = LoadStringA(OwnModule(), id, buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(std::max(n, 0)));
}

std::string ItemText(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  if (!h) return {};
  const int n = GetWindowTextLengthA(h);
  // One byte more than the reported length, because GetWindowTextA writes a terminator too. The
  // reported length can exceed the real one for double-byte text, so the string is cut at its
  // first zero afterwards.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  GetWindowTextA(h, s.data(), n + 1);
  s.resize(strnlen(s.c_str(), s.size()));
  return s;
}

// The pages' common ground: the title from the module's strings, the help context, the check
// and enable helpers, and the filter of keys pressed with Alt.
class CHtmSettingsPage : public CPropertyPage {
 public:
  CHtmSettingsPage(UINT templateId, UINT titleId, DWORD helpContext, const char* mnemonics)
      : CPropertyPage(MAKEINTRESOURCEA(templateId)), m_title(LoadOwnString(titleId)), m_help(helpContext),
        m_mnemonics(mnemonics) {
    m_psp.dwFlags |= PSP_USETITLE | PSP_HASHELP;
    // The page structure keeps a bare pointer into m_title, so the title has to live as long as
    // the page and must not be changed after this.
    m_psp.pszTitle = m_title.c_str();
  }

  // Alt with one of the page's own mnemonic letters passes on; any other Alt key is swallowed.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (!m_hWnd || (msg->message != WM_SYSKEYDOWN && msg->message != WM_SYSCHAR)) return FALSE;
    // Keys aimed at windows outside this page, such as the sheet's own buttons, are left to the
    // normal handling.
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
    // WM_SYSCHAR can carry a lower-case letter, so both cases are folded into one before the
    // search.
    const int key = std::toupper(static_cast<int>(msg->wParam & 0xFF));
    // The A to Z test has to come before strchr, which would also find a key of 0, as the string's
    // terminator. With the mnemonics "ADST", Alt+D gives FALSE and travels on, while Alt+X gives
    // TRUE and stops here.
    const bool own = key >= 'A' && key <= 'Z' && std::strchr(m_mnemonics, key) != nullptr;
    return own ? FALSE : TRUE;
  }

 protected:
  // Only the Help button's notification is answered here, with the page's own context number; the
  // rest, PSN_APPLY among them, must reach the base class, or the page would no longer be applied.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    const auto* n = reinterpret_cast<const NMHDR*>(lParam);
    if (n && n->code == static_cast<UINT>(PSN_HELP)) {
      WinHelpA(m_hWnd, kHelpFile, HELP_CONTEXT, m_help);
      *result = 0;
      return TRUE;
    }
    return CPropertyPage::OnNotify(wParam, lParam, result);
  }

  bool Checked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
  void SetChecked(int id, bool on) const { ::CheckDlgButton(m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED); }
  void Enable(int id, bool on) const {
    if (HWND h = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(h, on ? TRUE : FALSE);
  }
  static bool Clicked(WPARAM wParam, int id) { return LOWORD(wParam) == id && HIWORD(wParam) == BN_CLICKED; }

  // The page was filled from a live control (without one it stays empty and applies nothing).
  bool m_bLive = false;

 private:
  std::string m_title;
  DWORD m_help;
  const char* m_mnemonics;
};

// ---- general: when images load

class CRURUrizarePropPage : public CHtmSettingsPage {
 public:
  CRURUrizarePropPage() : CHtmSettingsPage(100, 100, 1260, "ADST") {}

  BOOL OnInitDialog() override {
    CHtmSettingsPage::OnInitDialog();
    CRURUrizareCtrl* control = HtmGetLastControl();
    if (!control) return TRUE;
    m_bLive = true;
    LONG aync = 0;
    // The delay is the return value, and the second setting comes back through the pointer.
    const LONG delay = control->GetImageSettings(&aync);
    SetChecked(214, delay == 0);
    SetChecked(215, delay != 0);
    SetChecked(254, aync != 0);
    // Box 254 can be used only while images load without delay; its check mark is kept even when
    // it is disabled.
    Enable(254, delay == 0);
    // The page's parent is the sheet, whose Help and Cancel buttons have the IDs 9 and 2. Because
    // of the early return above, the captions change only when a live control was found.
    if (HWND frame = ::GetParent(m_hWnd)) {
      ::SetDlgItemTextA(frame, kSheetHelp, "ﾍﾙﾌﾟ");
      ::SetDlgItemTextA(frame, kSheetCancel, "ｷｬﾝｾﾙ");
    }
    return TRUE;
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The module's values follow the radio buttons at once, even when the page is cancelled.
    if (m_bLive && Clicked(wParam, 214)) {
      HtmModule().delay = 0;
      // The module's value drops to 0 whatever box 254 shows. The box itself only marks the page
      // as changed when clicked, and its state is handed on by OnApply.
      HtmModule().synchronous = 0;
      Enable(254, true);
      SetModified();
    } else if (m_bLive && Clicked(wParam, 215)) {
      HtmModule().delay = 1;
      Enable(254, false);
      SetModified();
    } else if (m_bLive && Clicked(wParam, 254)) {
      SetModified();
    }
    return CHtmSettingsPage::OnCommand(wParam, lParam);
  }

  BOOL OnApply() override {
    // A disabled box still reports its check, so with 215 and 254 both checked the call receives 1
    // and 1.
    if (m_bLive) HtmApplyImagePage(Checked(215) ? 1 : 0, Checked(254) ? 1 : 0);
    return CHtmSettingsPage::OnApply();
  }
};

// ---- colour

struct ColourRow {
  // Control IDs of the row's check box, of the button that opens the colour dialog, and of the
  // owner-drawn swatch.
  int box, button, swatch;
  // Pointers to members, so that one loop can serve all the rows: m_record.*r.colour is the row's
  // colour and m_record.*r.on its switch.
  uint32_t HtmColorSettings::*colour;
  uint32_t HtmColorSettings::*on;
  // Shown in the swatch while the row's switch is 0; it is not written into the record.
  uint32_t builtIn;
};

// The border surface is the last row: its swatch follows its own rule.
constexpr ColourRow kColourRows[] = {
    {262, 204, 227, &HtmColorSettings::font, &HtmColorSettings::bFont, 0x000000},
    {263, 222, 228, &HtmColorSettings::back, &HtmColorSettings::bBack, 0xFFFFFF},
    {265, 223, 230, &HtmColorSettings::tableLight, &HtmColorSettings::bTableLight, kHtmLightEdgeColour},
    {266, 224, 231, &HtmColorSettings::tableDark, &HtmColorSettings::bTableDark, kHtmDarkEdgeColour},
    {267, 205, 232, &HtmColorSettings::anchor1, &HtmColorSettings::bAncer1, kHtmLinkColour},
    {268, 206, 233, &HtmColorSettings::anchor2, &HtmColorSettings::bAncer2, kHtmVisitedColour},
    {269, 207, 234, &HtmColorSettings::anchor3, &HtmColorSettings::bAncer3, kHtmActiveColour},
    {264, 225, 229, &HtmColorSettings::tableTop, &HtmColorSettings::bTableTop, 0xFFFFFF},
};
// The first two are control IDs, the last two are indexes into kColourRows. Moving or adding rows
// means changing the indexes too: loops up to but not including kSurfaceRow cover the ordinary
// rows, and loops up to and including it cover the whole table.
constexpr int kSameAsBack = 237, kIgnoreDocument = 270, kSurfaceRow = 7, kBackRow = 1;

class CRURUrizarePpgColor : public CHtmSettingsPage {
 public:
  CRURUrizarePpgColor() : CHtmSettingsPage(206, 102, 1264, "ABCEGIKLMNORSTUV") {}

  BOOL OnInitDialog() override {
    CHtmSettingsPage::OnInitDialog();
    CRURUrizareCtrl* control = HtmGetLastControl();
    if (!control) return TRUE;
    m_bLive = true;
    // m_record is the page's working copy. Clicks and picked colours change it alone, and
    // HtmApplyColorPage receives it on apply, so cancelling leaves the controls' colours
    // untouched.
    control->GetColorSettings(&m_record);
    for (const ColourRow& r : kColourRows) SetChecked(r.box, m_record.*r.on != 0);
    SetChecked(kSameAsBack, m_record.b2TableTop != 0);
    SetChecked(kIgnoreDocument, m_record.nonDocColor != 0);
    // The surface row is left out because its button depends on two boxes; EnableSurface handles
    // it.
    for (int i = 0; i < kSurfaceRow; ++i) Enable(kColourRows[i].button, m_record.*kColourRows[i].on != 0);
    EnableSurface();
    return TRUE;
  }

  // What swatch `row` shows: the user colour while its switch is on, else the built-in one.
  COLORREF SwatchColour(int row) const {
    const ColourRow& r = kColourRows[row];
    if (row == kSurfaceRow) {
      // The call goes one level deep at most, since the background row is not the surface row.
      // With b2TableTop set and the background switch off, the result is the background's built-in
      // 0xFFFFFF; with that switch on, it is the user's background colour.
      if (m_record.b2TableTop) return SwatchColour(kBackRow);
      return m_record.bTableTop ? m_record.tableTop : 0xFFFFFF;
    }
    return m_record.*r.on ? m_record.*r.colour : r.builtIn;
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (!m_bLive || HIWORD(wParam) != BN_CLICKED) return CHtmSettingsPage::OnCommand(wParam, lParam);
    const int id = LOWORD(wParam);
    for (int i = 0; i <= kSurfaceRow; ++i) {
      const ColourRow& r = kColourRows[i];
      if (id == r.box) {
        // The record must change before Redraw, because the swatch is painted later from the
        // record and not from the box.
        m_record.*r.on = Checked(id) ? 1 : 0;
        if (i == kSurfaceRow) EnableSurface();
        else Enable(r.button, Checked(id));
        Redraw(i);
        // The surface swatch may be showing the background colour, so it has to be repainted along
        // with it.
        if (i == kBackRow) Redraw(kSurfaceRow);
        SetModified();
        return TRUE;
      }
      if (id == r.button) {
        PickColour(i);
        return TRUE;
      }
    }
    if (id == kSameAsBack) {
      m_record.b2TableTop = Checked(id) ? 1 : 0;
      EnableSurface();
      Redraw(kSurfaceRow);
      SetModified();
      return TRUE;
    }
    if (id == kIgnoreDocument) {
      m_record.nonDocColor = Checked(id) ? 1 : 0;
      SetModified();
      return TRUE;
    }
    return CHtmSettingsPage::OnCommand(wParam, lParam);
  }

  BOOL OnApply() override {
    if (m_bLive) {
      // Only the switches are read back from the boxes; the colours are already in the record,
      // from the first load or from PickColour. A surface box disabled by "same as background"
      // still hands over its check.
      for (const ColourRow& r : kColourRows) m_record.*r.on = Checked(r.box) ? 1 : 0;
      m_record.b2TableTop = Checked(kSameAsBack) ? 1 : 0;
      m_record.nonDocColor = Checked(kIgnoreDocument) ? 1 : 0;
      HtmApplyColorPage(m_record);
    }
    return CHtmSettingsPage::OnApply();
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DRAWITEM && lParam) {
      // The swatches are owner-drawn, so Windows asks the page to paint them. TRUE marks the
      // request as handled; an ID that matches no row goes to the base class.
      const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      for (int i = 0; i <= kSurfaceRow; ++i)
        if (static_cast<int>(di->CtlID) == kColourRows[i].swatch) {
          DrawSwatch(di->hDC, di->rcItem, i);
          return TRUE;
        }
    }
    return CHtmSettingsPage::WindowProc(message, wParam, lParam);
  }

 private:
  void EnableSurface() const {
    const bool same = m_record.b2TableTop != 0;
    Enable(kColourRows[kSurfaceRow].box, !same);
    // The surface button needs both conditions: its own box checked and "same as background" off.
    // Call this after either of the two changes.
    Enable(kColourRows[kSurfaceRow].button, !same && Checked(kColourRows[kSurfaceRow].box));
  }

  void Redraw(int row) const {
    if (HWND h = ::GetDlgItem(m_hWnd, kColourRows[row].swatch)) ::InvalidateRect(h, nullptr, TRUE);
  }

  void DrawSwatch(HDC dc, const RECT& area, int row) const {
    // The mask drops the top byte, which in a COLORREF marks the kind of colour: 0x02606060
    // becomes plain 0x00606060. A page that was not filled from a control paints white.
    pel::gdi::UniqueBrush fill(::CreateSolidBrush((m_bLive ? SwatchColour(row) : 0xFFFFFF) & 0x00FFFFFF));
    if (!fill) return;
    ::FillRect(dc, &area, fill.get());
    ::FrameRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  }

  void PickColour(int row) {
    // Static, so the user's custom colours survive closing the dialog and are offered again for
    // other rows.
    static COLORREF custom[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                  0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = m_hWnd;
    cc.rgbResult = m_record.*kColourRows[row].colour & 0x00FFFFFF;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    // Cancelling the colour dialog leaves the record, the swatch and the Apply button as they
    // were.
    if (!ChooseColorA(&cc)) return;
    // Only the colour changes, not the row's switch; the button can be pressed only while that
    // switch is on, so the new colour shows immediately.
    m_record.*kColourRows[row].colour = cc.rgbResult;
    Redraw(row);
    if (row == kBackRow) Redraw(kSurfaceRow);
    SetModified();
  }

  HtmColorSettings m_record;
};

// ---- font

constexpr int kJapaneseList = 209, kWesternList = 210, kFixedList = 217, kBaseSize = 219, kSizeStep = 220;
constexpr const char* kSizes[] = {"7", "8", "9", "10", "11", "12", "14", "16", "18",
                                  "20", "22", "24", "26", "28", "36", "48", "72"};

// The faces textkit lists for a kind, in its order, as CP932.
std::vector<std::string> FontFaces(DWORD kind) {
  std::vector<std::string> out;
  // Called first without a buffer to learn the count, then again to fill the records. The loop
  // stops at the smaller of the two counts, so a list that grows or shrinks between the calls
  // cannot lead past the vector or into unfilled records.
  const int count = TkEnumFonts(kind, 0, 0, nullptr);
  if (count <= 0) return out;
  std::vector<TKFONTDESC> records(static_cast<size_t>(count));
  const int got = TkEnumFonts(kind, 0, static_cast<DWORD>(count), records.data());
  for (int i = 0; i < std::min(got, count); ++i) {
    const WCHAR* face = records[static_cast<size_t>(i)].font.lfFaceName;
    // A face name may fill all 32 characters with no terminator, so the length is counted with a
    // limit.
    int len = 0;
    while (len < 32 && face[len]) ++len;
    // CP932 needs at most two bytes for a character: 32 characters take up to 64 bytes, the size
    // passed below. As the input length is given explicitly, n counts the name's bytes without a
    // terminator.
    char bytes[LF_FACESIZE * 2 + 1] = {};
    const int n = WideCharToMultiByte(932, 0, face, len, bytes, sizeof bytes - 1, nullptr, nullptr);
    if (n > 0) out.emplace_back(bytes, static_cast<size_t>(n));
  }
  return out;
}

class CRURUrizarePpgFont : public CHtmSettingsPage {
 public:
  CRURUrizarePpgFont() : CHtmSettingsPage(212, 115, 1262, "AFKOW") {}

  BOOL OnInitDialog() override {
    CHtmSettingsPage::OnInitDialog();
    CRURUrizareCtrl* control = HtmGetLastControl();
    if (!control) return TRUE;
    m_bLive = true;
    Fill(kJapaneseList, FontFaces(TK_ENUM_JAPANESE));
    // This entry must go in before the faces, because index 0 means "the same face as the Japanese
    // list" both here and in OnApply.
    AddItem(kWesternList, LoadOwnString(103));
    Fill(kWesternList, FontFaces(TK_ENUM_WESTERN));
    Fill(kFixedList, FontFaces(TK_ENUM_FIXED));
    for (int box : {kBaseSize, kSizeStep}) {
      for (const char* s : kSizes) AddItem(box, s);
      ::SendDlgItemMessageA(m_hWnd, box, CB_LIMITTEXT, 4, 0);
    }
    LONG size = 100;
    std::string wabun, oubun, fixed;
    control->GetFontSettings(&size, &wabun, &oubun, &fixed);
    ::SetDlgItemTextA(m_hWnd, kBaseSize, HtmFormatSizeText(size).c_str());
    Select(kJapaneseList, wabun);
    // Equal faces are shown as the first entry rather than by name, the reverse of what OnApply
    // does with index 0.
    if (oubun == wabun) ::SendDlgItemMessageA(m_hWnd, kWesternList, CB_SETCURSEL, 0, 0);
    else Select(kWesternList, oubun);
    Select(kFixedList, fixed);
    return TRUE;
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int code = HIWORD(wParam);
    // CBN_EDITCHANGE covers a size typed by hand, which sends no selection change.
    if (m_bLive && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) SetModified();
    return CHtmSettingsPage::OnCommand(wParam, lParam);
  }

  BOOL OnApply() override {
    if (!m_bLive) return CHtmSettingsPage::OnApply();
    const std::string base = ItemText(m_hWnd, kBaseSize), step = ItemText(m_hWnd, kSizeStep);
    // A null result means the text is acceptable; otherwise it is the message to show.
    const char* problem = HtmCheckSizeText(base.c_str());
    if (!problem && HtmParseSizeText(step.c_str()) < 0) problem = HtmCheckSizeText(step.c_str());
    // The check comes before anything is handed over, so a refused size changes no setting.
    // Returning FALSE keeps the sheet open for a correction.
    if (problem) {
      ::MessageBoxA(m_hWnd, problem, nullptr, MB_OK | MB_ICONEXCLAMATION);
      return FALSE;
    }
    const std::string wabun = Selected(kJapaneseList), fixed = Selected(kFixedList);
    const LRESULT western = ::SendDlgItemMessageA(m_hWnd, kWesternList, CB_GETCURSEL, 0, 0);
    // Both no selection (-1) and the first entry (0) take the Japanese face; from index 1 on, the
    // chosen western face is used.
    const std::string oubun = western <= 0 ? wabun : Selected(kWesternList);
    HtmApplyFontPage(HtmParseSizeText(base.c_str()), wabun.c_str(), oubun.c_str(), fixed.c_str());
    return CHtmSettingsPage::OnApply();
  }

 private:
  void AddItem(int id, const std::string& text) const {
    ::SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  void Fill(int id, const std::vector<std::string>& faces) const {
    for (const std::string& f : faces) AddItem(id, f);
  }
  // A face the machine does not list is added, so the page still shows what is in use.
  void Select(int id, const std::string& face) const {
    // Starting at -1 searches the whole list. When the face is empty and not found, i stays
    // negative, and CB_SETCURSEL with -1 clears the selection.
    LRESULT i = ::SendDlgItemMessageA(m_hWnd, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face.c_str()));
    if (i < 0 && !face.empty()) i = ::SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
    ::SendDlgItemMessageA(m_hWnd, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
  std::string Selected(int id) const {
    const LRESULT i = ::SendDlgItemMessageA(m_hWnd, id, CB_GETCURSEL, 0, 0);
    if (i < 0) return {};
    const LRESULT n = ::SendDlgItemMessageA(m_hWnd, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n < 0) return {};
    // Room for the terminator CB_GETLBTEXT writes. The reported length may be larger than the
    // text, hence the cut at the first zero.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    ::SendDlgItemMessageA(m_hWnd, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(strnlen(s.c_str(), s.size()));
    return s;
  }
};

// ---- extension

constexpr int kPlugins = 289, kApplets = 288, kScripts = 290, kAllow = 307, kForbid = 308, kReachLabel = 309;

class CRURUrizarePpgExt : public CHtmSettingsPage {
 public:
  CRURUrizarePpgExt() : CHtmSettingsPage(273, 57641, 1266, "ACFLP") {}

  BOOL OnInitDialog() override {
    CHtmSettingsPage::OnInitDialog();
    // Java applets are always off: their box stays, unseen.
    if (HWND applets = ::GetDlgItem(m_hWnd, kApplets)) ::ShowWindow(applets, SW_HIDE);
    if (!HtmGetLastControl()) return FALSE;
    m_bLive = true;
    LONG plugin = 0, java = 0, javaScript = 0, exchange = 0;
    // The live control above only decides whether the page is usable; the switches are fetched
    // without naming a control.
    HtmGetSwitchSettings(&plugin, &java, &javaScript, &exchange);
    SetChecked(kPlugins, plugin != 0);
    SetChecked(kApplets, java != 0);
    SetChecked(kScripts, javaScript != 0);
    // The two radio buttons show one value: nonzero checks kForbid, zero checks kAllow.
    SetChecked(kForbid, exchange != 0);
    SetChecked(kAllow, exchange == 0);
    EnableReach();
    return TRUE;
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (m_bLive && HIWORD(wParam) == BN_CLICKED) {
      // The two choices and their label follow the scripts box, so they are updated as soon as it
      // is clicked.
      if (LOWORD(wParam) == kScripts) EnableReach();
      SetModified();
    }
    return CHtmSettingsPage::OnCommand(wParam, lParam);
  }

  BOOL OnApply() override {
    // Reading kForbid is enough, as kAllow is its opposite. The hidden applets box is not passed
    // on.
    if (m_bLive) HtmApplyExtensionPage(Checked(kPlugins) ? 1 : 0, Checked(kScripts) ? 1 : 0, Checked(kForbid) ? 1 : 0);
    return CHtmSettingsPage::OnApply();
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_DESTROY) return CHtmSettingsPage::WindowProc(message, wParam, lParam);
    // Read before the base class handles the message: during WM_DESTROY the page's child windows
    // still exist, but they are gone soon after.
    const bool scripts = Checked(kScripts);
    const LRESULT result = CHtmSettingsPage::WindowProc(message, wParam, lParam);
    // A change of the scripts' switch reaches the newest control's script controller now; the
    // others take it from the registry when they are made.
    if (HtmModule().scriptChange != 0) {
      // The controller gets 0 with the scripts box checked and 1 with it clear. The change mark is
      // cleared even when no control is left to receive it.
      if (CRURUrizareCtrl* control = HtmGetLastControl()) control->m_scriptHost.SetSuspendFlags(scripts ? 0 : 1);
      HtmModule().scriptChange = 0;
    }
    return result;
  }

 private:
  void EnableReach() const {
    const bool on = Checked(kScripts);
    for (int id : {kAllow, kForbid, kReachLabel}) Enable(id, on);
  }
};

// The frame: the four pages in the control's order, with the Help button.
class CHtmPropertyFrame : public CPropertySheet {
 public:
  CHtmPropertyFrame(CWnd* parent, bool modeless)
      : CPropertySheet("RURUrizare コントロール", parent), m_bModeless(modeless) {
    m_psh.dwFlags |= PSH_HASHELP | PSH_PROPTITLE;
    // The sheet keeps pointers to these pages, so they are members that live exactly as long as
    // the frame. The order of the calls sets the order of the tabs.
    AddPage(&m_general);
    AddPage(&m_font);
    AddPage(&m_colour);
    AddPage(&m_extension);
  }

 protected:
  void PostNcDestroy() override {
    // PostNcDestroy runs after the window is gone, so a modeless frame, made with new, can free
    // itself here. The modal frame is a local variable and must not be deleted.
    if (m_bModeless) delete this;
  }

 private:
  bool m_bModeless;
  CRURUrizarePropPage m_general;
  CRURUrizarePpgFont m_font;
  CRURUrizarePpgColor m_colour;
  CRURUrizarePpgExt m_extension;
};

// The frame finds the pages' templates through the resource module: this one's while it is made.
struct OwnTemplates {
  // The previous handle is saved before the switch and put back by the destructor, so it is
  // restored on every way out of the scope.
  OwnTemplates() : before(AfxGetResourceHandle()) { AfxSetResourceHandle(OwnModule()); }
  ~OwnTemplates() { AfxSetResourceHandle(before); }
  HINSTANCE before;
};

}  // namespace

INT_PTR HtmShowPropertyFrame(HWND owner) {
  if (!OwnModule()) return -1;
  CHtmPropertyFrame frame(owner ? CWnd::FromHandle(owner) : nullptr, false);
  // Covers the whole DoModal call. The frame can be built before this, since its pages load their
  // titles from OwnModule directly.
  OwnTemplates scope;
  return frame.DoModal();
}

HWND HtmCreatePropertyFrame(HWND owner) {
  if (!OwnModule()) return nullptr;
  auto* frame = new CHtmPropertyFrame(owner ? CWnd::FromHandle(owner) : nullptr, true);
  bool made;
  {
    // The scope ends right after Create, so the caller's resource handle is back before the result
    // is examined.
    OwnTemplates scope;
    made = frame->Create();
  }
  if (!made) {
    delete frame;
    return nullptr;
  }
  // From here on the frame belongs to itself and goes away with its window; the caller gets only
  // the handle and has nothing to delete.
  return frame->m_hWnd;
}

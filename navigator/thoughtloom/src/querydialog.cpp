// The query dialog: initialisation, enabling rules, box label and box menu, the query, quote,
// closing with the host's messages, and the kit and hosted-control events.
#include "querydialog.h"

#include "boxdialogs.h"

#include <algorithm>
#include <optional>

#include "com/control.h"
#include "framekit/occ.h"
#include "gdi/owned.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvmenubutton.h"
#include "qvkit/qvmsgbox.h"
#include "user/dialogs.h"
#include "user/menus.h"
#include "user/messages.h"
#include "win32/codepage.h"

namespace thlm {

// Runs the query dialog from its set-up to its closing. OnInitDialog binds the controls, opens the
// session and either runs the waiting text through QueryCommand or leaves the results greyed. From
// then on OnCommand, OnNotify, WindowProc and OnListEvent turn commands, menu notices and control
// events into calls of the other methods, which share the session, the current document and the
// set of selected documents. Quote and Cancel post a registered message to the host window when an
// automation proxy is attached, and OnDestroyWindow saves the settings while the controls still
// exist.
UINT NotifyMessage() {
  static const UINT m = RegisterWindowMessageA("ORSK_NOTIFY_MESSAGE for ORSK Ver.2.x");
  return m;
}
UINT QuitMessage() {
  static const UINT m = RegisterWindowMessageA("ORSK_QUIT_MESSAGE for ORSK Ver.2.x");
  return m;
}

}  // namespace thlm

using namespace thlm;

namespace {

constexpr char kCaptionFormat[] = "情報ﾎﾞｯｸｽ問い合わせ - [%s]";
constexpr char kNoHits[] = "問い合わせ条件に合う文書が見つかりませんでした。";
constexpr char kSplitterClass[] = "ThoughtloomSplitter";
constexpr UINT kListKeyMessage = WM_APP + 0x51;

// While a long step runs: the wait cursor over the dialog, the usual one afterwards.
class WaitCursor {
 public:
  explicit WaitCursor(HWND dialog) : dialog_(dialog) {
    POINT p{};
    GetCursorPos(&p);
    RECT r{};
    ::GetWindowRect(dialog_, &r);
    // The cursor changes only when the pointer is over the dialog; otherwise shown_ stays false
    // and End has nothing to restore.
    if (PtInRect(&r, p)) previous_ = SetCursor(LoadCursorA(nullptr, IDC_WAIT)), shown_ = true;
  }
  ~WaitCursor() { End(); }
  // May be called early, for instance before a message box; shown_ makes the destructor's second
  // call do nothing.
  void End() {
    if (!shown_) return;
    shown_ = false;
    SetCursor(previous_);
    POINT p{};
    GetCursorPos(&p);
    // Putting the pointer where it already is makes the window under it choose its cursor again.
    SetCursorPos(p.x, p.y);
  }

 private:
  HWND dialog_;
  HCURSOR previous_ = nullptr;
  bool shown_ = false;
};

// The navigator's texts for its kit messages, shown when no catalog holds them.
const char* OwnText(DWORD id) {
  switch (id) {
    case 0x040105C2: return "問い合わせ文を入力してください。";
    case 0x040105C4: return "要約する文書が選択されていません。";
    case 0x040105C5: return "文書が表示されていません。";
    case 0x040105C6: return "引用する文書がありません。";
    case 0x040105CD: return "問い合わせに使う文章がありません。";
    // An unlisted id gives an empty text rather than null, so KitMessage can pass the result
    // straight on.
    default: return "";
  }
}

void RegisterSplitterClass() {
  WNDCLASSA wc{};
  if (GetClassInfoA(nullptr, kSplitterClass, &wc)) return;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hCursor = LoadCursorA(nullptr, IDC_SIZEWE);
  // Win32 takes a system colour number plus one in place of a brush; the one keeps colour 0 from
  // looking like no brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kSplitterClass;
  RegisterClassA(&wc);
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

CQueryDialog::CQueryDialog() : CQvDialog(kQueryTemplate) {}

CQueryDialog::~CQueryDialog() {
  // Clears the proxy's pointer back to this dialog, so that a proxy living longer does not reach a
  // destroyed object.
  if (autoProxy) autoProxy->dialog = nullptr;
  queryField.Bind(nullptr);
  boxMenu.Bind(nullptr);
  docMenu.Bind(nullptr);
  powered.Bind(nullptr);
}

// ---- small helpers

void CQueryDialog::EnableItem(int id, bool on) {
  if (CQvDlgItem* it = FindItem(id)) it->EnableWindow(on);
}

void CQueryDialog::ShowItem(int id, bool on) {
  if (CQvDlgItem* it = FindItem(id)) it->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

// Gives screen coordinates, which MoveItem takes back unchanged. The splitter is created in code
// and reached through its own member instead of FindItem. An item that does not exist gives an
// empty rectangle.
RECT CQueryDialog::ItemRect(int id) {
  RECT r{};
  if (id == id::kSplitter) {
    if (splitter.m_hWnd) ::GetWindowRect(splitter.m_hWnd, &r);
  } else if (CQvDlgItem* it = FindItem(id)) {
    it->GetWindowRect(&r);
  }
  return r;
}

void CQueryDialog::MoveItem(int id, const RECT& screen) {
  POINT a{screen.left, screen.top};
  ::ScreenToClient(m_hWnd, &a);
  // Only the corner was converted to client coordinates; width and height are the same in both
  // systems.
  if (id == id::kSplitter) {
    if (splitter.m_hWnd)
      ::SetWindowPos(splitter.m_hWnd, nullptr, a.x, a.y, Width(screen), Height(screen), SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (CQvDlgItem* it = FindItem(id)) {
    it->SetWindowPos(nullptr, a.x, a.y, Width(screen), Height(screen), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

std::string CQueryDialog::QueryFieldText() {
  // A text that cannot be converted comes back empty, and QueryCommand then treats it like an
  // empty field.
  return pel::cp932::FromUtf16(queryField.GetText()).value_or(std::string());
}

void CQueryDialog::SetQueryField(const std::string& text) {
  std::u16string wide = pel::cp932::ToUtf16(text).value_or(u"");
  queryField.SetText(wide.c_str());
}

void CQueryDialog::KitMessage(DWORD id) {
  QvCatalogMessage m;
  // The message is loaded only to learn whether the catalog has it; QvMessageBox is then given the
  // id, and m is not used further.
  if (QvLoadCatalogMessage(id, &m)) {
    QvMessageBox(id);
    return;
  }
  ::MessageBoxA(m_hWnd, OwnText(id), hostName.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void CQueryDialog::SetCaptionCount(int count) {
  char caption[512];
  snprintf(caption, sizeof caption, "情報ﾎﾞｯｸｽ問い合わせ - [%s] <結果%d件>", hostName.c_str(), count);
  ::SetWindowTextA(m_hWnd, caption);
}

// ---- enabling rules

void CQueryDialog::UpdateQueryButtons() {
  // A query needs both a text and at least one checked box, so this is called after either of them
  // changes.
  bool on = !queryField.GetText().empty() && session.GetCheckedCount() > 0;
  EnableItem(id::kQuery, on);
  EnableItem(id::kRelated, on);
}

void CQueryDialog::UpdateQuote() {
  bool on = false;
  // Bit 0 of grayOut switches quoting off without asking the viewer. Otherwise bit 0 of the
  // viewer's capabilities decides: 5 enables the button, 4 does not. A viewer that throws counts
  // as unable.
  if (!(grayOut & 1)) {
    try {
      on = (viewer.GetViewerCaps() & 1) != 0;
    } catch (const std::exception&) {
      on = false;
    }
  }
  EnableItem(id::kQuote, on);
}

void CQueryDialog::SetResultView(bool on) {
  try {
    if (on != results.GetEnabled() || on != viewer.GetEnabled()) {
      results.SetEnabled(on);
      viewer.SetEnabled(on);
    }
    // The colours are set even when the enabled state did not change, because QueryCommand gives
    // the list its active colour before it knows the outcome.
    long colour = static_cast<long>(on ? 0x80000005u : 0x8000000Fu);
    results.SetBackColor(colour);
    viewer.SetBackColor(colour);
    if (on) {
      UpdateDocumentLabel();
    } else if (CQvDlgItem* label = FindItem(id::kDocLabel)) {
      label->SetWindowText(": ");
    }
    viewer.Refresh();
  } catch (const std::exception&) {
    // a control that does not answer keeps its look
  }
}

void CQueryDialog::BuildBoxLabel() {
  CQvDlgItem* label = FindItem(id::kBoxLabel);
  if (!label) return;
  std::string text;
  int checked = session.GetCheckedCount();
  if (checked > 0) {
    char head[64];
    snprintf(head, sizeof head, "[%s] ： ", session.queryLanguage == 1 ? "英語" : "日本語");
    text = head;
    std::string setName;
    // A named set stands for its boxes. Without one they are listed: language 1 with boxes A and B
    // gives "[英語] ： A, B". With no checked box the label is emptied.
    if (session.GetInitialSetName(&setName)) {
      text += setName;
    } else {
      bool first = true;
      for (int i = 0; i < checked; ++i) {
        std::string box = session.GetSelectedBox(i);
        if (box.empty()) continue;
        // The flag, not the index, decides about the comma, so a skipped empty name at the start
        // leaves no stray separator.
        if (!first) text += ", ";
        text += box;
        first = false;
      }
    }
  }
  RECT r{};
  label->GetClientRect(&r);
  std::string fitted;
  SetFittedText(fitted, text, m_hWnd, Width(r), 1);
  label->SetWindowText(fitted.c_str());
}

void CQueryDialog::UpdateDocumentLabel() {
  CQvDlgItem* label = FindItem(id::kDocLabel);
  if (!label) return;
  try {
    // Without rows the label keeps its present text. Layout calls this on each pass, so an
    // exception from the list must not get out of here.
    if (results.RowCount() <= 0) return;
    std::string title;
    session.GetDocumentTitle(title);
    RECT r{};
    label->GetClientRect(&r);
    std::string fitted;
    SetFittedText(fitted, ": " + title, m_hWnd, Width(r), 1);
    label->SetWindowText(fitted.c_str());
  } catch (const std::exception&) {
  }
}

void CQueryDialog::BuildBoxMenu() {
  setNames.clear();
  setCount = session.EnumBoxSets(setNames);
  if (setCount <= 0) {
    // A negative count is stored as 0, since BoxMenuChoice compares item numbers with setCount.
    setCount = 0;
    ShowItem(id::kBoxMenu, false);
    ShowItem(id::kBoxButton, true);
    return;
  }
  // The item numbers are a contract with BoxMenuChoice: 0 opens the box choice, 1 to setCount pick
  // a set and setCount + 1 edits the sets. With three sets the editor is item 4.
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 0, "情報ﾎﾞｯｸｽの選択(&L)...");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  // Bounded by the names as well as by the count, so a count larger than the list does not read
  // past its end.
  for (int i = 0; i < setCount && i < static_cast<int>(setNames.size()); ++i)
    AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(i + 1), setNames[static_cast<size_t>(i)].c_str());
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(setCount + 1), "登録ｾｯﾄの編集(&E)...");
  boxMenu.SetPopupMenu(menu, TRUE);
  ShowItem(id::kBoxMenu, true);
  ShowItem(id::kBoxButton, false);
}

// ---- initialisation

bool CQueryDialog::StartWizard() {
  try {
    CQvDispatch wizard = CQvDispatch::Create("PL.HFWIZARDWRAP.1");
    // A wizard that cannot be created ends like one that returns 0: the caller gets false and
    // closes the dialog.
    return wizard.CallLong(2) != 0;
  } catch (const std::exception&) {
    return false;
  }
}

void CQueryDialog::OpenAtStart() {
  try {
    // The second argument stays true until an open has ended with at least one checked box; only
    // then is firstOpenDone set, so an unsuccessful start is not taken for the first open.
    session.OpenSession(-1, firstOpenDone == 0);
    if (session.GetCheckedCount() < 1) {
      EnableItem(id::kQuote, false);
      EnableItem(id::kRelated, false);
    } else {
      firstOpenDone = 1;
    }
  } catch (const std::exception&) {
    EnableItem(id::kQuote, false);
    EnableItem(id::kRelated, false);
  }
  BuildBoxLabel();
}

// The order of the steps matters. The controls are bound before they are filled, the host name has
// its default before captions and messages use it, and the units, the ratio and the splitter exist
// before Layout needs them. The FALSE returned tells Windows that the focus has already been set.
BOOL CQueryDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  if (HICON icon = LoadIconA(Module(), MAKEINTRESOURCEA(kDialogIcon))) {
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  if (copyMode)
    if (CQvDlgItem* q = FindItem(id::kQuote)) q->SetWindowText("ｺﾋﾟｰ(&Q)");
  EnableItem(id::kQuote, false);

  powered.Bind(::GetDlgItem(m_hWnd, id::kPowered));
  if (pel::gdi::UniqueBitmap picture(LoadBitmapA(Module(), MAKEINTRESOURCEA(kPoweredBitmap))); picture) {
    // The label takes the bitmap when it accepts it.
    int index = powered.AddLabelBitmap(picture.get(), TRUE, FALSE);
    if (index >= 0) {
      picture.release();
      powered.SetLabelImage(index, TRUE);
    }
  }

  results.AttachWindow(::GetDlgItem(m_hWnd, id::kResults));
  viewer.AttachWindow(::GetDlgItem(m_hWnd, id::kViewer));
  try {
    session.SetupListColumns(kQueryTemplate, results);
    viewer.SetAmbient(false);
    viewer.SetEnabled(true);
    viewer.SetHighlightTextColor(0xFF0000);
    viewer.SetBorderStyle(1);
    viewer.SetSelectionEnabled(true);
  } catch (const std::exception&) {
    // the controls keep their defaults
  }
  // The handler captures this dialog, so OnDestroyWindow removes it again.
  if (pel::com::ControlSite* site = results.Site())
    site->SetEventHandler([this](DISPID event, std::span<VARIANT> args) { OnListEvent(event, args); });

  queryField.Bind(::GetDlgItem(m_hWnd, id::kQueryText));
  queryField.SetMultiLine(TRUE);
  queryField.SetScrollBars(2);
  queryField.SetContextMenu(TRUE);
  queryField.SetLimitText(65535);
  queryField.Enable(TRUE);
  queryField.SetSelectionEnabled(TRUE);
  std::u16string start = queryText;
  std::replace(start.begin(), start.end(), u'\t', u' ');
  queryField.SetText(start.c_str());
  boxMenu.Bind(::GetDlgItem(m_hWnd, id::kBoxMenu));
  BuildBoxMenu();
  docMenu.Bind(::GetDlgItem(m_hWnd, id::kDocMenu));
  docMenu.LoadPopupMenu(kDocumentMenu);

  if (hostName.empty()) hostName = "Thoughtloom";
  char caption[512];
  snprintf(caption, sizeof caption, kCaptionFormat, hostName.c_str());
  ::SetWindowTextA(m_hWnd, caption);
  QvSetAppTitle(hostName.c_str());

  RECT w{};
  ::GetWindowRect(m_hWnd, &w);
  RECT close = ItemRect(id::kClose);
  // The Close button serves as the measure for Layout: a button of 80 by 24 pixels gives unitX 5
  // and unitY 6. Layout returns at once while either is 0.
  unitX = Width(close) / 16;
  unitY = Height(close) / 4;
  session.displayMode = 0, session.summaryCount = 10, session.summaryRatio = 10, session.countOrRatio = 1;
  topicOn = 0, topicType = 1;
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  // True on Win32s and on Windows NT before 4.0, where Layout makes no size grip.
  legacyWindows = version.dwPlatformId == 0 || (version.dwPlatformId == 2 && version.dwMajorVersion < 4);
  splitRatio = session.LoadSplitterRatio();
  RegisterSplitterClass();
  splitter.CreateEx(0, kSplitterClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 10, m_hWnd,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id::kSplitter)));

  // Without a box there is nothing to query. Declining the wizard, or a wizard that fails, ends
  // the dialog with 2, the same result as Cancel.
  if (session.CountBoxes() == 0) {
    int answer = ::MessageBoxA(m_hWnd,
                             "Thoughtloomを使用するには\n情報ボックスを作成する必要があります。\n\n情報ボックスの対話作成に"
                             "進みますか？",
                             hostName.c_str(), MB_YESNO | MB_ICONEXCLAMATION);
    if (answer != IDYES || !StartWizard()) {
      EndDialog(2);
      return FALSE;
    }
  }
  OpenAtStart();

  bool focusSet = false;
  // The opening query runs only when there is a text and the Query button exists and is not
  // disabled, as read from its window style. Otherwise the focus goes to the text field and the
  // commands that need a result are disabled.
  if (queryField.GetText().empty() || !FindItem(id::kQuery) ||
      (FindItem(id::kQuery)->GetWindowLong(GWL_STYLE) & WS_DISABLED)) {
    UpdateQueryButtons();
    if (CQvDlgItem* field = FindItem(id::kQueryText)) QvGotoDlgCtrl(field);
    focusSet = true;
    SetResultView(false);
    EnableItem(id::kQuery, false);
    EnableItem(id::kRelated, false);
    EnableItem(id::kDocMenu, false);
    EnableItem(id::kBySelection, false);
  } else {
    QueryCommand();
    focusSet = true;
  }

  // Windows requires the length to be set before the call. placementRead_ also decides whether
  // OnDestroyWindow saves a placement.
  placement_.length = sizeof placement_;
  placementRead_ = ::GetWindowPlacement(m_hWnd, &placement_);
  if (placementRead_ && session.LoadWindowPlacement(kQueryTemplate, &placement_) == 1)
    ::SetWindowPlacement(m_hWnd, &placement_);
  session.LoadTopicSettings(&topicType);
  // The smallest size is the template's, whatever placement was restored.
  minWidth = Width(w);
  minHeight = Height(w);
  // WM_SIZE does no layout while minWidth is 0, so the restored placement has not arranged the
  // items yet and the first layout is made here.
  Layout();
  return focusSet ? FALSE : TRUE;
}

// ---- the query

void CQueryDialog::QueryCommand() {
  WaitCursor wait(m_hWnd);
  std::string text = QueryFieldText();
  if (text.empty()) {
    // The wait cursor goes before the message box opens, not when the method returns.
    wait.End();
    KitMessage(0x040105C2);
    return;
  }
  int count = 0;
  // Shared by the empty result and the failed query: -1 means that no document is current, and the
  // commands that work on one are disabled.
  auto noResults = [&] {
    currentDoc = -1;
    selectedDocs.RemoveAll();
    EnableItem(id::kQuote, false);
    EnableItem(id::kDocMenu, false);
    EnableItem(id::kBySelection, false);
  };
  try {
    results.SetBackColor(static_cast<long>(0x80000005u));
    count = session.Query(text, results, viewer);
    if (count < 1) {
      // If the list still has a row source after a query without hits, the panes stay active and
      // the current document and the selection are left alone. Otherwise everything about the
      // result is reset.
      if (results.GetRowSource()) {
        SetResultView(true);
      } else {
        SetResultView(false);
        noResults();
      }
      ::MessageBoxA(m_hWnd, kNoHits, hostName.c_str(), MB_OK);
      if (CQvDlgItem* field = FindItem(id::kQueryText)) QvGotoDlgCtrl(field);
    } else {
      // Documents count from 1: the first hit becomes the current one and the only one selected.
      currentDoc = 1;
      selectedDocs.RemoveAll();
      selectedDocs.AddUnique(1);
      UpdateQuote();
      EnableItem(id::kDocMenu, true);
      EnableItem(id::kBySelection, true);
      SetResultView(true);
      if (CQvDlgItem* list = FindItem(id::kResults)) QvGotoDlgCtrl(list);
    }
  } catch (const std::exception&) {
    // A failed query is shown as one without hits; the count is reset so that the caption says 0
    // as well.
    count = 0;
    noResults();
    ::MessageBoxA(m_hWnd, kNoHits, hostName.c_str(), MB_OK);
  }
  SetCaptionCount(count);
}

// ---- quote and closing

void CQueryDialog::Quote() {
  bool copied = false;
  try {
    if (viewer.GetContentSelected()) {
      copied = viewer.CopyToClipboard(false);
    } else {
      // With nothing selected, a copy is first tried without touching the selection. If that
      // fails, the content is selected and copied as a selection.
      copied = viewer.CopyToClipboard(true);
      if (!copied) {
        viewer.SetContentSelected(1);
        copied = viewer.CopyToClipboard(false);
      }
    }
  } catch (const std::exception&) {
    copied = false;
  }
  if (!copied) {
    KitMessage(0x040105C6);
    return;
  }
  // Clearing hostWindow after the post keeps a later Cancel from posting the quit message too, so
  // the host hears of one ending only.
  if (autoProxy && hostWindow) {
    orskQuit = 1;
    ::PostMessageA(hostWindow, NotifyMessage(), 0, 0);
    hostWindow = nullptr;
  }
  EndDialog(1);
}

// The Close button, WM_CLOSE and the system menu's close command all end here. The message is
// posted, not sent, so a busy host does not hold up the closing.
void CQueryDialog::Cancel() {
  if (autoProxy && hostWindow) ::PostMessageA(hostWindow, QuitMessage(), 0, 0);
  EndDialog(2);
}

// Called on WM_DESTROY, which Windows sends to a parent before its children are destroyed; the
// result columns can therefore still be read.
void CQueryDialog::OnDestroyWindow() {
  if (placementRead_) {
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    if (::GetWindowPlacement(m_hWnd, &p)) session.SaveWindowPlacement(kQueryTemplate, p);
  }
  session.SaveTopicSettings(topicType);
  session.SaveSplitterRatio(splitRatio);
  try {
    session.SaveResultColumns(results);
  } catch (const std::exception&) {
  }
  if (pel::com::ControlSite* site = results.Site()) site->SetEventHandler(nullptr);
  // At 0 the size handling in WindowProc is off, so late messages no longer start a layout.
  minWidth = minHeight = 0;
  resizing = 0;
  grayOut = 0;
  currentDoc = -1;
  // The grip is a child and is destroyed with the dialog; Layout would otherwise take the old
  // handle for a living window.
  sizeGrip = nullptr;
}

// ---- box menu

void CQueryDialog::BoxChoice() {
  // Kept from before the choice, because ApplyBoxChange finds a language change by comparing it
  // with the session's.
  int language = session.queryLanguage;
  CQvBoxChoiceDialog choice;
  choice.session = &session;
  if (choice.DoModal() == IDOK) ApplyBoxChange(language, true);
  BuildBoxMenu();
}

// The language passed is the one in force before the change. open is true after the box choice and
// false after a set was picked from the menu.
void CQueryDialog::ApplyBoxChange(int language, bool open) {
  WaitCursor wait(m_hWnd);
  if (open) {
    // If opening fails, the buttons and the label are still brought in line with the session
    // below.
    try {
      session.OpenBoxes();
    } catch (const std::exception&) {
    }
  }
  // A new language discards the old result: the list and the viewer are emptied and their commands
  // disabled. With the same language the result stays, and only a lack of checked boxes disables
  // the query by selection.
  if (language != session.queryLanguage) {
    SetResultView(false);
    session.ClearResults(results);
    CQuerySession::BlankViewer(viewer);
    EnableItem(id::kQuote, false);
    EnableItem(id::kDocMenu, false);
    EnableItem(id::kBySelection, false);
  } else if (session.GetCheckedCount() <= 0) {
    EnableItem(id::kBySelection, false);
  }
  UpdateQueryButtons();
  BuildBoxLabel();
}

void CQueryDialog::RelatedWords() {
  std::string text = QueryFieldText();
  int n = 0;
  {
    // The block ends the wait cursor before the message or the word dialog appears.
    WaitCursor wait(m_hWnd);
    n = session.HasRelatedWords(text);
  }
  if (n == 0) {
    NavMessage(0x0401058B);
    return;
  }
  CRelatedWordsDialog words;
  words.session = &session;
  // The dialog works on this local copy; the field changes only on OK.
  words.query = &text;
  if (words.DoModal() == IDOK) SetQueryField(text);
}

void CQueryDialog::TopicDisplay() {
  CTopicDialog topic;
  topic.topicOn = topicOn;
  topic.method = topicType;
  topic.unit = session.countOrRatio;
  topic.count = session.summaryCount;
  topic.ratio = session.summaryRatio;
  if (topic.DoModal() == IDOK) {
    // Mode 0 stands for topic display being off. Going from method 2 to off compares 2 with 0 and
    // shows the document again; choosing another method while it is off compares 0 with 0 and does
    // not.
    int oldMode = topicOn ? topicType : 0;
    int oldCount = session.summaryCount, oldRatio = session.summaryRatio, oldUnit = session.countOrRatio;
    topicOn = topic.topicOn;
    topicType = topic.method;
    session.countOrRatio = topic.unit;
    session.summaryCount = static_cast<int>(topic.count);
    session.summaryRatio = static_cast<int>(topic.ratio);
    session.displayMode = topicOn ? topicType : 0;
    if (session.displayMode != oldMode || session.summaryCount != oldCount || session.summaryRatio != oldRatio ||
        session.countOrRatio != oldUnit) {
      try {
        // The wait cursor is made only when a topic display is switched on; the optional lets it
        // live until the refresh is done.
        std::optional<WaitCursor> wait;
        if (session.displayMode != 0) wait.emplace(m_hWnd);
        session.ShowCurrentDocument(viewer, results);
        viewer.Refresh();
      } catch (const std::exception&) {
      }
    }
  }
  UpdateQuote();
}

void CQueryDialog::BoxMenuChoice(int item) {
  if (item == 0) return BoxChoice();
  // Above setCount lies only the editor's item; the menu is rebuilt afterwards because the sets
  // may have changed.
  if (item > setCount) {
    CQvSetListDialog sets;
    sets.session = &session;
    sets.DoModal();
    BuildBoxMenu();
    return;
  }
  int language = session.queryLanguage;
  {
    WaitCursor wait(m_hWnd);
    // Names count from 0 and menu items from 1: item 2 picks setNames[1]. The list was filled when
    // the menu opened, so the numbers match what was shown.
    session.SetInitialSetName(setNames[static_cast<size_t>(item - 1)]);
  }
  ApplyBoxChange(language, false);
  BuildBoxMenu();
}

// ---- message routing

BOOL CQueryDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam);
  try {
    switch (id) {
      case id::kQuery: QueryCommand(); return TRUE;
      case id::kQuote: Quote(); return TRUE;
      case id::kClose: Cancel(); return TRUE;
      case id::kBoxButton: BoxChoice(); return TRUE;
      case id::kBySelection: QueryBySelection(); return TRUE;
      case id::kHandOff: HandOffToLWHF(); return TRUE;
      case id::kTool: RunToolCommand(); return TRUE;
      case id::kSummarize: SummarizeSelection(); return TRUE;
      case id::kRelated: RelatedWords(); return TRUE;
      case id::kTopic: TopicDisplay(); return TRUE;
      // Runs pendingQuery as if it had been typed. The field is filled first, because QueryCommand
      // reads the text from there; an empty or unconvertible text leaves the field alone.
      case kPendingQueryCommand: {
        std::u16string text = pel::cp932::ToUtf16(pendingQuery).value_or(u"");
        if (!text.empty()) {
          std::replace(text.begin(), text.end(), u'\t', u' ');
          queryField.SetText(text.c_str());
          UpdateQueryButtons();
          QueryCommand();
        }
        break;
      }
      default: break;
    }
  } catch (const std::exception&) {
    // a control or the server failing mid-command leaves the dialog as it was
    return TRUE;
  }
  return CQvDialog::OnCommand(wParam, lParam);
}

BOOL CQueryDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) {
  if (nCode == QV_EVENT_CODE && pExtra) {
    auto* event = static_cast<QvCtrlEvent*>(pExtra);
    // Only event 1 of the query field has an effect, but each control event with this code is
    // reported as handled and does not reach the base class.
    if (nID == static_cast<UINT>(id::kQueryText) && event->dispid == 1) UpdateQueryButtons();
    return TRUE;
  }
  return CQvDialog::OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

void CQueryDialog::EnableToolItem(HMENU menu) {
  std::string file;
  bool on = false;
  try {
    // The item is enabled only if the session names a file for the current document and that path
    // exists and is not a folder; a failure greys it.
    if (session.GetCurrentFile(file) == 1 && !file.empty()) {
      DWORD attrs = GetFileAttributesA(file.c_str());
      on = attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
    }
  } catch (const std::exception&) {
    on = false;
  }
  EnableMenuItem(menu, id::kTool, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

BOOL CQueryDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (!hdr) return CQvDialog::OnNotify(wParam, lParam, result);
  if (static_cast<int>(hdr->idFrom) == id::kSplitter && hdr->hwndFrom == splitter.m_hWnd) {
    // The rectangle is passed by its address inside the notice, so the drag limits that
    // SplitterNotify writes go back to the sender.
    SplitterNotify(hdr->code, &reinterpret_cast<QvSplitterNotify*>(lParam)->rect);
    return TRUE;
  }
  int from = static_cast<int>(hdr->idFrom);
  if ((from == id::kBoxMenu || from == id::kDocMenu) &&
      (hdr->code == QV_MENUBTN_INIT || hdr->code == QV_MENUBTN_COMMAND)) {
    const auto* menu = reinterpret_cast<const QvMenuButtonNotify*>(lParam);
    const bool opening = hdr->code == QV_MENUBTN_INIT;
    if (from == id::kBoxMenu) {
      if (opening)
        BuildBoxMenu();
      else
        BoxMenuChoice(static_cast<int>(menu->item));
    } else if (opening) {
      if (menu->menu) EnableToolItem(menu->menu);
    } else {
      // A chosen item goes through OnCommand, as a choice from DocumentMenuAt's menu does, so both
      // menus share one set of handlers.
      OnCommand(MAKEWPARAM(static_cast<WORD>(menu->item), 0), 0);
    }
    return TRUE;
  }
  return CQvDialog::OnNotify(wParam, lParam, result);
}

LRESULT CQueryDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETMINMAXINFO:
      if (minWidth > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = minWidth;
        info->ptMinTrackSize.y = minHeight;
        return 0;
      }
      break;
    case WM_SIZE: {
      LRESULT r = CQvDialog::WindowProc(msg, wParam, lParam);
      // KeepMinimumSize may resize the window and so bring another WM_SIZE in here; the flag keeps
      // that inner message from starting over, and Layout runs once, at the final size.
      if (minWidth > 0 && !resizing) {
        resizing = 1;
        KeepMinimumSize(m_hWnd, minWidth, minHeight, wParam);
        resizing = 0;
        Layout();
      }
      return r;
    }
    case WM_CLOSE:
      Cancel();
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of wParam itself: 0xF063 must be masked to 0xF060 to be
      // recognised as SC_CLOSE.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        Cancel();
        return 0;
      }
      break;
    case WM_DESTROY:
      OnDestroyWindow();
      break;
    case kListKeyMessage:
      ListKey(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    default: break;
  }
  return CQvDialog::WindowProc(msg, wParam, lParam);
}

// ---- result list events

void CQueryDialog::OnListEvent(DISPID event, std::span<VARIANT> args) {
  try {
    switch (event) {
      case 2: ShowCurrent(); break;
      case 8: {
        if (args.size() < 4) break;
        if (args[0].vt == VT_DISPATCH && !args[0].pdispVal) break;
        if (args[0].vt == VT_EMPTY || args[0].vt == VT_NULL) break;
        // The value is read according to the variant's type; a type other than the two integers
        // counts as 0.
        long kind = args[3].vt == VT_I4 ? args[3].lVal : args[3].vt == VT_I2 ? args[3].iVal : 0;
        int a = static_cast<int>(CQuerySession::CurrentDocumentNumber(results));
        QvResultListClick(selectedDocs, currentDoc, a, static_cast<int>(kind));
        break;
      }
      case -602: {
        if (args.size() < 2) break;
        // The key code comes either by reference or by value, depending on how the control passes
        // it.
        int key = args[0].vt == (VT_BYREF | VT_I2) && args[0].piVal ? *args[0].piVal : args[0].iVal;
        int shift = args[1].iVal;
        // Ctrl+C copies the rows and is not posted on, so it leaves the selection alone. The shift
        // state must be exactly 2: with Shift held as well it is 3, and the key goes to ListKey.
        if ((key == 67 || key == 99) && shift == 2) {
          results.CopyRows();
          break;
        }
        // The row the key moves to is known once the control has handled it.
        ::PostMessageA(m_hWnd, kListKeyMessage, static_cast<WPARAM>(key), shift);
        break;
      }
      case -607: {
        // Only the release of the right button, 2, opens the menu; the position is relative to the
        // list.
        if (args.size() < 4 || args[0].iVal != 2) break;
        DocumentMenuAt(static_cast<int>(args[2].lVal), static_cast<int>(args[3].lVal));
        break;
      }
      default: break;
    }
  } catch (const std::exception&) {
    // the list keeps its rows; the selection stays as it was
  }
}

void CQueryDialog::ListKey(int key, int shift) {
  // WindowProc calls this without a try of its own, and an exception must not travel out through
  // the message dispatch.
  try {
    int a = static_cast<int>(CQuerySession::CurrentDocumentNumber(results));
    QvResultListKey(selectedDocs, currentDoc, a, key, shift);
  } catch (const std::exception&) {
  }
}

void CQueryDialog::ShowCurrent() {
  WaitCursor wait(m_hWnd);
  // The document is shown first, because UpdateQuote asks the viewer about what it now holds.
  // Exceptions are caught in OnListEvent.
  session.ShowDocument(viewer, CQuerySession::CurrentDocumentNumber(results));
  UpdateDocumentLabel();
  UpdateQuote();
}

void CQueryDialog::DocumentMenuAt(int x, int y) {
  HMENU bar = LoadMenuA(Module(), MAKEINTRESOURCEA(kDocumentMenu));
  if (!bar) return;
  HMENU popup = GetSubMenu(bar, 0);
  if (popup) {
    EnableToolItem(popup);
    POINT p{x, y};
    ::ClientToScreen(results.GetHwnd(), &p);
    // Returns once the menu has closed; the choice arrives at m_hWnd as a command. The popup
    // belongs to bar, so destroying bar frees both.
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, p.x, p.y, 0, m_hWnd, nullptr);
  }
  DestroyMenu(bar);
}

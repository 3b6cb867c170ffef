// The web search dialog's hits: the result list with its chosen marks, the summary line, the
// banner that follows the current row's site, the hand-back, the browser and the dial-up check.
#include <cstring>

#include "websearch.h"
#include "win32/eventlog.h"
#include "win32/library.h"
#include "win32/shellexec.h"

using namespace thlm::ws;

// Shows the hits of a search in the dialog's list, keeps track of which are chosen and opens their
// pages. FillResultList makes a row of each hit, with a tag that is the mark (1 chosen, 2 not),
// and chosenCount runs beside the tags until CollectChosenResults recounts them for the hand-back.
// OnResultEvent turns the list's events into toggles, the summary line, the banner or a page to
// open. OpenPage is the one way to the browser and checks each address before ShellExecuteA gets
// it. EnsureConnection stands apart from the list: it binds accessdesk on first use and logs in
// when no connection is up.
void thlm::ws::Log(const char* text) {
  HANDLE log = RegisterEventSourceA(nullptr, "thoughtloom");
  if (!log) return;
  LPCSTR strings[1] = {text};
  ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
}

namespace {

constexpr char kNoBrowser[] = "ブラウザが存在しません。";
constexpr char kBrowserFailed[] = "ブラウザの起動に失敗しました。";

// Only web pages are handed to the browser: result files come from web pages, and the opener
// would take other schemes (and paths) too.
bool IsWebAddress(const std::string& url) {
  auto starts = [&url](const char* scheme) {
    size_t n = std::strlen(scheme);
    if (url.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
      if (static_cast<char>(std::tolower(static_cast<unsigned char>(url[i]))) != scheme[i]) return false;
    return true;
  };
  if (!starts("http://") && !starts("https://")) return false;
  // One control byte anywhere refuses the whole address. The cast to unsigned char matters: bytes
  // from 0x80 up could otherwise compare as negative and be taken for control characters.
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// Copies within the buffer's size, always terminated.
void CopyLogin(char* out, size_t size, const std::string& in) {
  // One byte is kept for the terminator, so size has to be at least 1. With a 64-byte buffer a
  // name of 70 characters is cut to 63.
  size_t n = std::min(in.size(), size - 1);
  std::memcpy(out, in.data(), n);
  out[n] = '\0';
}

void Wipe(char* p, size_t n) {
  // The stores go through a volatile pointer because a compiler may drop plain writes to a buffer
  // that is not read again.
  volatile char* v = p;
  while (n--) *v++ = 0;
}

// Reads an event argument that may arrive as a short, a short by reference or a long. Any other
// type gives 0, which callers cannot tell from a real 0.
long ArgLong(const VARIANT& a) {
  VARIANT v = a;
  if (v.vt == (VT_BYREF | VT_I2) && v.piVal) return *v.piVal;
  if (v.vt == VT_I2) return v.iVal;
  if (v.vt == VT_I4) return v.lVal;
  return 0;
}

bool IsObject(const VARIANT& a) { return a.vt == VT_DISPATCH && a.pdispVal; }

}  // namespace

// ---- the result list

void CWebSearchDialog::SetupResultColumns() {
  results.ApplyListSetup(true, false);
  results.GetColumnHeaders().Put(4, CQvArg(short(0)));
  // Columns that already exist are kept, so a second call repeats just the setup above and leaves
  // widths and order alone.
  if (results.ColumnCount() != 0) return;
  profile.Open("Common\\Thoughtloom\\1.0\\USER\\Dialogs\\WS_MAIN");
  for (int p = 1; p <= 5; ++p) {
    int d = p;
    profile.GetInt(("Columns\\" + std::to_string(p)).c_str(), "Index", &d, p);
    CQvColumnSpec entry;
    // A stored Index that names no definition falls back to the position's own number. Assigning
    // it to d matters, because the width below is looked up by d.
    if (!columnSet.GetColumnSpec(d, &entry)) columnSet.GetColumnSpec(d = p, &entry);
    int width = entry.width;
    // The width belongs to the definition, not to the position: with Index 3 stored for position
    // 1, it is read from Columns\3 and so follows the column wherever it is shown.
    profile.GetInt(("Columns\\" + std::to_string(d)).c_str(), "Width", &width, entry.width);
    try {
      CQvDispatch column = results.AddColumn(entry.key, entry.header, width, entry.alignment, entry.option);
      if (entry.key == "Check") {
        column.Put(9, CQvArg(short(1)));
        column.Put(10, CQvArg(short(0)));
        column.Put(11, CQvArg(short(0)));
      }
    } catch (const CQvDispatchError&) {
      // the list takes each key once: a definition stored at two positions shows at the first
    }
  }
  profile.Close();
  // FillResultList writes a text under this key in each row, so the column has to exist although
  // it is hidden.
  CQvDispatch dummy = results.AddColumn("dummy", "バグ", 50, 0, 0);
  dummy.Put(10, CQvArg(short(0)));
  CPLLWListViewCtrl::SetColumnVisible(dummy, false);
}

void CWebSearchDialog::FillResultList(const Hits& hits) {
  chosenCount = 0;
  if (results.RowCount() > 0) results.ClearRows();
  // Picture 1 goes with row tag 1, so a new hit starts out chosen and chosenCount ends equal to
  // the number of hits.
  CQvDispatch chosen = pictures.GetPicture(1);
  for (size_t i = 0; i < hits.Count(); ++i) {
    // Appended, so that the list keeps the file's order.
    CQvDispatch row = results.AddRow(results.RowCount() + 1);
    CPLLWListViewCtrl::SetCellPicture(row, "Check", chosen.Get());
    CPLLWListViewCtrl::SetRowTag(row, CQvArg(1L));
    CPLLWListViewCtrl::SetCellText(row, "Sight", hits.engine[i]);
    CPLLWListViewCtrl::SetCellText(row, "Title2", hits.title[i]);
    CPLLWListViewCtrl::SetCellText(row, "URL", hits.url[i]);
    CPLLWListViewCtrl::SetCellText(row, "Summary", hits.summary[i]);
    CPLLWListViewCtrl::SetCellText(row, "dummy", "");
  }
  results.SetCurrentRow(1);
  chosenCount = static_cast<int>(hits.Count());
}

// Flips a row between chosen (1) and not chosen (2), keeps counter in step and returns the new
// tag. A positive limit caps the choice: with limit 3 and counter 3, a row tagged 2 stays at 2 and
// nothing changes. A limit of 0 or less sets no cap. Any tag other than 2 counts as chosen and
// becomes 2.
int CWebSearchDialog::ToggleResultCheck(const CQvDispatch& row, int& counter, int limit) {
  long tag = CPLLWListViewCtrl::GetRowTagLong(row);
  long now = tag;
  if (tag == 2) {
    if (limit > 0 && counter >= limit) return 2;
    now = 1;
    ++counter;
  } else {
    now = 2;
    --counter;
  }
  CPLLWListViewCtrl::SetRowTag(row, CQvArg(now));
  CPLLWListViewCtrl::SetCellPicture(row, "Check", pictures.GetPicture(now).Get());
  // A failure here is swallowed because tag, picture and counter have already changed together;
  // the toggle stands.
  try {
    CPLLWListViewCtrl::GetCell(row, "Check").Call(11);
  } catch (const CQvDispatchError&) {
  }
  return static_cast<int>(now);
}

void CWebSearchDialog::AfterToggle() {
  EnableItem(id::kApply, chosenCount > 0);
  ChosenCountToLabel();
}

// Goes by the row tags; the old chosenCount just sizes the reservation and is then replaced by the
// number of rows read. A row counts once all three of its texts have been read.
int CWebSearchDialog::CollectChosenResults(std::vector<std::string>& urls, std::vector<std::string>& titles,
                                           std::vector<std::string>& summaries) {
  urls.clear(), titles.clear(), summaries.clear();
  urls.reserve(static_cast<size_t>(std::max(chosenCount, 0)));
  int added = 0;
  try {
    long n = results.RowCount();
    for (long r = 1; r <= n; ++r) {
      CQvDispatch row = results.GetRow(r);
      if (CPLLWListViewCtrl::GetRowTagLong(row) != 1) continue;
      urls.push_back(CPLLWListViewCtrl::GetCellText(row, "URL"));
      titles.push_back(CPLLWListViewCtrl::GetCellText(row, "Title2"));
      summaries.push_back(CPLLWListViewCtrl::GetCellText(row, "Summary"));
      ++added;
    }
  } catch (const std::exception&) {
    // the rows read so far are handed back
  }
  chosenCount = added;
  return added;
}

void CWebSearchDialog::ShowCurrentSummary() {
  CQvDlgItem* label = FindItem(id::kSummary);
  if (!label) return;
  try {
    long current = results.RowCount() > 0 ? results.GetCurrentRow() : 0;
    if (current <= 0) return;
    std::string summary = CPLLWListViewCtrl::GetCellText(results.GetRow(current), "Summary");
    RECT r{};
    label->GetClientRect(&r);
    std::string fitted;
    SetFittedText(fitted, ": " + summary, m_hWnd, r.right - r.left, 1);
    label->SetWindowText(fitted.c_str());
  } catch (const std::exception&) {
  }
}

// Updates the summary for the new row and changes the banner when the site differs from the last
// one. currentSite is stored even when the viewer fails, so the same banner is not tried again
// until the site changes.
void CWebSearchDialog::OnResultRowChanged() {
  ShowCurrentSummary();
  std::string s;
  try {
    long current = results.GetCurrentRow();
    if (current > 0) s = CPLLWListViewCtrl::GetCellText(results.GetRow(current), "Sight");
  } catch (const std::exception&) {
    return;
  }
  // The name becomes part of a file path and its text came from the result file, so it must be one
  // of the known engine names first.
  if (s != currentSite && IsEngineName(s)) {
    std::string banner = userLibFolder;
    banner.append("\\").append(s).append(".tmp");
    try {
      viewer.ShowFile(banner);
    } catch (const std::exception&) {
    }
  }
  currentSite = s;
}

void CWebSearchDialog::OnResultEvent(DISPID event, std::span<VARIANT> args) {
  try {
    switch (event) {
      case 2: OnResultRowChanged(); break;
      case 8: {
        if (args.size() < 3 || !IsObject(args[0]) || !IsObject(args[1]) || ArgLong(args[2]) != 1) break;
        CQvDispatch cell(args[1].pdispVal);
        // The marks are in the column headed by a single blank; a click in any other column leaves
        // the choice alone.
        if (cell.GetObj(5).GetText(2) != " ") break;
        ToggleResultCheck(CQvDispatch(args[0].pdispVal), chosenCount, -1);
        AfterToggle();
        break;
      }
      case 7: {
        if (args.size() < 3 || !IsObject(args[0]) || !IsObject(args[1]) || ArgLong(args[2]) != 0) break;
        // The heading decides what opens: the site column leads to the site's result page, the
        // blank one to nothing, since case 8 toggles there, and the others to the hit itself.
        std::string header = CQvDispatch(args[1].pdispVal).GetObj(5).GetText(2);
        if (header == "ｻｲﾄ")
          OpenSiteResultPage();
        else if (header != " ")
          OpenResultUrl();
        break;
      }
      case -602: {
        // -602 is the standard key-down event and 32 the space bar, which toggles the current row
        // as a click on its mark does.
        if (args.empty() || ArgLong(args[0]) != 32) break;
        long current = results.GetCurrentRow();
        if (current <= 0) break;
        ToggleResultCheck(results.GetRow(current), chosenCount, -1);
        AfterToggle();
        break;
      }
      default: break;
    }
  } catch (const std::exception&) {
    // the row keeps its mark
  }
}

// ---- the browser

int CWebSearchDialog::FindBrowser(std::string& out) {
  // The desktop's opener along PATH takes the place of the registered browser command.
  char path[8192] = "";
  DWORD n = GetEnvironmentVariableA("PATH", path, sizeof path);
  // The call returns 0 without a PATH and the needed size when the buffer is too small. Both end
  // as "no browser", so a cut-off PATH is not searched.
  if (n == 0 || n >= sizeof path) return 0;
  std::string folders = path;
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start);
    // Empty and relative entries are passed over: "/usr/local/bin::bin:/usr/bin" tries
    // /usr/local/bin/xdg-open and /usr/bin/xdg-open, and the first that exists and is no directory
    // wins.
    if (!candidate.empty() && candidate[0] == '/') {
      candidate.append("/xdg-open");
      DWORD attributes = GetFileAttributesA(candidate.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        out = candidate;
        return -1;
      }
    }
    start = end + 1;
  }
  return 0;
}

void CWebSearchDialog::OpenPage(const std::string& url) {
  if (!browserAvailable) {
    ::MessageBoxA(m_hWnd, kNoBrowser, caption.c_str(), MB_OK);
    return;
  }
  if (!IsWebAddress(url)) {
    Log("web search: a page address that is not an http or https address was not opened");
    return;
  }
  HINSTANCE r = ShellExecuteA(m_hWnd, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteA reports success with a value above 32; smaller values are error codes.
  if (reinterpret_cast<INT_PTR>(r) <= 32) ::MessageBoxA(m_hWnd, kBrowserFailed, caption.c_str(), MB_OK);
}

void CWebSearchDialog::OpenResultUrl() {
  long current = results.RowCount() > 0 ? results.GetCurrentRow() : 0;
  if (current <= 0) return;
  OpenPage(CPLLWListViewCtrl::GetCellText(results.GetRow(current), "URL"));
}

void CWebSearchDialog::OpenSiteResultPage() {
  long current = results.RowCount() > 0 ? results.GetCurrentRow() : 0;
  if (current <= 0) return;
  std::string s = CPLLWListViewCtrl::GetCellText(results.GetRow(current), "Sight");
  for (const SiteRecord& r : siteRecords) {
    // The records are kept under display names while the row holds an engine name, hence the
    // translation. A matching record without an address ends the loop, and the site's own page is
    // used instead.
    if (EngineNameOf(r.name) != s) continue;
    if (!r.url.empty()) return OpenPage(r.url);
    break;
  }
  // No result page reported: the site's own page.
  for (const Site& site : kSites)
    if (s == site.engine) return OpenPage(site.home);
}

void CWebSearchDialog::OpenSiteHomePage() {
  if (siteCheckChanged) return;
  int p = sites.GetListIndex();
  if (p <= 0) return;
  std::string t = pel::cp932::FromUtf16(sites.GetItemText(p)).value_or(std::string());
  if (t.empty()) return;
  // The list text is no address, but without a browser OpenPage shows its message before it looks
  // at what it was given.
  if (!browserAvailable) return OpenPage(t);
  if (const Site* site = SiteOfDisplay(t)) OpenPage(site->home);
}

// ---- dial-up

bool CWebSearchDialog::BindAccessDesk() {
  if (!accessChecked) {
    // Set before the load, so a missing library is tried and logged once, not at each search.
    accessChecked = true;
    accessModule.reset(LoadLibraryA("accessdesk.DLL"));
    if (HMODULE m = accessModule.get()) {
      login_ = reinterpret_cast<int (*)(char*, char*, char*, int)>(GetProcAddress(m, "Login"));
      isConnecting_ = reinterpret_cast<int (*)()>(GetProcAddress(m, "IsDialupConnecting"));
      disconnect_ = reinterpret_cast<int (*)()>(GetProcAddress(m, "DialupDisConnect"));
    }
    // The three entries are used together or not at all. Clearing them all lets login_ alone
    // answer for the set in the return below.
    if (!login_ || !isConnecting_ || !disconnect_) {
      Log("web search: accessdesk or one of its dial-up entries is missing; searching without the dial-up check");
      login_ = nullptr, isConnecting_ = nullptr, disconnect_ = nullptr;
    }
  }
  return login_ != nullptr;
}

// Returns 0 when the search can go on as things are (dial-up off, no accessdesk, or already
// connected), 1 when this call brought the connection up, and -1 when it did not come up.
int CWebSearchDialog::EnsureConnection() {
  if (!dialupEnabled) return 0;
  if (!BindAccessDesk()) return 0;
  if (isConnecting_()) return 0;
  char userBuf[64] = "", passwordBuf[64] = "", entryBuf[256] = "";
  int mode = 1;
  if (loginGiven) {
    CopyLogin(userBuf, sizeof userBuf, user);
    CopyLogin(passwordBuf, sizeof passwordBuf, password);
    CopyLogin(entryBuf, sizeof entryBuf, entry);
    mode = 2;
  }
  int r = login_(userBuf, passwordBuf, entryBuf, mode);
  // A result of -3 gets one more try in mode 11 with the same buffers, so they can be wiped only
  // after it.
  if (r == -3) r = login_(userBuf, passwordBuf, entryBuf, 11);
  Wipe(userBuf, sizeof userBuf);
  Wipe(passwordBuf, sizeof passwordBuf);
  Wipe(entryBuf, sizeof entryBuf);
  // A login result of 0 is not enough by itself: the connection is asked for again before 1 is
  // returned.
  if (r == 0) return isConnecting_() ? 1 : -1;
  if (r == 8) ::MessageBoxA(m_hWnd, "メモリが足りません", caption.c_str(), MB_OK);
  return -1;
}

// The summarizer dialog: digestcall runs the summarizer once, the dialog shows one result file
// per ratio and the slider chooses among them; its result files go when it closes.
#include "summarizer.h"

#include "boxdialogs.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "qvkit/qvctrlclass.h"
#include "qvkit/qvmsgbox.h"
#include "user/commctrl.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/owned.h"

namespace {

// Summarizes a set of documents through digestcall.dll and lets the user switch between the
// resulting files with a slider. Summarize has to run before the window opens, because
// OnInitDialog shows an entry of the resultFiles it filled. After that WindowProc drives the
// dialog: the end of a slider drag picks another file, a size change leads to Layout, and
// WM_DESTROY saves the placement and removes the run's files. The removal relies on the folder
// listing that Summarize took before the run.
constexpr int kSlider = 1035, kViewer = 1034, kClose = 2, kHelp = 9, kRatioLabel = 1039, kHighLabel = 1040,
              kLowLabel = 1042, kGrip = 1001;
constexpr UINT kIcon = 148;

// Either pointer stays null when the library or its export is not found, so callers test a pointer
// before they call through it.
struct DigestCall {
  SumCallSummarizeProc summarize = nullptr;
  SumCallGetOutputFilesProc outputs = nullptr;
};

const DigestCall& Digest() {
  // The static is built on the first call, so the library is loaded once and not released here,
  // which keeps the pointers valid. A failed load is remembered as well and not tried again.
  static const DigestCall d = [] {
    DigestCall c;
    if (HMODULE m = LoadLibraryA("digestcall.dll")) {
      // The exports are found by ordinal, 1 and 2, so the library's numbering matters and not its
      // export names.
      c.summarize = reinterpret_cast<SumCallSummarizeProc>(GetProcAddress(m, MAKEINTRESOURCEA(1)));
      c.outputs = reinterpret_cast<SumCallGetOutputFilesProc>(GetProcAddress(m, MAKEINTRESOURCEA(2)));
    }
    return c;
  }();
  return d;
}

std::string Narrow(const char16_t* wide, size_t room) {
  // The scan stops at room, so a field filled to its last character without a terminator is not
  // read past its end.
  size_t n = 0;
  while (n < room && wide[n]) ++n;
  return pel::cp932::FromUtf16(std::u16string(wide, n)).value_or(std::string());
}

// Works byte by byte. The lambda takes an unsigned char because std::tolower is undefined for the
// negative values that CP932 lead bytes have as plain char.
std::string Folded(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The names of the folder's files, folded.
std::set<std::string> FilesOf(const std::string& folder) {
  std::set<std::string> out;
  // With an empty folder the search pattern would become "\*", the root of the current drive, so
  // the result is an empty set instead.
  if (folder.empty()) return out;
  WIN32_FIND_DATAA found{};
  pel::win32::UniqueFind h(FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!h) return out;
  do {
    out.insert(Folded(found.cFileName));
  } while (FindNextFileA(h.get(), &found));
  return out;
}

// Every file digestcall reports for the last run.
std::vector<std::pair<std::string, bool>> ReportedFiles() {
  std::vector<std::pair<std::string, bool>> out;
  if (!Digest().outputs) return out;
  SummaryOutputRecord record{};
  // The first call passes 1 and the following calls 0, until the library returns zero. Starting
  // with 1 again lets Summarize and DeleteResultFiles walk the same report independently.
  for (int start = 1; Digest().outputs(start, &record); start = 0) {
    out.push_back({Narrow(record.path, std::size(record.path)), record.isSummary != 0});
    std::memset(&record, 0, sizeof record);
  }
  return out;
}

RECT WindowRectOf(HWND w) {
  RECT r{};
  ::GetWindowRect(w, &r);
  return r;
}

}  // namespace

// Both arrays need at least n entries. A record whose flag is zero is left on disk, and an n of
// zero or less does nothing.
void thlm::DeleteTemporaryDocuments(const SummaryDocRecord* records, const int32_t* flags, int n) {
  for (int i = 0; i < n; ++i)
    if (flags[i]) DeleteFileA(Narrow(records[i].path, std::size(records[i].path)).c_str());
}

CQvLWSumDialog::CQvLWSumDialog() : CQvDialog(thlm::kSummarizerTemplate) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  // True for platform 0 (Win32s) and for NT before 4. NT 3.51, platform 2 with major version 3,
  // counts as old; Windows 95, platform 1, does not. An old system gets no size grip.
  oldSystem = version.dwPlatformId == 0 || (version.dwPlatformId == 2 && version.dwMajorVersion < 4);
  QvSetAppTitle("LWｻﾏﾗｲｻﾞ");
}

CQvLWSumDialog::~CQvLWSumDialog() = default;

BOOL CQvLWSumDialog::Summarize(SummaryDocRecord* records, const int32_t* flags, int n) {
  // A negative ratioCount would turn into a huge size in the cast, so it is raised to 0 first.
  resultFiles.assign(static_cast<size_t>(std::max(ratioCount, 0)), std::string());
  folder_ = settings ? settings->SummaryFolder() : std::string();
  // This listing must be taken before the run: afterwards the run's own files could not be told
  // from those that were already there.
  before_ = FilesOf(folder_);
  // A library that could not be loaded is given code 6, so it ends in the same message as a run
  // that returns 6 itself.
  int code = Digest().summarize ? Digest().summarize(n, records, ratioText.c_str(), SUMCALL_NO_OPTIONS | SUMCALL_NO_BROWSE)
                                : 6;
  // Comes before the result is tested, so the temporary documents also go when the run failed.
  thlm::DeleteTemporaryDocuments(records, flags, n);
  if (code != 0) {
    if (code == 6) QvMessageBox(0x040105BB, nullptr, 1, 1);
    resultFiles.clear();
    return FALSE;
  }
  // One file per ratio: further summary files are not shown.
  size_t next = 0;
  // With ratioCount 3 and four summaries reported, the first three are kept. With two reported,
  // next ends at 2 and the resize drops the unused third slot.
  for (const auto& [path, summary] : ReportedFiles())
    if (summary && next < resultFiles.size()) resultFiles[next++] = path;
  resultFiles.resize(next);
  return TRUE;
}

void CQvLWSumDialog::ShowCurrent() {
  if (resultFiles.empty()) return;
  // A run with fewer files than ratios shows the first.
  size_t i = static_cast<size_t>(currentIndex) < resultFiles.size() ? static_cast<size_t>(currentIndex) : 0;
  // A viewer that fails to load the file must not end the dialog, so the exception stops here and
  // the slider can still choose another file.
  try {
    viewer.ShowFile(resultFiles[i]);
  } catch (const std::exception&) {
  }
}

BOOL CQvLWSumDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  POINT p{};
  GetCursorPos(&p);
  RECT w = WindowRectOf(m_hWnd);
  if (PtInRect(&w, p)) SetCursor(wait);
  if (HICON icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kIcon)))
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  // The template's own size becomes the minimum, so it is read before the saved placement is
  // applied. A minWidth above zero also switches on the size handling in WindowProc.
  minWidth = w.right - w.left;
  minHeight = w.bottom - w.top;
  RECT close = WindowRectOf(::GetDlgItem(m_hWnd, kClose));
  if (CQvDlgItem* item = FindItem(kClose)) item->GetWindowRect(&close);
  // The Close button serves as the yardstick for the layout units: 84 by 24 pixels gives unitX 6
  // and unitY 6.
  unitX = (close.right - close.left) / 14;
  unitY = (close.bottom - close.top) / 4;
  // The middle of the slider positions 0 to 2. If the run gave a single file, ShowCurrent falls
  // back to index 0.
  currentIndex = 1;
  HWND slider = ::GetDlgItem(m_hWnd, kSlider);
  ::SendMessageA(slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, 2));
  ::SendMessageA(slider, TBM_SETPOS, TRUE, currentIndex);
  viewer.AttachWindow(::GetDlgItem(m_hWnd, kViewer));
  try {
    viewer.SetEnabled(true);
    viewer.SetAmbient(true);
    viewer.SetBorderStyle(1);
  } catch (const std::exception&) {
  }
  if (!oldSystem && !sizeGrip) {
    // The layer's scroll bar has no bottom-right alignment of a size box: the grip is made at
    // its own size, and the layout puts it in the corner.
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    sizeGrip = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | WS_GROUP | SBS_SIZEBOX | SBS_SIZEGRIP, 0, 0,
                               cx, cy, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kGrip)), nullptr, nullptr);
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (settings && settings->LoadWindowPlacement(kQvSummarizerDialog, &placement) == 1)
    ::SetWindowPlacement(m_hWnd, &placement);
  Layout();
  ShowCurrent();
  // Setting the cursor to its own position makes Windows ask for the cursor shape again, which
  // replaces the wait cursor.
  GetCursorPos(&p);
  SetCursorPos(p.x, p.y);
  return TRUE;
}

void CQvLWSumDialog::Layout() {
  if (!unitX || !unitY) return;
  ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
  RECT w = WindowRectOf(m_hWnd);
  int frameX = GetSystemMetrics(SM_CXFRAME), frameY = GetSystemMetrics(SM_CYFRAME);
  // Takes screen coordinates. A control known to the kit is moved through its item, another one
  // through its window handle.
  auto move = [&](int id, int x, int y) {
    POINT at{x, y};
    ::ScreenToClient(m_hWnd, &at);
    if (CQvDlgItem* item = FindItem(id))
      item->SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    else if (HWND h = ::GetDlgItem(m_hWnd, id))
      ::SetWindowPos(h, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  };
  auto rect = [&](int id) {
    RECT r{};
    if (CQvDlgItem* item = FindItem(id))
      item->GetWindowRect(&r);
    else if (HWND h = ::GetDlgItem(m_hWnd, id))
      ::GetWindowRect(h, &r);
    return r;
  };
  RECT grip{};
  if (!oldSystem && sizeGrip) {
    grip = WindowRectOf(sizeGrip);
    int gw = grip.right - grip.left, gh = grip.bottom - grip.top;
    POINT at{w.right - frameX - gw, w.bottom - frameY - gh};
    ::ScreenToClient(m_hWnd, &at);
    ::SetWindowPos(sizeGrip, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::ShowWindow(sizeGrip, ::IsZoomed(m_hWnd) ? SW_HIDE : SW_SHOW);
    // The position is read again after the move, because the button row below is checked against
    // the grip's new top.
    grip = WindowRectOf(sizeGrip);
  }
  RECT help = rect(kHelp), close = rect(kClose);
  int bh = help.bottom - help.top;
  int top = w.bottom - 8 * unitY - 1;
  // Lifts the buttons when they would reach the grip. With w.bottom 600, unitY 4, buttons 16 high
  // and grip.top 580, top is 567 and the row would end at 583, so top becomes 580 - 16 - 2 = 562.
  if (sizeGrip && top + bh >= grip.top) top = grip.top - bh - 2;
  int helpLeft = w.right - 3 * unitX - (help.right - help.left);
  move(kHelp, helpLeft, top);
  move(kClose, helpLeft - unitX - (close.right - close.left), top);
  RECT slider = rect(kSlider);
  int sliderTop = w.bottom - 7 * unitY;
  move(kSlider, slider.left, sliderTop);
  RECT ratio = rect(kRatioLabel);
  move(kRatioLabel, ratio.left, w.bottom - 4 * unitY - (ratio.bottom - ratio.top));
  RECT low = rect(kLowLabel), high = rect(kHighLabel);
  int labelTop = sliderTop - (low.bottom - low.top);
  move(kLowLabel, low.left, labelTop);
  move(kHighLabel, high.left, labelTop);
  RECT view = rect(kViewer);
  // The viewer keeps its upper left corner and takes the remaining room, up to 3 units from the
  // right edge and one unit above the labels. The width and height passed on are at least 1.
  POINT a{view.left, view.top}, b{w.right - 3 * unitX, labelTop - unitY};
  ::ScreenToClient(m_hWnd, &a);
  ::ScreenToClient(m_hWnd, &b);
  if (HWND v = ::GetDlgItem(m_hWnd, kViewer))
    ::MoveWindow(v, a.x, a.y, std::max(1L, static_cast<long>(b.x - a.x)), std::max(1L, static_cast<long>(b.y - a.y)), TRUE);
  ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CQvLWSumDialog::DeleteResultFiles() {
  // Only what this run added, directly inside the summary folder, and never through a link:
  // a title that names nothing of its own would otherwise take the folder's other files along.
  if (!folder_.empty()) {
    std::string prefix = Folded(folder_);
    // Without the closing backslash the folder c:\sum would also match c:\summary\a.txt.
    if (prefix.back() != '\\') prefix.push_back('\\');
    // The report is read again because resultFiles holds just the summaries that were shown, while
    // the run may have reported other files too.
    for (const auto& [path, summary] : ReportedFiles()) {
      (void)summary;
      std::string folded = Folded(path);
      if (folded.compare(0, prefix.size(), prefix) != 0) continue;
      std::string name = folded.substr(prefix.size());
      // What follows the prefix must be a bare file name, so a file in a subfolder is skipped:
      // C:\Sum\A.TXT leaves "a.txt" and qualifies, C:\Sum\x\a.txt does not.
      if (name.empty() || name.find('\\') != std::string::npos || name.find('/') != std::string::npos) continue;
      if (before_.count(name)) continue;
      if (pel::win32::fs::KindOf(path) != pel::win32::fs::Kind::File) continue;
      DeleteFileA(path.c_str());
    }
  }
  resultFiles.clear();
}

BOOL CQvLWSumDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kHelp) {
    // Mode 0 opens the help file in the shared library folder and needs settings for its path;
    // mode 1 uses LWHF.HLP. In other cases the command is still consumed. The part after ">" names
    // the help window to use.
    if (helpMode == 0 && settings) {
      std::string path;
      settings->GetSharedLibraryFolder(path);
      path.append("\\THOUGHTLOOM.HLP>proc1");
      ::WinHelpA(m_hWnd, path.c_str(), HELP_CONTEXT, 4009);
    } else if (helpMode == 1) {
      ::WinHelpA(m_hWnd, "LWHF.HLP>proc1", HELP_CONTEXT, 4009);
    }
    return TRUE;
  }
  return CQvDialog::OnCommand(wParam, lParam);
}

LRESULT CQvLWSumDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_HSCROLL:
      // The file is loaded when the drag ends and not while the thumb moves, and not at all when
      // the thumb returned to its old position.
      if (LOWORD(wParam) == TB_ENDTRACK) {
        int position = static_cast<int>(::SendMessageA(::GetDlgItem(m_hWnd, kSlider), TBM_GETPOS, 0, 0));
        if (position != currentIndex) {
          currentIndex = position;
          ShowCurrent();
        }
      }
      break;
    case WM_GETMINMAXINFO:
      if (minWidth > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT{minWidth, minHeight};
        return 0;
      }
      break;
    case WM_SIZE: {
      LRESULT r = CQvDialog::WindowProc(msg, wParam, lParam);
      // layoutBusy holds back a nested WM_SIZE sent while KeepMinimumSize runs, so the controls
      // are laid out once, for the final size.
      if (minWidth > 0 && !layoutBusy) {
        layoutBusy = 1;
        thlm::KeepMinimumSize(m_hWnd, minWidth, minHeight, wParam);
        layoutBusy = 0;
        Layout();
      }
      return r;
    }
    case WM_DESTROY: {
      WINDOWPLACEMENT p{};
      p.length = sizeof p;
      if (settings && ::GetWindowPlacement(m_hWnd, &p)) settings->SaveWindowPlacement(kQvSummarizerDialog, p);
      DeleteResultFiles();
      // Switches off the size handling above for messages that still arrive during destruction.
      minWidth = minHeight = 0;
      sizeGrip = nullptr;
      break;
    }
    default: break;
  }
  return CQvDialog::WindowProc(msg, wParam, lParam);
}

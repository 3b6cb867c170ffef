/*
 * Runs the one-time merge behind a small dialog. InitInstance looks at the user's collection first
 * and ends without a dialog when its first site line already has the layer attribute. Otherwise
 * the dialog opens collapsed; its execute button copies the file to a .bak name, loads the
 * collection, merges the recommended one into it, saves it and closes. The details button switches
 * between two heights measured once and kept in file-level variables, and each resize enables or
 * disables the child controls to match.
 */
#include "shelfjoin.h"

#include "gdi/owned.h"
#include "user/resources.h"
#include "win32/codepage.h"
#include "win32/file.h"

namespace {

const char kExplanation[] =
    "  ■リンク集とは？\r\n"
    "     関連するグループごとにフォルダに分けて登録した\r\n"
    "     インターネットのサイトの集まりです。WWW情報源として、\r\n"
    "     また情報ボックスを作成するときの情報源として使います。\r\n"
    "\r\n"
    "  ■自動巡回のおすすめ情報とは？\r\n"
    "     登録されたサイトを効率よく巡回するのに適した情報として\r\n"
    "     提供されるものです。更新を実行すると、リンク集のサイトに\r\n"
    "     取得する階層と、同じサイトだけを巡回するかどうかが\r\n"
    "     追加されます。\r\n";

// The details area's state, once per process.
BOOL g_detailsNext = 1;
// Filled by the first ShowDetails call; afterwards only their widths and heights are used.
CRect g_full, g_collapsed;

}  // namespace

// The first line with HREF decides alone, in upper case as searched. A file that is missing,
// unreadable or without a site line counts as not updated, so the dialog is shown.
bool IsCollectionUpdated(LPCSTR path) {
  CStdioFile file;
  if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
  bool updated = false;
  try {
    CString line;
    while (file.ReadString(line)) {
      std::string text = static_cast<LPCSTR>(line);
      if (text.find("HREF") != std::string::npos) {
        updated = text.find("PLSKIFF_LAYER") != std::string::npos;
        break;
      }
    }
  } catch (CException* e) {
    e->Delete();
    updated = false;
  }
  file.Close();
  return updated;
}

CString MakeBackupName(LPCSTR path) {
  std::string p = path ? path : "";
  size_t name = pel::cp932::LastSeparator(p);
  size_t start = name == std::string::npos ? 0 : name + 1;
  // The last full stop of the file name alone, never one of a folder's.
  size_t dot = std::string::npos;
  for (size_t i = start; i < p.size(); ++i) {
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < p.size()) {
      ++i;
      continue;
    }
    if (p[i] == '.') dot = i;
  }
  if (dot == std::string::npos) return (p + ".bak").c_str();
  // The stop is kept: in LWHFMark.htm dot is 8, so nine characters stay and "bak" follows.
  return (p.substr(0, dot + 1) + "bak").c_str();
}

CString RecommendedCollectionPath() { return CLinkCollection::ProgramFolder() + "LWHFMARKNEW.htm"; }

const PelResourceTable* ShelfjoinResources();

CShelfjoinDlg::CShelfjoinDlg() : CDialog(IDD) {
  static const PelResourceTable* table = ShelfjoinResources();  // keeps the dialog's table linked in
  (void)table;
  images_.Create(14, 18, ILC_COLOR4 | ILC_MASK, 0, 1);
  pel::gdi::UniqueBitmap image(LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(134)));
  pel::gdi::UniqueBitmap mask(LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(133)));
  if (image && mask) images_.Add(image.get(), mask.get());
}

BOOL CShelfjoinDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The :: reaches the text above; inside the class the plain name is the control id 1000.
  SetDlgItemText(kExplanation, ::kExplanation);
  picture_.Attach(::GetDlgItem(m_hWnd, kPicture));
  if (images_.GetImageCount() > 0) picture_.SetIcon(images_.ExtractIcon(0));
  // Detached so that the CStatic does not destroy the dialog's control along with itself.
  picture_.Detach();
  ::ShowWindow(::GetDlgItem(m_hWnd, kBoundary), SW_HIDE);
  if (!links_.Create(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_CHILD, CRect(0, 0, 0, 0), this,
                     CLinkCollection::kControlId))
    return FALSE;
  // Must run while the dialog still has its template size, which ShowDetails records as the full
  // height.
  ShowDetails(kBoundary, FALSE);
  return TRUE;
}

BOOL CShelfjoinDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == kExecute) {
      OnExecute();
      return TRUE;
    }
    if (LOWORD(wParam) == kDetails) {
      OnDetails();
      return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CShelfjoinDlg::ShowDetails(UINT boundary, BOOL expand) {
  if (IsRectEmpty(&g_full) && g_full.left == 0 && g_full.top == 0) {
    GetWindowRect(&g_full);
    CRect edge;
    ::GetWindowRect(::GetDlgItem(m_hWnd, boundary), &edge);
    g_collapsed = g_full;
    // With the window from 100 to 500 and the boundary at 300, full height is 400 and collapsed
    // 200.
    g_collapsed.bottom = edge.top;
  }
  const CRect& r = expand ? g_full : g_collapsed;
  SetWindowPos(nullptr, 0, 0, r.Width(), r.Height(), SWP_NOMOVE | SWP_NOZORDER);
  EnableVisibleControls();
  SetDlgItemText(kDetails, "詳細情報(&I)");
}

// Disabled children below the lower edge cannot take the focus by Tab.
void CShelfjoinDlg::EnableVisibleControls() {
  CRect window;
  GetWindowRect(&window);
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    CRect r, both;
    ::GetWindowRect(child, &r);
    ::EnableWindow(child, ::IntersectRect(&both, &r, &window));
  }
}

void CShelfjoinDlg::OnDetails() {
  ShowDetails(kBoundary, g_detailsNext == 1);
  g_detailsNext = g_detailsNext == 0 ? 1 : 0;
}

void CShelfjoinDlg::OnExecute() {
  CString path = links_.GetCollectionPath();
  // The first run's backup is never overwritten.
  CopyFileA(path, MakeBackupName(path), TRUE);
  LinkReadOptions reading;
  reading.cutAtFirstGt = true;
  // A collection read only in part is not written back over the file.
  if (links_.LoadFile(path, FALSE, TRUE, reading)) {
    LinkReadOptions recommended = reading;
    recommended.createMissing = false;  // delivered with the program, never made here
    links_.LoadFile(RecommendedCollectionPath(), TRUE, FALSE, recommended);
    links_.SaveFile(path, TRUE);
  }
  EndDialog(kDone);
}

// FALSE on both paths makes AfxWinMain return without entering the message loop; DoModal has run
// its own.
BOOL CShelfjoinApp::InitInstance() {
  Enable3dControls();
  if (IsCollectionUpdated(links_.GetCollectionPath())) return FALSE;
  CShelfjoinDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}

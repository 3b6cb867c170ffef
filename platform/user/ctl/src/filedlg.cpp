// The open and save file dialogs over the layer's files, and the folder picker. Both are
// dialogs of the layer's own, made by code, with the system's control ids, so that tests and
// hooks drive them by messages as a user's clicks would.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "com/unknown.h"
#include "common.h"
#include "user/commdlg.h"
#include "user/shell.h"
#include "win32/codepage.h"
#include "win32/file.h"
#include "win32/path.h"
#include "win32/path.h"
#include "win32/strings.h"

namespace {

// Runs the file dialogs and the folder picker as modal windows whose state is a struct on the
// running function's stack, reached from the dialog procedures through DWLP_USER. RunFileDialog
// reads the caller's structure, builds the controls and enters the modal loop; clicks reach
// FileProc, and Accept checks the names and fills the caller's structure before it ends the
// dialog. SHBrowseForFolderA works alike with a tree that reads folders as they open, and returns
// a list the caller frees. The error word is per thread, cleared when a file dialog starts and
// read by CommDlgExtendedError.
thread_local DWORD t_error = 0;

}  // namespace

// The colour dialog reports through the same error word.
namespace pel::ctl {
void SetCommonDialogError(DWORD error) { t_error = error; }
HWND CommonDialogChild(HWND dlg, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h);
}  // namespace pel::ctl

namespace {

// TypedPath and TypedNames join other names to the shown folder and leave these as they are.
bool IsAbsolute(const std::string& p) {
  return !p.empty() && (p[0] == '\\' || p[0] == '/' || (p.size() >= 2 && p[1] == ':'));
}

char SeparatorOf(const std::string& folder) {
  // A forward slash is used only when the folder has forward slashes and no backslash: "/home/a"
  // gives '/', while a bare name gives '\'.
  return folder.find('\\') == std::string::npos && folder.find('/') != std::string::npos ? '/' : '\\';
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char sep = SeparatorOf(folder);
  char last = folder.back();
  // A root already ends in its separator, so "/" and "a" make "/a" and not "//a".
  return last == '\\' || last == '/' ? folder + name : folder + sep + name;
}

// The byte offset of the last component, CP932-aware (a trail byte may be 0x5C).
size_t LastSeparator(const std::string& p) {
  // npos means no separator. Callers that take the last component add 1, which wraps npos to 0 and
  // so yields the whole string.
  size_t at = std::string::npos;
  for (size_t i = 0; i < p.size(); ++i) {
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < p.size()) {
      ++i;
      continue;
    }
    if (p[i] == '\\' || p[i] == '/') at = i;
  }
  return at;
}

// A folder without the separators that end it (a root keeps its own).
std::string Trimmed(std::string p) {
  while (p.size() > 1 && (p.back() == '\\' || p.back() == '/') && !(p.size() == 3 && p[1] == ':')) p.pop_back();
  return p;
}

// A root is its own parent, which Refresh uses to see that there is nowhere further up. "C:\a"
// gives "C:\", "/a" gives "/", and a name without a separator comes back unchanged.
std::string Parent(const std::string& folder) {
  std::string f = Trimmed(folder);
  size_t at = LastSeparator(f);
  if (at == std::string::npos) return f;
  if (at == 0) return f.substr(0, 1);
  if (at == 2 && f[1] == ':') return f.substr(0, 3);
  return f.substr(0, at);
}

bool IsFolder(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  // The failure value has every bit set, the directory bit too, so it has to be ruled out first.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Names in a folder matching a pattern, folders or files.
std::vector<std::string> List(const std::string& folder, const std::string& pattern, bool folders) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA fd;
  // A folder that can't be read and a pattern that matches nothing both give an empty list.
  HANDLE h = FindFirstFileA(Join(folder, pattern).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    if (((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders) out.push_back(name);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return out;
}

std::string CurrentFolder() {
  char buf[MAX_PATH] = {};
  DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  // When the buffer is too small the call returns the size needed, not the length written, so such
  // a result falls back to ".".
  return n && n < sizeof buf ? std::string(buf) : std::string(".");
}

HWND Child(HWND dlg, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
  HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dlg,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  // A control made by hand starts with the system font; a dialog template would have set this.
  SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return c;
}

}  // namespace

// The colour dialog builds its controls the same way.
HWND pel::ctl::CommonDialogChild(HWND dlg, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
  return Child(dlg, cls, text, style, id, x, y, w, h);
}

namespace {

// A dialog procedure's own return value only says that the message was handled; the sender gets
// its answer from DWLP_MSGRESULT.
INT_PTR Answer(HWND hwnd, LRESULT value) {
  SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, value);
  return TRUE;
}

// The result is the full size with the terminator even when the copy was cut or no buffer was
// given, so a caller can ask for the size first: "a.txt" gives 6.
LRESULT CopyOut(const std::string& s, WPARAM size, LPARAM buffer) {
  if (buffer && size > 0) lstrcpynA(reinterpret_cast<LPSTR>(buffer), s.c_str(), static_cast<int>(std::min<WPARAM>(size, 0x7FFFFFFF)));
  return static_cast<LRESULT>(s.size() + 1);
}

// ---- file dialogs

struct FileDialog {
  // The caller's structure, read while the dialog runs and written by Accept.
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  std::string folder, title, defExt;
  std::vector<std::pair<std::string, std::string>> filters;  // shown text, patterns
  int filter = 0;
  // While this is set it outranks the chosen filter; picking a type in the combo box clears it.
  std::string typedPattern;  // a pattern typed into the name field
  // Null when there is no hook procedure to tell; TellHook then answers 0, which lets everything
  // go on.
  HWND hook = nullptr;
};

FileDialog* FileOf(HWND hwnd) { return reinterpret_cast<FileDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER)); }

// The hook's answer is passed on, but only Accept looks at it, for CDN_FILEOK.
LRESULT TellHook(HWND dlg, FileDialog* f, UINT code, LPSTR file = nullptr) {
  if (!f->hook) return 0;
  OFNOTIFYA n{};
  n.hdr.hwndFrom = dlg;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lpOFN = f->ofn;
  n.pszFile = file;
  return SendMessageA(f->hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

std::vector<std::string> Patterns(FileDialog* f) {
  // A typed pattern comes first, then the chosen filter, and with neither all files are listed.
  std::string patterns = !f->typedPattern.empty() ? f->typedPattern
                     : f->filter < static_cast<int>(f->filters.size()) ? f->filters[f->filter].second
                                                                        : std::string("*.*");
  std::vector<std::string> out;
  size_t start = 0;
  // "*.txt; *.*" gives "*.txt" and "*". The bound includes the string's size, so a final ';' leads
  // to one last empty piece, which is dropped, and the search then ends the loop.
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    std::string p = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!p.empty() && p.front() == ' ') p.erase(p.begin());
    if (!p.empty()) out.push_back(p == "*.*" ? "*" : p);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

void Refresh(HWND dlg, FileDialog* f) {
  SetDlgItemTextA(dlg, stc4, pel::win32::ShownPath(f->folder).c_str());  // the result keeps the system's form
  HWND list = GetDlgItem(dlg, lst1);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // At a root the parent is the folder itself, so no way up is offered.
  if (Parent(f->folder) != f->folder) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[..]"));
  auto folders = List(f->folder, "*", true);
  std::sort(folders.begin(), folders.end(), [](auto& a, auto& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
  for (auto& d : folders) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("[" + d + "]").c_str()));
  // A file can match several patterns of one filter; it is listed once.
  std::vector<std::string> files;
  for (auto& p : Patterns(f))
    for (auto& n : List(f->folder, p, false))
      if (std::find(files.begin(), files.end(), n) == files.end()) files.push_back(n);
  std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
  for (auto& n : files) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
}

void EnterFolder(HWND dlg, FileDialog* f, const std::string& folder) {
  f->folder = folder;
  // The list is refilled before the hook hears of the change, so a hook that looks at the controls
  // finds the new folder.
  Refresh(dlg, f);
  TellHook(dlg, f, CDN_FOLDERCHANGE);
}

// A list entry: a folder ("[name]", "[..]") or a file name.
bool EntryIsFolder(const std::string& e, std::string* name) {
  // The brackets are how Refresh marks folders, and ".." comes out of "[..]" like any other name.
  if (e.size() < 2 || e.front() != '[' || e.back() != ']') return false;
  *name = e.substr(1, e.size() - 2);
  return true;
}

std::string TypedPath(HWND dlg, FileDialog* f) {
  std::string name = pel::ctl::TextOf(GetDlgItem(dlg, edt1));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  // The quotes go before the test for an absolute path, which looks at the first characters.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  if (name.empty()) return std::string();
  return IsAbsolute(name) ? name : Join(f->folder, name);
}

bool HasExtension(const std::string& path) {
  size_t sep = LastSeparator(path), dot = path.rfind('.');
  // The dot has to be in the last component and have something after it: "a.b\c" and "name." both
  // count as having no extension.
  return dot != std::string::npos && (sep == std::string::npos || dot > sep) && dot + 1 < path.size();
}

bool Multiple(const FileDialog* f) { return (f->ofn->Flags & OFN_ALLOWMULTISELECT) != 0; }

// The names in the name field: the whole text, or with multiple selection each name in double
// quotes ("a.hfr" "b.hfr") and any blank-separated word outside them.
std::vector<std::string> TypedNames(HWND dlg, FileDialog* f) {
  std::string text = pel::ctl::TextOf(GetDlgItem(dlg, edt1));
  std::vector<std::string> out;
  // Without quotes the whole text is one name, blanks included, even when several may be chosen.
  if (!Multiple(f) || text.find('"') == std::string::npos) {
    if (!TypedPath(dlg, f).empty()) out.push_back(TypedPath(dlg, f));
    return out;
  }
  std::string word;
  bool quoted = false;
  // Ends the current word; empty words, as between two quotes side by side, are dropped.
  auto flush = [&] {
    if (!word.empty()) out.push_back(IsAbsolute(word) ? word : Join(f->folder, word));
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
      word += text.substr(i++, 2);
      continue;
    }
    if (c == '"') {
      // A quote ends the word on either side of it, so "a b" in quotes followed by a bare c gives
      // the two names "a b" and "c".
      flush();
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  return out;
}

// A chosen file with the default extension added; false when a check the flags ask for fails,
// after telling the user.
bool CheckFile(HWND dlg, FileDialog* f, std::string* path) {
  OPENFILENAMEA* o = f->ofn;
  if (!f->defExt.empty() && !HasExtension(*path)) {
    std::string with = *path + "." + f->defExt;
    // Saving always adds the extension. Opening adds it only when the name as typed does not
    // exist, so a file that really has no extension can still be opened.
    if (f->save || !Exists(*path)) *path = with;
  }
  const std::string& title = f->title;
  std::string folder = Parent(*path);
  // A save checks the folder even when the caller did not set OFN_PATHMUSTEXIST.
  if (((o->Flags & OFN_PATHMUSTEXIST) || f->save) && !IsFolder(folder)) {
    MessageBoxA(dlg, (*path + "\nパスが存在しません。\nパスが正しいかどうかを確認してください。").c_str(), title.c_str(),
                MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Looked up after the extension is settled, so both tests below concern the final name.
  bool exists = Exists(*path);
  if ((o->Flags & OFN_FILEMUSTEXIST) && !exists) {
    MessageBoxA(dlg, (*path + "\nファイルが見つかりません。\nファイル名を確認して再実行してください。").c_str(), title.c_str(),
                MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (f->save && exists && (o->Flags & OFN_OVERWRITEPROMPT) &&
      MessageBoxA(dlg, (*path + " は既に存在します。\n上書きしますか?").c_str(), title.c_str(),
                  MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return false;
  return true;
}

// What the caller's buffer receives: one path; with multiple selection and several names the
// folder, then each name, NUL-separated and ended by an empty name (the older form: the folder
// and the names separated by blanks).
std::string ResultOf(FileDialog* f, const std::vector<std::string>& paths, WORD* offset) {
  std::string out;
  if (paths.size() == 1) {
    size_t sep = LastSeparator(paths[0]);
    *offset = static_cast<WORD>(sep == std::string::npos ? 0 : sep + 1);
    out = paths[0];
    out.push_back(0);
    // A caller that allows several names reads up to an empty name, so a single path also gets the
    // second terminator.
    if (Multiple(f)) out.push_back(0);
    return out;
  }
  bool explorer = (f->ofn->Flags & OFN_EXPLORER) != 0;
  // Folder "C:\d" with a.txt and b.txt gives "C:\d", "a.txt" and "b.txt", each NUL-ended, then one
  // more NUL. The offset is 4 + 1 = 5, where the first name starts.
  out = Trimmed(f->folder);
  *offset = static_cast<WORD>(std::min<size_t>(out.size() + 1, 0xFFFF));
  for (auto& p : paths) {
    out.push_back(explorer ? '\0' : ' ');
    out += p.substr(LastSeparator(p) + 1);
  }
  out.push_back(0);
  if (explorer) out.push_back(0);
  return out;
}

// What OK does: a pattern filters, a folder is entered, a file (or with multiple selection
// several files of the shown folder) ends the dialog when it passes the checks the flags ask
// for and the hook lets it.
void Accept(HWND dlg, FileDialog* f) {
  OPENFILENAMEA* o = f->ofn;
  std::vector<std::string> paths = TypedNames(dlg, f);
  // With nothing typed OK does nothing and the dialog stays open.
  if (paths.empty()) return;
  if (paths.size() == 1) {
    const std::string& path = paths[0];
    std::string last = path.substr(LastSeparator(path) == std::string::npos ? 0 : LastSeparator(path) + 1);
    // The pattern test comes before any look at the disk, since a name with wildcards is never a
    // file to open.
    if (last.find_first_of("*?") != std::string::npos) {
      f->typedPattern = last;
      Refresh(dlg, f);
      return;
    }
    if (IsFolder(path)) {
      // The name was a folder and has been used; left in the field, it would be joined to the new
      // folder on the next OK.
      SetDlgItemTextA(dlg, edt1, "");
      EnterFolder(dlg, f, path);
      return;
    }
  } else {
    // Several names share the shown folder; a name with a folder of its own or a pattern has
    // no place in the result.
    for (auto& p : paths) {
      std::string name = p.substr(LastSeparator(p) + 1);
      // Joining a dummy name and taking its parent puts the shown folder into the same trimmed
      // form as the parents it is compared with.
      if (Parent(p) != Parent(Join(f->folder, "x")) || name.find_first_of("*?") != std::string::npos) {
        MessageBoxA(dlg, (name + "\nファイル名が正しくありません。").c_str(), f->title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
      }
    }
  }
  // CheckFile may add an extension to the path in place, so all paths pass here before the result
  // is built from them. A failed check leaves the dialog open and the caller's structure
  // untouched.
  for (auto& p : paths)
    if (!CheckFile(dlg, f, &p)) return;
  WORD offset = 0;
  std::string result = ResultOf(f, paths, &offset);
  if (o->lpstrFile && o->nMaxFile > 0) {
    // The result's size already counts its terminators, so an exact fit is accepted.
    if (result.size() > o->nMaxFile) {
      // The caller learns the size it needs from the first two bytes.
      t_error = FNERR_BUFFERTOOSMALL;
      if (o->nMaxFile >= 2) {
        WORD need = static_cast<WORD>(std::min<size_t>(result.size(), 0xFFFF));
        memcpy(o->lpstrFile, &need, sizeof need);
      }
      // Only IDOK counts as success in RunFileDialog, so the caller gets FALSE and finds the
      // reason in the error word.
      EndDialog(dlg, IDABORT);
      return;
    }
    memcpy(o->lpstrFile, result.data(), result.size());
  }
  o->nFileOffset = offset;
  const std::string& first = paths[0];
  size_t dot = first.rfind('.');
  // The offset of the first character after the dot: for "C:\d\a.txt" the dot is at 6 and this is
  // 7. Without an extension it points at the terminator, and with several files it is 0.
  o->nFileExtension = paths.size() > 1 ? 0 : static_cast<WORD>(HasExtension(first) ? dot + 1 : first.size());
  if (o->lpstrFileTitle && o->nMaxFileTitle > 0)
    lstrcpynA(o->lpstrFileTitle, first.c_str() + LastSeparator(first) + 1, static_cast<int>(o->nMaxFileTitle));
  // The caller counts filters from 1, the dialog from 0.
  o->nFilterIndex = static_cast<DWORD>(f->filter + 1);
  if (!(o->Flags & OFN_HIDEREADONLY)) {
    if (IsDlgButtonChecked(dlg, chx1)) o->Flags |= OFN_READONLY;
    else o->Flags &= ~OFN_READONLY;
  }
  // The notification takes a writable string, so the hook gets a copy; what it changes there is
  // not read back.
  std::vector<char> file(result.begin(), result.end());
  // The caller's structure is already filled here, so a hook that looks through lpOFN sees the
  // chosen file. If it refuses, the values stay and the next OK overwrites them.
  if (TellHook(dlg, f, CDN_FILEOK, file.data())) return;  // the hook keeps the dialog open
  if (!(o->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(f->folder.c_str());
  EndDialog(dlg, IDOK);
}

// The files picked in the list go into the name field, several in double quotes.
void PickedToField(HWND dlg, FileDialog* f) {
  HWND list = GetDlgItem(dlg, lst1);
  std::vector<int> picked;
  if (Multiple(f)) {
    int n = static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0));
    // The count is negative when the list box reports an error; that becomes an empty selection.
    picked.resize(std::max(0, n));
    if (n > 0) SendMessageA(list, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(picked.data()));
  } else {
    int i = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    if (i >= 0) picked.push_back(i);
  }
  std::vector<std::string> names;
  for (int i : picked) {
    LRESULT len = SendMessageA(list, LB_GETTEXTLEN, i, 0);
    if (len < 0) continue;
    // LB_GETTEXT also writes a terminator, which the length does not count; the string is cut back
    // to the text afterwards.
    std::string buf(static_cast<size_t>(len) + 1, 0);
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<size_t>(len));
    std::string folder;
    // Folder entries are skipped, so selecting one leaves the typed name alone.
    if (!EntryIsFolder(buf, &folder)) names.push_back(buf);
  }
  if (names.empty()) return;
  // A single name goes in bare; quotes are what make TypedNames split the field.
  std::string text = names.size() == 1 ? names[0] : std::string();
  if (names.size() > 1)
    for (auto& n : names) text += (text.empty() ? "\"" : " \"") + n + "\"";
  SetDlgItemTextA(dlg, edt1, text.c_str());
  TellHook(dlg, f, CDN_SELCHANGE);
}

INT_PTR CALLBACK FileProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  FileDialog* f = FileOf(dlg);
  // Messages sent while the window is being made arrive before DWLP_USER is set and are left to
  // default handling.
  if (!f) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (HIWORD(wParam) == BN_CLICKED) Accept(dlg, f);
          return TRUE;
        case IDCANCEL:
          if (HIWORD(wParam) == BN_CLICKED) EndDialog(dlg, IDCANCEL);
          return TRUE;
        case pshHelp:
          if (HIWORD(wParam) == BN_CLICKED) TellHook(dlg, f, CDN_HELP);
          return TRUE;
        case lst1: {
          HWND list = GetDlgItem(dlg, lst1);
          int i = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
          if (i < 0) return TRUE;
          char buf[MAX_PATH + 4] = {};
          // LB_GETTEXT takes no buffer size, so the length is tested before the copy.
          if (SendMessageA(list, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof buf)) return TRUE;
          SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
          std::string name;
          bool folder = EntryIsFolder(buf, &name);
          if (HIWORD(wParam) == LBN_SELCHANGE) PickedToField(dlg, f);
          if (HIWORD(wParam) == LBN_DBLCLK) {
            // Going up takes the parent instead of joining "..", so the path never collects ".."
            // parts. A double-clicked file goes to Accept, which reads the name field that the
            // selection filled.
            if (folder) EnterFolder(dlg, f, name == ".." ? Parent(f->folder) : Join(f->folder, name));
            else Accept(dlg, f);
          }
          return TRUE;
        }
        case cmb1:
          if (HIWORD(wParam) == CBN_SELCHANGE) {
            // CB_GETCURSEL gives -1 for no selection; the first filter is then used.
            f->filter = std::max(0, static_cast<int>(SendDlgItemMessageA(dlg, cmb1, CB_GETCURSEL, 0, 0)));
            // Otherwise the typed pattern would still outrank the type just chosen.
            f->typedPattern.clear();
            Refresh(dlg, f);
            TellHook(dlg, f, CDN_TYPECHANGE);
          }
          return TRUE;
      }
      return FALSE;
    case CDM_GETSPEC:
      return Answer(dlg, CopyOut(pel::ctl::TextOf(GetDlgItem(dlg, edt1)), wParam, lParam));
    case CDM_GETFILEPATH:
      return Answer(dlg, CopyOut(TypedPath(dlg, f), wParam, lParam));
    case CDM_GETFOLDERPATH:
      return Answer(dlg, CopyOut(f->folder, wParam, lParam));
    case CDM_SETCONTROLTEXT:
      SetDlgItemTextA(dlg, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam));
      return Answer(dlg, 0);
    case CDM_HIDECONTROL:
      if (HWND c = GetDlgItem(dlg, static_cast<int>(wParam))) ShowWindow(c, SW_HIDE);
      return Answer(dlg, 0);
    case CDM_SETDEFEXT:
      // The string is copied, and null clears the extension; CheckFile uses the new value at the
      // next OK.
      f->defExt = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      return Answer(dlg, 0);
  }
  return FALSE;
}

// A template with no controls, for a hook without a template of its own.
std::vector<WORD> EmptyTemplate() {
  // The header takes 9 words (two each for style and exStyle, one count, four for the rectangle),
  // and three zero words mean no menu, class or title. The style has no DS_SETFONT, so no font
  // data follows.
  std::vector<WORD> t(13, 0);
  DWORD style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
  memcpy(t.data(), &style, sizeof style);
  return t;  // style, exStyle, 0 items, x, y, cx, cy, no menu, class or title
}

INT_PTR CALLBACK PlainChild(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

BOOL RunFileDialog(LPOPENFILENAMEA ofn, bool save) {
  pel::ctl::RegisterClasses();
  // Cleared first, so an error from an earlier call is not reported for this one.
  t_error = 0;
  if (!ofn || ofn->lStructSize < offsetof(OPENFILENAMEA, lpTemplateName)) {
    t_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  FileDialog f;
  f.ofn = ofn;
  f.save = save;
  f.title = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "名前を付けて保存" : "ファイルを開く";
  f.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  // The filter is a run of NUL-ended pairs, shown text and then patterns, and an empty shown text
  // ends it.
  for (const char* p = ofn->lpstrFilter; p && *p;) {
    std::string shown = p;
    p += shown.size() + 1;
    std::string patterns = p;
    p += patterns.size() + 1;
    f.filters.emplace_back(shown, patterns);
  }
  // The index counts from 1; 0 or one past the list leaves the first filter chosen.
  if (ofn->nFilterIndex > 0 && ofn->nFilterIndex <= f.filters.size()) f.filter = static_cast<int>(ofn->nFilterIndex) - 1;
  // The read stops at nMaxFile, so a buffer without a terminator is not overrun.
  std::string initialName = ofn->lpstrFile ? std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)) : "";
  size_t sep = LastSeparator(initialName);
  // The first that exists wins: the caller's initial folder, the folder of the initial name, then
  // the current one. A separator at 0 is the root, so one character is kept there.
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir && IsFolder(ofn->lpstrInitialDir)) f.folder = ofn->lpstrInitialDir;
  else if (sep != std::string::npos && IsFolder(initialName.substr(0, sep == 0 ? 1 : sep))) f.folder = initialName.substr(0, sep == 0 ? 1 : sep);
  else f.folder = CurrentFolder();
  // The folder part has been used above; the name field shows the rest.
  if (sep != std::string::npos) initialName = initialName.substr(sep + 1);

  // A custom template or a hook sits in a child dialog below the standard controls.
  const void* tmpl = nullptr;
  size_t tmplSize = 0;
  // Declared out here because tmpl points into it until the child dialog is made.
  std::vector<WORD> empty;
  if (ofn->Flags & OFN_ENABLETEMPLATE) {
    // The template is looked up before any window is made, so a missing one fails with nothing to
    // undo.
    tmpl = pel::ctl::DialogTemplateOf(ofn->hInstance, ofn->lpTemplateName, &tmplSize);
    if (!tmpl) {
      t_error = CDERR_NOTEMPLATE;
      return FALSE;
    }
  } else if (ofn->Flags & OFN_ENABLEHOOK) {
    empty = EmptyTemplate();
    tmpl = empty.data(), tmplSize = empty.size() * sizeof(WORD);
  }
  SIZE extra = tmpl ? pel::ctl::TemplatePixels(tmpl, tmplSize) : SIZE{0, 0};
  // The standard controls take the top 272 pixels; a child dialog goes below them and widens the
  // window if it needs more than 430.
  const int w = std::max<int>(430, extra.cx), base = 272;
  HWND dlg = pel::ctl::MakeDialogWindow(ofn->hwndOwner, f.title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, w,
                                        base + extra.cy, &FileProc, nullptr, true);
  if (!dlg) {
    t_error = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  // The struct is on this function's stack, which is sound because the modal loop ends before the
  // function returns.
  SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(&f));
  // The labels' column fits the longest label whole (it was cut to "...").
  Child(dlg, WC_STATICA, "ファイルの場所(&I):", SS_LEFT, -1, 8, 8, 112, 16);
  Child(dlg, WC_STATICA, "", SS_LEFT | SS_NOPREFIX, stc4, 122, 8, w - 130, 16);
  Child(dlg, WC_LISTBOXA, "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP | ((ofn->Flags & OFN_ALLOWMULTISELECT) ? LBS_EXTENDEDSEL : 0),
        lst1, 8, 28, w - 16, 150);
  Child(dlg, WC_STATICA, "ファイル名(&N):", SS_LEFT, stc3, 8, 190, 112, 16);
  Child(dlg, WC_EDITA, initialName.c_str(), ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, edt1, 122, 186, w - 222, 20);
  Child(dlg, WC_STATICA, "ファイルの種類(&T):", SS_LEFT, stc2, 8, 216, 112, 16);
  HWND types = Child(dlg, WC_COMBOBOXA, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, cmb1, 122, 212, w - 222, 100);
  for (auto& fl : f.filters) SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fl.first.c_str()));
  SendMessageA(types, CB_SETCURSEL, f.filter, 0);
  if (!(ofn->Flags & OFN_HIDEREADONLY)) {
    Child(dlg, WC_BUTTONA, "読み取り専用ファイルとして開く(&R)", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, chx1, 122, 240, w - 222, 18);
    CheckDlgButton(dlg, chx1, (ofn->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
  }
  Child(dlg, WC_BUTTONA, save ? "保存(&S)" : "開く(&O)", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, w - 88, 186, 80, 23);
  Child(dlg, WC_BUTTONA, "キャンセル", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, w - 88, 212, 80, 23);
  if (ofn->Flags & OFN_SHOWHELP) Child(dlg, WC_BUTTONA, "ヘルプ(&H)", BS_PUSHBUTTON | WS_TABSTOP, pshHelp, w - 88, 238, 80, 23);
  pel::ctl::SetDefaultId(dlg, IDOK);
  // Refresh writes to the folder line and the list, so both have to exist by now.
  Refresh(dlg, &f);
  if (tmpl) {
    // The hook procedure is used only when its flag is set; a template on its own gets PlainChild.
    auto proc = (ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook ? reinterpret_cast<DLGPROC>(ofn->lpfnHook) : &PlainChild;
    f.hook = pel::ctl::CreateChildDialog(ofn->hInstance, tmpl, tmplSize, dlg, proc, reinterpret_cast<LPARAM>(ofn));
    if (f.hook) {
      MoveWindow(f.hook, 0, base, w, extra.cy, FALSE);
      ShowWindow(f.hook, SW_SHOW);
    }
    if (!(ofn->Flags & OFN_ENABLEHOOK)) f.hook = nullptr;  // a template alone is told nothing
  }
  // Sent once every control exists, so the hook can hide or relabel them before the user acts.
  TellHook(dlg, &f, CDN_INITDONE);
  pel::ctl::FocusDialogControl(dlg, GetDlgItem(dlg, edt1));
  INT_PTR r = pel::ctl::RunModalDialog(dlg, ofn->hwndOwner);
  // A cancel returns FALSE with the error word still 0, which is how a caller tells it from a
  // failure.
  return r == IDOK;
}

// ---- folder picker

constexpr int kFolderTree = 0x3741, kFolderShown = 0x3742, kStatus = 0x3743;

struct FolderDialog {
  BROWSEINFOA* info = nullptr;
  std::string folder;
  // The vector only grows, so an index given to an item stays right for as long as the dialog
  // runs.
  std::vector<std::string> paths;  // an item's lParam indexes its folder here
  HWND tree = nullptr;
  HTREEITEM root = nullptr;
};

LPITEMIDLIST MakeList(const std::string& path) {
  // One item and an end mark: a 16-bit size, the path with its terminator, then a zero size. For
  // "/a" the item is 2 + 2 + 1 = 5 bytes and the block 7. A path whose size does not fit 16 bits
  // gives null. The block comes from CoTaskMemAlloc, so ILFree can free it.
  size_t cb = 2 + path.size() + 1;
  if (cb > 0xFFFF) return nullptr;
  auto* p = static_cast<BYTE*>(CoTaskMemAlloc(cb + 2));
  if (!p) return nullptr;
  USHORT n = static_cast<USHORT>(cb), end = 0;
  memcpy(p, &n, 2);
  memcpy(p + 2, path.c_str(), path.size() + 1);
  memcpy(p + cb, &end, 2);
  return reinterpret_cast<LPITEMIDLIST>(p);
}

void TellCallback(HWND dlg, FolderDialog* f, UINT msg, LPARAM lParam) {
  if (f->info->lpfn) f->info->lpfn(dlg, msg, lParam, f->info->lParam);
}

// The top of the file system a folder lies in: "/" or a drive's root.
std::string TopOf(const std::string& folder) {
  // "C:\x" gives "C:\", "\x" gives "\", and all else, a relative or empty path included, gives
  // "/".
  if (folder.size() >= 2 && folder[1] == ':') return folder.substr(0, 2) + "\\";
  return folder.empty() || folder[0] != '\\' ? "/" : "\\";
}

// The names of the folders below `top` down to `path`; false when `path` lies elsewhere.
bool StepsBelow(const std::string& top, const std::string& path, std::vector<std::string>* steps) {
  std::string t = Trimmed(top), p = Trimmed(path);
  // The same folder counts as below with no steps, so SelectFolder then selects the root item
  // itself.
  if (lstrcmpiA(t.c_str(), p.c_str()) == 0) return true;
  // A root ends in its separator. For another top the next character of the path must be one, or
  // "/ab" would pass as lying below "/a".
  bool topEnds = t.back() == '\\' || t.back() == '/';
  if (p.size() <= t.size() || p.compare(0, t.size(), t) != 0 || (!topEnds && p[t.size()] != '\\' && p[t.size()] != '/'))
    return false;
  std::string part;
  // From "/" to "/usr/lib" the steps are "usr" and "lib"; the separator left at the front of the
  // rest makes an empty part, which is dropped.
  for (size_t i = t.size(); i < p.size(); ++i) {
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < p.size()) {
      part += p.substr(i++, 2);
      continue;
    }
    if (p[i] == '\\' || p[i] == '/') {
      if (!part.empty()) steps->push_back(part);
      part.clear();
    } else {
      part += p[i];
    }
  }
  if (!part.empty()) steps->push_back(part);
  return true;
}

// A folder's item: promised children until it is opened and found to have none.
HTREEITEM AddFolder(FolderDialog* f, HTREEITEM parent, const std::string& path, const std::string& name) {
  // The path goes in first, so the item's index below is the vector's last.
  f->paths.push_back(path);
  TVINSERTSTRUCTA in{};
  in.hParent = parent;
  in.hInsertAfter = TVI_LAST;
  in.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  in.item.pszText = const_cast<char*>(name.c_str());
  in.item.lParam = static_cast<LPARAM>(f->paths.size() - 1);
  // This gives the item an expand button before its folder has been read; Fill takes it away if
  // there is nothing inside.
  in.item.cChildren = 1;
  return reinterpret_cast<HTREEITEM>(SendMessageA(f->tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
}

std::string PathOf(FolderDialog* f, HTREEITEM item) {
  TVITEMA it{};
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  it.hItem = item;
  // A null item or a failed query gives an empty path, which IsFolder then rejects.
  if (!item || !SendMessageA(f->tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))) return std::string();
  return it.lParam >= 0 && static_cast<size_t>(it.lParam) < f->paths.size() ? f->paths[static_cast<size_t>(it.lParam)] : std::string();
}

HTREEITEM FirstChild(FolderDialog* f, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(f->tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
}

// The sub-folders of an item, read when it is first opened.
void Fill(FolderDialog* f, HTREEITEM item) {
  // An item that has children was read before; reading it again would double them.
  if (FirstChild(f, item)) return;
  std::string path = PathOf(f, item);
  auto folders = List(path, "*", true);
  std::sort(folders.begin(), folders.end(), [](auto& a, auto& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
  for (auto& d : folders) AddFolder(f, item, Join(path, d), d);
  if (folders.empty()) {
    TVITEMA it{};
    it.mask = TVIF_HANDLE | TVIF_CHILDREN;
    it.hItem = item;
    it.cChildren = 0;
    SendMessageA(f->tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  }
}

// Opens the tree down to a folder and selects it; false when the folder is not in the tree.
bool SelectFolder(FolderDialog* f, const std::string& path) {
  std::vector<std::string> steps;
  if (!StepsBelow(PathOf(f, f->root), path, &steps)) return false;
  HTREEITEM at = f->root;
  for (auto& name : steps) {
    // Each level is read before it is searched, because items exist only for folders opened so
    // far.
    Fill(f, at);
    HTREEITEM found = nullptr;
    for (HTREEITEM c = FirstChild(f, at); c && !found;
         c = reinterpret_cast<HTREEITEM>(SendMessageA(f->tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(c)))) {
      std::string child = PathOf(f, c);
      std::string last = child.substr(LastSeparator(child) + 1);
      if (last == name) found = c;
      else if (!found && lstrcmpiA(last.c_str(), name.c_str()) == 0) found = c;
    }
    // The selection stays as it was, though the levels already passed remain open.
    if (!found) return false;
    SendMessageA(f->tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(at));
    at = found;
  }
  // The tree answers with TVN_SELCHANGED, and Chosen then records the folder; nothing else sets
  // the dialog's result.
  SendMessageA(f->tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(at));
  SendMessageA(f->tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(at));
  return true;
}

void Chosen(HWND dlg, FolderDialog* f, HTREEITEM item) {
  // The folder is stored before the callback runs.
  f->folder = PathOf(f, item);
  SetDlgItemTextA(dlg, kFolderShown, pel::win32::ShownPath(f->folder).c_str());
  // Only folders of the file system may be returned when the caller asks so.
  if (f->info->ulFlags & BIF_RETURNONLYFSDIRS) EnableWindow(GetDlgItem(dlg, IDOK), IsFolder(f->folder));
  LPITEMIDLIST l = MakeList(f->folder);
  // The callback comes after OK has been enabled or disabled, so its own BFFM_ENABLEOK has the
  // last word. The list is freed right after, so a callback that wants to keep it must copy it.
  TellCallback(dlg, f, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(l));
  CoTaskMemFree(l);
}

INT_PTR CALLBACK FolderProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* f = reinterpret_cast<FolderDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
  if (!f) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<NMTREEVIEWA*>(lParam);
      // Only the tree's own notifications are read as tree view data.
      if (!n || n->hdr.hwndFrom != f->tree) return FALSE;
      // The children are added while the tree is about to expand, in time to be shown.
      if (n->hdr.code == TVN_ITEMEXPANDINGA && (n->action & TVE_EXPAND)) Fill(f, n->itemNew.hItem);
      if (n->hdr.code == TVN_SELCHANGEDA && n->itemNew.hItem) Chosen(dlg, f, n->itemNew.hItem);
      // Answering 0 lets the expansion go ahead.
      return Answer(dlg, 0);
    }
    case BFFM_SETSELECTIONA: {
      std::string path;
      // wParam tells what lParam is: non-zero for a path string, zero for an item list. An item of
      // 2 bytes or less holds no path and leaves it empty, so nothing is selected.
      if (wParam) path = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      else if (lParam) path = reinterpret_cast<LPCITEMIDLIST>(lParam)->mkid.cb > 2 ? reinterpret_cast<const char*>(reinterpret_cast<LPCITEMIDLIST>(lParam)->mkid.abID) : "";
      if (IsFolder(path)) SelectFolder(f, path);
      return Answer(dlg, 0);
    }
    case BFFM_ENABLEOK:
      EnableWindow(GetDlgItem(dlg, IDOK), lParam != 0);
      return Answer(dlg, 0);
    case BFFM_SETSTATUSTEXTA:
      SetDlgItemTextA(dlg, kStatus, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
      return Answer(dlg, 0);
  }
  return FALSE;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, true); }
DWORD CommDlgExtendedError() { return t_error; }

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info) {
  pel::ctl::RegisterClasses();
  if (!info) return nullptr;
  FolderDialog f;
  f.info = info;
  std::string start = CurrentFolder();
  // The tree starts at the given root, or at the top of the file system.
  std::string top = TopOf(start);
  char root[MAX_PATH];
  // A given root serves as the tree's top and as the first selection; one that is not an existing
  // folder is ignored.
  if (info->pidlRoot && SHGetPathFromIDListA(info->pidlRoot, root) && IsFolder(root)) top = start = Trimmed(root);
  const int w = 320, h = 300;
  HWND dlg = pel::ctl::MakeDialogWindow(info->hwndOwner, "フォルダの参照", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, w, h,
                                        &FolderProc, nullptr, true);
  if (!dlg) return nullptr;
  // Set before the tree is filled, so that the first selection already reaches Chosen.
  SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(&f));
  Child(dlg, WC_STATICA, info->lpszTitle ? info->lpszTitle : "", SS_LEFT | SS_NOPREFIX, 0x3740, 8, 8, w - 16, 32);
  if (info->ulFlags & BIF_STATUSTEXT) Child(dlg, WC_STATICA, "", SS_LEFT | SS_NOPREFIX, kStatus, 8, 40, w - 16, 16);
  Child(dlg, WC_STATICA, "", SS_LEFT | SS_NOPREFIX, kFolderShown, 8, 58, w - 16, 16);
  f.tree = Child(dlg, WC_TREEVIEWA, "", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
                 kFolderTree, 8, 78, w - 16, 170);
  Child(dlg, WC_BUTTONA, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, w - 176, h - 33, 80, 23);
  Child(dlg, WC_BUTTONA, "キャンセル", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, w - 88, h - 33, 80, 23);
  pel::ctl::SetDefaultId(dlg, IDOK);
  size_t sep = LastSeparator(Trimmed(top));
  // A file system root is shown whole, any other top by its last component: "/usr/lib" appears as
  // "lib".
  std::string rootName = Trimmed(top) == TopOf(top) || sep == std::string::npos ? top : Trimmed(top).substr(sep + 1);
  f.root = AddFolder(&f, TVI_ROOT, top, rootName);
  // When the starting folder can't be reached in the tree, the top is selected instead.
  if (!SelectFolder(&f, start)) SelectFolder(&f, top);
  // Sent after the first selection, so a callback that sets its own at this point replaces it.
  TellCallback(dlg, &f, BFFM_INITIALIZED, 0);
  pel::ctl::FocusDialogControl(dlg, f.tree);
  if (pel::ctl::RunModalDialog(dlg, info->hwndOwner) != IDOK || f.folder.empty()) return nullptr;
  if (info->pszDisplayName) {
    size_t at = LastSeparator(f.folder);
    // For a root such as "C:\" nothing follows the last separator, so the whole path is the name.
    std::string name = at == std::string::npos || at + 1 >= f.folder.size() ? f.folder : f.folder.substr(at + 1);
    lstrcpynA(info->pszDisplayName, name.c_str(), MAX_PATH);
  }
  // The caller owns this list and frees it, as with ILFree.
  return MakeList(f.folder);
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
  if (!list || !path) return FALSE;
  USHORT cb = list->mkid.cb;
  // The size counts its own two bytes, so 2 or less is an end mark or an empty item; the path
  // comes back empty.
  if (cb <= 2) {
    path[0] = 0;
    return FALSE;
  }
  // The item holds the path and its terminator.
  size_t n = strnlen(reinterpret_cast<const char*>(list->mkid.abID), cb - 2u);
  // If n reaches the item's end there was no terminator inside it, and a path of MAX_PATH bytes or
  // more would not fit the caller's buffer. With size 5 and "/a", n is 2, below 3, and 3 bytes are
  // copied.
  if (n >= MAX_PATH || n == cb - 2u) {
    path[0] = 0;
    return FALSE;
  }
  memcpy(path, list->mkid.abID, n + 1);
  return TRUE;
}

LPITEMIDLIST ILCreateFromPathA(LPCSTR path) { return path ? MakeList(path) : nullptr; }
void ILFree(LPITEMIDLIST list) { CoTaskMemFree(list); }

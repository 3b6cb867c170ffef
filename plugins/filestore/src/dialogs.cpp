// The source dialogs (options 105 and 109, the shell's folder chooser) and the path conversion
// table. Nothing is stored here: the chosen object and the edited values go back to the caller.
// The password is never shown; its edits show a placeholder.
#include "dialogs.h"

#include <cstring>
#include <mutex>

#include "com/owned.h"
#include "internal.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/resources.h"
#include "user/shell.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/windows.h"

using pel::win32::UniqueHandle;
using pel::win32::UniqueKey;

#ifndef HELP_CONTEXT
#define HELP_CONTEXT 0x0001
#endif

const PelResourceTable* filestore_resources();

namespace filestore {
namespace {

constexpr char kPlaceholder[] = "**************";
constexpr char kConvertKey[] = "SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\file\\Convert";

HMODULE OwnModule() {
  static HMODULE module = [] {
    filestore_resources();  // the table registers itself with this module
    return GetModuleHandleA("filestore.so");
  }();
  return module;
}

std::string Text(HWND dlg, int id) {
  char buffer[1025] = {};
  GetDlgItemTextA(dlg, id, buffer, sizeof buffer);
  return buffer;
}

struct DialogState {
  int id;
  OptionValues* values;
};

void EnablePatterns(HWND dlg, bool on) {
  for (int id : {1010, 1012, 1008}) EnableWindow(GetDlgItem(dlg, id), on);
}

INT_PTR CALLBACK OptionsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dlg, DWLP_USER, lParam);
      state = reinterpret_cast<DialogState*>(lParam);
      const OptionValues& v = *state->values;
      SetDlgItemTextA(dlg, 1001, v.user.c_str());
      if (!v.password.empty()) {
        SetDlgItemTextA(dlg, 1002, kPlaceholder);
        SetDlgItemTextA(dlg, 1003, kPlaceholder);
      }
      if (state->id == 105) {
        HWND combo = GetDlgItem(dlg, 1012);
        for (int i = 0; i < 9; ++i)
          SendMessageA(combo, CB_INSERTSTRING, WPARAM(i), LPARAM(RowText(i).c_str()));
        bool filtered = v.filter.has_value();
        CheckRadioButton(dlg, 1006, 1007, filtered ? 1007 : 1006);
        EnablePatterns(dlg, filtered);
        if (filtered) {
          SetDlgItemTextA(dlg, 1012, v.filter->empty() ? "" : v.filter->substr(1).c_str());
          CheckDlgButton(dlg, 1008, !v.filter->empty() && (*v.filter)[0] == '0' ? BST_CHECKED : BST_UNCHECKED);
        }
      }
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if ((id == 1006 || id == 1007) && HIWORD(wParam) == BN_CLICKED) {
        EnablePatterns(dlg, id == 1007);
        return TRUE;
      }
      if (id == 1012 && HIWORD(wParam) == CBN_SELCHANGE) {
        LRESULT row = SendDlgItemMessageA(dlg, 1012, CB_GETCURSEL, 0, 0);
        if (row >= 0 && row < 9) {
          SetDlgItemTextA(dlg, 1012, RowPatterns(int(row)));
          SendDlgItemMessageA(dlg, 1012, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        }
        return TRUE;
      }
      if (id == IDOK) {
        DialogInput in;
        in.user = Text(dlg, 1001);
        in.password = Text(dlg, 1002);
        in.confirmation = Text(dlg, 1003);
        in.withPatterns = state->id == 105;
        in.patternsChosen = in.withPatterns && IsDlgButtonChecked(dlg, 1007) == BST_CHECKED;
        in.patterns = in.withPatterns ? Text(dlg, 1012) : std::string();
        in.exclude = in.withPatterns && IsDlgButtonChecked(dlg, 1008) == BST_CHECKED;
        if (const char* finding = ValidateOptions(in)) {
          MessageBoxA(dlg, finding, "オプション設定", MB_ICONERROR);
          return TRUE;
        }
        ApplyInput(in, state->values);
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (id == 9) {
        char path[MAX_PATH] = {};
        std::string help = pel::com::ModulePath(reinterpret_cast<void*>(&OptionsProc));
        help = help.substr(0, help.find_last_of("\\/") + 1) + "Filestore.tbl>proc1";
        std::strncpy(path, help.c_str(), sizeof path - 1);
        WinHelpA(dlg, path, HELP_CONTEXT, state->id == 105 ? 100 : 102);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// The conversion table, read at the first call.
struct Table {
  std::once_flag once;
  bool loaded = false;
  std::vector<std::pair<std::string, std::string>> pairs;
};
Table& ConversionTable() {
  static Table table;
  return table;
}

std::string Blanks(std::string s) {
  for (size_t at = 0; (at = pel::cp932::LowerAscii(s).find("%20", at)) != std::string::npos;) s.replace(at, 3, 1, ' ');
  return s;
}

}  // namespace

HRESULT ShowOptionsDialog(HWND owner, bool userOnly, OptionValues* values) {
  DialogState state{userOnly ? 109 : 105, values};
  SetLastError(0);
  INT_PTR r = DialogBoxParamA(OwnModule(), MAKEINTRESOURCEA(state.id), owner, OptionsProc, LPARAM(&state));
  if (r == -1 || r == 0) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_RESOURCE_NAME_NOT_FOUND);
  return r == IDOK ? S_OK : 1;
}

std::optional<std::string> ChooseFolder(HWND owner) {
  char name[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = owner;
  info.pszDisplayName = name;
  info.lpszTitle = "ﾃﾞｨﾚｸﾄﾘの選択";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  pel::com::UniqueTaskMem<ITEMIDLIST> list(SHBrowseForFolderA(&info));
  if (!list) return std::nullopt;
  char path[MAX_PATH] = {};
  const bool got = SHGetPathFromIDListA(list.get(), path);
  if (!got) return std::nullopt;
  return std::string(path);
}

std::optional<std::string> ResolveUncPath(const std::string& path) {
  if (path.size() >= 2 && ((path[0] == '\\' && path[1] == '\\') || (path[0] == '/' && path[1] == '/'))) return path;
  // No network drives and no shares of this computer are known to the layer.
  return std::nullopt;
}

HRESULT ConvertTablePath(LPCOLESTR path, LPOLESTR* converted) {
  if (!converted) return E_POINTER;
  *converted = nullptr;
  Table& table = ConversionTable();
  std::call_once(table.once, [&] {
    UniqueKey h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConvertKey, 0, KEY_READ, h.put()) != ERROR_SUCCESS) return;
    char name[MAX_PATH + 1];
    DWORD size = sizeof name - 1, type = 0;
    LONG r = RegQueryValueExA(h.get(), "FileName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    if (r != ERROR_SUCCESS || type != REG_SZ) return;
    name[size] = 0;
    auto head = pel::win32::fs::ReadFileHead(name, 4u << 20);
    if (!head) return;
    const std::string& text = *head;
    for (size_t p = 0; p < text.size();) {
      size_t e = text.find('\n', p);
      std::string line = text.substr(p, std::min<size_t>(e == std::string::npos ? text.size() - p : e - p, 4096));
      p = e == std::string::npos ? text.size() : e + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      size_t blank = line.find(' ');
      std::string source = line.substr(0, blank);
      std::string replacement;
      if (blank != std::string::npos) {
        size_t start = line.find_first_not_of(' ', blank);
        if (start != std::string::npos) replacement = line.substr(start, line.find(' ', start) - start);
      }
      if (source.empty() || replacement.empty()) continue;
      table.pairs.emplace_back(Blanks(source), Blanks(replacement));
    }
    table.loaded = true;
  });
  std::optional<std::string> ansi = path ? pel::cp932::FromUtf16(reinterpret_cast<const char16_t*>(path)) : std::nullopt;
  if (!ansi) return E_FAIL;
  std::string upper = pel::cp932::UpperAscii(*ansi);
  for (const auto& [source, replacement] : table.pairs) {
    if (upper.compare(0, source.size(), pel::cp932::UpperAscii(source)) != 0) continue;
    std::string result = replacement + ansi->substr(source.size());
    int n = MultiByteToWideChar(CP_OEMCP, 0, result.data(), int(result.size()), nullptr, 0);
    std::u16string wide(size_t(n > 0 ? n : 0), u'\0');
    if (n > 0) MultiByteToWideChar(CP_OEMCP, 0, result.data(), int(result.size()), wide.data(), n);
    *converted = pel::com::CoTaskStrDup(wide.c_str(), wide.size());
    return *converted ? S_OK : E_OUTOFMEMORY;
  }
  return E_FAIL;
}

}  // namespace filestore

// LWHF /EXIST /HFTemp FILE: the box product's search program, as the navigator hands a query
// on to it. FILE is the hand-off file the search-session server wrote ("[Query]" lines: Title,
// Language, Text, InputMode, Condition, Filter, Database1...); the program reads it, deletes it
// (it is the program's to remove), runs the query over the same boxes through the server of
// the file's language and shows the query and its ranked hits in a window of its own, until
// that window is closed (Esc closes it too). "/EXIST" (the navigator's "a box product exists") is accepted.
//
// What it found also goes to the event log (source "LWHF"): the query and the number of hits.
// Exit codes: 0 shown and closed, 2 a wrong command line, 3 the file cannot be read or holds no
// query, 4 the server cannot be reached.
#include <cstdio>
#include <cstring>
#include <string>
#include <optional>
#include <vector>

#include "com/callarg.h"
#include "com/com.h"
#include "com/oleauto.h"
#include "com/runtime.h"
#include "gdi/gdi.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/eventlog.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/strings.h"
#include "win32/stateroot.h"

namespace {

using pel::com::ComPtr;
using pel::com::Variant;

// One constant for registering the class and for creating the window, because the two names have
// to match.
constexpr char kClass[] = "HarrowfenWindow";
constexpr int kListId = 100;
// 1 << 20 is 1,048,576 bytes. A file of exactly that size is still accepted; one byte more is
// refused.
constexpr size_t kMaxHandOff = 1 << 20;
// Caps the rows fetched and listed, not the count told: with 250 hits the head line and the event
// log say 250 while 100 hit rows are shown.
constexpr LONG kShownHits = 100;

// The server's members as its clients call them.
constexpr DISPID kRsPreferenceFile = 11, kRsInteractive = 12, kRsSearchSession = 15, kRsViewerSession = 17,
                 kRsTerminate = 33;
constexpr DISPID kSsSetOption = 3, kSsQuery = 19, kSsCondition = 20, kSsFilter = 21, kSsSearch = 26,
                 kSsBuildQuery = 28, kSsOpenDatabase = 35;
constexpr DISPID kSsvDocuments = 6;
constexpr DISPID kDsCount = 7, kDsCurrent = 8, kDsFieldText = 21;

// What Search needs from the file. The starting values stand for absent lines: without a Language
// line the Japanese server is used, and inputMode below zero means the option is left unset.
struct HandOff {
  std::string language = "Japanese";
  std::string text, condition, filter;
  long inputMode = -1;
  std::vector<std::string> databases;
};

// Undoes the backslash escapes of a value: \r and \n become the control characters, and a
// backslash before another character gives that character, so two backslashes give one. A lone
// backslash at the end is kept.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // A CP932 trail byte can be 0x5C, the code of the backslash. The character 表 is 0x95 0x5C, so
    // both bytes are copied together; otherwise the second would be taken for an escape and
    // swallow the next character.
    if (pel::cp932::IsLeadByte(c) && i + 1 < s.size()) {
      out += s[i];
      out += s[++i];
    } else if (c == '\\' && i + 1 < s.size()) {
      const char e = s[++i];
      out += e == 'r' ? '\r' : e == 'n' ? '\n' : e;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The "[Query]" section's lines; other sections and unknown keys are skipped.
bool ReadHandOff(const std::string& file, HandOff* out) {
  // Asks for one byte above the limit, so that an oversized file shows itself by its length
  // instead of passing as a silently cut one.
  std::optional<std::string> body = pel::win32::fs::ReadFileHead(file, kMaxHandOff + 1);
  if (!body || body->size() > kMaxHandOff) return false;
  bool inQuery = false;
  size_t p = 0;
  while (p < body->size()) {
    size_t e = body->find('\n', p);
    // The last line may lack a line end; it then runs to the end of the body.
    if (e == std::string::npos) e = body->size();
    std::string line = body->substr(p, e - p);
    p = e + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // A later section header switches this off again, so keys are taken only between [Query] and
      // the next header.
      inQuery = line == "[Query]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!inQuery || eq == std::string::npos) continue;
    // Split at the first '=', so the value may hold more of them: "Text=a=b" gives the key Text
    // and the value a=b. Unescaping comes after the split into lines, which lets a value carry
    // line breaks.
    const std::string key = line.substr(0, eq), value = Unescape(line.substr(eq + 1));
    if (key == "Language") out->language = value;
    else if (key == "Text") out->text = value;
    else if (key == "Condition") out->condition = value;
    else if (key == "Filter") out->filter = value;
    else if (key == "InputMode") out->inputMode = std::strtol(value.c_str(), nullptr, 10);
    else if (key.rfind("Database", 0) == 0 && !value.empty() && out->databases.size() < 64) out->databases.push_back(value);
  }
  // Text is the one required value; the caller treats a file without it like one that cannot be
  // read.
  return !out->text.empty();
}

using Arg = pel::com::CallArg;

// Makes one call on obj and tells whether it succeeded; a null obj counts as a failed call, so
// callers may pass on an unchecked pointer.
bool Invoke(IDispatch* obj, DISPID id, WORD flags, std::vector<Arg> args, VARIANT* result = nullptr) {
  std::vector<VARIANT> raw;
  // Plain copies of the variants: args still holds the originals, and being a parameter by value
  // it outlives the call that reads raw.
  for (Arg& a : args) raw.push_back(a.v);
  return obj && SUCCEEDED(pel::com::InvokeByDispid(obj, id, flags, raw.data(), UINT(raw.size()), result));
}
bool Put(IDispatch* obj, DISPID id, Arg value) {
  std::vector<Arg> args;
  args.push_back(std::move(value));
  return Invoke(obj, id, DISPATCH_PROPERTYPUT, std::move(args));
}
// Calls a member that returns an object. A failed call, a result of another type and a null object
// all give an empty pointer, so callers have one thing to test.
ComPtr<IDispatch> Object(IDispatch* obj, DISPID id, WORD flags, std::vector<Arg> args = {}) {
  Variant r;
  if (!Invoke(obj, id, flags, std::move(args), &r) || r.vt != VT_DISPATCH || !r.pdispVal) return {};
  return ComPtr<IDispatch>(r.pdispVal, true);
}
// Reads a named field of the document that is current in ds, so kDsCurrent has to be put first. A
// failure or a result that is not a string gives an empty text.
std::string Field(IDispatch* ds, const char* name) {
  std::vector<Arg> args;
  args.emplace_back(name);
  Variant r;
  if (!Invoke(ds, kDsFieldText, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args), &r) || r.vt != VT_BSTR) return {};
  return pel::com::Cp932FromBstr(r.bstrVal);
}

// The query over the hand-off's boxes: the hits' lines ("rank. title  file"), or nothing with
// *reached false when the server is not there.
std::vector<std::string> Search(const HandOff& h, bool* reached, long* total) {
  std::vector<std::string> lines;
  *reached = false;
  *total = 0;
  // Any Language other than exactly "English" goes to the Japanese server.
  const bool english = h.language == "English";
  CLSID clsid{};
  const char16_t* progId = english ? u"PL.VixA.RunSession.1" : u"PL.Vix.RunSession.1";
  ComPtr<IDispatch> rs;
  if (FAILED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(progId), &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, rs.OutVoid())))
    return lines;
  *reached = true;
  Put(rs.Get(), kRsInteractive, Arg::Bool(false));
  pel::win32::UniqueKey key;
  char prefs[MAX_PATH + 1] = "";
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\LWHF\\1.0\\PrefFileName", 0, KEY_READ, key.put()) ==
      ERROR_SUCCESS) {
    // One byte less than the zeroed buffer, so a value stored without its terminator still ends in
    // a zero.
    DWORD size = sizeof prefs - 1, type = 0;
    // A value of another type may already have filled the buffer, so it is emptied here instead of
    // being passed on as a path.
    if (RegQueryValueExA(key.get(), english ? "English" : "Japanese", nullptr, &type, reinterpret_cast<BYTE*>(prefs),
                         &size) != ERROR_SUCCESS || type != REG_SZ)
      prefs[0] = 0;
  }
  Put(rs.Get(), kRsPreferenceFile, Arg(std::string(prefs)));
  std::vector<Arg> work;
  work.emplace_back("Harrowfen");
  ComPtr<IDispatch> ss = Object(rs.Get(), kRsSearchSession, DISPATCH_METHOD, std::move(work));
  // *reached is already true, so the caller goes on to show a window with no hits instead of
  // ending with the exit code for a missing server.
  if (!ss) return lines;
  // The outcome of opening a box is not looked at: one that fails to open does not keep the others
  // from being searched.
  for (const std::string& db : h.databases) {
    std::vector<Arg> args;
    args.emplace_back(db);
    Object(ss.Get(), kSsOpenDatabase, DISPATCH_METHOD, std::move(args));
  }
  if (h.inputMode >= 0) {
    std::vector<Arg> args;
    args.emplace_back("InputMode");
    args.emplace_back(2L);
    args.emplace_back(LONG(h.inputMode));
    Invoke(ss.Get(), kSsSetOption, DISPATCH_METHOD, std::move(args));
  }
  // Query, condition and filter are put before the query is built, and it is built before the
  // search runs.
  Put(ss.Get(), kSsQuery, Arg(h.text));
  Put(ss.Get(), kSsCondition, Arg(h.condition));
  Put(ss.Get(), kSsFilter, Arg(h.filter));
  Invoke(ss.Get(), kSsBuildQuery, DISPATCH_METHOD, {});
  Variant ok;
  // A call that succeeds is not enough: the server must also answer true, or the hit list stays
  // empty and the total 0.
  if (Invoke(ss.Get(), kSsSearch, DISPATCH_METHOD, {}, &ok) && ok.vt == VT_BOOL && ok.boolVal) {
    std::vector<Arg> view;
    view.emplace_back("Harrowfen");
    view.emplace_back("DocView");
    ComPtr<IDispatch> ssv = Object(rs.Get(), kRsViewerSession, DISPATCH_METHOD, std::move(view));
    ComPtr<IDispatch> ds = ssv ? Object(ssv.Get(), kSsvDocuments, DISPATCH_PROPERTYGET) : ComPtr<IDispatch>();
    Variant count;
    if (ds && Invoke(ds.Get(), kDsCount, DISPATCH_PROPERTYGET, {}, &count) && count.vt == VT_I4) {
      *total = count.lVal;
      // Documents are numbered from 1, and that number is also the rank shown.
      for (LONG i = 1; i <= count.lVal && i <= kShownHits; ++i) {
        // Field reads the current document, so a failed move ends the loop; going on would list
        // the previous hit's fields under a new rank.
        if (!Put(ds.Get(), kDsCurrent, Arg(i))) break;
        std::string title = Field(ds.Get(), "title"), file = Field(ds.Get(), "file");
        // A hit without a title shows its file name in both places, as in "3. a.txt  a.txt".
        lines.push_back(std::to_string(i) + ". " + (title.empty() ? file : title) + "  " + file);
      }
    }
  }
  Invoke(rs.Get(), kRsTerminate, DISPATCH_METHOD, {});
  return lines;
}

// Writes one event with the texts as its insertion strings, under category 0 and event id 0. raw
// only points into strings, which live until the report is made. If the source cannot be opened,
// the event is dropped silently.
void Log(WORD type, const std::vector<std::string>& strings) {
  HANDLE log = RegisterEventSourceA(nullptr, "LWHF");
  if (!log) return;
  std::vector<LPCSTR> raw;
  for (const std::string& s : strings) raw.push_back(s.c_str());
  ReportEventA(log, type, 0, 0, nullptr, WORD(raw.size()), 0, raw.data(), nullptr);
  DeregisterEventSource(log);
}

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_SIZE:
      // The list does not exist yet while the window itself is being created, hence the test. It
      // keeps a margin of 8 on each side: a client width of 520 gives a list 504 wide.
      if (HWND list = GetDlgItem(w, kListId)) MoveWindow(list, 8, 8, LOWORD(lp) - 16, HIWORD(lp) - 16, TRUE);
      return 0;
    // Puts the quit message in the queue, which ends the loop in main.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(w, m, wp, lp);
  }
}

}  // namespace

int main() {
  const std::vector<std::string>& args = pel::win32::ProgramArguments();
  std::string file;
  for (size_t i = 1; i < args.size(); ++i) {
    if (lstrcmpiA(args[i].c_str(), "/EXIST") == 0) continue;
    // As the last argument, without a FILE after it, this falls through to the usage message. When
    // given twice, the later FILE counts.
    if (lstrcmpiA(args[i].c_str(), "/HFTemp") == 0 && i + 1 < args.size()) {
      file = args[++i];
      continue;
    }
    std::fprintf(stderr, "usage: LWHF [/EXIST] /HFTemp FILE\n");
    return 2;
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: LWHF [/EXIST] /HFTemp FILE\n");
    return 2;
  }
  pel::RequireStateRoot("LWHF", 3);
  HandOff h;
  const bool read = ReadHandOff(file, &h);
  // Deleted whether or not it could be read, and before the search, so the later error exits leave
  // no hand-off file behind. Its content lives on in h alone.
  DeleteFileA(file.c_str());
  if (!read) {
    Log(EVENTLOG_ERROR_TYPE, {"問い合わせを読めません", file});
    std::fprintf(stderr, "LWHF: %s holds no query\n", pel::cp932::ToUtf8Lossy(file).c_str());
    return 3;
  }
  CoInitialize(nullptr);
  bool reached = false;
  long total = 0;
  std::vector<std::string> hits = Search(h, &reached, &total);
  if (!reached) {
    Log(EVENTLOG_ERROR_TYPE, {"検索サーバに接続できません", h.language});
    CoUninitialize();
    return 4;
  }
  // Logged before the window is made, so the entry exists even if no window can be shown.
  Log(EVENTLOG_INFORMATION_TYPE, {"問い合わせ", h.text, std::to_string(total) + "件"});
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = kClass;
  // A class background may be given as a system colour number plus one instead of a brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  RegisterClassA(&wc);
  std::string caption = "Harrowfen - " + h.text;
  // Unescaped text can hold line breaks, which become blanks in the one-line caption.
  for (char& c : caption)
    if (c == '\r' || c == '\n') c = ' ';
  HWND window = CreateWindowExA(0, kClass, caption.c_str(), WS_OVERLAPPEDWINDOW, 60, 60, 520, 360, nullptr, nullptr,
                                nullptr, nullptr);
  if (!window) {
    CoUninitialize();
    return 4;
  }
  // For a child window the menu argument carries the control id, by which Proc finds the list
  // again when the size changes.
  HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
                              8, 8, 496, 316, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr,
                              nullptr);
  const std::string head = std::to_string(total) + "件: " + h.text;
  // The first row is the count and the query; the hits follow it.
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(head.c_str()));
  for (const std::string& line : hits) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  ShowWindow(window, SW_SHOW);
  MSG msg;
  // Greater than zero, because GetMessageA returns 0 for the quit message and -1 on an error; both
  // end the loop.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // Esc closes the window, wherever the focus is.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      // Handled here because the key message may be addressed to the list and never reach Proc.
      // Destroying the window runs WM_DESTROY, which posts the quit message; the key itself is not
      // dispatched, as its window is gone.
      DestroyWindow(window);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  CoUninitialize();
  return 0;
}

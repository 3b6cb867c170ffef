// What the host saw, for whoever watches it run (a test, or a person looking into a fault):
// with LOOMHOST_TRACE naming a path prefix, <prefix>.log gets one line per thing the host heard,
// and while the dialog runs <prefix>.state is rewritten every tick with what the navigator's
// windows show: their captions and places, their child windows, the rows of every hosted
// list, the viewer's fonts, colour, mode and file, and the place of the text it draws, whose
// picture goes to <prefix>-view.png. Texts are the system's CP932. Files are written whole under
// another name and moved into place, so a reader never sees half of one.
#include "trace.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/font.h"
#include "framekit/occ.h"
#include "gdi/gdi.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/file.h"
#include "win32/filesystem.h"

namespace loomhost {
namespace {

using pel::com::ComPtr;
using pel::com::Variant;

const char* Prefix() {
  const char* p = std::getenv("LOOMHOST_TRACE");
  return p && *p ? p : nullptr;
}

std::string Text(HWND w) {
  char buf[1024] = "";
  GetWindowTextA(w, buf, sizeof buf);
  return buf;
}

std::string Rect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) + "," +
         std::to_string(r.bottom - r.top);
}

// One line of a cell or caption: tabs and line ends would split the record.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return s;
}

bool Get(IDispatch* d, DISPID id, VARIANT* out, VARIANT* args = nullptr, UINT count = 0) {
  return d && SUCCEEDED(pel::com::InvokeByDispid(d, id, DISPATCH_PROPERTYGET | (count ? DISPATCH_METHOD : 0), args,
                                                 count, out));
}
ComPtr<IDispatch> Object(IDispatch* d, DISPID id, VARIANT* args = nullptr, UINT count = 0) {
  Variant v;
  if (!Get(d, id, &v, args, count) || v.vt != VT_DISPATCH || !v.pdispVal) return {};
  return ComPtr<IDispatch>(v.pdispVal, true);
}
std::string String(IDispatch* d, DISPID id, VARIANT* args = nullptr, UINT count = 0) {
  Variant v;
  if (!Get(d, id, &v, args, count) || FAILED(VariantChangeType(&v, &v, 0, VT_BSTR))) return {};
  return pel::com::Cp932FromBstr(v.bstrVal);
}
long Long(IDispatch* d, DISPID id) {
  Variant v;
  if (!Get(d, id, &v) || FAILED(VariantChangeType(&v, &v, 0, VT_I4))) return -1;
  return v.lVal;
}

std::string FontText(IDispatch* font) {
  LOGFONTA lf{};
  if (!font || !pel::com::FontLogFont(font, &lf)) return "none";
  return std::string(lf.lfFaceName) + "," + std::to_string(lf.lfHeight) + "," + std::to_string(lf.lfWeight) + "," +
         std::to_string(lf.lfCharSet);
}

// A hosted list: its columns' keys and each row's cells in column order.
void ListRows(IDispatch* list, std::string* out) {
  ComPtr<IDispatch> columns = Object(list, 2), rows = Object(list, 1);
  if (!columns || !rows) return;
  std::vector<std::string> keys;
  for (long i = 1; i <= Long(columns.Get(), 2); ++i) {
    VARIANT n;
    n.vt = VT_I4;
    n.lVal = i;
    keys.push_back(String(Object(columns.Get(), DISPID_VALUE, &n, 1).Get(), 3));
  }
  *out += "columns";
  for (const std::string& k : keys) *out += "\t" + k;
  *out += "\ncurrent " + std::to_string(Long(list, 9)) + "\n";
  for (long r = 1; r <= Long(rows.Get(), 2); ++r) {
    VARIANT n;
    n.vt = VT_I4;
    n.lVal = r;
    ComPtr<IDispatch> row = Object(rows.Get(), DISPID_VALUE, &n, 1);
    ComPtr<IDispatch> cells = Object(row.Get(), 2);
    *out += "row " + std::to_string(r);
    for (const std::string& k : keys) {
      Variant key;
      key.vt = VT_BSTR;
      key.bstrVal = pel::com::BstrFromCp932(k);
      *out += "\t" + OneLine(String(Object(cells.Get(), DISPID_VALUE, &key, 1).Get(), 2));
    }
    *out += "\n";
  }
}

void Describe(HWND w, std::string* out, std::string* viewPicture, bool child) {
  char cls[128] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (child && IsWindowVisible(w))
    *out += "child " + std::to_string(GetDlgCtrlID(w)) + " " + (cls[0] ? cls : "?") + " " + Rect(w) + " " +
            OneLine(Text(w)) + "\n";
  if (std::string(cls) == "PlTextViewerView" && IsWindowVisible(w)) {
    *out += "textview " + Rect(w) + "\n";
    *viewPicture = std::to_string(reinterpret_cast<uintptr_t>(w));
  }
  if (pel::com::ControlSite* site = framekit::ContainerSiteOf(w)) {
    IDispatch* d = site->Dispatch();
    *out += "control " + std::to_string(GetDlgCtrlID(w)) + " " + Rect(w) + "\n";
    Variant caps;
    if (Get(d, 1, &caps) && caps.vt == VT_DISPATCH) {
      ListRows(d, out);
    } else if (Get(d, 19, &caps)) {  // the viewer: ViewerCaps
      Variant font, highlight;
      Get(d, -512, &font);
      Get(d, 23, &highlight);
      char colour[16];
      std::snprintf(colour, sizeof colour, "0x%06lX", Long(d, 24) & 0xFFFFFFL);
      *out += "viewer mode " + std::to_string(Long(d, 21)) + " highlightcolor " + colour + " font " +
              FontText(font.vt == VT_DISPATCH ? font.pdispVal : nullptr) + " highlightfont " +
              FontText(highlight.vt == VT_DISPATCH ? highlight.pdispVal : nullptr) + "\nfile " + String(d, 4) + "\n";
      // The document the viewer holds, as its document set names it.
      if (ComPtr<IDispatch> set = Object(d, 22)) {
        std::string fields;
        for (const char* name : {"title", "file"}) {
          Variant field;
          field.vt = VT_BSTR;
          field.bstrVal = pel::com::BstrFromCp932(name);
          fields += "\t" + OneLine(String(set.Get(), 21, &field, 1));
        }
        *out += "shown" + fields + "\n";
      }
    }
  }
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) Describe(c, out, viewPicture, true);
}

BOOL CALLBACK TopLevel(HWND w, LPARAM data) {
  auto* list = reinterpret_cast<std::vector<HWND>*>(data);
  if (IsWindowVisible(w)) list->push_back(w);
  return TRUE;
}

bool WriteWhole(const std::string& path, const std::string& body) {
  const std::string part = path + ".part";
  return pel::win32::fs::WriteWholeFile(part, body, pel::win32::fs::Keep::Plain) &&
         MoveFileExA(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

bool Tracing() { return Prefix() != nullptr; }

void TraceLine(const std::string& line) {
  const char* prefix = Prefix();
  if (!prefix) return;
  if (std::FILE* f = pel::win32::fs::OpenStream(std::string(prefix) + ".log", "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    pel::win32::fs::CloseStream(f);
  }
}

void TraceState(long tick) {
  const char* prefix = Prefix();
  if (!prefix) return;
  std::vector<HWND> tops;
  EnumWindows(&TopLevel, reinterpret_cast<LPARAM>(&tops));
  std::string out = "tick " + std::to_string(tick) + "\n", view;
  for (HWND w : tops) {
    out += "window " + Rect(w) + " " + OneLine(Text(w)) + "\n";
    Describe(w, &out, &view, false);
  }
  if (!view.empty()) {
    HWND w = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(view)));
    const std::string png = std::string(prefix) + "-view.png";
    if (pel::gdi::SaveWindowPng(w, png + ".part.png")) MoveFileExA((png + ".part.png").c_str(), png.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  WriteWhole(std::string(prefix) + ".state", out);
}

}  // namespace loomhost

// restable: compiles a text resource file into a C++ source holding its resource table.
//   restable <input.rct> <output.cpp> <function> [<depfile>]
// The source defines `const PelResourceTable* <function>()` and registers the table with the
// module it is linked into.
//
// Input (UTF-8; texts become CP932, "\xNN" puts a byte as it stands; // starts a comment):
//   STRINGTABLE { <id> "text" ... }
//   RCDATA <id> { "text" <byte> ... }      RCDATA <id> FILE "path"
//   BITMAP|ICON|CURSOR <id> FILE "path"     (the file's bytes; paths beside the input)
//   MENU <id> { POPUP "text" [flags] { ... }  MENUITEM "text" <id> [flags]  MENUITEM SEPARATOR }
//     (flags GRAYED, DISABLED, CHECKED, MENUBREAK, MENUBARBREAK, HELP joined by "|")
//   ACCELERATORS <id> { "key"|<code> <id> [VIRTKEY|SHIFT|CONTROL|ALT|NOINVERT ...] }
//   TOOLBAR <id> <image cx> <image cy> { BUTTON <command id>  SEPARATOR ... }
//     (the buttons of a tool bar in order; the bitmap of the same id holds their images)
//   DLGINIT <dialog id> { CONTROL <control id> <message> { "text" <byte> ... } | FILE "path" ... }
//     (a dialog's initialisation records; messages LOADFROMSTREAM, LOADFROMSTORAGE, INITNEW or
//     a number)
//   DIALOG <id> <x> <y> <cx> <cy> {
//     STYLE <flags>  EXSTYLE <flags>  CAPTION "text"  FONT <points> "face"
//     CONTROL "text" <id> <class> <flags> <x> <y> <cx> <cy>
//   }
//   DIALOGEX <id> <x> <y> <cx> <cy> { ... }   (the extended form: HELPID <n> in the body, and
//     after a control's rectangle its extended flags and help id, both optional)
//   RESOURCE <type 256..65535> <id> { "text" <byte> ... } | FILE "path"   (a type of one's own)
// Flags are numbers or names of styles joined by "|". Classes BUTTON, EDIT, STATIC, LISTBOX,
// SCROLLBAR and COMBOBOX are written as their numbers, others as text.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Bytes = std::vector<unsigned char>;

std::string Convert(const std::string& text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw Error(std::string("no conversion to ") + to);
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size(), outLeft = out.size();
  char* o = out.data();
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) throw Error("text not representable in " + std::string(to) + ": " + text);
  out.resize(out.size() - outLeft);
  return out;
}

struct Lexer {
  std::string src;
  size_t pos = 0;
  int line = 1;

  [[noreturn]] void Fail(const std::string& what) { throw Error("line " + std::to_string(line) + ": " + what); }

  void Skip() {
    for (;;) {
      while (pos < src.size() && isspace(static_cast<unsigned char>(src[pos]))) line += src[pos++] == '\n';
      if (src.compare(pos, 2, "//") == 0) {
        while (pos < src.size() && src[pos] != '\n') ++pos;
        continue;
      }
      return;
    }
  }
  bool AtEnd() {
    Skip();
    return pos >= src.size();
  }
  bool Peek(char c) {
    Skip();
    return pos < src.size() && src[pos] == c;
  }
  void Expect(char c) {
    if (!Peek(c)) Fail(std::string("expected '") + c + "'");
    ++pos;
  }
  bool PeekString() { return Peek('"'); }
  bool PeekNumber() {
    Skip();
    return pos < src.size() && isdigit(static_cast<unsigned char>(src[pos]));
  }
  std::string Word() {
    Skip();
    size_t start = pos;
    while (pos < src.size() && (isalnum(static_cast<unsigned char>(src[pos])) || src[pos] == '_' || src[pos] == '-' ||
                                src[pos] == '|'))
      ++pos;
    if (start == pos) Fail("expected a word or number");
    return src.substr(start, pos - start);
  }
  // A quoted text as CP932 bytes.
  std::string String() {
    Expect('"');
    std::string out, run;
    auto flush = [&] {
      if (!run.empty()) out += Convert(run, "UTF-8", "CP932");
      run.clear();
    };
    for (;;) {
      if (pos >= src.size() || src[pos] == '\n') Fail("unterminated text");
      char c = src[pos++];
      if (c == '"') break;
      if (c != '\\') {
        run += c;
        continue;
      }
      if (pos >= src.size()) Fail("unterminated text");
      char e = src[pos++];
      switch (e) {
        case 'n': run += '\n'; break;
        case 't': run += '\t'; break;
        case 'r': run += '\r'; break;
        case '\\': run += '\\'; break;
        case '"': run += '"'; break;
        case '0': run += '\0'; break;
        case 'x': {
          if (pos + 2 > src.size() || !isxdigit(static_cast<unsigned char>(src[pos])) ||
              !isxdigit(static_cast<unsigned char>(src[pos + 1])))
            Fail("bad \\x escape");
          flush();
          out += static_cast<char>(strtol(src.substr(pos, 2).c_str(), nullptr, 16));
          pos += 2;
          break;
        }
        default: Fail(std::string("unknown escape \\") + e);
      }
    }
    flush();
    return out;
  }
};

const std::map<std::string, uint32_t>& StyleNames() {
  static const std::map<std::string, uint32_t> names = {
      // windows and dialogs
      {"WS_OVERLAPPED", 0}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000}, {"WS_MINIMIZE", 0x20000000},
      {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000}, {"WS_CLIPSIBLINGS", 0x04000000},
      {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000}, {"WS_CAPTION", 0x00C00000},
      {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000},
      {"WS_SYSMENU", 0x00080000}, {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
      {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000}, {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
      {"WS_POPUPWINDOW", 0x80880000},
      {"DS_ABSALIGN", 0x1}, {"DS_SYSMODAL", 0x2}, {"DS_3DLOOK", 0x4}, {"DS_FIXEDSYS", 0x8}, {"DS_NOFAILCREATE", 0x10},
      {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40}, {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100},
      {"DS_SETFOREGROUND", 0x200}, {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800}, {"DS_CENTERMOUSE", 0x1000},
      {"DS_CONTEXTHELP", 0x2000},
      {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TOPMOST", 0x8}, {"WS_EX_ACCEPTFILES", 0x10},
      {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_TOOLWINDOW", 0x80}, {"WS_EX_WINDOWEDGE", 0x100},
      {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_CONTEXTHELP", 0x400}, {"WS_EX_RIGHT", 0x1000},
      {"WS_EX_CONTROLPARENT", 0x10000}, {"WS_EX_STATICEDGE", 0x20000}, {"WS_EX_APPWINDOW", 0x40000},
      // buttons
      {"BS_PUSHBUTTON", 0}, {"BS_DEFPUSHBUTTON", 1}, {"BS_CHECKBOX", 2}, {"BS_AUTOCHECKBOX", 3},
      {"BS_RADIOBUTTON", 4}, {"BS_3STATE", 5}, {"BS_AUTO3STATE", 6}, {"BS_GROUPBOX", 7}, {"BS_USERBUTTON", 8},
      {"BS_AUTORADIOBUTTON", 9}, {"BS_OWNERDRAW", 0xB}, {"BS_LEFTTEXT", 0x20}, {"BS_RIGHTBUTTON", 0x20},
      {"BS_TEXT", 0}, {"BS_ICON", 0x40}, {"BS_BITMAP", 0x80}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200},
      {"BS_CENTER", 0x300}, {"BS_TOP", 0x400}, {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000},
      {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
      // statics
      {"SS_LEFT", 0}, {"SS_CENTER", 1}, {"SS_RIGHT", 2}, {"SS_ICON", 3}, {"SS_BLACKRECT", 4}, {"SS_GRAYRECT", 5},
      {"SS_WHITERECT", 6}, {"SS_BLACKFRAME", 7}, {"SS_GRAYFRAME", 8}, {"SS_WHITEFRAME", 9}, {"SS_SIMPLE", 0xB},
      {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_OWNERDRAW", 0xD}, {"SS_BITMAP", 0xE}, {"SS_ETCHEDHORZ", 0x10},
      {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12}, {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100},
      {"SS_CENTERIMAGE", 0x200}, {"SS_RIGHTJUST", 0x400}, {"SS_SUNKEN", 0x1000},
      // edits
      {"ES_LEFT", 0}, {"ES_CENTER", 1}, {"ES_RIGHT", 2}, {"ES_MULTILINE", 4}, {"ES_UPPERCASE", 8},
      {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
      {"ES_NOHIDESEL", 0x100}, {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000},
      {"ES_NUMBER", 0x2000},
      // list boxes
      {"LBS_NOTIFY", 1}, {"LBS_SORT", 2}, {"LBS_NOREDRAW", 4}, {"LBS_MULTIPLESEL", 8}, {"LBS_OWNERDRAWFIXED", 0x10},
      {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40}, {"LBS_USETABSTOPS", 0x80},
      {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_MULTICOLUMN", 0x200}, {"LBS_WANTKEYBOARDINPUT", 0x400},
      {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000}, {"LBS_NODATA", 0x2000}, {"LBS_NOSEL", 0x4000},
      {"LBS_STANDARD", 0x00A00003},
      // combo boxes
      {"CBS_SIMPLE", 1}, {"CBS_DROPDOWN", 2}, {"CBS_DROPDOWNLIST", 3}, {"CBS_OWNERDRAWFIXED", 0x10},
      {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40}, {"CBS_OEMCONVERT", 0x80}, {"CBS_SORT", 0x100},
      {"CBS_HASSTRINGS", 0x200}, {"CBS_NOINTEGRALHEIGHT", 0x400}, {"CBS_DISABLENOSCROLL", 0x800},
      {"CBS_UPPERCASE", 0x2000}, {"CBS_LOWERCASE", 0x4000},
      // scroll bars
      {"SBS_HORZ", 0}, {"SBS_VERT", 1}, {"SBS_TOPALIGN", 2}, {"SBS_LEFTALIGN", 2}, {"SBS_BOTTOMALIGN", 4},
      {"SBS_RIGHTALIGN", 4}, {"SBS_SIZEBOX", 8}, {"SBS_SIZEGRIP", 0x10},
      // common controls
      {"UDS_WRAP", 1}, {"UDS_SETBUDDYINT", 2}, {"UDS_ALIGNRIGHT", 4}, {"UDS_ALIGNLEFT", 8}, {"UDS_AUTOBUDDY", 0x10},
      {"UDS_ARROWKEYS", 0x20}, {"UDS_HORZ", 0x40}, {"UDS_NOTHOUSANDS", 0x80}, {"UDS_HOTTRACK", 0x100},
      {"TBS_AUTOTICKS", 1}, {"TBS_VERT", 2}, {"TBS_HORZ", 0}, {"TBS_TOP", 4}, {"TBS_BOTTOM", 0}, {"TBS_LEFT", 4},
      {"TBS_RIGHT", 0}, {"TBS_BOTH", 8}, {"TBS_NOTICKS", 0x10}, {"TBS_ENABLESELRANGE", 0x20},
      {"TBS_FIXEDLENGTH", 0x40}, {"TBS_NOTHUMB", 0x80}, {"TBS_TOOLTIPS", 0x100},
      {"PBS_SMOOTH", 1}, {"PBS_VERTICAL", 4},
      {"LVS_ICON", 0}, {"LVS_REPORT", 1}, {"LVS_SMALLICON", 2}, {"LVS_LIST", 3}, {"LVS_SINGLESEL", 4},
      {"LVS_SHOWSELALWAYS", 8}, {"LVS_SORTASCENDING", 0x10}, {"LVS_SORTDESCENDING", 0x20},
      {"LVS_SHAREIMAGELISTS", 0x40}, {"LVS_NOLABELWRAP", 0x80}, {"LVS_AUTOARRANGE", 0x100},
      {"LVS_EDITLABELS", 0x200}, {"LVS_OWNERDATA", 0x1000}, {"LVS_NOSCROLL", 0x2000}, {"LVS_ALIGNTOP", 0},
      {"LVS_ALIGNLEFT", 0x800}, {"LVS_OWNERDRAWFIXED", 0x400}, {"LVS_NOCOLUMNHEADER", 0x4000},
      {"LVS_NOSORTHEADER", 0x8000},
      {"TVS_HASBUTTONS", 1}, {"TVS_HASLINES", 2}, {"TVS_LINESATROOT", 4}, {"TVS_EDITLABELS", 8},
      {"TVS_DISABLEDRAGDROP", 0x10}, {"TVS_SHOWSELALWAYS", 0x20}, {"TVS_CHECKBOXES", 0x100},
      {"TVS_TRACKSELECT", 0x200}, {"TVS_SINGLEEXPAND", 0x400}, {"TVS_FULLROWSELECT", 0x1000},
      {"TCS_TABS", 0}, {"TCS_BUTTONS", 0x100}, {"TCS_SINGLELINE", 0}, {"TCS_MULTILINE", 0x200},
      {"TCS_FIXEDWIDTH", 0x400}, {"TCS_FOCUSNEVER", 0x8000}, {"TCS_TOOLTIPS", 0x4000},
      {"CCS_TOP", 1}, {"CCS_NOMOVEY", 2}, {"CCS_BOTTOM", 3}, {"CCS_NORESIZE", 4}, {"CCS_NOPARENTALIGN", 8},
      {"CCS_NODIVIDER", 0x40}, {"SBARS_SIZEGRIP", 0x100}, {"TBSTYLE_TOOLTIPS", 0x100}, {"TBSTYLE_FLAT", 0x800},
    };
  return names;
}

uint32_t Flags(Lexer& lx) {
  std::string word = lx.Word();
  uint32_t v = 0;
  std::stringstream parts(word);
  std::string part;
  while (std::getline(parts, part, '|')) {
    if (part.empty()) lx.Fail("empty flag");
    if (isdigit(static_cast<unsigned char>(part[0])) || part[0] == '-') {
      char* end;
      long long n = strtoll(part.c_str(), &end, 0);
      if (*end) lx.Fail("bad number " + part);
      v |= static_cast<uint32_t>(n);
    } else {
      auto it = StyleNames().find(part);
      if (it == StyleNames().end()) lx.Fail("unknown flag " + part);
      v |= it->second;
    }
  }
  return v;
}

long Number(Lexer& lx, long min, long max) {
  std::string w = lx.Word();
  char* end;
  long n = strtol(w.c_str(), &end, 0);
  if (*end || n < min || n > max) lx.Fail("bad number " + w);
  return n;
}

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutText16(Bytes& b, const std::string& cp932) {
  std::string u16 = Convert(cp932, "CP932", "UTF-16LE");
  b.insert(b.end(), u16.begin(), u16.end());
  Put16(b, 0);
}

std::vector<std::string> g_readFiles;  // for the depfile

Bytes ReadFileBytes(const std::string& path) {
  g_readFiles.push_back(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Resource {
  int type;
  int id;
  Bytes data;
};

// Whether an optional flag list follows a control's rectangle.
bool PeekFlags(Lexer& lx) {
  if (lx.PeekNumber()) return true;
  lx.Skip();
  return lx.src.compare(lx.pos, 3, "WS_") == 0;
}

Bytes Dialog(Lexer& lx, bool extended) {
  short x = static_cast<short>(Number(lx, -32768, 32767)), y = static_cast<short>(Number(lx, -32768, 32767));
  short cx = static_cast<short>(Number(lx, 0, 32767)), cy = static_cast<short>(Number(lx, 0, 32767));
  uint32_t style = 0x80000000 | 0x80 | 0x00C00000, exStyle = 0;
  std::string caption, face;
  int points = 0;
  struct Item {
    std::string text, cls;
    int id;
    uint32_t style, exStyle = 0, helpId = 0;
    short x, y, cx, cy;
  };
  uint32_t helpId = 0;
  std::vector<Item> items;
  lx.Expect('{');
  while (!lx.Peek('}')) {
    std::string key = lx.Word();
    if (key == "STYLE") {
      style = Flags(lx);
    } else if (key == "EXSTYLE") {
      exStyle = Flags(lx);
    } else if (key == "CAPTION") {
      caption = lx.String();
    } else if (key == "HELPID" && extended) {
      helpId = static_cast<uint32_t>(Number(lx, 0, 0x7FFFFFFF));
    } else if (key == "FONT") {
      points = static_cast<int>(Number(lx, 1, 200));
      face = lx.String();
    } else if (key == "CONTROL") {
      Item it;
      it.text = lx.String();
      it.id = static_cast<int>(Number(lx, -1, 65535));
      it.cls = lx.PeekString() ? lx.String() : lx.Word();
      it.style = Flags(lx) | 0x40000000 | 0x10000000;
      it.x = static_cast<short>(Number(lx, -32768, 32767));
      it.y = static_cast<short>(Number(lx, -32768, 32767));
      it.cx = static_cast<short>(Number(lx, 0, 32767));
      it.cy = static_cast<short>(Number(lx, 0, 32767));
      if (extended && PeekFlags(lx)) {
        it.exStyle = Flags(lx);
        if (lx.PeekNumber()) it.helpId = static_cast<uint32_t>(Number(lx, 0, 0x7FFFFFFF));
      }
      items.push_back(it);
    } else {
      lx.Fail("unknown dialog entry " + key);
    }
  }
  lx.Expect('}');
  if (!face.empty()) style |= 0x40;
  if (items.size() > 65535) lx.Fail("too many controls");
  Bytes b;
  if (extended) {
    Put16(b, 1);  // version
    Put16(b, 0xFFFF);
    Put32(b, helpId);
    Put32(b, exStyle);
    Put32(b, style);
  } else {
    Put32(b, style);
    Put32(b, exStyle);
  }
  Put16(b, static_cast<uint32_t>(items.size()));
  Put16(b, static_cast<uint16_t>(x));
  Put16(b, static_cast<uint16_t>(y));
  Put16(b, static_cast<uint16_t>(cx));
  Put16(b, static_cast<uint16_t>(cy));
  Put16(b, 0);  // no menu
  Put16(b, 0);  // the dialog class
  PutText16(b, caption);
  if (style & 0x40) {
    Put16(b, static_cast<uint32_t>(points));
    if (extended) {
      Put16(b, 400);  // weight
      b.push_back(0);  // italic
      b.push_back(1);  // character set: the default
    }
    PutText16(b, face);
  }
  static const std::map<std::string, int> classes = {{"BUTTON", 0x80},    {"EDIT", 0x81},     {"STATIC", 0x82},
                                                     {"LISTBOX", 0x83},   {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
  for (auto& it : items) {
    while (b.size() % 4) b.push_back(0);
    if (extended) {
      Put32(b, it.helpId);
      Put32(b, it.exStyle);
      Put32(b, it.style);
    } else {
      Put32(b, it.style);
      Put32(b, it.exStyle);
    }
    Put16(b, static_cast<uint16_t>(it.x));
    Put16(b, static_cast<uint16_t>(it.y));
    Put16(b, static_cast<uint16_t>(it.cx));
    Put16(b, static_cast<uint16_t>(it.cy));
    if (extended) Put32(b, static_cast<uint32_t>(it.id));
    else Put16(b, static_cast<uint16_t>(it.id));
    std::string upper = it.cls;
    for (auto& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (auto c = classes.find(upper); c != classes.end()) {
      Put16(b, 0xFFFF);
      Put16(b, static_cast<uint32_t>(c->second));
    } else {
      PutText16(b, it.cls);
    }
    PutText16(b, it.text);
    Put16(b, 0);  // no creation data
  }
  return b;
}

uint32_t MenuFlags(Lexer& lx) {
  static const std::map<std::string, uint32_t> names = {{"GRAYED", 1},       {"DISABLED", 2},      {"CHECKED", 8},
                                                       {"MENUBARBREAK", 0x20}, {"MENUBREAK", 0x40}, {"HELP", 0x4000}};
  uint32_t flags = 0;
  lx.Skip();
  while (lx.pos < lx.src.size() && isupper(static_cast<unsigned char>(lx.src[lx.pos]))) {
    size_t at = lx.pos;
    int line = lx.line;
    std::string word = lx.Word();
    std::stringstream parts(word);
    std::string part;
    bool known = true;
    uint32_t add = 0;
    while (std::getline(parts, part, '|')) {
      auto it = names.find(part);
      if (it == names.end()) known = false;
      else add |= it->second;
    }
    if (!known) {  // the next entry's keyword
      lx.pos = at;
      lx.line = line;
      break;
    }
    flags |= add;
    lx.Skip();
  }
  return flags;
}

// Items of one menu level; the last gets the end flag.
void MenuItems(Lexer& lx, Bytes& b, int depth) {
  if (depth > 16) lx.Fail("menus nested too deep");
  lx.Expect('{');
  size_t lastFlags = std::string::npos;
  while (!lx.Peek('}')) {
    std::string kind = lx.Word();
    if (kind == "POPUP") {
      std::string text = lx.String();
      uint32_t flags = MenuFlags(lx) | 0x10;
      lastFlags = b.size();
      Put16(b, flags);
      PutText16(b, text);
      MenuItems(lx, b, depth + 1);
    } else if (kind == "MENUITEM") {
      lastFlags = b.size();
      if (!lx.PeekString()) {
        if (lx.Word() != "SEPARATOR") lx.Fail("expected a text or SEPARATOR");
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, 0);
        continue;
      }
      std::string text = lx.String();
      int id = static_cast<int>(Number(lx, 0, 65535));
      Put16(b, MenuFlags(lx));
      Put16(b, static_cast<uint32_t>(id));
      PutText16(b, text);
    } else {
      lx.Fail("unknown menu entry " + kind);
    }
  }
  lx.Expect('}');
  if (lastFlags == std::string::npos) lx.Fail("empty menu");
  b[lastFlags] |= 0x80;
}

Bytes Accelerators(Lexer& lx) {
  static const std::map<std::string, uint32_t> names = {
      {"VIRTKEY", 1}, {"NOINVERT", 2}, {"SHIFT", 4}, {"CONTROL", 8}, {"ALT", 16}};
  Bytes b;
  lx.Expect('{');
  while (!lx.Peek('}')) {
    uint32_t key;
    if (lx.PeekString()) {
      std::string k = lx.String();
      if (k.size() == 2 && k[0] == '^') key = static_cast<unsigned char>(toupper(static_cast<unsigned char>(k[1]))) - 'A' + 1;
      else if (k.size() == 1) key = static_cast<unsigned char>(k[0]);
      else lx.Fail("bad key " + k);
    } else {
      key = static_cast<uint32_t>(Number(lx, 0, 65535));
    }
    int id = static_cast<int>(Number(lx, 0, 65535));
    uint32_t flags = 0;
    lx.Skip();
    while (lx.pos < lx.src.size() && isupper(static_cast<unsigned char>(lx.src[lx.pos]))) {
      size_t at = lx.pos;
      std::string w = lx.Word();
      auto it = names.find(w);
      if (it == names.end()) {
        lx.pos = at;
        break;
      }
      flags |= it->second;
      lx.Skip();
    }
    Put16(b, flags);
    Put16(b, key);
    Put16(b, static_cast<uint32_t>(id));
    Put16(b, 0);
  }
  lx.Expect('}');
  if (b.empty()) lx.Fail("empty accelerator table");
  b[b.size() - 8] |= 0x80;
  return b;
}

// Version 1, the image size, the count, then each button's command id (0: a separator).
Bytes Toolbar(Lexer& lx) {
  uint32_t cx = static_cast<uint32_t>(Number(lx, 1, 256)), cy = static_cast<uint32_t>(Number(lx, 1, 256));
  std::vector<uint32_t> ids;
  lx.Expect('{');
  while (!lx.Peek('}')) {
    std::string kind = lx.Word();
    if (kind == "BUTTON") ids.push_back(static_cast<uint32_t>(Number(lx, 1, 65535)));
    else if (kind == "SEPARATOR") ids.push_back(0);
    else lx.Fail("expected BUTTON or SEPARATOR, not " + kind);
  }
  lx.Expect('}');
  if (ids.empty()) lx.Fail("empty toolbar");
  Bytes b;
  Put16(b, 1);
  Put16(b, cx);
  Put16(b, cy);
  Put16(b, static_cast<uint32_t>(ids.size()));
  for (uint32_t id : ids) Put16(b, id);
  return b;
}

std::vector<Resource> Compile(const std::string& src, const std::string& folder) {
  Lexer lx{src};
  std::vector<Resource> out;
  std::map<int, std::map<int, std::string>> strings;  // block -> index -> text
  auto fileOrBytes = [&](Bytes* data) {
    if (!lx.Peek('{')) {
      std::string kw = lx.Word();
      if (kw != "FILE") lx.Fail("expected FILE or {");
      std::string path = lx.String();
      *data = ReadFileBytes(path.size() && path[0] == '/' ? path : folder + "/" + path);
      return;
    }
    lx.Expect('{');
    while (!lx.Peek('}')) {
      if (lx.PeekString()) {
        std::string s = lx.String();
        data->insert(data->end(), s.begin(), s.end());
      } else {
        data->push_back(static_cast<unsigned char>(Number(lx, 0, 255)));
      }
    }
    lx.Expect('}');
  };
  while (!lx.AtEnd()) {
    std::string kind = lx.Word();
    if (kind == "STRINGTABLE") {
      lx.Expect('{');
      while (!lx.Peek('}')) {
        int id = static_cast<int>(Number(lx, 0, 65535));
        std::string text = lx.String();
        if (text.size() > 65535) lx.Fail("string too long");
        auto& slot = strings[id / 16 + 1][id % 16];
        if (!slot.empty()) lx.Fail("string " + std::to_string(id) + " given twice");
        slot = text;
      }
      lx.Expect('}');
    } else if (kind == "RCDATA" || kind == "BITMAP" || kind == "ICON" || kind == "CURSOR") {
      Resource r{kind == "RCDATA" ? 10 : kind == "BITMAP" ? 2 : kind == "ICON" ? 3 : 1,
                 static_cast<int>(Number(lx, 1, 65535)), {}};
      fileOrBytes(&r.data);
      out.push_back(std::move(r));
    } else if (kind == "MENU") {
      int id = static_cast<int>(Number(lx, 1, 65535));
      Bytes b;
      Put16(b, 0);  // version
      Put16(b, 0);  // header size
      MenuItems(lx, b, 0);
      out.push_back({4, id, b});
    } else if (kind == "ACCELERATORS") {
      int id = static_cast<int>(Number(lx, 1, 65535));
      out.push_back({9, id, Accelerators(lx)});
    } else if (kind == "TOOLBAR") {
      int id = static_cast<int>(Number(lx, 1, 65535));
      out.push_back({241, id, Toolbar(lx)});
    } else if (kind == "DLGINIT") {
      int id = static_cast<int>(Number(lx, 1, 65535));
      // Each record: control id, message, data length, data; a zero control id ends the block.
      Bytes b;
      lx.Expect('{');
      while (!lx.Peek('}')) {
        std::string kw = lx.Word();
        if (kw != "CONTROL") lx.Fail("expected CONTROL, not " + kw);
        uint32_t control = static_cast<uint32_t>(Number(lx, 1, 65535));
        uint32_t message = 0;
        if (lx.PeekString()) lx.Fail("expected a message");
        static const std::map<std::string, uint32_t> messages = {
            {"LOADFROMSTREAM", 0x0376}, {"LOADFROMSTORAGE", 0x0377}, {"INITNEW", 0x0378}};
        if (lx.PeekNumber()) {
          message = static_cast<uint32_t>(Number(lx, 1, 65535));
        } else {
          std::string m = lx.Word();
          auto it = messages.find(m);
          if (it == messages.end()) lx.Fail("unknown message " + m);
          message = it->second;
        }
        Bytes data;
        fileOrBytes(&data);
        Put16(b, control);
        Put16(b, message);
        Put32(b, static_cast<uint32_t>(data.size()));
        b.insert(b.end(), data.begin(), data.end());
      }
      lx.Expect('}');
      Put16(b, 0);
      out.push_back({240, id, b});
    } else if (kind == "DIALOG" || kind == "DIALOGEX") {
      int id = static_cast<int>(Number(lx, 1, 65535));
      out.push_back({5, id, Dialog(lx, kind == "DIALOGEX")});
    } else if (kind == "RESOURCE") {
      // A numbered type of the program's own; the fixed types have their own entries.
      int type = static_cast<int>(Number(lx, 256, 65535));
      Resource r{type, static_cast<int>(Number(lx, 1, 65535)), {}};
      fileOrBytes(&r.data);
      out.push_back(std::move(r));
    } else {
      lx.Fail("unknown resource kind " + kind);
    }
  }
  for (auto& [block, texts] : strings) {
    Resource r{6, block, {}};
    for (int i = 0; i < 16; ++i) {
      auto it = texts.find(i);
      std::string s = it == texts.end() ? "" : it->second;
      Put16(r.data, static_cast<uint32_t>(s.size()));
      r.data.insert(r.data.end(), s.begin(), s.end());
      r.data.push_back(0);
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::string Emit(const std::vector<Resource>& resources, const std::string& function) {
  std::ostringstream o;
  o << "// Generated by restable; do not edit.\n#include \"user/resources.h\"\n\nnamespace {\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    o << "alignas(4) const unsigned char d" << i << "[] = {";
    const Bytes& d = resources[i].data;
    for (size_t j = 0; j < d.size(); ++j) o << (j == 0 ? "\n" : j % 24 ? "," : ",\n") << static_cast<int>(d[j]);
    if (d.empty()) o << "0";
    o << "};\n";
  }
  o << "const PelResource kEntries[] = {\n";
  for (size_t i = 0; i < resources.size(); ++i)
    o << "  {" << resources[i].type << ", nullptr, " << resources[i].id << ", nullptr, d" << i << ", "
      << resources[i].data.size() << "},\n";
  if (resources.empty()) o << "  {0, nullptr, 0, nullptr, nullptr, 0},\n";
  o << "};\nconst PelResourceTable kTable{kEntries, " << resources.size() << "};\n"
    << "struct Registrar {\n  Registrar() { PelRegisterResourceTable(&kTable); }\n"
    << "  ~Registrar() { PelUnregisterResourceTable(&kTable); }\n} registrar;\n}  // namespace\n\n"
    << "const PelResourceTable* " << function << "() { return &kTable; }\n";
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    fprintf(stderr, "usage: restable <input.rct> <output.cpp> <function> [<depfile>]\n");
    return 2;
  }
  try {
    std::string input = argv[1];
    std::ifstream in(input, std::ios::binary);
    if (!in) throw Error("cannot read " + input);
    std::string src((std::istreambuf_iterator<char>(in)), {});
    size_t slash = input.rfind('/');
    std::string folder = slash == std::string::npos ? "." : input.substr(0, slash);
    std::string code = Emit(Compile(src, folder), argv[3]);
    std::string tmp = std::string(argv[2]) + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << code;
      if (!out) throw Error(std::string("cannot write ") + argv[2]);
    }
    if (rename(tmp.c_str(), argv[2]) != 0) throw Error(std::string("cannot write ") + argv[2]);
    if (argc == 5) {
      // The files a FILE entry named, so that a changed picture recompiles the table; the
      // input itself too: a depfile without one is dropped by CMake's rewrite, and the missing
      // file would run the command again on every build.
      std::ofstream dep(argv[4], std::ios::trunc);
      dep << argv[2] << ":";
      g_readFiles.insert(g_readFiles.begin(), input);
      for (auto& f : g_readFiles) {
        std::string escaped;
        for (char ch : f) escaped += ch == ' ' ? std::string("\\ ") : std::string(1, ch);
        dep << " " << escaped;
      }
      dep << "\n";
    }
  } catch (const std::exception& e) {
    fprintf(stderr, "restable: %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}

// The phonebook entry editor of Windows NT 3.x, its readers and the table-driven writer.
#include "editor.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs.h"
#include "pbkfile.h"
#include "ras/ras.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/profile.h"

namespace pel::phoneline {
namespace {

// Edits one phonebook entry in a dialog and rewrites the phonebook file. EditorProc fills the
// fields from the current entry, Ok checks them, and WriteEntry splits the file, rebuilds the
// section with BuildEntrySection and puts the file back. The settings live in g_context, which
// Editing hands out; its confirmed flags decide whether the writer takes new values or keeps the
// old lines. Meanwhile a timer drops the edit if the phonebook mode value has changed while
// rasphone is running.
constexpr int kName = 1007, kPhone = 1009, kDescription = 1008, kPort = 201, kDevice = 1010, kAutoLogon = 214,
              kModem = 4, kX25 = 5, kIsdn = 6, kNetwork = 7, kSecurity = 8, kHelp = 3;
constexpr UINT_PTR kWatch = 1;
const char kNone[] = "（なし）";
const char kBookMissing[] = "電話帳ファイルが見つかりません。";
const char kBookUnwritable[] = "電話帳ファイルを作成できません。";

// display is what the combo shows, ras is what the Port key of the phonebook holds, and device is
// filled at run time from SERIAL.INI.
struct PortRow {
  const char* display;
  const char* ras;
  std::string device;
};
// The order matters: Ok refuses SLIP for index 5 and up, the X.25 and ISDN rows, so modem rows
// have to stand before them.
PortRow g_ports[] = {{"COM1", "COM1", ""},
                     {"COM2", "COM2", ""},
                     {"COM3", "COM3", ""},
                     {"COM4", "COM4", ""},
                     {"任意のモデムポート", "Any modem", ""},
                     {"任意のX.25ポート", "Any X25", ""},
                     {"任意のISDNポート", "Any ISDN", ""}};

// One context for the whole process, reset when the editor opens; the code relies on one editor
// being open at a time.
EditContext g_context;

// Reads at most limit bytes; the extra byte holds the terminator, where the string is then cut.
std::string Field(HWND dlg, int id, int limit) {
  std::string s(static_cast<size_t>(limit) + 1, '\0');
  GetDlgItemTextA(dlg, id, s.data(), limit + 1);
  s.resize(strlen(s.c_str()));
  return s;
}

bool BeginsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The section of `entry` as pieces: from the line after its header to the next header.
std::vector<LinePiece> SectionPieces(const std::string& text, const std::string& entry) {
  std::vector<LinePiece> out;
  bool inside = false, lineStart = true;
  const std::string header = "[" + entry + "]";
  for (auto& p : SplitPieces(text, 127)) {
    // A long line arrives as several pieces, and end marks the one that finishes it. A header has
    // to begin a line, so a [ in the middle of a long line does not end the section.
    bool begins = lineStart;
    lineStart = p.end;
    if (!inside) {
      // The closing bracket is part of the comparison, which keeps [ab] from matching [abc].
      inside = begins && BeginsWith(p.text, header);
      continue;
    }
    if (begins && !p.text.empty() && p.text[0] == '[') break;
    out.push_back(p);
  }
  return out;
}

void ReadSerialPorts(HWND combo) {
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, sizeof system);
  std::string file = std::string(system) + "\\ras\\SERIAL.INI";
  for (auto& row : g_ports) {
    // The table outlives the dialog, so a device from an earlier opening is cleared first.
    row.device.clear();
    if (strncmp(row.ras, "COM", 3) == 0) {
      char usage[128] = {};
      GetPrivateProfileStringA(row.ras, "USAGE", "", usage, sizeof usage, file.c_str());
      // USAGE has to start with Client, so ClientAndServer passes too; other COM ports stay out of
      // the list. The three rows that are not COM ports skip this test.
      if (strncmp(usage, "Client", 6) != 0) continue;
      char device[256] = {};
      GetPrivateProfileStringA(row.ras, "DEVICENAME", "", device, sizeof device, file.c_str());
      row.device = device;
    }
    if (combo) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.display));
  }
}

const PortRow* RowByDisplay(const std::string& display) {
  for (const auto& row : g_ports)
    if (display == row.display) return &row;
  return nullptr;
}

int RowIndex(const PortRow* row) { return row ? static_cast<int>(row - g_ports) : -1; }

std::string ChosenPort(HWND dlg) {
  char text[128] = {};
  GetDlgItemTextA(dlg, kPort, text, sizeof text);
  return text;
}

// A choice that matches no row clears the device.
void ShowDevice(HWND dlg) {
  const PortRow* row = RowByDisplay(ChosenPort(dlg));
  g_context.deviceName = row ? row->device : "";
  SetDlgItemTextA(dlg, kDevice, DoubleAmpersands(g_context.deviceName).c_str());
}

struct EditorRun {
  char savedMode = 0;
};

// Does nothing until rasphone is running. If the mode value still equals savedMode, it asks the
// user to close rasphone and goes on polling; if not, it drops the edit with -2.
void WatchRemoteAccess(HWND dlg, EditorRun* run) {
  if (!IsProcessRunning("rasphone")) return;
  // A message box pumps messages, so a live timer would open a second box over the first.
  KillTimer(dlg, kWatch);
  if (PhonebookModeByte() == run->savedMode) {
    Message(dlg, "リモート アクセスが起動中です。実行するにはリモート アクセスを終了させてください。", MB_OK);
    // Read again because the value may have changed while the box was up.
    if (PhonebookModeByte() == run->savedMode) {
      SetTimer(dlg, kWatch, 500, nullptr);
      return;
    }
  }
  Message(dlg, "電話帳ファイルが変更されました。設定を中止します。", kStop);
  g_context.closeRequest = true;
  EndDialog(dlg, -2);
}

void BadName(HWND dlg, const char* text) {
  Message(dlg, text, kStop);
  HWND edit = GetDlgItem(dlg, kName);
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 0, -1);
}

// split.old holds the entry's old section and split.rest receives the new one before it replaces
// the phonebook. A failure shows a message and returns false, which keeps the editor open with the
// user's input.
bool WriteEntry(HWND dlg, const std::string& header, const std::string& name, const std::string& description,
                int autoLogon, const std::string& portName, const std::string& phone, const std::string& media,
                const std::string& device, const std::string& padLine) {
  PhonebookSplit split;
  int r = SplitPhonebook(header, &split);
  if (r == 1) Message(dlg, kBookMissing, MB_OK);
  if (r == 2) Message(dlg, kBookUnwritable, kStop);
  if (r != 0) return false;
  std::string old;
  if (!ReadTextFile(split.old, &old)) {
    RemoveFile(split.rest);
    RemoveFile(split.old);
    Message(dlg, kBookUnwritable, kStop);
    return false;
  }
  std::string section = BuildEntrySection(name, description, autoLogon, portName, phone, old, media, device, padLine);
  bool ok = AppendText(split.rest, section);
  if (!ok) Message(dlg, kBookMissing, MB_OK);
  if (ok && !ReplacePhonebook(split.rest)) {
    ok = false;
    Message(dlg, kBookUnwritable, kStop);
  }
  // split.rest is removed when it did not replace the phonebook; split.old has served its purpose
  // either way.
  if (!ok) RemoveFile(split.rest);
  RemoveFile(split.old);
  return ok;
}

void Ok(HWND dlg) {
  EditContext& c = g_context;
  std::string name = Field(dlg, kName, 20), phone = Field(dlg, kPhone, 128),
              description = Field(dlg, kDescription, 200);
  int autoLogon = IsDlgButtonChecked(dlg, kAutoLogon) == BST_CHECKED ? 1 : 0;
  // An edited entry may keep its own name; the name of another registered entry is refused.
  bool sameName = c.edit && name == CurrentEntry();
  if (!sameName && IsEntryRegistered(name.c_str()) == 0) {
    BadName(dlg, "すでに同じ名前のエントリが登録されています。エントリ名を変更してください。");
    return;
  }
  // Refuses an empty or all-space name and one that holds a comma or a period.
  if (name.find_first_not_of(' ') == std::string::npos || name.find_first_of(",.") != std::string::npos) {
    BadName(dlg, "エントリ名が入力されていないか不適切です。エントリ名には、カンマ、ピリオド、スペースは使用できません。");
    return;
  }
  std::string display = ChosenPort(dlg);
  // This port needs an X.121 address. Once the X.25 page is confirmed its value counts, even an
  // empty one; until then the saved one does. If there is none the page opens, and the user has to
  // press OK again afterwards.
  if (display == "任意のX.25ポート" && (c.s.x25Confirmed ? c.s.x121 : [] {
        std::string v;
        return ReadPhonebookValue("X25Address", &v) ? v : std::string();
      }()).empty()) {
    Message(dlg, "X.25 デバイスに貼り付けた場合は、X.121 のアドレスを入力してください。", kStop);
    RunX25Page(dlg);
    return;
  }
  const PortRow* row = RowByDisplay(display);
  std::string portName = row ? row->ras : "";
  // Protocol 2 is SLIP. A port that matches no row has index -1 and passes.
  if (RowIndex(row) >= 5 && c.s.protocol == 2) {
    Message(dlg, "SLIP プロトコルを選択した場合は、モデム ポートを選択してください。", kStop);
    return;
  }
  // With a PAD the X.25 part is written as MEDIA serial and DEVICE pad, without one as x25 for
  // both. The confirmed page decides, or else whether a nonempty X25Pad value is saved.
  bool pad;
  if (c.s.x25Confirmed) {
    pad = !c.s.padType.empty() && c.s.padType != kNone;
  } else {
    std::string v;
    pad = ReadPhonebookValue("X25Pad", &v) && !v.empty();
  }
  std::string media = pad ? "serial" : "x25", device = pad ? "pad" : "x25", padLine;
  // Stays empty when the page was not confirmed, because BuildEntrySection then carries the old
  // X25Pad line over.
  if (pad && c.s.x25Confirmed) padLine = "X25Pad=" + c.s.padType + "\n";
  // When editing this is the old name, so a renamed entry's old section is the one split off,
  // while BuildEntrySection writes the new name.
  std::string header(1, '[');
  header += c.edit ? CurrentEntry() : name.c_str();
  header += ']';
  if (!WriteEntry(dlg, header, name, description, autoLogon, portName, phone, media, device, padLine)) return;
  KillTimer(dlg, kWatch);
  EndDialog(dlg, IDOK);
}

// Opens a page if it fits the chosen port: the modem page is refused for the X.25 and ISDN rows,
// the X.25 page for the ISDN row, and the ISDN page for everything but the ISDN row.
void PageButton(HWND dlg, int id) {
  std::string port = ChosenPort(dlg);
  if (id == kModem && (port == "任意のX.25ポート" || port == "任意のISDNポート")) {
    Message(dlg, "設定は選択されたポートが 'モデムポート'、または、モデムを装着している場合のみ有効です。",
            MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (id == kX25 && port == "任意のISDNポート") {
    Message(dlg,
            "設定は選択されたポートが 'モデムポート' か 'X.25ポート'、または、モデムか X.25 デバイスを装着している場合のみ有効です。",
            MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (id == kIsdn && port != "任意のISDNポート") {
    Message(dlg, "設定は選択されたポートが 'ISDN ポート'、または、ISDN デバイスを装着している場合のみ有効です。",
            MB_OK | MB_ICONINFORMATION);
    return;
  }
  int r = id == kModem ? RunModemPage(dlg)
          : id == kX25 ? RunX25Page(dlg)
          : id == kIsdn ? RunIsdnPage(dlg)
          : id == kNetwork ? RunProtocolPage(dlg)
                           : RunSecurityPage(dlg);
  // -2 from a page closes the editor as well, with the same result WatchRemoteAccess gives.
  if (r == -2) EndDialog(dlg, -2);
}

INT_PTR CALLBACK EditorProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(dlg, DWLP_USER, lp);
    SetTimer(dlg, kWatch, 500, nullptr);
    bool edit = g_context.edit;
    // Settings of an earlier opening are dropped, but edit is kept, since RunEntryEditor has just
    // set it.
    g_context = EditContext{};
    g_context.edit = edit;
    HWND combo = GetDlgItem(dlg, kPort);
    ReadSerialPorts(combo);
    if (edit) {
      SetWindowTextA(dlg, "電話帳のｴﾝﾄﾘを変更");
      SetDlgItemTextA(dlg, kName, CurrentEntry());
      std::string v;
      if (ReadPhonebookValue("Description", &v)) SetDlgItemTextA(dlg, kDescription, v.c_str());
      if (ReadPhonebookValue("PhoneNumber", &v)) SetDlgItemTextA(dlg, kPhone, v.c_str());
      if (ReadPhonebookValue("AutoLogon", &v))
        CheckDlgButton(dlg, kAutoLogon, atoi(v.c_str()) ? BST_CHECKED : BST_UNCHECKED);
      if (ReadPhonebookValue("Port", &v)) {
        for (const auto& row : g_ports) {
          if (v != row.ras) continue;
          LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(row.display));
          // A COM port that ReadSerialPorts left out is not in the combo, so nothing is selected
          // and ShowDevice shows no device.
          if (at >= 0) SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        }
      }
      ShowDevice(dlg);
      if (ReadPhonebookValue("X25Address", &v)) g_context.s.x121 = v;
      // Needed before a page is opened: the SLIP check in Ok and the PPP or SLIP choice in
      // BuildEntrySection read the protocol without looking at a confirmed flag.
      if (ReadPhonebookValue("BaseProtocol", &v)) g_context.s.protocol = atoi(v.c_str());
    } else {
      SetWindowTextA(dlg, "電話帳にｴﾝﾄﾘを追加");
      SendMessageA(combo, CB_SETCURSEL, 0, 0);
      ShowDevice(dlg);
      CheckDlgButton(dlg, kAutoLogon, BST_CHECKED);
    }
    return TRUE;
  }
  auto* run = reinterpret_cast<EditorRun*>(GetWindowLongPtrA(dlg, DWLP_USER));
  if (!run) return FALSE;
  if (msg == WM_TIMER && wp == kWatch) {
    WatchRemoteAccess(dlg, run);
    return TRUE;
  }
  if (msg == WM_DESTROY) {
    KillTimer(dlg, kWatch);
    return FALSE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wp);
  switch (id) {
    case kName:
    case kPhone:
    case kDescription:
      // These limits have to match the ones Ok passes to Field, or typed text would be cut when it
      // is saved.
      if (HIWORD(wp) == EN_CHANGE)
        SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, id == kName ? 20 : id == kPhone ? 128 : 200, 0);
      return TRUE;
    case kPort:
      if (HIWORD(wp) == CBN_SELCHANGE) {
        // The combo's own text may still be the old choice when CBN_SELCHANGE arrives, so the new
        // one is read from the list. ShowDevice reads the text and would lag behind.
        LRESULT at = SendDlgItemMessageA(dlg, kPort, CB_GETCURSEL, 0, 0);
        char text[128] = {};
        if (at >= 0) SendDlgItemMessageA(dlg, kPort, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        const PortRow* row = RowByDisplay(text);
        g_context.deviceName = row ? row->device : "";
        SetDlgItemTextA(dlg, kDevice, DoubleAmpersands(g_context.deviceName).c_str());
      }
      return TRUE;
    case kModem:
    case kX25:
    case kIsdn:
    case kNetwork:
    case kSecurity:
      PageButton(dlg, id);
      return TRUE;
    case kHelp:
      Help(dlg, g_context.edit ? 107 : 106);
      return TRUE;
    case IDOK:
      Ok(dlg);
      return TRUE;
    case IDCANCEL:
      KillTimer(dlg, kWatch);
      EndDialog(dlg, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

// Returns 0 when the entry was saved; a cancelled edit and a dropped one (-2) both become
// ERROR_CANCELLED. The mode value is read right before the editor opens, as the baseline for
// WatchRemoteAccess.
DWORD EntryForm(HWND owner, const char* phonebook, const char* entry, bool create) {
  (void)phonebook;
  if (!DialogsAnswerable()) return ERROR_CANCELLED;
  if (!create) SetCurrentEntry(entry ? entry : "");
  if (RebuildModuleEntries() != 0) return ERROR_CANNOT_OPEN_PHONEBOOK;
  int r = RunEntryEditor(owner, !create, PhonebookModeByte());
  return r == IDOK ? 0 : ERROR_CANCELLED;
}

// ---- the writer's table

struct Record {
  // key finds the line in the old section and layout writes a new one from value. When the old
  // line is to be kept but is missing, writeDefault decides whether key=fallback is written
  // instead.
  const char* key;
  const char* layout;
  int use;  // 1 always, 0 never, 2 network, 3 security, 4 TCP/IP, 5 modem, 6 X.25, 7 ISDN
  bool writeDefault;
  const char* fallback;
  std::string value;
};

// Inserted text is not scanned again, so a %s inside an entry name is written as it stands.
std::string Fill(const char* layout, const std::string& value) {
  std::string out;
  for (const char* p = layout; *p; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
      out += value;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

bool NoScript(const std::string& s) { return s.empty() || s == kNone; }

}  // namespace

// Hands out the shared context itself, not a copy, so changes made through it reach Ok and
// BuildEntrySection.
EditContext& Editing() { return g_context; }

// Reads the file anew on each call; false means that the file, the entry or the key is missing.
bool ReadPhonebookValue(const char* key, std::string* value) {
  std::string text;
  return ReadTextFile(PhonebookPath(), &text) && PhonebookValue(text, CurrentEntry(), key, value);
}

bool PhonebookValue(const std::string& text, const std::string& entry, const char* key, std::string* value) {
  for (const auto& p : SectionPieces(text, entry)) {
    // Keys match by prefix and the first hit wins, so the order of the lines counts when one key
    // begins another. A line without = gives an empty value and still returns true.
    if (!BeginsWith(p.text, key)) continue;
    size_t eq = p.text.find('=', strlen(key));
    *value = eq == std::string::npos ? "" : p.text.substr(eq + 1);
    if (value->size() > 255) value->resize(255);
    return true;
  }
  return false;
}

// A DEVICE=switch line has its script in the line after it, as Type=name. The first pair goes to
// before and a later one to after; a lone pair is placed by its position.
void ReadScriptNames(const std::string& text, const std::string& entry, std::string* before, std::string* after) {
  before->clear();
  after->clear();
  bool inside = false;
  const std::string header = "[" + entry + "]";
  auto pieces = SplitPieces(text, 126);
  int count = 0, pairs = 0, lastSwitch = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string& line = pieces[i].text;
    if (!inside) {
      inside = BeginsWith(line, header);
      continue;
    }
    if (!line.empty() && line[0] == '[') break;
    ++count;
    if (!BeginsWith(line, "DEVICE=switch")) continue;
    lastSwitch = count;
    std::string name;
    if (i + 1 < pieces.size()) {
      const std::string& type = pieces[++i].text;
      // Drops the five characters of Type=, so Type=login gives login. Stepping i here also keeps
      // this line out of count.
      name = type.size() > 5 ? type.substr(5) : "";
    }
    if (++pairs == 1)
      *before = name;
    else
      *after = name;
  }
  // A lone pair with at most one counted line behind it belongs after the dial: a switch counted
  // 20th and a blank line counted 21st satisfy 20 >= 20. Device lines behind the pair raise count
  // and leave the name in before.
  if (pairs == 1 && lastSwitch >= count - 1) {
    *after = *before;
    before->clear();
  }
}

// A header gives its name, [Foo] becoming Foo, unless the name begins with Responses or is empty.
std::vector<std::string> ReadPadTypes(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& p : SplitPieces(text, 126)) {
    // The section name without "[" and the "]" that closes it.
    if (p.text.empty() || p.text[0] != '[' || BeginsWith(p.text.substr(1), "Responses")) continue;
    std::string name = p.text.substr(1);
    if (!name.empty() && name.back() == ']') name.pop_back();
    if (!name.empty()) out.push_back(name);
  }
  return out;
}

bool CheckNumberRange(const std::string& text, unsigned long long low, unsigned long long high) {
  // Eighteen digits fit in unsigned long long, so strtoull cannot overflow; signs and spaces are
  // refused. Both ends belong to the range.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long long v = strtoull(text.c_str(), nullptr, 10);
  return v >= low && v <= high;
}

// Walks a table of 72 records, numbered from 0. After the common part each port takes its own
// road: a COM port 27 to 38, Any modem 39 to 49, Any X25 50 to 59, Any ISDN 63 to 71; 60 to 62
// hold the script after the dial. The jumps and copies below use these numbers, so adding or
// removing a record means renumbering them.
std::string BuildEntrySection(const std::string& name, const std::string& description, int autoLogon,
                              const std::string& portName, const std::string& phone, const std::string& oldSection,
                              const std::string& x25Media, const std::string& x25Device, const std::string& padLine) {
  const EntrySettings& s = g_context.s;
  auto n = [](int v) { return std::to_string(v); };
  // A protocol of 0 (a new entry no page set) is written as PPP.
  std::vector<Record> t = {
      {"", "[%s]\n", 1, false, "", name},
      {"Description", "Description=%s\n", 1, false, "", description},
      {"AutoLogon", "AutoLogon=%d\n", 1, false, "", n(autoLogon)},
      {"User", "", 0, true, "", ""},
      {"Domain", "", 0, true, "", ""},
      {"BaseProtocol", "BaseProtocol=%d\n", 2, true, "1", n(s.protocol == 2 ? 2 : 1)},
      {"Authentication", "", 0, true, "0", ""},
      {"ExcludedProtocols", "ExcludedProtocols=%d\n", 2, true, "0", n(s.excluded)},
      {"LcpExtensions", "LcpExtensions=%d\n", 2, true, "1", n(s.lcp)},
      {"DataEncryption", "DataEncryption=%d\n", 3, true, "0", n(s.encryption)},
      {"SkipNwcWarning", "", 0, true, "0", ""},
      {"PppTextAuthentication", "PppTextAuthentication=%d\n", 3, true, "0", n(s.textAuth)},
      {"PppIpPrioritizeRemote", "PppIpPrioritizeRemote=%d\n", 4, true, "1", n(s.ipRemote)},
      {"PppIpVjCompression", "PppIpVjCompression=%d\n", 4, true, "1", n(s.vj)},
      {"PppIpAddress", "PppIpAddress=%s\n", 4, true, "0.0.0.0", s.ipAddress},
      {"PppIpAssign", "PppIpAssign=%d\n", 4, true, "1", n(s.ipAssign)},
      {"PppIpDnsAddress", "PppIpDnsAddress=%s\n", 4, true, "0.0.0.0", s.dns},
      {"PppIpDns2Address", "PppIpDns2Address=%s\n", 4, true, "0.0.0.0", s.dns2},
      {"PppIpWinsAddress", "PppIpWinsAddress=%s\n", 4, true, "0.0.0.0", s.wins},
      {"PppIpWins2Address", "PppIpWins2Address=%s\n", 4, true, "0.0.0.0", s.wins2},
      {"PppIpNameAssign", "PppIpNameAssign=%d\n", 4, true, "1", n(s.nameAssign)},
      {"SlipHeaderCompression", "SlipHeaderCompression=%d\n", 2, true, "0", n(s.slipHeader)},
      {"SlipPrioritizeRemote", "SlipPrioritizeRemote=%d\n", 2, true, "1", n(s.slipRemote)},
      {"SlipFrameSize", "SlipFrameSize=%s\n", 2, true, "", s.slipFrame},
      {"SlipAddress", "", 0, true, "0.0.0.0", ""},
      {"SkipDownLevelDialog", "", 0, true, "0", ""},
      {"", "\n", 1, false, "", ""},
      {"MEDIA", "MEDIA=%s\n", 1, false, "", "serial"},
      {"Port", "Port=%s\n", 1, false, "", portName},
      {"ConnectBPS", "ConnectBPS=%s\n", 5, true, "115200", s.speed},
      {"", "\n", 1, false, "", ""},
      {"DEVICE=switch", "DEVICE=%s\n", 3, false, "", "switch"},
      {"Type", "Type=%s\n\n", 3, false, "", s.preScript},
      {"DEVICE", "DEVICE=%s\n", 1, false, "", "modem"},
      {"PhoneNumber", "PhoneNumber=%s\n", 1, false, "", phone},
      {"ManualDial", "ManualDial=%d\n", 5, true, "0", n(s.manualDial)},
      {"HwFlowControl", "HwFlowControl=%d\n", 5, true, "1", n(s.hwFlow)},
      {"Protocol", "Protocol=%d\n", 5, true, "1", n(s.errorControl)},
      {"Compression", "Compression=%d\n", 5, true, "0", n(s.compression)},
  };
  // 39 to 49: the modem device again, without ConnectBPS.
  for (int i : {27, 28, 30, 31, 32, 33, 34, 35, 36, 37, 38}) t.push_back(t[static_cast<size_t>(i)]);
  // Becomes records 50 to 54; the two copied from 31 and 32 are the script before the dial.
  std::vector<Record> rest = {
      {"MEDIA", "MEDIA=%s\n", 1, false, "", x25Media},
      {"Port", "Port=%s\n", 1, false, "", portName},
      {"", "\n", 1, false, "", ""},
  };
  rest.push_back(t[31]);
  rest.push_back(t[32]);
  std::vector<Record> tail = {
      {"DEVICE", "DEVICE=%s\n", 6, false, "", x25Device},
      {"X25Pad", "%s", 6, false, "", padLine},
      {"X25Address", "X25Address=%s\n", 6, false, "", s.x121},
      {"UserData", "UserData=%s\n", 6, false, "", s.userData},
      {"Facilities", "Facilities=%s\n", 6, false, "", s.facilities},
      {"", "\n", 1, false, "", ""},
      {"DEVICE=switch", "DEVICE=%s\n", 3, false, "", "switch"},
      {"Type", "Type=%s\n", 3, false, "", s.postScript},
      {"MEDIA", "MEDIA=%s\n", 1, false, "", "isdn"},
      {"Port", "Port=%s\n", 1, false, "", portName},
      {"", "\n", 1, false, "", ""},
      {"DEVICE", "DEVICE=%s\n", 1, false, "", "isdn"},
      {"PhoneNumber", "PhoneNumber=%s\n", 1, false, "", phone},
      {"LineType", "LineType=%d\n", 7, true, "0", n(s.lineType)},
      {"Fallback", "Fallback=%d\n", 7, true, "1", n(s.fallback)},
      {"EnableCompression", "EnableCompression=%d\n", 7, true, "1", n(s.isdnCompression)},
      {"ChannelAggregation", "ChannelAggregation=%s\n", 7, true, "1", s.channels},
  };
  // rest has to go in before tail, which then starts at 55, the X.25 device.
  t.insert(t.end(), rest.begin(), rest.end());
  t.insert(t.end(), tail.begin(), tail.end());

  // True writes the new value; false, for an unconfirmed page or use 0, keeps the old line.
  auto used = [&](int use) {
    switch (use) {
      case 1: return true;
      case 2: return s.networkConfirmed;
      case 3: return s.securityConfirmed;
      case 4: return s.tcpipConfirmed;
      case 5: return s.modemConfirmed;
      case 6: return s.x25Confirmed;
      case 7: return s.isdnConfirmed;
    }
    return false;
  };
  auto old = SplitPieces(oldSection, 127);
  // Old lines are taken in forward order, so repeated keys such as Port and Type pair up with
  // their own records. A key standing before this point is not found again and gets its default,
  // if it has one.
  size_t searchFrom = 0;
  bool slip = false, isdn = false;
  bool pad = x25Device == "pad";
  std::string out, last;
  int i = 0, previous = -1;
  while (i < static_cast<int>(t.size())) {
    // SLIP jumps over 11 to 20, the text authentication and PppIp records; without SLIP the next
    // test jumps over 21 to 24.
    if (i == 11 && s.protocol == 2) {
      slip = true;
      previous = i, i = 21;
      continue;
    }
    if (i == 21 && !slip) {
      previous = i, i = 25;
      continue;
    }
    // A COM port matches none of the three names and goes on with record 27.
    if (i == 27 && previous != -2) {
      previous = -2;  // the port's road is taken once
      if (portName == "Any modem") {
        i = 39;
        continue;
      }
      if (portName == "Any X25") {
        i = 50;
        continue;
      }
      if (portName == "Any ISDN") {
        isdn = true;
        i = 63;
        continue;
      }
    }
    // With the security page confirmed and no script chosen, the switch and Type records are
    // dropped together. Unconfirmed, an old pair is copied if there is one.
    if ((i == 31 || i == 42 || i == 53) && s.securityConfirmed && NoScript(s.preScript)) {
      previous = i + 1, i += 2;
      continue;
    }
    // The COM or Any modem road ends here and goes on with the X.25 device if a PAD is used, else
    // with the script after the dial. previous tells this from arriving by a jump: Any modem
    // reaches 39 with -2, not 38.
    if ((i == 39 && previous == 38) || (i == 50 && previous == 49)) {
      previous = -3, i = pad ? 55 : 60;
      continue;
    }
    if (i == 60 && s.securityConfirmed && NoScript(s.postScript)) break;
    // Records from 63 on are ISDN, so the other roads end here.
    if (i == 63 && !isdn) break;
    const Record& r = t[static_cast<size_t>(i)];
    std::string line;
    if (used(r.use)) {
      line = Fill(r.layout, r.value);
    } else {
      size_t at = searchFrom;
      bool found = false;
      for (; at < old.size(); ++at) {
        if (!BeginsWith(old[at].text, r.key)) continue;
        line = old[at].text + (old[at].end ? "\n" : "");
        // The new layout puts a blank line after the Type of the script before the dial; a copied
        // line has just its own line end, so the blank one is added.
        if (i < 60 && strcmp(r.key, "Type") == 0) line += "\n";
        searchFrom = at + 1;
        found = true;
        break;
      }
      if (!found && r.writeDefault) line = std::string(r.key) + "=" + r.fallback + "\n";
    }
    out += line;
    last = line;
    previous = i;
    ++i;
  }
  // Adds a closing blank line unless the last record was a blank line or wrote nothing.
  if (!last.empty() && last != "\n") out += "\n";
  return out;
}

// run can live on the stack because DialogBoxParamA returns after the dialog is gone. edit has to
// be set first, as EditorProc reads it in WM_INITDIALOG.
int RunEntryEditor(HWND owner, bool edit, char savedMode) {
  g_context.edit = edit;
  EditorRun run;
  run.savedMode = savedMode;
  INT_PTR r = DialogBoxParamA(OwnModule(), MAKEINTRESOURCEA(131), owner, EditorProc, reinterpret_cast<LPARAM>(&run));
  return static_cast<int>(r);
}

void InstallEntryForm() { pel::ras::SetEntryForm(&EntryForm); }

}  // namespace pel::phoneline

// The entry editor's settings pages: modem, X.25, ISDN, security, network protocol, PPP TCP/IP.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs.h"
#include "editor.h"
#include "pbkfile.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"

namespace pel::phoneline {
namespace {

const char kNone[] = "（なし）";
constexpr UINT_PTR kTimer = 1;

std::string Field(HWND dlg, int id, int limit) {
  std::string s(static_cast<size_t>(limit) + 1, '\0');
  GetDlgItemTextA(dlg, id, s.data(), limit + 1);
  s.resize(strlen(s.c_str()));
  return s;
}

bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
void Check(HWND dlg, int id, int on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }
void Enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on); }

// An existing entry's value: the text, or `missing` when the key is not there.
bool Value(const char* key, std::string* out) { return Editing().edit && ReadPhonebookValue(key, out); }
int Number(const char* key, int missing) {
  std::string v;
  return Value(key, &v) ? atoi(v.c_str()) : missing;
}

void AddItems(HWND dlg, int id, const std::vector<std::string>& items) {
  for (const auto& s : items) SendDlgItemMessageA(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
}

void Choose(HWND dlg, int id, const std::string& text) {
  LRESULT at = SendDlgItemMessageA(dlg, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(text.c_str()));
  SendDlgItemMessageA(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(at >= 0 ? at : 0), 0);
}

std::string ComboText(HWND dlg, int id, int limit) { return Field(dlg, id, limit); }

// What every page does besides its own controls: the timer that watches the editor's close
// request, OK and Cancel, and help.
struct Page {
  int id;
  DWORD help;
  void (*init)(HWND);
  bool (*ok)(HWND);       // false keeps the page open
  void (*command)(HWND, int id, int code);
};

INT_PTR CALLBACK PageProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(dlg, DWLP_USER, lp);
    SetTimer(dlg, kTimer, 500, nullptr);
    reinterpret_cast<const Page*>(lp)->init(dlg);
    // A page that put the focus itself keeps it.
    return GetFocus() && IsChild(dlg, GetFocus()) ? FALSE : TRUE;
  }
  auto* page = reinterpret_cast<const Page*>(GetWindowLongPtrA(dlg, DWLP_USER));
  if (!page) return FALSE;
  switch (msg) {
    case WM_TIMER:
      if (wp != kTimer) return FALSE;
      KillTimer(dlg, kTimer);
      if (Editing().closeRequest) {
        EndDialog(dlg, -2);
        return TRUE;
      }
      SetTimer(dlg, kTimer, 500, nullptr);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wp);
      if (id == IDOK) {
        if (page->ok(dlg)) {
          KillTimer(dlg, kTimer);
          EndDialog(dlg, IDOK);
        }
        return TRUE;
      }
      if (id == IDCANCEL) {
        KillTimer(dlg, kTimer);
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (id == 9) {
        Help(dlg, page->help);
        return TRUE;
      }
      if (page->command) page->command(dlg, id, HIWORD(wp));
      return TRUE;
    }
    case WM_DESTROY:
      KillTimer(dlg, kTimer);
      return FALSE;
  }
  return FALSE;
}

int RunPage(HWND owner, const Page& page) {
  return static_cast<int>(DialogBoxParamA(OwnModule(), MAKEINTRESOURCEA(page.id), owner, PageProc,
                                          reinterpret_cast<LPARAM>(&page)));
}

// ---- modem

const char* const kSpeeds[] = {"1200", "2400", "4800", "9600", "14400", "19200", "28800", "38400", "57600", "115200"};

void ModemInit(HWND dlg) {
  EntrySettings& s = Editing().s;
  bool modem = !Editing().deviceName.empty();
  SetDlgItemTextA(dlg, 4, modem ? DoubleAmpersands(Editing().deviceName).c_str() : "任意のモデム ポート");
  for (const char* speed : kSpeeds) SendDlgItemMessageA(dlg, 201, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(speed));
  std::string speed = modem ? "115200" : "";
  int hw = 1, error = 1, compression = 0, manual = 0;
  if (s.modemConfirmed) {
    speed = modem ? (s.speed.empty() ? "115200" : s.speed) : "";
    hw = s.hwFlow, error = s.errorControl, compression = s.compression, manual = s.manualDial;
  } else if (Editing().edit) {
    std::string v;
    bool present = modem ? Value("ConnectBPS", &v) : Value("HwFlowControl", &v);
    if (present) {
      if (modem) speed = v;
      hw = Number("HwFlowControl", 0), error = Number("Protocol", 0), compression = Number("Compression", 0),
      manual = Number("ManualDial", 0);
    }
  }
  SetDlgItemTextA(dlg, 201, speed.c_str());
  if (modem) Choose(dlg, 201, speed);
  Enable(dlg, 1012, modem);
  Enable(dlg, 201, modem);
  if (!modem) SetFocus(GetDlgItem(dlg, 214));
  Check(dlg, 214, hw);
  Check(dlg, 215, error);
  Check(dlg, 216, compression);
  Check(dlg, 217, manual);
}

void ModemCommand(HWND dlg, int id, int) {
  // Compression needs error control, and error control needs flow control.
  if (id == 214 && !Checked(dlg, 214)) Check(dlg, 215, 0), Check(dlg, 216, 0);
  if (id == 215) Checked(dlg, 215) ? Check(dlg, 214, 1) : Check(dlg, 216, 0);
  if (id == 216 && Checked(dlg, 216)) Check(dlg, 214, 1), Check(dlg, 215, 1);
}

bool ModemOk(HWND dlg) {
  EntrySettings& s = Editing().s;
  s.speed = Editing().deviceName.empty() ? "" : ComboText(dlg, 201, 31);
  s.hwFlow = Checked(dlg, 214), s.errorControl = Checked(dlg, 215), s.compression = Checked(dlg, 216),
  s.manualDial = Checked(dlg, 217);
  s.modemConfirmed = true;
  return true;
}

// ---- ISDN

const char* const kLineTypes[] = {"64K デジタル", "56K デジタル", "56K ボイス"};

void IsdnInit(HWND dlg) {
  EntrySettings& s = Editing().s;
  for (const char* t : kLineTypes) SendDlgItemMessageA(dlg, 201, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  int line = 0, fallback = 1, compression = 1;
  std::string channels = "1";
  if (s.isdnConfirmed) {
    line = s.lineType, fallback = s.fallback, compression = s.isdnCompression, channels = s.channels;
  } else if (Editing().edit) {
    std::string v;
    if (Value("LineType", &v)) {
      line = atoi(v.c_str());
      fallback = Number("Fallback", 1), compression = Number("EnableCompression", 1);
      if (!Value("ChannelAggregation", &channels)) channels.assign(1, '1');
    }
  }
  if (line < 0 || line > 2) line = 0;
  SendDlgItemMessageA(dlg, 201, CB_SETCURSEL, static_cast<WPARAM>(line), 0);
  Check(dlg, 214, fallback);
  Check(dlg, 215, compression);
  SetDlgItemTextA(dlg, 202, channels.c_str());
}

void IsdnCommand(HWND dlg, int id, int code) {
  if (id == 202 && code == EN_CHANGE) SendDlgItemMessageA(dlg, 202, EM_LIMITTEXT, 9, 0);
}

bool IsdnOk(HWND dlg) {
  std::string channels = Field(dlg, 202, 9);
  if (!CheckNumberRange(channels, 1, 999999999)) {
    Message(dlg, "1～999999999 の値を入力してください。", kStop);
    SetFocus(GetDlgItem(dlg, 202));
    return false;
  }
  EntrySettings& s = Editing().s;
  s.lineTypeText = ComboText(dlg, 201, 63);
  LRESULT at = SendDlgItemMessageA(dlg, 201, CB_GETCURSEL, 0, 0);
  s.lineType = at < 0 ? 0 : static_cast<int>(at);
  s.fallback = Checked(dlg, 214), s.isdnCompression = Checked(dlg, 215);
  s.channels = channels;
  s.isdnConfirmed = true;
  return true;
}

// ---- X.25

void X25Init(HWND dlg) {
  EntrySettings& s = Editing().s;
  std::vector<std::string> items{kNone};
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, sizeof system);
  std::string text;
  if (ReadTextFile(std::string(system) + "\\ras\\pad.inf", &text))
    for (auto& t : ReadPadTypes(text)) items.push_back(t);
  AddItems(dlg, 201, items);
  for (int id : {1011, 1012, 1013}) SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, 200, 0);
  std::string pad = kNone, address, user, facilities;
  if (s.x25Confirmed) {
    pad = s.padType, address = s.x121, user = s.userData, facilities = s.facilities;
  } else if (Editing().edit) {
    if (!Value("X25Pad", &pad) || pad.empty()) pad = kNone;
    Value("X25Address", &address);
    Value("UserData", &user);
    Value("Facilities", &facilities);
  }
  Choose(dlg, 201, pad);
  SetDlgItemTextA(dlg, 1011, address.c_str());
  SetDlgItemTextA(dlg, 1012, user.c_str());
  SetDlgItemTextA(dlg, 1013, facilities.c_str());
}

bool X25Ok(HWND dlg) {
  EntrySettings& s = Editing().s;
  s.padType = ComboText(dlg, 201, 255);
  s.x121 = Field(dlg, 1011, 255), s.userData = Field(dlg, 1012, 255), s.facilities = Field(dlg, 1013, 255);
  s.x25Confirmed = true;
  return true;
}

// ---- security

const int kAuthRadios[] = {1023, 1024, 1026, 1025};
const std::vector<std::string> kScripts = {kNone, "ターミナル", "Generic login"};

void ApplyEncryptionRule(HWND dlg) { Enable(dlg, 214, Checked(dlg, 1025)); }

void SecurityInit(HWND dlg) {
  EntrySettings& s = Editing().s;
  AddItems(dlg, 201, kScripts);
  AddItems(dlg, 202, kScripts);
  int auth = 0, encryption = 0;
  std::string before, after;
  if (s.securityConfirmed) {
    auth = s.textAuth, encryption = s.encryption, before = s.preScript, after = s.postScript;
  } else if (Editing().edit) {
    std::string v;
    auth = Value("PppTextAuthentication", &v) && !v.empty() ? atoi(v.c_str()) : 0;
    encryption = Number("DataEncryption", 0);
    std::string text;
    if (ReadTextFile(PhonebookPath(), &text)) ReadScriptNames(text, CurrentEntry(), &before, &after);
  }
  if (auth < 0 || auth > 3) auth = 0;
  CheckRadioButton(dlg, 1023, 1026, kAuthRadios[auth]);
  Check(dlg, 214, encryption);
  Choose(dlg, 201, before);
  Choose(dlg, 202, after);
  ApplyEncryptionRule(dlg);
}

void SecurityCommand(HWND dlg, int id, int) {
  for (int radio : kAuthRadios) {
    if (id != radio) continue;
    for (int other : kAuthRadios) Check(dlg, other, other == id);
    ApplyEncryptionRule(dlg);
  }
}

bool SecurityOk(HWND dlg) {
  EntrySettings& s = Editing().s;
  s.textAuth = 0;
  for (int i = 0; i < 4; ++i)
    if (Checked(dlg, kAuthRadios[i])) s.textAuth = i;
  s.encryption = Checked(dlg, 214);
  s.preScript = ComboText(dlg, 201, 63), s.postScript = ComboText(dlg, 202, 63);
  s.securityConfirmed = true;
  return true;
}

// ---- network protocol

void ApplyProtocolRule(HWND dlg) {
  bool ppp = Checked(dlg, 1014);
  for (int id : {1016, 1017, 1018, 1019, 3}) Enable(dlg, id, ppp);
  for (int id : {1020, 1021, 1022, 201}) Enable(dlg, id, !ppp);
}

void ProtocolInit(HWND dlg) {
  EntrySettings& s = Editing().s;
  AddItems(dlg, 201, {"1006", "1500"});
  int protocol = 1, lcp = 1, header = 0, remote = 1, excluded = 0;
  std::string frame = "1006";
  if (s.networkConfirmed) {
    protocol = s.protocol, lcp = s.lcp, header = s.slipHeader, remote = s.slipRemote, excluded = s.excluded;
    frame = s.slipFrame;
  } else if (Editing().edit) {
    protocol = Number("BaseProtocol", 1) == 2 ? 2 : 1;
    if (protocol == 2) {
      header = Number("SlipHeaderCompression", 0), remote = Number("SlipPrioritizeRemote", 1);
      std::string v;
      if (Value("SlipFrameSize", &v)) frame = v;
    }
    lcp = Number("LcpExtensions", 0);
    excluded = Number("ExcludedProtocols", 0);
  }
  if (excluded < 1 || excluded > 7) excluded = 0;
  CheckRadioButton(dlg, 1014, 1015, protocol == 2 ? 1015 : 1014);
  Check(dlg, 1016, !(excluded & 1));
  Check(dlg, 1018, !(excluded & 2));
  Check(dlg, 1017, !(excluded & 4));
  Check(dlg, 1019, lcp);
  Check(dlg, 1020, header);
  Check(dlg, 1021, remote);
  Choose(dlg, 201, frame);
  ApplyProtocolRule(dlg);
}

void ProtocolCommand(HWND dlg, int id, int) {
  if (id == 1014 || id == 1015) {
    CheckRadioButton(dlg, 1014, 1015, id);
    ApplyProtocolRule(dlg);
  }
  if (id == 3) RunTcpIpPage(dlg);
}

bool ProtocolOk(HWND dlg) {
  EntrySettings& s = Editing().s;
  s.protocol = Checked(dlg, 1015) ? 2 : 1;
  s.excluded = 7 - (Checked(dlg, 1016) ? 1 : 0) - (Checked(dlg, 1018) ? 2 : 0) - (Checked(dlg, 1017) ? 4 : 0);
  s.lcp = Checked(dlg, 1019), s.slipHeader = Checked(dlg, 1020), s.slipRemote = Checked(dlg, 1021);
  s.slipFrame = ComboText(dlg, 201, 63);
  s.networkConfirmed = true;
  return true;
}

// ---- PPP TCP/IP

const int kByteEdits[20] = {202, 203, 204, 205, 206, 207, 208, 209, 210, 211,
                            212, 213, 216, 217, 218, 219, 220, 221, 222, 223};
const char* const kAddressKeys[5] = {"PppIpAddress", "PppIpDnsAddress", "PppIpDns2Address", "PppIpWinsAddress",
                                     "PppIpWins2Address"};

void ApplyAddressRule(HWND dlg) {
  bool ip = Checked(dlg, 1024), names = Checked(dlg, 1025);
  Enable(dlg, 1029, ip);
  for (int i = 0; i < 4; ++i) Enable(dlg, kByteEdits[i], ip);
  for (int id = 1030; id <= 1033; ++id) Enable(dlg, id, names);
  for (int i = 4; i < 20; ++i) Enable(dlg, kByteEdits[i], names);
}

void TcpIpInit(HWND dlg) {
  EntrySettings& s = Editing().s;
  for (int id : kByteEdits) SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, 3, 0);
  int assign = 1, names = 1, vj = 1, remote = 1;
  std::string bytes[20];
  for (auto& b : bytes) b.assign(1, '0');
  if (s.tcpipConfirmed) {
    assign = s.ipAssign, names = s.nameAssign, vj = s.vj, remote = s.ipRemote;
    for (int i = 0; i < 20; ++i) bytes[i] = s.ipBytes[i];
  } else if (Editing().edit) {
    assign = Number("PppIpAssign", 1);
    names = Number("PppIpNameAssign", 1);
    for (int a = 0; a < 5; ++a) {
      std::string v;
      if (Value(kAddressKeys[a], &v)) SplitIpAddress(v, &bytes[a * 4]);
    }
    vj = Number("PppIpVjCompression", 1);
    remote = Number("PppIpPrioritizeRemote", 1);
  }
  CheckRadioButton(dlg, 1023, 1024, assign == 2 ? 1024 : 1023);
  Check(dlg, 1026, names != 2);
  Check(dlg, 1025, names == 2);
  for (int i = 0; i < 20; ++i) SetDlgItemTextA(dlg, kByteEdits[i], bytes[i].c_str());
  Check(dlg, 214, vj);
  Check(dlg, 215, remote);
  ApplyAddressRule(dlg);
}

void TcpIpCommand(HWND dlg, int id, int code) {
  if (id == 1023 || id == 1024) {
    CheckRadioButton(dlg, 1023, 1024, id);
    ApplyAddressRule(dlg);
    return;
  }
  if (id == 1025 || id == 1026) {
    Check(dlg, 1025, id == 1025);
    Check(dlg, 1026, id == 1026);
    ApplyAddressRule(dlg);
    return;
  }
  if (code != EN_CHANGE) return;
  for (int i = 0; i < 20; ++i) {
    if (kByteEdits[i] != id || i % 4 == 3) continue;
    if (Field(dlg, id, 3).size() < 3) return;
    HWND next = GetDlgItem(dlg, kByteEdits[i + 1]);
    SetFocus(next);
    SendMessageA(next, EM_SETSEL, 0, -1);
    SendMessageA(next, EM_SCROLLCARET, 0, 0);
  }
}

bool CheckByteField(HWND dlg, int id) {
  std::string text = Field(dlg, id, 3);
  if (text.empty()) {
    SetDlgItemTextA(dlg, id, "0");
    return true;
  }
  if (CheckNumberRange(text, 0, 255)) return true;
  MessageBeep(MB_OK);
  Message(dlg, "0～255 の値を入力してください。", MB_OK);
  HWND edit = GetDlgItem(dlg, id);
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  return false;
}

bool TcpIpOk(HWND dlg) {
  for (int id : kByteEdits)
    if (!CheckByteField(dlg, id)) return false;
  EntrySettings& s = Editing().s;
  s.vj = Checked(dlg, 214), s.ipRemote = Checked(dlg, 215);
  for (int i = 0; i < 20; ++i) s.ipBytes[i] = Field(dlg, kByteEdits[i], 7);
  std::string* addresses[5] = {&s.ipAddress, &s.dns, &s.dns2, &s.wins, &s.wins2};
  for (int a = 0; a < 5; ++a)
    *addresses[a] = s.ipBytes[a * 4] + "." + s.ipBytes[a * 4 + 1] + "." + s.ipBytes[a * 4 + 2] + "." + s.ipBytes[a * 4 + 3];
  s.ipAssign = Checked(dlg, 1024) ? 2 : 1;
  s.nameAssign = Checked(dlg, 1025) ? 2 : 1;
  s.tcpipConfirmed = true;
  return true;
}

const Page kModemPage{132, 108, ModemInit, ModemOk, ModemCommand};
const Page kX25Page{133, 109, X25Init, X25Ok, nullptr};
const Page kIsdnPage{136, 110, IsdnInit, IsdnOk, IsdnCommand};
const Page kSecurityPage{140, 113, SecurityInit, SecurityOk, SecurityCommand};
const Page kProtocolPage{138, 111, ProtocolInit, ProtocolOk, ProtocolCommand};
const Page kTcpIpPage{142, 112, TcpIpInit, TcpIpOk, TcpIpCommand};

}  // namespace

void SplitIpAddress(const std::string& value, std::string* four) {
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    size_t dot = value.find('.', at);
    if (dot == std::string::npos) {
      four[i] = value.substr(std::min(at, value.size()));
      at = value.size();
      continue;
    }
    four[i] = value.substr(at, dot - at);
    at = dot + 1;
  }
  size_t last = value.rfind('.');
  four[3] = last == std::string::npos ? "" : value.substr(last + 1);
  for (int i = 0; i < 4; ++i)
    if (four[i].size() > 7) four[i].resize(7);
}

int RunModemPage(HWND owner) { return RunPage(owner, kModemPage); }
int RunX25Page(HWND owner) { return RunPage(owner, kX25Page); }
int RunIsdnPage(HWND owner) { return RunPage(owner, kIsdnPage); }
int RunSecurityPage(HWND owner) { return RunPage(owner, kSecurityPage); }
int RunProtocolPage(HWND owner) { return RunPage(owner, kProtocolPage); }
int RunTcpIpPage(HWND owner) { return RunPage(owner, kTcpIpPage); }

}  // namespace pel::phoneline

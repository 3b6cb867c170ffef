// The phonebook entry editor of Windows NT 3.x and the settings pages it opens. They share the
// editing context below while the editor is open.
#pragma once

#include <string>
#include <vector>

#include "win32/windows.h"

namespace pel::phoneline {

struct EntrySettings {
  // network protocol page
  bool networkConfirmed = false;
  int protocol = 0, excluded = 0, lcp = 0, slipHeader = 0, slipRemote = 0;
  std::string slipFrame;
  // security page
  bool securityConfirmed = false;
  int encryption = 0, textAuth = 0;
  std::string preScript, postScript;
  // PPP TCP/IP page
  bool tcpipConfirmed = false;
  int ipRemote = 0, vj = 0, ipAssign = 0, nameAssign = 0;
  std::string ipAddress, dns, dns2, wins, wins2;
  std::string ipBytes[20];
  // modem page
  bool modemConfirmed = false;
  std::string speed;
  int manualDial = 0, hwFlow = 0, errorControl = 0, compression = 0;
  // X.25 page
  bool x25Confirmed = false;
  std::string padType, x121, userData, facilities;
  // ISDN page
  bool isdnConfirmed = false;
  std::string lineTypeText, channels;
  int lineType = 0, fallback = 0, isdnCompression = 0;
};

struct EditContext {
  EntrySettings s;
  bool edit = false;       // an existing entry (named by the current entry)
  bool closeRequest = false;
  std::string deviceName;  // of the chosen port; empty: no modem
};
EditContext& Editing();

// The value of the first line beginning with `key` in the current entry's section; false when
// the file, the section or the key is missing.
bool ReadPhonebookValue(const char* key, std::string* value);
bool PhonebookValue(const std::string& phonebookText, const std::string& entry, const char* key, std::string* value);
// A "[.Prefix]" or "[.Suffix]" section: its items (at most 64 bytes each) and the chosen one's
// text ("" when none).
void ReadNumberSection(const std::string& phonebookText, const char* header, std::vector<std::string>* items,
                       std::string* chosen);
// The scripts before and after dialing of the entry's section ("" when none).
void ReadScriptNames(const std::string& phonebookText, const std::string& entry, std::string* before,
                     std::string* after);
// The PAD types of a pad.inf text.
std::vector<std::string> ReadPadTypes(const std::string& text);
bool CheckNumberRange(const std::string& text, unsigned long long low, unsigned long long high);
// Cuts an address at its dots into four texts (up to 7 bytes each).
void SplitIpAddress(const std::string& value, std::string* four);

// The new section text of the current edit (the writer's table walked against the old section).
std::string BuildEntrySection(const std::string& name, const std::string& description, int autoLogon,
                              const std::string& portName, const std::string& phone, const std::string& oldSection,
                              const std::string& x25Media, const std::string& x25Device, const std::string& padLine);

// CPhonebookEntryDlg: 1 written, 2 cancelled, −2 aborted because the phonebook mode changed.
int RunEntryEditor(HWND owner, bool edit, char savedMode);
int RunNumberDialog();

// The pages: IDOK, IDCANCEL or −2.
int RunModemPage(HWND owner);
int RunX25Page(HWND owner);
int RunIsdnPage(HWND owner);
int RunSecurityPage(HWND owner);
int RunProtocolPage(HWND owner);
int RunTcpIpPage(HWND owner);

// The RAS stand-in's entry dialogs open the editor through this.
void InstallEntryForm();

}  // namespace pel::phoneline

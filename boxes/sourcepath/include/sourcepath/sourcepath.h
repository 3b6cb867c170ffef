// The source-path record of a box: its file-folder, mail and communication-log sources, kept
// enciphered in the box key's value "Source" with the pad count in "SourceC". The manager, the
// wizard and the scheduler all read and write it through these functions.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "win32/windows.h"

namespace sourcepath {

// The key text of the record's cipher, shared by every reader and writer.
inline constexpr char kRecordKey[] = "GRELMOVA";

enum SourceKind { kKindUnknown = -1, kKindWeb = 0, kKindMail = 1, kKindFolder = 2, kKindLog = 3 };

// One record as stored: the address, the sub-folder flag byte and the items in stored order.
struct RawEntry {
  std::string address;
  char flag = '0';
  std::vector<std::pair<char, std::string>> items;  // tag letter (as stored) and bytes
};

// One source as the manager shows it.
struct Source {
  int kind = kKindUnknown;
  std::string address;  // "file:///D:/x/", "x-mail-...", "x-Log:///n"
  std::string name;     // display name
  bool subfolders = false;
  std::string user, password, data;
};

// Plain content of the value for the given sources (web sources are left out); "\0\0" when
// none is left.
std::string Compose(const std::vector<Source>& sources);

// Pads to a multiple of 8 and enciphers in place under `keyText`; returns the pad count.
int Encipher(std::string* bytes, const char* keyText = kRecordKey);
// Deciphers in place and drops `pad` bytes; false when the sizes do not fit.
bool Decipher(std::string* bytes, int pad, const char* keyText = kRecordKey);

// Splits plain content into records. Tolerant: items in any order, unknown tags skipped.
// False (and no entries) when a record cannot be parsed; a value of 2 bytes or less is empty.
bool ParseEntries(const std::string& plain, std::vector<RawEntry>* out);

// Kind, address and display name of a stored record.
Source Describe(const RawEntry& raw);

// Reads the box's value (deciphered when "SourceC" is present). False when it cannot be
// read or parsed; a box without the value gives true and no entries.
bool LoadEntries(DWORD box, std::vector<RawEntry>* out);
bool Load(DWORD box, std::vector<Source>* out);
// Stores the sources of a box. "SourceC" is written first and the value after it; when the
// value cannot be written the old pad count is put back, so the old value stays readable.
bool Store(DWORD box, const std::vector<Source>& sources);

}  // namespace sourcepath

/*
 * Gives the builder's tests their registry values, event-log lines and enciphered texts through
 * free functions that hold no state of their own. SetDword and SetText turn a value into raw bytes
 * and hand them to SetValue, which creates the key before it writes. In the other direction
 * EventLogLines gets its raw lines from FileLines, splits them into fields and undoes the escapes.
 * What one call writes stays in the registry or under the state root, so tests that need a clean
 * start must set up their own root first.
 */
#include "fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "lwdbbld/providers.h"
#include "pel/testing.h"
#include "sundries32/sundries32.h"
#include "win32/stateroot.h"

namespace bldtest {

// A failed ASSERT returns from this helper alone: the calling test is marked as failed but runs
// on.
void SetValue(const std::string& key, const char* name, DWORD type, const std::string& bytes) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

void SetDword(const std::string& key, const char* name, DWORD value) {
  SetValue(key, name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value));
}

void SetText(const std::string& key, const char* name, const std::string& text) {
  // The closing NUL counts in the size of a REG_SZ value, so "txt" is stored as four bytes.
  SetValue(key, name, REG_SZ, text + '\0');
}

bool RegisterFileStore() {
  if (pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("filestore.so")}) != 0)
    return false;
  SetText(std::string(lwdbbld::kStorageProvidersKey) + "file\\CLSID", "", "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
  SetText("SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\AsText", "1", "txt");
  return true;
}

void CreateKey(const std::string& key) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

bool ReadDword(const std::string& key, const char* name, DWORD* value) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = sizeof *value;
  // A value longer than four bytes makes the query fail; one of another type that fits may
  // overwrite *value although the result is false.
  LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS && type == REG_DWORD;
}

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::vector<std::string>> EventLogLines() {
  std::vector<std::vector<std::string>> out;
  std::ifstream probe(pel::win32::EventLogPath());
  if (!probe) return out;
  for (const std::string& line : FileLines(pel::win32::EventLogPath())) {
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\t') {
        fields.push_back(field);
        field.clear();
      } else if (line[i] == '\\' && i + 1 < line.size()) {
        // Taking the escaped character here keeps a backslash pair followed by "t" as a backslash
        // and a "t", not a tab. Real tabs have split the line already, so an escaped one stays
        // inside its field.
        char c = line[++i];
        field += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
      } else {
        field += line[i];
      }
    }
    fields.push_back(field);
    // A field that cannot be converted keeps its bytes as read.
    for (std::string& f : fields) f = pel::cp932::FromUtf8(f).value_or(f);
    out.push_back(fields);
  }
  return out;
}

std::optional<std::string> AfterStamp(const std::string& line, const std::string& shape) {
  if (line.size() < shape.size()) return std::nullopt;
  for (size_t i = 0; i < shape.size(); ++i) {
    char c = line[i];
    bool digit = c >= '0' && c <= '9';
    // With "_#" both " 3" and "03" pass, while "3/" fails at the "_".
    bool ok = shape[i] == '#' ? digit : shape[i] == '_' ? digit || c == ' ' : c == shape[i];
    if (!ok) return std::nullopt;
  }
  return line.substr(shape.size());
}

void ReportWindows95() { pel::testing::WriteFile(pel::StateRoot() + "/osversion", "win95\n"); }

std::string Hex(const std::string& bytes) {
  std::string out;
  char two[3];
  // As a signed char, 0x82 would be widened to ffffff82 and cut to "ff" by the three-byte buffer.
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

std::string EncipheredHex(const std::string& text, const char* keyText) {
  std::string bytes = text;
  // Rounds up to whole blocks of eight: 5 bytes become 8, 8 stay 8 and an empty text stays empty.
  bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
  BYTE key[SUN_KEY_BYTES] = {};
  // Reads eight bytes whatever the length, so keyText must have at least that many.
  std::memcpy(key, keyText, 8);
  SunCipherKeySetup(key);
  SunEncipher(bytes.data(), static_cast<DWORD>(bytes.size()), key);
  return Hex(bytes);
}

bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    Sleep(10);
  }
  // One last look, for a condition that came true during the final sleep.
  return condition();
}

}  // namespace bldtest

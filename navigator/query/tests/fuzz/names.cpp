// Box Names and set names of arbitrary bytes, as another program can leave them in the registry:
// stored as a box-list entry and a set, read back, and put through every path form and text
// function. Characters are never split and the readers never read past a value.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qvquery/qvwrappers.h"
#include "qvquery/querysession.h"
#include "win32/codepage.h"

namespace {

bool Whole(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && ++i >= s.size()) return false;
  return true;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 600) return 0;
  std::string name(reinterpret_cast<const char*>(data), size);
  if (name.find('\0') != std::string::npos) name.resize(name.find('\0'));
  Check(CQuerySession::BoxDisplayName(name).size() <= name.size());
  Check(CQuerySession::BoxFolderOf(name).size() <= name.size());
  std::string slashed = CQuerySession::SlashPathExceptLast(name);
  Check(slashed.size() == name.size() || slashed.size() == name.size() + 1);
  Check(CQuerySession::ToBackslashPath(name).size() == name.size());
  std::string set = name;
  int valid = CQuerySession::ValidateSetName(set);
  Check(valid >= 0 && valid <= 3 && set.size() <= name.size());
  if (Whole(name)) {
    std::string fitted = name;
    FitTextToWidth(fitted, [](const std::string& t) { return static_cast<int>(t.size()) * 7; }, static_cast<int>(size % 97));
    Check(Whole(fitted));
    Check(fitted == name || fitted.size() >= 3);
  }
  std::string resolved = "x";
  ResolveUncPath(name, resolved);
  Check(resolved.empty());

  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER\\DataBases\\1", 0, nullptr, 0,
                      KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
    // A string without its terminator, or bytes of another type.
    RegSetValueExA(key, "Name", 0, size % 2 ? REG_SZ : REG_BINARY, data, static_cast<DWORD>(size));
    DWORD lang = size % 4;
    RegSetValueExA(key, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lang), sizeof lang);
    RegCloseKey(key);
  }
  CQuerySession s;
  int counts[2];
  s.CountBoxesByLanguage(counts);
  Check(counts[0] + counts[1] <= 1);
  s.IsBoxListed(name);
  if (valid == 0 && !set.empty()) {
    s.queryLanguage = 0;
    std::vector<std::string> boxes;
    s.ReadBoxSet(set, boxes, 0);
    Check(boxes.size() == static_cast<size_t>(kQvSelectionLimit));
  }
  return 0;
}

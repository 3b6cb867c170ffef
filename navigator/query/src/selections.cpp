// Selections, box sets and the initial selection.
#include <cstring>

#include "com/com.h"
#include "profiletext.h"
#include "qvquery/querysession.h"
#include "win32/codepage.h"

namespace {

constexpr char kProductKey[] = "LWHF\\1.0";
constexpr char kSetKey[] = "LWHF\\1.0\\USER\\DBSet";
constexpr char kOwnKey[] = "Common\\Thoughtloom\\1.0";
constexpr char kOwnInitList[] = "Common\\Thoughtloom\\1.0\\USER\\InitDB\\DataBases";

// ASCII letters fold; trail bytes are never folded.
std::string FoldCase(const std::string& s) {
  std::string out = s;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (pel::cp932::IsLeadByte(c) && i + 1 < out.size()) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The start of the last character (scanning forward from the start), npos for an empty text.
size_t LastCharStart(const std::string& s) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    last = i;
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ++i;
  }
  return last;
}

void TrimLeft(std::string& s) {
  for (;;) {
    size_t i = 0;
    while (i < s.size() && IsBlank(static_cast<unsigned char>(s[i]))) ++i;
    s.erase(0, i);
    if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0x81 && static_cast<unsigned char>(s[1]) == 0x40) {
      s.erase(0, 2);
      continue;
    }
    return;
  }
}

void TrimRight(std::string& s) {
  for (;;) {
    while (!s.empty() && IsBlank(static_cast<unsigned char>(s.back()))) s.pop_back();
    // The ideographic space only where it is a whole character, not a trail byte and a blank.
    size_t last = LastCharStart(s);
    if (last != std::string::npos && last + 2 == s.size() && static_cast<unsigned char>(s[last]) == 0x81 &&
        static_cast<unsigned char>(s[last + 1]) == 0x40) {
      s.resize(last);
      continue;
    }
    return;
  }
}

}  // namespace

int CQuerySession::GetListLanguage(int dialogId) const {
  if (dialogId == kQvBoxChoiceDialog) return queryLanguage;
  if (dialogId == kQvSetEditDialog) return setLanguage;
  return -1;
}

void CQuerySession::StoreSlot() {
  if (queryLanguage != 0 && queryLanguage != 1) return;
  SessionSlot& s = querySlots[queryLanguage];
  s.rs = rs, s.ss = ss, s.ssv = ssv, s.ds = ds;
  s.checkedCount = checkedCount;
  s.selected = selected;
}

void CQuerySession::LoadSlot(int language) {
  const SessionSlot& s = querySlots[language];
  rs = s.rs, ss = s.ss, ssv = s.ssv, ds = s.ds;
  checkedCount = s.checkedCount;
  selected = s.selected;
}

void CQuerySession::SetListLanguage(int dialogId, int language) {
  if (dialogId == kQvSetEditDialog) {
    setLanguage = language;
    return;
  }
  if (dialogId != kQvBoxChoiceDialog || (language != 0 && language != 1)) return;
  StoreSlot();
  LoadSlot(language);
  queryLanguage = language;  // the loaded members are this slot's from here on
  if (!ds) {
    OpenSession(language, 0);
    querySlots[language].checkedCount = checkedCount;
  }
}

void CQuerySession::StoreCheckedBoxes(int dialogId, const CPLLWListViewCtrl& list) {
  std::vector<std::string>* target = nullptr;
  if (dialogId == kQvBoxChoiceDialog && (queryLanguage == 0 || queryLanguage == 1))
    target = &choiceSelection[queryLanguage];
  else if (dialogId == kQvSetEditDialog && (setLanguage == 0 || setLanguage == 1))
    target = &setEditSelection[setLanguage];
  if (!target) return;
  target->clear();
  target->resize(static_cast<size_t>(selectionLimit));
  size_t next = 0;
  long rows = list.RowCount();
  for (long r = 1; r <= rows && next < target->size(); ++r) {
    CQvDispatch row = list.GetRow(r);
    if (CPLLWListViewCtrl::GetRowTagLong(row) != 1) continue;
    (*target)[next++] = CPLLWListViewCtrl::GetCellText(row, "DBName");
  }
}

void CQuerySession::JoinCheckedBoxNames(const CPLLWListViewCtrl& list, std::string& out, const char* separator) {
  StoreCheckedBoxes(kQvBoxChoiceDialog, list);
  if (queryLanguage != 0 && queryLanguage != 1) return;
  const std::vector<std::string>& names = choiceSelection[queryLanguage];
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) continue;
    if (i != 0 && separator) out.append(separator);
    out.append(BoxDisplayName(names[i]));
  }
}

void CQuerySession::SaveBoxSet(int dialogId, const std::string& name, const CPLLWListViewCtrl* list) {
  const std::vector<std::string>* source = nullptr;
  if (dialogId == kQvBoxChoiceDialog && (queryLanguage == 0 || queryLanguage == 1)) {
    source = &choiceSelection[queryLanguage];
  } else if (dialogId == kQvSetEditDialog && (setLanguage == 0 || setLanguage == 1)) {
    if (list) StoreCheckedBoxes(kQvSetEditDialog, *list);
    source = &setEditSelection[setLanguage];
  }
  if (!source || name.empty()) return;
  profile.Open(kSetKey);
  profile.DeleteSection(name.c_str());
  for (int i = 0; i < selectionLimit && static_cast<size_t>(i) < source->size(); ++i) {
    const std::string& box = (*source)[static_cast<size_t>(i)];
    if (box.empty()) break;
    profile.WriteString(name.c_str(), std::to_string(i + 1).c_str(), box.c_str());
  }
  profile.Close();
}

int CQuerySession::DeleteBoxSet(const std::string& name) {
  if (name.empty()) return 0;
  profile.Open(kSetKey);
  int done = profile.DeleteSection(name.c_str());
  profile.Close();
  return done;
}

int CQuerySession::EnumBoxSets(std::vector<std::string>& out) {
  out.clear();
  out.resize(32);
  profile.Open(kProductKey);
  HKEY sets = profile.OpenSubKey("USER\\DBSet");
  int count = 0;
  if (sets) {
    char sub[260];
    for (DWORD i = 0; profile.EnumSubKey(sets, i, sub, sizeof sub); ++i) {
      if (static_cast<size_t>(count) >= out.size()) out.resize(out.size() + 32);
      out[static_cast<size_t>(count++)] = sub;
    }
    profile.CloseSubKey(sets);
  }
  profile.Close();
  return count;
}

int CQuerySession::BoxSetExists(const std::string& name) {
  std::vector<std::string> sets;
  int n = EnumBoxSets(sets);
  std::string key = FoldCase(name);
  for (int i = 0; i < n; ++i)
    if (FoldCase(sets[static_cast<size_t>(i)]) == key) return 1;
  return 0;
}

int CQuerySession::ValidateSetName(std::string& name) {
  TrimLeft(name);
  TrimRight(name);
  if (name.empty()) return 1;
  if (pel::com::WideFromCp932(name).size() > 64) return 2;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (pel::cp932::IsLeadByte(c)) {
      ++i;
      continue;
    }
    if (std::strchr("\"*/:<>?\\|", c) && c) return 3;
  }
  return 0;
}

std::string CQuerySession::MessageName(const std::string& name) const {
  std::string resolved;
  ResolveUncPath(name, resolved);
  return resolved.empty() ? name : resolved;
}

void CQuerySession::ReportMissingBox(const std::string& name) {
  std::string text = "情報ボックス ";
  text.append(MessageName(name)).append(" が見つかりません。");
  ShowMessage(text);
}

void CQuerySession::TakeListedBoxes(const std::vector<std::string>& names, std::vector<std::string>& out, int check) {
  for (size_t i = 0; i < names.size() && i < out.size(); ++i) {
    if (names[i].empty()) continue;
    if (check && !IsBoxListed(names[i])) {
      ReportMissingBox(names[i]);  // only the first: the rest is taken untested
      check = 0;
      continue;
    }
    out[i] = names[i];
  }
}

void CQuerySession::ReadBoxSet(const std::string& name, std::vector<std::string>& out, int check) {
  out.clear();
  out.resize(static_cast<size_t>(selectionLimit));
  profile.Open(kProductKey);
  HKEY sets = profile.OpenSubKey("USER\\DBSet");
  profile.CloseSubKey(sets);
  std::vector<std::string> names(static_cast<size_t>(selectionLimit));
  if (sets) {
    std::string section = "USER\\DBSet\\" + name;
    for (int i = 1; i <= selectionLimit; ++i)
      QvReadProfileText(profile, section.c_str(), std::to_string(i).c_str(), &names[static_cast<size_t>(i - 1)]);
  }
  profile.Close();
  TakeListedBoxes(names, out, check);
}

int CQuerySession::GetInitialSetName(std::string* out) {
  profile.Open(kOwnKey);
  std::string name;
  QvReadProfileText(profile, "USER\\InitDB", "DBSet", &name);
  profile.Close();
  if (name.empty()) return 0;
  if (out) *out = name;
  return 1;
}

void CQuerySession::SetInitialSetName(const std::string& name) {
  profile.Open(kOwnKey);
  profile.WriteString("USER\\InitDB", "DBSet", name.c_str());
  profile.Close();
  SetListLanguage(kQvBoxChoiceDialog, InitialLanguage());
  OpenBoxes();
}

void CQuerySession::ReadInitialBoxes(std::vector<std::string>& out, int check) {
  out.clear();
  out.resize(static_cast<size_t>(selectionLimit));
  std::vector<std::string> names;
  profile.Open(kOwnInitList);
  HKEY list = profile.OpenSubKey("");
  if (list) {
    char sub[260];
    for (DWORD k = 0; static_cast<int>(k) < selectionLimit && profile.EnumSubKey(list, k, sub, sizeof sub); ++k) {
      std::string box;
      if (!QvReadProfileText(profile, sub, "", &box)) box.clear();
      names.push_back(box);
    }
    profile.CloseSubKey(list);
  }
  profile.Close();
  TakeListedBoxes(names, out, check);
}

void CQuerySession::ReadProductInitialBoxes(std::vector<std::string>& out) {
  out.clear();
  out.resize(static_cast<size_t>(selectionLimit));
  profile.Open(kProductKey);
  for (int i = 1; i <= selectionLimit; ++i)
    if (!QvReadProfileText(profile, "USER\\InitDB\\DataBases", std::to_string(i).c_str(), &out[static_cast<size_t>(i - 1)]))
      break;
  profile.Close();
}

void CQuerySession::ReadInitialSetBoxes(std::vector<std::string>& out, int check) {
  out.clear();
  out.resize(static_cast<size_t>(selectionLimit));
  std::string name;
  if (GetInitialSetName(&name)) ReadBoxSet(name, out, check);
}

void CQuerySession::SaveInitialBoxes(const CPLLWListViewCtrl& list) {
  long rows = list.RowCount();
  if (rows <= 0) return;
  std::vector<std::string> names;
  for (long r = 1; r <= rows; ++r) {
    CQvDispatch row = list.GetRow(r);
    if (CPLLWListViewCtrl::GetRowTagLong(row) == 1) names.push_back(CPLLWListViewCtrl::GetCellText(row, "DBName"));
  }
  profile.Open(kOwnInitList);
  HKEY list_key = profile.OpenSubKey("");
  if (list_key) {
    char sub[260];
    // A subkey that cannot be deleted ends the clearing rather than looping on it.
    while (profile.EnumSubKey(list_key, 0, sub, sizeof sub) && profile.DeleteSection(sub)) {
    }
    profile.CloseSubKey(list_key);
  }
  for (size_t i = 0; i < names.size(); ++i) profile.WriteString(std::to_string(i + 1).c_str(), "", names[i].c_str());
  profile.Close();
  profile.Open(kOwnKey);
  profile.WriteString("USER\\InitDB", "DBSet", "");
  profile.Close();
}

void CQuerySession::ReadInitialSelection(std::vector<std::string>& out, int check) {
  if (GetInitialSetName())
    ReadInitialSetBoxes(out, check);
  else
    ReadInitialBoxes(out, check);
  for (const std::string& n : out)
    if (!n.empty()) return;
  ReadProductInitialBoxes(out);
}

int CQuerySession::InitialLanguage() {
  std::vector<std::string> boxes;
  ReadInitialSelection(boxes, 0);
  for (const std::string& n : boxes) {
    if (n.empty()) continue;
    int v = GetBoxValue(n, 0);
    if (v == 1 || v == 2) return v - 1;
  }
  return 0;
}

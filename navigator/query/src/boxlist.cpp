// The search-side box list and the scheduler's records as the navigator reads them, and the
// path forms of a box Name.
#include <cstring>

#include "profiletext.h"
#include "qvquery/querysession.h"
#include "win32/codepage.h"
#include "win32/path.h"

namespace {

constexpr char kProductKey[] = "LWHF\\1.0";
constexpr char kBoxList[] = "USER\\DataBases";

int ReadInt(CQvProfile& profile, const char* section, const char* name) {
  int v = -1;
  profile.GetInt(section, name, &v, -1);
  return v;
}

// Walks the box-list entries in enumeration order until `visit` answers false.
template <class Visit>
void ForEachEntry(CQvProfile& profile, Visit visit) {
  profile.Open(kProductKey);
  HKEY list = profile.OpenSubKey(kBoxList);
  if (list) {
    char sub[260];
    for (DWORD i = 0; profile.EnumSubKey(list, i, sub, sizeof sub); ++i) {
      std::string section = std::string(kBoxList) + "\\" + sub;
      BoxListEntry e;
      if (!QvReadProfileText(profile, section.c_str(), "Name", &e.name)) continue;
      e.language = ReadInt(profile, section.c_str(), "Language");
      e.status = ReadInt(profile, section.c_str(), "Status");
      if (!visit(e)) break;
    }
    profile.CloseSubKey(list);
  }
  profile.Close();
}

// The scheduler's status of the first record whose Path is `folder`: 0 when none matches, -1
// when its box key cannot be opened.
int SchedulerStatus(const std::string& folder, bool* opened) {
  CQvProfile own;
  own.Open("boxclock");
  HKEY boxes = own.OpenSubKey("Database");
  *opened = boxes != nullptr;
  if (!boxes) return -1;
  int status = 0;
  char sub[260];
  for (DWORD i = 0; own.EnumSubKey(boxes, i, sub, sizeof sub); ++i) {
    std::string section = std::string("Database\\") + sub, path;
    if (!QvReadProfileText(own, section.c_str(), "Path", &path) || !CQuerySession::SameBox(path, folder)) continue;
    status = ReadInt(own, section.c_str(), "Status");
    break;
  }
  own.CloseSubKey(boxes);
  return status;
}

}  // namespace

bool CQuerySession::FindEntry(const std::string& name, BoxListEntry* found) {
  bool hit = false;
  ForEachEntry(profile, [&](const BoxListEntry& e) {
    if (!SameBox(e.name, name)) return true;
    *found = e;
    hit = true;
    return false;
  });
  return hit;
}

std::vector<BoxListEntry> CQuerySession::ReadBoxList(int language) {
  std::vector<BoxListEntry> out;
  ForEachEntry(profile, [&](const BoxListEntry& e) {
    if (language < 0 ? (e.language == 1 || e.language == 2) : e.language == language + 1) out.push_back(e);
    return true;
  });
  return out;
}

void CQuerySession::CountBoxesByLanguage(int counts[2]) {
  counts[0] = counts[1] = 0;
  ForEachEntry(profile, [&](const BoxListEntry& e) {
    if (e.language == 1 || e.language == 2) ++counts[e.language - 1];
    return true;
  });
}

int CQuerySession::CountBoxes() {
  int counts[2];
  CountBoxesByLanguage(counts);
  return counts[0] + counts[1];
}

int CQuerySession::GetBoxValue(const std::string& name, int which) {
  profile.Open(kProductKey);
  HKEY list = profile.OpenSubKey(kBoxList);
  profile.CloseSubKey(list);
  profile.Close();
  if (!list) return 0;
  BoxListEntry e;
  if (!FindEntry(name, &e)) return -1;
  return which ? e.status : e.language;
}

int CQuerySession::IsBoxListed(const std::string& name) {
  BoxListEntry e;
  return FindEntry(name, &e) ? 1 : 0;
}

int CQuerySession::GetSchedulerBoxStatus(const std::string& folder) {
  bool opened;
  return SchedulerStatus(folder, &opened);
}

std::string CQuerySession::GetBoxAttributeText(const std::string& name, int listStatus) {
  std::string available = "○";
  if (listStatus == 1) available += "(参照)";
  bool opened;
  int s = SchedulerStatus(name, &opened);
  // Without the scheduler's key nothing says the box is busy: it shows as available.
  if (!opened) return available;
  switch (s) {
    case 1: return "×(未作成)";
    case 2: case 4: case 6: return "×(作成中)";
    case 8: case 9: case 10: case 11: case 12: case 13: return "×(エラー)";
    case 14: case 15: case 16: return "×(作成待ち)";
    default: return available;
  }
}

// The Name ends at the last separator. "\" and "/" are one separator: a folder written either
// way names the same box (pel::win32::FolderForm), so it shows and splits the same.
std::string CQuerySession::BoxDisplayName(const std::string& name) {
  size_t cut = pel::cp932::LastSeparator(name);
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string CQuerySession::ToBackslashPath(std::string path) {
  // A plain Linux path keeps "/" throughout: with "\" it would name a folder of the current drive.
  const bool linux = !path.empty() && path[0] == '/';
  for (size_t i = 0; i < path.size(); ++i) {
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (path[i] == '/' || path[i] == '\\') path[i] = linux ? '/' : '\\';
  }
  return path;
}

std::string CQuerySession::BoxFolderOf(const std::string& path) {
  size_t cut = pel::cp932::LastSeparator(path);
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string CQuerySession::SlashPathExceptLast(const std::string& path) {
  if (path.empty()) return path;
  std::string out = path;
  const size_t last = pel::cp932::LastSeparator(out);
  if (last == std::string::npos) return "\\" + out;
  for (size_t i = 0; i < out.size(); ++i) {
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
      ++i;
      continue;
    }
    if (out[i] == '\\' || out[i] == '/') out[i] = i == last ? '\\' : '/';
  }
  return out;
}

bool CQuerySession::SameBox(const std::string& a, const std::string& b) { return pel::win32::SameFolder(a, b); }

std::string CQuerySession::GetSelectedBox(int i) const {
  if (i < 0 || i >= selectionLimit || static_cast<size_t>(i) >= selected.size()) return {};
  return selected[static_cast<size_t>(i)];
}

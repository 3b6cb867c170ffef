// Work copy, clearing, copying and swapping of database folders, and the nobody blanking.
#include "lwdbbld/folders.h"

#include <string>

#include "lwdbbld/logs.h"
#include "lwdbbld/text.h"
#include "ovkit/transact.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/windows.h"
#include "win32/codepage.h"

using pel::win32::UniqueFind;
using pel::win32::UniqueHandle;

namespace lwdbbld {

namespace {

namespace fs = pel::win32::fs;

// Entries whose path in the system's form would reach this are stepped over; deeper folders
// than the depth limit are not entered (each level adds at least two characters to a path below
// the path limit, so no real folder reaches it).
fs::TreeRules WalkRules() {
  fs::TreeRules rules;
  rules.pathLimit = MAX_PATH;
  rules.depthLimit = 130;
  // The builder's own folders: what it made is removed whatever holds it.
  rules.windowsDeletes = false;
  return rules;
}

bool IsSourceName(const std::string& name) { return !name.empty() && (name[0] == 's' || name[0] == 'S'); }

int CopyFolders(const std::string& from, const std::string& to, bool exceptSources) {
  fs::TreeRules rules = WalkRules();
  if (exceptSources) rules.leave = [](const fs::Entry& e, int depth) { return depth == 0 && IsSourceName(e.name); };
  fs::TreeFailure failure;
  if (fs::CopyTree(from, to, rules, &failure)) return 0;
  return failure.step == fs::TreeStep::FileCopy ? -5 : -3;
}

std::string WithoutTrailingSeparator(const std::string& folder) {
  std::string path = folder;
  StripTrailingSeparator(&path);
  return path;
}

bool IsLead(unsigned char c) { return pel::cp932::IsLeadByte(c); }
bool IsTrail(unsigned char c) { return pel::cp932::IsTrailByte(c); }

}  // namespace

int ClearFolder(const std::string& folder) {
  fs::TreeRules rules = WalkRules();
  // Only the generated sources among the files; every subfolder goes.
  rules.leave = [](const fs::Entry& e, int) { return e.kind != fs::Kind::Folder && !IsSourceName(e.name); };
  return fs::EmptyFolder(folder, rules) ? 0 : 1;
}

int CopyFolder(const std::string& from, const std::string& to) { return CopyFolders(from, to, false); }
int CopyFolderExceptSources(const std::string& from, const std::string& to) { return CopyFolders(from, to, true); }

int BackupDatabase(int command, const std::string& folderArg, std::string* workCopy) {
  std::string folder = WithoutTrailingSeparator(folderArg);
  if (folder.empty()) return 1;
  const std::string source = folder + "/source";
  UniqueHandle held(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!held) return 1;

  std::string copy = folder + ".bak";
  auto folderEntry = fs::Look(folder, true);
  if (!folderEntry) return -5;
  if (!fs::MakeFolder(copy, folderEntry->mode) && fs::KindOf(copy) != fs::Kind::Folder) {
    // Only a real folder is reused: a link would let the clearing below work elsewhere.
    return -5;
  }
  fs::SetPermissions(copy, folderEntry->mode);
  ClearFolder(copy);

  int result = 0;
  switch (command) {
    case 0: case 2:
      result = CopyFolderExceptSources(folder, copy);
      break;
    case 1: case 9: case 12: case 17: case 20:
      result = CopyFolder(folder, copy);
      break;
    default:
      break;
  }
  held.reset();
  if (workCopy) *workCopy = copy;
  return result;
}

int SwapDatabaseFolders(const std::string& folderArg, const std::string& copyArg) {
  std::string folder = WithoutTrailingSeparator(folderArg), copy = WithoutTrailingSeparator(copyArg);
  // Readers hold the live folder's gate while they read: the swap waits for them, and the
  // folder it brings in carries a later commit number, so that they open it afresh.
  orvane::CommitGate live(folder + "/source");
  live.Exclusive();
  {
    orvane::CommitGate incoming(copy + "/source");
    // A folder that came in with the live one's number would leave readers on the old files.
    if (incoming.Exclusive() && !incoming.Advance(live.Generation())) return -11;
  }
  if (fs::Exchange(folder, copy)) return 0;
  if (GetLastError() != ERROR_NOT_SUPPORTED) return -11;
  std::string aside = folder + ".tmp";
  if (!MoveFileA(copy.c_str(), aside.c_str())) return -11;
  if (!MoveFileA(folder.c_str(), copy.c_str())) return -10;
  if (!MoveFileA(aside.c_str(), folder.c_str())) return -12;
  return 0;
}

int RepairHalfDoneSwap(const std::string& folderArg) {
  std::string folder = WithoutTrailingSeparator(folderArg);
  if (folder.empty()) return 0;
  const std::string aside = folder + ".tmp";
  if (fs::Look(folder) || GetLastError() != ERROR_FILE_NOT_FOUND) return 0;
  if (fs::KindOf(aside) != fs::Kind::Folder) return 0;
  // The last rename of a swap did not happen: the new database waits under the aside name.
  if (!fs::MoveReplacing(aside, folder)) return -1;
  ReportInfo("データベースの入れ替えを完了しました", folder.c_str());
  return 1;
}

int SwapWithBackup(const std::string& folder) {
  std::string path = WithoutTrailingSeparator(folder);
  RepairHalfDoneSwap(path);
  return SwapDatabaseFolders(path, path + ".bak");
}

void BodyBlanker::Feed(const char* piece, size_t size, std::string* out) {
  static const char kBodyTag[] = "<body>";
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(piece[i]);
    if (inBody_) {
      if (pendingLead_) {
        pendingLead_ = false;
        if (IsTrail(c)) {
          out->append("\x81\x40");
          continue;
        }
        out->push_back(' ');  // a lone lead byte
      }
      if (c == '<') {
        inBody_ = false;
        matched_ = 1;
        out->push_back('<');
      } else if (IsLead(c)) {
        pendingLead_ = true;
      } else {
        out->push_back(c > 0x20 ? ' ' : static_cast<char>(c));
      }
      continue;
    }
    out->push_back(static_cast<char>(c));
    if (c == static_cast<unsigned char>(kBodyTag[matched_])) {
      if (++matched_ == sizeof kBodyTag - 1) {
        inBody_ = true;
        matched_ = 0;
      }
    } else {
      matched_ = c == '<' ? 1 : 0;
    }
  }
}

void BodyBlanker::Finish(std::string* out) {
  if (pendingLead_) out->push_back(' ');
  pendingLead_ = false;
}

int BlankBodiesInFile(const std::string& path) {
  UniqueHandle in(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in) return -1;
  std::string temp = path + "_sp";
  UniqueHandle out(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out && GetLastError() == ERROR_FILE_EXISTS) {
    // Left by a run that ended half-way; it is never the live file.
    DeleteFileA(temp.c_str());
    out.reset(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!out) return -2;
  BodyBlanker blanker;
  int result = 0;
  char piece[4096];
  std::string blanked;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.get(), piece, sizeof piece, &got, nullptr)) {
      result = -3;
      break;
    }
    blanked.clear();
    if (got == 0)
      blanker.Finish(&blanked);
    else
      blanker.Feed(piece, got, &blanked);
    DWORD written = 0;
    if (!blanked.empty() &&
        (!WriteFile(out.get(), blanked.data(), static_cast<DWORD>(blanked.size()), &written, nullptr) ||
         written != blanked.size())) {
      result = -4;
      break;
    }
    if (got == 0) break;
  }
  in.reset();
  out.reset();
  if (result != 0) {
    DeleteFileA(temp.c_str());
    return result;
  }
  std::string saved = path + "_bak";
  DeleteFileA(saved.c_str());
  if (!MoveFileA(path.c_str(), saved.c_str())) {
    DeleteFileA(temp.c_str());
    return -6;
  }
  if (!MoveFileA(temp.c_str(), path.c_str())) {
    DeleteFileA(temp.c_str());
    return MoveFileA(saved.c_str(), path.c_str()) ? 0 : -7;
  }
  DeleteFileA(saved.c_str());
  return 0;
}

int BlankSourceBodies(const std::string& folderArg) {
  std::string folder = NormaliseSlashes(folderArg);
  WIN32_FIND_DATAA found;
  UniqueFind find(FindFirstFileA((folder + "/s*.").c_str(), &found));
  if (!find) return 0;
  do {
    std::string name = found.cFileName;
    std::string path = folder + "/" + name;
    if (path.size() >= MAX_PATH) continue;
    // Only regular files of the folder itself: a link would carry the rewrite elsewhere.
    if (fs::KindOf(path) != fs::Kind::File) continue;
    BlankBodiesInFile(path);
  } while (FindNextFileA(find.get(), &found));
  return 0;
}

}  // namespace lwdbbld

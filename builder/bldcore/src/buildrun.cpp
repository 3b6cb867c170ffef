// The build and update runs over one source list, and the merge of difference databases into
// a target database.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "corpus/dbinfo.h"
#include "index/compact.h"
#include "morpher/nuvautil.h"
#include "ovpol/localovpol.h"
#include "ovpol/lockpolicy.h"
#include "ovpol/policy.h"
#include "lwdbbld/options.h"
#include "lwdbbld/changelist.h"
#include "ovkit/lrucache.h"
#include "ovpol/corpusft.h"
#include "ovkit/transact.h"
#include "ovpol/policyoptions.h"
#include "lwdbbld/children.h"
#include "lwdbbld/maintain.h"
#include "lwdbbld/commands.h"
#include "lwdbbld/edition.h"
#include "lwdbbld/engine.h"
#include "lwdbbld/folders.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/properties.h"
#include "lwdbbld/providers.h"
#include "lwdbbld/sizefiles.h"
#include "lwdbbld/sourcegen.h"
#include "lwdbbld/sourcelist.h"
#include "lwdbbld/text.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/path.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace lwdbbld {

namespace {

using pel::win32::UniqueHandle;

constexpr size_t kLineBytes = 260;
constexpr size_t kPathChars = 259;

bool InBuildGroup(int command) { return command == kBuild2 || command == kSource || command == kMSource; }
bool InUpdateGroup(int command) {
  return command == kUpdate2 || command == kUpdateSource || command == kUpdateExSource;
}

enum PathKind { kMissing, kDirectory, kOther };
PathKind KindOf(const std::string& path) {
  if (auto entry = pel::win32::fs::Look(path)) return entry->kind == pel::win32::fs::Kind::Folder ? kDirectory : kOther;
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
      return kMissing;  // also a path that cannot name a file
  }
  return kOther;
}

// Whether the source a list names can be read, with the system's reason when it cannot. Local
// sources are asked of the file system (a missing or unreadable folder must never pass for an
// empty one); others of their provider.
bool SourceReadable(const SourceEntry& entry, std::string* reason) {
  std::string path = entry.path;
  const size_t slashes = path.find("://");
  const bool local = slashes == std::string::npos || strncasecmp(path.c_str(), "file://", 7) == 0;
  // A source no provider can open would be built as an empty one: its plug-in is asked too.
  auto providerOpens = [&] {
    IStorageSystem* node = OpenStorageSystem(entry);
    if (node) node->Release();
    if (!node) *reason = ProviderFailure().empty() ? InEdition("storage provider cannot open it", "ストレージプラグインが開けません") : ProviderFailure();
    return node != nullptr;
  };
  if (!local) return providerOpens();
  if (slashes != std::string::npos) {
    // file://host/path: the path part after the host's slash.
    const size_t hostEnd = path.find('/', slashes + 3);
    path = hostEnd == std::string::npos ? std::string() : path.substr(hostEnd + 1);
    if (!path.empty() && path[0] != '/' && !(path.size() > 1 && path[1] == ':')) path.insert(path.begin(), '/');
  }
  namespace fs = pel::win32::fs;
  auto found = fs::Look(path, true);
  if (!found) {
    *reason = CauseText(GetLastError());
    return false;
  }
  if (found->kind == fs::Kind::Folder) {
    if (!fs::ListFolder(path)) {
      *reason = CauseText(GetLastError());
      return false;
    }
    return providerOpens();
  }
  // Never blocks on a pipe: only the open's permission is asked.
  if (!fs::CanRead(path)) {
    *reason = CauseText(GetLastError());
    return false;
  }
  return providerOpens();
}

// The live documents of the box in a folder; 0 when it holds no readable database.
int32_t LiveDocuments(const std::string& folder) {
  int32_t live = 0;
  try {
    std::unique_ptr<orvane::DBInfoFile> records = orvane::DBInfoFile::Open((EnginePath(folder) + "/source.dbi").c_str(), 0);
    if (!records) return 0;
    orvane::DBInfo& info = records->Info();
    orvane::DocumentRecord record;
    for (int32_t d = 0; d < info.NextIndex(); ++d) live += info.GetDocumentInfo(d, &record) ? 1 : 0;
  } catch (const orvane::Exception&) {
    return 0;
  }
  return live;
}

int RefuseEmptying(const std::string& folder, int32_t live, const char* cause) {
  const std::string held = CurrentEdition().english ? std::to_string(live) + " documents stay in the box"
                                                    : "ボックスには " + std::to_string(live) + " 件の文書が残ります";
  ReportError(cause, folder.c_str(), held.c_str(), "指示したURLをチェックしてください", "データベースは変更しません");
  return kEmptyingRefused;
}

// Every source of the list, checked before the database changes at all.
bool AllSourcesReadable() {
  for (const SourceEntry& listed : SourceEntries()) {
    SourceEntry entry = listed;
    StripTrailingSeparator(&entry.path);
    std::string reason;
    if (!SourceReadable(entry, &reason)) {
      ReportError("指定されたURLが見つかりません", entry.path.c_str(), reason.c_str(), "データベースは変更しません");
      return false;
    }
  }
  return true;
}

// The generated source files of a folder: "s" names without an extension.
std::vector<std::string> GeneratedSources(const std::string& folder) {
  std::vector<std::string> names;
  auto entries = pel::win32::fs::ListFolder(folder);
  if (!entries) return names;
  for (const auto& e : *entries) {
    const std::string& n = e.name;
    if ((n[0] != 's' && n[0] != 'S') || n.find('.') != std::string::npos) continue;
    if (e.kind == pel::win32::fs::Kind::File) names.push_back(n);
  }
  return names;
}

// The sources a killed or failed run left behind: generated names the database's file table
// does not register. A folder without a readable table is left alone. A commit the run left
// unfinished is carried out first: until then the table may not yet register the source the
// commit brings in, and removing it would leave the box without that text.
void RemoveForsakenSources(const std::string& folder) {
  const std::string engineFolder = EnginePath(folder);
  if (!SettleUnfinishedMerge(folder) || CommitBegan(folder)) return;
  // And the merge's work folder of a killed run.
  if (KindOf(folder + "/TmpFld") == kDirectory && ClearFolder(folder + "/TmpFld") == 0)
    RemoveDirectoryA((folder + "/TmpFld").c_str());
  const std::vector<std::string> names = GeneratedSources(folder);
  if (names.size() <= 1) return;
  try {
    orvane::LRUCache lru(64, orvane::PolicyOptions::CachingPageSize + static_cast<int32_t>(sizeof(orvane::CacheEntry)));
    std::unique_ptr<orvane::CorpusFileTable> table(
        orvane::CorpusFileTable::Open(engineFolder.c_str(), &lru, "source", 0, nullptr));
    if (!table) return;
    for (const std::string& name : names) {
      if (strcasecmp(name.c_str(), "source") == 0) continue;
      if (table->LookupFileName(name.c_str()) || table->LookupFileName((engineFolder + "/" + name).c_str())) continue;
      DeleteFileA((folder + "/" + name).c_str());
    }
  } catch (const orvane::Exception&) {
  }
}

int DeleteGeneratedSources(const std::string& folder) {
  for (const std::string& name : GeneratedSources(folder))
    if (!DeleteFileA((folder + "/" + name).c_str())) return 1;
  return 0;
}

// After a merge of `merged`: the generated sources the database took in earlier (its file table
// registers them; those still waiting for their merge it does not) whose documents have all
// been replaced or deleted since. No live document reads its text from them any more, and a box
// updated day after day would otherwise keep every one. A database that cannot be read, or a
// live document whose file is unknown, leaves every source where it is.
void RemoveReplacedSources(const std::string& folder, const std::string& merged) {
  const std::string engineFolder = EnginePath(folder);
  std::vector<std::string> candidates;
  for (const std::string& name : GeneratedSources(folder))
    if (strcasecmp(name.c_str(), "source") != 0 && strcasecmp(name.c_str(), merged.c_str()) != 0)
      candidates.push_back(name);
  if (candidates.empty()) return;
  auto upper = [](std::string text) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
  };
  // The file name after the last separator; a trail byte 0x5C of a double-byte character is none.
  auto baseName = [](const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p) {
      if (pel::cp932::IsLeadByte(static_cast<unsigned char>(*p)) && p[1]) {
        ++p;
        continue;
      }
      if (*p == '/' || *p == '\\') base = p + 1;
    }
    return std::string(base);
  };
  std::set<std::string> used;
  try {
    orvane::LRUCache lru(64, orvane::PolicyOptions::CachingPageSize + static_cast<int32_t>(sizeof(orvane::CacheEntry)));
    std::unique_ptr<orvane::CorpusFileTable> table(
        orvane::CorpusFileTable::Open(engineFolder.c_str(), &lru, "source", 0, nullptr));
    if (!table) return;
    std::erase_if(candidates, [&](const std::string& name) {
      return !table->LookupFileName(name.c_str()) && !table->LookupFileName((engineFolder + "/" + name).c_str());
    });
    std::unique_ptr<orvane::DBInfoFile> records = orvane::DBInfoFile::Open((engineFolder + "/source.dbi").c_str(), 0);
    if (!records) return;
    orvane::DBInfo& info = records->Info();
    for (int32_t d = 0; d < info.NextIndex(); ++d) {
      orvane::DocumentRecord record;
      if (!info.GetDocumentInfo(d, &record)) continue;
      const char* name = record.regionTag >= 0 ? table->FileNameOf(record.regionTag) : nullptr;
      if (!name) return;
      used.insert(upper(baseName(name)));
    }
  } catch (const orvane::Exception&) {
    return;
  }
  for (const std::string& name : candidates)
    if (!used.count(upper(name))) DeleteFileA((folder + "/" + name).c_str());
}

// The text that replaced and deleted documents left in the box's text files, once it passes
// "ReclaimTextPercent" of their bytes: the live documents' text is written into one file in a
// transaction of the box, which then also takes the name "source". A compaction an earlier
// run left unfinished is settled first. A failure leaves the box as the update made it and is
// only warned of: the update itself is done. The size of the text file written, when it was.
std::optional<uint64_t> ReclaimReplacedText(const std::string& folder) {
  const std::string engineFolder = EnginePath(folder);
  orvane::SettleCompaction(engineFolder.c_str(), "source");
  if (ReclaimTextPercent <= 0 || ReclaimTextPercent >= 100) return std::nullopt;
  // The generated source's own framing (see the extraction's document head and end): its
  // first line, then each document between "<doc>" and "</doc>".
  orvane::TextMarkers markers;
  {
    std::optional<std::string> head = pel::win32::fs::ReadFileHead(folder + "/source", 4096);
    const size_t line = head ? head->find('\n') : std::string::npos;
    if (line == std::string::npos) return std::nullopt;
    markers.header = head->substr(0, line + 1);
  }
  markers.start = "<doc>";
  markers.end = "</doc>";
  orvane::TextUse use;
  if (!orvane::MeasureTextUse(engineFolder.c_str(), "source", markers, &use) || use.DeadPercent() < ReclaimTextPercent)
    return std::nullopt;
  const char* kOperation = "更新処理";
  const char* kFailure = "置き換えられた文書のテキストは回収できませんでした。";
  const char* kAdvice = "データベースは更新されています。";
  std::optional<uint64_t> written;
  try {
    if (!InitBuildEngine(kEngineNoBuildPolicy)) return std::nullopt;
    orvane::LocalOVPOL programPolicy(EnginePolicy(), 1);
    std::unique_ptr<orvane::LocalXActLockPolicy> locks(orvane::LocalXActLockPolicy::Create(EnginePolicy()));
    orvane::TextCompaction compaction(&programPolicy, locks.get(), engineFolder.c_str(), "source",
                                      orvane::OrvanePolicy::DataPath(), markers);
    if (compaction.PerformTransaction(1) != 1) {
      ReportWarning(kOperation, kFailure, kAdvice, "TextCompaction");
      return std::nullopt;
    }
    // The live text in one file: the box's total is that file's size, as a fresh build's is.
    if (compaction.MoveIntoPlace()) written = static_cast<uint64_t>(compaction.BytesWritten());
  } catch (const orvane::Exception& e) {
    ReportWarning(kOperation, kFailure, kAdvice, "TextCompaction", e.ClassName() ? e.ClassName() : "",
                  e.Reason() ? e.Reason() : "");
  } catch (...) {
    ReportWarning(kOperation, kFailure, kAdvice, "TextCompaction");
  }
  while (orvane::NuvaUtil::ExitMorph()) {
  }
  return written;
}

// An update analyses its changed documents' new text and then their replaced text, mostly the
// same sentences: analyses are kept for the length of its merges (a fresh build repeats too few
// sentences to pay for the copies). ORVANE_ANALYSISCACHE, when set, is left to rule.
class UpdateAnalyses {
 public:
  UpdateAnalyses() : own_(std::getenv("ORVANE_ANALYSISCACHE") == nullptr) {
    if (own_) orvane::NuvaUtil::SetAnalysisCacheRoom(orvane::NuvaUtil::kAnalysisCacheRoom);
  }
  ~UpdateAnalyses() {
    if (own_) orvane::NuvaUtil::SetAnalysisCacheRoom(0);
  }
  UpdateAnalyses(const UpdateAnalyses&) = delete;
  UpdateAnalyses& operator=(const UpdateAnalyses&) = delete;

 private:
  bool own_;
};

// A merge of one source, then the sources it left without documents go, and their text once
// there is enough of it (*compacted: the size of the one text file that then holds it all).
int MergeAndTidy(const std::string& folder, const std::string& name, std::optional<uint64_t>* compacted = nullptr) {
  const int result = MergeDatabaseBuild(folder, name);
  if (result == 0) {
    RemoveReplacedSources(folder, name);
    std::optional<uint64_t> written = ReclaimReplacedText(folder);
    if (compacted && written) *compacted = written;
  }
  return result;
}

// Line 1 of a list without its line feed and one trailing separator; false when missing.
bool ReadFolderLine(TextReader& in, std::string* folder) {
  if (!in.ReadLine(folder)) return false;
  if (folder->size() > kLineBytes - 1) folder->resize(kLineBytes - 1);
  if (!folder->empty() && folder->back() == '\r') folder->pop_back();
  return true;
}

// A ".." step would put the database outside the folder the list names it in.
bool HasParentStep(const std::string& folder) {
  std::string step;
  for (size_t i = 0; i <= folder.size(); ++i) {
    const unsigned char c = i < folder.size() ? static_cast<unsigned char>(folder[i]) : 0;
    if (c && pel::cp932::IsLeadByte(c) && i + 1 < folder.size()) {
      step.append(folder, i++, 2);
    } else if (c == 0 || c == '\\' || c == '/') {
      if (step == "..") return true;
      step.clear();
    } else {
      step += static_cast<char>(c);
    }
  }
  return false;
}

// -4 for a database folder line that cannot name the database's folder, with its cause.
int RefuseFolderLine(const std::string& folder, const char* cause) {
  ReportError(cause, folder.c_str(), "処理内容記述ファイルの1行目を確認してください");
  return -4;
}

int ReportFolderNotDeleted(const std::string& folder) {
  ReportError("データベースの削除ができませんでした", folder.c_str(), "削除してください。");
  return 0;
}

struct RunFiles {
  UniqueHandle sizeFile;
  // false when the total could not be written: a size file left short fails every later update.
  bool CloseSize(bool write) {
    if (!sizeFile) return true;
    const bool written = !write || WriteSizeFile(sizeFile.get()) != 0;
    sizeFile.reset();
    return written;
  }
};

// A source phase that leaves its sources staged for its follow-up commands marks the staging
// with the builder that started it, so that a staging left by a killed run is never taken.
constexpr char kStagedMark[] = "/.staged";

// The new box put together beside the box by BringIntoBox, marked while it is assembled.
constexpr char kAssembling[] = "/.assembling";

bool IsGateFile(const char* name) {
  const size_t n = std::strlen(name);
  return n > 4 && strcasecmp(name + n - 4, ".gen") == 0;
}

// The transaction files of the box's database (its lock, a lock's draft, the page log and the
// commit marker): they belong to the files a new database replaces, and a marker carried into
// the new box would have its next open copy the old commit's pages over the new files.
bool IsTransactionFile(const std::string& name) {
  if (strncasecmp(name.c_str(), "source.", 7) != 0) return false;
  const char* ext = name.c_str() + 7;
  return strcasecmp(ext, "cmt") == 0 || strcasecmp(ext, "xlg") == 0 || strcasecmp(ext, "lck") == 0 ||
         strncasecmp(ext, "lck.", 4) == 0;
}

// The folders of a cut assembly or of the box it replaced: known as ours by them.
bool IsWorkFolderName(const std::string& name) {
  return strcasecmp(name.c_str(), ".building") == 0 || strcasecmp(name.c_str(), ".engine") == 0;
}

// Its marks go last: a removal cut part-way leaves a folder still known as ours.
bool RemoveBeside(const std::string& beside) {
  namespace fs = pel::win32::fs;
  const size_t slash = beside.find_last_of("/\\");
  const std::string parent = slash == std::string::npos ? std::string(".") : beside.substr(0, slash);
  fs::TreeRules rules;
  rules.windowsDeletes = false;
  rules.leave = [](const fs::Entry& e, int depth) {
    return depth == 0 && (e.name == kAssembling + 1 || IsWorkFolderName(e.name));
  };
  if (!fs::EmptyFolder(beside, rules) && fs::KindOf(beside) != fs::Kind::Missing) return false;
  rules.leave = nullptr;
  return fs::RemoveTree(beside, parent, rules);
}

enum Assembly { kAssembled, kFailed, kNoRoom };

// The new box beside `box`: its files but the work folders and the files `names` replace (and
// its generated sources, unless `keepSources`: they are then linked, not copied), then the files
// `names` moved in from `from`. kNoRoom: the parent takes no folder of ours (the files then go
// one by one).
Assembly AssembleBeside(const std::string& box, const std::string& beside, const std::string& from,
                        const std::vector<std::string>& names, bool keepSources) {
  namespace fs = pel::win32::fs;
  const fs::Kind kind = fs::KindOf(beside);
  if (kind != fs::Kind::Missing && kind != fs::Kind::Folder) return kNoRoom;  // never a link or a file
  if (kind == fs::Kind::Folder) {
    // A cut commit's, before or after its swap: the name may be a folder of the user's.
    auto inside = fs::ListFolder(beside);
    if (!inside) return kNoRoom;
    if (!inside->empty() && fs::KindOf(beside + kAssembling) != fs::Kind::File &&
        fs::KindOf(beside + "/.building") != fs::Kind::Folder && fs::KindOf(beside + "/.engine") != fs::Kind::Folder)
      return kNoRoom;
    if (!RemoveBeside(beside)) return kFailed;
  }
  auto entry = fs::Look(box);
  if (!entry || entry->kind != fs::Kind::Folder) return kNoRoom;  // a linked box keeps its link
  if (!fs::MakeFolder(beside, entry->mode)) {
    // A parent the user may not write in; a full disk fails the run with the box kept.
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ? kNoRoom : kFailed;
  }
  if (!fs::WriteWholeFile(beside + kAssembling, "", fs::Keep::Plain)) return kFailed;
  const std::vector<std::string> sources = GeneratedSources(box);
  fs::TreeRules rules;
  rules.windowsDeletes = false;
  rules.leave = [&](const fs::Entry& e, int depth) {
    if (depth != 0) return false;
    if (IsWorkFolderName(e.name) || e.name == kAssembling + 1 || IsTransactionFile(e.name)) return true;
    for (const std::string& n : sources)
      if (strcasecmp(n.c_str(), e.name.c_str()) == 0) return true;
    for (const std::string& n : names)
      if (strcasecmp(n.c_str(), e.name.c_str()) == 0) return true;
    return false;
  };
  if (!fs::CopyTree(box, beside, rules)) return kFailed;
  // The texts may be large: the new box shares them.
  if (keepSources)
    for (const std::string& n : sources)
      if (!fs::HardLink(box + "/" + n, beside + "/" + n) &&
          (GetLastError() != ERROR_NOT_SUPPORTED || !CopyFileA((box + "/" + n).c_str(), (beside + "/" + n).c_str(), FALSE)))
        return kFailed;
  for (const std::string& name : names)
    if (!MoveFileExA((from + "/" + name).c_str(), (beside + "/" + name).c_str(), MOVEFILE_REPLACE_EXISTING))
      return kFailed;
  return kAssembled;
}

}  // namespace

bool BringIntoBox(const std::string& box, const std::string& from, const std::vector<std::string>& names,
                  bool replacesSources, bool* leftWithOldBox) {
  *leftWithOldBox = false;
  // Readers open the box before or after the move, never between two of its steps; the folder
  // keeps its own gate, which they hold.
  orvane::CommitGate gate(box + "/source");
  gate.Exclusive();
  const std::string beside = box + ".staged";
  std::string source = from;
  switch (AssembleBeside(box, beside, from, names, !replacesSources)) {
    case kAssembled: {
      {
        orvane::CommitGate incoming(beside + "/source");
        // One that came in with the box's number would leave readers on the old files.
        if (incoming.Exclusive() && !incoming.Advance(gate.Generation())) {
          RemoveBeside(beside);
          return false;
        }
      }
      if (pel::win32::fs::Exchange(box, beside)) {
        gate.Release();
        DeleteFileA((box + kAssembling).c_str());
        RemoveBeside(beside);
        *leftWithOldBox = true;  // `from` left with the old box
        return true;
      }
      const DWORD error = GetLastError();
      if (error != ERROR_NOT_SUPPORTED) {
        RemoveBeside(beside);
        SetLastError(error);
        return false;
      }
      source = beside;  // the files wait there
      break;
    }
    case kFailed:
      RemoveBeside(beside);
      return false;
    case kNoRoom:
      break;
  }
  // A file system without the swap takes the files one by one.
  if (!gate.Advance() || (replacesSources && DeleteGeneratedSources(box) != 0)) return false;
  for (const char* ext : {".cmt", ".xlg"}) DeleteFileA((box + "/source" + ext).c_str());
  for (const std::string& name : names)
    if (!MoveFileExA((source + "/" + name).c_str(), (box + "/" + name).c_str(), MOVEFILE_REPLACE_EXISTING))
      return false;
  gate.Release();
  if (source != from) RemoveBeside(beside);
  return true;
}

namespace {

// The private folder in which an in-place build writes its sources, size and time files.
struct Staging {
  std::string path;
  bool Make(const std::string& folder) {
    path = folder + "/.building";
    PathKind kind = KindOf(path);
    if (kind == kOther) {  // never a link or a file
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    }
    if (kind == kDirectory && ClearFolder(path) != 0) return false;
    if (kind == kDirectory) DeleteFileA((path + kStagedMark).c_str());
    return kind == kDirectory || CreateDirectoryA(path.c_str(), nullptr);
  }
  // Brings the staged files in place of the folder's generated sources, all at once (see
  // BringIntoBox). The staging's own marks stay behind.
  bool Commit(const std::string& folder) {
    auto entries = pel::win32::fs::ListFolder(path);
    if (!entries) return false;
    std::vector<std::string> names;
    for (const auto& e : *entries)
      if (e.kind == pel::win32::fs::Kind::File && e.name[0] != '.' && !IsGateFile(e.name.c_str())) names.push_back(e.name);
    std::string box = folder;
    StripTrailingSeparator(&box);
    bool leftWithOldBox = false;
    if (!BringIntoBox(box, path, names, true, &leftWithOldBox)) return false;
    if (leftWithOldBox)
      path.clear();
    else
      Remove();
    return true;
  }
  void Remove() {
    if (path.empty()) return;
    ClearFolder(path);
    for (const std::string& name : GeneratedSources(path)) DeleteFileA((path + "/" + name).c_str());
    DeleteFileA((path + kStagedMark).c_str());
    RemoveDirectoryA(path.c_str());
    path.clear();
  }
  // Left for the follow-up commands of the run.
  void Keep() { path.clear(); }
  ~Staging() { Remove(); }
};


bool MarkStaged(const std::string& staging) {
  return pel::win32::fs::WriteWholeFile(staging + kStagedMark, ParentBuilderId(), pel::win32::fs::Keep::Plain);
}

// The deletions an in-place update hands to its first merge, one document number a line.
constexpr char kDeletions[] = "/source.del";

// The bytes their sources counted on the first line, then one document number a line.
bool WriteDeletions(const std::string& staging, const DeferredDeletions& deletions) {
  std::string text = std::to_string(deletions.bytes) + '\n';
  for (int32_t number : deletions.numbers) text += std::to_string(number) + '\n';
  return pel::win32::fs::WriteWholeFile(staging + kDeletions, text, pel::win32::fs::Keep::Plain);
}

// false when the file is there but cannot be read whole: the merge must not run without them.
bool ReadDeletions(const std::string& staging, DeferredDeletions* deletions) {
  *deletions = {};
  const std::string path = staging + kDeletions;
  if (pel::win32::fs::KindOf(path) == pel::win32::fs::Kind::Missing) return true;
  std::optional<std::string> text = pel::win32::fs::ReadWholeFile(path);
  if (!text) return false;
  std::istringstream in(*text);
  if (!(in >> deletions->bytes)) return false;
  long long number = 0;
  while (in >> number) {
    if (number < 0 || number > INT32_MAX) return false;
    deletions->numbers.push_back(static_cast<int32_t>(number));
  }
  return in.eof();
}

bool IsRegular(const std::string& path) { return pel::win32::fs::KindOf(path) == pel::win32::fs::Kind::File; }

// An update's staged time file is written unsynced: no run takes a staging it did not make
// (its source phase clears the folder first), so only the move into the box needs it durable.
// Its data and size are what count: a full sync also waited for a journal commit of the times
// the staging's own rename changed, after the early sync had made the text durable already.
bool SyncFile(const std::string& path) {
  auto file = pel::win32::fs::MappedPath::Of(path);
  return file && file->SyncData();
}

// Starts that sync on a thread of its own: the journal commit it waits for, with all that the
// file system holds unwritten by then, overlaps the merge instead of delaying the commit's first
// sync. Only a hint; SyncFile before the move is the sync that counts.
void StartEarlySync(const std::string& path) {
  // Mapped here: the thread only syncs (a look-up of the path there would set its thread up for
  // the layer, with calls of its own).
  auto file = pel::win32::fs::MappedPath::Of(path);
  if (!file) return;
  try {
    // Not a sync the fault hook numbers: it runs beside the ones that count.
    std::thread([file = std::move(*file)] { file.SyncData(false); }).detach();
  } catch (const std::system_error&) {
    // No thread: the sync before the move does it all.
  }
}

// A staging that cannot be made is most often one that a live builder of another run holds.
bool AnotherBuildHolds(const std::string& staging) {
  std::ifstream in = pel::win32::fs::InputStream(staging + kStagedMark);
  long pid = 0;
  if (!(in >> pid) || pid <= 0 || pid == static_cast<long>(getpid())) return false;
  return std::to_string(pid) != ParentBuilderId() && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// The error is taken where the call failed: any call between would put its own in its place.
void ReportStagingFailure(const std::string& staging, DWORD error) {
  if (AnotherBuildHolds(staging))
    ReportError(InEdition("another build of this box is running", "このボックスは別の作成処理が実行中です"), staging.c_str());
  else
    ReportError("ファイルの作成ができませんでした", staging.c_str(), CauseText(error).c_str());
}

enum StagingState { kNoStaging, kStagedHere, kStagedWithout };
// The staging this run's source phase left in the folder: kStagedHere when it holds `name`;
// a staging of some other run is removed.
StagingState FindStaging(const std::string& folder, const std::string& name, Staging* staging) {
  const std::string path = folder + "/.building";
  if (KindOf(path) != kDirectory) return kNoStaging;
  std::string mark;
  bool ours = false;
  if (std::ifstream in = pel::win32::fs::InputStream(path + kStagedMark)) {
    std::getline(in, mark);
    ours = mark == ParentBuilderId();
  }
  staging->path = path;
  if (!ours) {
    staging->Remove();
    return kNoStaging;
  }
  return IsRegular(path + "/" + name) ? kStagedHere : kStagedWithout;
}

// Sources in build order: "source", then "source01" and on.
bool BuildsBefore(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : strcasecmp(a.c_str(), b.c_str()) < 0;
}

// After a follow-up command took `name` into the staged database: the last one moves sources
// and database into the folder together; a stopped or failed one removes the staging, so the
// folder keeps its database with the sources it was built from.
int FinishStagedStep(const std::string& folder, Staging& staging, const std::string& name, int result) {
  if (result >= 0 && Run().Stopped()) result = -2;
  if (result < 0) return result;
  for (const std::string& other : GeneratedSources(staging.path))
    if (BuildsBefore(name, other)) {
      staging.Keep();
      return result;
    }
  if (!staging.Commit(folder)) {
    ReportError("ファイルの作成ができませんでした", folder.c_str(), "指示したデータベースフォルダを確認して下さい。");
    return -5;
  }
  return result;
}

// The count pass's own walk of the list: it shares no list with the run beside it.
int CountEntries(TextReader& in) {
  RunState& run = Run();
  for (;;) {
    if (run.StoppedOrQuitting()) return -2;
    SourceEntry entry;
    int r = ReadSourceEntry(in, &entry);
    if (r == 2) break;
    StripTrailingSeparator(&entry.path);
    if (IStorageSystem* node = OpenStorageSystem(entry)) {
      CountNodes(node, entry.subfolders, 0);
      node->Release();
    }
    if (r == 0) break;
  }
  return 0;
}

int TakeGenerationResult(int result, const std::string& path) {
  if (result == -20) {
    ReportWarning("DB作成", "Networkに異常が生じた可能性があります。", path.c_str(),
                  "データベースに文書が入っていない可能性があります", "ネットワークに異常がないか確認してください。");
    return 0;
  }
  if (result == -6) ReportError("DB作成", "メモリ異常が発生しました。", path.c_str());
  return result < 0 ? result : 0;
}

// The size file's total is written after the commit that it counts: a total that cannot be
// written is warned of, and the run that committed is done.
void WarnTotalNotWritten(const std::string& sizePath, DWORD error) {
  ReportWarning("ファイルへの書き込みができませんでした", sizePath.c_str(), CauseText(error).c_str(),
                "データベースは更新されています。");
}

// Rewrites the total of the folder's size file as `change` makes it from the one it holds.
template <typename Change>
bool RewriteSizeTotal(const std::string& folder, Change change) {
  const std::string sizePath = folder + "/source.siz";
  UniqueHandle size(OpenSizeFile(sizePath));
  bool written = size && CheckSizeFileHeader(size.get()) && ReadSizeTotal(size.get());
  if (written) {
    change();
    written = WriteSizeFile(size.get()) != 0;
  }
  const DWORD error = GetLastError();
  size.reset();
  if (!written) WarnTotalNotWritten(sizePath, error);
  return written;
}

// Adds bytes to the total in the folder's size file once the database holds the sources they
// count, and takes off those of the documents it deleted with them.
bool AddToSizeFileTotal(const std::string& folder, uint64_t bytes, uint64_t removed = 0) {
  return RewriteSizeTotal(folder, [&] {
    AddToTotalSourceSize(bytes);
    ReduceTotalSourceSize(removed);
  });
}

// The total of the folder's size file after a text reclaim: the size of the text the box holds.
bool SetSizeFileTotal(const std::string& folder, uint64_t total) {
  return RewriteSizeTotal(folder, [&] { SetTotalSourceSize(total); });
}

}  // namespace

int CheckDatabaseFolder(int command, const std::string& folder) {
  if (command == kCountPass) return 1;
  const bool build = InBuildGroup(command);
  const bool update = InUpdateGroup(command) || command == kManipulateSource;
  if (!build && !update) return 2;
  PathKind kind = KindOf(folder);
  if (build) {
    if (kind == kDirectory) return 2;
    if (kind == kMissing && CreateDirectoryA(folder.c_str(), nullptr)) return 1;
    // Taken before the event report, whose own calls would leave their error in its place.
    const DWORD error = GetLastError();
    ReportBuildEvent(kEventDirNotFound, folder.c_str());
    if (kind == kMissing)
      ReportError("ファイルの作成ができませんでした", folder.c_str(), CauseText(error).c_str());
    return 0;
  }
  if (kind == kDirectory) return 2;
  ReportBuildEvent(kEventDirNotFound, folder.c_str());
  return 0;
}

int BuildFromSources(const std::string& folder, const std::vector<std::string>& names) {
  int result = 0;
  for (size_t i = 0; i < names.size() && result >= 0; ++i) {
    if (Run().Stopped()) {
      result = -2;
      break;
    }
    result = i == 0 ? BuildDatabaseFromSource(folder, names[i]) : MergeAndTidy(folder, names[i]);
  }
  if (result >= 0 && Run().Stopped()) result = -2;
  ReleaseEngine();
  return result;
}

int MergeFromSources(const std::string& folder, const std::vector<std::string>& names,
                     std::optional<uint64_t>* compactedTotal) {
  int result = 0;
  UpdateAnalyses analyses;
  for (const std::string& name : names) {
    if (Run().Stopped()) {
      result = -2;
      break;
    }
    auto size = pel::win32::fs::Look(folder + "/" + name, true);
    std::optional<uint64_t> compacted;
    result = MergeAndTidy(folder, name, &compacted);
    if (result < 0) break;
    // The sources merged after a reclaim add to the text file it wrote.
    if (compacted)
      *compactedTotal = compacted;
    else if (*compactedTotal && size)
      **compactedTotal += size->size;
  }
  if (result >= 0 && Run().Stopped()) result = -2;
  ReleaseEngine();
  return result;
}

int CountSourceList(RunState& run, const std::string& sourceList) {
  return BuildOrUpdateDatabase(run, kCountPass, sourceList);
}

namespace {

// What the phases of one BuildOrUpdateDatabase run share, in the order they are made (and so
// released in reverse).
struct SourceRun {
  SourceRun(RunState& state, int word)
      : run(state), command(word), count(word == kCountPass), build(InBuildGroup(word)), update(InUpdateGroup(word)) {}
  RunState& run;
  const int command;
  std::string sourceList;
  const bool count, build, update;
  TextReader in;
  SourceGeneration gen;
  std::string firstName;
  std::string listed;
  int folderState = 0;
  // The folder the run works in: a work copy when the folder already holds a database.
  std::string folder, copy;
  bool usesCopy = false;
  // What a stop may empty: a work copy, or a folder this run made.
  bool disposable = false;
  // Whether the engine may have taken the run's sources into the database.
  bool enginesRan = false;
  UrlDefinitions definitions;
  int result = 0;
  std::string work;
  Staging staging;
  bool stagedUpdate = false;
  RunFiles files;
  std::string sizePath, timePath;
  // The documents the stale pass hands to the update pass, freed with the run.
  std::unique_ptr<ChangeList, void (*)(ChangeList*)> changes{nullptr, &FreeChangeList};
  int updated = 0;
  int inCurrent = 0;
  // In place, the documents the update replaces or whose files are gone: they leave the box in
  // the transaction that brings the new texts, never before it.
  DeferredDeletions deletions;
};

// A phase that lets the run go on; any other value ends it with that value.
constexpr int kGoOn = INT_MIN;

// The list's folder line, named, checked and made where a build needs it.
int CheckListedFolder(SourceRun& r) {
  if (r.build) r.firstName = FirstSourceName(r.command == kMSource ? SourceNaming::kMerge : SourceNaming::kBuild);
  if (r.update) r.firstName = FirstSourceName(SourceNaming::kUpdate);

  if (!ReadFolderLine(r.in, &r.listed)) return 0;
  if (!r.count) ReportBuildEvent(r.build ? kEventBuildStart : kEventUpdateStart, r.listed.c_str());
  if (r.listed.empty()) return r.count ? -4 : RefuseFolderLine(r.listed, InEdition("the database folder line is empty", "データベースフォルダの行が空です"));
  StripTrailingSeparator(&r.listed);
  if (r.listed.empty() || r.firstName.size() + r.listed.size() + 3 > kPathChars)
    return r.count ? -4 : RefuseFolderLine(r.listed, InEdition("the database folder line is empty or too long", "データベースフォルダの行が空か長すぎます"));
  if (HasParentStep(r.listed))
    return r.count ? -4 : RefuseFolderLine(r.listed, InEdition("the database folder may not hold a \"..\" step", "データベースフォルダに \"..\" は使えません"));
  if (!r.count) RepairHalfDoneSwap(r.listed);
  // Nothing is made for a run that cannot build: the engine reads its options from this file.
  if (!r.count && (!RequirePreferencesFile() || !CreateEnginePolicy())) return -1;
  r.folderState = CheckDatabaseFolder(r.command, r.listed);
  if (r.folderState == 0) return -4;

  // A source that cannot be read would look empty: a build leaves the database as it is. (An
  // update keeps the documents of such a source and updates the others.)
  if (!r.count && r.build && !AllSourcesReadable()) return -1;
  return kGoOn;
}

int ChooseWorkFolder(SourceRun& r) {
  r.folder = r.listed;
  if (!r.count && r.folderState == 2 && !r.run.noBackup.load()) {
    int backup = BackupDatabase(r.command, r.listed, &r.copy);
    if (backup < 0) return backup;
    if (backup == 0) {
      if (r.copy.size() + r.firstName.size() + 1 > kPathChars) return -4;
      r.folder = r.copy;
      r.usesCopy = true;
    }
  }
  r.disposable = r.usesCopy || r.folderState == 1;
  return kGoOn;
}

// The URL definitions, and the folder the sources are written in.
int PrepareWorkFolder(SourceRun& r) {
  if (ReadUrlDefinitions(r.folder + "/ZUReve.def", &r.definitions) < 0) return -1;
  r.gen.documentType = r.definitions.documentType;
  r.gen.extract.definitions = &r.definitions;

  // An in-place build writes its files aside and moves them in only when it was not stopped:
  // the old database reads its text from the old sources until then.
  r.work = r.folder;
  if (r.build && !r.count) {
    if (r.disposable) {
      if (ClearFolder(r.folder) != 0) {
        ReportError("ファイルの削除ができませんでした", r.folder.c_str(), "指示したデータベースフォルダを確認して下さい。");
        return -1;
      }
    } else {
      // A commit a cut run left is carried out first: the old box stays whole until the new one
      // replaces it. One that cannot be carried out does not stop the rebuild that mends it.
      SettleUnfinishedMerge(r.folder);
      if (!r.staging.Make(r.folder)) {
        ReportStagingFailure(r.staging.path, GetLastError());
        return -5;
      }
      r.work = r.staging.path;
    }
  }
  // An in-place update's sources take new names and go straight into the folder; its time
  // file waits in a staging for the follow-up merges, and each merged source joins the total.
  r.stagedUpdate = !r.count && !r.disposable && (r.command == kUpdateSource || r.command == kUpdateExSource);
  if (r.stagedUpdate && !r.staging.Make(r.folder)) {
    ReportStagingFailure(r.staging.path, GetLastError());
    return -5;
  }
  r.gen.folder = r.work;
  r.sizePath = r.work + "/" + (r.command == kMSource ? r.firstName : std::string("source")) + ".siz";
  r.timePath = r.work + "/source.tim";
  return kGoOn;
}

// A build's new size file; an update's size and time files, and the documents it replaces.
int OpenRunFiles(SourceRun& r) {
  SourceGeneration& gen = r.gen;
  if (r.build) {
    SetTotalSourceSize(0);
    r.files.sizeFile.reset(CreateSizeFile(r.sizePath));
    if (!r.files.sizeFile) {
      ReportError("ファイルの作成ができませんでした", r.sizePath.c_str());
      return -5;
    }
    if (StartSources(gen, r.firstName) != 0) return -5;
    return kGoOn;
  }
  if (ReadTimeFile(r.timePath, SourceTimes()) != 0 && r.command == kUpdateExSource) {
    // Only a time file that is gone or garbled wants a rebuild; one that cannot be opened (no
    // permission, held by another program) says why.
    pel::win32::UniqueHandle file(CreateFileA(r.timePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD error = file ? ERROR_SUCCESS : GetLastError();
    if (file || error == ERROR_FILE_NOT_FOUND)
      ReportError("前回更新日時の取得ができません", r.timePath.c_str(), "実行する場合は再作成を行ってください");
    else
      ReportError("前回更新日時の取得ができません", r.timePath.c_str(), CauseText(error).c_str(),
                  "データベースは変更しません");
    return -1;
  }
  r.files.sizeFile.reset(OpenSizeFile(r.sizePath));
  if (!r.files.sizeFile) {
    ReportError("ファイルのオープンができませんでした", r.sizePath.c_str());
    return -1;
  }
  // A file cut short is damaged, not a database of another language.
  if (DWORD high = 0; GetFileSize(r.files.sizeFile.get(), &high) < kSizeHeaderBytes + 8 && high == 0) {
    ReportError("ファイルの読み込みができませんでした", r.sizePath.c_str(), InEdition("the size file is cut short", "サイズファイルが途中で切れています"),
                "データベースの再作成をお勧めします。");
    return -1;
  }
  if (!CheckSizeFileHeader(r.files.sizeFile.get())) {
    ReportError(CurrentEdition().notOurDatabase, r.folder.c_str());
    return -1;
  }
  if (!ReadSizeTotal(r.files.sizeFile.get())) {
    ReportError("ファイルの読み込みができませんでした", r.sizePath.c_str());
    return -1;
  }
  RemoveForsakenSources(r.folder);
  r.firstName = FirstSourceName(SourceNaming::kUpdate, r.work);
  if (StartSources(gen, r.firstName) != 0) return -5;
  int removed = 0;
  // A stop before the maintenance leaves the database as it was.
  if (r.run.Stopped()) {
  } else if (r.command == kUpdateExSource) {
    removed = RemoveReportedDocuments(r.folder, SourceEntries(), r.disposable ? nullptr : &r.deletions);
  } else {
    ChangeList* stale = nullptr;
    const int pass = RemoveStaleDocuments(r.folder, &stale, r.disposable ? nullptr : &r.deletions);
    removed = pass == 1 ? 0 : pass == kStaleTakesAll ? kEmptyingRefused : -1;
    r.changes.reset(stale);
  }
  if (removed == kEmptyingRefused) {
    gen.CloseCurrent();
    for (const std::string& name : gen.names) DeleteFileA((r.work + "/" + name).c_str());
    if (r.usesCopy) ClearFolder(r.copy);
    return RefuseEmptying(r.listed, LiveDocuments(r.listed),
                          InEdition("the sources hold none of the box's documents: the update deletes none of them",
                                    "ソースにボックスの文書が一つもありません。更新は文書を一つも削除しません"));
  }
  if (removed < 0) {
    gen.CloseCurrent();
    ReportError("データベースの操作に失敗しました", r.folder.c_str());
    return -1;
  }
  return kGoOn;
}

// The sources of every entry of the list (an update by change list: of its changed documents).
void GenerateListedSources(SourceRun& r) {
  SourceGeneration& gen = r.gen;
  bool first = true;
  for (const SourceEntry& listedEntry : SourceEntries()) {
    if (r.run.Stopped()) break;
    SourceEntry entry = listedEntry;
    StripTrailingSeparator(&entry.path);
    int generated = 0;
    if (r.build || r.command == kUpdateExSource) {
      IStorageSystem* node = nullptr;
      IStorageUrlAccess* access = nullptr;
      if (r.build) {
        node = OpenStorageSystem(entry);
      } else {
        access = OpenStorageUrlAccess(entry.path, entry.user, entry.password, entry.data,
                                      GetSourceTime(entry.path, entry.subfolders));
      }
      if (!node && !access) {
        ReportUrlNotFound(entry.path, "指示したURLをチェックしてください");
      } else {
        PropertySettings settings;
        SelectPropertySettings(entry.path, node, r.definitions, &settings);
        gen.extract.map = settings.map;
        gen.extract.attributes = &settings.attributes;
        gen.newest = 0;
        const uint64_t since = GetSourceTime(entry.path, entry.subfolders);
        generated = node ? GenerateSources(node, gen, entry.subfolders, 0)
                         : GenerateSourcesForUpdateEx(access, gen, entry.subfolders, 0);
        // An update by time that found nothing new keeps its reference time: a time of 0
        // would hand every document out again next time.
        SetSourceTime(entry.path, node ? gen.newest : std::max(since, gen.newest));
        gen.extract.map = nullptr;
        gen.extract.attributes = nullptr;
        if (node) node->Release();
        if (access) access->Release();
      }
    } else if (first) {
      if (r.changes) {
        RewindChangeList(r.changes.get());
        std::string url, user, password;
        std::vector<BYTE> data;
        while (NextChange(r.changes.get(), &url, &user, &password, &data)) ++r.updated;
        generated = GenerateChangedSources(gen, r.changes.get());
      }
    }
    first = false;
    generated = TakeGenerationResult(generated, entry.path);
    if (generated < 0) {
      r.result = generated;
      break;
    }
  }
}

// Close: the size file carries the new total, the time file the new times; a build's staged
// sources move in.
void CloseSources(SourceRun& r) {
  SourceGeneration& gen = r.gen;
  const int command = r.command;
  r.inCurrent = gen.documentsInCurrent;
  gen.CloseCurrent();
  // A stopped run's sources never reach the database: the total keeps only what it holds.
  const bool stopped = r.run.Stopped();
  // An in-place update2 counts its sources and takes its times only once its merge is in.
  const bool mergeInPlace = command == kUpdate2 && !r.disposable;
  if (!stopped && !r.stagedUpdate && !mergeInPlace) AddToTotalSourceSize(gen.closedTotal);
  if (!r.files.CloseSize(true) && r.result >= 0) {
    ReportError("ファイルへの書き込みができませんでした", r.sizePath.c_str());
    r.result = -5;
  }
  // Sources that list nothing (a disk not mounted leaves its empty mount point) would
  // replace a box that holds documents with an empty one.
  if (r.build && command != kMSource && gen.closedTotal == 0 && !stopped && r.result >= 0)
    if (const int32_t live = LiveDocuments(r.listed); live > 0)
      r.result = RefuseEmptying(r.listed, live, InEdition("the sources hold no document: the box is not replaced by an empty one", "ソースに文書がありません。ボックスを空のボックスで置き換えません"));
  // The left-out log names each document; the event log says that the box loses some.
  if (r.build && command != kMSource && r.run.remark.load() == 99 && r.result >= 0)
    if (const int32_t live = LiveDocuments(r.listed); live > 0) {
      const std::string limit = "/l" + std::to_string(r.run.totalSizeLimit);
      const bool english = CurrentEdition().english;
      const std::string held = english ? "the box held " + std::to_string(live) + " documents before this build"
                                       : "この作成の前、ボックスには " + std::to_string(live) + " 件の文書がありました";
      ReportWarning(english ? "documents were left out at the size limit: raise it with /l"
                            : "サイズの上限で取り込まなかった文書があります。/l で上限を上げてください",
                    r.listed.c_str(), limit.c_str(), held.c_str(),
                    english ? "LWL*.LOG names them" : "取り込まなかった文書は LWL*.LOG にあります");
    }
  if (r.result == kEmptyingRefused) {
    if (r.usesCopy) ClearFolder(r.copy);
  } else if (r.build && gen.closedTotal == 0) {
    ReportWarning("データベースに文書はありません。", "指示したURLをチェックしてください");
    r.run.remark.store(97);
  }
  if (stopped) r.result = -2;
  // A stopped run keeps the times of the last finished one: an update by time would
  // otherwise pass over what it did not take.
  if (command != kMSource && r.result != -2 && !r.stagedUpdate && !mergeInPlace) WriteTimeFile(r.timePath, SourceTimes());
  if (r.result >= 0) {
    // A last source without documents goes, unless a build's only one.
    if (r.inCurrent == 0 && !gen.names.empty() && !(r.build && command != kMSource && gen.names.size() == 1) &&
        command != kMSource) {
      DeleteFileA((r.work + "/" + gen.names.back()).c_str());
      gen.names.pop_back();
    }
    // An in-place build2 makes its database beside its sources and moves both in together:
    // until then the old database reads its texts from its own sources.
    // An in-place source phase leaves them staged for its follow-up commands, which move
    // them in with the database they build.
    if (r.build && !r.staging.path.empty() && command != kBuild2 && command != kSource && !r.staging.Commit(r.folder)) {
      ReportError("ファイルの作成ができませんでした", r.folder.c_str(), "指示したデータベースフォルダを確認して下さい。");
      r.result = -5;
    }
  }
}

// build2 and update2 run the engine here; the source phases write their follow-up commands.
void RunEngineOrWriteCommands(SourceRun& r) {
  SourceGeneration& gen = r.gen;
  const int command = r.command;
  const bool mergeInPlace = command == kUpdate2 && !r.disposable;
  r.enginesRan = command == kBuild2 || command == kUpdate2;
  if (command == kBuild2) {
    // The field types the folder declares hold for the database made aside.
    if (!r.staging.path.empty())
      CopyFileA((r.folder + "/LWDField.def").c_str(), (r.work + "/LWDField.def").c_str(), FALSE);
    r.result = BuildFromSources(r.work, gen.names);
    if (r.result >= 0 && !r.staging.path.empty() && !r.staging.Commit(r.folder)) {
      ReportError("ファイルの作成ができませんでした", r.folder.c_str(), "指示したデータベースフォルダを確認して下さい。");
      r.result = -5;
    }
    if (r.result >= 0 && r.usesCopy) r.result = SwapDatabaseFolders(r.listed, r.copy);
    if (r.result >= 0) ReportBuildEvent(kEventEnd, r.sourceList.c_str());
  } else if (command == kUpdate2) {
    std::optional<uint64_t> compacted;
    if (r.updated > 0 && !gen.names.empty()) {
      DeleteWithNextMerge(std::move(r.deletions.numbers));
      r.result = MergeFromSources(r.folder, gen.names, &compacted);
    } else if (!r.deletions.numbers.empty()) {
      r.result = DeleteDocumentsInTransaction(r.folder, std::move(r.deletions.numbers));
    }
    if (r.result >= 0 && !r.run.Stopped() && compacted)
      SetSizeFileTotal(r.folder, *compacted);
    else if (r.result >= 0 && !r.run.Stopped() && mergeInPlace)
      AddToSizeFileTotal(r.folder, gen.closedTotal, r.deletions.bytes);
    if (r.result >= 0 && !r.run.Stopped() && mergeInPlace) WriteTimeFile(r.timePath, SourceTimes());
    if (r.result >= 0 && !r.run.Stopped()) {
      if (r.usesCopy) r.result = SwapDatabaseFolders(r.listed, r.copy);
      if (r.result >= 0) ReportBuildEvent(kEventEnd, r.sourceList.c_str());
    }
    if (r.run.Stopped()) r.result = -2;
  } else {
    if ((command == kUpdateSource && r.updated == 0) || (command == kUpdateExSource && r.inCurrent == 0)) {
      for (const std::string& name : gen.names) DeleteFileA((r.folder + "/" + name).c_str());
      gen.names.clear();
    }
    CommandListRun list;
    list.folder = r.folder;
    list.listedFolder = r.listed;
    list.names = gen.names;
    list.merge = command == kMSource;
    list.backup = r.usesCopy;
    std::string written;
    if (WriteCommandList(r.run, list, &written) != 0) r.result = -1;
    if (r.result >= 0 && r.stagedUpdate) {
      if (gen.names.empty()) {
        // Nothing to merge: the deletions are the update's one transaction.
        if (!r.deletions.numbers.empty()) {
          r.result = DeleteDocumentsInTransaction(r.folder, std::move(r.deletions.numbers));
          if (r.result >= 0) AddToSizeFileTotal(r.folder, 0, r.deletions.bytes);
        }
        if (r.result >= 0) WriteTimeFile(r.timePath, SourceTimes());
      } else if (!WriteDeletions(r.staging.path, r.deletions) ||
                 WriteTimeFile(r.staging.path + "/source.tim", SourceTimes(), false) != 1 ||
                 !MarkStaged(r.staging.path)) {
        ReportError("ファイルの作成ができませんでした", r.staging.path.c_str());
        r.result = -5;
      } else {
        StartEarlySync(r.staging.path + "/source.tim");
        r.staging.Keep();
      }
    }
    if (r.result >= 0 && command == kSource && !r.staging.path.empty()) {
      if (MarkStaged(r.staging.path)) {
        r.staging.Keep();
      } else {
        ReportError("ファイルの作成ができませんでした", r.staging.path.c_str());
        r.result = -5;
      }
    }
  }
}

// A stop never costs the box its last good database: only a work copy or a folder this run
// made is emptied; in place the database keeps its last committed state.
void TidyStoppedRun(SourceRun& r) {
  if (r.result != -2 || r.count) return;
  if (r.disposable && ClearFolder(r.folder) != 0) ReportFolderNotDeleted(r.folder);
  // In place the run's own sources go while no engine step has read them.
  if (!r.disposable && r.update && !r.enginesRan)
    for (const std::string& name : r.gen.names) DeleteFileA((r.folder + "/" + name).c_str());
}

}  // namespace

int BuildOrUpdateDatabase(RunState& run, int command, const std::string& sourceList) {
  LWDBBLD_TRACE(0);
  SourceRun r(run, command);
  r.sourceList = sourceList;
  if (!r.in.Open(sourceList)) return -3;
  for (int (*phase)(SourceRun&) : {CheckListedFolder, ChooseWorkFolder, PrepareWorkFolder})
    if (int ended = phase(r); ended != kGoOn) return ended;

  if (r.count) {
    r.result = CountEntries(r.in);
  } else {
    if (int ended = OpenRunFiles(r); ended != kGoOn) return ended;
    GenerateListedSources(r);
    CloseSources(r);
    if (r.result >= 0) RunEngineOrWriteCommands(r);
  }

  FreeUrlDefinitions(&r.definitions);
  TidyStoppedRun(r);
  int result = r.result > 0 ? 0 : r.result;
  LWDBBLD_TRACE(result);
  return result;
}

bool StageDeletionsForMerge(const std::string& folder, const DeferredDeletions& deletions) {
  Staging staging;
  if (!staging.Make(folder)) {
    ReportStagingFailure(staging.path, GetLastError());
    staging.path.clear();
    return false;
  }
  if (!WriteDeletions(staging.path, deletions) || !MarkStaged(staging.path)) {
    ReportError("ファイルの作成ができませんでした", staging.path.c_str());
    return false;
  }
  staging.Keep();
  return true;
}

int BuildOnlyCommand(const std::string& folder) {
  Staging staging;
  if (FindStaging(folder, "source", &staging) != kStagedHere) {
    staging.Keep();
    return BuildDatabaseFromSource(folder, "source");
  }
  // The field types the folder declares hold for the database made in the staging.
  CopyFileA((folder + "/LWDField.def").c_str(), (staging.path + "/LWDField.def").c_str(), FALSE);
  return FinishStagedStep(folder, staging, "source", BuildDatabaseFromSource(staging.path, "source"));
}

int MergeOnlyCommand(const std::string& folder, const std::string& name) {
  Staging staging;
  const StagingState state = FindStaging(folder, name, &staging);
  std::optional<uint64_t> compacted;
  if (state == kStagedHere) {
    const int result = MergeAndTidy(staging.path, name, &compacted);
    if (result >= 0 && compacted) SetSizeFileTotal(staging.path, *compacted);
    return FinishStagedStep(folder, staging, name, result);
  }
  // (A manipulation's update stages its deletions alone: the box's times stay.)
  const bool update = state == kStagedWithout && !IsRegular(staging.path + "/source") &&
                      (IsRegular(staging.path + "/source.tim") || IsRegular(staging.path + kDeletions)) &&
                      name.size() >= 15;
  if (!update) {
    staging.Keep();
    const int result = MergeAndTidy(folder, name, &compacted);
    if (result >= 0 && compacted) SetSizeFileTotal(folder, *compacted);
    return result;
  }
  // An in-place update: its sources wait in the folder under new names, its time file in the
  // staging. Each merged source joins the folder's total; the last one brings the time file.
  // A stop or failure removes the staging.
  std::vector<std::string> later;
  for (const std::string& other : GeneratedSources(folder))
    if (strncasecmp(other.c_str(), name.c_str(), 15) == 0 && BuildsBefore(name, other)) later.push_back(other);
  // The first merge takes the update's deletions into its transaction; the later ones find
  // them gone.
  DeferredDeletions deletions;
  if (!ReadDeletions(staging.path, &deletions)) {
    ReportError("ファイルの読み込みができませんでした", (staging.path + kDeletions).c_str(), "データベースは変更しません");
    return -1;
  }
  DeleteWithNextMerge(std::move(deletions.numbers));
  // Measured before the merge: the text reclaim at its end may rewrite the source into another
  // file and remove it.
  std::optional<uint64_t> mergedBytes;
  DWORD unmeasured = ERROR_SUCCESS;
  if (auto merged = pel::win32::fs::Look(folder + "/" + name, true))
    mergedBytes = merged->size;
  else
    unmeasured = GetLastError();
  std::optional<UpdateAnalyses> analyses(std::in_place);
  int result = Run().Stopped() ? -2 : MergeAndTidy(folder, name, &compacted);
  analyses.reset();
  DeleteWithNextMerge({});
  // Taken in: a later merge that found them again could delete the documents that filled
  // their numbers. Without a later merge the next run's source phase clears the staging, and
  // the update, committed, is done.
  if (result >= 0 && !DeleteFileA((staging.path + kDeletions).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    const std::string cause = CauseText(GetLastError());
    if (later.empty()) {
      ReportWarning("ファイルの削除ができませんでした", (staging.path + kDeletions).c_str(), cause.c_str(),
                    "データベースは更新されています。");
    } else {
      ReportError("ファイルの削除ができませんでした", (staging.path + kDeletions).c_str(), cause.c_str());
      result = -1;
    }
  }
  if (result >= 0 && Run().Stopped()) result = -2;
  if (result >= 0) {
    if (compacted)
      SetSizeFileTotal(folder, *compacted);
    else if (mergedBytes)
      AddToSizeFileTotal(folder, *mergedBytes, deletions.bytes);
    else
      ReportError("ファイルの読み込みができませんでした", (folder + "/" + name).c_str(), CauseText(unmeasured).c_str());
    if (!later.empty()) {
      staging.Keep();
      return result;
    }
    const std::string staged = staging.path + "/source.tim";
    if (!IsRegular(staged)) return result;
    // Staged unsynced (see SyncFile): durable from here, before the move that makes it count.
    // The box holds the update already: times that cannot be kept only make the next update
    // take the same documents again.
    const char* kTakenAgain = "次の更新で同じ文書をもう一度取り込みます";
    if (!SyncFile(staged)) {
      ReportWarning("ファイルへの書き込みができませんでした", staged.c_str(), CauseText(GetLastError()).c_str(),
                    kTakenAgain);
      return result;
    }
    CopyFileA((folder + "/source.tim").c_str(), (folder + "/source.tim.bak").c_str(), FALSE);
    if (!MoveFileExA(staged.c_str(), (folder + "/source.tim").c_str(), MOVEFILE_REPLACE_EXISTING))
      ReportWarning("ファイルの作成ができませんでした", (folder + "/source.tim").c_str(),
                    CauseText(GetLastError()).c_str(), kTakenAgain);
    return result;
  }
  // The folder keeps its time file: the next update takes again what this one did not. The
  // sources stay, as the engine may have noted them in the database before the stop.
  return result;
}

int MergeCommand(RunState& run, int command, const std::string& mergeList) {
  TextReader in;
  if (!in.Open(mergeList)) return -3;
  std::string target;
  if (!ReadFolderLine(in, &target)) return 0;
  if (target.empty()) return RefuseFolderLine(target, InEdition("the database folder line is empty", "データベースフォルダの行が空です"));
  StripTrailingSeparator(&target);
  if (target.empty() || target.size() + 6 + 3 > kPathChars)
    return RefuseFolderLine(target, InEdition("the database folder line is empty or too long", "データベースフォルダの行が空か長すぎます"));
  if (HasParentStep(target)) return RefuseFolderLine(target, InEdition("the database folder may not hold a \"..\" step", "データベースフォルダに \"..\" は使えません"));
  RepairHalfDoneSwap(target);
  if (CheckDatabaseFolder(command, target) == 0) return -4;

  std::string folder = target, copy;
  bool usesCopy = false;
  if (!run.noBackup.load()) {
    int r = BackupDatabase(command, target, &copy);
    if (r < 0) return r;
    if (r == 0) {
      folder = copy;
      usesCopy = true;
    }
  }
  if (!IsSizeFileOfThisEdition(folder + "/source.siz")) {
    ReportError(CurrentEdition().notOurTarget, target.c_str());
    if (usesCopy) ClearFolder(copy);
    return -1;
  }

  int result = 0;
  std::string line;
  while (in.ReadLine(&line)) {
    if (run.Stopped()) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      result = -4;
      break;
    }
    StripTrailingSeparator(&line);
    const std::vector<std::string> targetNames = GeneratedSources(folder);
    const std::vector<std::string> names = GeneratedSources(line);
    bool clash = false;
    for (const std::string& n : names)
      for (const std::string& t : targetNames) clash = clash || strcasecmp(n.c_str(), t.c_str()) == 0;
    if (clash) {
      ReportWarning("追加先DBのsourceファイルと同じ名前のsourceファイルが存在しています", line.c_str(),
                    "このフォルダのDBは追加できません");
      run.remark.store(96);
      continue;
    }
    for (const std::string& name : names) {
      if (line.size() + 1 + name.size() >= kLineBytes) continue;
      std::string family = name.compare(0, 2, "so") == 0 ? "source"
                           : name.compare(0, 2, "s{") == 0 ? name.substr(0, 39)
                                                          : name.substr(0, 15);
      if (!IsSizeFileOfThisEdition(line + "/" + family + ".siz")) {
        ReportWarning(CurrentEdition().notOurDifference, line.c_str(), name.c_str(), "このDBは追加できませんでした。");
        run.remark.store(96);
        continue;
      }
      int added = AddDatabase(folder, line, name);
      if (added == kAddDictionaryMismatch) {
        ReportWarning("差分DBの辞書が一致しません。", line.c_str(), name.c_str(), "このDBは追加できませんでした。");
        run.remark.store(94);
      } else if (added < 0) {
        // A failed addition fails the run: the work copy is not swapped in.
        result = added;
        break;
      }
    }
    if (result < 0) break;
  }
  if (run.Stopped()) result = -2;
  // A stopped or failed run leaves no half-merged work copy behind.
  if (result < 0 && usesCopy && ClearFolder(copy) != 0) ReportFolderNotDeleted(copy);
  if (result > 0) result = 0;
  if (usesCopy && result == 0) result = SwapDatabaseFolders(target, copy);
  return result;
}

}  // namespace lwdbbld

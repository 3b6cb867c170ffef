#include "index/compact.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "corpus/dbinfo.h"
#include "corpus/summaries.h"
#include "index/blddbaux.h"
#include "index/dbaux.h"
#include "index/ixcorpus.h"
#include "index/mrgxact.h"
#include "ixgoals.h"
#include "ovkit/exception.h"
#include "ovkit/filetable.h"
#include "ovkit/lrucache.h"
#include "ovkit/memory.h"
#include "ovkit/osfile.h"
#include "ovkit/xactlog.h"
#include "ovpol/corpusft.h"
#include "ovpol/localovpol.h"
#include "ovpol/policyoptions.h"
#include "win32/codepage.h"
#include "win32/crtio.h"
#include "win32/filesystem.h"
#include "win32/path.h"

namespace orvane {

namespace {

constexpr size_t kDigits = 6;
constexpr const char* kLinkSuffix = ".cnew";
// The new text goes out in writes of about this many bytes.
constexpr size_t kWriteBytes = size_t{1} << 20;

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool HasSeparator(const char* path) { return pel::cp932::LastSeparator(path) != std::string_view::npos; }

// The path of a registered text file: a bare name lies in the database's folder.
std::string TextPath(const std::string& directory, const char* stored) {
  return HasSeparator(stored) ? std::string(stored) : directory + "/" + stored;
}

struct FileId {
  bool found = false;
  pel::win32::fs::FileIdentity id;
  int64_t size = 0;
};

FileId Identify(const std::string& path) {
  FileId id;
  auto entry = pel::win32::fs::Look(path, true);
  if (!entry || entry->kind != pel::win32::fs::Kind::File) return id;
  id.found = true;
  id.id = entry->id;
  id.size = static_cast<int64_t>(entry->size);
  return id;
}

bool SameFile(const FileId& a, const FileId& b) { return a.found && b.found && a.id == b.id; }

std::vector<std::string> FolderFiles(const std::string& directory) {
  std::vector<std::string> names;
  if (auto entries = pel::win32::fs::ListFolder(directory))
    for (const auto& e : *entries)
      if (e.kind == pel::win32::fs::Kind::File) names.push_back(e.name);
  return names;
}

// Syncs the folder, so that a name made or moved in it survives a crash.
void SyncFolder(const std::string& directory) {
  if (!pel::win32::fs::SyncFolder(directory)) ORV_RAISE(FileException, directory.c_str(), "Failure synchronizing file");
}

// The base names of the files live documents read from; false for a document whose file the
// table does not name.
bool NamedFiles(DBInfo& info, FileTable& table, std::set<std::string>* names) {
  std::map<int32_t, std::string> known;
  for (int32_t d = 0; d < info.NextIndex(); ++d) {
    DocumentRecord record;
    if (!info.GetDocumentInfo(d, &record) || record.regionTag < 0) continue;
    auto found = known.find(record.regionTag);
    if (found == known.end()) {
      const char* stored = table.FileNameOf(record.regionTag);
      if (!stored) return false;
      found = known.emplace(record.regionTag, stored).first;
    }
  }
  for (const auto& [tag, stored] : known) names->insert(stored);
  return true;
}

// Reading the database without its lock: the file table and the records.
struct ReadOnlyBox {
  LRUCache lru{64, PolicyOptions::CachingPageSize + static_cast<int32_t>(sizeof(CacheEntry))};
  std::unique_ptr<CorpusFileTable> table;
  std::unique_ptr<DBInfoFile> records;

  bool Open(const std::string& directory, const std::string& name) {
    try {
      table.reset(CorpusFileTable::Open(directory.c_str(), &lru, name.c_str(), 0, nullptr));
      if (!table) return false;
      records = DBInfoFile::Open((directory + "/" + name + ".dbi").c_str(), 0);
      return records != nullptr;
    } catch (const Exception&) {
      return false;
    }
  }
};

// Removes a file in the folder; one already gone is fine.
void RemoveInFolder(const std::string& directory, const std::string& file) {
  const std::string path = directory + "/" + file;
  if (pel::win32::fs::KindOf(path) == pel::win32::fs::Kind::File) DeleteFileA(path.c_str());
}

void SettleFiles(const std::string& folder, const std::string& root);

// Past the slack within which a table opened now would take the move for one after its open.
void PastSlack() {
  const struct timespec slack {0, (FileTable::kTextStampSlackMs + 1) * 1000000L};
  ::nanosleep(&slack, nullptr);
}

// Links `file` under the database's first text file's name in one rename, under the gate.
bool LinkAsFirst(const std::string& directory, const std::string& name, const std::string& file) {
  CommitGate gate(directory.c_str(), name.c_str());
  gate.Exclusive();
  // Readers that opened the box before are sent to open it again: the name gets other text.
  if (!gate.Advance()) return false;
  const std::string link = directory + "/" + name + kLinkSuffix;
  RemoveInFolder(directory, name + kLinkSuffix);
  if (!pel::win32::fs::HardLink(directory + "/" + file, link)) return false;
  if (!pel::win32::fs::MoveReplacing(link, directory + "/" + name)) {
    RemoveInFolder(directory, name + kLinkSuffix);
    return false;
  }
  try {
    SyncFolder(directory);
  } catch (const Exception&) {
    // The rename is made; only its durability is in doubt, and the next run settles it.
  }
  // A table refuses a text file changed shortly before its open or later, once a commit came
  // since: readers waiting at the gate open after that.
  PastSlack();
  return true;
}

}  // namespace

bool IsCompactedName(const std::string& file, const std::string& name) {
  if (file.size() <= name.size() || ::strncasecmp(file.c_str(), name.c_str(), name.size()) != 0) return false;
  const std::string rest = file.substr(name.size());
  if (EqualNoCase(rest, kLinkSuffix)) return true;
  if (rest.size() != 2 + kDigits || rest[0] != '.' || (rest[1] != 'c' && rest[1] != 'C')) return false;
  return std::all_of(rest.begin() + 2, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool MeasureTextUse(const char* directory, const char* name, const TextMarkers& markers, TextUse* use) {
  *use = TextUse{};
  ReadOnlyBox box;
  if (!directory || !name || !box.Open(directory, name)) return false;
  DBInfo& info = box.records->Info();
  std::set<std::string> named;
  try {
    if (!NamedFiles(info, *box.table, &named)) return false;
    const int64_t framing = static_cast<int64_t>(markers.start.size() + markers.end.size() + 1);
    use->liveBytes = static_cast<int64_t>(markers.header.size());
    for (int32_t d = 0; d < info.NextIndex(); ++d) {
      DocumentRecord record;
      if (!info.GetDocumentInfo(d, &record)) continue;
      ++use->documents;
      if (record.regionTag >= 0) use->liveBytes += framing + std::max(record.regionLength, 0);
    }
  } catch (const Exception&) {
    return false;
  }
  std::vector<FileId> seen;
  auto count = [&](const std::string& path) {
    FileId id = Identify(path);
    if (!id.found) return;
    for (const FileId& s : seen)
      if (SameFile(s, id)) return;
    seen.push_back(id);
    use->fileBytes += id.size;
  };
  count(std::string(directory) + "/" + name);
  for (const std::string& stored : named) count(TextPath(directory, stored.c_str()));
  return true;
}

TextCompaction::TextCompaction(LocalOVPOL* programPolicy, TransactionLockPolicy* lockPolicy, const char* directory,
                               const char* name, const Path* dataPath, TextMarkers markers)
    : LockPolicyTransaction(lockPolicy, 32, PolicyOptions::CachingPageSize, directory, name, dataPath),
      programPolicy_(programPolicy),
      directory_(directory ? directory : "."),
      name_(name ? name : "source"),
      dataPath_(dataPath),
      markers_(std::move(markers)) {}

TransactionLog* TextCompaction::MakeChanges() {
  IX_TRACE("TextCompaction", "MakeChanges");
  const int32_t pageSize = pageSize_;
  std::unique_ptr<LRUCache> ownCache;
  LRUCache* sharedCache = TransactionCache(pageSize, &ownCache);
  DatabaseTermRoles termRoles(programPolicy_);
  DatabaseRolePolicy policy(sharedCache, pageSize, termRoles.TermStoreMaker());
  TransactionLog* const previous = TransactionLog::current;
  struct Restore {
    TransactionLog* was;
    ~Restore() { TransactionLog::current = was; }
  } restore{previous};

  TransactionLog* log = OrvaneTransaction::MakeChanges();
  TransactionLog::current = log;
  std::unique_ptr<CorpusFileTable> table(CorpusFileTable::Open(directory_.c_str(), sharedCache, name_.c_str(), 1, dataPath_));
  std::unique_ptr<LocalIndexedCorpus> corpus =
      std::make_unique<LocalIndexedCorpus>(&policy, directory_.c_str(), table.get(), 1, 0, nullptr);
  DBInfo* info = corpus->GetDBInfo();
  SubdocSummaries* subdocs = corpus->Subdocs();
  if (!info || !subdocs) ORV_RAISE(FatalException, "The database lacks its documents or subdocuments", "TextCompaction");

  // A name no file and no registration has had: a reader still holding records of an earlier
  // file of that name would read this text at their offsets.
  const std::vector<std::string> present = FolderFiles(directory_);
  for (uint32_t n = 1;; ++n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, ".c%06u", n);
    std::string candidate = name_ + digits;
    const bool taken = std::any_of(present.begin(), present.end(), [&](const std::string& p) { return EqualNoCase(p, candidate); });
    if (!taken && !table->LookupFileName(candidate.c_str())) {
      fileName_ = candidate;
      break;
    }
    if (n >= 999999) ORV_RAISE(FatalException, "No name left for the compacted text", "TextCompaction");
  }
  const std::string path = directory_ + "/" + fileName_;

  std::set<std::string> named;
  if (!NamedFiles(*info, *table, &named))
    ORV_RAISE(FatalException, "A live document names an unknown text file", "TextCompaction");
  for (const std::string& stored : named) oldFiles_.push_back(stored);

  // Where each moved document's region starts in the new file.
  std::vector<std::pair<int32_t, int32_t>> starts;
  const int32_t startBytes = static_cast<int32_t>(markers_.start.size());
  const int32_t endBytes = static_cast<int32_t>(markers_.end.size());
  try {
    std::unique_ptr<OSFile> out = std::make_unique<OSFile>(path.c_str(), 1, kOpenCreate | kOpenTruncate | kOpenExclusive);
    std::string pending = markers_.header;
    int64_t at = 0;
    auto flush = [&] {
      if (pending.empty()) return;
      if (_write(out->Descriptor(), pending.data(), static_cast<unsigned>(pending.size())) == -1)
        out->RaiseError("Failure writing file");
      at += static_cast<int64_t>(pending.size());
      pending.clear();
    };
    for (int32_t d = 0; d < info->NextIndex(); ++d) {
      DocumentRecord record;
      if (!info->GetDocumentInfo(d, &record) || record.regionTag < 0) continue;
      if (record.regionStart < startBytes || record.regionLength < 0)
        ORV_RAISE(FatalException, "A document's region lies outside its text", "TextCompaction");
      // The markers around the region come along: they show that the region is a whole
      // document of a generated source.
      TxBuffer text(record.regionLength + startBytes + endBytes + 16, SystemAllocator::Instance());
      const int32_t want = startBytes + record.regionLength + endBytes;
      const int32_t got = table->Extract(record.regionTag, record.regionStart - startBytes, want, text, nullptr);
      const char* bytes = text.CString();
      if (got != want || !bytes || std::memcmp(bytes, markers_.start.data(), markers_.start.size()) != 0 ||
          std::memcmp(bytes + startBytes + record.regionLength, markers_.end.data(), markers_.end.size()) != 0)
        ORV_RAISE(FatalException, "A document's text lacks its markers", "TextCompaction");
      const int64_t start = at + static_cast<int64_t>(pending.size()) + startBytes;
      if (start + record.regionLength + endBytes + 1 > INT32_MAX)
        ORV_RAISE(FatalException, "The compacted text would pass 2 GB", "TextCompaction");
      starts.emplace_back(d, static_cast<int32_t>(start));
      pending.append(bytes, static_cast<size_t>(want));
      pending += '\n';
      if (pending.size() >= kWriteBytes) flush();
    }
    flush();
    written_ = at;
    out->SynchronizeOutput();
    out->Close();
    out.reset();
    SyncFolder(directory_);

    const int32_t newTag = table->RegisterFileName(fileName_.c_str(), nullptr, 0)->keyReference;
    // Shorter summaries keep no extent, so no offset into the text.
    const bool extents =
        subdocs->GetRecordSize() >= static_cast<int32_t>(offsetof(SubdocSummary, extent) + sizeof(Extent));
    char* values = nullptr;
    int32_t capacity = 0;
    struct FreeValues {
      char** values;
      ~FreeValues() { std::free(*values); }
    } freeValues{&values};
    for (const auto& [d, start] : starts) {
      DocumentRecord record;
      if (!info->GetDocumentInfo(d, &record))
        ORV_RAISE(FatalException, "A moved document is gone", "TextCompaction");
      const int64_t from = record.regionStart, to = from + record.regionLength;
      const int32_t delta = start - record.regionStart;
      auto inside = [&](int32_t tag, int32_t s, int32_t length) {
        return tag == record.regionTag && s >= from && length >= 0 && int64_t{s} + length <= to;
      };
      const int32_t bytes = info->ReadValues(record, &values, &capacity);
      auto* postings = reinterpret_cast<ValuePosting*>(values);
      for (int32_t k = 0; k < bytes / kValuePostingSize; ++k) {
        ValuePosting& v = postings[k];
        if (v.regionTag < 0) continue;
        if (!inside(v.regionTag, v.regionStart, v.regionLength))
          ORV_RAISE(FatalException, "A value's region lies outside its document's", "TextCompaction");
        v.regionStart += delta;
        v.regionTag = newTag;
      }
      if (extents && HasTermValue(record.firstTerm) && record.termCount > 0) {
        const uint32_t first = static_cast<uint32_t>(record.firstTerm) & kTermValueMask;
        for (uint32_t k = first; k < first + static_cast<uint32_t>(record.termCount); ++k) {
          SubdocSummary* s = subdocs->FindSummary(k, 0, 1);
          if (!s || s->extent.extra < 0) continue;
          if (!inside(s->extent.extra, s->extent.start, s->extent.length))
            ORV_RAISE(FatalException, "A subdocument's region lies outside its document's", "TextCompaction");
          s->extent.start += delta;
          s->extent.extra = newTag;
        }
      }
      DocumentRecord moved = record;
      moved.regionStart = start;
      moved.regionTag = newTag;
      if (!info->MoveRegions(d, moved, postings))
        ORV_RAISE(FatalException, "A document's regions were not moved", "TextCompaction");
      ++moved_;
    }
    table->SaveIn(1);
  } catch (...) {
    corpus.reset();
    table.reset();
    RemoveInFolder(directory_, fileName_);
    throw;
  }
  corpus.reset();
  table.reset();
  return log;
}

bool TextCompaction::MoveIntoPlace() {
  if (fileName_.empty() || !LinkAsFirst(directory_, name_, fileName_)) return false;
  for (const std::string& stored : oldFiles_) {
    // Only the folder's own files: the first name now holds the new text.
    if (HasSeparator(stored.c_str()) || EqualNoCase(stored, name_) || EqualNoCase(stored, fileName_)) continue;
    RemoveInFolder(directory_, stored);
  }
  SettleFiles(directory_, name_);
  return true;
}

void SettleCompaction(const char* directory, const char* name) {
  if (!directory || !name) return;
  // A commit left unfinished may yet name a file the records do not name now: the next
  // transaction settles it first. A live one holds the lock.
  for (const char* pending : {".cmt", ".lck"})
    if (pel::win32::fs::KindOf(std::string(directory) + "/" + name + pending) != pel::win32::fs::Kind::Missing)
      return;
  SettleFiles(directory, name);
}

namespace {

void SettleFiles(const std::string& folder, const std::string& root) {
  std::vector<std::string> ours;
  for (const std::string& file : FolderFiles(folder))
    if (IsCompactedName(file, root)) ours.push_back(file);
  if (ours.empty()) return;
  std::set<std::string> named;
  {
    ReadOnlyBox box;
    if (!box.Open(folder, root)) return;
    try {
      if (!NamedFiles(box.records->Info(), *box.table, &named)) return;
    } catch (const Exception&) {
      return;
    }
  }
  auto isNamed = [&](const std::string& file) {
    return std::any_of(named.begin(), named.end(), [&](const std::string& n) { return EqualNoCase(n, file); });
  };
  // The live documents read one compacted file at most: the last compaction's.
  std::string current;
  for (const std::string& file : ours)
    if (!EqualNoCase(file.substr(root.size()), kLinkSuffix) && isNamed(file)) current = file;
  if (!current.empty() && !SameFile(Identify(folder + "/" + current), Identify(folder + "/" + root)))
    LinkAsFirst(folder, root, current);
  for (const std::string& file : ours)
    if (file != current) RemoveInFolder(folder, file);
}

}  // namespace

}  // namespace orvane

#include "ovkit/filetable.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "gateholds.h"
#include "keysearch.h"
#include "ovkit/backingstore.h"
#include "ovkit/filename.h"
#include "ovkit/osfile.h"
#include "ovkit/path.h"
#include "ovkit/version.h"
#include "traced.h"
#include "win32/crtio.h"
#include "win32/filesystem.h"

namespace orvane {

namespace {


// The extraction file: one read-only file shared by every table, kept open between calls,
// with the path it was opened at and the file that path named then (mapped once, not at every
// extraction), and the gate of its folder ("source" beside "source.gen").
struct Extraction {
  OSFile* file = nullptr;
  pel::win32::fs::MappedPath named, gate;
  pel::win32::fs::FileIdentity id;
  // The file's change time and its count of names when last looked at: a link moves both.
  struct timespec changed {};
  uint64_t links = 1;
  // The table's name for it and where the search path looked (see SoleLook).
  std::string stored, look;
  // When the name was last seen to give the file, under the gate of its folder: within the same
  // holds nothing can move another file in under it, and the look is not made again.
  uint64_t seenAt = ~uint64_t{0};
  // A window of the file read while it is held still, at the moment it was read.
  std::unique_ptr<char[]> window;
  int64_t windowAt = 0;
  int32_t windowLength = 0;
  uint64_t windowMoment = ~uint64_t{0};
};

// Nothing can change the file or move another in under its name now: its folder's gate is held
// shared, or the text files are held still.
bool HeldStillNow(const Extraction& e) {
  return gateholds::HeldStill() || (!e.gate.empty() && gateholds::HeldOver(e.gate));
}

// The name was seen to give the open file under the holds of now.
bool SeenUnderHold(const Extraction& e) { return e.seenAt == gateholds::Moment() && HeldStillNow(e); }

// A short run through the window of the file, while nothing can change what it holds: the text
// files are held still (a build reading its own, forward: the window runs on from the run), or
// the gate of the file's folder is held shared (whatever rewrites a box's files in place holds it
// exclusively; an append leaves the bytes a commit named as they were). A window serves only
// the holds it was read under: any gate this process takes or lets go ends it. Under the gate
// the runs are a list's rows, anywhere in the file, each row's fields a few kilobytes apart and
// before or after the first one read: the window lies around the run. Any other read as it
// always was.
int32_t ReadRun(Extraction& e, TxBuffer& buffer, int32_t length, int32_t offset) {
  constexpr int32_t kWindow = 64 * 1024;
  constexpr int32_t kRowWindow = 16 * 1024;
  const bool still = gateholds::HeldStill();
  if (length < 1 || length > kWindow / 4 || !(still || HeldStillNow(e)))
    return buffer.ReadFileAt(*e.file, length, offset);
  const uint64_t now = gateholds::Moment();
  const int64_t end = static_cast<int64_t>(offset) + length;
  if (!e.window || e.windowMoment != now || offset < e.windowAt || end > e.windowAt + e.windowLength) {
    // Not zeroed: only what a read brings in is touched (and served).
    if (!e.window) e.window.reset(new char[kWindow]);
    e.windowMoment = ~uint64_t{0};
    const int32_t from = still ? offset : std::max(0, offset - kRowWindow / 2);
    const int32_t want = still ? kWindow : std::max(kRowWindow, static_cast<int32_t>(end - from));
    int n;
    while ((n = _readat(e.file->Descriptor(), e.window.get(), static_cast<unsigned>(want), from)) < 0 &&
           errno == EINTR) {
    }
    if (n < 0) return buffer.ReadFileAt(*e.file, length, offset);  // raises what the read always raised
    e.windowAt = from;
    e.windowLength = n;
    e.windowMoment = now;
  }
  const int32_t have = static_cast<int32_t>(std::min<int64_t>(end, e.windowAt + e.windowLength) - offset);
  if (have <= 0) return 0;
  buffer.Append(e.window.get() + (offset - e.windowAt), have);
  return have;
}

void NoteSeen(Extraction& e) { e.seenAt = gateholds::Moment(); }

// A box's text may lie in several files (one for every so many megabytes): the hits of one
// search come from any of them, so a few are kept open, the one used longest ago given up.
constexpr int kExtractionFiles = 16;

struct Extractions {
  Extraction slot[kExtractionFiles];
  uint64_t uses[kExtractionFiles] = {};
  uint64_t clock = 0;
};

Extractions& TheExtractions() {
  static Extractions extractions;
  return extractions;
}

void Touch(const Extraction& e) {
  Extractions& x = TheExtractions();
  x.uses[&e - x.slot] = ++x.clock;
}

// The file a table's name and look gave last, or null.
Extraction* SlotOf(const std::string& stored, const std::string& look) {
  for (Extraction& e : TheExtractions().slot)
    if (e.file && e.stored == stored && e.look == look) return &e;
  return nullptr;
}

// The file opened at `name`, else the slot used longest ago.
Extraction& SlotFor(const char* name) {
  Extractions& x = TheExtractions();
  int oldest = 0;
  for (int i = 0; i < kExtractionFiles; ++i) {
    if (x.slot[i].file && std::strcmp(x.slot[i].file->Name(), name) == 0) return x.slot[i];
    if (x.uses[i] < x.uses[oldest]) oldest = i;
  }
  return x.slot[oldest];
}

// Whether the cached file is still the one its name gives: a folder whose files were moved in
// anew (a rebuild) must not be read through the file they replaced. A name that is gone keeps
// the open file.
bool StillNamed(Extraction& e) {
  if (e.named.empty()) return false;
  auto named = e.named.Peek(true);
  if (!named) return true;
  if (named->id != e.id) return false;
  e.changed = named->changed;
  e.links = named->links;
  return true;
}

// The file opened at its name made the one extractions read; its size, -1 when it could not be
// looked at.
int64_t Adopt(Extraction& e, std::unique_ptr<OSFile> opened) {
  namespace fs = pel::win32::fs;
  auto named = fs::MappedPath::Of(opened->Name());
  std::optional<fs::Entry> open = fs::LookOpen(opened->Descriptor());
  const bool looked = open.has_value();
  if (!looked || !named) {
    named.reset();
    open = fs::Entry{};
  }
  delete e.file;
  e.file = opened.release();
  // Without a path or a look at the file, the next extraction opens it again.
  e.named = named ? std::move(*named) : fs::MappedPath();
  e.gate = e.named.WithSuffix(".gen");
  e.id = open->id;
  e.changed = open->changed;
  e.links = open->links;
  e.stored.clear();
  e.look.clear();
  e.windowMoment = ~uint64_t{0};
  return looked ? static_cast<int64_t>(open->size) : -1;
}

// Where the search path looks for `stored` when the look always gives one path while a file is
// there: an absolute name, or a name in the path's one absolute directory. Empty when a look may
// find it elsewhere another time (in an earlier directory, in another current directory).
std::string SoleLook(const char* stored, const Path* searchPath) {
  if (FileNameParts::IsAbsoluteFileName(stored)) return "/";
  if (!searchPath || searchPath->DirectoryCount() != 1) return {};
  const char* directory = searchPath->Directory(0);
  return directory && FileNameParts::IsAbsoluteFileName(directory) ? directory : std::string();
}

// The name still gives the open file itself (no link to it): the look along the search path
// would find it there again.
bool StillThere(Extraction& e) {
  if (e.named.empty()) return false;
  auto named = e.named.Peek(false);
  if (!named || named->kind != pel::win32::fs::Kind::File || named->id != e.id) return false;
  e.changed = named->changed;
  e.links = named->links;
  return true;
}

bool NotBefore(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

void CloseExtractionFile() {
  for (Extraction& e : TheExtractions().slot) {
    delete e.file;
    e.file = nullptr;
  }
}

const bool kExtractionCleanup = (std::atexit(&CloseExtractionFile), true);

}  // namespace

int64_t FileTable::KeepForExtraction(std::unique_ptr<OSFile> file) {
  if (!file) return -1;
  Extraction& e = SlotFor(file->Name());
  Touch(e);
  return Adopt(e, std::move(file));
}

TextFilesHeldStill::TextFilesHeldStill() { gateholds::NoteHeldStill(1); }

TextFilesHeldStill::~TextFilesHeldStill() { gateholds::NoteHeldStill(-1); }

FileTable::FileTable(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t symbolSize, ChangeNotifier* notifier)
    : AtomCache(lru, pageSize, file, symbolSize, nullptr, nullptr, nullptr, notifier) {
  NoteOpened();
  if (symbolSize < static_cast<int32_t>(sizeof(FileSymbol)))
    InvalidArgumentError("(symbolSize >= 24)", "FileTable::FileTable");
}

FileTable::FileTable(LRUCache* lru, OSFile* file, ChangeNotifier* notifier)
    : AtomCache(lru, file, nullptr, nullptr, nullptr, notifier) {
  NoteOpened();
  if (map_.EntrySize() < static_cast<int32_t>(sizeof(FileSymbol)))
    RaiseDamagedTable("Damaged file table in file");
  Read();
}

// The moment a change must come at or after to be taken for one after the open: the file
// system may stamp a change with its clock's last tick (up to 10 ms behind), so the moment lies
// that far before the open, and a change just before it counts as one after.
void FileTable::NoteOpened() {
  ::clock_gettime(CLOCK_REALTIME, &openedAt_);
  constexpr long kStampSlackNs = kTextStampSlackMs * 1000000L;
  if (openedAt_.tv_nsec >= kStampSlackNs) {
    openedAt_.tv_nsec -= kStampSlackNs;
  } else {
    openedAt_.tv_sec -= 1;
    openedAt_.tv_nsec += 1000000000L - kStampSlackNs;
  }
}

void FileTable::RaiseDamagedTable(const char* what) const {
  errno = 0;
  ORV_RAISE(FileException, store_->FileName(), what);
}

void FileTable::Read() {
  ORV_TRACE("FileTable", "Read");
  ORV_SUBGOAL0(Msg1038);
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, kTag) != kVersion)
    ORV_RAISE(UnhandledVersionNumber, " in FileTable::Read", store_->FileName());
}

void FileTable::SaveIn(int restart) {
  AtomCache::SaveIn(restart);
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
}

uint32_t FileTable::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

void FileTable::InitializeSymbol(char* symbol) {
  if (newSlot_) newSlot_(symbol);
}

FileSymbol* FileTable::RegisterFileName(const char* fileName, const CreationStamp* stamp, int32_t fileWord) {
  ORV_TRACE("FileTable", "RegisterFileName");
  if (fileName == nullptr) InvalidArgumentError("(fileName != NULL)", "FileTable::RegisterFileName");
  // A read-only table could only change symbols that are listed already, and would never
  // write them back.
  if (readOnly_) {
    errno = EROFS;
    ORV_RAISE(FileException, TableFileName(), "Cannot register a file in a read-only file table");
  }
  char* found = Map(fileName, 0);
  if (!found) FatalError("FileTable::RegisterFileName: a writable table made no symbol");
  int32_t reference;
  std::memcpy(&reference, found, 4);
  // Found again for writing, so that the changed page is written back.
  char* slot = AtomCache::FindByReference(reference, 1);
  if (!slot) FatalError("FileTable::RegisterFileName: a new symbol cannot be found again");
  const CreationStamp& s = stamp ? *stamp : FileSymbol::kNoStamp;
  std::memcpy(slot + offsetof(FileSymbol, stamp), &s, sizeof s);
  std::memcpy(slot + offsetof(FileSymbol, fileWord), &fileWord, 4);
  return reinterpret_cast<FileSymbol*>(slot);
}

FileSymbol* FileTable::LookupFileName(const char* fileName) {
  return reinterpret_cast<FileSymbol*>(Lookup(fileName, 0));
}

const char* FileTable::FileNameOf(int32_t keyReference) {
  KeySearch search(this, nullptr);
  const char* text = StoredText(keyReference);
  return *text ? text : nullptr;
}

const char* FileTable::TableFileName() const { return store_->FileName(); }

OSFile* FileTable::OpenFile(int32_t keyReference, int modifiable, const Path* searchPath) {
  ORV_TRACE("FileTable", "OpenFile");
  const char* stored = FileNameOf(keyReference);
  if (!stored) return OpenNamedFile(nullptr, modifiable);
  std::string name = stored;
  // Where the look can find the file in one place only, the open is the look: a look first
  // would map and stat the name once more. When that open fails, the look and the open raise
  // what they always did.
  if (!searchPath) return OpenNamedFile(stored, modifiable);
  if (FileNameParts::IsAbsoluteFileName(stored) || searchPath->DirectoryCount() == 0) {
    if (OSFile* f = OSFile::OpenIfThere(stored, modifiable ? 2 : 0)) return f;
  } else if (searchPath->DirectoryCount() == 1 && searchPath->Directory(0)) {
    std::string full = searchPath->Directory(0);
    full.append("\\").append(stored);
    if (OSFile* f = OSFile::OpenIfThere(full.c_str(), modifiable ? 2 : 0)) return f;
  }
  name = searchPath->EnsureEntry(name.c_str(), FileEntry);
  return OpenNamedFile(name.c_str(), modifiable);
}

OSFile* FileTable::OpenNamedFile(const char* fileName, int modifiable) {
  ORV_TRACE("FileTable", "OpenNamedFile");
  if (fileName == nullptr) {
    errno = 0;
    ::orvane::RaiseAt<FileException>("filetabl", "297", "", "Filename is missing");
  }
  ORV_SUBGOAL1(Msg1039, fileName);
  return new OSFile(fileName, modifiable ? 2 : 0, 0);
}

int32_t FileTable::Extract(int32_t keyReference, int32_t offset, int32_t length, TxBuffer& buffer,
                           const Path* searchPath) {
  ORV_TRACE("FileTable", "Extract");
  if (offset < 0 || length < 0) InvalidArgumentError("(offset >= 0) && (length >= 0)", "FileTable::Extract");
  const char* stored = FileNameOf(keyReference);
  std::string name = stored ? stored : "";
  const std::string look = stored ? SoleLook(stored, searchPath) : std::string();
  Extraction* e = look.empty() ? nullptr : SlotOf(name, look);
  // A file given a second name after this table was opened, by a commit of its database since
  // (the gate's number moved: a compaction links its new text in under the old name), holds
  // other text at the offsets of the table's records: the reader must open the database again.
  // Any other file is read as it is now.
  auto replaced = [&] {
    if (e->links < 2) return;
    const char* own = TableFileName();
    const size_t length = own ? std::strlen(own) : 0;
    if (length < 4 || ::strcasecmp(own + length - 4, ".oft") != 0) return;
    std::string gate(own, length - 4);
    gate += ".gen";
    auto number = pel::win32::fs::Look(gate, true);
    if (!number || !NotBefore(number->written, openedAt_)) return;
    errno = 0;
    ORV_RAISE(FileException, e->file->Name(), "The text file was replaced after the database was opened");
  };
  auto stillThere = [&e] {
    if (SeenUnderHold(*e)) return true;
    if (!StillThere(*e)) return false;
    NoteSeen(*e);
    return true;
  };
  if (e && stillThere()) {
    Touch(*e);
    ORV_SUBGOAL1(Msg1040, e->file->Name());
    if (NotBefore(e->changed, openedAt_)) replaced();
    return ReadRun(*e, buffer, length, offset);
  }
  const char* found = stored ? name.c_str() : nullptr;
  if (found && searchPath) found = searchPath->LookupEntry(found, FileEntry);
  if (!found) ::orvane::RaiseAt<FileTable_FileNotFound>("filetabl", "359");
  const std::string table = name;
  name = found;
  ORV_SUBGOAL1(Msg1040, name.c_str());
  e = &SlotFor(name.c_str());
  Touch(*e);
  if (!e->file || std::strcmp(e->file->Name(), name.c_str()) != 0 || !StillNamed(*e))
    Adopt(*e, std::make_unique<OSFile>(name.c_str(), 0, 0));
  e->stored = table;
  e->look = look;
  NoteSeen(*e);
  e->windowMoment = ~uint64_t{0};  // the window was of the file before
  if (NotBefore(e->changed, openedAt_)) replaced();
  return ReadRun(*e, buffer, length, offset);
}

int FileTable::GetCreationStamp(CreationStamp::Record& record) {
  store_->GetCreationStamp(record);
  return 1;
}

void FileTable::AssertObjectStamp(const FileSymbol* symbol, const CreationStamp& stamp, const char* fileName) {
  ORV_TRACE("FileTable", "AssertObjectStamp");
  CreationStamp recorded;
  if (symbol) {
    std::memcpy(&recorded, reinterpret_cast<const char*>(symbol) + offsetof(FileSymbol, stamp), sizeof recorded);
    if (recorded == stamp) return;
  }
  std::string found;
  if (fileName) {
    found = fileName;
  } else if (symbol) {
    int32_t reference;
    std::memcpy(&reference, symbol, 4);
    const char* stored = FileNameOf(reference);
    found = stored ? stored : "";
  }
  ::orvane::RaiseAt<CreationStamp_Mismatch>("filetabl", "375", found.c_str(), TableFileName());
}

}  // namespace orvane

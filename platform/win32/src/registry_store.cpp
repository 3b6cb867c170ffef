#include "registry_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <stdexcept>
#include <vector>

#include "registry_key.h"
#include "win32/codepage.h"
#include "win32/path.h"
#include "win32/registry.h"
#include "win32/stateroot.h"

namespace pel::registry {
namespace {

constexpr int kSchemaVersion = 1;
constexpr const char kDatabaseName[] = "/registry/registry.db";
constexpr int kBusyTimeoutMs = 10000;
constexpr off_t kLongLog = 64 * 1024;  // a log longer than this is written back at open

// Ids are never reused (AUTOINCREMENT), so a handle to a deleted key cannot come to name a new
// one. Roots have no parent.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER,
  name BLOB NOT NULL,
  fold BLOB NOT NULL,
  class BLOB,
  mtime INTEGER NOT NULL,
  depth INTEGER NOT NULL,
  UNIQUE(parent, fold));
CREATE INDEX IF NOT EXISTS keys_in_order ON keys(parent, id);
CREATE TABLE IF NOT EXISTS vals(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  key INTEGER NOT NULL,
  name BLOB NOT NULL,
  fold BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key, fold));
CREATE INDEX IF NOT EXISTS vals_in_order ON vals(key, id);
)";

char16_t UpperCase(char16_t c) {
  // The letters CP932 can hold: ASCII, Greek, Cyrillic, Roman numerals, full-width Latin.
  if (c >= u'a' && c <= u'z') return c - 0x20;
  if (c < 0x80) return c;
  if ((c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2)) return c - 0x20;
  if (c == 0x03C2) return 0x03A3;
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
  if (c >= 0x2170 && c <= 0x217F) return c - 0x10;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
  return c;
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Checks that a folder belongs to this user and that no one else can write to it. The state
// root may be reached through a link; the registry's own folder may not.
LONG CheckPrivateFolder(const std::string& path, bool tighten) {
  struct stat st;
  if ((tighten ? lstat(path.c_str(), &st) : stat(path.c_str(), &st)) != 0) return ERROR_REGISTRY_IO_FAILED;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return ERROR_ACCESS_DENIED;
  if ((st.st_mode & 077) != 0) {
    if (!tighten && (st.st_mode & 022) == 0) return ERROR_SUCCESS;
    if (!tighten) return ERROR_ACCESS_DENIED;
    if (chmod(path.c_str(), 0700) != 0) return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// Creates the database file 0600 (SQLite gives its WAL and index files the same mode). One that
// exists is only looked at: SQLite opens it next, refusing a link, in a folder no one else can
// write.
LONG PrepareFile(const std::string& path) {
  struct stat seen;
  if (lstat(path.c_str(), &seen) == 0) {
    if (!S_ISREG(seen.st_mode) || seen.st_uid != geteuid()) return ERROR_ACCESS_DENIED;
    if ((seen.st_mode & 0777) != 0600 && chmod(path.c_str(), 0600) != 0) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
  }
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == ELOOP ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
  struct stat st;
  LONG rc = ERROR_SUCCESS;
  if (fstat(fd, &st) != 0)
    rc = ERROR_REGISTRY_IO_FAILED;
  else if (!S_ISREG(st.st_mode) || st.st_uid != geteuid())
    rc = ERROR_ACCESS_DENIED;
  else if ((st.st_mode & 0777) != 0600 && fchmod(fd, 0600) != 0)
    rc = ERROR_ACCESS_DENIED;
  close(fd);
  return rc;
}

// Run as root, SQLite gives the log and index files it opens the database's owner and group at
// every open, which writes their inodes even when nothing is read but a value. The change is
// made only where it changes something (a file made by another process's owner or group).
int ChangeOwnerIfOther(int fd, uid_t uid, gid_t gid) {
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_uid == uid && st.st_gid == gid) return 0;
  return fchown(fd, uid, gid);
}

// Before SQLite's first file in the process.
void KeepOwnersThatAreRight() {
  static const bool done = [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    return vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall &&
           vfs->xSetSystemCall(vfs, "fchown", reinterpret_cast<sqlite3_syscall_ptr>(&ChangeOwnerIfOther)) == SQLITE_OK;
  }();
  (void)done;
}

// The registry's file is named by a path whose every folder Open has just resolved and looked
// at, so SQLite's own walk of it (a look at each component for a link: seven calls at a
// one-shot query's start) finds nothing new. Everything else is the system's file layer.
sqlite3_vfs* systemLayer = nullptr;

// An absolute path without empty, "." or ".." components.
bool IsPlainAbsolute(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  for (size_t at = 1; at <= path.size();) {
    size_t end = std::min(path.find('/', at), path.size());
    std::string_view part = path.substr(at, end - at);
    if (part.empty() || part == "." || part == "..") return false;
    at = end + 1;
  }
  return true;
}

int NameAsResolved(sqlite3_vfs*, const char* name, int size, char* out) {
  const size_t n = std::strlen(name);
  if (!IsPlainAbsolute(std::string_view(name, n)) || n >= static_cast<size_t>(size))
    return systemLayer->xFullPathname(systemLayer, name, size, out);
  std::memcpy(out, name, n + 1);
  return SQLITE_OK;
}

const char* ResolvedFileLayer() {
  static const char* name = [] () -> const char* {
    static sqlite3_vfs layer;
    // The system layer's methods read its own data (pAppData), which the copy keeps.
    systemLayer = sqlite3_vfs_find(nullptr);
    if (!systemLayer) return nullptr;
    layer = *systemLayer;
    layer.pNext = nullptr;
    layer.zName = "pel-resolved";
    layer.xFullPathname = &NameAsResolved;
    return sqlite3_vfs_register(&layer, 0) == SQLITE_OK ? layer.zName : nullptr;
  }();
  return name;
}

}  // namespace

std::string FoldName(std::string_view name) {
  std::u16string units;
  if (IsAscii(name)) {
    units.assign(name.begin(), name.end());
  } else if (auto wide = cp932::ToUtf16(name)) {
    units = std::move(*wide);
  } else {
    // Not CP932: fold the single-byte letters and mark the form so it never equals a text's.
    std::string out = "\xFF\xFF";
    for (size_t i = 0; i < name.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(name[i]);
      if (cp932::IsLeadByte(c) && i + 1 < name.size()) {
        out += name.substr(i, 2);
        ++i;
      } else {
        out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
      }
    }
    return out;
  }
  std::string out;
  out.reserve(units.size() * 2);
  for (char16_t c : units) {
    char16_t u = UpperCase(c);
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  }
  return out;
}

size_t NameChars(std::string_view name) {
  if (IsAscii(name)) return name.size();
  if (auto wide = cp932::ToUtf16(name)) return wide->size();
  return name.size();
}

int64_t FileTimeNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<int64_t>(ts.tv_sec) + 11644473600LL) * 10000000LL + ts.tv_nsec / 100;
}

// ---- Statement ----

Statement::~Statement() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  if (inUse_)
    *inUse_ = false;
  else
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, int64_t value) {
  if (int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) throw SqlError{rc};
  return *this;
}

Statement& Statement::Bind(int index, std::string_view blob) {
  // An empty blob must stay a blob, not NULL: give SQLite a valid pointer.
  static const char kEmpty = 0;
  const char* data = blob.empty() ? &kEmpty : blob.data();
  if (int rc = sqlite3_bind_blob64(stmt_, index, data, blob.size(), SQLITE_TRANSIENT); rc != SQLITE_OK)
    throw SqlError{rc};
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) throw SqlError{rc};
  return *this;
}

bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw SqlError{rc};
}

void Statement::Run() {
  while (Step()) {
  }
}

int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::Blob(int column) const {
  const void* data = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  if (!data || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// ---- Store ----

namespace {

// Stores stay open for the life of the process; a test that switches state roots gets one store
// per root.
struct OpenStores {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<Store>> byPath;
};

OpenStores& TheOpenStores() {
  static auto* stores = new OpenStores;
  return *stores;
}

}  // namespace

std::shared_ptr<Store> Store::Get(const std::string& path, LONG* error) {
  OpenStores& open = TheOpenStores();
  std::lock_guard<std::mutex> guard(open.lock);
  auto* stores = &open.byPath;
  auto it = stores->find(path);
  if (it != stores->end() && it->second->pid_ == getpid()) return it->second;
  std::shared_ptr<Store> store(new Store(path));
  if (LONG rc = store->Open(); rc != ERROR_SUCCESS) {
    *error = rc;
    return nullptr;
  }
  if (it != stores->end()) {
    // A connection must not be used across fork: the child opens its own and leaves the
    // parent's alone (closing it could disturb the parent's locks), held where the leak
    // checker still sees it.
    static auto* inherited = new std::vector<std::shared_ptr<Store>>;
    inherited->push_back(std::move(it->second));
    it->second = store;
  } else {
    stores->emplace(path, store);
  }
  return store;
}

std::shared_ptr<Store> Store::Current(LONG* error) {
  try {
    return Get(DatabasePath(), error);
  } catch (const std::exception&) {
    *error = ERROR_REGISTRY_IO_FAILED;
    return nullptr;
  }
}

Store::~Store() {
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  if (db_) sqlite3_close(db_);
}

LONG Store::Open() {
  pid_ = getpid();
  std::string folder = path_.substr(0, path_.rfind('/'));
  std::string root = folder.substr(0, folder.rfind('/'));
  if (LONG rc = CheckPrivateFolder(root, false); rc != ERROR_SUCCESS) return rc;
  // From the real root on, no component of the path may be a link.
  auto real = pel::win32::ResolvedLinuxPath(root);
  if (!real) return ERROR_REGISTRY_IO_FAILED;
  folder = *real + folder.substr(root.size());
  LONG checked = CheckPrivateFolder(folder, true);
  if (checked == ERROR_REGISTRY_IO_FAILED && errno == ENOENT) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return ERROR_REGISTRY_IO_FAILED;
    checked = CheckPrivateFolder(folder, true);
  }
  if (checked != ERROR_SUCCESS) return checked;
  std::string file = folder + path_.substr(path_.rfind('/'));
  if (LONG rc = PrepareFile(file); rc != ERROR_SUCCESS) return rc;

  // Page cache lines are allocated as pages are read: the registry is a few pages, and the bulk
  // allocation a connection makes by default is written through (faulted in) whole at its first
  // read. No one reads SQLite's memory counts, which cost a lock and an update at every
  // allocation. Set before SQLite's first use in the process, or it keeps its default.
  static const bool configured = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK &&
                                 sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)configured;
  KeepOwnersThatAreRight();
  file_ = file;
  if (LONG rc = Connect(ReadsOnly(file)); rc != ERROR_SUCCESS) return rc;
  // A connection that only reads finds the store set up in its first transaction, the one of
  // the process's first look-up (see Run): no transaction of its own at every start.
  if (readOnly_) return ERROR_SUCCESS;
  // A store already set up is only read: a program starting while another writes the registry
  // does not queue for its write lock.
  if (LONG rc = Run(false, [](Store&) -> LONG { return ERROR_SUCCESS; }); rc != ERROR_SUCCESS) return rc;
  TrimLog(file);
  return ERROR_SUCCESS;
}

bool Store::FoundSetUp() {
  {
    Statement st = Prepare("PRAGMA user_version");
    if (!st.Step() || st.Int(0) != kSchemaVersion) return false;
  }
  // Only roots have depth 0. The key-depth statement is the one handles use later, and parses in
  // half the time of a count over the roots.
  for (int64_t id = kClassesRootId; id <= kUsersId; ++id)
    if (KeyDepth(*this, id) != 0) return false;
  return true;
}

LONG Store::SetUp() {
  // The body sets up only what is missing; its transaction does not look again.
  setUp_ = true;
  LONG rc = RunLocked(true, [](Store& s) -> LONG {
    int64_t version = 0;
    {
      Statement st = s.Prepare("PRAGMA user_version");
      if (st.Step()) version = st.Int(0);
    }
    if (version > kSchemaVersion) return ERROR_BADDB;  // written by a newer layer
    if (version < kSchemaVersion) {
      s.Exec(kSchema);
      s.Exec("PRAGMA user_version=1");
    }
    static const char* const kRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                         "HKEY_USERS"};
    for (int64_t id = kClassesRootId; id <= kUsersId; ++id) {
      std::string_view name = kRoots[id - 1];
      s.Prepare("INSERT OR IGNORE INTO keys(id, parent, name, fold, mtime, depth) VALUES(?, NULL, ?, ?, ?, 0)")
          .Bind(1, id)
          .Bind(2, name)
          .Bind(3, FoldName(name))
          .Bind(4, FileTimeNow())
          .Run();
    }
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) setUp_ = false;
  return rc;
}

// A set-up registry whose log and index files exist and whose log is short is opened for
// reading only, its index file read-only: the first process to use the registry after the
// others have ended then takes the log as it lies on disk (none: the database file alone) in
// place of clearing and rebuilding the index file (about thirty calls and a write of each of its
// pages at every start). SQLite keeps such a reader safe beside writers of other processes: it
// holds the index file's first read lock, which a checkpoint must take before it writes back,
// and uses the writers' index once one is live. The process's first write opens the database
// for writing in its place.
bool Store::ReadsOnly(const std::string& file) {
  struct stat st;
  return lstat((file + "-shm").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
         lstat((file + "-wal").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
         st.st_size < kLongLog;
}

// A connection is only used under the store's mutex (its statement cache is not guarded
// otherwise), so SQLite's own lock around every call on it is left out.
LONG Store::Connect(bool readOnly) {
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  cache_.clear();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  writeModes_ = false;
  readOnly_ = readOnly;
  int rc;
  if (readOnly) {
    // As a URI, so that SQLite reads the index file's mode from it.
    std::string uri = "file:";
    for (unsigned char c : file_) {
      if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7F) {
        static const char kHex[] = "0123456789ABCDEF";
        uri += '%';
        uri += kHex[c >> 4];
        uri += kHex[c & 15];
      } else {
        uri += static_cast<char>(c);
      }
    }
    uri += "?readonly_shm=1";
    rc = sqlite3_open_v2(uri.c_str(), &db_,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                         ResolvedFileLayer());
    if (rc != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      return Connect(false);
    }
  } else {
    rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                         ResolvedFileLayer());
    if (rc != SQLITE_OK) return MapError(rc);
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db_, 0);
  return ERROR_SUCCESS;
}

// Connections stay open until their process ends, so no last close ever empties the WAL, and
// the first process to open the registry after the others have ended rebuilds the WAL's index by
// reading all of it (up to the 1000 pages of an automatic checkpoint). A WAL of more than 16
// pages is therefore written back and emptied at open, when no one is using the registry (never
// waiting for anyone: another process at work leaves it for a later start). Writes are rare and
// reads happen at every start: the 40 pages that registering two servers leaves cost each later
// program about 270,000 instructions and 60 system calls; emptying them costs the one program
// that does it two syncs.
void Store::TrimLog(const std::string& file) {
  struct stat st;
  if (stat((file + "-wal").c_str(), &st) != 0 || st.st_size < kLongLog) return;
  sqlite3_busy_timeout(db_, 0);
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

Statement Store::Prepare(const char* sql) {
  Cached& cached = cache_[sql];
  if (cached.stmt && !cached.inUse) {
    cached.inUse = true;
    return Statement(db_, cached.stmt, &cached.inUse);
  }
  sqlite3_stmt* stmt = nullptr;
  // A statement kept for the connection's life is told so: SQLite then keeps it off the
  // lookaside memory that short-lived ones share.
  unsigned flags = cached.stmt ? 0 : SQLITE_PREPARE_PERSISTENT;
  if (int rc = sqlite3_prepare_v3(db_, sql, -1, flags, &stmt, nullptr); rc != SQLITE_OK) throw SqlError{rc};
  if (!cached.stmt) {
    cached.stmt = stmt;
    cached.inUse = true;
    return Statement(db_, stmt, &cached.inUse);
  }
  return Statement(db_, stmt, nullptr);
}

void Store::Exec(const char* sql) {
  if (int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) throw SqlError{rc};
}

LONG Store::Begin(bool write) {
  try {
    // The journal mode is kept in the file, so a WAL database is read in WAL mode from the
    // start; the modes are set before the first write (a new file's set-up included), and a
    // process that only reads is spared their statements.
    if (write && readOnly_)
      if (LONG rc = Connect(false); rc != ERROR_SUCCESS) return rc;
    if (write && !writeModes_) {
      Exec("PRAGMA journal_mode=WAL");
      Exec("PRAGMA synchronous=NORMAL");
      writeModes_ = true;
    }
    // Prepared once per connection: each look-up of a key is a transaction of its own.
    Prepare(write ? "BEGIN IMMEDIATE" : "BEGIN").Run();
    return ERROR_SUCCESS;
  } catch (const SqlError& e) {
    return MapError(e.code);
  }
}

int64_t Store::Changes() const { return sqlite3_changes64(db_); }

int64_t Store::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

void Store::Rollback() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

LONG Store::Flush() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (readOnly_) return ERROR_SUCCESS;  // this process has written nothing
  // A passive checkpoint syncs the WAL (so every commit is durable) and never waits for readers.
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return rc == SQLITE_OK || IsBusy(rc) ? ERROR_SUCCESS : MapError(rc);
}

bool Store::IsBusy(int code) {
  code &= 0xFF;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

LONG Store::MapError(int code) {
  switch (code & 0xFF) {
    case SQLITE_OK:
      return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_NOMEM:
    case SQLITE_TOOBIG:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

void Store::Backoff(int attempt) {
  static thread_local std::minstd_rand jitter(static_cast<unsigned>(getpid()));
  int ms = std::min(1 + attempt * 5, 100) + static_cast<int>(jitter() % 5);
  usleep(static_cast<useconds_t>(ms) * 1000);  // <chrono> does not build with the CP932 charset
}

std::string DatabasePath() { return StateRoot() + kDatabaseName; }

std::string OpenDatabasePath() {
  // A store open at the state root's name is the one that answers for it: the root's look (and
  // its making) would not change that, and is not made at every use of a root key.
  std::string path = StateRootName() + kDatabaseName;
  {
    OpenStores& open = TheOpenStores();
    std::lock_guard<std::mutex> guard(open.lock);
    if (open.byPath.count(path)) return path;
  }
  return DatabasePath();
}

}  // namespace pel::registry

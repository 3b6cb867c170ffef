// The registry's database: one SQLite file per state root, shared between processes in WAL mode.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pel::registry {

// Row ids of the predefined roots.
constexpr int64_t kClassesRootId = 1;
constexpr int64_t kCurrentUserId = 2;
constexpr int64_t kLocalMachineId = 3;
constexpr int64_t kUsersId = 4;

// A failed SQLite call; the transaction runner turns it into a Win32 code or a retry.
struct SqlError {
  int code;
};


// The database path of the state root, as DatabasePath gives it; without a look at the root
// when a store is open there already.
std::string OpenDatabasePath();

// FILETIME of now, as a 64-bit count of 100 ns since 1601.
int64_t FileTimeNow();

class Statement {
 public:
  // `inUse` is the cache's flag of a shared statement (null: the statement is this object's own).
  Statement(sqlite3* db, sqlite3_stmt* stmt, bool* inUse) : db_(db), stmt_(stmt), inUse_(inUse) {}
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, int64_t value);
  Statement& Bind(int index, std::string_view blob);  // bound as a blob
  Statement& BindNull(int index);
  // Steps once: true with a row, false when done.
  bool Step();
  // Steps to the end (for statements without rows).
  void Run();

  int64_t Int(int column) const;
  std::string Blob(int column) const;
  bool IsNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool* inUse_;
};

class Store {
 public:
  // The store of a database file, opened on first use; null with the error code in *error.
  static std::shared_ptr<Store> Get(const std::string& path, LONG* error);
  // The store of the current state root.
  static std::shared_ptr<Store> Current(LONG* error);

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& path() const { return path_; }

  // Runs body(*this) as one transaction (write: taken for writing at once), retrying it when
  // another process holds the database. The body returns a Win32 code; anything but
  // ERROR_SUCCESS rolls back. The body may run several times, so it must only have effects
  // inside the database until it returns.
  template <class Body>
  LONG Run(bool write, Body&& body);

  // A cached statement (a fresh one while the cached one is in use), reset when the returned
  // object dies.
  Statement Prepare(const char* sql);

  // Rows changed by the last statement; row id of the last insert.
  int64_t Changes() const;
  int64_t LastInsertId() const;

  // Writes the WAL into the database file and syncs it.
  LONG Flush();

 private:
  explicit Store(std::string path) : path_(std::move(path)) {}
  LONG Open();
  void TrimLog(const std::string& file);
  static bool ReadsOnly(const std::string& file);
  LONG Connect(bool readOnly);
  template <class Body>
  LONG RunLocked(bool write, Body&& body);
  // What reading alone cannot do before the store is found set up, reading and writing may: a
  // read-only connection is made again for both (true, to retry), or *rc is the failure.
  bool RetriesForWriting(LONG* rc) {
    if (setUp_ || !readOnly_) return false;
    if (LONG c = Connect(false); c != ERROR_SUCCESS) {
      *rc = c;
      return false;
    }
    return true;
  }
  // Whether the schema and the roots are there (in a transaction); SetUp makes what is missing.
  bool FoundSetUp();
  LONG SetUp();
  LONG Begin(bool write);
  void Exec(const char* sql);
  void Rollback();
  static LONG MapError(int code);
  static bool IsBusy(int code);
  static void Backoff(int attempt);

  std::string path_;
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
  };
  std::map<const char*, Cached> cache_;
  pid_t pid_ = 0;
  bool writeModes_ = false;  // journal mode and syncing set for writing
  bool readOnly_ = false;    // opened for reading only, until the first write
  bool setUp_ = false;       // the schema and the roots were found or made
  std::string file_;         // the database file, its path resolved
};

template <class Body>
LONG Store::Run(bool write, Body&& body) {
  std::lock_guard<std::mutex> guard(mutex_);
  return RunLocked(write, body);
}

template <class Body>
LONG Store::RunLocked(bool write, Body&& body) {
  for (int attempt = 0;; ++attempt) {
    constexpr int kAttempts = 20;
    LONG rc = Begin(write);
    if (rc == ERROR_BUSY && attempt < kAttempts) {
      Backoff(attempt);
      continue;
    }
    if (rc != ERROR_SUCCESS) {
      if (!RetriesForWriting(&rc)) return rc;
      continue;
    }
    try {
      // The first transaction looks whether the store is set up before its body runs.
      if (!setUp_) {
        if (!FoundSetUp()) {
          Rollback();
          if (LONG e = SetUp(); e != ERROR_SUCCESS) return e;
          continue;
        }
        setUp_ = true;
      }
      rc = body(*this);
      if (rc == ERROR_SUCCESS) {
        Prepare("COMMIT").Run();
        return ERROR_SUCCESS;
      }
      Rollback();
      return rc;
    } catch (const SqlError& e) {
      Rollback();
      if (IsBusy(e.code) && attempt < kAttempts) {
        Backoff(attempt);
        continue;
      }
      rc = MapError(e.code);
      if (!RetriesForWriting(&rc)) return rc;
      continue;
    } catch (...) {
      Rollback();
      throw;
    }
  }
}

}  // namespace pel::registry

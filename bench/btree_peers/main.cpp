// 1M inserts and 1M random look-ups of 32-bit keys in the engine's B-tree map on a file, beside
// SQLite (an integer primary key, all inserts in one transaction) and LMDB on the same keys.
// Each insert phase ends with its save or commit; none of them forces the data to disk.
// Prints operations per second, the engine's figure as a ratio of each peer's, the page cache's
// hit rate over the run, then look-ups in the saved map opened again for reading only, as a search
// opens a box (its pages come from a mapping of the file). With the argument "engine" only the
// engine's map runs (for profiles), with "engine512" only the engine's map with 512 cached pages.
// The engine's map runs with 512 cached pages (the shared cache's size before it followed
// "CacheMemory") and with the shared cache's default size, in turn.
#include <lmdb.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "benchkit/timing.h"
#include "ovkit/backingstore.h"
#include "ovkit/btreemap.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"
#include "ovpol/policyoptions.h"

using namespace orvane;

namespace {

using benchkit::CompareKeys;
using benchkit::gSink;
using benchkit::PerSecond;


void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench: %s failed\n", what);
    std::exit(1);
  }
}

struct Figures {
  double insert = 0, lookup = 0;
  // The saved map opened again for reading only, as a search opens a box.
  double reopened = 0;
};

double TimeLookups(BTreeMap& map, const std::vector<uint32_t>& probes) {
  return PerSecond(probes.size(), [&] {
    uint64_t sum = 0;
    for (uint32_t k : probes) {
      char* e = map.Find(&k);
      uint32_t v;
      std::memcpy(&v, e + 4, 4);
      sum += v;
    }
    gSink = sum;
  });
}

Figures RunEngine(const std::string& dir, const std::vector<uint32_t>& keys, const std::vector<uint32_t>& probes,
                  int32_t pageSize, int32_t cachePages, double* hitRate) {
  std::string name = dir + "/engine.btr";
  OSFile file(name.c_str(), 2, kOpenCreate | kOpenTruncate);
  BackingStore store(&file, pageSize, true);
  LRUCache lru(cachePages, pageSize + static_cast<int32_t>(sizeof(CacheEntry)));
  BTreeMap map(&lru, &store, 4, 4, IdentityAccessor, CompareKeys, nullptr);
  Figures f;
  f.insert = PerSecond(keys.size(), [&] {
    for (uint32_t k : keys) {
      uint32_t v = k ^ 0x5a5a5a5au;
      map.Add(&k, &v);
    }
    map.SaveIn(1);
  });
  f.lookup = TimeLookups(map, probes);
  Check(map.Count() == static_cast<int32_t>(keys.size()), "engine count");
  *hitRate = map.PageFetches() ? 1.0 - static_cast<double>(map.PageReads()) / static_cast<double>(map.PageFetches()) : 0;
  OSFile readFile(name.c_str(), 0, 0);
  BackingStore readStore(&readFile);
  LRUCache readLru(cachePages, pageSize + static_cast<int32_t>(sizeof(CacheEntry)));
  BTreeMap reader(&readLru, &readStore, IdentityAccessor, CompareKeys, nullptr);
  Check(reader.Count() == static_cast<int32_t>(keys.size()), "engine count, reopened");
  f.reopened = TimeLookups(reader, probes);
  return f;
}

Figures RunSqlite(const std::string& dir, const std::vector<uint32_t>& keys, const std::vector<uint32_t>& probes) {
  std::string name = dir + "/peer.sqlite";
  sqlite3* db = nullptr;
  Check(sqlite3_open(name.c_str(), &db) == SQLITE_OK, "sqlite open");
  Check(sqlite3_exec(db, "PRAGMA synchronous=OFF; CREATE TABLE t(k INTEGER PRIMARY KEY, v INTEGER)", nullptr, nullptr,
                     nullptr) == SQLITE_OK,
        "sqlite create");
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* select = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO t(k, v) VALUES (?, ?)", -1, &insert, nullptr) == SQLITE_OK, "prepare");
  Check(sqlite3_prepare_v2(db, "SELECT v FROM t WHERE k = ?", -1, &select, nullptr) == SQLITE_OK, "prepare");
  Figures f;
  f.insert = PerSecond(keys.size(), [&] {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (uint32_t k : keys) {
      sqlite3_bind_int64(insert, 1, k);
      sqlite3_bind_int64(insert, 2, k ^ 0x5a5a5a5au);
      Check(sqlite3_step(insert) == SQLITE_DONE, "sqlite insert");
      sqlite3_reset(insert);
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "sqlite commit");
  });
  f.lookup = PerSecond(probes.size(), [&] {
    uint64_t sum = 0;
    for (uint32_t k : probes) {
      sqlite3_bind_int64(select, 1, k);
      Check(sqlite3_step(select) == SQLITE_ROW, "sqlite select");
      sum += static_cast<uint64_t>(sqlite3_column_int64(select, 0));
      sqlite3_reset(select);
    }
    gSink = sum;
  });
  sqlite3_finalize(insert);
  sqlite3_finalize(select);
  sqlite3_close(db);
  return f;
}

Figures RunLmdb(const std::string& dir, const std::vector<uint32_t>& keys, const std::vector<uint32_t>& probes) {
  std::string path = dir + "/peer.lmdb";
  MDB_env* env = nullptr;
  Check(mdb_env_create(&env) == 0, "lmdb env");
  mdb_env_set_mapsize(env, size_t{1} << 30);
  Check(mdb_env_open(env, path.c_str(), MDB_NOSUBDIR | MDB_NOSYNC, 0600) == 0, "lmdb open");
  MDB_dbi dbi;
  Figures f;
  f.insert = PerSecond(keys.size(), [&] {
    MDB_txn* txn;
    Check(mdb_txn_begin(env, nullptr, 0, &txn) == 0, "lmdb txn");
    Check(mdb_dbi_open(txn, nullptr, MDB_INTEGERKEY, &dbi) == 0, "lmdb dbi");
    for (uint32_t k : keys) {
      uint32_t v = k ^ 0x5a5a5a5au;
      MDB_val key{sizeof k, &k}, val{sizeof v, &v};
      Check(mdb_put(txn, dbi, &key, &val, 0) == 0, "lmdb put");
    }
    Check(mdb_txn_commit(txn) == 0, "lmdb commit");
  });
  f.lookup = PerSecond(probes.size(), [&] {
    MDB_txn* txn;
    Check(mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn) == 0, "lmdb read txn");
    uint64_t sum = 0;
    for (uint32_t k : probes) {
      MDB_val key{sizeof k, &k}, val;
      Check(mdb_get(txn, dbi, &key, &val) == 0, "lmdb get");
      uint32_t v;
      std::memcpy(&v, val.mv_data, 4);
      sum += v;
    }
    mdb_txn_abort(txn);
    gSink = sum;
  });
  mdb_env_close(env);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  // "engine": our map alone, for profiling it; "engine512": the same with the old cache size.
  const bool small = argc > 1 && std::strcmp(argv[1], "engine512") == 0;
  const bool engineOnly = small || (argc > 1 && std::strcmp(argv[1], "engine") == 0);
  const size_t n = 1000000;
  std::mt19937 random(20240611);
  std::unordered_set<uint32_t> seen;
  std::vector<uint32_t> keys;
  keys.reserve(n);
  while (keys.size() < n) {
    uint32_t k = static_cast<uint32_t>(random());
    if (seen.insert(k).second) keys.push_back(k);
  }
  std::vector<uint32_t> probes = keys;
  std::shuffle(probes.begin(), probes.end(), random);

  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/btree-bench-XXXXXX";
  Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  const std::string& dir = pattern;

  Figures sqlite, lmdb;
  if (!engineOnly) {
    sqlite = RunSqlite(dir, keys, probes);
    lmdb = RunLmdb(dir, keys, probes);
  }
  std::printf("%zu random 32-bit keys; inserts end with a save or commit (no forced sync)\n\n", n);
  std::printf("%-34s %14s %14s\n", "", "insert/s", "lookup/s");
  if (!engineOnly) {
    std::printf("%-34s %14.0f %14.0f\n", "SQLite (integer primary key)", sqlite.insert, sqlite.lookup);
    std::printf("%-34s %14.0f %14.0f\n", "LMDB (integer keys)", lmdb.insert, lmdb.lookup);
  }
  for (int32_t pageSize : {4096, 8192}) {
    PolicyOptions::CachingPageSize = pageSize;
    const int32_t shared = PolicyOptions::SharedCacheEntries();
    for (int32_t cachePages : {512, shared}) {
      if (engineOnly && (cachePages == 512) != small) continue;
      double hits = 0;
      Figures engine = RunEngine(dir, keys, probes, pageSize, cachePages, &hits);
      char label[64];
      std::snprintf(label, sizeof label, "BTreeMap (P=%d, %d cached pages)", pageSize, cachePages);
      std::printf("%-34s %14.0f %14.0f\n", label, engine.insert, engine.lookup);
      if (!engineOnly) {
        std::printf("  ratio to SQLite %16.2f %14.2f\n", engine.insert / sqlite.insert, engine.lookup / sqlite.lookup);
        std::printf("  ratio to LMDB   %16.2f %14.2f\n", engine.insert / lmdb.insert, engine.lookup / lmdb.lookup);
      }
      std::printf("  page cache hit rate %.1f%%\n", hits * 100.0);
      std::printf("%-34s %14s %14.0f\n", "  reopened for reading", "", engine.reopened);
      if (!engineOnly) std::printf("  reopened, ratio to LMDB %23.2f\n", engine.reopened / lmdb.lookup);
    }
  }
  for (const char* f : {"/engine.btr", "/peer.sqlite", "/peer.lmdb", "/peer.lmdb-lock"}) unlink((dir + f).c_str());
  rmdir(dir.c_str());
  return 0;
}

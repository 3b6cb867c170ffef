// Open keys and the key operations shared by the Win32 functions and the tree interface.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "registry_store.h"
#include "win32/registry.h"

namespace pel::registry {

// What a key handle stands for: a key row of one database, with the rights it was opened for.
struct KeyRef {
  std::string db;
  int64_t id = 0;
  REGSAM access = 0;
};

// One component of a key path, as written and in comparison form.
struct PathPart {
  std::string name;
  std::string fold;
};

REGSAM NormalizeAccess(REGSAM sam);
LONG Resolve(HKEY key, KeyRef* ref);
HKEY InsertKey(KeyRef ref);  // null when the table is full

// Splits a relative key path at backslashes outside double-byte characters; empty components
// are skipped; a leading backslash and over-long names are refused.
LONG SplitPath(const char* subKey, std::vector<PathPart>* parts);
LONG CheckValueName(const char* name, std::string* fold);

// Inside a transaction:
int64_t KeyDepth(Store& s, int64_t id);  // -1 when the key is gone
int64_t FindChild(Store& s, int64_t parent, std::string_view fold);
int64_t Walk(Store& s, int64_t id, const std::vector<PathPart>& parts);  // 0 when missing
void Touch(Store& s, int64_t id);
LONG OpenOrCreateChild(Store& s, int64_t parent, int64_t parentDepth, const std::string& name,
                       const std::string& fold, const std::string* className, int64_t* child, bool* created);
void SetValue(Store& s, int64_t key, std::string_view name, std::string_view fold, DWORD type,
              std::string_view data);
void DeleteBelow(Store& s, int64_t id);
LONG DeleteKeyRow(Store& s, int64_t id);

// Opens or creates `parts` below the key of `ref` (at `depth`); the last key created gets
// className. Creating a direct subkey needs KEY_CREATE_SUB_KEY on `ref`.
LONG CreatePath(Store& s, const KeyRef& ref, int64_t depth, const std::vector<PathPart>& parts,
                const std::string* className, int64_t* id, int64_t* idDepth, bool* createdAny);

size_t ReadableSize(DWORD type, size_t size, std::string_view tail);

// Runs body(store, depth of the key) in one transaction on the key's database, after checking
// the handle's rights; a key deleted meanwhile gives ERROR_KEY_DELETED.
template <class Body>
LONG InKey(const KeyRef& ref, bool write, REGSAM need, Body&& body) {
  if ((ref.access & need) != need) return ERROR_ACCESS_DENIED;
  LONG rc = ERROR_SUCCESS;
  auto store = Store::Get(ref.db, &rc);
  if (!store) return rc;
  return store->Run(write, [&](Store& s) -> LONG {
    // A predefined root is never deleted and its store's open made sure it is there: a read
    // below it needs no look at it first.
    int64_t depth = !write && ref.id <= kUsersId ? 0 : KeyDepth(s, ref.id);
    if (depth < 0) return ERROR_KEY_DELETED;
    return body(s, depth);
  });
}

// Runs an entry point's body, turning exceptions into Win32 codes.
LONG Guarded(const std::function<LONG()>& body);

}  // namespace pel::registry

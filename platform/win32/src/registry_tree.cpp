// Whole-tree reads and writes, each in one transaction.
#include <string.h>
#include <strings.h>

#include <utility>

#include "registry_key.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace pel::registry {
namespace {

struct RootEntry {
  const char* name;
  const char* shortName;
  HKEY key;
};

const RootEntry kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", "HKU", HKEY_USERS},
};

bool HasSeparator(std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (cp932::IsLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size())
      ++i;
    else if (name[i] == '\\')
      return true;
  }
  return false;
}

// Names of a tree to write: every key name one valid path component, every value name within
// the limit, no deeper than the registry allows.
LONG CheckTree(const Key& tree) {
  std::vector<std::pair<const Key*, unsigned>> stack{{&tree, 0}};
  while (!stack.empty()) {
    auto [key, depth] = stack.back();
    stack.pop_back();
    for (const Value& v : key->values)
      if (NameChars(v.name) > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
    for (const Key& sub : key->subkeys) {
      if (sub.name.empty() || HasSeparator(sub.name) || NameChars(sub.name) > kMaxKeyNameChars ||
          depth + 1 > kMaxDepth)
        return ERROR_INVALID_PARAMETER;
      stack.push_back({&sub, depth + 1});
    }
  }
  return ERROR_SUCCESS;
}

void ReadValues(Store& s, int64_t id, Key* key) {
  Statement st = s.Prepare("SELECT name, type, data FROM vals WHERE key = ? ORDER BY id");
  st.Bind(1, id);
  while (st.Step()) key->values.push_back({st.Blob(0), static_cast<DWORD>(st.Int(1)), st.Blob(2)});
}

std::vector<std::string> FullPath(Store& s, int64_t id) {
  std::vector<std::string> names;
  while (id) {
    Statement st = s.Prepare("SELECT parent, name FROM keys WHERE id = ?");
    st.Bind(1, id);
    if (!st.Step()) break;
    names.push_back(st.Blob(1));
    id = st.IsNull(0) ? 0 : st.Int(0);
  }
  return {names.rbegin(), names.rend()};
}

}  // namespace

HKEY RootKey(std::string_view name) {
  for (const RootEntry& r : kRoots) {
    for (const char* candidate : {r.name, r.shortName}) {
      if (name.size() == strlen(candidate) && strncasecmp(name.data(), candidate, name.size()) == 0) return r.key;
    }
  }
  return nullptr;
}

const char* RootName(HKEY key) {
  uintptr_t v = reinterpret_cast<uintptr_t>(key);
  for (const RootEntry& r : kRoots)
    if (static_cast<uint32_t>(v) == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r.key)) &&
        (v >> 32 == 0 || v >> 32 == 0xFFFFFFFFu))
      return r.name;
  return nullptr;
}

LONG ReadTree(HKEY key, const char* subKey, Key* out, unsigned levels, std::vector<std::string>* path) {
  return Guarded([&]() -> LONG {
    if (!out) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG rc = Resolve(key, &ref); rc != ERROR_SUCCESS) return rc;
    std::vector<PathPart> parts;
    if (LONG rc = SplitPath(subKey, &parts); rc != ERROR_SUCCESS) return rc;
    Key result;
    std::vector<std::string> fullPath;
    LONG rc = InKey(ref, false, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, [&](Store& s, int64_t) -> LONG {
      result = Key();
      int64_t id = Walk(s, ref.id, parts);
      if (!id) return ERROR_FILE_NOT_FOUND;
      {
        Statement st = s.Prepare("SELECT name, class FROM keys WHERE id = ?");
        st.Bind(1, id);
        if (!st.Step()) return ERROR_FILE_NOT_FOUND;
        result.name = st.Blob(0);
        result.className = st.Blob(1);
      }
      if (path) fullPath = FullPath(s, id);
      // Depth-first without recursion; a node's subkeys are all in place before any of them is
      // visited, so the pointers on the stack stay valid.
      struct Pending {
        Key* key;
        int64_t id;
        unsigned level;
      };
      std::vector<Pending> stack{{&result, id, 0}};
      while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        ReadValues(s, p.id, p.key);
        if (p.level >= levels) continue;
        std::vector<int64_t> ids;
        {
          Statement st = s.Prepare("SELECT id, name, class FROM keys WHERE parent = ? ORDER BY id");
          st.Bind(1, p.id);
          while (st.Step()) {
            ids.push_back(st.Int(0));
            Key child;
            child.name = st.Blob(1);
            child.className = st.Blob(2);
            p.key->subkeys.push_back(std::move(child));
          }
        }
        for (size_t i = ids.size(); i-- > 0;) stack.push_back({&p.key->subkeys[i], ids[i], p.level + 1});
      }
      return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    *out = std::move(result);
    if (path) *path = std::move(fullPath);
    return ERROR_SUCCESS;
  });
}

LONG WriteTree(HKEY key, const char* subKey, const Key& tree) {
  return Guarded([&]() -> LONG {
    KeyRef ref;
    if (LONG rc = Resolve(key, &ref); rc != ERROR_SUCCESS) return rc;
    std::vector<PathPart> parts;
    if (LONG rc = SplitPath(subKey, &parts); rc != ERROR_SUCCESS) return rc;
    if (LONG rc = CheckTree(tree); rc != ERROR_SUCCESS) return rc;
    return InKey(ref, true, KEY_SET_VALUE, [&](Store& s, int64_t depth) -> LONG {
      int64_t id;
      bool created;
      if (LONG rc = CreatePath(s, ref, depth, parts, &tree.className, &id, &depth, &created); rc != ERROR_SUCCESS)
        return rc;
      struct Pending {
        const Key* key;
        int64_t id;
        int64_t depth;
      };
      std::vector<Pending> stack{{&tree, id, depth}};
      while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        for (const Value& v : p.key->values) SetValue(s, p.id, v.name, FoldName(v.name), v.type, v.data);
        if (!p.key->values.empty()) Touch(s, p.id);
        // Subkeys are created in the tree's order, so they enumerate in that order.
        std::vector<Pending> children;
        for (const Key& sub : p.key->subkeys) {
          int64_t child;
          bool created;
          if (LONG rc = OpenOrCreateChild(s, p.id, p.depth, sub.name, FoldName(sub.name), &sub.className, &child,
                                          &created);
              rc != ERROR_SUCCESS)
            return rc;
          children.push_back({&sub, child, p.depth + 1});
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
      }
      return ERROR_SUCCESS;
    });
  });
}

}  // namespace pel::registry

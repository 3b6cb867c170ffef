// The node objects an analyzer hands out and the table that tells its own nodes from anything
// else a caller passes (a stale or foreign pointer answers -3 instead of being followed).
#pragma once

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mlp {

struct Node {
  explicit Node(int k) : kind(k) {}
  virtual ~Node() = default;
  int kind;
  std::string name;  // what ML_GetName or AD_GetName gives
};

class NodeTable {
 public:
  void Add(const Node* node) { live_.insert(node); }
  void Remove(const Node* node) { live_.erase(node); }
  void Clear() { live_.clear(); }
  Node* Find(void* n) const {
    auto* node = static_cast<Node*>(n);
    return n && live_.count(node) ? node : nullptr;
  }
  template <typename T>
  T* As(void* n, int kind) const {
    Node* node = Find(n);
    return node && node->kind == kind ? static_cast<T*>(node) : nullptr;
  }

 private:
  std::set<const Node*> live_;
};

// *out = the element at `index` of a list of owned nodes; -3 outside it.
template <typename List>
int Pick(const List& list, int index, void** out) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return -3;
  *out = list[static_cast<size_t>(index)].get();
  return 0;
}

// Drops the owned node `node` from `list` (nothing when it is not there).
template <typename T>
void EraseOwned(std::vector<std::unique_ptr<T>>& list, const T* node) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == node; }), list.end());
}

// The folder files of a directory, each made into its folder node on first use and kept.
template <typename Folder>
struct FolderFiles {
  std::vector<std::string> names;
  std::vector<Folder*> loaded;

  void Assign(std::vector<std::string> files) {
    names = std::move(files);
    loaded.assign(names.size(), nullptr);
  }
  // The folder at `index`, loaded by `load(name)` (a unique_ptr, null on failure) the first
  // time; -3 for an index outside the list or a failed load.
  template <typename Load>
  int Get(int index, Load&& load, NodeTable& table, std::vector<std::unique_ptr<Folder>>& store, void** out) {
    if (index < 0 || static_cast<size_t>(index) >= names.size()) return -3;
    if (!loaded[index]) {
      std::unique_ptr<Folder> folder = load(names[index]);
      if (!folder) return -3;
      loaded[index] = folder.get();
      table.Add(folder.get());
      store.push_back(std::move(folder));
    }
    *out = loaded[index];
    return 0;
  }
};

// The fixed field catalogue of an address book: vCard-like names and their labels.
struct AddressField {
  const char* name;
  const char* label;
};
class FieldCatalogue {
 public:
  template <size_t N>
  constexpr explicit FieldCatalogue(const AddressField (&fields)[N]) : fields_(fields), count_(static_cast<int>(N)) {}
  int Count(int* out) const {
    *out = count_;
    return 0;
  }
  int Name(int field, std::string* out) const { return Give(field, &AddressField::name, out); }
  int Label(int field, std::string* out) const { return Give(field, &AddressField::label, out); }
  // The index of the field with exactly that name; -1 for none.
  int Index(const std::u16string& name) const {
    for (int i = 0; i < count_; ++i) {
      std::string_view ascii = fields_[i].name;
      if (name == std::u16string(ascii.begin(), ascii.end())) return i;
    }
    return -1;
  }
  bool Has(int field) const { return field >= 0 && field < count_; }

 private:
  int Give(int field, const char* AddressField::*which, std::string* out) const {
    if (!Has(field)) return -3;
    *out = fields_[field].*which;
    return 0;
  }
  const AddressField* fields_;
  int count_;
};

}  // namespace mlp

// The class registry (HKEY_CLASSES_ROOT of the platform layer) and library loading as the
// COM runtime uses them.
#pragma once

#include <string>

namespace pel::com::internal {

// A text value of a key; with `also`, a second value of the same key, empty when it has none.
bool ReadClassesRootValue(const std::string& key, const std::string& valueName, std::string* out,
                          const std::string& alsoName = {}, std::string* also = nullptr);
bool WriteClassesRootValue(const std::string& key, const std::string& valueName, const std::string& value);
// Removes a key with everything below it; true also when it does not exist.
bool DeleteClassesRootTree(const std::string& key);

// A loaded shared library, freed when the object dies.
class Library {
 public:
  Library() = default;
  ~Library();
  Library(Library&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Library& operator=(Library&& o) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool Load(const std::string& path);
  void* Proc(const char* name) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace pel::com::internal

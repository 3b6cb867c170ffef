// File helpers the analyzers share: paths in the system's form or the Linux form, the check
// that keeps a read inside one folder, the client's registry values and delivered files.
#pragma once

#include <string>
#include <vector>

#include "win32/registry.h"

namespace mlp {

// A name below a folder: a folder in the Linux form keeps its separator, the client's own
// paths take '\'.
std::string Join(const std::string& folder, const std::string& name);
// The last name of a path, its extension (from its last '.', with the dot; empty when none),
// the path without that extension, and the path up to and including its last separator.
std::string BaseName(const std::string& path);
std::string Extension(const std::string& path);
std::string WithoutExtension(const std::string& path);
std::string FolderOf(const std::string& path);

// Whether `path` is a regular file inside `folder` once every link is resolved.
bool IsFileInside(const std::string& path, const std::string& folder);

// A registry string of at most `size` bytes with its terminator; empty when it is missing or
// longer.
std::string RegString(HKEY root, const char* path, const char* name, size_t size);

// The names of a folder's entries of a kind that match `pattern` (without case), sorted.
enum class Entries { Files, Folders, Any };
std::vector<std::string> ListNames(const std::string& folder, const char* pattern, Entries kind);

// The per-user temporary folder with `name` in it; false when there is none.
bool PrivateTempName(const char* name, std::string* path);

// Writes `bytes` to a file made anew, exclusively, of one's own (0600, no link followed).
int Deliver(const std::string& path, const std::string& bytes);

// The files an analyzer handed out, deleted with it.
class DeliveredFiles {
 public:
  ~DeliveredFiles();
  void Add(const std::string& path);
  void DeleteAll();
  size_t size() const { return names_.size(); }

 private:
  std::vector<std::string> names_;
};

}  // namespace mlp

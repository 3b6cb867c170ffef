// The file system as the builder and the manager use it: listing a folder, the kind of an entry,
// trees removed, emptied or copied, real paths and whole files.
//
// Every function takes paths in the system's form (CP932, `\` or `/`, drive letters, plain
// Linux paths) and maps each once, inside (see win32/path.h); names handed back are in the
// system's form too. Listings, kinds and tree walks never follow a symbolic link: a link is an
// entry of its own, removed itself and never copied. What opens or reads a file goes through
// links, as opening does.
#pragma once

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/file.h"
#include "win32/types.h"
#include "win32/filesystem.h"

// A file larger than a reader's limit.
#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223L
#endif

namespace pel::win32::fs {

enum class Kind { Missing, File, Folder, Link, Other };

// Which file an entry is, whatever its names: two entries of one identity are one file (links of
// it, or the file seen by name and through an open handle). Zero for none.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

struct Entry {
  std::string name;  // the system's form
  Kind kind = Kind::Missing;
  uint64_t size = 0;
  struct timespec written {};
  unsigned mode = 0;  // permission bits
  FileIdentity id;
  uint64_t links = 0;          // names the file has
  struct timespec changed {};  // the last change of its content or its names
};

// What `path` names, a link at its end not followed. Missing also for a path that cannot name a
// file (the last error says why).
Kind KindOf(std::string_view path);
// The same, through links: what opening the path meets.
Kind TargetKindOf(std::string_view path);
inline bool IsFile(std::string_view path) { return TargetKindOf(path) == Kind::File; }
inline bool IsFolder(std::string_view path) { return TargetKindOf(path) == Kind::Folder; }
// The entry itself (name: its last name), a final link not followed unless asked.
std::optional<Entry> Look(std::string_view path, bool throughLinks = false);
// Whether both paths name one existing file (two links of it, or one path twice).
bool SameFile(std::string_view a, std::string_view b);
// What an open descriptor holds (FileHandleDescriptor's, a run-time library one), with no name;
// nullopt with the last error set for a descriptor that is not open.
std::optional<Entry> LookOpen(int descriptor);

// A path mapped once, for a caller that looks at or opens one name again and again (a cache that
// checks its file is still the one the name gives): each use is then the one system call alone.
// The mapping holds what the path named when it was made; empty for a default one.
class MappedPath {
 public:
  MappedPath() = default;
  // nullopt with the last error set when the path cannot name a file.
  static std::optional<MappedPath> Of(std::string_view path);
  bool empty() const { return kernel_.empty(); }
  // As Look above.
  std::optional<Entry> Look(bool throughLinks = false) const;
  // A binary input stream (not open, the last error set, when it cannot be opened).
  std::ifstream InputStream() const;
  // Syncs the file's data and size; false with the last error set. A sync that is only a hint
  // (one that runs early on a thread of its own, and a later sync makes count) does not ask the
  // fault hook. Nothing else is touched, so that a thread of its own may do it.
  bool SyncData(bool askFaultHook = true) const;
  // A name below the mapped folder, and the same last name with `suffix` added (".gen"), both
  // taken as written: nothing is looked up, so a path made from one mapping costs no call. Empty
  // when the name has no Linux form.
  MappedPath Child(std::string_view name) const;
  MappedPath WithSuffix(std::string_view suffix) const;
  // As Look, for a caller that keeps watching one file: the entry's name is left empty (no
  // conversion of it at every look).
  std::optional<Entry> Peek(bool throughLinks = false) const;
  // Whether the name gives an entry (a link at its end not followed), in one call: a name that
  // gives none is not looked into further for why (the last error as the call left it).
  bool Exists() const;
  // Removes the name (the fault hook asked first); false with the last error set.
  bool Remove() const;
  // The kernel's path, for messages and for the layer itself; files are reached through the
  // functions here (win32/lockfile.h among them).
  const std::string& KernelText() const { return kernel_; }
  bool operator==(const MappedPath& o) const { return kernel_ == o.kernel_; }
  // For the layer: a path the kernel gave (a new temporary file's), mapped as it is.
  static MappedPath OfKernel(std::string kernel) {
    MappedPath mapped;
    mapped.kernel_ = std::move(kernel);
    return mapped;
  }

 private:
  std::string kernel_;
};

// The entries of a folder without "." and "..", in the folder's own order; nullopt with the last
// error set when it cannot be listed.
std::optional<std::vector<Entry>> ListFolder(std::string_view folder);

// The path with every link, "." and ".." resolved, in the system's form; nullopt with the last
// error set when it does not exist.
std::optional<std::string> RealPath(std::string_view path);

// The full path as the disk names it, in the system's form: absolute, each existing name in the
// case it has on disk, the drive form inside a mapped drive; links are not resolved. nullopt
// with the last error set when the path cannot name a file.
std::optional<std::string> FullPath(std::string_view path);

// The Linux path of a system path, for text that programs outside the system read (a desktop
// entry's command line); files themselves are reached through the functions here.
std::optional<std::string> OutsidePath(std::string_view path);

// One rename, replacing what is at `to` whatever holds it open (its readers keep the old file);
// FALSE with the last error set.
bool MoveReplacing(std::string_view from, std::string_view to);
// The two paths trade places in one step (no moment without either); false with the last
// error set, ERROR_NOT_SUPPORTED where the file system cannot.
bool Exchange(std::string_view a, std::string_view b);
// A second name for the file at `from` (same file system; never through a link at `from`);
// false with the last error set, ERROR_NOT_SUPPORTED where the file system has no such names.
bool HardLink(std::string_view from, std::string_view to);

// Folders of one's own: a new folder of a unique name beginning with `prefix` in `parent`, made
// 0700 (its system path, or nullopt with the last error set); whether a folder is private (a
// folder, not a link, of this user, that no one else may write into); a private folder made or
// found at `path`.
std::optional<std::string> MakeUniqueFolder(std::string_view parent, std::string_view prefix);
bool IsPrivateFolder(std::string_view path);
bool MakePrivateFolder(std::string_view path);
// The temporary folder for files of one's own, with a trailing separator: the system's
// temporary folder when it is private to the user, else "tmp" under the state root (made 0700),
// where no one else can place or watch names. False with the last error set.
bool PrivateTempFolder(std::string* folder);
// A folder made with these permission bits (ERROR_ALREADY_EXISTS when something is there); the
// permission bits of what a path names, through links (0600: its owner's alone).
bool MakeFolder(std::string_view path, unsigned mode);
bool SetPermissions(std::string_view path, unsigned mode);

// Streams over a file for readers that take one (fopen's modes; a binary input stream). Null or
// not open, with the last error set, when it cannot be opened.
std::FILE* OpenStream(std::string_view path, const char* mode);
// Closes a stream OpenStream gave; false when the close failed (what it held unwritten is lost).
bool CloseStream(std::FILE* stream);
struct StreamCloser {
  void operator()(std::FILE* stream) const { CloseStream(stream); }
};
// An OpenStream stream closed once, when its owner goes.
using UniqueStream = std::unique_ptr<std::FILE, StreamCloser>;
std::ifstream InputStream(std::string_view path);
// A binary output stream over a file created or emptied (not open, with the last error set,
// when it cannot be made).
std::ofstream OutputStream(std::string_view path);

// A binary input stream over a regular file alone (a device or a pipe named where a file is
// expected is never opened, so never waited on), and the file's identity; not open, with the
// last error set (ERROR_ACCESS_DENIED for what is no regular file), otherwise.
std::ifstream RegularInputStream(std::string_view path, FileIdentity* id = nullptr);

// Whether the file may be opened for reading (a FIFO's open never waits); FALSE with the last
// error set.
bool CanRead(std::string_view path);

// The whole content of a regular file (through links), opened with CreateFileA's share modes
// (`share`: FILE_SHARE_* bits); nullopt with the last error set when it cannot be read or holds
// more than `limit` bytes.
std::optional<std::string> ReadWholeFile(std::string_view path, uint64_t limit = uint64_t{1} << 30,
                                         unsigned share = FILE_SHARE_READ);

// The first `limit` bytes of a regular file, for readers that take no more (the same rules).
std::optional<std::string> ReadFileHead(std::string_view path, uint64_t limit, unsigned share = FILE_SHARE_READ);

// Syncs a folder's names, so that a name made or moved in it survives a crash (the fault hook
// asked first); false with the last error set (and errno, for a caller that names the cause).
bool SyncFolder(std::string_view folder);

enum class Keep {
  Plain,    // written in place (created or truncated)
  Durable,  // written to a temporary name made exclusively (0600), synced and moved into place
};
// FALSE with the last error set; a failed durable write leaves the old file as it was.
bool WriteWholeFile(std::string_view path, std::string_view data, Keep keep = Keep::Durable);
// A new empty file of one's own: made exclusively with mode 0600, a link at the name never
// followed; FALSE with ERROR_FILE_EXISTS when the name is taken, else with the last error set.
bool CreatePrivateFile(std::string_view path);
// The same kept open for reading and writing: its descriptor (the caller closes it, with _close
// or close), or -1 with the last error set and errno as the open left it (ENOENT when the path
// cannot name a file), for a caller that tries another name on EEXIST. With `existingToo` a
// file already at the name (not a link) is opened as it is.
int CreatePrivateDescriptor(std::string_view path, bool existingToo = false);

// Trees. A tree's top must not be empty, "/", the home folder, nor (for RemoveTree) lie outside
// the root it was asked to work in; each refusal is TreeStep::Refused, nothing touched.
enum class TreeStep { None, Refused, Listing, FileDeletion, FolderDeletion, FolderCreation, FileCopy };
struct TreeFailure {
  TreeStep step = TreeStep::None;  // the first failure
  DWORD error = 0;                 // its Win32 error
};
struct TreeRules {
  // Entries a walk leaves alone: kept by a removal (their folder then stays), not copied by a
  // copy. `depth` is 0 for the entries of the top folder.
  std::function<bool(const Entry&, int depth)> leave;
  // Entries whose path in the system's form would reach this length are stepped over (0: none).
  size_t pathLimit = 0;
  // Folders below this depth are not entered (a Listing failure).
  int depthLimit = 130;
  // Stop at the first failure, else go on with the other entries.
  bool stopAtFailure = true;
  // Deletes as DeleteFileA does them: a read-only file or one held without delete sharing is
  // kept (FileDeletion). Off: the entry is unlinked whatever holds it.
  bool windowsDeletes = true;
};

// Whether a tree's top is refused (empty, not a path, "/", the home folder, links resolved).
bool IsRefusedTop(std::string_view path);

// Removes `path` with all below it; it must lie inside `root` (the last name of `path` is not
// followed). Nothing at `path` in a folder that is there is success.
bool RemoveTree(std::string_view path, std::string_view root, const TreeRules& rules = {},
                TreeFailure* failure = nullptr);
// Removes what lies in `folder`, which stays.
bool EmptyFolder(std::string_view folder, const TreeRules& rules = {}, TreeFailure* failure = nullptr);
// Copies what lies in the folder `from` into the folder `to`: folders are made (or reused when
// they are folders), files copied with their times and permissions over what is there (a link
// in the way is replaced, not written through); links and special files are left out.
bool CopyTree(std::string_view from, std::string_view to, const TreeRules& rules = {},
              TreeFailure* failure = nullptr);

}  // namespace pel::win32::fs

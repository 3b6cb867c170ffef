// Mapping between the system's paths and Linux paths: drive table, parsing, case resolution.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "fileutil.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/path.h"
#include "win32/stateroot.h"

namespace pel::win32 {
namespace {

constexpr const char* kDriveTableName = "drives";
constexpr const char* kDefaultDriveC = "drive_c";

struct Drives {
  std::array<std::string, 26> folder;  // "" = not mapped; "/" is kept as "/"
  std::array<std::string, 26> real;    // the folder with symbolic links resolved
  bool resolvedC = false;              // C:'s folder existed when it was resolved
  std::array<bool, 26> listed{};       // a line of the table maps it (not the default C:)
};

// Folders are kept without a trailing '/', so that prefix tests work at name boundaries.
std::string TrimFolder(std::string f) {
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

// The drive table's text, read without a stream: a stream's locale set-up alone cost a one-shot
// program about 70,000 instructions, and the table is read by every program that maps a path.
std::string ReadDriveTable(const std::string& file) {
  std::string text;
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  for (;;) {
    ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buf, static_cast<size_t>(got));
  }
  close(fd);
  return text;
}

// `exists`: the table was there at the look just taken (a table made since is read at the next).
Drives ParseDrives(const std::string& root, const std::string& file, bool exists) {
  Drives d;
  std::string text = exists ? ReadDriveTable(file) : std::string();
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 3 || line[0] == '#' || line[1] != '=' || line[2] != '/') continue;
    char c = line[0];
    if (c >= 'a' && c <= 'z') c -= 32;
    if (c < 'A' || c > 'Z') continue;
    d.folder[c - 'A'] = TrimFolder(line.substr(2));
    d.listed[c - 'A'] = true;
  }
  if (d.folder['C' - 'A'].empty()) d.folder['C' - 'A'] = root + "/" + kDefaultDriveC;
  for (size_t i = 0; i < 26; ++i) {
    if (d.folder[i].empty()) continue;
    auto real = ResolvedLinuxPath(d.folder[i]);
    bool resolved = real.has_value();
    d.real[i] = resolved ? TrimFolder(*real) : d.folder[i];
    if (i == 'C' - 'A') d.resolvedC = resolved;
  }
  return d;
}

// Bumped whenever the drives LoadDrives answers change, so results derived from them can be kept.
uint64_t g_drivesGeneration = 1;

// Shared, not copied: every path mapped asks for them.
std::shared_ptr<const Drives> LoadDrives(uint64_t* generation = nullptr) {
  static std::mutex lock;
  static std::string cachedRoot;
  static struct stat cachedStat;
  static bool cachedExists = false;
  static bool valid = false;
  static std::shared_ptr<const Drives> cached;

  // Every path mapped passes here: the table's own look tells whether the root is a folder, and
  // a missing root is made only where a drive's folder is used (DriveFolderForUse).
  std::string root = StateRootName();
  std::string file = root + "/" + kDriveTableName;
  struct stat st;
  bool exists = stat(file.c_str(), &st) == 0;
  if (!exists && errno == ENOTDIR)
    return std::make_shared<const Drives>();  // no state root, no drives: drive paths fail with ERROR_PATH_NOT_FOUND
  std::lock_guard<std::mutex> guard(lock);
  bool same = valid && cachedRoot == root && exists == cachedExists &&
              (!exists || (st.st_ino == cachedStat.st_ino && st.st_size == cachedStat.st_size &&
                           st.st_mtim.tv_sec == cachedStat.st_mtim.tv_sec &&
                           st.st_mtim.tv_nsec == cachedStat.st_mtim.tv_nsec));
  // The default C: folder may appear later; its resolved form is refreshed until it exists
  // (then no more: every path mapped would otherwise resolve it again).
  if (same && !cached->resolvedC) {
    if (auto real = ResolvedLinuxPath(cached->folder[2])) {
      auto next = std::make_shared<Drives>(*cached);  // callers may still hold the one before
      next->real[2] = TrimFolder(*real);
      next->resolvedC = true;
      cached = std::move(next);
      ++g_drivesGeneration;
    }
  }
  if (!same) {
    cached = std::make_shared<const Drives>(ParseDrives(root, file, exists));
    cachedRoot = root;
    cachedExists = exists;
    if (exists) cachedStat = st;
    valid = true;
    ++g_drivesGeneration;
  }
  if (generation) *generation = g_drivesGeneration;
  return cached;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Splits on separators with the lead-byte rule, so a trail byte 0x5C is never a separator.
// The names are views of `s`.
std::vector<std::string_view> SplitNames(std::string_view s) {
  std::vector<std::string_view> out;
  out.reserve(8);
  size_t begin = 0;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (cp932::IsLeadByte(c) && i + 1 < s.size()) {
      i += 2;
      continue;
    }
    if (IsSeparator(s[i])) {
      out.push_back(s.substr(begin, i - begin));
      begin = i + 1;
    }
    ++i;
  }
  out.push_back(s.substr(begin));
  return out;
}

bool EndsWithSeparator(std::string_view s) {
  if (s.empty() || !IsSeparator(s.back())) return false;
  // The last byte may be the trail byte of a double-byte character.
  size_t i = 0, last = 0;
  while (i < s.size()) {
    last = i;
    i += (cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
  }
  return last == s.size() - 1;
}

// Windows drops trailing dots and blanks of a name.
std::string_view StripTrailingDotsAndBlanks(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    // A trail byte is never '.' or ' ' (trail bytes start at 0x40), so this is safe.
    name.remove_suffix(1);
  }
  return name;
}

// Characters Windows refuses in a name (wildcards included).
DWORD ValidateCharacters(std::string_view path) {
  bool linuxForm = !path.empty() && path[0] == '/';
  for (size_t i = 0; i < path.size();) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (cp932::IsLeadByte(c) && i + 1 < path.size()) {
      i += 2;
      continue;
    }
    if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
      return ERROR_INVALID_NAME;
    if (c == ':' && !linuxForm && i != 1) return ERROR_INVALID_NAME;
    ++i;
  }
  return ERROR_SUCCESS;
}

// Shared, not copied: most paths only ask for its drive.
std::shared_ptr<const detail::SystemPath> CurrentDirectory(DWORD* error) {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) {
    *error = ErrnoToWin32(errno);
    return nullptr;
  }
  // Every relative path passes here: the system form of the folder is made again only when the
  // folder or the drives change.
  static std::mutex lock;
  static std::string lastFolder;
  static uint64_t lastGeneration = 0;
  static std::shared_ptr<const detail::SystemPath> lastPath;
  static DWORD lastError = ERROR_SUCCESS;
  uint64_t generation = 0;
  LoadDrives(&generation);
  {
    std::lock_guard<std::mutex> guard(lock);
    if (generation == lastGeneration && lastFolder == buf) {
      if (!lastPath) *error = lastError;
      return lastPath;
    }
  }
  DWORD e = ERROR_SUCCESS;
  auto parsed = detail::ParseSystemPath(FromLinuxPath(buf), &e);
  std::shared_ptr<const detail::SystemPath> path;
  if (parsed)
    path = std::make_shared<const detail::SystemPath>(std::move(*parsed));
  else
    *error = e;
  std::lock_guard<std::mutex> guard(lock);
  lastFolder = buf;
  lastGeneration = generation;
  lastPath = path;
  lastError = e;
  return path;
}

std::optional<std::string> DriveFolderForUse(char letter) {
  auto held = LoadDrives();
  const Drives& d = *held;
  const std::string& folder = d.folder[letter - 'A'];
  if (folder.empty()) return std::nullopt;
  if (letter == 'C' && folder == StateRootName() + "/" + kDefaultDriveC) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
      try {
        StateRoot();  // the root itself may be missing: made as it always is
      } catch (const StateRootError&) {
        return std::nullopt;
      }
      mkdir(folder.c_str(), 0700);
    }
  }
  return folder;
}

// The smallest name (in byte order) of `folder` that equals `name` without case.
std::optional<std::string> FindNameNoCase(const std::string& folder, const std::string& cpName) {
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* e = readdir(dir)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    if (best && strcmp(e->d_name, best->c_str()) >= 0) continue;
    if (NamesEqualNoCase(cpName, NameFromLinux(e->d_name))) best = e->d_name;
  }
  closedir(dir);
  return best;
}

// `seen`, when given, receives the lstat of the path when it names an entry exactly as written.
std::string ResolveCase(const std::string& base, const std::vector<std::string>& cpNames,
                        const std::vector<std::string>& lxNames, struct stat* seen = nullptr,
                        bool fullMissing = false) {
  if (lxNames.empty()) return base.empty() ? "/" : base;
  std::string full = base;
  for (const auto& n : lxNames) full.append("/").append(n);
  struct stat st;
  if (!fullMissing && lstat(full.c_str(), &st) == 0) {
    if (seen) *seen = st;
    return full;
  }
  std::string cur = base;
  size_t i = 0;
  // Most misses are a file not made yet in a folder that exists as named: every folder above
  // it then exists too, and only the last name needs a search.
  if (lxNames.size() > 1 && lstat(full.substr(0, full.size() - lxNames.back().size() - 1).c_str(), &st) == 0) {
    cur = full.substr(0, full.size() - lxNames.back().size() - 1);
    i = lxNames.size() - 1;
  }
  for (; i < lxNames.size(); ++i) {
    std::string exact = cur + "/" + lxNames[i];
    if (lstat(exact.c_str(), &st) == 0) {
      cur = std::move(exact);
      continue;
    }
    auto match = FindNameNoCase(cur, cpNames[i]);
    if (!match) {
      cur = std::move(exact);
      for (size_t j = i + 1; j < lxNames.size(); ++j) cur += "/" + lxNames[j];
      return cur;
    }
    cur += "/" + *match;
  }
  return cur;
}

std::string ConvertLinuxNames(std::string_view linuxPath, char separator, bool keepRoot) {
  std::string out;
  size_t start = 0;
  bool first = true;
  while (start <= linuxPath.size()) {
    size_t slash = linuxPath.find('/', start);
    if (slash == std::string_view::npos) slash = linuxPath.size();
    std::string_view name = linuxPath.substr(start, slash - start);
    if (!first || keepRoot || !name.empty()) {
      if (!first) out += separator;
      out += NameFromLinux(name);
    }
    first = false;
    start = slash + 1;
  }
  return out;
}

bool UnderFolder(const std::string& folder, std::string_view path) {
  if (folder == "/") return true;
  return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// Windows' buffer rule: the length without the NUL when it fits, else the size needed with it.
DWORD CopyOut(const std::string& s, DWORD size, LPSTR buffer) {
  if (s.size() + 1 > size) return static_cast<DWORD>(s.size() + 1);
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  memcpy(buffer, s.c_str(), s.size() + 1);
  return static_cast<DWORD>(s.size());
}

}  // namespace

namespace detail {

std::optional<SystemPath> ParseSystemPath(std::string_view path, DWORD* error) {
  if (path.size() >= 4 && path.substr(0, 4) == "\\\\?\\") path.remove_prefix(4);
  if (path.empty()) {
    *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  SystemPath result;
  std::string_view rest = path;
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
    char letter = UpperLetter(path[0]);
    rest = path.substr(2);
    if (rest.empty() || !IsSeparator(rest[0])) {
      DWORD e = ERROR_SUCCESS;
      auto cwd = CurrentDirectory(&e);
      if (cwd && cwd->drive && cwd->letter == letter) result = *cwd;
    }
    result.drive = true;
    result.letter = letter;
  } else if (path.size() >= 2 && path[0] == '\\' && IsSeparator(path[1])) {
    *error = ERROR_BAD_NETPATH;
    return std::nullopt;
  } else if (path[0] == '/') {
    result.drive = false;
  } else if (path[0] == '\\') {
    auto cwd = CurrentDirectory(error);
    if (!cwd) return std::nullopt;
    result.drive = cwd->drive;
    result.letter = cwd->letter;
  } else {
    auto cwd = CurrentDirectory(error);
    if (!cwd) return std::nullopt;
    result = *cwd;
  }
  std::vector<std::string_view> names = SplitNames(rest);
  result.names.reserve(result.names.size() + names.size());
  for (std::string_view name : names) {
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!result.names.empty()) result.names.pop_back();
      continue;
    }
    if (result.drive) name = StripTrailingDotsAndBlanks(name);
    if (name.empty()) continue;
    result.names.emplace_back(name);
  }
  result.trailingSeparator = EndsWithSeparator(path) && !result.names.empty();
  return result;
}

size_t SystemPathLength(const SystemPath& p) {
  size_t length = (p.drive ? 3 : 1) + (p.trailingSeparator ? 1 : 0);
  for (size_t i = 0; i < p.names.size(); ++i) length += p.names[i].size() + (i ? 1 : 0);
  return length;
}

std::string FormatSystemPath(const SystemPath& p) {
  char sep = p.drive ? '\\' : '/';
  std::string out;
  out.reserve(SystemPathLength(p));
  if (p.drive) {
    out += p.letter;
    out += ':';
  }
  out += sep;
  for (size_t i = 0; i < p.names.size(); ++i) {
    if (i) out += sep;
    out += p.names[i];
  }
  if (p.trailingSeparator) out += sep;
  return out;
}

std::string ParentFolder(const std::string& linuxPath) {
  size_t slash = linuxPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return linuxPath.substr(0, slash);
}

std::string BaseName(const std::string& linuxPath) {
  size_t slash = linuxPath.rfind('/');
  return slash == std::string::npos ? linuxPath : linuxPath.substr(slash + 1);
}

DWORD MissingPathError(const std::string& linuxPath) {
  struct stat st;
  std::string parent = ParentFolder(linuxPath);
  if (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_NOT_FOUND;
}

std::optional<std::string> MapArgument(LPCSTR path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  return ToLinuxPath(path);
}

std::optional<std::string> MapArgument(LPCSTR path, struct stat* seen, bool* looked) {
  *looked = false;
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  seen->st_nlink = 0;  // nlink 0 marks "not seen": an entry found always has a link
  auto lx = ToLinuxPathSeen(path, seen);
  *looked = lx && seen->st_nlink != 0;
  return lx;
}

}  // namespace detail

std::optional<std::string> ToLinuxPath(std::string_view path) { return detail::ToLinuxPathSeen(path, nullptr); }

std::optional<std::string> detail::ToLinuxPathSeen(std::string_view path, struct stat* seen) {
  return MapPath(path, seen, true);
}

std::optional<std::string> detail::ToLinuxPathAsNamed(std::string_view path) { return MapPath(path, nullptr, false); }

namespace {

// A Linux-form path of plain ASCII names ("/tmp/box/source.dbi", "/tmp/box\\source.dbi") maps
// to itself with its separators as slashes: no name to convert, no "." or ".." to settle, no
// drive. Most paths the engine opens are such.
bool PlainLinuxPath(std::string_view p) {
  if (p.size() < 2 || p[0] != '/') return false;
  size_t start = 1;
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/' || p[i] == '\\') {
      std::string_view name = p.substr(start, i - start);
      if (name.empty() || name == "." || name == "..") return false;
      start = i + 1;
      continue;
    }
    const char c = p[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
          c == '-' || c == '+' || c == '~' || c == ',' || c == '=' || c == '@' || c == '%' || c == '#'))
      return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> detail::MapPath(std::string_view path, struct stat* seen, bool look) {
  if (path.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return std::nullopt;
  }
  bool fullMissing = false;
  if (PlainLinuxPath(path)) {
    std::string full(path);
    std::replace(full.begin(), full.end(), '\\', '/');
    if (!look) return full;
    struct stat st;
    if (lstat(full.c_str(), &st) == 0) {
      if (seen) *seen = st;
      return full;
    }
    fullMissing = true;  // the names are looked up without case below
  }
  std::string_view checked = path;
  if (checked.size() >= 4 && checked.substr(0, 4) == "\\\\?\\") checked.remove_prefix(4);
  if (DWORD e = ValidateCharacters(checked)) {
    SetLastError(e);
    return std::nullopt;
  }
  DWORD error = ERROR_SUCCESS;
  auto parsed = detail::ParseSystemPath(path, &error);
  if (!parsed) {
    SetLastError(error);
    return std::nullopt;
  }
  if (detail::SystemPathLength(*parsed) >= MAX_PATH) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  std::string base;
  if (parsed->drive) {
    auto folder = DriveFolderForUse(parsed->letter);
    if (!folder) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return std::nullopt;
    }
    base = *folder == "/" ? "" : *folder;
  }
  std::vector<std::string> lxNames;
  lxNames.reserve(parsed->names.size());
  for (const auto& n : parsed->names) {
    auto lx = NameToLinux(n);
    if (!lx) {
      SetLastError(ERROR_INVALID_NAME);
      return std::nullopt;
    }
    lxNames.push_back(std::move(*lx));
  }
  if (look) return ResolveCase(base, parsed->names, lxNames, seen, fullMissing);
  if (lxNames.empty()) return base.empty() ? "/" : base;
  for (const auto& n : lxNames) base.append("/").append(n);
  return base;
}

std::string FromLinuxPath(std::string_view linuxPath) {
  if (linuxPath.empty() || linuxPath[0] != '/') return ConvertLinuxNames(linuxPath, '/', true);
  auto held = LoadDrives();
  const Drives& d = *held;
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    for (const std::string* f : {&d.folder[i], &d.real[i]}) {
      if (f->empty() || !UnderFolder(*f, linuxPath)) continue;
      size_t length = *f == "/" ? 0 : f->size();
      if (best < 0 || length > bestLength) {
        best = i;
        bestLength = length;
      }
    }
  }
  if (best < 0) return std::string("/").append(ConvertLinuxNames(linuxPath.substr(1), '/', false));
  std::string out;
  out += static_cast<char>('A' + best);
  out += ":\\";
  // Repeated or trailing slashes leave no empty names behind.
  std::string_view rest = linuxPath.substr(bestLength);
  bool first = true;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (name.empty()) continue;
    if (!first) out += '\\';
    out += NameFromLinux(name);
    first = false;
  }
  return out;
}

std::optional<std::string> FullPathName(std::string_view path) {
  DWORD error = ERROR_SUCCESS;
  auto parsed = detail::ParseSystemPath(path, &error);
  if (!parsed) {
    SetLastError(error == ERROR_PATH_NOT_FOUND && path.empty() ? ERROR_INVALID_NAME : error);
    return std::nullopt;
  }
  return detail::FormatSystemPath(*parsed);
}

std::string FolderForm(std::string_view path) {
  const bool linux = !path.empty() && path[0] == '/';
  const char sep = linux ? '/' : '\\';
  std::string out;
  out.reserve(path.size());
  bool afterSep = false;  // the last thing written is a separator (not a trail byte 0x5C)
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (cp932::IsLeadByte(c) && i + 1 < path.size()) {
      out += path[i];
      out += path[++i];
      afterSep = false;
      continue;
    }
    if (c != '/' && c != '\\') {
      out += path[i];
      afterSep = false;
      continue;
    }
    // A network path keeps its two leading separators.
    const bool share = i == 1 && path[0] == '\\' && c == '\\';
    if (afterSep && !share) continue;
    out += sep;
    afterSep = true;
  }
  const bool root = out.size() == 1 || (out.size() == 3 && out[1] == ':') || out == "\\\\";
  if (afterSep && out.size() > 1 && !root) out.pop_back();
  return out;
}

bool SameFolder(std::string_view a, std::string_view b) { return FolderForm(a) == FolderForm(b); }

std::string ShownPath(std::string_view path) {
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
    auto held = LoadDrives();
    const Drives& d = *held;
    const int i = UpperLetter(path[0]) - 'A';
    std::string out(path);
    if (d.listed[i]) {
      for (char& c : out) c = c == '/' ? '\\' : c;  // '/' is never a trail byte
      return out;
    }
    if (d.folder[i].empty()) return out;  // no such drive: as it is stored
    // A drive the user never mapped (the default C:): its Linux place, names left in CP932.
    std::string shown = d.folder[i] == "/" ? "" : std::string("/").append(ConvertLinuxNames(d.folder[i].substr(1), '/', false));
    std::string rest(path.substr(2));
    // A trail byte may be '\\' (0x5C, as in 十): only separators become slashes.
    for (size_t i = 0; i < rest.size(); i += cp932::IsLeadByte(static_cast<unsigned char>(rest[i])) ? 2 : 1)
      if (rest[i] == '\\') rest[i] = '/';
    if (!rest.empty() && rest[0] != '/') rest.insert(rest.begin(), '/');
    shown += rest;
    return shown.empty() ? "/" : shown;
  }
  if (!path.empty() && path[0] == '/') {
    // A Linux path inside a drive the user mapped is shown by that drive.
    auto lx = ToLinuxPath(path);
    if (lx) {
      std::string form = FromLinuxPath(*lx);
      if (form.size() >= 2 && form[1] == ':' && LoadDrives()->listed[UpperLetter(form[0]) - 'A']) return form;
    }
  }
  return std::string(path);
}

std::string DriveTablePath() { return StateRoot() + "/" + kDriveTableName; }

std::optional<std::string> DriveFolder(char letter) {
  letter = UpperLetter(letter);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  auto held = LoadDrives();
  const Drives& d = *held;
  if (d.folder[letter - 'A'].empty()) return std::nullopt;
  return d.folder[letter - 'A'];
}

bool SetDriveFolder(char letter, std::string_view linuxFolder) {
  letter = UpperLetter(letter);
  if (letter < 'A' || letter > 'Z' || (!linuxFolder.empty() && linuxFolder[0] != '/') ||
      linuxFolder.find('\n') != std::string_view::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string file = DriveTablePath();
  std::string kept;
  {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      if (line.size() >= 2 && line[1] == '=' && UpperLetter(line[0]) == letter) continue;
      kept += line + "\n";
    }
  }
  if (!linuxFolder.empty()) {
    kept += letter;
    kept += "=";
    kept += linuxFolder;
    kept += "\n";
  }
  std::string temp = file + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  bool ok = write(fd, kept.data(), kept.size()) == static_cast<ssize_t>(kept.size());
  ok = (fsync(fd) == 0) && ok;
  ok = (close(fd) == 0) && ok;
  if (!ok || rename(temp.c_str(), file.c_str()) != 0) {
    SetLastErrorFromErrno();
    unlink(temp.c_str());
    return false;
  }
  return true;
}


std::optional<std::string> ResolvedLinuxPath(const std::string& linuxPath) {
  // realpath's walk (a look at each component, a few microseconds for the paths of a state
  // root or a program's folder) costs half what the kernel's name of an open descriptor does:
  // that goes through the process's /proc entries, made afresh in every process at its first
  // use.
  char buf[PATH_MAX];
  if (!realpath(linuxPath.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

}  // namespace pel::win32

using namespace pel::win32;

DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto full = FullPathName(lpFileName);
  if (!full) return 0;
  DWORD r = CopyOut(*full, nBufferLength, lpBuffer);
  if (r == full->size() && lpFilePart) {
    *lpFilePart = nullptr;
    if (!EndsWithSeparator(*full)) {
      // The last name starts after the last separator that is not a trail byte.
      size_t start = 0;
      for (size_t i = 0; i < full->size();) {
        unsigned char c = static_cast<unsigned char>((*full)[i]);
        if (pel::cp932::IsLeadByte(c) && i + 1 < full->size()) {
          i += 2;
          continue;
        }
        if (IsSeparator(c)) start = i + 1;
        ++i;
      }
      *lpFilePart = lpBuffer + start;
    }
  }
  return r;
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) {
    SetLastErrorFromErrno();
    return 0;
  }
  return CopyOut(FromLinuxPath(buf), nBufferLength, lpBuffer);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName) {
  auto lx = detail::MapArgument(lpPathName);
  if (!lx) return FALSE;
  struct stat st;
  if (stat(lx->c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? detail::MissingPathError(*lx) : ErrnoToWin32(errno));
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (chdir(lx->c_str()) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string value;
  for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
    const char* v = getenv(name);
    if (v && *v) {
      value = v;
      break;
    }
  }
  std::optional<std::string> full = value.empty() ? std::nullopt : FullPathName(value);
  std::string path = full ? *full : std::string("/tmp");
  if (!EndsWithSeparator(path)) path += (path.size() >= 2 && path[1] == ':') ? '\\' : '/';
  return CopyOut(path, nBufferLength, lpBuffer);
}

DWORD GetLogicalDrives() {
  DWORD mask = 0;
  for (char c = 'A'; c <= 'Z'; ++c)
    if (DriveFolder(c)) mask |= 1u << (c - 'A');
  return mask;
}

UINT GetDriveTypeA(LPCSTR lpRootPathName) {
  DWORD error = ERROR_SUCCESS;
  auto parsed = detail::ParseSystemPath(lpRootPathName ? lpRootPathName : ".", &error);
  if (!parsed) return DRIVE_NO_ROOT_DIR;
  if (parsed->drive) return DriveFolder(parsed->letter) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
  auto lx = ToLinuxPath(detail::FormatSystemPath(*parsed));
  struct stat st;
  return (lx && stat(lx->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

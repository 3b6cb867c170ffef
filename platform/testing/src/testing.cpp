/*
 * Gives test programs isolated folders, child processes with captured output, and small file
 * helpers. RunInFreshFolders forks: the child runs the tests with its environment pointing into a
 * new folder, while the parent waits, lists what was left behind, deletes the tree and exits with
 * the child's result. Scratch folders made in that child land in its own temporary folder, because
 * TempFolder reads TMPDIR at each call. RemoveTree checks paths against that same value, so TMPDIR
 * must not change between making a scratch folder and removing it.
 */
#include "pel/testing.h"
#include "pel/testdata.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace pel::testing {
namespace {

void RemoveTreeUnchecked(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link to a folder is unlinked itself and the folder it points
  // to keeps its contents.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        RemoveTreeUnchecked(path + "/" + e->d_name);
      }
      closedir(d);
    }
    chmod(path.c_str(), 0700);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::string MakeFolder(const std::string& templ) {
  // mkdtemp fills in the trailing XXXXXX in place, so it needs a writable, null-terminated copy of
  // the template.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed for " + templ);
  return buf.data();
}

// Every path below a folder, depth first, relative to it.
void ListTree(const std::string& root, const std::string& relative, std::vector<std::string>* out) {
  // The relative part is either empty or starts with a slash, so the two strings join without a
  // separator.
  DIR* d = opendir((root + relative).c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
  closedir(d);
  // readdir promises no order; sorting makes the report the same from run to run.
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    const std::string child = relative + "/" + n;
    // Drops the leading slash, so "/a/b" is listed as "a/b". A folder is listed before its
    // contents.
    out->push_back(child.substr(1));
    struct stat st;
    if (lstat((root + child).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ListTree(root, child, out);
  }
}

}  // namespace

std::string TempFolder() {
  const char* t = getenv("TMPDIR");
  // An empty TMPDIR counts as unset. Trailing slashes go, so "/tmp/" becomes "/tmp", because
  // callers add their own slash.
  std::string base = (t && *t) ? t : std::filesystem::temp_directory_path().string();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

namespace {

// A global because a signal handler takes no extra argument. It is 0 until the fork, and kill with
// pid 0 would signal the whole process group, hence the test in ForwardSignal.
pid_t gRunChild = 0;

void ForwardSignal(int signal) {
  if (gRunChild > 0) kill(gRunChild, signal);
}

}  // namespace

// The body runs in a child process; this process waits for it to end, exit routines and all
// (the engine deletes its temporary files and the platform layer writes the state root at
// exit), and only then checks and removes the folders.
int RunInFreshFolders(const std::function<int()>& run) {
  // Canonical, so that the checks of RemoveTree hold for every path below it.
  std::string base = TempFolder();
  if (char* real = realpath(base.c_str(), nullptr)) {
    base = real;
    free(real);
  }
  const std::string top = MakeFolder(base + "/pel-run-XXXXXX");
  const std::string home = top + "/home", temp = top + "/tmp";
  if (mkdir(home.c_str(), 0700) != 0 || mkdir(temp.c_str(), 0700) != 0)
    throw std::runtime_error("cannot make the run folders in " + top);
  // With PEL_TEST_KEEP_HOME set, the caller's state root stays in use; the temporary folder is
  // replaced either way.
  if (!getenv("PEL_TEST_KEEP_HOME")) setenv("PELLUCRANE_HOME", home.c_str(), 1);
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) setenv(name, temp.c_str(), 1);
  // Output still buffered at the fork would exist in both processes and be printed twice.
  fflush(nullptr);
  const pid_t parent = getpid();
  gRunChild = fork();
  if (gRunChild < 0) throw std::runtime_error("cannot start the test run");
  if (gRunChild == 0) {
    // The run ends with the process that waits for it (a killed test program).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before prctl took effect, and then no death signal would come. A
    // changed parent pid reveals that.
    if (getppid() != parent) _exit(1);
    // The child returns to the caller as usual, so its exit routines run; the parent never returns
    // from this function.
    return run();
  }
  // Installed after the fork, so the child does not get these handlers. The parent outlives the
  // signal and can still clean up.
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) ::signal(signal, ForwardSignal);
  int status = 0;
  while (waitpid(gRunChild, &status, 0) < 0 && errno == EINTR) {
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  if (getenv("PEL_KEEP_TEST_FILES")) {
    fprintf(stderr, "test files kept in %s\n", top.c_str());
  } else {
    std::vector<std::string> left;
    // Must come before the removal. Only the temporary folder is checked; files in the state root
    // are expected.
    ListTree(temp, "", &left);
    RemoveTreeUnchecked(top);
    if (!left.empty()) {
      fprintf(stderr, "FAILED: the test left %zu path(s) in its temporary folder:\n", left.size());
      for (size_t i = 0; i < left.size() && i < 40; ++i) fprintf(stderr, "  %s\n", left[i].c_str());
      // Leftovers turn a pass into a failure but do not replace the code of a run that failed
      // already.
      if (code == 0) code = 1;
    }
  }
  // Neither _exit nor death by a signal flushes stdio, so the report above would be lost without
  // this.
  fflush(nullptr);
  if (WIFSIGNALED(status)) {
    // Died as the run did, so that the test's runner sees the same end.
    ::signal(WTERMSIG(status), SIG_DFL);
    kill(getpid(), WTERMSIG(status));
  }
  // This process ran nothing: its own exit routines must not write the removed folders again.
  _exit(code);
}

ScratchDir::ScratchDir(const char* tag) {
  path_ = MakeFolder(TempFolder() + "/pel-" + tag + "-XXXXXX");
}

ScratchDir::~ScratchDir() {
  if (!getenv("PEL_KEEP_TEST_FILES")) RemoveTree(path_);
}

namespace {

// Made on first use and deleted by an exit routine. In a forked run that happens in the child,
// before the parent looks for leftovers.
ScratchDir* gRunScratch = nullptr;

void DropRunScratch() {
  delete gRunScratch;
  gRunScratch = nullptr;
}

}  // namespace

const std::string& RunScratchFolder() {
  if (!gRunScratch) {
    gRunScratch = new ScratchDir("run");
    std::atexit(&DropRunScratch);
  }
  return gRunScratch->path();
}

FreshStateRoot::FreshStateRoot() : dir_("home") {
  if (const char* s = getenv("PELLUCRANE_HOME")) {
    saved_ = s;
    // Tells a variable that was set, even to an empty value, from one that was not, so the
    // destructor can restore either state.
    hadSaved_ = true;
  }
  setenv("PELLUCRANE_HOME", dir_.path().c_str(), 1);
}

// The variable is restored before the member dir_ is destroyed, so it stops naming the folder
// before that is removed.
FreshStateRoot::~FreshStateRoot() {
  if (hadSaved_)
    setenv("PELLUCRANE_HOME", saved_.c_str(), 1);
  else
    unsetenv("PELLUCRANE_HOME");
}

std::string DataPathFromEnvironment(const std::string& relative) {
  const char* d = getenv("PEL_TEST_DATA_DIR");
  return std::string(d ? d : ".") + "/" + relative;
}

std::string BinPath(const std::string& name) {
  char self[4096];
  // readlink adds no terminator, so one byte is kept for it. On failure the bare name is returned,
  // which RunProgram then looks up in PATH.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  self[n] = '\0';
  std::string dir(self);
  dir.erase(dir.rfind('/'));
  return dir + "/" + name;
}

bool WriteFuzzInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  return true;
}

bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
  // Skips the first byte: five bytes of input write four, while one or none creates an empty file.
  return size > 1 ? WriteFuzzInput(path, data + 1, size - 1) : WriteFuzzInput(path, data, 0);
}

std::string SystemDictionary() {
  const std::string path = BinPath("korimo.dic");
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && st.st_size > 0 ? path : std::string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("short write to " + path);
}

std::string PathOfDescriptor(int fd) {
  char link[64], target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  // For an empty file this sets the fail bit of s, but str() still gives the empty string.
  s << in.rdbuf();
  return s.str();
}

int RunProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the spawn; the cast only satisfies the C
  // signature.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Follows the shell's convention: a program killed by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool RegisterBoxBuildPlugins() {
  const std::string regtool = BinPath("regtool");
  return RunProgram({BinPath("regsvr"), "/s", BinPath("filestore.so")}) == 0 &&
         RunProgram({regtool, "set", "HKLM\\SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\file\\CLSID", "", "sz",
                     "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}"}) == 0 &&
         RunProgram({regtool, "set", "HKLM\\SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\AsText", "1", "sz", "txt"}) == 0;
}

ProgramRun RunCaptured(const std::vector<std::string>& argv, const std::string& scratchDir,
                       const RunOptions& options) {
  if (argv.empty()) return {-1, "", "no program"};
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  if (options.environment) {
    for (const auto& e : *options.environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  // The names are fixed, so runs going on at the same time need separate scratch folders.
  const std::string in = scratchDir + "/stdin", out = scratchDir + "/stdout", err = scratchDir + "/stderr";
  if (options.feedInput) WriteFile(in, options.input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.feedInput) posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order added. Changing folder last keeps a relative scratchDir relative
  // to the caller's folder.
  if (!options.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(),
                        options.environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {-1, "", "cannot start " + argv[0]};
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {-1, "", "lost " + argv[0]};
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  // Output goes through files, not pipes, so the program cannot block on a full pipe while this
  // process only waits.
  return {code, ReadFile(out), ReadFile(err)};
}

void RemoveTree(const std::string& path) {
  std::string base = TempFolder() + "/";
  // The path must lie strictly below the temporary folder: with base "/tmp/", "/tmp/x" passes and
  // "/tmp/" itself is refused.
  if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0 ||
      path.find("/../") != std::string::npos)
    throw std::runtime_error("RemoveTree refuses " + path);
  RemoveTreeUnchecked(path);
}

size_t ResidentBytes(const void* p, size_t n) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // mincore needs a page-aligned start. With 4096-byte pages, p = 0x1010 and n = 0x1000 give start
  // 0x1000 and length 0x1010, which is two pages.
  uintptr_t start = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  size_t length = reinterpret_cast<uintptr_t>(p) + n - start;
  std::vector<unsigned char> pages((length + page - 1) / page);
  // SIZE_MAX marks failure, for instance a range that is not mapped; callers must not take it for
  // a size.
  if (mincore(reinterpret_cast<void*>(start), length, pages.data()) != 0) return SIZE_MAX;
  size_t resident = 0;
  for (unsigned char c : pages) resident += c & 1;
  return resident * page;
}

}  // namespace pel::testing

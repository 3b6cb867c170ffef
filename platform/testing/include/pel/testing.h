// Helpers for the project's tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pel::testing {

// $TMPDIR without a trailing separator (the system's temporary folder when it is unset).
std::string TempFolder();

// Runs a test program's body with a fresh state root and a temporary folder beside it, both in
// one folder under the caller's $TMPDIR (PELLUCRANE_HOME, TMPDIR, TMP and TEMP point at them).
// Once the body's process has ended, that folder is removed, and something left in the
// temporary folder fails the run (exit status 1). Answers only in the body's process.
int RunInFreshFolders(const std::function<int()>& run);

// A fresh folder under $TMPDIR, removed with everything in it when the object dies.
// PEL_TEST_DATA_DIR from the environment, for programs built without the macro.
std::string DataPathFromEnvironment(const std::string& relative);

class ScratchDir {
 public:
  explicit ScratchDir(const char* tag = "scratch");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A folder of the program's own under $TMPDIR, made at the first call and removed with
// everything in it at exit (for fuzz targets and other programs without a test case's scope).
const std::string& RunScratchFolder();

// Points PELLUCRANE_HOME at a fresh folder for the object's lifetime (each test program already
// runs with a fresh root; use this where one test needs several).
class FreshStateRoot {
 public:
  FreshStateRoot();
  ~FreshStateRoot();
  const std::string& path() const { return dir_.path(); }

 private:
  ScratchDir dir_;
  std::string saved_;
  bool hadSaved_ = false;
};

// Fixture file below the module's tests/data folder (inline: the folder is the test program's).
inline std::string DataPath(const std::string& relative) {
#ifdef PEL_TEST_DATA_DIR
  return std::string(PEL_TEST_DATA_DIR) + "/" + relative;
#else
  return DataPathFromEnvironment(relative);
#endif
}

// A program built beside the libraries (bin/).
std::string BinPath(const std::string& name);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// The path of the file an open descriptor stands for; empty when the system names none.
std::string PathOfDescriptor(int fd);

// Runs a program with an argument vector (no shell) and returns its exit status
// (the exit code, or 128 + signal); output goes where the test's goes.
int RunProgram(const std::vector<std::string>& argv);

// What a box build by LWDBBLDJ reads of its plug-ins' settings, written by the suite's own tools
// as a user sets them up: the file store registered and named under the builder's storage key,
// and ".txt" read as text. False when a tool failed.
bool RegisterBoxBuildPlugins();

// A program's exit status (as RunProgram gives it, -1 when it could not start) and what it wrote.
struct ProgramRun {
  int code;
  std::string out, err;
};

struct RunOptions {
  std::string input;                      // standard input, when feedInput is set
  bool feedInput = false;                 // otherwise the test's own standard input
  std::string workDir;                    // empty: the test's folder
  const std::vector<std::string>* environment = nullptr;  // "NAME=value" entries; null: the test's
};

// Runs a program with an argument vector (no shell), its standard output and error going to
// files "stdout" and "stderr" in the scratch folder (standard input from "stdin" there).
ProgramRun RunCaptured(const std::vector<std::string>& argv, const std::string& scratchDir,
                       const RunOptions& options = {});

// Removes a folder tree below $TMPDIR (tests only; refuses anything else).
void RemoveTree(const std::string& path);

// Bytes of the pages of [p, p + n) that are resident in memory (mincore); SIZE_MAX when the
// range is not mapped.
size_t ResidentBytes(const void* p, size_t n);

}  // namespace pel::testing

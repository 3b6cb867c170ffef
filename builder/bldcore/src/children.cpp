// The relaunch into a source phase and the follow-up commands of its command list, as child
// builders or in this process.
#include "lwdbbld/children.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "lwdbbld/commands.h"
#include "lwdbbld/edition.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/text.h"
#include "win32/lasterror.h"
#include "win32/owned.h"
#include "win32/process.h"
#include "win32/windows.h"

namespace lwdbbld {

namespace {

const char kChildFailed[] = "処理が正常に終了しませんでした。";

bool EqualNoCase(const std::string& a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

PhaseRunner gPhaseRunner = nullptr;
// Phases running in this process: each is a child of this builder.
std::atomic<int> gPhasesHere{0};

// A double quote could change the words a child sees: refused in either road alike.
bool RefusesQuotedWord(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a.find('"') != std::string::npos) {
      ReportError("プロセスの起動に失敗しました", a.c_str());
      return true;
    }
  return false;
}

// The step as its user knows it: the command word and what it ran on, without the program's
// path and the switches (the command list's temporary file among them). The step itself has
// reported its cause just before.
std::string StepOf(const std::vector<std::string>& args) {
  std::string step;
  for (size_t i = 1; i < args.size(); ++i) {
    if (!args[i].empty() && args[i][0] == '/' && args[i].size() > 1 && args[i].find('/', 1) == std::string::npos)
      continue;
    const bool pathSwitch = args[i].size() > 2 && args[i][0] == '/' && std::strchr("TtPp", args[i][1]) &&
                            (args[i][2] == '/' || args[i][2] == '\\' || (args[i].size() > 3 && args[i][3] == ':'));
    if (pathSwitch) continue;
    step += (step.empty() ? "" : " ") + args[i];
  }
  return step;
}

void ReportChildCode(const std::vector<std::string>& args, int code) {
  std::string text = "終了コード " + std::to_string(code);
  ReportError(kChildFailed, StepOf(args).c_str(), text.c_str());
}

// The program the children run: this one.
std::string ProgramPath(const RunState& run) {
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n > 0 && n < sizeof path) return path;
  return run.arguments.empty() ? std::string() : run.arguments[0];
}

}  // namespace

std::vector<std::string> SourcePhaseArguments(const std::vector<std::string>& args, int updateExFlag,
                                              const std::string& commandList) {
  std::vector<std::string> out;
  for (const std::string& a : args) {
    if (a.empty()) continue;
    if (EqualNoCase(a, "build")) out.push_back("source");
    else if (EqualNoCase(a, "update")) out.push_back("updatesource");
    else if (EqualNoCase(a, "updateex")) out.push_back(updateExFlag == 1 ? "updatesource" : "updateexsource");
    else if (EqualNoCase(a, "manipulate")) out.push_back("manipulatesource");
    else if (EqualNoCase(a, "mbuild")) out.push_back("msource");
    else out.push_back(a);
  }
  out.push_back("/T" + commandList);
  return out;
}

std::vector<std::string> SplitCommandListLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

bool StartedByParentBuilder() {
  if (gPhasesHere.load() > 0) return true;
  char value[32] = {};
  const DWORD n = GetEnvironmentVariableA(kParentBuilderVariable, value, sizeof value);
  if (n == 0 || n >= sizeof value) return false;
  char* end = nullptr;
  const unsigned long parent = std::strtoul(value, &end, 10);
  // The parent itself: a builder started by some other program that inherited the variable
  // runs on its own.
  return end != value && *end == '\0' && parent == static_cast<unsigned long>(::getppid());
}

std::string ParentBuilderId() {
  if (gPhasesHere.load() > 0) return std::to_string(GetCurrentProcessId());
  char value[32] = {};
  const DWORD n = GetEnvironmentVariableA(kParentBuilderVariable, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

int RunChildBuilder(RunState& run, const std::vector<std::string>& args) {
  if (args.empty()) return -1;
  const std::string self = std::to_string(GetCurrentProcessId());
  SetEnvironmentVariableA(kParentBuilderVariable, self.c_str());
  if (RefusesQuotedWord(args)) return -1;
  std::string line = "\"" + args[0] + "\"";
  for (size_t i = 1; i < args.size(); ++i) line.append(" ").append(pel::win32::QuoteArgument(args[i]));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(args[0].c_str(), line.data(), nullptr, nullptr, TRUE,
                      NORMAL_PRIORITY_CLASS | DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE,
                      nullptr, nullptr, &startup, &info)) {
    ReportError("プロセスの起動に失敗しました", line.c_str());
    return -1;
  }
  pel::win32::UniqueHandle process(info.hProcess), thread(info.hThread);
  {
    std::lock_guard<std::mutex> guard(run.childLock);
    run.childProcess = process.get();
    run.childProcessId.store(info.dwProcessId);
  }
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  {
    std::lock_guard<std::mutex> guard(run.childLock);
    run.childProcess = nullptr;
    run.childProcessId.store(0);
  }
  return static_cast<int>(code);
}

void SetPhaseRunner(PhaseRunner runner) { gPhaseRunner = runner; }

int RunPhase(RunState& run, const std::vector<std::string>& args) {
  if (!gPhaseRunner || !run.silent.load()) return RunChildBuilder(run, args);
  if (args.empty() || RefusesQuotedWord(args)) return -1;
  struct Here {
    Here() { ++gPhasesHere; }
    ~Here() { --gPhasesHere; }
  } here;
  return gPhaseRunner(run, args);
}

long MeasureCommandList(const std::string& path) {
  TextReader in;
  if (!in.Open(path)) return -1;
  long count = 0, kept = 0;
  for (int c; (c = in.Get()) >= 0;) {
    if (c == 0xFF) break;
    if (c == '\n') kept = count;
    else ++count;
  }
  return kept;
}

int RelaunchPhases(RunState& run, int updateExFlag) {
  if (run.Stopped()) return -2;
  char folder[MAX_PATH + 1] = {}, list[MAX_PATH + 1] = {};
  DWORD n = GetTempPathA(sizeof folder, folder);
  if (n == 0 || n > MAX_PATH || GetTempFileNameA(folder, "~LWSearch", 0, list) == 0) {
    // The steps' command list has no place: said with the folder and why (TMP, TEMP).
    const std::string cause = CauseText(GetLastError());
    ReportError("ファイルの作成ができませんでした", n == 0 || n > MAX_PATH ? "TMP" : folder, cause.c_str());
    return -1;
  }
  const std::string listPath = list;
  struct Remove {
    const std::string& path;
    ~Remove() { DeleteFileA(path.c_str()); }
  } remove{listPath};

  const std::string program = ProgramPath(run);
  std::vector<std::string> args = run.arguments;
  if (args.empty()) return -1;
  args[0] = program;
  std::vector<std::string> source = SourcePhaseArguments(args, updateExFlag, listPath);
  int code = RunPhase(run, source);
  if (code < 1 || code > 100) ReportChildCode(source, code);
  // The child has ended and its files are closed: nothing is left to wait for before the next.
  if (run.Stopped()) return -2;
  // A refusal to empty the box is the run's answer, not a step's failure.
  if (code == kEmptyingRefused) return code;
  if (code < 1) return -1;
  if (code != kRemarkDone) run.remark.store(code);

  long measured = MeasureCommandList(listPath);
  if (measured < 0) return -1;
  if (measured == 0) return code;
  TextReader in;
  if (!in.Open(listPath)) {
    ReportError("ファイルのオープンエラー", listPath.c_str());
    return -1;
  }
  std::string line;
  while (!run.Stopped() && in.ReadLine(&line)) {
    std::vector<std::string> command{program};
    for (std::string& word : SplitCommandListLine(line)) command.push_back(std::move(word));
    code = RunPhase(run, command);
    if (code >= 1 && code <= 99 && code != 95) run.remark.store(code);
    else if (code == 95 && run.remark.load() == kRemarkDone) run.remark.store(95);
    if (code < -15 || (code >= -9 && code <= 0) || code > 100) {
      ReportChildCode(command, code);
      break;
    }
  }
  if (run.Stopped()) return -2;
  return code;
}

}  // namespace lwdbbld

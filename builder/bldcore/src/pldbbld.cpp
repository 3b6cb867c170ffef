// The builder's main module: command line, dispatch, end report and exit code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <unistd.h>

#include "com/com.h"
#include "lwdbbld/builder.h"
#include "lwdbbld/children.h"
#include "lwdbbld/commands.h"
#include "lwdbbld/edition.h"
#include "lwdbbld/engine.h"
#include "lwdbbld/guards.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/options.h"
#include "lwdbbld/settings.h"
#include "lwdbbld/sourcelist.h"
#include "lwdbbld/text.h"
#include "ovkit/exception.h"
#include "ovkit/transact.h"
#include "vessel/vessel.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/path.h"
#include "win32/stateroot.h"
#include "win32/windows.h"

using pel::win32::UniqueHandle;

namespace lwdbbld {

namespace {

// How long the end of the run waits for each side thread.
constexpr DWORD kThreadEndMs = 5000;

// A Linux path begins with "/" as a switch does: one that names an existing file or folder
// (other than the root) is a parameter, so that the follow-up commands of a box outside every
// drive reach their folder. So is a path that does not exist but begins in a folder that does
// ("/home/u/lst" with the list missing): taken for the switch of its second letter it would
// leave the command without its list, and the run would end done without doing anything. The
// p and t switches take a path: "/p" or "/t" followed by an absolute one stays a switch.
bool IsSwitch(const std::string& arg) {
  if (arg.empty() || arg[0] != '/') return false;
  const size_t second = arg.find('/', 1);
  if (arg.size() < 2 || second == std::string::npos) return true;
  namespace fs = pel::win32::fs;
  if (fs::KindOf(arg) != fs::Kind::Missing) return false;
  const char letter = static_cast<char>(arg[1] | 0x20);
  // Only /p and /t take a value, which may be a path: any other word holding a folder step is a
  // path (a list whose first folder is mistyped is no /n or /s switch).
  if (letter != 'p' && letter != 't') return false;
  const bool absoluteValue = arg.size() > 2 && (arg[2] == '/' || arg[2] == '\\' || (arg.size() > 3 && arg[3] == ':'));
  if (absoluteValue) return true;
  return fs::KindOf(arg.substr(0, second)) != fs::Kind::Folder;
}

// Splits "folder\name" or "folder/name" at the last separator, stepping over double-byte
// characters so that a trail byte is never taken for one.
void SplitFolderAndName(const std::string& path, std::string* folder, std::string* name) {
  const size_t cut = pel::cp932::LastSeparator(path);
  if (cut == std::string::npos) {
    folder->clear();
    *name = path;
  } else {
    *folder = path.substr(0, cut);
    *name = path.substr(cut + 1);
  }
}

// ---- what each command runs for one parameter

// What a failed run left of the box: every change of its files advances its commit gate, and
// a commit that began and did not end is carried out by the next open.
struct BoxMark {
  bool present = false;
  uint64_t generation = 0;
};

BoxMark MarkOf(const std::string& folder) {
  BoxMark mark;
  orvane::CommitGate gate(folder + "/source");
  if (gate.Shared()) {
    mark.present = true;
    mark.generation = gate.Generation();
  }
  return mark;
}

void RemoveMadeFolder(const std::string& folder) {
  namespace fs = pel::win32::fs;
  std::string parent = ".";
  if (const size_t cut = pel::cp932::LastSeparator(folder); cut != std::string::npos) parent = cut ? folder.substr(0, cut) : "/";
  fs::TreeRules rules;
  rules.windowsDeletes = false;
  if (!fs::RemoveTree(folder, parent, rules)) ReportError("データベースの削除ができませんでした", folder.c_str(), "削除してください。");
}

void ReportWhatFailureLeft(const std::string& folder, const BoxMark& before) {
  if (!before.present) return;
  if (CommitBegan(folder))
    ReportError("更新は途中で止まりました", folder.c_str(), "変更は次の更新または検索で完了します");
  else if (MarkOf(folder).generation == before.generation)
    ReportError("更新は完了しませんでした", folder.c_str(), "データベースは変更されていません");
}

// Runs `work` holding the run lock of the box in `folder`, and says after a failure what it
// left of the box.
template <typename Work>
int WithFolderLock(const std::string& folder, Work work) {
  BoxRunLock lock;
  long holder = 0;
  if (lock.Acquire(folder, BoxWaitSeconds(), &holder) == 0) {
    const std::string who = std::string(InEdition("the box is being updated by process ", "更新中のプロセス ")) + (holder > 0 ? std::to_string(holder) : std::string("?"));
    ReportError("ボックスは別の処理が更新中です", folder.c_str(), who.c_str(), "データベースは変更しません");
    return kBoxBusy;
  }
  const BoxMark before = MarkOf(folder);
  namespace fs = pel::win32::fs;
  const bool existed = fs::KindOf(folder) != fs::Kind::Missing;
  const int result = work();
  if (result < 0) ReportWhatFailureLeft(folder, before);
  // A run that made the box's folder and failed leaves no half-made box behind.
  if (result < 0 && !existed && fs::IsFolder(folder)) RemoveMadeFolder(folder);
  return result;
}

// Runs `work` holding the run lock of the box the list's first line names, unless this builder
// is a phase of a parent that holds it. A list without a usable line goes on: the command
// reports it.
template <typename Work>
int WithBoxLock(const std::string& list, Work work) {
  if (StartedByParentBuilder()) return work();
  std::string folder;
  {
    TextReader in;
    if (!in.Open(list) || !in.ReadLine(&folder)) return work();
  }
  if (!folder.empty() && folder.back() == '\r') folder.pop_back();
  StripTrailingSeparator(&folder);
  if (folder.empty()) return work();
  return WithFolderLock(folder, work);
}

// The reader fails a list it cannot open without a word: the run names the list and the cause.
void ReportUnopenableList(const std::string& list) {
  UniqueHandle h(CreateFileA(list.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h) return;
  const std::string cause = CauseText(GetLastError());
  ReportError("処理内容記述ファイルが開けません", list.c_str(), cause.c_str());
}

int RunSourceListCommand(RunState& run, int command, const std::string& list) {
  int result = ReadSourceList(list);
  if (result == -1) ReportUnopenableList(list);
  if (result == 0 && RefusesUtf8Files(list)) result = -1;
  if (result == 0) result = ReadSourceTimeList(list);
  if (result == 0) {
    result = WithBoxLock(list, [&] {
      HANDLE mutex = nullptr;
      if (!AcquireBuilderMutex(&mutex)) return -1;
      const int built = BuildOrUpdateDatabase(run, command, list);
      ReleaseBuilderMutex(mutex);
      return built;
    });
  }
  FreeSourceList();
  FreeSourceTimeList();
  return result;
}

int RunFileCommand(RunState& run, int, const std::string& url) {
  static bool headerWritten = false;
  if (!headerWritten) {
    if (!WriteStdOut("<!DOCTYPE PLDATA>\n")) return -5;
    headerWritten = true;
  }
  HANDLE mutex = nullptr;
  if (!AcquireBuilderMutex(&mutex)) return -1;
  WriteDocumentsToStdOut(run, url);
  ReleaseBuilderMutex(mutex);
  return kKeepResult;
}

// Every command that writes a database folder runs holding the builder mutex, the phases a
// parent starts as children included.
template <typename Work>
int WithBuilderMutex(Work work) {
  HANDLE mutex = nullptr;
  if (!AcquireBuilderMutex(&mutex)) return -1;
  int result = work();
  ReleaseBuilderMutex(mutex);
  return result;
}

// A follow-up command run by hand holds the box as a whole run does; a parent's holds it already.
template <typename Work>
int AsFollowUp(const std::string& folder, Work work) {
  std::string box = folder;
  StripTrailingSeparator(&box);
  if (StartedByParentBuilder() || box.empty() || !pel::win32::fs::IsFolder(box)) return work();
  return WithFolderLock(box, work);
}

int RunBuildOnly(RunState&, int, const std::string& folder) {
  return AsFollowUp(folder, [&] { return WithBuilderMutex([&] { return BuildOnlyCommand(folder); }); });
}

int RunBackup(RunState&, int command, const std::string& folder) {
  return WithBuilderMutex([&] {
    BackupDatabase(command, folder, nullptr);
    return kKeepResult;
  });
}

int RunMergeOnly(RunState&, int, const std::string& path) {
  std::string folder, name;
  SplitFolderAndName(path, &folder, &name);
  return AsFollowUp(folder, [&] { return WithBuilderMutex([&] { return MergeOnlyCommand(folder, name); }); });
}

int RunMBuildOnly(RunState&, int, const std::string& path) {
  std::string folder, name;
  SplitFolderAndName(path, &folder, &name);
  return WithBuilderMutex([&] { return BuildDatabaseFromSource(folder, name); });
}

int RunSwap(RunState&, int, const std::string& folder) {
  return WithBuilderMutex([&] { return SwapWithBackup(folder); });
}

int RunManipulateSource(RunState& run, int, const std::string& parameters) {
  HANDLE mutex = nullptr;
  if (!AcquireBuilderMutex(&mutex)) return -1;
  int result = MaintainUrlList(run, parameters);
  ReleaseBuilderMutex(mutex);
  return result;
}

int RunNothing(RunState&, int, const std::string&) { return kKeepResult; }

int RunMerge(RunState& run, int command, const std::string& list) {
  return WithBoxLock(list, [&] { return WithBuilderMutex([&] { return MergeCommand(run, command, list); }); });
}

int RunNobody(RunState&, int, const std::string& folder) {
  return WithBuilderMutex([&] { return BlankSourceBodies(folder); });
}

// The manipulation's parameter file names its box on its first line too.
int RunRelaunch(RunState& run, int, const std::string& list) {
  return WithBoxLock(list, [&] { return RelaunchPhases(run, 0); });
}

int RunUpdateEx(RunState& run, int, const std::string& list) {
  return WithBoxLock(list, [&] { return RelaunchPhases(run, CheckUpdateExSources(list)); });
}

int CountPass(RunState& run, const std::string& list) { return CountSourceList(run, list); }

bool EndsWithUpdateReport(int command) {
  return command == kBuild2 || command == kUpdate2 || command == kBuild || command == kUpdate || command == kMBuild;
}

bool EndsWithReport(int command) { return EndsWithUpdateReport(command) || command == kMerge; }

void CloseLogs() {
  CloseBuildLogFile();
  CloseLeftOutLog();
  CloseIgnoredLineLog();
}

// The command for each parameter after the command word; *threw when one raised (the caller
// releases the engine).
int RunParameters(RunState& run, const BuilderProgram& program, const std::vector<std::string>& args, int command,
                  bool* threw) {
  int result = 0;
  try {
    CommandFn handler = program.commands.run[command];
    bool commandSeen = false;
    for (size_t i = 1; i < args.size(); ++i) {
      if (IsSwitch(args[i])) continue;
      if (!commandSeen) {
        commandSeen = true;
        continue;
      }
      if (run.Stopped()) {
        result = -2;
        break;
      }
      int r = handler ? handler(run, command, args[i]) : kKeepResult;
      if (r != kKeepResult) result = r;
      if (run.Stopped()) {
        result = -2;
        break;
      }
    }
  } catch (...) {
    *threw = true;
    return -1;
  }
  return result;
}

// The switches and the command of the arguments into the run; 0, or the exit code of a refusal.
int TakeCommandLine(const std::vector<std::string>& args, RunState& run, int* command) {
  if (ParseCommandLine(args, run, command) != 0) {
    LWDBBLD_TRACE(-3);
    return -3;
  }
  run.command.store(*command);
  // A command without its list or folder would run nothing and end done.
  bool parameter = false, commandSeen = false;
  for (size_t i = 1; i < args.size() && !parameter; ++i) {
    if (IsSwitch(args[i])) continue;
    parameter = commandSeen;
    commandSeen = true;
  }
  if (!parameter) {
    WriteStdErr(InEdition("LWDBBLD: the command needs its source list (or folder): nothing was run\n",
                          "LWDBBLD: コマンドにソースリスト (またはフォルダ) が指定されていません。何も実行していません\n"));
    LWDBBLD_TRACE(-3);
    return -3;
  }
  if (run.noBackup.load() && !run.noServiceCheck.load() && SearchServiceIsStopped() != 1) {
    WriteStdErr("ＬＷサーバーのサービスを停止して再実行してください\n");
    LWDBBLD_TRACE(-1);
    return -1;
  }
  return 0;
}

// The exit code of the commands' result, after the end report of the commands that give one.
int EndOfCommands(RunState& run, int command, int result) {
  if (result > 0) result = 0;
  // The end line carries the code the run exits with, a remark (97, 98, 99...) included.
  const int exitCode = result == 0 ? run.remark.load() : EndCode(result, run.remark.load());
  if (EndsWithReport(command)) {
    std::string code = std::to_string(exitCode);
    ReportInfo(command == kMerge ? "データベース追加終了" : "データベース更新・作成終了", "終了コード", code.c_str());
  }
  return exitCode;
}

// What the builder began with, for the phases it runs itself: the option values and saved cache
// settings as the registry gave them (read once), the program and its default preference file.
const BuilderProgram* gProgram = nullptr;
std::vector<int32_t> gOptionsAtStart;
SavedCacheSettings gSavedAtStart;
std::string gDefaultPreferences;

// A phase's own switches, paths, remark and settings replace the run's while it runs.
class PhaseState {
 public:
  explicit PhaseState(RunState& run)
      : run_(run), silent_(run.silent.load()), noBackup_(run.noBackup.load()), nobody_(run.nobody.load()),
        noServiceCheck_(run.noServiceCheck.load()), preferencesGiven_(run.preferencesGiven.load()),
        preferencesFile_(run.preferencesFile), commandListPath_(run.commandListPath),
        totalSizeLimit_(run.totalSizeLimit), command_(run.command.load()),
        remark_(run.remark.load()), arguments_(run.arguments), options_(LongOptionValues()), saved_(SavedCache()) {}
  ~PhaseState() {
    run_.silent.store(silent_);
    run_.noBackup.store(noBackup_);
    run_.nobody.store(nobody_);
    run_.noServiceCheck.store(noServiceCheck_);
    run_.preferencesGiven.store(preferencesGiven_);
    run_.preferencesFile = preferencesFile_;
    run_.commandListPath = commandListPath_;
    run_.totalSizeLimit = totalSizeLimit_;
    run_.command.store(command_);
    run_.remark.store(remark_);
    run_.arguments = arguments_;
    SetLongOptionValues(options_);
    SavedCache() = saved_;
  }

 private:
  RunState& run_;
  int silent_, noBackup_, nobody_, noServiceCheck_, preferencesGiven_;
  std::string preferencesFile_, commandListPath_;
  uint64_t totalSizeLimit_;
  int command_, remark_;
  std::vector<std::string> arguments_;
  std::vector<int32_t> options_;
  SavedCacheSettings saved_;
};

// One phase of a relaunched run, in this process as its own process would run it: from the
// settings a fresh process reads, with its own remark and logs, ending with the exit code that
// process would end with. Saves a process start, the libraries' load and the registry's open
// per phase; a silent run's phases show nothing of their own that would tell the two apart.
int RunPhaseHere(RunState& run, const std::vector<std::string>& args) {
  PhaseState kept(run);
  run.silent.store(0);
  run.noBackup.store(0);
  run.nobody.store(0);
  run.noServiceCheck.store(0);
  run.preferencesGiven.store(0);
  run.preferencesFile = gDefaultPreferences;
  run.commandListPath.clear();
  run.totalSizeLimit = kDefaultSizeLimit;
  run.command.store(-1);
  run.remark.store(kRemarkDone);
  run.arguments = args;
  SetLongOptionValues(gOptionsAtStart);
  SavedCache() = gSavedAtStart;
  StartFileLogsAfresh();
  LWDBBLD_TRACE(0);
  int command = -1;
  if (const int refused = TakeCommandLine(args, run, &command); refused != 0) return refused;
  bool threw = false;
  const int result = RunParameters(run, *gProgram, args, command, &threw);
  ReleaseEngine();
  const int exitCode = threw ? -1 : EndOfCommands(run, command, result);
  CloseLogs();
  LWDBBLD_TRACE(exitCode);
  // As the exit status carries it to a parent.
  return static_cast<int8_t>(exitCode & 0xFF);
}

}  // namespace

CommandTable DefaultCommands() {
  CommandTable t;
  for (int c : {kBuild2, kUpdate2, kSource, kUpdateSource, kMSource, kUpdateExSource}) t.run[c] = RunSourceListCommand;
  for (int c : {kBuild, kUpdate, kManipulate, kMBuild}) t.run[c] = RunRelaunch;
  t.run[kFile] = RunFileCommand;
  t.run[kBuildOnly] = RunBuildOnly;
  t.run[kBackup] = RunBackup;
  t.run[kMergeOnly] = RunMergeOnly;
  t.run[kSwap] = RunSwap;
  t.run[kManipulateSource] = RunManipulateSource;
  t.run[kManipulate2] = RunNothing;
  t.run[kMBuildOnly] = RunMBuildOnly;
  t.run[kMerge] = RunMerge;
  t.run[kNobody] = RunNobody;
  t.run[kUpdateEx] = RunUpdateEx;
  t.countPass = CountPass;
  return t;
}

void PrintUsage(bool asked) {
  if (asked) {
    // Asked for: the command line as a user or the scheduler types it, told once.
    const std::string name = EditionName();
    WriteStdErr("usage: " + name + " [/b] [/c] [/s] [/p<preferences file>] [/l<bytes>] build|update <source list>...\n"
                "\t/b: build in the box itself (staged in its .building folder), not on a work copy\n"
                "\t/c: with /b, do not check that the search service is stopped\n"
                "\t/s: silent (no progress window)\n"
                "\t/p: the preference file (default: ovprefs of the current folder)\n"
                "\t/l: the most text one run takes in (default " + std::to_string(kDefaultSizeLimit) +
                " bytes); documents past it are left out (exit 99)\n"
                "\tbuild: make the box afresh from its sources; update: take in what changed since the last run\n"
                "\tmbuild <list>, merge <list>: build an addition box and merge it into the box\n"
                "\tthe source list: the box's folder on its first line (a plain name lies in the current\n"
                "\tfolder), then a URL, a tab and TRUE or FALSE (with sub-folders or not) on each line\n"
                "\texit: 100 done, 94 to 99 done with a remark, below 0 failed\n");
    return;
  }
  static const char* const kLines[] = {
      "usage: LWDBBLDJ(E) /s <switch> <command> <parameter file> <switch2> /L4000000000\n",
      "\tswitch:\n",
      "\t\t/b: not backup (ignore backup command)\n",
      "\t\t/c: with /b, do not check that the search service is stopped\n",
      "\t\t/s: silent (no progress dialog)\n",
      "\tswitch2:\n",
      "\t\t/p[PreferencesfilePath]: Preferences file\n",
      nullptr,
      "\tcommand:\n",
      "\t\tbuild: make a source file and build a database\n",
      "\t\tupdate: update a database\n",
      "\t\tmbuild: make a add source and build a add database\n",
      "\t\tmerge: database merge add database\n",
  };
  for (const char* line : kLines) {
    if (line) {
      WriteStdErr(line);
      continue;
    }
    WriteStdErr("\t\t/l[bytes]: the most text one run takes in (default " + std::to_string(kDefaultSizeLimit) +
                "); documents past it are left out (exit 99)\n");
  }
}

int ParseCommandLine(const std::vector<std::string>& args, RunState& run, int* command) {
  *command = -1;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (IsSwitch(arg)) {
      char letter = arg.size() > 1 ? arg[1] : '\0';
      std::string rest = arg.size() > 2 ? arg.substr(2) : std::string();
      switch (letter) {
        case 's': case 'S': run.silent.store(1); break;
        case 'b': case 'B': run.noBackup.store(1); break;
        case 'c': case 'C': run.noServiceCheck.store(1); break;
        case 'n': case 'N': run.nobody.store(1); break;
        case 'p': case 'P':
          run.preferencesFile = rest;
          run.preferencesGiven.store(1);
          break;
        case 't': case 'T': run.commandListPath = rest; break;
        case 'l': case 'L':
          // Without digits the limit would be 0 and every document would be left out.
          if (rest.empty()) {
            WriteStdErr("LWDBBLD: illegal size limit\n");
            return -3;
          }
          run.totalSizeLimit = ParseDecimal(rest.c_str());
          break;
        default: break;
      }
      continue;
    }
    if (*command >= 0) continue;
    int number = FindCommand(arg.c_str());
    if (number < 0) {
      WriteStdErr("LWDBBLD: illegal command\n");
      return -3;
    }
    if (IsWindows9x()) {
      if (number == kBuild) number = kBuild2;
      else if (number == kUpdate) number = kUpdate2;
      else if (number == kManipulate || number == kMBuild || number == kUpdateEx) {
        WriteStdErr("LWDBBLD: This commnad is NT only !!\n");
        return -3;
      }
    }
    *command = number;
  }
  if (*command < 0) {
    WriteStdErr("LWDBBLD: illegal command\n");
    return -3;
  }
  return 0;
}

int EndCode(int result, int remark) {
  if (result == 0) return remark;
  if (result <= -10 && result >= -12 && remark != kRemarkDone) {
    if (remark == 95) return result - 6;
    if (remark == 94) return result - 9;
    if (remark >= 96 && remark <= 99) return result - 3;
    return result - 87;
  }
  return result;
}

int RunBuilder(const std::vector<std::string>& args, const BuilderProgram& program, bool* threadsEnded) {
  if (threadsEnded) *threadsEnded = true;
  RunState& run = Run();
  SetEditionName(program.edition);

  LoadTraceSettings();
  LWDBBLD_TRACE(0);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int32_t storageSession = 0;
  VesselSessionBegin(&storageSession);
  run.arguments = args;
  run.commandListPath.clear();

  LoadCacheSettings();
  LoadCallbackSettings();
  gOptionsAtStart = LongOptionValues();
  gSavedAtStart = SavedCache();
  std::string preferences = ReadDefaultPreferencesFile();
  if (!preferences.empty()) run.preferencesFile = preferences;
  gDefaultPreferences = run.preferencesFile;
  gProgram = &program;
  SetPhaseRunner(RunPhaseHere);
  run.oneSourceSize = ComputeOneSourceSize(GetLongOption("CacheSize"));
  run.titleSize = ReadTitleSize();
  run.titleCount = ReadTitleCount();
  run.bodyDelimit = ReadBodyDelimit();
  run.checkTag = ReadCheckTag();

  if (args.size() <= 1) {
    PrintUsage();
    LWDBBLD_TRACE(-3);
    return -3;
  }
  // A user asking for the usage is not giving an unknown command word.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h" || args[i] == "/?") {
      PrintUsage(true);
      return 0;
    }
  }

  int command = -1;
  if (const int refused = TakeCommandLine(args, run, &command); refused != 0) return refused;

  // Both stay alive when a side thread does not end in time: it may still use them until the
  // process is gone.
  auto* headless = new HeadlessProgress;
  auto* threads = new SideThreads;
  run.progressSink = program.progress ? program.progress : headless;
  bool withDialog = !run.silent.load() && CommandShowsProgress(command);
  threads->Start(run, withDialog, program.commands.countPass);
  // The start and end values belong to the whole run: a child of a relaunched run leaves them
  // to its parent, so that the value does not fall back to 0 between the children.
  const bool outermost = !StartedByParentBuilder();
  if (outermost) SetProgressValue(0);

  auto finish = [&](int code) {
    bool ended = threads->Stop(kThreadEndMs);
    if (threadsEnded) *threadsEnded = ended;
    if (ended) {
      run.progressSink = nullptr;
      delete threads;
      delete headless;
    }
    return code;
  };

  bool threw = false;
  int result = RunParameters(run, program, args, command, &threw);
  ReleaseEngine();
  if (threw) {
    LWDBBLD_TRACE(-1);
    return finish(-1);
  }

  VesselSessionEnd(&storageSession);
  CoUninitialize();
  if (outermost) SetProgressValue(100);
  const int exitCode = EndOfCommands(run, command, result);
  if (!EndsWithReport(command) && withDialog) {
    // Time for the dialog's last refresh to show the final count; without a dialog there is
    // nothing to see.
    Sleep(500);
  }
  CloseLogs();

  LWDBBLD_TRACE(exitCode);
  return finish(exitCode);
}

void BuilderMain(const std::vector<std::string>& args, const BuilderProgram& program) {
  // The use is told without a state root.
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--help" || args[i] == "-h" || args[i] == "/?") {
      SetEditionName(program.edition);
      PrintUsage(true);
      std::fflush(nullptr);
      std::exit(0);
    }
  pel::RequireStateRoot(program.edition, -1);
  bool threadsEnded = true;
  int code = RunBuilder(args, program, &threadsEnded);
  std::fflush(nullptr);
  // Exit-time destruction would race a side thread that is still running: leave without it.
  if (!threadsEnded) _exit(code & 0xFF);
  std::exit(code);
}

}  // namespace lwdbbld

// The engine objects of a builder process and the build of one database from one source.
#include "lwdbbld/edition.h"
#include "lwdbbld/engine.h"
#include "lwdbbld/folders.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "corpus/dbinfo.h"
#include "corpus/termstats.h"
#include "index/blddbaux.h"
#include "index/idf.h"
#include "index/termfreq.h"
#include "index/dbaux.h"
#include "index/ixcorpus.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/options.h"
#include "lwdbbld/progress.h"
#include "lwdbbld/runstate.h"
#include "lwdbbld/settings.h"
#include "morpher/nuvautil.h"
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "nlp/scansel.h"
#include "ovkit/environment.h"
#include "ovkit/exception.h"
#include "ovkit/failuretext.h"
#include "ovkit/filename.h"
#include "ovkit/osfile.h"
#include "ovkit/transact.h"
#include "ovpol/lockpolicy.h"
#include "ovpol/options.h"
#include "ovpol/policy.h"
#include "ovpol/policyoptions.h"
#include "win32/filesystem.h"

namespace lwdbbld {

using namespace orvane;

namespace {

OrvanePolicy* gPolicy = nullptr;
PrivateBuildDBPolicy* gBuildPolicy = nullptr;
DBInfo* gFieldPlan = nullptr;
PrivateDBPolicy* gDatabasePolicy = nullptr;
void* gCallbackContext = nullptr;

// The option texts the engine's options point at while a build runs.
std::string gSourceDir, gSourceFile, gOutputDir, gOutputRoot;

std::vector<ProgramOption*>& BuilderOptions() {
  static std::vector<ProgramOption*> options = [] {
    std::vector<ProgramOption*> list;
    // The English edition declares no morphology, routing or feedback options.
    const bool english = CurrentEdition().english;
    auto take = [&](ProgramOption* option) {
      if (!english || !nlpenv::IsJapaneseOnlyOption(option->name)) list.push_back(option);
    };
    for (ProgramOption* const* p = PolicyOptions::ProgramOptions(); *p; ++p) take(*p);
    for (ProgramOption* const* p = nlpenv::kOptions; *p; ++p) take(*p);
    // The database options: build mode, merge buffer and hole filling among them.
    for (ProgramOption* const* p = dbenv::kOptions; *p; ++p) take(*p);
    // The builder's own options, declared beside the engine's.
    for (ProgramOption* const* p = BuilderOptionTable(); *p; ++p) list.push_back(*p);
    list.push_back(nullptr);
    return list;
  }();
  return options;
}

// The engine's exception text: its class and its reason.
void ReportEngineError(const char* operation, const char* failure, const char* step, const Exception* e) {
  const char* className = e && e->ClassName() ? e->ClassName() : "";
  const char* reason = e ? (e->Reason() ? e->Reason() : "") : "Unknown Error";
  // An exception that prints more than its class and reason (a missing dictionary names the
  // file and the path searched) is reported as it prints.
  std::string printed;
  if (e) {
    printed = FailureText(*e, !CurrentEdition().english);
    if (printed != std::string(className) + ": " + reason) reason = printed.c_str();
  }
  ReportError(operation, failure, "環境を再チェックしてください。", step, e ? className : "Unknown Error",
              e ? reason : nullptr);
}

// An empty option is no option: the engine then takes its own default.
const char* OrNull(const char* text) { return text && *text ? text : nullptr; }

bool EqualsNoCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

void SetOption(std::string* keep, const char** option, const char* name, const std::string& value) {
  *keep = value;
  *option = keep->c_str();
  Environment::SetValue(name, keep->c_str());
}

}  // namespace

OrvanePolicy* EnginePolicy() { return gPolicy; }
PrivateBuildDBPolicy* BuildPolicy() { return gBuildPolicy; }
DBInfo* FieldPlan() { return gFieldPlan; }
DBInfo* TakeFieldPlan() {
  DBInfo* plan = gFieldPlan;
  gFieldPlan = nullptr;
  return plan;
}
PrivateDBPolicy* DatabasePolicy() { return gDatabasePolicy; }
int32_t MergeCacheSizeSetting() { return MergeCacheSize; }
const char* IdentityFieldSetting() { return IdentityField; }

std::string PreferencesPath() {
  const std::string& given = Run().preferencesFile;
  return given.empty() ? std::string("ovprefs") : given;
}

std::string EnginePath(const std::string& path) { return pel::win32::fs::FullPath(path).value_or(path); }

int CheckPreferencesFile() { return pel::win32::fs::IsFile(PreferencesPath()) ? 1 : 0; }

bool RequirePreferencesFile() {
  if (CheckPreferencesFile()) return true;
  // The file as it was looked for: a relative name lies in the folder the builder runs in.
  const std::string sought = pel::win32::fs::FullPath(PreferencesPath()).value_or(PreferencesPath());
  ReportError("指定されたPreferenceFileが見つかりません", sought.c_str(),
              Run().preferencesFile.empty() ? "/p で指定するか、現在のフォルダに ovprefs を置いてください" : "");
  return false;
}

namespace {

// The engine tells what it could not read of a preference file on standard error, by byte
// offset ("Error at offset N in "file":" and the message on the next line): each becomes one
// report with the file and its line number, and what else the engine said is passed on. The
// number of lines reported.
int ReportPreferenceErrors(const std::string& told, std::string* rest) {
  std::istringstream in(told);
  std::string line;
  int reported = 0;
  while (std::getline(in, line)) {
    long offset = 0;
    char name[1024] = {};
    if (std::sscanf(line.c_str(), "Error at offset %ld in \"%1023[^\"]\":", &offset, name) != 2) {
      *rest += line + "\n";
      continue;
    }
    std::string message;
    std::getline(in, message);
    const std::string text = pel::win32::fs::ReadWholeFile(name).value_or(std::string());
    const auto end = text.begin() + static_cast<long>(std::min(text.size(), static_cast<size_t>(std::max(offset, 0L))));
    const std::string where = std::string(name) + ":" + std::to_string(1 + std::count(text.begin(), end, '\n'));
    ReportError("設定ファイルに読めない行があります", where.c_str(), message.c_str(), "データベースは変更しません");
    ++reported;
  }
  return reported;
}

}  // namespace

int CreateEnginePolicy() {
  if (!gPolicy) {
    static std::string programName = "LWDBBLD";
    static std::string preferences;
    preferences = EnginePath(PreferencesPath());
    static char arg0[] = "LWDBBLD", arg1[] = "--Preferences";
    static std::vector<char> arg2;
    arg2.assign(preferences.begin(), preferences.end());
    arg2.push_back('\0');
    static char* argv[4];
    argv[0] = arg0;
    argv[1] = arg1;
    argv[2] = arg2.data();
    argv[3] = nullptr;
    int argc = 3;
    char** args = argv;
    try {
      // What the engine says of the file still reaches standard error, and the event log too.
      // A line the engine could not read is reported once, with its file and line, and the
      // run ends there: an option it lost would otherwise fail a later step for a wrong cause.
      std::ostringstream told;
      std::streambuf* const terminal = std::cerr.rdbuf(told.rdbuf());
      std::string rest;
      try {
        gPolicy = new OrvanePolicy(&argc, &args, programName.c_str(), BuilderOptions().data(),
                                   PolicyOptions::CachingOptions(), std::cerr, 1);
      } catch (...) {
        std::cerr.rdbuf(terminal);
        ReportPreferenceErrors(told.str(), &rest);
        std::cerr << rest;
        throw;
      }
      std::cerr.rdbuf(terminal);
      const int unread = ReportPreferenceErrors(told.str(), &rest);
      std::cerr << rest;
      if (unread > 0) {
        delete gPolicy;
        gPolicy = nullptr;
        return 0;
      }
      // What the preference file set is kept over the merge's saved values.
      RefreshCacheOverrides();
    } catch (const Exception& e) {
      ReportEngineError("ＤＢ作成", "データベース作成環境ができません。", "OrvanePolicy", &e);
      return 0;
    } catch (...) {
      ReportEngineError("ＤＢ作成", "データベース作成環境ができません。", "OrvanePolicy", nullptr);
      return 0;
    }
  }
  return 1;
}

// The edition's language and resources unless the preference file names them: each edition
// has its core lexicon; the English one has no morphology dictionary.
static void SettleEditionDefaults() {
  if (CurrentEdition().english) {
    if (!OrNull(nlpenv::Language)) nlpenv::Language = "en";
    if (!OrNull(nlpenv::Lexicons)) nlpenv::Lexicons = "en";
  } else {
    if (!OrNull(nlpenv::Language)) nlpenv::Language = "ja";
    if (!OrNull(nlpenv::Lexicons)) nlpenv::Lexicons = "ja";
    if (!OrNull(nlpenv::KorimoDic)) nlpenv::KorimoDic = "korimo.dic";
  }
}

// What the registry settings and the preference file gave the engine's options reaches the
// build, whose settings keep their defaults where the options keep theirs.
static void TakeBuildSettings(BuildOptions* options) {
  options->lazyRegisterFields = dbenv::LazyRegisterFields ? 1 : 0;
  options->encryptStrings = PolicyOptions::EncryptStrings ? 1 : 0;
  options->ignoreFieldsAltogether = nlpenv::IgnoreFieldsAltogether ? 1 : 0;
  options->ignoreFieldsByDefault = nlpenv::IgnoreFieldsByDefault ? 1 : 0;
  options->defaultFieldPlan = nlpenv::DefaultFieldPlan;
  options->parseKind = nlpenv::ParseKind;
  options->subtermCoefficient = nlpenv::SubtermCoefficient;
  options->uniqueTermCount = dbenv::UniqueTermCount ? 1 : 0;
  options->absoluteTF = dbenv::AbsoluteTF ? 1 : 0;
  options->buildSkipNumbers = dbenv::BuildSkipNumbers ? 1 : 0;
  // English pages run long and their words are spread over the whole page: the English
  // edition ranks them passage by passage.
  options->splitSubdocuments = CurrentEdition().english ? 1 : 0;
  // A run size of no use keeps the build's own.
  if (dbenv::TermRunSize > 0) options->termRunSize = dbenv::TermRunSize;
}

// The preference file's line that sets an option ("name value"), as "file:line"; the file alone
// when no line does.
static std::string PreferenceLineOf(const char* option) {
  const std::string file = PreferencesPath();
  const std::string text = pel::win32::fs::ReadWholeFile(file).value_or(std::string());
  std::istringstream in(text);
  std::string line, found;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, std::strlen(option), option) != 0) continue;
    const size_t after = start + std::strlen(option);
    if (after < line.size() && line[after] != ' ' && line[after] != '\t' && line[after] != ':') continue;
    found = file + ":" + std::to_string(number);  // the last setting wins
  }
  return found.empty() ? file : found;
}

// A Lexicons name without its file would fail deep in the build with a bare OS error: it is
// named before anything is made, with the line that gave it and where it was looked for.
static int CheckLexiconNames() {
  const char* list = OrNull(nlpenv::Lexicons);
  if (!list) return 1;
  const Path* data = OrvanePolicy::DataPath();
  std::istringstream names(list);
  std::string name;
  while (std::getline(names, name, ':')) {
    try {
      FileNameBuffer found;
      NLPUtil::DetermineLexiconNames(name.c_str(), data, &found, nullptr);
    } catch (const FileException&) {
      const std::string where = PreferenceLineOf("Lexicons");
      const std::string searched = data && data->Text() ? data->Text() : ".";
      const bool english = CurrentEdition().english;
      const std::string missing = english ? "the lexicon file " + name + ".clx is not found in DataPath " + searched
                                          : "辞書ファイル " + name + ".clx が DataPath " + searched + " にありません";
      ReportError(english ? "Lexicons names a lexicon that does not exist" : "Lexicons に存在しない辞書が指定されています",
                  where.c_str(), missing.c_str());
      return 0;
    }
  }
  return 1;
}

int InitBuildEngine(int mode) {
  if (!RequirePreferencesFile()) return 0;
  if (!gPolicy && !CreateEnginePolicy()) return 0;
  SettleEditionDefaults();
  if (!CheckLexiconNames()) return 0;
  if (mode != kEngineNoBuildPolicy && !gBuildPolicy) {
    try {
      gBuildPolicy = new PrivateBuildDBPolicy(gPolicy, nullptr);
    } catch (const Exception& e) {
      ReportEngineError("データベース作成環境の異常", "環境設定に異常があると思われます。", "LocalBuildDBPolicy", &e);
      return 0;
    } catch (...) {
      ReportEngineError("データベース作成環境の異常", "環境設定に異常があると思われます。", "LocalBuildDBPolicy", nullptr);
      return 0;
    }
  }
  BuildOptions& options = GetBuildOptions();
  options.buildMode = mode == kEngineCreate ? kBuildCreate : kBuildMerge;
  TakeBuildSettings(&options);
  Environment::SetValue("BuildMode", mode == kEngineCreate ? "0" : "1");
  if (mode != kEngineNoBuildPolicy) {
    delete gFieldPlan;
    gFieldPlan = nullptr;
    try {
      gFieldPlan = gBuildPolicy->CreateDBFieldPlan(options.outputDir.c_str(), options.outputRoot.c_str());
    } catch (const Exception& e) {
      // The definition file is missing only when the engine could not find it; a file found but
      // not read (a full disk, no permission) is named by the exception's own reason.
      const bool missing = dynamic_cast<const PathException*>(&e) != nullptr;
      ReportEngineError("データベース作成環境の異常",
                        missing ? "stdfscan.defファイルが見つかりません" : "stdfscan.defファイルが読めません",
                        "CreateDBFieldPlan", &e);
      return 0;
    } catch (...) {
      ReportEngineError("データベース作成環境の異常", "stdfscan.defファイルが見つかりません", "CreateDBFieldPlan", nullptr);
      return 0;
    }
    if (!gFieldPlan) return 0;
  }
  return 1;
}

int InitOpenEngine() {
  if (!RequirePreferencesFile()) return 0;
  if (!CreateEnginePolicy()) return 0;
  SettleEditionDefaults();
  if (!gDatabasePolicy) {
    try {
      // The term stores come with the build policy's language resources, so that texts
      // looked up in an opened database are analysed as its documents were.
      if (!gBuildPolicy) gBuildPolicy = new PrivateBuildDBPolicy(gPolicy, nullptr);
      gDatabasePolicy = new PrivateDBPolicy(gPolicy, nullptr, gBuildPolicy->TermStoreMaker());
    } catch (const Exception& e) {
      ReportEngineError("ＤＢ操作", "データベース作成準備ができません。", "LocalDBPolicy", &e);
      return 0;
    } catch (...) {
      ReportEngineError("ＤＢ操作", "データベース作成準備ができません。", "LocalDBPolicy", nullptr);
      return 0;
    }
  }
  return 1;
}

void ReleaseEngine() {
  delete gFieldPlan;
  gFieldPlan = nullptr;
  // The database policy uses the build policy's term stores.
  delete gDatabasePolicy;
  gDatabasePolicy = nullptr;
  delete gBuildPolicy;
  gBuildPolicy = nullptr;
  delete gPolicy;
  gPolicy = nullptr;
}

int ReportBuildStep(int position) {
  RunState& run = Run();
  if (run.Stopped()) return 0;
  if (run.silent.load()) return 1;
  if (run.progressSink) run.progressSink->SetBarPosition(position);
  return 1;
}

namespace {

// Raised by a progress hook when the run is stopped during a build: the engine would end the
// step and commit what it had, so the build's transaction is left by the exception instead.
// No engine exception, so that no engine handler takes it for an error of its own.
struct BuildStopped {};

bool gStopAbortsBuild = false;

int Step(int position) {
  if (ReportBuildStep(position)) return 1;
  if (gStopAbortsBuild) throw BuildStopped();
  return 0;
}

// Each engine step moves the bar to its own place; the stop flag ends the step.
int SubdocStepBeforeIndex(void*, void*) { return Step(1); }
int SubdocStepAfterStatistics(void*, void*) { return Step(2); }
int TermStatisticsStep(Term*, void*) { return Step(1); }
int PostingsStep(int32_t, void*) { return Step(3); }

struct StopAbortsBuild {
  StopAbortsBuild() { gStopAbortsBuild = true; }
  ~StopAbortsBuild() { gStopAbortsBuild = false; }
};

// The private folder beside a database in which its replacement is built: the folder's files
// are truncated only by the move of a finished build.
constexpr const char* kAsideFolder = "/.engine";

bool MakeAsideFolder(const std::string& path) {
  namespace fs = pel::win32::fs;
  fs::Kind kind = fs::KindOf(path);
  if (kind == fs::Kind::Folder) return ClearFolder(path) == 0;
  if (kind != fs::Kind::Missing) return false;  // never a link or a file
  return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
}

void RemoveAsideFolder(const std::string& path) {
  if (pel::win32::fs::KindOf(path) != pel::win32::fs::Kind::Folder) return;
  ClearFolder(path);
  RemoveDirectoryA(path.c_str());
}

// Moves every file of the finished build over the database's: a database already there is
// replaced all at once, never file by file (a cut would leave a mix of both).
bool MoveAsideIn(const std::string& aside, const std::string& folder) {
  auto entries = pel::win32::fs::ListFolder(aside);
  if (!entries) return false;
  std::vector<std::string> names;
  bool replaces = false;
  for (const auto& e : *entries) {
    // The folder keeps its own commit gate, which its readers hold.
    const size_t n = e.name.size();
    if (e.kind != pel::win32::fs::Kind::File || (n > 4 && ::strcasecmp(e.name.c_str() + n - 4, ".gen") == 0)) continue;
    names.push_back(e.name);
    replaces = replaces || pel::win32::fs::KindOf(folder + "/" + e.name) != pel::win32::fs::Kind::Missing;
  }
  if (replaces) {
    bool leftWithOldBox = false;
    return BringIntoBox(folder, aside, names, false, &leftWithOldBox);
  }
  // Readers open the box before or after the move, never between two of its renames.
  CommitGate gate(folder + "/source");
  gate.Exclusive();
  if (!gate.Advance()) return false;
  for (const std::string& name : names)
    if (!pel::win32::fs::MoveReplacing(aside + "/" + name, folder + "/" + name)) return false;
  return true;
}

}  // namespace

void InstallBuildCallbacks(void* context) {
  gCallbackContext = context;
  // With multiples to attest, a term-statistics pass comes before the index computation.
  const bool statisticsFirst = (nlpenv::ParseKind & 2) != 0;
  const int32_t subdocs = PolicyOptions::CallbackSubdocs, postings = PolicyOptions::CallbackPostings;
  gSubdocProgress = {};
  gTermStatisticsHook = {};
  gPostingsProgress = {};
  if (subdocs != 0) {
    gSubdocProgress.callback = statisticsFirst ? SubdocStepAfterStatistics : SubdocStepBeforeIndex;
    gSubdocProgress.argument = statisticsFirst ? nullptr : context;
    gSubdocProgress.interval = subdocs;
    if (statisticsFirst) gTermStatisticsHook = {TermStatisticsStep, context, subdocs};
  }
  if (postings != 0) gPostingsProgress = {PostingsStep, nullptr, postings};
}

int DatabaseFilesMissing(const std::string& folder, const std::string& rootName) {
  auto entries = pel::win32::fs::ListFolder(folder);
  if (!entries) return 1;
  const std::string prefix = rootName + ".";
  int found = 0, empty = 0;
  for (const auto& e : *entries) {
    if (e.name.size() <= prefix.size() || ::strncasecmp(e.name.c_str(), prefix.c_str(), prefix.size()) != 0) continue;
    if (e.kind != pel::win32::fs::Kind::File) continue;
    ++found;
    if (e.size == 0) ++empty;
  }
  return found == 0 || empty != 0 ? 1 : 0;
}

int BuildDatabaseFromSource(const std::string& folder, const std::string& sourceName) {
  RunState& run = Run();
  if (!run.silent.load() && run.progressSink) {
    run.progressSink->SetStatusText("データベース作成中...");
    run.progressSink->SetBarRange(0, 4);
    run.progressSink->SetBarPosition(0);
  }
  const bool create = EqualsNoCase(sourceName, "source");
  // The database is made aside and moved in when it is complete: a stopped or failed build
  // leaves the folder's database as it was, and no partial one that a merge could take later.
  const std::string aside = folder + kAsideFolder;
  if (!MakeAsideFolder(aside)) {
    ReportError("ファイルの作成ができませんでした", aside.c_str());
    return -5;
  }
  struct AsideCleanup {
    const std::string& path;
    ~AsideCleanup() { RemoveAsideFolder(path); }
  } cleanup{aside};
  const std::string& output = aside;
  BuildOptions& options = GetBuildOptions();
  options.outputDir = EnginePath(output);
  options.outputRoot = sourceName;
  options.sourceFile = sourceName;
  SetOption(&gSourceDir, &PolicyOptions::SourceDir, "SourceDir", EnginePath(folder));
  SetOption(&gOutputDir, &PolicyOptions::OutputDir, "OutputDir", options.outputDir);
  SetOption(&gSourceFile, &PolicyOptions::SourceFile, "SourceFile", sourceName);
  SetOption(&gOutputRoot, &PolicyOptions::OutputRoot, "OutputRoot", sourceName);
  if (!InitBuildEngine(create ? kEngineCreate : kEngineMerge)) return -1;

  const std::string sourcePath = folder + "/" + sourceName;
  if (!pel::win32::fs::IsFile(sourcePath)) return -1;
  std::ifstream input = pel::win32::fs::InputStream(sourcePath);
  if (!input) return -1;
  InstallBuildCallbacks(&input);
  StopAbortsBuild stopAborts;

  std::unique_ptr<FieldScan> scan;
  try {
    scan.reset(gBuildPolicy->CreateFieldScan(&input, options.buildSkipNumbers, gFieldPlan,
                                             EnginePath(sourcePath).c_str()));
  } catch (const Exception& e) {
    ReportEngineError("作成処理", "データベースの作成はできませんでした。", "CreateFieldScan", &e);
    return -1;
  } catch (...) {
    ReportEngineError("作成処理", "データベースの作成はできませんでした。", "CreateFieldScan", nullptr);
    return -1;
  }
  if (!scan) {
    // The engine makes no scan when it finds no definition file or the source's document type
    // is not the one defined: say so rather than "Unknown Error".
    ReportError("作成処理", "データベースの作成はできませんでした。", "環境を再チェックしてください。", "CreateFieldScan",
                "stdfscan.defファイルが見つからないか、ソースの文書型と合いません", sourcePath.c_str());
    return -1;
  }
  if (!ApplyFieldTypes(folder)) return -1;

  int result = 0;
  try {
    std::unique_ptr<LocalXActLockPolicy> locks(LocalXActLockPolicy::Create(gPolicy));
    // The build takes the field plan over.
    DBInfo* plan = gFieldPlan;
    gFieldPlan = nullptr;
    std::unique_ptr<LocalIndexedCorpus> corpus(gBuildPolicy->BuildCorpus(
        scan.get(), locks.get(), plan, 1, options.outputDir.c_str(), options.sourceFile.c_str(), options.buildMode,
        options.outputRoot.c_str(), OrNull(nlpenv::Lexicons), nlpenv::Language,
        CurrentEdition().english ? nullptr : OrNull(nlpenv::JMorphDic)));
    if (!corpus) {
      ReportEngineError("作成処理", "データベースの作成はできませんでした。", "BuildCorpus", nullptr);
      result = -1;
    }
  } catch (const BuildStopped&) {
    result = -2;
  } catch (const Exception& e) {
    ReportEngineError("作成処理", "データベースの作成はできませんでした。", "BuildCorpus", &e);
    result = -1;
  } catch (...) {
    ReportEngineError("作成処理", "データベースの作成はできませんでした。", "BuildCorpus", nullptr);
    result = -1;
  }
  if (result == 0 && Run().Stopped()) result = -2;
  if (result == 0 && DatabaseFilesMissing(output, options.outputRoot)) {
    ReportEngineError("作成処理", "データベースの作成はできませんでした。", "BuildCorpus", nullptr);
    result = -1;
  }
  scan.reset();
  input.close();
  if (result == 0 && !MoveAsideIn(aside, folder)) {
    ReportError("ファイルの作成ができませんでした", folder.c_str(), "指示したデータベースフォルダを確認して下さい。");
    result = -5;
  }
  while (NuvaUtil::ExitMorph()) {
  }
  return result;
}

// ---- field types

int FieldTypeCode(const std::string& word) {
  if (EqualsNoCase(word, "StringType")) return 0;
  if (EqualsNoCase(word, "IntegerType")) return 1;
  if (EqualsNoCase(word, "DateType")) return 3;
  return kUnknownFieldType;
}

int FieldKindCode(const std::string& word) {
  if (EqualsNoCase(word, "IndexedField")) return 256;
  if (EqualsNoCase(word, "AtomizedField")) return 512;
  return kUnknownFieldType;
}

int ReadTextLine(std::FILE* stream, std::string* text) {
  text->clear();
  char piece[128];
  bool any = false;
  while (std::fgets(piece, sizeof piece, stream)) {
    any = true;
    size_t n = std::strlen(piece);
    if (n > 0 && piece[n - 1] == '\n') {
      text->append(piece, n - 1);
      return 0;
    }
    text->append(piece, n);
  }
  return any && !text->empty() ? 1 : (any ? 1 : 2);
}

namespace {

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

int ReadFieldTypeFile(const std::string& path, FieldTypeList* list) {
  const pel::win32::fs::UniqueStream owned(pel::win32::fs::OpenStream(path, "rb"));
  std::FILE* stream = owned.get();
  if (!stream) return 0;
  std::string line;
  int state = ReadTextLine(stream, &line);
  if (state != 2) list->heading = line;
  while (state == 0) {
    state = ReadTextLine(stream, &line);
    if (state == 2) break;
    if (!line.empty() && line[0] == '#') continue;
    std::vector<std::string> words = SplitWords(line);
    if (words.empty()) continue;
    size_t at = 1;
    if (words.size() > 1 && words[1][0] == '"') at = 2;  // a label
    if (words.size() < at + 2 || FieldTypeCode(words[at]) == kUnknownFieldType ||
        FieldKindCode(words[at + 1]) == kUnknownFieldType) {
      LogIgnoredLine("LWDField.def", line.c_str());
      Run().remark.store(95);
      continue;
    }
    auto* entry = new FieldTypeEntry{words[0], words[at], words[at + 1], list->head};
    list->head = entry;
  }
  return 1;
}

void FreeFieldTypeList(FieldTypeList* list) {
  while (FieldTypeEntry* e = list->head) {
    list->head = e->next;
    delete e;
  }
  list->heading.clear();
}

int ApplyFieldTypes(const std::string& folder) {
  FieldTypeList list;
  // The system's separator; the path mapping takes it to the Linux form.
  if (!ReadFieldTypeFile(folder + "\\" + "LWDField.def", &list)) return 1;
  int result = 1;
  try {
    if (!gFieldPlan) throw Exception("no field plan", "DBInfo");
    for (FieldTypeEntry* e = list.head; e; e = e->next) {
      const int type = FieldTypeCode(e->type), kind = FieldKindCode(e->kind);
      const int32_t tag = gFieldPlan->GetTag(e->name.c_str());
      if (tag == kNoTag) {
        const int32_t made = gFieldPlan->NewTag(type, kind, 1, 0);
        gFieldPlan->DeclareName(made, e->name.c_str(), static_cast<int32_t>(e->name.size()));
      } else {
        gFieldPlan->DeclareTag(tag, type, kind, 1, 0);
      }
    }
  } catch (const Exception& e) {
    ReportEngineError("データベース作成環境の異常", "データベース作成環境を操作できませんでした。", "firstStepSystemTag", &e);
    result = 0;
  } catch (...) {
    ReportEngineError("データベース作成環境の異常", "データベース作成環境を操作できませんでした。", "firstStepSystemTag", nullptr);
    result = 0;
  }
  FreeFieldTypeList(&list);
  return result;
}

}  // namespace lwdbbld

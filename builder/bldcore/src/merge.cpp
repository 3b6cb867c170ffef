// The merge build of one further generated source and the addition of a second database: the
// new documents go into a partial database in the work folder, which is merged into "source".
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corpus/dbinfo.h"
#include "index/blddbaux.h"
#include "index/dbaux.h"
#include "index/ixcorpus.h"
#include "index/mrgxact.h"
#include "lwdbbld/commands.h"
#include "lwdbbld/engine.h"
#include "lwdbbld/folders.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/progress.h"
#include "lwdbbld/runstate.h"
#include "lwdbbld/settings.h"
#include "morpher/nuvautil.h"
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "ovkit/environment.h"
#include "ovkit/exception.h"
#include "ovkit/transact.h"
#include "ovpol/corpusft.h"
#include "ovpol/localovpol.h"
#include "ovpol/lockpolicy.h"
#include "ovpol/objectft.h"
#include "ovpol/policy.h"
#include "ovpol/policyoptions.h"
#include "win32/filesystem.h"
#include "win32/windows.h"

namespace lwdbbld {

// After a failed transaction: whether its commit had begun, so that the next open of the box
// carries it out from its log. Until its marker holds the mark, the box's files were not
// written and the next open undoes it.
bool CommitBegan(const std::string& folder) {
  char name[orvane::OrvaneTransaction::kNameBufferSize];
  try {
    if (!orvane::OrvaneTransaction::BuildFileName(name, folder.c_str(), "source", nullptr, 0) ||
        !orvane::OrvaneTransaction::CheckForCommitInProgress(name))
      return false;
  } catch (const orvane::Exception&) {
    return false;
  }
  auto marker = pel::win32::fs::Look(folder + "/source.cmt");
  return marker && marker->size > 0;
}

using namespace orvane;

namespace {

// The option texts the engine reads while a merge runs.
std::string gMergeSourceDir, gMergeSourceFile, gMergeOutputDir, gMergeOutputRoot, gMergeDir, gMergeRoot;

void Keep(std::string* keep, const char** option, const char* name, const std::string& value) {
  *keep = value;
  if (option) *option = keep->c_str();
  Environment::SetValue(name, keep->c_str());
}

const char* OrNull(const char* text) { return text && *text ? text : nullptr; }

void ShowPhase(const char* text) {
  RunState& run = Run();
  if (run.silent.load() || !run.progressSink) return;
  run.progressSink->SetStatusText(text);
  run.progressSink->SetBarRange(0, 4);
  run.progressSink->SetBarPosition(0);
  run.progressSink->SetCounterText("");
}

// Said of a failure that left the box as it was.
constexpr const char* kUnchanged = "データベースは変更されていません";

void ReportWithException(const char* operation, const char* failure, const char* step, const Exception* e,
                         const char* advice = kUnchanged) {
  if (e)
    ReportError(operation, failure, advice, step, e->ClassName() ? e->ClassName() : "", e->Reason() ? e->Reason() : "");
  else
    ReportError(operation, failure, advice, step, "Unknown Error");
}

const char* AdviceAfter(const std::string& folder) {
  return CommitBegan(folder) ? "変更は次の更新または検索で完了します"
                                  : kUnchanged;
}

// A failed merge build leaves no work folder behind: a leftover one would fail every later
// merge of the folder.
void RemoveWorkFolder(const std::string& work) {
  if (!pel::win32::fs::IsFolder(work)) return;
  ClearFolder(work);
  RemoveDirectoryA(work.c_str());
}

// The language, core lexicons and dictionary a database registered, by the names it gave them.
struct RegisteredResources {
  std::string language, lexicons, dictionary;
};

RegisteredResources ReadRegisteredResources(const std::string& table) {
  RegisteredResources r;
  try {
    ObjectFileTable oft(LocalOVPOL::SharedCache(), new OSFile(EnginePath(table).c_str(), 0, 0), 1, nullptr, nullptr);
    LinStkMap& roles = oft.RoleMap();
    for (int32_t i = 0; i < roles.Count(); ++i) {
      int32_t role, reference;
      const char* entry = roles.GetNthSlot(i);
      std::memcpy(&role, entry, 4);
      std::memcpy(&reference, entry + 4, 4);
      const char* name = oft.FileNameOf(reference);
      if (!name || !*name) continue;
      if (role == LanguageRole.number) r.language = name;
      else if (role == CoreLexiconRole.number) r.lexicons.append(r.lexicons.empty() ? "" : ":").append(name);
      else if (role == JapaneseDictionaryRole.number) r.dictionary = name;
    }
  } catch (const Exception&) {
    // An unreadable table leaves the run's own options; the merge reports the database.
    return {};
  }
  return r;
}

// A merge takes the document and subdocument numbers that deletions freed unless the settings
// say otherwise: a box that is updated day after day would otherwise only grow.
int FillHoles() {
  Symbol value;
  if (Environment::GetRawValue(CFSymbol("FillDocSubdocHoles"), &value)) return 1;
  const VarData* record = Environment::FindVarDataMaybe(CFSymbol("FillDocSubdocHoles"));
  if (!record || record->source == kSourceFlagDefault || record->source == kSourceDeclaration) return 1;
  return dbenv::FillDocSubdocHoles;
}

// The documents the next merge of an update deletes in its own transaction.
std::vector<int32_t> gPendingDeletions;

// Runs one merge of (mergeDir, mergeRoot) into (outputDir, "source"), with the deletions given
// in the same transaction; an empty root merges nothing and only deletes. 1 merged, else after
// the report (operation and failure texts given).
int RunMerge(const std::string& outputDir, const std::string& mergeDir, const std::string& mergeRoot,
             const char* operation, const char* failure, std::vector<int32_t> deletions = {}) {
  ApplyMergeCacheSettings();
  Keep(&gMergeOutputDir, &PolicyOptions::OutputDir, "OutputDir", EnginePath(outputDir));
  Keep(&gMergeOutputRoot, &PolicyOptions::OutputRoot, "OutputRoot", "source");
  Keep(&gMergeDir, nullptr, "MergeDir", EnginePath(mergeDir));
  Keep(&gMergeRoot, nullptr, "MergeRoot", mergeRoot);
  const bool merges = !mergeRoot.empty();
  int result = 0;
  try {
    // The program policy lives for the time of the merge only.
    LocalOVPOL programPolicy(EnginePolicy(), 1);
    std::unique_ptr<LocalXActLockPolicy> locks(LocalXActLockPolicy::Create(EnginePolicy()));
    MergeTransaction merge(32, &programPolicy, FillHoles(), locks.get(), gMergeOutputDir.c_str(),
                           gMergeOutputRoot.c_str(), merges ? gMergeDir.c_str() : nullptr,
                           merges ? gMergeRoot.c_str() : nullptr, MergeCacheSizeSetting(),
                           OrNull(IdentityFieldSetting()), dbenv::TermRunSize, OrvanePolicy::DataPath());
    merge.SetDocumentsToDelete(std::move(deletions));
    result = merge.PerformTransaction(1);
    if (result != 1) ReportWithException(operation, failure, "MergeTransaction", nullptr, AdviceAfter(outputDir));
  } catch (const Exception& e) {
    ReportWithException(operation, failure, "MergeTransaction", &e, AdviceAfter(outputDir));
    result = 0;
  } catch (...) {
    ReportWithException(operation, failure, "MergeTransaction", nullptr, AdviceAfter(outputDir));
    result = 0;
  }
  while (NuvaUtil::ExitMorph()) {
  }
  return result == 1 ? 1 : 0;
}

// The name of the object registered under the language role, or empty.
std::string LanguageName(CorpusFileTable* table) {
  ObjectSymbol* symbol = nullptr;
  if (!table->LookupRole(LanguageRole, &symbol) || !symbol) return std::string();
  const char* name = table->FileNameOf(symbol->file.keyReference);
  return name ? std::string(name) : std::string();
}

}  // namespace

int MergeDatabaseBuild(const std::string& folder, const std::string& sourceName) {
  ShowPhase("マージ用データベース作成中...");
  BuildOptions& options = GetBuildOptions();
  Keep(&gMergeSourceDir, &PolicyOptions::SourceDir, "SourceDir", EnginePath(folder));
  Keep(&gMergeSourceFile, &PolicyOptions::SourceFile, "SourceFile", sourceName);
  options.sourceFile = sourceName;

  const std::string work = folder + "/TmpFld";
  // The builder mutex makes this process the only builder: a work folder left by a failed or
  // stopped run is stale.
  RemoveWorkFolder(work);
  if (!CreateDirectoryA(work.c_str(), nullptr)) {
    ReportError("ディレクトリの作成に失敗", work.c_str());
    return -1;
  }
  options.outputDir = EnginePath(work);
  options.outputRoot = sourceName;
  Keep(&gMergeOutputDir, &PolicyOptions::OutputDir, "OutputDir", options.outputDir);
  Keep(&gMergeOutputRoot, &PolicyOptions::OutputRoot, "OutputRoot", sourceName);
  SplitCacheForMergeBuild();

  if (!InitBuildEngine(kEngineMerge)) {
    ReportError("InitOrvane ERROR END");
    RemoveWorkFolder(work);
    return -1;
  }
  const std::string sourcePath = folder + "/" + sourceName;
  std::unique_ptr<std::ifstream> input;
  if (pel::win32::fs::IsFile(sourcePath))
    input = std::make_unique<std::ifstream>(pel::win32::fs::InputStream(sourcePath));
  if (!input || !*input) {
    ReportError("ソースが存在しない", sourceName.c_str());
    RemoveWorkFolder(work);
    return -1;
  }
  InstallBuildCallbacks(input.get());

  std::unique_ptr<FieldScan> scan;
  {
    const Exception* failed = nullptr;
    bool unknown = false;
    try {
      scan.reset(BuildPolicy()->CreateFieldScan(input.get(), options.buildSkipNumbers, FieldPlan(),
                                                   EnginePath(sourcePath).c_str()));
    } catch (const Exception& e) {
      ReportError("stdfscan.defファイルが見つかりません", "環境設定に誤りがあると思われます", "DB追加処理はできませんでした。",
                  "MergeCreateFieldScan", e.ClassName() ? e.ClassName() : "", e.Reason() ? e.Reason() : "");
      failed = &e;
    } catch (...) {
      unknown = true;
    }
    if (!failed && (unknown || !scan)) {
      ReportError("stdfscan.defファイルが見つかりません", "環境設定に誤りがあると思われます", "DB追加処理はできませんでした。",
                  "MergeCreateFieldScan", "Unknown Error");
    }
    if (failed || unknown || !scan) {
      RemoveWorkFolder(work);
      return -1;
    }
  }
  if (!ApplyFieldTypes(folder)) {
    scan.reset();
    RemoveWorkFolder(work);
    return -1;
  }

  const char* kOperation = "更新処理";
  const char* kBuildFailure = "更新用データベースは作成できませんでした。";
  int built = 1;
  // The partial database lies in the work folder: its documents name their source by its full
  // path, so that their texts are found (the duplicate check reads them) wherever it is opened.
  const std::string sourceAtFolder = pel::win32::fs::RealPath(sourcePath).value_or(EnginePath(sourcePath));
  // The update's words must mean what the box's do: it is built with the box's own language,
  // lexicons and dictionary, whatever the run's options name.
  const RegisteredResources own = ReadRegisteredResources(folder + "/source.oft");
  auto ownOr = [](const std::string& registered, const char* option) {
    return registered.empty() ? option : registered.c_str();
  };
  try {
    std::unique_ptr<LocalXActLockPolicy> locks(LocalXActLockPolicy::Create(EnginePolicy()));
    std::unique_ptr<LocalIndexedCorpus> corpus(BuildPolicy()->BuildCorpus(
        scan.get(), locks.get(), TakeFieldPlan(), 1, options.outputDir.c_str(), sourceAtFolder.c_str(),
        kBuildMerge, options.outputRoot.c_str(), ownOr(own.lexicons, OrNull(nlpenv::Lexicons)),
        ownOr(own.language, nlpenv::Language), ownOr(own.dictionary, OrNull(nlpenv::JMorphDic))));
    if (!corpus) {
      ReportWithException(kOperation, kBuildFailure, "MergeDatabaseBuild", nullptr);
      built = 0;
    }
  } catch (const Exception& e) {
    ReportWithException(kOperation, kBuildFailure, "MergeDatabaseBuild", &e);
    built = 0;
  } catch (...) {
    ReportWithException(kOperation, kBuildFailure, "MergeDatabaseBuild", nullptr);
    built = 0;
  }
  scan.reset();
  if (built && DatabaseFilesMissing(work, sourceName)) {
    ReportWithException(kOperation, kBuildFailure, "MergeDatabaseBuild", nullptr);
    built = 0;
  }
  if (!built) {
    while (NuvaUtil::ExitMorph()) {
    }
    RemoveWorkFolder(work);
    return -1;
  }
  if (Run().Stopped()) {
    while (NuvaUtil::ExitMorph()) {
    }
    RemoveWorkFolder(work);
    return -2;
  }

  ShowPhase("データベースをマージ中...");
  int merged = RunMerge(folder, work, sourceName, kOperation, "データベースの更新はできませんでした。",
                        std::exchange(gPendingDeletions, {}));
  input.reset();
  RemoveWorkFolder(work);
  return merged ? 0 : -1;
}

void DeleteWithNextMerge(std::vector<int32_t> numbers) { gPendingDeletions = std::move(numbers); }

int DeleteDocumentsInTransaction(const std::string& folder, std::vector<int32_t> numbers) {
  gPendingDeletions.clear();
  if (numbers.empty()) return 0;
  if (!InitBuildEngine(kEngineNoBuildPolicy)) {
    ReportError("InitOrvane ERROR END");
    return -1;
  }
  InstallBuildCallbacks(nullptr);
  ShowPhase("データベースを更新中...");
  const int done = RunMerge(folder, std::string(), std::string(), "更新処理",
                            "データベースの更新はできませんでした。", std::move(numbers));
  while (NuvaUtil::ExitMorph()) {
  }
  return done ? 0 : -1;
}

int AddDatabase(const std::string& target, const std::string& differenceFolder, const std::string& sourceName) {
  if (!InitBuildEngine(kEngineNoBuildPolicy)) {
    ReportError("InitOrvane ERROR END", "2");
    return -1;
  }
  InstallBuildCallbacks(nullptr);
  ShowPhase("データベースをマージ中...");
  ApplyMergeCacheSettings();
  const std::string engineTarget = EnginePath(target);
  const std::string engineDifference = EnginePath(differenceFolder);

  // Two databases of different languages are never merged.
  bool otherLanguage = false;
  try {
    LocalOVPOL checking(nullptr, 1);
    LRUCache* cache = LocalOVPOL::SharedCache();
    std::unique_ptr<CorpusFileTable> targetTable, differenceTable;
    if (cache) try {
      targetTable.reset(CorpusFileTable::Open(engineTarget.c_str(), cache, "source", 0, OrvanePolicy::DataPath()));
      differenceTable.reset(
          CorpusFileTable::Open(engineDifference.c_str(), cache, sourceName.c_str(), 0, OrvanePolicy::DataPath()));
    } catch (const Exception&) {
      // The check is skipped; the merge reports what is wrong.
    }
    if (targetTable && differenceTable)
      otherLanguage = ::strcasecmp(LanguageName(targetTable.get()).c_str(), LanguageName(differenceTable.get()).c_str()) != 0;
  } catch (...) {
  }
  if (otherLanguage) return 1;

  const char* kOperation = "DB追加処理";
  if (!RunMerge(target, differenceFolder, sourceName, kOperation, "DB追加処理はできませんでした。")) return -1;
  const std::string from = differenceFolder + "/" + sourceName, to = target + "/" + sourceName;
  return CopyFileA(from.c_str(), to.c_str(), FALSE) ? 0 : -5;
}

}  // namespace lwdbbld

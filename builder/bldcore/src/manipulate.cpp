// The URL-list maintenance run.
#include "lwdbbld/manipulate.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "corpus/document.h"
#include "index/ixcorpus.h"
#include "lwdbbld/commands.h"
#include "lwdbbld/engine.h"
#include "lwdbbld/folders.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/maintain.h"
#include "lwdbbld/progress.h"
#include "lwdbbld/properties.h"
#include "lwdbbld/providers.h"
#include "lwdbbld/settings.h"
#include "lwdbbld/sizefiles.h"
#include "lwdbbld/sourcegen.h"
#include "lwdbbld/text.h"
#include "ovkit/exception.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/windows.h"

using pel::win32::UniqueHandle;

namespace lwdbbld {

using namespace orvane;

namespace {

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

std::string DecipherItemText(const std::string& digits) {
  std::vector<BYTE> bytes = DecodeItemHex(digits);
  const size_t count = bytes.size();
  bytes.push_back(0);
  DecipherSourceCredential(bytes.data(), static_cast<DWORD>(count));
  return std::string(reinterpret_cast<const char*>(bytes.data()));
}

std::vector<std::string> SplitAtTabRuns(const std::string& text) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find('\t', i);
    if (end == std::string::npos) end = text.size();
    fields.push_back(text.substr(i, end - i));
    i = text.find_first_not_of('\t', end);
    if (i == std::string::npos) break;
  }
  return fields;
}

// Drops one trailing "/" that is a character of its own (not the trail byte of a double-byte
// character).
void StripTrailingSlash(std::string* folder) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < folder->size(); ++i) {
    last = i;
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>((*folder)[i])) && i + 1 < folder->size()) ++i;
  }
  if (last != std::string::npos && last == folder->size() - 1 && folder->back() == '/') folder->pop_back();
}

void ShowStatus(RunState& run, const std::string& text) {
  if (!run.silent.load() && run.progressSink) run.progressSink->SetStatusText(text);
}

enum DeleteMode { kByField, kById, kIgnore };

}  // namespace

std::vector<BYTE> DecodeItemHex(const std::string& digits) {
  std::vector<BYTE> bytes(digits.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<BYTE>(HexDigit(static_cast<unsigned char>(digits[2 * i])) << 4 |
                                 HexDigit(static_cast<unsigned char>(digits[2 * i + 1])));
  if (digits.size() % 2) bytes.push_back(0);
  return bytes;
}

int ParseManipulationSection(const std::string& line, std::string* argument1, std::string* argument2) {
  std::string parts[3];
  size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    size_t end = line.find(':', start);
    parts[k] = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  *argument1 = parts[1];
  *argument2 = parts[2];
  const char* word = parts[0].c_str();
  if (::strcasecmp(word, "add") == 0) return kSectionAdd;
  if (::strcasecmp(word, "update") == 0) return kSectionUpdate;
  if (::strcasecmp(word, "delete") == 0) return kSectionDelete;
  return kSectionNone;
}

void ParseSourceItem(const std::string& item, SourceEntry* entry) {
  *entry = SourceEntry{};
  std::vector<std::string> fields = SplitAtTabRuns(item);
  if (fields.empty()) return;
  entry->path = fields[0];
  entry->subfolders = fields.size() > 1 && (fields[1].empty() ? false : (fields[1][0] == 'F' || fields[1][0] == 'f')) ? 0 : 1;
  for (size_t i = 2; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    if (f.size() < 2 || f[0] != '/') continue;
    const std::string value = f.substr(2);
    switch (f[1]) {
      case 'u': entry->user = value; break;
      case 'p': entry->password = value; break;
      case 'U': if (!value.empty()) entry->user = DecipherItemText(value); break;
      case 'P': if (!value.empty()) entry->password = DecipherItemText(value); break;
      case 'd': case 'D': entry->data = DecodeItemHex(value); break;
      default: break;
    }
  }
}

int DeleteDocumentById(DatabaseCorpus* corpus, const std::string& numberText, DeferredDeletions* deferred) {
  if (!corpus) return 0;
  long number = 0;
  size_t i = 0;
  bool negative = false;
  if (i < numberText.size() && (numberText[i] == '-' || numberText[i] == '+')) negative = numberText[i++] == '-';
  for (; i < numberText.size() && numberText[i] >= '0' && numberText[i] <= '9'; ++i) {
    number = number * 10 + (numberText[i] - '0');
    if (number > 0x7FFFFFFF) return 0;
  }
  if (negative) number = -number;
  long size = 0;
  try {
    std::unique_ptr<Document> document(corpus->GetDocument(static_cast<uint32_t>(number)));
    if (!document || number < 0) return 0;
    size = FieldNumberOf(corpus, document.get(), "_size");
  } catch (const Exception& e) {
    ReportWarning("ＤＢ削除処理", "データベースの操作ができませんでした。", AdviceForFailure(&e),
                  "GetDocument", e.ClassName() ? e.ClassName() : "", e.Reason() ? e.Reason() : "");
    return 0;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%ld ", number);
  AppendTraceText("DeleteDocument ");
  AppendTraceText(numberText.c_str());
  AppendTraceText("  ");
  AppendTraceText(text);
  AppendTraceText("..");
  try {
    if (deferred) {
      if (!DeferDeletion(deferred, static_cast<int32_t>(number), static_cast<uint64_t>(size))) return 0;
    } else if (corpus->DeleteDocument(static_cast<int32_t>(number))) {
      ReduceTotalSourceSize(static_cast<uint64_t>(size));
    }
  } catch (const Exception& e) {
    ReportWarning("データベースから文書を削除できませんでした。", numberText.c_str(), AdviceForFailure(&e),
                  "DeleteDocument", e.ClassName() ? e.ClassName() : "", e.Reason() ? e.Reason() : "");
  }
  AppendTraceText("... Done\n");
  return 1;
}

int DeleteUpdatedDocuments(DatabaseCorpus* corpus, ChangeList** out, DeferredDeletions* deferred) {
  ChangeList* list = NewChangeList();
  *out = list;
  if (!list) return 1;
  CollectStorageNodes(list);
  for (auto it = list->entries.begin(); it != list->entries.end();) {
    auto entry = it++;
    AppendTraceText((entry->url + "のサーチ \n").c_str());
    int looked = 0, number = -1;
    try {
      number = FindDocumentByValue(corpus, entry->url, "_url", false, &looked);
    } catch (const Exception& e) {
      ReportError("ＤＢ操作処理", "フィールドの獲得ができません。", AdviceForFailure(&e), "GetFieldData",
                  e.ClassName() ? e.ClassName() : "", e.Reason() ? e.Reason() : "");
    }
    if (number >= 0)
      DeleteMatchedDocument(corpus, number, entry->url, "GetNum", looked, deferred);
    else
      RemoveChange(list, entry);  // a new URL is not added by an update
  }
  try {
    corpus->Save();
  } catch (const Exception&) {
  }
  return 1;
}

namespace {

// What a manipulation run holds from its parameter file's first line to its end.
struct Manipulation {
  std::string listed;  // the box's folder as the parameter file names it
  std::string folder;  // where the run writes: the box, or its backup copy
  bool backup = false;
  std::string sourceName;
  SourceGeneration gen;
  UniqueHandle sizeFile;
  UrlDefinitions definitions;
  std::unique_ptr<DatabaseCorpus> corpus;
  DeferredDeletions deletions;
  bool openFailed = false;
  bool sourceFailed = false;
  int result = 0;
};

// The box the parameter file names on its first line, its backup copy, size file and URL
// definitions; 0, or the run's failure code (nothing made to undo).
int StartManipulation(RunState& run, int command, const std::string& path, TextReader& in, Manipulation& m) {
  SetSearchWorkingSetSize(static_cast<int>(ReadWorkingSetSize()));
  if (run.Stopped()) return -2;
  if (!run.silent.load() && run.progressSink) {
    run.progressSink->SetBarRange(0, 100);
    run.progressSink->SetBarPosition(0);
  }
  if (!in.Open(path)) return -3;
  std::string& listed = m.listed;
  if (!in.ReadLine(&listed) || listed.empty()) return -4;
  if (listed.size() > 260) listed.resize(260);
  ReportBuildEvent(kEventUpdateStart, listed.c_str());
  StripTrailingSlash(&listed);
  // The folder goes into the command list as one quoted word: a quote would split it.
  if (listed.find('"') != std::string::npos) {
    ReportError("処理内容記述ファイルが不正です", path.c_str(), "更新・作成処理はできません。");
    return -4;
  }
  if (!pel::win32::fs::IsFolder(listed)) return -4;
  std::string& folder = m.folder;
  folder = listed;
  if (!run.noBackup.load()) {
    std::string copy;
    int r = BackupDatabase(command, listed, &copy);
    if (r < 0) return r;
    if (r == 0) {
      folder = copy;
      m.backup = true;
    }
  }

  SourceGeneration& gen = m.gen;
  gen.folder = folder;
  m.sourceName = FirstSourceName(SourceNaming::kUpdate, folder);
  const std::string sizePath = folder + "/source.siz";
  UniqueHandle& sizeFile = m.sizeFile;
  sizeFile.reset(OpenSizeFile(sizePath));
  if (!sizeFile) {
    ReportError("ファイルのオープンができませんでした", sizePath.c_str());
    return -1;
  }
  if (!ReadSizeTotal(sizeFile.get())) {
    ReportError("ファイルの読み込みができませんでした", sizePath.c_str());
    return -1;
  }
  UrlDefinitions& definitions = m.definitions;
  if (ReadUrlDefinitions(folder + "/ZUReve.def", &definitions) < 0) return -1;
  gen.documentType = definitions.documentType;
  gen.extract.definitions = &definitions;

  return 0;
}

// The parameter file's sections, line by line: additions, updates and deletions, each opening
// the database or the new source file when it first needs them.
void WalkManipulation(RunState& run, TextReader& in, Manipulation& m) {
  const std::string& folder = m.folder;
  const std::string& sourceName = m.sourceName;
  SourceGeneration& gen = m.gen;
  std::unique_ptr<DatabaseCorpus>& corpus = m.corpus;
  DeferredDeletions& deletions = m.deletions;
  bool& openFailed = m.openFailed;
  auto openDatabase = [&]() {
    if (!corpus && !openFailed) {
      // Only read: its deletions wait for the one transaction after the walk.
      corpus.reset(OpenDatabaseForManipulation(folder, false));
      if (!corpus) openFailed = true;
    }
    return corpus != nullptr;
  };
  bool& sourceFailed = m.sourceFailed;
  auto ensureSource = [&]() {
    if (gen.out) return true;
    if (sourceFailed) return false;
    if (StartSources(gen, sourceName) == 0) return true;
    sourceFailed = true;
    ReportError("ファイルの作成ができませんでした", (folder + "/" + sourceName).c_str());
    DeleteFileA((folder + "/" + sourceName).c_str());
    return false;
  };

  int& result = m.result;
  int section = kSectionNone;
  DeleteMode deleteMode = kIgnore;
  std::string argument1, argument2;
  bool updatePending = false;
  auto updatePass = [&]() {
    ShowStatus(run, "更新処理実行中");
    if (!openDatabase()) return;
    ChangeList* list = nullptr;
    DeleteUpdatedDocuments(corpus.get(), &list, &deletions);
    if (ensureSource() && list) result = GenerateChangedSources(gen, list);
    FreeChangeList(list);
    FreeSourceList();
    updatePending = false;
  };

  std::string line;
  while (!openFailed && in.ReadLine(&line)) {
    if (line.empty()) continue;
    if (line[0] != '\t') {
      if (updatePending) updatePass();
      section = ParseManipulationSection(line, &argument1, &argument2);
      if (section == kSectionUpdate) updatePending = true;
      if (section == kSectionDelete) {
        deleteMode = argument1.empty() || ::strcasecmp(argument1.c_str(), "field") == 0 ? kByField
                     : ::strcasecmp(argument1.c_str(), "id") == 0                       ? kById
                                                                                          : kIgnore;
      }
    } else {
      const std::string item = line.substr(line.find_first_not_of('\t') == std::string::npos
                                               ? line.size()
                                               : line.find_first_not_of('\t'));
      if (!item.empty()) {
        if (section == kSectionAdd) {
          if (openDatabase()) {
            ShowStatus(run, "追加処理実行中");
            SourceEntry entry;
            ParseSourceItem(item, &entry);
            if (ensureSource()) {
              IStorageSystem* node = OpenStorageSystem(entry.path, entry.user, entry.password, entry.data);
              if (!node) {
                ReportUrlNotFound(entry.path, "指示したURLをチェックしてください");
              } else {
                int r = GenerateSourcesForUrlList(node, gen, entry.subfolders, 0);
                if (r == -6) ReportError("DB作成", "メモリ異常が発生しました。", entry.path.c_str());
                result = r < 0 ? r : 0;
                node->Release();
              }
            }
          }
        } else if (section == kSectionUpdate) {
          SourceEntry entry;
          ParseSourceItem(item, &entry);
          if (ensureSource()) AppendSourceEntry(entry);
        } else if (section == kSectionDelete && deleteMode != kIgnore) {
          if (openDatabase()) {
            ShowStatus(run, item);
            if (deleteMode == kByField) {
              const char* field = argument2.empty() ? nullptr : argument2.c_str();
              if (!DeleteDocumentByField(corpus.get(), item, field, &deletions))
                ReportWarning("削除に失敗しました。", field ? field : "_url", item.c_str(),
                              "指示したFieldをチェックしてください");
            } else if (!DeleteDocumentById(corpus.get(), item, &deletions)) {
              ReportWarning("削除に失敗しました。", item.c_str(), "指示したIDをチェックしてください");
            }
          }
        }
      }
    }
    if (run.Stopped()) {
      result = -2;
      break;
    }
  }
  if (!openFailed && updatePending && result != -2) updatePass();
}

// The run's end: the database saved, the deletions taken (with the first merge when there are new
// texts, else in one transaction here), the new texts kept only when all of that held, and the
// follow-up commands written. The run's result.
int FinishManipulation(RunState& run, Manipulation& m) {
  const std::string& folder = m.folder;
  const std::string& listed = m.listed;
  const bool backup = m.backup;
  SourceGeneration& gen = m.gen;
  std::unique_ptr<DatabaseCorpus>& corpus = m.corpus;
  DeferredDeletions& deletions = m.deletions;
  const bool openFailed = m.openFailed, sourceFailed = m.sourceFailed;
  const int result = m.result;
  FreeUrlDefinitions(&m.definitions);
  if (corpus) {
    try {
      corpus->Save();
    } catch (const Exception&) {
    }
    corpus.reset();
  }
  FreeSourceList();
  ReleaseEngine();
  const bool wrote = gen.out && gen.out->Size() > gen.documentType.size() + 1;
  // A run stopped or unable to write its new texts changes nothing: its deletions would take
  // the updated documents out with nothing to bring them back.
  const bool unwritten = sourceFailed || result < 0;
  // With new texts the deletions wait for the first merge, whose transaction takes them with
  // the texts (and whose commit brings both into the size total); alone they are one
  // transaction here. Either way a reader sees the box before all of them or after.
  const bool merges = wrote && !openFailed;
  bool deleteFailed = unwritten, staged = false;
  if (!openFailed && !unwritten && !deletions.numbers.empty()) {
    if (merges) {
      staged = StageDeletionsForMerge(folder, deletions);
      deleteFailed = !staged;
    } else if (DeleteDocumentsInTransaction(folder, std::move(deletions.numbers)) == 0) {
      ReduceTotalSourceSize(deletions.bytes);
    } else {
      deleteFailed = true;
    }
  }
  gen.CloseCurrent();
  if (!deleteFailed && !staged) AddToTotalSourceSize(gen.closedTotal);
  CloseSourceAndSizeFiles(INVALID_HANDLE_VALUE, m.sizeFile.release(), gen.documentType.size());  // it closes the file
  // After failed deletions the new texts of updated documents would be merged in beside the old.
  if (!wrote || openFailed || deleteFailed) {
    for (const std::string& name : gen.names) DeleteFileA((folder + "/" + name).c_str());
    gen.names.clear();
  }
  if (openFailed) return -3;
  if (unwritten) return result < 0 ? result : -5;
  if (deleteFailed) return -1;
  CommandListRun list;
  list.folder = folder;
  list.listedFolder = listed;
  list.names = gen.names;
  list.backup = backup;
  std::string written;
  // Without its follow-up commands the run took nothing in: it fails, and its sources go.
  if (WriteCommandList(run, list, &written) != 0) {
    for (const std::string& name : gen.names) DeleteFileA((folder + "/" + name).c_str());
    return -1;
  }
  return result;
}

}  // namespace

int RunManipulation(RunState& run, int command, const std::string& path) {
  TextReader in;
  Manipulation m;
  if (const int failed = StartManipulation(run, command, path, in, m)) return failed;
  WalkManipulation(run, in, m);
  return FinishManipulation(run, m);
}

}  // namespace lwdbbld

namespace lwdbbld {

int MaintainUrlList(RunState& run, const std::string& parameterFile) {
  return RunManipulation(run, run.command.load(), parameterFile);
}

}  // namespace lwdbbld

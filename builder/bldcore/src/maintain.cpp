// Maintenance of a built database by document.
#include "lwdbbld/maintain.h"

#include <sstream>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "corpus/dbinfo.h"
#include "corpus/document.h"
#include "corpus/nlpterm.h"
#include "corpus/textdoc.h"
#include "index/ixcorpus.h"
#include "index/qrytimer.h"
#include "index/querydb.h"
#include "index/querywts.h"
#include "index/dbaux.h"
#include "lwdbbld/edition.h"
#include "lwdbbld/engine.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/progress.h"
#include "lwdbbld/providers.h"
#include "lwdbbld/resources.h"
#include "lwdbbld/runstate.h"
#include "lwdbbld/sizefiles.h"
#include "nlp/nlpenv.h"
#include "ovkit/creationstamp.h"
#include "ovkit/environment.h"
#include "ovkit/exception.h"
#include "ovkit/failuretext.h"
#include "ovkit/filetable.h"
#include "ovkit/memory.h"
#include "ovkit/osfile.h"
#include "ovkit/transact.h"
#include "ovpol/policyoptions.h"
#include "win32/filesystem.h"
#include "win32/lasterror.h"

namespace lwdbbld {

using namespace orvane;

// Deletes documents from a built database, either by looking up a field value or by walking its
// documents against a list of what the sources now hold. An open first sets the engine's folder,
// settles an interrupted commit and checks the files, and keeps the text stream's callbacks
// installed only while that stream lives. A document to go is deleted at once or, when a
// DeferredDeletions is passed, only noted with its size, and the database is then opened without
// update. Engine exceptions met in opens and walks become reports, whose advice depends on the
// exception: system and memory failures ask for a check, others for a rebuild.
const char* AdviceForFailure(const Exception* e) {
  if (!e || dynamic_cast<const OSException*>(e) || dynamic_cast<const SysMem_MemoryExhausted*>(e))
    return "データベースを確認してください。";
  return "データベースの再作成をお勧めします。";
}

namespace {

// Working set size given to the query in FindDocumentByValue. The setter turns zero or a negative
// size back into the default.
int gSearchWorkingSet = kDefaultSearchWorkingSet;
// Global so that the characters handed out through c_str() in SetSourceDir outlive that call.
// Assigning a new folder can move them, which is why both settings are written again right after
// the assignment.
std::string gManipulationFolder;

// Null stands for a failure that came without an engine exception. An exception without a class
// name gives an empty string, so the result is never null.
const char* ClassOf(const Exception* e) { return e ? (e->ClassName() ? e->ClassName() : "") : "Unknown Error"; }
// A file's failure names the file: its reason alone may be no more than the system's "Success"
// of a read that found the file cut short.
const char* ReasonOf(const Exception* e) {
  if (!e) return nullptr;
  if (dynamic_cast<const FileException*>(e)) {
    // Holds the text behind the returned pointer. The next file failure described on the same
    // thread overwrites it, so the pointer has to be used before that.
    static thread_local std::string printed;
    const bool english = CurrentEdition().english;
    printed = FailureText(*e, !english);
    if (static_cast<const OSException*>(e)->ErrorNumber() == 0)
      printed += english ? " (the file is cut short or damaged)" : " (ファイルが途中で切れているか壊れています)";
    return printed.c_str();
  }
  return e->Reason() ? e->Reason() : "";
}

// Also called with null, when the open gave no corpus or threw something other than an engine
// exception. The cast then yields null and the general report below is made with "Unknown Error".
void ReportOpenFailure(const Exception* e) {
  // Language data of another build: the box has to be made again, and both files are named.
  if (const auto* stale = dynamic_cast<const CreationStamp_Mismatch*>(e)) {
    const std::string files = std::string(stale->RequiredBy()) + " <> " + stale->FoundFile();
    ReportError("ＤＢ操作処理", "データベースのオープンができません。", "データベースの再作成をお勧めします。",
                "DatabaseOpen", ClassOf(e), files.c_str());
    return;
  }
  ReportError("ＤＢ操作処理", "データベースのオープンができません。", "データベースを確認してください。", "DatabaseOpen",
              ClassOf(e), e ? ReasonOf(e) : "Unknown Error");
}

// A box whose text file is there and whose object file table is gone cannot be opened: said as
// that, not as whatever the engine meets in its place.
bool TableIsThere(const std::string& folder) {
  const std::string table = folder + "/source.oft";
  // Anything found under the name counts as present; only a missing entry is reported here, and
  // other trouble with the table is left to the open.
  if (pel::win32::fs::KindOf(table) != pel::win32::fs::Kind::Missing) return true;
  ReportError("ＤＢ操作処理", "データベースのオープンができません。", "データベースの再作成をお勧めします。", "DatabaseOpen",
              table.c_str(), CauseText(ERROR_FILE_NOT_FOUND).c_str());
  return false;
}

void ReportFieldFailure(const char* step, const Exception* e) {
  ReportError("ＤＢ操作処理", "フィールドの獲得ができません。", AdviceForFailure(e), step, ClassOf(e),
              ReasonOf(e));
}

// "SourceDir" names the database folder while it is opened.
void SetSourceDir(const std::string& folder) {
  gManipulationFolder = EnginePath(folder);
  PolicyOptions::SourceDir = gManipulationFolder.c_str();
  Environment::SetValue("SourceDir", gManipulationFolder.c_str());
}

// Copies by the buffer's length rather than up to the first zero byte, so a text with a zero
// inside is not cut short.
std::string BufferText(TxBuffer& buffer) {
  const char* s = buffer.CString();
  return s ? std::string(s, static_cast<size_t>(buffer.Length())) : std::string();
}

// A document's field text with its final line feed dropped (only when there is one: a text
// without it would otherwise never match its source and every document would look stale).
std::string DocumentFieldText(Document* document, int32_t tag) {
  TxBuffer buffer(256, SystemAllocator::Instance());
  // A negative tag means that the database has no such field; the buffer stays untouched and the
  // result is an empty text.
  if (tag >= 0) document->GetFieldText(tag, &buffer, " ");
  std::string text = BufferText(buffer);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Reads digits up to the first other character: "12ab" gives 12, while "" and "-5" give 0. The
// limit is tested after each digit, so 2147483648 comes back as 2147483647 and a long run of
// digits cannot overflow.
long LeadingNumber(const std::string& text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 2147483647L) return 2147483647L;
  }
  return value;
}

// Returns -1 when the corpus has no field information. The readers of fields here take a negative
// tag as "no such field".
int32_t TagOf(DatabaseCorpus* corpus, const char* field) {
  DBInfo* info = corpus->GetDBInfo();
  return info ? info->GetTag(field) : -1;
}

// Whether the document has the field at all.
bool HasField(Document* document, int32_t tag) {
  if (tag < 0) return false;
  FieldRegion* field = nullptr;
  int found = document->GetField(tag, &field);
  // The region handed back by GetField belongs to the caller, even where only its presence
  // matters.
  delete field;
  return found != 0;
}

// A number field the stale pass reads of every document: by its stored value where the field's
// type keeps one (no field region made for it), else as FieldNumberOfTag reads it.
class NumberField {
 public:
  NumberField(DatabaseCorpus* corpus, const char* name) : tag_(TagOf(corpus, name)) {
    if (tag_ < 0) return;
    const int32_t type = corpus->GetFieldType(tag_);
    // Decided once per corpus, so that the walk does not ask for the field's type again at each
    // document.
    byValue_ = type == kIntegerValue || type == kDateValue;
  }
  // Whether the document has the field; its number in *value when it has.
  bool Read(Document* document, long* value) const {
    // On each false return *value is left as it was, so the caller sets its default beforehand.
    if (tag_ < 0) return false;
    if (byValue_) {
      int32_t number = 0;
      if (!document->GetFieldValue(tag_, &number)) return false;
      *value = number;
      return true;
    }
    if (!HasField(document, tag_)) return false;
    *value = FieldNumberOfTag(document, tag_);
    return true;
  }

 private:
  int32_t tag_;
  bool byValue_ = false;
};

}  // namespace

void SetSearchWorkingSetSize(int size) { gSearchWorkingSet = size > 0 ? size : kDefaultSearchWorkingSet; }
int SearchWorkingSetSize() { return gSearchWorkingSet; }

std::string FieldTextOf(DatabaseCorpus* corpus, Document* document, const char* field) {
  return DocumentFieldText(document, TagOf(corpus, field));
}

long FieldNumberOf(DatabaseCorpus* corpus, Document* document, const char* field) {
  return FieldNumberOfTag(document, TagOf(corpus, field));
}

long FieldNumberOfTag(Document* document, int32_t tag) {
  if (tag < 0) return 0;
  FieldRegion* region = nullptr;
  int found = document->GetField(tag, &region);
  std::unique_ptr<FieldRegion> owned(region);
  // A missing field or one stored as text is read through its leading digits, which gives 0 when
  // there is no text. Other types give their stored value.
  if (found == 0 || !region || region->GetValueType() == kTextValue)
    return LeadingNumber(DocumentFieldText(document, tag));
  int32_t value = 0;
  if (!document->GetFieldValue(tag, &value)) return 0;
  return value;
}

bool FieldValueMatches(const std::string& first, const std::string& second) {
  if (first.size() > 4 && ::strncasecmp(first.c_str(), "file", 4) == 0)
    return first.size() == second.size() && ::strncasecmp(first.c_str(), second.c_str(), first.size()) == 0;
  return first == second;
}

// The query's hits are only candidates: each one's field is compared with the whole value, and the
// first equal one gives the document number. -1 means no match or no results. Without a field name
// "_url" is used. looked is added to and not reset, so the caller starts it at zero.
int FindInResults(DatabaseCorpus* corpus, QueryResultList* results, const std::string& value, const char* field,
                  bool valueFirst, int* looked) {
  if (!results) return -1;
  const int32_t tag = TagOf(corpus, field ? field : "_url");
  QueryResultList_DocumentIterator it(results, 0);
  int32_t number = 0, position = 0;
  while (it.Next(&number, &position)) {
    std::unique_ptr<QueryResultDocument> hit(results->GetDocument(position));
    if (!hit) continue;
    // Counts the hits that could be fetched, including the one that matches.
    if (looked) ++*looked;
    std::string text = DocumentFieldText(hit.get(), tag);
    bool equal = valueFirst ? FieldValueMatches(value, text) : FieldValueMatches(text, value);
    if (equal) return static_cast<int>(hit->DocumentNumber());
  }
  return -1;
}

namespace {

// The value's text analysed into terms by the database's own term store: a plain text
// document gives no terms, and the query would find nothing.
class ValueText : public TextDocument {
 public:
  ValueText(const char* text, int32_t length, TermStore* store)
      : TextDocument(text, length, 1, 0xFFFFFFFFu, nullptr), store_(store) {}
  TermIterator* StartTermIteration(int32_t options) override {
    // Kept in a member because the iterator is given a pointer to these characters and is used
    // after this call has returned.
    text_.assign(Text(), static_cast<size_t>(Length()));
    return StartTextTermIteration(text_.c_str(), store_, static_cast<uint32_t>(options) | Text_TermIterator::kAllTermTypes);
  }

 private:
  TermStore* store_;
  std::string text_;
};

// Makes the query build its text through ValueText, with the corpus's own term store. Without a
// text or a term store no document is made.
class ValueQueryDatabase : public CorpusQueryDatabase {
 public:
  explicit ValueQueryDatabase(DatabaseCorpus* corpus) : CorpusQueryDatabase(corpus), corpus_(corpus) {}
  Document* NewTextDocument(const char* text, int32_t length) override {
    if (!text || !corpus_->GetTermStore()) return nullptr;
    // A length of zero or less means that the text ends at its zero byte.
    if (length <= 0) length = static_cast<int32_t>(std::strlen(text));
    return new ValueText(text, length, corpus_->GetTermStore());
  }

 private:
  DatabaseCorpus* corpus_;
};

}  // namespace

// Runs the value itself as a query, which spares a walk over the whole database, and leaves the
// exact comparison to FindInResults. Engine exceptions pass through to the caller.
int FindDocumentByValue(DatabaseCorpus* corpus, const std::string& value, const char* field, bool valueFirst,
                        int* looked) {
  ValueQueryDatabase database(corpus);
  ParseSettings parse{};
  GetParseSettings(&parse);
  QueryWeights query(parse, value.c_str(), &database, 0, nullptr, nullptr);
  QuerySettings settings{};
  GetQuerySettings(&settings);
  settings.workingSetSize = gSearchWorkingSet;
  // Declared last and therefore destroyed first, while the query and the database adapter it came
  // from still exist.
  std::unique_ptr<QueryResultList> results(query.ComputeScores(settings));
  return FindInResults(corpus, results.get(), value, field, valueFirst, looked);
}

int DeferDeletion(DeferredDeletions* deferred, int32_t number, uint64_t bytes) {
  // A number already noted adds neither an entry nor bytes: document 7 of 100 bytes deferred twice
  // counts as 100, not 200. The result 0 tells the caller that nothing new was noted.
  if (std::find(deferred->numbers.begin(), deferred->numbers.end(), number) != deferred->numbers.end()) return 0;
  deferred->numbers.push_back(number);
  deferred->bytes += bytes;
  return 1;
}

int DeleteMatchedDocument(DatabaseCorpus* corpus, int number, const std::string& label, const char* countLabel,
                          int looked, DeferredDeletions* deferred) {
  // The size is read before the deletion, while the document can still be fetched, and the inner
  // block lets go of the document before it is deleted. The total source size is reduced only when
  // the engine confirms an immediate deletion; a deferred one only adds to the pending bytes.
  long size = 0;
  {
    std::unique_ptr<Document> document(corpus->GetDocument(static_cast<uint32_t>(number)));
    if (document) size = FieldNumberOf(corpus, document.get(), "_size");
  }
  char text[64];
  AppendTraceText("DeleteDocument ");
  AppendTraceText(label.c_str());
  AppendTraceText("  ");
  std::snprintf(text, sizeof text, "ID=%d ", number);
  AppendTraceText(text);
  std::snprintf(text, sizeof text, "%s=%d ", countLabel, looked);
  AppendTraceText(text);
  AppendTraceText("..");
  int deleted = 0;
  if (deferred)
    deleted = DeferDeletion(deferred, number, static_cast<uint64_t>(size));
  else if ((deleted = corpus->DeleteDocument(number)) != 0)
    ReduceTotalSourceSize(static_cast<uint64_t>(size));
  AppendTraceText("... Done\n");
  return deleted ? 1 : 0;
}

int DeleteDocumentByField(DatabaseCorpus* corpus, const std::string& value, const char* field,
                          DeferredDeletions* deferred) {
  if (!corpus) return 0;
  int looked = 0;
  try {
    int number = FindDocumentByValue(corpus, value, field, true, &looked);
    if (number < 0) return 0;
    // With deferral the result says whether the document was newly noted. Without it, 1 means that
    // a match was found and its deletion was tried without an exception.
    return deferred ? DeleteMatchedDocument(corpus, number, value, "docNum", looked, deferred)
                    : (DeleteMatchedDocument(corpus, number, value, "docNum", looked), 1);
  } catch (const Exception& e) {
    ReportWarning("データベースから文書を削除できませんでした。", value.c_str(), AdviceForFailure(&e),
                  "DeleteDocument", ClassOf(&e), ReasonOf(&e));
  } catch (const std::bad_alloc&) {
    // Not an engine exception, so it has no class name or reason to show and gets fixed texts
    // instead.
    ReportWarning("データベースから文書を削除できませんでした。", value.c_str(), "データベースを確認してください。",
                  "DeleteDocument", "Unknown Error", nullptr);
  }
  return 0;
}

// A merge that a killed or failed run left half committed is finished (or undone) before the
// database is read: its files may hold part of the commit.
bool SettleUnfinishedMerge(const std::string& folder) {
  try {
    OrvaneTransaction::RecoverIncompleteCommit(32, PolicyOptions::CachingPageSize, EnginePath(folder).c_str(), "source",
                                               nullptr);
    return true;
  } catch (const Exception& e) {
    ReportOpenFailure(&e);
  }
  return false;
}

namespace {

// The order matters: the folder is set before the engine starts, and an interrupted commit is
// settled before any file is checked or read. A missing text file returns null without a report,
// while a missing object table is reported by TableIsThere.
DatabaseCorpus* OpenDatabase(const std::string& folder, int update) {
  SetSourceDir(folder);
  if (!InitOpenEngine()) return nullptr;
  if (!SettleUnfinishedMerge(folder)) return nullptr;
  const std::string source = folder + "/source";
  if (!pel::win32::fs::IsFile(source) || !TableIsThere(folder)) return nullptr;
  std::ifstream stream = pel::win32::fs::InputStream(source);
  if (!stream) return nullptr;
  try {
    // The callbacks point at the local stream, so each way out of the open below removes them
    // before the stream is destroyed.
    InstallBuildCallbacks(&stream);
    DatabaseCorpus* corpus = DatabasePolicy()->OpenCorpus(EnginePath(folder).c_str(), update);
    InstallBuildCallbacks(nullptr);
    if (!corpus) ReportOpenFailure(nullptr);
    return corpus;
  } catch (const Exception& e) {
    InstallBuildCallbacks(nullptr);
    ReportOpenFailure(&e);
  } catch (...) {
    InstallBuildCallbacks(nullptr);
    ReportOpenFailure(nullptr);
  }
  return nullptr;
}

}  // namespace

DatabaseCorpus* OpenDatabaseForManipulation(const std::string& folder, bool writable) {
  return OpenDatabase(folder, writable ? 1 : 0);
}

// Whether some document of the corpus outlives the stale pass: one the sources still list, one
// of a source out of reach or one without a saved time. Unknown (a read fails) counts as yes.
bool AnyDocumentStays(DatabaseCorpus* corpus, ChangeList* list) {
  try {
    int32_t count = corpus->DocumentCount(), index = 0, last = 0;
    // An empty database counts as one where something stays, so RemoveStaleDocuments does not
    // answer kStaleTakesAll for it.
    if (count <= 0) return true;
    corpus->FirstDocumentIndex(&index);
    corpus->LastDocumentIndex(&last);
    const int32_t savedTag = TagOf(corpus, "_lastsavedtm");
    // Bounded by the document count as well as by the last index, so an index chain that never
    // reaches the last one still ends.
    for (int32_t i = 0; i < count && index >= 0; ++i) {
      std::unique_ptr<Document> document(corpus->GetDocument(static_cast<uint32_t>(index)));
      if (!document) return true;
      ChangePosition found;
      const std::string url = FieldTextOf(corpus, document.get(), "_url");
      // FindChange is given no saved time, so a document whose URL is listed counts as staying
      // whatever its time, even if the later walk deletes it as changed.
      if (!HasField(document.get(), savedTag) || FindChange(list, url, &found) || InUnreachableSource(list, url))
        return true;
      if (index == last) break;
      corpus->NextDocumentIndex(&index, index, 1);
    }
  } catch (const Exception&) {
    return true;
  }
  return false;
}

// Returns 0 when the index bounds or a document's fields cannot be read, which makes the whole
// pass fail. A document that cannot be fetched or deleted is only warned about, and the walk goes
// on to the next.
int RemoveStaleFromCorpus(DatabaseCorpus* corpus, ChangeList* list, DeferredDeletions* deferred) {
  int32_t count = 0, index = 0, last = 0;
  try {
    count = corpus->DocumentCount();
    corpus->FirstDocumentIndex(&index);
    corpus->LastDocumentIndex(&last);
  } catch (const Exception& e) {
    ReportError("ＤＢ操作処理", "データベースの操作ができません。", "データベースを確認してください。", "GetDocumentIndex",
                ClassOf(&e), ReasonOf(&e));
    return 0;
  }
  // Looked up once: the walk reads these three fields of every document of the box.
  const int32_t urlTag = TagOf(corpus, "_url");
  const NumberField sizeField(corpus, "_size"), savedField(corpus, "_lastsavedtm");
  const bool tracing = TraceFileNamed();
  // The builder runs under the box's run lock and the walk writes no text: the text file's name
  // is looked at once and its runs read through a window, not two system calls a document.
  TextFilesHeldStill still;
  for (int32_t i = 0; i < count && index >= 0; ++i) {
    std::unique_ptr<Document> document;
    try {
      document.reset(corpus->GetDocument(static_cast<uint32_t>(index)));
    } catch (const Exception& e) {
      ReportWarning("ＤＢ削除処理", "データベースの操作ができませんでした。", AdviceForFailure(&e),
                    "GetDocument", ClassOf(&e), ReasonOf(&e));
    }
    if (document) {
      std::string url;
      long size = 0, saved = 0;
      bool hasTime = false;
      // Names the read in progress, so that the one handler below can report which field failed.
      const char* step = "GetFieldData";
      try {
        url = DocumentFieldText(document.get(), urlTag);
        step = "GetFieldTag(_size)";
        sizeField.Read(document.get(), &size);
        step = "GetFieldTag(_lastsavedtm)";
        hasTime = savedField.Read(document.get(), &saved);
      } catch (const Exception& e) {
        ReportFieldFailure(step, &e);
        return 0;
      }
      // A document without a saved time cannot be compared with its source and is kept, in line
      // with AnyDocumentStays.
      if (hasTime) {
        char text[32] = "";
        if (tracing) {
          std::snprintf(text, sizeof text, "%d ", index);
          AppendTraceText("GetDatabase Document:");
          AppendTraceText(url.c_str());
          AppendTraceText(" index = ");
          AppendTraceText(text);
          AppendTraceText("\n");
        }
        // Both tests must fail before a document goes. Being missing from the list proves nothing
        // while its source is out of reach, so such documents are kept.
        if (!TakeIfUnchanged(url, saved, list) && !InUnreachableSource(list, url)) {
          if (tracing) {
            AppendTraceText("DeleteDocument ");
            AppendTraceText(url.c_str());
            AppendTraceText("  ");
            AppendTraceText(text);
            AppendTraceText("..");
          }
          try {
            if (deferred) {
              // Noted directly rather than through DeferDeletion, whose search of all earlier
              // numbers would be repeated for each stale document.
              deferred->numbers.push_back(index);
              deferred->bytes += static_cast<uint64_t>(size);
            } else if (corpus->DeleteDocument(index)) {
              ReduceTotalSourceSize(static_cast<uint64_t>(size));
            }
          } catch (const Exception& e) {
            ReportWarning("データベースから文書を削除できませんでした。", url.c_str(), AdviceForFailure(&e),
                          "DeleteDocument", ClassOf(&e), ReasonOf(&e));
          }
          if (tracing) AppendTraceText("... Done \n");
        }
      }
    }
    document.reset();
    // Tested before the step, so the engine is not asked for a successor of the last document.
    if (index == last) break;
    try {
      corpus->NextDocumentIndex(&index, index, 1);
    } catch (const Exception& e) {
      ReportWarning("ＤＢ削除処理", "データベースの操作ができませんでした。", AdviceForFailure(&e),
                    "GetDocument", ClassOf(&e), ReasonOf(&e));
      // Without a next index the walk cannot go on. The deletions made so far stand and the pass
      // still counts as done.
      break;
    }
  }
  return 1;
}

// Returns 1 with a list in *out that the caller then owns, 0 on failure, or kStaleTakesAll when no
// document would stay. In the last two cases *out is null and the list has been freed here.
int RemoveStaleDocuments(const std::string& folder, ChangeList** out, DeferredDeletions* deferred) {
  *out = nullptr;
  RunState& run = Run();
  if (!run.silent.load() && run.progressSink) {
    run.progressSink->SetStatusText(LoadBuilderString(kStrRemovingStale));
    run.progressSink->SetBarRange(0, 100);
    run.progressSink->SetBarPosition(0);
  }
  SetSourceDir(folder);
  if (!InitOpenEngine()) return 0;
  if (!SettleUnfinishedMerge(folder)) return 0;
  ChangeList* list = NewChangeList();
  if (!list) return 0;
  const std::string source = folder + "/source";
  // With neither text file nor object table there is no old document to compare, so the new, still
  // empty list is handed on without collecting the sources.
  if (!pel::win32::fs::IsFile(source)) {
    // A box whose documents' text file is gone is not a new box: its open refuses it, and the
    // update fails leaving it as it is.
    if (pel::win32::fs::IsFile(folder + "/source.oft")) {
      // Opened only so that a refusal is reported; a box that does open is closed again at once.
      try {
        std::unique_ptr<DatabaseCorpus> box(DatabasePolicy()->OpenCorpus(EnginePath(folder).c_str(), 0));
      } catch (const Exception& e) {
        ReportOpenFailure(&e);
        FreeChangeList(list);
        return 0;
      }
    }
    *out = list;
    return 1;
  }
  if (!TableIsThere(folder)) {
    FreeChangeList(list);
    return 0;
  }
  std::ifstream stream = pel::win32::fs::InputStream(source);
  if (!stream) {
    *out = list;
    return 1;
  }
  // The callbacks refer to the local stream, so each return from here on has to remove them first.
  InstallBuildCallbacks(&stream);
  std::unique_ptr<DatabaseCorpus> corpus;
  try {
    // Only read when the deletions are deferred: no page of the box is written back.
    corpus.reset(DatabasePolicy()->OpenCorpus(EnginePath(folder).c_str(), deferred ? 0 : 1));
  } catch (const Exception& e) {
    InstallBuildCallbacks(nullptr);
    ReportOpenFailure(&e);
    FreeChangeList(list);
    return 0;
  } catch (...) {
    InstallBuildCallbacks(nullptr);
    ReportOpenFailure(nullptr);
    FreeChangeList(list);
    return 0;
  }
  if (!corpus) {
    InstallBuildCallbacks(nullptr);
    ReportOpenFailure(nullptr);
    FreeChangeList(list);
    return 0;
  }
  // Two results are special: -2 is a walk that was stopped and -1 a failure, which the tests below
  // turn into a return of 0.
  const int collected = CollectStorageNodes(list);
  if (collected == -2) {
    // A stopped walk lists only part of the sources: every document it did not reach would
    // look stale. Nothing is deleted and nothing is handed on.
    corpus.reset();
    InstallBuildCallbacks(nullptr);
    FreeChangeList(list);
    *out = NewChangeList();
    return *out ? 1 : 0;
  }
  // Asked before anything is deleted, so that the caller learns of a complete loss while the
  // database is still untouched. A failed collection is excluded, since its list cannot tell which
  // documents stay.
  if (collected != -1 && !AnyDocumentStays(corpus.get(), list)) {
    corpus.reset();
    InstallBuildCallbacks(nullptr);
    FreeChangeList(list);
    return kStaleTakesAll;
  }
  if (collected == -1 || !RemoveStaleFromCorpus(corpus.get(), list, deferred)) {
    InstallBuildCallbacks(nullptr);
    FreeChangeList(list);
    return 0;
  }
  try {
    corpus->Save();
  } catch (const Exception& e) {
    ReportOpenFailure(&e);
  }
  corpus.reset();
  InstallBuildCallbacks(nullptr);
  *out = list;
  return 1;
}

// Looks up each URL collected from the sources in the database and deletes or notes the document
// found. The result is 0 on every path; failures show only in the reports.
int RemoveReportedDocuments(const std::string& folder, const std::vector<SourceEntry>& sources,
                            DeferredDeletions* deferred) {
  // The deleter frees the list on each way out, including the early return.
  std::unique_ptr<ChangeList, void (*)(ChangeList*)> list(NewChangeList(), FreeChangeList);
  if (!list) return 0;
  CollectNodesSince(sources, list.get());
  std::unique_ptr<DatabaseCorpus> corpus(OpenDatabase(folder, deferred ? 0 : 1));
  if (corpus) {
    for (const ChangeEntry& e : list->entries) {
      if (!deferred) {
        // The null field selects "_url". Engine exceptions are reported inside the call, so one
        // failing document does not end the loop.
        DeleteDocumentByField(corpus.get(), e.url, nullptr);
        continue;
      }
      try {
        const int number = FindDocumentByValue(corpus.get(), e.url, nullptr, true, nullptr);
        // A URL the database does not hold is nothing to delete and is passed over without a
        // report.
        if (number < 0) continue;
        std::unique_ptr<Document> document(corpus->GetDocument(static_cast<uint32_t>(number)));
        if (document) deferred->bytes += static_cast<uint64_t>(FieldNumberOf(corpus.get(), document.get(), "_size"));
        deferred->numbers.push_back(number);
      } catch (const Exception& x) {
        ReportWarning("データベースから文書を削除できませんでした。", e.url.c_str(), "DeleteDocument", ClassOf(&x),
                      ReasonOf(&x));
      }
    }
    try {
      corpus->Save();
    } catch (const Exception& e) {
      ReportOpenFailure(&e);
    }
    // The corpus is closed before ReleaseEngine, since it was opened through that engine.
    corpus.reset();
  }
  ReleaseEngine();
  return 0;
}

}  // namespace lwdbbld

// Maintenance of a built database by document: removal of documents whose source is gone or
// changed, removal of the documents the providers report, and the look-up of one document by
// a field's value through a query.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lwdbbld/changelist.h"
#include "lwdbbld/sourcelist.h"

namespace orvane {
class DatabaseCorpus;
class Document;
class Exception;
class QueryResultList;
}  // namespace orvane

namespace lwdbbld {

// What a failed step on a box advises: a rebuild mends damage only, never a full disk, a file
// denied or held (the engine's OS errors) or memory that ran out.
const char* AdviceForFailure(const orvane::Exception* e);

// The working-set size of the look-up queries.
inline constexpr int kDefaultSearchWorkingSet = 30000;
void SetSearchWorkingSetSize(int size);
int SearchWorkingSetSize();

// The documents an update takes out of the box, left for the transaction that brings their new
// texts: their numbers, and the bytes their sources counted in the box's total.
struct DeferredDeletions {
  std::vector<int32_t> numbers;
  uint64_t bytes = 0;
};

// 1 done (*out: the documents to extract again, the caller's), 0 failed after the report,
// kStaleTakesAll (nothing deleted) when the sources list none of the box's documents. A
// folder without a "source" file gives 1 and an empty list. With `deferred` the box is only
// read: the documents to delete are added to it, and the total is left as it is.
inline constexpr int kStaleTakesAll = 2;
int RemoveStaleDocuments(const std::string& folder, ChangeList** out, DeferredDeletions* deferred = nullptr);
// The walk of RemoveStaleDocuments over an opened corpus and the sources' change list: a
// document whose URL and time are in the list is kept and leaves the list; one with a time
// that is not is deleted (or its number deferred). 1, or 0 after the report of a field that
// cannot be read.
int RemoveStaleFromCorpus(orvane::DatabaseCorpus* corpus, ChangeList* list, DeferredDeletions* deferred = nullptr);
// Deletes the documents the providers of `sources` list since their last run (or defers their
// numbers, as above); 0.
int RemoveReportedDocuments(const std::string& folder, const std::vector<SourceEntry>& sources,
                            DeferredDeletions* deferred = nullptr);

// A commit a killed or failed run left unfinished is carried out from its log (or undone when
// it had not begun copying pages); false after the report when that fails.
bool SettleUnfinishedMerge(const std::string& folder);

// The database opened for update, or only read (the caller's), or null after the report.
orvane::DatabaseCorpus* OpenDatabaseForManipulation(const std::string& folder, bool writable = true);

// A field's text as the generated sources store it: all occurrences, a blank between two, and
// a final line feed dropped.
std::string FieldTextOf(orvane::DatabaseCorpus* corpus, orvane::Document* document, const char* field);
// "_size" or "_lastsavedtm": the field's integer value, or the leading digits of its text.
long FieldNumberOf(orvane::DatabaseCorpus* corpus, orvane::Document* document, const char* field);
// The same by the field's tag (-1: none, 0 answered).
long FieldNumberOfTag(orvane::Document* document, int32_t tag);

// Whether a document's text equals the value: without case when the first text is longer than
// four characters and begins with "file" in any case, else byte for byte.
bool FieldValueMatches(const std::string& first, const std::string& second);

// The number of the first document of the result list whose field (null: "_url") equals the
// value; -1 when none. `valueFirst` puts the value first in the comparison. *looked counts the
// documents read.
int FindInResults(orvane::DatabaseCorpus* corpus, orvane::QueryResultList* results, const std::string& value,
                  const char* field, bool valueFirst, int* looked);
// The value parsed as a query over the corpus and scored; the first match as FindInResults.
int FindDocumentByValue(orvane::DatabaseCorpus* corpus, const std::string& value, const char* field,
                        bool valueFirst, int* looked);
// Deletes the document with its postings and takes its "_size" off the total source size.
// `label` and `countLabel` ("docNum" or "GetNum") go to the trace. 1 when deleted. With
// `deferred` its number and size are added there instead (once) and the box is only read.
int DeleteMatchedDocument(orvane::DatabaseCorpus* corpus, int number, const std::string& label,
                          const char* countLabel, int looked, DeferredDeletions* deferred = nullptr);
// 1 when a document whose field (null: "_url") equals the value was deleted (or deferred), else 0.
int DeleteDocumentByField(orvane::DatabaseCorpus* corpus, const std::string& value, const char* field,
                          DeferredDeletions* deferred = nullptr);
// Adds the document to `deferred` unless it is there already; 1 when added.
int DeferDeletion(DeferredDeletions* deferred, int32_t number, uint64_t bytes);

}  // namespace lwdbbld

namespace lwdbbld {

struct SourceGeneration;

// Extracts every document of the change list again into the run's current source, with the
// split and size-limit rules of the source walk; a node that cannot be opened is passed over.
// 0, or -1, -2 (stopped), -6, -20 as the walk.
int GenerateChangedSources(SourceGeneration& gen, ChangeList* list);

}  // namespace lwdbbld

#include "index/mrgxact.h"

#include <memory>
#include <ostream>
#include <sstream>

#include "constraint/bldcnstr.h"
#include "corpus/dbinfo.h"
#include "index/eltstats.h"
#include "index/ixcorpus.h"
#include "ixgoals.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"
#include "ovkit/msgreg.h"
#include "ovkit/strutil.h"

namespace orvane {

namespace {

TraceModule& Module() {
  static TraceModule module("MRGXACT");
  return module;
}

const int kModuleReady = (Module(), 1);

std::ostream* Progress() { return Module()->Stream(GoalMode); }
std::ostream* Warnings() { return Module()->Stream(WarningMode); }

void Line(std::ostream* out, const std::string& text) {
  if (!out) return;
  *out << text << '\n';
  out->flush();
}

// One counted callback: the opening line on the first call, then the count.
int Counted(int64_t* counter, int64_t step, const char* opening, const char* label) {
  std::ostream* out = Progress();
  if (*counter == 0 && opening) Line(out, opening);
  *counter += step;
  if (out) Line(out, std::string(label) + std::to_string(*counter));
  return 1;
}

}  // namespace

ProgressHook gMergeFieldProgress{nullptr, nullptr, 5};
ProgressHook gMergeSubdocProgress{nullptr, nullptr, 500};

MergeProgress& MergeCounters() {
  static MergeProgress counters;
  return counters;
}

int KnownCallback(int32_t, void* argument) {
  IX_TRACE("MergeTransaction", "KnownCallback");
  return Counted(&MergeCounters().knownTerms, static_cast<ProgressHook*>(argument)->interval,
                 "Starting known terms", "Known terms: ");
}

int UnknownCallback(int32_t, void* argument) {
  IX_TRACE("MergeTransaction", "UnknownCallback");
  return Counted(&MergeCounters().unknownTerms, static_cast<ProgressHook*>(argument)->interval,
                 "Starting unknown terms", "Unknown terms: ");
}

int PhraseCallback(int32_t, void* argument) {
  IX_TRACE("MergeTransaction", "PhraseCallback");
  return Counted(&MergeCounters().phrases, static_cast<ProgressHook*>(argument)->interval, "Starting phrases",
                 "Phrases: ");
}

int FieldCallback(int32_t, void*) {
  IX_TRACE("MergeTransaction", "FieldCallback");
  return Counted(&MergeCounters().fields, gMergeFieldProgress.interval, "Starting fields", "Fields: ");
}

int SubdocCallback(int32_t, void*) {
  IX_TRACE("MergeTransaction", "SubdocCallback");
  return Counted(&MergeCounters().subdocs, gMergeSubdocProgress.interval, "Starting subdocs", "Subdocs: ");
}

int PostingCallback(int32_t, void* argument) {
  IX_TRACE("MergeTransaction", "PostingCallback");
  MergeProgress& counters = MergeCounters();
  counters.postings += gPostingsProgress.interval;
  if (std::ostream* out = Progress()) {
    *out << "Postings: " << counters.postings;
    // The argument names the statistics of the running merge, when it has them.
    if (auto* statistics = static_cast<IDFStatistics**>(argument)) {
      auto misses = [](IDFStatistics* s) -> int64_t {
        auto* e = dynamic_cast<EltStatistics*>(s);
        return e ? e->Cache().PageReads() : 0;
      };
      *out << " mrg stat cache misses: " << misses(statistics[0])
           << " dst stat cache misses: " << misses(statistics[1]);
    }
    *out << '\n';
    out->flush();
  }
  return 1;
}

std::string IdentityConstraint(const char* field, const char* value) {
  return HasTermConstraint(field ? field : "", value ? value : "");
}

IndexedCorpus_ConstrainedSet* ApplyConstraint(const char* field, const char* value, DatabaseCorpus* corpus) {
  IX_TRACE("MergeTransaction", "ApplyConstraint");
  // The value goes in as a length-prefixed literal: quotes, parentheses and trail bytes 0x5C
  // or 0x7C cannot change the structure of the constraint.
  std::string text = IdentityConstraint(field, value);
  try {
    return corpus->NewConstrainedSet(text.c_str());
  } catch (const Exception& e) {
    if (std::ostream* out = Warnings()) {
      std::ostringstream printed;
      e.Print(printed);
      Line(out, "Unable to parse/compile constraint " + text + " (Caught exception: " + printed.str() + ")");
    }
    return nullptr;
  }
}

int32_t EliminateDuplicates(const char* field, DatabaseCorpus* destination, DatabaseCorpus* source) {
  IX_TRACE("MergeTransaction", "EliminateDuplicates");
  std::string name = field ? field : "";
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  Line(Progress(), "Identity Field Name: " + name);
  DBInfo* info = destination->GetDBInfo();
  if (!info) {
    Line(Warnings(), "% No Fields Found, continuing without removals");
    return 0;
  }
  // The source's own table gives the code of its documents' values.
  DBInfo* sourceInfo = source->GetDBInfo();
  int32_t tag = (sourceInfo ? sourceInfo : info)->GetTag(name.c_str());
  int32_t deleted = 0;
  int32_t index;
  for (source->FirstDocumentIndex(&index); index >= 0; source->NextDocumentIndex(&index, index, 1)) {
    if (!source->IsDocumentValid(index)) continue;
    TxBuffer value(32, SystemAllocator::Instance());
    int32_t count = source->GetFieldText(index, tag, &value, " ");
    std::string text = value.CString() ? std::string(value.CString(), static_cast<size_t>(value.Length())) : "";
    text.resize(StrUtil::CompressWhitespace(text.data(), text.data(), static_cast<uint32_t>(text.size()), 0));
    if (count != 1) {
      Line(Warnings(), "% fieldCount is not 1; skipping this document (" + text + ")");
      continue;
    }
    std::unique_ptr<IndexedCorpus_ConstrainedSet> results(ApplyConstraint(name.c_str(), text.c_str(), destination));
    if (!results) continue;
    // The numbers first: deleting while walking the set would change what it walks.
    std::vector<uint32_t> numbers;
    {
      std::unique_ptr<ConstrainedSet_DocIterator> it(results->NewDocumentIterator());
      Document* doc;
      while (it->NextDoc(&doc)) {
        numbers.push_back(doc->DocumentNumber());
        delete doc;
      }
    }
    for (uint32_t number : numbers) {
      Line(Progress(), "[Deleting duplicate document " + text + "]");
      if (destination->DeleteDocument(static_cast<int32_t>(number)))
        ++deleted;
      else
        Line(Warnings(), "? Could not delete " + text);
    }
  }
  return deleted;
}

}  // namespace orvane

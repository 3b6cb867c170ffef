#include "index/mrgdocs.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "corpus/dbinfo.h"
#include "corpus/docinfo.h"
#include "corpus/document.h"
#include "corpus/summaries.h"
#include "corpus/fldpost.h"
#include "index/idfstats.h"
#include "index/ixcorpus.h"
#include "nlp/fieldmap.h"
#include "nlp/fields.h"
#include "ovkit/exception.h"
#include "ovkit/filetable.h"
#include "ovkit/memory.h"
#include "corpus/termstore.h"
#include "morpher/morpher.h"
#include "morpher/termlex.h"
#include "ovpol/corpusft.h"
#include "ovpol/policyoptions.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"

namespace orvane {

namespace {

// Region tags are key references of the file table: the text of a document lies in the file
// that the tag names, so a merged document names the same file in the destination's table.
class FileAtoms : public MergeAtomTable {
 public:
  explicit FileAtoms(FileTable* table) : table_(table) {}
  const char* AtomString(int32_t atom) override {
    if (!table_ || atom < 0) return nullptr;
    const char* name = table_->FileNameOf(atom);
    if (!name) return nullptr;
    // The name lies in a cached page: kept until the next look-up.
    name_ = name;
    return name_.c_str();
  }
  int32_t MapString(const char* text) override {
    if (!table_ || !text) return -1;
    const std::string name = InOwnFolder(text);
    if (FileSymbol* known = table_->LookupFileName(name.c_str())) return known->keyReference;
    return table_->RegisterFileName(name.c_str(), nullptr, 0)->keyReference;
  }

 private:
  // Either separator; a trail byte 0x5C of a double-byte character is none.
  static const char* LastSeparator(const char* text) {
    const char* last = nullptr;
    for (const char* p = text; *p; ++p) {
      if (pel::cp932::IsLeadByte(static_cast<unsigned char>(*p)) && p[1]) {
        ++p;
        continue;
      }
      if (*p == '/' || *p == '\\') last = p;
    }
    return last;
  }

  // A file beside the table is named by its name alone and found along the database's search
  // path: the folder may be moved (a work copy swapped in) and a full path would then name
  // the file of another folder.
  std::string InOwnFolder(const char* text) const {
    const char* slash = LastSeparator(text);
    const char* own = table_->TableFileName();
    if (!slash || !own) return text;
    std::string folder(own);
    const char* cut = LastSeparator(folder.c_str());
    if (!cut) return text;
    folder.resize(static_cast<size_t>(cut - folder.c_str()));
    const std::string textFolder(text, static_cast<size_t>(slash - text));
    auto realFolder = pel::win32::fs::RealPath(folder), realText = pel::win32::fs::RealPath(textFolder);
    if (!realFolder || !realText || *realFolder != *realText) return text;
    return slash + 1;
  }

  FileTable* table_;
  std::string name_;
};

// A database's word list as the table of its atomized string values: a value is the word
// number of its text. A writable list enters a text it lacks.
class ValueWords : public FieldValueWords, public MergeAtomTable {
 public:
  explicit ValueWords(DatabaseCorpus* corpus) {
    TermStore* terms = corpus->GetTermStore();
    auto* morpher = terms ? dynamic_cast<IndexMorpher*>(terms->GetLexicons()) : nullptr;
    words_ = morpher ? morpher->GetTermLexicon() : nullptr;
  }
  bool Present() const { return words_ != nullptr; }

  bool TextOf(int32_t number, std::string* text) override {
    if (!words_ || number < 0) return false;
    TxBuffer buffer(32, SystemAllocator::Instance());
    words_->InsertString(static_cast<uint32_t>(number), &buffer);
    if (buffer.Length() <= 0 || !buffer.CString()) return false;
    text->assign(buffer.CString(), static_cast<size_t>(buffer.Length()));
    return true;
  }
  bool NumberOf(const std::string& text, int32_t* number) override {
    if (!words_ || text.empty()) return false;
    char* slot = words_->FindOrAdd(text.data(), static_cast<int32_t>(text.size()), nullptr);
    if (!slot) return false;
    uint32_t word;
    std::memcpy(&word, slot, 4);
    *number = static_cast<int32_t>(word);
    return true;
  }

  const char* AtomString(int32_t atom) override { return TextOf(atom, &text_) ? text_.c_str() : nullptr; }
  int32_t MapString(const char* text) override {
    int32_t number;
    return text && NumberOf(text, &number) ? number : -1;
  }

 private:
  TermLexicon* words_ = nullptr;
  std::string text_;
};

}  // namespace

std::vector<int32_t> MapFields(DBInfo* source, DBInfo* destination) {
  int32_t highest = kNoTag;
  {
    std::unique_ptr<FieldMap_Iterator> names(source->NewNameIterator(kAllFields));
    const char* name;
    int32_t tag;
    while (names->Next(&name, &tag)) highest = std::max(highest, tag);
  }
  std::vector<int32_t> map(static_cast<size_t>(highest) + 1);
  for (int32_t c = 0; c <= highest; ++c) map[static_cast<size_t>(c)] = std::min(c, kNoTag);
  std::unique_ptr<FieldMap_Iterator> names(source->NewNameIterator(kAllFields));
  const char* name;
  int32_t tag;
  const uint32_t* description;
  int32_t seen = 0;
  while (names->NextWithInfo(&name, &tag, &description)) {
    if (tag < 0 || tag >= static_cast<int32_t>(map.size())) continue;
    int32_t target = destination->GetTag(name);
    if (target == kNoTag) {
      uint32_t word0 = description ? description[0] : 0;
      uint32_t word1 = description && source->DescriptionWidth() == 8 ? description[1] : destination->defaultParseOptions;
      target = destination->NewTag(FieldMap::ValueType(word0), FieldMap::FieldPlan(word0), FieldMap::IsRecorded(word0),
                                   word1);
      if (!destination->DeclareName(target, name, static_cast<int32_t>(std::strlen(name))))
        ORV_RAISE(FatalException, "Cannot declare a merged field", "StoreDocumentMerger");
    }
    map[static_cast<size_t>(tag)] = target;
    if (gMergeFieldProgress.callback && ++seen % (gMergeFieldProgress.interval > 0 ? gMergeFieldProgress.interval : 1) == 0)
      gMergeFieldProgress.callback(target, gMergeFieldProgress.argument);
  }
  return map;
}

int32_t StoreDocumentMerger::MergeDocuments(DatabaseCorpus* source, DatabaseCorpus* destination, int fillHoles) {
  DBInfo* from = source->GetDBInfo();
  DBInfo* to = destination->GetDBInfo();
  SubdocSummaries* fromSubdocs = source->Subdocs();
  SubdocSummaries* toSubdocs = destination->Subdocs();
  if (!from || !to || !fromSubdocs || !toSubdocs)
    ORV_RAISE(FatalException, "A merged database lacks its documents or subdocuments", "StoreDocumentMerger");
  FieldPostings* fromPostings = source->GetFieldPostings();
  FieldPostings* toPostings = destination->GetFieldPostings();
  // Refused before anything reaches the destination.
  if (fromPostings && !toPostings)
    ORV_RAISE(FatalException, "Cannot add field postings unless already there!", "MergeTransaction");

  // Freed source documents leave no gap: each live one takes a number of its own.
  struct Incoming {
    int32_t index;
    uint32_t first, count;  // its subdocument numbers; count 0 without any
    int32_t document = -1;  // destination number
    int64_t moved = 0;      // what its subdocument numbers move by
  };
  std::vector<Incoming> incoming;
  std::vector<int32_t> documentOf(static_cast<size_t>(from->NextIndex() > 0 ? from->NextIndex() : 0), -1);
  const uint32_t subdocs = fromSubdocs->NextNumber();
  for (int32_t index = 0; index < static_cast<int32_t>(documentOf.size()); ++index) {
    DocumentRecord record;
    if (!from->GetDocumentInfo(index, &record)) continue;
    Incoming in{index, 0, 0};
    if (HasTermValue(record.firstTerm) && record.termCount > 0) {
      in.first = static_cast<uint32_t>(record.firstTerm) & kTermValueMask;
      in.count = static_cast<uint32_t>(record.termCount);
    }
    incoming.push_back(in);
  }
  const int32_t liveDocuments = static_cast<int32_t>(incoming.size());

  // Each document goes into the first hole that deletions left and that holds it and its
  // subdocuments; the rest go behind the destination's last document and subdocument.
  const uint32_t appendAt = toSubdocs->NextNumber();
  const int32_t endIndex = to->NextIndex();
  constexpr uint32_t kUnplaced = 0xFFFFFFFFu;
  subdocumentOf_.assign(subdocs, kUnplaced);
  spread_ = false;
  if (fillHoles && liveDocuments > 0) {
    // A hole too small for some count is too small for any larger one.
    uint64_t smallestMiss = UINT64_MAX;
    int32_t p1, s1, p2, s2;
    for (Incoming& in : incoming) {
      if (!to->FreeList().GetLast(&p1, &s1, &p2, &s2)) break;
      if (in.count >= smallestMiss || static_cast<uint64_t>(in.first) + in.count > subdocs) continue;
      int32_t holeDocument = -1, holeSubdoc = -1;
      if (!to->FreeList().FindBlock(&holeDocument, 1, &holeSubdoc, static_cast<int32_t>(in.count))) {
        smallestMiss = in.count;
        continue;
      }
      if (holeDocument < 0 || holeSubdoc < 0 || !toSubdocs->TakeFreedRange(static_cast<uint32_t>(holeSubdoc), in.count)) {
        // The listed hole lies beyond the subdocuments: it stays listed, and the document is appended.
        to->FreeList().FreeBlock(holeDocument, 1, holeSubdoc, static_cast<int32_t>(in.count));
        smallestMiss = std::min<uint64_t>(smallestMiss, in.count);
        continue;
      }
      in.document = holeDocument;
      in.moved = int64_t{holeSubdoc} - in.first;
      for (uint32_t k = 0; k < in.count; ++k) subdocumentOf_[in.first + k] = static_cast<uint32_t>(holeSubdoc) + k;
      spread_ = true;
    }
  }
  // What found no hole keeps its order behind the last numbers.
  uint32_t appended = 0;
  for (uint32_t& n : subdocumentOf_)
    if (n == kUnplaced) n = appendAt + appended++;
  int32_t nextDocument = endIndex, lowest = INT32_MAX;
  for (Incoming& in : incoming) {
    if (in.document < 0) {
      in.document = nextDocument++;
      if (in.count > 0) {
        if (static_cast<uint64_t>(in.first) + in.count > subdocs) {
          in.moved = appendAt;
        } else {
          in.moved = int64_t{subdocumentOf_[in.first]} - in.first;
          for (uint32_t k = 1; k < in.count; ++k)
            if (subdocumentOf_[in.first + k] != subdocumentOf_[in.first] + k)
              ORV_RAISE(FatalException, "Subdocument numbering out of step", "StoreDocumentMerger");
        }
      } else {
        in.moved = appendAt;
      }
    }
    documentOf[static_cast<size_t>(in.index)] = in.document;
    lowest = std::min(lowest, in.document);
  }
  firstDocument_ = liveDocuments > 0 ? lowest : endIndex;
  const uint32_t subdocOffset = appendAt;
  // Every number must stay within what a merge run and the summaries can hold.
  if (static_cast<uint64_t>(appendAt) + appended >= (uint64_t{1} << 27) || int64_t{nextDocument} >= (int64_t{1} << 27))
    ORV_RAISE(FatalException, "Document number too large for a merge run", "StoreDocumentMerger");

  // A built database may keep no subdocument count in its statistics: the summaries know it,
  // and the postings merge checks every frequency against it.
  for (DatabaseCorpus* corpus : {source, destination}) {
    IDFStatistics* statistics = corpus->Statistics();
    uint32_t live = 0;
    corpus->Subdocs()->GetLiveCount(&live);
    if (statistics && statistics->DocumentCount() == 0 && live > 0) statistics->SetDocumentCount(static_cast<int32_t>(live));
  }

  std::vector<int32_t> fields = MapFields(from, to);
  const int32_t fieldCount = static_cast<int32_t>(fields.size());

  // Atomized string values go over as their texts, through both databases' word lists.
  ValueWords sourceWords(source), targetWords(destination);
  const bool words = sourceWords.Present() && targetWords.Present();
  if (fromPostings && toPostings)
    toPostings->MergeFieldPostings(fromPostings, endIndex, fields.data(), fieldCount, from,
                                   words ? &sourceWords : nullptr, words ? &targetWords : nullptr,
                                   spread_ ? &documentOf : nullptr);

  FileAtoms sourceAtoms(source->Table()), targetAtoms(destination->Table());
  // Documents keep their first subdocument number moved by their own amount.
  MergeDocument documents(from, static_cast<int32_t>(subdocOffset), &sourceAtoms, &targetAtoms, fields.data(),
                          fieldCount);
  if (words) documents.SetValueAtoms(&sourceWords, &targetWords);
  for (const Incoming& in : incoming) {
    documents.SetTermOffset(static_cast<int32_t>(in.moved));
    to->SetNextIndex(in.document);
    if (!to->AddDocument(&documents)) ORV_RAISE(FatalException, "A merged document was not added", "StoreDocumentMerger");
  }
  // After the holes the destination goes on behind its last document.
  to->SetNextIndex(std::max(endIndex, nextDocument));

  const int32_t size = std::min(fromSubdocs->GetRecordSize(), toSubdocs->GetRecordSize());
  int32_t seen = 0;
  for (uint32_t i = 0; i < subdocs; ++i) {
    const uint32_t target = subdocumentOf_[i];
    SubdocSummary* s = fromSubdocs->FindSummary(i, 0, 0);
    SubdocSummary copy{};
    if (s) std::memcpy(&copy, s, static_cast<size_t>(std::min<int32_t>(size, sizeof copy)));
    SubdocSummary* d;
    if (target < appendAt) {
      d = toSubdocs->GetSummaryRecord(target, 1);
    } else {
      // Appended behind the last number: the destination's freed numbers stay on its free list.
      uint32_t number;
      d = toSubdocs->AppendSummary(&number);
      if (number != target) d = nullptr;
    }
    if (!d) ORV_RAISE(FatalException, "Subdocument numbering out of step", "StoreDocumentMerger");
    if (!s) {
      // A freed source number stays freed, keeping the numbers of those behind it.
      toSubdocs->FreeSummary(target);
      continue;
    }
    uint32_t owner = copy.document & kSubdocNumberMask;
    copy.document = owner < documentOf.size() && documentOf[owner] >= 0 ? static_cast<uint32_t>(documentOf[owner])
                                                                         : copy.document + static_cast<uint32_t>(endIndex);
    copy.extent.extra = documents.RemapTag(copy.extent.extra);
    if (copy.tag >= 0 && copy.tag < fieldCount) copy.tag = fields[static_cast<size_t>(copy.tag)];
    copy.link = d->link;
    std::memcpy(d, &copy, static_cast<size_t>(std::min<int32_t>(size, sizeof copy)));
    if (gMergeSubdocProgress.callback &&
        ++seen % (gMergeSubdocProgress.interval > 0 ? gMergeSubdocProgress.interval : 1) == 0)
      gMergeSubdocProgress.callback(static_cast<int32_t>(target), gMergeSubdocProgress.argument);
  }
  return static_cast<int32_t>(subdocOffset);
}

StoreDocumentMerger* StoreDocuments() {
  static StoreDocumentMerger merger;
  return &merger;
}

namespace {

struct InstallDocumentMerger {
  InstallDocumentMerger() {
    DocumentMerger* previous = SetDocumentMerger(StoreDocuments());
    if (previous) SetDocumentMerger(previous);
  }
} gInstallDocumentMerger;

}  // namespace

}  // namespace orvane

#include "corpus/dscomplr.h"

#include <cstring>

#include "corpus/nlpterm.h"
#include "corpus/term.h"
#include "morpher/nlpmanager.h"
#include "nlp/fieldmap.h"
#include "nlp/fieldscan.h"
#include "nlp/preproc.h"
#include "ovkit/hshstkmap.h"
#include "ovkit/slotsearch.h"

namespace orvane {

namespace {

int CompareTags(const void* a, const void* b) {
  const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

uint32_t HashTag(const void* key, int32_t buckets) { return Hashing::HashNumber(key, buckets); }

FieldScan* ScannerOf(NLPManager* manager) { return manager->GetPreprocessor()->Input(); }

class CompiledDocIterator : public CompiledDocumentIterator {
 public:
  explicit CompiledDocIterator(DocSetCompiler* set) : set_(set) {}
  bool Next(Document** document) override {
    if (!set_->NextDocument()) return false;
    *document = set_->NewCurrentDocument();
    return true;
  }
  ORV_POOLED(Pool())
  static BlockPool& Pool() {
    static BlockPool& pool = NewPool("CompiledDocIterator");
    return pool;
  }

 private:
  DocSetCompiler* set_;
};

// Every subdocument of the input; a subdocument whose terms were not all read is drained
// before the next one.
class SetSubdocStream : public SubdocIterator {
 public:
  explicit SetSubdocStream(DocSetCompiler* set) : set_(set), hasDocument_(set->NextDocument()) {}
  bool Next(SubdocRegion** subdoc) override {
    while (hasDocument_) {
      if (handedOut_) set_->DrainUnit();
      set_->NextUnit();
      if (set_->UnitCurrent()) {
        handedOut_ = true;
        *subdoc = new CompiledSubdoc(set_->AssignSubdocNumber(), set_, set_->CurrentTag());
        return true;
      }
      handedOut_ = false;
      hasDocument_ = across_ && set_->NextDocument();
    }
    return false;
  }
  void Stop() override { across_ = false; }
  void Restart() override { across_ = true; }
  ORV_POOLED(Pool())
  static BlockPool& Pool() {
    static BlockPool& pool = NewPool("SetSubdocStream");
    return pool;
  }

 private:
  DocSetCompiler* set_;
  bool hasDocument_;
  bool handedOut_ = false;
  bool across_ = true;
};

// The fields of the current document, of one tag or all (0). The fields passed over go to
// the field index.
class CompiledFieldIterator : public FieldIterator {
 public:
  CompiledFieldIterator(CompiledDocument* document, int32_t tag) : document_(document), tag_(tag) {
    document->Set()->NextUnit();
  }
  bool Next(FieldRegion** field) override {
    DocSetCompiler* set = document_->Set();
    Preprocessor* pp = set->Manager()->GetPreprocessor();
    while (set->UnitCurrent()) {
      // A field handed out whose subdocuments were never read is passed over now, so that
      // asking again cannot give the same field for ever.
      const bool handedOut = pp->field.start == lastStart_;
      if (!handedOut && (tag_ == kAllFields || set->CurrentTag() == tag_)) {
        lastStart_ = pp->field.start;
        *field = new CompiledField(document_, set->CurrentTag());
        return true;
      }
      const int32_t tag = set->CurrentTag();
      set->DrainUnit();
      set->IndexField(tag, pp->field.start, pp->field.length);
      set->NextUnit();
    }
    return false;
  }
  ORV_POOLED(Pool())
  static BlockPool& Pool() {
    static BlockPool& pool = NewPool("CompiledFieldIterator");
    return pool;
  }

 private:
  CompiledDocument* document_;
  int32_t tag_;
  int32_t lastStart_ = -2;
};

// The subdocuments of one field: the units of the manager while they lie in that field.
class CompiledSubdocIterator : public SubdocIterator {
 public:
  explicit CompiledSubdocIterator(CompiledField* field) : field_(field) {}
  bool Next(SubdocRegion** subdoc) override {
    if (done_) return false;
    DocSetCompiler* set = field_->Set();
    Preprocessor* pp = set->Manager()->GetPreprocessor();
    if (!started_) {
      started_ = true;
      start_ = pp->field.start;
      field_->MarkRead(pp->field);
    } else {
      set->DrainUnit();
      // The field's end is known once its last sentence was read.
      if (pp->field.start == start_) field_->MarkRead(pp->field);
      set->NextUnit();
    }
    if (set->UnitCurrent() && pp->field.start == start_) {
      *subdoc = new CompiledSubdoc(set->AssignSubdocNumber(), set, field_->GetTag());
      return true;
    }
    done_ = true;
    const Extent* e = field_->GetExtent();
    set->IndexField(field_->GetTag(), e->start, e->length);
    return false;
  }
  ORV_POOLED(Pool())
  static BlockPool& Pool() {
    static BlockPool& pool = NewPool("CompiledSubdocIterator");
    return pool;
  }

 private:
  CompiledField* field_;
  bool started_ = false;
  bool done_ = false;
  int32_t start_ = -1;
};

// The terms of the current unit's sentences.
class CompiledTermIterator : public TermIterator {
 public:
  CompiledTermIterator(DocSetCompiler* set, uint32_t options) : set_(set) {
    set->Manager()->SetOptions(options);
    hasSentence_ = set->NextSentence();
  }
  bool Next(Term** term) override {
    NLPManager* manager = set_->Manager();
    while (hasSentence_) {
      TermDescription found;
      int32_t type = 0;
      if (manager->NextTerm(&found, &type)) {
        if (Morpher* morpher = manager->GetMorpher()) morpher->VisitRecords(found);
        const TextSpan span = manager->CurrentSentenceSpan();
        const int32_t location[2] = {span.start, span.length};
        *term = new NLPTerm(type, {found.recordSize, found.count, found.base}, set_->GetTermStore(),
                            ScannerOf(manager), location, set_->Statistics(), 1.0, 1, kNoTermCode);
        return true;
      }
      hasSentence_ = set_->NextSentence();
    }
    return false;
  }
  ORV_POOLED(Pool())
  static BlockPool& Pool() {
    static BlockPool& pool = NewPool("CompiledTermIterator");
    return pool;
  }

 private:
  DocSetCompiler* set_;
  int hasSentence_ = 0;
};

bool Extract(DocSetCompiler* set, int32_t start, int32_t length, TxBuffer* buffer) {
  if (!buffer || start < 0 || length <= 0) return false;
  return ScannerOf(set->Manager())->ExtractText(start, length, buffer) != 0;
}

}  // namespace

// DocSetCompiler

DocSetCompiler::DocSetCompiler(NLPManager* manager, TermStore* store, int withFieldIndex)
    : fieldPlan_(manager->FieldPlan()), manager_(manager), store_(store) {
  if (withFieldIndex)
    fieldIndex_ = std::make_unique<HshStkMap>(4, 12, &IdentityAccessor, &CompareTags, 0, 0, &FindSlotLinear, 10,
                                              10, &HashTag);
}

DocSetCompiler::~DocSetCompiler() = default;

int32_t DocSetCompiler::GetDocumentCount() { return documentCount_; }

CompiledDocumentIterator* DocSetCompiler::NewDocumentIterator() { return new CompiledDocIterator(this); }

TermStore* DocSetCompiler::GetTermStore() { return store_; }

SubdocIterator* DocSetCompiler::NewSubdocStream() { return new SetSubdocStream(this); }

uint32_t DocSetCompiler::CurrentSubdocNumber() { return currentSubdoc_; }

const char* DocSetCompiler::GetFieldName(int32_t tag) { return fieldPlan_ ? fieldPlan_->GetName(tag) : nullptr; }

void DocSetCompiler::NextUnit() {
  unitCurrent_ = manager_->NextSentenceAcrossFields();
  unitEnded_ = 0;
}

int DocSetCompiler::NextSentence() {
  // Once a unit has given its last sentence the manager is not asked again until the next
  // unit: a split field's read-ahead would be handed out a second time.
  if (!unitCurrent_ || unitEnded_) return 0;
  if (manager_->NextSentence()) return 1;
  unitEnded_ = 1;
  return 0;
}

void DocSetCompiler::DrainUnit() {
  while (NextSentence()) {
    TermDescription term;
    int32_t type;
    while (manager_->NextTerm(&term, &type)) {
    }
  }
}

bool DocSetCompiler::NextDocument() {
  // What the reader left of the current document is read over first.
  if (documentCount_ > 0) {
    if (!unitCurrent_) NextUnit();
    while (unitCurrent_) {
      DrainUnit();
      NextUnit();
    }
  }
  unitCurrent_ = 0;
  if (!manager_->NextDocument()) return false;
  ++documentCount_;
  if (fieldIndex_) fieldIndex_->Clear();
  lastIndexedTag_ = lastIndexedStart_ = -1;
  return true;
}

uint32_t DocSetCompiler::AssignSubdocNumber() {
  subdocCounter_.AssignNext(&currentSubdoc_);
  return currentSubdoc_;
}

void DocSetCompiler::IndexField(int32_t tag, int32_t start, int32_t length) {
  if (!fieldIndex_ || start < 0) return;
  // A field of several units is entered once, with the length it has by now.
  if (tag == lastIndexedTag_ && start == lastIndexedStart_) {
    std::unique_ptr<MapCursor> cursor(fieldIndex_->NewCursor(&tag, nullptr, nullptr));
    char* entry;
    while (cursor->Next(&entry)) {
      int32_t region[3];
      std::memcpy(region, fieldIndex_->ValueOf(entry), sizeof region);
      if (region[0] != start) continue;
      region[1] = length;
      std::memcpy(fieldIndex_->ValueOf(entry), region, sizeof region);
      return;
    }
  }
  const int32_t region[3] = {start, length, tag};
  fieldIndex_->Add(&tag, region);
  lastIndexedTag_ = tag;
  lastIndexedStart_ = start;
}

int32_t DocSetCompiler::CurrentTag() const { return manager_->FieldCode(); }

CompiledDocument* DocSetCompiler::NewCurrentDocument() {
  return new CompiledDocument(this, static_cast<uint32_t>(documentCount_ - 1));
}

// CompiledDocument

BlockPool& CompiledDocument::Pool() {
  static BlockPool& pool = NewPool("CompiledDocument");
  return pool;
}

CompiledDocument::CompiledDocument(DocSetCompiler* set, uint32_t number) : Document(set, number), set_(set) {}

bool CompiledDocument::GetRawText(TxBuffer* buffer) {
  const Extent& d = set_->Manager()->GetPreprocessor()->document;
  return Extract(set_, d.start, d.length, buffer);
}

TextFragment CompiledDocument::GetTextFragment(TxBuffer* buffer, int32_t start, int32_t length) {
  const Extent& d = set_->Manager()->GetPreprocessor()->document;
  const bool ok = d.start >= 0 && start >= 0 && Extract(set_, d.start + start, length, buffer);
  return {start, ok ? length : 0};
}

const Extent* CompiledDocument::GetExtent() { return &set_->Manager()->GetPreprocessor()->document; }

int32_t CompiledDocument::GetFieldText(int32_t tag, TxBuffer* buffer, const char* separator) {
  HshStkMap* index = set_->FieldIndex();
  if (!index || !buffer) return 0;
  std::unique_ptr<MapCursor> cursor(index->NewCursor(&tag, nullptr, nullptr));
  int32_t found = 0;
  char* entry;
  while (cursor->Next(&entry)) {
    int32_t region[3];
    std::memcpy(region, index->ValueOf(entry), sizeof region);
    if (found++ && separator) buffer->Append(separator);
    Extract(set_, region[0], region[1], buffer);
  }
  return found;
}

FieldIterator* CompiledDocument::StartFieldIteration(int32_t tag) { return new CompiledFieldIterator(this, tag); }

// CompiledField

BlockPool& CompiledField::Pool() {
  static BlockPool& pool = NewPool("CompiledField");
  return pool;
}

CompiledField::CompiledField(CompiledDocument* document, int32_t tag)
    : FieldRegion(document, 0), set_(document->Set()), tag_(tag) {}

bool CompiledField::GetText(TxBuffer* buffer) {
  const Extent* e = GetExtent();
  return Extract(set_, e->start, e->length, buffer);
}

const Extent* CompiledField::GetExtent() {
  if (read_) return &extent_;
  current_ = set_->Manager()->GetPreprocessor()->field;
  return &current_;
}

int32_t CompiledField::GetTag() { return tag_; }

SubdocIterator* CompiledField::StartSubdocIteration() { return new CompiledSubdocIterator(this); }

void CompiledField::MarkRead(const Extent& extent) {
  extent_ = extent;
  read_ = 1;
}

// CompiledSubdoc

BlockPool& CompiledSubdoc::Pool() {
  static BlockPool& pool = NewPool("CompiledSubdoc");
  return pool;
}

CompiledSubdoc::CompiledSubdoc(uint32_t number, DocSetCompiler* set, int32_t tag)
    : number_(number), set_(set), tag_(tag) {}

CorpusInterface* CompiledSubdoc::GetCorpus() { return set_; }

bool CompiledSubdoc::GetText(TxBuffer* buffer) {
  const Extent* e = GetExtent();
  return Extract(set_, e->start, e->length, buffer);
}

const Extent* CompiledSubdoc::GetExtent() {
  NLPManager* m = set_->Manager();
  extent_ = {m->regionStart, m->regionLength, m->regionTag};
  return &extent_;
}

void CompiledSubdoc::GetDocumentNumber(uint32_t* number) {
  *number = static_cast<uint32_t>(set_->GetDocumentCount() - 1);
}

const SubdocChain* CompiledSubdoc::GetSummary(SubdocSummary** record, int32_t* size, int32_t) {
  static SubdocSummary summary;
  summary.link = 0;
  summary.document = static_cast<uint32_t>(set_->GetDocumentCount() - 1);
  summary.state = 1;
  summary.extent = *GetExtent();
  summary.tag = tag_;
  *record = &summary;
  *size = kSubdocSummarySize;
  return &ExtentSummaryKind;
}

TermIterator* CompiledSubdoc::StartTermIteration(int32_t options) {
  return new CompiledTermIterator(set_, static_cast<uint32_t>(options));
}

}  // namespace orvane

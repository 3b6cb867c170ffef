// The document-set compiler: an input text stream presented as a corpus whose documents,
// fields, subdocuments and terms come on the fly from an NLP manager walking a field scanner.
// Nothing is stored: every view is the manager's current position, and reading it (a field's
// subdocuments, a subdocument's terms) moves the manager on, so views are read in the
// manager's order only. Documents and subdocuments are numbered as they are met, the
// subdocuments on across documents.
#pragma once

#include <cstdint>
#include <memory>

#include "corpus/corpusif.h"
#include "corpus/document.h"
#include "morpher/codecounter.h"
#include "ovkit/api.h"
#include "ovkit/pool.h"

namespace orvane {

class CompiledDocument;
class FieldMap;
class HshStkMap;
class NLPManager;
class TermStore;
class TermValueSource;

class CompiledDocumentIterator {
 public:
  virtual ~CompiledDocumentIterator() = default;
  // The next document, owned by the caller.
  virtual bool Next(Document** document) = 0;
};

class ORV_API DocSetCompiler : public CorpusInterface {
 public:
  // Owns the manager. With a field index, the regions of the fields a document has passed are
  // kept by tag for GetFieldText.
  DocSetCompiler(NLPManager* manager, TermStore* store, int withFieldIndex);
  ~DocSetCompiler() override;

  // Documents handed out so far.
  virtual int32_t GetDocumentCount();
  virtual CompiledDocumentIterator* NewDocumentIterator();
  TermStore* GetTermStore() override;
  // Every subdocument of the input in order; Stop makes it end with the current document,
  // Restart lets it go on across documents again (the default).
  virtual SubdocIterator* NewSubdocStream();
  // The number the last subdocument got (the first is 0; -1 before any).
  virtual uint32_t CurrentSubdocNumber();

  const char* GetFieldName(int32_t tag) override;

  NLPManager* Manager() const { return manager_.get(); }
  FieldMap* FieldPlan() const { return fieldPlan_; }
  HshStkMap* FieldIndex() const { return fieldIndex_.get(); }
  TermValueSource* Statistics() const { return statistics_; }
  void SetStatistics(TermValueSource* statistics) { statistics_ = statistics; }

  // For the views.
  bool UnitCurrent() const { return unitCurrent_ != 0; }
  void NextUnit();
  // The current unit's next sentence; 0 once it has none.
  int NextSentence();
  // Reads what is left of the current unit's sentences and terms.
  void DrainUnit();
  // The manager moved to its next document: counted, the field index emptied.
  bool NextDocument();
  uint32_t AssignSubdocNumber();
  void IndexField(int32_t tag, int32_t start, int32_t length);
  // The current field's tag.
  int32_t CurrentTag() const;
  CompiledDocument* NewCurrentDocument();

 private:
  FieldMap* fieldPlan_;
  std::unique_ptr<NLPManager> manager_;
  CodeCounter subdocCounter_;
  uint32_t currentSubdoc_ = CodeCounter::kInvalid;
  TermStore* store_;
  TermValueSource* statistics_ = nullptr;
  int32_t documentCount_ = 0;
  int32_t unitCurrent_ = 0;
  int32_t unitEnded_ = 0;
  std::unique_ptr<HshStkMap> fieldIndex_;
  int32_t lastIndexedTag_ = -1;
  int32_t lastIndexedStart_ = -1;
};

class CompiledDocument : public Document {
 public:
  CompiledDocument(DocSetCompiler* set, uint32_t number);

  bool GetRawText(TxBuffer* buffer) override;
  TextFragment GetTextFragment(TxBuffer* buffer, int32_t start, int32_t length) override;
  const Extent* GetExtent() override;
  int32_t GetFieldText(int32_t tag, TxBuffer* buffer, const char* separator) override;
  FieldIterator* StartFieldIteration(int32_t tag) override;

  DocSetCompiler* Set() const { return set_; }
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  DocSetCompiler* set_;
};

class CompiledField : public FieldRegion {
 public:
  CompiledField(CompiledDocument* document, int32_t tag);

  bool GetText(TxBuffer* buffer) override;
  const Extent* GetExtent() override;
  int32_t GetTag() override;
  SubdocIterator* StartSubdocIteration() override;

  // The subdocument iterator's: the field's extent taken when its subdocuments are first read.
  void MarkRead(const Extent& extent);
  bool WasRead() const { return read_ != 0; }
  DocSetCompiler* Set() const { return set_; }
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  DocSetCompiler* set_;
  int32_t tag_;
  Extent extent_ = {-1, 0, -1};
  int32_t read_ = 0;
  Extent current_ = {-1, 0, -1};
};

class ORV_API CompiledSubdoc : public SubdocRegion {
 public:
  CompiledSubdoc(uint32_t number, DocSetCompiler* set, int32_t tag);

  CorpusInterface* GetCorpus() override;
  bool GetText(TxBuffer* buffer) override;
  const Extent* GetExtent() override;
  void GetDocumentNumber(uint32_t* number) override;
  const SubdocChain* GetSummary(SubdocSummary** record, int32_t* size, int32_t option) override;
  TermIterator* StartTermIteration(int32_t options) override;

  uint32_t Number() const { return number_; }
  int32_t Tag() const { return tag_; }
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  uint32_t number_;
  DocSetCompiler* set_;
  int32_t tag_;
  Extent extent_ = {-1, 0, -1};
};

}  // namespace orvane

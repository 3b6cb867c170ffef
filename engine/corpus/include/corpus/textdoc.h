// Documents over one text: the simple document, whose whole text is one body field forming
// one subdocument, and the text document, a simple document over a string in memory.
#pragma once

#include <cstdint>

#include "corpus/document.h"
#include "ovkit/api.h"

namespace orvane {

class ORV_API SimpleDocument : public Document {
 public:
  using Document::Document;

  // Derived classes supply the text.
  bool GetText(TxBuffer* buffer) override;
  // Tags 0 and 4 give the one body field.
  int GetField(int32_t tag, FieldRegion** field) override;
  FieldIterator* StartFieldIteration(int32_t tag) override;
  // The whole-text subdocument asks the document for its terms, so the walk of fields and
  // subdocuments would never end: term-producing kinds override this.
  TermIterator* StartTermIteration(int32_t argument) override;
};

class WholeTextField : public FieldRegion {
 public:
  explicit WholeTextField(SimpleDocument* document) : FieldRegion(document, 0) {}

  bool GetText(TxBuffer* buffer) override;
  const Extent* GetExtent() override;
  void* GetAuxiliaryData() override;
  SubdocIterator* StartSubdocIteration() override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();
};

class WholeTextSubdoc : public SubdocRegion {
 public:
  explicit WholeTextSubdoc(SimpleDocument* document) : document_(document) {}

  CorpusInterface* GetCorpus() override;
  bool GetText(TxBuffer* buffer) override;
  const Extent* GetExtent() override;
  void* GetAuxiliaryData() override;
  // One record shared by all whole-text subdocuments, rewritten by every call: copy what is
  // needed before asking another.
  const SubdocChain* GetSummary(SubdocSummary** record, int32_t* size, int32_t option) override;
  TermIterator* StartTermIteration(int32_t argument) override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  int32_t marker_ = -1;
  SimpleDocument* document_;
};

class WholeTextFieldIterator : public FieldIterator {
 public:
  explicit WholeTextFieldIterator(SimpleDocument* document) : document_(document) {}
  bool Next(FieldRegion** field) override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  SimpleDocument* document_;
};

class WholeTextSubdocIterator : public SubdocIterator {
 public:
  explicit WholeTextSubdocIterator(WholeTextField* field) : field_(field) {}
  bool Next(SubdocRegion** subdoc) override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  WholeTextField* field_;
};

class ORV_API TextDocument : public SimpleDocument {
 public:
  // Length 0: the text runs to its NUL. With copy the document keeps a copy of its own;
  // otherwise it uses the caller's bytes, and writes a NUL at the length when none is there
  // (the caller's buffer then holds length + 1 bytes).
  TextDocument(const char* text, int32_t length, int copy, uint32_t number, CorpusInterface* corpus);
  ~TextDocument() override;

  bool GetText(TxBuffer* buffer) override;
  const Extent* GetExtent() override;
  int32_t GetFieldText(int32_t tag, TxBuffer* buffer, const char* separator) override;

  // Replaces the text (null: none); with copy the document keeps a copy with the letters A
  // to Z made small.
  virtual void SetText(const char* text, int32_t length, int copy);

  const char* Text() const { return text_; }
  int32_t Length() const { return length_; }
  bool OwnsText() const { return ownsText_ != 0; }

 protected:
  char* text_ = nullptr;
  int32_t ownsText_ = 0;
  int32_t length_ = 0;
  Extent extent_ = {0, 0, -1};
};

}  // namespace orvane

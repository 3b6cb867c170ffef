// The document that stands for one hit of a query result: it holds the corpus and the
// document number, fetches the real document the first time its text or structure is asked
// for and keeps it until it goes. Without a real document it answers as a plain Document.
#pragma once

#include <cstdint>

#include "corpus/document.h"
#include "ovkit/api.h"

namespace orvane {

class IndexedCorpus;

class ORV_API ScoredDocument : public Document {
 public:
  ScoredDocument(IndexedCorpus* corpus, uint32_t number);
  ~ScoredDocument() override;

  // The fetched document; a failed fetch is tried again at the next call.
  Document* RealDocument();

  bool GetText(TxBuffer* buffer) override;
  bool GetRawText(TxBuffer* buffer) override;
  TextFragment GetTextFragment(TxBuffer* buffer, int32_t start, int32_t length) override;
  TextFragment GetRawTextFragment(TxBuffer* buffer, int32_t start, int32_t length) override;
  const Extent* GetExtent() override;
  int32_t GetStoredCount() override;
  int32_t GetSubdocCount() override;
  void GetSubdocRange(uint32_t* first, int32_t* count) override;
  FieldIterator* StartFieldIteration(int32_t tag) override;
  int32_t GetPageCount() override;
  int32_t GetPageFile(int32_t page, PageReceiver* receiver, int32_t mode) override;

  // The hit's score, subdocument (made for the caller) and subdocument number.
  virtual double GetScore() = 0;
  virtual SubdocRegion* GetHitSubdocument() = 0;
  virtual void GetHitSubdocNumber(uint32_t* number) = 0;

 protected:
  Document* realDocument_ = nullptr;
};

}  // namespace orvane

// Numbered sentence regions: each non-empty sentence of the documents that a build's NLP
// manager walks becomes a region numbered by the document set, whose terms come from the
// manager with the analysis options of the sentence's field.
#pragma once

#include <cstdint>

#include "corpus/document.h"
#include "index/nlpmanager.h"
#include "ovkit/api.h"
#include "ovkit/pool.h"

namespace orvane {

class RegionCounter {
 public:
  virtual ~RegionCounter() = default;
  virtual void NextNumber(int32_t* number) = 0;
};

class RegionListener {
 public:
  virtual ~RegionListener() = default;
  // The region's terms are complete.
  virtual void RegionComplete(DocumentRegion* region) = 0;
};

class RegionIterator {
 public:
  virtual ~RegionIterator() = default;
  virtual bool Next(DocumentRegion** region) = 0;
};

// The build's document set as its sentence regions see it.
class ORV_API SentenceDocumentSet {
 public:
  virtual ~SentenceDocumentSet() = default;
  virtual RegionNLPManager* Manager() = 0;
  // Handed to every term iterator unchanged.
  virtual uint32_t TermValue() = 0;
  virtual RegionCounter* Counter() = 0;
  // Null when none listens.
  virtual RegionListener* Listener() = 0;
  virtual TermSink* Sink() = 0;

  // The sentence regions of the set's documents, moving on from document to document.
  RegionIterator* NewRegionIterator();
};

class ORV_API SentenceRegion : public DocumentRegion {
 public:
  static constexpr int32_t kDescriptorSize = 28;

  SentenceRegion(SentenceDocumentSet* set, int32_t text, int32_t field);

  int32_t Number() const { return number_; }
  int32_t Field() const { return field_; }
  // Where the sentence ended; all ones until the terms have run out.
  const Extent* EndSpan() const { return &descriptor_.end; }
  bool HasEndSpan() const { return ended_; }
  const void* Descriptor(int32_t* size) const {
    *size = kDescriptorSize;
    return &descriptor_;
  }
  // options: the caller's analysis options, used when neither the field nor the policy has any.
  TermIterator* NewTermIterator(uint32_t options);

  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  friend class SentenceTermIterator;
  struct Desc {
    uint32_t zero1;
    uint32_t text;
    uint32_t zero2;
    Extent end;
    uint32_t field;
  };
  static_assert(sizeof(Desc) == kDescriptorSize);

  int32_t number_ = -1;
  SentenceDocumentSet* set_;
  int32_t field_;
  Desc descriptor_;
  bool ended_ = false;
};

class ORV_API SentenceRegionIterator : public RegionIterator {
 public:
  SentenceRegionIterator(SentenceDocumentSet* set, int hasDocument, int advance)
      : set_(set), hasDocument_(hasDocument), advance_(advance) {}
  bool Next(DocumentRegion** region) override;

  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  SentenceDocumentSet* set_;
  int hasDocument_;
  int advance_;
};

class SentenceTermIterator : public NLPTermIterator {
 public:
  SentenceTermIterator(SentenceRegion* region, RegionNLPManager* manager);
  bool Next(Term** term) override;

  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  SentenceRegion* region_;
  bool done_ = false;
};

}  // namespace orvane
